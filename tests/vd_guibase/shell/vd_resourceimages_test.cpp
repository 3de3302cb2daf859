#include "vd_guibase/shell/vd_resourceimages.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_alerthook.h"
#include "vd_base/foundation/vd_thread.h"
#include "vd_media/pictures/vd_imagefiles.h"
#include "vd_platform/fs/scratch_folder.h"

namespace {

std::vector<std::string> sAlerts;

int32_t RecordAlert(VD_View*, int32_t kind, const char* message, const char* informative,
    const char* detail, const char* button1, const char*, const char*)
{
	sAlerts.push_back(
	    std::to_string(kind) + "|" + message + "|" + informative + "|" + detail + "|" + button1);
	return 0;
}

// The 32-bit pixel as red, green, blue, alpha.
rgb_color PixelAt(const VD_PixelBuffer& buffer, int32_t x, int32_t y)
{
	uint32_t word;
	std::memcpy(&word, buffer.data + int64_t(y) * buffer.rowBytes + x * 4, 4);
	return rgb_color {uint8_t(word >> 16), uint8_t(word >> 8), uint8_t(word), uint8_t(word >> 24)};
}

std::string ResourceText(const rgb_color& c)
{
	return std::to_string(c.r) + " " + std::to_string(c.g) + " " + std::to_string(c.b) + " "
	    + std::to_string(c.a);
}

class ResourceImagesTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		(void)RecordMainThread();
		SetAlertHook(&RecordAlert);
		sAlerts.clear();
		fText = VD_ThemeColors::Text;
		fHighlight = VD_ThemeColors::HighlightColor;
		fColorize = VD_ThemeColors::ColorizeIcons;
		VD_ThemeColors::Text = {200, 100, 50, 255};
		VD_ThemeColors::HighlightColor = {10, 20, 30, 255};
		// Every grey pixel takes the text colour, so results do not depend on the blend.
		VD_ThemeColors::ColorizeIcons = false;
		fFolders.customImages = VD_Path((fScratch / "custom/Images").c_str());
		fFolders.images = VD_Path((fScratch / "Resources/Images").c_str());
		fFolders.customScripts = VD_Path((fScratch / "scripts").c_str());
	}
	void TearDown() override
	{
		SetAlertHook(nullptr);
		VD_ThemeColors::Text = fText;
		VD_ThemeColors::HighlightColor = fHighlight;
		VD_ThemeColors::ColorizeIcons = fColorize;
	}

	// A png of one colour in the folder under the name.
	void WritePng(const VD_Path& folder, const std::string& name, rgb_color color, int32_t size = 4)
	{
		VD_Path path(folder);
		path.Append((name + ".png").c_str());
		ASSERT_TRUE(path.ParentFolder().CreateFolder(false, true));
		VD_BaseImage image;
		ASSERT_EQ(image.Allocate(size, size, 32), 0);
		image.Fill(color);
		ASSERT_EQ(SaveImageFile(path.Buffer(), &image), 0) << path.Buffer();
	}

	ScratchFolder fScratch;
	VD_ResourceImages::Folders fFolders;
	rgb_color fText;
	rgb_color fHighlight;
	bool fColorize;
	const rgb_color kGrey {128, 128, 128, 255};
	const rgb_color kBlue {0, 0, 255, 255};
};

TEST_F(ResourceImagesTest, UntintedTintedAndColouredAreThreeImages)
{
	WritePng(fFolders.images, "vd_widgets/chevron", kGrey);
	VD_ResourceImages cache(fFolders);
	const rgb_color colour {1, 2, 3, 255};
	VD_PixelBuffer* plain = cache.Get("vd_widgets/chevron", false, nullptr);
	VD_PixelBuffer* tinted = cache.Get("vd_widgets/chevron", true, nullptr);
	VD_PixelBuffer* coloured = cache.Get("vd_widgets/chevron", true, &colour);
	EXPECT_EQ(cache.Count(), 3);
	EXPECT_NE(plain, tinted);
	EXPECT_NE(tinted, coloured);
	EXPECT_EQ(ResourceText(PixelAt(*plain, 1, 1)), ResourceText(kGrey));
	EXPECT_EQ(ResourceText(PixelAt(*tinted, 1, 1)), "200 100 50 255");
	EXPECT_EQ(cache.Get("vd_widgets/chevron", true, nullptr), tinted);
	EXPECT_EQ(cache.Count(), 3);
	EXPECT_TRUE(sAlerts.empty());
}

