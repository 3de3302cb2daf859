#include "vd_base/drawing/vd_graphics.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_graphics_p.h"
#include "vd_base/drawing/vd_palette.h"
#include "vd_base/foundation/vd_numeric.h"

namespace {

// Fill recursion depth, restored before every fill.
constexpr int32_t kFillBudget = 1024;

enum ImageOperation : int32_t {
	kCopy = 0,
	kComposite = 1,
	kLowerAlpha = 2,
	kBlend = 3,
};

// While it lives, a renderer's font is its double-resolution variant when the pixel scaling
// asks for one.
class VariantFont {
public:
	VariantFont(VD_Font*& font, int32_t pixelScaling)
	    : fSlot(font)
	    , fSaved(font)
	{
		if (font != nullptr && pixelScaling > 1 && font->Variant() != nullptr)
			fSlot = font->Variant();
	}
	~VariantFont() { fSlot = fSaved; }
	VariantFont(const VariantFont&) = delete;
	VariantFont& operator=(const VariantFont&) = delete;

private:
	VD_Font*& fSlot;
	VD_Font* fSaved;
};

int32_t CharacterLength(uint8_t lead)
{
	if (lead >= 0xC2 && lead <= 0xDF)
		return 2;
	if (lead >= 0xE0 && lead <= 0xEF)
		return 3;
	if (lead >= 0xF0 && lead <= 0xF4)
		return 4;
	return 1;
}

bool IsLineBreak(char c)
{
	return c == '\n' || c == '\r';
}

bool IsSpace(char c)
{
	return std::isspace(static_cast<unsigned char>(c)) != 0;
}

} // namespace

// Images.

void VD_Graphics::_PlaceImage(
    VD_PixelBuffer* buffer, float x, float y, int32_t operation, bool flag, int32_t alphaOffset)
{
	WindowMissed();
	if (buffer == nullptr || buffer->data == nullptr || fClipView.data == nullptr)
		return;
	float p[4];
	Project(x, y, 0.0f, p);
	if (!(p[3] > 0.0f) || !std::isfinite(p[0] / p[3]) || !std::isfinite(p[1] / p[3]))
		return;
	const int64_t placeX = int64_t(Round(p[0] / p[3])) - fClipRect.left;
	const int64_t placeY = int64_t(Round(p[1] / p[3])) - fClipRect.top;
	if (placeX < std::numeric_limits<int32_t>::min() || placeY < std::numeric_limits<int32_t>::min())
		return;
	const auto px = int32_t(placeX);
	const auto py = int32_t(placeY);
	const int32_t s = fPixelScaling;
	if (s == 1) {
		switch (operation) {
		case kCopy:
			buffer->Blit(fClipView, px, py);
			break;
		case kComposite:
			buffer->CompositeOnto(fClipView, px, py, flag);
			break;
		case kLowerAlpha:
			buffer->CopyLowerAlpha(fClipView, px, py);
			break;
		default:
			buffer->BlendOnto(fClipView, px, py, alphaOffset);
			break;
		}
		return;
	}
	VD_PixelBuffer* source
	    = buffer->hiRes != nullptr && buffer->hiRes->data != nullptr ? buffer->hiRes : buffer;
	const int64_t scaledWidth = int64_t(buffer->width) * s;
	const int64_t scaledHeight = int64_t(buffer->height) * s;
	if (scaledWidth > std::numeric_limits<int32_t>::max()
	    || scaledHeight > std::numeric_limits<int32_t>::max())
		return;
	const auto width = int32_t(scaledWidth);
	const auto height = int32_t(scaledHeight);
	switch (operation) {
	case kCopy:
		source->BlitScaled(fClipView, px, py, width, height, true);
		break;
	case kComposite:
		source->CompositeScaledOnto(fClipView, px, py, width, height, false, flag);
		break;
	case kLowerAlpha:
		source->CopyLowerAlphaScaled(fClipView, px, py, width, height);
		break;
	default:
		source->BlendScaledOnto(fClipView, px, py, width, height, alphaOffset);
		break;
	}
}

