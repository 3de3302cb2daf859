#include "lib_kovo/layers/particlelayer.h"

#include <cstring>

ParticleLayer::ParticleLayer() = default;

ParticleLayer::ParticleLayer(const ParticleLayer& other)
    : GroupLayer(other)
    , fUseBaseAsSource(other.fUseBaseAsSource)
{
}

ParticleLayer::~ParticleLayer() = default;

const char* ParticleLayer::ClassName() const
{
	return "ParticleLayer";
}

bool ParticleLayer::IsKindOf(const char* name) const
{
	if (name == nullptr)
		return false;
	if (strcmp(name, "ParticleLayer") == 0)
		return true;
	return GroupLayer::IsKindOf(name);
}

std::unique_ptr<KovoLayer> ParticleLayer::Clone() const
{
	return std::make_unique<ParticleLayer>(*this);
}

int32_t ParticleLayer::LayerType() const
{
	return LT_PARTICLE;
}
