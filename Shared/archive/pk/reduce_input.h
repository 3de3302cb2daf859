#pragma once

#include <cstdint>
#include <memory>

#include "archive/nio/bit_input.h"
#include "archive/nio/filter_input.h"

namespace pk {

class history_window;

// The bytes of zip methods 2 to 5 (Reduce with factor 1 to 4) from the data
// in its source: follower sets give each byte after the previous one, and a
// DLE (144) escape introduces copies from up to 4 KiB back. Decoding ends
// when the uncompressed size has been produced; data that ends before is a
// basic::algorithm_exception.
class reduce_input : public nio::filter_input {
public:
	reduce_input(nio::input* source, int factor, uint64_t uncompressedSize);
	~reduce_input() override;

	void open() override;
	void close() override;
	size_t raw_read(void* destination, size_t n) override;

private:
	int _NextByte();
	void _Decode();
	void _Emit(uint8_t byte);

	nio::bit_input<1, 1, 1> fBits;
	std::unique_ptr<history_window> fWindow;
	int fFactor;
	uint64_t fLeft;
	uint8_t fFollowers[256][64] = {};
	uint8_t fFollowerCount[256] = {};
	uint8_t fLast = 0;
	int fState = 0;
	uint32_t fLength = 0;
	uint8_t fCode = 0;
	bool fOpen = false;
	bool fEnded = false;
};

} // namespace pk