void VD_Graphics::_PlaceImageInRect(VD_PixelBuffer* buffer, float x, float y, float width,
    float height, bool smooth, bool composite, bool accumulateAlpha)
{
	WindowMissed();
	if (buffer == nullptr || buffer->data == nullptr || fClipView.data == nullptr)
		return;
	if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(width) || !std::isfinite(height))
		return;
	// Placement and size in 64 bits: a zoomed image can be larger than 32 bits can say.
	int64_t left;
	int64_t top;
	int64_t w;
	int64_t h;
	if (fAxisAligned) {
		const VD_Matrix& m = fMatrices[fMatrixTop];
		VD_Vector2 a(x, y);
		VD_Vector2 b(x + width - 1.0f, y + height - 1.0f);
		m.Transform(a);
		m.Transform(b);
		const int64_t x1 = Round(a.x);
		const int64_t y1 = Round(a.y);
		const int64_t x2 = Round(b.x);
		const int64_t y2 = Round(b.y);
		left = std::min(x1, x2);
		top = std::min(y1, y2);
		w = std::max(x1, x2) - left + 1;
		h = std::max(y1, y2) - top + 1;
	} else {
		float p[4];
		Project(x, y, 0.0f, p);
		if (!(p[3] > 0.0f))
			return;
		left = Round(p[0] / p[3]);
		top = Round(p[1] / p[3]);
		w = Round(width);
		h = Round(height);
	}
	left -= fClipRect.left;
	top -= fClipRect.top;
	// The scaled operations take 32-bit placements; what does not fit is refused. Only the part
	// inside the clip is ever scaled.
	constexpr int64_t kLow = std::numeric_limits<int32_t>::min();
	constexpr int64_t kHigh = std::numeric_limits<int32_t>::max();
	if (w < 1 || h < 1 || w > kHigh || h > kHigh || left < kLow || left > kHigh || top < kLow
	    || top > kHigh)
		return;
	const auto l = int32_t(left);
	const auto t = int32_t(top);
	if (composite)
		buffer->CompositeScaledOnto(fClipView, l, t, int32_t(w), int32_t(h), smooth, accumulateAlpha);
	else
		buffer->BlitScaled(fClipView, l, t, int32_t(w), int32_t(h), smooth);
}

void VD_Graphics::DrawImage(VD_PixelBuffer* buffer, float x, float y)
{
	_PlaceImage(buffer, x, y, kCopy, false, 0);
}

void VD_Graphics::DrawImageInRect(
    VD_PixelBuffer* buffer, float x, float y, float width, float height, bool smooth)
{
	_PlaceImageInRect(buffer, x, y, width, height, smooth, false, false);
}

void VD_Graphics::CompositeImage(VD_PixelBuffer* buffer, float x, float y, bool accumulateAlpha)
{
	_PlaceImage(buffer, x, y, kComposite, accumulateAlpha, 0);
}

void VD_Graphics::CompositeImageInRect(VD_PixelBuffer* buffer, float x, float y, float width,
    float height, bool smooth, bool accumulateAlpha)
{
	_PlaceImageInRect(buffer, x, y, width, height, smooth, true, accumulateAlpha);
}

void VD_Graphics::DrawImageLowerAlpha(VD_PixelBuffer* buffer, float x, float y)
{
	_PlaceImage(buffer, x, y, kLowerAlpha, false, 0);
}

void VD_Graphics::BlendImage(VD_PixelBuffer* buffer, float x, float y, int32_t alphaOffset)
{
	_PlaceImage(buffer, x, y, kBlend, false, alphaOffset);
}

// Text.

