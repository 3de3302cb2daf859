// The effect dialog in a window of the fake window system: what it draws around the preview.

#include "lib_kovo/styles/styledlog.h"

#include <gtest/gtest.h>

#include "lib_kovo/shapeeffects/ss_gradient2.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_rect.h"
#include "vd_guibase/views/vd_padview.h"
#include "vd_platform/window/vdp_windowsystemfake.h"
#include "vd_widgets/support/widget_fixture.h"

namespace {

class StyleDlogInWindow : public StyleDlog {
public:
	explicit StyleDlogInWindow(VD_Wnd* owner)
	    : StyleDlog("Gradient", owner, nullptr, rgb_color {0, 0, 255, 255},
	        rgb_color {255, 255, 255, 255}, 0.0f, &fCopy)
	{
	}
	void UpdateValues(bool) override {}
	void ApplyToEdited() override {}
	VD_Rect PadFrame() const { return fPreview->GetLayerFrame(); }

	SS_Gradient2 fCopy;
};

rgb_color StyleDlogWindowPixel(VD_BaseImage& image, int32_t x, int32_t y)
{
	VD_PixelBuffer& b = *image.Buffer();
	b.EnsureRowBytes();
	const uint8_t* p = b.data + ptrdiff_t(y) * b.rowBytes + ptrdiff_t(x) * 4;
	return rgb_color {p[2], p[1], p[0], p[3]};
}

class StyleDlogWindowTest : public WidgetFixture {};

} // namespace

TEST_F(StyleDlogWindowTest, PreviewSitsInASunkenBevel)
{
	// The default theme's three edge colours differ, so each edge is told apart.
	ASSERT_FALSE(NearColor(VD_ThemeColors::WidgetOutline, VD_ThemeColors::WidgetShadow, 0));
	ASSERT_FALSE(NearColor(VD_ThemeColors::WidgetOutline, VD_ThemeColors::WidgetHighlight, 0));
	ASSERT_FALSE(NearColor(VD_ThemeColors::WidgetShadow, VD_ThemeColors::WidgetHighlight, 0));
	StyleDlogInWindow dialog(fWindow);
	VD_Rect pad;
	struct Probe {
		int32_t dx, dy;
		rgb_color* expected;
		rgb_color seen;
	};
	Probe probes[] = {
	    {-2, 90, &VD_ThemeColors::WidgetOutline, {}},
	    {-1, 90, &VD_ThemeColors::WidgetShadow, {}},
	    {90, -2, &VD_ThemeColors::WidgetOutline, {}},
	    {90, -1, &VD_ThemeColors::WidgetShadow, {}},
	    {StyleDlog::kPreviewSize, 90, &VD_ThemeColors::WidgetHighlight, {}},
	    {StyleDlog::kPreviewSize + 1, 90, &VD_ThemeColors::WidgetOutline, {}},
	    {90, StyleDlog::kPreviewSize, &VD_ThemeColors::WidgetHighlight, {}},
	    {90, StyleDlog::kPreviewSize + 1, &VD_ThemeColors::WidgetOutline, {}},
	};
	rgb_color padCorner {};
	fFake->InjectEvent([&] {
		dialog.DrawViews();
		pad = dialog.PadFrame();
		for (Probe& probe : probes)
			probe.seen = StyleDlogWindowPixel(dialog.Image(), pad.left + probe.dx, pad.top + probe.dy);
		padCorner = StyleDlogWindowPixel(dialog.Image(), pad.left, pad.top);
		dialog.Close();
	});
	(void)dialog.DoModal();
	ASSERT_EQ(pad.Width(), StyleDlog::kPreviewSize);
	for (const Probe& probe : probes) {
		EXPECT_TRUE(NearColor(probe.seen, *probe.expected, 0))
		    << probe.dx << "," << probe.dy << ": " << int(probe.seen.r) << " "
		    << int(probe.seen.g) << " " << int(probe.seen.b);
	}
	// The pad itself shows the preview on the dialog's back colour, not the bevel.
	EXPECT_TRUE(NearColor(padCorner, rgb_color {255, 255, 255, 255}, 0));
}
