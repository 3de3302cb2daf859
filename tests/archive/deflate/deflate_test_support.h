#pragma once

// Streams over memory, scratch folders, python3's zlib and test data for the
// deflate, bit-stream and match-finder tests.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "archive/nio/input.h"
#include "archive/nio/output.h"

extern char** environ;

namespace deflate_test {

using bytes = std::vector<uint8_t>;

// Reads from memory, at most `step` bytes per raw read, so that callers meet
// short reads.
class bytes_input : public nio::input {
public:
	explicit bytes_input(bytes data, size_t step = SIZE_MAX)
	    : fData(std::move(data))
	    , fStep(step)
	{
	}

	size_t raw_read(void* destination, size_t n) override
	{
		const size_t take = std::min({n, fStep, fData.size() - fAt});
		if (take)
			std::memcpy(destination, fData.data() + fAt, take);
		fAt += take;
		fPosition += take;
		return take;
	}

	uint64_t raw_tell() override { return fAt; }

	// The bytes the stream has not delivered, pushed-back ones first.
	bytes rest()
	{
		bytes out;
		int byte;
		while ((byte = get()) >= 0)
			out.push_back(static_cast<uint8_t>(byte));
		return out;
	}

private:
	bytes fData;
	size_t fStep;
	size_t fAt = 0;
};

class bytes_output : public nio::output {
public:
	void write(const void* data, size_t n) override
	{
		const auto* p = static_cast<const uint8_t*>(data);
		fBytes.insert(fBytes.end(), p, p + n);
		fPosition += n;
		++fWrites;
	}

	bytes fBytes;
	size_t fWrites = 0;
};

// A fresh folder under the system's temporary folder, removed with its contents.
class scratch_folder {
public:
	scratch_folder()
	{
		std::string pattern
		    = (std::filesystem::temp_directory_path() / "kovo-deflate-XXXXXX").string();
		if (!mkdtemp(pattern.data()))
			std::abort();
		fPath = pattern;
	}
	~scratch_folder() { std::filesystem::remove_all(fPath); }
	scratch_folder(const scratch_folder&) = delete;
	scratch_folder& operator=(const scratch_folder&) = delete;

	std::filesystem::path operator/(const std::string& name) const { return fPath / name; }

private:
	std::filesystem::path fPath;
};

inline void write_file(const std::filesystem::path& path, const bytes& data)
{
	std::ofstream out(path, std::ios::binary);
	out.write(
	    reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

inline bytes read_file(const std::filesystem::path& path)
{
	std::ifstream in(path, std::ios::binary);
	return bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs a program with an argument vector (no shell); answers its exit status.
inline int run(const std::vector<std::string>& arguments)
{
	std::vector<char*> argv;
	for (const auto& a : arguments)
		argv.push_back(const_cast<char*>(a.c_str()));
	argv.push_back(nullptr);
	pid_t pid;
	if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
		return -1;
	int status = 0;
	if (waitpid(pid, &status, 0) < 0)
		return -1;
	return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The Debian python3 (installed with the other packages), else the first on the path.
inline std::string python3()
{
	return access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
}

// python3's zlib on raw deflate data (wbits -15), many files per run:
// each job is "c<level>" (compress) or "d" (decompress), an input and an output.
struct zlib_job {
	std::string mode;
	std::filesystem::path in;
	std::filesystem::path out;
};

inline bool run_zlib(const std::vector<zlib_job>& jobs)
{
	static const char* kScript = R"(
import sys, zlib
a = sys.argv[1:]
for i in range(0, len(a), 3):
    mode, src, dst = a[i], a[i + 1], a[i + 2]
    data = open(src, 'rb').read()
    if mode[0] == 'c':
        c = zlib.compressobj(int(mode[1:]), zlib.DEFLATED, -15)
        out = c.compress(data) + c.flush()
    else:
        d = zlib.decompressobj(-15)
        out = d.decompress(data) + d.flush()
        if not d.eof:
            sys.exit(3)
    open(dst, 'wb').write(out)
)";
	std::vector<std::string> arguments = {python3(), "-c", kScript};
	for (const auto& job : jobs) {
		arguments.push_back(job.mode);
		arguments.push_back(job.in.string());
		arguments.push_back(job.out.string());
	}
	return run(arguments) == 0;
}

// Test data of three kinds.
inline bytes text_data(size_t n, uint32_t seed)
{
	static const char* kWords[] = {"the", "animation", "bone", "layer", "key", "frame", "of",
	    "curve", "and", "timeline", "a", "shape", "point", "to", "render", "in", "mesh", "style",
	    "smooth", "interpolation", "channel", "document", "vector", "is", "with", "camera"};
	std::mt19937 rng(seed);
	bytes out;
	out.reserve(n + 32);
	while (out.size() < n) {
		const char* word = kWords[rng() % std::size(kWords)];
		out.insert(out.end(), word, word + std::strlen(word));
		const uint32_t r = rng() % 16;
		out.push_back(r == 0 ? '\n' : r == 1 ? ',' : ' ');
	}
	out.resize(n);
	return out;
}

inline bytes random_bytes(size_t n, uint32_t seed)
{
	std::mt19937 rng(seed);
	bytes out(n);
	for (auto& b : out)
		b = static_cast<uint8_t>(rng());
	return out;
}

inline bytes repetitive_data(size_t n)
{
	static const char kUnit[] = "abcabcabcXYZ";
	bytes out(n);
	for (size_t i = 0; i < n; ++i)
		out[i] = i % 3000 < 2000 ? 'q' : static_cast<uint8_t>(kUnit[i % 12]);
	return out;
}

} // namespace deflate_test
