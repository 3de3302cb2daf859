// Textured spans of XGraphics. The fixed-point span works out its columns and the per-column step
// of u and v once, then each pixel costs two additions, two shifts and a row-table lookup; the
// blending goes through the multiply table. The floating-point span serves the brush stamps,
// whose corners are not on whole pixels, and samples the texture bilinearly.

#include "vd_base/drawing/xgraphics.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "vd_base/drawing/vd_blendpixel.h"
#include "vd_base/drawing/vd_blendtables.h"
#include "vd_base/drawing/vd_raster.h"
#include "vd_base/drawing/vd_texelblend_p.h"

namespace {

inline uint8_t Mul(uint32_t a, uint32_t b)
{
	return gMultiplyTable[a * 256 + b];
}

inline rgb_color ColorOf(uint32_t pixel, uint32_t alpha)
{
	return rgb_color {uint8_t(pixel >> 16), uint8_t(pixel >> 8), uint8_t(pixel), uint8_t(alpha)};
}

inline uint32_t PixelOf(rgb_color c)
{
	return uint32_t(c.a) << 24 | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
}

// The columns of a span and the per-column steps of u and v (16.16); with perspective, u and v
// are u/w and v/w and q is 1/w, divided out per pixel and then clamped when asked.
struct SpanSteps {
	int64_t first;
	int64_t last;
	int64_t u;
	int64_t v;
	int64_t q;
	int64_t du;
	int64_t dv;
	int64_t dq;
	bool perspective;
	bool clamp;
	int64_t maxU;
	int64_t maxV;

	void Advance()
	{
		u += du;
		v += dv;
		q += dq;
	}
	int64_t TexU() const { return Divided(u, maxU); }
	int64_t TexV() const { return Divided(v, maxV); }

private:
	int64_t Divided(int64_t value, int64_t limit) const
	{
		if (!perspective)
			return value;
		const int64_t divided = q > 0 ? value * 65536 / q : value;
		return clamp ? std::clamp<int64_t>(divided, 0, limit) : divided;
	}
};

// False when no column of the target is covered.
bool SetUpSpan(const VD_RasterEdge& left, const VD_RasterEdge& right, int32_t width,
    bool perspective, bool clamp, const VD_PixelBuffer& texture, SpanSteps& s)
{
	s.perspective = perspective;
	s.clamp = clamp;
	s.maxU = int64_t(texture.width - 1) << 16;
	s.maxV = int64_t(texture.height - 1) << 16;
	// Columns whose centres lie right of the left edge and not right of the right edge.
	s.first = ((left.value[kEdgeX] - 32768) >> 16) + 1;
	s.last = (right.value[kEdgeX] - 32768) >> 16;
	if (s.last < s.first || s.first >= width || s.last < 0)
		return false;
	const int64_t steps = s.last - s.first;
	s.u = left.value[kEdgeU];
	s.v = left.value[kEdgeV];
	s.q = left.value[kEdgeW];
	s.du = steps != 0 ? (right.value[kEdgeU] - left.value[kEdgeU]) / steps : 0;
	s.dv = steps != 0 ? (right.value[kEdgeV] - left.value[kEdgeV]) / steps : 0;
	s.dq = steps != 0 ? (right.value[kEdgeW] - left.value[kEdgeW]) / steps : 0;
	if (s.first < 0) {
		s.u += s.du * -s.first;
		s.v += s.dv * -s.first;
		s.q += s.dq * -s.first;
		s.first = 0;
	}
	s.last = std::min<int64_t>(s.last, width - 1);
	return true;
}

} // namespace

const uint8_t* XGraphics::_Texel(int64_t u, int64_t v) const
{
	int64_t x = u >> 16;
	int64_t y = v >> 16;
	if (x < 0 || y < 0 || x >= texture.width || y >= texture.height) {
		if (textureWrap == kRasterWrapTransparent)
			return nullptr;
		// Other modes are expected to stay inside; the edge is read rather than stray memory.
		x = std::clamp<int64_t>(x, 0, texture.width - 1);
		y = std::clamp<int64_t>(y, 0, texture.height - 1);
	}
	return textureRows[y] + x * texture.bytesPerPixel;
}

bool XGraphics::_Opaque(const uint8_t* texel) const
{
	if (texel == nullptr)
		return false;
	switch (texture.bytesPerPixel) {
	case 1:
		return *texel != 0;
	case 2: {
		uint16_t value;
		std::memcpy(&value, texel, 2);
		return (value & 0x8000) != 0;
	}
	case 4:
		return texel[3] >= 128;
	default:
		return false;
	}
}

