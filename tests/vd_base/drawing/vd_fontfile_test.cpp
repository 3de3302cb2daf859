#include "vd_base/drawing/vd_fontfile_p.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vd_base/drawing/font_test_util.h"
#include "vd_base/drawing/vd_font.h"
#include "vd_platform/fs/scratch_folder.h"

namespace {

constexpr const char* kCjk = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

// How many mappings of the file the process holds, as the kernel lists them.
int32_t MappingsOf(const std::string& path)
{
	std::ifstream maps("/proc/self/maps");
	std::string line;
	int32_t count = 0;
	while (std::getline(maps, line)) {
		const size_t slash = line.find('/');
		if (slash == std::string::npos || line.compare(slash, std::string::npos, path) != 0)
			continue;
		count++;
	}
	return count;
}

} // namespace

using FontFiles = FontLibraryTest;

// Every face opened from one file, outline and system fonts and their variants alike, reads
// one mapping of it; it goes with the last of them.
TEST_F(FontFiles, FacesOfOneFileShareOneMapping)
{
	ASSERT_TRUE(std::filesystem::is_regular_file(kCjk))
	    << kCjk << " is not installed (fonts-noto-cjk, scripts/install-deps test)";
	std::vector<std::unique_ptr<VD_Font>> fonts;
	fonts.push_back(LoadFontFile(kCjk, 0));
	fonts.push_back(LoadFontFile(kCjk, 1));
	fonts.push_back(LoadFontFile(kCjk, 0));
	for (int32_t size : {12, 15, 18})
		fonts.push_back(CreateSystemFont("Noto Sans CJK JP", size, 0, true));
	for (const std::unique_ptr<VD_Font>& font : fonts)
		ASSERT_TRUE(font);
	EXPECT_EQ(fonts[3]->SystemFaceName(), "Noto Sans CJK JP");
	EXPECT_EQ(MappingsOf(kCjk), 1);
	fonts.resize(1);
	EXPECT_EQ(MappingsOf(kCjk), 1);
	fonts.clear();
	EXPECT_EQ(MappingsOf(kCjk), 0);
}

// A file replaced at its path is mapped anew; fonts opened before keep the old one.
TEST_F(FontFiles, AReplacedFileIsMappedAnew)
{
	ScratchFolder folder;
	ASSERT_FALSE(folder.Path().empty());
	const std::filesystem::path path = folder / "Sans.ttf";
	std::filesystem::copy_file(sRegular, path);
	std::unique_ptr<VD_Font> before = LoadFontFile(path.c_str());
	ASSERT_TRUE(before);
	EXPECT_EQ(before->FaceName(), "DejaVu Sans Book");
	const std::filesystem::path next = folder / "next.ttf";
	std::filesystem::copy_file(sBold, next);
	std::filesystem::rename(next, path);
	std::unique_ptr<VD_Font> after = LoadFontFile(path.c_str());
	ASSERT_TRUE(after);
	EXPECT_EQ(after->FaceName(), "DejaVu Sans Bold");
	EXPECT_EQ(before->FaceName(), "DejaVu Sans Book");
	EXPECT_EQ(before->StringWidth("Hamburg") > 0, true);
}

TEST_F(FontFiles, NothingToMap)
{
	ScratchFolder folder;
	ASSERT_FALSE(folder.Path().empty());
	std::ofstream(folder / "empty.ttf").close();
	EXPECT_EQ(VD_FontFile::Open((folder / "empty.ttf").c_str()), nullptr);
	EXPECT_EQ(VD_FontFile::Open((folder / "missing.ttf").c_str()), nullptr);
	EXPECT_EQ(VD_FontFile::Open(folder.Path().c_str()), nullptr);
	EXPECT_EQ(VD_FontFile::Open(""), nullptr);
	EXPECT_EQ(VD_FontFile::Open(nullptr), nullptr);
}
