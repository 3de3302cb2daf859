#include "vd_guibase/views/vd_countbadge.h"

#include <algorithm>

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_interfacefonts.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/vd_rect.h"
#include "vd_base/foundation/vd_string.h"

namespace {

// Text alignment of DrawTextInRect: centred both ways.
constexpr int32_t kCentred = 4;
// The badge keeps this far from the image's edges at most.
constexpr int32_t kMaxInset = 4;

struct BadgeFont {
	const VD_Font* face;
	int32_t pixels;
};

VD_String _FaceOf(const VD_Font* font)
{
	return font != nullptr ? font->Name() : VD_String();
}

} // namespace

std::unique_ptr<VD_BaseImage> DrawCountBadge(int32_t count, VD_BaseImage& image, int32_t pixelScale)
{
	auto badged = std::make_unique<VD_BaseImage>();
	badged->CopyFrom(image);
	const int32_t width = badged->Width();
	const int32_t height = badged->Height();
	if (width <= 0 || height <= 0)
		return badged;
	const int32_t scale = std::max(pixelScale, 1);
	const VD_String text("%d", count);

	// Smaller sizes, then the regular face, until one fits.
	const BadgeFont tries[] = {
	    {LargeSecondaryFont.get(), 12},
	    {LargeSecondaryFont.get(), 10},
	    {CurrentRegularFont, 9},
	    {CurrentRegularFont, 8},
	};
	std::unique_ptr<VD_Font> font;
	int32_t side = 0;
	for (const BadgeFont& attempt : tries) {
		std::unique_ptr<VD_Font> candidate
		    = CreateSystemFont(_FaceOf(attempt.face).Buffer(), attempt.pixels, 0, scale > 1);
		if (candidate == nullptr)
			continue;
		const int32_t m
		    = std::max(scale * candidate->Height(), scale * candidate->StringWidth(text.Buffer()));
		if (height >= m + 2 && width >= 2 * m) {
			font = std::move(candidate);
			side = m;
			break;
		}
	}
	if (font == nullptr)
		return badged;

	const int32_t dx = std::min((width - side) / 2, kMaxInset);
	const int32_t dy = std::min((height - side) / 2, kMaxInset);
	const VD_Rect square(width - dx - side, height - dy - side, width - dx, height - dy);
	{
		VD_Graphics graphics(badged->Buffer());
		graphics.SetViewPixelScaling(scale);
		graphics.SetColor(255, 0, 0, 255);
		graphics.FillOval(square);
		graphics.SetColor(255, 255, 255, 255);
		graphics.SetFont(font.get());
		graphics.DrawTextInRect(text.Buffer(), square, kCentred, kCentred);
	}

	VD_PixelBuffer* buffer = badged->Buffer();
	if (buffer->depth == 32) {
		buffer->EnsureRowBytes();
		const int32_t right = std::min(square.right, width - 1);
		const int32_t bottom = std::min(square.bottom, height - 1);
		for (int32_t y = std::max(square.top, 0); y <= bottom; y++) {
			auto* row = reinterpret_cast<uint32_t*>(buffer->data + ptrdiff_t(y) * buffer->rowBytes);
			for (int32_t x = std::max(square.left, 0); x <= right; x++)
				row[x] |= 0xFF000000u;
		}
	}
	return badged;
}
