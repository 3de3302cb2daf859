// The block sort of bzip2.
//
// Main sort: a radix sort on the first two bytes puts every rotation in one
// of 65,536 small buckets; the 256 big buckets (first byte) are finished from
// the smallest to the largest. Within a big bucket each unsorted small bucket
// is sorted with a three-way radix quicksort that hands small or deep ranges
// to a shell sort. Comparisons past the first dozen bytes also compare 16-bit
// quadrant values, the rank of a rotation within an already sorted big bucket,
// so long equal stretches end early. A sorted big bucket gives the order of
// the small buckets [t, ss] for every t by one scan, so about half of all
// buckets are never compared at all. A budget of comparisons per byte bounds
// the time spent on repetitive blocks; when it runs out the fall-back sort
// takes over.
//
// Fall-back sort: a bucket sort on the first byte, then prefix doubling:
// groups of rotations equal in their first h bytes are refined by the rank of
// the rotation h bytes further on, with h doubling until every group is one
// rotation. Bucket heads are kept as bits.

#include "archive/bzip2/block_sorter.h"

#include <algorithm>

namespace bzip2 {

namespace {

// Comparisons per byte before the main sort gives up on a block.
constexpr int32_t kBudgetPerByte = 9;
// Bytes compared by the radix sort before the quicksort takes over.
constexpr int32_t kRadixDepth = 2;
// Ranges smaller than this, or deeper than kRadixDepth + 12 bytes, are shell sorted.
constexpr int32_t kSmallRange = 20;
constexpr int32_t kDepthLimit = kRadixDepth + 12;
constexpr int32_t kFallbackSmallRange = 10;
// Marks a small bucket as sorted in the frequency table.
constexpr uint32_t kSorted = 1u << 21;

// The shell sort increments (h = 3h + 1).
constexpr int32_t kIncrements[]
    = {1, 4, 13, 40, 121, 364, 1093, 3280, 9841, 29524, 88573, 265720, 797161, 2391484};

struct range {
	int32_t lo;
	int32_t hi;
	int32_t depth;
};

// Whether the rotation at i1 sorts after the one at i2 (both already known
// equal in their first bytes); every full round of 8 bytes costs one unit of budget.
bool Greater(uint32_t i1, uint32_t i2, const uint8_t* block, const uint16_t* quadrant, uint32_t n,
    int32_t& budget)
{
	for (int k = 0; k < 12; ++k) {
		const uint8_t c1 = block[i1];
		const uint8_t c2 = block[i2];
		if (c1 != c2)
			return c1 > c2;
		++i1;
		++i2;
	}
	int32_t left = static_cast<int32_t>(n) + 8;
	do {
		for (int k = 0; k < 8; ++k) {
			const uint8_t c1 = block[i1];
			const uint8_t c2 = block[i2];
			if (c1 != c2)
				return c1 > c2;
			const uint16_t s1 = quadrant[i1];
			const uint16_t s2 = quadrant[i2];
			if (s1 != s2)
				return s1 > s2;
			++i1;
			++i2;
		}
		if (i1 >= n)
			i1 -= n;
		if (i2 >= n)
			i2 -= n;
		left -= 8;
		--budget;
	} while (left >= 0);
	return false;
}

void ShellSort(uint32_t* ptr, const uint8_t* block, const uint16_t* quadrant, int32_t n, int32_t lo,
    int32_t hi, int32_t d, int32_t& budget)
{
	const int32_t count = hi - lo + 1;
	if (count < 2)
		return;
	int hp = 0;
	while (kIncrements[hp] < count)
		++hp;
	for (--hp; hp >= 0; --hp) {
		const int32_t h = kIncrements[hp];
		for (int32_t i = lo + h; i <= hi; ++i) {
			const uint32_t v = ptr[i];
			int32_t j = i;
			while (Greater(ptr[j - h] + d, v + d, block, quadrant, n, budget)) {
				ptr[j] = ptr[j - h];
				j -= h;
				if (j <= lo + h - 1)
					break;
			}
			ptr[j] = v;
			if (budget < 0)
				return;
		}
	}
}

uint8_t MedianOf3(uint8_t a, uint8_t b, uint8_t c)
{
	if (a > b)
		std::swap(a, b);
	if (b > c) {
		b = c;
		if (a > b)
			b = a;
	}
	return b;
}

void SwapRanges(uint32_t* ptr, int32_t a, int32_t b, int32_t n)
{
	for (; n > 0; --n, ++a, ++b)
		std::swap(ptr[a], ptr[b]);
}

// Three-way radix quicksort of ptr[lo..hi], all equal in their first d bytes.
void QuickSort(uint32_t* ptr, const uint8_t* block, const uint16_t* quadrant, int32_t n,
    int32_t lo0, int32_t hi0, int32_t d0, int32_t& budget, std::vector<range>& stack)
{
	stack.clear();
	stack.push_back({lo0, hi0, d0});
	while (!stack.empty()) {
		const range r = stack.back();
		stack.pop_back();
		const int32_t lo = r.lo;
		const int32_t hi = r.hi;
		const int32_t d = r.depth;
		if (hi - lo < kSmallRange || d > kDepthLimit) {
			ShellSort(ptr, block, quadrant, n, lo, hi, d, budget);
			if (budget < 0)
				return;
			continue;
		}
		const int32_t med
		    = MedianOf3(block[ptr[lo] + d], block[ptr[hi] + d], block[ptr[(lo + hi) >> 1] + d]);

		int32_t unLo = lo;
		int32_t ltLo = lo;
		int32_t unHi = hi;
		int32_t gtHi = hi;
		for (;;) {
			while (unLo <= unHi) {
				const int32_t c = static_cast<int32_t>(block[ptr[unLo] + d]) - med;
				if (c == 0) {
					std::swap(ptr[unLo], ptr[ltLo]);
					++ltLo;
					++unLo;
					continue;
				}
				if (c > 0)
					break;
				++unLo;
			}
			while (unLo <= unHi) {
				const int32_t c = static_cast<int32_t>(block[ptr[unHi] + d]) - med;
				if (c == 0) {
					std::swap(ptr[unHi], ptr[gtHi]);
					--gtHi;
					--unHi;
					continue;
				}
				if (c < 0)
					break;
				--unHi;
			}
			if (unLo > unHi)
				break;
			std::swap(ptr[unLo], ptr[unHi]);
			++unLo;
			--unHi;
		}

		if (gtHi < ltLo) {
			// Every byte equalled the median: look one byte further.
			stack.push_back({lo, hi, d + 1});
			continue;
		}
		int32_t k = std::min(ltLo - lo, unLo - ltLo);
		SwapRanges(ptr, lo, unLo - k, k);
		int32_t m = std::min(hi - gtHi, gtHi - unHi);
		SwapRanges(ptr, unLo, hi - m + 1, m);
		k = lo + unLo - ltLo - 1;
		m = hi - (gtHi - unHi) + 1;

		// Push the largest part first, so the stack stays shallow.
		range next[3] = {{lo, k, d}, {m, hi, d}, {k + 1, m - 1, d + 1}};
		auto size = [](const range& x) { return x.hi - x.lo; };
		if (size(next[0]) < size(next[1]))
			std::swap(next[0], next[1]);
		if (size(next[1]) < size(next[2]))
			std::swap(next[1], next[2]);
		if (size(next[0]) < size(next[1]))
			std::swap(next[0], next[1]);
		stack.push_back(next[0]);
		stack.push_back(next[1]);
		stack.push_back(next[2]);
	}
}

// --- fall-back sort ---

inline void SetHead(uint32_t* heads, int32_t i)
{
	heads[i >> 5] |= 1u << (i & 31);
}

inline void ClearHead(uint32_t* heads, int32_t i)
{
	heads[i >> 5] &= ~(1u << (i & 31));
}

inline bool IsHead(const uint32_t* heads, int32_t i)
{
	return heads[i >> 5] & (1u << (i & 31));
}

void FallbackSimpleSort(uint32_t* fmap, const uint32_t* eclass, int32_t lo, int32_t hi)
{
	if (lo == hi)
		return;
	if (hi - lo > 3) {
		for (int32_t i = hi - 4; i >= lo; --i) {
			const uint32_t tmp = fmap[i];
			const uint32_t key = eclass[tmp];
			int32_t j = i + 4;
			for (; j <= hi && key > eclass[fmap[j]]; j += 4)
				fmap[j - 4] = fmap[j];
			fmap[j - 4] = tmp;
		}
	}
	for (int32_t i = hi - 1; i >= lo; --i) {
		const uint32_t tmp = fmap[i];
		const uint32_t key = eclass[tmp];
		int32_t j = i + 1;
		for (; j <= hi && key > eclass[fmap[j]]; ++j)
			fmap[j - 1] = fmap[j];
		fmap[j - 1] = tmp;
	}
}

void FallbackQuickSort(
    uint32_t* fmap, const uint32_t* eclass, int32_t lo0, int32_t hi0, std::vector<range>& stack)
{
	// A small linear congruential sequence picks the pivot among the low,
	// middle and high elements; a fixed median of three has bad cases.
	uint32_t r = 0;
	stack.clear();
	stack.push_back({lo0, hi0, 0});
	while (!stack.empty()) {
		const int32_t lo = stack.back().lo;
		const int32_t hi = stack.back().hi;
		stack.pop_back();
		if (hi - lo < kFallbackSmallRange) {
			FallbackSimpleSort(fmap, eclass, lo, hi);
			continue;
		}
		r = ((r * 7621) + 1) % 32768;
		const uint32_t which = r % 3;
		const uint32_t med = which == 0 ? eclass[fmap[lo]]
		    : which == 1                ? eclass[fmap[(lo + hi) >> 1]]
		                                : eclass[fmap[hi]];
		int32_t unLo = lo;
		int32_t ltLo = lo;
		int32_t unHi = hi;
		int32_t gtHi = hi;
		for (;;) {
			while (unLo <= unHi) {
				const uint32_t c = eclass[fmap[unLo]];
				if (c == med) {
					std::swap(fmap[unLo], fmap[ltLo]);
					++ltLo;
					++unLo;
					continue;
				}
				if (c > med)
					break;
				++unLo;
			}
			while (unLo <= unHi) {
				const uint32_t c = eclass[fmap[unHi]];
				if (c == med) {
					std::swap(fmap[unHi], fmap[gtHi]);
					--gtHi;
					--unHi;
					continue;
				}
				if (c < med)
					break;
				--unHi;
			}
			if (unLo > unHi)
				break;
			std::swap(fmap[unLo], fmap[unHi]);
			++unLo;
			--unHi;
		}
		if (gtHi < ltLo)
			continue;
		int32_t k = std::min(ltLo - lo, unLo - ltLo);
		SwapRanges(fmap, lo, unLo - k, k);
		int32_t m = std::min(hi - gtHi, gtHi - unHi);
		SwapRanges(fmap, unLo, hi - m + 1, m);
		k = lo + unLo - ltLo - 1;
		m = hi - (gtHi - unHi) + 1;
		if (k - lo > hi - m) {
			stack.push_back({lo, k, 0});
			stack.push_back({m, hi, 0});
		} else {
			stack.push_back({m, hi, 0});
			stack.push_back({lo, k, 0});
		}
	}
}

} // namespace

void block_sorter::_Prepare(const uint8_t* block, int32_t n)
{
	fBlock.resize(static_cast<size_t>(n) + kOvershoot);
	std::copy(block, block + n, fBlock.begin());
	for (int32_t i = 0; i < kOvershoot; ++i)
		fBlock[n + i] = block[i % n];
	fRows.resize(static_cast<size_t>(n));
}

int32_t block_sorter::_OriginalPointer(int32_t n) const
{
	for (int32_t i = 0; i < n; ++i)
		if (fRows[i] == 0)
			return i;
	return 0;
}

int32_t block_sorter::sort(const uint8_t* block, int32_t n)
{
	_Prepare(block, n);
	fFellBack = false;
	if (n < kMainSortThreshold) {
		_FallbackSort(n);
	} else if (!_MainSort(n, kBudgetPerByte * n)) {
		fFellBack = true;
		_FallbackSort(n);
	}
	return _OriginalPointer(n);
}

int32_t block_sorter::sort_fallback(const uint8_t* block, int32_t n)
{
	_Prepare(block, n);
	_FallbackSort(n);
	return _OriginalPointer(n);
}

bool block_sorter::_MainSort(int32_t n, int32_t budget)
{
	uint8_t* block = fBlock.data();
	uint32_t* ptr = fRows.data();
	fQuadrant.assign(static_cast<size_t>(n) + kOvershoot, 0);
	uint16_t* quadrant = fQuadrant.data();
	fFrequencies.assign(65537, 0);
	uint32_t* ftab = fFrequencies.data();

	// Two-byte frequencies, then the radix sort into small buckets.
	uint32_t j = uint32_t(block[0]) << 8;
	for (int32_t i = n - 1; i >= 0; --i) {
		j = (j >> 8) | (uint32_t(block[i]) << 8);
		++ftab[j];
	}
	for (int32_t i = 1; i <= 65536; ++i)
		ftab[i] += ftab[i - 1];
	uint32_t s = uint32_t(block[0]) << 8;
	for (int32_t i = n - 1; i >= 0; --i) {
		s = ((s >> 8) | (uint32_t(block[i]) << 8)) & 0xFFFF;
		ptr[--ftab[s]] = static_cast<uint32_t>(i);
	}

	// Big buckets from the smallest to the largest.
	auto bigSize = [&](int b) { return ftab[(b + 1) << 8] - ftab[b << 8]; };
	int32_t order[256];
	bool bigDone[256];
	for (int i = 0; i < 256; ++i) {
		order[i] = i;
		bigDone[i] = false;
	}
	{
		int32_t h = 1;
		do
			h = 3 * h + 1;
		while (h <= 256);
		do {
			h /= 3;
			for (int32_t i = h; i <= 255; ++i) {
				const int32_t v = order[i];
				int32_t k = i;
				while (bigSize(order[k - h]) > bigSize(v)) {
					order[k] = order[k - h];
					k -= h;
					if (k <= h - 1)
						break;
				}
				order[k] = v;
			}
		} while (h != 1);
	}

	std::vector<range> stack;
	int32_t copyStart[256];
	int32_t copyEnd[256];
	for (int32_t i = 0; i <= 255; ++i) {
		const int32_t ss = order[i];

		// Sort the small buckets [ss, t] that no earlier scan has filled.
		for (int32_t t = 0; t <= 255; ++t) {
			if (t == ss)
				continue;
			const int32_t sb = (ss << 8) + t;
			if (!(ftab[sb] & kSorted)) {
				const int32_t lo = static_cast<int32_t>(ftab[sb] & ~kSorted);
				const int32_t hi = static_cast<int32_t>(ftab[sb + 1] & ~kSorted) - 1;
				if (hi > lo) {
					QuickSort(ptr, block, quadrant, n, lo, hi, kRadixDepth, budget, stack);
					if (budget < 0)
						return false;
				}
			}
			ftab[sb] |= kSorted;
		}

		// The sorted big bucket [ss] orders the small buckets [t, ss] for every t.
		for (int32_t t = 0; t <= 255; ++t) {
			copyStart[t] = static_cast<int32_t>(ftab[(t << 8) + ss] & ~kSorted);
			copyEnd[t] = static_cast<int32_t>(ftab[(t << 8) + ss + 1] & ~kSorted) - 1;
		}
		for (int32_t k = static_cast<int32_t>(ftab[ss << 8] & ~kSorted); k < copyStart[ss]; ++k) {
			int32_t p = static_cast<int32_t>(ptr[k]) - 1;
			if (p < 0)
				p += n;
			const uint8_t c = block[p];
			if (!bigDone[c])
				ptr[copyStart[c]++] = static_cast<uint32_t>(p);
		}
		for (int32_t k = static_cast<int32_t>(ftab[(ss + 1) << 8] & ~kSorted) - 1; k > copyEnd[ss];
		     --k) {
			int32_t p = static_cast<int32_t>(ptr[k]) - 1;
			if (p < 0)
				p += n;
			const uint8_t c = block[p];
			if (!bigDone[c])
				ptr[copyEnd[c]--] = static_cast<uint32_t>(p);
		}
		for (int32_t t = 0; t <= 255; ++t)
			ftab[(t << 8) + ss] |= kSorted;

		// Rank the rotations of the finished bucket for later comparisons.
		bigDone[ss] = true;
		if (i < 255) {
			const int32_t start = static_cast<int32_t>(ftab[ss << 8] & ~kSorted);
			const int32_t size = static_cast<int32_t>(ftab[(ss + 1) << 8] & ~kSorted) - start;
			int shifts = 0;
			while ((size >> shifts) > 65534)
				++shifts;
			for (int32_t k = size - 1; k >= 0; --k) {
				const uint32_t at = ptr[start + k];
				const uint16_t value = static_cast<uint16_t>(k >> shifts);
				quadrant[at] = value;
				if (at < static_cast<uint32_t>(kOvershoot))
					quadrant[at + n] = value;
			}
		}
	}
	return true;
}

void block_sorter::_FallbackSort(int32_t n)
{
	const uint8_t* block = fBlock.data();
	uint32_t* fmap = fRows.data();
	fClasses.assign(static_cast<size_t>(n), 0);
	uint32_t* eclass = fClasses.data();
	// Head bits for the block and 64 sentinel bits behind it.
	fFrequencies.assign(static_cast<size_t>(n) / 32 + 4, 0);
	uint32_t* heads = fFrequencies.data();

	int32_t ftab[257] = {};
	for (int32_t i = 0; i < n; ++i)
		++ftab[block[i]];
	for (int i = 1; i < 257; ++i)
		ftab[i] += ftab[i - 1];
	for (int32_t i = n - 1; i >= 0; --i)
		fmap[--ftab[block[i]]] = static_cast<uint32_t>(i);
	// The sort above fills each bucket from its end; any order within a bucket will do.
	for (int i = 0; i < 256; ++i)
		SetHead(heads, ftab[i]);
	// Sentinels alternate, so the scans below stop behind the block.
	for (int32_t i = 0; i < 32; ++i) {
		SetHead(heads, n + 2 * i);
		ClearHead(heads, n + 2 * i + 1);
	}

	std::vector<range> stack;
	for (int32_t h = 1;; h *= 2) {
		int32_t head = 0;
		for (int32_t i = 0; i < n; ++i) {
			if (IsHead(heads, i))
				head = i;
			int32_t k = static_cast<int32_t>(fmap[i]) - h;
			if (k < 0)
				k += n;
			eclass[k] = static_cast<uint32_t>(head);
		}

		int32_t notDone = 0;
		int32_t r = -1;
		for (;;) {
			// The next group of more than one rotation: [l, r].
			int32_t k = r + 1;
			while (IsHead(heads, k) && (k & 31))
				++k;
			if (IsHead(heads, k)) {
				while (heads[k >> 5] == 0xFFFFFFFFu)
					k += 32;
				while (IsHead(heads, k))
					++k;
			}
			const int32_t l = k - 1;
			if (l >= n)
				break;
			while (!IsHead(heads, k) && (k & 31))
				++k;
			if (!IsHead(heads, k)) {
				while (heads[k >> 5] == 0)
					k += 32;
				while (!IsHead(heads, k))
					++k;
			}
			r = k - 1;
			if (r >= n)
				break;
			if (r > l) {
				notDone += r - l + 1;
				FallbackQuickSort(fmap, eclass, l, r, stack);
				uint32_t last = ~0u;
				for (int32_t i = l; i <= r; ++i) {
					const uint32_t c = eclass[fmap[i]];
					if (c != last) {
						SetHead(heads, i);
						last = c;
					}
				}
			}
		}
		if (h > n / 2 || notDone == 0)
			break;
	}
}

} // namespace bzip2
