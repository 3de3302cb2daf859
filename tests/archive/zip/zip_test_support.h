#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace nio {
class input;
class output;
} // namespace nio

namespace zip_test {

struct entry {
	std::string name;
	std::string data;
	bool directory = false;
	// The fork's expected size; kFromData takes the data's length.
	int64_t size_hint = kFromData;
	int64_t time = 0;
	uint32_t attributes = 0;

	static constexpr int64_t kFromData = -2;
};

struct options {
	int32_t method = 8;
	int32_t level = 5;
	bool reproducible = false;
};

// Writes the entries with the engine's writer, the way the call interface drives it.
void write_archive(nio::output& target, const std::vector<entry>& entries, const options& o = {});
std::string archive_bytes(const std::vector<entry>& entries, const options& o = {});

struct listed {
	int32_t kind;
	std::string name;
	int64_t position = -1;
	int64_t compressed_size = -1;
	int64_t uncompressed_size = -1;
	uint64_t checksum = 0;
	int64_t time = 0;
	uint32_t attributes = 0;
};

// Lists with the engine's reader; raises the reader's failure after the elements
// produced before it (they stay in `out`).
void list_archive(
    nio::input& archive, std::vector<listed>& out, const std::string& passphrase = {});
std::vector<listed> list_archive(nio::input& archive);

// Lists, then decodes every file with a decoder over a second input of the same bytes.
struct extracted {
	std::string name;
	std::string data;
	bool directory;
};
std::vector<extracted> extract_all(const std::string& archive);

} // namespace zip_test
