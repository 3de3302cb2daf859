// Hash chains with lazy evaluation, the parse of levels 1 to 9.
//
// Every position is entered in the chain of its three-byte hash; a search
// walks the chain from the newest entry. A walk is a string of dependent loads,
// so it is kept short: chain tables of 16-bit positions where the window
// allows, the previous-position table indexed without a mask, and each next
// candidate's bytes prefetched while the current one is checked. Most
// candidates are rejected by two 16-bit compares (the two bytes ending at the
// best length so far, then the first two bytes) before any string compare;
// strings are compared eight bytes at a time (lz::common_length). The window
// is 2W bytes and slides by W, so the chain tables are rebased (with vector
// code) once per W bytes, not per byte.

#include "archive/deflate/old_input.h"

#include <algorithm>
#include <cstring>

#include "archive/lz/common_length.h"

namespace deflate {

namespace {

struct level_parameters {
	uint16_t lazy; // a match this long is not challenged at the next byte
	uint16_t chain; // candidates compared per search
	uint16_t nice; // a match this long ends the search
	// A challenge to a match at least this long walks a quarter of the chain:
	// a longer match one byte on is then rarely worth the full walk.
	uint16_t good;
};

constexpr level_parameters kLevels[10] = {
    {4, 4, 4, 4}, // level 0 is run as level 1
    {4, 4, 4, 4},
    {4, 8, 8, 4},
    {8, 16, 16, 4},
    {8, 32, 32, 4},
    {16, 64, 32, 8},
    {32, 128, 128, 8},
    {64, 256, 128, 8},
    {128, 1024, 258, 32},
    {258, 4096, 258, 32},
};

inline uint16_t load16(const uint8_t* p)
{
	uint16_t v;
	std::memcpy(&v, p, 2);
	return v;
}

// The longest match allowed is at most 258, and the compares read up to 8
// bytes at a time: the window has this much slack behind it.
constexpr uint32_t kSlack = 258 + 8;

} // namespace

old_input::old_input(nio::input* source, uint32_t window, uint32_t longest)
    : match_input(source)
    , fWindowSize(window)
    , fLongest(longest)
    , fMaxDistance(window - kMinLookahead)
    , fWindow(std::make_unique<uint8_t[]>(2 * size_t(window) + kSlack))
    , fWide(2 * size_t(window) > 65536)
{
	if (fWide) {
		fHead32 = std::make_unique<uint32_t[]>(kHashSize);
		fPrev32 = std::make_unique<uint32_t[]>(2 * size_t(window));
	} else {
		fHead16 = std::make_unique<uint16_t[]>(kHashSize);
		fPrev16 = std::make_unique<uint16_t[]>(2 * size_t(window));
	}
}

old_input::~old_input() = default;

void old_input::set_level(int level)
{
	fLevel = std::clamp(level, 1, 9);
	fLazy = kLevels[fLevel].lazy;
	fChain = kLevels[fLevel].chain;
	fNice = kLevels[fLevel].nice;
	fGood = kLevels[fLevel].good;
}

void old_input::reset()
{
	if (fWide) {
		std::fill(fHead32.get(), fHead32.get() + kHashSize, 0);
		std::fill(fPrev32.get(), fPrev32.get() + 2 * size_t(fWindowSize), 0);
	} else {
		std::fill(fHead16.get(), fHead16.get() + kHashSize, 0);
		std::fill(fPrev16.get(), fPrev16.get() + 2 * size_t(fWindowSize), 0);
	}
	fStart = 0;
	fLookahead = 0;
	fSourceDone = false;
	fSlid = 0;
	fMatchStart = fPrevStart = 0;
	fMatchLength = fPrevLength = 2;
	fPending = false;
	if (fWide)
		_Fill<uint32_t>();
	else
		_Fill<uint16_t>();
	fHash = ((fWindow[0] << kHashShift) ^ fWindow[1]) & kHashMask;
}

template <class Pos> void old_input::_Fill()
{
	while (fLookahead < kMinLookahead && !fSourceDone) {
		if (fStart >= 2 * fWindowSize - kMinLookahead) {
			// The upper half moves down; chain entries below W become empty.
			std::memcpy(fWindow.get(), fWindow.get() + fWindowSize, fWindowSize);
			fStart -= fWindowSize;
			fMatchStart -= std::min(fMatchStart, fWindowSize);
			fPrevStart -= std::min(fPrevStart, fWindowSize);
			fSlid += fWindowSize;
			// Saturating subtraction, which the compiler turns into vector code.
			const uint32_t size = fWindowSize;
			const Pos w = static_cast<Pos>(size);
			Pos* head = _Head<Pos>();
			Pos* prev = _Prev<Pos>();
			for (uint32_t i = 0; i < kHashSize; ++i)
				head[i] = static_cast<Pos>(std::max(head[i], w) - w);
			std::memmove(prev, prev + size, size * sizeof(Pos));
			for (uint32_t i = 0; i < size; ++i)
				prev[i] = static_cast<Pos>(std::max(prev[i], w) - w);
		}
		uint8_t* at = fWindow.get() + fStart + fLookahead;
		const size_t room = 2 * size_t(fWindowSize) - fStart - fLookahead;
		size_t got = 0;
		while (got < room) {
			const size_t n = fSource->read(at + got, room - got);
			if (n == 0) {
				fSourceDone = true;
				break;
			}
			got += n;
		}
		fLookahead += static_cast<uint32_t>(got);
	}
}

// Kept out of line: inlined into the step, its loop runs short of registers.
template <class Pos> __attribute__((noinline)) uint32_t old_input::_LongestMatch(uint32_t candidate)
{
	const uint8_t* const window = fWindow.get();
	const Pos* const prev = _Prev<Pos>();
	const uint32_t longest = fLongest;
	const uint32_t nice = fNice;
	const uint8_t* const scan = window + fStart;
	const uint32_t limit = fStart > fMaxDistance ? fStart - fMaxDistance : 0;
	uint32_t best = fPrevLength;
	uint32_t chain = best >= fGood ? std::max(fChain >> 2, 1u) : fChain;
	uint32_t bestStart = fMatchStart;
	uint16_t scanEnd = load16(scan + best - 1);
	const uint16_t scanStart = load16(scan);
	// The next candidate is known before this one is checked: its bytes
	// start loading while this one is compared. The inner loop passes over
	// the candidates the two 16-bit compares reject, with only what it needs
	// in registers.
	uint32_t following = prev[candidate];
	for (;;) {
		const uint8_t* const end = window + best - 1;
		for (;;) {
			__builtin_prefetch(end + following);
			if (load16(end + candidate) == scanEnd && load16(window + candidate) == scanStart)
				break;
			candidate = following;
			following = prev[candidate];
			if (candidate <= limit || --chain == 0)
				goto done;
		}
		// Equal hashes and equal first two bytes imply an equal third byte.
		const uint32_t length
		    = static_cast<uint32_t>(lz::common_length(window + candidate, scan, 3, longest));
		if (length > best) {
			bestStart = candidate;
			best = length;
			if (length >= nice)
				break;
			scanEnd = load16(scan + best - 1);
		}
		candidate = following;
		following = prev[candidate];
		if (candidate <= limit || --chain == 0)
			break;
	}
done:
	fMatchStart = bestStart;
	return std::min(best, fLookahead);
}

uint32_t old_input::next(uint32_t& distance)
{
	return fWide ? _Next<uint32_t>(distance) : _Next<uint16_t>(distance);
}

template <class Pos> uint32_t old_input::_Next(uint32_t& distance)
{
	for (;;) {
		if (fLookahead < kMinLookahead)
			_Fill<Pos>();
		if (fLookahead == 0) {
			// The end of the input: a literal still pending goes out by itself.
			fPending = false;
			return 1;
		}

		const uint32_t head = fLookahead >= 3 ? _Insert<Pos>(fStart) : 0;
		fPrevLength = fMatchLength;
		fPrevStart = fMatchStart;
		fMatchLength = 2;
		if (head != 0 && fPrevLength < fLazy && fStart - head <= fMaxDistance) {
			fMatchLength = _LongestMatch<Pos>(head);
			if (fMatchLength == 3 && fStart - fMatchStart > kTooFar)
				fMatchLength = 2;
		}

		if (fPrevLength >= 3 && fMatchLength <= fPrevLength) {
			// The match found at the byte before is at least as good: hand it
			// out, entering the strings inside it in the hash.
			const uint32_t length = fPrevLength;
			const uint32_t lastInsert = fStart + fLookahead - 3;
			distance = fStart - 1 - fPrevStart - 1;
			fLookahead -= length - 1;
			for (uint32_t k = length - 2; k > 0; --k) {
				if (++fStart <= lastInsert)
					_Insert<Pos>(fStart);
			}
			fPending = false;
			fMatchLength = 2;
			++fStart;
			return length;
		}
		if (fPending) {
			++fStart;
			--fLookahead;
			return 1;
		}
		fPending = true;
		++fStart;
		--fLookahead;
	}
}

} // namespace deflate
