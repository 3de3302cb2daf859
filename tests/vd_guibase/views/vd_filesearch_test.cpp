#include "vd_guibase/views/vd_filesearch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vd_platform/fs/scratch_folder.h"

namespace {

std::vector<std::string> Sorted(const VD_StringList& list)
{
	std::vector<std::string> items;
	for (int32_t i = 0; i < list.Count(); i++)
		items.emplace_back(list.StringAt(i));
	std::sort(items.begin(), items.end());
	return items;
}

class FileSearchTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		WriteTextFile(root / "a.doc", "");
		WriteTextFile(root / "a.out.doc", "");
		WriteTextFile(root / ".hidden.doc", "");
		WriteTextFile(root / "my_tmp_file.doc", "");
		WriteTextFile(root / "notes.txt", "");
		ASSERT_EQ(mkdir((root / "sub").c_str(), 0700), 0);
		WriteTextFile(root / "sub/b.doc", "");
		ASSERT_EQ(mkdir((root / "sub.doc").c_str(), 0700), 0);
		ASSERT_EQ(mkdir((root / ".git").c_str(), 0700), 0);
		WriteTextFile(root / ".git/c.doc", "");
	}

	ScratchFolder root;
};

TEST_F(FileSearchTest, PathIncludesAndExcludes)
{
	VD_FileSearch search(root.Path().c_str(), true);
	search.pathIncludes.Append(".doc");
	search.pathExcludes.Append(".out.doc");
	search.nameExcludes.Append("tmp");
	EXPECT_EQ(search.Search(), 2);
	EXPECT_EQ(
	    Sorted(search.results), (std::vector<std::string> {root / "a.doc", root / "sub/b.doc"}));
	// A second search starts afresh.
	EXPECT_EQ(search.Search(), 2);
}

TEST_F(FileSearchTest, OptionsChangeWhatIsSeen)
{
	VD_FileSearch search(root.Path().c_str(), false);
	search.nameIncludes.Append("b.doc");
	search.nameIncludes.Append(".doc");
	EXPECT_EQ(search.Search(), 3) << "top folder only";

	search.includeSubFolders = true;
	search.skipHidden = false;
	EXPECT_EQ(search.Search(), 6);
	search.skipFolders = false;
	EXPECT_EQ(search.Search(), 7) << "the folder sub.doc matches by name";
	const std::vector<std::string> found = Sorted(search.results);
	EXPECT_EQ(std::count(found.begin(), found.end(), root / "sub.doc"), 1);
}

TEST_F(FileSearchTest, EmptyTextsMatchEverythingAndNoIncludesNothing)
{
	VD_FileSearch search(root.Path().c_str(), true);
	EXPECT_EQ(search.Search(), 0);
	search.nameIncludes.Append("");
	EXPECT_EQ(search.Search(), 5) << "every visible file";
	search.pathExcludes.Append("");
	EXPECT_EQ(search.Search(), 0);
}

TEST_F(FileSearchTest, RootWithTrailingSeparator)
{
	VD_FileSearch search((root.Path() + "/").c_str(), false);
	search.pathIncludes.Append("/notes.txt");
	ASSERT_EQ(search.Search(), 1);
	EXPECT_STREQ(search.results.StringAt(0), (root / "notes.txt").c_str());
}

TEST_F(FileSearchTest, MissingFoldersAndLinksBackUp)
{
	VD_FileSearch missing((root / "none").c_str(), true);
	missing.nameIncludes.Append("");
	EXPECT_EQ(missing.Search(), 0);
	EXPECT_EQ(missing.ScanFolder((root / "none").c_str()), -3);
	EXPECT_EQ(missing.ScanFolder(nullptr), -3);

	ASSERT_EQ(symlink(root.Path().c_str(), (root / "sub/loop").c_str()), 0);
	VD_FileSearch search(root.Path().c_str(), true);
	search.pathIncludes.Append(".doc");
	EXPECT_EQ(search.Search(), 4);
}

TEST_F(FileSearchTest, UnlistableSubFolderEndsTheSearch)
{
	if (geteuid() == 0)
		GTEST_SKIP() << "folder rights do not bind the superuser";
	ASSERT_EQ(mkdir((root / "sub/locked").c_str(), 0000), 0);
	VD_FileSearch search(root.Path().c_str(), true);
	search.pathIncludes.Append(".doc");
	EXPECT_EQ(search.ScanFolder(root.Path().c_str()), -3);
	chmod((root / "sub/locked").c_str(), 0700);
}

} // namespace
