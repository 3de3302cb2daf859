#include "vd_platform/fonts/vdp_fonts.h"

#include <algorithm>
#include <set>
#include <string>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

bool IsFolder(const std::string& path)
{
	struct stat info;
	return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsFile(const std::string& path)
{
	struct stat info;
	return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string FolderOf(const std::string& path)
{
	return path.substr(0, path.find_last_of('/'));
}

std::string FileOf(const std::string& path)
{
	return path.substr(path.find_last_of('/') + 1);
}

} // namespace

TEST(Fonts, FindsDejaVuSansByFamily)
{
	vdp::FontMatch match;
	ASSERT_TRUE(vdp::MatchFont("DejaVu Sans", 12, vdp::kFontRegular, match));
	EXPECT_EQ(match.family, "DejaVu Sans");
	EXPECT_EQ(FileOf(match.path), "DejaVuSans.ttf");
	EXPECT_TRUE(IsFile(match.path));
	EXPECT_EQ(match.faceIndex, 0);
	EXPECT_DOUBLE_EQ(match.pixelSize, 12);

	vdp::FontMatch bold;
	ASSERT_TRUE(vdp::MatchFont("DejaVu Sans", 12, vdp::kFontBold, bold));
	EXPECT_EQ(bold.family, "DejaVu Sans");
	EXPECT_EQ(FileOf(bold.path), "DejaVuSans-Bold.ttf");
}

TEST(Fonts, UnknownFamiliesGetASubstitute)
{
	vdp::FontMatch match;
	ASSERT_TRUE(vdp::MatchFont("Tahoma", 13, vdp::kFontRegular, match));
	EXPECT_TRUE(IsFile(match.path));
	EXPECT_FALSE(match.family.empty());
	EXPECT_FALSE(vdp::MatchFont(nullptr, 13, vdp::kFontRegular, match));

	vdp::FontMatch byDefault;
	ASSERT_TRUE(vdp::MatchFont("DejaVu Sans", 0, vdp::kFontRegular, byDefault));
	EXPECT_GT(byDefault.pixelSize, 0);
}

TEST(Fonts, FoldersAreFontconfigsExistingFolders)
{
	const std::vector<std::string> folders = vdp::FontFolders();
	ASSERT_FALSE(folders.empty());
	EXPECT_EQ(std::set<std::string>(folders.begin(), folders.end()).size(), folders.size());
	for (const std::string& folder : folders) {
		EXPECT_TRUE(IsFolder(folder)) << folder;
		EXPECT_NE(folder.back(), '/') << folder;
	}
	vdp::FontMatch match;
	ASSERT_TRUE(vdp::MatchFont("DejaVu Sans", 12, vdp::kFontRegular, match));
	EXPECT_NE(std::find(folders.begin(), folders.end(), FolderOf(match.path)), folders.end());
}
