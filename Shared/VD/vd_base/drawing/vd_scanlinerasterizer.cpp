// Area-coverage rasterisation in 24.8 fixed point. Each line is cut at pixel rows and, within a
// row, at pixel columns; every piece adds its signed height (cover) and twice its area left of
// the piece (area) to the cell of its pixel. Steps between crossings come from one floor
// division per line with a carried remainder, so the inner loops only add. Cells are kept in
// blocks of 4096 reused from shape to shape and copied once in (row, column) order into one
// array: a counting pass on the row, then a short sort of each row. The sweep then walks the
// sorted cells of a row keeping the running sum of covers: a cell's own pixel gets
// (cover * 512 - area) / 512, the run up to the next cell gets the cover alone, so interior
// pixels cost one span and no per-pixel work. CompositeOnto runs the same sweep straight onto
// another buffer, compositing a colour through the coverage a cleared buffer would have held.
// Most shapes of a frame are narrow (a stroke is drawn in short pieces), and these skip the
// sort: their cells are summed by position into a grid with a bit per touched position, and the
// sweep takes each row's positions in order from its bits, with no comparison or merge.

#include "vd_base/drawing/vd_scanlinerasterizer.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <utility>

#include "vd_base/drawing/vd_cellsort_p.h"
#include "vd_base/drawing/vd_composite_p.h"
#include "vd_base/drawing/vd_rowtable.h"
#include "vd_base/drawing/vd_scanlinepaint_p.h"
#include "vd_base/foundation/rgb_color.h"

