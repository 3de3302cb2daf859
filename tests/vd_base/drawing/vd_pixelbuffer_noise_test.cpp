#include "vd_base/drawing/vd_pixelbuffer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "vd_base/drawing/drawing_test_util.h"
#include "vd_base/foundation/mersennetwister.h"
#include "vd_base/foundation/vd_numeric.h"
#include "vd_base/foundation/vd_rand15.h"
#include "vd_base/foundation/vd_vector3.h"

namespace {

uint32_t NoiseRgb(uint32_t r, uint32_t g, uint32_t b, uint32_t a = 255)
{
	return (a << 24) | (r << 16) | (g << 8) | b;
}

uint32_t Shift(uint32_t p, int32_t offset)
{
	uint32_t out = p & 0xFF000000;
	for (int c = 0; c < 3; c++) {
		const int32_t v = std::clamp(int32_t((p >> (8 * c)) & 0xFF) + offset, 0, 255);
		out |= uint32_t(v) << (8 * c);
	}
	return out;
}

std::vector<uint32_t> NoisePixels(VD_BaseImage& image)
{
	std::vector<uint32_t> out;
	for (int32_t y = 0; y < image.Height(); y++) {
		for (int32_t x = 0; x < image.Width(); x++)
			out.push_back(Pixel32(image, x, y));
	}
	return out;
}

std::unique_ptr<VD_BaseImage> Ramp(int32_t width, int32_t height)
{
	auto image = MakeImage32(width, height);
	for (int32_t y = 0; y < height; y++) {
		for (int32_t x = 0; x < width; x++)
			Pixel32(*image, x, y) = NoiseRgb(uint32_t(x * 9 % 256), uint32_t(y * 13 % 256),
			    uint32_t((x + y) * 5 % 256), uint32_t(128 + x));
	}
	return image;
}

} // namespace

TEST(AddNoise, OffsetsFromTheGenerator)
{
	auto image = Ramp(9, 4);
	const std::vector<uint32_t> before = NoisePixels(*image);
	MersenneTwister generator, twin;
	generator.Seed(1234);
	twin.Seed(1234);
	image->Buffer()->AddNoise(60, &generator);
	const std::vector<uint32_t> after = NoisePixels(*image);
	for (size_t i = 0; i < before.size(); i++) {
		const int32_t offset = int32_t((twin.Next() >> 1) % 60) - 30;
		ASSERT_EQ(after[i], Shift(before[i], offset)) << i;
	}
}

TEST(AddNoise, WithoutAGeneratorUsesTheThreadsSequenceNotTheCLibrarys)
{
	std::srand(5);
	const int first = std::rand();
	std::srand(5);

	auto image = Ramp(7, 3);
	const std::vector<uint32_t> before = NoisePixels(*image);
	SeedRand15(77);
	image->Buffer()->AddNoise(31, nullptr);
	SeedRand15(77);
	const std::vector<uint32_t> after = NoisePixels(*image);
	for (size_t i = 0; i < before.size(); i++)
		ASSERT_EQ(after[i], Shift(before[i], Rand15() % 31 - 15)) << i;
	// The C library's sequence was not consumed.
	EXPECT_EQ(std::rand(), first);
}

TEST(AddNoise, AmountsOfOneOrLessChangeNothing)
{
	auto image = Ramp(5, 5);
	const std::vector<uint32_t> before = NoisePixels(*image);
	MersenneTwister generator;
	for (int32_t amount : {1, 0, -7}) {
		image->Buffer()->AddNoise(amount, &generator);
		image->Buffer()->AddNoise(amount, nullptr);
		EXPECT_EQ(NoisePixels(*image), before) << amount;
	}
}

TEST(NoiseDistort, NoAmplitudesChangeNothing)
{
	auto image = Ramp(6, 5);
	const std::vector<uint32_t> before = NoisePixels(*image);
	image->Buffer()->NoiseDistort(0.0f, 0.1f, 0.0f, 0.1f, 0.0f, 32.0f);
	EXPECT_EQ(NoisePixels(*image), before);
}

TEST(NoiseDistort, DisplacementOnlyMovesPixels)
{
	auto image = Ramp(24, 16);
	const std::vector<uint32_t> before = NoisePixels(*image);
	const std::set<uint32_t> original(before.begin(), before.end());
	image->Buffer()->NoiseDistort(6.0f, 0.1f, 0.0f, 0.1f, 0.0f, 32.0f);
	const std::vector<uint32_t> after = NoisePixels(*image);
	for (uint32_t p : after)
		ASSERT_TRUE(original.count(p)) << std::hex << p;
	EXPECT_NE(after, before);
}

