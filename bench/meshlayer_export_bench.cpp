// Scene exports of vector layers. The full-quality inflation of a layer of 20 wobbly rings into
// its 3D version (a 512 x 512 silhouette blurred three times and a 64 x 64 grid per shape), and
// the SVG export of a frame of 300 rings of 24 points, against cairo's SVG surface writing the
// same cubic paths with the same fill colours into memory.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <cairo-svg.h>
#include <cairo.h>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_curve.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_mesh3d.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/foundation/vd_memstream.h"
#include "support/benchshapes.h"

namespace {

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;
constexpr int32_t kInflateShapes = 20;
constexpr int32_t kSvgShapes = 300;
constexpr int32_t kPointsPerRing = 24;

struct ExportScene {
	KovoDoc document;
	MeshLayer* layer = nullptr;

	explicit ExportScene(int32_t shapes)
	{
		document.SetDimensions(kWidth, kHeight);
		layer = benchshapes::AddMeshLayer(document);
		const int32_t columns = int32_t(std::ceil(std::sqrt(double(shapes))));
		for (int32_t i = 0; i < shapes; i++) {
			benchshapes::Ring ring;
			ring.cx = -1.6f + 3.2f * (float(i % columns) + 0.5f) / float(columns);
			ring.cy = -0.9f + 1.8f * (float(i / columns) + 0.5f) / float(columns);
			ring.radius = 1.2f / float(columns);
			ring.points = kPointsPerRing;
			ring.wobble = 0.2f;
			ring.waves = 5.0f;
			ring.phase = float(i);
			ring.outline = i % 3 == 0;
			ring.fillColor = rgb_color{uint8_t(i * 7), uint8_t(255 - i), 64, 255};
			K_Shape* shape = benchshapes::AddRing(*layer->Mesh(), ring);
			shape->f3DThickness.SetCurValue(0.1f);
		}
	}
};

void BM_InflateFullQuality(benchmark::State& state)
{
	ExportScene scene(kInflateShapes);
	scene.layer->f3DMode = VECTOR3D_INFLATE;
	// The first conversion makes the 3D version whose mesh the builder fills.
	scene.layer->Convert3D(false);
	K_Mesh3D* mesh = scene.layer->Get3DMesh();
	for (auto _ : state) {
		// Each round starts from an empty mesh, as a conversion does.
		state.PauseTiming();
		mesh->Clear(true);
		state.ResumeTiming();
		scene.layer->Inflate3D(true);
		benchmark::DoNotOptimize(mesh->CountFaces());
	}
	state.counters["faces"] = double(mesh->CountFaces());
}

void BM_SvgExportFrame(benchmark::State& state)
{
	ExportScene scene(kSvgShapes);
	int64_t bytes = 0;
	for (auto _ : state) {
		VD_MemStream stream;
		(void)stream.OpenForWriting(1 << 20);
		scene.document.ExportScene(stream, KovoDoc::kExportSVG, nullptr);
		bytes = stream.Size();
		benchmark::DoNotOptimize(stream.Data());
	}
	state.counters["bytes"] = double(bytes);
}

cairo_status_t CountBytes(void* closure, const unsigned char*, unsigned int length)
{
	*static_cast<int64_t*>(closure) += length;
	return CAIRO_STATUS_SUCCESS;
}

// The same frame's paths in pixels, ready for cairo.
struct CairoPaths {
	std::vector<std::vector<VD_Vector2>> paths;
	std::vector<rgb_color> colors;
};

CairoPaths CollectCairoPaths(ExportScene& scene)
{
	CairoPaths result;
	K_Mesh& mesh = *scene.layer->Mesh();
	const float half = float(kHeight) / 2.0f;
	for (int32_t s = 0; s < mesh.CountShapes(); s++) {
		K_Shape* shape = mesh.Shape(s);
		std::vector<MeshLayer::OutlineSegment> outline;
		scene.layer->CollectShapeOutline(shape, outline, true);
		std::vector<VD_Vector2> points;
		for (const MeshLayer::OutlineSegment& segment : outline) {
			for (int k = 0; k < 4; k++)
				points.emplace_back(float(kWidth) / 2.0f + segment.fPoints[k].x * half,
				    half - segment.fPoints[k].y * half);
		}
		result.paths.push_back(points);
		result.colors.push_back(shape->fMyStyle.fFillCol.CurRGB());
	}
	return result;
}

void BM_CairoSvgFrame(benchmark::State& state)
{
	ExportScene scene(kSvgShapes);
	const CairoPaths paths = CollectCairoPaths(scene);
	int64_t bytes = 0;
	for (auto _ : state) {
		bytes = 0;
		cairo_surface_t* surface
		    = cairo_svg_surface_create_for_stream(CountBytes, &bytes, kWidth, kHeight);
		cairo_t* cr = cairo_create(surface);
		for (size_t p = 0; p < paths.paths.size(); p++) {
			const std::vector<VD_Vector2>& points = paths.paths[p];
			if (points.empty())
				continue;
			cairo_move_to(cr, points[0].x, points[0].y);
			for (size_t i = 0; i + 3 < points.size(); i += 4)
				cairo_curve_to(cr, points[i + 1].x, points[i + 1].y, points[i + 2].x,
				    points[i + 2].y, points[i + 3].x, points[i + 3].y);
			cairo_close_path(cr);
			const rgb_color c = paths.colors[p];
			cairo_set_source_rgba(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0);
			cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
			cairo_fill(cr);
		}
		cairo_destroy(cr);
		cairo_surface_finish(surface);
		cairo_surface_destroy(surface);
		benchmark::DoNotOptimize(bytes);
	}
	state.counters["bytes"] = double(bytes);
}

} // namespace

BENCHMARK(BM_InflateFullQuality)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SvgExportFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoSvgFrame)->Unit(benchmark::kMillisecond);
