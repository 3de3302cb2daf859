#include "vd_guibase/views/vd_countbadge.h"

#include <cstdint>
#include <memory>

#include <gtest/gtest.h>

#include "support/skip_missing.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_fontlibrary.h"
#include "vd_base/drawing/vd_interfacefonts.h"
#include "vd_base/drawing/vd_pixelbuffer.h"

namespace {

constexpr uint32_t kFill = 0x20102030u;

std::unique_ptr<VD_BaseImage> Filled(int32_t width, int32_t height)
{
	auto image = std::make_unique<VD_BaseImage>();
	EXPECT_EQ(image->Allocate(width, height, 32), 0);
	VD_PixelBuffer* buffer = image->Buffer();
	buffer->EnsureRowBytes();
	for (int32_t y = 0; y < height; y++)
		for (int32_t x = 0; x < width; x++)
			reinterpret_cast<uint32_t*>(buffer->data + y * buffer->rowBytes)[x] = kFill;
	return image;
}

uint32_t At(VD_BaseImage& image, int32_t x, int32_t y)
{
	VD_PixelBuffer* buffer = image.Buffer();
	buffer->EnsureRowBytes();
	return reinterpret_cast<const uint32_t*>(buffer->data + y * buffer->rowBytes)[x];
}

class CountBadgeTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_TRUE(InitFontLibrary());
		CreateBuiltinInterfaceFonts();
	}
	void TearDown() override { DestroyInterfaceFonts(); }

	// Whether the system has a face for the badge at all.
	static bool HaveSystemFont()
	{
		return CreateSystemFont(LargeSecondaryFont->Name().Buffer(), 12, 0, false) != nullptr;
	}
};

TEST_F(CountBadgeTest, ATinyImageGetsThePlainCopy)
{
	std::unique_ptr<VD_BaseImage> image = Filled(4, 4);
	std::unique_ptr<VD_BaseImage> badged = DrawCountBadge(3, *image, 1);
	ASSERT_NE(badged, nullptr);
	ASSERT_NE(badged.get(), image.get());
	ASSERT_EQ(badged->Width(), 4);
	ASSERT_EQ(badged->Height(), 4);
	for (int32_t y = 0; y < 4; y++)
		for (int32_t x = 0; x < 4; x++)
			EXPECT_EQ(At(*badged, x, y), kFill) << x << "," << y;
}

TEST_F(CountBadgeTest, TheBadgeSitsOpaqueAtTheBottomRight)
{
	if (!HaveSystemFont())
		KOVO_SKIP_MISSING() << "fontconfig has no fonts";
	for (int32_t scale : {1, 2}) {
		std::unique_ptr<VD_BaseImage> image = Filled(120, 60);
		std::unique_ptr<VD_BaseImage> badged = DrawCountBadge(12, *image, scale);
		ASSERT_NE(badged, nullptr);
		// The source is left alone; the top-left stays as it was.
		EXPECT_EQ(At(*image, 119, 59), kFill);
		EXPECT_EQ(At(*badged, 0, 0), kFill);
		// Below and right of the badge's inset only the pixels of the square changed: the
		// corner pixel is outside it.
		EXPECT_EQ(At(*badged, 119, 59), kFill) << scale;
		// The square's centre is red or white (the text), and opaque.
		int32_t changed = 0;
		int32_t red = 0;
		for (int32_t y = 0; y < 60; y++) {
			for (int32_t x = 0; x < 120; x++) {
				const uint32_t pixel = At(*badged, x, y);
				if (pixel == kFill)
					continue;
				changed++;
				// Everything the badge touched lies in the bottom-right part and is opaque.
				EXPECT_GE(x, 60) << scale;
				EXPECT_EQ(pixel >> 24, 0xFFu) << x << "," << y;
				red += pixel == 0xFFFF0000u;
			}
		}
		EXPECT_GT(changed, 0) << scale;
		EXPECT_GT(red, 0) << scale;
	}
}

} // namespace
