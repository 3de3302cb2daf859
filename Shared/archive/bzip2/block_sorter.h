#pragma once

#include <cstdint>
#include <vector>

namespace bzip2 {

// The Burrows-Wheeler block sort of bzip2: orders the rotations of a block.
// Blocks of 16,384 bytes and more go to the main sort (radix on two bytes,
// then three-way radix quicksort with cached quadrant values) under a work
// budget; small or very repetitive blocks to the fall-back sort (prefix
// doubling), which has no budget.
class block_sorter {
public:
	// Blocks below this length use the fall-back sort at once.
	static constexpr int32_t kMainSortThreshold = 16384;
	// Bytes beyond the block end that the comparisons may read (a copy of its start).
	static constexpr int32_t kOvershoot = 34;

	// Sorts the n bytes at block (at least 1). Answers the original pointer:
	// the row of the rotation that starts at 0. rows()[i] is the start of row i.
	int32_t sort(const uint8_t* block, int32_t n);
	// The fall-back sort alone (the reference the main sort is tested against).
	int32_t sort_fallback(const uint8_t* block, int32_t n);

	const uint32_t* rows() const noexcept { return fRows.data(); }
	// Whether the last sort() gave up on the main sort.
	bool fell_back() const noexcept { return fFellBack; }

private:
	bool _MainSort(int32_t n, int32_t budget);
	void _FallbackSort(int32_t n);
	void _Prepare(const uint8_t* block, int32_t n);
	int32_t _OriginalPointer(int32_t n) const;

	std::vector<uint8_t> fBlock;
	std::vector<uint16_t> fQuadrant;
	std::vector<uint32_t> fFrequencies;
	std::vector<uint32_t> fRows;
	std::vector<uint32_t> fClasses;
	bool fFellBack = false;
};

} // namespace bzip2