TEST(NoiseDistort, ColourAndAlphaNoise)
{
	auto image = Ramp(10, 8);
	Pixel32(*image, 3, 2) = NoiseRgb(10, 20, 30, 0);
	const std::vector<uint32_t> before = NoisePixels(*image);
	const float c = 40.0f, d = 0.5f, e = 30.0f, f = 1.5f;
	image->Buffer()->NoiseDistort(0.0f, 0.1f, c, d, e, f);
	const float h = 8.0f;
	for (int32_t y = 0; y < 8; y++) {
		for (int32_t x = 0; x < 10; x++) {
			const uint32_t p = before[size_t(y) * 10 + size_t(x)];
			if ((p >> 24) == 0) {
				ASSERT_EQ(Pixel32(*image, x, y), p);
				continue;
			}
			const float u = float(x) / h, v = float(y) / h;
			const auto add = [](uint32_t channel, float amount) {
				return uint32_t(std::clamp(int32_t(channel) + Round(amount), 0, 255));
			};
			const uint32_t expected = (add(p >> 24, Turbulence(VD_Vector3(u, v, 0.0f), e, f)) << 24)
			    | (add((p >> 16) & 0xFF, Turbulence(VD_Vector3(u, v, 0.0f), c, d)) << 16)
			    | (add((p >> 8) & 0xFF, Turbulence(VD_Vector3(u + 16.0f, v, 0.0f), c, d)) << 8)
			    | add(p & 0xFF, Turbulence(VD_Vector3(u + 16.0f, v, 16.0f), c, d));
			ASSERT_EQ(Pixel32(*image, x, y), expected) << x << "," << y;
		}
	}
}

TEST(SampleBilinear, ExactPixelsAndEdges)
{
	auto image = MakeImage32(4, 3);
	for (int32_t y = 0; y < 3; y++) {
		for (int32_t x = 0; x < 4; x++)
			Pixel32(*image, x, y) = NoiseRgb(uint32_t(x * 60), uint32_t(y * 100), 7, 255);
	}
	VD_PixelBuffer& b = *image->Buffer();
	EXPECT_EQ(b.SampleBilinear(2.0f, 1.0f, false), Pixel32(*image, 2, 1));
	EXPECT_EQ(b.SampleBilinear(-0.5f, 0.0f, false), Pixel32(*image, 0, 0));
	EXPECT_EQ(b.SampleBilinear(-40.0f, -3.0f, false), Pixel32(*image, 0, 0));
	EXPECT_EQ(b.SampleBilinear(3.7f, 2.5f, false), Pixel32(*image, 3, 2));
	EXPECT_EQ(b.SampleBilinear(1e30f, 1e30f, false), Pixel32(*image, 3, 2));
	// Halfway between columns 1 and 2, a quarter of the way from row 0 to row 1.
	EXPECT_EQ(b.SampleBilinear(1.5f, 0.25f, false), NoiseRgb(90, 25, 7, 255));
	// With wrap, -0.5 mixes the last and the first column equally: (180 + 0) / 2.
	EXPECT_EQ(b.SampleBilinear(-0.5f, 0.0f, true), NoiseRgb(90, 0, 7, 255));
	EXPECT_EQ(b.SampleBilinear(-4.5f, 3.0f, true), NoiseRgb(90, 0, 7, 255));
	EXPECT_EQ(b.SampleBilinear(3.5f, 2.5f, true), NoiseRgb(90, 100, 7, 255));
	EXPECT_EQ(b.SampleBilinear(std::nanf(""), INFINITY, false), Pixel32(*image, 0, 0));
}

TEST(SampleBilinear, TransparentPixelsDoNotDarkenEdges)
{
	auto image = MakeImage32(2, 2, 0);
	Pixel32(*image, 0, 0) = NoiseRgb(255, 255, 255, 255);
	VD_PixelBuffer& b = *image->Buffer();
	// The transparent pixel takes white before mixing: white at half alpha.
	EXPECT_EQ(b.SampleBilinear(0.5f, 0.0f, false), NoiseRgb(255, 255, 255, 128));
	// The bottom row is wholly transparent and takes the top's colour as well.
	EXPECT_EQ(b.SampleBilinear(0.5f, 0.5f, false), NoiseRgb(255, 255, 255, 64));
	// Nothing but transparent pixels: the top result as it is.
	auto clear = MakeImage32(2, 2, 0x00102030);
	EXPECT_EQ(clear->Buffer()->SampleBilinear(0.5f, 0.5f, false), 0x00102030u);
}
