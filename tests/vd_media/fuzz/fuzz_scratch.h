#pragma once

// A scratch file per extension for the media fuzz targets: the readers choose by extension and
// open by path. Made once per process, removed at its exit.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include <unistd.h>

inline std::map<std::string, std::string>& FuzzScratchFiles()
{
	static std::map<std::string, std::string> files;
	return files;
}

inline void FuzzScratchRemove()
{
	for (const auto& entry : FuzzScratchFiles())
		unlink(entry.second.c_str());
}

// The scratch file of the extension ("png"), holding the bytes; aborts when it cannot be written.
inline const std::string& FuzzScratchWrite(
    const std::string& extension, const uint8_t* data, size_t size)
{
	std::string& path = FuzzScratchFiles()[extension];
	if (path.empty()) {
		std::string pattern = "/tmp/kovo_fuzz_XXXXXX." + extension;
		const int fd = mkstemps(pattern.data(), int(extension.size() + 1));
		if (fd < 0)
			std::abort();
		close(fd);
		path = pattern;
		static const bool registered = std::atexit(&FuzzScratchRemove) == 0;
		(void)registered;
	}
	FILE* file = std::fopen(path.c_str(), "wb");
	if (file == nullptr || (size > 0 && std::fwrite(data, 1, size, file) != size))
		std::abort();
	if (std::fclose(file) != 0)
		std::abort();
	return path;
}