uint32_t XGraphics::_Tinted(uint32_t texel) const
{
	const uint32_t grey = (((texel >> 16) & 0xFF) + ((texel >> 8) & 0xFF) + (texel & 0xFF)) / 3;
	const uint32_t a = tintColour.a;
	const uint8_t* mt = gMultiplyTable.data() + a * 256;
	const uint8_t* mg = gMultiplyTable.data() + (255 - a) * 256;
	const uint32_t r = std::min<uint32_t>(255, mt[tintColour.r] + mg[grey]);
	const uint32_t g = std::min<uint32_t>(255, mt[tintColour.g] + mg[grey]);
	const uint32_t b = std::min<uint32_t>(255, mt[tintColour.b] + mg[grey]);
	return (texel & 0xFF000000u) | r << 16 | g << 8 | b;
}

rgb_color XGraphics::SampleTextureSmooth(int32_t u, int32_t v) const
{
	const int32_t width = texture.width;
	const int32_t height = texture.height;
	if (textureRows == nullptr || texture.bytesPerPixel != 4 || width <= 0 || height <= 0)
		return rgb_color {0, 0, 0, 0};
	const auto wrap = [](int64_t value, int32_t size) {
		const int64_t m = value % size;
		return int32_t(m < 0 ? m + size : m);
	};
	const int32_t x0 = wrap(int64_t(u) >> 16, width);
	const int32_t x1 = wrap(int64_t(x0) + 1, width);
	const int32_t y0 = wrap(int64_t(v) >> 16, height);
	const int32_t y1 = wrap(int64_t(y0) + 1, height);
	const float fx = float(u & 0xFFFF) / 65536.0f;
	const float fy = float(v & 0xFFFF) / 65536.0f;

	const uint32_t p = BlendTexelsBilinear(textureRows.get(), x0, x1, y0, y1, fx, fy);
	return rgb_color {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), uint8_t(p >> 24)};
}

// The fixed-point spans.

void XGraphics::DrawTextureSpan(
    int32_t row, const VD_RasterEdge& left, const VD_RasterEdge& right, int32_t kind)
{
	if (fTarget.data == nullptr || row < 0 || row >= fTarget.height)
		return;
	if (kind != kRasterKeyedTexture && kind != kRasterFilteredTexture)
		return;
	if (textureRows == nullptr || texture.bytesPerPixel != fTarget.bytesPerPixel)
		return;
	VD_RasterEdge a = left;
	VD_RasterEdge b = right;
	if (textureWrap == kRasterWrapClamp && !fPerspective) {
		const int64_t maxU = int64_t(texture.width - 1) << 16;
		const int64_t maxV = int64_t(texture.height - 1) << 16;
		for (VD_RasterEdge* edge : {&a, &b}) {
			edge->value[kEdgeU] = std::clamp<int64_t>(edge->value[kEdgeU], 0, maxU);
			edge->value[kEdgeV] = std::clamp<int64_t>(edge->value[kEdgeV], 0, maxV);
		}
	}
	const uint32_t mode = fMaskMode;
	if (mode == kMaskColorFill || mode == kMaskHatchFill) {
		_TextureSpan(row, a, b, kind, false);
		return;
	}
	if (mode & kMaskColorFill)
		_TextureSpan(row, a, b, kind, false);
	if (mode & kMaskInsideFill)
		_TextureSpan(row, a, b, kind, (mode & kMaskAdd) == 0);
	if (mode & (kMaskAdd | kMaskRemove))
		_TextureSpanToMask(row, a, b, kind);
}

