#include "lib_kovo/image/imagelayer.h"

#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib_kovo/document/kovodoc.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/vd_thread.h"
#include "vd_media/media/image_tool.h"
#include "vd_media/media/media_temp_dir.h"
#include "vd_media/pictures/vd_cachedimage.h"
#include "vd_media/pictures/vd_imagefiles.h"

namespace {

uint32_t EffectPixel(const ImageLayer& layer, int32_t x, int32_t y)
{
	const VD_CachedImage* image = layer.LoadedImage();
	return *reinterpret_cast<const uint32_t*>(image->PixelAddress(x, y));
}

// Red, green and blue of a pixel of a file, as ImageMagick reads it; empty when it cannot.
std::vector<int32_t> MagickPixel(const MediaTempDir& dir, const std::string& path, int32_t x,
    int32_t y)
{
	const std::string out = dir.File("pixel.txt");
	const std::string crop = path + "[1x1+" + std::to_string(x) + "+" + std::to_string(y) + "]";
	if (!RunImageTool({"convert", crop, "-depth", "8", "txt:-"}, out))
		return {};
	const std::string text = ReadWholeFile(out);
	const size_t open = text.find('(', text.find('\n'));
	std::vector<int32_t> values(3, -1);
	if (open == std::string::npos
	    || std::sscanf(text.c_str() + open, "(%d,%d,%d", &values[0], &values[1], &values[2]) != 3)
		return {};
	return values;
}

class ImageLayerEffectsTest : public ::testing::Test {
protected:
	static void SetUpTestSuite() { InitImageFiles(); }
	void SetUp() override { RecordMainThread(); }

	std::string Save(const char* name, VD_BaseImage& image)
	{
		const std::string path = fDir.File(name);
		EXPECT_EQ(SaveImageFile(path.c_str(), &image), 0);
		return path;
	}
	std::string Solid(const char* name, int32_t width, int32_t height, uint32_t argb)
	{
		VD_BaseImage image;
		MakeSolid(image, width, height, argb);
		return Save(name, image);
	}
	// 200 x 100, grey, with a red top-left pixel and a blue top-right one.
	std::string Marked()
	{
		VD_BaseImage image;
		MakeSolid(image, 200, 100, 0xFF808080);
		SetPixel(image, 0, 0, 0xFFFF0000);
		SetPixel(image, 199, 0, 0xFF0000FF);
		return Save("marked.png", image);
	}
	// An image layer in a document 1080 pixels high, given metadata before its source.
	ImageLayer* Layer(const std::vector<std::pair<const char*, const char*>>& metadata,
	    const std::string& source)
	{
		auto owned = std::make_unique<ImageLayer>();
		ImageLayer* layer = owned.get();
		fDoc.AddLayer(std::move(owned));
		for (const auto& [key, value] : metadata)
			layer->Metadata().Set(key, value);
		layer->SetSourceImage(source.c_str());
		return layer;
	}

	MediaTempDir fDir;
	KovoDoc fDoc;
};

} // namespace

TEST_F(ImageLayerEffectsTest, QuarterTurnsFollowTheOrientation)
{
	fDoc.SetShape(1920, 1080);
	const std::string marked = Marked();

	ImageLayer* once = Layer({{"fkImageOrientation", "1"}}, marked);
	ASSERT_EQ(once->PixelWidth(), 100);
	ASSERT_EQ(once->PixelHeight(), 200);
	EXPECT_EQ(EffectPixel(*once, 99, 0), 0xFFFF0000u);
	EXPECT_EQ(EffectPixel(*once, 99, 199), 0xFF0000FFu);
	EXPECT_NEAR(once->ImageHeight(), 0.37037f, 1e-5f);
	EXPECT_NEAR(once->ImageWidth(), 0.18519f, 1e-5f);

	ImageLayer* back = Layer({{"fkImageOrientation", "-1"}}, marked);
	ASSERT_EQ(back->PixelWidth(), 100);
	EXPECT_EQ(EffectPixel(*back, 0, 199), 0xFFFF0000u);
	EXPECT_EQ(EffectPixel(*back, 0, 0), 0xFF0000FFu);

	// Three turns one way are one the other way.
	ImageLayer* three = Layer({{"fkImageOrientation", "3"}}, marked);
	EXPECT_EQ(EffectPixel(*three, 0, 199), 0xFFFF0000u);

	// Four turns give the pixels back but still size the layer from them.
	ImageLayer* four = Layer({{"fkImageOrientation", "4"}}, marked);
	ImageLayer* word = Layer({{"fkImageOrientation", "abc"}}, marked);
	for (ImageLayer* layer : {four, word}) {
		ASSERT_EQ(layer->PixelWidth(), 200);
		EXPECT_EQ(EffectPixel(*layer, 0, 0), 0xFFFF0000u);
		layer->SetImageSize(5.0f, 5.0f);
		layer->UnloadImage();
		ASSERT_EQ(layer->LoadImage(32, &fDoc), 0);
	}
	EXPECT_NEAR(four->ImageHeight(), 0.18519f, 1e-5f);
	EXPECT_FLOAT_EQ(word->ImageHeight(), 5.0f);

	// The turned picture as a file.
	VD_BaseImage copy;
	copy.CopyFrom(*const_cast<VD_CachedImage*>(once->LoadedImage()));
	const std::string turned = Save("turned.png", copy);
	EXPECT_EQ(MagickPixel(fDir, turned, 99, 0), (std::vector<int32_t> {255, 0, 0}));
	EXPECT_EQ(MagickPixel(fDir, turned, 0, 0), (std::vector<int32_t> {128, 128, 128}));
}

