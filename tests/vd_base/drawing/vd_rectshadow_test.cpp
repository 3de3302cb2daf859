#include "vd_base/drawing/vd_rectshadow.h"

#include <cstdint>

#include <gtest/gtest.h>

#include "vd_base/drawing/drawing_test_util.h"
#include "vd_base/foundation/vd_rect.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;

int32_t Red(const VD_BaseImage& image, int32_t x, int32_t y)
{
	return int32_t((Pixel32(const_cast<VD_BaseImage&>(image), x, y) >> 16) & 0xFF);
}

TEST(RectShadow, FallsBelowAndRightOfTheRectangle)
{
	auto image = MakeImage32(70, 60, kWhite);
	DrawRectShadow(*image->Buffer(), VD_Rect(10, 10, 39, 29));
	for (int32_t y = 0; y < 60; y++) {
		for (int32_t x = 0; x < 70; x++) {
			const bool inShadowArea = (y > 29 && y <= 39 && x >= 10 && x <= 49)
			    || (x > 39 && x <= 49 && y >= 10 && y <= 39);
			if (!inShadowArea) {
				EXPECT_EQ(Pixel32(*image, x, y), kWhite) << x << ", " << y;
			}
		}
	}
	// Darker near the rectangle, lighter away from it, even along the repeated tiles.
	EXPECT_LT(Red(*image, 25, 31), 255);
	EXPECT_LT(Red(*image, 25, 31), Red(*image, 25, 36));
	EXPECT_EQ(Red(*image, 22, 31), Red(*image, 32, 31));
	EXPECT_LT(Red(*image, 41, 20), 255);
	EXPECT_EQ(Red(*image, 41, 22), Red(*image, 41, 24));
	EXPECT_EQ(Pixel32(*image, 41, 20) >> 24, 0xFFu);
}

TEST(RectShadow, AroundShadesTheInsideEdgesEvenly)
{
	auto image = MakeImage32(40, 40, kWhite);
	DrawRectShadowAround(*image->Buffer(), VD_Rect(0, 0, 39, 39));
	EXPECT_EQ(Pixel32(*image, 20, 20), kWhite);
	EXPECT_LT(Red(*image, 0, 20), 255);
	EXPECT_LT(Red(*image, 0, 20), Red(*image, 3, 20));
	EXPECT_EQ(Red(*image, 0, 20), Red(*image, 39, 20));
	EXPECT_EQ(Red(*image, 20, 0), Red(*image, 20, 39));
	EXPECT_EQ(Red(*image, 0, 20), Red(*image, 20, 0));
	EXPECT_EQ(Red(*image, 0, 0), Red(*image, 39, 39));
	EXPECT_EQ(Red(*image, 2, 37), Red(*image, 37, 2));
}

TEST(RectShadow, SmallRectanglesAreHandled)
{
	auto image = MakeImage32(30, 30, kWhite);
	DrawRectShadow(*image->Buffer(), VD_Rect(5, 5, 7, 6));
	DrawRectShadowAround(*image->Buffer(), VD_Rect(12, 12, 20, 20));
	EXPECT_LT(Red(*image, 9, 8), 255);
	EXPECT_EQ(Pixel32(*image, 29, 0), kWhite);
}

} // namespace