void VD_Graphics::DrawText(const char* text, int32_t horizontal, int32_t vertical)
{
	if (fFont == nullptr || text == nullptr || fClipView.data == nullptr)
		return;
	VariantFont variant(fFont, fPixelScaling);
	float p[4];
	Project(fCurrentPoint.x, fCurrentPoint.y, 0.0f, p);
	if (p[3] <= 0.0f)
		return;
	int32_t x = Round(p[0] / p[3]);
	int32_t y = Round(p[1] / p[3]);
	const int32_t ascent = fFont->Ascent();
	if (vertical == 3)
		y += ascent - ascent / 8;
	else if (vertical == 4)
		y += ascent / 2 - ascent / 8;
	const int32_t height = fFont->Height();
	if (y < -height || y > fTarget.height + height)
		return;
	if (horizontal == 0 || horizontal == 4) {
		const int32_t width = fFont->StringWidth(text);
		x -= horizontal == 0 ? width : width / 2;
	}
	fFont->DrawString(fClipView, text, x - fClipRect.left, y - fClipRect.top, fColor);
}

void VD_Graphics::DrawTextInRect(
    const char* text, const VD_Rect& rect, int32_t horizontal, int32_t vertical)
{
	if (fFont == nullptr || text == nullptr)
		return;
	VariantFont variant(fFont, fPixelScaling);
	int32_t width = fFont->StringWidth(text);
	if (fPixelScaling != 1 && fFont->IsSystemFont())
		width /= fPixelScaling;
	const int32_t rectWidth = rect.right - rect.left + 1;
	const bool hasBreak = std::strpbrk(text, "\n\r") != nullptr;
	if (horizontal == 5 && width <= rectWidth && !hasBreak)
		horizontal = 0;
	if (horizontal == 5) {
		_DrawTextLines(text, rect, true);
		return;
	}
	float x;
	int32_t textHorizontal;
	if (horizontal == 1) {
		x = float(rect.right);
		textHorizontal = 0;
	} else if (horizontal == 4) {
		x = float(rect.left + rectWidth / 2);
		textHorizontal = 4;
	} else {
		x = float(rect.left);
		textHorizontal = 1;
	}
	float y;
	int32_t textVertical;
	if (vertical == 3) {
		y = float(rect.bottom);
		textVertical = 2;
	} else if (vertical == 4) {
		y = float(rect.top + (rect.bottom - rect.top + 1) / 2);
		textVertical = 4;
	} else {
		y = float(rect.top);
		textVertical = 3;
	}
	MoveTo(x, y);
	DrawText(text, textHorizontal, textVertical);
}

void VD_Graphics::_DrawTextLines(const char* text, const VD_Rect& rect, bool scaled)
{
	const int32_t length = int32_t(std::strlen(text));
	int32_t measureEnd = length;
	while (measureEnd > 0 && IsSpace(text[measureEnd - 1]))
		measureEnd--;
	const int32_t divisor = scaled ? std::max(fPixelScaling, 1) : 1;
	const bool divideWidths = scaled && fPixelScaling != 1 && fFont->IsSystemFont();
	const int32_t rectWidth = rect.right - rect.left + 1;
	const int32_t lineHeight = fFont->Height() / divisor;
	const auto measure = [&](int32_t start, int32_t end) {
		const std::string part(text + start, size_t(end - start));
		int32_t width = fFont->StringWidth(part.c_str());
		if (divideWidths)
			width /= fPixelScaling;
		return width;
	};
	const auto next = [&](int32_t position) {
		return std::min(position + CharacterLength(uint8_t(text[position])), length);
	};
	float y = float(rect.top);
	int32_t position = 0;
	while (position < length) {
		const int32_t start = position;
		int32_t lastBreak = -1;
		int32_t lineEnd = -1;
		// The line always holds its first character.
		int32_t current = next(start);
		if (uint8_t(text[start]) < 0x80) {
			if (IsLineBreak(text[start]))
				lineEnd = current;
			else if (IsSpace(text[start]))
				lastBreak = current;
		}
		while (lineEnd < 0) {
			if (current >= measureEnd) {
				lineEnd = length;
				break;
			}
			const int32_t following = next(current);
			if (measure(start, following) > rectWidth) {
				lineEnd = lastBreak > start ? lastBreak : current;
				break;
			}
			const char c = text[current];
			if (uint8_t(c) < 0x80) {
				if (IsLineBreak(c))
					lineEnd = following;
				else if (IsSpace(c))
					lastBreak = following;
			}
			current = following;
		}
		int32_t drawEnd = lineEnd;
		while (drawEnd > start && IsLineBreak(text[drawEnd - 1]))
			drawEnd--;
		const std::string line(text + start, size_t(drawEnd - start));
		MoveTo(float(rect.left), y);
		DrawText(line.c_str(), 1, 3);
		position = lineEnd;
		y += float(lineHeight);
		while (position < length && IsLineBreak(text[position])) {
			y += float(lineHeight);
			position++;
		}
	}
}

