// The effects an image layer applies to a still picture it has just read: quarter turns,
// masking points, the toon filter, automatic levels, shadow correction, black and white and
// sepia, in that order. None of them writes a file. The toon filter also runs on every movie
// frame read while the effect is on.
#include "lib_kovo/image/imagelayer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lib_kovo/document/kovodoc.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_blendtables.h"
#include "vd_base/drawing/vd_blurkernel.h"
#include "vd_base/drawing/vd_colorops.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_palette.h"
#include "vd_base/drawing/vd_pixelbuffer.h"

namespace {

// The window of the toon filter's median: 11 x 11 pixels.
constexpr int32_t kToonMedianRadius = 5;
// Line values below the grey threshold are darkened to this share of 255.
constexpr uint8_t kGreyLineShade = 192;
// The sepia tint of a grey picture.
constexpr rgb_color kSepiaTint = {198, 156, 109, 255};

// The four directional 3 x 3 edge kernels, rows from top to bottom.
constexpr int32_t kEdgeKernels[4][9] = {
    {-1, -2, -1, 0, 0, 0, 1, 2, 1},
    {1, 2, 1, 0, 0, 0, -1, -2, -1},
    {-1, 0, 1, -2, 0, 2, -1, 0, 1},
    {1, 0, -1, 2, 0, -2, 1, 0, -1},
};

void EdgeKernel(int32_t index, VD_BlurKernel& kernel)
{
	kernel.radius = 1;
	kernel.weightSum = 1;
	for (int32_t i = 0; i < 9; i++)
		kernel.At(i % 3, i / 3) = kEdgeKernels[index][i];
}

uint32_t* Row(VD_BaseImage& image, int32_t y)
{
	return reinterpret_cast<uint32_t*>(image.RowAddress(y));
}

// As many bytes per row as the narrower image holds, as many rows as the lower one has.
void CopyRows(VD_BaseImage& from, VD_BaseImage& to)
{
	if (!from.HasPixels() || !to.HasPixels())
		return;
	const int32_t rows = std::min(from.Height(), to.Height());
	const size_t bytes = size_t(std::min(from.Width() * from.BytesPerPixel(),
	    to.Width() * to.BytesPerPixel()));
	for (int32_t y = 0; y < rows; y++)
		std::memcpy(to.RowAddress(y), from.RowAddress(y), bytes);
}

// A copy of image at its size and depth in copy; false when it cannot be allocated.
bool CopyImage(VD_BaseImage& image, VD_BaseImage& copy)
{
	if (copy.Allocate(image.Width(), image.Height(), image.Depth()) != 0)
		return false;
	CopyRows(image, copy);
	return true;
}

bool Is32(VD_BaseImage& image)
{
	return image.HasPixels() && image.Depth() == 32;
}

} // namespace

void ImageLayer::BuildToonRamp(int32_t low, int32_t high, uint8_t ramp[256])
{
	for (int32_t i = 0; i < 256; i++) {
		if (low == 0 && high == 0) {
			ramp[i] = 255;
		} else if (i < low) {
			ramp[i] = 0;
		} else if (i > high) {
			ramp[i] = 255;
		} else if (high == low) {
			ramp[i] = 0;
		} else {
			const float t = float(i - low) / float(high - low) * 255.0f;
			ramp[i] = uint8_t(std::clamp<long>(std::lround(t), 0, 255));
		}
	}
}

