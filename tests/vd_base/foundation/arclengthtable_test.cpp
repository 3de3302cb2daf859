#include "vd_base/foundation/arclengthtable.h"

#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "vd_base/foundation/vd_numeric.h"
#include "vd_base/foundation/vd_vector2.h"

namespace {

struct TableDeleter {
	void operator()(ArcLengthTable* table) const { DeleteArcLengthTable(table); }
};
using TablePtr = std::unique_ptr<ArcLengthTable, TableDeleter>;

// A straight segment from (0, 0) to (30, 40) with evenly spaced handles: length 50, and the
// parameter grows in proportion to the length.
const float kLine[8] = {0.0f, 0.0f, 10.0f, 40.0f / 3.0f, 20.0f, 80.0f / 3.0f, 30.0f, 40.0f};
const float kArch[8] = {0.0f, 0.0f, 0.0f, 10.0f, 10.0f, 10.0f, 10.0f, 0.0f};

TEST(ArcLengthTable, StraightLine)
{
	for (int32_t steps : {1, 3, 4, 64}) {
		TablePtr table(NewBezierArcLengthTable(steps, kLine));
		ASSERT_NE(table, nullptr);
		EXPECT_EQ(table->fCount, steps);
		EXPECT_NEAR(table->TotalLength(), 50.0f, 1e-3f);
		EXPECT_EQ(table->fParameters[0], 0.0f);
		EXPECT_EQ(table->fLengths[0], 0.0f);
		EXPECT_EQ(table->fParameters[steps], 1.0f);
		EXPECT_NEAR(table->ParameterAt(25.0f), 0.5f, 1e-4f) << steps;
		EXPECT_NEAR(table->ParameterAt(10.0f), 0.2f, 1e-4f) << steps;
	}
}

TEST(ArcLengthTable, EndsAndBeyond)
{
	TablePtr table(NewBezierArcLengthTable(20, kArch));
	ASSERT_NE(table, nullptr);
	EXPECT_EQ(table->ParameterAt(0.0f), 0.0f);
	EXPECT_EQ(table->ParameterAt(table->TotalLength() + 1.0f), 1.0f);
	EXPECT_NEAR(table->ParameterAt(table->TotalLength()), 1.0f, 1e-6f);
}

TEST(ArcLengthTable, BisectionAgreesWithTheScan)
{
	// With three steps or fewer the table is scanned; with more it bisects. Both find the same
	// parameter for the same curve positions.
	TablePtr scanned(NewBezierArcLengthTable(3, kArch));
	TablePtr bisected(NewBezierArcLengthTable(300, kArch));
	ASSERT_NE(scanned, nullptr);
	ASSERT_NE(bisected, nullptr);
	float previous = -1.0f;
	for (float length = 0.0f; length <= bisected->TotalLength(); length += 0.37f) {
		const float t = bisected->ParameterAt(length);
		EXPECT_GT(t, previous);
		previous = t;
		// The point at t lies about `length` along the curve.
		float left[8];
		float right[8];
		SplitBezier(t, kArch, left, right);
		TablePtr leftTable(NewBezierArcLengthTable(300, left));
		EXPECT_NEAR(leftTable->TotalLength(), length, 0.01f);
	}
	for (int i = 0; i <= 3; i++)
		EXPECT_NEAR(scanned->ParameterAt(scanned->fLengths[i]), scanned->fParameters[i], 1e-6f);
}

TEST(ArcLengthTable, DegenerateCurves)
{
	const float point[8] = {5.0f, 5.0f, 5.0f, 5.0f, 5.0f, 5.0f, 5.0f, 5.0f};
	TablePtr table(NewBezierArcLengthTable(8, point));
	ASSERT_NE(table, nullptr);
	EXPECT_EQ(table->TotalLength(), 0.0f);
	EXPECT_EQ(table->ParameterAt(0.0f), 0.0f);
	EXPECT_EQ(table->ParameterAt(1.0f), 1.0f);
	EXPECT_EQ(NewBezierArcLengthTable(0, kLine), nullptr);
	DeleteArcLengthTable(nullptr);
}

} // namespace
