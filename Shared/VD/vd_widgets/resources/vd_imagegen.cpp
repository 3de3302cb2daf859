// Draws the interface images of the framework and the widget set (alert icons, cursors, the
// chevron, the pencil, the eyedropper, the delete mark and the refresh button's frames) and the
// interface cursors the application makes at start and the widgets ask for by name (crosshair,
// resize arrows, hands) with the program's own drawing code and writes them as PNG files under
// the images folder given.
//
//   vd_imagegen <images folder>
//
// The output depends only on this file and the drawing code, so a rebuild reproduces it.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_rect.h"
#include "vd_widgets/resources/vd_imagegen_support.h"

namespace {

using imagegen::Picture;

constexpr rgb_color kBlack = {0, 0, 0, 255};
constexpr rgb_color kWhite = {255, 255, 255, 255};
constexpr rgb_color kGrey = {96, 96, 96, 255};

// The alert icons: 32 x 32.
void DrawExclamation(Picture& p)
{
	const float outer[3][2] = {{16.0f, 1.5f}, {31.0f, 29.5f}, {1.0f, 29.5f}};
	const float inner[3][2] = {{16.0f, 4.5f}, {28.3f, 28.0f}, {3.7f, 28.0f}};
	p.graphics->SetSmoothing(true);
	p.Polygon(outer, 3, {90, 70, 0, 255});
	p.Polygon(inner, 3, {250, 204, 40, 255});
	p.Line(16.0f, 11.0f, 16.0f, 20.0f, 3.0f, kBlack);
	p.graphics->SetColor(kBlack);
	p.graphics->FillCircle(VD_Vector2(16.0f, 24.5f), 1.8f);
}

void DrawDisc(Picture& p, rgb_color rim, rgb_color face)
{
	p.graphics->SetSmoothing(true);
	p.graphics->SetColor(rim);
	p.graphics->FillCircle(VD_Vector2(16.0f, 16.0f), 15.0f);
	p.graphics->SetColor(face);
	p.graphics->FillCircle(VD_Vector2(16.0f, 16.0f), 13.5f);
}

void DrawInformation(Picture& p)
{
	DrawDisc(p, {20, 60, 140, 255}, {50, 110, 210, 255});
	p.graphics->SetColor(kWhite);
	p.graphics->FillCircle(VD_Vector2(16.0f, 9.5f), 2.0f);
	p.Line(16.0f, 14.0f, 16.0f, 24.0f, 3.5f, kWhite);
}

void DrawQuestion(Picture& p)
{
	DrawDisc(p, {20, 90, 60, 255}, {50, 150, 95, 255});
	// The hook of the mark: an arc over the top, then down to the stem.
	const int32_t steps = 16;
	float previousX = 0;
	float previousY = 0;
	for (int32_t i = 0; i <= steps; i++) {
		const float angle = float(M_PI) * (1.1f - 1.55f * float(i) / float(steps));
		const float x = 16.0f + 5.0f * std::cos(angle);
		const float y = 12.0f - 5.0f * std::sin(angle);
		if (i > 0)
			p.Line(previousX, previousY, x, y, 3.0f, kWhite);
		previousX = x;
		previousY = y;
	}
	p.Line(previousX, previousY, 16.0f, 19.5f, 3.0f, kWhite);
	p.graphics->SetColor(kWhite);
	p.graphics->FillCircle(VD_Vector2(16.0f, 24.5f), 1.9f);
}

// A pipette from its tip at the lower left to its bulb at the upper right, in a 16 x 16 cell.
void DrawPipette(Picture& p, rgb_color outline, rgb_color fill)
{
	p.graphics->SetSmoothing(true);
	p.Line(1.0f, 15.0f, 9.5f, 6.5f, 4.0f, outline);
	p.Line(1.0f, 15.0f, 9.5f, 6.5f, 1.6f, fill);
	p.Line(7.0f, 5.0f, 11.0f, 9.0f, 3.5f, outline);
	p.graphics->SetColor(outline);
	p.graphics->FillCircle(VD_Vector2(12.0f, 4.0f), 3.6f);
}

void DrawPencil(Picture& p)
{
	p.graphics->SetSmoothing(true);
	const float body[4][2] = {{3.5f, 10.5f}, {11.5f, 2.5f}, {14.5f, 5.5f}, {6.5f, 13.5f}};
	const float tip[3][2] = {{3.5f, 10.5f}, {6.5f, 13.5f}, {1.0f, 15.0f}};
	p.Polygon(body, 4, kGrey);
	p.Polygon(tip, 3, {40, 40, 40, 255});
	p.Line(10.0f, 4.0f, 13.0f, 7.0f, 1.0f, kWhite);
}

void DrawChevron(Picture& p)
{
	p.graphics->SetSmoothing(true);
	for (float x : {1.5f, 5.5f}) {
		p.Line(x, 1.5f, x + 3.0f, 5.0f, 1.5f, kGrey);
		p.Line(x + 3.0f, 5.0f, x, 8.5f, 1.5f, kGrey);
	}
}

void DrawDeleteMark(Picture& p)
{
	p.graphics->SetSmoothing(true);
	p.graphics->SetColor(kGrey);
	p.graphics->FillCircle(VD_Vector2(6.0f, 6.0f), 5.5f);
	p.Line(3.8f, 3.8f, 8.2f, 8.2f, 1.5f, kWhite);
	p.Line(8.2f, 3.8f, 3.8f, 8.2f, 1.5f, kWhite);
}

// Twelve spokes; the frame's own spoke is darkest and the ones behind it fade.
void DrawRefreshFrame(Picture& p, int32_t frame)
{
	p.graphics->SetSmoothing(true);
	for (int32_t spoke = 0; spoke < 12; spoke++) {
		const int32_t behind = (frame - spoke + 12) % 12;
		const uint8_t alpha = uint8_t(255 - behind * 15);
		const float angle = float(M_PI) * 2.0f * float(spoke) / 12.0f;
		const float c = std::cos(angle);
		const float s = std::sin(angle);
		p.Line(8.0f + 3.0f * s, 8.0f - 3.0f * c, 8.0f + 7.0f * s, 8.0f - 7.0f * c, 2.0f,
		    {70, 70, 70, alpha});
	}
}

// Cursors: black shapes on a white outline, the rest transparent, 16 x 16.
void DrawWaitCursor(Picture& p)
{
	const float glass[6][2] = {{2, 1}, {14, 1}, {9, 8}, {14, 15}, {2, 15}, {7, 8}};
	p.Polygon(glass, 6, kWhite);
	const float inner[6][2]
	    = {{3.5f, 2}, {12.5f, 2}, {8, 7.5f}, {12.5f, 14}, {3.5f, 14}, {8, 8.5f}};
	p.Polygon(inner, 6, kBlack);
	const float sand[4][2] = {{5, 13}, {11, 13}, {8, 10}, {8, 10}};
	p.Polygon(sand, 4, kWhite);
}

void DrawIBeamCursor(Picture& p)
{
	p.graphics->SetColor(kWhite);
	p.graphics->FillRect(VD_Rect(3, 0, 11, 2));
	p.graphics->FillRect(VD_Rect(6, 2, 8, 13));
	p.graphics->FillRect(VD_Rect(3, 13, 11, 15));
	p.graphics->SetColor(kBlack);
	p.graphics->FillRect(VD_Rect(4, 1, 6, 1));
	p.graphics->FillRect(VD_Rect(8, 1, 10, 1));
	p.graphics->FillRect(VD_Rect(7, 1, 7, 14));
	p.graphics->FillRect(VD_Rect(4, 14, 6, 14));
	p.graphics->FillRect(VD_Rect(8, 14, 10, 14));
}

void DrawEyedropperCursor(Picture& p)
{
	DrawPipette(p, kWhite, kBlack);
	p.Line(1.0f, 15.0f, 9.5f, 6.5f, 1.6f, kBlack);
	p.graphics->SetColor(kBlack);
	p.graphics->FillCircle(VD_Vector2(12.0f, 4.0f), 2.4f);
}

// The interface cursors: 16 x 16 like the cursors above. A cursor pixel can only be black, white
// or clear, so they are set pixel by pixel, never smoothed: a smoothed edge would turn into a
// solid one. Each symmetric cursor has its hot spot (7, 7) on its middle pixel.
constexpr int32_t kCursorSize = 16;
constexpr int32_t kCursorMiddle = 7;

// The black strokes of a cursor; Paint rims them with white so they show on any background.
class CursorStrokes {
public:
	void HLine(int32_t left, int32_t right, int32_t y)
	{
		for (int32_t x = left; x <= right; x++)
			Set(x, y);
	}
	void VLine(int32_t x, int32_t top, int32_t bottom)
	{
		for (int32_t y = top; y <= bottom; y++)
			Set(x, y);
	}
	// A solid arrow head with its tip at (tipX, tipY) pointing along (dx, dy), one of the four
	// directions: each step back from the tip, up to depth steps, is two pixels wider.
	void Head(int32_t tipX, int32_t tipY, int32_t dx, int32_t dy, int32_t depth = 3)
	{
		for (int32_t back = 0; back <= depth; back++) {
			const int32_t x = tipX - dx * back;
			const int32_t y = tipY - dy * back;
			for (int32_t side = -back; side <= back; side++)
				Set(dx != 0 ? x : x + side, dy != 0 ? y : y + side);
		}
	}
	// A two-headed arrow through the middle, across or up and down.
	void DoubleArrow(bool across, int32_t headDepth = 3)
	{
		constexpr int32_t kFar = kCursorSize - 3;
		if (across) {
			HLine(1, kFar, kCursorMiddle);
			Head(1, kCursorMiddle, -1, 0, headDepth);
			Head(kFar, kCursorMiddle, 1, 0, headDepth);
		} else {
			VLine(kCursorMiddle, 1, kFar);
			Head(kCursorMiddle, 1, 0, -1, headDepth);
			Head(kCursorMiddle, kFar, 0, 1, headDepth);
		}
	}
	// A divider line through the middle, across the arrow, with one arrow from it along (dx, dy):
	// the way a divider can still move.
	void OneWayArrow(int32_t dx, int32_t dy)
	{
		constexpr int32_t kReach = kCursorMiddle - 1;
		const int32_t tipX = kCursorMiddle + dx * kReach;
		const int32_t tipY = kCursorMiddle + dy * kReach;
		if (dx != 0) {
			VLine(kCursorMiddle, 2, kCursorSize - 4);
			HLine(std::min(kCursorMiddle, tipX), std::max(kCursorMiddle, tipX), kCursorMiddle);
		} else {
			HLine(2, kCursorSize - 4, kCursorMiddle);
			VLine(kCursorMiddle, std::min(kCursorMiddle, tipY), std::max(kCursorMiddle, tipY));
		}
		Head(tipX, tipY, dx, dy);
	}