namespace {

constexpr uint32_t kCellsPerBlock = 4096;
// 1024 blocks of 4096 cells: about 4 million cells (64 MiB) for one shape at most.
constexpr uint32_t kMaxBlocks = 1024;
constexpr uint32_t kBlockTableGrowth = 256;
constexpr uint32_t kOpenContour = 1;
// Lines are still taken: the shape has not been finished by a sweep, or has no cells yet.
constexpr uint32_t kShapeOpen = 2;
// The sorted array holds the finished shape's cells.
constexpr uint32_t kSorted = 8;
// Set by MoveTo: a LineTo before any start has no current cell to add cover to.
constexpr uint32_t kStarted = 4;
constexpr int32_t kNoCell = 0x7FFF;
// Cells keep 16-bit positions; within +-23000 pixels rows and columns also order correctly in
// the packed key.
constexpr int32_t kCoordinateLimit = 23000 * 256;
// Shapes up to 256 columns wide (four mask words a row, so few of them empty) over at most 65536
// positions (which bounds the grid at 512 KiB of sums) skip the sort.
constexpr uint32_t kGridWords = 4;
constexpr uint32_t kGridPositions = 65536;
// How far ahead of the row painted straight onto a frame its rows are fetched: a few rows of a
// shape take about as long as a read from memory.
constexpr int32_t kRowsAhead = 4;

// Raw coverage to painted coverage: monotone and below the diagonal, so anti-aliased edges come
// out slightly thinner than a linear ramp.
constexpr std::array<uint8_t, 256> kCoverageTable = {
    0, 0, 1, 1, 2, 2, 3, 4, 4, 5, 5, 6, 7, 7, 8, 8, //
    9, 10, 10, 11, 11, 12, 13, 13, 14, 14, 15, 16, 16, 17, 18, 18, //
    19, 19, 20, 21, 21, 22, 22, 23, 24, 24, 25, 25, 26, 27, 27, 28, //
    29, 29, 30, 30, 31, 32, 32, 33, 34, 34, 35, 36, 36, 37, 37, 38, //
    39, 39, 40, 41, 41, 42, 43, 43, 44, 45, 45, 46, 47, 47, 48, 49, //
    49, 50, 51, 51, 52, 53, 53, 54, 55, 55, 56, 57, 57, 58, 59, 60, //
    60, 61, 62, 62, 63, 64, 65, 65, 66, 67, 68, 68, 69, 70, 71, 71, //
    72, 73, 74, 74, 75, 76, 77, 78, 78, 79, 80, 81, 82, 83, 83, 84, //
    85, 86, 87, 88, 89, 89, 90, 91, 92, 93, 94, 95, 96, 97, 98, 99, //
    100, 101, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 114, 115, //
    116, 117, 118, 119, 120, 121, 122, 123, 124, 126, 127, 128, 129, 130, 131, 132, //
    134, 135, 136, 137, 139, 140, 141, 142, 144, 145, 146, 147, 149, 150, 151, 153, //
    154, 155, 157, 158, 159, 161, 162, 164, 165, 166, 168, 169, 171, 172, 174, 175, //
    177, 178, 180, 181, 183, 184, 186, 188, 189, 191, 192, 194, 195, 197, 199, 200, //
    202, 204, 205, 207, 209, 210, 212, 214, 215, 217, 219, 220, 222, 224, 225, 227, //
    229, 230, 232, 234, 236, 237, 239, 241, 242, 244, 246, 248, 249, 251, 253, 255, //
};

// Quotient rounded toward minus infinity, remainder in 0..divisor-1 (divisor > 0). Pieces within
// one row divide 32-bit operands, the cheaper instruction; whole lines need 64 bits.
template <typename Int>
inline void FloorDivide(Int dividend, Int divisor, int32_t& quotient, int32_t& remainder)
{
	Int q = dividend / divisor;
	Int r = dividend % divisor;
	if (r < 0) {
		q--;
		r += divisor;
	}
	quotient = static_cast<int32_t>(q);
	remainder = static_cast<int32_t>(r);
}

// Under the even-odd rule coverage folds every 512 back on itself (256 is a whole pixel, 512 two
// layers that cancel): the painted coverage of raw & 511, which the fold gives alike for raw and
// -raw.
constexpr std::array<uint8_t, 512> kEvenOddTable = [] {
	std::array<uint8_t, 512> table {};
	for (int32_t c = 0; c < 512; c++)
		table[size_t(c)] = kCoverageTable[size_t(std::min(c > 256 ? 512 - c : c, 255))];
	return table;
}();

// Raw accumulated coverage (256 for a whole pixel, signed by winding) to the coverage painted
// under the fill rule.
template <bool kEvenOdd> inline uint32_t MappedCoverage(int32_t raw)
{
	if constexpr (kEvenOdd)
		return kEvenOddTable[size_t(raw & 511)];
	return kCoverageTable[size_t(std::min(raw < 0 ? -raw : raw, 255))];
}

inline int32_t Packed(int32_t x, int32_t y)
{
	return static_cast<int32_t>(static_cast<uint32_t>(y) << 16) + x;
}

inline VD_CoverageCell EmptyCell()
{
	return VD_CoverageCell {kNoCell, kNoCell, Packed(kNoCell, kNoCell), 0, 0};
}

} // namespace

VD_ScanlineRasterizer::VD_ScanlineRasterizer()
    : fBlockCount(0)
    , fBlockCapacity(0)
    , fNextBlock(0)
    , fCellCount(0)
    , fSpare(EmptyCell())
    , fCursor(&fSpare)
    , fSortedCapacity(0)
    , fX(0)
    , fY(0)
    , fStartX(0)
    , fStartY(0)
    , fMinX(0x7FFFFFFF)
    , fMinY(0x7FFFFFFF)
    , fMaxX(-0x7FFFFFFF)
    , fMaxY(-0x7FFFFFFF)
    , fFlags(kShapeOpen)
    , fEvenOdd(true)
{
}

VD_ScanlineRasterizer::~VD_ScanlineRasterizer() = default;

// Called for every cell an edge passes: kept inline in the line walks.
inline void VD_ScanlineRasterizer::_SetCurrentCell(int32_t x, int32_t y)
{
	const int32_t packed = Packed(x, y);
	if (fCursor->packed == packed)
		return;
	_AddCurrentCell();
	*fCursor = VD_CoverageCell {static_cast<int16_t>(x), static_cast<int16_t>(y), packed, 0, 0};
}

