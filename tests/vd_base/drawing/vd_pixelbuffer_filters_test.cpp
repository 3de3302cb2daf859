#include "vd_base/drawing/vd_pixelbuffer.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "vd_base/drawing/drawing_test_util.h"
#include "vd_base/drawing/vd_blurkernel.h"

namespace {

std::unique_ptr<VD_BlurKernel> Kernel(
    int32_t radius, std::initializer_list<int32_t> weights, int32_t weightSum)
{
	auto kernel = std::make_unique<VD_BlurKernel>();
	kernel->radius = radius;
	kernel->weightSum = weightSum;
	const int32_t n = 2 * radius + 1;
	int32_t i = 0;
	for (int32_t w : weights) {
		kernel->At(i % n, i / n) = w;
		i++;
	}
	return kernel;
}

std::unique_ptr<VD_BaseImage> RandomFilterImage(std::mt19937& random, int32_t width, int32_t height)
{
	auto image = MakeImage32(width, height);
	for (int32_t y = 0; y < height; y++) {
		for (int32_t x = 0; x < width; x++)
			Pixel32(*image, x, y) = random();
	}
	return image;
}

std::vector<uint32_t> Pixels(VD_BaseImage& image)
{
	std::vector<uint32_t> out;
	for (int32_t y = 0; y < image.Height(); y++) {
		for (int32_t x = 0; x < image.Width(); x++)
			out.push_back(Pixel32(image, x, y));
	}
	return out;
}

uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b, uint32_t a = 255)
{
	return (a << 24) | (r << 16) | (g << 8) | b;
}

} // namespace

TEST(Convolve, BoxKernelInsideAndAtEdges)
{
	auto source = MakeImage32(3, 3);
	for (int32_t i = 0; i < 9; i++)
		Pixel32(*source, i % 3, i / 3) = Rgb(uint32_t(i * 10), uint32_t(i), 0, uint32_t(i * 20));
	auto ones = Kernel(1, {1, 1, 1, 1, 1, 1, 1, 1, 1}, 9);
	auto dest = MakeImage32(3, 3);
	source->Buffer()->Convolve(*dest->Buffer(), *ones, true, true);
	// The centre averages all nine: red 40, green 4, alpha 80.
	EXPECT_EQ(Pixel32(*dest, 1, 1), Rgb(40, 4, 0, 80));
	// A corner has four taps inside: red (0 + 10 + 30 + 40) / 4 = 20.
	EXPECT_EQ(Pixel32(*dest, 0, 0), Rgb(20, 2, 0, 40));
	// The bottom edge has six, rows 1 and 2: (30 + 40 + 50 + 60 + 70 + 80) / 6 = 55.
	EXPECT_EQ(Pixel32(*dest, 1, 2), Rgb(55, 5, 0, 110));
}

TEST(Convolve, ChannelFlags)
{
	auto source = MakeImage32(3, 1);
	Pixel32(*source, 0, 0) = Rgb(30, 60, 90, 0);
	Pixel32(*source, 1, 0) = Rgb(0, 0, 0, 90);
	Pixel32(*source, 2, 0) = Rgb(90, 30, 0, 180);
	auto kernel = Kernel(1, {0, 0, 0, 1, 1, 1, 0, 0, 0}, 3);
	auto dest = MakeImage32(3, 1, 0x11111111);
	source->Buffer()->Convolve(*dest->Buffer(), *kernel, false, false);
	EXPECT_EQ(Pixel32(*dest, 1, 0), 0x11111111u);
	source->Buffer()->Convolve(*dest->Buffer(), *kernel, true, false);
	EXPECT_EQ(Pixel32(*dest, 1, 0), Rgb(40, 30, 30, 90));
	source->Buffer()->Convolve(*dest->Buffer(), *kernel, false, true);
	EXPECT_EQ(Pixel32(*dest, 1, 0), Rgb(0, 0, 0, 90));
	EXPECT_EQ(Pixel32(*dest, 0, 0), Rgb(30, 60, 90, 45));
	source->Buffer()->Convolve(*dest->Buffer(), *kernel, true, true);
	EXPECT_EQ(Pixel32(*dest, 2, 0), Rgb(45, 15, 0, 135));
}

