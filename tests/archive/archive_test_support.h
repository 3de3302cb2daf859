#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archive/nio/input.h"
#include "archive/nio/output.h"

namespace archive_test {

// A seekable output into memory.
class memory_output : public nio::output {
public:
	void write(const void* bytes, size_t n) override;
	bool seek(uint64_t position) override;
	uint64_t size() override { return fData.size(); }
	bool resize(uint64_t length) override;

	std::string fData;
	int fWrites = 0;
	std::vector<size_t> fWriteSizes;
};

// An output that cannot seek, like a pipe.
class stream_output : public memory_output {
public:
	bool seek(uint64_t position) override { return false; }
	bool resize(uint64_t length) override { return false; }
};

// An input over memory that records the reads beneath it.
class memory_input : public nio::input {
public:
	explicit memory_input(std::string data, bool seekable = true)
	    : fData(std::move(data))
	    , fSeekable(seekable)
	{
	}

	size_t raw_read(void* destination, size_t n) override;
	bool raw_seek(uint64_t position) override;
	uint64_t size() override { return fData.size(); }

	std::string fData;
	bool fSeekable;
	std::vector<size_t> fReads;
};

// A fresh private folder, removed with everything in it.
class scratch_dir {
public:
	scratch_dir();
	~scratch_dir();
	scratch_dir(const scratch_dir&) = delete;
	scratch_dir& operator=(const scratch_dir&) = delete;

	const std::string& path() const noexcept { return fPath; }
	std::string file(const std::string& name) const { return fPath + "/" + name; }

private:
	std::string fPath;
};

// Runs a program (no shell) in `directory` and answers its exit status, -1 when
// it cannot run; its standard output goes to `output` when given (a pipe, which
// cannot seek), else nowhere; its standard input comes from `input` when given.
int run_tool(const std::vector<std::string>& argv, std::string* output = nullptr,
    const std::string& directory = {}, const std::string& input = {});
bool have_tool(const std::string& name);
// Debian's python3 when it is there (a version manager's shim starts slowly).
std::string python_program();

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& data);

// Bytes that compress a little but not too well.
std::string sample_bytes(size_t n, uint32_t seed);

} // namespace archive_test