// The current cell is summed where it will be kept, so keeping it copies nothing; a copy would
// also read back as one wide load the narrow sums just stored, which waits for them to retire.
// The slot after the kept cells leaves garbage there: the next cell is written over it at once.
inline void VD_ScanlineRasterizer::_AddCurrentCell()
{
	VD_CoverageCell* const cell = fCursor;
	if (cell->cover == 0 && cell->area == 0)
		return;
	if (cell == &fSpare) {
		// A full block, or none yet: the cell moves to the next block, or is dropped at the limit.
		if (fNextBlock >= kMaxBlocks)
			return;
		_AllocateBlock();
		*fCursor = fSpare;
	}
	fCellCount++;
	if (fCellCount % kCellsPerBlock == 0)
		fCursor = &fSpare;
	else
		fCursor++;
}

uint8_t VD_ScanlineRasterizer::MapCoverage(uint32_t raw)
{
	return kCoverageTable[raw & 255];
}

void VD_ScanlineRasterizer::Reset()
{
	fCellCount = 0;
	fNextBlock = 0;
	fSpare = EmptyCell();
	fCursor = &fSpare;
	fFlags = kShapeOpen;
	fMinX = 0x7FFFFFFF;
	fMinY = 0x7FFFFFFF;
	fMaxX = -0x7FFFFFFF;
	fMaxY = -0x7FFFFFFF;
}

void VD_ScanlineRasterizer::MoveTo(int32_t x, int32_t y)
{
	x = std::clamp(x, -kCoordinateLimit, kCoordinateLimit);
	y = std::clamp(y, -kCoordinateLimit, kCoordinateLimit);
	if ((fFlags & kShapeOpen) == 0)
		Reset();
	if ((fFlags & kOpenContour) != 0)
		LineTo(fStartX, fStartY);
	_SetCurrentCell(x >> 8, y >> 8);
	fX = fStartX = x;
	fY = fStartY = y;
	fFlags |= kStarted;
}

void VD_ScanlineRasterizer::LineTo(int32_t x, int32_t y)
{
	x = std::clamp(x, -kCoordinateLimit, kCoordinateLimit);
	y = std::clamp(y, -kCoordinateLimit, kCoordinateLimit);
	if ((fFlags & kShapeOpen) == 0)
		return;
	if ((fFlags & kStarted) == 0) {
		MoveTo(x, y);
		return;
	}
	if (x == fX && y == fY)
		return;
	const int32_t c1 = fX >> 8;
	const int32_t c2 = x >> 8;
	fMinX = std::min({fMinX, c1, c2});
	fMaxX = std::max({fMaxX, c1 + 1, c2 + 1});
	_RenderLine(fX, fY, x, y);
	fFlags |= kOpenContour;
	fX = x;
	fY = y;
}

bool VD_ScanlineRasterizer::_Finish()
{
	if ((fFlags & kOpenContour) != 0) {
		LineTo(fStartX, fStartY);
		fFlags &= ~kOpenContour;
	}
	if ((fFlags & kShapeOpen) != 0) {
		_AddCurrentCell();
		if (fCellCount == 0)
			return false;
		fFlags &= ~kShapeOpen;
	}
	return fCellCount != 0;
}

const VD_CoverageCell* VD_ScanlineRasterizer::SortedCells()
{
	if (!_Finish())
		return nullptr;
	if ((fFlags & kSorted) == 0) {
		_SortCells();
		fFlags |= kSorted;
	}
	return fSorted.get();
}

