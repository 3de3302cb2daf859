// The layer's render passes: the offscreen decision and the effect pass that turns a drawn
// offscreen image into the final layer image. Every effect works on the bounding rectangle of
// the drawn pixels, grown only as far as the effect reaches.

#include "lib_kovo/layers/kovolayer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "lib_kovo/render/exportsettings.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/render/kovorenderstyle.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/drawing/vd_blendmode.h"
#include "vd_base/drawing/vd_blendtables.h"
#include "vd_base/drawing/vd_colorops.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/drawing/xgraphics.h"
#include "vd_base/foundation/mersennetwister.h"
#include "vd_base/foundation/vd_bbox.h"
#include "vd_base/foundation/vd_rect.h"
#include "vd_base/foundation/vd_vector2.h"
#include "vd_base/foundation/vd_vector3.h"
#include "vd_media/pictures/vd_imagecache.h"

namespace {

constexpr float kTiny = 0.000001f;
constexpr float kPi = 3.14159265358979f;
// Lengths of the render-style looks, in frame heights.
constexpr float kStyleOutlineWidth = 2.0f / 243.0f;
constexpr float kStyleShadowOffset = 1.0f / 243.0f;
constexpr float kStyleShadowBlur = 2.0f / 243.0f;
constexpr float kStyleShadowExpansion = 0.5f / 243.0f;
constexpr float kStyleShadowAngle = 5.497787f;
// The outline dilation never reaches further than this many pixels.
constexpr float kMaxOutlineDilation = 30.0f;

int32_t Nearest(float value)
{
	return static_cast<int32_t>(std::lround(value));
}

uint32_t Mul(uint32_t a, uint32_t b)
{
	return gMultiplyTable[a * 256 + b];
}

uint32_t Unpremultiply(uint32_t alpha, uint32_t channel)
{
	return gDivideTable[alpha * 256 + channel];
}

uint32_t* Row(VD_PixelBuffer& buffer, int32_t y)
{
	return reinterpret_cast<uint32_t*>(buffer.data + static_cast<ptrdiff_t>(y) * buffer.rowBytes);
}

template <typename F> void ForEachPixel(VD_PixelBuffer& buffer, F&& f)
{
	buffer.EnsureRowBytes();
	for (int32_t y = 0; y < buffer.height; y++) {
		uint32_t* row = Row(buffer, y);
		for (int32_t x = 0; x < buffer.width; x++)
			row[x] = f(row[x], x, y);
	}
}

// The rectangle grown on every side and clamped to the image.
VD_Rect Grow(const VD_Rect& rect, int32_t by, const VD_PixelBuffer& image)
{
	VD_Rect grown = rect;
	grown.Inset(-std::max(by, 0), -std::max(by, 0));
	grown.left = std::max(grown.left, 0);
	grown.top = std::max(grown.top, 0);
	grown.right = std::min(grown.right, image.width - 1);
	grown.bottom = std::min(grown.bottom, image.height - 1);
	return grown;
}

int32_t BlurReach(float sigma)
{
	return sigma > 0.5f ? 2 * static_cast<int32_t>(std::floor(sigma)) + 3 : 0;
}

bool Part(VD_PixelBuffer& buffer, const VD_Rect& rect, VD_PixelBuffer& out)
{
	VD_Rect copy = rect;
	return buffer.SubBuffer(copy, out, true) == 0;
}

void Clear(VD_PixelBuffer& buffer)
{
	buffer.Fill(VD_ColorOps::Clear);
}

// Every pixel takes the colour at its own alpha scaled by the colour's alpha, premultiplied.
void ColorizeAlpha(VD_PixelBuffer& buffer, rgb_color color)
{
	ForEachPixel(buffer, [color](uint32_t p, int32_t, int32_t) {
		const uint32_t a = Mul(p >> 24, color.a);
		return (a << 24) | (Mul(color.r, a) << 16) | (Mul(color.g, a) << 8) | Mul(color.b, a);
	});
}

// Alpha to (255 - alpha) scaled by the colour's alpha, the colour straight.
void InvertedShadingAlpha(VD_PixelBuffer& buffer, rgb_color color)
{
	buffer.RemapAlpha(255, 0, color.a);
	const uint32_t rgb = (uint32_t(color.r) << 16) | (uint32_t(color.g) << 8) | color.b;
	ForEachPixel(buffer, [rgb](uint32_t p, int32_t, int32_t) { return (p & 0xFF000000) | rgb; });
}

// The scratch alpha eroded (positive radius) or dilated (negative) through a temporary image.
void MorphAlpha(VD_PixelBuffer& buffer, float amount)
{
	VD_BaseImage temp;
	if (temp.Allocate(buffer.width, buffer.height, 32) != 0)
		return;
	if (amount > 0.0f)
		buffer.ErodeAlpha(*temp.Buffer(), Nearest(amount));
	else
		buffer.DilateAlpha(*temp.Buffer(), Nearest(-amount));
	temp.Buffer()->Blit(buffer, 0, 0);
}

void SoftThreshold(VD_PixelBuffer& buffer, int32_t level)
{
	std::array<uint8_t, 256> table {};
	const int32_t low = level - 8;
	for (int32_t v = 0; v < 256; v++) {
		if (v < low)
			table[v] = 0;
		else if (v > level + 8)
			table[v] = 255;
		else
			table[v] = static_cast<uint8_t>(
			    std::clamp(Nearest(static_cast<float>(v - low) * 255.0f / 16.0f), 0, 255));
	}
	ForEachPixel(buffer, [&table](uint32_t p, int32_t, int32_t) {
		return (uint32_t(table[p >> 24]) << 24) | (uint32_t(table[(p >> 16) & 0xFF]) << 16)
		    | (uint32_t(table[(p >> 8) & 0xFF]) << 8) | table[p & 0xFF];
	});
}

// Red, green and blue of a pixel of a 24- or 32-bit image, tiled.
void SampleTiled(
    const VD_PixelBuffer& image, int32_t x, int32_t y, uint8_t& r, uint8_t& g, uint8_t& b)
{
	const uint8_t* p = image.data + static_cast<ptrdiff_t>(y % image.height) * image.rowBytes
	    + static_cast<ptrdiff_t>(x % image.width) * image.bytesPerPixel;
	b = p[0];
	g = p[1];
	r = p[2];
}

void ShiftHsv(VD_PixelBuffer& image, VD_PixelBuffer& hsv)
{
	hsv.EnsureRowBytes();
	if (hsv.data == nullptr || hsv.width <= 0 || hsv.height <= 0
	    || (hsv.bytesPerPixel != 3 && hsv.bytesPerPixel != 4))
		return;
	ForEachPixel(image, [&hsv](uint32_t p, int32_t x, int32_t y) {
		// Clear pixels stay clear, and no channel may pass the alpha of a premultiplied pixel.
		const uint32_t alpha = p >> 24;
		if (alpha == 0)
			return p;
		uint8_t r, g, b;
		SampleTiled(hsv, x, y, r, g, b);
		const rgb_color color {uint8_t((p >> 16) & 0xFF), uint8_t((p >> 8) & 0xFF),
		    uint8_t(p & 0xFF), uint8_t(p >> 24)};
		hsv_color shifted = VD_ColorOps::Rgb2Hsv(color);
		shifted.h = uint8_t(std::clamp(int32_t(shifted.h) + r - 128, 0, 255));
		shifted.s = uint8_t(std::clamp(int32_t(shifted.s) + g - 128, 0, 255));
		shifted.v = uint8_t(std::clamp(int32_t(shifted.v) + b - 128, 0, 255));
		const rgb_color back = VD_ColorOps::Hsv2Rgb(shifted);
		return (alpha << 24) | (std::min<uint32_t>(back.r, alpha) << 16)
		    | (std::min<uint32_t>(back.g, alpha) << 8) | std::min<uint32_t>(back.b, alpha);
	});
}

// The shading over the image where the shading has alpha; the image keeps its alpha.
void CompositeShading(VD_PixelBuffer& shading, VD_PixelBuffer& image)
{
	shading.EnsureRowBytes();
	image.EnsureRowBytes();
	for (int32_t y = 0; y < image.height; y++) {
		const uint32_t* from = Row(shading, y);
		uint32_t* to = Row(image, y);
		for (int32_t x = 0; x < image.width; x++) {
			const uint32_t s = from[x];
			const uint32_t sa = s >> 24;
			const uint32_t p = to[x];
			const uint32_t ia = p >> 24;
			if (sa == 0 || ia == 0)
				continue;
			uint32_t out = ia << 24;
			for (int shift = 0; shift <= 16; shift += 8) {
				const uint32_t straight = Unpremultiply(ia, (p >> shift) & 0xFF);
				const uint32_t mixed = Mul((s >> shift) & 0xFF, sa) + Mul(straight, 255 - sa);
				out |= Mul(std::min<uint32_t>(mixed, 255), ia) << shift;
			}
			to[x] = out;
		}
	}
}

// The shadow image behind the layer image, aligned on their centres.
void CompositeBehindCentred(VD_PixelBuffer& shadow, VD_PixelBuffer& image)
{
	const int32_t ox = (shadow.width - image.width) / 2;
	const int32_t oy = (shadow.height - image.height) / 2;
	shadow.EnsureRowBytes();
	image.EnsureRowBytes();
	for (int32_t y = 0; y < image.height; y++) {
		const int32_t sy = y + oy;
		if (sy < 0 || sy >= shadow.height)
			continue;
		const uint32_t* from = Row(shadow, sy);
		uint32_t* to = Row(image, y);
		for (int32_t x = 0; x < image.width; x++) {
			const int32_t sx = x + ox;
			if (sx < 0 || sx >= shadow.width)
				continue;
			const uint32_t s = from[sx];
			const uint32_t sa = s >> 24;
			const uint32_t p = to[x];
			const uint32_t la = p >> 24;
			if (sa == 0 || la == 255)
				continue;
			if (la == 0) {
				to[x] = s;
				continue;
			}
			uint32_t out = std::min<uint32_t>(255, la + Mul(sa, 255 - la)) << 24;
			for (int shift = 0; shift <= 16; shift += 8) {
				const uint32_t c = ((p >> shift) & 0xFF) + Mul((s >> shift) & 0xFF, 255 - la);
				out |= std::min<uint32_t>(c, 255) << shift;
			}
			to[x] = out;
		}
	}
}

// The offset of a shadow or shading copy, x to the right and y up the image.
void EffectOffset(float angle, float offset, int32_t& dx, int32_t& dy)
{
	dx = Nearest(std::cos(angle) * offset);
	dy = Nearest(-std::sin(angle) * offset);
}

int32_t EffectReach(int32_t dx, int32_t dy, float spread, float blur)
{
	return Nearest(static_cast<float>(std::max(std::abs(dx), std::abs(dy))) + spread + 2.0f * blur
	           + 1.0f)
	    + 1;
}

// Effect values at the current frame, lengths in pixels.
struct EffectValues {
	bool shadow = false;
	float shadowAngle = 0.0f;
	float shadowOffset = 0.0f;
	float shadowBlur = 0.0f;
	float shadowExpansion = 0.0f;
	rgb_color shadowColor {0, 0, 0, 0};
	bool shading = false;
	bool outline = false;
	float outlineWidth = 0.0f;
	rgb_color outlineColor {0, 0, 0, 0};
	bool perspective = false;
};

// Extra blur of a layer away from the focus, in frame heights.
float DepthOfFieldBlur(KovoLayer& layer, KovoDoc* document)
{
	if (document == nullptr || !document->fDepthOfField || layer.IsImmuneToCamera()
	    || layer.IsImmuneToDof())
		return 0.0f;
	const int32_t type = layer.LayerType();
	if (type != LT_VECTOR && type != LT_IMAGE && type != LT_3D && type != LT_PATCH)
		return 0.0f;
	VD_Vector3 point(layer.Origin().x, layer.Origin().y, 0.0f);
	if (type != LT_PATCH) {
		VD_BBox bounds;
		layer.Bounds(bounds);
		if (!bounds.IsEmpty())
			point = bounds.Center();
	}
	const int32_t docFrame = layer.CurFrame() - layer.TotalTimingOffset();
	VD_Matrix full;
	layer.GetFullTransform(docFrame, full, nullptr);
	full.TransformPoint3(point);
	const VD_Vector3 eye = document->fCameraTrack.GetValue(document->CurFrame());
	const float dx = point.x - eye.x, dy = point.y - eye.y, dz = point.z - eye.z;
	const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
	const float near = document->fFocusDistance - document->fFocusRange / 2.0f;
	const float far = document->fFocusDistance + document->fFocusRange / 2.0f;
	const float blur = document->fFocusBlur;
	if (d < near)
		return near != 0.0f ? blur * (1.0f - d / near) : 0.0f;
	if (d > far)
		return far > 0.0f ? blur * (std::min(5.0f * far, d) - far) / (4.0f * far) : 0.0f;
	return 0.0f;
}

// Whether the global render style applies to the layer, and its look.
int32_t StyledLayerLook(const KovoLayer& layer, const ExportSettings& settings)
{
	if (settings.renderStyle == nullptr || !layer.IsOutsideBoneLayers())
		return RS_LAYER_NORMAL;
	return settings.renderStyle->fLayerStyle;
}

// The layer drawn again through its perspective transform into an image of the target's size,
// blurred, coloured and put behind the layer image.
void DrawPerspectiveShadow(KovoLayer& layer, const VD_Matrix& placement, bool& drawingFlag,
    KovoDoc* document, VD_Graphics& graphics, VD_PixelBuffer& image, VD_BaseImage& scratch,
    ExportSettings& settings, float documentHeight)
{
	const bool excluded = settings.excludePatchLayers;
	settings.excludePatchLayers = true;
	VD_BaseImage shadowImage;
	const bool allocated = shadowImage.Allocate(graphics.Width(), graphics.Height(), 32) == 0;
	XGraphics renderer;
	if (allocated && renderer.AttachBuffer(shadowImage.Buffer()) == 0) {
		renderer.SetViewMode(VD_Graphics::VIEW_MODE_VECTOR);
		renderer.SetViewZoom(graphics.ViewZoom());
		renderer.SetSmoothing(settings.antialiasing);
		renderer.SetBezierTolerance(settings.useDrawMode ? 5.0f : 2.0f);
		renderer.BeginDraw();
		VD_Matrix transform;
		graphics.CurrentTransform(transform);
		transform.Multiply(placement);
		renderer.LoadIdentity();
		renderer.ApplyMatrix(transform);
		auto* const second = settings.auxRenderer;
		settings.auxRenderer = nullptr;
		const int32_t passes = layer.CountDrawPasses();
		for (int32_t pass = 0; pass < passes; pass++) {
			drawingFlag = true;
			layer.DrawPass(document, renderer, *shadowImage.Buffer(), scratch, pass, settings);
			drawingFlag = false;
		}
		settings.auxRenderer = second;
		renderer.EndDraw();
	}
	settings.excludePatchLayers = excluded;
	if (!allocated)
		return;

	VD_PixelBuffer& shadow = *shadowImage.Buffer();
	shadow.EnsureRowBytes();
	VD_Rect bounds;
	if (!shadow.OpaqueBounds(&bounds))
		return;
	const float blur = layer.fPerspectiveBlur.CurValue() * documentHeight;
	if (blur > kTiny) {
		VD_PixelBuffer part;
		if (Part(shadow, Grow(bounds, 2 * static_cast<int32_t>(std::floor(blur)) + 3, shadow),
		        part)) {
			part.GaussianBlurFloat(blur);
			if (layer.fPerspectiveThreshold.CurValue())
				part.HardEdgeAlpha();
		}
	}
	ColorizeAlpha(shadow, layer.fPerspectiveColor.CurRGB());
	CompositeBehindCentred(shadow, image);
}

} // namespace

