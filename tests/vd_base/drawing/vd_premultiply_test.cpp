#include "vd_base/drawing/vd_pixelbuffer.h"

#include <cinttypes>
#include <cstdio>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_premultiply_p.h"

namespace {

class PremultiplyTest : public ::testing::Test {
protected:
	uint32_t Run(uint32_t pixel, void (VD_PixelBuffer::*operation)())
	{
		VD_BaseImage image;
		EXPECT_EQ(image.Allocate(1, 1, 32), 0);
		*reinterpret_cast<uint32_t*>(image.Pixels()) = pixel;
		(image.Buffer()->*operation)();
		return *reinterpret_cast<uint32_t*>(image.Pixels());
	}
};

TEST_F(PremultiplyTest, TableOfPixels)
{
	struct Case {
		uint32_t straight, premultiplied;
	};
	const Case cases[] = {
	    {0x80FF8040u, 0x80804020u},
	    {0x00FFFFFFu, 0x00000000u},
	    {0xFF123456u, 0xFF123456u},
	    {0x01FFFFFFu, 0x01010101u},
	    {0xFE808080u, 0xFE7F7F7Fu},
	};
	for (const Case& c : cases)
		EXPECT_EQ(Run(c.straight, &VD_PixelBuffer::PremultiplyAlpha), c.premultiplied)
		    << std::hex << c.straight;
}

TEST_F(PremultiplyTest, UnpremultiplyTableOfPixels)
{
	struct Case {
		uint32_t premultiplied, straight;
	};
	const Case cases[] = {
	    {0x80804020u, 0x80FF8040u},
	    // A channel above its alpha comes back capped.
	    {0x80C80000u, 0x80FF0000u},
	    {0x00123456u, 0x00123456u},
	    {0xFF123456u, 0xFF123456u},
	    {0x03010101u, 0x03555555u},
	};
	for (const Case& c : cases) {
		EXPECT_EQ(Run(c.premultiplied, &VD_PixelBuffer::UnpremultiplyAlpha), c.straight);
		EXPECT_EQ(Run(c.premultiplied, &VD_PixelBuffer::UnpremultiplyTranslucent), c.straight);
	}
}

TEST_F(PremultiplyTest, RoundTripOfOpaqueAndTransparentPixels)
{
	for (uint32_t c = 0; c < 256; c += 5) {
		const uint32_t opaque = 0xFF000000u | (c << 16) | ((255 - c) << 8) | (c / 2);
		EXPECT_EQ(Run(Run(opaque, &VD_PixelBuffer::PremultiplyAlpha),
		              &VD_PixelBuffer::UnpremultiplyAlpha),
		    opaque);
		const uint32_t clear = (c << 16) | (c << 8) | c;
		EXPECT_EQ(
		    Run(Run(clear, &VD_PixelBuffer::PremultiplyAlpha), &VD_PixelBuffer::UnpremultiplyAlpha),
		    0u);
	}
}

TEST_F(PremultiplyTest, RowsAreSteppedByRowBytesAndPaddingIsLeftAlone)
{
	VD_BaseImage image;
	ASSERT_EQ(image.Allocate(4, 2, 32), 0);
	VD_PixelBuffer part;
	ASSERT_EQ(image.GetBuffer(part), 0);
	part.width = 2; // a view narrower than its rows
	for (int32_t y = 0; y < 2; y++) {
		for (int32_t x = 0; x < 4; x++)
			reinterpret_cast<uint32_t*>(image.RowAddress(y))[x] = 0x80FF8040u;
	}
	part.PremultiplyAlpha();
	for (int32_t y = 0; y < 2; y++) {
		const uint32_t* row = reinterpret_cast<uint32_t*>(image.RowAddress(y));
		EXPECT_EQ(row[0], 0x80804020u);
		EXPECT_EQ(row[1], 0x80804020u);
		EXPECT_EQ(row[2], 0x80FF8040u);
		EXPECT_EQ(row[3], 0x80FF8040u);
	}
}

TEST(Premultiply, AnEmptyBufferIsLeftAlone)
{
	VD_PixelBuffer empty;
	empty.PremultiplyAlpha();
	empty.UnpremultiplyAlpha();
	empty.UnpremultiplyTranslucent();
	EXPECT_EQ(empty.data, nullptr);
}

// Rows of every width up to a few blocks, mostly clear and opaque with translucent pixels among
// them, as a rendered frame is: the block-skipping row matches the plain one.
TEST(Premultiply, UnpremultiplyRowMatchesTheReference)
{
	const uint32_t seed = std::random_device {}();
	std::printf("UnpremultiplyRowMatchesTheReference seed %" PRIu32 "\n", seed);
	std::mt19937 random(seed);
	std::uniform_int_distribution<uint32_t> any;
	for (int32_t round = 0; round < 400; round++) {
		const int32_t width = round % 41;
		const uint32_t translucentOdds = 1u + uint32_t(round % 7) * 6u;
		std::vector<uint32_t> fast(size_t(width) + 1);
		for (uint32_t& p : fast) {
			const uint32_t kind = any(random) % translucentOdds;
			const uint32_t alpha = kind == 0 ? any(random) & 0xFF : (kind % 2 == 0 ? 0u : 255u);
			p = (alpha << 24) | (any(random) & 0xFFFFFF);
		}
		std::vector<uint32_t> plain = fast;
		UnpremultiplyRow(fast.data(), width);
		UnpremultiplyRowReference(plain.data(), width);
		// The pixel past the width is left alone by both.
		ASSERT_EQ(fast, plain) << "round " << round << " width " << width;
	}
}

} // namespace
