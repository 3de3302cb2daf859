#include "vd_base/drawing/vd_pixelbuffer.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/foundation/vd_rect.h"

namespace {

std::vector<uint8_t> MakeBlock(int32_t width, int32_t height, int32_t depth, int32_t bytesPerPixel,
    int32_t rowBytes, size_t pixelBytes)
{
	std::vector<uint8_t> block(20 + pixelBytes);
	const int32_t header[5] = {width, height, depth, bytesPerPixel, rowBytes};
	std::memcpy(block.data(), header, sizeof(header));
	for (size_t i = 0; i < pixelBytes; i++)
		block[20 + i] = static_cast<uint8_t>(i * 7 + 1);
	return block;
}

TEST(VD_PixelBuffer, StartsEmpty)
{
	const VD_PixelBuffer buffer;
	EXPECT_EQ(buffer.data, nullptr);
	EXPECT_EQ(buffer.width, 0);
	EXPECT_EQ(buffer.height, 0);
	EXPECT_EQ(buffer.depth, 0u);
	EXPECT_EQ(buffer.bytesPerPixel, 0);
	EXPECT_EQ(buffer.rowBytes, 0);
	EXPECT_EQ(buffer.hiRes, nullptr);
}

TEST(VD_PixelBuffer, FromBlockCopiesTheHeaderAndPixels)
{
	const std::vector<uint8_t> block = MakeBlock(3, 2, 32, 4, 12, 24);
	VD_PixelBuffer buffer = VD_PixelBuffer::FromBlock(block.data(), block.size());
	ASSERT_NE(buffer.data, nullptr);
	EXPECT_NE(buffer.data, block.data() + 20);
	EXPECT_EQ(buffer.width, 3);
	EXPECT_EQ(buffer.height, 2);
	EXPECT_EQ(buffer.depth, 32u);
	EXPECT_EQ(buffer.bytesPerPixel, 4);
	EXPECT_EQ(buffer.rowBytes, 12);
	EXPECT_EQ(std::memcmp(buffer.data, block.data() + 20, 24), 0);
	delete[] buffer.data;
}

TEST(VD_PixelBuffer, FromBlockKeepsAZeroRowBytes)
{
	const std::vector<uint8_t> block = MakeBlock(2, 2, 8, 1, 0, 4);
	VD_PixelBuffer buffer = VD_PixelBuffer::FromBlock(block.data(), block.size());
	ASSERT_NE(buffer.data, nullptr);
	EXPECT_EQ(buffer.rowBytes, 0);
	buffer.EnsureRowBytes();
	EXPECT_EQ(buffer.rowBytes, 2);
	delete[] buffer.data;
}

TEST(VD_PixelBuffer, FromBlockRefusesBlocksThatDoNotHoldTheirPixels)
{
	struct Case {
		const char* what;
		int32_t width, height, depth, bytesPerPixel, rowBytes;
		size_t pixelBytes;
	};
	const Case cases[] = {
	    {"too few pixel bytes", 4, 4, 32, 4, 16, 63},
	    {"row shorter than its pixels", 4, 2, 32, 4, 12, 64},
	    {"zero width", 0, 2, 32, 4, 0, 64},
	    {"negative height", 2, -1, 32, 4, 8, 64},
	    {"unknown depth", 2, 2, 12, 2, 4, 64},
	    {"bytes per pixel not matching the depth", 2, 2, 32, 2, 8, 64},
	    {"misaligned 32-bit rows", 2, 2, 32, 4, 10, 64},
	    {"huge height", 2, 0x7FFFFFFF, 32, 4, 8, 64},
	};
	for (const Case& c : cases) {
		const std::vector<uint8_t> block
		    = MakeBlock(c.width, c.height, c.depth, c.bytesPerPixel, c.rowBytes, c.pixelBytes);
		const VD_PixelBuffer buffer = VD_PixelBuffer::FromBlock(block.data(), block.size());
		EXPECT_EQ(buffer.data, nullptr) << c.what;
		EXPECT_EQ(buffer.width, 0) << c.what;
	}
	EXPECT_EQ(VD_PixelBuffer::FromBlock(nullptr, 100).data, nullptr);
	const std::vector<uint8_t> block = MakeBlock(1, 1, 8, 1, 1, 0);
	EXPECT_EQ(VD_PixelBuffer::FromBlock(block.data(), 20).data, nullptr);
}

TEST(VD_PixelBuffer, FromBlockAcceptsAPaddedLastRowLeftOut)
{
	// 3 pixels of 24 bits use 9 of 12 row bytes; the last row needs only its 9.
	const std::vector<uint8_t> block = MakeBlock(3, 2, 24, 3, 12, 21);
	VD_PixelBuffer buffer = VD_PixelBuffer::FromBlock(block.data(), block.size());
	ASSERT_NE(buffer.data, nullptr);
	EXPECT_EQ(buffer.height, 2);
	delete[] buffer.data;
}

class SubBufferTest : public ::testing::Test {
protected:
	void SetUp() override { ASSERT_EQ(fImage.Allocate(10, 10, 32), 0); }
	VD_BaseImage fImage;
};

TEST_F(SubBufferTest, SharesThePixelsOfTheRectangle)
{
	VD_PixelBuffer out;
	ASSERT_EQ(fImage.Buffer()->SubBuffer(VD_Rect(2, 3, 5, 4), out, false), 0);
	EXPECT_EQ(out.width, 4);
	EXPECT_EQ(out.height, 2);
	EXPECT_EQ(out.rowBytes, 40);
	EXPECT_EQ(out.data, fImage.PixelAddress(2, 3));
	EXPECT_EQ(out.hiRes, nullptr);
}

TEST_F(SubBufferTest, ReversedEdgesAreSwapped)
{
	VD_PixelBuffer out;
	ASSERT_EQ(fImage.Buffer()->SubBuffer(VD_Rect(5, 4, 2, 3), out, false), 0);
	EXPECT_EQ(out.width, 4);
	EXPECT_EQ(out.height, 2);
	EXPECT_EQ(out.data, fImage.PixelAddress(2, 3));
}

TEST_F(SubBufferTest, OutsideIsRefusedAndOverhangIsCut)
{
	VD_PixelBuffer out;
	EXPECT_EQ(fImage.Buffer()->SubBuffer(VD_Rect(20, 20, 30, 30), out, false), -3);
	EXPECT_EQ(fImage.Buffer()->SubBuffer(VD_Rect(-5, -5, -1, -1), out, false), -3);

	ASSERT_EQ(fImage.Buffer()->SubBuffer(VD_Rect(-3, 8, 4, 15), out, false), 0);
	EXPECT_EQ(out.width, 5);
	EXPECT_EQ(out.height, 2);
	EXPECT_EQ(out.data, fImage.PixelAddress(0, 8));

	ASSERT_EQ(fImage.Buffer()->SubBuffer(VD_Rect(-3, 8, 4, 15), out, true), 0);
	EXPECT_EQ(out.width, 5);
	EXPECT_EQ(out.height, 2);
	// Clamping pulls a rectangle that lies wholly outside onto the edge pixel.
	ASSERT_EQ(fImage.Buffer()->SubBuffer(VD_Rect(20, 20, 30, 30), out, true), 0);
	EXPECT_EQ(out.width, 1);
	EXPECT_EQ(out.height, 1);
	EXPECT_EQ(out.data, fImage.PixelAddress(9, 9));
}

TEST(VD_PixelBuffer, SubBufferOfAnEmptyBufferFails)
{
	VD_PixelBuffer empty;
	VD_PixelBuffer out;
	EXPECT_EQ(empty.SubBuffer(VD_Rect(0, 0, 0, 0), out, true), -3);
	EXPECT_EQ(empty.SubBuffer(VD_Rect(-1, -1, 0, 0), out, false), -3);
}

TEST(VD_PixelBuffer, SubBufferFillsInRowBytes)
{
	std::vector<uint8_t> pixels(6 * 4, 0);
	VD_PixelBuffer buffer;
	buffer.data = pixels.data();
	buffer.width = 3;
	buffer.height = 2;
	buffer.depth = 32;
	buffer.bytesPerPixel = 4;
	VD_PixelBuffer out;
	ASSERT_EQ(buffer.SubBuffer(VD_Rect(1, 1, 2, 1), out, false), 0);
	EXPECT_EQ(buffer.rowBytes, 12);
	EXPECT_EQ(out.data, pixels.data() + 12 + 4);
}

} // namespace
