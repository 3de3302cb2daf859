#pragma once

#include <cstdint>
#include <memory>

struct VD_CoverageCell;

// Orders the scanline rasteriser's cells by their packed (row, column) key, copying them into one
// array so that the sweep reads them in order. Cells with the same key may come in any order: the
// sweep sums them. The cells lie in blocks of cellsPerBlock (the last one partly used); out holds
// count cells.

// The plain version: the cells gathered, then one sort of all of them.
void SortCellsReference(const std::unique_ptr<VD_CoverageCell[]>* blocks, uint32_t cellsPerBlock,
    uint32_t count, VD_CoverageCell* out);

// The fast version: the cells are copied to out grouped by row with one counting pass, then each
// row is sorted by column. false, with out unfinished, when a cell's row lies outside
// minY <= y < maxY. rowStarts and rowCapacity are kept by the caller from shape to shape.
[[nodiscard]] bool SortCellsByRow(const std::unique_ptr<VD_CoverageCell[]>* blocks,
    uint32_t cellsPerBlock, uint32_t count, int32_t minY, int32_t maxY, VD_CoverageCell* out,
    std::unique_ptr<uint32_t[]>& rowStarts, uint32_t& rowCapacity);
