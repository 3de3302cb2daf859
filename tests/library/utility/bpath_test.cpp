#include "library/utility/bpath.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include <unistd.h>

#include "library/library_test_support.h"

TEST(BPath, SetToDecidesRelativeAndFull)
{
	struct Case {
		const char* raw;
		bool relative;
	};
	const Case cases[] = {
		{"/a", false}, {"C:\\a", false}, {"a/b", true}, {"C", true}, {"/", true}, {"\\a", false},
		{"a\\b", true},
	};
	for (const Case& c : cases)
		EXPECT_EQ(BPath(c.raw).IsRelative(), c.relative) << c.raw;

	BPath relative;
	relative.SetBase("/lib/");
	EXPECT_EQ(*relative.Base(), "/lib");
	relative.SetTo("x/y.png");
	EXPECT_EQ(relative.FullPath(), "/lib/x/y.png");
	relative.SetTo("/");
	EXPECT_EQ(relative.FullPath(), "/lib/");
	relative.SetTo("");
	EXPECT_EQ(relative.FullPath(), "/lib");
	BPath bare;
	EXPECT_EQ(bare.FullPath(), "");
	BPath assigned("/kept/raw");
	BPath emptyRaw;
	emptyRaw.SetBase("/other");
	assigned = emptyRaw;
	EXPECT_EQ(*assigned.Base(), "/other");
	EXPECT_EQ(assigned.RawPath(), "/kept/raw");
	BPath backslashes("x\\y\\z.png");
	EXPECT_EQ(backslashes.RawPath(), "x/y/z.png");
}

TEST(BPath, SetBaseStripsTrailingSeparators)
{
	BPath path;
	path.SetBase("/dir//");
	EXPECT_EQ(*path.Base(), "/dir");
	path.SetBase("C:\\dir\\\\");
	EXPECT_EQ(*path.Base(), "C:/dir");
	path.SetBase(nullptr);
	EXPECT_EQ(path.Base(), nullptr);
}

TEST(BPath, AppendJoinsWithOneSeparator)
{
	struct Case {
		const char* raw;
		const char* component;
		const char* expected;
	};
	const Case cases[] = {
		{"a/", "b", "a/b"}, {"a/", "/b", "a/b"}, {"a", "/b", "a/b"}, {"a", "b", "a/b"},
		{"", "b", "b"}, {"a", "", "a"}, {"/x", "y\\z", "/x/y/z"},
	};
	for (const Case& c : cases) {
		BPath path(c.raw);
		path.Append(c.component);
		EXPECT_EQ(path.RawPath(), c.expected) << c.raw << " + " << c.component;
	}
}

TEST(BPath, ColonAndAutoStyles)
{
	struct Case {
		const char* text;
		int32_t style;
		const char* raw;
		bool relative;
	};
	const Case cases[] = {
		{":a:b", BPath::kColonPath, "a/b", true},
		{"a:b:", BPath::kColonPath, "a/b", false},
		{":a:/b", BPath::kColonPath, "a:/b", true},
		{"/usr/x", BPath::kPosixPath, "/usr/x", false},
		{"usr/x", BPath::kPosixPath, "usr/x", true},
		{":a:b", BPath::kAutoPath, "a/b", true},
		{"a\\b", BPath::kAutoPath, "a/b", true},
		{"a:b", BPath::kAutoPath, "a/b", false},
		{"plain", BPath::kAutoPath, "plain", true},
		{"", BPath::kAutoPath, "", true},
	};
	for (const Case& c : cases) {
		BPath path;
		path.SetTo(c.text, c.style);
		EXPECT_EQ(path.RawPath(), c.raw) << c.text;
		EXPECT_EQ(path.IsRelative(), c.relative) << c.text;
	}
}

TEST(BPath, LeafExtensionAndParent)
{
	BPath path("/lib/art/tree.kovo");
	BString leaf;
	path.Leaf(leaf);
	EXPECT_EQ(leaf, "tree.kovo");
	BString extension;
	path.GetExtension(extension);
	EXPECT_EQ(extension, "kovo");
	BString parentLeaf;
	path.GetParent(parentLeaf);
	EXPECT_EQ(parentLeaf, "tree.kovo");
	EXPECT_EQ(path.RawPath(), "/lib/art");
	path.GetParent(parentLeaf);
	EXPECT_EQ(parentLeaf, "art");
	EXPECT_EQ(path.RawPath(), "/lib");

	BPath relative("name");
	relative.GetParent(parentLeaf);
	EXPECT_EQ(parentLeaf, "name");
	EXPECT_EQ(relative.RawPath(), "");

	BPath trailing("/lib/art/");
	trailing.GetParent(parentLeaf);
	EXPECT_EQ(parentLeaf, "art");
	EXPECT_EQ(trailing.RawPath(), "/lib");
}

