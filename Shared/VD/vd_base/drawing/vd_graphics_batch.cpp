// Shape batches: plain software fills kept as their edges in target pixels and painted later in
// horizontal bands, each band by a renderer of its own. A fill touches a pixel only through the
// rows its edges reach and the rim lines drawn along them, and each pixel's result depends only
// on the writes to that pixel in order; so a band that replays every kept shape in order and
// writes only its own rows ends with exactly the pixels of painting each shape at once.

#include "vd_base/drawing/vd_graphics.h"

#include <algorithm>
#include <cmath>

#include "vd_base/drawing/vd_graphics_batch_p.h"
#include "vd_base/drawing/vd_graphics_p.h"

namespace {

// Rows of a band: the target's height cut into near-equal parts.
void BandRows(int32_t height, int32_t bands, int32_t band, int32_t& top, int32_t& bottom)
{
	top = int32_t(int64_t(height) * band / bands);
	bottom = int32_t(int64_t(height) * (band + 1) / bands) - 1;
}

// Less work than this many edges is painted on the calling thread: handing it out costs more.
constexpr size_t kEdgesWorthBands = 256;
// A stroke's outline is two sides of at least ten pieces each, its caps four arcs.
constexpr size_t kEdgesPerStroke = 32;

} // namespace

void VD_Graphics::SetBandRunner(BandRunner runner, int32_t bands)
{
	if (fBatch && fBatch->depth > 0)
		_PaintKept();
	if (!runner || bands < 1) {
		if (fBatch) {
			fBatch->runner = nullptr;
			fBatch->bands = 1;
		}
		return;
	}
	if (!fBatch)
		fBatch = std::make_unique<_ShapeBatch>();
	fBatch->runner = std::move(runner);
	fBatch->bands = bands;
}

void VD_Graphics::BeginShapeBatch()
{
	if (fBatch)
		fBatch->depth++;
}

void VD_Graphics::EndShapeBatch()
{
	if (!fBatch || fBatch->depth == 0)
		return;
	if (--fBatch->depth == 0)
		_PaintKept();
}

VD_Graphics::ShapeBatchPause::ShapeBatchPause(VD_Graphics& graphics, bool pause)
    : fGraphics(pause && graphics.fBatch ? &graphics : nullptr)
{
	if (fGraphics == nullptr)
		return;
	fGraphics->_PaintKept();
	fGraphics->fBatch->pauses++;
}

VD_Graphics::ShapeBatchPause::~ShapeBatchPause()
{
	if (fGraphics != nullptr)
		fGraphics->fBatch->pauses--;
}

bool VD_Graphics::_Keeping() const
{
	return fBatch && fBatch->runner && fBatch->depth > 0 && fBatch->pauses == 0 && !fHighQuality
	    && fMaskMode == kMaskColorFill && fTarget.data != nullptr && fTarget.bytesPerPixel == 4;
}

void VD_Graphics::_PaintKept()
{
	if (!fBatch)
		return;
	_ShapeBatch& batch = *fBatch;
	batch.open = false;
	if (batch.shapes.empty())
		return;
	const int32_t height = fTarget.height;
	const size_t work = batch.edges.size() / 2 + batch.strokes.size() * kEdgesPerStroke;
	const int32_t bands
	    = work < kEdgesWorthBands || height < 2 ? 1 : std::clamp(batch.bands, 1, height);
	while (int32_t(batch.painters.size()) < bands)
		batch.painters.push_back(std::make_unique<VD_Graphics>());
	VD_PixelBuffer target = fTarget;
	auto paint = [&](int32_t band) {
		VD_Graphics& painter = *batch.painters[size_t(band)];
		if (painter.AttachBuffer(&target) != 0)
			return;
		BandRows(height, bands, band, painter.fBandTop, painter.fBandBottom);
		for (const _KeptShape& shape : batch.shapes) {
			if (shape.bottom >= painter.fBandTop && shape.top <= painter.fBandBottom)
				painter._PaintKeptShape(batch, shape);
		}
	};
	if (bands == 1)
		paint(0);
	else
		batch.runner(bands, paint);
	batch.shapes.clear();
	batch.edges.clear();
	batch.strokes.clear();
}

void VD_Graphics::_SetKeptRows(_KeptShape& shape)
{
	// Its rows reach a row past its edges, its rim lines two; rim pixels beyond the clip are
	// pulled into it.
	const float top = float(shape.clip.top);
	const float bottom = float(shape.clip.bottom);
	shape.top = int32_t(std::clamp(std::floor(shape.minY) - 2.0f, top, bottom));
	shape.bottom = int32_t(std::clamp(std::floor(shape.maxY) + 2.0f, top, bottom));
}

bool VD_Graphics::_KeepStroke(
    const VD_Vector2 curve[4], float startWidth, float endWidth, float from, float to)
{
	// Rough edges and bounds tracking read and write the renderer's own state on the way.
	if (!_Keeping() || fRoughEdges || fBoundsTracking || fClipRect.top > fClipRect.bottom)
		return false;
	_ShapeBatch& batch = *fBatch;
	batch.open = false;
	_KeptShape shape {uint32_t(batch.edges.size()), 0, fColor, fColor32, fClipRect, fSmoothing,
	    curve[0].y, curve[0].y, 0, -1, int32_t(batch.strokes.size())};
	for (int i = 1; i < 4; i++) {
		shape.minY = std::min(shape.minY, curve[i].y);
		shape.maxY = std::max(shape.maxY, curve[i].y);
	}
	// The outline and its caps stay within the control points' hull widened by the larger half
	// width (a pixel more for rounding).
	const float half = std::max({startWidth, endWidth, 0.0f}) / 2.0f + 1.0f;
	shape.minY -= half;
	shape.maxY += half;
	_SetKeptRows(shape);
	batch.shapes.push_back(shape);
	batch.strokes.push_back(_KeptStroke {{curve[0], curve[1], curve[2], curve[3]}, startWidth,
	    endWidth, from, to, fBezierTolerance, fSegmentLimit, fExactStartTangent, fExactEndTangent,
	    fRoundStartCap, fRoundEndCap});
	return true;
}

void VD_Graphics::_PaintKeptShape(const _ShapeBatch& batch, const _KeptShape& shape)
{
	fColor = shape.color;
	fColor32 = shape.color32;
	fClipRect = shape.clip;
	fSmoothing = shape.smoothing;
	fMaskMode = kMaskColorFill;
	fPenWidth = 1;
	if (shape.stroke >= 0) {
		const _KeptStroke& stroke = batch.strokes[size_t(shape.stroke)];
		fBezierTolerance = stroke.tolerance;
		fSegmentLimit = stroke.segmentLimit;
		fExactStartTangent = stroke.exactStartTangent;
		fExactEndTangent = stroke.exactEndTangent;
		fRoundStartCap = stroke.roundStartCap;
		fRoundEndCap = stroke.roundEndCap;
		FillBezierStroke(stroke.curve, stroke.startWidth, stroke.endWidth, stroke.from, stroke.to);
		return;
	}
	BeginShape();
	_AddPlainEdges(batch.edges.data() + shape.firstEdge, shape.edgeCount);
	const int32_t first = std::max({fRowFirst, fClipRect.top, fBandTop});
	const int32_t last = std::min({fRowLast, fClipRect.bottom, fBandBottom});
	_ColorFill(false, first, last);
}