int32_t KovoLayer::BlendModeFromPSDKey(const char* key)
{
	static constexpr const char* kKeys[] = {"norm", "mul ", "scrn", "over", "lddg", "diff", "hue ",
	    "sat ", "colr", "lum ", "sLit", "div "};
	if (key == nullptr)
		return BM_NORMAL;
	for (int32_t mode = 0; mode < static_cast<int32_t>(std::size(kKeys)); mode++) {
		if (std::strcmp(key, kKeys[mode]) == 0)
			return mode;
	}
	return BM_NORMAL;
}

void KovoLayer::SetHsvImage(const char* path)
{
	if (path == nullptr || std::strcmp(path, fHsvImagePath.Buffer()) != 0)
		fHsvImageRef.reset();
	fHsvImagePath.Set(path != nullptr ? path : "");
	fHsvImage.reset();
}

void KovoLayer::SetDistortionMeshLayer(KovoLayer* layer)
{
	if (layer == nullptr) {
		fDistortionLayer = nullptr;
		fDistortionLayerUUID.Set("");
		return;
	}
	if (layer == this || layer->LayerType() != LT_VECTOR || layer->fDistortionLayer == this)
		return;
	fDistortionLayer = layer;
	fDistortionLayerUUID.Set("");
}

KovoLayer* KovoLayer::GetDistortionMeshLayer()
{
	if (fDocument == nullptr || fDocument->IsRestoringSnapshot())
		return fDistortionLayer;
	if (fDistortionLayer != nullptr && !fDocument->IsLayerValid(fDistortionLayer))
		fDistortionLayer = nullptr;
	if (fDistortionLayer == nullptr && !fDistortionLayerUUID.IsEmpty())
		fDistortionLayer = fDocument->LayerByUUIDDeep(fDistortionLayerUUID.Buffer());
	if (fDistortionLayer == this) {
		fDistortionLayer = nullptr;
		fDistortionLayerUUID.Set("");
	}
	return fDistortionLayer;
}

