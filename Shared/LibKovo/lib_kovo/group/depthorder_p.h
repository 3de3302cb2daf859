#pragma once

// The drawing order of a depth sort, shared by the document's top level and depth-sorted groups.

#include <vector>

class KovoLayer;

namespace depth_order {

// Puts layers[i], whose key is keys[i] (larger is farther), farthest first. The sort is stable,
// and a key within margin of the next farther one counts as equal to it, so rounding noise never
// swaps layers that stand at one depth. A key that is not a number counts as the nearest.
void SortFarthestFirst(std::vector<KovoLayer*>& layers, std::vector<float> keys, float margin);

} // namespace depth_order
