#pragma once

#include <string>

namespace bzip2_test {

// Compresses with bzip2::output at a level, in writes of `piece` bytes.
std::string Compress(const std::string& data, int level, size_t piece = 1 << 20);

struct decoded {
	std::string data;
	// The failure's message, empty when decoding succeeded.
	std::string error;
	// What the source still held after the decoder closed.
	std::string rest;
};

// Decodes with the decompressor alone on this thread.
decoded Decompress(const std::string& compressed);

} // namespace bzip2_test
