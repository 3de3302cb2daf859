// Draws the icons of the bundled tool scripts (24 x 20, to sit inside the Tools panel's 25 x 21
// cells), the large icons of the beginner tools (48 x 40 for the 49 x 41 cells), both the same
// 24 x 24 drawing scaled to the height and centred, and the cursors of the tools that
// need one, from small vector drawings, with the program's own drawing code. The output is kept
// with the scripts in the source tree:
//
//   kovo_tool_icongen <Scripts/Tool folder>
//
// Icons are light glyphs with a dark edge, as the main window's buttons are; the Tools panel
// tints them with the theme. A cursor has its hot spot at (1, 1): an arrow tip there, the
// tool's small sign below and to its right.

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_widgets/resources/vd_imagegen_support.h"

namespace {

using imagegen::Picture;

// The drawings are made on a 24 x 24 grid; the cursors keep that size.
constexpr int32_t kIconSize = 24;
// The Tools panel's cells hold a 24 x 20 icon.
constexpr int32_t kSmallWidth = 24;
constexpr int32_t kSmallHeight = 20;
constexpr rgb_color kLight = {232, 232, 232, 255};
constexpr rgb_color kDark = {36, 36, 36, 255};
constexpr rgb_color kAccent = {240, 170, 60, 255};
constexpr float kEdge = 3.2f;
constexpr float kCore = 1.4f;
// The beginner's mode cells hold a 48 x 40 icon.
constexpr int32_t kLargeWidth = 48;
constexpr int32_t kLargeHeight = 40;

// Line widths grow with the drawing while a large icon is drawn.
float sStrokeScale = 1.0f;

void Stroke(Picture& p, float x1, float y1, float x2, float y2, float width, rgb_color color)
{
	p.Line(x1, y1, x2, y2, width * sStrokeScale, color);
}

using Pt = imagegen::Point;

// A light line with a dark edge through the points, all edges drawn first so the joints stay
// light.
void Path(Picture& p, std::initializer_list<Pt> points, bool closed = false, rgb_color core = kLight)
{
	const std::vector<Pt> list(points);
	const size_t segments = closed ? list.size() : list.size() - 1;
	for (const auto& [width, color] : {std::pair {kEdge, kDark}, {kCore, core}}) {
		for (size_t i = 0; i < segments; i++) {
			const Pt& a = list[i];
			const Pt& b = list[(i + 1) % list.size()];
			Stroke(p, a.x, a.y, b.x, b.y, width, color);
		}
	}
}

// A filled polygon with a dark edge.
void Fill(Picture& p, std::initializer_list<Pt> points, rgb_color fill = kLight)
{
	p.OutlinedPolygon(points, 2.2f * sStrokeScale, kDark, fill);
}

// A round point: a dark disc under a lighter one.
void Dot(Picture& p, float x, float y, float radius, rgb_color fill = kLight)
{
	constexpr int32_t kSides = 12;
	for (const auto& [r, color] : {std::pair {radius + 1.0f, kDark}, {radius, fill}}) {
		float corners[kSides][2];
		for (int32_t i = 0; i < kSides; i++) {
			const float a = float(2.0 * M_PI) * float(i) / float(kSides);
			corners[i][0] = x + r * std::cos(a);
			corners[i][1] = y + r * std::sin(a);
		}
		p.Polygon(corners, kSides, color);
	}
}

// An arc about (x, y) from angle a1 to a2 (radians, y downward), as a path.
void Arc(Picture& p, float x, float y, float radius, float a1, float a2)
{
	constexpr int32_t kSteps = 8;
	for (const auto& [width, color] : {std::pair {kEdge, kDark}, {kCore, kLight}}) {
		for (int32_t i = 0; i < kSteps; i++) {
			const float b1 = a1 + (a2 - a1) * float(i) / float(kSteps);
			const float b2 = a1 + (a2 - a1) * float(i + 1) / float(kSteps);
			Stroke(p, x + radius * std::cos(b1), y + radius * std::sin(b1), x + radius * std::cos(b2),
			    y + radius * std::sin(b2), width, color);
		}
	}
}

// A bone from (x1, y1) to (x2, y2): a long diamond widest a fifth of the way along.
void Bone(Picture& p, float x1, float y1, float x2, float y2, rgb_color fill = kLight)
{
	const float dx = x2 - x1;
	const float dy = y2 - y1;
	const float length = std::sqrt(dx * dx + dy * dy);
	const float nx = -dy / length * 2.6f;
	const float ny = dx / length * 2.6f;
	const float wx = x1 + dx * 0.2f;
	const float wy = y1 + dy * 0.2f;
	Fill(p, {{x1, y1}, {wx + nx, wy + ny}, {x2, y2}, {wx - nx, wy - ny}}, fill);
}

void Plus(Picture& p, float x, float y)
{
	Path(p, {{x - 3.5f, y}, {x + 3.5f, y}}, false, kAccent);
	Path(p, {{x, y - 3.5f}, {x, y + 3.5f}}, false, kAccent);
}

// An arrowhead at the tip of a line from (x1, y1).
void Arrow(Picture& p, float x1, float y1, float x2, float y2)
{
	const float dx = x2 - x1;
	const float dy = y2 - y1;
	const float length = std::sqrt(dx * dx + dy * dy);
	const float ux = dx / length * 3.0f;
	const float uy = dy / length * 3.0f;
	Path(p, {{x1, y1}, {x2, y2}});
	Fill(p, {{x2 + ux, y2 + uy}, {x2 - uy, y2 + ux}, {x2 + uy, y2 - ux}});
}

void FourArrows(Picture& p, float x, float y, float reach)
{
	Arrow(p, x, y, x + reach, y);
	Arrow(p, x, y, x - reach, y);
	Arrow(p, x, y, x, y + reach);
	Arrow(p, x, y, x, y - reach);
}

void Camera(Picture& p, float x, float y)
{
	Fill(p, {{x, y}, {x + 11.0f, y}, {x + 11.0f, y + 8.0f}, {x, y + 8.0f}});
	Fill(p, {{x + 11.0f, y + 4.0f}, {x + 15.0f, y + 1.0f}, {x + 15.0f, y + 7.0f}});
	Dot(p, x + 5.5f, y + 4.0f, 1.8f, kAccent);
}

// #pragma mark - Icons

void DrawSelectPoints(Picture& p)
{
	for (float t = 3.0f; t < 21.0f; t += 4.0f) {
		Stroke(p, t, 3.0f, t + 2.0f, 3.0f, 1.4f, kLight);
		Stroke(p, t, 20.0f, t + 2.0f, 20.0f, 1.4f, kLight);
		Stroke(p, 3.0f, t, 3.0f, t + 2.0f, 1.4f, kLight);
		Stroke(p, 20.0f, t, 20.0f, t + 2.0f, 1.4f, kLight);
	}
	Dot(p, 8.0f, 9.0f, 2.0f, kAccent);
	Dot(p, 15.0f, 12.0f, 2.0f, kAccent);
	Dot(p, 10.0f, 16.0f, 2.0f, kAccent);
}

void DrawTransformPoints(Picture& p)
{
	FourArrows(p, 12.0f, 12.0f, 7.5f);
	Dot(p, 12.0f, 12.0f, 2.4f, kAccent);
}

void DrawAddPoint(Picture& p)
{
	Path(p, {{3.0f, 20.0f}, {6.0f, 13.0f}, {11.0f, 10.0f}});
	Dot(p, 11.0f, 10.0f, 2.2f);
	Plus(p, 17.0f, 6.0f);
}

void DrawFreehand(Picture& p)
{
	Path(p, {{3.0f, 16.0f}, {6.0f, 9.0f}, {9.0f, 8.0f}, {11.0f, 14.0f}, {14.0f, 17.0f},
	            {17.0f, 12.0f}, {20.0f, 6.0f}});
}

void DrawBrush(Picture& p)
{
	Path(p, {{13.0f, 11.0f}, {20.0f, 4.0f}});
	Fill(p, {{9.0f, 12.0f}, {12.0f, 15.0f}, {7.0f, 20.0f}, {3.0f, 21.0f}, {4.0f, 17.0f}}, kAccent);
}

void DrawShape(Picture& p)
{
	Fill(p, {{3.0f, 3.0f}, {14.0f, 3.0f}, {14.0f, 14.0f}, {3.0f, 14.0f}});
	Dot(p, 15.0f, 15.0f, 6.0f, kAccent);
}

void DrawCreateShape(Picture& p)
{
	Fill(p, {{12.0f, 3.0f}, {21.0f, 19.0f}, {3.0f, 19.0f}}, kAccent);
	Dot(p, 12.0f, 3.5f, 1.8f);
	Dot(p, 20.5f, 18.5f, 1.8f);
	Dot(p, 3.5f, 18.5f, 1.8f);
}

void DrawDeleteEdge(Picture& p)
{
	Path(p, {{3.0f, 19.0f}, {21.0f, 5.0f}});
	Path(p, {{8.0f, 7.0f}, {16.0f, 17.0f}}, false, kAccent);
	Path(p, {{16.0f, 7.0f}, {8.0f, 17.0f}}, false, kAccent);
}

void DrawCurveProfile(Picture& p)
{
	Path(p, {{3.0f, 7.0f}, {8.0f, 4.0f}, {14.0f, 6.0f}, {21.0f, 3.0f}});
	Path(p, {{3.0f, 20.0f}, {8.0f, 17.0f}, {14.0f, 19.0f}, {21.0f, 16.0f}}, false, kAccent);
	Arrow(p, 12.0f, 9.0f, 12.0f, 13.0f);
}

void DrawSelectShape(Picture& p)
{
	Fill(p, {{4.0f, 8.0f}, {10.0f, 3.0f}, {18.0f, 5.0f}, {20.0f, 12.0f}, {13.0f, 17.0f},
	            {5.0f, 15.0f}},
	    kAccent);
	Fill(p, {{11.0f, 10.0f}, {11.0f, 22.0f}, {14.0f, 19.0f}, {17.0f, 22.0f}, {18.0f, 21.0f},
	            {15.0f, 18.0f}, {19.0f, 17.0f}});
}

void DrawPaintBucket(Picture& p)
{
	Fill(p, {{5.0f, 10.0f}, {12.0f, 3.0f}, {19.0f, 10.0f}, {12.0f, 17.0f}});
	Fill(p, {{5.0f, 10.0f}, {19.0f, 10.0f}, {12.0f, 17.0f}}, kAccent);
	Dot(p, 20.0f, 17.0f, 2.2f, kAccent);
}

void DrawEyedropper(Picture& p)
{
	Path(p, {{4.0f, 20.0f}, {13.0f, 11.0f}});
	Fill(p, {{12.0f, 8.0f}, {16.0f, 12.0f}, {13.0f, 15.0f}, {9.0f, 11.0f}});
	Dot(p, 17.5f, 6.5f, 3.2f, kAccent);
}

void DrawTransformLayer(Picture& p)
{
	Fill(p, {{7.0f, 7.0f}, {17.0f, 7.0f}, {17.0f, 17.0f}, {7.0f, 17.0f}}, kAccent);
	FourArrows(p, 12.0f, 12.0f, 8.5f);
}

void DrawFollowCurve(Picture& p)
{
	Path(p, {{3.0f, 19.0f}, {7.0f, 11.0f}, {12.0f, 13.0f}, {16.0f, 6.0f}, {21.0f, 4.0f}});
	Fill(p, {{9.0f, 8.0f}, {14.0f, 8.0f}, {14.0f, 13.0f}, {9.0f, 13.0f}}, kAccent);
}

void DrawVideoTracking(Picture& p)
{
	Fill(p, {{3.0f, 5.0f}, {21.0f, 5.0f}, {21.0f, 19.0f}, {3.0f, 19.0f}});
	Path(p, {{12.0f, 7.0f}, {12.0f, 17.0f}}, false, kAccent);
	Path(p, {{6.0f, 12.0f}, {18.0f, 12.0f}}, false, kAccent);
	Dot(p, 12.0f, 12.0f, 1.6f, kAccent);
}

void DrawPanWorkspace(Picture& p)
{
	FourArrows(p, 12.0f, 12.0f, 8.5f);
}

void DrawSelectBone(Picture& p)
{
	Bone(p, 3.0f, 19.0f, 17.0f, 5.0f);
	Fill(p, {{11.0f, 10.0f}, {11.0f, 22.0f}, {14.0f, 19.0f}, {17.0f, 22.0f}, {18.0f, 21.0f},
	            {15.0f, 18.0f}, {19.0f, 17.0f}},
	    kAccent);
}

void DrawTransformBone(Picture& p)
{
	Bone(p, 4.0f, 20.0f, 18.0f, 8.0f);
	Arc(p, 4.0f, 20.0f, 15.0f, float(-M_PI / 2.0), float(-M_PI / 6.0));
}

void DrawAddBone(Picture& p)
{
	Bone(p, 3.0f, 20.0f, 15.0f, 8.0f);
	Plus(p, 18.0f, 5.5f);
}

void DrawSketchBones(Picture& p)
{
	Bone(p, 2.0f, 20.0f, 9.0f, 12.0f);
	Bone(p, 9.0f, 12.0f, 15.0f, 11.0f);
	Bone(p, 15.0f, 11.0f, 21.0f, 3.0f, kAccent);
}

void DrawManipulateBones(Picture& p)
{
	Bone(p, 3.0f, 18.0f, 12.0f, 14.0f);
	Bone(p, 12.0f, 14.0f, 17.0f, 5.0f);
	Dot(p, 17.5f, 4.5f, 2.4f, kAccent);
}

void DrawOffsetBone(Picture& p)
{
	for (float t = 0.0f; t < 1.0f; t += 0.25f)
		Stroke(p, 3.0f + 12.0f * t, 16.0f - 12.0f * t, 3.0f + 12.0f * (t + 0.12f),
		    16.0f - 12.0f * (t + 0.12f), 1.4f, kLight);
	Bone(p, 8.0f, 21.0f, 20.0f, 9.0f);
}

void DrawBoneStrength(Picture& p)
{
	Arc(p, 12.0f, 12.0f, 9.0f, 0.0f, float(2.0 * M_PI));
	Bone(p, 5.0f, 19.0f, 19.0f, 5.0f, kAccent);
}

void DrawBindLayer(Picture& p)
{
	Fill(p, {{10.0f, 3.0f}, {21.0f, 3.0f}, {21.0f, 14.0f}, {10.0f, 14.0f}}, kAccent);
	Bone(p, 3.0f, 21.0f, 15.0f, 9.0f);
}

void DrawBindPoints(Picture& p)
{
	Bone(p, 3.0f, 21.0f, 15.0f, 9.0f);
	Dot(p, 16.0f, 17.0f, 2.0f, kAccent);
	Dot(p, 19.0f, 11.0f, 2.0f, kAccent);
	Dot(p, 9.0f, 6.0f, 2.0f, kAccent);
}

void DrawTrackCamera(Picture& p)
{
	Camera(p, 4.0f, 3.0f);
	Arrow(p, 12.0f, 17.0f, 20.0f, 17.0f);
	Arrow(p, 12.0f, 17.0f, 4.0f, 17.0f);
}

void DrawZoomCamera(Picture& p)
{
	Camera(p, 2.0f, 3.0f);
	Arc(p, 15.0f, 16.0f, 4.0f, 0.0f, float(2.0 * M_PI));
	Path(p, {{18.0f, 19.0f}, {21.0f, 22.0f}});
}

void DrawRollCamera(Picture& p)
{
	Camera(p, 4.0f, 3.0f);
	Arc(p, 12.0f, 13.0f, 8.0f, float(M_PI / 6.0), float(5.0 * M_PI / 6.0));
}

// The icon's drawing scaled to the icon's height and centred across its width.
template <int32_t Width, int32_t Height, void (*Draw)(Picture&)> void Fitted(Picture& p)
{
	constexpr float scale = float(Height) / float(kIconSize);
	p.graphics->Push();
	p.graphics->Translate((float(Width) - float(kIconSize) * scale) / 2.0f, 0.0f);
	p.graphics->Scale(scale, scale);
	sStrokeScale = scale;
	Draw(p);
	sStrokeScale = 1.0f;
	p.graphics->Pop();
}

template <void (*Draw)(Picture&)> void Small(Picture& p)
{
	Fitted<kSmallWidth, kSmallHeight, Draw>(p);
}

template <void (*Draw)(Picture&)> void Large(Picture& p)
{
	Fitted<kLargeWidth, kLargeHeight, Draw>(p);
}

// #pragma mark - Cursors

// The arrow every cursor starts with, its tip on the hot spot (1, 1).
void Pointer(Picture& p)
{
	Fill(p, {{1.0f, 1.0f}, {1.0f, 13.0f}, {4.0f, 10.0f}, {7.0f, 14.0f}, {8.5f, 13.0f},
	            {6.0f, 9.5f}, {10.0f, 9.5f}});
}

void CursorAddPoint(Picture& p)
{
	Pointer(p);
	Plus(p, 16.0f, 16.0f);
}

void CursorFreehand(Picture& p)
{
	Pointer(p);
	Path(p, {{11.0f, 20.0f}, {14.0f, 14.0f}, {17.0f, 18.0f}, {21.0f, 12.0f}});
}

void CursorBrush(Picture& p)
{
	Pointer(p);
	Fill(p, {{14.0f, 15.0f}, {17.0f, 18.0f}, {13.0f, 22.0f}, {10.0f, 22.0f}, {10.0f, 19.0f}},
	    kAccent);
}

void CursorShape(Picture& p)
{
	Pointer(p);
	Fill(p, {{12.0f, 13.0f}, {21.0f, 13.0f}, {21.0f, 21.0f}, {12.0f, 21.0f}}, kAccent);
}

void CursorPaintBucket(Picture& p)
{
	Pointer(p);
	Fill(p, {{11.0f, 16.0f}, {16.0f, 11.0f}, {21.0f, 16.0f}, {16.0f, 21.0f}}, kAccent);
}

void CursorEyedropper(Picture& p)
{
	Pointer(p);
	Path(p, {{12.0f, 21.0f}, {18.0f, 15.0f}});
	Dot(p, 19.5f, 13.5f, 2.4f, kAccent);
}

} // namespace