TEST_F(ResourceImagesTest, CustomFolderComesFirst)
{
	WritePng(fFolders.images, "both", kGrey);
	WritePng(fFolders.customImages, "both", kBlue);
	WritePng(fFolders.customImages, "onlyCustom", kBlue);
	VD_ResourceImages cache(fFolders);
	EXPECT_EQ(ResourceText(PixelAt(*cache.Get("both", false, nullptr), 0, 0)), ResourceText(kBlue));
	EXPECT_EQ(ResourceText(PixelAt(*cache.Get("onlyCustom", false, nullptr), 0, 0)), ResourceText(kBlue));
	EXPECT_TRUE(sAlerts.empty());
}

TEST_F(ResourceImagesTest, ScriptResourcesAlsoSearchTheScriptsFolder)
{
	WritePng(fFolders.customScripts, "ScriptResources/x", kBlue);
	WritePng(fFolders.customScripts, "MyScriptResources/x", kBlue);
	VD_ResourceImages cache(fFolders);
	VD_BaseImage image;
	EXPECT_TRUE(cache.Find("ScriptResources/x", false, image, nullptr));
	EXPECT_FALSE(cache.Find("MyScriptResources/x", false, image, nullptr));
	// The images folders come before it.
	WritePng(fFolders.images, "ScriptResources/x", kGrey);
	ASSERT_TRUE(cache.Find("ScriptResources/x", false, image, nullptr));
	EXPECT_EQ(ResourceText(PixelAt(*image.Buffer(), 0, 0)), ResourceText(kGrey));
}

TEST_F(ResourceImagesTest, MissingImageGivesPlaceholderAndOneAlert)
{
	VD_ResourceImages cache(fFolders);
	VD_PixelBuffer* missing = cache.Get("nowhere", false, nullptr);
	ASSERT_NE(missing, nullptr);
	ASSERT_EQ(sAlerts.size(), 1u);
	EXPECT_EQ(sAlerts[0], "1|Uh-oh, that ain't right...|Missing resource image!|nowhere|OK");
	ASSERT_EQ(missing->width, VD_ResourceImages::kPlaceholderSize);
	ASSERT_EQ(missing->height, VD_ResourceImages::kPlaceholderSize);
	EXPECT_EQ(ResourceText(PixelAt(*missing, 5, 20)), "0 0 0 255");
	for (int32_t i : {0, 10, 31}) {
		EXPECT_EQ(ResourceText(PixelAt(*missing, i, i)), "255 0 0 255") << i;
		EXPECT_EQ(ResourceText(PixelAt(*missing, i, 31 - i)), "255 0 0 255") << i;
	}
	EXPECT_EQ(cache.Get("nowhere", false, nullptr), missing);
	EXPECT_EQ(sAlerts.size(), 1u);
	// A file added later is not picked up.
	WritePng(fFolders.images, "nowhere", kBlue);
	EXPECT_EQ(cache.Get("nowhere", false, nullptr), missing);
	EXPECT_EQ(missing->width, VD_ResourceImages::kPlaceholderSize);
}

TEST_F(ResourceImagesTest, CapacityDoublesAndBuffersStay)
{
	VD_ResourceImages cache(fFolders);
	std::vector<VD_PixelBuffer*> buffers;
	std::vector<uint8_t*> pixels;
	for (int32_t i = 0; i < 4; i++) {
		const std::string name = "image" + std::to_string(i);
		WritePng(fFolders.images, name, rgb_color {uint8_t(i * 40), 0, 0, 255});
		buffers.push_back(cache.Get(name.c_str(), false, nullptr));
		pixels.push_back(buffers.back()->data);
	}
	EXPECT_EQ(cache.Capacity(), 4);
	WritePng(fFolders.images, "image4", kBlue);
	(void)cache.Get("image4", false, nullptr);
	EXPECT_EQ(cache.Capacity(), 8);
	EXPECT_EQ(cache.Count(), 5);
	for (int32_t i = 0; i < 4; i++) {
		EXPECT_EQ(cache.Get(("image" + std::to_string(i)).c_str(), false, nullptr), buffers[i]);
		EXPECT_EQ(buffers[i]->data, pixels[i]);
		EXPECT_EQ(PixelAt(*buffers[i], 0, 0).r, i * 40);
	}
}

