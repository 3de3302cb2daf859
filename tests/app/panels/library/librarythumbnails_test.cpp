// Library thumbnails: where they are looked for and in which order, package previews read from
// memory, the fitted icon square, the item texts, and the cache that keeps them by path.
#include "panels/library/librarythumbnails.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "archive/vdziparchive.h"
#include "panels/library/libraryitem.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_media/pictures/vd_imagefiles.h"

namespace {

namespace fs = std::filesystem;

class LibraryThumbnailsTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		InitImageFiles();
		fFolder = fs::temp_directory_path()
		    / (std::string("librarythumbnails_test_") + std::to_string(::getpid()) + "_"
		        + ::testing::UnitTest::GetInstance()->current_test_info()->name());
		fs::remove_all(fFolder);
		fs::create_directories(fFolder / "_LibraryData" / "Custom_Thumbnails");
	}
	void TearDown() override { fs::remove_all(fFolder); }

	// A square picture whose side tells which file it came from.
	void Picture(const fs::path& path, int32_t side)
	{
		VD_BaseImage image;
		ASSERT_EQ(image.Allocate(side, side, 32), 0);
		for (int32_t y = 0; y < side; y++) {
			auto* row = reinterpret_cast<uint32_t*>(image.RowAddress(y));
			for (int32_t x = 0; x < side; x++)
				row[x] = 0xFF336699u;
		}
		ASSERT_EQ(SaveImageFile(path.string().c_str(), &image), 0) << path;
	}
	std::string Bytes(const fs::path& path)
	{
		std::ifstream in(path, std::ios::binary);
		return std::string(std::istreambuf_iterator<char>(in), {});
	}
	void Package(const fs::path& path, const std::string* preview)
	{
		VDZipArchive archive;
		ASSERT_TRUE(CreateZipArchive(archive, path.string().c_str(), nullptr));
		const std::string project = "{}";
		ASSERT_TRUE(AddFileToZipArchive(archive, "Project.kovo", project.data(),
		    static_cast<uint32_t>(project.size()), nullptr));
		if (preview != nullptr) {
			ASSERT_TRUE(AddFileToZipArchive(archive, "preview.jpg", preview->data(),
			    static_cast<uint32_t>(preview->size()), nullptr));
		}
		ASSERT_TRUE(archive.Close());
	}
	int32_t LoadedSide(const fs::path& path)
	{
		VD_BaseImage image;
		if (!LoadLibraryThumbnail(path.string().c_str(), image))
			return 0;
		return image.Width();
	}
	fs::path fFolder;
};

TEST_F(LibraryThumbnailsTest, ThumbnailsAreTakenInTheirOrder)
{
	const fs::path item = fFolder / "hero.png";
	Picture(item, 50);
	EXPECT_EQ(LoadedSide(item), 50) << "the image itself comes last";
	Picture(fFolder / "_LibraryData" / "hero.png", 20);
	EXPECT_EQ(LoadedSide(item), 20) << "the library-data thumbnail before the image";
	Picture(fFolder / "_LibraryData" / "Custom_Thumbnails" / "hero.png", 10);
	EXPECT_EQ(LoadedSide(item), 10) << "the custom thumbnail first";
	fs::remove(fFolder / "_LibraryData" / "Custom_Thumbnails" / "hero.png");
	EXPECT_EQ(LoadedSide(item), 20);

	// A folder named as the custom thumbnail is not one.
	fs::create_directories(fFolder / "_LibraryData" / "Custom_Thumbnails" / "hero.png");
	EXPECT_EQ(LoadedSide(item), 20);
}

TEST_F(LibraryThumbnailsTest, SiblingBeforePackagePreviewBeforeNothing)
{
	Picture(fFolder / "preview-source.jpg", 40);
	const std::string jpeg = Bytes(fFolder / "preview-source.jpg");
	const fs::path scene = fFolder / "scene.kovo";
	Package(scene, &jpeg);
	EXPECT_EQ(LoadedSide(scene), 40) << "the package's preview, read from memory";
	Picture(fFolder / "scene.png", 30);
	EXPECT_EQ(LoadedSide(scene), 30) << "a sibling picture before the preview";

	const fs::path bare = fFolder / "bare.kovo";
	Package(bare, nullptr);
	EXPECT_EQ(LoadedSide(bare), 0) << "a package without preview keeps its kind icon";

	const std::string garbage = "not a picture at all";
	const fs::path broken = fFolder / "broken.kovo";
	Package(broken, &garbage);
	EXPECT_EQ(LoadedSide(broken), 0);
	EXPECT_EQ(LoadedSide(fFolder / "missing.kovo"), 0);
}

