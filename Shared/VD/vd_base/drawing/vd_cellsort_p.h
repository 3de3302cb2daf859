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

// The summed cover and area of one position of a narrow shape's grid.
struct VD_CoverageSums {
	int32_t cover;
	int32_t area;
};

// Instead of sorting: the sums of the cells at each position, gathered into a grid of rows rows
// of words * 64 positions from (minX, minY), with one bit per touched position in masks (words
// per row, the lowest bit the leftmost position), so that a row's positions come in order from
// its bits. grid and masks are zero on entry. false, with both zero again, when a cell lies
// outside the grid.
[[nodiscard]] bool GatherCellsInGrid(const std::unique_ptr<VD_CoverageCell[]>* blocks,
    uint32_t cellsPerBlock, uint32_t count, int32_t minX, int32_t minY, uint32_t rows,
    uint32_t words, VD_CoverageSums* grid, uint64_t* masks);