TEST_F(ImageLayerEffectsTest, QuarterTurnWithoutDocumentWaitsForOneToSize)
{
	ImageLayer layer;
	layer.Metadata().Set("fkImageOrientation", "1");
	layer.SetSourceImage(Marked().c_str());
	ASSERT_EQ(layer.PixelWidth(), 100);
	EXPECT_EQ(EffectPixel(layer, 99, 0), 0xFFFF0000u);
	EXPECT_LT(layer.ImageHeight(), 0.0f);
	EXPECT_LT(layer.ImageWidth(), 0.0f);
	layer.RotateQuarterTurn(false);
	EXPECT_EQ(layer.PixelWidth(), 200);
	EXPECT_LT(layer.ImageHeight(), 0.0f);

	fDoc.SetShape(1920, 1080);
	layer.UnloadImage();
	ASSERT_EQ(layer.LoadImage(32, &fDoc), 0);
	EXPECT_NEAR(layer.ImageHeight(), 0.37037f, 1e-5f);
}

TEST_F(ImageLayerEffectsTest, PhotoEffectTable)
{
	fDoc.SetShape(1920, 1080);
	const std::string white = Solid("white.png", 4, 4, 0xFFFFFFFF);
	const std::string black = Solid("black.png", 4, 4, 0xFF000000);
	const std::string colour = Solid("colour.png", 4, 4, 0xFF0A141E);

	ImageLayer* sepia = Layer({{"ImgEffect_Sepia", "true"}}, white);
	EXPECT_EQ(EffectPixel(*sepia, 1, 1), 0xFFC69C6Du);
	EXPECT_EQ(EffectPixel(*Layer({{"ImgEffect_Sepia", "true"}}, black), 1, 1), 0xFF000000u);
	// Black and white with sepia is sepia.
	ImageLayer* both = Layer({{"ImgEffect_Sepia", "true"}, {"ImgEffect_BW", "true"}}, white);
	EXPECT_EQ(EffectPixel(*both, 0, 0), 0xFFC69C6Du);
	EXPECT_EQ(EffectPixel(*Layer({{"ImgEffect_BW", "true"}}, colour), 2, 2), 0xFF121212u);
	EXPECT_EQ(EffectPixel(*Layer({{"ImgEffect_BW", "false"}}, colour), 2, 2), 0xFF0A141Eu);

	// Shadow correction lifts dark tones toward the brightened copy and keeps white.
	const std::string dark = Solid("dark.png", 4, 4, 0xFF404040);
	EXPECT_EQ(EffectPixel(*Layer({{"ImgEffect_ShadowCorrection", "1.0"}}, dark), 0, 0),
	    0xFF404040u);
	const uint32_t lifted
	    = EffectPixel(*Layer({{"ImgEffect_ShadowCorrection", "1.5"}}, dark), 0, 0) & 0xFF;
	EXPECT_GT(lifted, 0x40u);
	EXPECT_LE(lifted, 96u);
	EXPECT_EQ(EffectPixel(*Layer({{"ImgEffect_ShadowCorrection", "1.5"}}, white), 0, 0),
	    0xFFFFFFFFu);
	// The brightened copy itself: 64 to 96, 127 to 191.
	VD_BaseImage levels;
	MakeSolid(levels, 2, 1, 0xFF404040);
	SetPixel(levels, 1, 0, 0xFF7F7F7F);
	levels.Buffer()->AdjustContrast(1.5f);
	EXPECT_EQ(PixelAt(levels, 0, 0), 0xFF606060u);
	EXPECT_EQ(PixelAt(levels, 1, 0), 0xFFBFBFBFu);

	// Automatic levels stretch a dull picture.
	VD_BaseImage dull;
	MakeSolid(dull, 10, 10, 0xFF606060);
	for (int32_t x = 0; x < 10; x++)
		SetPixel(dull, x, 0, 0xFFA0A0A0);
	const std::string dullPath = Save("dull.png", dull);
	ImageLayer* levelled = Layer({{"ImgEffect_EQ", "true"}}, dullPath);
	EXPECT_EQ(EffectPixel(*levelled, 0, 0), 0xFFFFFFFFu);
	EXPECT_LT(EffectPixel(*levelled, 5, 5) & 0xFF, 0x10u);

	// The files on disk are never touched, and other layers showing them see no effect.
	ImageLayer* plain = Layer({}, white);
	EXPECT_EQ(EffectPixel(*plain, 1, 1), 0xFFFFFFFFu);

	VD_BaseImage copy;
	copy.CopyFrom(*const_cast<VD_CachedImage*>(sepia->LoadedImage()));
	const std::string sepiaFile = Save("sepia.png", copy);
	EXPECT_EQ(MagickPixel(fDir, sepiaFile, 2, 2), (std::vector<int32_t> {198, 156, 109}));
}

