#pragma once

#include <cstdint>

#include "lib_kovo/group/grouplayer.h"

// How many groups nest along the first child of each, starting at layer.
inline int32_t FirstChildGroupDepth(const KovoLayer* layer)
{
	int32_t depth = 0;
	while (layer != nullptr && layer->IsGroupType()) {
		depth++;
		const auto* group = static_cast<const GroupLayer*>(layer);
		layer = group->CountLayers() > 0 ? group->Layer(0) : nullptr;
	}
	return depth;
}

// Depths around the nesting limit, and whether a document nesting its groups that deep loads;
// the deepest would overflow the stack if a reader recursed without a bound.
struct GroupDepthCase {
	int32_t depth;
	bool loads;
};
inline constexpr GroupDepthCase kGroupDepthCases[] = {
    {2, true},
    {KovoLayer::kMaxLayerDepth, true},
    {KovoLayer::kMaxLayerDepth + 1, false},
    {6000, false},
};
