#include "lib_kovo/geometry/brush.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_media/pictures/vd_imagefiles.h"

namespace {

class BrushTest : public ::testing::Test {
protected:
	static void SetUpTestSuite() { InitImageFiles(); }

	void SetUp() override
	{
		const char* base = std::getenv("TMPDIR");
		std::string pattern
		    = std::string(base != nullptr && base[0] == '/' ? base : "/tmp") + "/kovo-brush-XXXXXX";
		ASSERT_NE(mkdtemp(pattern.data()), nullptr);
		fDir = pattern;
	}

	void TearDown() override
	{
		ClearLoadedBrushes();
		std::error_code ignored;
		std::filesystem::remove_all(fDir, ignored);
	}

	std::string Path(const std::string& name) const { return fDir + "/" + name; }

	// A 4 x 2 PNG of one 0xAARRGGBB colour.
	void WriteImage(const std::string& path, uint32_t pixel)
	{
		VD_BaseImage image;
		ASSERT_EQ(image.Allocate(4, 2, 32), 0);
		VD_PixelBuffer* buffer = image.Buffer();
		for (int32_t y = 0; y < buffer->height; y++) {
			uint32_t* row
			    = reinterpret_cast<uint32_t*>(buffer->data + size_t(y) * buffer->rowBytes);
			for (int32_t x = 0; x < buffer->width; x++)
				row[x] = pixel;
		}
		ASSERT_EQ(SaveImageFile(path.c_str(), &image), 0);
	}

	void WriteText(const std::string& path, const char* text)
	{
		std::FILE* file = std::fopen(path.c_str(), "wb");
		ASSERT_NE(file, nullptr);
		std::fputs(text, file);
		std::fclose(file);
	}

	static uint32_t FirstPixel(VD_BaseImage* image)
	{
		return *reinterpret_cast<const uint32_t*>(image->Buffer()->data);
	}

	std::string fDir;
};

} // namespace

TEST_F(BrushTest, FolderOfTipImages)
{
	std::filesystem::create_directory(Path("Chalk"));
	WriteImage(Path("Chalk/b.png"), 0xff808080u);
	WriteImage(Path("Chalk/a.png"), 0xff404040u);
	WriteText(Path("Chalk/notes.txt"), "not an image");

	Brush brush;
	ASSERT_TRUE(brush.Load(Path("Chalk/").c_str()));
	EXPECT_STREQ(brush.Name(), "Chalk");
	EXPECT_TRUE(brush.IsFolder());
	EXPECT_FALSE(brush.ListsFiles());
	ASSERT_EQ(brush.CountImageFiles(), 2);
	EXPECT_EQ(std::string(brush.ImageFile(0)), Path("Chalk/a.png"));
	EXPECT_EQ(brush.ImageFile(2), nullptr);

	VD_BaseImage* tip = brush.GetImage();
	ASSERT_NE(tip, nullptr);
	EXPECT_EQ(tip->Buffer()->width, 4);
	EXPECT_EQ(FirstPixel(tip), 0xff404040u);
	EXPECT_FALSE(brush.fIsColor);
	// No preview file: the tip stands in.
	EXPECT_EQ(brush.GetPreviewImage(), tip);
}

TEST_F(BrushTest, ColourTipAndGreyMask)
{
	WriteImage(Path("red.png"), 0xffff0000u);
	Brush brush;
	ASSERT_TRUE(brush.Load(Path("red.png").c_str()));
	EXPECT_FALSE(brush.IsFolder());
	EXPECT_STREQ(brush.Name(), "red.png");
	EXPECT_EQ(FirstPixel(brush.GetImage(Brush::kColorImage)), 0xffff0000u);
	EXPECT_TRUE(brush.fIsColor);
	const uint32_t grey = FirstPixel(brush.GetImage(Brush::kGreyImage));
	EXPECT_EQ(grey >> 24, 0xffu);
	EXPECT_EQ((grey >> 16) & 0xff, grey & 0xff);
	EXPECT_EQ(grey & 0xff, 76u);
}

TEST_F(BrushTest, UnreadableBrushGivesABlankTip)
{
	Brush missing;
	EXPECT_FALSE(missing.Load(Path("nothing.png").c_str()));
	WriteText(Path("broken.png"), "not a png");
	Brush broken;
	ASSERT_TRUE(broken.Load(Path("broken.png").c_str()));
	for (Brush* brush : {&missing, &broken}) {
		VD_BaseImage* image = brush->GetImage();
		ASSERT_NE(image, nullptr);
		EXPECT_EQ(image->Buffer()->width, 64);
		EXPECT_EQ(image->Buffer()->height, 64);
		EXPECT_EQ(FirstPixel(image), 0u);
	}
}

TEST_F(BrushTest, SettingsFileListsTipsAndDefaults)
{
	std::filesystem::create_directory(Path("Ink"));
	WriteImage(Path("Ink/tip2.png"), 0xff202020u);
	WriteImage(Path("Ink/tip1.png"), 0xff101010u);
	WriteText(Path("Ink/brush.json"),
	    R"({"version": 1, "align": true, "jitter": 0.5, "spacing": 0.1, "angleDrift": 1,)"
	    R"( "randomize": false, "randomOrder": false, "mergedAlpha": true,)"
	    R"( "brushFiles": [{"path": "tip2.png", "relativeTo": "Project"}, "tip1.png"]})");
	Brush brush;
	ASSERT_TRUE(brush.Load(Path("Ink").c_str()));
	EXPECT_TRUE(brush.ListsFiles());
	ASSERT_EQ(brush.CountImageFiles(), 2);
	EXPECT_EQ(std::string(brush.ImageFile(0)), Path("Ink/tip2.png"));
	EXPECT_TRUE(brush.fAlign);
	EXPECT_FLOAT_EQ(brush.fJitter, 0.5f);
	EXPECT_FLOAT_EQ(brush.fSpacing, 0.1f);
	EXPECT_FLOAT_EQ(brush.fAngleDrift, 1.0f);
	EXPECT_FALSE(brush.fRandomize);
	EXPECT_FALSE(brush.fRandomOrder);
	EXPECT_TRUE(brush.fMergedAlpha);
	EXPECT_EQ(FirstPixel(brush.GetImage()), 0xff202020u);
}

