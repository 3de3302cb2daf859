#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

// A private temporary folder of the test, removed with everything in it.
class LibraryTestFolder {
public:
	LibraryTestFolder()
	{
		std::string pattern = (std::filesystem::temp_directory_path() / "kovo-library-XXXXXX").string();
		if (char* made = ::mkdtemp(pattern.data()))
			fPath = made;
	}
	~LibraryTestFolder()
	{
		std::error_code ignored;
		if (!fPath.empty())
			std::filesystem::remove_all(fPath, ignored);
	}
	LibraryTestFolder(const LibraryTestFolder&) = delete;
	LibraryTestFolder& operator=(const LibraryTestFolder&) = delete;

	const std::string& Path() const { return fPath; }
	std::string Join(const std::string& name) const { return fPath + "/" + name; }

private:
	std::string fPath;
};
