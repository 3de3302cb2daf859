#include "lib_kovo/layers/mesh3dlayer.h"

#include <cstring>

#include "lib_kovo/geometry/k_mesh3d.h"

Mesh3DLayer::Mesh3DLayer()
    : fMesh(std::make_unique<K_Mesh3D>())
{
}

Mesh3DLayer::Mesh3DLayer(const Mesh3DLayer& other)
    : KovoLayer(other)
    , fMesh(std::make_unique<K_Mesh3D>(*other.fMesh))
    , fOwnerLayer(other.fOwnerLayer)
    , fOptions(other.fOptions)
{
}

Mesh3DLayer::~Mesh3DLayer() = default;

const char* Mesh3DLayer::ClassName() const
{
	return "Mesh3DLayer";
}

bool Mesh3DLayer::IsKindOf(const char* name) const
{
	if (name == nullptr)
		return false;
	if (strcmp(name, "Mesh3DLayer") == 0)
		return true;
	return KovoLayer::IsKindOf(name);
}

std::unique_ptr<KovoLayer> Mesh3DLayer::Clone() const
{
	return std::make_unique<Mesh3DLayer>(*this);
}

int32_t Mesh3DLayer::LayerType() const
{
	return LT_3D;
}