// A package names only files of its own folder: a name that climbs out, an absolute path
// elsewhere or a link inside that leads out is refused with one line each, and never read as
// the tip.
TEST_F(BrushTest, ListedFilesOutsideTheBrushFolderAreRefused)
{
	std::filesystem::create_directories(Path("Ink/sub"));
	WriteImage(Path("secret.png"), 0xffff0000u);
	WriteImage(Path("Ink/tip.png"), 0xff101010u);
	std::filesystem::create_symlink(Path("secret.png"), Path("Ink/link.png"));
	const std::string absolute = Path("secret.png");
	const std::string json = R"({"brushFiles": ["../secret.png", "..\\secret.png", ")" + absolute
	    + R"(", {"path": "sub/../../secret.png"}, "link.png", "sub/../tip.png", ")"
	    + Path("Ink/tip.png") + R"("]})";
	WriteText(Path("Ink/brush.json"), json.c_str());
	Brush brush;
	testing::internal::CaptureStderr();
	ASSERT_TRUE(brush.Load(Path("Ink").c_str()));
	const std::string said = testing::internal::GetCapturedStderr();
	ASSERT_EQ(brush.CountImageFiles(), 2);
	EXPECT_EQ(std::filesystem::path(brush.ImageFile(0)).lexically_normal(), Path("Ink/tip.png"));
	EXPECT_EQ(std::string(brush.ImageFile(1)), Path("Ink/tip.png"));
	for (const std::string& refused :
	    {std::string("../secret.png"), std::string("..\\secret.png"), absolute,
	        std::string("sub/../../secret.png"), std::string("link.png")}) {
		EXPECT_NE(said.find("Brush Ink: the listed file " + refused
		              + " lies outside the brush's folder and is not read.\n"),
		    std::string::npos)
		    << refused << "\n" << said;
	}
	EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 5) << said;
	EXPECT_EQ(FirstPixel(brush.GetImage()), 0xff101010u);
}

TEST_F(BrushTest, MalformedSettingsAreIgnored)
{
	std::filesystem::create_directory(Path("Odd"));
	WriteImage(Path("Odd/tip.png"), 0xff000000u);
	WriteText(Path("Odd/brush.json"), R"({"jitter": {"x": 1}, "brushFiles": 5, "align": "yes")");
	Brush brush;
	ASSERT_TRUE(brush.Load(Path("Odd").c_str()));
	EXPECT_FLOAT_EQ(brush.fJitter, 6.2831855f);
	ASSERT_EQ(brush.CountImageFiles(), 1);
}

TEST_F(BrushTest, PackageRoundTrip)
{
	WriteImage(Path("tip.png"), 0xff303030u);
	Brush source;
	ASSERT_TRUE(source.Load(Path("tip.png").c_str()));
	source.fAlign = true;
	source.fSpacing = 0.75f;
	source.fMergedAlpha = true;
	ASSERT_TRUE(source.WritePackage(Path("Soft.kovobrush").c_str()));

	Brush read;
	ASSERT_TRUE(read.Load(Path("Soft.kovobrush").c_str()));
	EXPECT_STREQ(read.Name(), "Soft.kovobrush");
	EXPECT_TRUE(read.ListsFiles());
	ASSERT_EQ(read.CountImageFiles(), 1);
	EXPECT_EQ(std::string(read.ImageFile(0)), Path("tip.png"));
	EXPECT_TRUE(read.fAlign);
	EXPECT_FLOAT_EQ(read.fSpacing, 0.75f);
	EXPECT_TRUE(read.fMergedAlpha);
	EXPECT_EQ(FirstPixel(read.GetImage()), 0xff303030u);
}

TEST_F(BrushTest, CopyTakesSettingsOnly)
{
	WriteImage(Path("tip.png"), 0xff303030u);
	Brush source;
	ASSERT_TRUE(source.Load(Path("tip.png").c_str()));
	source.fJitter = 0.25f;
	source.fIsColor = true;
	const Brush copy(source);
	EXPECT_FLOAT_EQ(copy.fJitter, 0.25f);
	EXPECT_TRUE(copy.fIsColor);
	EXPECT_STREQ(copy.Name(), "");
	EXPECT_EQ(copy.CountImageFiles(), 0);
}

TEST_F(BrushTest, LoadedBrushList)
{
	EXPECT_EQ(FindBrushByName("Chalk"), nullptr);
	for (const char* name : {"Chalk", "Ink"}) {
		std::filesystem::create_directory(Path(name));
		auto brush = std::make_unique<Brush>();
		ASSERT_TRUE(brush->Load(Path(name).c_str()));
		AddLoadedBrush(std::move(brush));
	}
	ASSERT_EQ(CountLoadedBrushes(), 2);
	EXPECT_EQ(FindBrushByName("Ink"), LoadedBrush(1));
	EXPECT_EQ(FindBrushByName("ink"), nullptr);
	EXPECT_EQ(FindBrushByName(nullptr), nullptr);
	EXPECT_EQ(LoadedBrush(2), nullptr);
	ClearLoadedBrushes();
	EXPECT_EQ(FindBrushByName("Ink"), nullptr);
}
