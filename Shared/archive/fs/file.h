#pragma once

#include <string>
#include <string_view>

#include "archive/fs/open_mode.h"
#include "archive/nio/channel.h"

namespace fs {

// A file of the file system as one stream read and written at one position.
class file : public nio::channel {
public:
	// The offset of the resource fork's data in the AppleDouble files we write.
	static constexpr uint64_t kResourceForkBase = 82;

	file() = default;
	file(std::string_view path, open_mode mode);
	~file() override;

	using nio::channel::open;
	// Opens the stored path; throws "cannot open file" (see open_mode).
	void open(open_mode mode);
	// Opens the stored path for writing, creating missing folders and repairing a
	// name the system refuses; true when the name had to be repaired.
	bool create();
	void close() override;

	bool is_open() const noexcept { return fHandle >= 0; }
	void set_path(std::string_view path) { fPath = path; }
	const std::string& path() const noexcept { return fPath; }
	// Addresses the resource fork of an AppleDouble file whose header the caller writes.
	void use_resource_fork();

	uint64_t size() override;
	size_t raw_read(void* destination, size_t n) override;
	uint64_t raw_tell() override;
	bool raw_seek(uint64_t position) override;
	void write(const void* bytes, size_t n) override;
	void flush() override { }
	bool resize(uint64_t length) override;

private:
	void _Open(open_mode mode);

	std::string fPath;
	int fHandle = -1;
	uint64_t fBase = 0;
	bool fResourceFork = false;
};

} // namespace fs
