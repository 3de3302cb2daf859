#include "lib_kovo/document/kovodoc.h"

#include <algorithm>
#include <memory>

#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/import/epsimport.h"
#include "lib_kovo/import/shapebuilder.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_filestream.h"
#include "vd_base/foundation/vd_path.h"

namespace {

// Quality bit that imported layers start without.
constexpr uint32_t kImportClearedQuality = 2;

// Moves every point at frame 0 so that the points' box is centred on the origin with its
// longer side 2.
void FitIntoUnitBox(K_Mesh& mesh)
{
	if (mesh.CountPoints() == 0)
		return;
	VD_Vector2 low(1e30f, 1e30f);
	VD_Vector2 high(-1e30f, -1e30f);
	for (int32_t i = 0; i < mesh.CountPoints(); i++) {
		const VD_Vector2 p = mesh.Point(i)->fAnimPos.GetValue(0);
		low = VD_Vector2(std::min(low.x, p.x), std::min(low.y, p.y));
		high = VD_Vector2(std::max(high.x, p.x), std::max(high.y, p.y));
	}
	const float side = std::max(high.x - low.x, high.y - low.y);
	// A single point, or all points at one place: nothing to scale by.
	if (!(side > 0.0f))
		return;
	const float scale = 2.0f / side;
	const VD_Vector2 centre = (low + high) / 2.0f;
	for (int32_t i = 0; i < mesh.CountPoints(); i++) {
		K_Point* point = mesh.Point(i);
		const VD_Vector2 moved = (point->fAnimPos.GetValue(0) - centre) * scale;
		point->fAnimPos.SetValue(0, moved);
		point->fPos = moved;
	}
}

} // namespace

void KovoDoc::ImportEPS(const char* path, bool newLayer, const rgb_color* fillColor,
    bool importFlag, bool autoScale, void (*progress)(bool done, float fraction),
    bool importOption)
{
	(void)importFlag;
	auto report = [progress](bool done, float fraction) {
		if (progress != nullptr)
			progress(done, fraction);
	};
	VD_FileStream stream;
	if (path == nullptr || stream.Open(path, "rb") != 0) {
		report(true, 0.0f);
		return;
	}
	MeshLayer* target = nullptr;
	for (KovoLayer* candidate : {GetDrawingLayer(), CurrentLayer()}) {
		if (target == nullptr && candidate != nullptr && candidate->LayerType() == LT_VECTOR)
			target = static_cast<MeshLayer*>(candidate);
	}
	std::unique_ptr<MeshLayer> created;
	if (newLayer || target == nullptr) {
		created = std::make_unique<MeshLayer>();
		const float height = static_cast<float>(fHeight > 0 ? fHeight : 1);
		created->fNoiseAmp = 6.0f / height;
		created->fNoiseScale = 48.0f / height;
		created->SetName(VD_Path(path).FileName().Buffer());
		target = created.get();
	}
	K_Mesh& mesh = *target->Mesh();
	const int32_t firstPoint = mesh.CountPoints();
	const int32_t firstShape = mesh.CountShapes();
	{
		ShapeBuilder builder(&mesh, 0, 1.0f);
		ImportIllustratorEPS(builder, stream, fHeight, progress, importOption);
	}
	if (mesh.CountPoints() > firstPoint) {
		if (fillColor != nullptr) {
			for (int32_t i = firstShape; i < mesh.CountShapes(); i++)
				mesh.Shape(i)->fMyStyle.fFillCol.SetValue(0, *fillColor);
		}
		if (autoScale)
			FitIntoUnitBox(mesh);
		if (created != nullptr) {
			MeshLayer* layer = created.get();
			KovoLayer* current = CurrentLayer();
			if (current != nullptr && current->Parent() != nullptr && current->Parent()->IsGroupType()) {
				static_cast<GroupLayer*>(current->Parent())->InsertLayer(std::move(created), current, true, true);
				RebuildSortedLayers();
			} else {
				InsertLayer(std::move(created), current, true, true);
			}
			layer->SetQualityFlags(layer->QualityFlags() & ~kImportClearedQuality);
			SetSelLayer(layer, false, true);
			if (KovoModelState::Instance().autoCenterNewLayers && CurrentLayer() != nullptr)
				CurrentLayer()->AlignWithCamera(fCurFrame, this, false);
		}
		MarkModified();
	}
	report(true, 1.0f);
	(void)stream.Close();
}
