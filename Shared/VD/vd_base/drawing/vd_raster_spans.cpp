// Span filling of VD_Raster. The fixed-point span works out its first and last columns and the
// per-pixel step of every attribute once (one division each), then each pixel costs additions,
// a shift and the table or texel lookups of its kind: the shaded kinds index the shading tables
// with (palette entry, intensity) and textures are reached through precomputed row pointers. The
// pixel loop of each kind and depth is its own loop, so the choice of operation is made once per
// span. The floating-point span serves the procedural, wrap-aware and filtered kinds of 32-bit
// targets.

#include "vd_base/drawing/vd_raster.h"

#include <algorithm>
#include <cmath>

#include "vd_base/drawing/vd_blendtables.h"

namespace {

// Attribute values of one span, stepped per pixel.
struct Stepper {
	int64_t value[kEdgeAttributeCount];
	int64_t step[kEdgeAttributeCount];

	void Advance()
	{
		for (int32_t a = 0; a < kEdgeAttributeCount; a++)
			value[a] += step[a];
	}
	// The integer part, limited to a channel's range.
	uint32_t Byte(int32_t a) const
	{
		return static_cast<uint32_t>(std::clamp<int64_t>(value[a] >> 16, 0, 255));
	}
	int32_t Whole(int32_t a) const
	{
		return static_cast<int32_t>(std::clamp<int64_t>(value[a] >> 16, INT32_MIN, INT32_MAX));
	}
};

inline uint32_t Pack(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
	return a << 24 | r << 16 | g << 8 | b;
}

// color (0xAARRGGBB, translucent) over pixel: colour channels M[a][c] + M[255 - a][p], alpha
// min(255, pixel alpha + a).
inline uint32_t BlendOver(uint32_t color, uint32_t pixel)
{
	const uint32_t a = color >> 24;
	const uint8_t* mc = gMultiplyTable.data() + a * 256;
	const uint8_t* mp = gMultiplyTable.data() + (255 - a) * 256;
	const uint32_t r = std::min<uint32_t>(255, mc[(color >> 16) & 0xFF] + mp[(pixel >> 16) & 0xFF]);
	const uint32_t g = std::min<uint32_t>(255, mc[(color >> 8) & 0xFF] + mp[(pixel >> 8) & 0xFF]);
	const uint32_t b = std::min<uint32_t>(255, mc[color & 0xFF] + mp[pixel & 0xFF]);
	return Pack(std::min<uint32_t>(255, (pixel >> 24) + a), r, g, b);
}

// Kind 13's rule: transparent leaves the pixel, opaque replaces it, anything else blends.
inline uint32_t LayOver(uint32_t color, uint32_t pixel)
{
	const uint32_t a = color >> 24;
	if (a == 0)
		return pixel;
	if (a == 255)
		return color;
	return BlendOver(color, pixel);
}

inline uint32_t AbsoluteDifference(uint32_t a, uint32_t b)
{
	return a > b ? a - b : b - a;
}

inline uint16_t To15(uint32_t r, uint32_t g, uint32_t b)
{
	return static_cast<uint16_t>((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
}

// Nearest texel coordinate of the floating-point path under the wrap mode; false when the pixel
// is to be left (transparent outside).
inline bool WrapTexel(float coordinate, int32_t size, int32_t mode, int32_t& texel)
{
	const double rounded = std::round(std::clamp<double>(coordinate, -1e9, 1e9));
	int64_t t = static_cast<int64_t>(rounded);
	if (mode == kRasterWrapRepeat) {
		t %= size;
		if (t < 0)
			t += size;
	} else if (mode == kRasterWrapTransparent) {
		if (t < 0 || t >= size)
			return false;
	} else {
		t = std::clamp<int64_t>(t, 0, size - 1);
	}
	texel = static_cast<int32_t>(t);
	return true;
}

} // namespace

void VD_Raster::DrawSpan(
    int32_t row, const VD_RasterEdge& left, const VD_RasterEdge& right, int32_t kind)
{
	if (fTarget.data == nullptr || row < 0 || row >= fTarget.height)
		return;
	const int64_t width = fTarget.width;
	// Columns whose centres lie right of the left edge and not right of the right edge.
	int64_t first = ((left.value[kEdgeX] - 32768) >> 16) + 1;
	int64_t last = (right.value[kEdgeX] - 32768) >> 16;
	if (last < first || first >= width || last < 0)
		return;
	Stepper s;
	const int64_t steps = last - first;
	for (int32_t a = 0; a < kEdgeAttributeCount; a++) {
		s.value[a] = left.value[a];
		s.step[a] = steps != 0 ? (right.value[a] - left.value[a]) / steps : 0;
	}
	if (first < 0) {
		for (int32_t a = 0; a < kEdgeAttributeCount; a++)
			s.value[a] += s.step[a] * -first;
		first = 0;
	}
	last = std::min(last, width - 1);
	const int32_t count = static_cast<int32_t>(last - first + 1);
	uint8_t* line = fTarget.data + static_cast<ptrdiff_t>(row) * fTarget.rowBytes;

	const bool texturedKind = kind == kRasterShadedTexture
	    || (kind >= kRasterTexture && kind <= kRasterFilteredTexture);
	if (texturedKind) {
		const int32_t textureDepth = kind == kRasterShadedTexture ? 1 : fTarget.bytesPerPixel;
		if (fTextureRows == nullptr || fTexture.bytesPerPixel != textureDepth)
			return;
	}
	const int32_t textureWidth = fTexture.width;
	// The texel address of the current (u, v), kept inside the texture.
	const auto texel = [&](int32_t bytes) {
		const int32_t column = std::clamp(s.Whole(kEdgeU), 0, textureWidth - 1);
		return TextureRow(s.Whole(kEdgeV)) + static_cast<ptrdiff_t>(column) * bytes;
	};

	switch (fTarget.bytesPerPixel) {
	case 1: {
		uint8_t* p = line + first;
		const uint8_t* shade = ShadingTable8();
		switch (kind) {
		case kRasterFlat:
			std::fill(p, p + count, fColorIndex);
			break;
		case kRasterShadedFlat:
			for (int32_t i = 0; i < count; i++, s.Advance())
				p[i] = shade[fColorIndex * 256 + s.Byte(kEdgeIntensity)];
			break;
		case kRasterGouraud:
		case kRasterGouraudAlpha:
			for (int32_t i = 0; i < count; i++, s.Advance()) {
				p[i] = fPalette.cube != nullptr
				    ? fPalette.cube[VD_Palette::CubeIndex(static_cast<uint8_t>(s.Byte(kEdgeRed)),
				        static_cast<uint8_t>(s.Byte(kEdgeGreen)),
				        static_cast<uint8_t>(s.Byte(kEdgeBlue)))]
				    : 0;
			}
			break;
		case kRasterShadedTexture:
			for (int32_t i = 0; i < count; i++, s.Advance())
				p[i] = shade[*texel(1) * 256 + s.Byte(kEdgeIntensity)];
			break;
		case kRasterTexture:
		case kRasterAveragedTexture:
		case kRasterDifferenceTexture:
			for (int32_t i = 0; i < count; i++, s.Advance())
				p[i] = *texel(1);
			break;
		case kRasterKeyedTexture:
		case kRasterBlendedTexture:
		case kRasterFilteredTexture:
			for (int32_t i = 0; i < count; i++, s.Advance()) {
				if (const uint8_t t = *texel(1); t != 0)
					p[i] = t;
			}
			break;
		default:
			break;
		}
		break;
	}
	case 2: {
		auto* p = reinterpret_cast<uint16_t*>(line) + first;
		const uint16_t* shade = ShadingTable15();
		const auto texel16 = [&] { return *reinterpret_cast<const uint16_t*>(texel(2)); };
		switch (kind) {
		case kRasterFlat:
			std::fill(p, p + count, fColor15);
			break;
		case kRasterShadedFlat:
			for (int32_t i = 0; i < count; i++, s.Advance())
				p[i] = shade[fColorIndex * 256 + s.Byte(kEdgeIntensity)];
			break;
		case kRasterGouraud:
		case kRasterGouraudAlpha:
			for (int32_t i = 0; i < count; i++, s.Advance())
				p[i] = To15(s.Byte(kEdgeRed), s.Byte(kEdgeGreen), s.Byte(kEdgeBlue));
			break;
		case kRasterShadedTexture:
			for (int32_t i = 0; i < count; i++, s.Advance())
				p[i] = shade[*texel(1) * 256 + s.Byte(kEdgeIntensity)];
			break;
		case kRasterTexture:
		case kRasterAveragedTexture:
		case kRasterDifferenceTexture:
			for (int32_t i = 0; i < count; i++, s.Advance())
				p[i] = texel16();
			break;
		case kRasterKeyedTexture:
		case kRasterBlendedTexture:
		case kRasterFilteredTexture:
			for (int32_t i = 0; i < count; i++, s.Advance()) {
				if (const uint16_t t = texel16(); (t & 0x8000) != 0)
					p[i] = t;
			}
			break;
		default:
			break;
		}
		break;
	}
	case 4: {
		auto* p = reinterpret_cast<uint32_t*>(line) + first;
		const uint32_t* shade = ShadingTable32();
		const auto texel32 = [&] { return *reinterpret_cast<const uint32_t*>(texel(4)); };
		switch (kind) {
		case kRasterFlat:
			std::fill(p, p + count, fColor32);
			break;
		case kRasterShadedFlat:
			for (int32_t i = 0; i < count; i++, s.Advance())
				p[i] = shade[fColorIndex * 256 + s.Byte(kEdgeIntensity)];
			break;
		case kRasterGouraud:
			for (int32_t i = 0; i < count; i++, s.Advance())
				p[i] = Pack(255, s.Byte(kEdgeRed), s.Byte(kEdgeGreen), s.Byte(kEdgeBlue));
			break;
		case kRasterGouraudAlpha:
			for (int32_t i = 0; i < count; i++, s.Advance()) {
				p[i] = Pack(
				    s.Byte(kEdgeAlpha), s.Byte(kEdgeRed), s.Byte(kEdgeGreen), s.Byte(kEdgeBlue));
			}
			break;
		case kRasterShadedTexture:
			for (int32_t i = 0; i < count; i++, s.Advance())
				p[i] = shade[*texel(1) * 256 + s.Byte(kEdgeIntensity)];
			break;
		case kRasterTexture:
			for (int32_t i = 0; i < count; i++, s.Advance())
				p[i] = texel32();
			break;
		case kRasterAveragedTexture:
			for (int32_t i = 0; i < count; i++, s.Advance()) {
				const uint32_t t = texel32();
				p[i] = (p[i] >> 24) == 0 ? t
				                         : ((t >> 1) & 0x7F7F7F7Fu) + ((p[i] >> 1) & 0x7F7F7F7Fu);
			}
			break;
		case kRasterDifferenceTexture:
			for (int32_t i = 0; i < count; i++, s.Advance()) {
				const uint32_t t = texel32();
				const uint32_t d = p[i];
				p[i] = (d >> 24) == 0
				    ? t
				    : Pack(255, AbsoluteDifference((t >> 16) & 0xFF, (d >> 16) & 0xFF),
				        AbsoluteDifference((t >> 8) & 0xFF, (d >> 8) & 0xFF),
				        AbsoluteDifference(t & 0xFF, d & 0xFF));
			}
			break;
		case kRasterKeyedTexture:
			for (int32_t i = 0; i < count; i++, s.Advance()) {
				if (const uint32_t t = texel32(); (t >> 24) != 0)
					p[i] = t;
			}
			break;
		case kRasterBlendedTexture:
			for (int32_t i = 0; i < count; i++, s.Advance())
				p[i] = LayOver(texel32(), p[i]);
			break;
		case kRasterFilteredTexture:
			for (int32_t i = 0; i < count; i++, s.Advance()) {
				const uint32_t sample = SampleBilinear(
				    static_cast<int32_t>(s.value[kEdgeU]), static_cast<int32_t>(s.value[kEdgeV]));
				p[i] = LayOver(sample, p[i]);
			}
			break;
		default:
			break;
		}
		break;
	}
	default:
		break;
	}
}

void VD_Raster::DrawSpanBetween(
    int32_t row, const VD_RasterEdgeFloat& left, const VD_RasterEdgeFloat& right, int32_t kind)
{
	if (fTarget.data == nullptr || fTarget.bytesPerPixel != 4 || row < 0 || row >= fTarget.height)
		return;
	const float leftX = left.value[kEdgeX];
	const float rightX = right.value[kEdgeX];
	// Columns sampled at whole-number x strictly right of the left edge.
	int64_t first = static_cast<int64_t>(std::floor(leftX)) + 1;
	int64_t last = static_cast<int64_t>(std::floor(rightX));
	if (last < first || first >= fTarget.width || last < 0)
		return;
	first = std::max<int64_t>(first, 0);
	last = std::min<int64_t>(last, fTarget.width - 1);

	const bool textured = kind >= kRasterKeyedTexture && kind <= kRasterFilteredTexture;
	if (textured && (fTextureRows == nullptr || fTexture.bytesPerPixel != 4))
		return;
	const bool procedural = kind == kRasterCallbackColor || kind == kRasterCallbackBlend;
	if (procedural && fColorFunction == nullptr)
		return;
	if (!textured && !procedural && kind != kRasterGouraudAlpha)
		return;

	auto* p = reinterpret_cast<uint32_t*>(
	    fTarget.data + static_cast<ptrdiff_t>(row) * fTarget.rowBytes);
	const float span = rightX - leftX;
	const auto at
	    = [&](int32_t a, float t) { return left.value[a] + (right.value[a] - left.value[a]) * t; };
	const auto byte
	    = [](float value) { return static_cast<uint32_t>(std::clamp(value, 0.0f, 255.0f)); };
	for (int64_t column = first; column <= last; column++) {
		const float t = (static_cast<float>(column) - leftX) / span;
		uint32_t& pixel = p[column];
		switch (kind) {
		case kRasterGouraudAlpha:
			pixel = Pack(byte(at(kEdgeAlpha, t)), byte(at(kEdgeRed, t)), byte(at(kEdgeGreen, t)),
			    byte(at(kEdgeBlue, t)));
			break;
		case kRasterCallbackColor:
		case kRasterCallbackBlend: {
			const uint32_t c = fColorFunction(at(kEdgeU, t), at(kEdgeV, t), fColorData);
			// Red is the callback's low byte, blue the pixel's.
			const uint32_t color = (c & 0xFF00FF00u) | (c & 0xFF) << 16 | ((c >> 16) & 0xFF);
			if (kind == kRasterCallbackColor)
				pixel = color;
			else if ((color >> 24) != 0)
				pixel = BlendOver(color, pixel);
			break;
		}
		case kRasterKeyedTexture:
		case kRasterBlendedTexture: {
			int32_t tx = 0;
			int32_t ty = 0;
			if (!WrapTexel(at(kEdgeU, t), fTexture.width, fWrapMode, tx)
			    || !WrapTexel(at(kEdgeV, t), fTexture.height, fWrapMode, ty))
				break;
			const uint32_t texel = reinterpret_cast<const uint32_t*>(fTextureRows[ty])[tx];
			if (kind == kRasterBlendedTexture)
				pixel = LayOver(texel, pixel);
			else if ((texel >> 24) >= 128)
				pixel = texel;
			break;
		}
		case kRasterFilteredTexture: {
			const float u = at(kEdgeU, t);
			const float v = at(kEdgeV, t);
			if (fWrapMode == kRasterWrapTransparent
			    && !(u >= 0.0f && u < static_cast<float>(fTexture.width) && v >= 0.0f
			        && v < static_cast<float>(fTexture.height)))
				break;
			pixel = LayOver(fTexture.SampleBilinear(u, v, fWrapMode == kRasterWrapRepeat), pixel);
			break;
		}
		default:
			break;
		}
	}
}
