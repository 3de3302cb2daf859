// Draws the main window's button images (the playback row, the mute button, the library button
// and the strips of the viewport layout buttons), the New Workspace preview's folder and
// document icons, the pictures an image layer shows in place of a missing or unreadable file,
// and the Preferences dialog's eight tab pictures, with the program's own drawing code, and
// writes them as PNG files under the images folder given.
//
//   kovo_imagegen <images folder>
//
// The glyphs are light with a dark edge so that they read on the light and the dark button
// faces of every theme; the buttons draw their faces themselves, except the layout strips,
// which carry a face per state because the tool bar draws nothing but the strip.

#include <cassert>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_rect.h"
#include "vd_widgets/resources/vd_imagegen_support.h"

namespace {

using imagegen::Picture;

constexpr rgb_color kFill = {226, 226, 226, 255};
constexpr rgb_color kEdge = {40, 40, 40, 255};

// The playback row's buttons are as big as their images: this fits the bottom bar, which is
// the standard widget height plus 4 high (28 with the interface font at its usual size).
constexpr int32_t kPlaybackSize = 22;
constexpr int32_t kLibrarySize = 20;
// One layout button of the strip; four side by side make the strip.
constexpr int32_t kLayoutCellWidth = 24;
constexpr int32_t kLayoutCellHeight = 22;
constexpr int32_t kLayoutCount = 4;

struct Point {
	float x;
	float y;
};

// A filled polygon with a dark edge about a pixel wide. Flipped, it is mirrored across the
// picture's vertical middle (the backward buttons are the forward ones mirrored).
void Shape(Picture& p, std::initializer_list<Point> points, bool flipped = false,
    rgb_color fill = kFill, rgb_color edge = kEdge)
{
	constexpr size_t kMostCorners = 8;
	float corners[kMostCorners][2];
	const float mirror = float(p.image->Width());
	assert(points.size() <= kMostCorners);
	int32_t count = 0;
	for (const Point& point : points) {
		corners[count][0] = flipped ? mirror - point.x : point.x;
		corners[count][1] = point.y;
		count++;
	}
	for (int32_t i = 0; i < count; i++) {
		const float* a = corners[i];
		const float* b = corners[(i + 1) % count];
		p.Line(a[0], a[1], b[0], b[1], 2.2f, edge);
	}
	p.Polygon(corners, count, fill);
}

void Box(Picture& p, float left, float top, float right, float bottom, bool flipped = false,
    rgb_color fill = kFill, rgb_color edge = kEdge)
{
	Shape(p, {{left, top}, {right, top}, {right, bottom}, {left, bottom}}, flipped, fill, edge);
}

// A light stroke with a dark edge.
constexpr float kStrokeEdgeWidth = 3.4f;
constexpr float kStrokeWidth = 1.4f;

void Stroke(Picture& p, float x1, float y1, float x2, float y2)
{
	p.Line(x1, y1, x2, y2, kStrokeEdgeWidth, kEdge);
	p.Line(x1, y1, x2, y2, kStrokeWidth, kFill);
}

// A quarter circle opening to the right, as a stroke: all of its edge first, so the joints of
// its pieces stay light.
void ArcStroke(Picture& p, float x, float y, float radius)
{
	constexpr int32_t kSteps = 6;
	for (const auto& [width, color] : {std::pair {kStrokeEdgeWidth, kEdge}, {kStrokeWidth, kFill}}) {
		for (int32_t i = 0; i < kSteps; i++) {
			const float a1 = float(M_PI) * (-0.25f + 0.5f * float(i) / float(kSteps));
			const float a2 = float(M_PI) * (-0.25f + 0.5f * float(i + 1) / float(kSteps));
			p.Line(x + radius * std::cos(a1), y + radius * std::sin(a1), x + radius * std::cos(a2),
			    y + radius * std::sin(a2), width, color);
		}
	}
}

// #pragma mark - Playback

void DrawPlay(Picture& p)
{
	p.graphics->SetSmoothing(true);
	Shape(p, {{7.5f, 5.5f}, {16.5f, 11.0f}, {7.5f, 16.5f}});
}

void DrawStop(Picture& p)
{
	p.graphics->SetSmoothing(true);
	Box(p, 6.5f, 6.5f, 15.5f, 15.5f);
}

// One frame on: a triangle against a bar.
void DrawStep(Picture& p, bool backward)
{
	p.graphics->SetSmoothing(true);
	Shape(p, {{5.5f, 6.0f}, {12.5f, 11.0f}, {5.5f, 16.0f}}, backward);
	Box(p, 14.0f, 6.0f, 16.5f, 16.0f, backward);
}

// To the end: two triangles against a bar.
void DrawJump(Picture& p, bool backward)
{
	p.graphics->SetSmoothing(true);
	Shape(p, {{3.0f, 6.5f}, {8.5f, 11.0f}, {3.0f, 15.5f}}, backward);
	Shape(p, {{8.5f, 6.5f}, {14.0f, 11.0f}, {8.5f, 15.5f}}, backward);
	Box(p, 15.0f, 6.5f, 17.5f, 15.5f, backward);
}

// To the next key: the keyframe's diamond, then a triangle pointing on.
void DrawKey(Picture& p, bool backward)
{
	p.graphics->SetSmoothing(true);
	Shape(p, {{8.0f, 6.0f}, {13.0f, 11.0f}, {8.0f, 16.0f}, {3.0f, 11.0f}}, backward);
	Shape(p, {{14.5f, 7.0f}, {19.0f, 11.0f}, {14.5f, 15.0f}}, backward);
}

void DrawSpeaker(Picture& p)
{
	p.graphics->SetSmoothing(true);
	Shape(p, {{3.0f, 8.5f}, {6.5f, 8.5f}, {11.0f, 4.5f}, {11.0f, 17.5f}, {6.5f, 13.5f},
	             {3.0f, 13.5f}});
}

// The sound on: the speaker with two waves.
void DrawNoMute(Picture& p)
{
	DrawSpeaker(p);
	ArcStroke(p, 11.0f, 11.0f, 3.5f);
	ArcStroke(p, 11.0f, 11.0f, 7.0f);
}

// The sound off: the speaker crossed out.
void DrawMute(Picture& p)
{
	DrawSpeaker(p);
	Stroke(p, 13.5f, 8.0f, 18.5f, 14.0f);
	Stroke(p, 18.5f, 8.0f, 13.5f, 14.0f);
}

// #pragma mark - Frame-by-frame drawings

// A sheet with its corner folded.
void DrawSheet(Picture& p, float dx, float dy)
{
	Shape(p, {{4.0f + dx, 3.5f + dy}, {12.5f + dx, 3.5f + dy}, {16.0f + dx, 7.0f + dy},
	             {16.0f + dx, 18.5f + dy}, {4.0f + dx, 18.5f + dy}});
}

// A new drawing: a sheet with a plus.
void DrawFrameNew(Picture& p)
{
	p.graphics->SetSmoothing(true);
	DrawSheet(p, 0.0f, 0.0f);
	p.Line(7.0f, 12.0f, 13.0f, 12.0f, 1.6f, kEdge);
	p.Line(10.0f, 9.0f, 10.0f, 15.0f, 1.6f, kEdge);
}

// Deleting the drawing: a sheet crossed out.
void DrawFrameDelete(Picture& p)
{
	p.graphics->SetSmoothing(true);
	DrawSheet(p, 0.0f, 0.0f);
	p.Line(7.0f, 9.0f, 13.0f, 15.0f, 1.6f, kEdge);
	p.Line(13.0f, 9.0f, 7.0f, 15.0f, 1.6f, kEdge);
}

// A copy of the drawing: two sheets, one over the other.
void DrawFrameDuplicate(Picture& p)
{
	p.graphics->SetSmoothing(true);
	DrawSheet(p, -2.0f, -1.5f);
	DrawSheet(p, 2.0f, 1.5f);
}

// #pragma mark - Library

// Books on a shelf, the last one leaning.
void DrawLibrary(Picture& p)
{
	p.graphics->SetSmoothing(true);
	Box(p, 2.5f, 4.0f, 6.5f, 17.0f, false, {176, 84, 64, 255});
	Box(p, 6.5f, 6.0f, 10.5f, 17.0f, false, {78, 110, 160, 255});
	Shape(p, {{11.0f, 8.5f}, {14.5f, 7.2f}, {18.5f, 15.8f}, {15.0f, 17.2f}}, false,
	    {96, 140, 80, 255});
	// A light band across each upright spine.
	p.Line(3.5f, 7.0f, 5.5f, 7.0f, 1.2f, kFill);
	p.Line(7.5f, 9.0f, 9.5f, 9.0f, 1.2f, kFill);
	Stroke(p, 1.5f, 17.8f, 18.5f, 17.8f);
}

// The label of the Show Curves box: a curve through three points, as the views draw paths.
void DrawPaths(Picture& p)
{
	p.graphics->SetSmoothing(true);
	constexpr int32_t kSteps = 8;
	const Point ends[3] = {{2.5f, 15.0f}, {10.0f, 5.0f}, {17.5f, 14.0f}};
	// A quadratic curve through the middle point.
	const auto at = [&](float t) {
		const Point control = {2.0f * ends[1].x - (ends[0].x + ends[2].x) / 2.0f,
		    2.0f * ends[1].y - (ends[0].y + ends[2].y) / 2.0f};
		const float u = 1.0f - t;
		return Point {u * u * ends[0].x + 2.0f * u * t * control.x + t * t * ends[2].x,
		    u * u * ends[0].y + 2.0f * u * t * control.y + t * t * ends[2].y};
	};
	for (const auto& [width, color] : {std::pair {kStrokeEdgeWidth, kEdge}, {kStrokeWidth, kFill}}) {
		for (int32_t i = 0; i < kSteps; i++) {
			const Point a = at(float(i) / kSteps);
			const Point b = at(float(i + 1) / kSteps);
			p.Line(a.x, a.y, b.x, b.y, width, color);
		}
	}
	for (const Point& point : ends)
		Box(p, point.x - 1.8f, point.y - 1.8f, point.x + 1.8f, point.y + 1.8f, false,
		    {120, 172, 228, 255});
}

// #pragma mark - Layout buttons

enum class LayoutState { kNormal, kDown, kDisabled, kOver };

// Panes of one layout: 0 single, 1 side by side, 2 over and under, 3 four ways.
void DrawPanes(Picture& p, int32_t layout, float left, rgb_color fill, rgb_color edge)
{
	const float top = 5.0f;
	const float right = left + 14.0f;
	const float bottom = 17.0f;
	const float middleX = (left + right) / 2.0f;
	const float middleY = (top + bottom) / 2.0f;
	Shape(p, {{left, top}, {right, top}, {right, bottom}, {left, bottom}}, false, fill, edge);
	if (layout == 1 || layout == 3)
		p.Line(middleX, top, middleX, bottom, 1.6f, edge);
	if (layout == 2 || layout == 3)
		p.Line(left, middleY, right, middleY, 1.6f, edge);
}

void DrawLayoutStrip(Picture& p, LayoutState state)
{
	p.graphics->SetSmoothing(true);
	for (int32_t layout = 0; layout < kLayoutCount; layout++) {
		const int32_t cellLeft = layout * kLayoutCellWidth;
		const VD_Rect face(cellLeft + 1, 1, cellLeft + kLayoutCellWidth - 2, kLayoutCellHeight - 2);
		rgb_color fill = kFill;
		rgb_color edge = kEdge;
		switch (state) {
		case LayoutState::kNormal:
			break;
		case LayoutState::kOver:
			// A lightened, framed face under the pointer; the mid grey frame shows on the light
			// bars and the dark ones.
			p.graphics->SetColor({255, 255, 255, 60});
			p.graphics->FillRoundRect(face, 3.0f);
			p.graphics->SetColor({140, 140, 140, 255});
			p.graphics->FrameRoundRect(face, 3.0f);
			break;
		case LayoutState::kDown:
			// Pressed in, the chosen layout's panes lit.
			p.graphics->SetColor({30, 30, 30, 255});
			p.graphics->FillRoundRect(face, 3.0f);
			p.graphics->SetColor({12, 12, 12, 255});
			p.graphics->FrameRoundRect(face, 3.0f);
			fill = {120, 172, 228, 255};
			edge = {8, 8, 8, 255};
			break;
		case LayoutState::kDisabled:
			fill.a = 110;
			edge.a = 110;
			break;
		}
		DrawPanes(p, layout, float(cellLeft) + 5.0f, fill, edge);
	}
}

// #pragma mark - Image layer placeholders

constexpr int32_t kPlaceholderWidth = 160;
constexpr int32_t kPlaceholderHeight = 120;

// A picture frame holding hills under a sun, on a grey card: what an image layer shows while its
// file cannot be shown.
void DrawPlaceholderCard(Picture& p)
{
	p.graphics->SetSmoothing(true);
	const float w = float(kPlaceholderWidth);
	const float h = float(kPlaceholderHeight);
	Box(p, 1.5f, 1.5f, w - 1.5f, h - 1.5f, false, {200, 200, 200, 255}, {90, 90, 90, 255});
	Box(p, 30.0f, 24.0f, w - 30.0f, h - 24.0f, false, {236, 236, 236, 255}, {110, 110, 110, 255});
	Shape(p, {{32.0f, h - 26.0f}, {62.0f, 58.0f}, {82.0f, 76.0f}, {98.0f, 50.0f}, {w - 32.0f, h - 26.0f}},
	    false, {150, 150, 150, 255}, {110, 110, 110, 255});
	constexpr int32_t kSunCorners = 8;
	float sun[kSunCorners][2];
	for (int32_t i = 0; i < kSunCorners; i++) {
		const float a = 2.0f * float(M_PI) * float(i) / float(kSunCorners);
		sun[i][0] = 106.0f + 8.0f * std::cos(a);
		sun[i][1] = 38.0f + 8.0f * std::sin(a);
	}
	p.Polygon(sun, kSunCorners, {170, 170, 170, 255});
}

// The file is not where the layer says: the frame is crossed out with a dashed line.
void DrawMissingImage(Picture& p)
{
	DrawPlaceholderCard(p);
	const float w = float(kPlaceholderWidth);
	const float h = float(kPlaceholderHeight);
	constexpr int32_t kDashes = 9;
	for (int32_t i = 0; i < kDashes; i++) {
		const float t0 = float(i) / float(kDashes);
		const float t1 = (float(i) + 0.55f) / float(kDashes);
		p.Line(24.0f + t0 * (w - 48.0f), 18.0f + t0 * (h - 36.0f), 24.0f + t1 * (w - 48.0f),
		    18.0f + t1 * (h - 36.0f), 5.0f, {90, 90, 90, 255});
	}
}

// The file is there but cannot be read: the frame is crossed out in red.
void DrawUnreadableImage(Picture& p)
{
	DrawPlaceholderCard(p);
	const float w = float(kPlaceholderWidth);
	const float h = float(kPlaceholderHeight);
	constexpr rgb_color kCross = {200, 40, 40, 255};
	p.Line(24.0f, 18.0f, w - 24.0f, h - 18.0f, 6.0f, kCross);
	p.Line(w - 24.0f, 18.0f, 24.0f, h - 18.0f, 6.0f, kCross);
}

// #pragma mark - Workspace preview

// A folder of the New Workspace preview: a tab over a box, in a warm yellow.
void DrawFolderSmall(Picture& p)
{
	p.graphics->SetSmoothing(true);
	constexpr rgb_color kFolder = {222, 180, 80, 255};
	Shape(p, {{1.5f, 3.5f}, {6.5f, 3.5f}, {8.0f, 5.5f}, {14.5f, 5.5f}, {14.5f, 13.5f},
	             {1.5f, 13.5f}},
	    false, kFolder);
	p.Line(2.0f, 7.0f, 14.0f, 7.0f, 1.0f, kEdge);
}

// #pragma mark - Preferences tabs

// The tab pictures are 32 x 32, the size the image tabs keep for them.
constexpr rgb_color kPrefTabBlue = {90, 150, 220, 255};
constexpr rgb_color kPrefTabGreen = {90, 180, 100, 255};
constexpr rgb_color kPrefTabRed = {210, 80, 70, 255};
constexpr rgb_color kPrefTabYellow = {230, 190, 70, 255};

void PrefTabBox(Picture& p, float left, float top, float right, float bottom, rgb_color fill)
{
	Shape(p, {{left, top}, {right, top}, {right, bottom}, {left, bottom}}, false, fill);
}

// Three sliders with their knobs.
void DrawGeneralPref(Picture& p)
{
	p.graphics->SetSmoothing(true);
	const float knobs[3] = {20.0f, 10.0f, 16.0f};
	for (int32_t i = 0; i < 3; i++) {
		const float y = 8.5f + 8.0f * float(i);
		p.Line(4.0f, y, 28.0f, y, 3.0f, kEdge);
		p.Line(5.0f, y, 27.0f, y, 1.2f, kFill);
		PrefTabBox(p, knobs[i] - 2.5f, y - 4.0f, knobs[i] + 2.5f, y + 4.0f, kPrefTabBlue);
	}
}

// A page with a folded corner and lines of text.
void DrawDocumentsPref(Picture& p)
{
	p.graphics->SetSmoothing(true);
	Shape(p, {{6.5f, 2.5f}, {20.5f, 2.5f}, {26.5f, 8.5f}, {26.5f, 29.5f}, {6.5f, 29.5f}});
	Shape(p, {{20.5f, 2.5f}, {20.5f, 8.5f}, {26.5f, 8.5f}}, false, {190, 190, 190, 255});
	for (float y : {13.5f, 17.5f, 21.5f, 25.5f})
		p.Line(10.0f, y, 23.0f, y, 1.2f, {110, 110, 110, 255});
}

// Three layers stacked.
void DrawLayersObjectsPref(Picture& p)
{
	p.graphics->SetSmoothing(true);
	const rgb_color fills[3] = {kPrefTabBlue, kPrefTabGreen, kPrefTabYellow};
	for (int32_t i = 0; i < 3; i++) {
		const float d = 6.0f * float(i);
		Shape(p, {{16.0f, 4.0f + d}, {29.0f, 10.0f + d}, {16.0f, 16.0f + d}, {3.0f, 10.0f + d}},
		    false, fills[2 - i]);
	}
}

// A time ruler with its ticks and three keys.
void DrawTimelinePref(Picture& p)
{
	p.graphics->SetSmoothing(true);
	PrefTabBox(p, 2.5f, 11.5f, 29.5f, 20.5f, kFill);
	for (int32_t i = 0; i < 6; i++) {
		const float x = 5.0f + 4.5f * float(i);
		p.Line(x, 12.0f, x, 15.0f, 1.0f, kEdge);
	}
	for (float x : {8.0f, 17.0f, 25.0f})
		Shape(
		    p, {{x, 21.0f}, {x + 3.5f, 25.5f}, {x, 30.0f}, {x - 3.5f, 25.5f}}, false, kPrefTabRed);
	p.Line(17.0f, 4.0f, 17.0f, 20.0f, 1.6f, kPrefTabRed);
}

// A pencil.
void DrawToolsPref(Picture& p)
{
	p.graphics->SetSmoothing(true);
	Shape(p, {{22.0f, 3.0f}, {29.0f, 10.0f}, {12.0f, 27.0f}, {5.0f, 20.0f}}, false, kPrefTabYellow);
	Shape(p, {{5.0f, 20.0f}, {12.0f, 27.0f}, {3.0f, 29.0f}}, false, {236, 206, 160, 255});
	Shape(p, {{22.0f, 3.0f}, {29.0f, 10.0f}, {26.0f, 13.0f}, {19.0f, 6.0f}}, false, kPrefTabRed);
}

// The palette's cells in groups, one cell picked.
void DrawToolLayoutPref(Picture& p)
{
	p.graphics->SetSmoothing(true);
	for (int32_t row = 0; row < 3; row++) {
		for (int32_t column = 0; column < 2; column++) {
			const float left = 5.5f + 12.0f * float(column);
			const float top = 3.5f + 9.0f * float(row);
			const bool picked = row == 1 && column == 0;
			PrefTabBox(p, left, top, left + 9.0f, top + 7.0f, picked ? kPrefTabBlue : kFill);
		}
	}
}

// Three colour chips.
void DrawEditorColorsPref(Picture& p)
{
	p.graphics->SetSmoothing(true);
	PrefTabBox(p, 3.5f, 5.5f, 13.5f, 15.5f, kPrefTabRed);
	PrefTabBox(p, 18.5f, 5.5f, 28.5f, 15.5f, kPrefTabGreen);
	PrefTabBox(p, 11.0f, 17.5f, 21.0f, 27.5f, kPrefTabBlue);
}

// A window with its title bar in the highlight colour and a button.
void DrawGUIColorsPref(Picture& p)
{
	p.graphics->SetSmoothing(true);
	PrefTabBox(p, 2.5f, 4.5f, 29.5f, 27.5f, kFill);
	PrefTabBox(p, 2.5f, 4.5f, 29.5f, 10.5f, kPrefTabBlue);
	PrefTabBox(p, 17.5f, 19.5f, 26.5f, 24.5f, {170, 170, 170, 255});
}

} // namespace

