#include "dialogs/trace/tracepreprocessor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "mainlayer/tracesettings.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_blurkernel.h"
#include "vd_base/drawing/vd_palette.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/rgb_color.h"

namespace {

// Pixels this transparent count as white paper.
constexpr uint32_t kTracePrepClearAlpha = 12;
constexpr int32_t kTracePrepPhotoMedian = 5;
constexpr float kTracePrepEnlarged = 1.001f;

uint32_t* TracePrepRow(VD_PixelBuffer& buffer, int32_t y)
{
	return reinterpret_cast<uint32_t*>(buffer.data + size_t(y) * size_t(buffer.rowBytes));
}

const uint32_t* TracePrepRow(const VD_PixelBuffer& buffer, int32_t y)
{
	return reinterpret_cast<const uint32_t*>(buffer.data + size_t(y) * size_t(buffer.rowBytes));
}

// Half away from zero, as the dialog's numbers are rounded.
int32_t TracePrepRound(float value)
{
	return int32_t(std::lround(value));
}

void TracePrepKernel(VD_BlurKernel& kernel, const int32_t (&rows)[3][3])
{
	kernel.radius = 1;
	kernel.weightSum = 1;
	for (int32_t row = 0; row < 3; row++) {
		for (int32_t column = 0; column < 3; column++)
			kernel.At(column, row) = rows[row][column];
	}
}

// The 3 x 3 filter of source added onto dest's colour, each sample's colour weighted by its
// alpha; negative sums add nothing, and the sums stop at 255.
void TracePrepConvolveWeighted(
    const VD_PixelBuffer& source, VD_PixelBuffer& dest, const int32_t (&rows)[3][3])
{
	const int32_t width = std::min(source.width, dest.width);
	const int32_t height = std::min(source.height, dest.height);
	for (int32_t y = 0; y < height; y++) {
		uint32_t* out = TracePrepRow(dest, y);
		for (int32_t x = 0; x < width; x++) {
			int32_t sums[3] = {0, 0, 0};
			for (int32_t dy = -1; dy <= 1; dy++) {
				const int32_t sy = std::clamp(y + dy, 0, source.height - 1);
				const uint32_t* in = TracePrepRow(source, sy);
				for (int32_t dx = -1; dx <= 1; dx++) {
					const int32_t weight = rows[dy + 1][dx + 1];
					if (weight == 0)
						continue;
					const uint32_t p = in[std::clamp(x + dx, 0, source.width - 1)];
					const int32_t alpha = int32_t(p >> 24);
					for (int32_t c = 0; c < 3; c++)
						sums[c] += weight * (int32_t((p >> (8 * c)) & 0xFF) * alpha / 255);
				}
			}
			uint32_t p = out[x] & 0xFF000000u;
			for (int32_t c = 0; c < 3; c++) {
				const int32_t was = int32_t((out[x] >> (8 * c)) & 0xFF);
				p |= uint32_t(std::clamp(was + std::max(sums[c], 0), 0, 255)) << (8 * c);
			}
			out[x] = p;
		}
	}
}

void TracePrepCopyRows(const VD_PixelBuffer& from, VD_PixelBuffer& to)
{
	const int32_t height = std::min(from.height, to.height);
	const size_t bytes = size_t(std::min(from.width, to.width)) * 4;
	for (int32_t y = 0; y < height; y++)
		std::memcpy(TracePrepRow(to, y), TracePrepRow(from, y), bytes);
}

} // namespace

TracePreprocessor::TracePreprocessor()
    : fSource(std::make_unique<VD_BaseImage>())
    , fWork(std::make_unique<VD_BaseImage>())
    , fIndices(std::make_unique<VD_BaseImage>())
    , fPalette(std::make_unique<VD_Palette>())
{
}

TracePreprocessor::~TracePreprocessor() = default;

void TracePreprocessor::PreviewSize(
    int32_t width, int32_t height, int32_t& outWidth, int32_t& outHeight)
{
	outWidth = width;
	outHeight = height;
	if (width <= kPreviewSize && height <= kPreviewSize)
		return;
	if (width >= height) {
		outWidth = kPreviewSize;
		outHeight = std::max(1, TracePrepRound(float(height) * float(kPreviewSize) / float(width)));
	} else {
		outHeight = kPreviewSize;
		outWidth = std::max(1, TracePrepRound(float(width) * float(kPreviewSize) / float(height)));
	}
}

int32_t TracePreprocessor::ColorCountFor(int32_t threshold)
{
	return TracePrepRound(float(threshold) / 40.0f + 2.0f) + 2;
}

int32_t TracePreprocessor::AlphaBorderFor(int32_t threshold, int32_t width)
{
	return TracePrepRound(float(threshold) / 255.0f * float(width / 10));
}

