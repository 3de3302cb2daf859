#include "vd_widgets/controls/vd_placard.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_interfacefonts.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_keyvalueobserver.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_number.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_widgets/support/widget_fixture.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

namespace {

class PlacardTest : public WidgetFixture { };

TEST_F(PlacardTest, SizedToItsTextInTheLargeSecondaryFont)
{
	VD_Placard placard("00:01:15", VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP);
	ASSERT_NE(LargeSecondaryFont, nullptr);
	EXPECT_EQ(placard.Font(), LargeSecondaryFont.get());
	EXPECT_EQ(placard.Width(), LargeSecondaryFont->StringWidth("00:01:15") + 12);
	EXPECT_EQ(placard.Height(), StandardWidgetHeight() + 8);
	EXPECT_FALSE(placard.KeepsBackground());

	VD_Placard plain("A", VD_View::FOLLOW_LEFT, WidgetFont());
	EXPECT_EQ(plain.Width(), WidgetFont()->StringWidth("A") + 12);
}

TEST_F(PlacardTest, ValuesFromObjects)
{
	VD_Placard placard("start", VD_View::FOLLOW_LEFT);
	VD_Number number;
	number.SetInt32(42);
	VD_String text("Channel");
	VD_Message message;
	message.Set(kWidgetValueKey, "ignored");
	struct Case {
		VD_Object* object;
		const char* expected;
	} const cases[] = {{&number, "42"}, {&text, "Channel"}, {&message, ""}, {nullptr, ""}};
	for (const Case& c : cases) {
		placard.SetValueFromObject(&text, false, false);
		placard.SetValueFromObject(c.object, false, false);
		EXPECT_STREQ(placard.Text().Buffer(), c.expected);
		EXPECT_STREQ(placard.PreviousText().Buffer(), "Channel");
	}
	std::unique_ptr<VD_Message> value(placard.ValueForKey(kWidgetValueKey));
	EXPECT_STREQ(value->GetString(kWidgetValueKey).Buffer(), "");
	std::unique_ptr<VD_Message> prior(placard.PriorValueForKey(kWidgetValueKey));
	EXPECT_STREQ(prior->GetString(kWidgetValueKey).Buffer(), "Channel");
	EXPECT_EQ(placard.ValueForKey("Text"), nullptr);
	EXPECT_EQ(placard.PriorValueForKey("Text"), nullptr);
	EXPECT_FALSE(placard.HasValueForKey("Text"));
}

TEST_F(PlacardTest, ObserversSeeBothSidesOfAChange)
{
	VD_Placard placard("1", VD_View::FOLLOW_LEFT);
	struct Log {
		std::vector<std::string> seen;
	} log;
	auto record = [](VD_Object*, const char*, void* context, VD_Message* change) {
		auto* entries = static_cast<Log*>(context);
		if (change->GetBool(kValueChangeIsPriorKey))
			entries->seen.push_back(
			    std::string("old ") + change->GetString(kValueChangeOldKey).Buffer());
		else if (VD_Message* now = change->GetMessage(kValueChangeNewKey))
			entries->seen.push_back(std::string("new ") + now->GetString(kWidgetValueKey).Buffer());
	};
	placard.AddValueObserver(record, kValueObserveNew | kValueObservePrior, kWidgetValueKey, &log);
	VD_String text("2");
	placard.SetValueFromObject(&text, false, true);
	placard.SetValueFromObject(&text, false, false);
	EXPECT_EQ(log.seen, (std::vector<std::string> {"old 1", "new 2"}));
	placard.RemoveValueObserver(record, kWidgetValueKey, &log);
}

TEST_F(PlacardTest, ACopyKeepsTextAndAlignment)
{
	VD_Placard placard("left", VD_View::FOLLOW_LEFT);
	placard.SetTextAlignment(4);
	VD_String text("right");
	placard.SetValueFromObject(&text, false, false);
	std::unique_ptr<VD_View> copy = placard.Clone();
	auto* twin = static_cast<VD_Placard*>(copy.get());
	EXPECT_STREQ(twin->ClassName(), "VD_Placard");
	EXPECT_TRUE(twin->IsKindOf("VD_BaseWidget"));
	EXPECT_STREQ(twin->Text().Buffer(), "right");
	EXPECT_STREQ(twin->PreviousText().Buffer(), "right");
	EXPECT_EQ(twin->TextAlignment(), 4);
	EXPECT_EQ(twin->Width(), placard.Width());
}

TEST_F(PlacardTest, DrawsAFilledBoxWithItsText)
{
	auto* placard = Add(new VD_Placard("88", VD_View::FOLLOW_LEFT), 30, 30);
	DrawAll();
	SavePng("placard");
	// The corners are the fill colour; the text lies inside the inset area.
	EXPECT_TRUE(NearColor(PixelAt(30, 30), VD_ThemeColors::WidgetFill, 1))
	    << Describe(PixelAt(30, 30));
	EXPECT_TRUE(NearColor(PixelAt(30 + placard->Width() - 1, 30 + placard->Height() - 1),
	    VD_ThemeColors::WidgetFill, 1));
	int32_t textPixels = 0;
	for (int32_t y = 30 + 8; y < 30 + placard->Height() - 8; y++) {
		for (int32_t x = 30 + 8; x < 30 + placard->Width() - 8; x++) {
			if (!NearColor(PixelAt(x, y), VD_ThemeColors::WidgetFill, 24))
				textPixels++;
		}
	}
	EXPECT_GT(textPixels, 0);
}

} // namespace
