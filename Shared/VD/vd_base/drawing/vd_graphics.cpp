#include "vd_base/drawing/vd_graphics.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "vd_base/drawing/vd_blendpixel.h"
#include "vd_base/drawing/vd_blendtables.h"
#include "vd_base/drawing/vd_graphics_batch_p.h"
#include "vd_base/drawing/vd_graphics_p.h"
#include "vd_base/drawing/vd_palette.h"
#include "vd_base/drawing/vd_raster.h"
#include "vd_base/drawing/vd_rowtable.h"
#include "vd_base/drawing/vd_scanlinerasterizer.h"
#include "vd_base/foundation/vd_numeric.h"
#include "vd_base/foundation/vd_vector3.h"

std::atomic<int32_t> GridStyle {0};

void CurveFloats(const VD_Vector2 curve[4], float out[8])
{
	for (int i = 0; i < 4; i++) {
		out[2 * i] = curve[i].x;
		out[2 * i + 1] = curve[i].y;
	}
}

VD_Graphics::VD_Graphics()
{
	(void)SmoothLineTables();
	Reset();
}

VD_Graphics::VD_Graphics(VD_PixelBuffer* buffer)
    : VD_Graphics()
{
	(void)AttachBuffer(buffer);
}

VD_Graphics::~VD_Graphics() = default;

void VD_Graphics::Reset()
{
	SetColor(0, 0, 0, 255);
	fPenWidth = 1;
	fFont = nullptr;
	ResetClip();
	fSmoothing = false;
	fMaskMode = kMaskColorFill;
	fBezierTolerance = 5.0f;
	fSegmentLimit = 128;
	fRoughEdges = false;
	fNoiseCurveOn = false;
	SetHighQuality(false);
	fRoughAmplitude = 8.0f;
	fRoughScale = 32.0f;
}

// State.

int32_t VD_Graphics::AttachBuffer(VD_PixelBuffer* buffer)
{
	WindowMissed();
	if (fBatch)
		_PaintKept();
	fMask.reset();
	// Without a mask buffer no level can stay open.
	if (fMaskLevels > 0) {
		fMaskLevels = 0;
		(void)VD_Graphics::SetMaskMode(fMaskMode);
	}
	if (buffer == nullptr || buffer->data == nullptr || buffer->width < 1 || buffer->height < 1) {
		fTarget.data = nullptr;
		fClipView.data = nullptr;
		return -3;
	}
	fTarget = *buffer;
	fTarget.EnsureRowBytes();
	fClipView = fTarget;
	fClipRect.Set(0, 0, fTarget.width - 1, fTarget.height - 1);
	// A row table left over the previous target would paint into pixels that may be gone.
	if (fRowTable) {
		fRowTable->Attach(
		    fTarget.data, uint32_t(fTarget.width), uint32_t(fTarget.height), fTarget.rowBytes);
	}
	return 0;
}

void VD_Graphics::SetColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha)
{
	SetColor(rgb_color {red, green, blue, alpha});
}

void VD_Graphics::SetColor(rgb_color color)
{
	fColor = color;
	_DeriveColorForms();
}

