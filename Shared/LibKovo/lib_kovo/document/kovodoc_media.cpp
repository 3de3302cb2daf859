// The document's services around the files it uses: collecting, listing, reloading, releasing,
// and the SVG import onto a new layer.
#include "lib_kovo/document/kovodoc.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "lib_kovo/document/actionref.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/import/genericprogress.h"
#include "lib_kovo/import/shapebuilder.h"
#include "lib_kovo/import/svgimport.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/styles/k_shapestyle.h"
#include "lib_kovo/styles/k_style.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/foundation/vd_arraylist.h"
#include "vd_base/foundation/vd_filestream.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_stringlist.h"

namespace {

// Quality bit that imported layers start without.
constexpr uint32_t kKovodocMediaImportClearedQuality = 2;

// Every point loses its selection and moves at frame 0 so that the points' box is centred on
// the origin with its longer side 2; outlines keep their look relative to the document.
void FitImportedDrawing(K_Mesh& mesh, float documentHeight)
{
	VD_Vector2 low(1e30f, 1e30f);
	VD_Vector2 high(-1e30f, -1e30f);
	for (int32_t i = 0; i < mesh.CountPoints(); i++) {
		const VD_Vector2 p = mesh.Point(i)->fAnimPos.GetValue(0);
		low = VD_Vector2(std::min(low.x, p.x), std::min(low.y, p.y));
		high = VD_Vector2(std::max(high.x, p.x), std::max(high.y, p.y));
	}
	const float side = std::max(high.x - low.x, high.y - low.y);
	const float boxHeight = high.y - low.y;
	const VD_Vector2 centre = (low + high) / 2.0f;
	// All points at one place give nothing to scale by.
	const float scale = side > 0.0f ? 2.0f / side : 1.0f;
	for (int32_t i = 0; i < mesh.CountPoints(); i++) {
		K_Point* point = mesh.Point(i);
		point->fSelected = false;
		const VD_Vector2 moved = (point->fAnimPos.GetValue(0) - centre) * scale;
		point->fAnimPos.SetValue(0, moved);
		point->fPos = moved;
	}
	if (!(boxHeight > 0.0f))
		return;
	for (int32_t i = 0; i < mesh.CountShapes(); i++) {
		K_Shape* shape = mesh.Shape(i);
		if (shape->fHasOutline)
			shape->fMyStyle.fLineWidth *= documentHeight / boxHeight;
	}
}

void OpenMedia(KovoLayer& layer, KovoDoc& document)
{
	layer.ReloadMedia(&document);
	if (!layer.IsGroupType())
		return;
	auto& group = static_cast<GroupLayer&>(layer);
	for (int32_t i = 0; i < group.CountLayers(); i++) {
		if (KovoLayer* child = group.Layer(i))
			OpenMedia(*child, document);
	}
}

} // namespace

int32_t KovoDoc::CollectMediaFiles(
    const char* destination, const VD_StringList* searchFolders, bool uniqueNames)
{
	fCollectFailures = 0;
	// A file under one of the search folders stays; a folder counts only with its separator,
	// so "/media/a" keeps nothing of "/media/ab".
	std::unique_ptr<VD_StringList> folders;
	const VD_StringList* keep = searchFolders;
	if (searchFolders != nullptr) {
		folders = std::make_unique<VD_StringList>();
		for (int32_t i = 0; i < searchFolders->Count(); i++) {
			VD_String folder(searchFolders->StringAt(i));
			if (folder.IsEmpty())
				continue;
			if (!folder.EndsWith("/"))
				folder.AppendChar(VD_Path::kSeparator);
			folders->Append(folder.Buffer());
		}
		if (folders->Count() > 0)
			keep = folders.get();
	}

	for (int32_t i = 0; i < CountLayers(); i++)
		Layer(i)->CollectFiles(destination, keep, uniqueNames);
	for (const std::unique_ptr<K_Style>& style : fStyles) {
		for (K_ShapeStyle* effect : {style->FillEffect(), style->FillEffect2(), style->LineEffect()}) {
			if (effect != nullptr)
				effect->CollectFiles(this, destination, keep, true);
		}
	}
	fExportedFiles.clear();
	const int32_t failures = fCollectFailures;
	fCollectFailures = 0;
	return failures;
}

