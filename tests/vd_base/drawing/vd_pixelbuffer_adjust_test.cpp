#include "vd_base/drawing/vd_pixelbuffer.h"

#include <vector>

#include <gtest/gtest.h>

#include "vd_base/drawing/drawing_test_util.h"
#include "vd_base/drawing/vd_blendtables.h"
#include "vd_base/drawing/vd_colorops.h"
#include "vd_base/drawing/vd_imageops.h"
#include "vd_base/drawing/vd_themecolors.h"

namespace {

uint32_t AdjustRgb(uint32_t r, uint32_t g, uint32_t b, uint32_t a = 255)
{
	return (a << 24) | (r << 16) | (g << 8) | b;
}

uint32_t AdjustGrey(uint32_t v, uint32_t a = 255)
{
	return AdjustRgb(v, v, v, a);
}

// One row of the given pixels.
std::unique_ptr<VD_BaseImage> Row(std::initializer_list<uint32_t> pixels)
{
	auto image = MakeImage32(int32_t(pixels.size()), 1);
	int32_t x = 0;
	for (uint32_t p : pixels)
		Pixel32(*image, x++, 0) = p;
	return image;
}

std::vector<uint32_t> AdjustPixels(VD_BaseImage& image)
{
	std::vector<uint32_t> out;
	for (int32_t y = 0; y < image.Height(); y++) {
		for (int32_t x = 0; x < image.Width(); x++)
			out.push_back(Pixel32(image, x, y));
	}
	return out;
}

// A 256-pixel ramp of grey levels, alpha 77.
std::unique_ptr<VD_BaseImage> GreyRamp()
{
	auto image = MakeImage32(256, 1);
	for (uint32_t v = 0; v < 256; v++)
		Pixel32(*image, int32_t(v), 0) = AdjustGrey(v, 77);
	return image;
}

} // namespace

TEST(ColourAdjustments, DesaturateThresholdInvert)
{
	auto image = Row({AdjustRgb(255, 0, 0, 10), AdjustGrey(255), AdjustRgb(0, 0, 255, 0), AdjustRgb(10, 20, 30, 40)});
	image->Buffer()->Desaturate();
	// (blue + 2 green + 2 red) / 5.
	EXPECT_EQ(AdjustPixels(*image),
	    (std::vector<uint32_t> {AdjustGrey(102, 10), AdjustGrey(255), AdjustGrey(51, 0), AdjustGrey(18, 40)}));

	auto levels = Row({AdjustRgb(255, 0, 0, 10), AdjustGrey(0, 20), AdjustGrey(255, 30), AdjustGrey(99), AdjustGrey(100)});
	auto copy = MakeImage32(5, 1);
	copy->CopyFrom(*levels);
	levels->Buffer()->Threshold(0);
	for (uint32_t p : AdjustPixels(*levels))
		EXPECT_EQ(p & 0x00FFFFFF, 0x00FFFFFFu);
	EXPECT_EQ(Pixel32(*levels, 1, 0), AdjustGrey(255, 20));
	levels->CopyFrom(*copy);
	levels->Buffer()->Threshold(256);
	for (uint32_t p : AdjustPixels(*levels))
		EXPECT_EQ(p & 0x00FFFFFF, 0u);
	levels->CopyFrom(*copy);
	levels->Buffer()->Threshold(100);
	EXPECT_EQ(AdjustPixels(*levels),
	    (std::vector<uint32_t> {AdjustGrey(255, 10), AdjustGrey(0, 20), AdjustGrey(255, 30), AdjustGrey(0), AdjustGrey(255)}));

	auto inverted = Row({AdjustRgb(0, 100, 255, 33)});
	inverted->Buffer()->InvertColors();
	EXPECT_EQ(Pixel32(*inverted, 0, 0), AdjustRgb(255, 155, 0, 33));
}

TEST(ColourAdjustments, TintColor)
{
	auto image = Row({AdjustGrey(255, 9), AdjustGrey(128), AdjustGrey(0), AdjustRgb(255, 0, 128)});
	image->Buffer()->TintColor(rgb_color {198, 156, 109, 0});
	// Each channel (c / 255) (k / 255) 255: 128 -> 99.4, 78.3, 54.7.
	EXPECT_EQ(AdjustPixels(*image),
	    (std::vector<uint32_t> {AdjustRgb(198, 156, 109, 9), AdjustRgb(99, 78, 55), AdjustGrey(0), AdjustRgb(198, 0, 55)}));
}