void XGraphics::_TextureSpan(
    int32_t row, const VD_RasterEdge& left, const VD_RasterEdge& right, int32_t kind, bool inMask)
{
	SpanSteps s;
	if (!SetUpSpan(
	        left, right, fTarget.width, fPerspective, textureWrap == kRasterWrapClamp, texture, s))
		return;
	if (inMask && !fMask)
		return;
	const uint8_t* maskRow = inMask ? fMask.get() + size_t(row) * size_t(fTarget.width) : nullptr;
	const uint8_t required = fRequiredBits;
	uint8_t* line = fTarget.data + ptrdiff_t(row) * fTarget.rowBytes;
	const int32_t bpp = fTarget.bytesPerPixel;

	if (bpp != 4 || kind == kRasterKeyedTexture) {
		// Opaque texels are copied, tinted first on 32-bit targets.
		const bool tinted = bpp == 4 && tint && !inMask;
		for (int64_t x = s.first; x <= s.last; x++, s.Advance()) {
			if (maskRow != nullptr && (maskRow[x] & required) != required)
				continue;
			const uint8_t* texel = _Texel(s.TexU(), s.TexV());
			if (!_Opaque(texel))
				continue;
			uint8_t* pixel = line + x * bpp;
			if (tinted) {
				uint32_t value;
				std::memcpy(&value, texel, 4);
				value = _Tinted(value);
				std::memcpy(pixel, &value, 4);
			} else {
				std::memcpy(pixel, texel, size_t(bpp));
			}
		}
		return;
	}

	uint32_t* pixels = reinterpret_cast<uint32_t*>(line);
	if (smoothTexture && !inMask) {
		const int64_t maxU = (int64_t(texture.width) << 16) - 1;
		const int64_t maxV = (int64_t(texture.height) << 16) - 1;
		for (int64_t x = s.first; x <= s.last; x++, s.Advance()) {
			const int64_t u = s.TexU();
			const int64_t v = s.TexV();
			if (textureWrap == kRasterWrapTransparent && (u < 0 || v < 0 || u > maxU || v > maxV))
				continue;
			const rgb_color c = SampleTextureSmooth(
			    int32_t(std::clamp<int64_t>(u, 0, maxU)), int32_t(std::clamp<int64_t>(v, 0, maxV)));
			if (c.a == 0)
				continue;
			uint32_t& pixel = pixels[x];
			if (c.a == 255) {
				pixel = PixelOf(c);
			} else if ((pixel >> 24) == 0) {
				pixel = PixelOf(rgb_color {c.r, c.g, c.b, c.a});
			} else {
				BlendPixel32(reinterpret_cast<uint8_t*>(&pixel), c);
			}
		}
		return;
	}

	if (fMaskMode == kMaskHatchFill && !inMask) {
		// Dimmed: a 4 x 4-pixel checkerboard of the texture.
		const int64_t rowBit = row & 4;
		for (int64_t x = s.first; x <= s.last; x++, s.Advance()) {
			if ((x & 4) != rowBit)
				continue;
			const uint8_t* texel = _Texel(s.TexU(), s.TexV());
			if (texel == nullptr)
				continue;
			uint32_t value;
			std::memcpy(&value, texel, 4);
			const uint32_t alpha = value >> 24;
			if (alpha == 0)
				continue;
			if (alpha == 255)
				pixels[x] = value;
			else
				BlendPixel32(reinterpret_cast<uint8_t*>(&pixels[x]), ColorOf(value, alpha));
		}
		return;
	}

	const uint32_t colorAlpha = fColor.a;
	const bool tinted = tint && !inMask;
	for (int64_t x = s.first; x <= s.last; x++, s.Advance()) {
		if (maskRow != nullptr && (maskRow[x] & required) != required)
			continue;
		const uint8_t* texel = _Texel(s.TexU(), s.TexV());
		if (texel == nullptr)
			continue;
		uint32_t value;
		std::memcpy(&value, texel, 4);
		const uint32_t coverage = Mul(value >> 24, colorAlpha);
		if (coverage == 0)
			continue;
		if (tinted)
			value = _Tinted(value);
		if (coverage == 255)
			pixels[x] = value;
		else
			BlendPixel32(reinterpret_cast<uint8_t*>(&pixels[x]), ColorOf(value, coverage));
	}
}

void XGraphics::_TextureSpanToMask(
    int32_t row, const VD_RasterEdge& left, const VD_RasterEdge& right, int32_t kind)
{
	if (!fMask || fMaskLevels == 0)
		return;
	SpanSteps s;
	if (!SetUpSpan(
	        left, right, fTarget.width, fPerspective, textureWrap == kRasterWrapClamp, texture, s))
		return;
	const bool set = (fMaskMode & kMaskAdd) != 0;
	uint8_t* maskRow = fMask.get() + size_t(row) * size_t(fTarget.width);
	for (int64_t x = s.first; x <= s.last; x++, s.Advance()) {
		if (!_Opaque(_Texel(s.TexU(), s.TexV())))
			continue;
		if (set)
			maskRow[x] |= fLevelBit;
		else
			maskRow[x] &= fLevelClearMask;
	}
}

// The floating-point spans.

