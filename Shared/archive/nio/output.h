#pragma once

#include <cstddef>
#include <cstdint>

namespace nio {

// Abstract byte output.
class output {
public:
	output() = default;
	output(const output&) = delete;
	output& operator=(const output&) = delete;
	virtual ~output() = default;

	virtual void open() { }
	virtual void close() { }
	virtual void finish() { }
	virtual void abandon() { }
	virtual void write(const void* bytes, size_t n) = 0;
	virtual void put(uint8_t byte) { write(&byte, 1); }
	virtual void flush() { }
	virtual void sync() { flush(); }
	virtual uint64_t tell() { return fPosition; }
	virtual bool seek(uint64_t position) { return false; }
	virtual uint64_t size() { return fPosition; }
	virtual bool resize(uint64_t length) { return false; }

	// Writes n copies of a byte.
	void fill(uint8_t byte, uint64_t n);

	void write_le16(uint16_t value);
	void write_le32(uint32_t value);
	void write_le64(uint64_t value);
	void write_be32(uint32_t value);

protected:
	uint64_t fPosition = 0;
};

} // namespace nio
