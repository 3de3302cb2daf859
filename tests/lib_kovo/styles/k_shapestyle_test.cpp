#include "lib_kovo/styles/k_shapestyle.h"

#include <gtest/gtest.h>

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/vd_bbox.h"
#include "vd_base/foundation/vd_rect.h"

namespace {

// An older-style effect: only the pixel filter, which records what it was handed.
class ShapeStyleFilterOnly : public K_ShapeStyle {
public:
	K_ShapeStyle* Clone() const override { return new ShapeStyleFilterOnly(*this); }
	void FilterPixels(VD_PixelBuffer& region, VD_Rect area, VD_PixelBuffer scratch, KovoDoc*,
	    float scale) override
	{
		fArea = area;
		fScratch = scratch;
		fRegionData = region.data;
		fScale = scale;
	}
	VD_Rect fArea;
	VD_PixelBuffer fScratch;
	uint8_t* fRegionData = nullptr;
	float fScale = 0.0f;
};

TEST(ShapeStyleBase, DrawHandsTheFilterARelativeArea)
{
	VD_BaseImage target;
	VD_BaseImage scratch;
	ASSERT_EQ(target.Allocate(100, 80, 32), 0);
	ASSERT_EQ(scratch.Allocate(100, 80, 32), 0);
	VD_Graphics graphics;
	ASSERT_EQ(graphics.AttachBuffer(target.Buffer()), 0);
	const VD_Rect area(10, 20, 39, 59);
	VD_PixelBuffer region;
	ASSERT_EQ(target.Buffer()->SubBuffer(area, region, false), 0);
	VD_BBox bounds;
	ShapeStyleFilterOnly effect;
	effect.Draw(graphics, region, area, bounds, *scratch.Buffer(), nullptr, nullptr, 2.0f,
	    nullptr, true, nullptr);
	EXPECT_EQ(effect.fArea.left, 0);
	EXPECT_EQ(effect.fArea.top, 0);
	EXPECT_EQ(effect.fArea.right, 29);
	EXPECT_EQ(effect.fArea.bottom, 39);
	EXPECT_EQ(effect.fScratch.width, region.width);
	EXPECT_EQ(effect.fScratch.height, region.height);
	EXPECT_EQ(effect.fScratch.data, scratch.Buffer()->data);
	EXPECT_EQ(effect.fScratch.rowBytes, scratch.Buffer()->rowBytes);
	EXPECT_EQ(effect.fRegionData, region.data);
	EXPECT_EQ(effect.fScale, 2.0f);
}

TEST(ShapeStyleBase, NeutralSlots)
{
	ShapeStyleFilterOnly effect;
	EXPECT_EQ(effect.StyleType(), 0);
	EXPECT_EQ(effect.Duration(), 0);
	EXPECT_EQ(effect.Margin(), 0.0f);
	EXPECT_FALSE(effect.IsPositionDependent());
	EXPECT_FALSE(effect.ShowsInEditView());
	EXPECT_EQ(effect.CountChannels(), 0);
	EXPECT_EQ(effect.Channel(0), nullptr);
	// Nothing to edit: returns at once without a window.
	effect.EditSettings(rgb_color {}, rgb_color {}, 0.0f, nullptr, nullptr);
}

} // namespace