void VD_Graphics::_DeriveColorForms()
{
	const uint32_t r = fColor.r;
	const uint32_t g = fColor.g;
	const uint32_t b = fColor.b;
	fColorIndex = GetDefaultPalette()->IndexOf(fColor.r, fColor.g, fColor.b);
	fColor15 = uint16_t((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
	fColor16 = uint16_t((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
	fColor32 = uint32_t(fColor.a) << 24 | r << 16 | g << 8 | b;
}

void VD_Graphics::SetPenWidth(int32_t width)
{
	fPenWidth = width;
}

void VD_Graphics::SetSmoothing(bool on)
{
	fSmoothing = on;
}

uint32_t VD_Graphics::SetMaskMode(uint32_t mode)
{
	fMaskMode = mode;
	if (fMaskLevels == 0)
		fMaskMode &= kMaskColorFill | kMaskHatchFill;
	if (fMaskMode == 0)
		fMaskMode = kMaskColorFill;
	return fMaskMode;
}

void VD_Graphics::SetSegmentLimit(int32_t n)
{
	fSegmentLimit = std::max(n, 2);
}

void VD_Graphics::SetRoughEdges(float amplitude, float scale, int32_t seed)
{
	fRoughEdges = true;
	fRoughAmplitude = amplitude;
	fRoughScale = scale;
	fRoughSeed = seed;
}

void VD_Graphics::ClearRoughEdges()
{
	fRoughEdges = false;
	fNoiseCurveOn = false;
}

void VD_Graphics::SetNoiseCurve(const VD_Vector2 curve[4])
{
	std::copy(curve, curve + 4, fNoiseCurve);
	fNoiseCurveOn = true;
}

void VD_Graphics::SetStrokeOptions(
    bool exactStartTangent, bool exactEndTangent, bool roundStartCap, bool roundEndCap)
{
	fExactStartTangent = exactStartTangent;
	fExactEndTangent = exactEndTangent;
	fRoundStartCap = roundStartCap;
	fRoundEndCap = roundEndCap;
}

void VD_Graphics::ResetBounds()
{
	fBounds[0] = fBounds[1] = 1000000.0f;
	fBounds[2] = fBounds[3] = -1000000.0f;
}

void VD_Graphics::GetBounds(float& minX, float& minY, float& maxX, float& maxY) const
{
	minX = fBounds[0];
	minY = fBounds[1];
	maxX = fBounds[2];
	maxY = fBounds[3];
}

void VD_Graphics::WidenBounds(float x, float y, float margin)
{
	fBounds[0] = std::min(fBounds[0], x - margin);
	fBounds[1] = std::min(fBounds[1], y - margin);
	fBounds[2] = std::max(fBounds[2], x + margin);
	fBounds[3] = std::max(fBounds[3], y + margin);
}

void VD_Graphics::SetHighQuality(bool on)
{
	// The other painters write where painting through cannot follow.
	if (!on && fThroughOn)
		fThroughRefused = true;
	// The rasteriser is built again over the target.
	WindowMissed();
	fHighQuality = on;
	fCoverage.reset();
	fRowTable.reset();
	if (!on)
		return;
	fRowTable = std::make_unique<VD_RowTable>(fTarget.data, uint32_t(std::max(fTarget.width, 0)),
	    uint32_t(std::max(fTarget.height, 0)), fTarget.rowBytes);
	fCoverage = std::make_unique<VD_ScanlineRasterizer>();
}

// The target.

int32_t VD_Graphics::GetTargetBuffer(VD_PixelBuffer& out) const
{
	if (fTarget.data == nullptr)
		return -4;
	out = fTarget;
	return 0;
}

uint8_t* VD_Graphics::PixelAddress(int32_t x, int32_t y, bool alreadyScaled)
{
	if (!alreadyScaled) {
		x *= fPixelScaling;
		y *= fPixelScaling;
	}
	if (x < 0 || y < 0 || x >= fTarget.width || y >= fTarget.height)
		return fTarget.data;
	return TargetPixel(x, y);
}

int32_t VD_Graphics::TargetSubBuffer(VD_PixelBuffer& out, const VD_Rect& rect)
{
	if (fTarget.data == nullptr)
		return -4;
	return fTarget.SubBuffer(rect, out, false);
}

int32_t VD_Graphics::TargetSubBufferScaled(VD_PixelBuffer& out, const VD_Rect& rect)
{
	const int32_t s = fPixelScaling;
	const VD_Rect scaled(
	    rect.left * s, rect.top * s, s * (rect.right + 1) - 1, s * (rect.bottom + 1) - 1);
	return TargetSubBuffer(out, scaled);
}

// Current point.

void VD_Graphics::MoveTo(float x, float y)
{
	fCurrentPoint = VD_Vector2(x, y);
}

void VD_Graphics::LineTo(float x, float y)
{
	DrawLine(fCurrentPoint.x, fCurrentPoint.y, x, y);
	fCurrentPoint = VD_Vector2(x, y);
}

void VD_Graphics::MoveToPixel(int32_t x, int32_t y)
{
	fPixelPosition.Set(x, y);
}

// The matrix stack.

void VD_Graphics::Push()
{
	if (fMatrixTop >= kMatrixDepth - 1)
		return;
	fMatrices[fMatrixTop + 1].Set(fMatrices[fMatrixTop]);
	fMatrixTop++;
}

void VD_Graphics::Pop()
{
	if (fMatrixTop > 0)
		fMatrixTop--;
}

void VD_Graphics::LoadIdentity()
{
	fMatrices[fMatrixTop].Identity();
}

void VD_Graphics::Translate(float dx, float dy)
{
	fMatrices[fMatrixTop].Translate(dx, dy, 0.0f);
}

void VD_Graphics::Scale(float sx, float sy)
{
	fMatrices[fMatrixTop].Scale(sx, sy, 1.0f);
}

void VD_Graphics::Rotate(float angle)
{
	fMatrices[fMatrixTop].Rotate(2, angle);
	fAxisAligned = false;
}

void VD_Graphics::ApplyMatrix(const VD_Matrix& matrix)
{
	fMatrices[fMatrixTop].Multiply(matrix);
	fAxisAligned = false;
}

void VD_Graphics::CurrentTransform(VD_Matrix& out) const
{
	out.Set(fMatrices[fMatrixTop]);
}

void VD_Graphics::Project(float x, float y, float z, float out[4]) const
{
	out[0] = x;
	out[1] = y;
	out[2] = z;
	out[3] = 1.0f;
	fMatrices[fMatrixTop].MultiplyVector4(out);
}

// The view.

void VD_Graphics::SetViewPixelScaling(int32_t scaling)
{
	fPixelScaling = scaling;
	fVectorScaleDivisor = scaling;
}

void VD_Graphics::ApplyViewTransform()
{
	VD_Matrix& m = fMatrices[fMatrixTop];
	m.Identity();
	if (fViewMode == VIEW_MODE_VECTOR) {
		const float w = float(fTarget.width);
		const float h = float(fTarget.height);
		const float d = float(fVectorScaleDivisor == fPixelScaling ? 1 : fVectorScaleDivisor);
		m.Translate(w / 2.0f / d, h / 2.0f / d, 0.0f);
		m.Scale(h / 2.0f / d, -h / 2.0f / d, 1.0f);
	}
	if (std::fabs(fViewRotation) > kGraphicsEpsilon) {
		m.Rotate(2, fViewRotation);
		fAxisAligned = false;
	}
	if (fViewMode != VIEW_MODE_VECTOR)
		m.Scale(float(fPixelScaling), float(fPixelScaling), 1.0f);
	m.Scale(fViewZoom, fViewZoom, 1.0f);
	m.Translate(fViewOffset.x, fViewOffset.y, 0.0f);
}

// Conversions.

bool VD_Graphics::WorldToScreen(const VD_Vector2& world, VD_Point& out) const
{
	float p[4];
	Project(world.x, world.y, 0.0f, p);
	if (p[3] <= 0.0f) {
		out.Set(-10, -10);
		return false;
	}
	const int32_t s = std::max(fPixelScaling, 1);
	out.Set(Round(p[0] / p[3]) / s, Round(p[1] / p[3]) / s);
	return true;
}

bool VD_Graphics::WorldToScreen(const VD_Vector2& world, VD_Vector2& out) const
{
	float p[4];
	Project(world.x, world.y, 0.0f, p);
	if (p[3] <= 0.0f) {
		out = VD_Vector2(-2.0f, 1.1f);
		return false;
	}
	const float halfWidth = float(fTarget.width) / 2.0f;
	const float halfHeight = float(fTarget.height) / 2.0f;
	out = VD_Vector2(
	    (p[0] / p[3] - halfWidth) / halfHeight, (halfHeight - p[1] / p[3]) / halfHeight);
	return true;
}

bool VD_Graphics::WorldToPixel(
    const VD_Vector2& world, VD_Point& out, float xOffset, float yOffset, float factor) const
{
	float p[4];
	Project(world.x, world.y, 0.0f, p);
	if (p[3] <= 0.0f) {
		out.Set(-10, -10);
		return false;
	}
	const int32_t s = std::max(fPixelScaling, 1);
	out.Set(
	    Round((p[0] / p[3] + xOffset) * factor) / s, Round((p[1] / p[3] + yOffset) * factor) / s);
	return true;
}

void VD_Graphics::ScreenToWorld(const VD_Point& point, VD_Vector2& out) const
{
	VD_Matrix inverse;
	inverse.Set(fMatrices[fMatrixTop]);
	inverse.Invert();
	out = VD_Vector2(float(point.x * fPixelScaling), float(point.y * fPixelScaling));
	inverse.Transform(out);
}

void VD_Graphics::ScreenToWorld(const VD_Point& point, VD_Vector3& out) const
{
	VD_Matrix inverse;
	inverse.Set(fMatrices[fMatrixTop]);
	inverse.Invert();
	float v[4] = {float(point.x * fPixelScaling), float(point.y * fPixelScaling), 0.0f, 1.0f};
	inverse.MultiplyVector4(v);
	out = VD_Vector3(v[0], v[1], v[2]);
}

float VD_Graphics::CurrentScale(bool divideByZoom, const VD_Vector2& world) const
{
	constexpr float kProbe = 0.00707107f;
	float a[4];
	float b[4];
	Project(world.x + kProbe, world.y + kProbe, 0.0f, a);
	Project(world.x - kProbe, world.y - kProbe, 0.0f, b);
	const bool behind = a[3] - a[2] < 0.0f || b[3] - b[2] < 0.0f;
	const auto divide = [](float p[4]) {
		const float factor = std::fabs(p[3]) < kGraphicsEpsilon ? 10.0f : 1.0f / p[3];
		for (int i = 0; i < 3; i++)
			p[i] *= factor;
	};
	divide(a);
	divide(b);
	const double dx = double(a[0]) - double(b[0]);
	const double dy = double(a[1]) - double(b[1]);
	const double dz = double(a[2]) - double(b[2]);
	const float distance = float(std::sqrt(dx * dx + dy * dy + dz * dz));
	float scale = distance / (float(fTarget.height) / 100.0f);
	scale = std::min(scale, behind ? 10.0f : 1000000.0f);
	if (divideByZoom)
		scale /= fViewZoom;
	return scale;
}

// Drawing pass and clip.

void VD_Graphics::BeginDraw()
{
	fAxisAligned = true;
	fMatrixTop = 0;
	ApplyViewTransform();
	if (fMaskLevels > 0) {
		fMaskLevels = 0;
		(void)VD_Graphics::SetMaskMode(fMaskMode);
	}
	if (fRaster && fTarget.data != nullptr)
		fRaster->AttachBuffer(fTarget, GetDefaultPalette());
	fHalfWidth = float(fTarget.width) / 2.0f;
	fHalfHeight = float(fTarget.height) / 2.0f;
}

void VD_Graphics::EndDraw()
{
	fAxisAligned = true;
	fMatrixTop = 0;
}

void VD_Graphics::ResetClip()
{
	fClipRect.Set(0, 0, std::max(fTarget.width - 1, 0), std::max(fTarget.height - 1, 0));
	fClipView = fTarget;
}

void VD_Graphics::SetClipRect(const VD_Rect& rect)
{
	if (fTarget.data == nullptr)
		return;
	const VD_Matrix& m = fMatrices[fMatrixTop];
	VD_Vector2 a(float(rect.left), float(rect.top));
	VD_Vector2 b(float(rect.right), float(rect.bottom));
	m.Transform(a);
	m.Transform(b);
	const int32_t maxX = fTarget.width - 1;
	const int32_t maxY = fTarget.height - 1;
	const int32_t x1 = std::clamp(Round(a.x), 0, maxX);
	const int32_t y1 = std::clamp(Round(a.y), 0, maxY);
	const int32_t x2 = std::clamp(Round(b.x), 0, maxX);
	const int32_t y2 = std::clamp(Round(b.y), 0, maxY);
	fClipRect.Set(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2));
	(void)fTarget.SubBuffer(fClipRect, fClipView, false);
}

void VD_Graphics::Clear(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha)
{
	Clear(rgb_color {red, green, blue, alpha});
}

void VD_Graphics::Clear(rgb_color color)
{
	WindowMissed();
	fTarget.Fill(color);
}

// Mask levels.

void VD_Graphics::PushMask(bool initial)
{
	if (fMaskLevels >= kMaxMaskLevels || fTarget.data == nullptr)
		return;
	const size_t size = size_t(fTarget.width) * size_t(fTarget.height);
	if (!fMask)
		fMask = std::make_unique<uint8_t[]>(size);
	fMaskLevels++;
	fLevelBit = uint8_t(1u << (fMaskLevels - 1));
	fLevelClearMask = uint8_t(~fLevelBit);
	fRequiredBits = uint8_t((1u << fMaskLevels) - 1);
	uint8_t* mask = fMask.get();
	if (fMaskLevels == 1) {
		std::memset(mask, initial ? 255 : 0, size);
	} else if (initial) {
		for (size_t i = 0; i < size; i++)
			mask[i] |= fLevelBit;
	} else {
		for (size_t i = 0; i < size; i++)
			mask[i] &= fLevelClearMask;
	}
}

void VD_Graphics::PopMask()
{
	if (fMaskLevels == 0)
		return;
	fMaskLevels--;
	if (fMaskLevels == 0) {
		(void)VD_Graphics::SetMaskMode(fMaskMode);
		return;
	}
	fLevelBit = uint8_t(1u << (fMaskLevels - 1));
	fLevelClearMask = uint8_t(~fLevelBit);
	fRequiredBits = uint8_t((1u << fMaskLevels) - 1);
}

void VD_Graphics::ClearMask()
{
	if (fMaskLevels == 0 || !fMask)
		return;
	const size_t size = size_t(fTarget.width) * size_t(fTarget.height);
	uint8_t* mask = fMask.get();
	if (fMaskLevels == 1) {
		std::memset(mask, 0, size);
		return;
	}
	for (size_t i = 0; i < size; i++)
		mask[i] &= fLevelClearMask;
}

// Pixel writes.

void VD_Graphics::StorePixel(uint8_t* pixel) const
{
	switch (fTarget.bytesPerPixel) {
	case 1:
		*pixel = fColorIndex;
		break;
	case 2: {
		const uint16_t value = fTarget.depth == 15 ? fColor15 : fColor16;
		std::memcpy(pixel, &value, sizeof(value));
		break;
	}
	case 3:
		pixel[0] = fColor.b;
		pixel[1] = fColor.g;
		pixel[2] = fColor.r;
		break;
	case 4:
		std::memcpy(pixel, &fColor32, sizeof(fColor32));
		break;
	default:
		break;
	}
}

void VD_Graphics::BlendPixel(uint8_t* pixel, uint8_t alpha) const
{
	rgb_color color = fColor;
	color.a = alpha;
	switch (fTarget.bytesPerPixel) {
	case 1:
		BlendPixel8(pixel, color);
		break;
	case 2:
		if (fTarget.depth == 15)
			BlendPixel15(pixel, color);
		else
			BlendPixel16(pixel, color);
		break;
	case 3: {
		const uint8_t* mc = gMultiplyTable.data() + alpha * 256;
		const uint8_t* mp = gMultiplyTable.data() + (255 - alpha) * 256;
		pixel[0] = uint8_t(mc[color.b] + mp[pixel[0]]);
		pixel[1] = uint8_t(mc[color.g] + mp[pixel[1]]);
		pixel[2] = uint8_t(mc[color.r] + mp[pixel[2]]);
		break;
	}
	case 4:
		BlendPixel32(pixel, color);
		break;
	default:
		break;
	}
}

VD_Vector2 VD_Graphics::Roughen(const VD_Vector2& p, float t) const
{
	VD_Vector2 q = p;
	if (fNoiseCurveOn && t > -kGraphicsEpsilon) {
		float curve[8];
		CurveFloats(fNoiseCurve, curve);
		q = BezierPoint(t, curve);
	}
	return p + TurbulenceVector2(q, fRoughAmplitude, 1.0f / fRoughScale, fRoughSeed);
}

void CubicPoint4(const float h[4][4], float t, float out[4])
{
	const float u = 1.0f - t;
	const float b0 = u * u * u;
	const float b1 = 3.0f * u * u * t;
	const float b2 = 3.0f * u * t * t;
	const float b3 = t * t * t;
	for (int i = 0; i < 4; i++)
		out[i] = b0 * h[0][i] + b1 * h[1][i] + b2 * h[2][i] + b3 * h[3][i];
}
