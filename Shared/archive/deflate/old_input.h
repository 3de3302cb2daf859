#pragma once

#include <cstdint>
#include <memory>

#include "archive/deflate/match_input.h"

namespace deflate {

// The match source of levels 1 to 9: hash chains over a window of 2W bytes and
// one step of lazy evaluation (a match is handed out only when the match at
// the next byte is not longer). The level sets how hard it looks.
class old_input final : public match_input {
public:
	old_input(nio::input* source, uint32_t window, uint32_t longest);
	~old_input() override;

	void set_level(int level) override;
	void reset() override;
	bool at_end() override { return fLookahead == 0 && !fPending; }
	uint64_t lookahead() override { return fLookahead + (fPending ? 1 : 0); }
	uint64_t position() override { return fSlid + _Current(); }
	const uint8_t* bytes_at(int64_t offset) override { return fWindow.get() + _Current() + offset; }
	uint32_t next(uint32_t& distance) override;
	uint64_t history() override { return _Current(); }

	int level() const noexcept { return fLevel; }

private:
	static constexpr uint32_t kHashSize = 32768;
	static constexpr uint32_t kHashMask = kHashSize - 1;
	static constexpr int kHashShift = 5;
	// Look-ahead kept before each step: the longest match, the next minimum
	// match, and one byte.
	static constexpr uint32_t kMinLookahead = 258 + 3 + 1;
	// A match of 3 bytes further back than this costs more than its literals.
	static constexpr uint32_t kTooFar = 1024;

	uint32_t _Current() const { return fStart - (fPending ? 1 : 0); }

	// The chain tables hold positions in the 2W-byte window: 16 bits wide up
	// to a 32 KiB window (half the cache footprint), else 32. The table of
	// previous positions is indexed by position, not position mod W: a chain
	// walk then has no masking between its dependent loads, and only W of its
	// 2W entries are live at a time.
	template <class Pos> Pos* _Head()
	{
		if constexpr (sizeof(Pos) == 2)
			return fHead16.get();
		else
			return fHead32.get();
	}
	template <class Pos> Pos* _Prev()
	{
		if constexpr (sizeof(Pos) == 2)
			return fPrev16.get();
		else
			return fPrev32.get();
	}
	// Enters the string at position s in its hash chain; answers the chain's
	// previous head.
	template <class Pos> uint32_t _Insert(uint32_t s)
	{
		fHash = ((fHash << kHashShift) ^ fWindow[s + 2]) & kHashMask;
		Pos* head = _Head<Pos>();
		// The next string's head entry is a cache miss more often than not:
		// start loading it now.
		__builtin_prefetch(head + (((fHash << kHashShift) ^ fWindow[s + 3]) & kHashMask), 1);
		const uint32_t previous = head[fHash];
		_Prev<Pos>()[s] = static_cast<Pos>(previous);
		head[fHash] = static_cast<Pos>(s);
		return previous;
	}
	template <class Pos> uint32_t _Next(uint32_t& distance);
	template <class Pos> uint32_t _LongestMatch(uint32_t candidate);
	template <class Pos> void _Fill();

	uint32_t fWindowSize;
	uint32_t fLongest;
	uint32_t fMaxDistance;
	std::unique_ptr<uint8_t[]> fWindow;
	bool fWide;
	std::unique_ptr<uint16_t[]> fHead16;
	std::unique_ptr<uint16_t[]> fPrev16;
	std::unique_ptr<uint32_t[]> fHead32;
	std::unique_ptr<uint32_t[]> fPrev32;

	uint32_t fStart = 0;
	uint32_t fLookahead = 0;
	bool fSourceDone = false;
	uint64_t fSlid = 0;
	uint32_t fHash = 0;
	uint32_t fMatchStart = 0;
	uint32_t fMatchLength = 2;
	uint32_t fPrevStart = 0;
	uint32_t fPrevLength = 2;
	bool fPending = false;

	int fLevel = 6;
	uint32_t fLazy = 32;
	uint32_t fChain = 128;
	uint32_t fNice = 128;
	uint32_t fGood = 8;
};

} // namespace deflate
