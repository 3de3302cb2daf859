#pragma once

// A scratch file per extension for the fuzz targets: the readers choose by extension and open by
// path. Made once per process, removed at its exit; so is the scratch folder.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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

// Writes the bytes to the file at path; aborts when it cannot.
inline void FuzzWriteFile(const std::string& path, const uint8_t* data, size_t size)
{
	FILE* file = std::fopen(path.c_str(), "wb");
	if (file == nullptr || (size > 0 && std::fwrite(data, 1, size, file) != size))
		std::abort();
	if (std::fclose(file) != 0)
		std::abort();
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
	FuzzWriteFile(path, data, size);
	return path;
}

inline std::string& FuzzScratchFolderPath()
{
	static std::string path;
	return path;
}

inline void FuzzScratchFolderRemove()
{
	std::error_code ignored;
	std::filesystem::remove_all(FuzzScratchFolderPath(), ignored);
}

// A folder of the process's own for readers that take a folder or a fixed file name; aborts
// when it cannot be made.
inline const std::string& FuzzScratchFolder()
{
	std::string& path = FuzzScratchFolderPath();
	if (path.empty()) {
		char pattern[] = "/tmp/kovo_fuzz_XXXXXX";
		if (mkdtemp(pattern) == nullptr)
			std::abort();
		path = pattern;
		static const bool registered = std::atexit(&FuzzScratchFolderRemove) == 0;
		(void)registered;
	}
	return path;
}
