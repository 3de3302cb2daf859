// The blurs against plain two-pass versions written from their definitions: each output of a pass
// reads the unchanged input of that pass, with the end pixels repeated.

#include "vd_base/drawing/vd_pixelbuffer.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "vd_base/drawing/drawing_test_util.h"
#include "vd_base/drawing/vd_blendtables.h"
#include "vd_base/drawing/vd_blur_p.h"
#include "vd_base/drawing/vd_blurkernel.h"
#include "vd_base/foundation/vd_rect.h"

namespace {

using Image = std::vector<uint32_t>;

struct Plain {
	int32_t width, height;
	Image pixels;

	uint32_t& At(int32_t x, int32_t y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

Plain Read(VD_BaseImage& image)
{
	Plain plain {image.Width(), image.Height(), {}};
	for (int32_t y = 0; y < plain.height; y++) {
		for (int32_t x = 0; x < plain.width; x++)
			plain.pixels.push_back(Pixel32(image, x, y));
	}
	return plain;
}

std::unique_ptr<VD_BaseImage> Write(const Plain& plain)
{
	auto image = MakeImage32(plain.width, plain.height);
	for (int32_t y = 0; y < plain.height; y++) {
		for (int32_t x = 0; x < plain.width; x++)
			Pixel32(*image, x, y) = plain.pixels[size_t(y) * size_t(plain.width) + size_t(x)];
	}
	return image;
}

Plain RandomImage(std::mt19937& random, int32_t width, int32_t height)
{
	Plain plain {width, height, Image(size_t(width) * size_t(height))};
	for (uint32_t& p : plain.pixels)
		p = random() % 5 == 0 ? 0xFFFFFFFFu : random();
	return plain;
}

// One pass along rows (or columns): out = f(window of n pixels starting before the pixel).
using Window = std::function<uint32_t(const std::vector<uint32_t>&, uint32_t self)>;

void Pass(Plain& image, bool rows, int32_t before, int32_t n, const Window& f)
{
	const Plain input = image;
	const int32_t lines = rows ? image.height : image.width;
	const int32_t length = rows ? image.width : image.height;
	std::vector<uint32_t> window(static_cast<size_t>(n));
	for (int32_t l = 0; l < lines; l++) {
		for (int32_t i = 0; i < length; i++) {
			for (int32_t k = 0; k < n; k++) {
				const int32_t j = std::clamp(i + k - before, 0, length - 1);
				window[size_t(k)] = rows
				    ? input.pixels[size_t(l) * size_t(image.width) + size_t(j)]
				    : input.pixels[size_t(j) * size_t(image.width) + size_t(l)];
			}
			uint32_t& out = rows ? image.At(i, l) : image.At(l, i);
			out = f(window, out);
		}
	}
}

uint32_t Channel(uint32_t p, int c)
{
	return (p >> (8 * c)) & 0xFF;
}

Window FloatWindow(const std::vector<float>& weights)
{
	return [weights](const std::vector<uint32_t>& w, uint32_t) {
		uint32_t out = 0;
		for (int c = 0; c < 4; c++) {
			float sum = 0.0f;
			for (size_t k = 0; k < w.size(); k++)
				sum += weights[k] * float(Channel(w[k], c));
			out |= uint32_t(std::min(sum, 255.0f) + 0.5f) << (8 * c);
		}
		return out;
	};
}

Window IntWindow(const std::vector<int32_t>& weights, bool alphaOnly)
{
	return [weights, alphaOnly](const std::vector<uint32_t>& w, uint32_t self) {
		int64_t total = 0;
		for (int32_t v : weights)
			total += v;
		total = std::max<int64_t>(total, 1);
		uint32_t out = alphaOnly ? self & 0x00FFFFFF : 0;
		for (int c = alphaOnly ? 3 : 0; c < 4; c++) {
			int64_t sum = 0;
			for (size_t k = 0; k < w.size(); k++)
				sum += int64_t(weights[k]) * Channel(w[k], c);
			out |= uint32_t(std::min<int64_t>(sum / total, 255)) << (8 * c);
		}
		return out;
	};
}

// The Gaussian weights of a sigma, as the blurs compute them.
std::vector<float> GaussianWeights(float sigma, float& smallest)
{
	const int32_t r = std::max(1 + int32_t(2.0f * sigma), 2);
	std::vector<float> weights;
	smallest = 1000000.0f;
	const double root = std::sqrt(double(6.2831855f * sigma * sigma));
	for (int32_t k = 0; k <= 2 * r; k++) {
		const float d = float(std::abs(k - r));
		const float e = -(d * d) / (2.0f * sigma * sigma);
		const float w = float(std::pow(double(2.7182817f), double(e)) / root);
		weights.push_back(w);
		if (w > 0.000001f)
			smallest = std::min(smallest, w);
	}
	return weights;
}

std::vector<int32_t> IntegerWeights(float sigma)
{
	float smallest;
	const std::vector<float> weights = GaussianWeights(sigma, smallest);
	std::vector<int32_t> out;
	for (float w : weights)
		out.push_back(int32_t(std::floor(w / smallest + 0.5f)));
	return out;
}

void FloatGaussian(Plain& image, float sigma)
{
	float smallest;
	std::vector<float> weights = GaussianWeights(sigma, smallest);
	float sum = 0.0f;
	for (float w : weights)
		sum += w;
	for (float& w : weights)
		w /= sum;
	const int32_t n = int32_t(weights.size());
	Pass(image, true, n / 2, n, FloatWindow(weights));
	Pass(image, false, n / 2, n, FloatWindow(weights));
}

void IntBlur(Plain& image, const std::vector<int32_t>& weights, bool alphaOnly)
{
	const int32_t n = int32_t(weights.size());
	Pass(image, true, n / 2, n, IntWindow(weights, alphaOnly));
	Pass(image, false, n / 2, n, IntWindow(weights, alphaOnly));
}

void Box(Plain& image, int32_t window, bool alphaOnly)
{
	const std::vector<int32_t> ones(size_t(window), 1);
	for (bool rows : {true, false}) {
		for (int pass = 0; pass < 2; pass++)
			Pass(image, rows, window / 2, window, IntWindow(ones, alphaOnly));
	}
}

std::vector<uint32_t> AlphaRow(VD_BaseImage& image, int32_t y, int32_t from, int32_t to)
{
	std::vector<uint32_t> out;
	for (int32_t x = from; x <= to; x++)
		out.push_back(Pixel32(image, x, y) >> 24);
	return out;
}

} // namespace

TEST(GaussianBlur, IntegerWeightTables)
{
	// A one-row image: the column pass reads the same row for every tap and changes nothing,
	// so an impulse of the weight total spreads into the weights themselves.
	const struct {
		float sigma;
		uint32_t impulse;
		std::vector<uint32_t> expected;
	} cases[] = {
	    {1.0f, 226, {0, 1, 12, 55, 90, 55, 12, 1, 0}},
	    {0.75f, 65, {0, 0, 1, 14, 35, 14, 1, 0, 0}},
	    // Weights 0, 1, 259, 1, 0 (total 261): 255 / 261 rounds down to nothing beside it.
	    {0.3f, 255, {0, 0, 0, 0, 253, 0, 0, 0, 0}},
	};
	for (const auto& c : cases) {
		auto image = MakeImage32(21, 1, 0x00102030);
		Pixel32(*image, 10, 0) = (c.impulse << 24) | 0x00102030;
		image->Buffer()->GaussianBlurAlpha(c.sigma);
		EXPECT_EQ(AlphaRow(*image, 0, 6, 14), c.expected) << c.sigma;
		// Colour untouched.
		for (int32_t x = 0; x < 21; x++)
			ASSERT_EQ(Pixel32(*image, x, 0) & 0x00FFFFFF, 0x00102030u);
	}
	EXPECT_EQ(IntegerWeights(1.0f), (std::vector<int32_t> {1, 12, 55, 90, 55, 12, 1}));
	EXPECT_EQ(IntegerWeights(0.3f), (std::vector<int32_t> {0, 1, 259, 1, 0}));
}

TEST(GaussianBlur, NegligibleSigmaChangesNothing)
{
	std::mt19937 random(3);
	const Plain original = RandomImage(random, 9, 7);
	for (float sigma : {0.0f, 0.0000005f, -2.0f, std::nanf(""), 1.0e9f}) {
		auto image = Write(original);
		image->Buffer()->GaussianBlurFloat(sigma);
		image->Buffer()->GaussianBlurAlpha(sigma);
		GaussianBlurInteger(*image->Buffer(), sigma, false);
		EXPECT_EQ(Read(*image).pixels, original.pixels) << sigma;
	}
}

TEST(Blurs, UniformStaysUniform)
{
	const uint32_t value = 0x80FF4010u;
	const std::vector<std::function<void(VD_PixelBuffer&)>> blurs = {
	    [](VD_PixelBuffer& b) { b.GaussianBlurFloat(2.5f); },
	    [](VD_PixelBuffer& b) { GaussianBlurInteger(b, 2.5f, false); },
	    [](VD_PixelBuffer& b) { b.GaussianBlurAlpha(3.0f); },
	    [](VD_PixelBuffer& b) { b.BoxBlur(9); },
	    [](VD_PixelBuffer& b) { b.BoxBlurAlpha(40); },
	    [](VD_PixelBuffer& b) { b.DiscBlur(12); },
	    [](VD_PixelBuffer& b) { b.Blur(1.5f); },
	};
	for (size_t i = 0; i < blurs.size(); i++) {
		auto image = MakeImage32(13, 11, value);
		blurs[i](*image->Buffer());
		for (uint32_t p : Read(*image).pixels)
			ASSERT_EQ(p, value) << "blur " << i;
	}
}

TEST(GaussianBlur, MatchesPlainPassesOverRandomImages)
{
	const uint32_t seed = std::random_device {}();
	std::printf("GaussianBlur seed %" PRIu32 "\n", seed);
	std::mt19937 random(seed);
	const float sigmas[] = {0.3f, 0.75f, 1.0f, 1.7f, 3.2f, 4.5f};
	for (int32_t round = 0; round < 24; round++) {
		const int32_t width = 1 + int32_t(random() % 40);
		const int32_t height = 1 + int32_t(random() % 30);
		const float sigma = sigmas[random() % 6];
		const Plain original = RandomImage(random, width, height);

		Plain expected = original;
		FloatGaussian(expected, sigma);
		auto image = Write(original);
		image->Buffer()->GaussianBlurFloat(sigma);
		ASSERT_EQ(Read(*image).pixels, expected.pixels)
		    << "float " << width << "x" << height << " sigma " << sigma << " seed " << seed;

		expected = original;
		IntBlur(expected, IntegerWeights(sigma), false);
		image = Write(original);
		GaussianBlurInteger(*image->Buffer(), sigma, false);
		ASSERT_EQ(Read(*image).pixels, expected.pixels)
		    << "integer " << width << "x" << height << " sigma " << sigma << " seed " << seed;

		expected = original;
		IntBlur(expected, IntegerWeights(sigma), true);
		image = Write(original);
		image->Buffer()->GaussianBlurAlpha(sigma);
		ASSERT_EQ(Read(*image).pixels, expected.pixels)
		    << "alpha " << width << "x" << height << " sigma " << sigma << " seed " << seed;
	}
}

TEST(GaussianBlur, WorksInASubBufferOnly)
{
	std::mt19937 random(11);
	const Plain original = RandomImage(random, 20, 16);
	auto image = Write(original);
	VD_PixelBuffer part;
	ASSERT_EQ(image->Buffer()->SubBuffer(VD_Rect(4, 3, 13, 10), part, false), 0);
	part.GaussianBlurFloat(1.2f);

	Plain inner {10, 8, {}};
	for (int32_t y = 3; y <= 10; y++) {
		for (int32_t x = 4; x <= 13; x++)
			inner.pixels.push_back(original.pixels[size_t(y) * 20 + size_t(x)]);
	}
	FloatGaussian(inner, 1.2f);
	const Plain after = Read(*image);
	for (int32_t y = 0; y < 16; y++) {
		for (int32_t x = 0; x < 20; x++) {
			const bool inside = x >= 4 && x <= 13 && y >= 3 && y <= 10;
			const uint32_t expected = inside ? inner.pixels[size_t(y - 3) * 10 + size_t(x - 4)]
			                                 : original.pixels[size_t(y) * 20 + size_t(x)];
			ASSERT_EQ(after.pixels[size_t(y) * 20 + size_t(x)], expected) << x << "," << y;
		}
	}
}

TEST(GaussianBlur, BlurChoosesTheFloatVariantOnceTablesAreBuilt)
{
	BuildBlendTables();
	std::mt19937 random(5);
	const Plain original = RandomImage(random, 17, 9);
	auto a = Write(original);
	auto b = Write(original);
	a->Buffer()->Blur(2.0f);
	b->Buffer()->GaussianBlurFloat(2.0f);
	EXPECT_EQ(Read(*a).pixels, Read(*b).pixels);
}

TEST(BoxBlur, WindowWidths)
{
	const struct {
		int32_t size, window;
	} cases[] = {{0, 3}, {1, 3}, {4, 3}, {6, 3}, {7, 3}, {10, 5}, {11, 5}, {14, 7}, {255, 127},
	    {256, 128}, {300, 128}};
	std::mt19937 random(9);
	const Plain original = RandomImage(random, 300, 3);
	for (const auto& c : cases) {
		Plain expected = original;
		Box(expected, c.window, false);
		auto image = Write(original);
		image->Buffer()->BoxBlur(c.size);
		EXPECT_EQ(Read(*image).pixels, expected.pixels) << c.size;
	}
	// Two passes of a 5-wide window spread an impulse into a triangle.
	auto image = MakeImage32(21, 1);
	Pixel32(*image, 10, 0) = 0xFF000000u;
	image->Buffer()->BoxBlurAlpha(10);
	EXPECT_EQ(AlphaRow(*image, 0, 5, 15),
	    (std::vector<uint32_t> {0, 10, 20, 30, 40, 51, 40, 30, 20, 10, 0}));
}

TEST(BoxBlur, MatchesPlainPassesOverRandomImages)
{
	const uint32_t seed = std::random_device {}();
	std::printf("BoxBlur seed %" PRIu32 "\n", seed);
	std::mt19937 random(seed);
	for (int32_t round = 0; round < 30; round++) {
		const int32_t width = 1 + int32_t(random() % 50);
		const int32_t height = 1 + int32_t(random() % 50);
		const int32_t size = int32_t(random() % 70);
		const bool alphaOnly = random() % 2 == 0;
		const Plain original = RandomImage(random, width, height);
		int32_t window = int32_t(std::floor(float(std::clamp(size, 1, 256)) / 2.0f + 0.5f));
		if (window % 2 == 0)
			window += float(window) > float(std::clamp(size, 1, 256)) / 2.0f ? -1 : 1;
		window = std::clamp(window, 3, 128);
		Plain expected = original;
		Box(expected, window, alphaOnly);
		auto image = Write(original);
		if (alphaOnly)
			image->Buffer()->BoxBlurAlpha(size);
		else
			image->Buffer()->BoxBlur(size);
		ASSERT_EQ(Read(*image).pixels, expected.pixels)
		    << width << "x" << height << " size " << size << " seed " << seed;
	}
}

TEST(DiscBlur, SinglePixel)
{
	auto image = MakeImage32(15, 15, 0x00336699);
	Pixel32(*image, 7, 7) = 0xFF336699;
	image->Buffer()->DiscBlur(5);
	EXPECT_EQ(Pixel32(*image, 7, 7) >> 24, 28u);
	EXPECT_EQ(Pixel32(*image, 6, 7) >> 24, 14u);
	EXPECT_EQ(Pixel32(*image, 8, 7) >> 24, 14u);
	EXPECT_EQ(Pixel32(*image, 7, 6) >> 24, 14u);
	EXPECT_EQ(Pixel32(*image, 7, 8) >> 24, 14u);
	for (uint32_t p : Read(*image).pixels)
		ASSERT_EQ(p & 0x00FFFFFF, 0x00336699u);
}

TEST(DiscBlur, MatchesPlainPassesOverRandomImages)
{
	const uint32_t seed = std::random_device {}();
	std::printf("DiscBlur seed %" PRIu32 "\n", seed);
	std::mt19937 random(seed);
	for (int32_t round = 0; round < 20; round++) {
		const int32_t width = 1 + int32_t(random() % 40);
		const int32_t height = 1 + int32_t(random() % 40);
		int32_t size = int32_t(random() % 30);
		const Plain original = RandomImage(random, width, height);
		auto image = Write(original);
		image->Buffer()->DiscBlur(size);

		VD_BlurKernel kernel;
		BuildDiscKernel(kernel, size);
		std::vector<int32_t> weights;
		for (int32_t c = 0; c <= 2 * kernel.radius; c++)
			weights.push_back(kernel.At(c, kernel.radius + 1));
		Plain expected = original;
		IntBlur(expected, weights, true);
		ASSERT_EQ(Read(*image).pixels, expected.pixels)
		    << width << "x" << height << " radius " << size << " seed " << seed;
	}
}

TEST(Blurs, OtherDepthsAreLeftAlone)
{
	VD_BaseImage image;
	ASSERT_EQ(image.Allocate(6, 4, 24), 0);
	for (int32_t y = 0; y < 4; y++) {
		for (int32_t x = 0; x < 18; x++)
			image.RowAddress(y)[x] = uint8_t(x * 13 + y);
	}
	VD_BaseImage copy;
	copy.CopyFrom(image);
	image.Buffer()->Blur(2.0f);
	image.Buffer()->GaussianBlurFloat(2.0f);
	image.Buffer()->BoxBlur(6);
	image.Buffer()->DiscBlur(6);
	for (int32_t y = 0; y < 4; y++) {
		for (int32_t x = 0; x < 18; x++)
			ASSERT_EQ(image.RowAddress(y)[x], uint8_t(x * 13 + y));
	}
}