int32_t ImageLayer::ApplyToonEffect(VD_BaseImage& target)
{
	if (!Is32(target))
		return -3;
	if (fToonWork == nullptr)
		fToonWork = std::make_unique<VD_BaseImage>();
	if (fToonEdges == nullptr)
		fToonEdges = std::make_unique<VD_BaseImage>();
	if (fToonFiltered == nullptr)
		fToonFiltered = std::make_unique<VD_BaseImage>();
	VD_BaseImage& work = *fToonWork;
	const int32_t allocated = work.Allocate(target.Width(), target.Height(), target.Depth());
	if (allocated != 0)
		return allocated;

	uint8_t ramp[256];
	BuildToonRamp(fToon.minEdge, fToon.maxEdge, ramp);

	if (!fToonPreview || !fToonFiltered->HasPixels()) {
		target.Buffer()->MedianFilter(*work.Buffer(), kToonMedianRadius);
		if (fToonPreview)
			(void)CopyImage(work, *fToonFiltered);
	}
	if (!fToonPreview || !fToonEdges->HasPixels()) {
		auto kernel = std::make_unique<VD_BlurKernel>();
		EdgeKernel(0, *kernel);
		work.Buffer()->Convolve(*target.Buffer(), *kernel, true, false);
		for (int32_t k = 1; k < 4; k++) {
			*kernel = VD_BlurKernel();
			EdgeKernel(k, *kernel);
			work.Buffer()->ConvolveAddOnto(*target.Buffer(), *kernel);
		}
		if (fToonPreview)
			(void)CopyImage(target, *fToonEdges);
	}
	if (fToonPreview) {
		CopyRows(*fToonFiltered, work);
		CopyRows(*fToonEdges, target);
	}

	if (fToon.quantize > 0) {
		VD_Palette palette;
		(void)palette.BuildFromImage(*work.Buffer(), fToon.quantize + 1);
		VD_BaseImage indexed;
		if (indexed.Allocate(work.Width(), work.Height(), 8) == 0) {
			work.Buffer()->ConvertToIndexed(*indexed.Buffer(), false, &palette, -1);
			for (int32_t y = 0; y < work.Height(); y++) {
				uint32_t* row = Row(work, y);
				const uint8_t* index = indexed.RowAddress(y);
				for (int32_t x = 0; x < work.Width(); x++)
					row[x] = palette.ColorAt(index[x]);
			}
		}
	}

	const int32_t width = std::min(work.Width(), target.Width());
	const int32_t height = std::min(work.Height(), target.Height());
	for (int32_t y = 0; y < height; y++) {
		uint32_t* s = Row(target, y);
		uint32_t* w = Row(work, y);
		for (int32_t x = 0; x < width; x++) {
			const int32_t sb = int32_t(s[x] & 0xFF);
			const int32_t sg = int32_t((s[x] >> 8) & 0xFF);
			const int32_t sr = int32_t((s[x] >> 16) & 0xFF);
			const int32_t e = std::clamp((25500 - 40 * sr - 40 * sg - 20 * sb) / 100, 0, 255);
			const int32_t wr = int32_t((w[x] >> 16) & 0xFF);
			uint32_t v = wr >= fToon.black ? ramp[e] : 0;
			if (wr < fToon.grey)
				v = gMultiplyTable[v * 256 + kGreyLineShade];
			s[x] = (s[x] & 0xFF000000) | (v << 16) | (v << 8) | v;

			const rgb_color colour = {uint8_t((w[x] >> 16) & 0xFF), uint8_t((w[x] >> 8) & 0xFF),
			    uint8_t(w[x] & 0xFF), uint8_t(w[x] >> 24)};
			hsv_color hsv = VD_ColorOps::Rgb2Hsv(colour);
			hsv.s = uint8_t(std::clamp(int32_t(hsv.s) + fToon.saturation, 0, 255));
			hsv.v = uint8_t(std::clamp(int32_t(hsv.v) + fToon.lightness, 0, 255));
			const rgb_color shifted = VD_ColorOps::Hsv2Rgb(hsv);
			w[x] = (w[x] & 0xFF000000) | (uint32_t(shifted.r) << 16) | (uint32_t(shifted.g) << 8)
			    | uint32_t(shifted.b);
		}
	}
	work.Buffer()->CompositeMultiply(*target.Buffer(), 0, 0, false);
	return 0;
}

