// A shape's cells arrive in the order its edges were walked, and a frame's shapes have from a
// few hundred to a few hundred thousand of them. Most rows of a shape hold only a handful of cells
// (two per edge crossing plus the runs along sloped edges), so a counting pass on the row puts
// every cell at its row's place in two linear passes and leaves only tiny rows to order by
// column. Cells are copied rather than pointed to: the rows are then sorted and swept without a
// load through a pointer per comparison. A third of the rows come already in order (one edge, or
// edges walked left to right); a scan finds them before any move. Narrow shapes skip all this:
// their cells are summed in a grid whose bits give each row's positions in order.
#include "vd_base/drawing/vd_cellsort_p.h"

#include <algorithm>

#include "vd_base/drawing/vd_scanlinerasterizer.h"

namespace {

// Rows longer than this are ordered by std::sort: insertion sort's quadratic cost would show.
constexpr uint32_t kInsertionRow = 24;

inline bool Before(const VD_CoverageCell& a, const VD_CoverageCell& b)
{
	return a.packed < b.packed;
}

void SortRow(VD_CoverageCell* base, VD_CoverageCell* limit)
{
	VD_CoverageCell* i = base + 1;
	while (i < limit && !Before(*i, *(i - 1)))
		i++;
	if (i == limit)
		return;
	if (limit - base > ptrdiff_t(kInsertionRow)) {
		std::sort(base, limit, Before);
		return;
	}
	for (; i < limit; i++) {
		const VD_CoverageCell cell = *i;
		VD_CoverageCell* j = i;
		for (; j > base && Before(cell, *(j - 1)); j--)
			*j = *(j - 1);
		*j = cell;
	}
}

} // namespace

void SortCellsReference(const std::unique_ptr<VD_CoverageCell[]>* blocks, uint32_t cellsPerBlock,
    uint32_t count, VD_CoverageCell* out)
{
	VD_CoverageCell* at = out;
	for (uint32_t block = 0, left = count; left != 0; block++) {
		const uint32_t n = std::min(left, cellsPerBlock);
		at = std::copy(blocks[block].get(), blocks[block].get() + n, at);
		left -= n;
	}
	std::sort(out, out + count, Before);
}

bool SortCellsByRow(const std::unique_ptr<VD_CoverageCell[]>* blocks, uint32_t cellsPerBlock,
    uint32_t count, int32_t minY, int32_t maxY, VD_CoverageCell* out,
    std::unique_ptr<uint32_t[]>& rowStarts, uint32_t& rowCapacity)
{
	if (count == 0)
		return true;
	// One slot per row and one past the last, so that a row's end is the next row's start.
	const uint32_t rows = maxY > minY ? uint32_t(maxY - minY) : 0;
	if (rows + 1 > rowCapacity) {
		rowStarts = std::make_unique_for_overwrite<uint32_t[]>(rows + 1);
		rowCapacity = rows + 1;
	}
	uint32_t* starts = rowStarts.get();
	std::fill(starts, starts + rows + 1, 0u);
	for (uint32_t block = 0, left = count; left != 0; block++) {
		const uint32_t n = std::min(left, cellsPerBlock);
		const VD_CoverageCell* cells = blocks[block].get();
		for (uint32_t i = 0; i < n; i++) {
			const uint32_t row = uint32_t(int32_t(cells[i].y) - minY);
			if (row >= rows)
				return false;
			starts[row]++;
		}
		left -= n;
	}
	uint32_t sum = 0;
	for (uint32_t r = 0; r < rows; r++) {
		const uint32_t n = starts[r];
		starts[r] = sum;
		sum += n;
	}
	starts[rows] = sum;
	for (uint32_t block = 0, left = count; left != 0; block++) {
		const uint32_t n = std::min(left, cellsPerBlock);
		const VD_CoverageCell* cells = blocks[block].get();
		for (uint32_t i = 0; i < n; i++)
			out[starts[cells[i].y - minY]++] = cells[i];
		left -= n;
	}
	// Each start now stands at its row's end, which is where the next row begins.
	uint32_t begin = 0;
	for (uint32_t r = 0; r < rows; r++) {
		const uint32_t end = starts[r];
		if (end - begin > 1)
			SortRow(out + begin, out + end);
		begin = end;
	}
	return true;
}

bool GatherCellsInGrid(const std::unique_ptr<VD_CoverageCell[]>* blocks, uint32_t cellsPerBlock,
    uint32_t count, int32_t minX, int32_t minY, uint32_t rows, uint32_t words,
    VD_CoverageSums* grid, uint64_t* masks)
{
	const uint32_t width = words * 64;
	for (uint32_t block = 0, left = count; left != 0; block++) {
		const uint32_t n = std::min(left, cellsPerBlock);
		const VD_CoverageCell* cells = blocks[block].get();
		for (uint32_t i = 0; i < n; i++) {
			const VD_CoverageCell& cell = cells[i];
			const uint32_t column = uint32_t(int32_t(cell.x) - minX);
			const uint32_t row = uint32_t(int32_t(cell.y) - minY);
			if (column >= width || row >= rows) {
				std::fill(grid, grid + size_t(rows) * width, VD_CoverageSums {0, 0});
				std::fill(masks, masks + size_t(rows) * words, uint64_t(0));
				return false;
			}
			VD_CoverageSums& sums = grid[size_t(row) * width + column];
			sums.cover += cell.cover;
			sums.area += cell.area;
			masks[size_t(row) * words + (column >> 6)] |= uint64_t(1) << (column & 63);
		}
		left -= n;
	}
	return true;
}
