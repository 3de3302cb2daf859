// The masking fill: a scanline flood fill over the alpha channel. Pending seeds wait on a heap
// stack instead of the call stack, one per stretch of candidate pixels in the rows next to a run,
// so a backdrop of any size fills completely. Every run is a maximal stretch of candidates in its
// row whatever the order of the seeds, so the pixels filled and the edge marks do not depend on
// that order.
#include "vd_base/drawing/vd_graphics.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Seed {
	int32_t x;
	int32_t y;
};

// The fill over one 32-bit target from one reference colour.
class MaskFiller {
public:
	MaskFiller(VD_PixelBuffer& target, const uint8_t reference[3], int32_t tolerance, bool reverse,
	    uint8_t* marks)
	    : fTarget(target)
	    , fTolerance(tolerance)
	    , fReverse(reverse)
	    , fMarks(marks)
	{
		std::memcpy(fReference, reference, 3);
	}

	void Run(int32_t x, int32_t y)
	{
		fPending.clear();
		fPending.push_back(Seed {x, y});
		while (!fPending.empty()) {
			const Seed seed = fPending.back();
			fPending.pop_back();
			_FillRun(seed.x, seed.y);
		}
	}

private:
	uint8_t* _Pixel(int32_t x, int32_t y) const
	{
		return fTarget.data + ptrdiff_t(y) * fTarget.rowBytes + ptrdiff_t(x) * 4;
	}

	// Not yet done and within tolerance in red, green and blue.
	bool _Matches(int32_t x, int32_t y, int32_t tolerance) const
	{
		const uint8_t* p = _Pixel(x, y);
		if (fReverse ? p[3] == 255 : p[3] == 0)
			return false;
		// Bytes blue, green, red, alpha; the reference is red, green, blue.
		return std::abs(int32_t(p[2]) - fReference[0]) <= tolerance
		    && std::abs(int32_t(p[1]) - fReference[1]) <= tolerance
		    && std::abs(int32_t(p[0]) - fReference[2]) <= tolerance;
	}

	void _Visit(int32_t x, int32_t y) const { _Pixel(x, y)[3] = fReverse ? 255 : 0; }

	// A pixel that stopped a run and lies within twice the tolerance starts an edge fill later.
	void _MarkStop(int32_t x, int32_t y) const
	{
		if (fMarks != nullptr && x >= 0 && x < fTarget.width && _Matches(x, y, fTolerance * 2))
			fMarks[ptrdiff_t(y) * fTarget.width + x] = 255;
	}

	void _FillRun(int32_t x, int32_t y)
	{
		if (!_Matches(x, y, fTolerance))
			return;
		_Visit(x, y);
		int32_t right = x;
		while (right + 1 < fTarget.width && _Matches(right + 1, y, fTolerance))
			_Visit(++right, y);
		_MarkStop(right + 1, y);
		int32_t left = x;
		while (left > 0 && _Matches(left - 1, y, fTolerance))
			_Visit(--left, y);
		_MarkStop(left - 1, y);
		// Rows below first onto the stack, so the row above is taken first.
		if (y + 1 < fTarget.height)
			_QueueRow(left, right, y + 1);
		if (y > 0)
			_QueueRow(left, right, y - 1);
	}

	// One seed per stretch of candidates in the row under the run.
	void _QueueRow(int32_t left, int32_t right, int32_t y)
	{
		bool inStretch = false;
		for (int32_t i = left; i <= right; i++) {
			const bool candidate = _Matches(i, y, fTolerance);
			if (candidate && !inStretch)
				fPending.push_back(Seed {i, y});
			inStretch = candidate;
		}
	}

	VD_PixelBuffer& fTarget;
	uint8_t fReference[3];
	int32_t fTolerance;
	bool fReverse;
	uint8_t* fMarks;
	std::vector<Seed> fPending;
};

} // namespace

bool VD_Graphics::MaskingFill(int32_t x, int32_t y, int32_t tolerance, bool reverse)
{
	fTarget.EnsureRowBytes();
	if (fTarget.data == nullptr || fTarget.bytesPerPixel != 4)
		return false;
	x *= fPixelScaling;
	y *= fPixelScaling;
	if (x < 0 || y < 0 || x >= fTarget.width || y >= fTarget.height)
		return false;
	if (fMarkImage.Allocate(fTarget.width, fTarget.height, 8) != 0)
		return false;
	// The mark image may pad its rows; the fill keeps its marks packed in it.
	uint8_t* marks = fMarkImage.Pixels();
	std::memset(marks, 0, size_t(fMarkImage.RowBytes()) * size_t(fTarget.height));

	const uint8_t* seed = TargetPixel(x, y);
	const uint8_t reference[3] = {seed[2], seed[1], seed[0]};
	MaskFiller fill(fTarget, reference, tolerance, reverse, reverse ? nullptr : marks);
	fill.Run(x, y);
	if (reverse)
		return true;

	const size_t count = size_t(fTarget.width) * size_t(fTarget.height);
	for (size_t i = 0; i < count; i++) {
		if (marks[i] == 0)
			continue;
		const int32_t column = int32_t(i % size_t(fTarget.width));
		const int32_t row = int32_t(i / size_t(fTarget.width));
		const uint8_t* own = TargetPixel(column, row);
		const uint8_t ownColour[3] = {own[2], own[1], own[0]};
		MaskFiller edge(fTarget, ownColour, tolerance / 2, false, nullptr);
		edge.Run(column, row);
	}
	return true;
}