TEST(BPath, FileTestsCreateAndRemove)
{
	LibraryTestFolder folder;
	BPath deep(folder.Join("a/b/c").c_str());
	EXPECT_FALSE(deep.IsDirectory());
	EXPECT_TRUE(deep.CreateDirectories());
	EXPECT_TRUE(deep.IsDirectory());
	BPath withSlashes((folder.Join("a/b/c") + "//").c_str());
	EXPECT_TRUE(withSlashes.IsDirectory());
	EXPECT_FALSE(deep.IsFile());

	std::ofstream(folder.Join("a/file.txt")) << "x";
	BPath file(folder.Join("a/file.txt").c_str());
	EXPECT_TRUE(file.IsFile());
	BPath blocked(folder.Join("a/file.txt/sub").c_str());
	EXPECT_FALSE(blocked.CreateDirectories());
	EXPECT_TRUE(file.Remove());
	EXPECT_FALSE(file.IsFile());
	EXPECT_TRUE(deep.Remove());
	EXPECT_FALSE(deep.IsDirectory());
	EXPECT_FALSE(BPath(folder.Join("missing").c_str()).IsFile());
}

TEST(BPath, LinkShortcutsResolveInTheFullPath)
{
	LibraryTestFolder folder;
	ASSERT_TRUE(BPath(folder.Join("target/inner").c_str()).CreateDirectories());
	std::ofstream(folder.Join("target/inner/item.kovo")) << "x";
	ASSERT_EQ(::symlink(folder.Join("target").c_str(), folder.Join("Art.lnk").c_str()), 0);
	// A relative target resolves against the link's folder.
	ASSERT_EQ(::symlink("target/inner", folder.Join("In.lnk").c_str()), 0);

	BPath path(folder.Join("Art.lnk/inner/item.kovo").c_str());
	EXPECT_EQ(path.RawPath(), folder.Join("Art.lnk/inner/item.kovo").c_str());
	EXPECT_EQ(path.FullPath(), folder.Join("target/inner/item.kovo").c_str());
	EXPECT_TRUE(path.IsFile());

	BPath relativeLink(folder.Join("In.lnk/item.kovo").c_str());
	EXPECT_EQ(relativeLink.FullPath(), folder.Join("target/inner/item.kovo").c_str());

	// A ".lnk" that is no link stays as written.
	BPath plain(folder.Join("none.lnk/x").c_str());
	EXPECT_EQ(plain.FullPath(), folder.Join("none.lnk/x").c_str());
}

TEST(BPath, LinksThatLoopOrChainTooFarAreBroken)
{
	LibraryTestFolder folder;
	std::ofstream(folder.Join("item.kovo")) << "x";
	// a.lnk and bb.lnk point at each other; self.lnk at itself.
	ASSERT_EQ(::symlink("bb.lnk", folder.Join("a.lnk").c_str()), 0);
	ASSERT_EQ(::symlink(folder.Join("a.lnk").c_str(), folder.Join("bb.lnk").c_str()), 0);
	ASSERT_EQ(::symlink("self.lnk", folder.Join("self.lnk").c_str()), 0);
	// A chain of 40 links reaches the file; one of 41 is more than is followed. (Each name is
	// longer than the one before: a link standing where the last one stood ends the walk.)
	const auto chained = [](int i) { return "c" + std::string(size_t(i), 'x') + ".lnk"; };
	ASSERT_EQ(::symlink("item.kovo", folder.Join(chained(40)).c_str()), 0);
	for (int i = 0; i < 40; i++)
		ASSERT_EQ(::symlink(chained(i + 1).c_str(), folder.Join(chained(i)).c_str()), 0);
	for (const char* name : {"a.lnk", "bb.lnk", "self.lnk", "a.lnk/x.kovo"}) {
		BPath looped(folder.Join(name).c_str());
		EXPECT_EQ(looped.FullPath(), folder.Join(name).c_str()) << name;
		EXPECT_FALSE(looped.IsFile()) << name;
		EXPECT_FALSE(looped.IsDirectory()) << name;
	}
	BPath within(folder.Join(chained(1)).c_str());
	EXPECT_EQ(within.FullPath(), folder.Join("item.kovo").c_str());
	EXPECT_TRUE(within.IsFile());
	BPath beyond(folder.Join(chained(0)).c_str());
	EXPECT_EQ(beyond.FullPath(), folder.Join(chained(0)).c_str());
}