	// Black strokes, white where a pixel touches one (sides or corners), clear elsewhere.
	void Paint(Picture& p) const
	{
		for (int32_t y = 0; y < kCursorSize; y++) {
			for (int32_t x = 0; x < kCursorSize; x++) {
				if (fBlack[size_t(y)][size_t(x)])
					SetPixel(p, x, y, kBlack);
				else if (_Touches(x, y))
					SetPixel(p, x, y, kWhite);
			}
		}
	}

	static void SetPixel(Picture& p, int32_t x, int32_t y, rgb_color color)
	{
		p.graphics->SetColor(color);
		p.graphics->FillRect(VD_Rect(x, y, x, y));
	}

private:
	void Set(int32_t x, int32_t y)
	{
		if (x >= 0 && x < kCursorSize && y >= 0 && y < kCursorSize)
			fBlack[size_t(y)][size_t(x)] = true;
	}
	bool _Touches(int32_t x, int32_t y) const
	{
		for (int32_t ny = std::max(0, y - 1); ny <= std::min(kCursorSize - 1, y + 1); ny++)
			for (int32_t nx = std::max(0, x - 1); nx <= std::min(kCursorSize - 1, x + 1); nx++)
				if (fBlack[size_t(ny)][size_t(nx)])
					return true;
		return false;
	}

