#pragma once

#include <cstdint>
#include <memory>

struct VD_CoverageCell;

// Orders the scanline rasteriser's cells by their packed (row, column) key. Cells with the same
// key may come in any order: the sweep sums them.

// The plain version: one non-recursive quicksort of all the pointers, in place.
void SortCellsReference(VD_CoverageCell** cells, uint32_t count);

// The fast version: the cells lie in blocks of cellsPerBlock (the last one partly used); their
// pointers are written to out (count entries) grouped by row with one counting pass, then each
// row is sorted by column. false, with out unfinished, when a cell's row lies outside
// minY <= y < maxY. rowStarts and rowCapacity are kept by the caller from shape to shape.
[[nodiscard]] bool SortCellsByRow(const std::unique_ptr<VD_CoverageCell[]>* blocks, uint32_t cellsPerBlock,
    uint32_t count, int32_t minY, int32_t maxY, VD_CoverageCell** out,
    std::unique_ptr<uint32_t[]>& rowStarts, uint32_t& rowCapacity);
