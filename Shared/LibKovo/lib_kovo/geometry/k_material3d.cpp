#include "lib_kovo/geometry/k_material3d.h"

K_Material3D::K_Material3D(const char* name)
{
	SetName(name);
}

void K_Material3D::SetName(const char* name)
{
	fName.Set(name != nullptr ? name : "");
}

void K_Material3D::SetTexturePath(const char* path)
{
	fTexturePath.Set(path != nullptr ? path : "");
}
