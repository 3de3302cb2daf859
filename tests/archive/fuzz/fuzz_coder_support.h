#pragma once

// Streams for the coder fuzz targets: an input over the fuzzer's bytes and
// an output that stops a decoder (with an engine exception) once it has
// produced more than a cap, since a few input bytes may claim a lot.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "archive/basic/exception.h"
#include "archive/nio/input.h"
#include "archive/nio/output.h"

namespace fuzz {

class bytes_input : public nio::input {
public:
	bytes_input(const uint8_t* data, size_t size)
	    : fData(data)
	    , fSize(size)
	{
	}

	size_t raw_read(void* destination, size_t n) override
	{
		const size_t left = fSize - fAt;
		const size_t count = n < left ? n : left;
		if (count)
			std::memcpy(destination, fData + fAt, count);
		fAt += count;
		fPosition += count;
		return count;
	}

private:
	const uint8_t* fData;
	size_t fSize;
	size_t fAt = 0;
};

class capped_output : public nio::output {
public:
	static constexpr uint64_t kCap = uint64_t(1) << 22;

	void write(const void*, size_t n) override
	{
		fPosition += n;
		if (fPosition > kCap)
			throw basic::exception("fuzz output cap reached");
	}
};

// Reads a filter input until it ends or passes the cap, then closes it.
template <class Input> void Drain(Input& in)
{
	in.open();
	char chunk[4096];
	uint64_t total = 0;
	for (size_t n; total <= capped_output::kCap && (n = in.read(chunk, sizeof(chunk))) > 0;)
		total += n;
	in.close();
}

// Two bytes of the input, least significant first, and the rest.
inline uint32_t TakeLe16(const uint8_t*& data, size_t& size)
{
	if (size < 2)
		return 0;
	const uint32_t v = data[0] | uint32_t(data[1]) << 8;
	data += 2;
	size -= 2;
	return v;
}

} // namespace fuzz
