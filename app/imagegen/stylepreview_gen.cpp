// Writes the render-style sample document the Project Settings dialog shows: a few filled and
// outlined shapes (a sun, a hill, a house with a roof and a door) on one vector layer, built with
// the program's own document model. The output is kept in the source tree's resources:
//
//   kovo_stylepreview_gen <Resources/KovoFiles/StylePreview.kovo>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <numbers>
#include <vector>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_curve.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_vector2.h"

namespace {

// The packaged document kind, the one ".kovo" names.
constexpr int32_t kPackagedDocument = 1;
constexpr int32_t kSampleSize = 480;
constexpr float kStrokeWidth = 6.0f / 480.0f;
// The curvature of a smooth corner; 0 is sharp.
constexpr float kSmooth = 0.3f;

// One closed curve through the points (curved or sharp corners), filled and outlined.
void AddStyledShape(K_Mesh& mesh, const std::vector<VD_Vector2>& corners, bool smooth,
    rgb_color fill, rgb_color line)
{
	const int32_t curveIndex = mesh.CountCurves();
	auto curve = std::make_unique<K_Curve>(0);
	for (const VD_Vector2& corner : corners) {
		auto point = std::make_unique<K_Point>(0);
		point->SetPos(corner, 0);
		point->fPos = corner;
		mesh.AddPointObject(std::move(point));
		curve->AppendPoint(mesh.CountPoints() - 1, 0, smooth ? kSmooth : 0.0f);
	}
	curve->fClosed = true;
	mesh.AddCurve(std::move(curve));
	mesh.RelinkPointsToCurves();
	K_Shape* shape = mesh.AddShape(std::make_unique<K_Shape>(0));
	for (int32_t s = 0; s < int32_t(corners.size()); s++)
		shape->AddEdge(curveIndex, s);
	shape->fHasFill = true;
	shape->fHasOutline = true;
	shape->fMyStyle.fFillCol.SetValue(0, fill);
	shape->fMyStyle.fLineCol.SetValue(0, line);
	shape->fMyStyle.fLineWidth = kStrokeWidth;
	shape->SetCurFrame(0, false, true);
}

std::vector<VD_Vector2> Circle(VD_Vector2 centre, float radius, int32_t count)
{
	std::vector<VD_Vector2> points;
	for (int32_t i = 0; i < count; i++) {
		const float angle = 2.0f * std::numbers::pi_v<float> * float(i) / float(count);
		points.push_back(
		    {centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle)});
	}
	return points;
}

} // namespace

int main(int argc, char** argv)
{
	if (argc != 2) {
		std::fprintf(stderr, "usage: kovo_stylepreview_gen <output .kovo file>\n");
		return 2;
	}
	KovoDoc document;
	document.SetDimensions(kSampleSize, kSampleSize);
	document.SetBackCol(rgb_color {234, 234, 234, 255});
	auto owned = std::make_unique<MeshLayer>();
	MeshLayer* layer = owned.get();
	layer->SetName("Styles");
	layer->SetDocument(&document);
	(void)document.AddLayer(std::move(owned));
	K_Mesh& mesh = *layer->Mesh();
	const rgb_color ink = {40, 40, 48, 255};
	AddStyledShape(mesh, Circle({0.45f, 0.5f}, 0.25f, 8), true, {255, 204, 64, 255}, ink);
	AddStyledShape(mesh,
	    {{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, -0.55f}, {0.0f, -0.3f}, {-1.0f, -0.6f}}, true,
	    {110, 180, 90, 255}, ink);
	AddStyledShape(mesh, {{-0.7f, -0.75f}, {-0.05f, -0.75f}, {-0.05f, -0.1f}, {-0.7f, -0.1f}},
	    false, {225, 120, 95, 255}, ink);
	AddStyledShape(
	    mesh, {{-0.82f, -0.1f}, {0.07f, -0.1f}, {-0.375f, 0.35f}}, false, {150, 60, 70, 255}, ink);
	AddStyledShape(mesh, {{-0.47f, -0.75f}, {-0.28f, -0.75f}, {-0.28f, -0.4f}, {-0.47f, -0.4f}},
	    false, {90, 120, 200, 255}, ink);
	document.DepthSort();
	const int32_t status = document.SaveToFile(
	    argv[1], kPackagedDocument, "Render style sample", false, nullptr, 0, false);
	if (status != 0) {
		std::fprintf(stderr, "kovo_stylepreview_gen: saving %s failed (%d)\n", argv[1], status);
		return 1;
	}
	return 0;
}
