#include "vd_guibase/shell/vd_platformimage.h"

#include <cstring>

#include <gtest/gtest.h>

#include "vd_base/drawing/vd_palette.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_rect.h"

namespace {

uint32_t Read32(const uint8_t* block, size_t offset)
{
	return uint32_t(block[offset]) | uint32_t(block[offset + 1]) << 8
	    | uint32_t(block[offset + 2]) << 16 | uint32_t(block[offset + 3]) << 24;
}

uint16_t Read16(const uint8_t* block, size_t offset)
{
	return uint16_t(block[offset] | block[offset + 1] << 8);
}

TEST(PlatformImageTest, FiveByThreeIsBottomUpWithRowsOfFourPixels)
{
	VD_PlatformImage image;
	ASSERT_EQ(image.Allocate(5, 3, 32), 0);
	const VD_PlatformImage::BitmapDescription& bitmap = image.Bitmap();
	EXPECT_EQ(bitmap.width, 5);
	EXPECT_EQ(bitmap.height, 3);
	EXPECT_EQ(bitmap.widthBytes, 32);
	EXPECT_EQ(bitmap.bitsPixel, 32);
	EXPECT_EQ(bitmap.planes, 1);

	const uint8_t* header = image.Header();
	ASSERT_NE(header, nullptr);
	EXPECT_EQ(image.HeaderBlockSize(), 124);
	EXPECT_EQ(Read32(header, 0), 124u);
	EXPECT_EQ(Read32(header, 4), 8u);
	EXPECT_EQ(Read32(header, 8), 3u);
	EXPECT_EQ(Read16(header, 12), 1);
	EXPECT_EQ(Read16(header, 14), 32);
	EXPECT_EQ(Read32(header, 16), 0u);
	EXPECT_EQ(Read32(header, 20), 8u * 4u * 3u);
	EXPECT_EQ(Read32(header, 52), 0u);
	EXPECT_EQ(Read32(header, 56), VD_PlatformImage::kWindowsColorSpace);
	EXPECT_EQ(Read32(header, 108), 2u);

	EXPECT_EQ(image.Width(), 5);
	EXPECT_EQ(image.Height(), 3);
	EXPECT_EQ(image.Depth(), 32);
	EXPECT_EQ(image.Buffer()->rowBytes, -32);
	// The top row of the picture is the last row in memory.
	EXPECT_EQ(image.Pixels(), bitmap.bits + 2 * 32);
	EXPECT_EQ(image.RowAddress(2), bitmap.bits);
}

TEST(PlatformImageTest, SameSizeKeepsPixelsAndAnotherDepthReallocates)
{
	VD_PlatformImage image;
	ASSERT_EQ(image.Allocate(4, 4, 32), 0);
	image.PixelAddress(1, 1)[0] = 77;
	const uint8_t* bits = image.Bitmap().bits;
	EXPECT_EQ(image.Allocate(4, 4, 32), 0);
	EXPECT_EQ(image.Bitmap().bits, bits);
	EXPECT_EQ(image.PixelAddress(1, 1)[0], 77);

	ASSERT_EQ(image.Allocate(4, 4, 24), 0);
	EXPECT_EQ(image.Depth(), 24);
	EXPECT_EQ(image.Bitmap().widthBytes, 12);
	EXPECT_EQ(image.PixelAddress(1, 1)[0], 0);
}

TEST(PlatformImageTest, BadSizeOrDepthFreesAnEarlierAllocation)
{
	struct Case {
		int32_t width;
		int32_t height;
		int32_t depth;
	};
	for (Case c : {Case {0, 5, 32}, Case {5, 0, 32}, Case {-1, 5, 32}, Case {5, 5, 12}}) {
		VD_PlatformImage image;
		ASSERT_EQ(image.Allocate(6, 6, 32), 0);
		EXPECT_EQ(image.Allocate(c.width, c.height, c.depth), -3)
		    << c.width << "x" << c.height << "@" << c.depth;
		EXPECT_FALSE(image.HasBitmap());
		EXPECT_FALSE(image.HasPixels());
		EXPECT_EQ(image.Header(), nullptr);
	}
}

TEST(PlatformImageTest, SixteenBitDepthsAreBitFieldBitmaps)
{
	struct Case {
		int32_t depth;
		uint32_t red;
		uint32_t green;
		uint32_t blue;
	};
	for (Case c : {Case {15, 0x7C00, 0x03E0, 0x001F}, Case {16, 0xF800, 0x07E0, 0x001F}}) {
		VD_PlatformImage image;
		ASSERT_EQ(image.Allocate(3, 2, c.depth), 0);
		const uint8_t* header = image.Header();
		EXPECT_EQ(image.HeaderBlockSize(), 136);
		EXPECT_EQ(Read16(header, 14), 16);
		EXPECT_EQ(Read32(header, 16), 3u);
		EXPECT_EQ(Read32(header, 40), c.red);
		EXPECT_EQ(Read32(header, 44), c.green);
		EXPECT_EQ(Read32(header, 48), c.blue);
		EXPECT_EQ(image.Depth(), c.depth);
		EXPECT_EQ(image.BytesPerPixel(), 2);
		EXPECT_EQ(image.Bitmap().widthBytes, 8);
	}
}

TEST(PlatformImageTest, EightBitsCarryTheDefaultPaletteAsBlueGreenRed)
{
	VD_PlatformImage image;
	ASSERT_EQ(image.Allocate(2, 2, 8), 0);
	EXPECT_EQ(image.HeaderBlockSize(), 1148);
	const uint8_t* table = image.Header() + 124;
	const VD_Palette* palette = GetDefaultPalette();
	for (int32_t i : {0, 1, 100, 255}) {
		const uint32_t color = palette->ColorAt(uint8_t(i));
		EXPECT_EQ(table[i * 4], uint8_t(color)) << i;
		EXPECT_EQ(table[i * 4 + 1], uint8_t(color >> 8)) << i;
		EXPECT_EQ(table[i * 4 + 2], uint8_t(color >> 16)) << i;
		EXPECT_EQ(table[i * 4 + 3], 0) << i;
	}
}

TEST(PlatformImageTest, AlphaFlagSurvivesThePlatformCopyOnly)
{
	VD_PlatformImage withAlpha;
	ASSERT_EQ(withAlpha.Allocate(2, 2, 32, true), 0);
	EXPECT_EQ(Read32(withAlpha.Header(), 52), 0xFF000000u);

	VD_PlatformImage copy;
	copy.CopyFrom(withAlpha);
	ASSERT_TRUE(copy.HasBitmap());
	EXPECT_TRUE(copy.HasAlpha());
	EXPECT_EQ(Read32(copy.Header(), 52), 0xFF000000u);

	VD_PlatformImage plain;
	VD_BaseImage& base = plain;
	ASSERT_EQ(base.Allocate(2, 2, 32), 0);
	EXPECT_EQ(Read32(plain.Header(), 52), 0u);
}

TEST(PlatformImageTest, CopiesPixelsAndEmptinessFromAnotherPlatformImage)
{
	VD_PlatformImage source;
	ASSERT_EQ(source.Allocate(3, 2, 32), 0);
	for (int32_t y = 0; y < 2; y++) {
		for (int32_t x = 0; x < 3; x++)
			source.PixelAddress(x, y)[0] = uint8_t(10 * y + x);
	}
	VD_PlatformImage copy;
	copy.CopyFrom(source);
	ASSERT_EQ(copy.Width(), 3);
	for (int32_t y = 0; y < 2; y++) {
		for (int32_t x = 0; x < 3; x++)
			EXPECT_EQ(copy.PixelAddress(x, y)[0], 10 * y + x);
	}
	EXPECT_EQ(&copy.CopyFrom(copy), &copy);
	EXPECT_TRUE(copy.HasBitmap());

	source.Free();
	// Free keeps the size in the description.
	EXPECT_EQ(source.Buffer()->width, 3);
	copy.CopyFrom(source);
	EXPECT_FALSE(copy.HasBitmap());
}

TEST(PlatformImageTest, ConstructorCopiesATightlyPackedSource)
{
	uint8_t pixels[2 * 3 * 3];
	for (size_t i = 0; i < sizeof(pixels); i++)
		pixels[i] = uint8_t(i);
	VD_PixelBuffer source;
	source.data = pixels;
	source.width = 3;
	source.height = 2;
	source.depth = 24;
	source.bytesPerPixel = 3;
	source.rowBytes = 0;
	VD_PlatformImage image(&source);
	ASSERT_TRUE(image.HasBitmap());
	EXPECT_EQ(image.Bitmap().widthBytes, 12);
	EXPECT_EQ(std::memcmp(image.RowAddress(0), pixels, 9), 0);
	EXPECT_EQ(std::memcmp(image.RowAddress(1), pixels + 9, 9), 0);
	// Bottom-up: the picture's second row is first in memory.
	EXPECT_EQ(std::memcmp(image.Bitmap().bits, pixels + 9, 9), 0);
}

TEST(PlatformImageTest, PackedBitmapIsTheHeaderBlockThenTheBits)
{
	VD_PlatformImage image;
	EXPECT_TRUE(image.CopyToGlobalDIB().empty());
	ASSERT_EQ(image.Allocate(5, 3, 32), 0);
	image.PixelAddress(0, 2)[0] = 9;
	const std::vector<uint8_t> packed = image.CopyToGlobalDIB();
	ASSERT_EQ(packed.size(), 124u + 8u * 4u * 3u);
	EXPECT_EQ(std::memcmp(packed.data(), image.Header(), 124), 0);
	// The bottom row comes first in the bits.
	EXPECT_EQ(packed[124], 9);
}

TEST(PlatformImageTest, RendererDrawsThroughTheNegativeStride)
{
	VD_PlatformImage image;
	ASSERT_EQ(image.Allocate(4, 4, 32), 0);
	VD_PixelBuffer* buffer = image.Buffer();
	buffer->FillRect(VD_Rect(0, 0, 3, 0), rgb_color {255, 0, 0, 255});
	// The top row is the last in memory.
	const uint8_t* bottomInMemory = image.Bitmap().bits + 3 * image.Bitmap().widthBytes;
	EXPECT_EQ(bottomInMemory[2], 255);
	EXPECT_EQ(image.Bitmap().bits[2], 0);
}

} // namespace