bool TracePreprocessor::SetSource(const VD_PixelBuffer& picture)
{
	if (picture.data == nullptr || picture.depth != 32 || picture.width <= 0 || picture.height <= 0)
		return false;
	int32_t width = 0;
	int32_t height = 0;
	PreviewSize(picture.width, picture.height, width, height);
	if (fSource->Allocate(width, height, 32) != 0 || fWork->Allocate(width, height, 32) != 0
	    || fIndices->Allocate(width, height, 8) != 0)
		return false;
	VD_PixelBuffer& source = *fSource->Buffer();
	if (width != picture.width || height != picture.height) {
		// A view of the same pixels: scaling reads them only.
		VD_PixelBuffer view = picture;
		view.hiRes = nullptr;
		view.BlitScaled(source, 0, 0, width, height, true);
	} else
		TracePrepCopyRows(picture, source);
	TracePrepCopyRows(source, *fWork->Buffer());
	fScale = 1.0f;
	fOffsetX = 0;
	fOffsetY = 0;
	return true;
}

void TracePreprocessor::Run(const TraceSettings& settings)
{
	VD_PixelBuffer& source = *fSource->Buffer();
	if (source.data == nullptr)
		return;
	const bool enlarged = fScale > kTracePrepEnlarged;
	const int32_t width = enlarged ? TracePrepRound(float(source.width) * fScale) : source.width;
	const int32_t height = enlarged ? TracePrepRound(float(source.height) * fScale) : source.height;
	VD_PixelBuffer* work = fWork->Buffer();
	if (work->data == nullptr || work->width != width || work->height != height) {
		if (fWork->Allocate(width, height, 32) != 0)
			return;
		work = fWork->Buffer();
	}
	fOffsetX = 0;
	fOffsetY = 0;
	if (enlarged) {
		work->Fill(rgb_color {0, 0, 0, 0});
		fOffsetX = TracePrepRound(float(width - source.width) / 2.0f);
		fOffsetY = TracePrepRound(float(height - source.height) / 2.0f);
		source.Blit(*work, fOffsetX, fOffsetY);
	}
	const int32_t threshold = std::clamp(settings.threshold, 0, 255);
	if (settings.mode == TraceSettings::kPhotoEdges) {
		_PhotoEdges(threshold);
		return;
	}
	const int32_t detail = std::clamp(settings.detailReduction, 0, 8);
	if (detail < 1 || settings.mode == TraceSettings::kAlpha)
		source.Blit(*work, fOffsetX, fOffsetY);
	else
		source.MedianFilter(*work, detail);
	switch (settings.mode) {
	case TraceSettings::kColor:
		_Colors(threshold);
		return;
	case TraceSettings::kAlpha:
		_Alpha(threshold);
		return;
	default:
		_BlackAndWhite(threshold, std::clamp(settings.fattenLines, 0, 4));
		return;
	}
}

void TracePreprocessor::_PhotoEdges(int32_t threshold)
{
	uint8_t table[256];
	const int32_t edge = threshold == 0 ? 0 : threshold + 4;
	for (int32_t i = 0; i < 256; i++) {
		if (threshold == 0 || i > edge)
			table[i] = 255;
		else if (i < threshold)
			table[i] = 0;
		else
			table[i] = uint8_t(std::clamp(
			    TracePrepRound(float(i - threshold) / float(edge - threshold) * 255.0f), 0, 255));
	}
	VD_PixelBuffer& source = *fSource->Buffer();
	VD_BaseImage smoothed;
	if (smoothed.Allocate(source.width, source.height, 32) != 0)
		return;
	source.MedianFilter(*smoothed.Buffer(), kTracePrepPhotoMedian);
	VD_PixelBuffer& work = *fWork->Buffer();
	static constexpr int32_t kDown[3][3] = {{-1, -2, -1}, {0, 0, 0}, {1, 2, 1}};
	static constexpr int32_t kUp[3][3] = {{1, 2, 1}, {0, 0, 0}, {-1, -2, -1}};
	static constexpr int32_t kRight[3][3] = {{-1, 0, 1}, {-2, 0, 2}, {-1, 0, 1}};
	static constexpr int32_t kLeft[3][3] = {{1, 0, -1}, {2, 0, -2}, {1, 0, -1}};
	VD_BlurKernel kernel;
	TracePrepKernel(kernel, kDown);
	smoothed.Buffer()->Convolve(work, kernel, true, false);
	for (const auto* rows : {&kUp, &kRight, &kLeft})
		TracePrepConvolveWeighted(*smoothed.Buffer(), work, *rows);
	for (int32_t y = 0; y < work.height; y++) {
		uint32_t* row = TracePrepRow(work, y);
		for (int32_t x = 0; x < work.width; x++) {
			const uint32_t p = row[x];
			const int32_t v
			    = std::clamp((25500 - 40 * int32_t((p >> 16) & 0xFF) - 40 * int32_t((p >> 8) & 0xFF)
			                     - 20 * int32_t(p & 0xFF))
			            / 100,
			        0, 255);
			row[x] = (p & 0xFF000000u) | (table[v] > 127 ? 0x00FFFFFFu : 0u);
		}
	}
}