void VD_Graphics::DrawTextWithHalo(int32_t radius, int32_t opacity, const char* text,
    const VD_Rect& rect, int32_t horizontal, int32_t vertical)
{
	if (radius < 1 || opacity < 1) {
		DrawTextInRect(text, rect, horizontal, vertical);
		return;
	}
	if (fFont == nullptr || text == nullptr)
		return;
	VariantFont variant(fFont, fPixelScaling);
	const int32_t width = fFont->StringWidth(text);
	const int32_t rectWidth = rect.right - rect.left + 1;
	if (horizontal == 5 && width > rectWidth) {
		_DrawTextLines(text, rect, false);
		return;
	}
	// The anchor as DrawTextInRect chooses it, in this operation's alignment codes: horizontal
	// 1 right, 4 centre; vertical 2 top, 4 middle, otherwise the baseline.
	float x;
	int32_t codeH;
	if (horizontal == 1) {
		x = float(rect.right);
		codeH = 1;
	} else if (horizontal == 4) {
		x = float(rect.left + rectWidth / 2);
		codeH = 4;
	} else {
		x = float(rect.left);
		codeH = 0;
	}
	float y;
	int32_t codeV;
	if (vertical == 3) {
		y = float(rect.bottom);
		codeV = 0;
	} else if (vertical == 4) {
		y = float(rect.top + (rect.bottom - rect.top + 1) / 2);
		codeV = 4;
	} else {
		y = float(rect.top);
		codeV = 2;
	}
	MoveTo(x, y);
	DrawTextWithHalo(radius, opacity, text, codeH, codeV);
}

void VD_Graphics::DrawTextWithHalo(
    int32_t radius, int32_t opacity, const char* text, int32_t horizontal, int32_t vertical)
{
	if (radius < 1 || opacity < 1) {
		DrawText(text, horizontal, vertical);
		return;
	}
	if (fFont == nullptr || text == nullptr || fClipView.data == nullptr)
		return;
	VariantFont variant(fFont, fPixelScaling);
	const int32_t width = fFont->StringWidth(text);
	const int32_t height = fFont->Height();
	const int32_t ascent = fFont->Ascent();
	float p[4];
	Project(fCurrentPoint.x, fCurrentPoint.y, 0.0f, p);
	if (p[3] <= 0.0f)
		return;
	int32_t x = Round(p[0] / p[3]);
	int32_t y = Round(p[1] / p[3]);
	if (vertical == 2)
		y += ascent - ascent / 8;
	else if (vertical == 4)
		y += ascent / 2 - ascent / 8;
	if (y < -height || y > fTarget.height + height)
		return;
	if (horizontal == 1)
		x -= width;
	else if (horizontal == 4)
		x -= width / 2;

	const int32_t r = radius;
	const int32_t haloWidth = width + 4 * r;
	const int32_t haloHeight = height + 4 * r;
	if (!fHaloImage.HasPixels() || fHaloImage.Width() < haloWidth
	    || fHaloImage.Height() < haloHeight) {
		fHaloImage.Free();
		if (fHaloImage.Allocate(haloWidth, haloHeight, 32) != 0)
			return;
	}
	VD_PixelBuffer* halo = fHaloImage.Buffer();
	halo->Fill(rgb_color {0, 0, 0, 0});
	fFont->DrawString(*halo, text, 2 * r, ascent + 2 * r, rgb_color {0, 0, 0, 255});
	halo->BoxBlurAlpha(r);
	if (opacity < 255)
		halo->RemapAlpha(0, 255, opacity);
	halo->CompositeOnto(
	    fClipView, x - 2 * r - fClipRect.left, y - 2 * r - ascent - fClipRect.top, true);
	fFont->DrawString(fClipView, text, x - fClipRect.left, y - fClipRect.top, fColor);
}

