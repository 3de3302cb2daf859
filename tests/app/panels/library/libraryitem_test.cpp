// Library items: kinds by path, the companion-file test, copies, ancestry and the asset-changed
// test, over files made in a temporary folder.
#include "panels/library/libraryitem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

class LibraryItemTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		fFolder = fs::temp_directory_path()
		    / ("libraryitem_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed())
		        + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
		fs::remove_all(fFolder);
		fs::create_directories(fFolder);
	}
	void TearDown() override { fs::remove_all(fFolder); }
	std::string Touch(const std::string& name)
	{
		const fs::path path = fFolder / name;
		std::ofstream(path) << "x";
		return path.string();
	}
	std::string Folder(const std::string& name)
	{
		const fs::path path = fFolder / name;
		fs::create_directories(path);
		return path.string();
	}
	fs::path fFolder;
};

TEST_F(LibraryItemTest, KindsFollowThePath)
{
	struct Case {
		const char* name;
		int32_t kind;
	};
	const Case cases[] = {
	    {"a.kovo", LIBKIND_KOVO_DOCUMENT},
	    {"b.KOVOX", LIBKIND_DOCUMENT},
	    {"c.kovoproj", LIBKIND_DOCUMENT},
	    {"d.zlto", LIBKIND_LEGACY_DOCUMENT},
	    {"e.brvx", LIBKIND_STRIDAN_LEGACY_DOCUMENT},
	    {"f.stridanproj", LIBKIND_STRIDAN_DOCUMENT},
	    {"g.fleckox", LIBKIND_FLECKO_DOCUMENT},
	    {"h.kovostyle", LIBKIND_STYLE},
	    {"i.zeltostyle", LIBKIND_STYLE},
	    {"j.kovoaction", LIBKIND_ACTION},
	    {"k.png", LIBKIND_IMAGE},
	    {"l.mov", LIBKIND_VIDEO},
	    {"m.wav", LIBKIND_AUDIO},
	    {"n.txt", LIBKIND_NONE},
	    // Export profiles and brushes have no test of their own: their MIME type decides.
	    {"o.kovoexport", LIBKIND_NONE},
	    {"p.kovobrush", LIBKIND_NONE},
	};
	for (const Case& c : cases)
		EXPECT_EQ(LibraryKindForPath(Touch(c.name).c_str()), c.kind) << c.name;
	EXPECT_EQ(LibraryKindForPath(Folder("x.kovo").c_str()), LIBKIND_FOLDER);
	EXPECT_EQ(LibraryKindForPath((fFolder / "missing.png").string().c_str()), LIBKIND_NONE);
	EXPECT_EQ(LibraryKindForPath(""), LIBKIND_NONE);
	EXPECT_EQ(LibraryKindForPath(nullptr), LIBKIND_NONE);
}

TEST_F(LibraryItemTest, AnImageBesideADocumentOfItsNameIsItsCompanion)
{
	const std::string alone = Touch("alone.png");
	EXPECT_FALSE(HasCompanionFile(alone.c_str()));
	const std::string preview = Touch("scene.png");
	Folder("scene.kovo");
	EXPECT_FALSE(HasCompanionFile(preview.c_str())) << "a folder is no companion";
	fs::remove(fFolder / "scene.kovo");
	Touch("scene.kovo");
	EXPECT_TRUE(HasCompanionFile(preview.c_str()));
	const std::string still = Touch("clip.png");
	Touch("clip.mov");
	EXPECT_TRUE(HasCompanionFile(still.c_str()));
	EXPECT_TRUE(CompanionFileExists(still.c_str(), ".mov"));
	EXPECT_FALSE(CompanionFileExists(still.c_str(), ".avi"));
}

TEST_F(LibraryItemTest, CopiesAreWholeTreesPointingIntoTheCopy)
{
	LibraryItem folder;
	folder.path = "/library/folder";
	folder.kind = LIBKIND_FOLDER;
	folder.documentKey.Set("key");
	folder.reviewedTime = 7;
	auto child = std::make_unique<LibraryItem>();
	child->path = "/library/folder/a.png";
	LibraryItem* original = child.get();
	folder.AppendChild(std::move(child));

	LibraryItem copy;
	copy.EnsureChildren();
	copy.CopyFrom(folder);
	EXPECT_TRUE(copy.path.Equals("/library/folder"));
	EXPECT_EQ(copy.reviewedTime, 7);
	EXPECT_TRUE(copy.documentKey.IsEmpty()) << "the document key is not copied";
	ASSERT_TRUE(copy.HasChildren());
	ASSERT_EQ(copy.Children()->size(), 1u);
	LibraryItem* copied = copy.Children()->front();
	EXPECT_NE(copied, original);
	EXPECT_EQ(copied->parent, &copy);
	EXPECT_TRUE(copied->IsDescendantOf(&copy));
	EXPECT_FALSE(copied->IsDescendantOf(&folder));
	EXPECT_FALSE(copy.IsDescendantOf(&copy));

	copy.CopyFrom(copy);
	EXPECT_EQ(copy.Children()->size(), 1u) << "copying onto itself changes nothing";

	LibraryItem leaf;
	copy.CopyFrom(leaf);
	EXPECT_FALSE(copy.HasChildren()) << "a source without children leaves none";
}

TEST_F(LibraryItemTest, DescriptionsAndPathOrder)
{
	LibraryItem empty;
	const std::string text = empty.Describe();
	EXPECT_EQ(text.substr(text.size() - 2), "\"\"");
	EXPECT_EQ(text.rfind("LibraryItem (", 0), 0u);
	LibraryItem a;
	a.path = "/a";
	LibraryItem b;
	b.path = "/b";
	EXPECT_EQ(CompareLibraryItemPaths(&a, &b), -1);
	EXPECT_EQ(CompareLibraryItemPaths(&b, &a), 1);
	EXPECT_EQ(CompareLibraryItemPaths(nullptr, &a), -1);
	EXPECT_EQ(CompareLibraryItemPaths(nullptr, nullptr), 0);
}

TEST_F(LibraryItemTest, AnAssetChangesOnlyAfterItsDocumentOpenedAndItsLastReview)
{
	LibraryItem entry;
	entry.kind = LIBKIND_OPEN_DOCUMENT;
	entry.reviewedTime = 1000;
	entry.modificationTime = 5000;
	EXPECT_FALSE(entry.AssetChanged()) << "an open-document entry never shows the badge";
	auto owned = std::make_unique<LibraryItem>();
	LibraryItem* asset = owned.get();
	entry.AppendChild(std::move(owned));
	struct Case {
		uint32_t modified;
		int64_t reviewed;
		bool changed;
	};
	const Case cases[] = {
	    {1000, 0, false},
	    {1001, 0, true},
	    {999, 0, false},
	    {1001, 1001, false},
	    {1002, 1001, true},
	};
	for (const Case& c : cases) {
		asset->modificationTime = c.modified;
		asset->reviewedTime = c.reviewed;
		EXPECT_EQ(asset->AssetChanged(), c.changed) << c.modified << " " << c.reviewed;
	}
	LibraryItem orphan;
	orphan.modificationTime = 5000;
	EXPECT_FALSE(orphan.AssetChanged());
	auto nested = std::make_unique<LibraryItem>();
	nested->kind = LIBKIND_OPEN_DOCUMENT;
	nested->modificationTime = 5000;
	LibraryItem* inner = nested.get();
	entry.AppendChild(std::move(nested));
	EXPECT_FALSE(inner->AssetChanged());
}

} // namespace