void TracePreprocessor::_Colors(int32_t threshold)
{
	VD_PixelBuffer& work = *fWork->Buffer();
	const int32_t wanted = TracePrepRound(float(threshold) / 40.0f + 2.0f);
	(void)fPalette->BuildFromImage(work, wanted);
	fColorCount = fPalette->Count();
	VD_PixelBuffer& indices = *fIndices->Buffer();
	if (indices.width != work.width || indices.height != work.height) {
		if (fIndices->Allocate(work.width, work.height, 8) != 0)
			return;
	}
	work.ConvertToIndexed(*fIndices->Buffer(), false, fPalette.get(), -1);
	const VD_PixelBuffer& source = *fSource->Buffer();
	for (int32_t y = 0; y < work.height; y++) {
		uint32_t* row = TracePrepRow(work, y);
		const uint8_t* index
		    = fIndices->Buffer()->data + size_t(y) * size_t(fIndices->Buffer()->rowBytes);
		const uint32_t* alpha = y < source.height ? TracePrepRow(source, y) : nullptr;
		for (int32_t x = 0; x < work.width; x++) {
			const uint32_t a
			    = alpha != nullptr && x < source.width ? alpha[x] & 0xFF000000u : 0xFF000000u;
			row[x] = (fPalette->ColorAt(index[x]) & 0x00FFFFFFu) | a;
		}
	}
}

void TracePreprocessor::_Alpha(int32_t threshold)
{
	VD_PixelBuffer& work = *fWork->Buffer();
	VD_PixelBuffer& source = *fSource->Buffer();
	const int32_t grow = TracePrepRound(
	    float(threshold) / 255.0f * float((source.width + source.height) / 2 / 10));
	if (grow > 0) {
		if (fScale > kTracePrepEnlarged) {
			VD_BaseImage copy;
			if (copy.Allocate(work.width, work.height, 32) == 0) {
				TracePrepCopyRows(work, *copy.Buffer());
				copy.Buffer()->DilateAlpha(work, grow);
			}
		} else {
			source.DilateAlpha(work, grow);
		}
	}
	for (int32_t y = 0; y < work.height; y++) {
		uint32_t* row = TracePrepRow(work, y);
		for (int32_t x = 0; x < work.width; x++) {
			const uint32_t a = row[x] >> 24;
			row[x] = 0xFF000000u | (a << 16) | (a << 8) | a;
		}
	}
	work.Threshold(1);
	if (grow > 4) {
		work.BoxBlur(grow / 2);
		work.Threshold(128);
	}
	work.InvertColors();
}

void TracePreprocessor::_BlackAndWhite(int32_t threshold, int32_t fatten)
{
	VD_PixelBuffer& work = *fWork->Buffer();
	for (int32_t y = 0; y < work.height; y++) {
		uint32_t* row = TracePrepRow(work, y);
		for (int32_t x = 0; x < work.width; x++) {
			if ((row[x] >> 24) < kTracePrepClearAlpha)
				row[x] = 0xFFFFFFFFu;
		}
	}
	work.Threshold(threshold);
	if (fatten == 0)
		return;
	// Each red takes the darkest blue around it; blue stays as it was until the end.
	for (int32_t y = 0; y < work.height; y++) {
		uint32_t* row = TracePrepRow(work, y);
		for (int32_t x = 0; x < work.width; x++) {
			uint32_t darkest = 255;
			for (int32_t sy = std::max(0, y - fatten); sy <= std::min(work.height - 1, y + fatten);
			     sy++) {
				const uint32_t* near = TracePrepRow(work, sy);
				for (int32_t sx = std::max(0, x - fatten);
				     sx <= std::min(work.width - 1, x + fatten); sx++)
					darkest = std::min(darkest, near[sx] & 0xFFu);
			}
			row[x] = (row[x] & 0xFF00FFFFu) | (darkest << 16);
		}
	}
	for (int32_t y = 0; y < work.height; y++) {
		uint32_t* row = TracePrepRow(work, y);
		for (int32_t x = 0; x < work.width; x++) {
			const uint32_t red = (row[x] >> 16) & 0xFFu;
			row[x] = (row[x] & 0xFF000000u) | (red << 16) | (red << 8) | red;
		}
	}
}