void VD_Graphics::DrawUnderlinedText(const char* text)
{
	if (fFont == nullptr || text == nullptr)
		return;
	DrawText(text, 1, 4);
	const float x = std::trunc(fCurrentPoint.x);
	const float y = std::trunc(fCurrentPoint.y);
	const float width = float(fFont->StringWidth(text));
	const float underline = std::trunc(y + float(fFont->Ascent()) / 2.0f + 2.0f);
	const int32_t pen = fPenWidth;
	SetPenWidth(2);
	DrawLine(x, underline, x + width, underline);
	SetPenWidth(pen);
}

int32_t VD_Graphics::TextWidth(const char* text)
{
	return fFont != nullptr && text != nullptr ? fFont->StringWidth(text) : 0;
}

int32_t VD_Graphics::WrappedTextHeight(const char* text, int32_t width)
{
	return fFont != nullptr && text != nullptr ? fFont->WrappedHeight(text, width) : 0;
}

// Picking.

void VD_Graphics::BeginPicking(const VD_Point& point, int32_t radius)
{
	const int32_t s = fPixelScaling;
	const int32_t x = point.x * s;
	const int32_t y = point.y * s;
	if (fTarget.data == nullptr || x < 0 || y < 0 || x >= fTarget.width || y >= fTarget.height) {
		fPickPoint.Set(-1, -1);
		return;
	}
	fPickPoint.Set(x, y);
	const int32_t r = radius * s;
	fPickLeft = std::clamp(x - r, 0, fTarget.width - 1);
	fPickRight = std::clamp(x + r, 0, fTarget.width - 1);
	fPickTop = std::clamp(y - r, 0, fTarget.height - 1);
	fPickBottom = std::clamp(y + r, 0, fTarget.height - 1);
	const uint8_t* p = TargetPixel(fPickLeft, fPickTop);
	switch (fTarget.bytesPerPixel) {
	case 1:
		fPickValue8 = *p;
		break;
	case 2:
		std::memcpy(&fPickValue16, p, 2);
		break;
	case 4:
		std::memcpy(&fPickValue32, p, 4);
		break;
	default:
		break;
	}
}

bool VD_Graphics::Pick()
{
	if (fPickPoint.x < 0 || fPickPoint.y < 0 || fTarget.data == nullptr)
		return false;
	const int32_t bpp = fTarget.bytesPerPixel;
	if (bpp != 1 && bpp != 2 && bpp != 4)
		return false;
	bool hit = false;
	for (int32_t y = fPickTop; y <= fPickBottom; y++) {
		for (int32_t x = fPickLeft; x <= fPickRight; x++) {
			uint8_t* p = TargetPixel(x, y);
			if (bpp == 1) {
				if (*p != fPickValue8) {
					*p = fPickValue8;
					hit = true;
				}
			} else if (bpp == 2) {
				uint16_t v;
				std::memcpy(&v, p, 2);
				if (v != fPickValue16) {
					std::memcpy(p, &fPickValue16, 2);
					hit = true;
				}
			} else {
				uint32_t v;
				std::memcpy(&v, p, 4);
				if (v != fPickValue32) {
					std::memcpy(p, &fPickValue32, 4);
					hit = true;
				}
			}
		}
	}
	return hit;
}

// Flood fills and reading back.