	std::array<std::array<bool, kCursorSize>, kCursorSize> fBlack {};
};

// A thin cross through the hot spot.
void DrawCrosshairCursor(Picture& p)
{
	CursorStrokes strokes;
	strokes.HLine(1, kCursorSize - 3, kCursorMiddle);
	strokes.VLine(kCursorMiddle, 1, kCursorSize - 3);
	strokes.Paint(p);
}

// Four heads, smaller than the two-headed arrows' so that neighbouring heads stay apart.
void DrawResizeCursor(Picture& p)
{
	CursorStrokes strokes;
	strokes.DoubleArrow(true, 2);
	strokes.DoubleArrow(false, 2);
	strokes.Paint(p);
}

void DrawHResizeCursor(Picture& p)
{
	CursorStrokes strokes;
	strokes.DoubleArrow(true);
	strokes.Paint(p);
}

void DrawVResizeCursor(Picture& p)
{
	CursorStrokes strokes;
	strokes.DoubleArrow(false);
	strokes.Paint(p);
}

void DrawOneWayCursor(Picture& p, int32_t dx, int32_t dy)
{
	CursorStrokes strokes;
	strokes.OneWayArrow(dx, dy);
	strokes.Paint(p);
}

// A hand drawn as a pixel map, one text row a pixel row: 'X' black, 'o' white, anything else
// clear.
using CursorMap = std::array<const char*, kCursorSize>;

void PaintMap(Picture& p, const CursorMap& map)
{
	for (int32_t y = 0; y < kCursorSize; y++) {
		const char* row = map[size_t(y)];
		for (int32_t x = 0; x < kCursorSize && row[x] != '\0'; x++) {
			if (row[x] == 'X')
				CursorStrokes::SetPixel(p, x, y, kBlack);
			else if (row[x] == 'o')
				CursorStrokes::SetPixel(p, x, y, kWhite);
		}
	}
}

// The open hand of a pan: four fingers and the thumb, the hot spot (7, 7) in the palm.
constexpr CursorMap kOpenHand = {
    "......XX........",
    "...XXXooXXX.....",
    "..XooXooXooX....",
    "..XooXooXooXXX..",
    "..XooXooXooXooX.",
    "..XooXooXooXooX.",
    "XXXooXooXooXooX.",
    "XooXooooooooooX.",
    "XoooXoooooooooX.",
    ".XooooooooooooX.",
    "..XoooooooooooX.",
    "..XooooooooooX..",
    "...XoooooooooX..",
    "....XooooooooX..",
    ".....XoooooooX..",
    ".....XXXXXXXXX..",
};

// The hand pointing at a link: the hot spot (6, 2) just inside the tip of the finger.
constexpr CursorMap kPointingHand = {
    "................",
    "......XX........",
    ".....XooX.......",
    ".....XooX.......",
    ".....XooX.......",
    ".....XooXXX.....",
    ".....XooXooXXX..",
    "..XX.XooXooXooX.",
    ".XooXXooXooXooX.",
    "..XoooooooooooX.",
    "...XooooooooooX.",
    "...XoooooooooX..",
    "....XooooooooX..",
    ".....XoooooooX..",
    ".....XoooooooX..",
    ".....XXXXXXXXX..",
};

} // namespace

