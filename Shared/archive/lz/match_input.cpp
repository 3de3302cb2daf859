#include "archive/lz/match_input.h"

#include <algorithm>

#include "archive/lz/common_length.h"

namespace lz {

match_input::match_input(nio::input* source, uint64_t window, uint32_t nice, uint32_t extra)
    : window_input(source, window, nice + extra)
    , fNice(nice)
    , fHead(std::make_unique<uint64_t[]>(kHeads))
    , fSmaller(std::make_unique<uint64_t[]>(window + 2))
    , fLarger(std::make_unique<uint64_t[]>(window + 2))
    , fNodes(window + 1)
{
}

match_input::~match_input() = default;

uint32_t match_input::search(uint32_t* distances)
{
	const uint64_t here = current();
	const uint64_t available = end() - here;
	uint32_t best = 0;
	if (available >= 2) {
		const uint64_t window = window_size();
		const uint32_t limit = static_cast<uint32_t>(std::min<uint64_t>(fNice, available));
		const uint64_t p = here + 1;
		const uint64_t lowest = p > window ? p - window : 1;
		const uint8_t* cur = at(here);
		const uint32_t key = cur[0] | uint32_t(cur[1]) << 8;
		uint64_t c = fHead[key];
		fHead[key] = p;

		// Where the next node smaller (larger) than p is attached.
		uint64_t* smallerSlot = &fSmaller[fCyclic];
		uint64_t* largerSlot = &fLarger[fCyclic];
		if (c >= lowest) {
			best = 2;
			distances[2] = static_cast<uint32_t>(p - c - 1);
			uint32_t smallerLength = 2;
			uint32_t largerLength = 2;
			for (int depth = 0;; ++depth) {
				if (c < lowest || depth == kDepth) {
					*smallerSlot = 0;
					*largerSlot = 0;
					break;
				}
				const uint64_t delta = p - c;
				const uint64_t node = fCyclic >= delta ? fCyclic - delta : fCyclic + fNodes - delta;
				const uint8_t* candidate = cur - delta;
				const uint32_t length = static_cast<uint32_t>(
				    common_length(candidate, cur, std::min(smallerLength, largerLength), limit));
				if (length > best) {
					std::fill(distances + best + 1, distances + length + 1,
					    static_cast<uint32_t>(delta - 1));
					best = length;
				}
				if (length == limit && limit == fNice) {
					// Equal up to the nice length: p takes c's place in the tree.
					*smallerSlot = fSmaller[node];
					*largerSlot = fLarger[node];
					break;
				}
				if (length < limit && candidate[length] < cur[length]) {
					*smallerSlot = c;
					smallerSlot = &fLarger[node];
					c = *smallerSlot;
					smallerLength = length;
				} else {
					// Larger, or equal up to the end of the data.
					*largerSlot = c;
					largerSlot = &fSmaller[node];
					c = *largerSlot;
					largerLength = length;
				}
			}
		} else {
			*smallerSlot = 0;
			*largerSlot = 0;
		}
	}
	fCyclic = fCyclic + 1 == fNodes ? 0 : fCyclic + 1;
	advance();
	return best;
}

} // namespace lz