void VD_Graphics::SampleColor(rgb_color& out, int32_t x, int32_t y, bool alreadyScaled)
{
	out = rgb_color {0, 0, 0, 0};
	if (fTarget.data == nullptr)
		return;
	if (!alreadyScaled) {
		x *= fPixelScaling;
		y *= fPixelScaling;
	}
	const uint8_t* p = (x < 0 || y < 0 || x >= fTarget.width || y >= fTarget.height)
	    ? fTarget.data
	    : TargetPixel(x, y);
	switch (fTarget.bytesPerPixel) {
	case 1: {
		const uint32_t c = GetDefaultPalette()->ColorAt(*p);
		out = rgb_color {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), 255};
		break;
	}
	case 2: {
		uint16_t v;
		std::memcpy(&v, p, 2);
		if (fTarget.depth == 15)
			out = rgb_color {
			    uint8_t((v >> 7) & 0xF8), uint8_t((v >> 2) & 0xF8), uint8_t((v << 3) & 0xFF), 255};
		else
			out = rgb_color {
			    uint8_t((v >> 8) & 0xF8), uint8_t((v >> 3) & 0xFC), uint8_t((v << 3) & 0xFF), 255};
		break;
	}
	case 4:
		out = rgb_color {p[2], p[1], p[0], p[3]};
		break;
	default:
		break;
	}
}

bool VD_Graphics::IsFullWhite(const VD_Point& point)
{
	const int32_t x = point.x * fPixelScaling;
	const int32_t y = point.y * fPixelScaling;
	if (fTarget.data == nullptr || x < 0 || y < 0 || x >= fTarget.width || y >= fTarget.height)
		return false;
	rgb_color c;
	SampleColor(c, x, y, true);
	if (fTarget.bytesPerPixel == 2) {
		c.r |= 7;
		c.g |= 7;
		c.b |= 7;
	}
	return c.r == 255 && c.g == 255 && c.b == 255 && c.a == 255;
}

namespace {

uint32_t ReadPixel(const uint8_t* p, int32_t bpp)
{
	switch (bpp) {
	case 1:
		return *p;
	case 2: {
		uint16_t v;
		std::memcpy(&v, p, 2);
		return v;
	}
	case 4: {
		uint32_t v;
		std::memcpy(&v, p, 4);
		return v;
	}
	default:
		return 0;
	}
}

} // namespace

bool VD_Graphics::FloodFill(int32_t x, int32_t y)
{
	x *= fPixelScaling;
	y *= fPixelScaling;
	const int32_t bpp = fTarget.bytesPerPixel;
	if (fTarget.data == nullptr || x < 0 || y < 0 || x >= fTarget.width || y >= fTarget.height)
		return false;
	if (bpp != 1 && bpp != 2 && bpp != 4)
		return false;
	fFillBudget = kFillBudget;
	rgb_color c;
	SampleColor(c, x, y, true);
	uint32_t seed;
	uint32_t fill;
	if (bpp == 1) {
		seed = GetDefaultPalette()->IndexOf(c.r, c.g, c.b);
		fill = fColorIndex;
	} else if (bpp == 2) {
		const uint32_t r = c.r;
		const uint32_t g = c.g;
		const uint32_t b = c.b;
		if (fTarget.depth == 15) {
			seed = (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3);
			fill = fColor15;
		} else {
			seed = (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3);
			fill = fColor16;
		}
	} else {
		seed = uint32_t(c.a) << 24 | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
		fill = fColor32;
	}
	// Filling with the seed's own value would only revisit the same pixels until the budget ran
	// out; nothing would change.
	if (fill == seed)
		return false;
	return _FloodFill(x, y, seed);
}

bool VD_Graphics::_FloodFill(int32_t x, int32_t y, uint32_t seed)
{
	if (--fFillBudget < 1) {
		fFillBudget++;
		return false;
	}
	const int32_t bpp = fTarget.bytesPerPixel;
	const int32_t width = fTarget.width;
	const auto value = [&](int32_t px, int32_t py) { return ReadPixel(TargetPixel(px, py), bpp); };
	StorePixel(TargetPixel(x, y));
	int32_t right = x;
	while (right + 1 < width && value(right + 1, y) == seed)
		StorePixel(TargetPixel(++right, y));
	int32_t left = x;
	while (left > 0 && value(left - 1, y) == seed)
		StorePixel(TargetPixel(--left, y));
	bool enclosed = left > 0 && right < width - 1;
	if (y > 0) {
		for (int32_t i = left; i <= right; i++) {
			if (value(i, y - 1) == seed && !_FloodFill(i, y - 1, seed))
				enclosed = false;
		}
	}
	if (y < fTarget.height - 1) {
		for (int32_t i = left; i <= right; i++) {
			if (value(i, y + 1) == seed && !_FloodFill(i, y + 1, seed))
				enclosed = false;
		}
	}
	fFillBudget++;
	return enclosed;
}

