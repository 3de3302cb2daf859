#pragma once

#include <cstdint>
#include <memory>

#include "archive/lz/window_input.h"

namespace lz {

// A binary-tree match finder over a sliding window: every position is a node
// in the tree of the positions that start with the same two bytes, sorted by
// the strings that follow. A search walks the tree from the nearest such
// position and inserts the current one at its root on the way, so it finds
// for every length the nearest match at least that long.
class match_input : public window_input {
public:
	// Matches reach at most `nice` bytes; the look-ahead is nice + extra.
	match_input(nio::input* source, uint64_t window, uint32_t nice, uint32_t extra);
	~match_input() override;

	// Searches at the current position, inserts it and moves on by one.
	// Answers the longest length found (at most nice; below 3 when there is
	// nothing to use) and sets distances[k] to the nearest distance - 1 of a
	// match at least k long, for k = 3 to the answer.
	uint32_t search(uint32_t* distances);

	uint32_t nice() const noexcept { return fNice; }

private:
	// Nodes visited per search.
	static constexpr int kDepth = 256;
	// One head per two-byte key, and one spare.
	static constexpr uint32_t kHeads = 65536 + 1;

	uint32_t fNice;
	// Positions are stream positions + 1, so that 0 marks an empty entry.
	std::unique_ptr<uint64_t[]> fHead;
	std::unique_ptr<uint64_t[]> fSmaller;
	std::unique_ptr<uint64_t[]> fLarger;
	uint64_t fNodes;
	uint64_t fCyclic = 0;
};

} // namespace lz
