#include "vd_base/drawing/vd_rectshadow.h"

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_rect.h"

namespace {

constexpr rgb_color kClear {0, 0, 0, 0};

// The tile, or its part (0, 0)-(right, bottom), composited at (x, y).
void Place(VD_PixelBuffer& tile, VD_PixelBuffer& buffer, int32_t x, int32_t y, int32_t right,
    int32_t bottom)
{
	VD_PixelBuffer part;
	if (tile.SubBuffer(VD_Rect(0, 0, right, bottom), part, false) != 0)
		return;
	part.CompositeOnto(buffer, x, y, false);
}

} // namespace

void DrawRectShadow(VD_PixelBuffer& buffer, const VD_Rect& rect)
{
	constexpr int32_t kTile = 10;
	VD_BaseImage image;
	if (image.Allocate(kTile, kTile, 32) != 0)
		return;
	VD_PixelBuffer& tile = *image.Buffer();
	VD_Graphics graphics(&tile);
	graphics.SetColor(0, 0, 0, 100);
	const auto piece = [&](const VD_Rect& shape) {
		tile.Fill(kClear);
		graphics.FillRect(shape);
		tile.DiscBlur(5);
	};
	const int32_t left = rect.left;
	const int32_t top = rect.top;
	const int32_t right = rect.right;
	const int32_t bottom = rect.bottom;

	piece(VD_Rect(5, 0, 9, 4));
	tile.CompositeOnto(buffer, left, bottom + 1, false);
	piece(VD_Rect(0, 5, 4, 9));
	tile.CompositeOnto(buffer, right + 1, top, false);
	piece(VD_Rect(0, 0, 4, 4));
	tile.CompositeOnto(buffer, right + 1, bottom + 1, false);

	piece(VD_Rect(0, 0, 9, 4));
	int32_t x = left + 10;
	for (; x < right - 9; x += kTile)
		tile.CompositeOnto(buffer, x, bottom + 1, false);
	if (x <= right)
		Place(tile, buffer, x, bottom + 1, right - x, kTile - 1);

	piece(VD_Rect(0, 0, 4, 9));
	int32_t y = top + 10;
	for (; y < bottom - 9; y += kTile)
		tile.CompositeOnto(buffer, right + 1, y, false);
	if (y <= bottom)
		Place(tile, buffer, right + 1, y, kTile - 1, bottom - y);
}

void DrawRectShadowAround(VD_PixelBuffer& buffer, const VD_Rect& rect)
{
	constexpr int32_t kTile = 8;
	VD_BaseImage image;
	if (image.Allocate(kTile, kTile, 32) != 0)
		return;
	VD_PixelBuffer& tile = *image.Buffer();
	const auto piece = [&](const VD_Rect& hole) {
		tile.Fill(rgb_color {0, 0, 0, 64});
		tile.FillRect(hole, kClear);
		tile.DiscBlur(4);
	};
	const int32_t left = rect.left;
	const int32_t top = rect.top;
	const int32_t right = rect.right;
	const int32_t bottom = rect.bottom;

	piece(VD_Rect(4, 4, 7, 7));
	tile.CompositeOnto(buffer, left, top, false);
	tile.FlipVertical();
	tile.CompositeOnto(buffer, left, bottom - 7, false);
	tile.FlipHorizontal();
	tile.CompositeOnto(buffer, right - 7, bottom - 7, false);
	tile.FlipVertical();
	tile.CompositeOnto(buffer, right - 7, top, false);

	const auto alongRow = [&](int32_t y) {
		int32_t x = left + kTile;
		for (; x <= right - 2 * kTile; x += kTile)
			tile.CompositeOnto(buffer, x, y, false);
		if (x <= right - kTile)
			Place(tile, buffer, x, y, right - x - kTile, kTile - 1);
	};
	piece(VD_Rect(0, 4, 7, 7));
	alongRow(top);
	tile.FlipVertical();
	alongRow(bottom - 7);

	const auto alongColumn = [&](int32_t x) {
		int32_t y = top + kTile;
		for (; y <= bottom - 2 * kTile; y += kTile)
			tile.CompositeOnto(buffer, x, y, false);
		if (y <= bottom - kTile)
			Place(tile, buffer, x, y, kTile - 1, bottom - y - kTile);
	};
	piece(VD_Rect(4, 0, 7, 7));
	alongColumn(left);
	tile.FlipHorizontal();
	alongColumn(right - 7);
}
