// 3D layer render throughput: a generated sphere of 20,000 faces filling most of a 1920 x 1080
// frame, drawn as a render draws it (toon shading with normals, silhouette, material and crease
// edges) without and with 2x supersampling, against the depth rasteriser filling the same
// projected faces flat (the floor: no lighting, no subdivision, no edges). Items are frames per
// second.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "lib_kovo/mesh3d_test_util.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_mesh3d.h"
#include "lib_kovo/mesh3d/mesh3dlayer.h"
#include "lib_kovo/render/exportsettings.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/drawing/vd_raster3d.h"
#include "vd_base/drawing/vd_rasterpolygon.h"
#include "vd_base/drawing/xgraphics.h"

namespace {

constexpr int32_t kFrameWidth = 1920;
constexpr int32_t kFrameHeight = 1080;
// 100 rings of 200 quads: 20,000 faces.
constexpr int32_t kRings = 100;
constexpr int32_t kSegments = 200;

void BuildSphere(K_Mesh3D& mesh)
{
	AddSphere3D(mesh, 0.9f, kRings, kSegments);
	mesh.RebuildNormals(true);
	mesh.RebuildEdgeList();
}

class SphereScene {
public:
	SphereScene()
	{
		fDocument.SetShape(kFrameWidth, kFrameHeight);
		auto owned = std::make_unique<Mesh3DLayer>();
		fLayer = owned.get();
		fDocument.AddLayer(std::move(owned));
		BuildSphere(*fLayer->Mesh());
		fLayer->Options().fShadingMode = SHADING_TOON;
		fLayer->Options().fCreaseAngle = 0.1f;
		fValid = fFrame.Allocate(kFrameWidth, kFrameHeight, 32) == 0
		    && fGraphics.AttachBuffer(fFrame.Buffer()) == 0;
		fGraphics.SetViewMode(VD_Graphics::VIEW_MODE_VECTOR);
		fGraphics.ApplyViewTransform();
	}

	bool Valid() const { return fValid; }

	void Render(ExportSettings& settings)
	{
		fFrame.Buffer()->Fill(rgb_color {0, 0, 0, 0});
		if (settings.raster != nullptr)
			settings.raster->ClearDepth();
		fLayer->DrawPass(&fDocument, fGraphics, *fFrame.Buffer(), fScratch, 0, settings);
	}

	K_Mesh3D& Mesh() { return *fLayer->Mesh(); }
	VD_PixelBuffer& Frame() { return *fFrame.Buffer(); }

private:
	KovoDoc fDocument;
	Mesh3DLayer* fLayer = nullptr;
	VD_BaseImage fFrame;
	VD_BaseImage fScratch;
	XGraphics fGraphics;
	bool fValid = false;
};

void BM_Mesh3DRender(benchmark::State& state)
{
	SphereScene scene;
	if (!scene.Valid()) {
		state.SkipWithError("no frame");
		return;
	}
	VD_BaseImage work;
	ExportSettings settings;
	settings.antialiasing = state.range(0) > 1;
	settings.workImage = &work;
	for (auto _ : state)
		scene.Render(settings);
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Mesh3DRender)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The floor: every face projected as the render projects it and filled flat once.
void BM_Raster3DFlatFloor(benchmark::State& state)
{
	SphereScene scene;
	if (!scene.Valid()) {
		state.SkipWithError("no frame");
		return;
	}
	K_Mesh3D& mesh = scene.Mesh();
	VD_Raster3D raster;
	raster.AttachBuffer(scene.Frame());
	raster.SetCulling(0);
	raster.SetColor(255, 255, 255);
	for (auto _ : state) {
		scene.Frame().Fill(rgb_color {0, 0, 0, 0});
		raster.ClearDepth();
		for (int32_t f = 0; f < mesh.CountFaces(); f++) {
			const K_Face3D& face = *mesh.Face(f);
			VD_RasterPolygon polygon;
			polygon.Clear();
			polygon.kind = kRasterFlat;
			polygon.count = face.numP;
			for (int32_t k = 0; k < face.numP; k++) {
				const VD_Vector3 p = mesh.Point(face.P(k));
				VD_RasterVertex& v = polygon.vertices[k];
				v.x = p.x;
				v.y = p.y;
				v.z = p.z;
				v.w = 1.0f;
				v.intensity = 1.0f;
			}
			benchmark::DoNotOptimize(raster.FillPolygon(polygon));
		}
	}
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Raster3DFlatFloor)->Unit(benchmark::kMillisecond);

} // namespace
