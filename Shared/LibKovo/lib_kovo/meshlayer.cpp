#include "lib_kovo/meshlayer.h"

#include <cstring>

#include "lib_kovo/k_mesh.h"

MeshLayer::MeshLayer()
    : fMesh(std::make_unique<K_Mesh>())
{
}

MeshLayer::MeshLayer(const MeshLayer& other)
    : KovoLayer(other)
    , f3DMode(other.f3DMode)
    , fMesh(std::make_unique<K_Mesh>())
{
	fMesh->CopyFrom(*other.fMesh);
}

MeshLayer::~MeshLayer() = default;

const char* MeshLayer::ClassName() const
{
	return "MeshLayer";
}

bool MeshLayer::IsKindOf(const char* name) const
{
	if (name == nullptr)
		return false;
	if (strcmp(name, "MeshLayer") == 0)
		return true;
	return KovoLayer::IsKindOf(name);
}

std::unique_ptr<KovoLayer> MeshLayer::Clone() const
{
	return std::make_unique<MeshLayer>(*this);
}

int32_t MeshLayer::LayerType() const
{
	return LT_VECTOR;
}
