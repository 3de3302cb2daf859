#pragma once

#include <cstdint>
#include <memory>

#include "lib_kovo/kovolayer.h"

class K_Mesh;

// 3D modes of a vector layer.
enum : int32_t { VECTOR3D_NONE = 0 };

// A vector layer: a layer drawing the shapes of its own mesh.
class MeshLayer : public KovoLayer {
public:
	MeshLayer();
	// Copies the mesh too.
	MeshLayer(const MeshLayer& other);
	MeshLayer& operator=(const MeshLayer&) = delete;
	~MeshLayer() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	[[nodiscard]] std::unique_ptr<KovoLayer> Clone() const override;
	int32_t LayerType() const override;

	K_Mesh* Mesh() const { return fMesh.get(); }

	int32_t f3DMode = VECTOR3D_NONE;

private:
	std::unique_ptr<K_Mesh> fMesh;
};