namespace {

// Walks the sorted cells row by row with the running sum of covers, handing each touched pixel
// of columns [left, right) to pixel(row, x, coverage) and each run between cells to
// span(row, from, to, coverage); row(y) gives the row's pixels, null for rows not painted.
// The cells run from cell to end, where the end cell matches no cell's key.
template <bool kEvenOdd, typename Row, typename Pixel, typename Span>
inline void SweepUnder(const VD_CoverageCell* cell, const VD_CoverageCell* end, int32_t left,
    int32_t right, Row&& rowAt, Pixel&& pixel, Span&& span)
{
	// Covers of a closed contour cancel at the end of every row, so the sum runs on.
	int32_t cover = 0;
	int32_t row = kNoCell;
	uint32_t* pixels = nullptr;
	for (;;) {
		int32_t x = cell->x;
		const int32_t y = cell->y;
		const int32_t packed = cell->packed;
		int32_t area = cell->area;
		cover += cell->cover;
		while ((++cell)->packed == packed) {
			area += cell->area;
			cover += cell->cover;
		}
		if (y != row) {
			row = y;
			pixels = rowAt(y);
		}
		if (area != 0) {
			const uint32_t coverage = MappedCoverage<kEvenOdd>((cover * 512 - area) >> 9);
			if (coverage != 0 && pixels != nullptr && x >= left && x < right)
				pixel(pixels, x, coverage);
			x++;
		}
		if (cell == end)
			break;
		if (cell->x > x && pixels != nullptr) {
			const uint32_t coverage = MappedCoverage<kEvenOdd>(cover);
			const int32_t from = std::max(x, left);
			const int32_t to = std::min<int32_t>(cell->x, right);
			if (coverage != 0 && to > from)
				span(pixels, from, to, coverage);
		}
	}
}

// SweepUnder over a narrow shape's grid: a row's positions come in order from its bits, their
// sums already added up, and each is cleared once read. Spans run only between positions of one
// row: the covers of a row's cells add up to zero, so a run past its last one would paint
// nothing.
template <bool kEvenOdd, typename Row, typename Pixel, typename Span>
inline void SweepGridUnder(VD_CoverageSums* grid, uint64_t* masks, uint32_t rows, uint32_t words,
    int32_t minX, int32_t minY, int32_t left, int32_t right, Row&& rowAt, Pixel&& pixel,
    Span&& span)
{
	int32_t cover = 0;
	for (uint32_t r = 0; r < rows; r++, grid += words * 64, masks += words) {
		uint32_t* pixels = nullptr;
		bool started = false;
		int32_t x = 0;
		for (uint32_t w = 0; w < words; w++) {
			uint64_t bits = masks[w];
			masks[w] = 0;
			while (bits != 0) {
				const uint32_t column = w * 64 + uint32_t(__builtin_ctzll(bits));
				bits &= bits - 1;
				const VD_CoverageSums sums = grid[column];
				grid[column] = VD_CoverageSums {0, 0};
				const int32_t cx = minX + int32_t(column);
				if (!started) {
					started = true;
					pixels = rowAt(minY + int32_t(r));
				} else if (cx > x && pixels != nullptr) {
					const uint32_t coverage = MappedCoverage<kEvenOdd>(cover);
					const int32_t from = std::max(x, left);
					const int32_t to = std::min(cx, right);
					if (coverage != 0 && to > from)
						span(pixels, from, to, coverage);
				}
				cover += sums.cover;
				x = cx;
				if (sums.area != 0) {
					const uint32_t coverage
					    = MappedCoverage<kEvenOdd>((cover * 512 - sums.area) >> 9);
					if (coverage != 0 && pixels != nullptr && x >= left && x < right)
						pixel(pixels, x, coverage);
					x++;
				}
			}
		}
	}
}

} // namespace