TEST(ImageLayerToonRamp, RampsOfTheThresholds)
{
	uint8_t ramp[256];
	ImageLayer::BuildToonRamp(216, 220, ramp);
	for (int32_t i = 0; i <= 216; i++)
		ASSERT_EQ(ramp[i], 0) << i;
	EXPECT_EQ(ramp[217], 64);
	EXPECT_EQ(ramp[218], 128);
	EXPECT_EQ(ramp[219], 191);
	for (int32_t i = 220; i < 256; i++)
		ASSERT_EQ(ramp[i], 255) << i;
	ImageLayer::BuildToonRamp(100, 100, ramp);
	EXPECT_EQ(ramp[100], 0);
	EXPECT_EQ(ramp[101], 255);
	ImageLayer::BuildToonRamp(0, 0, ramp);
	EXPECT_EQ(ramp[0], 255);
	EXPECT_EQ(ramp[128], 255);
}

namespace {

// Black and white halves with grey stripes: sharp edges and a handful of grey levels.
std::unique_ptr<VD_BaseImage> ToonPicture()
{
	auto image = std::make_unique<VD_BaseImage>();
	MakeSolid(*image, 48, 32, 0xFFFFFFFF);
	for (int32_t y = 0; y < 32; y++) {
		for (int32_t x = 0; x < 48; x++) {
			uint32_t grey = x < 24 ? 0x10 : 0xF0;
			if (y >= 16)
				grey = 0x30 + 0x20 * uint32_t(x / 8);
			SetPixel(*image, x, y, 0xFF000000 | grey * 0x010101u);
		}
	}
	return image;
}

bool SameToonPixels(VD_BaseImage& a, VD_BaseImage& b)
{
	for (int32_t y = 0; y < a.Height(); y++)
		for (int32_t x = 0; x < a.Width(); x++)
			if (PixelAt(a, x, y) != PixelAt(b, x, y))
				return false;
	return true;
}

} // namespace

