#pragma once

#include "archive/nio/direct_input.h"

namespace nio {

// Reads its source in chunks. Requests of at least half a chunk go straight
// from the source into the caller's memory; close() gives unread bytes back.
class buffered_input : public direct_input {
public:
	buffered_input(input* source, size_t chunk);

	void open() override;
	void close() override;
	size_t raw_read(void* destination, size_t n) override;
	int raw_get() override;
	uint64_t raw_tell() override { return fBase + fCursor; }
	bool raw_seek(uint64_t position) override;

private:
	bool _Refill();

	basic::buffer<char> fBuffer;
	size_t fChunk;
	size_t fFill = 0;
	size_t fCursor = 0;
	uint64_t fBase = 0;
};

} // namespace nio