int main(int argc, char** argv)
{
	std::string folder;
	if (!imagegen::StartGenerator(argc, argv, "kovo_imagegen", folder))
		return 2;
	constexpr int32_t kStripWidth = kLayoutCellWidth * kLayoutCount;
	const imagegen::Recipe recipes[] = {
	    {"play", kPlaybackSize, kPlaybackSize, DrawPlay},
	    {"step_forward", kPlaybackSize, kPlaybackSize, [](Picture& p) { DrawStep(p, false); }},
	    {"step_back", kPlaybackSize, kPlaybackSize, [](Picture& p) { DrawStep(p, true); }},
	    {"forward", kPlaybackSize, kPlaybackSize, [](Picture& p) { DrawJump(p, false); }},
	    {"rewind", kPlaybackSize, kPlaybackSize, [](Picture& p) { DrawJump(p, true); }},
	    {"next_key", kPlaybackSize, kPlaybackSize, [](Picture& p) { DrawKey(p, false); }},
	    {"prev_key", kPlaybackSize, kPlaybackSize, [](Picture& p) { DrawKey(p, true); }},
	    {"nomute", kPlaybackSize, kPlaybackSize, DrawNoMute},
	    {"mute", kPlaybackSize, kPlaybackSize, DrawMute},
	    {"stop", kPlaybackSize, kPlaybackSize, DrawStop},
	    {"frame_new", kPlaybackSize, kPlaybackSize, DrawFrameNew},
	    {"frame_del", kPlaybackSize, kPlaybackSize, DrawFrameDelete},
	    {"frame_dup", kPlaybackSize, kPlaybackSize, DrawFrameDuplicate},
	    {"library", kLibrarySize, kLibrarySize, DrawLibrary},
	    {"paths", kLibrarySize, kLibrarySize, DrawPaths},
	    {"tools_viewports", kStripWidth, kLayoutCellHeight,
	        [](Picture& p) { DrawLayoutStrip(p, LayoutState::kNormal); }},
	    {"tools_viewports_down", kStripWidth, kLayoutCellHeight,
	        [](Picture& p) { DrawLayoutStrip(p, LayoutState::kDown); }},
	    {"tools_viewports_disabled", kStripWidth, kLayoutCellHeight,
	        [](Picture& p) { DrawLayoutStrip(p, LayoutState::kDisabled); }},
	    {"tools_viewports_over", kStripWidth, kLayoutCellHeight,
	        [](Picture& p) { DrawLayoutStrip(p, LayoutState::kOver); }},
	    {"lib_kovo/missing_img", kPlaceholderWidth, kPlaceholderHeight, DrawMissingImage},
	    {"lib_kovo/unreadable_img", kPlaceholderWidth, kPlaceholderHeight, DrawUnreadableImage},
	    {"folderImageSmall", 16, 16, DrawFolderSmall},
	    {"General_Pref", 32, 32, DrawGeneralPref},
	    {"Documents_Pref", 32, 32, DrawDocumentsPref},
	    {"LayersObjects_Pref", 32, 32, DrawLayersObjectsPref},
	    {"Timeline_Pref", 32, 32, DrawTimelinePref},
	    {"Tools_Pref", 32, 32, DrawToolsPref},
	    {"ToolLayout_Pref", 32, 32, DrawToolLayoutPref},
	    {"EditorColors_Pref", 32, 32, DrawEditorColorsPref},
	    {"GUIColors_Pref", 32, 32, DrawGUIColorsPref},
	};
	return imagegen::DrawAll(folder, recipes) ? 0 : 1;
}
