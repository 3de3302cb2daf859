// Scripts' view of the 3D layer, its options record, and the 3D mesh with its faces and
// materials.
#include <lua.hpp>

#include <cstdint>
#include <memory>

#include "lib_kovo/geometry/k_face3d.h"
#include "lib_kovo/geometry/k_material3d.h"
#include "lib_kovo/geometry/k_mesh3d.h"
#include "lib_kovo/mesh3d/mesh3dlayer.h"
#include "lib_kovo/layers/mesh3doptions.h"
#include "lib_kovo/script/pkg_kovo_p.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_fileref.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_base/foundation/vd_vector2.h"
#include "vd_base/foundation/vd_vector3.h"

namespace {

using namespace vdlua;

// A path with the holder's file reference for it (nil when it has none) as two results.
int SourceMeshAndAccess(lua_State* L)
{
	auto* self = static_cast<Mesh3DLayer*>(CheckObject(L, 1, TypeOf<Mesh3DLayer>(), "self"));
	std::shared_ptr<VD_FileRef> ref;
	PushString(L, self->SourceMesh(&ref).Buffer());
	kovoscript::PushFileAccess(L, ref.get());
	return 2;
}

template <VD_Path& (K_Material3D::*Field)(),
    const VD_Path& (K_Material3D::*Get)(std::shared_ptr<VD_FileRef>*) const>
int MaterialPathAndAccess(lua_State* L)
{
	auto* self = static_cast<K_Material3D*>(CheckObject(L, 1, TypeOf<K_Material3D>(), "self"));
	std::shared_ptr<VD_FileRef> ref;
	(void)(self->*Get)(&ref);
	PushReference(L, &(self->*Field)(), TypeOf<VD_Path>());
	kovoscript::PushFileAccess(L, ref.get());
	return 2;
}

constexpr char kSetSourceMesh[] = "Mesh3DLayer:SetSourceMesh";
constexpr char kSetTexturePath[] = "K_Material3D:SetTexturePath";
constexpr char kSetOpacityPath[] = "K_Material3D:SetOpacityPath";
constexpr char kTexturePath[] = "K_Material3D.texturePath";
constexpr char kOpacityPath[] = "K_Material3D.opacityPath";

int SetSourceMeshChecked(lua_State* L)
{
	auto* self = static_cast<Mesh3DLayer*>(CheckObject(L, 1, TypeOf<Mesh3DLayer>(), "self"));
	const char* path = lua_tostring(L, 2);
	kovoscript::CheckScriptReach(L, path, kSetSourceMesh);
	return detail::Guarded(L, [&]() -> int {
		self->SetSourceMesh(path != nullptr ? path : "", false);
		return 0;
	});
}

// The material keeps its own copy of the reference a script hands in with the path.
template <void (K_Material3D::*Set)(const char*, const std::shared_ptr<VD_FileRef>&),
    const char* kMember>
int SetMaterialPathChecked(lua_State* L)
{
	auto* self = static_cast<K_Material3D*>(CheckObject(L, 1, TypeOf<K_Material3D>(), "self"));
	const char* path = lua_tostring(L, 2);
	auto* access = static_cast<VD_SecureAccess*>(ToObjectOf(L, 3, TypeOf<VD_SecureAccess>()));
	kovoscript::CheckScriptReach(L, path, kMember);
	return detail::Guarded(L, [&]() -> int {
		(self->*Set)(path != nullptr ? path : "", CopyFileRef(access));
		return 0;
	});
}

// Assigning texturePath or opacityPath copies another path's text, with the same reach.
template <void (K_Material3D::*Set)(const char*), const char* kMember>
int SetMaterialPathTextChecked(lua_State* L)
{
	auto* self = static_cast<K_Material3D*>(CheckObject(L, 1, TypeOf<K_Material3D>(), "self"));
	auto* path = static_cast<VD_Path*>(CheckObject(L, 2, TypeOf<VD_Path>(), "value"));
	kovoscript::CheckScriptReach(L, path->Buffer(), kMember);
	(self->*Set)(path->Buffer());
	return 0;
}

} // namespace

