#include "vd_widgets/color/vd_colorpickermodel.h"

#include <vector>

#include <gtest/gtest.h>

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_colorops.h"
#include "vd_base/foundation/vd_rect.h"

namespace {

constexpr rgb_color kHalfAlpha {9, 9, 9, 128};

uint32_t PixelOf(VD_BaseImage& image, int32_t x, int32_t y)
{
	return *reinterpret_cast<const uint32_t*>(image.PixelAddress(x, y));
}

TEST(ColorPickerModelTest, HexTextIsReadFromTheRightInPairs)
{
	struct Case {
		const char* text;
		uint8_t r, g, b;
	} const cases[] = {
	    {"1A2B3C", 0x1A, 0x2B, 0x3C},
	    {"ff0000", 255, 0, 0},
	    {"FF0000", 255, 0, 0},
	    {"ABC", 0, 0x0A, 0xBC},
	    {"F", 0, 0, 15},
	    {"", 0, 0, 0},
	    {"#1A2B3C", 0x1A, 0x2B, 0x3C},
	    {"#ABC", 0, 0, 0xBC},
	    {"12345678", 0x34, 0x56, 0x78},
	    {"zz00ff", 0, 0, 255},
	    {"1z2z3z", 1, 2, 3},
	    {"GG", 0, 0, 0},
	    {"00G0", 0, 0, 0},
	    {"ABCD", 0, 0xAB, 0xCD},
	};
	for (const Case& c : cases) {
		const rgb_color color = VD_ColorPickerModel::ParseHex(c.text, kHalfAlpha);
		EXPECT_EQ(color.r, c.r) << c.text;
		EXPECT_EQ(color.g, c.g) << c.text;
		EXPECT_EQ(color.b, c.b) << c.text;
		EXPECT_EQ(color.a, 128) << c.text;
	}
	EXPECT_EQ(VD_ColorPickerModel::ParseHex(nullptr, kHalfAlpha).r, 0);
}

TEST(ColorPickerModelTest, HexTextIsSixUpperCaseDigits)
{
	EXPECT_STREQ(VD_ColorPickerModel::FormatHex({0x1a, 0x2b, 0x3c, 7}).Buffer(), "1A2B3C");
	EXPECT_STREQ(VD_ColorPickerModel::FormatHex({0, 0, 0, 255}).Buffer(), "000000");
	for (const rgb_color color : {rgb_color {1, 2, 3, 4}, rgb_color {250, 128, 7, 255}}) {
		const rgb_color back
		    = VD_ColorPickerModel::ParseHex(VD_ColorPickerModel::FormatHex(color).Buffer(), color);
		EXPECT_TRUE(SameColor(back, color));
	}
}

TEST(ColorPickerModelTest, PointsInTheSquareAndBars)
{
	const VD_Rect square(14, 14, 263, 263);
	struct SquareCase {
		VD_Point point;
		uint8_t s, v;
	} const squares[] = {
	    {{14, 263}, 0, 0},
	    {{263, 14}, 255, 255},
	    {{0, 300}, 0, 0},
	    {{400, -5}, 255, 255},
	    {{138, 138}, 127, 128},
	};
	for (const SquareCase& c : squares) {
		uint8_t s = 1;
		uint8_t v = 1;
		VD_ColorPickerModel::SaturationValueAt(c.point, square, s, v);
		EXPECT_EQ(s, c.s) << c.point.x << "," << c.point.y;
		EXPECT_EQ(v, c.v) << c.point.x << "," << c.point.y;
	}

	const VD_Rect bar(277, 14, 296, 263);
	struct BarCase {
		int32_t y;
		uint8_t hue;
		uint8_t alpha;
	} const bars[] = {{14, 254, 255}, {263, 0, 0}, {0, 254, 255}, {400, 0, 0}, {139, 126, 127}};
	for (const BarCase& c : bars) {
		EXPECT_EQ(VD_ColorPickerModel::HueAt({280, c.y}, bar), c.hue) << c.y;
		EXPECT_EQ(VD_ColorPickerModel::AlphaAt({280, c.y}, bar), c.alpha) << c.y;
	}

	const VD_Point marker = VD_ColorPickerModel::SaturationValueMarker(square, 255, 0);
	EXPECT_EQ(marker.x, 263);
	EXPECT_EQ(marker.y, 263);
	EXPECT_EQ(VD_ColorPickerModel::HueMarkerY(bar, 0), 262);
	EXPECT_EQ(VD_ColorPickerModel::HueMarkerY(bar, 255), 13);
	EXPECT_EQ(VD_ColorPickerModel::AlphaMarkerY(bar, 255), 14);
	EXPECT_EQ(VD_ColorPickerModel::AlphaMarkerY(bar, 0), 263);
}

TEST(ColorPickerModelTest, TheSquareRunsFromWhiteAndBlackToTheHue)
{
	VD_BaseImage image;
	ASSERT_EQ(image.Allocate(50, 40, 32), 0);
	VD_ColorPickerModel::FillSaturationValueSquare(*image.Buffer(), 0);
	EXPECT_EQ(PixelOf(image, 0, 0), 0xFFFFFFFFu);
	EXPECT_EQ(PixelOf(image, 49, 0), 0xFFFF0000u);
	EXPECT_EQ(PixelOf(image, 0, 39), 0xFF000000u);
	EXPECT_EQ(PixelOf(image, 49, 39), 0xFF000000u);
	// A one-pixel square does not divide by zero.
	VD_BaseImage dot;
	ASSERT_EQ(dot.Allocate(1, 1, 32), 0);
	VD_ColorPickerModel::FillSaturationValueSquare(*dot.Buffer(), 85);
	EXPECT_EQ(PixelOf(dot, 0, 0), 0xFFFFFFFFu);
}

TEST(ColorPickerModelTest, TheHueBarRunsDownFromHue255)
{
	VD_BaseImage image;
	ASSERT_EQ(image.Allocate(4, 256, 32), 0);
	VD_ColorPickerModel::FillHueBar(*image.Buffer());
	const uint32_t top = ColorToPixel(VD_ColorOps::Hsv2Rgb({255, 255, 255, 255}));
	EXPECT_EQ(PixelOf(image, 0, 0), top);
	EXPECT_EQ(PixelOf(image, 3, 255), 0xFFFF0000u);
	const uint32_t middle = ColorToPixel(VD_ColorOps::Hsv2Rgb({170, 255, 255, 255}));
	EXPECT_EQ(PixelOf(image, 2, 85), middle);
}

TEST(ColorPickerModelTest, TheAlphaBarIsAFixedTwoTintChecker)
{
	VD_BaseImage image;
	ASSERT_EQ(image.Allocate(20, 101, 32), 0);
	VD_ColorPickerModel::FillAlphaBar(*image.Buffer());
	// At the top t = 1: both tints are white.
	EXPECT_EQ(PixelOf(image, 0, 0), 0xFFFFFFFFu);
	EXPECT_EQ(PixelOf(image, 8, 0), 0xFFFFFFFFu);
	// At the bottom t = 0: A 154, B 179, C 205; row 100 is in an even square row.
	EXPECT_EQ(PixelOf(image, 0, 100), ColorToPixel({179, 205, 154, 255}));
	EXPECT_EQ(PixelOf(image, 8, 100), ColorToPixel({154, 179, 205, 255}));
	// Row 92 and column 8 both have bit 3 set; t = 0.08 gives A 162, B 185, C 209.
	EXPECT_EQ(PixelOf(image, 8, 92), ColorToPixel({185, 209, 162, 255}));
	EXPECT_EQ(PixelOf(image, 0, 92), ColorToPixel({162, 185, 209, 255}));
}

TEST(ColorPickerModelTest, ThePreviewShowsTheNewColourAboveTheOld)
{
	VD_BaseImage image;
	ASSERT_EQ(image.Allocate(16, 16, 32), 0);
	VD_ColorPickerModel::FillPreview(*image.Buffer(), {255, 0, 0, 255}, {0, 0, 0, 0});
	EXPECT_EQ(PixelOf(image, 3, 3), 0xFFFF0000u);
	EXPECT_EQ(PixelOf(image, 3, 7), 0xFFFF0000u);
	// A clear initial colour leaves the checkerboard: white where the square bits agree.
	EXPECT_EQ(PixelOf(image, 3, 8), 0xFF808080u);
	EXPECT_EQ(PixelOf(image, 8, 8), 0xFFFFFFFFu);
}

TEST(ColorPickerModelTest, HsvKeepsAlpha)
{
	const hsv_color hsv = VD_ColorPickerModel::ToHsv({255, 0, 0, 77});
	EXPECT_EQ(hsv.s, 255);
	EXPECT_EQ(hsv.v, 255);
	EXPECT_EQ(hsv.a, 77);
	EXPECT_EQ(VD_ColorPickerModel::ToRgb(hsv).a, 77);
	EXPECT_EQ(VD_ColorPickerModel::ToRgb(hsv).r, 255);
}

} // namespace
