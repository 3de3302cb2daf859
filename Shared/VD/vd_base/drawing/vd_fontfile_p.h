#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// A font file mapped read-only into memory, once for the process: every face opened from the
// same file (interface fonts, their double-size variants, text layers, the font scan) shares
// one mapping, so a large collection costs its size once, and only the pages read.
class VD_FontFile {
public:
	// A file above this cannot be a font: the tables' offsets are 32-bit.
	static constexpr uint64_t kMaxBytes = uint64_t(1) << 32;

	~VD_FontFile();
	VD_FontFile(const VD_FontFile&) = delete;
	VD_FontFile& operator=(const VD_FontFile&) = delete;

	// The mapping of the file at the UTF-8 path, shared while anyone holds it; a file replaced
	// since (another inode, size or time) is mapped anew. Null when the file cannot be opened
	// or mapped, is empty, or is larger than kMaxBytes (said once per opening on standard
	// error).
	[[nodiscard]] static std::shared_ptr<const VD_FontFile> Open(const char* path);

	const uint8_t* Data() const { return fData; }
	size_t Size() const { return fSize; }

private:
	VD_FontFile(const uint8_t* data, size_t size);

	const uint8_t* fData;
	size_t fSize;
};
