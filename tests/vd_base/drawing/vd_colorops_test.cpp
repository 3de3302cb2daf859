#include "vd_base/drawing/vd_colorops.h"

#include <cstdint>
#include <cstdlib>

#include <gtest/gtest.h>

namespace {

void ExpectRgb(rgb_color c, int r, int g, int b, int a)
{
	EXPECT_EQ(c.r, r);
	EXPECT_EQ(c.g, g);
	EXPECT_EQ(c.b, b);
	EXPECT_EQ(c.a, a);
}

} // namespace

TEST(ColorOps, Rgb2HsvTable)
{
	const struct {
		rgb_color in;
		hsv_color out;
	} cases[] = {
	    {{255, 0, 0, 255}, {0, 255, 255, 255}},
	    {{128, 128, 128, 7}, {0, 0, 128, 7}},
	    {{0, 0, 0, 0}, {0, 0, 0, 0}},
	    {{0, 255, 0, 255}, {85, 255, 255, 255}},
	    {{0, 0, 255, 255}, {170, 255, 255, 255}},
	    {{255, 255, 0, 255}, {43, 255, 255, 255}},
	    {{255, 0, 255, 255}, {213, 255, 255, 255}},
	    // Ties prefer red, then green.
	    {{200, 200, 100, 255}, {43, 128, 200, 255}},
	    // A hue just below a full turn.
	    {{255, 0, 1, 255}, {255, 255, 255, 255}},
	    {{100, 50, 50, 255}, {0, 128, 100, 255}},
	};
	for (const auto& c : cases) {
		const hsv_color hsv = VD_ColorOps::Rgb2Hsv(c.in);
		EXPECT_EQ(hsv.h, c.out.h) << int(c.in.r) << "," << int(c.in.g) << "," << int(c.in.b);
		EXPECT_EQ(hsv.s, c.out.s) << int(c.in.r) << "," << int(c.in.g) << "," << int(c.in.b);
		EXPECT_EQ(hsv.v, c.out.v) << int(c.in.r) << "," << int(c.in.g) << "," << int(c.in.b);
		EXPECT_EQ(hsv.a, c.out.a);
	}
}

TEST(ColorOps, Hsv2RgbTable)
{
	ExpectRgb(VD_ColorOps::Hsv2Rgb({0, 255, 255, 255}), 255, 0, 0, 255);
	ExpectRgb(VD_ColorOps::Hsv2Rgb({255, 255, 255, 9}), 255, 0, 0, 9);
	ExpectRgb(VD_ColorOps::Hsv2Rgb({85, 255, 255, 255}), 0, 255, 0, 255);
	ExpectRgb(VD_ColorOps::Hsv2Rgb({170, 255, 255, 255}), 0, 0, 255, 255);
	ExpectRgb(VD_ColorOps::Hsv2Rgb({123, 0, 77, 1}), 77, 77, 77, 1);
	// Half saturation at half value in sector 1: p = 63.75, q = 95.497.
	ExpectRgb(VD_ColorOps::Hsv2Rgb({64, 128, 128, 255}), 95, 128, 64, 255);
}

TEST(ColorOps, HsvRoundTripsStayClose)
{
	for (int r = 0; r < 256; r += 15) {
		for (int g = 0; g < 256; g += 15) {
			for (int b = 0; b < 256; b += 15) {
				const rgb_color in {uint8_t(r), uint8_t(g), uint8_t(b), 200};
				const rgb_color out = VD_ColorOps::Hsv2Rgb(VD_ColorOps::Rgb2Hsv(in));
				// One hue step is 1.4 degrees: at most 255 * 6 / 256 / 2 away per channel.
				ASSERT_LE(std::abs(out.r - r), 3) << r << "," << g << "," << b;
				ASSERT_LE(std::abs(out.g - g), 3) << r << "," << g << "," << b;
				ASSERT_LE(std::abs(out.b - b), 3) << r << "," << g << "," << b;
				ASSERT_EQ(out.a, 200);
			}
		}
	}
	// Greys and the primaries come back exactly (the secondaries lie half-way between two hue
	// steps).
	for (int v = 0; v < 256; v++) {
		const rgb_color grey {uint8_t(v), uint8_t(v), uint8_t(v), 255};
		EXPECT_TRUE(SameColor(VD_ColorOps::Hsv2Rgb(VD_ColorOps::Rgb2Hsv(grey)), grey)) << v;
	}
	for (rgb_color c : {VD_ColorOps::Red, VD_ColorOps::Green, VD_ColorOps::Blue, VD_ColorOps::White,
	         VD_ColorOps::Black})
		EXPECT_TRUE(SameColor(VD_ColorOps::Hsv2Rgb(VD_ColorOps::Rgb2Hsv(c)), c));
}

