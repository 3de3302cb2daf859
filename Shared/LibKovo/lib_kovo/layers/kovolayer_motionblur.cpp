// Motion blur: the layer drawn at other times than the current frame, straight onto the render
// target. Sub-frame mode averages samples between the previous frame and this one (16-bit sums
// of at most 256 samples); trail mode lays fading images of earlier frames under the layer.

#include "lib_kovo/layers/kovolayer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>

#include "lib_kovo/render/exportsettings.h"
#include "lib_kovo/document/kovodoc.h"
#include "vd_base/drawing/vd_blendtables.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/drawing/xgraphics.h"
#include "vd_base/foundation/vd_matrix.h"

namespace {

// 16-bit sums of 8-bit samples stay exact up to this many samples.
constexpr int32_t kMaxSamples = 256;
// Counts read from the channels are held to this magnitude, so that products and frame
// arithmetic stay well inside 64 bits whatever a document stores.
constexpr float kMaxCount = 1.0e9f;

// Rounded half away from zero; a damaged value (not a number, huge) cannot overflow.
int32_t KovolayerMotionblurNearest(float value)
{
	if (std::isnan(value))
		return 0;
	return static_cast<int32_t>(std::lround(std::clamp(value, -kMaxCount, kMaxCount)));
}

// Per-pixel sums of red, green, blue and alpha, premultiplied.
struct Accumulator {
	int32_t width = 0;
	int32_t height = 0;
	std::unique_ptr<uint16_t[]> sums;

	bool Allocate(int32_t w, int32_t h)
	{
		width = std::max(w, 0);
		height = std::max(h, 0);
		sums.reset(new (std::nothrow) uint16_t[size_t(width) * size_t(height) * 4]());
		return sums != nullptr;
	}

	void Add(VD_PixelBuffer& sample, bool straight)
	{
		sample.EnsureRowBytes();
		const int32_t w = std::min(width, sample.width);
		const int32_t h = std::min(height, sample.height);
		for (int32_t y = 0; y < h; y++) {
			const auto* row = reinterpret_cast<const uint32_t*>(
			    sample.data + static_cast<ptrdiff_t>(y) * sample.rowBytes);
			uint16_t* sum = sums.get() + size_t(y) * size_t(width) * 4;
			for (int32_t x = 0; x < w; x++, sum += 4) {
				const uint32_t p = row[x];
				const uint32_t a = p >> 24;
				uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
				if (straight) {
					r = gMultiplyTable[a * 256 + r];
					g = gMultiplyTable[a * 256 + g];
					b = gMultiplyTable[a * 256 + b];
				}
				sum[0] = uint16_t(sum[0] + r);
				sum[1] = uint16_t(sum[1] + g);
				sum[2] = uint16_t(sum[2] + b);
				sum[3] = uint16_t(sum[3] + a);
			}
		}
	}

	// The average of count samples into the image, premultiplied.
	void Average(VD_PixelBuffer& image, int32_t count) const
	{
		image.EnsureRowBytes();
		const float n = static_cast<float>(count);
		const auto average = [n](uint16_t sum) {
			return uint32_t(std::clamp(KovolayerMotionblurNearest(static_cast<float>(sum) / n), 0, 255));
		};
		for (int32_t y = 0; y < image.height; y++) {
			auto* row = reinterpret_cast<uint32_t*>(
			    image.data + static_cast<ptrdiff_t>(y) * image.rowBytes);
			for (int32_t x = 0; x < image.width; x++) {
				if (x >= width || y >= height) {
					row[x] = 0;
					continue;
				}
				const uint16_t* sum = sums.get() + (size_t(y) * size_t(width) + size_t(x)) * 4;
				row[x] = (average(sum[3]) << 24) | (average(sum[0]) << 16) | (average(sum[1]) << 8)
				    | average(sum[2]);
			}
		}
	}
};

// A finished sample (straight alpha) composited onto the target in the layer's blend mode.
void CompositeSample(
    VD_PixelBuffer& sample, VD_PixelBuffer& target, int32_t blendMode, int32_t padding)
{
	const bool padded = target.width < sample.width || target.height < sample.height;
	const int32_t offset = padded ? -padding : 0;
	sample.CompositeBlendMode(blendMode, target, offset, offset, true);
}

// Brings the document through every frame from first to last in turn.
void StepThrough(KovoDoc& document, int32_t first, int32_t last, bool muted)
{
	for (int32_t frame = first; frame <= last; frame++)
		document.Refresh(frame, false, muted);
}

} // namespace

bool KovoLayer::_DrawMotionBlurSample(KovoDoc* document, VD_Graphics& graphics,
    VD_Graphics& renderer, VD_PixelBuffer& target, VD_BaseImage& scratch, VD_BaseImage& offscreen,
    ExportSettings& settings, int32_t frame)
{
	const bool effects = BeginRender(document, graphics, target, scratch, offscreen, settings);
	if (!effects && !offscreen.HasPixels()) {
		if (offscreen.Allocate(graphics.Width(), graphics.Height(), 32) != 0)
			return false;
	}
	if (!offscreen.HasPixels() || renderer.AttachBuffer(offscreen.Buffer()) != 0)
		return effects;
	offscreen.Buffer()->Fill(rgb_color {0, 0, 0, 0});

	renderer.BeginDraw();
	// A camera-immune layer gets its ancestors without the camera, once.
	if (fImmuneToCamera) {
		ApplyParentTransforms(frame, renderer);
	} else {
		VD_Matrix ancestors;
		GetParentTransform(frame, ancestors, document);
		renderer.ApplyMatrix(ancestors);
	}
	renderer.ApplyMatrix(fPlacementMatrix);

	VD_Graphics* const second = settings.auxRenderer;
	settings.auxRenderer = nullptr;
	const int32_t passes = CountDrawPasses();
	for (int32_t pass = 0; pass < passes; pass++)
		DrawPass(document, renderer, *offscreen.Buffer(), scratch, pass, settings);
	settings.auxRenderer = second;
	renderer.EndDraw();

	if (effects) {
		VD_PsdWriter* const psd = settings.psdWriter;
		settings.psdWriter = nullptr;
		FinishRender(document, renderer, target, offscreen, scratch, settings);
		settings.psdWriter = psd;
	}
	return effects;
}

