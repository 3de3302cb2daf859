#include "vd_base/foundation/vd_diriterator.h"

#include <set>
#include <string>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "vd_platform/fs/scratch_folder.h"

namespace {

std::multiset<std::string> ListAll(VD_DirIterator& iterator)
{
	std::multiset<std::string> names;
	while (const char* name = iterator.Next())
		names.insert(name);
	return names;
}

using IteratedNames = std::multiset<std::string>;

} // namespace

TEST(VD_DirIterator, AnEmptyFolderListsNothing)
{
	ScratchFolder scratch;
	VD_DirIterator iterator(scratch.Path().c_str(), true);
	EXPECT_EQ(iterator.Next(), nullptr);
	EXPECT_EQ(iterator.Next(), nullptr);
	EXPECT_STREQ(iterator.Buffer(), scratch.Path().c_str());
}

TEST(VD_DirIterator, ListsFilesAndFoldersByBareName)
{
	ScratchFolder scratch;
	WriteTextFile(scratch / "a.png", "");
	WriteTextFile(scratch / "b c", "");
	ASSERT_EQ(mkdir((scratch / "sub").c_str(), 0755), 0);
	WriteTextFile(scratch / "sub/inner", "");

	VD_DirIterator iterator(scratch.Path().c_str(), false);
	EXPECT_EQ(ListAll(iterator), (IteratedNames {"a.png", "b c", "sub"}));
	EXPECT_EQ(iterator.Next(), nullptr);
}

TEST(VD_DirIterator, HiddenEntries)
{
	ScratchFolder scratch;
	WriteTextFile(scratch / "visible", "");
	WriteTextFile(scratch / ".hidden", "");
	ASSERT_EQ(mkdir((scratch / ".git").c_str(), 0755), 0);

	VD_DirIterator without(scratch.Path().c_str(), false);
	EXPECT_EQ(ListAll(without), (IteratedNames {"visible"}));
	VD_DirIterator with(scratch.Path().c_str(), true);
	EXPECT_EQ(ListAll(with), (IteratedNames {"visible", ".hidden", ".git"}));

	// Only hidden entries: nothing at all.
	ScratchFolder hiddenOnly;
	WriteTextFile(hiddenOnly / ".only", "");
	VD_DirIterator none(hiddenOnly.Path().c_str(), false);
	EXPECT_EQ(none.Next(), nullptr);
}

TEST(VD_DirIterator, NoFolderNoEntries)
{
	ScratchFolder scratch;
	WriteTextFile(scratch / "file", "");
	VD_DirIterator file((scratch / "file").c_str(), true);
	EXPECT_EQ(file.Next(), nullptr);
	VD_DirIterator missing((scratch / "missing").c_str(), true);
	EXPECT_EQ(missing.Next(), nullptr);
	VD_DirIterator empty("", true);
	EXPECT_EQ(empty.Next(), nullptr);
}

TEST(VD_DirIterator, LongestNamesComeWhole)
{
	ScratchFolder scratch;
	// 255 bytes: 85 three-byte characters.
	std::string name;
	for (int i = 0; i < 85; i++)
		name += "\xE2\x82\xAC";
	WriteTextFile(scratch / name, "");
	VD_DirIterator iterator((scratch.Path() + "/").c_str(), false);
	const char* found = iterator.Next();
	ASSERT_NE(found, nullptr);
	EXPECT_EQ(std::string(found), name);
	EXPECT_EQ(iterator.Next(), nullptr);
}

TEST(VD_DirIterator, ManyEntries)
{
	ScratchFolder scratch;
	IteratedNames expected;
	for (int i = 0; i < 300; i++) {
		std::string name = "f";
		name += std::to_string(i);
		WriteTextFile(scratch / name, "");
		expected.insert(name);
	}
	VD_DirIterator iterator(scratch.Path().c_str(), false);
	EXPECT_EQ(ListAll(iterator), expected);
}
