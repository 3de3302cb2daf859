#include "render_fuzz_input.h"

#include <cstring>
#include <memory>

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/foundation/vd_rect.h"
#include "vd_base/foundation/vd_vector2.h"

namespace {

// Enough work per input to reach interesting states, little enough to keep each run short.
constexpr int32_t kMaxCommands = 48;
constexpr int32_t kMaxEdges = 24;
constexpr int32_t kMaxTargetSide = 48;
constexpr int32_t kMaxImageSide = 16;

// Reads the input front to back; past its end every read gives zeros.
class Reader {
public:
	Reader(const uint8_t* data, size_t size)
	    : fData(data)
	    , fSize(size)
	{
	}

	bool AtEnd() const { return fOffset >= fSize; }
	uint8_t U8() { return fOffset < fSize ? fData[fOffset++] : 0; }
	int32_t Int(int32_t low, int32_t high)
	{
		const uint32_t span = uint32_t(high - low) + 1;
		const uint32_t raw = uint32_t(U8()) | (uint32_t(U8()) << 8);
		return low + int32_t(raw % span);
	}
	// Mostly pixel-sized values in sixteenths; a tag byte of 0xF0 or more takes the next four bytes
	// as a raw float, so NaN, infinities and huge values come up as often as the fuzzer likes.
	float Float()
	{
		const uint8_t tag = U8();
		if (tag >= 0xF0) {
			uint32_t bits = 0;
			for (int i = 0; i < 4; i++)
				bits |= uint32_t(U8()) << (8 * i);
			float value;
			std::memcpy(&value, &bits, sizeof value);
			return value;
		}
		const auto raw = int16_t(uint16_t(U8()) | (uint16_t(U8()) << 8));
		return float(raw) / 16.0f + float(tag & 0x0F) / 256.0f;
	}
	VD_Vector2 Point()
	{
		const float x = Float();
		return VD_Vector2(x, Float());
	}
	void Curve(VD_Vector2 out[4])
	{
		for (int i = 0; i < 4; i++)
			out[i] = Point();
	}
	VD_Rect Rect()
	{
		const int32_t l = Int(-kMaxTargetSide * 2, kMaxTargetSide * 2);
		const int32_t t = Int(-kMaxTargetSide * 2, kMaxTargetSide * 2);
		const int32_t r = Int(-kMaxTargetSide * 2, kMaxTargetSide * 2);
		return VD_Rect(l, t, r, Int(-kMaxTargetSide * 2, kMaxTargetSide * 2));
	}

private:
	const uint8_t* fData;
	size_t fSize;
	size_t fOffset = 0;
};

void Shape(VD_Graphics& g, Reader& in, int32_t kind)
{
	const int32_t count = 1 + in.U8() % kMaxEdges;
	g.BeginShape();
	VD_Vector2 first = in.Point();
	VD_Vector2 from = first;
	for (int32_t i = 0; i < count; i++) {
		const bool close = i + 1 == count && (in.U8() & 1) != 0;
		switch (kind) {
		case 0: {
			// Loose edges, each with its own two ends.
			const VD_Vector2 a = i == 0 ? first : in.Point();
			g.AddEdge(a, close ? first : in.Point(), -1.0f, -1.0f);
			break;
		}
		case 1: {
			const VD_Vector2 to = close ? first : in.Point();
			g.AddLine(from.x, from.y, to.x, to.y);
			from = to;
			break;
		}
		default: {
			VD_Vector2 curve[4];
			in.Curve(curve);
			curve[0] = from;
			if (close)
				curve[3] = first;
			if (kind == 2)
				g.AddCurve(curve);
			else
				g.AddBezierEdges(curve);
			from = curve[3];
			break;
		}
		}
	}
	(void)g.EndShape();
}

void Command(VD_Graphics& g, Reader& in, VD_PixelBuffer* image)
{
	VD_Vector2 curve[4];
	switch (in.U8() % 20) {
	case 0:
		if (in.U8() & 1)
			g.ResetClip();
		else
			g.SetClipRect(in.Rect());
		break;
	case 1:
		switch (in.U8() % 4) {
		case 0:
			g.LoadIdentity();
			break;
		case 1: {
			const float dx = in.Float();
			g.Translate(dx, in.Float());
			break;
		}
		case 2: {
			const float sx = in.Float();
			g.Scale(sx, in.Float());
			break;
		}
		default:
			g.Rotate(in.Float());
			break;
		}
		break;
	case 2: {
		const uint8_t r = in.U8();
		const uint8_t gr = in.U8();
		const uint8_t b = in.U8();
		g.SetColor(r, gr, b, in.U8());
		break;
	}
	case 3: {
		const uint8_t flags = in.U8();
		g.SetSmoothing((flags & 1) != 0);
		g.SetHighQuality((flags & 2) != 0);
		g.SetPenWidth((flags >> 2) & 7);
		// Colour, hatch, masked and mask-update passes, with a mask level open for the last two.
		const uint32_t mode = 1u + in.U8() % 31u;
		if ((mode & (VD_Graphics::kMaskInsideFill | VD_Graphics::kMaskAdd
		        | VD_Graphics::kMaskRemove)) != 0
		    && g.MaskLevels() == 0)
			g.PushMask((flags & 0x20) != 0);
		(void)g.SetMaskMode(mode);
		break;
	}
	case 4:
	case 5:
	case 6:
	case 7:
		Shape(g, in, in.U8() % 4);
		break;
	case 8: {
		const VD_Vector2 a = in.Point();
		const VD_Vector2 b = in.Point();
		g.DrawLine(a.x, a.y, b.x, b.y);
		break;
	}
	case 9:
		in.Curve(curve);
		g.DrawBezier(curve);
		break;
	case 10: {
		in.Curve(curve);
		const float w1 = in.Float();
		const float w2 = in.Float();
		const float from = in.Float();
		g.DrawFatLine(curve, w1, w2, from, in.Float());
		break;
	}
	case 11: {
		in.Curve(curve);
		const float t = in.Float();
		g.FillBezierDot(curve, t, in.Float());
		break;
	}
	case 12: {
		const VD_Vector2 centre = in.Point();
		const float size = in.Float();
		switch (in.U8() % 3) {
		case 0:
			g.FillDisc(centre, size);
			break;
		case 1:
			g.FillCircle(centre, size);
			break;
		default:
			g.FillCirclePixelRadius(centre, size);
			break;
		}
		break;
	}
	case 13:
		GridStyle = in.U8() % 3;
		g.DrawGrid(in.Float());
		break;
	case 14: {
		const VD_Vector2 at = in.Point();
		const VD_Vector2 size = in.Point();
		const uint8_t flags = in.U8();
		if (flags & 1)
			g.CompositeImageInRect(image, at.x, at.y, size.x, size.y, (flags & 2) != 0,
			    (flags & 4) != 0);
		else
			g.DrawImageInRect(image, at.x, at.y, size.x, size.y, (flags & 2) != 0);
		break;
	}
	case 15: {
		const VD_Vector2 a = in.Point();
		const VD_Vector2 b = in.Point();
		g.DrawSmoothLine(a.x, a.y, b.x, b.y);
		break;
	}
	case 16: {
		const VD_Rect rect = in.Rect();
		switch (in.U8() % 3) {
		case 0:
			g.FillRect(rect);
			break;
		case 1:
			g.FillRoundRect(rect, in.Float());
			break;
		default:
			g.FillOval(rect);
			break;
		}
		break;
	}
	case 17: {
		const VD_Vector2 p = in.Point();
		const float half = in.Float();
		switch (in.U8() % 4) {
		case 0:
			g.DrawMarker(p.x, p.y);
			break;
		case 1:
			g.FillSquare(p.x, p.y, half);
			break;
		case 2:
			g.DrawFatMarker(p.x, p.y, half);
			break;
		default:
			g.DrawDiamondMarker(p.x, p.y, half);
			break;
		}
		break;
	}
	case 18: {
		in.Curve(curve);
		const float w1 = in.Float();
		const float w2 = in.Float();
		const float from = in.Float();
		g.FillBezierStroke(curve, w1, w2, from, in.Float());
		break;
	}
	default:
		in.Curve(curve);
		g.StrokeBezier(curve);
		break;
	}
}

} // namespace

