#pragma once

#include <cstdint>
#include <memory>

#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/layers/mesh3doptions.h"

class K_Mesh3D;

// A layer showing a 3D model. A vector layer keeps one, hidden, as its 3D version.
class Mesh3DLayer : public KovoLayer {
public:
	// Empty, with one default material.
	Mesh3DLayer();
	Mesh3DLayer(const Mesh3DLayer& other);
	Mesh3DLayer& operator=(const Mesh3DLayer&) = delete;
	~Mesh3DLayer() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	[[nodiscard]] std::unique_ptr<KovoLayer> Clone() const override;
	int32_t LayerType() const override;

	K_Mesh3D* Mesh() const { return fMesh.get(); }
	// The vector layer whose 3D version this is; null for a model of its own.
	KovoLayer* OwnerLayer() const { return fOwnerLayer; }
	void SetOwnerLayer(KovoLayer* owner) { fOwnerLayer = owner; }
	Mesh3DOptions& Options() { return fOptions; }
	const Mesh3DOptions& Options() const { return fOptions; }

private:
	std::unique_ptr<K_Mesh3D> fMesh;
	KovoLayer* fOwnerLayer = nullptr;
	Mesh3DOptions fOptions;
};
