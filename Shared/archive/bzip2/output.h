#pragma once

#include <cstdint>
#include <memory>

#include "archive/nio/filter_output.h"

namespace bzip2 {

class block_encoder;

// Compresses what is written to it into the bzip2 format, on the caller's
// thread. The level is the block size in units of 100,000 bytes (-1: 5; held
// to 1-9). Compressed bytes reach the target in pieces of 65,536 bytes;
// close() completes the stream. Failures are basic::algorithm_exception.
class output : public nio::filter_output {
public:
	output(nio::output* target, int level);
	~output() override;

	void open() override;
	void write(const void* bytes, size_t n) override;
	void put(uint8_t byte) override { write(&byte, 1); }
	// When compressed bytes are waiting: writes them and ends the current block.
	void flush() override;
	void close() override;

	int level() const noexcept { return fLevel; }

private:
	struct state;

	void _Take(const uint8_t* bytes, size_t n);
	void _AddRun();
	void _EndBlock(bool last);
	void _Hand(bool all);

	int fLevel;
	std::unique_ptr<state> fState;
	bool fFinalized = false;
};

} // namespace bzip2