void KovoLayer::DrawPass(KovoDoc* document, VD_Graphics& graphics, VD_PixelBuffer& target,
    VD_BaseImage& scratch, int32_t pass, ExportSettings& settings)
{
}

void KovoLayer::FinishRender(KovoDoc* document, VD_Graphics& graphics, VD_PixelBuffer& target,
    VD_BaseImage& offscreen, VD_BaseImage& scratch, ExportSettings& settings)
{
	if (!offscreen.HasPixels() || offscreen.Depth() != 32)
		return;
	VD_PixelBuffer& image = *offscreen.Buffer();
	image.EnsureRowBytes();

	// The effect scale: how many frame heights one document unit of the layer covers here.
	const int32_t docFrame = fCurFrame - TotalTimingOffset();
	graphics.Push();
	ApplyParentTransforms(docFrame, graphics);
	VD_Matrix own;
	GetLayerTransform(docFrame, own, document);
	graphics.ApplyMatrix(own);
	const float drawingScale = fScaleCompensation
	    ? graphics.CurrentScale(false, VD_Vector2(0.0f, 0.0f)) * fScaleNormalization
	    : graphics.ViewZoom();
	graphics.Pop();
	const float h = static_cast<float>(graphics.Height() > 0 ? graphics.Height() : image.height);
	const float H = document != nullptr && document->Height() > 0
	    ? static_cast<float>(document->Height())
	    : h;
	const float s = h / H * drawingScale;
	const float toPixels = s * H;

	VD_Rect work;
	if (!image.OpaqueBounds(&work))
		return;

	const bool haveScratch = (scratch.HasPixels() && scratch.Width() == image.width
	                             && scratch.Height() == image.height && scratch.Depth() == 32)
	    || scratch.Allocate(image.width, image.height, 32) == 0;
	VD_PixelBuffer* scratchBuffer = haveScratch ? scratch.Buffer() : nullptr;
	if (scratchBuffer != nullptr)
		scratchBuffer->EnsureRowBytes();

	// Ambient occlusion.
	const float occlusion = fAmbientOcclusionRadius.CurValue() * s;
	if (occlusion >= kTiny && scratchBuffer != nullptr) {
		VD_PixelBuffer part, copy;
		if (Part(image, work, part) && Part(*scratchBuffer, work, copy)) {
			part.Blit(copy, 0, 0);
			copy.Blur(occlusion * H);
			part.CompositeDifference(copy, 0, 0, false);
			copy.BoxBlur(1);
			copy.InvertColors();
			copy.Desaturate();
			copy.AdjustContrast(0.1f);
			copy.CompositeMultiply(part, 0, 0, false);
		}
	}

	float blur = fBlur.CurValue() * s + DepthOfFieldBlur(*this, document);

	const int32_t opacity = std::clamp(Nearest(fAlpha.CurValue() * 255.0f), 0, 255);
	const float threshold = std::clamp(fThreshold.CurValue() * 255.0f, 0.0f, 255.0f);
	const float noise = std::clamp(fNoise.CurValue(), 0.0f, 255.0f);
	const float pixelation = std::clamp(fPixelation.CurValue(), 0.0f, 1024.0f);
	EffectValues fx;
	fx.shadow = fLayerShadow.CurValue();
	fx.shadowAngle = fShadowAngle.CurValue();
	fx.shadowOffset = fShadowOffset.CurValue() * toPixels;
	fx.shadowBlur = fShadowBlur.CurValue() * toPixels;
	fx.shadowExpansion = fShadowExpansion.CurValue() * toPixels;
	fx.shadowColor = fShadowColor.CurRGB();
	fx.shading = fLayerShading.CurValue();
	fx.outline = fLayerOutline.CurValue();
	fx.outlineWidth = fOutlineWidth.CurValue() * toPixels;
	fx.outlineColor = fOutlineColor.CurRGB();
	fx.perspective = fPerspectiveShadow.CurValue();

	const int32_t look = StyledLayerLook(*this, settings);
	if (look == RS_LAYER_HEAVY_OUTLINE) {
		fx.outline = true;
		fx.outlineColor = VD_ColorOps::Black;
		fx.outlineWidth = kStyleOutlineWidth * H;
	} else if (look == RS_LAYER_CUTOUT) {
		fx.shadow = true;
		fx.shadowAngle = kStyleShadowAngle;
		fx.shadowOffset = kStyleShadowOffset * H;
		fx.shadowBlur = kStyleShadowBlur * H;
		fx.shadowExpansion = kStyleShadowExpansion * H;
		fx.shadowColor = rgb_color {0, 0, 0, 128};
		fx.outline = true;
		fx.outlineWidth = kStyleOutlineWidth * H;
		const int32_t fill = settings.renderStyle->fFillStyle;
		const rgb_color back = document != nullptr ? document->fBackCol : VD_ColorOps::White;
		if (fill == RS_FILL_BACKGROUND) {
			fx.outlineColor = back;
		} else if (fill == RS_FILL_BACKGROUND_SHOWTHROUGH) {
			fx.outlineColor = back;
			fx.outlineColor.a = 220;
		} else {
			hsv_color paper = VD_ColorOps::Rgb2Hsv(rgb_color {237, 237, 225, 255});
			paper.v = uint8_t(std::clamp(int32_t(paper.v) + fRandomNumber % 48 - 24, 0, 255));
			fx.outlineColor = VD_ColorOps::Hsv2Rgb(paper);
			fx.outlineColor.a = 255;
		}
	}

	// Threshold, after the layer's own blur.
	if (threshold > kTiny) {
		const float ownBlur = fBlur.CurValue() * s;
		if (ownBlur > kTiny) {
			const float sigma = ownBlur * H;
			work = Grow(work, BlurReach(sigma), image);
			VD_PixelBuffer part;
			if (Part(image, work, part))
				part.Blur(sigma);
			blur -= ownBlur;
		}
		VD_PixelBuffer part;
		if (Part(image, work, part))
			SoftThreshold(part, Nearest(threshold));
	}

	if (fLayerColorOn.CurValue()) {
		VD_PixelBuffer part;
		if (Part(image, work, part)) {
			const rgb_color color = fLayerColor.CurRGB();
			part.UnpremultiplyAlpha();
			part.FillOver(rgb_color {color.r, color.g, color.b, 255});
			if (color.a < 255)
				part.RemapAlpha(0, 255, color.a);
			part.PremultiplyAlpha();
		}
	}

	if (fHsvImage != nullptr && fHsvImage->HasPixels())
		ShiftHsv(image, *fHsvImage->Buffer());

	if (fx.shading && scratchBuffer != nullptr) {
		float angle = fShadingAngle.CurValue();
		const float rawOffset = fShadingOffset.CurValue() * s;
		float contraction = fShadingContraction.CurValue() * toPixels;
		const float shadingBlur = fShadingBlur.CurValue() * toPixels;
		if (rawOffset > -kTiny)
			angle += kPi;
		int32_t dx, dy;
		EffectOffset(angle, rawOffset * H, dx, dy);
		work = Grow(work, EffectReach(dx, dy, contraction, shadingBlur), image);
		VD_PixelBuffer part, shade;
		if (Part(image, work, part) && Part(*scratchBuffer, work, shade)) {
			Clear(shade);
			part.Blit(shade, dx, dy);
			if (rawOffset < -kTiny) {
				shade.InvertAlpha();
				contraction = -contraction;
			}
			if (std::fabs(contraction) >= 0.5f)
				MorphAlpha(shade, contraction);
			if (shadingBlur >= kTiny) {
				shade.GaussianBlurFloat(shadingBlur);
				if (fShadingThreshold.CurValue())
					shade.HardEdgeAlpha();
			}
			InvertedShadingAlpha(shade, fShadingColor.CurRGB());
			const float amplitude = fShadingNoiseAmp.CurValue() * toPixels;
			if (amplitude > kTiny && s > 0.0f)
				shade.NoiseDistort(
				    amplitude, fShadingNoiseScale.CurValue() / s, 0.0f, 0.1f, 0.0f, 32.0f);
			CompositeShading(shade, part);
		}
	}

	if (fx.outline) {
		const float width = fx.outlineWidth;
		VD_PixelBuffer part, edge;
		if (width < -0.1f) {
			// The erosion sees the clear pixels around the layer only inside its rectangle.
			const VD_Rect around = Grow(work, Nearest(std::fabs(width)) + 1, image);
			if (scratchBuffer != nullptr && Part(image, around, part)
			    && Part(*scratchBuffer, work, edge)) {
				part.Blit(edge, 0, 0);
				edge.ErodeAlpha(part, Nearest(std::fabs(width)));
			}
		} else if (scratchBuffer != nullptr) {
			if (width > 0.5f)
				work = Grow(work, Nearest(width) + 1, image);
			if (Part(image, work, part) && Part(*scratchBuffer, work, edge)) {
				Clear(edge);
				part.Blit(edge, 0, 0);
				if (width >= 0.5f)
					MorphAlpha(edge, -std::min(width, kMaxOutlineDilation));
				ColorizeAlpha(edge, fx.outlineColor);
				part.UnpremultiplyAlpha();
				part.CompositeOnto(edge, 0, 0, true);
				edge.Blit(part, 0, 0);
			}
		}
	}

	if (fx.shadow && scratchBuffer != nullptr) {
		int32_t dx, dy;
		EffectOffset(fx.shadowAngle, fx.shadowOffset, dx, dy);
		work = Grow(work, EffectReach(dx, dy, fx.shadowExpansion, fx.shadowBlur), image);
		VD_PixelBuffer part, shade;
		if (Part(image, work, part) && Part(*scratchBuffer, work, shade)) {
			Clear(shade);
			part.Blit(shade, dx, dy);
			if (std::fabs(fx.shadowExpansion) >= 0.5f)
				MorphAlpha(shade, -fx.shadowExpansion);
			if (fx.shadowBlur >= kTiny) {
				shade.GaussianBlurFloat(fx.shadowBlur);
				if (fShadowThreshold.CurValue())
					shade.HardEdgeAlpha();
			}
			ColorizeAlpha(shade, fx.shadowColor);
			const float amplitude = fShadowNoiseAmp.CurValue() * toPixels;
			if (amplitude > kTiny && s > 0.0f)
				shade.NoiseDistort(
				    amplitude, fShadowNoiseScale.CurValue() / s, 0.0f, 0.1f, 0.0f, 32.0f);
			if (fShadowClipToGroup && target.data != nullptr)
				target.MaskAlphaOnto(*scratchBuffer, (scratchBuffer->width - target.width) / 2,
				    (scratchBuffer->height - target.height) / 2);
			part.UnpremultiplyAlpha();
			part.CompositeOnto(shade, 0, 0, true);
			shade.Blit(part, 0, 0);
		}
	}

	if (blur > kTiny) {
		const float sigma = blur * H;
		work = Grow(work, BlurReach(sigma), image);
		VD_PixelBuffer part;
		if (Part(image, work, part))
			part.Blur(sigma);
	}

	if (fx.perspective)
		DrawPerspectiveShadow(*this, fPlacementMatrix, fDrawingPerspectiveShadow, document,
		    graphics, image, scratch, settings, H);

	if (!image.OpaqueBounds(&work))
		return;
	if (pixelation >= 1.5f && scratchBuffer != nullptr) {
		const int32_t n = Nearest(pixelation);
		const int32_t w2 = image.width / n, h2 = image.height / n;
		if (w2 > 1 && h2 > 1) {
			image.BlitScaled(*scratchBuffer, 0, 0, w2, h2, false);
			VD_PixelBuffer small;
			if (Part(*scratchBuffer, VD_Rect(0, 0, w2 - 1, h2 - 1), small))
				small.BlitScaled(image, 0, 0, image.width, image.height, false);
		}
	}
	if (noise > kTiny) {
		// Made here, not kept by the layer: its state is large and seeded afresh for each use.
		MersenneTwister random;
		random.Seed(static_cast<uint32_t>(fRandomNumber));
		image.AddNoise(Nearest(noise), &random);
	}

	// Pixelation can reach past the measured rectangle.
	if (!image.OpaqueBounds(&work))
		return;
	VD_PixelBuffer part;
	if (!Part(image, work, part))
		return;
	part.UnpremultiplyAlpha();
	const bool psdKeepsOpacity = fParent == nullptr && settings.psdWriter != nullptr;
	if (opacity < 255 && !psdKeepsOpacity)
		part.RemapAlpha(0, 255, opacity);
}

