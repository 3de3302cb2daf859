#include "lib_kovo/layers/patchlayer.h"

#include <cstring>

PatchLayer::PatchLayer() = default;

PatchLayer::PatchLayer(const PatchLayer& other)
    : KovoLayer(other)
{
}

PatchLayer::~PatchLayer() = default;

const char* PatchLayer::ClassName() const
{
	return "PatchLayer";
}

bool PatchLayer::IsKindOf(const char* name) const
{
	if (name == nullptr)
		return false;
	if (strcmp(name, "PatchLayer") == 0)
		return true;
	return KovoLayer::IsKindOf(name);
}

std::unique_ptr<KovoLayer> PatchLayer::Clone() const
{
	return std::make_unique<PatchLayer>(*this);
}

int32_t PatchLayer::LayerType() const
{
	return LT_PATCH;
}
