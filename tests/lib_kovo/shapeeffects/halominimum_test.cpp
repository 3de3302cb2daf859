#include "lib_kovo/shapeeffects/halominimum_p.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <vector>

#include "vd_base/drawing/vd_pixelbuffer.h"

namespace {

// A 32-bit buffer over owned pixels with random alphas, mostly 255 so that minima vary.
struct HaloMinimumImage {
	std::vector<uint32_t> pixels;
	VD_PixelBuffer buffer;

	HaloMinimumImage(int32_t width, int32_t height, std::mt19937& random)
	    : pixels(size_t(width) * size_t(height))
	{
		std::uniform_int_distribution<int32_t> alpha(0, 255);
		std::uniform_int_distribution<int32_t> choose(0, 3);
		for (uint32_t& p : pixels)
			p = uint32_t(choose(random) == 0 ? alpha(random) : 255) << 24 | 0x123456u;
		buffer.data = reinterpret_cast<uint8_t*>(pixels.data());
		buffer.width = width;
		buffer.height = height;
		buffer.depth = 32;
		buffer.bytesPerPixel = 4;
		buffer.rowBytes = width * 4;
	}
};

TEST(HaloMinimum, SeparableMatchesBruteForce)
{
	const uint32_t seed = std::random_device {}();
	std::printf("HaloMinimum seed %u\n", seed);
	std::mt19937 random(seed);
	std::uniform_int_distribution<int32_t> size(1, 48);
	std::uniform_int_distribution<int32_t> radius(0, 14);
	for (int32_t round = 0; round < 200; round++) {
		const int32_t width = size(random);
		const int32_t height = size(random);
		const int32_t r = radius(random);
		HaloMinimumImage image(width, height, random);
		// A stride wider than the image: bytes past each row stay untouched.
		const size_t stride = size_t(width) + 3;
		std::vector<uint8_t> fast(stride * size_t(height), 0xAB);
		std::vector<uint8_t> plain(stride * size_t(height), 0xAB);
		SquareMinimumAlpha(image.buffer, r, fast.data(), stride);
		SquareMinimumAlphaReference(image.buffer, r, plain.data(), stride);
		ASSERT_EQ(fast, plain) << "seed " << seed << " " << width << "x" << height << " r " << r;
	}
}

TEST(HaloMinimum, SquaresThatLeaveTheImageGiveZero)
{
	std::mt19937 random(7);
	HaloMinimumImage image(9, 9, random);
	for (uint32_t& p : image.pixels)
		p = 0xFF000000u;
	std::vector<uint8_t> out(81, 1);
	SquareMinimumAlpha(image.buffer, 2, out.data(), 9);
	for (int32_t y = 0; y < 9; y++) {
		for (int32_t x = 0; x < 9; x++) {
			const bool inside = x >= 2 && y >= 2 && x <= 6 && y <= 6;
			EXPECT_EQ(out[size_t(y * 9 + x)], inside ? 255 : 0) << x << "," << y;
		}
	}
	// Wider than the image: nothing fits.
	SquareMinimumAlpha(image.buffer, 5, out.data(), 9);
	for (uint8_t value : out)
		EXPECT_EQ(value, 0);
	// Radius 0 is the alpha itself; a negative radius counts as 0.
	image.pixels[40] = 0x7F000000u;
	SquareMinimumAlpha(image.buffer, -3, out.data(), 9);
	EXPECT_EQ(out[40], 0x7F);
	EXPECT_EQ(out[0], 0xFF);
}

} // namespace
