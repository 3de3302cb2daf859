#pragma once

#include <cstdint>
#include <memory>

#include "archive/nio/filter_input.h"

namespace lz {

// A sliding window over the source: W bytes of history behind the current
// position and at least L bytes of look-ahead in front of it while the source
// has data. The buffer (W + L + 128 KiB) moves down in large steps.
class window_input : public nio::filter_input {
public:
	// Fills the buffer at once.
	window_input(nio::input* source, uint64_t window, uint64_t lookahead);
	~window_input() override;

	uint64_t window_size() const noexcept { return fWindow; }
	// Stream positions: the current byte and the end of the data read.
	uint64_t current() const noexcept { return fCurrent; }
	uint64_t end() const noexcept { return fEnd; }
	// The oldest stream position still in the buffer.
	uint64_t oldest() const noexcept { return fBase; }
	// The byte at a stream position held in the buffer.
	const uint8_t* at(uint64_t position) const noexcept
	{
		return fBuffer.get() + (position - fBase);
	}
	bool source_done() const noexcept { return fSourceDone; }

protected:
	// Moves on by one byte, moving the buffer and refilling it past the mark.
	void advance()
	{
		++fCurrent;
		if (fCurrent > fMark)
			_Slide();
	}

private:
	void _Fill();
	void _Slide();

	uint64_t fWindow;
	uint64_t fLookahead;
	uint64_t fSize;
	std::unique_ptr<uint8_t[]> fBuffer;
	uint64_t fCurrent = 0;
	uint64_t fEnd = 0;
	uint64_t fMark = 0;
	uint64_t fBase = 0;
	bool fSourceDone = false;
};

} // namespace lz