namespace kovoscript {

void RegisterMesh3DOptionsMembers(lua_State* L)
{
	using O = Mesh3DOptions;
	Var<&O::fShadingMode>(L, "fShadingMode");
	Var<&O::fShadingDensity>(L, "fShadingDensity");
	Var<&O::fShadingColor>(L, "fShadingColor");
	Var<&O::fSilhouetteEdges>(L, "fSilhouetteEdges");
	Var<&O::fMaterialEdges>(L, "fMaterialEdges");
	Var<&O::fCreaseEdges>(L, "fCreaseEdges");
	Var<&O::fCreaseAngle>(L, "fCreaseAngle");
	Var<&O::fEdgeExtension>(L, "fEdgeExtension");
	Var<&O::fBackfaceRemoval>(L, "fBackfaceRemoval");
	Var<&O::fResetZ>(L, "fResetZ");
}

void RegisterMesh3DLayerMembers(lua_State* L)
{
	using M = Mesh3DLayer;
	AddFunction(L, "SetSourceMesh", &SetSourceMeshChecked);
	AddFunction(L, "SourceMesh", &SourceMeshAndAccess);
	Def<&M::SetEdgeOffset>(L, "SetEdgeOffset");
	Def<&M::EdgeOffset>(L, "EdgeOffset");
	Def<&M::PickedFaceByID>(L, "PickedFaceByID");
	Property<[](M* self) -> Mesh3DOptions& { return self->Options(); },
	    [](M* self, const Mesh3DOptions& options) {
		    if (&options != &self->Options())
			    self->Options() = options;
	    }>(L, "f3DOptions");
}

void RegisterFace3DMembers(lua_State* L)
{
	using F = K_Face3D;
	Var<&F::numP>(L, "numP");
	Var<&F::p1>(L, "p1");
	Var<&F::p2>(L, "p2");
	Var<&F::p3>(L, "p3");
	Var<&F::p4>(L, "p4");
	Var<&F::n1>(L, "n1");
	Var<&F::n2>(L, "n2");
	Var<&F::n3>(L, "n3");
	Var<&F::n4>(L, "n4");
	Var<&F::t1>(L, "t1");
	Var<&F::t2>(L, "t2");
	Var<&F::t3>(L, "t3");
	Var<&F::t4>(L, "t4");
	Var<&F::matID>(L, "matID");
	Var<&F::normal>(L, "normal");
	Var<&F::groupTag>(L, "groupTag");
}

void RegisterMaterial3DMembers(lua_State* L)
{
	using M = K_Material3D;
	Property<[](M* self) -> VD_String& { return self->NameField(); },
	    [](M* self, const VD_String& name) { self->SetName(name.Buffer()); }>(L, "name");
	Var<&M::fSelected>(L, "selected");
	Var<&M::fColor>(L, "color");
	Var<&M::fDrawEdges>(L, "drawEdges");
	Var<&M::fEdgeColor>(L, "edgeColor");
	Var<&M::fEdgeWidth>(L, "edgeWidth");
	AddVariable(L, "texturePath",
	    &Method<[](M* self) -> VD_Path& { return self->TexturePathField(); }>,
	    &SetMaterialPathTextChecked<&M::SetTexturePathText, kTexturePath>);
	AddVariable(L, "opacityPath",
	    &Method<[](M* self) -> VD_Path& { return self->OpacityPathField(); }>,
	    &SetMaterialPathTextChecked<&M::SetOpacityPathText, kOpacityPath>);
	AddFunction(L, "GetTexturePath",
	    &MaterialPathAndAccess<&M::TexturePathField, &M::GetTexturePath>);
	AddFunction(L, "GetOpacityPath",
	    &MaterialPathAndAccess<&M::OpacityPathField, &M::GetOpacityPath>);
	AddFunction(L, "SetTexturePath", &SetMaterialPathChecked<&M::SetTexturePath, kSetTexturePath>);
	AddFunction(L, "SetOpacityPath", &SetMaterialPathChecked<&M::SetOpacityPath, kSetOpacityPath>);
}

void RegisterMesh3DMembers(lua_State* L)
{
	using M = K_Mesh3D;
	Def<[](M* self) { self->Clear(false); }>(L, "Clear");
	Def<&M::SetDefaultColor>(L, "SetDefaultColor");
	Def<&M::DefaultColor>(L, "DefaultColor");
	Def<&M::SetDefaultEdgeColor>(L, "SetDefaultEdgeColor");
	Def<&M::DefaultEdgeColor>(L, "DefaultEdgeColor");
	Def<&M::SetDefaultEdgeWidth>(L, "SetDefaultEdgeWidth");
	Def<&M::DefaultEdgeWidth>(L, "DefaultEdgeWidth");
	Def<&M::SetClockwise>(L, "SetClockwise");
	Def<&M::Clockwise>(L, "Clockwise");
	Def<&M::CountPoints>(L, "CountPoints");
	Def<&M::Point>(L, "Point");
	Def<&M::AddPoint>(L, "AddPoint");
	Def<&M::AddUniquePoint>(L, "AddUniquePoint");
	Def<&M::RemovePoint>(L, "RemovePoint");
	Def<&M::SetPoint>(L, "SetPoint");
	Def<&M::CountNormals>(L, "CountNormals");
	Def<&M::Normal>(L, "Normal");
	Def<[](M* self, const VD_Vector3& normal) { (void)self->AddNormal(normal); }>(L, "AddNormal");
	Def<&M::RemoveNormal>(L, "RemoveNormal");
	Def<&M::SetNormal>(L, "SetNormal");
	Def<&M::RebuildNormals>(L, "RebuildNormals");
	Def<&M::CountTexturePoints>(L, "CountTexturePoints");
	Def<&M::TexturePoint>(L, "TexturePoint");
	Def<[](M* self, const VD_Vector2& point) { (void)self->AddTexturePoint(point); }>(
	    L, "AddTexturePoint");
	Def<&M::RemoveTexturePoint>(L, "RemoveTexturePoint");
	Def<&M::CountFaces>(L, "CountFaces");
	Def<static_cast<K_Face3D* (M::*)(int32_t)>(&M::Face)>(L, "Face");
	// Each pair: the three-corner form takes every call the four-corner one does not fit.
	Def<static_cast<void (M::*)(int32_t, int32_t, int32_t)>(&M::AddFace)>(L, "AddFace");
	Def<static_cast<void (M::*)(int32_t, int32_t, int32_t, int32_t)>(&M::AddFace)>(L, "AddFace");
	Def<static_cast<void (M::*)(int32_t, int32_t, int32_t)>(&M::AddFaceWithTexture)>(
	    L, "AddFaceWithTexture");
	Def<static_cast<void (M::*)(int32_t, int32_t, int32_t, int32_t)>(&M::AddFaceWithTexture)>(
	    L, "AddFaceWithTexture");
	Def<&M::RemoveFace>(L, "RemoveFace");
	Def<&M::CountMaterials>(L, "CountMaterials");
	Def<&M::Material>(L, "Material");
	Def<[](M* self, const char* name) { return self->CreateNewMaterial(name); }>(
	    L, "CreateNewMaterial");
	// Every material a script can reach already belongs to a mesh: this one gets its own copy,
	// so that no material is freed twice.
	Def<[](M* self, K_Material3D* material) {
		if (material != nullptr)
			self->AddMaterial(std::make_unique<K_Material3D>(*material));
	}>(L, "AddMaterial");
	Def<&M::RemoveMaterial>(L, "RemoveMaterial");
	Def<&M::SetCurMaterial>(L, "SetCurMaterial");
	Def<&M::RebuildEdgeList>(L, "RebuildEdgeList");
	Def<&M::ScaleToRadius>(L, "ScaleToRadius");
}

} // namespace kovoscript
