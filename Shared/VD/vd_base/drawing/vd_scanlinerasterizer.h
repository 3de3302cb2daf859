#pragma once

#include <cstdint>
#include <memory>

class VD_RowTable;
struct rgb_color;
struct VD_CoverageSums;

// One pixel cell touched by the edges of a shape. packed (y * 65536 + x) is both the sort key and
// the identity of the position. cover sums the signed vertical extents of the edge pieces inside
// the cell (1/256 pixel); area sums each piece's extent times the sum of its two horizontal
// fractions (twice the covered area from the cell's left side, in 1/65536 pixel).
struct VD_CoverageCell {
	int16_t x;
	int16_t y;
	int32_t packed;
	int32_t cover;
	int32_t area;
};

// Where a shape's colour goes straight onto a 32-bit buffer: the pixel of coverage column x and row
// y is dest's (x + dx, y + dy). Only coverage pixels in [left, right) x [top, bottom) are painted;
// the box must land inside dest.
struct VD_CoverageComposite {
	uint8_t* data = nullptr;
	int32_t rowBytes = 0;
	int32_t dx = 0;
	int32_t dy = 0;
	int32_t left = 0;
	int32_t top = 0;
	int32_t right = 0;
	int32_t bottom = 0;
	// 0x00RRGGBB, as pixels hold it.
	uint32_t rgb = 0;
};

// Area-coverage rasteriser of anti-aliased fills. Contours are given as lines in 24.8 fixed
// point (1/256 pixel, within +-23000 pixels); Render orders the touched cells, sweeps them into
// runs of coverage per row and paints the runs in one colour, clipped to the table. The fill
// rule is even-odd unless switched to non-zero winding.
//
// After a Render the cells stay until the next MoveTo, which starts a new shape; LineTo is
// ignored in between. Cell blocks and working arrays are kept from shape to shape.
class VD_ScanlineRasterizer {
public:
	VD_ScanlineRasterizer();
	~VD_ScanlineRasterizer();
	VD_ScanlineRasterizer(const VD_ScanlineRasterizer&) = delete;
	VD_ScanlineRasterizer& operator=(const VD_ScanlineRasterizer&) = delete;

	void Reset();
	// Closes an open contour back to its start, then starts a new one at (x, y).
	void MoveTo(int32_t x, int32_t y);
	void LineTo(int32_t x, int32_t y);
	// Closes the last contour and sorts the cells once; the same array on later calls:
	// CellCount() cells, then one at (0x7FFF, 0x7FFF) where no cell of a shape lies. Null when
	// the shape has no cells.
	const VD_CoverageCell* SortedCells();
	// The table's pixel (0, 0) is the shape's pixel (left, top): a table over part of the
	// shape's area paints only that part.
	void Render(const VD_RowTable& table, rgb_color color, int32_t left = 0, int32_t top = 0);
	// What Render in opaque white into a cleared 32-bit buffer, followed by CompositeCoverageOnto
	// of the box onto the dest (alpha accumulated), would paint, without the buffer.
	void CompositeOnto(const VD_CoverageComposite& through);

	// Raw coverage 0..255 to the coverage painted.
	static uint8_t MapCoverage(uint32_t raw);

	// Bounds of the touched cells in whole pixels, the maxima one past the last pixel; minima
	// 0x7FFFFFFF and maxima -0x7FFFFFFF while empty.
	int32_t MinX() const { return fMinX; }
	int32_t MinY() const { return fMinY; }
	int32_t MaxX() const { return fMaxX; }
	int32_t MaxY() const { return fMaxY; }
	uint32_t CellCount() const { return fCellCount; }

	// Even-odd (the default) or non-zero winding; the brush-stroke fill switches it.
	void SetEvenOdd(bool evenOdd) { fEvenOdd = evenOdd; }
	bool IsEvenOdd() const { return fEvenOdd; }

private:
	void _SetCurrentCell(int32_t x, int32_t y);
	void _AddCurrentCell();
	void _AllocateBlock();
	void _RenderRowSegment(int32_t row, int32_t x1, int32_t f1, int32_t x2, int32_t f2);
	void _RenderLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
	void _SortCells();
	// Closes the last contour and keeps the current cell; false when the shape has no cells.
	bool _Finish();
	// Gathers a narrow shape's cells into the grid; false when the shape is too wide or tall.
	bool _GatherGrid();
	// Hands the shape's cells, in order, to the sweep of SweepGrid or Sweep.
	template <typename Row, typename Pixel, typename Span>
	void _Sweep(int32_t left, int32_t right, Row&& rowAt, Pixel&& pixel, Span&& span);

	uint32_t fBlockCount;
	uint32_t fBlockCapacity;
	uint32_t fNextBlock;
	uint32_t fCellCount;
	std::unique_ptr<std::unique_ptr<VD_CoverageCell[]>[]> fBlocks;
	// The current cell: the slot after the kept cells, or fSpare while no block has room.
	VD_CoverageCell fSpare;
	VD_CoverageCell* fCursor;
	std::unique_ptr<VD_CoverageCell[]> fSorted;
	uint32_t fSortedCapacity;
	std::unique_ptr<uint32_t[]> fRowStarts;
	uint32_t fRowCapacity = 0;
	// All zero between sweeps: a sweep of the grid clears what the gathering set.
	std::unique_ptr<VD_CoverageSums[]> fGrid;
	std::unique_ptr<uint64_t[]> fGridMasks;
	uint32_t fGridCapacity = 0;
	int32_t fX;
	int32_t fY;
	int32_t fStartX;
	int32_t fStartY;
	int32_t fMinX;
	int32_t fMinY;
	int32_t fMaxX;
	int32_t fMaxY;
	uint32_t fFlags;
	bool fEvenOdd;
};