void KovoLayer::_RenderMotionBlur(KovoDoc* document, VD_Graphics& graphics, VD_PixelBuffer& target,
    VD_BaseImage& scratch, VD_BaseImage& offscreen, ExportSettings& settings)
{
	// Every sample brings the whole document to another frame.
	if (document == nullptr)
		return;
	fRenderingMotionBlur = true;
	VD_Raster3D* const auxiliary = settings.raster;
	settings.raster = nullptr;

	XGraphics renderer;
	renderer.SetViewMode(VD_Graphics::VIEW_MODE_VECTOR);
	renderer.SetViewZoom(graphics.ViewZoom());
	renderer.SetSmoothing(settings.antialiasing);
	renderer.SetBezierTolerance(settings.useDrawMode ? 5.0f : 2.0f);
	renderer.SetHighQuality(settings.antialiasing && !settings.useDrawMode);

	int32_t frames = KovolayerMotionblurNearest(fMotionBlurFrames.CurValue());
	const int32_t skip = KovolayerMotionblurNearest(fMotionBlurSkip.CurValue());
	const int32_t radius
	    = KovolayerMotionblurNearest(fMotionBlurRadius.CurValue() * static_cast<float>(document->Height()));
	const float percentage = fMotionBlurFramePercentage.CurValue();
	const int32_t c = fCurFrame;
	const int32_t D = document->CurFrame();
	const bool muted = document->RenderMutedChannels();
	const bool simulated = UsesBoneDynamics();

	if (fMotionBlurSubframes.CurValue()) {
		Accumulator sums;
		const int64_t extended = std::max(0, KovolayerMotionblurNearest(fMotionBlurExtendedFrames.CurValue()));
		const int64_t t = extended + 1;
		// More frames than samples leave no sample per frame: nothing is drawn then.
		if (frames > 0 && t * frames > kMaxSamples)
			frames = static_cast<int32_t>(kMaxSamples / t);
		int32_t samples = 0;
		if (frames > 0 && sums.Allocate(graphics.Width(), graphics.Height())) {
			for (int32_t f = D - static_cast<int32_t>(extended); f <= D; f++) {
				if (simulated && t > 1)
					StepThrough(*document, 0, f - 2, muted);
				document->Refresh(f - 1, false, muted);
				StoreChannelSnapshot(true);
				document->Refresh(f, false, muted);
				if (!simulated)
					SetCurFrame(f, false, muted);
				StoreChannelSnapshot(false);
				const float u = t < 2 ? 1.0f - percentage : 0.0f;
				for (int32_t w = 1; w <= frames; w++) {
					BlendChannelSnapshots(u + (1.0f - u) * static_cast<float>(w) / frames);
					const bool effects = _DrawMotionBlurSample(
					    document, graphics, renderer, target, scratch, offscreen, settings, f);
					if (offscreen.HasPixels())
						sums.Add(*offscreen.Buffer(), effects);
					samples++;
				}
			}
		}
		// No samples (no frames asked for) leave nothing to average.
		if (offscreen.HasPixels() && samples > 0) {
			VD_PixelBuffer& image = *offscreen.Buffer();
			sums.Average(image, samples);
			image.UnpremultiplyAlpha();
			CompositeSample(image, target, fBlendingMode, settings.bufferPadding);
		}
	} else {
		const float alphaStart = fMotionBlurAlphaStart.GetValue(c);
		const float alphaEnd = fMotionBlurAlphaEnd.GetValue(c);
		// Trail images fall on c - k n, c - k (n - 1), ... c - k; those before frame 1 are
		// skipped without a visit but keep their place on the opacity ramp.
		const int64_t first = static_cast<int64_t>(c) - static_cast<int64_t>(skip) * frames;
		if (simulated)
			StepThrough(*document, 0, static_cast<int32_t>(std::max<int64_t>(1, first) - 1), muted);
		int64_t index = 0;
		if (skip > 0 && first < 1)
			index = (1 - first + skip - 1) / skip;
		for (int64_t g = first + index * skip; skip > 0 && g < c; g += skip, index++) {
			if (simulated)
				StepThrough(*document, document->CurFrame() + 1, static_cast<int32_t>(g) - 1, muted);
			document->Refresh(static_cast<int32_t>(g), false, muted);
			const bool effects = _DrawMotionBlurSample(document, graphics, renderer, target,
			    scratch, offscreen, settings, static_cast<int32_t>(g));
			if (!offscreen.HasPixels())
				continue;
			VD_PixelBuffer& image = *offscreen.Buffer();
			if (!effects)
				image.UnpremultiplyAlpha();
			if (radius > 0)
				image.BoxBlur(radius);
			const float a = frames > 1 ? alphaEnd
			        + (alphaStart - alphaEnd) * static_cast<float>(index)
			            / static_cast<float>(frames - 1)
			                           : alphaStart;
			image.RemapAlpha(0, 255, std::clamp(KovolayerMotionblurNearest(a * 255.0f), 0, 255));
			CompositeSample(image, target, fBlendingMode, settings.bufferPadding);
		}
		document->Refresh(D, false, muted);
		if (!simulated)
			SetCurFrame(D, false, muted);
	}

	offscreen.Free();
	fRenderingMotionBlur = false;
	settings.raster = auxiliary;
}