TEST(Convolve, NegativeWeightsTruncateAndClamp)
{
	// A horizontal difference: right minus left, over a weight sum of 2.
	auto source = MakeImage32(3, 1);
	Pixel32(*source, 0, 0) = Rgb(100, 7, 50, 255);
	Pixel32(*source, 1, 0) = Rgb(0, 0, 0, 255);
	Pixel32(*source, 2, 0) = Rgb(35, 0, 250, 255);
	auto kernel = Kernel(1, {0, 0, 0, -1, 0, 1, 0, 0, 0}, 2);
	auto dest = MakeImage32(3, 1);
	source->Buffer()->Convolve(*dest->Buffer(), *kernel, true, false);
	// Red -65 / 2 -> 0; green -7 / 2 -> 0; blue 200 / 2 = 100.
	EXPECT_EQ(Pixel32(*dest, 1, 0), Rgb(0, 0, 100, 255));
	// At the left edge the -1 tap is outside: the divisor becomes 2 - (-1) = 3; 0 / 3.
	EXPECT_EQ(Pixel32(*dest, 0, 0), Rgb(0, 0, 0, 255));
	// At the right edge the +1 tap is outside: divisor 2 - 1 = 1, sum -0 = 0.
	EXPECT_EQ(Pixel32(*dest, 2, 0), Rgb(0, 0, 0, 255));
}

TEST(Convolve, DestinationSharingTheSourceReadsTheOriginal)
{
	std::mt19937 random(21);
	auto source = RandomFilterImage(random, 12, 9);
	auto copy = MakeImage32(12, 9);
	copy->CopyFrom(*source);
	int32_t length = 4;
	VD_BlurKernel kernel;
	BuildMotionBlurKernel(kernel, length, 30);
	auto separate = MakeImage32(12, 9);
	copy->Buffer()->Convolve(*separate->Buffer(), kernel, true, true);
	source->Buffer()->Convolve(*source->Buffer(), kernel, true, true);
	EXPECT_EQ(Pixels(*source), Pixels(*separate));

	auto dilated = MakeImage32(12, 9);
	dilated->CopyFrom(*copy);
	copy->Buffer()->DilateAlpha(*dilated->Buffer(), 2);
	auto self = MakeImage32(12, 9);
	self->CopyFrom(*copy);
	self->Buffer()->DilateAlpha(*self->Buffer(), 2);
	EXPECT_EQ(Pixels(*self), Pixels(*dilated));
}

TEST(Convolve, SmallDestinationIsLeftAlone)
{
	auto source = MakeImage32(4, 4, 0xFFFFFFFF);
	auto dest = MakeImage32(3, 4, 0x01020304);
	auto kernel = Kernel(0, {1}, 1);
	source->Buffer()->Convolve(*dest->Buffer(), *kernel, true, true);
	EXPECT_EQ(Pixel32(*dest, 0, 0), 0x01020304u);
}

TEST(ConvolveAddOnto, AddsColourKeepsAlpha)
{
	auto source = MakeImage32(1, 1, Rgb(100, 200, 10, 0));
	auto dest = MakeImage32(1, 1, Rgb(100, 100, 250, 77));
	auto kernel = Kernel(0, {1}, 1);
	source->Buffer()->ConvolveAddOnto(*dest->Buffer(), *kernel);
	EXPECT_EQ(Pixel32(*dest, 0, 0), Rgb(200, 255, 255, 77));
	// Negative results add nothing.
	auto negative = Kernel(0, {-1}, 1);
	source->Buffer()->ConvolveAddOnto(*dest->Buffer(), *negative);
	EXPECT_EQ(Pixel32(*dest, 0, 0), Rgb(200, 255, 255, 77));
}

TEST(MedianFilter, RankOfTheWindow)
{
	auto source = MakeImage32(3, 3);
	const uint32_t values[9] = {7, 2, 9, 4, 5, 1, 8, 3, 6};
	for (int32_t i = 0; i < 9; i++)
		Pixel32(*source, i % 3, i / 3) = Rgb(values[i], 255 - values[i], values[i] * 20, 100 + i);
	auto dest = MakeImage32(3, 3);
	source->Buffer()->MedianFilter(*dest->Buffer(), 1);
	// Nine counted: the value whose running count reaches 4; alpha of the centre.
	EXPECT_EQ(Pixel32(*dest, 1, 1), Rgb(4, 249, 80, 104));
	// The corner counts four pixels (7, 2, 4, 5): rank 2.
	EXPECT_EQ(Pixel32(*dest, 0, 0) & 0xFF0000, 4u << 16);
}

TEST(MedianFilter, SinglePixelKeepsItsColour)
{
	auto source = MakeImage32(1, 1, Rgb(10, 20, 30, 40));
	auto dest = MakeImage32(1, 1);
	source->Buffer()->MedianFilter(*dest->Buffer(), 3);
	EXPECT_EQ(Pixel32(*dest, 0, 0), Rgb(10, 20, 30, 40));
}