TEST(ImageLayerToonFilter, ThresholdsAndQuantizing)
{
	ImageLayer layer;
	// No outlines and no darkening: the picture becomes its 11 x 11 median.
	ImageLayer::ToonSettings plain;
	plain.minEdge = plain.maxEdge = 0;
	plain.grey = plain.black = 0;
	plain.saturation = plain.lightness = 0;
	plain.quantize = 0;
	layer.SetToonEffect(false, plain);
	auto picture = ToonPicture();
	auto median = ToonPicture();
	VD_BaseImage expected;
	MakeSolid(expected, 48, 32, 0);
	median->Buffer()->MedianFilter(*expected.Buffer(), 5);
	ASSERT_EQ(layer.ApplyToonEffect(*picture), 0);
	EXPECT_TRUE(SameToonPixels(*picture, expected));

	// The default ramp draws dark lines along the black-white edge, none inside flat areas.
	ImageLayer::ToonSettings lines = plain;
	lines.minEdge = 216;
	lines.maxEdge = 220;
	layer.SetToonEffect(false, lines);
	auto edged = ToonPicture();
	ASSERT_EQ(layer.ApplyToonEffect(*edged), 0);
	EXPECT_EQ(PixelAt(*edged, 23, 5) & 0xFF, 0u);
	EXPECT_EQ(PixelAt(*edged, 40, 5), PixelAt(expected, 40, 5));

	// Quantizing keeps at most quantize + 1 colours plus black and white.
	ImageLayer::ToonSettings few = plain;
	few.quantize = 2;
	layer.SetToonEffect(false, few);
	auto reduced = ToonPicture();
	ASSERT_EQ(layer.ApplyToonEffect(*reduced), 0);
	std::set<uint32_t> colours;
	for (int32_t y = 0; y < 32; y++)
		for (int32_t x = 0; x < 48; x++)
			colours.insert(PixelAt(*reduced, x, y));
	EXPECT_LE(colours.size(), 5u);
	EXPECT_GT(colours.size(), 1u);

	// Red below the black threshold turns black; below the grey one, 192 / 255 of the colour.
	ImageLayer::ToonSettings dark = plain;
	dark.black = 32;
	dark.grey = 96;
	layer.SetToonEffect(false, dark);
	VD_BaseImage nearBlack, grey;
	MakeSolid(nearBlack, 16, 16, 0xFF14C8C8);
	MakeSolid(grey, 16, 16, 0xFF323232);
	ASSERT_EQ(layer.ApplyToonEffect(nearBlack), 0);
	ASSERT_EQ(layer.ApplyToonEffect(grey), 0);
	EXPECT_EQ(PixelAt(nearBlack, 8, 8), 0xFF000000u);
	EXPECT_EQ(PixelAt(grey, 8, 8), 0xFF262626u);
}

TEST_F(ImageLayerEffectsTest, ToonPreviewRepeatsEqualOneFreshRun)
{
	fDoc.SetShape(64, 32);
	auto picture = ToonPicture();
	const std::string path = Save("toon.png", *picture);
	ImageLayer::ToonSettings settings;

	ImageLayer* fresh = Layer({}, path);
	settings.lightness = 40;
	fresh->SetToonEffect(true, settings);
	ASSERT_EQ(fresh->LoadImage(32, &fDoc), 0);

	ImageLayer* preview = Layer({}, path);
	preview->BeginToonPreview();
	settings.lightness = 0;
	preview->SetToonEffect(true, settings);
	ASSERT_EQ(preview->LoadImage(32, &fDoc), 0);
	for (int32_t lightness : {10, -30, 25, 40}) {
		settings.lightness = lightness;
		preview->SetToonEffect(true, settings);
		ASSERT_NE(preview->LoadedImage(), nullptr);
	}
	VD_BaseImage a, b;
	a.CopyFrom(*const_cast<VD_CachedImage*>(fresh->LoadedImage()));
	b.CopyFrom(*const_cast<VD_CachedImage*>(preview->LoadedImage()));
	EXPECT_TRUE(SameToonPixels(a, b));
	// The lightness did change the picture.
	settings.lightness = 0;
	preview->SetToonEffect(true, settings);
	VD_BaseImage c;
	c.CopyFrom(*const_cast<VD_CachedImage*>(preview->LoadedImage()));
	EXPECT_FALSE(SameToonPixels(a, c));

	preview->EndToonPreview();
	EXPECT_EQ(preview->LoadedImage(), nullptr);

	const std::string toonFile = Save("toon_result.png", a);
	const std::vector<int32_t> edge = MagickPixel(fDir, toonFile, 23, 5);
	ASSERT_EQ(edge.size(), 3u);
	EXPECT_EQ(edge[0], int32_t((PixelAt(a, 23, 5) >> 16) & 0xFF));
	EXPECT_EQ(edge[1], int32_t((PixelAt(a, 23, 5) >> 8) & 0xFF));
}
