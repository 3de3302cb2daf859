#include "vd_widgets/text/vd_hypertextcontrol.h"

#include <memory>

#include <gtest/gtest.h>

#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_widgets/support/widget_fixture.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

namespace {

constexpr int32_t kLinkMessage = 14028;

class HyperTextControlTest : public WidgetFixture {
protected:
	VD_HyperTextControl* AddLink(const char* text, int32_t width = 0, int32_t alignment = 0)
	{
		VD_TextControlSettings settings;
		settings.width = width;
		settings.text = text;
		settings.message = kLinkMessage;
		settings.editable = false;
		settings.alignment = alignment;
		settings.truncation = 2;
		return Add(new VD_HyperTextControl(settings, "https://example.org/source"), 20, 20);
	}
	static VD_Point Inside(const VD_View* view)
	{
		return VD_Point(view->Frame().left + 5, view->Frame().top + view->Height() / 2);
	}
	// A pixel of the underline, x units from the field's left edge.
	rgb_color UnderlinePixel(const VD_HyperTextControl* link, int32_t x)
	{
		const int32_t y = link->Frame().top + link->TextArea().top + 1 + WidgetFont()->Ascent();
		return PixelAt(link->Frame().left + x, y);
	}
};

TEST_F(HyperTextControlTest, AReleaseInsideSendsTheMessageOnce)
{
	VD_HyperTextControl* link = AddLink("Source");
	DrawAll();
	Click(Inside(link));
	EXPECT_EQ(fRoot->Count(kLinkMessage), 1);
	EXPECT_FALSE(link->IsPressed());
	EXPECT_FALSE(link->HasFocus());

	Press(Inside(link));
	Release(VD_Point(link->Frame().right + 30, link->Frame().bottom + 30));
	EXPECT_EQ(fRoot->Count(kLinkMessage), 1);
	EXPECT_STREQ(link->Link().Buffer(), "https://example.org/source");
}

TEST_F(HyperTextControlTest, ThePressedLinkIsDrawnInTheSelectionColourOnlyWhileInside)
{
	VD_HyperTextControl* link = AddLink("Source");
	DrawAll();
	EXPECT_TRUE(NearColor(UnderlinePixel(link, 1), VD_ThemeColors::Text, 40))
	    << Describe(UnderlinePixel(link, 1));
	Press(Inside(link));
	EXPECT_TRUE(link->IsPressed());
	EXPECT_TRUE(NearColor(UnderlinePixel(link, 1), VD_ThemeColors::Selection, 40))
	    << Describe(UnderlinePixel(link, 1));
	MoveTo(VD_Point(link->Frame().right + 40, link->Frame().top));
	EXPECT_FALSE(link->IsHovered());
	EXPECT_TRUE(NearColor(UnderlinePixel(link, 1), VD_ThemeColors::Text, 40))
	    << Describe(UnderlinePixel(link, 1));
	MoveTo(Inside(link));
	EXPECT_TRUE(link->IsHovered());
	EXPECT_TRUE(NearColor(UnderlinePixel(link, 1), VD_ThemeColors::Selection, 40));
	Release(Inside(link));
	EXPECT_EQ(fRoot->Count(kLinkMessage), 1);
}

TEST_F(HyperTextControlTest, ADisabledLinkIgnoresThePressButStillSendsOnRelease)
{
	VD_HyperTextControl* link = AddLink("Source");
	link->Enable(false);
	DrawAll();
	link->MouseDown(VD_Point(3, 3), 1, 0, nullptr);
	EXPECT_FALSE(link->IsPressed());
	EXPECT_FALSE(link->IsHovered());
	link->MouseUp(VD_Point(3, 3), 1, 0, nullptr);
	EXPECT_EQ(fRoot->Count(kLinkMessage), 1);
	link->MouseUp(VD_Point(link->Width() + 5, 3), 1, 0, nullptr);
	EXPECT_EQ(fRoot->Count(kLinkMessage), 1);
}

TEST_F(HyperTextControlTest, ARightAlignedLinkIsUnderlinedFromTheLeftEdge)
{
	VD_HyperTextControl* link = AddLink("Go", 200, 1);
	DrawAll();
	const int32_t textWidth = WidgetFont()->StringWidth("Go");
	ASSERT_GT(link->Width(), textWidth + 40);
	EXPECT_TRUE(NearColor(UnderlinePixel(link, 1), VD_ThemeColors::Text, 40))
	    << Describe(UnderlinePixel(link, 1));
	// Past the text's width the underline stops, though the text itself is on the right.
	const rgb_color beyond = UnderlinePixel(link, textWidth + 10);
	EXPECT_FALSE(NearColor(beyond, VD_ThemeColors::Text, 40)) << Describe(beyond);
}

TEST_F(HyperTextControlTest, AnswersAsATextControlAndClonesIntoOne)
{
	VD_HyperTextControl* link = AddLink("Source");
	EXPECT_STREQ(link->ClassName(), "VD_TextControl");
	EXPECT_TRUE(link->IsKindOf("VD_TextControl"));
	std::unique_ptr<VD_View> copy = link->Clone();
	EXPECT_EQ(dynamic_cast<VD_HyperTextControl*>(copy.get()), nullptr);
	ASSERT_NE(dynamic_cast<VD_TextControl*>(copy.get()), nullptr);
	EXPECT_STREQ(static_cast<VD_TextControl*>(copy.get())->Text().Buffer(), "Source");
	// Read-only: a click never focuses it.
	EXPECT_FALSE(link->AcceptsFocus());
}

} // namespace
