#include "lib_kovo/mesh3d/mesh3dlayer.h"

#include <algorithm>
#include <cstring>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_material3d.h"
#include "lib_kovo/geometry/k_mesh3d.h"
#include "vd_base/foundation/vd_bbox.h"
#include "vd_base/foundation/vd_fileref.h"

namespace {

// The parent-bone value under which the controlling skeleton's bones move the points one by
// one.
constexpr int32_t kFlexibleBinding = -3;

} // namespace

Mesh3DLayer::Mesh3DLayer()
    : fMesh(std::make_unique<K_Mesh3D>())
{
	SetQualityFlags(QualityFlags() & ~uint32_t(LDQ_WIREFRAME));
	SetLayerParentBone(kFlexibleBinding);
	SetScaleCompensation(false);
}

Mesh3DLayer::Mesh3DLayer(const Mesh3DLayer& other)
    : KovoLayer(other)
    , fOptions(other.fOptions)
    , fMesh(std::make_unique<K_Mesh3D>(*other.fMesh))
    , fExternalModel(other.fExternalModel)
    , fEdgeOffset(other.fEdgeOffset)
    , fFaceLimit(other.fFaceLimit)
    , fPickedFace(other.fPickedFace)
    , fFileRef(CopyFileRef(other.fFileRef.get()))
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
	if (std::strcmp(name, "Mesh3DLayer") == 0)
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

void Mesh3DLayer::SetSourceMesh(
    const char* path, bool keepReference, const std::shared_ptr<VD_FileRef>& fileRef)
{
	const VD_Path oldPath(fExternalModel);
	const char* text = path != nullptr ? path : "";
	if (!keepReference || path == nullptr || std::strcmp(text, fExternalModel.Buffer()) != 0)
		fFileRef = fileRef;
	fExternalModel.Set(text);

	if (!fExternalModel.IsEmpty()) {
		// The reference stays in use while the file is read.
		const std::shared_ptr<VD_FileRef> inUse = fFileRef;
		const VD_String extension = fExternalModel.Extension();
		if (std::strcmp(extension.Buffer(), "obj") == 0)
			fMesh->ImportOBJ(fExternalModel.Buffer());
		else if (std::strcmp(extension.Buffer(), "off") == 0)
			fMesh->ImportOFF(fExternalModel.Buffer());
	}
	if (fDocument != nullptr && std::strcmp(oldPath.Buffer(), fExternalModel.Buffer()) != 0)
		KovoDoc::NotifyFilePathChanged(fDocument, oldPath.Buffer(), fExternalModel.Buffer());
}

const VD_Path& Mesh3DLayer::SourceMesh(std::shared_ptr<VD_FileRef>* fileRef) const
{
	if (fileRef != nullptr)
		*fileRef = fFileRef;
	return fExternalModel;
}

K_Face3D* Mesh3DLayer::PickedFaceByID(int32_t index) const
{
	if (index >= fMesh->CountFaces())
		return nullptr;
	return fMesh->Face(index);
}

bool Mesh3DLayer::ReloadChangedFiles(bool /*force*/)
{
	return false;
}

void Mesh3DLayer::ReleaseCachedTexture()
{
	KovoLayer::ReleaseCachedTexture();
	for (int32_t i = 0; i < fMesh->CountMaterials(); i++)
		fMesh->MaterialAt(i)->ReleaseTexture();
}

void Mesh3DLayer::SetCurFrame(int32_t docFrame, bool recordOnly, bool renderMuted)
{
	KovoLayer::SetCurFrame(docFrame, recordOnly, renderMuted);
	RunLayerScript(fDocument);
}

void Mesh3DLayer::Bounds(VD_BBox& bounds) const
{
	bounds.fEmpty = true;
	bounds.fMin = VD_Vector3(1000000.0f, 1000000.0f, 1000000.0f);
	bounds.fMax = VD_Vector3(-1000000.0f, -1000000.0f, -1000000.0f);
	for (int32_t i = fMesh->CountPoints() - 1; i >= 0; i--) {
		const VD_Vector3 p = fMesh->Point(i);
		bounds.fMin = VD_Vector3(std::min(bounds.fMin.x, p.x), std::min(bounds.fMin.y, p.y),
		    std::min(bounds.fMin.z, p.z));
		bounds.fMax = VD_Vector3(std::max(bounds.fMax.x, p.x), std::max(bounds.fMax.y, p.y),
		    std::max(bounds.fMax.z, p.z));
		bounds.fEmpty = false;
	}
}

void Mesh3DLayer::FileChanged(const char* path)
{
	KovoLayer::FileChanged(path);
	for (int32_t i = 0; i < fMesh->CountMaterials(); i++)
		fMesh->MaterialAt(i)->FileChanged(path);
}
