#include "vd_base/drawing/vd_cellsort_p.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <tuple>
#include <vector>

#include "vd_base/drawing/vd_scanlinerasterizer.h"

namespace {

struct Position {
	int32_t x;
	int32_t y;
};

// The cells at the given positions, in that order, in blocks of perBlock; each cell's cover is
// its index, so that every cell can be told apart after sorting.
std::vector<std::unique_ptr<VD_CoverageCell[]>> MakeBlocks(
    const std::vector<Position>& positions, uint32_t perBlock)
{
	std::vector<std::unique_ptr<VD_CoverageCell[]>> blocks;
	for (size_t i = 0; i < positions.size(); i++) {
		if (i % perBlock == 0)
			blocks.push_back(std::make_unique<VD_CoverageCell[]>(perBlock));
		const auto [x, y] = positions[i];
		blocks.back()[i % perBlock] = VD_CoverageCell {
		    int16_t(x), int16_t(y), int32_t(uint32_t(y) << 16) + x, int32_t(i), int32_t(-x)};
	}
	return blocks;
}

// count random positions in rows minY..maxY - 1 (columns -300..300 as the rasteriser packs
// them), with repeated positions.
std::vector<Position> RandomPositions(std::mt19937& random, uint32_t count, int32_t minY, int32_t maxY)
{
	std::vector<Position> positions;
	std::uniform_int_distribution<int32_t> row(minY, maxY - 1);
	std::uniform_int_distribution<int32_t> column(-300, 300);
	for (uint32_t i = 0; i < count; i++)
		positions.push_back({column(random), row(random)});
	return positions;
}

using CellKey = std::tuple<int32_t, int32_t, int32_t, int32_t, int32_t>;

std::vector<CellKey> AsKeys(const std::vector<VD_CoverageCell>& cells)
{
	std::vector<CellKey> keys;
	for (const VD_CoverageCell& c : cells)
		keys.emplace_back(c.packed, c.x, c.y, c.cover, c.area);
	return keys;
}

// Sorts the positions both ways and checks that the row sort gives the reference's order of
// keys and holds every cell once, unchanged.
void ExpectSortedLikeTheReference(const std::vector<Position>& positions, uint32_t perBlock,
    int32_t minY, int32_t maxY, std::unique_ptr<uint32_t[]>& rowStarts, uint32_t& rowCapacity)
{
	const auto blocks = MakeBlocks(positions, perBlock);
	const uint32_t count = uint32_t(positions.size());
	std::vector<VD_CoverageCell> reference(count);
	SortCellsReference(blocks.data(), perBlock, count, reference.data());
	std::vector<VD_CoverageCell> fast(count);
	ASSERT_TRUE(SortCellsByRow(
	    blocks.data(), perBlock, count, minY, maxY, fast.data(), rowStarts, rowCapacity));
	for (uint32_t i = 0; i < count; i++)
		ASSERT_EQ(fast[i].packed, reference[i].packed) << "at " << i;
	for (uint32_t i = 1; i < count; i++)
		ASSERT_LE(reference[i - 1].packed, reference[i].packed) << "at " << i;
	std::vector<CellKey> fastKeys = AsKeys(fast);
	std::vector<CellKey> referenceKeys = AsKeys(reference);
	std::sort(fastKeys.begin(), fastKeys.end());
	std::sort(referenceKeys.begin(), referenceKeys.end());
	ASSERT_EQ(fastKeys, referenceKeys);
	std::vector<int32_t> indices;
	for (const VD_CoverageCell& c : fast)
		indices.push_back(c.cover);
	std::sort(indices.begin(), indices.end());
	for (uint32_t i = 0; i < count; i++)
		ASSERT_EQ(indices[i], int32_t(i)) << "a cell lost or doubled";
}

// Over random counts (sparse rows, crowded rows, one row) and block sizes.
TEST(CellSortTest, RowSortMatchesTheReference)
{
	const uint32_t seed = std::random_device {}();
	std::printf("seed %u\n", seed);
	std::mt19937 random(seed);
	std::unique_ptr<uint32_t[]> rowStarts;
	uint32_t rowCapacity = 0;
	for (int32_t round = 0; round < 60; round++) {
		SCOPED_TRACE(testing::Message() << "seed " << seed << " round " << round);
		const uint32_t count = std::uniform_int_distribution<uint32_t>(1, 5000)(random);
		const uint32_t perBlock = std::uniform_int_distribution<uint32_t>(1, 700)(random);
		const int32_t minY = std::uniform_int_distribution<int32_t>(-2000, 2000)(random);
		const int32_t rows = round % 5 == 0 ? 1 : std::uniform_int_distribution<int32_t>(1, 900)(random);
		ExpectSortedLikeTheReference(RandomPositions(random, count, minY, minY + rows), perBlock,
		    minY, minY + rows, rowStarts, rowCapacity);
	}
}

enum class Order { kAscending, kDescending, kEqual, kTwoRuns, kRunsDownAndUp };

// Rows as edges give them: each row's cells arrive together, in the row order and column order
// of the case, and rows of exactly the length where insertion sort hands over to a full sort.
TEST(CellSortTest, RowsArrivingInRuns)
{
	std::unique_ptr<uint32_t[]> rowStarts;
	uint32_t rowCapacity = 0;
	const Order orders[] = {Order::kAscending, Order::kDescending, Order::kEqual, Order::kTwoRuns,
	    Order::kRunsDownAndUp};
	for (const Order order : orders) {
		for (const int32_t perRow : {1, 2, 3, 23, 24, 25, 26, 60}) {
			for (const uint32_t perBlock : {1u, 7u, 4096u}) {
				SCOPED_TRACE(testing::Message() << "order " << int32_t(order) << " cells per row "
				                                << perRow << " per block " << perBlock);
				const int32_t minY = -5;
				const int32_t rows = 9;
				std::vector<Position> positions;
				const auto addRow = [&](int32_t y, int32_t from, int32_t step, int32_t n) {
					for (int32_t k = 0; k < n; k++)
						positions.push_back({from + step * k, y});
				};
				for (int32_t r = 0; r < rows; r++) {
					// Down the rows, or down and back up for the runs of two edges.
					const int32_t y = order == Order::kRunsDownAndUp ? minY + (r * 4) % rows : minY + r;
					switch (order) {
					case Order::kAscending:
						addRow(y, -perRow, 1, perRow);
						break;
					case Order::kDescending:
						addRow(y, perRow, -1, perRow);
						break;
					case Order::kEqual:
						addRow(y, 7, 0, perRow);
						break;
					case Order::kTwoRuns:
					case Order::kRunsDownAndUp:
						// The right edge's cells, then the left edge's, both left to right.
						addRow(y, 100, 1, (perRow + 1) / 2);
						addRow(y, -100, 1, perRow / 2);
						break;
					}
				}
				if (order == Order::kRunsDownAndUp) {
					// The same rows again, as the contour comes back up.
					for (int32_t r = rows - 1; r >= 0; r--)
						addRow(minY + r, 50 - r, -1, 2);
				}
				ExpectSortedLikeTheReference(
				    positions, perBlock, minY, minY + rows, rowStarts, rowCapacity);
			}
		}
	}
}

TEST(CellSortTest, RowSortRefusesCellsOutsideTheRows)
{
	std::mt19937 random(3);
	const auto blocks = MakeBlocks(RandomPositions(random, 50, 10, 20), 16);
	std::unique_ptr<uint32_t[]> rowStarts;
	uint32_t rowCapacity = 0;
	std::vector<VD_CoverageCell> out(50);
	EXPECT_FALSE(SortCellsByRow(blocks.data(), 16, 50, 11, 20, out.data(), rowStarts, rowCapacity));
	EXPECT_FALSE(SortCellsByRow(blocks.data(), 16, 50, 10, 19, out.data(), rowStarts, rowCapacity));
	EXPECT_FALSE(SortCellsByRow(blocks.data(), 16, 50, 10, 10, out.data(), rowStarts, rowCapacity));
	EXPECT_TRUE(SortCellsByRow(blocks.data(), 16, 50, 10, 20, out.data(), rowStarts, rowCapacity));
}

// One run of a single row outside the rows, as the first or the last cells.
TEST(CellSortTest, RowSortRefusesARunOutsideAtEitherEnd)
{
	std::unique_ptr<uint32_t[]> rowStarts;
	uint32_t rowCapacity = 0;
	std::vector<VD_CoverageCell> out(8);
	const std::vector<Position> outsideFirst = {{0, 3}, {1, 3}, {0, 0}, {1, 1}, {2, 2}};
	const std::vector<Position> outsideLast = {{0, 0}, {1, 1}, {2, 2}, {0, -1}, {1, -1}};
	const auto first = MakeBlocks(outsideFirst, 2);
	const auto last = MakeBlocks(outsideLast, 2);
	EXPECT_FALSE(SortCellsByRow(first.data(), 2, 5, 0, 3, out.data(), rowStarts, rowCapacity));
	EXPECT_FALSE(SortCellsByRow(last.data(), 2, 5, 0, 3, out.data(), rowStarts, rowCapacity));
}

// The grid holds at each position the sums of the cells there, the masks a bit for each
// position with cells, over random cells and block sizes; a cell outside the grid is refused
// and leaves grid and masks all zero.
TEST(CellSortTest, GridGathersTheSumsOfEachPosition)
{
	const uint32_t seed = std::random_device {}();
	std::printf("seed %u\n", seed);
	std::mt19937 random(seed);
	for (int32_t round = 0; round < 40; round++) {
		SCOPED_TRACE(testing::Message() << "seed " << seed << " round " << round);
		const uint32_t words = uint32_t(round % 4) + 1;
		const int32_t minX = std::uniform_int_distribution<int32_t>(-300, 300)(random);
		const int32_t minY = std::uniform_int_distribution<int32_t>(-300, 300)(random);
		const uint32_t rows = std::uniform_int_distribution<uint32_t>(1, 60)(random);
		const int32_t columns = int32_t(words * 64) - int32_t(round % 3 == 0 ? 0 : round % 40);
		const uint32_t count = std::uniform_int_distribution<uint32_t>(1, 3000)(random);
		const uint32_t perBlock = std::uniform_int_distribution<uint32_t>(1, 500)(random);
		std::vector<Position> positions;
		std::uniform_int_distribution<int32_t> column(minX, minX + std::max(columns, 1) - 1);
		std::uniform_int_distribution<int32_t> row(minY, minY + int32_t(rows) - 1);
		for (uint32_t i = 0; i < count; i++)
			positions.push_back({column(random), row(random)});
		const auto blocks = MakeBlocks(positions, perBlock);
		std::vector<VD_CoverageSums> grid(size_t(rows) * words * 64, VD_CoverageSums {0, 0});
		std::vector<uint64_t> masks(size_t(rows) * words, 0);
		ASSERT_TRUE(GatherCellsInGrid(
		    blocks.data(), perBlock, count, minX, minY, rows, words, grid.data(), masks.data()));
		std::vector<VD_CoverageSums> expected(grid.size(), VD_CoverageSums {0, 0});
		std::vector<uint64_t> expectedMasks(masks.size(), 0);
		for (uint32_t i = 0; i < count; i++) {
			const size_t c = size_t(positions[i].x - minX);
			const size_t r = size_t(positions[i].y - minY);
			expected[r * words * 64 + c].cover += int32_t(i);
			expected[r * words * 64 + c].area -= positions[i].x;
			expectedMasks[r * words + c / 64] |= uint64_t(1) << (c % 64);
		}
		ASSERT_EQ(masks, expectedMasks);
		for (size_t k = 0; k < grid.size(); k++) {
			ASSERT_EQ(grid[k].cover, expected[k].cover) << "at " << k;
			ASSERT_EQ(grid[k].area, expected[k].area) << "at " << k;
		}

		// The same cells with one moved just outside: left, right, above or below.
		std::fill(grid.begin(), grid.end(), VD_CoverageSums {0, 0});
		std::fill(masks.begin(), masks.end(), 0);
		std::vector<Position> outside = positions;
		Position& moved = outside[std::uniform_int_distribution<size_t>(0, count - 1)(random)];
		switch (round % 4) {
		case 0:
			moved.x = minX - 1;
			break;
		case 1:
			moved.x = minX + int32_t(words * 64);
			break;
		case 2:
			moved.y = minY - 1;
			break;
		default:
			moved.y = minY + int32_t(rows);
			break;
		}
		const auto outsideBlocks = MakeBlocks(outside, perBlock);
		ASSERT_FALSE(GatherCellsInGrid(outsideBlocks.data(), perBlock, count, minX, minY, rows,
		    words, grid.data(), masks.data()));
		for (const VD_CoverageSums& sums : grid)
			ASSERT_TRUE(sums.cover == 0 && sums.area == 0);
		for (const uint64_t mask : masks)
			ASSERT_EQ(mask, 0u);
	}
}

} // namespace
