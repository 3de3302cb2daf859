// The depth sort's ordering: a stable sort on depth ranks, so that a document or group of many
// layers sorts in n log n time (an insertion sort here made loading quadratic).
#include "lib_kovo/group/depthorder_p.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numeric>

namespace depth_order {

void SortFarthestFirst(std::vector<KovoLayer*>& layers, std::vector<float> keys, float margin)
{
	assert(keys.size() == layers.size());
	const size_t count = layers.size();
	if (count < 2 || keys.size() != count)
		return;
	for (float& key : keys) {
		if (std::isnan(key))
			key = -std::numeric_limits<float>::infinity();
	}
	// Keys within the margin of each other share a rank, so the comparison the final sort uses
	// is a strict weak order even though "within the margin" is not transitive.
	std::vector<size_t> byKey(count);
	std::iota(byKey.begin(), byKey.end(), size_t(0));
	std::stable_sort(byKey.begin(), byKey.end(),
	    [&keys](size_t a, size_t b) { return keys[a] > keys[b]; });
	std::vector<size_t> rank(count);
	size_t current = 0;
	for (size_t i = 0; i < count; i++) {
		if (i > 0 && keys[byKey[i - 1]] > keys[byKey[i]] + margin)
			current++;
		rank[byKey[i]] = current;
	}
	std::vector<size_t> order(count);
	std::iota(order.begin(), order.end(), size_t(0));
	std::stable_sort(order.begin(), order.end(),
	    [&rank](size_t a, size_t b) { return rank[a] < rank[b]; });
	std::vector<KovoLayer*> sorted;
	sorted.reserve(count);
	for (size_t index : order)
		sorted.push_back(layers[index]);
	layers.swap(sorted);
}

} // namespace depth_order
