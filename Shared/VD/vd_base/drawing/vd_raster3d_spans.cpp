// Depth-tested spans of VD_Raster3D. A span works out its columns and the per-pixel step of every
// attribute once, as the fixed-point spans of VD_Raster do; then each pixel costs additions, one
// comparison with its stored depth and the table or texel lookups of its kind. Each kind and
// depth has its own loop (one template instance per pixel operation), so the choice is made once
// per span and the depth test is the only branch every pixel takes. Perspective kinds carry u/w,
// v/w and 1/w, which are linear on the screen, and divide once per pixel.

#include "vd_base/drawing/vd_raster3d.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <initializer_list>

#include "vd_base/drawing/vd_blendtables.h"

namespace {

// Attribute values of one span, stepped per pixel.
struct DepthSpanStepper {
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
};

// The columns of a span (centres right of the left edge, not right of the right edge, cut to the
// target) and its attributes at the first of them. False when no column is covered.
bool SetUpSpan(const VD_RasterEdge& left, const VD_RasterEdge& right, int64_t width, int32_t& first,
    int32_t& count, DepthSpanStepper& s)
{
	int64_t from = ((left.value[kEdgeX] - 32768) >> 16) + 1;
	int64_t to = (right.value[kEdgeX] - 32768) >> 16;
	if (to < from || from >= width || to < 0)
		return false;
	const int64_t steps = to - from;
	for (int32_t a = 0; a < kEdgeAttributeCount; a++) {
		s.value[a] = left.value[a];
		s.step[a] = steps != 0 ? (right.value[a] - left.value[a]) / steps : 0;
	}
	if (from < 0) {
		for (int32_t a = 0; a < kEdgeAttributeCount; a++)
			s.value[a] += s.step[a] * -from;
		from = 0;
	}
	to = std::min(to, width - 1);
	first = static_cast<int32_t>(from);
	count = static_cast<int32_t>(to - from + 1);
	return true;
}

// The pixel loop: shade(pixel, stepper) writes the pixel and answers whether it drew (a masked or
// see-through texel leaves both the pixel and its depth).
template <typename Pixel, typename Shade>
void DepthTested(Pixel* pixels, int32_t* depths, int32_t count, DepthSpanStepper& s, Shade&& shade)
{
	for (int32_t i = 0; i < count; i++, s.Advance()) {
		const int64_t z = s.value[kEdgeZ];
		if (z > depths[i] && shade(pixels[i], s))
			depths[i] = static_cast<int32_t>(z);
	}
}

inline uint32_t PackArgb(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
	return a << 24 | r << 16 | g << 8 | b;
}

inline uint16_t PackRgb15(uint32_t r, uint32_t g, uint32_t b)
{
	return static_cast<uint16_t>((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
}

// The three light bands of the toon kinds.
inline uint32_t Band(uint32_t channel, uint32_t intensity)
{
	if (intensity < 128)
		return channel >> 1;
	if (intensity < 192)
		return (channel >> 1) + (channel >> 2);
	return channel;
}

inline uint32_t BandColor(uint32_t color, uint32_t intensity)
{
	return (color & 0xFF000000u) | Band((color >> 16) & 0xFF, intensity) << 16
	    | Band((color >> 8) & 0xFF, intensity) << 8 | Band(color & 0xFF, intensity);
}

inline uint32_t LitColor(uint32_t color, uint32_t intensity)
{
	const uint8_t* m = gMultiplyTable.data() + intensity;
	return (color & 0xFF000000u) | uint32_t(m[((color >> 16) & 0xFF) * 256]) << 16
	    | uint32_t(m[((color >> 8) & 0xFF) * 256]) << 8 | m[(color & 0xFF) * 256];
}

// A texel column or row of the affine kinds, repeated or clamped into size.
inline int32_t Wrap(int64_t texel, int32_t size, bool repeat)
{
	if (repeat) {
		const int64_t m = texel % size;
		return static_cast<int32_t>(m < 0 ? m + size : m);
	}
	return static_cast<int32_t>(std::clamp<int64_t>(texel, 0, size - 1));
}

// (c/w) / (1/w) of the perspective kinds, in texels, clamped to 0..size - 1.
inline double Perspective(int64_t over, int64_t inverse, int32_t size)
{
	const double t = inverse > 0 ? static_cast<double>(over) / static_cast<double>(inverse) : 0.0;
	return std::clamp(t, 0.0, static_cast<double>(size - 1));
}

// A texel coordinate in 16.16, kept within 32 bits for the largest textures.
inline int32_t ToFixed(double texel)
{
	return static_cast<int32_t>(std::min(texel * 65536.0, 2147483647.0));
}

} // namespace

void VD_Raster3D::DrawSpanBetween(int32_t /*row*/, const VD_RasterEdgeFloat& /*left*/,
    const VD_RasterEdgeFloat& /*right*/, int32_t /*kind*/)
{
}

void VD_Raster3D::DrawGouraudSpan(
    int32_t row, const VD_RasterEdge& left, const VD_RasterEdge& right)
{
	int32_t* depthRow = DepthRow(row);
	if (fTarget.data == nullptr || depthRow == nullptr || row >= fTarget.height)
		return;
	int32_t first = 0;
	int32_t count = 0;
	DepthSpanStepper s;
	if (!SetUpSpan(left, right, std::min(fTarget.width, fDepthWidth), first, count, s))
		return;
	uint8_t* line = fTarget.data + static_cast<ptrdiff_t>(row) * fTarget.rowBytes;
	int32_t* depths = depthRow + first;
	switch (fTarget.bytesPerPixel) {
	case 1: {
		const uint8_t* cube = fPalette.cube;
		DepthTested(line + first, depths, count, s, [cube](uint8_t& p, const DepthSpanStepper& at) {
			p = cube != nullptr ? cube[VD_Palette::CubeIndex(uint8_t(at.Byte(kEdgeRed)),
			        uint8_t(at.Byte(kEdgeGreen)), uint8_t(at.Byte(kEdgeBlue)))]
			                    : 0;
			return true;
		});
		break;
	}
	case 2:
		DepthTested(reinterpret_cast<uint16_t*>(line) + first, depths, count, s,
		    [](uint16_t& p, const DepthSpanStepper& at) {
			    p = PackRgb15(at.Byte(kEdgeRed), at.Byte(kEdgeGreen), at.Byte(kEdgeBlue));
			    return true;
		    });
		break;
	case 4:
		DepthTested(reinterpret_cast<uint32_t*>(line) + first, depths, count, s,
		    [](uint32_t& p, const DepthSpanStepper& at) {
			    p = PackArgb(255, at.Byte(kEdgeRed), at.Byte(kEdgeGreen), at.Byte(kEdgeBlue));
			    return true;
		    });
		break;
	default:
		break;
	}
}

void VD_Raster3D::DrawSpan(
    int32_t row, const VD_RasterEdge& leftEdge, const VD_RasterEdge& rightEdge, int32_t kind)
{
	if (kind == kRasterGouraud) {
		DrawGouraudSpan(row, leftEdge, rightEdge);
		return;
	}
	int32_t* depthRow = DepthRow(row);
	if (fTarget.data == nullptr || depthRow == nullptr || row >= fTarget.height)
		return;
	const int32_t bytes = fTarget.bytesPerPixel;
	if (bytes != 4) {
		if (kind == kRaster3DFilteredTexture)
			kind = kRasterTexture;
		else if (kind == kRasterPerspectiveFilteredTexture)
			kind = kRasterPerspectiveTexture;
	}
	const bool perspective
	    = kind == kRasterPerspectiveTexture || kind == kRasterPerspectiveFilteredTexture;
	const bool textured = perspective || kind == kRasterShadedTexture || kind == kRasterToonTexture
	    || kind == kRasterTexture || kind == kRaster3DFilteredTexture;
	const int32_t textureWidth = fTexture.width;
	const int32_t textureHeight = fTexture.height;
	const bool filtered
	    = kind == kRaster3DFilteredTexture || kind == kRasterPerspectiveFilteredTexture;
	if (textured
	    && (fTextureRows == nullptr || fTexture.bytesPerPixel != (filtered ? 4 : bytes)
	        || textureWidth <= 0 || textureHeight <= 0))
		return;

	VD_RasterEdge left = leftEdge;
	VD_RasterEdge right = rightEdge;
	if (textured && !perspective && fWrapMode == kRasterWrapClamp) {
		const int64_t maxU = int64_t(textureWidth - 1) << 16;
		const int64_t maxV = int64_t(textureHeight - 1) << 16;
		for (VD_RasterEdge* edge : {&left, &right}) {
			edge->value[kEdgeU] = std::clamp<int64_t>(edge->value[kEdgeU], 0, maxU);
			edge->value[kEdgeV] = std::clamp<int64_t>(edge->value[kEdgeV], 0, maxV);
		}
	}
	int32_t first = 0;
	int32_t count = 0;
	DepthSpanStepper s;
	if (!SetUpSpan(left, right, std::min(fTarget.width, fDepthWidth), first, count, s))
		return;
	uint8_t* line = fTarget.data + static_cast<ptrdiff_t>(row) * fTarget.rowBytes;
	int32_t* depths = depthRow + first;

	const bool repeat = fWrapMode == kRasterWrapRepeat;
	const auto* textureRows = fTextureRows.get();
	// The texel of the affine kinds at the stepper's (u, v).
	const auto column = [=](const DepthSpanStepper& at) {
		return Wrap(at.value[kEdgeU] >> 16, textureWidth, repeat);
	};
	const auto rowOf = [=](const DepthSpanStepper& at) {
		return Wrap(at.value[kEdgeV] >> 16, textureHeight, repeat);
	};
	const auto perspectiveTexel = [=](const DepthSpanStepper& at, int32_t& tx, int32_t& ty) {
		tx = static_cast<int32_t>(
		    std::round(Perspective(at.value[kEdgeU], at.value[kEdgeW], textureWidth)));
		ty = static_cast<int32_t>(
		    std::round(Perspective(at.value[kEdgeV], at.value[kEdgeW], textureHeight)));
	};

	switch (bytes) {
	case 1: {
		uint8_t* p = line + first;
		const uint8_t* shade = ShadingTable8();
		const uint8_t index = fColorIndex;
		const auto texel = [=](int32_t x, int32_t y) { return textureRows[y][x]; };
		switch (kind) {
		case kRasterFlat:
			DepthTested(p, depths, count, s, [index](uint8_t& pixel, const DepthSpanStepper&) {
				pixel = index;
				return true;
			});
			break;
		case kRasterShadedFlat:
		case kRasterToonFlat:
			DepthTested(p, depths, count, s, [=](uint8_t& pixel, const DepthSpanStepper& at) {
				pixel = shade[index * 256 + at.Byte(kEdgeIntensity)];
				return true;
			});
			break;
		case kRasterGouraudAlpha: {
			const uint8_t* cube = fPalette.cube;
			DepthTested(p, depths, count, s, [cube](uint8_t& pixel, const DepthSpanStepper& at) {
				pixel = cube != nullptr ? cube[VD_Palette::CubeIndex(uint8_t(at.Byte(kEdgeRed)),
				            uint8_t(at.Byte(kEdgeGreen)), uint8_t(at.Byte(kEdgeBlue)))]
				                        : 0;
				return true;
			});
			break;
		}
		case kRasterToonTexture:
		case kRasterTexture:
			DepthTested(p, depths, count, s, [=](uint8_t& pixel, const DepthSpanStepper& at) {
				pixel = texel(column(at), rowOf(at));
				return true;
			});
			break;
		case kRasterPerspectiveTexture:
			DepthTested(p, depths, count, s, [=](uint8_t& pixel, const DepthSpanStepper& at) {
				int32_t tx = 0;
				int32_t ty = 0;
				perspectiveTexel(at, tx, ty);
				pixel = texel(tx, ty);
				return true;
			});
			break;
		default:
			break;
		}
		break;
	}
	case 2: {
		auto* p = reinterpret_cast<uint16_t*>(line) + first;
		const uint16_t* shade = ShadingTable15();
		const uint8_t index = fColorIndex;
		const uint16_t color16 = fColor16;
		const auto texel = [=](int32_t x, int32_t y) {
			return reinterpret_cast<const uint16_t*>(textureRows[y])[x];
		};
		switch (kind) {
		case kRasterFlat:
			DepthTested(p, depths, count, s, [color16](uint16_t& pixel, const DepthSpanStepper&) {
				pixel = color16;
				return true;
			});
			break;
		case kRasterShadedFlat:
		case kRasterToonFlat:
			DepthTested(p, depths, count, s, [=](uint16_t& pixel, const DepthSpanStepper& at) {
				pixel = shade[index * 256 + at.Byte(kEdgeIntensity)];
				return true;
			});
			break;
		case kRasterGouraudAlpha:
			DepthTested(p, depths, count, s, [](uint16_t& pixel, const DepthSpanStepper& at) {
				pixel = PackRgb15(at.Byte(kEdgeRed), at.Byte(kEdgeGreen), at.Byte(kEdgeBlue));
				return true;
			});
			break;
		case kRasterToonTexture:
		case kRasterTexture:
			DepthTested(p, depths, count, s, [=](uint16_t& pixel, const DepthSpanStepper& at) {
				pixel = texel(column(at), rowOf(at));
				return true;
			});
			break;
		case kRasterPerspectiveTexture:
			DepthTested(p, depths, count, s, [=](uint16_t& pixel, const DepthSpanStepper& at) {
				int32_t tx = 0;
				int32_t ty = 0;
				perspectiveTexel(at, tx, ty);
				pixel = texel(tx, ty);
				return true;
			});
			break;
		default:
			break;
		}
		break;
	}
	case 4: {
		auto* p = reinterpret_cast<uint32_t*>(line) + first;
		const uint32_t color = fColor32;
		const uint32_t base
		    = PackArgb(255, uint32_t(fBaseRed), uint32_t(fBaseGreen), uint32_t(fBaseBlue));
		const auto texel = [=](int32_t x, int32_t y) {
			return reinterpret_cast<const uint32_t*>(textureRows[y])[x];
		};
		// The mask hides the pixels whose mask texel, at the texel's place scaled to the mask,
		// has red below 128.
		const bool masked = fSecondSourceRows != nullptr && fSecondSource.bytesPerPixel == 4
		    && fSecondSource.width > 0;
		const auto* maskRows = fSecondSourceRows.get();
		const int32_t maskWidth = fSecondSource.width;
		const int32_t maskHeight = fSecondSource.height;
		const auto shows = [=](int32_t x, int32_t y) {
			if (!masked)
				return true;
			// Rounded with halves away from zero; x and y are not negative.
			const int64_t mx
			    = (2 * int64_t(x) * maskWidth + textureWidth) / (2 * int64_t(textureWidth));
			const int64_t my
			    = (2 * int64_t(y) * maskHeight + textureHeight) / (2 * int64_t(textureHeight));
			const uint32_t m = reinterpret_cast<const uint32_t*>(
			    maskRows[Wrap(my, maskHeight, true)])[Wrap(mx, maskWidth, true)];
			return ((m >> 16) & 0xFF) >= 128;
		};
		switch (kind) {
		case kRasterFlat:
			DepthTested(p, depths, count, s, [color](uint32_t& pixel, const DepthSpanStepper&) {
				pixel = color;
				return true;
			});
			break;
		case kRasterShadedFlat:
			DepthTested(p, depths, count, s, [base](uint32_t& pixel, const DepthSpanStepper& at) {
				pixel = LitColor(base, at.Byte(kEdgeIntensity));
				return true;
			});
			break;
		case kRasterGouraudAlpha:
			DepthTested(p, depths, count, s, [](uint32_t& pixel, const DepthSpanStepper& at) {
				pixel = PackArgb(255, at.Byte(kEdgeRed), at.Byte(kEdgeGreen), at.Byte(kEdgeBlue));
				return true;
			});
			break;
		case kRasterToonFlat:
			DepthTested(p, depths, count, s, [base](uint32_t& pixel, const DepthSpanStepper& at) {
				pixel = BandColor(base, at.Byte(kEdgeIntensity));
				return true;
			});
			break;
		case kRasterShadedTexture:
			DepthTested(p, depths, count, s, [=](uint32_t& pixel, const DepthSpanStepper& at) {
				const int32_t x = column(at);
				const int32_t y = rowOf(at);
				if (!shows(x, y))
					return false;
				pixel = LitColor(texel(x, y), at.Byte(kEdgeIntensity));
				return true;
			});
			break;
		case kRasterToonTexture:
			DepthTested(p, depths, count, s, [=](uint32_t& pixel, const DepthSpanStepper& at) {
				const int32_t x = column(at);
				const int32_t y = rowOf(at);
				if (!shows(x, y))
					return false;
				pixel = BandColor(texel(x, y), at.Byte(kEdgeIntensity));
				return true;
			});
			break;
		case kRasterTexture:
			DepthTested(p, depths, count, s, [=](uint32_t& pixel, const DepthSpanStepper& at) {
				const int32_t x = column(at);
				const int32_t y = rowOf(at);
				if (!shows(x, y))
					return false;
				pixel = texel(x, y);
				return true;
			});
			break;
		case kRaster3DFilteredTexture:
			DepthTested(
			    p, depths, count, s, [=, this](uint32_t& pixel, const DepthSpanStepper& at) {
				    if (!shows(column(at), rowOf(at)))
					    return false;
				    const uint32_t sample = SampleBilinear(static_cast<int32_t>(at.value[kEdgeU]),
				        static_cast<int32_t>(at.value[kEdgeV]));
				    if ((sample >> 24) < 129)
					    return false;
				    pixel = sample | 0xFF000000u;
				    return true;
			    });
			break;
		case kRasterPerspectiveTexture:
			DepthTested(p, depths, count, s, [=](uint32_t& pixel, const DepthSpanStepper& at) {
				int32_t tx = 0;
				int32_t ty = 0;
				perspectiveTexel(at, tx, ty);
				pixel = texel(tx, ty);
				return true;
			});
			break;
		case kRasterPerspectiveFilteredTexture:
			DepthTested(
			    p, depths, count, s, [=, this](uint32_t& pixel, const DepthSpanStepper& at) {
				    const double u = Perspective(at.value[kEdgeU], at.value[kEdgeW], textureWidth);
				    const double v = Perspective(at.value[kEdgeV], at.value[kEdgeW], textureHeight);
				    pixel = SampleBilinear(ToFixed(u), ToFixed(v)) | 0xFF000000u;
				    return true;
			    });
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