TEST(ColourAdjustments, AdjustContrast)
{
	auto image = GreyRamp();
	image->Buffer()->AdjustContrast(1.0f);
	EXPECT_EQ(Pixel32(*image, 64, 0), AdjustGrey(64, 77));
	EXPECT_EQ(Pixel32(*image, 192, 0), AdjustGrey(192, 77));
	EXPECT_EQ(Pixel32(*image, 0, 0), AdjustGrey(0, 77));
	EXPECT_EQ(Pixel32(*image, 255, 0), AdjustGrey(255, 77));

	for (float strength : {0.1f, -0.1f}) {
		image = GreyRamp();
		image->Buffer()->AdjustContrast(strength);
		EXPECT_EQ(Pixel32(*image, 127, 0), AdjustGrey(13, 77)) << strength;
		EXPECT_EQ(Pixel32(*image, 128, 0), AdjustGrey(13, 77)) << strength;
		EXPECT_EQ(Pixel32(*image, 255, 0), AdjustGrey(255, 77)) << strength;
	}
	// A strength past 2 is held at a = 255: the dark half reaches white.
	image = GreyRamp();
	image->Buffer()->AdjustContrast(5.0f);
	EXPECT_EQ(Pixel32(*image, 127, 0), AdjustGrey(255, 77));
	EXPECT_EQ(Pixel32(*image, 200, 0), AdjustGrey(255, 77));
}

TEST(ColourAdjustments, AutoLevels)
{
	auto single = MakeImage32(4, 4, AdjustGrey(100));
	single->Buffer()->AutoLevels();
	// low 99, high 255: (100 - 99) / 156 * 255 = 1.6.
	EXPECT_EQ(Pixel32(*single, 2, 2), AdjustGrey(2));

	// 100 pixels: one of level 10, 98 of 100, one of 200: low = 9, high = 99.
	auto image = MakeImage32(10, 10, AdjustRgb(100, 100, 100, 50));
	Pixel32(*image, 0, 0) = AdjustGrey(10);
	Pixel32(*image, 9, 9) = AdjustGrey(200);
	Pixel32(*image, 5, 5) = AdjustRgb(100, 100, 99, 50);
	image->Buffer()->AutoLevels();
	EXPECT_EQ(Pixel32(*image, 0, 0), AdjustGrey(3));
	EXPECT_EQ(Pixel32(*image, 1, 0), AdjustGrey(255, 50));
	EXPECT_EQ(Pixel32(*image, 9, 9), AdjustGrey(255));
	// Each channel maps on its own: blue 99 is the top of the range as well.
	EXPECT_EQ(Pixel32(*image, 5, 5), AdjustRgb(255, 255, 255, 50));
	// A single level 9: low 8, and high (8 as well) becomes 255.
	auto low = MakeImage32(10, 10, AdjustGrey(9));
	low->Buffer()->AutoLevels();
	EXPECT_EQ(Pixel32(*low, 3, 3), AdjustGrey(1));
}

TEST(ColourAdjustments, ShadowCorrection)
{
	auto image = Row({AdjustGrey(255), AdjustGrey(0, 99), AdjustGrey(64), AdjustRgb(255, 255, 255, 0)});
	image->Buffer()->ShadowCorrection(2.0f);
	// Contrast a = 254 lifts 64 to 128; the lifted copy weighs 255 - 64 = 191 over the original.
	const uint32_t lifted
	    = gMultiplyTable[191 * 256 + 128] + gMultiplyTable[(255 - 191) * 256 + 64];
	EXPECT_EQ(AdjustPixels(*image),
	    (std::vector<uint32_t> {AdjustGrey(255), AdjustGrey(0, 99), AdjustGrey(lifted), AdjustRgb(255, 255, 255, 0)}));
	EXPECT_EQ(lifted, 112u);
}

TEST(ColourAdjustments, BrightenAndDarken)
{
	const uint32_t start = AdjustRgb(100, 50, 50, 200);
	auto image = Row({start, AdjustRgb(255, 0, 0), AdjustRgb(100, 50, 50, 0)});
	image->Buffer()->Brighten(0.2f);
	// Value 100 + 51 at the same hue and saturation.
	hsv_color hsv = VD_ColorOps::Rgb2Hsv({100, 50, 50, 255});
	hsv.v = 151;
	const rgb_color brighter = VD_ColorOps::Hsv2Rgb(hsv);
	EXPECT_EQ(Pixel32(*image, 0, 0), AdjustRgb(brighter.r, brighter.g, brighter.b, 200));
	EXPECT_EQ(Pixel32(*image, 1, 0), AdjustRgb(255, 0, 0));
	EXPECT_EQ(Pixel32(*image, 2, 0), AdjustRgb(100, 50, 50, 0));
	image->Buffer()->Darken(1.0f);
	EXPECT_EQ(Pixel32(*image, 0, 0), AdjustRgb(0, 0, 0, 200));
	EXPECT_EQ(Pixel32(*image, 2, 0), AdjustRgb(100, 50, 50, 0));

	// Amounts past the ends stop at black and full value instead of wrapping round.
	auto wrap = Row({start, AdjustRgb(255, 0, 0)});
	wrap->Buffer()->Brighten(-1.0f);
	EXPECT_EQ(Pixel32(*wrap, 0, 0), AdjustRgb(0, 0, 0, 200));
	wrap = Row({start});
	wrap->Buffer()->Darken(-1e9f);
	hsv.v = 255;
	const rgb_color full = VD_ColorOps::Hsv2Rgb(hsv);
	EXPECT_EQ(Pixel32(*wrap, 0, 0), AdjustRgb(full.r, full.g, full.b, 200));
	EXPECT_EQ(full.r, 255);
}

