#include "vd_base/drawing/vd_blur_p.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace {

using SpanFunc = void (*)(uint32_t*, const uint32_t* const*, const float*, int32_t, int32_t);

struct Variant {
	const char* name;
	SpanFunc span;
	bool available;
};

std::vector<Variant> FloatVariants()
{
	std::vector<Variant> variants {{"chosen", BlurSpanFloat, true}};
#if defined(VD_HAVE_BLUR_SSE2)
	variants.push_back({"sse2", BlurSpanFloatSSE2, true});
#endif
#if defined(VD_HAVE_BLUR_AVX2)
	variants.push_back({"avx2", BlurSpanFloatAVX2, BlurHasAVX2()});
#endif
	return variants;
}

uint32_t RandomPixel(std::mt19937& random)
{
	// Mostly arbitrary, with runs of the extremes that reach the 255 cap.
	switch (random() % 4) {
	case 0:
		return 0xFFFFFFFFu;
	case 1:
		return 0;
	default:
		return random();
	}
}

} // namespace

TEST(BlurSpanFloat, VariantsMatchTheReference)
{
	const uint32_t seed = std::random_device {}();
	std::printf("BlurSpanFloat seed %" PRIu32 "\n", seed);
	std::mt19937 random(seed);
	for (int32_t round = 0; round < 300; round++) {
		const int32_t n = 1 + 2 * int32_t(random() % 31);
		const int32_t count = int32_t(random() % 70);
		std::vector<float> weights(static_cast<size_t>(n));
		float sum = 0.0f;
		for (float& w : weights) {
			w = float(random() % 1000 + 1);
			sum += w;
		}
		// Weights that add up to about 1, and sometimes a little over, so sums reach the cap.
		const float scale = round % 3 == 0 ? 1.002f : 1.0f;
		for (float& w : weights)
			w = w / sum * scale;
		std::vector<std::vector<uint32_t>> rows(static_cast<size_t>(n));
		std::vector<const uint32_t*> taps(static_cast<size_t>(n));
		for (int32_t k = 0; k < n; k++) {
			rows[size_t(k)].resize(size_t(count) + 1);
			for (uint32_t& p : rows[size_t(k)])
				p = RandomPixel(random);
			taps[size_t(k)] = rows[size_t(k)].data();
		}
		std::vector<uint32_t> expected(size_t(count) + 1, 0x12345678u);
		BlurSpanFloatReference(expected.data(), taps.data(), weights.data(), n, count);
		for (const Variant& variant : FloatVariants()) {
			if (!variant.available)
				continue;
			std::vector<uint32_t> out(size_t(count) + 1, 0x12345678u);
			variant.span(out.data(), taps.data(), weights.data(), n, count);
			ASSERT_EQ(out, expected)
			    << variant.name << " n " << n << " count " << count << " seed " << seed;
		}
	}
}

TEST(BlurSpanInt, VariantsMatchTheReference)
{
	using IntFunc = void (*)(uint32_t*, const uint32_t* const*, const int32_t*, int32_t,
	    const VD_BlurDivider&, int32_t, bool);
	struct IntVariant {
		const char* name;
		IntFunc span;
		bool available;
	};
	std::vector<IntVariant> variants {{"chosen", BlurSpanInt, true}};
#if defined(VD_HAVE_BLUR_SSE2)
	variants.push_back({"sse2", BlurSpanIntSSE2, true});
	variants.push_back({"avx2", BlurSpanIntAVX2, BlurHasAVX2()});
#endif
	const uint32_t seed = std::random_device {}();
	std::printf("BlurSpanInt seed %" PRIu32 "\n", seed);
	std::mt19937 random(seed);
	for (int32_t round = 0; round < 400; round++) {
		const int32_t n = 1 + 2 * int32_t(random() % 31);
		const int32_t count = int32_t(random() % 70);
		const bool alphaOnly = random() % 2 == 0;
		// Totals up to the largest the vector variants take (65793), and past it for the chosen
		// kernel, which then runs the plain one.
		const int32_t largest = round % 4 == 0 ? 3000000 / n : 65793 / n;
		std::vector<int32_t> weights(static_cast<size_t>(n));
		uint32_t total = 0;
		for (int32_t& w : weights) {
			w = int32_t(random() % uint32_t(largest + 1));
			total += uint32_t(w);
		}
		if (total == 0) {
			weights[0] = 1;
			total = 1;
		}
		// Sometimes a divisor below the total, so that quotients reach the cap.
		const uint32_t divisor = round % 5 == 0 ? std::max(1u, total / 3) : total;
		const VD_BlurDivider divider(divisor);
		std::vector<std::vector<uint32_t>> rows(static_cast<size_t>(n));
		std::vector<const uint32_t*> taps(static_cast<size_t>(n));
		for (int32_t k = 0; k < n; k++) {
			rows[size_t(k)].resize(size_t(count) + 1);
			for (uint32_t& p : rows[size_t(k)])
				p = RandomPixel(random);
			taps[size_t(k)] = rows[size_t(k)].data();
		}
		std::vector<uint32_t> start(size_t(count) + 1);
		for (uint32_t& p : start)
			p = random();
		std::vector<uint32_t> expected = start;
		BlurSpanIntReference(
		    expected.data(), taps.data(), weights.data(), n, divider, count, alphaOnly);
		for (const IntVariant& variant : variants) {
			if (!variant.available
			    || (variant.span != BlurSpanInt && !BlurSpanIntExactInFloat(divider)))
				continue;
			std::vector<uint32_t> out = start;
			variant.span(out.data(), taps.data(), weights.data(), n, divider, count, alphaOnly);
			ASSERT_EQ(out, expected)
			    << variant.name << " n " << n << " count " << count << " divisor " << divisor
			    << " alpha " << alphaOnly << " seed " << seed;
		}
	}
}

TEST(BlurSpanFloat, RoundsAndCaps)
{
	const uint32_t a = 0x0A0B0C0Du, b = 0xFF000080u;
	const uint32_t* taps[2] = {&a, &b};
	const float halves[2] = {0.5f, 0.5f};
	uint32_t out = 0;
	BlurSpanFloatReference(&out, taps, halves, 2, 1);
	// (0x0A + 0xFF) / 2 = 132.5 -> 133; 5.5 -> 6; 6 -> 6; (0x0D + 0x80) / 2 = 70.5 -> 71.
	EXPECT_EQ(out, 0x85060647u);
	const float over[2] = {1.5f, 1.5f};
	BlurSpanFloatReference(&out, taps, over, 2, 1);
	// Alpha 397.5 is capped; red 16.5 -> 17, green 18, blue 211.5 -> 212.
	EXPECT_EQ(out, 0xFF1112D4u);
}

TEST(BlurDivider, ExactForEveryBoxWindowAndLargeDivisors)
{
	for (uint32_t d = 1; d <= 128; d++) {
		const VD_BlurDivider divider(d);
		for (uint32_t n = 0; n <= d * 255; n++)
			ASSERT_EQ(divider.Divide(n), n / d) << n << " / " << d;
	}
	std::mt19937 random(7);
	for (int i = 0; i < 100000; i++) {
		const uint32_t d = 1 + random() % ((1u << 24) - 1);
		const uint64_t n = random() % (uint64_t(d) * 255 + 1);
		ASSERT_EQ(VD_BlurDivider(d).Divide(n), n / d) << n << " / " << d;
	}
}
