#include "lib_kovo/bonelayer.h"

#include <cstring>

BoneLayer::BoneLayer() = default;

BoneLayer::BoneLayer(const BoneLayer& other)
    : GroupLayer(other)
{
}

BoneLayer::~BoneLayer() = default;

const char* BoneLayer::ClassName() const
{
	return "BoneLayer";
}

bool BoneLayer::IsKindOf(const char* name) const
{
	if (name == nullptr)
		return false;
	if (strcmp(name, "BoneLayer") == 0)
		return true;
	return GroupLayer::IsKindOf(name);
}

std::unique_ptr<KovoLayer> BoneLayer::Clone() const
{
	return std::make_unique<BoneLayer>(*this);
}

int32_t BoneLayer::LayerType() const
{
	return LT_BONE;
}