TEST(ColourAdjustments, HardenChannels)
{
	auto image = Row({AdjustRgb(119, 128, 137, 120), AdjustRgb(136, 121, 0, 255)});
	image->Buffer()->HardenChannels(128);
	EXPECT_EQ(Pixel32(*image, 0, 0), AdjustRgb(0, 128, 255, 0));
	EXPECT_EQ(Pixel32(*image, 1, 0), AdjustRgb(255, 16, 0, 255));
}

TEST(ColourAdjustments, ReplaceMidtones)
{
	// amount 0.5: hi = 192 (191.5 rounded), lo = 64.
	// The common area is 4 x 1: the last pixel stays.
	auto source = MakeImage32(4, 2, AdjustRgb(1, 2, 3, 4));
	auto dest = Row({AdjustGrey(64), AdjustGrey(65), AdjustGrey(191), AdjustGrey(192), AdjustRgb(100, 0, 200)});
	source->Buffer()->ReplaceMidtones(*dest->Buffer(), 0.5f);
	EXPECT_EQ(AdjustPixels(*dest),
	    (std::vector<uint32_t> {
	        AdjustGrey(64), AdjustRgb(1, 2, 3, 4), AdjustRgb(1, 2, 3, 4), AdjustGrey(192), AdjustRgb(100, 0, 200)}));

	// Two 8-bit buffers: a plain copy.
	VD_BaseImage from, to;
	ASSERT_EQ(from.Allocate(3, 2, 8), 0);
	ASSERT_EQ(to.Allocate(3, 2, 8), 0);
	from.PixelAddress(1, 1)[0] = 42;
	source->Buffer()->ReplaceMidtones(*to.Buffer(), 0.5f);
	from.Buffer()->ReplaceMidtones(*to.Buffer(), 0.5f);
	EXPECT_EQ(to.PixelAddress(1, 1)[0], 42);
}

TEST(ColourAdjustments, OtherDepthsAreLeftAlone)
{
	VD_BaseImage image;
	ASSERT_EQ(image.Allocate(3, 1, 16), 0);
	reinterpret_cast<uint16_t*>(image.Pixels())[1] = 0x1234;
	image.Buffer()->InvertColors();
	image.Buffer()->Desaturate();
	image.Buffer()->HardenChannels(3);
	image.Buffer()->AutoLevels();
	image.Buffer()->Brighten(0.5f);
	EXPECT_EQ(reinterpret_cast<uint16_t*>(image.Pixels())[1], 0x1234);
	EXPECT_EQ(reinterpret_cast<uint16_t*>(image.Pixels())[0], 0);
}

TEST(TintIcon, GreyPixelsTakeTheTint)
{
	const bool saved = VD_ThemeColors::ColorizeIcons;
	const rgb_color first {200, 100, 0, 255};
	const rgb_color second {0, 0, 100, 255};

	VD_ThemeColors::ColorizeIcons = true;
	auto icon = Row({AdjustRgb(255, 0, 0), AdjustGrey(255, 50), AdjustGrey(0, 60), AdjustGrey(128, 0), AdjustGrey(51)});
	auto large = Row({AdjustGrey(255), AdjustRgb(1, 2, 3)});
	VD_PixelBuffer chain = *icon->Buffer();
	chain.hiRes = large->Buffer();
	TintIcon(chain, first, second);
	const rgb_color mid = VD_ColorOps::BlendColors(0.2f, second, first);
	EXPECT_EQ(AdjustPixels(*icon),
	    (std::vector<uint32_t> {AdjustRgb(255, 0, 0), AdjustRgb(200, 100, 0, 50), AdjustRgb(0, 0, 100, 60),
	        AdjustGrey(128, 0), AdjustRgb(mid.r, mid.g, mid.b)}));
	EXPECT_EQ(mid.r, 40);
	EXPECT_EQ(AdjustPixels(*large), (std::vector<uint32_t> {AdjustRgb(200, 100, 0), AdjustRgb(1, 2, 3)}));

	VD_ThemeColors::ColorizeIcons = false;
	auto plain = Row({AdjustGrey(0), AdjustGrey(77, 1), AdjustRgb(0, 0, 1)});
	TintIcon(*plain->Buffer(), first, second);
	EXPECT_EQ(AdjustPixels(*plain),
	    (std::vector<uint32_t> {AdjustRgb(200, 100, 0), AdjustRgb(200, 100, 0, 1), AdjustRgb(0, 0, 1)}));

	// The chain stops at a companion that is not 32-bit.
	VD_BaseImage indexed;
	ASSERT_EQ(indexed.Allocate(2, 1, 8), 0);
	VD_PixelBuffer toIndexed = *plain->Buffer();
	toIndexed.hiRes = indexed.Buffer();
	TintIcon(toIndexed, first, second);
	EXPECT_EQ(indexed.Pixels()[0], 0);
	VD_ThemeColors::ColorizeIcons = saved;
}
