#pragma once

// Byte streams over memory for the archive benchmarks.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "archive/nio/input.h"
#include "archive/nio/output.h"

class memory_input : public nio::input {
public:
	memory_input(const uint8_t* data, size_t size)
	    : fData(data)
	    , fSize(size)
	{
	}

	size_t raw_read(void* destination, size_t n) override
	{
		const size_t take = std::min(n, fSize - fAt);
		std::memcpy(destination, fData + fAt, take);
		fAt += take;
		return take;
	}

private:
	const uint8_t* fData;
	size_t fSize;
	size_t fAt = 0;
};

// Writes into memory the caller keeps, as zlib's uncompress does.
class memory_output : public nio::output {
public:
	explicit memory_output(std::vector<uint8_t>& storage)
	    : fStorage(storage)
	{
	}

	void write(const void* data, size_t n) override
	{
		if (fSize + n > fStorage.size())
			fStorage.resize(std::max(fStorage.size() * 2, fSize + n));
		std::memcpy(fStorage.data() + fSize, data, n);
		fSize += n;
	}

	size_t fSize = 0;

private:
	std::vector<uint8_t>& fStorage;
};
