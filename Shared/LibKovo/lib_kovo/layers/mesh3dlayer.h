#pragma once

#include <cstdint>
#include <memory>

#include "lib_kovo/layers/kovolayer.h"

// A layer showing a 3D model.
class Mesh3DLayer : public KovoLayer {
public:
	Mesh3DLayer();
	Mesh3DLayer(const Mesh3DLayer& other);
	Mesh3DLayer& operator=(const Mesh3DLayer&) = delete;
	~Mesh3DLayer() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	[[nodiscard]] std::unique_ptr<KovoLayer> Clone() const override;
	int32_t LayerType() const override;
};
