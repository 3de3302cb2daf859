// The editing overlay of a vector layer of 200 shapes with 5,000 points in all, bound to a bone
// layer of 40 bones, drawn into a full-HD frame in software with the vector layer current: the
// curve wireframe, the point markers and the bones, as the editing view draws them each time it
// refreshes. Against it, cairo stroking the same curves (1 pixel wide, anti-aliased) into an image
// surface of the same size: the wireframe is most of the overlay's work.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include <cairo.h>

#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_curve.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_graphics.h"
#include "support/benchshapes.h"

namespace {

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;
constexpr int32_t kShapes = 200;
constexpr int32_t kPointsPerShape = 25;
constexpr int32_t kBones = 40;

// The rig: a bone layer of 40 bones in four rows of ten, holding the vector layer.
struct OverlayScene {
	KovoDoc document;
	BoneLayer* rig = nullptr;
	MeshLayer* layer = nullptr;

	OverlayScene()
	{
		document.SetDimensions(kWidth, kHeight);
		auto rigOwned = std::make_unique<BoneLayer>();
		rig = rigOwned.get();
		document.AddLayer(std::move(rigOwned));
		rig->SetImmuneToCamera(true);
		K_Skeleton& skeleton = *rig->Skeleton();
		for (int32_t i = 0; i < kBones; i++) {
			K_Bone* bone = skeleton.AddBone(0);
			const VD_Vector2 at(-0.85f + 0.17f * float(i % 10), -0.35f + 0.23f * float(i / 10));
			bone->fAnimPos.SetValue(0, at);
			bone->fPos = at;
			bone->fAnimAngle.SetValue(0, 0.3f);
			bone->fAngle = 0.3f;
			bone->fLength = 0.12f;
			bone->SetTags(i % 7);
		}
		skeleton.UpdateBoneMatrix(-1);

		auto layerOwned = std::make_unique<MeshLayer>();
		layer = layerOwned.get();
		rig->AddLayer(std::move(layerOwned), true);
		K_Mesh& mesh = *layer->Mesh();
		benchshapes::AddRingGrid(mesh, benchshapes::RingGrid(kShapes, 20, 10,
		    benchshapes::Ring::Wavy(0.06f, kPointsPerShape, 0.15f, 5.0f)));
		// Bound rigidly, so that the overlay shows where the bones put the points.
		for (int32_t i = 0; i < mesh.CountPoints(); i++)
			mesh.Point(i)->fParent = (i / kPointsPerShape) % kBones;
		document.SetCurrentLayer(layer);
		rig->SetCurFrame(0, false, false);
	}
};

void BM_OverlayVectorLayerWithBones(benchmark::State& state)
{
	OverlayScene scene;
	VD_BaseImage target;
	VD_Graphics graphics;
	if (target.Allocate(kWidth, kHeight, 32) != 0 || graphics.AttachBuffer(target.Buffer()) != 0) {
		state.SkipWithError("no frame");
		return;
	}
	graphics.SetViewMode(VD_Graphics::VIEW_MODE_VECTOR);
	graphics.ApplyViewTransform();
	for (auto _ : state) {
		graphics.Clear(255, 255, 255, 255);
		int32_t mode = 2;
		int32_t viewState = 0;
		scene.rig->DrawOverlay(&scene.document, graphics, *target.Buffer(), mode, scene.layer,
		    viewState, nullptr);
		benchmark::DoNotOptimize(target.Buffer()->data);
	}
	state.counters["points"] = double(scene.layer->Mesh()->CountPoints());
	state.counters["bones"] = double(kBones);
}

void BM_CairoStrokeSameCurves(benchmark::State& state)
{
	OverlayScene scene;
	VD_BaseImage target;
	VD_Graphics graphics;
	if (target.Allocate(kWidth, kHeight, 32) != 0 || graphics.AttachBuffer(target.Buffer()) != 0) {
		state.SkipWithError("no frame");
		return;
	}
	graphics.SetViewMode(VD_Graphics::VIEW_MODE_VECTOR);
	graphics.ApplyViewTransform();
	// The same segments, in target pixels.
	std::vector<VD_Vector2> segments;
	graphics.Push();
	scene.layer->ApplyParentTransforms(0, graphics);
	const K_Mesh& mesh = *scene.layer->Mesh();
	for (int32_t c = 0; c < mesh.CountCurves(); c++) {
		const K_Curve* curve = mesh.Curve(c);
		for (int32_t s = 0; s < curve->CountSegments(); s++) {
			VD_Vector2 cp[4];
			curve->GetControlPoints(s, cp);
			graphics.TransformQuad(cp);
			segments.insert(segments.end(), cp, cp + 4);
		}
	}
	graphics.Pop();

	cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
	cairo_t* cr = cairo_create(surface);
	cairo_set_line_width(cr, 1.0);
	for (auto _ : state) {
		cairo_set_source_rgba(cr, 1.0, 1.0, 1.0, 1.0);
		cairo_paint(cr);
		cairo_set_source_rgba(cr, 35.0 / 255.0, 199.0 / 255.0, 187.0 / 255.0, 1.0);
		for (size_t i = 0; i + 3 < segments.size(); i += 4) {
			cairo_move_to(cr, segments[i].x, segments[i].y);
			cairo_curve_to(cr, segments[i + 1].x, segments[i + 1].y, segments[i + 2].x,
			    segments[i + 2].y, segments[i + 3].x, segments[i + 3].y);
		}
		cairo_stroke(cr);
		cairo_surface_flush(surface);
		benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
	}
	state.counters["segments"] = double(segments.size() / 4);
	cairo_destroy(cr);
	cairo_surface_destroy(surface);
}

} // namespace

BENCHMARK(BM_OverlayVectorLayerWithBones)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoStrokeSameCurves)->Unit(benchmark::kMillisecond);