TEST_F(LibraryThumbnailsTest, BigPicturesAreBoundedWhenLoaded)
{
	const fs::path big = fFolder / "big.png";
	Picture(big, 300);
	EXPECT_EQ(LoadedSide(big), kLibraryThumbnailSide);
}

TEST_F(LibraryThumbnailsTest, APictureIsFittedAndCentredInItsSquare)
{
	const LibraryIconPlacement wide = PlaceLibraryIcon(64, 200, 100);
	EXPECT_EQ(wide.width, 64);
	EXPECT_EQ(wide.height, 32);
	EXPECT_EQ(wide.x, 0);
	EXPECT_EQ(wide.y, 16);
	const LibraryIconPlacement tall = PlaceLibraryIcon(64, 100, 200);
	EXPECT_EQ(tall.width, 32);
	EXPECT_EQ(tall.x, 16);
	const LibraryIconPlacement none = PlaceLibraryIcon(64, 0, 0);
	EXPECT_EQ(none.width, 64);
	EXPECT_EQ(none.height, 64);

	VD_BaseImage picture;
	ASSERT_EQ(picture.Allocate(200, 100, 32), 0);
	for (int32_t y = 0; y < 100; y++) {
		auto* row = reinterpret_cast<uint32_t*>(picture.RowAddress(y));
		for (int32_t x = 0; x < 200; x++)
			row[x] = 0xFFFF0000u;
	}
	VD_BaseImage target;
	RenderLibraryIcon(64, picture.Buffer(), target);
	ASSERT_EQ(target.Width(), 64);
	ASSERT_EQ(target.Height(), 64);
	const auto alpha = [&target](int32_t x, int32_t y) {
		return reinterpret_cast<const uint32_t*>(target.RowAddress(y))[x] >> 24;
	};
	EXPECT_EQ(alpha(32, 8), 0u) << "above the picture stays transparent";
	EXPECT_EQ(alpha(32, 32), 255u);
	EXPECT_EQ(alpha(32, 56), 0u);
	VD_BaseImage empty;
	RenderLibraryIcon(16, nullptr, empty);
	EXPECT_EQ(empty.Width(), 16);
}

TEST_F(LibraryThumbnailsTest, ItemTextsAndIcons)
{
	LibraryItem folder;
	folder.path = fFolder.string().c_str();
	folder.kind = LIBKIND_FOLDER;
	EXPECT_STREQ(LibraryKindText(folder).Buffer(), "Folder");
	EXPECT_STREQ(LibraryDisplayName(folder, -1).Buffer(), fFolder.filename().string().c_str());

	LibraryItem entry;
	entry.kind = LIBKIND_OPEN_DOCUMENT;
	EXPECT_STREQ(LibraryKindText(entry).Buffer(), "Kovo Project");
	EXPECT_TRUE(LibraryDateText(entry).IsEmpty());
	EXPECT_TRUE(LibraryDisplayName(entry, -1).IsEmpty());

	LibraryItem image;
	image.path = (fFolder / "a.png").string().c_str();
	EXPECT_STREQ(LibraryKindText(image).Buffer(), "PNG Image");
	LibraryItem other;
	other.path = (fFolder / "a.abc").string().c_str();
	EXPECT_STREQ(LibraryKindText(other).Buffer(), "ABC File");

	LibraryItem factory;
	factory.kind = LIBKIND_LOCATION;
	factory.path = "/factory";
	EXPECT_STREQ(LibraryDisplayName(factory, 0).Buffer(), "Factory Content Library");

	bool folderIcon = false;
	EXPECT_STREQ(LibraryKindIconName(LIBKIND_LOCATION, 1, true, folderIcon),
	    "librarySmallContentFolderImage");
	EXPECT_TRUE(folderIcon);
	EXPECT_STREQ(LibraryKindIconName(LIBKIND_OPEN_DOCUMENT, -1, false, folderIcon), "DocumentIcon");
	EXPECT_FALSE(folderIcon);
	EXPECT_STREQ(LibraryKindIconName(LIBKIND_IMAGE, -1, false, folderIcon), "");
	EXPECT_TRUE(LibraryFormatTime(0).IsEmpty());
	EXPECT_FALSE(LibraryFormatTime(86400 * 365).IsEmpty());
}