TEST_F(ResourceImagesTest, RefreshRetintsInPlace)
{
	WritePng(fFolders.images, "icon", kGrey);
	WritePng(fFolders.images, "icon@2x", kGrey, 8);
	VD_ResourceImages cache(fFolders);
	rgb_color colour {1, 2, 3, 255};
	VD_PixelBuffer* plain = cache.Get("icon", false, nullptr);
	VD_PixelBuffer* tinted = cache.Get("icon", true, nullptr);
	VD_PixelBuffer* coloured = cache.Get("icon", true, &colour);
	ASSERT_NE(tinted->hiRes, nullptr);
	EXPECT_EQ(tinted->hiRes->width, 8);
	EXPECT_EQ(ResourceText(PixelAt(*tinted->hiRes, 7, 7)), "200 100 50 255");

	VD_ThemeColors::Text = {9, 8, 7, 255};
	uint8_t* data = tinted->data;
	RefreshTintedResourceImages();
	// Only the current cache refreshes; this one is not current.
	EXPECT_EQ(ResourceText(PixelAt(*tinted, 0, 0)), "200 100 50 255");
	SetCurrentResourceImages(&cache);
	RefreshTintedResourceImages();
	SetCurrentResourceImages(nullptr);
	EXPECT_EQ(tinted->data, data);
	EXPECT_EQ(ResourceText(PixelAt(*tinted, 0, 0)), "9 8 7 255");
	EXPECT_EQ(ResourceText(PixelAt(*tinted->hiRes, 7, 7)), "9 8 7 255");
	EXPECT_EQ(ResourceText(PixelAt(*coloured, 0, 0)), "9 8 7 255");
	EXPECT_EQ(ResourceText(PixelAt(*plain, 0, 0)), ResourceText(kGrey));

	// A file that changed size leaves the cached image alone.
	WritePng(fFolders.images, "icon", kGrey, 6);
	VD_ThemeColors::Text = {1, 1, 1, 255};
	cache.RefreshTinted();
	EXPECT_EQ(tinted->width, 4);
	EXPECT_EQ(ResourceText(PixelAt(*tinted, 0, 0)), "9 8 7 255");
}

TEST_F(ResourceImagesTest, ExplicitTintBlendsFromItsColour)
{
	VD_ThemeColors::ColorizeIcons = true;
	WritePng(fFolders.images, "black", rgb_color {0, 0, 0, 255});
	WritePng(fFolders.images, "white", rgb_color {255, 255, 255, 255});
	VD_ResourceImages cache(fFolders);
	const rgb_color colour {40, 60, 80, 255};
	EXPECT_EQ(ResourceText(PixelAt(*cache.Get("black", true, &colour), 0, 0)), ResourceText(colour));
	EXPECT_EQ(ResourceText(PixelAt(*cache.Get("white", true, &colour), 0, 0)), "200 100 50 255");
	// Without a colour the highlight colour stands in.
	EXPECT_EQ(ResourceText(PixelAt(*cache.Get("black", true, nullptr), 0, 0)), "10 20 30 255");
}

// An explicit tint is part of the image's identity: another colour gives another image, the
// caller's colour variable changing later changes nothing, and re-tinting gives every image
// the colour it was asked with, whatever colour the last request named.
TEST_F(ResourceImagesTest, ExplicitTintsAreCachedPerColourAndRetintedWithTheirOwn)
{
	VD_ThemeColors::ColorizeIcons = true;
	WritePng(fFolders.images, "black", rgb_color {0, 0, 0, 255});
	WritePng(fFolders.images, "other", rgb_color {0, 0, 0, 255});
	VD_ResourceImages cache(fFolders);
	const rgb_color red {255, 0, 0, 255};
	const rgb_color green {0, 255, 0, 255};
	rgb_color asked = red;
	VD_PixelBuffer* reddened = cache.Get("black", true, &asked);
	asked = kBlue;
	VD_PixelBuffer* blued = cache.Get("black", true, &asked);
	EXPECT_NE(reddened, blued);
	EXPECT_EQ(ResourceText(PixelAt(*reddened, 0, 0)), ResourceText(red));
	EXPECT_EQ(ResourceText(PixelAt(*blued, 0, 0)), ResourceText(kBlue));
	EXPECT_EQ(cache.Get("black", true, &red), reddened);
	EXPECT_EQ(cache.Count(), 2);

	VD_PixelBuffer* greened = cache.Get("other", true, &green);
	asked = rgb_color {9, 9, 9, 255};
	cache.RefreshTinted();
	EXPECT_EQ(ResourceText(PixelAt(*reddened, 0, 0)), ResourceText(red));
	EXPECT_EQ(ResourceText(PixelAt(*blued, 0, 0)), ResourceText(kBlue));
	EXPECT_EQ(ResourceText(PixelAt(*greened, 0, 0)), ResourceText(green));
	EXPECT_EQ(cache.Get("black", true, &kBlue), blued);
}

} // namespace
