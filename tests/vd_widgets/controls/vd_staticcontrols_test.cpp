#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_interfacefonts.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_number.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_widgets/controls/vd_box.h"
#include "vd_widgets/controls/vd_divider.h"
#include "vd_widgets/controls/vd_dynamictext.h"
#include "vd_widgets/controls/vd_space.h"
#include "vd_widgets/controls/vd_statictext.h"
#include "vd_widgets/support/widget_fixture.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

namespace {

using Lines = std::vector<std::string>;
using StaticControlsTest = WidgetFixture;

TEST_F(StaticControlsTest, StaticTextSizes)
{
	VD_StaticText plain("Name:");
	EXPECT_EQ(plain.Width(), WidgetFont()->StringWidth("Name:") + 4);
	EXPECT_EQ(plain.Height(), StandardWidgetHeight());
	EXPECT_FALSE(plain.KeepsBackground());
	VD_StaticText large("Title", 4, VD_View::FOLLOW_LEFT, LargeRegularFont.get());
	EXPECT_EQ(large.Font(), LargeRegularFont.get());
	EXPECT_EQ(large.Height(), std::max(LargeRegularFont->Height() + 8, StandardWidgetHeight()));
	EXPECT_STREQ(large.ClassName(), "VD_StaticText");
}

TEST_F(StaticControlsTest, DynamicTextFormatsNumbers)
{
	VD_DynamicText text("start", 0);
	text.SetValue(3.14159f, false, false);
	EXPECT_STREQ(text.Value().Buffer(), "3.14");
	text.SetValue(int32_t(-5), false, false);
	EXPECT_STREQ(text.Value().Buffer(), "-5");
	// The prior value is the text before the last change, not the first text.
	std::unique_ptr<VD_Message> prior(text.PriorValueForKey(kWidgetValueKey));
	EXPECT_STREQ(prior->GetString(kWidgetValueKey).Buffer(), "3.14");
	std::unique_ptr<VD_Message> value(text.ValueForKey(kWidgetValueKey));
	EXPECT_STREQ(value->GetString(kWidgetValueKey).Buffer(), "-5");
}

TEST_F(StaticControlsTest, DynamicTextSizeHonoursTheMinimumWidth)
{
	VD_DynamicText narrow("ab", 0);
	EXPECT_EQ(narrow.Width(), WidgetFont()->StringWidth("ab") + 4);
	VD_DynamicText wide("ab", 120);
	EXPECT_EQ(wide.Width(), 120);
	EXPECT_EQ(wide.Height(), StandardWidgetHeight());
	EXPECT_EQ(wide.Message(), -1000);
}

TEST_F(StaticControlsTest, DynamicTextValuesFromObjects)
{
	VD_DynamicText text("x", 0);
	VD_String string("hello");
	text.SetValueFromObject(&string, false, false);
	EXPECT_STREQ(text.Value().Buffer(), "hello");
	VD_Number number;
	number.SetInt32(42);
	text.SetValueFromObject(&number, false, false);
	EXPECT_STREQ(text.Value().Buffer(), "42");
	VD_Message message;
	message.Set(kWidgetValueKey, "from message");
	text.SetValueFromObject(&message, false, false);
	EXPECT_STREQ(text.Value().Buffer(), "from message");
	VD_Message empty;
	text.SetValueFromObject(&empty, false, false);
	EXPECT_STREQ(text.Value().Buffer(), "");
	text.SetValue("again", false, false);
	text.SetValueFromObject(nullptr, false, false);
	EXPECT_STREQ(text.Value().Buffer(), "");
	// A point is none of the three: an empty text.
	VD_Point point(1, 2);
	text.SetValue("again", false, false);
	text.SetValueFromObject(&point, false, false);
	EXPECT_STREQ(text.Value().Buffer(), "");
}

TEST_F(StaticControlsTest, OnlyAClickableDynamicTextSendsAndEvenOnAReleaseOutside)
{
	auto* text = Add(new VD_DynamicText("Click me", 80), 20, 20);
	Click({25, 25});
	EXPECT_TRUE(fRoot->codes.empty());
	text->SetClickable(true);
	text->SetMessage(300);
	Press({25, 25});
	Release({350, 250});
	EXPECT_EQ(fRoot->codes, (std::vector<int32_t> {300}));
}

TEST_F(StaticControlsTest, WrappingBreaksAtLineBreaksAndFits)
{
	VD_Font* font = WidgetFont();
	const int32_t wide = 1000;
	EXPECT_EQ(VD_DynamicText::WrapLines(font, "one\ntwo", wide), (Lines {"one", "two"}));
	EXPECT_EQ(VD_DynamicText::WrapLines(font, "one two three", wide), (Lines {"one two three"}));
	EXPECT_TRUE(VD_DynamicText::WrapLines(font, "", wide).empty());

	const int32_t width
	    = std::max(font->StringWidth("one two"), font->StringWidth("three four")) + 1;
	const Lines lines = VD_DynamicText::WrapLines(font, "one two three four", width);
	EXPECT_EQ(lines, (Lines {"one two", "three four"}));
	for (const std::string& line : lines)
		EXPECT_LE(font->StringWidth(line.c_str()), width) << line;
}

TEST_F(StaticControlsTest, AWordWiderThanTheControlIsCutIntoFittingLines)
{
	VD_Font* font = WidgetFont();
	const char* word = "abcdefghijklmnopqrstuvwxyz";
	const int32_t width = font->StringWidth("abcdef");
	const Lines lines = VD_DynamicText::WrapLines(font, word, width);
	ASSERT_GT(lines.size(), 3u);
	std::string joined;
	for (const std::string& line : lines) {
		EXPECT_LE(font->StringWidth(line.c_str()), width) << line;
		joined += line;
	}
	EXPECT_EQ(joined, word);
}

TEST_F(StaticControlsTest, WrappingNarrowerThanOneCharacterStillEnds)
{
	VD_Font* font = WidgetFont();
	for (int32_t width : {1, 0, -5}) {
		const Lines lines = VD_DynamicText::WrapLines(font, "ab c\r\nd", width);
		// One character a line at worst; separators alone make empty lines.
		ASSERT_LE(lines.size(), 7u) << width;
		std::string joined;
		for (const std::string& line : lines) {
			EXPECT_LE(line.size(), 1u) << width;
			joined += line;
		}
		EXPECT_EQ(joined, "abcd") << width;
	}
	// Multi-byte characters are never split.
	const Lines accented = VD_DynamicText::WrapLines(font, "\xC3\xA9\xC3\xA8", 1);
	EXPECT_EQ(accented, (Lines {"\xC3\xA9", "\xC3\xA8"}));
}

TEST_F(StaticControlsTest, AWrappedTextInATinyControlDrawsAndReturns)
{
	auto* text = Add(
	    new VD_DynamicText("a very long text indeed", 0, 0, VD_View::FOLLOW_LEFT, true), 20, 20);
	text->SetSize(1, 30);
	DrawAll();
	text->SetValue("another long one", true, false);
	SUCCEED();
}

TEST_F(StaticControlsTest, DividerLinesRunThroughTheMiddle)
{
	auto* horizontal = Add(new VD_Divider(false), 20, 20);
	EXPECT_EQ(horizontal->Width(), StandardWidgetHeight());
	EXPECT_EQ(horizontal->Height(), 2);
	horizontal->SetSize(40, 11);
	auto* vertical = Add(new VD_Divider(true), 100, 20);
	EXPECT_EQ(vertical->Width(), 2);
	vertical->SetSize(9, 30);
	DrawAll();
	const rgb_color outline = VD_ThemeColors::WidgetOutline;
	EXPECT_TRUE(NearColor(PixelAt(30, 24), outline, 0)) << Describe(PixelAt(30, 24));
	EXPECT_FALSE(NearColor(PixelAt(30, 23), outline, 0));
	EXPECT_FALSE(NearColor(PixelAt(30, 25), outline, 0));
	EXPECT_TRUE(NearColor(PixelAt(103, 35), outline, 0)) << Describe(PixelAt(103, 35));
	EXPECT_FALSE(NearColor(PixelAt(104, 35), outline, 0));
}

TEST_F(StaticControlsTest, SpacesStretchInLayouts)
{
	VD_Space space(10, 5);
	EXPECT_TRUE(space.IsStretchable());
	EXPECT_EQ(space.PreferredSize().x, 10);
	EXPECT_EQ(space.PreferredSize().y, 5);
	EXPECT_EQ(space.Width(), 10);
}

TEST_F(StaticControlsTest, ABoxLaysOutItsOnlyChildInsideItsMargins)
{
	const int32_t ascent = WidgetFont()->Ascent();
	auto* box = Add(new VD_Box("Options"), 10, 10);
	auto* child = new VD_Space(120, 40);
	box->AddChild(child);
	const VD_Point preferred = box->PreferredSize();
	EXPECT_EQ(preferred.x, std::max(120 + 16, WidgetFont()->StringWidth("Options") + 32));
	EXPECT_EQ(preferred.y, 40 + ascent + 16);
	box->Layout();
	EXPECT_EQ(box->Width(), preferred.x);
	EXPECT_EQ(child->Origin().x, 8);
	EXPECT_EQ(child->Origin().y, ascent + 8);
	box->SetSize(200, 100);
	box->Relayout();
	EXPECT_EQ(child->Width(), 200 - 16);
	EXPECT_EQ(child->Height(), 100 - ascent - 16);
	EXPECT_EQ(child->Origin().y, ascent + 8);
}

TEST_F(StaticControlsTest, ABoxWithTwoChildrenLeavesThemAlone)
{
	const int32_t ascent = WidgetFont()->Ascent();
	VD_Box box("Two");
	auto* first = new VD_Space(30, 10);
	auto* second = new VD_Space(30, 10);
	box.AddChild(first);
	box.AddChild(second);
	second->MoveTo(50, 60);
	EXPECT_EQ(box.PreferredSize().x, WidgetFont()->StringWidth("Two") + 16);
	EXPECT_EQ(box.PreferredSize().y, ascent + 16);
	box.Layout();
	EXPECT_EQ(second->Origin().x, 50);
	EXPECT_EQ(second->Origin().y, 60);
	EXPECT_EQ(second->Width(), 30);
}

TEST_F(StaticControlsTest, ABoxTitleIsClippedShortOfTheRightEdge)
{
	const rgb_color text = VD_ThemeColors::Text;
	auto* box = Add(new VD_Box("A title far wider than the box"), 10, 10);
	box->SetSize(60, 50);
	DrawAll();
	const int32_t radius = GetLargeWidgetRadius();
	// The title area ends at left + radius + (60 - 15) + 8.
	const int32_t titleRight = 10 + radius + 45 + 8;
	int32_t textPixels = 0;
	for (int32_t y = 10; y < 10 + WidgetFont()->Height(); y++) {
		for (int32_t x = 10; x < 10 + 60; x++) {
			if (NearColor(PixelAt(x, y), text, 40)) {
				textPixels++;
				EXPECT_LE(x, titleRight) << x << "," << y;
			}
		}
	}
	EXPECT_GT(textPixels, 0);
}

} // namespace
