#include "lib_kovo/group/depthorder_p.h"

#include <cmath>
#include <cstddef>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr float kDepthOrderTestMargin = 0.000001f;

// Stand-ins for layers: the sort only moves the pointers, it never follows them.
struct DepthOrderFixture {
	explicit DepthOrderFixture(size_t count)
	    : slots(count)
	{
		for (char& slot : slots)
			layers.push_back(reinterpret_cast<KovoLayer*>(&slot));
	}

	size_t IndexOf(const KovoLayer* layer) const
	{
		return size_t(reinterpret_cast<const char*>(layer) - slots.data());
	}

	// The original indices in their new order, as letters from 'a'.
	std::string Letters() const
	{
		std::string text;
		for (const KovoLayer* layer : layers)
			text += char('a' + IndexOf(layer));
		return text;
	}

	std::vector<char> slots;
	std::vector<KovoLayer*> layers;
};

// The insertion sort the depth order once was: the reference for keys it orders consistently.
std::vector<size_t> DepthOrderReference(std::vector<float> keys, float margin)
{
	std::vector<size_t> order(keys.size());
	for (size_t i = 0; i < order.size(); i++)
		order[i] = i;
	for (size_t i = 1; i < keys.size(); i++) {
		for (size_t j = i; j > 0 && keys[j] > keys[j - 1] + margin; j--) {
			std::swap(keys[j], keys[j - 1]);
			std::swap(order[j], order[j - 1]);
		}
	}
	return order;
}

} // namespace

TEST(DepthOrderTest, FarthestFirstAndTiesKeepTheirOrder)
{
	const float nan = std::numeric_limits<float>::quiet_NaN();
	const float inf = std::numeric_limits<float>::infinity();
	struct Case {
		std::vector<float> keys;
		const char* order;
	};
	const Case cases[] = {
	    {{}, ""},
	    {{1.0f}, "a"},
	    {{1.0f, 3.0f, 2.0f}, "bca"},
	    {{2.0f, 2.0f, 5.0f, 2.0f}, "cabd"},
	    // Within the margin counts as equal, whichever way the noise goes.
	    {{1.0f, 1.0000005f, 0.9999995f}, "abc"},
	    {{0.0f, 0.0000004f, -0.0000004f, 3.0f}, "dabc"},
	    // A broken key is taken as the nearest; infinite keys sort at the ends.
	    {{nan, 1.0f, nan, 2.0f}, "dbac"},
	    {{-inf, 0.0f, inf, inf}, "cdba"},
	};
	for (const Case& c : cases) {
		DepthOrderFixture fixture(c.keys.size());
		depth_order::SortFarthestFirst(fixture.layers, c.keys, kDepthOrderTestMargin);
		EXPECT_EQ(fixture.Letters(), c.order) << ::testing::PrintToString(c.keys);
	}
}

TEST(DepthOrderTest, MatchesTheInsertionSortOnManyLayers)
{
	const unsigned seed = 45;
	SCOPED_TRACE(seed);
	std::mt19937 random(seed);
	for (size_t count : {size_t(2), size_t(17), size_t(300), size_t(5000)}) {
		// Few distinct depths, so that many layers tie, and each depth well apart.
		std::uniform_int_distribution<int> depth(0, int(count / 4 + 1));
		std::vector<float> keys;
		for (size_t i = 0; i < count; i++)
			keys.push_back(float(depth(random)) * 0.25f);
		DepthOrderFixture fixture(count);
		depth_order::SortFarthestFirst(fixture.layers, keys, kDepthOrderTestMargin);
		const std::vector<size_t> expected = DepthOrderReference(keys, kDepthOrderTestMargin);
		ASSERT_EQ(fixture.layers.size(), expected.size());
		for (size_t i = 0; i < count; i++)
			ASSERT_EQ(fixture.IndexOf(fixture.layers[i]), expected[i]) << count << " at " << i;
	}
}
