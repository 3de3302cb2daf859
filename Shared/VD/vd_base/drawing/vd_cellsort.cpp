// A shape's cells arrive in the order its edges were walked, and a frame's shapes have from a
// few hundred to a few hundred thousand of them. One quicksort of all of them costs
// n log n key comparisons through pointers; most rows of a shape hold only a handful of cells
// (two per edge crossing plus the runs along sloped edges), so a counting pass on the row puts
// every pointer at its row's place in two linear passes and leaves only tiny rows to order by
// column, which insertion sort does without recursion.
#include "vd_base/drawing/vd_cellsort_p.h"

#include <algorithm>
#include <utility>

#include "vd_base/drawing/vd_scanlinerasterizer.h"

namespace {

// Ranges of this many pointers or fewer are finished by insertion sort.
constexpr int32_t kSortThreshold = 9;
// The larger part of each split is pushed, so the depth stays below log2(cells) < 40.
constexpr int32_t kSortStackRanges = 40;
// Rows longer than this are ordered by std::sort: insertion sort's quadratic cost would show.
constexpr uint32_t kInsertionRow = 24;

inline bool Before(VD_CoverageCell* const* a, VD_CoverageCell* const* b)
{
	return (*a)->packed < (*b)->packed;
}

void InsertionSort(VD_CoverageCell** base, VD_CoverageCell** limit)
{
	for (VD_CoverageCell** i = base + 1; i < limit; i++) {
		VD_CoverageCell* const cell = *i;
		const int32_t key = cell->packed;
		VD_CoverageCell** j = i;
		for (; j > base && key < (*(j - 1))->packed; j--)
			*j = *(j - 1);
		*j = cell;
	}
}

} // namespace

void SortCellsReference(VD_CoverageCell** start, uint32_t count)
{
	VD_CoverageCell** stack[kSortStackRanges * 2];
	VD_CoverageCell*** top = stack;
	VD_CoverageCell** base = start;
	VD_CoverageCell** limit = start + count;
	for (;;) {
		const ptrdiff_t length = limit - base;
		if (length > kSortThreshold) {
			std::swap(*base, base[length / 2]);
			VD_CoverageCell** i = base + 1;
			VD_CoverageCell** j = limit - 1;
			// Median of three, leaving *i <= *base <= *j as sentinels.
			if (Before(j, i))
				std::swap(*i, *j);
			if (Before(base, i))
				std::swap(*base, *i);
			if (Before(j, base))
				std::swap(*base, *j);
			for (;;) {
				do
					i++;
				while (Before(i, base));
				do
					j--;
				while (Before(base, j));
				if (i > j)
					break;
				std::swap(*i, *j);
			}
			std::swap(*base, *j);
			if (j - base > limit - i) {
				top[0] = base;
				top[1] = j;
				base = i;
			} else {
				top[0] = i;
				top[1] = limit;
				limit = j;
			}
			top += 2;
		} else {
			for (VD_CoverageCell** i = base + 1; i < limit; i++) {
				for (VD_CoverageCell** j = i; j > base && Before(j, j - 1); j--)
					std::swap(*j, *(j - 1));
			}
			if (top == stack)
				break;
			top -= 2;
			base = top[0];
			limit = top[1];
		}
	}
}

bool SortCellsByRow(const std::unique_ptr<VD_CoverageCell[]>* blocks, uint32_t cellsPerBlock,
    uint32_t count, int32_t minY, int32_t maxY, VD_CoverageCell** out,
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
	uint32_t left = count;
	for (uint32_t block = 0; left != 0; block++) {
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
	left = count;
	for (uint32_t block = 0; left != 0; block++) {
		const uint32_t n = std::min(left, cellsPerBlock);
		VD_CoverageCell* cells = blocks[block].get();
		for (uint32_t i = 0; i < n; i++)
			out[starts[cells[i].y - minY]++] = cells + i;
		left -= n;
	}
	// Each start now stands at its row's end, which is where the next row begins.
	uint32_t begin = 0;
	for (uint32_t r = 0; r < rows; r++) {
		const uint32_t end = starts[r];
		if (end - begin > kInsertionRow) {
			std::sort(out + begin, out + end,
			    [](const VD_CoverageCell* a, const VD_CoverageCell* b) { return a->packed < b->packed; });
		} else if (end - begin > 1) {
			InsertionSort(out + begin, out + end);
		}
		begin = end;
	}
	return true;
}
