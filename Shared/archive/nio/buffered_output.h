#pragma once

#include "archive/basic/buffer.h"
#include "archive/nio/plain_output.h"

namespace nio {

// Collects small writes; a write of at least the capacity goes straight through.
class buffered_output : public plain_output {
public:
	buffered_output(output* target, size_t capacity);

	void open() override;
	void close() override;
	void write(const void* bytes, size_t n) override;
	void put(uint8_t byte) override;
	void flush() override;
	void sync() override;
	uint64_t tell() override { return fBase + fFill; }
	bool seek(uint64_t position) override;
	uint64_t size() override;
	bool resize(uint64_t length) override;

private:
	basic::buffer<char> fBuffer;
	size_t fCapacity;
	size_t fFill = 0;
	uint64_t fBase = 0;
};

} // namespace nio