int main(int argc, char** argv)
{
	std::string folder;
	if (!imagegen::StartGenerator(argc, argv, "vd_imagegen", folder))
		return 2;
	const imagegen::Recipe recipes[] = {
	    {"vd_widgets/exclamation", 32, 32, DrawExclamation},
	    {"vd_widgets/information", 32, 32, DrawInformation},
	    {"vd_widgets/question", 32, 32, DrawQuestion},
	    {"vd_widgets/eyedropper", 16, 16, [](Picture& p) { DrawPipette(p, kGrey, kWhite); }},
	    {"vd_widgets/pencil", 16, 16, DrawPencil},
	    {"vd_widgets/chevron", 10, 10, DrawChevron},
	    {"vd_widgets/path_delete", 12, 12, DrawDeleteMark},
	    {"vd_guibase/wait_cursor", 16, 16, DrawWaitCursor},
	    {"vd_guibase/ibeam_cursor", 16, 16, DrawIBeamCursor},
	    {"vd_guibase/eyedropper_cursor", 16, 16, DrawEyedropperCursor},
	    {"curs_crosshair", kCursorSize, kCursorSize, DrawCrosshairCursor},
	    {"curs_resize", kCursorSize, kCursorSize, DrawResizeCursor},
	    {"curs_hresize", kCursorSize, kCursorSize, DrawHResizeCursor},
	    {"curs_vresize", kCursorSize, kCursorSize, DrawVResizeCursor},
	    {"curs_vresize_up", kCursorSize, kCursorSize,
	        [](Picture& p) { DrawOneWayCursor(p, 0, -1); }},
	    {"curs_vresize_down", kCursorSize, kCursorSize,
	        [](Picture& p) { DrawOneWayCursor(p, 0, 1); }},
	    {"curs_hresize_right", kCursorSize, kCursorSize,
	        [](Picture& p) { DrawOneWayCursor(p, 1, 0); }},
	    {"curs_hresize_left", kCursorSize, kCursorSize,
	        [](Picture& p) { DrawOneWayCursor(p, -1, 0); }},
	    {"curs_hand", kCursorSize, kCursorSize, [](Picture& p) { PaintMap(p, kOpenHand); }},
	    {"curs_hand_pointing", kCursorSize, kCursorSize,
	        [](Picture& p) { PaintMap(p, kPointingHand); }},
	};
	bool written = imagegen::DrawAll(folder, recipes);
	for (int32_t frame = 1; frame <= 12; frame++) {
		Picture picture(16, 16);
		if (picture.graphics != nullptr)
			DrawRefreshFrame(picture, frame - 1);
		const std::string name = "vd_widgets/refreshButtonImage_" + std::to_string(frame);
		written = imagegen::Save(folder, name, picture) && written;
	}
	return written ? 0 : 1;
}
