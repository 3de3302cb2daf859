#include "vd_base/drawing/vd_pixelbuffer.h"

#include <cstring>

#include <gtest/gtest.h>

#include "vd_base/drawing/drawing_test_util.h"
#include "vd_base/drawing/vd_palette.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_rect.h"

namespace {

TEST(Fill, EveryDepth)
{
	VD_BaseImage image8, image15, image16, image24;
	ASSERT_EQ(image8.Allocate(3, 2, 8), 0);
	ASSERT_EQ(image15.Allocate(3, 2, 15), 0);
	ASSERT_EQ(image16.Allocate(3, 2, 16), 0);
	ASSERT_EQ(image24.Allocate(3, 2, 24), 0);
	const rgb_color white {255, 255, 255, 255};
	image15.Fill(white);
	image16.Fill(white);
	EXPECT_EQ(Pixel16(image15, 2, 1), 0x7FFF);
	EXPECT_EQ(Pixel16(image16, 2, 1), 0xFFFF);
	const rgb_color mixed {200, 100, 50, 7};
	image15.Fill(mixed);
	image16.Fill(mixed);
	EXPECT_EQ(Pixel16(image15, 1, 1), (25 << 10) | (12 << 5) | 6);
	EXPECT_EQ(Pixel16(image16, 1, 1), (25 << 11) | (25 << 5) | 6);
	image16.Fill(rgb_color {0, 0, 0, 255});
	EXPECT_EQ(Pixel16(image16, 2, 1), 0);

	image24.Fill(mixed);
	EXPECT_EQ(image24.PixelAddress(2, 1)[0], 50);
	EXPECT_EQ(image24.PixelAddress(2, 1)[1], 100);
	EXPECT_EQ(image24.PixelAddress(2, 1)[2], 200);
	// The row padding is not written.
	EXPECT_EQ(image24.RowAddress(0)[9], 0);

	image8.Fill(rgb_color {255, 0, 0, 255});
	EXPECT_EQ(image8.PixelAddress(2, 1)[0], GetDefaultPalette()->IndexOf(255, 0, 0));
	EXPECT_EQ(image8.PixelAddress(2, 1)[0], 42);
}

TEST(Fill, ThirtyTwoBitsClearsOnlyForAllZero)
{
	auto image = MakeImage32(3, 3, 0x12345678u);
	image->Fill(rgb_color {10, 20, 30, 0});
	EXPECT_EQ(Pixel32(*image, 2, 2), 0x000A141Eu);
	image->Fill(rgb_color {0, 0, 0, 0});
	EXPECT_EQ(Pixel32(*image, 2, 2), 0u);
	image->Fill(rgb_color {0, 0, 0, 255});
	EXPECT_EQ(Pixel32(*image, 1, 2), 0xFF000000u);
}

TEST(FillRect, ClipsToTheBuffer)
{
	auto image = MakeImage32(4, 4);
	image->Buffer()->FillRect(VD_Rect(2, -3, 9, 1), rgb_color {1, 2, 3, 4});
	for (int32_t y = 0; y < 4; y++) {
		for (int32_t x = 0; x < 4; x++) {
			const bool inside = x >= 2 && y <= 1;
			EXPECT_EQ(Pixel32(*image, x, y), inside ? 0x04010203u : 0u) << x << "," << y;
		}
	}
	image->Buffer()->FillRect(VD_Rect(5, 0, 9, 3), rgb_color {9, 9, 9, 9});
	EXPECT_EQ(Pixel32(*image, 3, 3), 0u);
	// Reversed edges are put in order.
	image->Buffer()->FillRect(VD_Rect(1, 3, 0, 2), rgb_color {9, 9, 9, 9});
	EXPECT_EQ(Pixel32(*image, 0, 2), 0x09090909u);
	EXPECT_EQ(Pixel32(*image, 1, 3), 0x09090909u);
	EXPECT_EQ(Pixel32(*image, 2, 3), 0u);
}

TEST(Blit, ClipsAndCopies)
{
	auto source = MakeImage32(10, 2);
	for (int32_t y = 0; y < 2; y++) {
		for (int32_t x = 0; x < 10; x++)
			Pixel32(*source, x, y) = uint32_t(y * 100 + x);
	}
	auto dest = MakeImage32(6, 3, 0xEEEEEEEEu);
	source->Buffer()->Blit(*dest->Buffer(), -5, 1);
	for (int32_t x = 0; x < 6; x++) {
		EXPECT_EQ(Pixel32(*dest, x, 0), 0xEEEEEEEEu);
		EXPECT_EQ(Pixel32(*dest, x, 1), x < 5 ? uint32_t(x + 5) : 0xEEEEEEEEu);
		EXPECT_EQ(Pixel32(*dest, x, 2), x < 5 ? uint32_t(x + 105) : 0xEEEEEEEEu);
	}
	auto untouched = MakeImage32(6, 3, 7u);
	source->Buffer()->Blit(*untouched->Buffer(), 6, 0);
	source->Buffer()->Blit(*untouched->Buffer(), -10, 0);
	source->Buffer()->Blit(*untouched->Buffer(), 0, -2);
	source->Buffer()->Blit(*untouched->Buffer(), 0, 3);
	for (int32_t y = 0; y < 3; y++) {
		for (int32_t x = 0; x < 6; x++)
			EXPECT_EQ(Pixel32(*untouched, x, y), 7u);
	}
}

TEST(Blit, DifferentPixelSizesAreRefused)
{
	auto source = MakeImage32(4, 4, 0xFFFFFFFFu);
	VD_BaseImage small;
	ASSERT_EQ(small.Allocate(4, 4, 8), 0);
	source->Buffer()->Blit(*small.Buffer(), 0, 0);
	EXPECT_EQ(small.PixelAddress(3, 3)[0], 0);
}

TEST(Blit, TwentyFourAndSixteenBits)
{
	for (int32_t depth : {16, 24}) {
		VD_BaseImage source, dest;
		ASSERT_EQ(source.Allocate(2, 1, depth), 0);
		ASSERT_EQ(dest.Allocate(3, 1, depth), 0);
		for (int32_t i = 0; i < 2 * source.BytesPerPixel(); i++)
			source.Pixels()[i] = uint8_t(i + 1);
		source.Buffer()->Blit(*dest.Buffer(), 1, 0);
		EXPECT_EQ(std::memcmp(
		              dest.PixelAddress(1, 0), source.Pixels(), size_t(2 * source.BytesPerPixel())),
		    0);
		EXPECT_EQ(dest.Pixels()[0], 0);
	}
}

TEST(BlitScaled, SameSizeIsABlit)
{
	auto source = MakeImage32(3, 2);
	for (int32_t i = 0; i < 6; i++)
		Pixel32(*source, i % 3, i / 3) = uint32_t(0x80000000u + i);
	auto viaBlit = MakeImage32(5, 5, 1u);
	auto viaScaled = MakeImage32(5, 5, 1u);
	source->Buffer()->Blit(*viaBlit->Buffer(), 3, -1);
	source->Buffer()->BlitScaled(*viaScaled->Buffer(), 3, -1, 3, 2, true);
	for (int32_t y = 0; y < 5; y++) {
		for (int32_t x = 0; x < 5; x++)
			EXPECT_EQ(Pixel32(*viaScaled, x, y), Pixel32(*viaBlit, x, y));
	}
}

TEST(BlitScaled, OnePixelFillsTheTarget)
{
	for (bool smooth : {false, true}) {
		auto source = OnePixel(0x80123456u);
		auto dest = MakeImage32(4, 4);
		source->Buffer()->BlitScaled(*dest->Buffer(), 0, 0, 4, 4, smooth);
		for (int32_t y = 0; y < 4; y++) {
			for (int32_t x = 0; x < 4; x++)
				EXPECT_EQ(Pixel32(*dest, x, y), 0x80123456u) << smooth;
		}
	}
}

TEST(BlitScaled, NearestNeighbourWithClipping)
{
	auto source = MakeImage32(4, 1);
	for (int32_t x = 0; x < 4; x++)
		Pixel32(*source, x, 0) = uint32_t(x + 1);
	auto dest = MakeImage32(6, 2);
	// Doubling: target columns -2..5, so columns 0..5 show source columns 1, 1, 2, 2, 3, 3.
	source->Buffer()->BlitScaled(*dest->Buffer(), -2, 0, 8, 2, false);
	const uint32_t expected[] = {2, 2, 3, 3, 4, 4};
	for (int32_t x = 0; x < 6; x++) {
		EXPECT_EQ(Pixel32(*dest, x, 0), expected[x]);
		EXPECT_EQ(Pixel32(*dest, x, 1), expected[x]);
	}
	// Halving picks every other pixel.
	auto half = MakeImage32(2, 1);
	source->Buffer()->BlitScaled(*half->Buffer(), 0, 0, 2, 1, false);
	EXPECT_EQ(Pixel32(*half, 0, 0), 1u);
	EXPECT_EQ(Pixel32(*half, 1, 0), 3u);
}

TEST(BlitScaled, SmoothInterpolatesAcrossAndDown)
{
	auto across = MakeImage32(2, 1, 0xFF000000u);
	Pixel32(*across, 1, 0) = 0xFFFFFFFFu;
	auto wide = MakeImage32(4, 1);
	across->Buffer()->BlitScaled(*wide->Buffer(), 0, 0, 4, 1, true);
	const uint32_t levels[] = {0, 64, 128, 192};
	for (int32_t x = 0; x < 4; x++)
		EXPECT_EQ(Pixel32(*wide, x, 0), 0xFF000000u | levels[x] * 0x010101u) << x;

	auto down = MakeImage32(1, 2, 0xFF000000u);
	Pixel32(*down, 0, 1) = 0xFFFFFFFFu;
	auto tall = MakeImage32(1, 4);
	down->Buffer()->BlitScaled(*tall->Buffer(), 0, 0, 1, 4, true);
	// Rows 0 and 2 start source rows 0 and 1; row 1 blends them half and half; row 3 has no
	// computed row below and repeats row 2.
	EXPECT_EQ(Pixel32(*tall, 0, 0), 0xFF000000u);
	EXPECT_EQ(Pixel32(*tall, 0, 1), 0xFF808080u);
	EXPECT_EQ(Pixel32(*tall, 0, 2), 0xFFFFFFFFu);
	EXPECT_EQ(Pixel32(*tall, 0, 3), 0xFFFFFFFFu);
}

TEST(BlitScaled, TransparentNeighboursDoNotDarken)
{
	auto source = MakeImage32(2, 1, 0xFFFF0000u);
	Pixel32(*source, 1, 0) = 0x00000000u;
	auto dest = MakeImage32(4, 1);
	source->Buffer()->BlitScaled(*dest->Buffer(), 0, 0, 4, 1, true);
	for (int32_t x = 0; x < 4; x++)
		EXPECT_EQ(Pixel32(*dest, x, 0), 0xFFFF0000u) << x;
	// Two visible neighbours mix all four channels.
	Pixel32(*source, 1, 0) = 0x010000FFu;
	source->Buffer()->BlitScaled(*dest->Buffer(), 0, 0, 4, 1, true);
	EXPECT_EQ(Pixel32(*dest, 2, 0), 0x807F0080u);
}

TEST(TileFill, RepeatsFromTheTopLeft)
{
	auto tile = MakeImage32(2, 3);
	for (int32_t i = 0; i < 6; i++)
		Pixel32(*tile, i % 2, i / 2) = uint32_t(i);
	auto dest = MakeImage32(5, 7, 99u);
	tile->Buffer()->TileFill(*dest->Buffer());
	for (int32_t y = 0; y < 7; y++) {
		for (int32_t x = 0; x < 5; x++)
			EXPECT_EQ(Pixel32(*dest, x, y), uint32_t((y % 3) * 2 + x % 2));
	}
}

TEST(Flip, VerticalAndHorizontal)
{
	auto image = MakeImage32(3, 3);
	for (int32_t i = 0; i < 9; i++)
		Pixel32(*image, i % 3, i / 3) = uint32_t(i);
	image->Buffer()->FlipVertical();
	EXPECT_EQ(Pixel32(*image, 0, 0), 6u);
	EXPECT_EQ(Pixel32(*image, 2, 1), 5u);
	EXPECT_EQ(Pixel32(*image, 1, 2), 1u);
	image->Buffer()->FlipHorizontal();
	EXPECT_EQ(Pixel32(*image, 0, 0), 8u);
	EXPECT_EQ(Pixel32(*image, 1, 1), 4u);
	EXPECT_EQ(Pixel32(*image, 2, 2), 0u);
}

TEST(Rotate, QuarterTurns)
{
	// 3 x 2:  0 1 2
	//         3 4 5
	auto source = MakeImage32(3, 2);
	for (int32_t i = 0; i < 6; i++)
		Pixel32(*source, i % 3, i / 3) = uint32_t(i);
	auto clockwise = MakeImage32(2, 3);
	source->Buffer()->RotateClockwise(*clockwise->Buffer());
	const uint32_t expectedClockwise[3][2] = {{3, 0}, {4, 1}, {5, 2}};
	auto counter = MakeImage32(2, 3);
	source->Buffer()->RotateCounterClockwise(*counter->Buffer());
	const uint32_t expectedCounter[3][2] = {{2, 5}, {1, 4}, {0, 3}};
	for (int32_t y = 0; y < 3; y++) {
		for (int32_t x = 0; x < 2; x++) {
			EXPECT_EQ(Pixel32(*clockwise, x, y), expectedClockwise[y][x]) << x << "," << y;
			EXPECT_EQ(Pixel32(*counter, x, y), expectedCounter[y][x]) << x << "," << y;
		}
	}
	// A destination too small is left alone.
	auto small = MakeImage32(2, 2, 9u);
	source->Buffer()->RotateClockwise(*small->Buffer());
	EXPECT_EQ(Pixel32(*small, 0, 0), 9u);
}

} // namespace
