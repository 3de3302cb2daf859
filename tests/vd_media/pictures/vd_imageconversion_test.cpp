#include "vd_media/pictures/vd_imageconversion.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include "vd_media/media/media_temp_dir.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_palette.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_media/pictures/vd_imageconversion_p.h"

namespace {

TEST(QuantizeToPaletteTest, OneColourFillsEveryEntry)
{
	VD_BaseImage image;
	MakeSolid(image, 16, 8, 0xFF336699);
	VD_Palette palette;
	QuantizeToPalette(*image.Buffer(), palette);
	ASSERT_EQ(palette.Count(), 256);
	EXPECT_EQ(palette.ColorAt(0) & 0xFFFFFF, 0x336699u);
}

TEST(QuantizeToPaletteTest, MostUsedColourComesFirst)
{
	VD_BaseImage image;
	MakeSolid(image, 10, 10, 0xFF0000FF);
	// 60 red, 30 blue, 10 lime.
	for (int32_t y = 0; y < 6; y++)
		for (int32_t x = 0; x < 10; x++)
			SetPixel(image, x, y, 0xFFFF0000);
	for (int32_t x = 0; x < 10; x++)
		SetPixel(image, x, 9, 0xFF00FF00);
	VD_Palette palette;
	QuantizeToPalette(*image.Buffer(), palette);
	ASSERT_EQ(palette.Count(), 256);
	EXPECT_EQ(palette.ColorAt(0) & 0xFFFFFF, 0xFF0000u);
	EXPECT_EQ(palette.ColorAt(1) & 0xFFFFFF, 0x0000FFu);
	EXPECT_EQ(palette.ColorAt(2) & 0xFFFFFF, 0x00FF00u);
}

TEST(QuantizeToPaletteTest, WhatCannotBeQuantisedLeavesThePalette)
{
	VD_Palette palette;
	const rgb_color colors[2] = {{1, 2, 3, 255}, {4, 5, 6, 255}};
	ASSERT_EQ(palette.SetColors(2, colors), 0);
	VD_BaseImage indexed;
	ASSERT_EQ(indexed.Allocate(4, 4, 8), 0);
	QuantizeToPalette(*indexed.Buffer(), palette);
	VD_PixelBuffer empty;
	QuantizeToPalette(empty, palette);
	EXPECT_EQ(palette.Count(), 2);
}

TEST(ImageConversionTest, BitmapsRunBottomUp)
{
	VD_BaseImage image;
	MakeSolid(image, 3, 2, 0x80102030);
	SetPixel(image, 1, 0, 0xFFA0B0C0);
	FIBITMAP* rgb = ToRgbBitmap(*image.Buffer());
	ASSERT_NE(rgb, nullptr);
	EXPECT_EQ(FreeImage_GetBPP(rgb), 24u);
	// Row 0 of the buffer is FreeImage's top scan line, the last one.
	const BYTE* top = FreeImage_GetScanLine(rgb, 1);
	EXPECT_EQ(top[3], 0xC0);
	EXPECT_EQ(top[4], 0xB0);
	EXPECT_EQ(top[5], 0xA0);
	EXPECT_EQ(FreeImage_GetScanLine(rgb, 0)[3], 0x30);
	FreeImage_Unload(rgb);

	VD_Palette palette;
	const rgb_color colors[2] = {{0x10, 0x20, 0x30, 255}, {0xA0, 0xB0, 0xC0, 255}};
	ASSERT_EQ(palette.SetColors(2, colors), 0);
	FIBITMAP* indexed = ToIndexedBitmap(*image.Buffer(), palette, false);
	ASSERT_NE(indexed, nullptr);
	EXPECT_EQ(FreeImage_GetBPP(indexed), 8u);
	EXPECT_EQ(FreeImage_GetScanLine(indexed, 1)[1], 1);
	EXPECT_EQ(FreeImage_GetScanLine(indexed, 1)[0], 0);
	EXPECT_EQ(FreeImage_GetScanLine(indexed, 0)[1], 0);
	FreeImage_Unload(indexed);

	VD_BaseImage sixteen;
	ASSERT_EQ(sixteen.Allocate(3, 2, 16), 0);
	EXPECT_EQ(ToRgbBitmap(*sixteen.Buffer()), nullptr);
	EXPECT_EQ(ToIndexedBitmap(*sixteen.Buffer(), palette, false), nullptr);
}

} // namespace