bool VD_Graphics::FloodFillAlpha(int32_t x, int32_t y, int32_t tolerance, int32_t mode)
{
	if (fTarget.data == nullptr || fTarget.bytesPerPixel != 4)
		return false;
	x *= fPixelScaling;
	y *= fPixelScaling;
	if (x < 0 || y < 0 || x >= fTarget.width || y >= fTarget.height)
		return false;
	if (fMarkImage.Allocate(fTarget.width, fTarget.height, 8) != 0)
		return false;
	for (int32_t row = 0; row < fTarget.height; row++)
		std::memset(fMarkImage.RowAddress(row), 0, size_t(fTarget.width));
	fFillBudget = kFillBudget;
	rgb_color seed;
	SampleColor(seed, x, y, true);
	const bool result = _FloodFillAlpha(x, y, seed, tolerance, mode, true);
	fFillBudget = kFillBudget;
	if (mode != 0)
		return result;
	for (int32_t row = 0; row < fTarget.height; row++) {
		const uint8_t* marks = fMarkImage.RowAddress(row);
		for (int32_t column = 0; column < fTarget.width; column++) {
			if (marks[column] == 0)
				continue;
			rgb_color own;
			SampleColor(own, column, row, true);
			(void)_FloodFillAlpha(column, row, own, tolerance / 2, 0, false);
		}
	}
	return result;
}

bool VD_Graphics::_AlphaMatches(
    int32_t x, int32_t y, rgb_color seed, int32_t tolerance, int32_t mode) const
{
	const uint8_t* p = TargetPixel(x, y);
	const uint8_t alpha = p[3];
	if (mode == 0 ? alpha == 0 : alpha == 255)
		return false;
	return std::abs(int32_t(p[2]) - seed.r) <= tolerance
	    && std::abs(int32_t(p[1]) - seed.g) <= tolerance
	    && std::abs(int32_t(p[0]) - seed.b) <= tolerance;
}

bool VD_Graphics::_FloodFillAlpha(
    int32_t x, int32_t y, rgb_color seed, int32_t tolerance, int32_t mode, bool markNeighbours)
{
	const int32_t before = fFillBudget--;
	const int32_t width = fTarget.width;
	const int32_t height = fTarget.height;
	if (x < 0 || y < 0 || x >= width || y >= height || before < 2
	    || !_AlphaMatches(x, y, seed, tolerance, mode)) {
		fFillBudget++;
		return false;
	}
	const uint8_t visited = mode == 0 ? 0 : 255;
	const auto visit = [&](int32_t px) { TargetPixel(px, y)[3] = visited; };
	const auto markStop = [&](int32_t px) {
		if (markNeighbours && px >= 0 && px < width
		    && _AlphaMatches(px, y, seed, tolerance * 2, mode))
			fMarkImage.RowAddress(y)[px] = 255;
	};
	visit(x);
	int32_t right = x;
	while (right + 1 < width && _AlphaMatches(right + 1, y, seed, tolerance, mode))
		visit(++right);
	markStop(right + 1);
	int32_t left = x;
	while (left > 0 && _AlphaMatches(left - 1, y, seed, tolerance, mode))
		visit(--left);
	markStop(left - 1);
	bool enclosed = left > 0 && right < width - 1;
	for (int32_t i = left; i <= right; i++) {
		if (y > 0 && _AlphaMatches(i, y - 1, seed, tolerance, mode)
		    && !_FloodFillAlpha(i, y - 1, seed, tolerance, mode, markNeighbours))
			enclosed = false;
		if (y < height - 1 && _AlphaMatches(i, y + 1, seed, tolerance, mode)
		    && !_FloodFillAlpha(i, y + 1, seed, tolerance, mode, markNeighbours))
			enclosed = false;
	}
	fFillBudget++;
	return enclosed;
}