TEST(MedianFilter, SlidingHistogramsMatchCountingEveryWindow)
{
	const uint32_t seed = std::random_device {}();
	std::printf("MedianFilter seed %" PRIu32 "\n", seed);
	std::mt19937 random(seed);
	for (int32_t round = 0; round < 12; round++) {
		const int32_t width = 1 + int32_t(random() % 25);
		const int32_t height = 1 + int32_t(random() % 25);
		const int32_t radius = int32_t(random() % 5);
		auto source = RandomFilterImage(random, width, height);
		auto dest = MakeImage32(width, height);
		source->Buffer()->MedianFilter(*dest->Buffer(), radius);
		const int32_t r = std::max(radius, 1);
		for (int32_t y = 0; y < height; y++) {
			for (int32_t x = 0; x < width; x++) {
				uint32_t expected = Pixel32(*source, x, y) & 0xFF000000;
				for (int c = 0; c < 3; c++) {
					std::vector<uint32_t> values;
					for (int32_t j = std::max(y - r, 0); j <= std::min(y + r, height - 1); j++) {
						for (int32_t i = std::max(x - r, 0); i <= std::min(x + r, width - 1); i++)
							values.push_back((Pixel32(*source, i, j) >> (8 * c)) & 0xFF);
					}
					std::sort(values.begin(), values.end());
					const size_t rank = std::max<size_t>(values.size() / 2, 1);
					expected |= values[rank - 1] << (8 * c);
				}
				ASSERT_EQ(Pixel32(*dest, x, y), expected)
				    << x << "," << y << " radius " << radius << " seed " << seed;
			}
		}
	}
}

TEST(DilateErode, RadiusZeroAndOpaque)
{
	std::mt19937 random(4);
	auto source = RandomFilterImage(random, 7, 5);
	auto dest = MakeImage32(7, 5, 0x00ABCDEF);
	source->Buffer()->DilateAlpha(*dest->Buffer(), 0);
	for (int32_t y = 0; y < 5; y++) {
		for (int32_t x = 0; x < 7; x++)
			ASSERT_EQ(Pixel32(*dest, x, y), (Pixel32(*source, x, y) & 0xFF000000) | 0xABCDEF);
	}
	auto opaque = MakeImage32(6, 6, 0xFF000000);
	auto eroded = MakeImage32(6, 6, 0x00123456);
	opaque->Buffer()->ErodeAlpha(*eroded->Buffer(), 3);
	for (int32_t y = 0; y < 6; y++) {
		for (int32_t x = 0; x < 6; x++)
			ASSERT_EQ(Pixel32(*eroded, x, y), 0xFF123456u);
	}
}

TEST(DilateErode, MatchDiscSearchOverRandomImages)
{
	const uint32_t seed = std::random_device {}();
	std::printf("DilateErode seed %" PRIu32 "\n", seed);
	std::mt19937 random(seed);
	for (int32_t round = 0; round < 16; round++) {
		const int32_t sw = 1 + int32_t(random() % 20), sh = 1 + int32_t(random() % 20);
		const int32_t dw = 1 + int32_t(random() % 24), dh = 1 + int32_t(random() % 24);
		const int32_t radius = int32_t(random() % 9) - 1;
		auto source = RandomFilterImage(random, sw, sh);
		auto dilated = RandomFilterImage(random, dw, dh);
		auto eroded = MakeImage32(dw, dh);
		eroded->CopyFrom(*dilated);
		const std::vector<uint32_t> before = Pixels(*dilated);
		source->Buffer()->DilateAlpha(*dilated->Buffer(), radius);
		source->Buffer()->ErodeAlpha(*eroded->Buffer(), radius);
		for (int32_t Y = 0; Y < dh; Y++) {
			for (int32_t X = 0; X < dw; X++) {
				uint32_t high = 0, low = 255;
				for (int32_t y = 0; y < sh; y++) {
					for (int32_t x = 0; x < sw; x++) {
						if ((x - X) * (x - X) + (y - Y) * (y - Y) > radius * radius)
							continue;
						high = std::max(high, Pixel32(*source, x, y) >> 24);
						low = std::min(low, Pixel32(*source, x, y) >> 24);
					}
				}
				const uint32_t colour = before[size_t(Y) * size_t(dw) + size_t(X)] & 0x00FFFFFF;
				ASSERT_EQ(Pixel32(*dilated, X, Y), (high << 24) | colour)
				    << X << "," << Y << " radius " << radius << " seed " << seed;
				ASSERT_EQ(Pixel32(*eroded, X, Y), (low << 24) | colour)
				    << X << "," << Y << " radius " << radius << " seed " << seed;
			}
		}
	}
}