void XGraphics::DrawTextureSpanFloat(
    int32_t row, const VD_RasterEdgeFloat& left, const VD_RasterEdgeFloat& right, int32_t kind)
{
	if (fTarget.data == nullptr || row < 0 || row >= fTarget.height || fTarget.bytesPerPixel != 4)
		return;
	if (kind != kRasterKeyedTexture && kind != kRasterFilteredTexture)
		return;
	if (textureRows == nullptr || texture.bytesPerPixel != 4)
		return;
	const uint32_t mode = fMaskMode;
	if (mode == kMaskColorFill || mode == kMaskHatchFill) {
		_TextureSpanFloat(row, left, right, kind);
		return;
	}
	if (mode & kMaskColorFill)
		_TextureSpanFloat(row, left, right, kind);
	if ((mode & kMaskInsideFill) && (mode & kMaskAdd))
		_TextureSpanFloat(row, left, right, kind);
}

void XGraphics::_TextureSpanFloat(
    int32_t row, const VD_RasterEdgeFloat& left, const VD_RasterEdgeFloat& right, int32_t kind)
{
	const float lx = left.value[kEdgeX];
	const float rx = right.value[kEdgeX];
	if (!std::isfinite(lx) || !std::isfinite(rx))
		return;
	const double firstColumn = std::floor(double(lx)) + 1.0;
	const double lastColumn = std::floor(double(rx));
	const int64_t first = int64_t(std::max(firstColumn, 0.0));
	const int64_t last = int64_t(std::min(lastColumn, double(fTarget.width - 1)));
	if (last < first)
		return;
	const float dx = rx - lx;
	const float du = dx > 0.0f ? (right.value[kEdgeU] - left.value[kEdgeU]) / dx : 0.0f;
	const float dv = dx > 0.0f ? (right.value[kEdgeV] - left.value[kEdgeV]) / dx : 0.0f;
	uint32_t* pixels
	    = reinterpret_cast<uint32_t*>(fTarget.data + ptrdiff_t(row) * fTarget.rowBytes);
	const int32_t tw = texture.width;
	const int32_t th = texture.height;
	const uint32_t colorAlpha = fColor.a;

	for (int64_t x = first; x <= last; x++) {
		const float offset = float(x) - lx;
		const float u = left.value[kEdgeU] + du * offset;
		const float v = left.value[kEdgeV] + dv * offset;
		uint32_t& pixel = pixels[x];
		if (kind == kRasterKeyedTexture) {
			double tu = std::round(std::clamp<double>(u, -1e9, 1e9));
			double tv = std::round(std::clamp<double>(v, -1e9, 1e9));
			if (textureWrap == kRasterWrapTransparent
			    && (tu < 0.0 || tv < 0.0 || tu >= tw || tv >= th))
				continue;
			tu = std::clamp(tu, 0.0, double(tw - 1));
			tv = std::clamp(tv, 0.0, double(th - 1));
			uint32_t value;
			std::memcpy(&value, textureRows[int32_t(tv)] + int32_t(tu) * 4, 4);
			if ((value >> 24) < 128)
				continue;
			pixel = tint ? _Tinted(value) : value;
			continue;
		}
		if (textureWrap == kRasterWrapTransparent
		    && (!(u >= 0.0f) || !(v >= 0.0f) || u >= float(tw) || v >= float(th)))
			continue;
		uint32_t sample = texture.SampleBilinear(u, v, false);
		const uint32_t sa = sample >> 24;
		if (smoothTexture) {
			if (sa == 0)
				continue;
			if (sa == 255) {
				pixel = sample;
				continue;
			}
			const uint32_t pa = pixel >> 24;
			const uint32_t r = std::min<uint32_t>(
			    255, Mul(sa, (sample >> 16) & 0xFF) + Mul(255 - sa, (pixel >> 16) & 0xFF));
			const uint32_t g = std::min<uint32_t>(
			    255, Mul(sa, (sample >> 8) & 0xFF) + Mul(255 - sa, (pixel >> 8) & 0xFF));
			const uint32_t b
			    = std::min<uint32_t>(255, Mul(sa, sample & 0xFF) + Mul(255 - sa, pixel & 0xFF));
			const uint32_t alpha = std::min<uint32_t>(255, pa + Mul(sa, 255 - pa));
			pixel = alpha << 24 | r << 16 | g << 8 | b;
			continue;
		}
		const uint32_t coverage = Mul(sa, colorAlpha);
		if (coverage == 0)
			continue;
		if (tint)
			sample = _Tinted(sample);
		if (coverage == 255)
			pixel = sample;
		else
			BlendPixel32(reinterpret_cast<uint8_t*>(&pixel), ColorOf(sample, coverage));
	}
}
