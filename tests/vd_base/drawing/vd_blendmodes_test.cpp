#include "vd_base/drawing/vd_blendmode.h"

#include <cinttypes>
#include <cstdio>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "vd_base/drawing/drawing_test_util.h"
#include "vd_base/drawing/vd_colorops.h"
#include "vd_base/drawing/vd_pixelbuffer.h"

namespace {

uint32_t Grey(uint32_t alpha, uint32_t value)
{
	return (alpha << 24) | (value << 16) | (value << 8) | value;
}

uint32_t BlendOne(int32_t mode, uint32_t source, uint32_t dest, bool accumulate = false)
{
	auto s = OnePixel(source);
	auto d = OnePixel(dest);
	s->Buffer()->CompositeBlendMode(mode, *d->Buffer(), 0, 0, accumulate);
	return Pixel32(*d, 0, 0);
}

TEST(BlendModes, ModeFunctionsOnOpaquePairs)
{
	struct Case {
		int32_t mode;
		uint32_t s, d, expected;
	};
	const Case cases[] = {
	    {BM_MULTIPLY, 255, 100, 100},
	    {BM_MULTIPLY, 128, 128, 64},
	    {BM_MULTIPLY, 0, 200, 0},
	    {BM_SCREEN, 0, 100, 100},
	    {BM_SCREEN, 128, 128, 192},
	    {BM_SCREEN, 255, 10, 255},
	    {BM_OVERLAY, 200, 100, 156},
	    {BM_OVERLAY, 100, 200, 189},
	    {BM_OVERLAY, 255, 127, 253},
	    {BM_ADD, 200, 100, 255},
	    {BM_ADD, 20, 30, 50},
	    {BM_DIFFERENCE, 50, 200, 150},
	    {BM_DIFFERENCE, 200, 50, 150},
	    {BM_COLOR_DODGE, 255, 0, 255},
	    {BM_COLOR_DODGE, 255, 100, 255},
	    {BM_COLOR_DODGE, 127, 100, 200},
	    {BM_COLOR_DODGE, 0, 100, 100},
	    {BM_COLOR_DODGE, 200, 100, 255},
	    {BM_SOFT_LIGHT, 128, 128, 128},
	    {BM_SOFT_LIGHT, 255, 100, 159},
	    {BM_SOFT_LIGHT, 0, 0, 0},
	    {BM_SOFT_LIGHT, 255, 255, 254},
	};
	for (const Case& c : cases) {
		EXPECT_EQ(BlendOne(c.mode, Grey(255, c.s), Grey(255, c.d)), Grey(255, c.expected))
		    << "mode " << c.mode << " s " << c.s << " d " << c.d;
	}
}

TEST(BlendModes, ChannelsAreBlendedSeparately)
{
	// Multiply of (255, 128, 0) over (100, 200, 50).
	EXPECT_EQ(BlendOne(BM_MULTIPLY, 0xFFFF8000u, 0xFF64C832u), 0xFF646400u);
	EXPECT_EQ(BlendOne(BM_DIFFERENCE, 0xFF0A141Eu, 0xFF1E140Au), 0xFF140014u);
}

TEST(BlendModes, TheFrameAroundTheMode)
{
	struct Case {
		const char* what;
		uint32_t source, dest;
		bool accumulate;
		uint32_t expected;
	};
	const Case cases[] = {
	    {"transparent source", Grey(0, 255), Grey(128, 100), true, Grey(128, 100)},
	    // Over a transparent destination the mode does nothing: the plain source colour.
	    {"transparent destination", Grey(255, 200), Grey(0, 50), false, Grey(0, 200)},
	    {"transparent destination, half source", Grey(128, 200), Grey(0, 50), false, Grey(0, 125)},
	    {"transparent destination, accumulating", Grey(128, 200), Grey(0, 50), true,
	        Grey(128, 125)},
	    // B = M[128][100] + M[127][255] = 50 + 127.
	    {"half destination", Grey(255, 255), Grey(128, 100), false, Grey(128, 177)},
	    {"half destination, accumulating", Grey(255, 255), Grey(128, 100), true, Grey(255, 177)},
	    // c = M[128][100] + M[127][100] = 50 + 50.
	    {"half source", Grey(128, 255), Grey(255, 100), false, Grey(255, 100)},
	    // B = 177, c = M[64][177] + M[191][100] = 44 + 75; alpha 128 + M[64][127] = 128 + 32.
	    {"both half", Grey(64, 255), Grey(128, 100), true, Grey(160, 119)},
	};
	for (const Case& c : cases)
		EXPECT_EQ(BlendOne(BM_MULTIPLY, c.source, c.dest, c.accumulate), c.expected) << c.what;
}

TEST(BlendModes, NormalAndUnknownModesCompositeNormally)
{
	for (int32_t mode : {int32_t(BM_NORMAL), -1, 12, 1000}) {
		EXPECT_EQ(BlendOne(mode, Grey(128, 255), Grey(255, 0)), Grey(255, 128)) << mode;
		EXPECT_EQ(BlendOne(mode, Grey(255, 255), Grey(0, 0), true), Grey(255, 255)) << mode;
	}
}

TEST(BlendModes, NamedOperationsMatchTheirModes)
{
	using Operation = void (VD_PixelBuffer::*)(VD_PixelBuffer&, int32_t, int32_t, bool);
	const std::pair<int32_t, Operation> operations[] = {
	    {BM_MULTIPLY, &VD_PixelBuffer::CompositeMultiply},
	    {BM_SCREEN, &VD_PixelBuffer::CompositeScreen},
	    {BM_OVERLAY, &VD_PixelBuffer::CompositeOverlay},
	    {BM_ADD, &VD_PixelBuffer::CompositeAdd},
	    {BM_DIFFERENCE, &VD_PixelBuffer::CompositeDifference},
	    {BM_HUE, &VD_PixelBuffer::CompositeHue},
	    {BM_SATURATION, &VD_PixelBuffer::CompositeSaturation},
	    {BM_COLOR, &VD_PixelBuffer::CompositeColor},
	    {BM_LUMINOSITY, &VD_PixelBuffer::CompositeLuminosity},
	    {BM_SOFT_LIGHT, &VD_PixelBuffer::CompositeSoftLight},
	    {BM_COLOR_DODGE, &VD_PixelBuffer::CompositeColorDodge},
	};
	const uint32_t seed = std::random_device {}();
	std::printf("NamedOperationsMatchTheirModes seed %" PRIu32 "\n", seed);
	std::mt19937 random(seed);
	for (const auto& [mode, operation] : operations) {
		auto source = MakeImage32(9, 4);
		auto viaName = MakeImage32(12, 6);
		auto viaMode = MakeImage32(12, 6);
		for (int32_t y = 0; y < 4; y++) {
			for (int32_t x = 0; x < 9; x++)
				Pixel32(*source, x, y) = random();
		}
		for (int32_t y = 0; y < 6; y++) {
			for (int32_t x = 0; x < 12; x++)
				Pixel32(*viaName, x, y) = Pixel32(*viaMode, x, y) = random();
		}
		(source->Buffer()->*operation)(*viaName->Buffer(), 5, -1, true);
		source->Buffer()->CompositeBlendMode(mode, *viaMode->Buffer(), 5, -1, true);
		for (int32_t y = 0; y < 6; y++) {
			for (int32_t x = 0; x < 12; x++)
				ASSERT_EQ(Pixel32(*viaName, x, y), Pixel32(*viaMode, x, y)) << "mode " << mode;
		}
	}
}

// Whole-colour modes: which of hue, chroma and luma come from the source.
uint32_t FromHcy(uint8_t hue, uint8_t chroma, uint8_t luma)
{
	uint8_t r, g, b;
	Hcy2Rgb(hue, chroma, luma, r, g, b);
	return 0xFF000000u | (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;
}

TEST(BlendModes, WholeColourModesTakeTheirComponents)
{
	const uint32_t source = 0xFF3C78C8u; // (60, 120, 200)
	const uint32_t dest = 0xFFC85028u; // (200, 80, 40)
	uint8_t sh, sc, sy, dh, dc, dy;
	Rgb2Hcy(60, 120, 200, sh, sc, sy);
	Rgb2Hcy(200, 80, 40, dh, dc, dy);
	EXPECT_EQ(BlendOne(BM_HUE, source, dest), FromHcy(sh, dc, dy));
	EXPECT_EQ(BlendOne(BM_SATURATION, source, dest), FromHcy(dh, sc, dy));
	EXPECT_EQ(BlendOne(BM_COLOR, source, dest), FromHcy(sh, sc, dy));
	EXPECT_EQ(BlendOne(BM_LUMINOSITY, source, dest), FromHcy(dh, dc, sy));
}

TEST(BlendModes, SaturationLeavesAGreyDestinationGrey)
{
	for (uint32_t grey : {0u, 77u, 128u, 255u})
		EXPECT_EQ(BlendOne(BM_SATURATION, 0xFFFF0000u, Grey(255, grey)), Grey(255, grey));
}

TEST(BlendModes, TwentyFourBitBuffersAreCopied)
{
	VD_BaseImage source, dest;
	ASSERT_EQ(source.Allocate(1, 1, 24), 0);
	ASSERT_EQ(dest.Allocate(1, 1, 24), 0);
	source.Pixels()[0] = 10;
	dest.Pixels()[0] = 200;
	source.Buffer()->CompositeMultiply(*dest.Buffer(), 0, 0, false);
	EXPECT_EQ(dest.Pixels()[0], 10);
}

} // namespace
