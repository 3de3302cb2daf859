#include "vd_widgets/controls/vd_checkbox.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_number.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_widgets/controls/vd_disclosure.h"
#include "vd_widgets/controls/vd_radiobutton.h"
#include "vd_widgets/controls/vd_tristatecheckbox.h"
#include "vd_widgets/support/widget_fixture.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

namespace {

constexpr int32_t kChecked = 200;
using CheckboxCodes = std::vector<int32_t>;

class CheckBoxTest : public WidgetFixture {
protected:
	// The top of a check box's or radio button's square inside a control placed at y.
	static int32_t SquareTop(const VD_View& view, int32_t y, int32_t size)
	{
		return y + view.Height() / 2 - size / 2;
	}
	// How much of top covers bottom in a pixel, read from the channel where they differ most.
	static float Coverage(rgb_color pixel, rgb_color top, rgb_color bottom)
	{
		const int32_t channels[3][3]
		    = {{pixel.r, top.r, bottom.r}, {pixel.g, top.g, bottom.g}, {pixel.b, top.b, bottom.b}};
		int32_t best = 0;
		for (int32_t i = 1; i < 3; i++) {
			if (std::abs(channels[i][1] - channels[i][2])
			    > std::abs(channels[best][1] - channels[best][2]))
				best = i;
		}
		const int32_t range = channels[best][1] - channels[best][2];
		return range == 0 ? 0.0f : float(channels[best][0] - channels[best][2]) / float(range);
	}
};

TEST_F(CheckBoxTest, SizesFollowTheStandardHeight)
{
	const int32_t height = StandardWidgetHeight();
	const int32_t box = height / 6 + height / 2;
	VD_CheckBox labelled("Loop", kChecked, VD_View::FOLLOW_LEFT);
	EXPECT_EQ(labelled.BoxSize(), box);
	EXPECT_EQ(labelled.Width(), box + WidgetFont()->StringWidth("Loop") + 8);
	EXPECT_EQ(labelled.Height(), height);
	VD_CheckBox cell;
	EXPECT_EQ(cell.Width(), box);
	EXPECT_EQ(cell.Message(), 0);
	VD_RadioButton radio("One", 1);
	EXPECT_EQ(radio.CircleSize(), box);
	VD_Disclosure triangle(0);
	EXPECT_EQ(triangle.Width(), height);
	EXPECT_EQ(triangle.Height(), height);
}

TEST_F(CheckBoxTest, AReleaseInsideFlipsAndSends)
{
	auto* box = Add(new VD_CheckBox("Loop", kChecked, VD_View::FOLLOW_LEFT), 20, 20);
	Click({24, 28});
	EXPECT_TRUE(box->Value());
	EXPECT_TRUE(box->IsChanged());
	Press({24, 28});
	Release({300, 250});
	EXPECT_TRUE(box->Value());
	Click({24, 28});
	EXPECT_FALSE(box->Value());
	EXPECT_EQ(fRoot->codes, (CheckboxCodes {kChecked, kChecked}));
}

TEST_F(CheckBoxTest, ADisabledBoxHasNoFrameAndAHalfTransparentMark)
{
	auto* enabled = Add(new VD_CheckBox("On", kChecked, VD_View::FOLLOW_LEFT), 20, 20);
	auto* disabled = Add(new VD_CheckBox("On", kChecked, VD_View::FOLLOW_LEFT), 20, 60);
	enabled->SetValue(true, false, false);
	disabled->SetValue(true, false, false);
	disabled->Enable(false);
	DrawAll();
	const int32_t g = enabled->BoxSize();
	const int32_t top1 = SquareTop(*enabled, 20, g);
	const int32_t top2 = SquareTop(*disabled, 60, g);
	// The left edge of the box: outline when enabled, the box fill when disabled.
	EXPECT_TRUE(NearColor(PixelAt(20, top1 + g / 2 + 2), VD_ThemeColors::WidgetOutline, 0));
	EXPECT_TRUE(NearColor(PixelAt(20, top2 + g / 2 + 2), VD_ThemeColors::WidgetFill, 0))
	    << Describe(PixelAt(20, top2 + g / 2 + 2));
	EXPECT_TRUE(NearColor(PixelAt(20 + g - 1, top2 + 1), VD_ThemeColors::WidgetFill, 0));

	// Every pixel the enabled mark covers in full shows the highlight; the same pixel of the
	// disabled box lets the box show through: the highlight's alpha is 128 there (the
	// smoothed edges of the thin mark add a little coverage on some pixels).
	const rgb_color full = VD_ThemeColors::HighlightColor;
	const rgb_color fill = VD_ThemeColors::WidgetFill;
	int32_t covered = 0;
	float lowest = 1.0f;
	for (int32_t y = 2; y < g - 2; y++) {
		for (int32_t x = 2; x < g - 2; x++) {
			if (!NearColor(PixelAt(20 + x, top1 + y), full, 0))
				continue;
			covered++;
			const float alpha = Coverage(PixelAt(20 + x, top2 + y), full, fill);
			lowest = std::min(lowest, alpha);
			EXPECT_GT(alpha, 0.45f) << x << "," << y << " " << Describe(PixelAt(20 + x, top2 + y));
			EXPECT_LT(alpha, 0.70f) << x << "," << y << " " << Describe(PixelAt(20 + x, top2 + y));
		}
	}
	EXPECT_NEAR(lowest, 128.0f / 255.0f, 0.05f);
	EXPECT_GT(covered, 3);
}

TEST_F(CheckBoxTest, AMarkColourReplacesTheHighlight)
{
	auto* box = Add(new VD_CheckBox("On", kChecked, VD_View::FOLLOW_LEFT), 20, 20);
	box->SetMarkColor(rgb_color {0, 200, 0, 255});
	box->SetValue(true, false, false);
	DrawAll();
	const int32_t g = box->BoxSize();
	const int32_t top = SquareTop(*box, 20, g);
	int32_t green = 0;
	for (int32_t y = 0; y < g; y++) {
		for (int32_t x = 0; x < g; x++)
			green += NearColor(PixelAt(20 + x, top + y), rgb_color {0, 200, 0, 255}, 0) ? 1 : 0;
	}
	EXPECT_GT(green, 3);
}

TEST_F(CheckBoxTest, TriStateCyclesOffAndMixedToOnAndOnToOff)
{
	auto* box = Add(new VD_TriStateCheckbox("Mixed"), 20, 20);
	EXPECT_EQ(box->Message(), 0);
	Click({24, 28});
	EXPECT_EQ(box->Value(), VD_TriStateCheckbox::kOn);
	// Message 0 is never sent.
	EXPECT_TRUE(fRoot->codes.empty());
	box->SetMessage(kChecked);
	Click({24, 28});
	EXPECT_EQ(box->Value(), VD_TriStateCheckbox::kOff);
	EXPECT_EQ(box->PreviousValue(), VD_TriStateCheckbox::kOn);
	box->SetValue(VD_TriStateCheckbox::kMixed, true, false);
	Click({24, 28});
	EXPECT_EQ(box->Value(), VD_TriStateCheckbox::kOn);
	EXPECT_EQ(box->PreviousValue(), VD_TriStateCheckbox::kMixed);
	std::unique_ptr<VD_Message> prior(box->PriorValueForKey(kWidgetValueKey));
	EXPECT_EQ(prior->GetInt(kWidgetValueKey), 1);
	EXPECT_EQ(fRoot->codes, (CheckboxCodes {kChecked, kChecked}));
}

TEST_F(CheckBoxTest, TriStateValuesFromObjectsAreClamped)
{
	VD_TriStateCheckbox box("x");
	VD_Number seven;
	seven.SetInt32(7);
	box.SetValueFromObject(&seven, false, false);
	EXPECT_EQ(box.Value(), 2);
	VD_String minus("-1");
	box.SetValueFromObject(&minus, false, false);
	EXPECT_EQ(box.Value(), 0);
	VD_Message mixed;
	mixed.Set(kWidgetValueKey, int32_t(1));
	box.SetValueFromObject(&mixed, false, false);
	EXPECT_EQ(box.Value(), 1);
	box.SetValueFromObject(nullptr, false, false);
	EXPECT_EQ(box.Value(), 0);
}

TEST_F(CheckBoxTest, TheMixedBarIsDrawnInTheHighlight)
{
	auto* box = Add(new VD_TriStateCheckbox("Mixed"), 20, 20);
	box->SetValue(VD_TriStateCheckbox::kMixed, false, false);
	DrawAll();
	const int32_t g = box->BoxSize();
	const int32_t middle = SquareTop(*box, 20, g) + g / 2;
	const rgb_color full = VD_ThemeColors::HighlightColor;
	const bool bar = NearColor(PixelAt(20 + g / 2, middle), full, 0)
	    || NearColor(PixelAt(20 + g / 2, middle - 1), full, 0);
	EXPECT_TRUE(bar) << Describe(PixelAt(20 + g / 2, middle));
}

TEST_F(CheckBoxTest, RadioSiblingsTurnOffAndOtherGroupsStay)
{
	auto* groupA = Add(new VD_View(VD_View::FOLLOW_LEFT), 0, 0);
	groupA->SetSize(200, 100);
	auto* groupB = Add(new VD_View(VD_View::FOLLOW_LEFT), 0, 120);
	groupB->SetSize(200, 100);
	VD_RadioButton* a[3];
	for (int32_t i = 0; i < 3; i++) {
		a[i] = new VD_RadioButton("A", 10 + i);
		groupA->AddChild(a[i]);
		a[i]->MoveTo(10, 10 + 30 * i);
	}
	auto* b = new VD_RadioButton("B", 20);
	groupB->AddChild(b);
	b->MoveTo(10, 10);
	// A plain check box in the group is not a radio button: it stays as it is.
	auto* check = new VD_CheckBox("C", 30, VD_View::FOLLOW_LEFT);
	groupA->AddChild(check);
	check->MoveTo(100, 10);
	check->SetValue(true, false, false);

	b->SetValue(true, false, false);
	Click({14, 18});
	EXPECT_TRUE(a[0]->Value());
	Click({14, 48});
	EXPECT_FALSE(a[0]->Value());
	EXPECT_TRUE(a[1]->Value());
	EXPECT_FALSE(a[2]->Value());
	EXPECT_TRUE(b->Value());
	EXPECT_TRUE(check->Value());
	// Clicking the one that is on sends its message again.
	Click({14, 48});
	EXPECT_TRUE(a[1]->Value());
	// Only the clicked buttons' messages climb; the siblings only got the internal code.
	EXPECT_EQ(fRoot->codes, (CheckboxCodes {10, 11, 11}));

	a[2]->SetValue(true, false, false);
	EXPECT_FALSE(a[1]->Value());
	EXPECT_TRUE(b->Value());
}

TEST_F(CheckBoxTest, RadioMarkIsHalfTransparentWhenDisabled)
{
	auto* on = Add(new VD_RadioButton("On", 1), 20, 20);
	auto* off = Add(new VD_RadioButton("Off", 1), 20, 60);
	on->SetValue(true, false, false);
	// Different parents would be needed to keep both on; the disabled one is set later.
	auto* group = Add(new VD_View(VD_View::FOLLOW_LEFT), 200, 0);
	group->SetSize(100, 100);
	auto* disabled = new VD_RadioButton("Dis", 1);
	group->AddChild(disabled);
	disabled->MoveTo(0, 20);
	disabled->SetValue(true, false, false);
	disabled->Enable(false);
	DrawAll();
	const int32_t size = on->CircleSize();
	const int32_t centre = size / 2;
	const int32_t top = SquareTop(*on, 20, size);
	const rgb_color full = VD_ThemeColors::HighlightColor;
	EXPECT_TRUE(NearColor(PixelAt(20 + centre, top + centre), full, 0))
	    << Describe(PixelAt(20 + centre, top + centre));
	const rgb_color half
	    = Over(rgb_color {full.r, full.g, full.b, 128}, VD_ThemeColors::WidgetFill);
	EXPECT_TRUE(NearColor(PixelAt(200 + centre, top + centre), half, 2))
	    << Describe(PixelAt(200 + centre, top + centre));
	const int32_t offTop = SquareTop(*off, 60, size);
	EXPECT_TRUE(NearColor(PixelAt(20 + centre, offTop + centre), VD_ThemeColors::WidgetFill, 0));
}

TEST_F(CheckBoxTest, DisclosureFlipsOnAReleaseInside)
{
	auto* triangle = Add(new VD_Disclosure(kChecked), 20, 20);
	Click({25, 25});
	EXPECT_TRUE(triangle->Value());
	Press({25, 25});
	Release({300, 250});
	EXPECT_TRUE(triangle->Value());
	Click({25, 25});
	EXPECT_FALSE(triangle->Value());
	EXPECT_EQ(fRoot->codes, (CheckboxCodes {kChecked, kChecked}));
	triangle->Enable(false);
	Click({25, 25});
	EXPECT_FALSE(triangle->Value());
}

TEST_F(CheckBoxTest, BooleanValuesFromObjects)
{
	VD_CheckBox box("x", 1, VD_View::FOLLOW_LEFT);
	VD_RadioButton radio("r", 1);
	VD_Disclosure triangle(1);
	VD_BaseWidget* controls[] = {&box, &radio, &triangle};
	for (VD_BaseWidget* control : controls) {
		VD_Number yes;
		yes.SetBool(true);
		control->SetValueFromObject(&yes, false, false);
		std::unique_ptr<VD_Message> value(control->ValueForKey(kWidgetValueKey));
		EXPECT_TRUE(value->GetBool(kWidgetValueKey)) << control->ClassName();
		VD_String no("0");
		control->SetValueFromObject(&no, false, false);
		value.reset(control->ValueForKey(kWidgetValueKey));
		EXPECT_FALSE(value->GetBool(kWidgetValueKey)) << control->ClassName();
		VD_Message on;
		on.Set(kWidgetValueKey, true);
		control->SetValueFromObject(&on, false, false);
		value.reset(control->ValueForKey(kWidgetValueKey));
		EXPECT_TRUE(value->GetBool(kWidgetValueKey)) << control->ClassName();
		std::unique_ptr<VD_Message> prior(control->PriorValueForKey(kWidgetValueKey));
		EXPECT_FALSE(prior->GetBool(kWidgetValueKey)) << control->ClassName();
		control->SetValueFromObject(nullptr, false, false);
		value.reset(control->ValueForKey(kWidgetValueKey));
		EXPECT_FALSE(value->GetBool(kWidgetValueKey)) << control->ClassName();
	}
}

} // namespace