std::unique_ptr<VD_StringList> KovoDoc::ListFiles() const
{
	auto list = std::make_unique<VD_StringList>();
	for (int32_t i = 0; i < CountLayers(); i++)
		Layer(i)->ListFiles(*list);
	for (const std::shared_ptr<ActionRef>& ref : fActionRefs) {
		if (list->IndexOf(ref->path.Buffer()) < 0)
			list->Append(ref->path.Buffer());
	}
	return list;
}

bool KovoDoc::AnyLayerUsesFiles(const VD_StringList& paths) const
{
	if (paths.Count() == 0)
		return false;
	for (int32_t i = 0; i < CountLayers(); i++) {
		VD_StringList used;
		Layer(i)->ListFiles(used);
		for (int32_t p = 0; p < paths.Count(); p++) {
			if (used.IndexOf(paths.StringAt(p)) >= 0)
				return true;
		}
	}
	return false;
}

void KovoDoc::OpenAllMedia()
{
	for (int32_t i = 0; i < CountLayers(); i++) {
		if (KovoLayer* layer = Layer(i))
			OpenMedia(*layer, *this);
	}
}

bool KovoDoc::ReloadChangedMedia(bool force)
{
	bool reloaded = false;
	for (int32_t i = 0; i < CountLayers(); i++)
		reloaded = Layer(i)->ReloadChangedFiles(force) || reloaded;
	if (force) {
		// A copy: taking an action over may touch the list.
		const std::vector<std::shared_ptr<ActionRef>> refs = fActionRefs;
		for (const std::shared_ptr<ActionRef>& ref : refs)
			ReloadActionRef(*ref);
	}
	return reloaded;
}

void KovoDoc::OnFileChanged(const char* path)
{
	if (path == nullptr)
		return;
	for (int32_t i = 0; i < CountLayers(); i++)
		Layer(i)->FileChanged(path);
	const std::vector<std::shared_ptr<ActionRef>> refs = fActionRefs;
	for (const std::shared_ptr<ActionRef>& ref : refs) {
		if (ref->path.Equals(path))
			ReloadActionRef(*ref);
	}
}

void KovoDoc::ImportSVG(const char* path)
{
	VD_FileStream stream;
	if (path == nullptr || stream.Open(path, "rb") != 0) {
		GenericProgressReport(true, 0.0f);
		return;
	}
	const float height = static_cast<float>(fHeight > 0 ? fHeight : 1);
	auto layer = std::make_unique<MeshLayer>();
	layer->SetName(VD_Path(path).FileName().Buffer());
	layer->fNoiseAmp = 6.0f / height;
	layer->fNoiseScale = 48.0f / height;
	K_Mesh& mesh = *layer->Mesh();
	{
		ShapeBuilder builder(&mesh, 0, 1.0f);
		::ImportSVG(builder, stream, fHeight);
	}
	(void)stream.Close();
	if (mesh.CountPoints() == 0) {
		GenericProgressReport(true, 1.0f);
		return;
	}
	if (KovoModelState::Instance().autoScaleVectorImport)
		FitImportedDrawing(mesh, height);

	MeshLayer* added = layer.get();
	KovoLayer* current = CurrentLayer();
	if (current != nullptr && current->Parent() != nullptr && current->Parent()->IsGroupType()) {
		static_cast<GroupLayer*>(current->Parent())
		    ->InsertLayer(std::move(layer), current, true, true);
		RebuildSortedLayers();
	} else {
		InsertLayer(std::move(layer), current, true, true);
	}
	added->SetQualityFlags(added->QualityFlags() & ~kKovodocMediaImportClearedQuality);
	SetSelLayer(added, false, true);
	if (KovoModelState::Instance().autoCenterNewLayers && CurrentLayer() != nullptr)
		CurrentLayer()->AlignWithCamera(fCurFrame, this, false);
	MarkModified();
	GenericProgressReport(true, 1.0f);
}

void KovoDoc::FreeCachedImages()
{
	VD_ArrayList layers;
	FlattenLayers(layers);
	for (int32_t i = 0; i < layers.Count(); i++)
		static_cast<KovoLayer*>(layers.ItemAt(i))->FreeCachedImage();
	for (const std::unique_ptr<K_Style>& style : fStyles) {
		if (style->BrushTexture() != nullptr)
			style->ForgetBrush();
	}
}
