#include "vd_widgets/controls/vd_button.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_number.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_widgets/controls/vd_shortbutton.h"
#include "vd_widgets/support/widget_fixture.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

namespace {

constexpr int32_t kOk = 100;
constexpr int32_t kAlternate = 101;
using Codes = std::vector<int32_t>;

std::unique_ptr<VD_BaseImage> SolidImage(int32_t width, int32_t height, rgb_color color)
{
	auto image = std::make_unique<VD_BaseImage>();
	EXPECT_EQ(image->Allocate(width, height, 32), 0);
	image->Fill(color);
	return image;
}

using ButtonTest = WidgetFixture;

TEST_F(ButtonTest, TextButtonsAreSizedFromTheLabelAndTheButtonHeight)
{
	VD_Button plain("Apply", kOk, 0, false);
	const int32_t buttonHeight = StandardButtonHeight();
	EXPECT_EQ(plain.Font(), ButtonFont());
	EXPECT_EQ(plain.Width(), ButtonFont()->StringWidth("Apply") + buttonHeight);
	EXPECT_EQ(plain.Height(), std::max(ButtonFont()->Height() + 8, buttonHeight));
	VD_Button wide("OK", kOk, 200, true);
	EXPECT_EQ(wide.Width(), 200);
	EXPECT_TRUE(wide.IsDefault());
	EXPECT_STREQ(wide.ClassName(), "VD_Button");
	EXPECT_TRUE(wide.IsKindOf("VD_BaseWidget"));
}

TEST_F(ButtonTest, AReleaseOutsideSendsNothing)
{
	auto* button = Add(new VD_Button("Go", kOk, 0, false), 20, 20);
	DrawAll();
	Press({25, 25});
	EXPECT_TRUE(button->IsPressed());
	MoveTo({250, 200});
	EXPECT_FALSE(button->IsPressed());
	Release({250, 200});
	EXPECT_FALSE(button->IsPressed());
	EXPECT_TRUE(fRoot->codes.empty());
	EXPECT_FALSE(button->IsChanged());
}

TEST_F(ButtonTest, DraggingBackInsideBeforeTheReleaseSends)
{
	auto* button = Add(new VD_Button("Go", kOk, 0, false), 20, 20);
	DrawAll();
	Press({25, 25});
	MoveTo({250, 200});
	EXPECT_FALSE(button->IsPressed());
	MoveTo({26, 25});
	EXPECT_TRUE(button->IsPressed());
	Release({26, 25});
	EXPECT_EQ(fRoot->codes, (Codes {kOk}));
	EXPECT_TRUE(button->IsChanged());
	EXPECT_FALSE(button->IsPressed());
}

TEST_F(ButtonTest, AltAtTheReleaseSendsTheAlternateMessage)
{
	auto* button = Add(new VD_Button("Go", kOk, 0, false), 20, 20);
	KeyDown(kVirtualKeyAlt);
	Click({25, 25});
	button->SetAlternateMessage(kAlternate);
	Click({25, 25});
	KeyUp(kVirtualKeyAlt);
	Click({25, 25});
	// Without an alternate message the Alt click sends the message itself.
	EXPECT_EQ(fRoot->codes, (Codes {kOk, kAlternate, kOk}));
}

TEST_F(ButtonTest, AToggleFlipsWithNotificationOnEachClick)
{
	static std::vector<bool> seen;
	seen.clear();
	auto observer = [](VD_Object*, const char*, void*, VD_Message* change) {
		VD_Message* value = nullptr;
		if (change->FindMessage("VDKeyValueChangeNewKey", value))
			seen.push_back(value->GetBool(kWidgetValueKey));
	};
	std::unique_ptr<VD_BaseImage> image = SolidImage(16, 16, rgb_color {0, 0, 255, 255});
	auto* button
	    = Add(new VD_Button(image->Buffer(), "Toggle", true, kOk, VD_View::FOLLOW_LEFT), 20, 20);
	EXPECT_EQ(button->Width(), 16);
	EXPECT_EQ(button->Height(), 16);
	EXPECT_STREQ(button->ToolTipText().Buffer(), "Toggle");
	button->AddValueObserver(observer, 1, kWidgetValueKey, nullptr);
	Click({25, 25});
	EXPECT_TRUE(button->Value());
	Click({25, 25});
	EXPECT_FALSE(button->Value());
	EXPECT_EQ(seen, (std::vector<bool> {true, false}));
	EXPECT_EQ(fRoot->codes, (Codes {kOk, kOk}));
	button->RemoveValueObserver(observer, nullptr, nullptr);
}

TEST_F(ButtonTest, AToggleThatIsOnLooksPressedExceptWhileHeldOnIt)
{
	auto* toggle = Add(new VD_Button("Bold", kOk, 60, false), 20, 20);
	toggle->SetToggle(true);
	auto* plain = Add(new VD_Button("Bold", kOk, 60, false), 20, 80);
	DrawAll();
	// The gradient's first row shows the look: the pressed shade or the button gradient.
	const int32_t x = 20 + 30;
	const rgb_color normal = PixelAt(x, 80 + 2);
	toggle->SetValue(true, true, false);
	const rgb_color on = PixelAt(x, 20 + 2);
	EXPECT_FALSE(NearColor(on, normal, 2)) << Describe(on) << " " << Describe(normal);
	EXPECT_TRUE(NearColor(on, VD_ThemeColors::FaintHighlight, 2)) << Describe(on);
	Press({x, 30});
	EXPECT_TRUE(NearColor(PixelAt(x, 20 + 2), normal, 2)) << Describe(PixelAt(x, 22));
	Release({x, 30});
	EXPECT_FALSE(toggle->Value());
	(void)plain;
}

TEST_F(ButtonTest, AHeldRepeatingButtonSendsAtItsIntervalAndOnceMoreOnTheRelease)
{
	auto* button = Add(new VD_Button("+", kOk, 0, false), 20, 20);
	button->SetContinuousMessages(0.1f);
	Press({25, 25});
	Advance(1000);
	const int32_t held = fRoot->Count(kOk);
	EXPECT_GE(held, 9);
	EXPECT_LE(held, 10);
	Release({25, 25});
	EXPECT_EQ(fRoot->Count(kOk), held + 1);
	// The timer went with the release.
	Advance(500);
	EXPECT_EQ(fRoot->Count(kOk), held + 1);
}

TEST_F(ButtonTest, ARepeatingButtonDraggedOffPausesAndSendsNothingOnARelease)
{
	auto* button = Add(new VD_Button("+", kOk, 0, false), 20, 20);
	button->SetContinuousMessages(0.1f);
	Press({25, 25});
	Advance(300);
	const int32_t before = fRoot->Count(kOk);
	MoveTo({300, 250});
	Advance(500);
	EXPECT_EQ(fRoot->Count(kOk), before);
	Release({300, 250});
	EXPECT_EQ(fRoot->Count(kOk), before);
}

TEST_F(ButtonTest, ABorderlessButtonDrawsNoFace)
{
	auto* framed = Add(new VD_Button("Go", kOk, 60, false), 20, 20);
	auto* borderless = Add(new VD_Button("Go", kOk, 60, false), 20, 80);
	borderless->SetBorderless(true);
	const rgb_color window = PixelAt(20, 80 + 10);
	DrawAll();
	EXPECT_FALSE(NearColor(PixelAt(20, 20 + 10), window, 2));
	EXPECT_TRUE(NearColor(PixelAt(20, 80 + 10), window, 0)) << Describe(PixelAt(20, 90));
	EXPECT_TRUE(NearColor(PixelAt(22, 80 + 2), window, 0));
	(void)framed;
}

TEST_F(ButtonTest, ADisabledButtonIgnoresTheMouse)
{
	auto* button = Add(new VD_Button("Go", kOk, 0, false), 20, 20);
	button->Enable(false);
	Press({25, 25});
	EXPECT_FALSE(button->IsPressed());
	Release({25, 25});
	EXPECT_TRUE(fRoot->codes.empty());
}

TEST_F(ButtonTest, ScaledImagesAndSizeToContent)
{
	std::unique_ptr<VD_BaseImage> big = SolidImage(32, 32, rgb_color {255, 0, 0, 255});
	std::unique_ptr<VD_BaseImage> other = SolidImage(8, 8, rgb_color {0, 255, 0, 255});
	VD_Button button(big->Buffer(), "", false, kOk, VD_View::FOLLOW_LEFT);
	button.SetImage(big->Buffer(), 12, 10, false);
	ASSERT_NE(button.Image(), big->Buffer());
	EXPECT_EQ(button.Image()->width, 12);
	EXPECT_EQ(button.Width(), 12);
	EXPECT_EQ(button.Height(), 10);
	// Width and height 0 with a scaled image: the new image takes the scaled size, the
	// button keeps its own.
	button.SetImage(other->Buffer(), 0, 0, false);
	EXPECT_EQ(button.Image()->width, 12);
	EXPECT_EQ(button.Width(), 12);
	EXPECT_EQ(button.Height(), 10);
	// A label beside an image: image + gap + label, at least the button height high.
	VD_Button labelled("Open", kOk, 0, false);
	labelled.SetImage(other->Buffer(), -1, -1, false);
	EXPECT_EQ(labelled.Image(), other->Buffer());
	EXPECT_EQ(labelled.Width(), 8 + ButtonFont()->StringWidth("Open") + 4 + 2 * 4);
	EXPECT_EQ(labelled.Height(), StandardButtonHeight() + 2 * 4);
}

TEST_F(ButtonTest, ValuesFromObjects)
{
	VD_Button button("Go", kOk, 0, false);
	VD_Number one;
	one.SetInt32(1);
	button.SetValueFromObject(&one, false, false);
	EXPECT_TRUE(button.Value());
	VD_String zero("0");
	button.SetValueFromObject(&zero, false, false);
	EXPECT_FALSE(button.Value());
	VD_Message on;
	on.Set(kWidgetValueKey, true);
	button.SetValueFromObject(&on, false, false);
	EXPECT_TRUE(button.Value());
	button.SetValueFromObject(nullptr, false, false);
	EXPECT_FALSE(button.Value());

	std::unique_ptr<VD_BaseImage> image = SolidImage(4, 4, rgb_color {1, 2, 3, 255});
	VD_Message withImage;
	withImage.SetPtr(VD_Button::kImageKey, image->Buffer());
	button.SetValue(true, false, false);
	button.SetValueFromObject(&withImage, false, false);
	EXPECT_EQ(button.Image(), image->Buffer());
	EXPECT_FALSE(button.Value());

	std::unique_ptr<VD_Message> value(button.ValueForKey(kWidgetValueKey));
	ASSERT_NE(value, nullptr);
	EXPECT_STREQ(value->GetString(kWidgetValueKey).Buffer(), "FALSE");
	std::unique_ptr<VD_Message> prior(button.PriorValueForKey(kWidgetValueKey));
	EXPECT_STREQ(prior->GetString(kWidgetValueKey).Buffer(), "TRUE");
	EXPECT_EQ(button.ValueForKey("Other"), nullptr);
	EXPECT_FALSE(button.HasValueForKey("Other"));
}

TEST_F(ButtonTest, ClickFromCodeSendsTheMessage)
{
	auto* button = Add(new VD_Button("Go", kOk, 0, false), 20, 20);
	button->Click(false);
	EXPECT_EQ(fRoot->codes, (Codes {kOk}));
}

TEST_F(ButtonTest, ClonesCarryLabelMessagesAndValue)
{
	VD_Button source("Go", kOk, 0, false);
	source.SetAlternateMessage(kAlternate);
	source.SetValue(true, false, false);
	source.SetChanged(true);
	std::unique_ptr<VD_View> clone = source.Clone();
	auto* copy = static_cast<VD_Button*>(clone.get());
	EXPECT_STREQ(copy->Label().Buffer(), "Go");
	EXPECT_EQ(copy->Message(), kOk);
	EXPECT_TRUE(copy->Value());
	EXPECT_FALSE(copy->IsChanged());
	EXPECT_FALSE(copy->IsPressed());
}

TEST_F(ButtonTest, ShortButtonsSendOnAReleaseInsideOnly)
{
	auto* button = Add(new VD_ShortButton("More", kOk, VD_View::FOLLOW_LEFT), 20, 20);
	EXPECT_EQ(button->Height(), StandardWidgetHeight());
	EXPECT_EQ(button->Width(), StandardWidgetHeight() + ButtonFont()->StringWidth("More"));
	Press({25, 25});
	Release({300, 250});
	EXPECT_TRUE(fRoot->codes.empty());
	Click({25, 25});
	EXPECT_EQ(fRoot->codes, (Codes {kOk}));
	EXPECT_FALSE(button->IsChanged());
	button->SetLabel("Less");
	EXPECT_STREQ(button->Label().Buffer(), "Less");
}

} // namespace
