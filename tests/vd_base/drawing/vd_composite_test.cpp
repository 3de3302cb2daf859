#include "vd_base/drawing/vd_composite_p.h"

#include <cinttypes>
#include <cstdio>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "vd_base/drawing/drawing_test_util.h"
#include "vd_base/drawing/vd_blendpixel.h"
#include "vd_base/drawing/vd_coveragecomposite.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/rgb_color.h"

namespace {

uint32_t CompositeOne(uint32_t source, uint32_t dest, bool accumulate)
{
	auto s = OnePixel(source);
	auto d = OnePixel(dest);
	s->Buffer()->CompositeOnto(*d->Buffer(), 0, 0, accumulate);
	return Pixel32(*d, 0, 0);
}

TEST(CompositeOnto, TableOfPixels)
{
	struct Case {
		uint32_t source, dest;
		bool accumulate;
		uint32_t expected;
	};
	const Case cases[] = {
	    // Opaque red over half-transparent blue: red, alpha kept or made opaque.
	    {0xFFFF0000u, 0x800000FFu, false, 0x80FF0000u},
	    {0xFFFF0000u, 0x800000FFu, true, 0xFFFF0000u},
	    // Half white over opaque black: grey 128.
	    {0x80FFFFFFu, 0xFF000000u, false, 0xFF808080u},
	    {0x80FFFFFFu, 0xFF000000u, true, 0xFF808080u},
	    // Over a transparent pixel the alpha grows only when accumulating.
	    {0x80FFFFFFu, 0x00000000u, true, 0x80808080u},
	    {0x80FFFFFFu, 0x00000000u, false, 0x00808080u},
	    // A transparent source leaves everything, even with accumulation.
	    {0x00FFFFFFu, 0x40102030u, true, 0x40102030u},
	    // da + M[sa][255 - da]: 64 + M[128][191] = 64 + 96.
	    {0x80000000u, 0x40FFFFFFu, true, 0xA07F7F7Fu},
	    {0x01FF0000u, 0xFF00FF00u, false, 0xFF01FE00u},
	};
	for (const Case& c : cases) {
		EXPECT_EQ(CompositeOne(c.source, c.dest, c.accumulate), c.expected)
		    << std::hex << c.source << " over " << c.dest;
	}
}

TEST(CompositeOnto, PlacementClipsToTheDestination)
{
	auto source = MakeImage32(5, 2);
	for (int32_t x = 0; x < 5; x++) {
		Pixel32(*source, x, 0) = 0xFF000000u | uint32_t(x + 1);
		Pixel32(*source, x, 1) = 0xFF000000u | uint32_t(x + 11);
	}
	auto dest = MakeImage32(10, 3);
	source->Buffer()->CompositeOnto(*dest->Buffer(), -3, -1, false);
	// Source columns 3 and 4 of row 1 land on destination columns 0 and 1 of row 0.
	EXPECT_EQ(Pixel32(*dest, 0, 0), 14u);
	EXPECT_EQ(Pixel32(*dest, 1, 0), 15u);
	EXPECT_EQ(Pixel32(*dest, 2, 0), 0u);
	EXPECT_EQ(Pixel32(*dest, 0, 1), 0u);

	auto other = MakeImage32(10, 3);
	for (int32_t x : {10, -5}) {
		source->Buffer()->CompositeOnto(*other->Buffer(), x, 0, false);
		source->Buffer()->CompositeOnto(*other->Buffer(), 0, x == 10 ? 3 : -2, false);
	}
	for (int32_t y = 0; y < 3; y++) {
		for (int32_t x = 0; x < 10; x++)
			EXPECT_EQ(Pixel32(*other, x, y), 0u);
	}

	source->Buffer()->CompositeOnto(*other->Buffer(), 8, 2, false);
	EXPECT_EQ(Pixel32(*other, 8, 2), 1u);
	EXPECT_EQ(Pixel32(*other, 9, 2), 2u);
}

TEST(CompositeOnto, EqualOtherDepthsCopyAndMixedDepthsDoNothing)
{
	VD_BaseImage source, dest;
	ASSERT_EQ(source.Allocate(2, 2, 24), 0);
	ASSERT_EQ(dest.Allocate(3, 3, 24), 0);
	for (int i = 0; i < 6; i++)
		source.RowAddress(1)[i] = uint8_t(100 + i);
	source.Buffer()->CompositeOnto(*dest.Buffer(), 1, 0, true);
	EXPECT_EQ(dest.PixelAddress(1, 1)[0], 100);
	EXPECT_EQ(dest.PixelAddress(2, 1)[2], 105);
	EXPECT_EQ(dest.PixelAddress(0, 1)[0], 0);

	auto wide = MakeImage32(2, 2, 0xFFFFFFFFu);
	wide->Buffer()->CompositeOnto(*dest.Buffer(), 0, 0, false);
	EXPECT_EQ(dest.PixelAddress(0, 0)[0], 0);
}

// Every source alpha over every destination alpha, with colours that differ per pixel.
std::vector<uint32_t> Interesting(std::mt19937& random, size_t count)
{
	static const uint32_t kAlphas[] = {0, 1, 2, 127, 128, 254, 255};
	std::vector<uint32_t> pixels(count);
	for (uint32_t& p : pixels) {
		const uint32_t a = random() % 3 == 0 ? kAlphas[random() % 7] : random() % 256;
		p = (a << 24) | (random() & 0x00FFFFFFu);
	}
	return pixels;
}

TEST(CompositeRow, FastVariantsMatchTheReference)
{
	const uint32_t seed = std::random_device {}();
	std::printf("CompositeRow seed %" PRIu32 "\n", seed);
	std::mt19937 random(seed);
	using Row = void (*)(uint32_t*, const uint32_t*, int32_t, bool);
	std::vector<std::pair<const char*, Row>> variants = {{"dispatch", CompositeRow}};
#if defined(VD_HAVE_COMPOSITE_SSE2)
	variants.push_back({"sse2", CompositeRowSSE2});
#endif
#if defined(VD_HAVE_COMPOSITE_AVX2)
	if (CompositeRowHasAVX2())
		variants.push_back({"avx2", CompositeRowAVX2});
#endif
	for (int round = 0; round < 300; round++) {
		const int32_t count = int32_t(random() % 70);
		const bool accumulate = (random() & 1) != 0;
		// Runs of opaque or transparent pixels reach the block shortcuts.
		std::vector<uint32_t> source = Interesting(random, size_t(count) + 1);
		if (round % 3 == 1) {
			for (uint32_t& p : source)
				p |= 0xFF000000u;
		} else if (round % 3 == 2 && round % 2 == 0) {
			for (uint32_t& p : source)
				p &= 0x00FFFFFFu;
		}
		const std::vector<uint32_t> dest = Interesting(random, size_t(count) + 1);
		std::vector<uint32_t> expected = dest;
		// Offset by one so that the rows are not 16-byte aligned.
		CompositeRowReference(
		    expected.data() + 1, source.data() + 1, count - 1 < 0 ? 0 : count - 1, accumulate);
		for (const auto& [name, row] : variants) {
			std::vector<uint32_t> out = dest;
			row(out.data() + 1, source.data() + 1, count - 1 < 0 ? 0 : count - 1, accumulate);
			ASSERT_EQ(out, expected) << name << " count " << count << " seed " << seed;
		}
	}
}

TEST(CompositeCoverageRow, MatchesColouringThenCompositing)
{
	const uint32_t seed = std::random_device {}();
	std::printf("CompositeCoverageRow seed %" PRIu32 "\n", seed);
	std::mt19937 random(seed);
	using Row = void (*)(uint32_t*, const uint32_t*, int32_t, uint32_t, bool);
	std::vector<std::pair<const char*, Row>> variants
	    = {{"dispatch", CompositeCoverageRow}, {"scalar", CompositeCoverageRowScalar}};
#if defined(VD_HAVE_COMPOSITE_AVX2)
	if (CompositeRowHasAVX2())
		variants.push_back({"avx2", CompositeCoverageRowAVX2});
#endif
	for (int round = 0; round < 300; round++) {
		const int32_t count = int32_t(random() % 70);
		const bool accumulate = (random() & 1) != 0;
		const uint32_t rgb = uint32_t(random());
		// Coverage is white with its alpha in every channel; only red counts.
		std::vector<uint32_t> coverage = Interesting(random, size_t(count));
		if (round % 2 == 0) {
			for (uint32_t& p : coverage) {
				const uint32_t a = p >> 24;
				p = (a << 24) | (a << 16) | (a << 8) | a;
			}
		}
		// Runs of empty or full coverage reach the block shortcuts.
		if (round % 3 != 0) {
			const uint32_t fill = round % 3 == 1 ? 0xFFFFFFFFu : 0u;
			for (size_t k = 0; k < coverage.size(); k++) {
				if ((k / 9) % 2 == 0)
					coverage[k] = fill;
			}
		}
		const std::vector<uint32_t> dest = Interesting(random, size_t(count));
		std::vector<uint32_t> expected = dest;
		CompositeCoverageRowReference(expected.data(), coverage.data(), count, rgb, accumulate);
		for (const auto& [name, row] : variants) {
			std::vector<uint32_t> out = dest;
			row(out.data(), coverage.data(), count, rgb, accumulate);
			ASSERT_EQ(out, expected) << name << " count " << count << " seed " << seed;
		}

		// The buffer operation places and clips as CompositeOnto does.
		if (count < 2)
			continue;
		auto cover = MakeImage32(count, 1);
		auto onto = MakeImage32(count, 1);
		auto coloured = MakeImage32(count, 1);
		auto reference = MakeImage32(count, 1);
		for (int32_t x = 0; x < count; x++) {
			Pixel32(*cover, x, 0) = coverage[size_t(x)];
			Pixel32(*onto, x, 0) = dest[size_t(x)];
			Pixel32(*reference, x, 0) = dest[size_t(x)];
			Pixel32(*coloured, x, 0)
			    = ((coverage[size_t(x)] << 8) & 0xFF000000u) | (rgb & 0x00FFFFFFu);
		}
		const int32_t shift = int32_t(random() % 5) - 2;
		CompositeCoverageOnto(*cover->Buffer(), rgb, *onto->Buffer(), shift, 0, accumulate);
		coloured->Buffer()->CompositeOnto(*reference->Buffer(), shift, 0, accumulate);
		for (int32_t x = 0; x < count; x++)
			ASSERT_EQ(Pixel32(*onto, x, 0), Pixel32(*reference, x, 0)) << "x " << x;
	}
}

TEST(CompositeRow, ReferenceMatchesTheRuleForEveryAlphaPair)
{
	for (uint32_t sa = 0; sa < 256; sa++) {
		std::vector<uint32_t> source(256), dest(256);
		for (uint32_t da = 0; da < 256; da++) {
			source[da] = (sa << 24) | 0x00C86432u;
			dest[da] = (da << 24) | 0x001E96FAu;
		}
		for (bool accumulate : {false, true}) {
			std::vector<uint32_t> out = dest;
			CompositeRow(out.data(), source.data(), 256, accumulate);
			for (uint32_t da = 0; da < 256; da++) {
				const auto m = [](uint32_t a, uint32_t b) { return (2 * a * b + 255) / 510; };
				uint32_t expected = dest[da];
				if (sa != 0) {
					const uint32_t r = m(sa, 0xC8) + m(255 - sa, 0x1E);
					const uint32_t g = m(sa, 0x64) + m(255 - sa, 0x96);
					const uint32_t b = m(sa, 0x32) + m(255 - sa, 0xFA);
					uint32_t a = da;
					if (accumulate)
						a = sa == 255 ? 255 : std::min<uint32_t>(255, da + m(sa, 255 - da));
					expected = (a << 24) | (r << 16) | (g << 8) | b;
				}
				ASSERT_EQ(out[da], expected) << sa << " " << da << " " << accumulate;
			}
		}
	}
}

TEST(CompositeAtop, OnlyWhereTheDestinationHasAlpha)
{
	auto source = MakeImage32(3, 1, 0x80FFFFFFu);
	Pixel32(*source, 2, 0) = 0xFF0000FFu;
	auto dest = MakeImage32(3, 1, 0x40000000u);
	Pixel32(*dest, 0, 0) = 0x00000000u;
	source->Buffer()->CompositeAtop(*dest->Buffer(), 0, 0);
	EXPECT_EQ(Pixel32(*dest, 0, 0), 0x00000000u);
	EXPECT_EQ(Pixel32(*dest, 1, 0), 0x40808080u);
	EXPECT_EQ(Pixel32(*dest, 2, 0), 0x400000FFu);
}

TEST(CompositeBehind, PutsTheSourceUnderneath)
{
	struct Case {
		uint32_t source, dest, expected;
	};
	const Case cases[] = {
	    {0x80102030u, 0x00FFFFFFu, 0x80102030u},
	    {0x00102030u, 0x00FFFFFFu, 0x00FFFFFFu},
	    {0x80102030u, 0xFF405060u, 0xFF405060u},
	    // m = 128: M[128][d] + M[127][s], alpha 128 + M[127][255].
	    {0xFF0000FFu, 0x80FF0000u, 0xFF80007Fu},
	    {0x80000000u, 0x80FFFFFFu, 0xC0808080u},
	};
	for (const Case& c : cases) {
		auto s = OnePixel(c.source);
		auto d = OnePixel(c.dest);
		s->Buffer()->CompositeBehind(*d->Buffer(), 0, 0);
		EXPECT_EQ(Pixel32(*d, 0, 0), c.expected) << std::hex << c.source << " " << c.dest;
	}
}

TEST(CopyLowerAlpha, TakesColourAndTheSmallerAlpha)
{
	auto source = MakeImage32(2, 1, 0xC0102030u);
	Pixel32(*source, 1, 0) = 0x20405060u;
	auto dest = MakeImage32(2, 1, 0x80FFFFFFu);
	source->Buffer()->CopyLowerAlpha(*dest->Buffer(), 0, 0);
	EXPECT_EQ(Pixel32(*dest, 0, 0), 0x80102030u);
	EXPECT_EQ(Pixel32(*dest, 1, 0), 0x20405060u);
}

TEST(BlendOnto, AlphaOffsetRaisesOrLowersTheSourceAlpha)
{
	struct Case {
		uint32_t source;
		int32_t offset;
		uint32_t expected;
	};
	const uint32_t dest = 0x40000000u;
	const Case cases[] = {
	    {0xFFFFFFFFu, -255, dest},
	    {0x00FFFFFFu, 255, 0x40FFFFFFu},
	    {0x80FFFFFFu, 0, 0x40808080u},
	    {0x00FFFFFFu, 128, 0x40808080u},
	    {0x80FFFFFFu, -128, dest},
	    {0x80FFFFFFu, 127, 0x40FFFFFFu},
	};
	for (const Case& c : cases) {
		auto s = OnePixel(c.source);
		auto d = OnePixel(dest);
		s->Buffer()->BlendOnto(*d->Buffer(), 0, 0, c.offset);
		EXPECT_EQ(Pixel32(*d, 0, 0), c.expected)
		    << std::hex << c.source << " " << std::dec << c.offset;
	}
}

TEST(CompositeScaledOnto, ScalesThroughATemporaryImage)
{
	auto source = MakeImage32(1, 1, 0xFF112233u);
	auto dest = MakeImage32(6, 6, 0xFF000000u);
	source->Buffer()->CompositeScaledOnto(*dest->Buffer(), 1, 1, 4, 4, true, false);
	for (int32_t y = 0; y < 6; y++) {
		for (int32_t x = 0; x < 6; x++) {
			const bool inside = x >= 1 && x <= 4 && y >= 1 && y <= 4;
			EXPECT_EQ(Pixel32(*dest, x, y), inside ? 0xFF112233u : 0xFF000000u) << x << "," << y;
		}
	}

	auto half = MakeImage32(2, 1, 0x80FFFFFFu);
	auto target = MakeImage32(4, 1, 0xFF000000u);
	half->Buffer()->BlendScaledOnto(*target->Buffer(), 0, 0, 4, 1, 127);
	EXPECT_EQ(Pixel32(*target, 3, 0), 0xFFFFFFFFu);
	half->Buffer()->CopyLowerAlphaScaled(*target->Buffer(), 0, 0, 3, 1);
	EXPECT_EQ(Pixel32(*target, 2, 0), 0x80FFFFFFu);
	EXPECT_EQ(Pixel32(*target, 3, 0), 0xFFFFFFFFu);
}

TEST(TileCompositeOnto, CoversTheDestinationFromTheOffset)
{
	auto tile = MakeImage32(3, 2);
	for (int32_t y = 0; y < 2; y++) {
		for (int32_t x = 0; x < 3; x++)
			Pixel32(*tile, x, y) = 0xFF000000u | uint32_t(y * 3 + x);
	}
	for (int32_t offset : {4, 1, 0, -2, -7, -3000}) {
		auto dest = MakeImage32(7, 5);
		tile->Buffer()->TileCompositeOnto(*dest->Buffer(), offset);
		const int32_t shift = ((offset % 3) + 3) % 3;
		for (int32_t y = 0; y < 5; y++) {
			for (int32_t x = 0; x < 7; x++) {
				// Alpha is not accumulated, so it stays 0.
				const uint32_t expected = uint32_t((y % 2) * 3 + ((x - shift) % 3 + 3) % 3);
				ASSERT_EQ(Pixel32(*dest, x, y), expected) << offset << " " << x << "," << y;
			}
		}
	}
}

TEST(FillOver, ThirtyTwoBits)
{
	auto image = MakeImage32(2, 1, 0x40000000u);
	Pixel32(*image, 1, 0) = 0xFFFFFFFFu;
	image->Buffer()->FillOver(rgb_color {255, 0, 0, 128});
	EXPECT_EQ(Pixel32(*image, 0, 0), 0x40800000u);
	EXPECT_EQ(Pixel32(*image, 1, 0), 0xFFFF7F7Fu);
	image->Buffer()->FillOver(rgb_color {1, 2, 3, 255});
	EXPECT_EQ(Pixel32(*image, 0, 0), 0x40010203u);
	image->Buffer()->FillOver(rgb_color {200, 200, 200, 0});
	EXPECT_EQ(Pixel32(*image, 0, 0), 0x40010203u);
}

TEST(FillOver, SixteenAndFifteenBits)
{
	VD_BaseImage image16, image15, image24;
	ASSERT_EQ(image16.Allocate(1, 1, 16), 0);
	ASSERT_EQ(image15.Allocate(1, 1, 15), 0);
	ASSERT_EQ(image24.Allocate(1, 1, 24), 0);
	image16.Buffer()->FillOver(rgb_color {255, 255, 255, 255});
	EXPECT_EQ(Pixel16(image16, 0, 0), 0xFFFF);
	image15.Buffer()->FillOver(rgb_color {255, 255, 255, 255});
	EXPECT_EQ(Pixel16(image15, 0, 0), 0x7FFF);
	// White (widened to 248, 252, 248) half over, with black half on top: 124, 126, 124.
	image16.Buffer()->FillOver(rgb_color {0, 0, 0, 128});
	EXPECT_EQ(Pixel16(image16, 0, 0), (15 << 11) | (31 << 5) | 15);
	Pixel16(image15, 0, 0) = 0x8000 | (31 << 10);
	image15.Buffer()->FillOver(rgb_color {0, 0, 255, 128});
	EXPECT_EQ(Pixel16(image15, 0, 0), (15 << 10) | 16);
	image24.Buffer()->FillOver(rgb_color {255, 255, 255, 255});
	EXPECT_EQ(image24.Pixels()[0], 0);
}

TEST(BlendPixel, ThirtyTwoSixteenFifteen)
{
	uint8_t pixel[4] = {0x00, 0x00, 0x00, 0x40}; // blue, green, red, alpha
	BlendPixel32(pixel, rgb_color {255, 128, 0, 128});
	EXPECT_EQ(pixel[0], 0);
	EXPECT_EQ(pixel[1], 64);
	EXPECT_EQ(pixel[2], 128);
	EXPECT_EQ(pixel[3], 0xC0);
	BlendPixel32(pixel, rgb_color {0, 0, 0, 200});
	EXPECT_EQ(pixel[3], 255);

	uint16_t p16 = 0;
	BlendPixel16(reinterpret_cast<uint8_t*>(&p16), rgb_color {255, 255, 255, 255});
	EXPECT_EQ(p16, 0xFFFF);
	uint16_t p15 = 0x8000;
	BlendPixel15(reinterpret_cast<uint8_t*>(&p15), rgb_color {255, 0, 0, 128});
	EXPECT_EQ(p15, 16 << 10);
}

} // namespace