template <typename Row, typename Pixel, typename Span>
void VD_ScanlineRasterizer::_Sweep(
    int32_t left, int32_t right, Row&& rowAt, Pixel&& pixel, Span&& span)
{
	if (!_Finish())
		return;
	if (_GatherGrid()) {
		const uint32_t rows = uint32_t(fMaxY - fMinY);
		const uint32_t words = uint32_t(fMaxX - fMinX + 63) / 64;
		if (fEvenOdd)
			SweepGridUnder<true>(fGrid.get(), fGridMasks.get(), rows, words, fMinX, fMinY, left,
			    right, rowAt, pixel, span);
		else
			SweepGridUnder<false>(fGrid.get(), fGridMasks.get(), rows, words, fMinX, fMinY,
			    left, right, rowAt, pixel, span);
		return;
	}
	const VD_CoverageCell* cells = SortedCells();
	if (fEvenOdd)
		SweepUnder<true>(cells, cells + fCellCount, left, right, rowAt, pixel, span);
	else
		SweepUnder<false>(cells, cells + fCellCount, left, right, rowAt, pixel, span);
}

bool VD_ScanlineRasterizer::_GatherGrid()
{
	if (fMaxX <= fMinX || fMaxY <= fMinY)
		return false;
	const uint32_t words = uint32_t(fMaxX - fMinX + 63) / 64;
	const uint32_t rows = uint32_t(fMaxY - fMinY);
	if (words > kGridWords || rows > kGridPositions / (words * 64))
		return false;
	const uint32_t positions = rows * words * 64;
	if (positions > fGridCapacity) {
		fGrid = std::make_unique<VD_CoverageSums[]>(positions);
		fGridMasks = std::make_unique<uint64_t[]>(positions / 64);
		fGridCapacity = positions;
	}
	return GatherCellsInGrid(fBlocks.get(), kCellsPerBlock, fCellCount, fMinX, fMinY, rows, words,
	    fGrid.get(), fGridMasks.get());
}

void VD_ScanlineRasterizer::Render(
    const VD_RowTable& table, rgb_color color, int32_t left, int32_t top)
{
	if (!_Finish())
		return;
	const int32_t width = static_cast<int32_t>(table.Width());
	const int32_t height = static_cast<int32_t>(table.Height());
	const uint32_t packedColor = uint32_t(color.a) << 24 | uint32_t(color.r) << 16
	    | uint32_t(color.g) << 8 | uint32_t(color.b);
	const int32_t alpha = color.a;
	// Columns and rows of the shape are the table's once moved by the table's place.
	const auto rowAt = [&](int32_t y) {
		return y >= top && y - top < height
		    ? reinterpret_cast<uint32_t*>(table.Row(uint32_t(y - top)))
		    : nullptr;
	};
	const auto span = [&](uint32_t* pixels, int32_t from, int32_t to, uint32_t coverage) {
		BlendSolidSpan32(pixels + (from - left), to - from, packedColor, int32_t(coverage) * alpha);
	};
	// Coverage buffers are painted in opaque white and hold grey pixels: their edges blend
	// one byte instead of four.
	if (packedColor == (packedColor & 0xFF) * 0x01010101u) {
		_Sweep(
		    left, left + width, rowAt,
		    [&](uint32_t* pixels, int32_t x, uint32_t coverage) {
			    uint32_t& pixel = pixels[x - left];
			    pixel = BlendCoverageGreyPixel32(pixel, packedColor, int32_t(coverage) * alpha);
		    },
		    span);
		return;
	}
	_Sweep(
	    left, left + width, rowAt,
	    [&](uint32_t* pixels, int32_t x, uint32_t coverage) {
		    uint32_t& pixel = pixels[x - left];
		    pixel = BlendCoveragePixel32(pixel, packedColor, int32_t(coverage) * alpha);
	    },
	    span);
}

