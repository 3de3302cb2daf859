#include "vd_base/foundation/vd_folderlistiterator.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vd_platform/fs/scratch_folder.h"

TEST(VD_FolderListIterator, WithoutFoldersListsNothing)
{
	VD_FolderListIterator iterator(false);
	EXPECT_EQ(iterator.Next(), nullptr);
	iterator.AddFolder(nullptr);
	iterator.AddFolderPath(nullptr);
	EXPECT_EQ(iterator.Count(), 0);
	EXPECT_EQ(iterator.Next(), nullptr);
}

TEST(VD_FolderListIterator, PassesOverEmptyAndMissingFolders)
{
	ScratchFolder first, empty, third;
	WriteTextFile(first / "a1", "");
	WriteTextFile(first / "a2", "");
	WriteTextFile(first / ".hidden", "");
	WriteTextFile(third / "c1", "");

	for (bool emptyIsMissing : {false, true}) {
		VD_FolderListIterator iterator(false);
		iterator.AddFolder(first.Path().c_str());
		iterator.AddFolder(emptyIsMissing ? (empty / "missing").c_str() : empty.Path().c_str());
		iterator.AddFolderPath(std::make_unique<VD_Path>(third.Path().c_str()));
		EXPECT_EQ(iterator.Count(), 3);

		std::vector<std::string> paths;
		while (const char* path = iterator.Next())
			paths.push_back(path);
		ASSERT_EQ(paths.size(), 3u);
		// The first folder's entries (in the file system's order), then the third's.
		EXPECT_EQ(std::set<std::string>(paths.begin(), paths.begin() + 2),
		    (std::set<std::string> {first / "a1", first / "a2"}));
		EXPECT_EQ(paths[2], third / "c1");
		EXPECT_EQ(iterator.Next(), nullptr);
		EXPECT_EQ(iterator.Next(), nullptr);
	}
}

TEST(VD_FolderListIterator, IncludesHiddenEntriesWhenAsked)
{
	ScratchFolder folder;
	WriteTextFile(folder / ".hidden", "");
	VD_FolderListIterator iterator(true);
	iterator.AddFolder((folder.Path() + "/").c_str());
	const char* path = iterator.Next();
	ASSERT_NE(path, nullptr);
	EXPECT_EQ(std::string(path), folder / ".hidden");
	EXPECT_EQ(iterator.Next(), nullptr);
}
