#include "vd_guibase/shell/vd_cursor.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_media/pictures/vd_imagefiles.h"
#include "vd_platform/fs/scratch_folder.h"

namespace {

class CursorTest : public ::testing::Test {
protected:
	// A png of size x size, transparent but for an opaque white pixel at (0, 0) and an opaque
	// black one at (1, 0).
	std::string WritePng(const std::string& path, int32_t size)
	{
		EXPECT_TRUE(VD_Path(path.c_str()).ParentFolder().CreateFolder(false, true));
		VD_BaseImage image;
		EXPECT_EQ(image.Allocate(size, size, 32), 0);
		image.Fill(rgb_color {0, 0, 0, 0});
		uint8_t* row = image.RowAddress(0);
		const uint8_t white[4] = {255, 255, 255, 255};
		const uint8_t black[4] = {0, 0, 0, 255};
		std::memcpy(row, white, 4);
		std::memcpy(row + 4, black, 4);
		EXPECT_EQ(SaveImageFile(path.c_str(), &image), 0) << path;
		return path;
	}

	ScratchFolder fScratch;
};

TEST_F(CursorTest, MasksShowOpaquePixelsBlackOrWhite)
{
	const std::string path = WritePng(fScratch / "arrow.png", 16);
	std::unique_ptr<VD_Cursor::Image> cursor;
	CreateCursorFromImage(cursor, path.c_str(), 3, 4, 1, 32, 32);
	ASSERT_NE(cursor, nullptr);
	EXPECT_EQ(cursor->width, 32);
	EXPECT_EQ(cursor->hotX, 3);
	EXPECT_EQ(cursor->hotY, 4);
	ASSERT_EQ(cursor->andMask.size(), 32u * 4u);
	EXPECT_EQ(cursor->andMask[0], 0x3F);
	EXPECT_EQ(cursor->xorMask[0], 0x80);
	for (size_t i = 1; i < cursor->andMask.size(); i++) {
		EXPECT_EQ(cursor->andMask[i], 0xFF) << i;
		EXPECT_EQ(cursor->xorMask[i], 0x00) << i;
	}
}

TEST_F(CursorTest, HighResolutionCompanionAndScaling)
{
	const std::string path = WritePng(fScratch / "hand.png", 16);
	(void)WritePng(fScratch / "hand@2x.png", 32);

	std::unique_ptr<VD_Cursor::Image> cursor;
	CreateCursorFromImage(cursor, path.c_str(), 7, 7, 2, 32, 32);
	ASSERT_NE(cursor, nullptr);
	EXPECT_EQ(cursor->hotX, 15);
	EXPECT_EQ(cursor->hotY, 15);
	// The companion's own pixels, unscaled.
	EXPECT_EQ(cursor->andMask[0], 0x3F);

	CreateCursorFromImage(cursor, path.c_str(), 7, 7, 2, 64, 64);
	ASSERT_NE(cursor, nullptr);
	EXPECT_EQ(cursor->width, 64);
	EXPECT_EQ(cursor->hotX, 31);
	EXPECT_EQ(cursor->hotY, 31);
	// Each pixel became 2 x 2.
	EXPECT_EQ(cursor->andMask[0], 0x0F);
	EXPECT_EQ(cursor->xorMask[0], 0xC0);
	EXPECT_EQ(cursor->andMask[8], 0x0F);
	EXPECT_EQ(cursor->andMask[16], 0xFF);
}

TEST_F(CursorTest, NoCursorFromSmallOrMissingImages)
{
	const std::string small = WritePng(fScratch / "small.png", 15);
	std::unique_ptr<VD_Cursor::Image> cursor;
	CreateCursorFromImage(cursor, small.c_str(), 0, 0, 1, 32, 32);
	EXPECT_EQ(cursor, nullptr);
	CreateCursorFromImage(cursor, (fScratch / "none.png").c_str(), 0, 0, 1, 32, 32);
	EXPECT_EQ(cursor, nullptr);
}

TEST_F(CursorTest, NamesAreSearchedLikeResourceImages)
{
	VD_ResourceImages::Folders folders;
	folders.customImages = VD_Path((fScratch / "custom").c_str());
	folders.images = VD_Path((fScratch / "images").c_str());
	folders.customScripts = VD_Path((fScratch / "scripts").c_str());
	(void)WritePng(fScratch / "images/curs_hresize.png", 16);
	(void)WritePng(fScratch / "scripts/ScriptResources/c.png", 16);
	(void)WritePng(fScratch / "scripts/MyScriptResources/c.png", 16);

	EXPECT_NE(VD_Cursor("curs_hresize", 7, 7, folders).Handle(), nullptr);
	EXPECT_NE(VD_Cursor("ScriptResources/c", 7, 7, folders).Handle(), nullptr);
	EXPECT_EQ(VD_Cursor("MyScriptResources/c", 7, 7, folders).Handle(), nullptr);
	EXPECT_EQ(VD_Cursor("missing", 7, 7, folders).Handle(), nullptr);
	// A path to an existing file is used as it is.
	const std::string direct = WritePng(fScratch / "elsewhere/x.png", 16);
	EXPECT_NE(VD_Cursor(direct.c_str(), 1, 1, folders).Handle(), nullptr);
	EXPECT_NE(VD_Cursor((fScratch / "elsewhere/x").c_str(), 1, 1, folders).Handle(), nullptr);
}

} // namespace