TEST(ColorOps, HueChromaLuma)
{
	uint8_t hue, chroma, luma;
	Rgb2Hcy(255, 255, 255, hue, chroma, luma);
	EXPECT_EQ(hue, 0);
	EXPECT_EQ(chroma, 0);
	EXPECT_EQ(luma, 255);
	Rgb2Hcy(255, 0, 0, hue, chroma, luma);
	EXPECT_EQ(hue, 0);
	EXPECT_EQ(chroma, 255);
	EXPECT_EQ(luma, 77);
	Rgb2Hcy(0, 255, 0, hue, chroma, luma);
	EXPECT_EQ(hue, 85);
	EXPECT_EQ(luma, 150);
	Rgb2Hcy(0, 0, 255, hue, chroma, luma);
	EXPECT_EQ(hue, 170);
	EXPECT_EQ(luma, 28);
	// Red the maximum with blue above green: the hue wraps below a full turn.
	Rgb2Hcy(255, 0, 102, hue, chroma, luma);
	EXPECT_EQ(hue, 238);
	EXPECT_EQ(chroma, 255);

	uint8_t r, g, b;
	Hcy2Rgb(200, 0, 99, r, g, b);
	EXPECT_EQ(r, 99);
	EXPECT_EQ(g, 99);
	EXPECT_EQ(b, 99);
	// Sector 0 at chroma 100: m = luma - 0.3 chroma = 30 on every channel, red 30 + 100.
	Hcy2Rgb(0, 100, 60, r, g, b);
	EXPECT_EQ(r, 130);
	EXPECT_EQ(g, 30);
	EXPECT_EQ(b, 30);
}

TEST(ColorOps, HueChromaLumaRoundTripsStayClose)
{
	for (int r = 0; r < 256; r += 17) {
		for (int g = 0; g < 256; g += 17) {
			for (int b = 0; b < 256; b += 17) {
				uint8_t hue, chroma, luma, r2, g2, b2;
				Rgb2Hcy(uint8_t(r), uint8_t(g), uint8_t(b), hue, chroma, luma);
				Hcy2Rgb(hue, chroma, luma, r2, g2, b2);
				ASSERT_LE(std::abs(r2 - r), 4) << r << "," << g << "," << b;
				ASSERT_LE(std::abs(g2 - g), 4) << r << "," << g << "," << b;
				ASSERT_LE(std::abs(b2 - b), 4) << r << "," << g << "," << b;
			}
		}
	}
}

TEST(ColorOps, BlendColors)
{
	const rgb_color black {0, 0, 0, 10};
	ExpectRgb(VD_ColorOps::BlendColors(0.5f, black, VD_ColorOps::White), 128, 128, 128, 10);
	ExpectRgb(VD_ColorOps::BlendColors(0.0f, {1, 2, 3, 4}, {200, 100, 50, 255}), 1, 2, 3, 4);
	ExpectRgb(VD_ColorOps::BlendColors(1.0f, {1, 2, 3, 4}, {200, 100, 50, 255}), 200, 100, 50, 4);
	ExpectRgb(
	    VD_ColorOps::BlendColors(0.25f, {0, 100, 200, 255}, {100, 0, 0, 0}), 25, 75, 150, 255);
	// Outside 0 to 1 the channels are clamped.
	ExpectRgb(VD_ColorOps::BlendColors(2.0f, {0, 100, 200, 255}, {255, 0, 0, 0}), 255, 0, 0, 255);
}

TEST(ColorOps, ConstantsAndPacking)
{
	ExpectRgb(VD_ColorOps::Clear, 0, 0, 0, 0);
	ExpectRgb(VD_ColorOps::Magenta, 255, 0, 255, 255);
	ExpectRgb(VD_ColorOps::Yellow, 255, 255, 0, 255);
	ExpectRgb(RgbColor(1, 2, 3), 1, 2, 3, 255);
	const hsv_color hsv = HsvColor(4, 5, 6, 7);
	EXPECT_EQ(hsv.h, 4);
	EXPECT_EQ(hsv.a, 7);
	ExpectRgb(InvertColor(0, 100, 255, 9), 255, 155, 0, 9);
	EXPECT_TRUE(SameColor({1, 2, 3, 4}, {1, 2, 3, 4}));
	EXPECT_FALSE(SameColor({1, 2, 3, 4}, {1, 2, 3, 5}));

	EXPECT_EQ(ColorToPixel({0x11, 0x22, 0x33, 0x44}), 0x44112233u);
	EXPECT_EQ(SwapRedBlue(0x44332211u), 0x44112233u);
	EXPECT_EQ(SwapRedBlue(SwapRedBlue(0x12345678u)), 0x12345678u);
	EXPECT_EQ(ColorTo565({255, 255, 255, 0}), 0xFFFF);
	EXPECT_EQ(ColorTo565({255, 0, 0, 0}), 0xF800);
	EXPECT_EQ(ColorTo565({0, 255, 0, 0}), 0x07E0);
	EXPECT_EQ(ColorTo565({0, 0, 255, 0}), 0x001F);
	EXPECT_EQ(ColorTo555({255, 255, 255, 255}), 0x7FFF);
	EXPECT_EQ(ColorTo555({0, 255, 0, 255}), 0x03E0);
	EXPECT_EQ(PaletteIndex({255, 0, 0, 255}), 42);
	EXPECT_EQ(PaletteIndex({128, 128, 128, 0}), 16);
}