int main(int argc, char** argv)
{
	std::string folder;
	if (!imagegen::StartGenerator(argc, argv, "kovo_tool_icongen", folder))
		return 2;
	constexpr int32_t s = kIconSize;
	const imagegen::Recipe recipes[] = {
	    {"VD_SelectPoints", kSmallWidth, kSmallHeight, Small<DrawSelectPoints>},
	    {"VD_TransformPoints", kSmallWidth, kSmallHeight, Small<DrawTransformPoints>},
	    {"VD_AddPoint", kSmallWidth, kSmallHeight, Small<DrawAddPoint>},
	    {"VD_AddPoint_cursor", s, s, CursorAddPoint},
	    {"VD_Freehand", kSmallWidth, kSmallHeight, Small<DrawFreehand>},
	    {"VD_Freehand_cursor", s, s, CursorFreehand},
	    {"VD_Brush", kSmallWidth, kSmallHeight, Small<DrawBrush>},
	    {"VD_Brush_cursor", s, s, CursorBrush},
	    {"VD_Shape", kSmallWidth, kSmallHeight, Small<DrawShape>},
	    {"VD_Shape_cursor", s, s, CursorShape},
	    {"VD_CreateShape", kSmallWidth, kSmallHeight, Small<DrawCreateShape>},
	    {"VD_DeleteEdge", kSmallWidth, kSmallHeight, Small<DrawDeleteEdge>},
	    {"VD_CurveProfile", kSmallWidth, kSmallHeight, Small<DrawCurveProfile>},
	    {"VD_SelectShape", kSmallWidth, kSmallHeight, Small<DrawSelectShape>},
	    {"VD_PaintBucket", kSmallWidth, kSmallHeight, Small<DrawPaintBucket>},
	    {"VD_PaintBucket_cursor", s, s, CursorPaintBucket},
	    {"VD_Eyedropper", kSmallWidth, kSmallHeight, Small<DrawEyedropper>},
	    {"VD_Eyedropper_cursor", s, s, CursorEyedropper},
	    {"VD_TransformLayer", kSmallWidth, kSmallHeight, Small<DrawTransformLayer>},
	    {"VD_FollowCurve", kSmallWidth, kSmallHeight, Small<DrawFollowCurve>},
	    {"VD_VideoTracking", kSmallWidth, kSmallHeight, Small<DrawVideoTracking>},
	    {"VD_PanW", kSmallWidth, kSmallHeight, Small<DrawPanWorkspace>},
	    {"VD_SelectBone", kSmallWidth, kSmallHeight, Small<DrawSelectBone>},
	    {"VD_TransformBone", kSmallWidth, kSmallHeight, Small<DrawTransformBone>},
	    {"VD_AddBone", kSmallWidth, kSmallHeight, Small<DrawAddBone>},
	    {"VD_SketchBones", kSmallWidth, kSmallHeight, Small<DrawSketchBones>},
	    {"VD_ManipulateBones", kSmallWidth, kSmallHeight, Small<DrawManipulateBones>},
	    {"VD_OffsetBone", kSmallWidth, kSmallHeight, Small<DrawOffsetBone>},
	    {"VD_BoneStrength", kSmallWidth, kSmallHeight, Small<DrawBoneStrength>},
	    {"VD_BindLayer", kSmallWidth, kSmallHeight, Small<DrawBindLayer>},
	    {"VD_BindPoints", kSmallWidth, kSmallHeight, Small<DrawBindPoints>},
	    {"VD_TrackCamera", kSmallWidth, kSmallHeight, Small<DrawTrackCamera>},
	    {"VD_ZoomCamera", kSmallWidth, kSmallHeight, Small<DrawZoomCamera>},
	    {"VD_RollCamera", kSmallWidth, kSmallHeight, Small<DrawRollCamera>},
	    // The beginner tools' large icons.
	    {"VD_SelectPoints_large", kLargeWidth, kLargeHeight, Large<DrawSelectPoints>},
	    {"VD_TransformPoints_large", kLargeWidth, kLargeHeight, Large<DrawTransformPoints>},
	    {"VD_AddPoint_large", kLargeWidth, kLargeHeight, Large<DrawAddPoint>},
	    {"VD_Freehand_large", kLargeWidth, kLargeHeight, Large<DrawFreehand>},
	    {"VD_Shape_large", kLargeWidth, kLargeHeight, Large<DrawShape>},
	    {"VD_PaintBucket_large", kLargeWidth, kLargeHeight, Large<DrawPaintBucket>},
	    {"VD_SelectBone_large", kLargeWidth, kLargeHeight, Large<DrawSelectBone>},
	    {"VD_TransformBone_large", kLargeWidth, kLargeHeight, Large<DrawTransformBone>},
	    {"VD_AddBone_large", kLargeWidth, kLargeHeight, Large<DrawAddBone>},
	    {"VD_ManipulateBones_large", kLargeWidth, kLargeHeight, Large<DrawManipulateBones>},
	    {"VD_TransformLayer_large", kLargeWidth, kLargeHeight, Large<DrawTransformLayer>},
	    {"VD_PanW_large", kLargeWidth, kLargeHeight, Large<DrawPanWorkspace>},
	};
	return imagegen::DrawAll(folder, recipes) ? 0 : 1;
}