bool KovoLayer::BeginRender(KovoDoc* document, VD_Graphics& graphics, VD_PixelBuffer& target,
    VD_BaseImage& scratch, VD_BaseImage& offscreen, ExportSettings& settings)
{
	if (document != nullptr)
		UpdateToDocFrame(*document);
	if (settings.layerEffects && fMotionBlur.CurValue() && !fRenderingMotionBlur)
		_RenderMotionBlur(document, graphics, target, scratch, offscreen, settings);

	const float blur = fBlur.CurValue() + DepthOfFieldBlur(*this, document);
	bool shadow = fLayerShadow.CurValue();
	bool outline = fLayerOutline.CurValue();
	const int32_t look = StyledLayerLook(*this, settings);
	if (look == RS_LAYER_HEAVY_OUTLINE)
		outline = true;
	else if (look == RS_LAYER_CUTOUT)
		shadow = outline = true;

	if (!fHsvImagePath.IsEmpty()) {
		// Keeps the file reachable while the image loads.
		const std::shared_ptr<VD_FileRef> fileRef = fHsvImageRef;
		if (fHsvImage == nullptr)
			fHsvImage = std::make_unique<VD_CachedImage>();
		if (!fHsvImage->HasPixels()
		    && GetImageCache()->GetImage(fHsvImagePath.Buffer(), fHsvImage.get(), 0, nullptr, false)
		        != 0)
			fHsvImage->Free();
	}

	if (!settings.layerEffects)
		return false;

	bool clipsChildShadow = false;
	bool groupMasked = false;
	if (const auto* group = IsGroupType() ? dynamic_cast<const GroupLayer*>(this) : nullptr) {
		for (int32_t i = 0; i < group->CountLayers() && !clipsChildShadow; i++) {
			const KovoLayer* child = group->Layer(i);
			clipsChildShadow = child->fShadowClipToGroup && child->fLayerShadow.CurValue();
		}
		groupMasked = (LayerType() == LT_GROUP || LayerType() == LT_BONE)
		    && group->GetGroupMask() != GROUP_MASK_NONE;
	}
	const auto* const mesh
	    = LayerType() == LT_VECTOR ? dynamic_cast<const MeshLayer*>(this) : nullptr;
	const bool vector3D = mesh != nullptr && mesh->f3DMode != VECTOR3D_NONE;
	const bool needed = blur >= kTiny
	    || std::clamp(fAlpha.CurValue() * 255.0f, 0.0f, 255.0f) < 254.5f
	    || fAmbientOcclusionRadius.CurValue() >= kTiny || fThreshold.CurValue() * 255.0f > kTiny
	    || fNoise.CurValue() > 0.5f || fPixelation.CurValue() >= 1.5f || shadow
	    || fLayerShading.CurValue() || fPerspectiveShadow.CurValue() || outline
	    || fLayerColorOn.CurValue() || (fHsvImage != nullptr && fHsvImage->HasPixels()) || fBlendingMode != BM_NORMAL
	    || LayerType() == LT_3D || settings.psdWriter != nullptr || groupMasked || clipsChildShadow
	    || vector3D;
	if (!needed)
		return false;

	if (!offscreen.HasPixels() || offscreen.Depth() != 32) {
		if (offscreen.Allocate(graphics.Width(), graphics.Height(), 32) != 0)
			return false;
	}
	Clear(*offscreen.Buffer());
	return true;
}

void KovoLayer::DrawOverlay(KovoDoc* /*document*/, VD_Graphics& /*graphics*/,
    VD_PixelBuffer& /*buffer*/, int32_t& /*mode*/, KovoLayer* /*currentLayer*/,
    int32_t& /*viewState*/, const ExportSettings* /*settings*/)
{
}
