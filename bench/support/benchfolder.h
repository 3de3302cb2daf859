#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

// A private temporary folder for a benchmark's files, removed with everything in it at the end;
// an empty path when it could not be made.
class BenchFolder {
public:
	BenchFolder()
	{
		std::string pattern
		    = std::filesystem::temp_directory_path().string() + "/kovo-bench-XXXXXX";
		if (mkdtemp(pattern.data()) != nullptr)
			fPath = pattern;
	}
	~BenchFolder()
	{
		std::error_code ignored;
		if (!fPath.empty())
			std::filesystem::remove_all(fPath, ignored);
	}
	BenchFolder(const BenchFolder&) = delete;
	BenchFolder& operator=(const BenchFolder&) = delete;
	const std::string& Path() const { return fPath; }
	// Writes the text to the file of that name in the folder; false when it was not written whole.
	bool Write(const std::string& name, const std::string& text) const
	{
		FILE* file = fPath.empty() ? nullptr : std::fopen((fPath + "/" + name).c_str(), "wb");
		bool written
		    = file != nullptr && std::fwrite(text.data(), 1, text.size(), file) == text.size();
		if (file != nullptr)
			written = std::fclose(file) == 0 && written;
		return written;
	}

private:
	std::string fPath;
};
