#include "vd_base/drawing/vd_cellsort_p.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "vd_base/drawing/vd_scanlinerasterizer.h"

namespace {

struct Cells {
	std::vector<std::unique_ptr<VD_CoverageCell[]>> blocks;
	std::vector<VD_CoverageCell*> gathered;
};

// count random cells in rows minY..maxY - 1 (columns -300..300 as the rasteriser packs them),
// with repeated positions, in blocks of perBlock.
Cells MakeCells(std::mt19937& random, uint32_t count, uint32_t perBlock, int32_t minY, int32_t maxY)
{
	Cells cells;
	std::uniform_int_distribution<int32_t> row(minY, maxY - 1);
	std::uniform_int_distribution<int32_t> column(-300, 300);
	for (uint32_t i = 0; i < count; i++) {
		if (i % perBlock == 0)
			cells.blocks.push_back(std::make_unique<VD_CoverageCell[]>(perBlock));
		const int32_t x = column(random);
		const int32_t y = row(random);
		VD_CoverageCell& cell = cells.blocks.back()[i % perBlock];
		cell = VD_CoverageCell {int16_t(x), int16_t(y),
		    int32_t(uint32_t(y) << 16) + x, int32_t(i), 0};
		cells.gathered.push_back(&cell);
	}
	return cells;
}

std::vector<int32_t> Keys(const std::vector<VD_CoverageCell*>& cells)
{
	std::vector<int32_t> keys;
	for (const VD_CoverageCell* cell : cells)
		keys.push_back(cell->packed);
	return keys;
}

// The row sort gives the reference's order of keys and holds every cell once, over random
// counts (sparse rows, crowded rows, one row) and block sizes.
TEST(CellSortTest, RowSortMatchesTheReference)
{
	const uint32_t seed = std::random_device {}();
	std::printf("seed %u\n", seed);
	std::mt19937 random(seed);
	std::unique_ptr<uint32_t[]> rowStarts;
	uint32_t rowCapacity = 0;
	for (int32_t round = 0; round < 60; round++) {
		const uint32_t count = std::uniform_int_distribution<uint32_t>(1, 5000)(random);
		const uint32_t perBlock = std::uniform_int_distribution<uint32_t>(1, 700)(random);
		const int32_t minY = std::uniform_int_distribution<int32_t>(-2000, 2000)(random);
		const int32_t rows = round % 5 == 0 ? 1 : std::uniform_int_distribution<int32_t>(1, 900)(random);
		Cells cells = MakeCells(random, count, perBlock, minY, minY + rows);

		std::vector<VD_CoverageCell*> reference = cells.gathered;
		SortCellsReference(reference.data(), count);
		std::vector<VD_CoverageCell*> fast(count);
		ASSERT_TRUE(SortCellsByRow(cells.blocks.data(), perBlock, count, minY, minY + rows,
		    fast.data(), rowStarts, rowCapacity));
		ASSERT_EQ(Keys(fast), Keys(reference)) << "seed " << seed << " round " << round;
		std::sort(fast.begin(), fast.end());
		std::sort(reference.begin(), reference.end());
		ASSERT_EQ(fast, reference) << "seed " << seed << " round " << round;
	}
}

TEST(CellSortTest, RowSortRefusesCellsOutsideTheRows)
{
	std::mt19937 random(3);
	Cells cells = MakeCells(random, 50, 16, 10, 20);
	std::unique_ptr<uint32_t[]> rowStarts;
	uint32_t rowCapacity = 0;
	std::vector<VD_CoverageCell*> out(50);
	EXPECT_FALSE(SortCellsByRow(cells.blocks.data(), 16, 50, 11, 20, out.data(), rowStarts, rowCapacity));
	EXPECT_FALSE(SortCellsByRow(cells.blocks.data(), 16, 50, 10, 19, out.data(), rowStarts, rowCapacity));
	EXPECT_TRUE(SortCellsByRow(cells.blocks.data(), 16, 50, 10, 20, out.data(), rowStarts, rowCapacity));
}

} // namespace
