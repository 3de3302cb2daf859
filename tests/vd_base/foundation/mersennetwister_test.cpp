#include "vd_base/foundation/mersennetwister.h"

#include <random>

#include <gtest/gtest.h>

namespace {

TEST(MersenneTwister, Seed5489GivesTheReferenceSequence)
{
	MersenneTwister mt;
	mt.Seed(5489);
	const uint32_t expected[] = {3499211612u, 581869302u, 3890346734u, 3586334585u, 545404204u};
	for (uint32_t value : expected)
		EXPECT_EQ(mt.Next(), value);
	// The 10000th output of the reference generator.
	mt.Seed(5489);
	uint32_t last = 0;
	for (int i = 0; i < 10000; i++)
		last = mt.Next();
	EXPECT_EQ(last, 4123659995u);
}

TEST(MersenneTwister, MatchesTheStandardGeneratorAcrossRegenerations)
{
	for (uint32_t seed : {0u, 1u, 42u, 0xFFFFFFFFu}) {
		MersenneTwister mt;
		mt.Seed(seed);
		std::mt19937 reference(seed);
		for (int i = 0; i < 2000; i++)
			ASSERT_EQ(mt.Next(), reference()) << "seed " << seed << " draw " << i;
	}
}

// The state follows from a seed only at the first draw: a seed replaced before it, and copies
// made between a seed and the first draw, draw what the last seed gives.
TEST(MersenneTwister, SeedsTakeEffectAtTheFirstDraw)
{
	MersenneTwister mt;
	mt.Seed(7);
	mt.Seed(1234);
	MersenneTwister copied(mt);
	MersenneTwister assigned;
	assigned.Next();
	assigned = mt;
	std::mt19937 reference(1234);
	for (int i = 0; i < 700; i++) {
		const uint32_t value = reference();
		ASSERT_EQ(mt.Next(), value) << "draw " << i;
		ASSERT_EQ(copied.Next(), value) << "draw " << i;
		ASSERT_EQ(assigned.Next(), value) << "draw " << i;
	}
	// Seeded again after drawing, it starts over.
	mt.Seed(1234);
	EXPECT_EQ(mt.Next(), std::mt19937(1234)());
}

TEST(MersenneTwister, DerivedRanges)
{
	MersenneTwister mt;
	mt.Seed(5489);
	EXPECT_EQ(mt.Next31(), 3499211612u >> 1);
	EXPECT_FLOAT_EQ(mt.NextUnit(), static_cast<float>(581869302u) * 2.3283064e-10f);
	EXPECT_FLOAT_EQ(
	    mt.NextSigned(), static_cast<float>(3890346734u) * 2.3283064e-10f * 2.0f - 1.0f);
	for (int i = 0; i < 10000; i++) {
		const float unit = mt.NextUnit();
		ASSERT_GE(unit, 0.0f);
		ASSERT_LE(unit, 1.0f);
		const float signedValue = mt.NextSigned();
		ASSERT_GE(signedValue, -1.0f);
		ASSERT_LE(signedValue, 1.0f);
	}
}

TEST(MersenneTwister, CopiesContinueIndependently)
{
	MersenneTwister a;
	a.Seed(99);
	a.Next();
	MersenneTwister b(a);
	const uint32_t fromA = a.Next();
	EXPECT_EQ(b.Next(), fromA);
	MersenneTwister c;
	c = a;
	EXPECT_EQ(c.Next(), a.Next());
}

} // namespace
