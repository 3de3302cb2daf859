#pragma once

#include <cstdint>
#include <string>

namespace zip {

// One entry's header, read from a local or central header or filled by the writer.
struct item_header {
	// General-purpose flag bits.
	static constexpr uint16_t kEncrypted = 0x0001;
	static constexpr uint16_t kDataDescriptor = 0x0008;
	static constexpr uint16_t kUtf8Name = 0x0800;

	// Encryption kinds.
	static constexpr int32_t kNoEncryption = 0;
	static constexpr int32_t kTraditional = 1;
	static constexpr int32_t kAes = 2;

	static constexpr uint8_t kHostDos = 0;
	static constexpr uint8_t kHostUnix = 3;

	bool central = false;
	bool directory = false;
	bool reproducible = false;
	uint8_t host = kHostDos;
	uint8_t made_by = 20;
	uint16_t version_needed = 20;
	uint16_t flags = 0;
	int32_t method = 0;
	// 100-ns ticks since 1601-01-01 UTC; 0 = no time.
	int64_t time = 0;
	uint8_t check_byte = 0;
	uint32_t crc = 0;
	uint64_t compressed_size = 0;
	uint64_t uncompressed_size = 0;
	// UTF-8, '/' separators, no trailing '/'.
	std::string name;
	uint32_t disk_start = 0;
	uint32_t internal_attributes = 0;
	uint32_t external_attributes = 0;
	uint64_t local_offset = 0;
	std::string comment;
	bool split_marker = false;
	bool spanning_marker = false;
	// Raw extra fields as read, or as built for writing.
	std::string extra;
	int32_t encryption = kNoEncryption;
	int32_t aes_version = 0;
	int64_t aes_key_length = 0;
	// Read: the header carried a zip64 field. Written: a local header always
	// carries one (both sizes), so that it keeps its length when rewritten with
	// sizes of 4 GiB or more, and the data descriptor has 8-byte sizes.
	bool zip64 = false;
};

} // namespace zip
