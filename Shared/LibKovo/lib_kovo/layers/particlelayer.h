#pragma once

#include <cstdint>
#include <memory>

#include "lib_kovo/layers/grouplayer.h"

// A group whose children are drawn as particles.
class ParticleLayer : public GroupLayer {
public:
	ParticleLayer();
	ParticleLayer(const ParticleLayer& other);
	ParticleLayer& operator=(const ParticleLayer&) = delete;
	~ParticleLayer() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	[[nodiscard]] std::unique_ptr<KovoLayer> Clone() const override;
	int32_t LayerType() const override;

	// On: the first child is the emission area (and may be bone-controlled).
	bool fUseBaseAsSource = false;
};