void DrawFuzzInput(const uint8_t* data, size_t size)
{
	Reader in(data, size);
	const int32_t width = 1 + in.U8() % kMaxTargetSide;
	const int32_t height = 1 + in.U8() % kMaxTargetSide;
	static constexpr int32_t kDepths[] = {32, 16, 8};
	const int32_t depth = kDepths[in.U8() % 3];
	VD_BaseImage target;
	if (target.Allocate(width, height, depth) != 0)
		return;
	// The image that the scaled draws place, at the target's depth as they need it.
	VD_BaseImage image;
	const int32_t imageWidth = 1 + in.U8() % kMaxImageSide;
	const int32_t imageHeight = 1 + in.U8() % kMaxImageSide;
	if (image.Allocate(imageWidth, imageHeight, depth) != 0)
		return;
	const uint8_t seed = in.U8();
	for (int32_t y = 0; y < imageHeight; y++) {
		uint8_t* row = image.RowAddress(y);
		for (int32_t x = 0; x < image.RowBytes(); x++)
			row[x] = uint8_t(seed + 37 * x + 11 * y);
	}
	auto g = std::make_unique<VD_Graphics>(target.Buffer());
	for (int32_t i = 0; i < kMaxCommands && !in.AtEnd(); i++)
		Command(*g, in, image.Buffer());
	GridStyle = 0;
}
