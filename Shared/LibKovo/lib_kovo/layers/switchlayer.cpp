#include "lib_kovo/layers/switchlayer.h"

#include <cstring>

SwitchLayer::SwitchLayer() = default;

SwitchLayer::SwitchLayer(const SwitchLayer& other)
    : BoneLayer(other)
    , fSwitchValues(other.fSwitchValues)
{
}

SwitchLayer::~SwitchLayer() = default;

const char* SwitchLayer::ClassName() const
{
	return "SwitchLayer";
}

bool SwitchLayer::IsKindOf(const char* name) const
{
	if (name == nullptr)
		return false;
	if (strcmp(name, "SwitchLayer") == 0)
		return true;
	return BoneLayer::IsKindOf(name);
}

std::unique_ptr<KovoLayer> SwitchLayer::Clone() const
{
	return std::make_unique<SwitchLayer>(*this);
}

int32_t SwitchLayer::LayerType() const
{
	return LT_SWITCH;
}