void VD_ScanlineRasterizer::CompositeOnto(const VD_CoverageComposite& through)
{
	if (!_Finish() || through.right <= through.left || through.bottom <= through.top)
		return;
	// Opaque white painted over a cleared pixel: the coverage byte the pixel would hold.
	const auto painted
	    = [](uint32_t coverage) { return coverage == 255 ? 255u : (coverage * 255u * 255u) >> 16; };
	const uint32_t rgb = through.rgb;
	const uint32_t solid = (rgb & 0x00FFFFFF) | 0xFF000000;
	const int32_t dx = through.dx;
	// A frame's rows lie far apart and are seldom cached by the time a shape reaches them: the
	// part of the row a few ahead that the shape spans is asked for while this one is painted.
	// The columns are those the box and the cells share, none when the shape lies beside the box.
	const int32_t firstColumn = std::max(fMinX, through.left);
	const int32_t lastColumn = std::max(std::min(fMaxX, through.right), firstColumn);
	const uintptr_t firstByte = uintptr_t(firstColumn + dx) * 4;
	const uintptr_t lastByte = uintptr_t(lastColumn + dx) * 4;
	_Sweep(
	    through.left, through.right,
	    [&](int32_t y) {
		    const uintptr_t later = uintptr_t(through.data)
		        + uintptr_t(ptrdiff_t(y + through.dy + kRowsAhead) * through.rowBytes);
		    for (uintptr_t at = firstByte; at < lastByte; at += 64)
			    __builtin_prefetch(reinterpret_cast<const void*>(later + at), 1);
		    if (y < through.top || y >= through.bottom)
			    return static_cast<uint32_t*>(nullptr);
		    return reinterpret_cast<uint32_t*>(
		        through.data + ptrdiff_t(y + through.dy) * through.rowBytes);
	    },
	    [&](uint32_t* row, int32_t x, uint32_t coverage) {
		    const uint32_t sa = painted(coverage);
		    if (sa != 0)
			    row[x + dx] = CompositeCoveragePixel(row[x + dx], sa, rgb, true);
	    },
	    [&](uint32_t* row, int32_t from, int32_t to, uint32_t coverage) {
		    const uint32_t sa = painted(coverage);
		    if (sa == 255) {
			    std::fill(row + (from + dx), row + (to + dx), solid);
			    return;
		    }
		    for (int32_t x = from + dx; sa != 0 && x < to + dx; x++)
			    row[x] = CompositeCoveragePixel(row[x], sa, rgb, true);
	    });
}

void VD_ScanlineRasterizer::_AllocateBlock()
{
	if (fNextBlock >= fBlockCount) {
		if (fBlockCount >= fBlockCapacity) {
			auto table = std::make_unique<std::unique_ptr<VD_CoverageCell[]>[]>(
			    fBlockCapacity + kBlockTableGrowth);
			for (uint32_t i = 0; i < fBlockCount; i++)
				table[i] = std::move(fBlocks[i]);
			fBlocks = std::move(table);
			fBlockCapacity += kBlockTableGrowth;
		}
		fBlocks[fBlockCount++] = std::make_unique_for_overwrite<VD_CoverageCell[]>(kCellsPerBlock);
	}
	fCursor = fBlocks[fNextBlock++].get();
}

[[gnu::always_inline]] inline void VD_ScanlineRasterizer::_RenderRowSegment(
    int32_t row, int32_t x1, int32_t f1, int32_t x2, int32_t f2)
{
	int32_t c1 = x1 >> 8;
	const int32_t c2 = x2 >> 8;
	const int32_t g1 = x1 & 255;
	const int32_t g2 = x2 & 255;
	if (f1 == f2) {
		_SetCurrentCell(c2, row);
		return;
	}
	if (c1 == c2) {
		fCursor->cover += f2 - f1;
		fCursor->area += (g1 + g2) * (f2 - f1);
		return;
	}
	// Within a row |dy| <= 256 and |dx| spans at most the clamped coordinates, so every product
	// and divisor below fits 32 bits.
	const int32_t dy = f2 - f1;
	int32_t dx = x2 - x1;
	int32_t p;
	int32_t first;
	int32_t step;
	if (dx > 0) {
		p = (256 - g1) * dy;
		first = 256;
		step = 1;
	} else {
		p = g1 * dy;
		first = 0;
		step = -1;
		dx = -dx;
	}
	int32_t delta;
	int32_t mod;
	FloorDivide(p, dx, delta, mod);
	fCursor->cover += delta;
	fCursor->area += (g1 + first) * delta;
	c1 += step;
	_SetCurrentCell(c1, row);
	int32_t y = f1 + delta;
	if (c1 != c2) {
		int32_t lift;
		int32_t rem;
		FloorDivide(256 * dy, dx, lift, rem);
		mod -= dx;
		while (c1 != c2) {
			delta = lift;
			mod += rem;
			if (mod >= 0) {
				mod -= dx;
				delta++;
			}
			fCursor->cover += delta;
			fCursor->area += 256 * delta;
			y += delta;
			c1 += step;
			_SetCurrentCell(c1, row);
		}
	}
	delta = f2 - y;
	fCursor->cover += delta;
	fCursor->area += (g2 + 256 - first) * delta;
}

