#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_widgets/controls/vd_box.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/controls/vd_disclosure.h"
#include "vd_widgets/controls/vd_divider.h"
#include "vd_widgets/controls/vd_dynamictext.h"
#include "vd_widgets/controls/vd_radiobutton.h"
#include "vd_widgets/controls/vd_shortbutton.h"
#include "vd_widgets/controls/vd_statictext.h"
#include "vd_widgets/controls/vd_tristatecheckbox.h"
#include "vd_widgets/support/widget_fixture.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

namespace {

// A blue tile with a white cross, opaque.
std::unique_ptr<VD_BaseImage> Icon()
{
	auto image = std::make_unique<VD_BaseImage>();
	EXPECT_EQ(image->Allocate(16, 16, 32), 0);
	image->Fill(rgb_color {40, 90, 200, 255});
	VD_PixelBuffer* buffer = image->Buffer();
	buffer->EnsureRowBytes();
	for (int32_t i = 3; i < 13; i++) {
		for (int32_t t = 7; t <= 8; t++) {
			auto* across = reinterpret_cast<uint32_t*>(buffer->data + t * buffer->rowBytes) + i;
			auto* down = reinterpret_cast<uint32_t*>(buffer->data + i * buffer->rowBytes) + t;
			*across = *down = 0xFFFFFFFFu;
		}
	}
	return image;
}

using GalleryTest = WidgetFixture;

// Every control of the set in one window, drawn headless and written to a PNG to look at; the
// pixel checks pin the looks that differ between states.
TEST_F(GalleryTest, EveryControlDrawsHeadless)
{
	std::unique_ptr<VD_BaseImage> icon = Icon();

	auto* defaultButton = Add(new VD_Button("Default", 1, 90, true), 10, 10);
	auto* plainButton = Add(new VD_Button("Cancel", 2, 90, false), 110, 10);
	auto* toggle = Add(new VD_Button("Toggle", 3, 80, false), 210, 10);
	toggle->SetToggle(true);
	toggle->SetValue(true, false, false);
	auto* imageButton = Add(new VD_Button(icon->Buffer(), "Image", false, 4, 3), 300, 14);
	auto* disabledButton = Add(new VD_Button("Disabled", 5, 80, false), 10, 45);
	disabledButton->Enable(false);
	Add(new VD_ShortButton("Short", 6, 3), 110, 47);
	auto* disabledImage = Add(new VD_Button(icon->Buffer(), "", false, 7, 3), 330, 14);
	disabledImage->Enable(false);

	auto* on = Add(new VD_CheckBox("On", 10, 3), 10, 80);
	on->SetValue(true, false, false);
	auto* mixed = Add(new VD_TriStateCheckbox("Mixed"), 80, 80);
	mixed->SetValue(VD_TriStateCheckbox::kMixed, false, false);
	auto* disabledBox = Add(new VD_CheckBox("Disabled", 11, 3), 170, 80);
	disabledBox->SetValue(true, false, false);
	disabledBox->Enable(false);
	auto* triangle = Add(new VD_Disclosure(12), 270, 80);
	triangle->SetValue(true, false, false);
	Add(new VD_Disclosure(13), 300, 80);

	auto* group = Add(new VD_Box("Radio group"), 10, 110);
	auto* radios = new VD_View(3);
	radios->SetSize(150, 70);
	group->AddChild(radios);
	for (int32_t i = 0; i < 3; i++) {
		auto* radio = new VD_RadioButton(i == 0 ? "First" : i == 1 ? "Second" : "Third", 20 + i);
		radios->AddChild(radio);
		radio->MoveTo(0, i * 23);
		if (i == 1)
			radio->SetValue(true, false, false);
	}
	group->Layout();

	Add(new VD_StaticText("Static text"), 200, 115);
	auto* wrapped
	    = Add(new VD_DynamicText("A dynamic text that wraps over several lines", 0, 0, 3, true),
	        200, 140);
	wrapped->SetSize(120, 60);
	Add(new VD_Divider(false), 200, 205)->SetSize(180, 4);
	Add(new VD_Divider(true), 385, 110)->SetSize(4, 100);
	auto* untitled = Add(new VD_Box(""), 10, 230);
	untitled->SetSize(150, 50);
	auto* titled = Add(new VD_Box("Titled box"), 200, 220);
	titled->SetSize(180, 60);

	DrawAll();
	const std::string path = SavePng("gallery");
	ASSERT_FALSE(path.empty());

	// The default button is outlined in the highlight, a plain one in the widget outline, a
	// disabled one not at all (its gradient reaches the edge).
	const int32_t middle = 10 + defaultButton->Height() / 2;
	EXPECT_TRUE(NearColor(PixelAt(10, middle), VD_ThemeColors::HighlightColor, 8))
	    << Describe(PixelAt(10, middle));
	EXPECT_TRUE(NearColor(PixelAt(110, middle), VD_ThemeColors::WidgetOutline, 8))
	    << Describe(PixelAt(110, middle));
	const int32_t disabledMiddle = 45 + disabledButton->Height() / 2;
	EXPECT_FALSE(NearColor(PixelAt(10, disabledMiddle), VD_ThemeColors::WidgetOutline, 8))
	    << Describe(PixelAt(10, disabledMiddle));
	EXPECT_FALSE(NearColor(PixelAt(10, disabledMiddle), VD_ThemeColors::HighlightColor, 8));
	(void)plainButton;

	// The image button shows its image one to one; the disabled one faded toward the window.
	const int32_t imageTop = 14 + imageButton->Height() / 2 - 8;
	EXPECT_TRUE(NearColor(PixelAt(300 + 1, imageTop + 1), rgb_color {40, 90, 200, 255}, 2))
	    << Describe(PixelAt(301, imageTop + 1));
	const rgb_color faded = PixelAt(330 + 1, imageTop + 1);
	EXPECT_FALSE(NearColor(faded, rgb_color {40, 90, 200, 255}, 20)) << Describe(faded);

	// The disabled check box has no frame around its box.
	const int32_t g = disabledBox->BoxSize();
	const int32_t boxTop = 80 + disabledBox->Height() / 2 - g / 2;
	EXPECT_TRUE(NearColor(PixelAt(170, boxTop + g / 2), VD_ThemeColors::WidgetFill, 0));
	EXPECT_TRUE(NearColor(PixelAt(10, boxTop + g / 2), VD_ThemeColors::WidgetOutline, 0));
}

} // namespace