void ImageLayer::RotateQuarterTurn(bool clockwise)
{
	const std::lock_guard<std::recursive_mutex> hold(fLoadLock);
	if (fImage == nullptr || !fImage->HasPixels())
		return;
	_TurnQuarter(*fImage, clockwise, fDocument);
}

void ImageLayer::_TurnQuarter(VD_BaseImage& picture, bool clockwise, KovoDoc* document)
{
	if (!Is32(picture))
		return;
	const int32_t w = picture.Width();
	const int32_t h = picture.Height();
	VD_BaseImage turned;
	if (turned.Allocate(h, w, picture.Depth()) != 0)
		return;
	for (int32_t r = 0; r < w; r++) {
		uint32_t* out = Row(turned, r);
		for (int32_t c = 0; c < h; c++) {
			const int32_t row = clockwise ? h - 1 - c : c;
			const int32_t column = clockwise ? r : w - 1 - r;
			out[c] = Row(picture, row)[column];
		}
	}
	// A fresh allocation also drops the picture's share of a cached decoded image.
	picture.Free();
	if (picture.Allocate(h, w, turned.Depth()) != 0)
		return;
	CopyRows(turned, picture);
	_SizeFromTurnedPicture(picture, document);
	_PictureChanged();
}

void ImageLayer::_SizeFromTurnedPicture(VD_BaseImage& picture, KovoDoc* document)
{
	if (document != nullptr && document->Height() > 0 && picture.Height() > 0) {
		fHeight = 2.0f * float(picture.Height()) / float(document->Height());
		fWidth = float(picture.Width()) * fHeight / float(picture.Height());
	} else {
		// No document, no size: the next load with one sizes the layer from the pixels.
		fWidth = -1.0f;
		fHeight = -1.0f;
	}
}

void ImageLayer::_ApplyEffects(VD_BaseImage& target, KovoDoc* document)
{
	if (!Is32(target))
		return;
	if (document == nullptr)
		document = fDocument;

	const char* text = nullptr;
	int32_t turns = 0;
	if (fMetadata.FindString("fkImageOrientation", text) && text != nullptr
	    && std::sscanf(text, "%d", &turns) == 1 && turns != 0 && turns != INT_MIN) {
		// Four turns give the picture back, though the size is still set from the pixels.
		const int32_t count = turns == INT_MIN ? 0 : std::abs(turns) % 4;
		for (int32_t i = 0; i < count; i++)
			_TurnQuarter(target, turns > 0, document);
		if (count == 0)
			_SizeFromTurnedPicture(target, document);
	}

	_ApplyMaskingPoints(target);

	if (fToonEffect)
		(void)ApplyToonEffect(target);

	if (fMetadata.GetBool("ImgEffect_EQ"))
		target.Buffer()->AutoLevels();

	float shadows = 0.0f;
	if (fMetadata.FindString("ImgEffect_ShadowCorrection", text) && text != nullptr
	    && std::sscanf(text, "%f", &shadows) == 1 && shadows > 1.0f)
		target.Buffer()->ShadowCorrection(shadows);

	if (fMetadata.GetBool("ImgEffect_BW"))
		target.Buffer()->Desaturate();

	if (fMetadata.GetBool("ImgEffect_Sepia")) {
		target.Buffer()->Desaturate();
		target.Buffer()->TintColor(kSepiaTint);
	}
}

void ImageLayer::_ApplyMaskingPoints(VD_BaseImage& target)
{
	for (const MaskingPoint& point : fMaskingPoints)
		_MaskingFill(target, point);
}

void ImageLayer::_MaskingFill(VD_BaseImage& target, const MaskingPoint& point)
{
	if (!Is32(target))
		return;
	const VD_Vector2 pixel = _LayerToPixels(target, point.seed);
	VD_Graphics graphics;
	if (graphics.AttachBuffer(target.Buffer()) != 0)
		return;
	(void)graphics.MaskingFill(int32_t(std::lround(pixel.x)), int32_t(std::lround(pixel.y)),
	    point.tolerance, point.reverse);
}