void VD_ScanlineRasterizer::_RenderLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
	int32_t r1 = y1 >> 8;
	const int32_t r2 = y2 >> 8;
	const int32_t f1 = y1 & 255;
	const int32_t f2 = y2 & 255;
	fMinY = std::min({fMinY, r1, r2});
	fMaxY = std::max({fMaxY, r1 + 1, r2 + 1});
	if (r1 == r2) {
		_RenderRowSegment(r1, x1, f1, x2, f2);
		return;
	}
	int32_t dx = x2 - x1;
	int32_t dy = y2 - y1;
	int32_t step = 1;
	int32_t first;
	if (dx == 0) {
		const int32_t column = x1 >> 8;
		const int32_t twoFraction = 2 * (x1 & 255);
		if (dy > 0) {
			first = 256;
		} else {
			first = 0;
			step = -1;
		}
		int32_t delta = first - f1;
		fCursor->cover += delta;
		fCursor->area += twoFraction * delta;
		r1 += step;
		_SetCurrentCell(column, r1);
		delta = 2 * first - 256;
		const int32_t area = twoFraction * delta;
		while (r1 != r2) {
			fCursor->cover = delta;
			fCursor->area = area;
			r1 += step;
			_SetCurrentCell(column, r1);
		}
		delta = f2 - 256 + first;
		fCursor->cover += delta;
		fCursor->area += twoFraction * delta;
		return;
	}
	int64_t p;
	if (dy > 0) {
		p = int64_t(256 - f1) * dx;
		first = 256;
	} else {
		p = int64_t(f1) * dx;
		first = 0;
		step = -1;
		dy = -dy;
	}
	int32_t delta;
	int32_t mod;
	FloorDivide(p, int64_t(dy), delta, mod);
	int32_t xFrom = x1 + delta;
	_RenderRowSegment(r1, x1, f1, xFrom, first);
	r1 += step;
	_SetCurrentCell(xFrom >> 8, r1);
	if (r1 != r2) {
		int32_t lift;
		int32_t rem;
		FloorDivide(int64_t(256) * dx, int64_t(dy), lift, rem);
		mod -= dy;
		while (r1 != r2) {
			delta = lift;
			mod += rem;
			if (mod >= 0) {
				mod -= dy;
				delta++;
			}
			const int32_t xTo = xFrom + delta;
			_RenderRowSegment(r1, xFrom, 256 - first, xTo, first);
			xFrom = xTo;
			r1 += step;
			_SetCurrentCell(xFrom >> 8, r1);
		}
	}
	_RenderRowSegment(r1, xFrom, 256 - first, x2, f2);
}

void VD_ScanlineRasterizer::_SortCells()
{
	if (fCellCount > fSortedCapacity) {
		fSorted = std::make_unique_for_overwrite<VD_CoverageCell[]>(fCellCount + 1);
		fSortedCapacity = fCellCount;
	}
	fSorted[fCellCount] = EmptyCell();
	if (SortCellsByRow(fBlocks.get(), kCellsPerBlock, fCellCount, fMinY, fMaxY, fSorted.get(),
	        fRowStarts, fRowCapacity))
		return;
	// A cell outside the rows the lines reached: the plain sort needs no bounds.
	SortCellsReference(fBlocks.get(), kCellsPerBlock, fCellCount, fSorted.get());
}
