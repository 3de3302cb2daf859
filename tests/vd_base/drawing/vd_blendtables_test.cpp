#include "vd_base/drawing/vd_blendtables.h"

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "vd_base/drawing/vd_baseimage.h"

namespace {

int M(int a, int b)
{
	return gMultiplyTable[size_t(a) * 256 + size_t(b)];
}

int D(int a, int b)
{
	return gDivideTable[size_t(a) * 256 + size_t(b)];
}

TEST(BlendTables, KnownEntries)
{
	EXPECT_EQ(M(128, 255), 128);
	EXPECT_EQ(M(1, 127), 0);
	EXPECT_EQ(M(2, 128), 1);
	EXPECT_EQ(M(255, 7), 7);
	EXPECT_EQ(D(128, 64), 128);
	EXPECT_EQ(D(128, 200), 255);
	EXPECT_EQ(D(0, 77), 77);
	EXPECT_EQ(D(255, 77), 77);
	EXPECT_EQ(D(3, 1), 85);
}

TEST(BlendTables, MultiplyIsTheRoundedProductEverywhere)
{
	for (int a = 0; a < 256; a++) {
		for (int b = 0; b < 256; b++) {
			// Nearest integer of a * b / 255, computed exactly in integers.
			const int expected = (2 * a * b + 255) / 510;
			ASSERT_EQ(M(a, b), expected) << a << " " << b;
			ASSERT_EQ(M(a, b), M(b, a));
			// The division the vector kernels use instead of the table.
			const int t = a * b + 128;
			ASSERT_EQ((t + (t >> 8)) >> 8, expected) << a << " " << b;
		}
	}
}

TEST(BlendTables, DivideUndoesMultiply)
{
	for (int a = 1; a < 256; a++) {
		for (int b = 0; b < 256; b++) {
			const int expected = a == 255 ? b : std::min(255, (b * 255 + a / 2) / a);
			ASSERT_EQ(D(a, b), expected) << a << " " << b;
		}
		// Premultiplied channels never exceed their alpha; the round trip of an opaque value is
		// exact.
		ASSERT_EQ(D(a, M(a, 255)), 255);
	}
}

// The tables are constant data: a build while other threads composite changes nothing they see.
TEST(BlendTables, BuildingWhileOthersBlendIsHarmless)
{
	std::atomic<bool> stop {false};
	std::atomic<int> mismatches {0};
	std::vector<std::thread> readers;
	for (int t = 0; t < 3; t++) {
		readers.emplace_back([&] {
			VD_BaseImage source, dest;
			if (source.Allocate(33, 5, 32) != 0 || dest.Allocate(33, 5, 32) != 0)
				return;
			while (!stop.load()) {
				for (int32_t i = 0; i < 33 * 5; i++) {
					reinterpret_cast<uint32_t*>(source.Pixels())[i] = 0x80FF8040u;
					reinterpret_cast<uint32_t*>(dest.Pixels())[i] = 0xFF000000u;
				}
				source.Buffer()->CompositeOnto(*dest.Buffer(), 0, 0, true);
				if (reinterpret_cast<uint32_t*>(dest.Pixels())[7] != 0xFF804020u)
					mismatches++;
			}
		});
	}
	for (int i = 0; i < 1000; i++)
		BuildBlendTables();
	stop = true;
	for (std::thread& reader : readers)
		reader.join();
	EXPECT_EQ(mismatches.load(), 0);
	EXPECT_TRUE(BlendTablesBuilt());
}

} // namespace
