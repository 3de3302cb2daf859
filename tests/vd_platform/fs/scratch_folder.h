#pragma once

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "vd_platform/fs/vdp_files.h"

// A fresh folder (mkdtemp under $TMPDIR or /tmp) for one test, removed with everything in it at
// the end.
class ScratchFolder {
public:
	ScratchFolder()
	{
		const char* base = std::getenv("TMPDIR");
		std::string pattern
		    = std::string(base != nullptr && base[0] == '/' ? base : "/tmp") + "/kovo-test-XXXXXX";
		if (mkdtemp(pattern.data()) != nullptr)
			fPath = pattern;
	}
	~ScratchFolder()
	{
		if (!fPath.empty())
			(void)vdp::RemoveTree(fPath.c_str());
	}
	ScratchFolder(const ScratchFolder&) = delete;
	ScratchFolder& operator=(const ScratchFolder&) = delete;

	const std::string& Path() const { return fPath; }
	std::string operator/(const std::string& name) const { return fPath + "/" + name; }

private:
	std::string fPath;
};

inline void WriteTextFile(const std::string& path, const std::string& text)
{
	std::ofstream out(path, std::ios::binary | std::ios::trunc);
	out << text;
	ASSERT_TRUE(out.good()) << path;
}

inline std::string ReadTextFile(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
