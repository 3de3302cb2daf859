#include "vd_base/foundation/vd_colorvector.h"

#include <cmath>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

namespace {

void ExpectBytes(rgb_color c, int r, int g, int b, int a)
{
	EXPECT_EQ(c.r, r);
	EXPECT_EQ(c.g, g);
	EXPECT_EQ(c.b, b);
	EXPECT_EQ(c.a, a);
}

TEST(rgb_color, RedIsTheLowByte)
{
	const rgb_color c {0x11, 0x22, 0x33, 0x44};
	uint32_t word;
	std::memcpy(&word, &c, sizeof(word));
	EXPECT_EQ(word, 0x44332211u);
}

TEST(VD_ColorVector, NewColourIsOpaqueWhiteAndSetWithoutAlphaIsOpaque)
{
	VD_ColorVector c;
	EXPECT_TRUE(c.IsWhite());
	EXPECT_TRUE(c.IsOpaque());
	c.Set(0.1f, 0.2f, 0.3f, 0.0f);
	EXPECT_TRUE(c.IsTransparent());
	c.Set(0.1f, 0.2f, 0.3f);
	EXPECT_EQ(c.a, 1.0f);
	c.Set(rgb_color {255, 0, 51, 102});
	EXPECT_FLOAT_EQ(c.r, 1.0f);
	EXPECT_FLOAT_EQ(c.b, 0.2f);
	EXPECT_FLOAT_EQ(c.a, 0.4f);
}

TEST(VD_ColorVector, AsColorStructRoundsAndClamps)
{
	ExpectBytes(VD_ColorVector(0.5f, 1.2f, -0.1f, 1.0f).AsColorStruct(), 128, 255, 0, 255);
	ExpectBytes(VD_ColorVector(0.0f, 1.0f / 255.0f, 0.999f, 0.5f).AsColorStruct(), 0, 1, 255, 128);
	const float nan = std::numeric_limits<float>::quiet_NaN();
	const float inf = std::numeric_limits<float>::infinity();
	ExpectBytes(VD_ColorVector(nan, inf, -inf, 1e30f).AsColorStruct(), 0, 255, 0, 255);
}

TEST(VD_ColorVector, AsPixelIsArgb)
{
	EXPECT_EQ(VD_ColorVector(1.0f, 0.0f, 0.2f, 0.4f).AsPixel(), 0x66FF0033u);
}

TEST(VD_ColorVector, ArithmeticKeepsTheLeftAlpha)
{
	const VD_ColorVector a(0.2f, 0.4f, 0.6f, 0.5f);
	const VD_ColorVector b(0.1f, 0.1f, 0.2f, 0.9f);
	const struct {
		VD_ColorVector result;
		float r, g, b;
	} cases[] = {
	    {a + b, 0.3f, 0.5f, 0.8f},
	    {a - b, 0.1f, 0.3f, 0.4f},
	    {a * b, 0.02f, 0.04f, 0.12f},
	    {a * 2.0f, 0.4f, 0.8f, 1.2f},
	    {a / 2.0f, 0.1f, 0.2f, 0.3f},
	};
	for (const auto& c : cases) {
		EXPECT_FLOAT_EQ(c.result.r, c.r);
		EXPECT_FLOAT_EQ(c.result.g, c.g);
		EXPECT_FLOAT_EQ(c.result.b, c.b);
		EXPECT_EQ(c.result.a, 0.5f);
	}
	VD_ColorVector d = a;
	const VD_ColorVector returned = (d += b);
	EXPECT_FLOAT_EQ(returned.r, 0.3f);
	d -= b;
	d *= b;
	d *= 10.0f;
	d /= 2.0f;
	EXPECT_FLOAT_EQ(d.b, 0.6f);
	EXPECT_EQ(d.a, 0.5f);
}

TEST(VD_ColorVector, NormalizeInvertAndTests)
{
	VD_ColorVector c(1.5f, -0.5f, 0.25f, 2.0f);
	c.Normalize();
	EXPECT_EQ(c.r, 1.0f);
	EXPECT_EQ(c.g, 0.0f);
	EXPECT_EQ(c.b, 0.25f);
	EXPECT_EQ(c.a, 1.0f);
	c.Set(0.25f, 0.0f, 1.0f, 0.3f);
	c.Invert();
	EXPECT_EQ(c.r, 0.75f);
	EXPECT_EQ(c.g, 1.0f);
	EXPECT_EQ(c.b, 0.0f);
	EXPECT_EQ(c.a, 0.3f);
	EXPECT_TRUE(VD_ColorVector(0.0f, 0.0f, 0.0f, 0.0f).IsBlack());
	EXPECT_FALSE(VD_ColorVector(0.0f, 1e-5f, 0.0f).IsBlack());
	EXPECT_FLOAT_EQ(VD_ColorVector(0.0f, 3.0f, 4.0f, 100.0f).Mag(), 5.0f);
	EXPECT_FLOAT_EQ(VD_ColorVector(0.0f, 3.0f, 4.0f, 100.0f).SquaredMag(), 25.0f);
}

} // namespace