TEST_F(LibraryThumbnailsTest, EveryKindHasItsIconAndTheRestNone)
{
	struct Case {
		int32_t kind;
		int32_t location;
		bool small;
		const char* icon;
		bool folder;
	};
	const Case cases[] = {
	    {LIBKIND_NONE, -1, false, "", false},
	    {LIBKIND_LOCATION, 0, false, "libraryLargeFactoryFolderImage", true},
	    {LIBKIND_LOCATION, 0, true, "librarySmallFactoryFolderImage", true},
	    {LIBKIND_LOCATION, 1, false, "libraryLargeContentFolderImage", true},
	    {LIBKIND_LOCATION, 1, true, "librarySmallContentFolderImage", true},
	    {LIBKIND_LOCATION, 2, false, "libraryLargeFolderImage", true},
	    {LIBKIND_LOCATION, -1, true, "librarySmallFolderImage", true},
	    {LIBKIND_FOLDER, -1, false, "libraryLargeFolderImage", true},
	    {LIBKIND_FOLDER, -1, true, "librarySmallFolderImage", true},
	    {LIBKIND_DOCUMENT, -1, false, "DocumentIcon", false},
	    {LIBKIND_LEGACY_DOCUMENT, -1, false, "DocumentIconLegacy", false},
	    {LIBKIND_STRIDAN_DOCUMENT, -1, false, "StridanDocumentIcon", false},
	    {LIBKIND_STRIDAN_LEGACY_DOCUMENT, -1, true, "StridanDocumentIcon", false},
	    {LIBKIND_FLECKO_DOCUMENT, -1, false, "FleckoDocumentIcon", false},
	    {LIBKIND_KOVO_DOCUMENT, -1, false, "DocumentIconLegacy", false},
	    {LIBKIND_STYLE, -1, false, "StyleDocumentIconVantor", false},
	    {LIBKIND_ACTION, -1, false, "ActionDocument", false},
	    {LIBKIND_IMAGE, -1, false, "", false},
	    {LIBKIND_VIDEO, -1, false, "VideoDocument", false},
	    {LIBKIND_AUDIO, -1, true, "AudioIcon", false},
	    {LIBKIND_OPEN_DOCUMENT, -1, false, "DocumentIcon", false},
	    {99, -1, false, "", false},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(testing::Message() << "kind " << c.kind << " at " << c.location
		                                << (c.small ? " small" : " large"));
		bool folder = !c.folder;
		EXPECT_STREQ(LibraryKindIconName(c.kind, c.location, c.small, folder), c.icon);
		EXPECT_EQ(folder, c.folder);
	}
	// Every one of them is drawn for the program.
	for (const Case& c : cases) {
		if (c.icon[0] == '\0')
			continue;
		const fs::path file = fs::path(KOVO_IMAGES_DIR) / (std::string(c.icon) + ".png");
		EXPECT_TRUE(fs::is_regular_file(file)) << file;
	}
}

TEST_F(LibraryThumbnailsTest, TheCacheLoadsOncePerPathUntilForgotten)
{
	const fs::path item = fFolder / "hero.png";
	Picture(item, 50);
	LibraryThumbnailCache cache;
	VD_BaseImage copy;
	ASSERT_TRUE(cache.CopyThumbnail(item.string().c_str(), copy));
	EXPECT_EQ(copy.Width(), 50);
	Picture(fFolder / "_LibraryData" / "hero.png", 20);
	ASSERT_TRUE(cache.CopyThumbnail(item.string().c_str(), copy));
	EXPECT_EQ(copy.Width(), 50) << "kept by path";
	cache.Forget(item.string().c_str());
	ASSERT_TRUE(cache.CopyThumbnail(item.string().c_str(), copy));
	EXPECT_EQ(copy.Width(), 20);
	EXPECT_FALSE(cache.CopyThumbnail((fFolder / "none.png").string().c_str(), copy));
}

} // namespace
