#include "vd_widgets/controls/vd_anglewidget.h"

#include <cmath>
#include <limits>
#include <memory>

#include <gtest/gtest.h>

#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_number.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_widgets/controls/vd_angleknob.h"
#include "vd_widgets/support/widget_fixture.h"
#include "vd_widgets/text/vd_textcontrol.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

namespace {

constexpr int32_t kAngleMessage = 300;
constexpr int32_t kAngleShift = 1;
constexpr int32_t kAngleControl = 2;
constexpr float kPi = VD_AngleKnob::kPi;
constexpr float kDegree = kPi / 180.0f;

using AngleKnobTest = WidgetFixture;

// How far apart two angles lie on the circle.
float CircleDistance(float a, float b)
{
	const float d = std::fmod(std::fabs(a - b), VD_AngleKnob::kTwoPi);
	return std::fmin(d, VD_AngleKnob::kTwoPi - d);
}
using AngleWidgetTest = WidgetFixture;

TEST_F(AngleKnobTest, IsAKnobSizedSquareFromTheFontAscent)
{
	VD_AngleKnob knob;
	const int32_t size = RoundHalfAway(float(WidgetFont()->Ascent()) / 11.0f * 30.0f);
	EXPECT_EQ(GetKnobSize(), size);
	EXPECT_EQ(knob.Width(), size);
	EXPECT_EQ(knob.Height(), size);
	EXPECT_EQ(knob.MessageCode(), -1000);
	EXPECT_FLOAT_EQ(knob.Angle(), 0.0f);
	EXPECT_STREQ(knob.ClassName(), "VD_AngleKnob");
	EXPECT_TRUE(knob.IsKindOf("VD_BaseWidget"));
}

TEST_F(AngleKnobTest, AnglesWrapIntoOneTurnUnlessUnbounded)
{
	struct Case {
		float set;
		float wrapped;
	};
	const Case cases[] = {
	    {0.0f, 0.0f},
	    {-kPi / 2.0f, 3.0f * kPi / 2.0f},
	    {5.0f * kPi / 2.0f, kPi / 2.0f},
	    {-20.0f * kPi, 0.0f},
	    {1.0e30f, std::fmod(1.0e30f, VD_AngleKnob::kTwoPi)},
	    {std::numeric_limits<float>::quiet_NaN(), 0.0f},
	    {std::numeric_limits<float>::infinity(), 0.0f},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.set);
		VD_AngleKnob knob;
		knob.SetAngle(c.set, false, false);
		EXPECT_LT(CircleDistance(knob.Angle(), c.wrapped), 1e-4f);
		EXPECT_GE(knob.Angle(), 0.0f);
		EXPECT_LE(knob.Angle(), VD_AngleKnob::kTwoPi);
	}
	VD_AngleKnob free;
	free.SetUnbounded(true);
	free.SetAngle(5.0f * kPi, false, false);
	EXPECT_FLOAT_EQ(free.Angle(), 5.0f * kPi);
}

TEST_F(AngleKnobTest, PointsAtTheMouseAndSnapsWithShift)
{
	struct Case {
		int32_t dx;
		int32_t dy;
		int32_t modifiers;
		float degrees;
	};
	// Offsets from the centre, y down on the screen.
	const Case cases[] = {
	    {10, 0, 0, 0.0f},
	    {0, -10, 0, 90.0f},
	    {-10, 0, 0, 180.0f},
	    {0, 10, 0, 270.0f},
	    {10, -4, kAngleShift, 0.0f},
	    {10, -7, kAngleShift, 45.0f},
	    {-3, 10, kAngleShift, 270.0f},
	    {-10, 9, kAngleShift, 225.0f},
	};
	VD_AngleKnob knob;
	knob.SetSize(41, 41);
	for (const Case& c : cases) {
		SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy);
		knob.SetAngleFromPoint(VD_Point(20 + c.dx, 20 + c.dy), c.modifiers);
		EXPECT_NEAR(knob.Angle() / kDegree, c.degrees, 0.01f);
	}
}

TEST_F(AngleKnobTest, AnUnboundedDragKeepsTurningPastThreeOClock)
{
	VD_AngleKnob knob;
	knob.SetSize(41, 41);
	knob.SetUnbounded(true);
	knob.SetAngle(350.0f * kDegree, false, false);
	knob.SetAngleFromPoint(VD_Point(30, 19), 0);
	EXPECT_GT(knob.Angle(), VD_AngleKnob::kTwoPi);
	knob.SetAngle(10.0f * kDegree, false, false);
	knob.SetAngleFromPoint(VD_Point(30, 21), 0);
	EXPECT_LT(knob.Angle(), 0.0f);
}

TEST_F(AngleKnobTest, TheWheelStepsByTheModifiers)
{
	struct Case {
		float start;
		float distance;
		int32_t modifiers;
		float degrees;
	};
	const Case cases[] = {
	    {90.0f, 1.0f, 0, 95.0f},
	    {90.0f, 2.0f, kAngleControl, 95.0f},
	    {90.0f, 1.0f, kAngleControl | kAngleShift, 100.0f},
	    {90.0f, -1.0f, kAngleShift, 85.0f},
	    {0.0f, -1.0f, kAngleControl, 357.5f},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(testing::Message() << c.start << " " << c.distance << " " << c.modifiers);
		fRoot->codes.clear();
		auto* knob = Add(new VD_AngleKnob(), 10, 10);
		knob->SetAngle(c.start * kDegree, false, false);
		knob->MouseWheel(c.distance, VD_Point(5, 5), c.modifiers, nullptr);
		EXPECT_NEAR(knob->Angle() / kDegree, c.degrees, 0.01f);
		EXPECT_EQ(fRoot->Count(-1000), 1);
		EXPECT_TRUE(knob->IsChanged());
	}
}

TEST_F(AngleKnobTest, DraggingSendsForEveryMoveAndTheReleaseDecides)
{
	auto* knob = Add(new VD_AngleKnob(), 10, 10);
	DrawAll();
	const int32_t c = knob->Width() / 2;
	Press(VD_Point(10 + c + 8, 10 + c));
	EXPECT_LT(CircleDistance(knob->Angle(), 0.0f), 6.0f * kDegree);
	MoveTo(VD_Point(10 + c, 10 + c - 8));
	EXPECT_LT(CircleDistance(knob->Angle(), 90.0f * kDegree), 6.0f * kDegree);
	Release(VD_Point(10 + c - 8, 10 + c));
	EXPECT_LT(CircleDistance(knob->Angle(), 180.0f * kDegree), 6.0f * kDegree);
	EXPECT_EQ(fRoot->Count(-1000), 3);
}

TEST_F(AngleKnobTest, ADisabledKnobIgnoresTheMouseAndDrawsNoOutline)
{
	auto* knob = Add(new VD_AngleKnob(), 10, 10);
	knob->SetAngle(kPi, false, false);
	knob->Enable(false);
	DrawAll();
	Click(VD_Point(10 + knob->Width() - 2, 10 + knob->Height() / 2));
	EXPECT_FLOAT_EQ(knob->Angle(), kPi);
	EXPECT_EQ(fRoot->Count(-1000), 0);
	knob->MouseWheel(1.0f, VD_Point(1, 1), 0, nullptr);
	EXPECT_FLOAT_EQ(knob->Angle(), kPi);
	// The horizontal axis mark at row m is not drawn in the outline colour.
	const int32_t m = knob->Height() / 2 - 1;
	const rgb_color mark = PixelAt(10, 10 + m);
	EXPECT_FALSE(NearColor(mark, VD_ThemeColors::WidgetOutline, 8)) << Describe(mark);
	knob->Enable(true);
	DrawAll();
	EXPECT_TRUE(NearColor(PixelAt(10, 10 + m), VD_ThemeColors::WidgetOutline, 8))
	    << Describe(PixelAt(10, 10 + m));
}

TEST_F(AngleKnobTest, ReadsValuesFromObjects)
{
	VD_AngleKnob knob;
	VD_Number number;
	number.SetFloat(1.25f);
	knob.SetValueFromObject(&number, false, false);
	EXPECT_FLOAT_EQ(knob.Angle(), 1.25f);
	VD_String text("0.5");
	knob.SetValueFromObject(&text, false, false);
	EXPECT_FLOAT_EQ(knob.Angle(), 0.5f);
	VD_String junk("north");
	knob.SetValueFromObject(&junk, false, false);
	EXPECT_FLOAT_EQ(knob.Angle(), 0.0f);
	VD_Message message;
	message.Set(kWidgetValueKey, 2.0f);
	knob.SetValueFromObject(&message, false, false);
	EXPECT_FLOAT_EQ(knob.Angle(), 2.0f);
	VD_Message empty;
	knob.SetValueFromObject(&empty, false, false);
	EXPECT_FLOAT_EQ(knob.Angle(), 0.0f);
	EXPECT_FLOAT_EQ(knob.PreviousAngle(), 2.0f);
	knob.SetValueFromObject(nullptr, false, false);
	EXPECT_FLOAT_EQ(knob.Angle(), 0.0f);
}

TEST_F(AngleWidgetTest, HoldsAKnobAndADegreesField)
{
	VD_AngleWidget widget(kAngleMessage, true);
	ASSERT_NE(widget.Knob(), nullptr);
	ASSERT_NE(widget.Field(), nullptr);
	EXPECT_EQ(widget.Field()->Kind(), FIELD_UFLOAT);
	EXPECT_STREQ(widget.Field()->Text().Buffer(), "0.00");
	EXPECT_FLOAT_EQ(widget.Field()->WheelIncrement(), 5.0f);
	EXPECT_GE(widget.Width(), widget.Knob()->Width() + widget.Field()->Width());
	VD_AngleWidget column(kAngleMessage, false);
	EXPECT_GE(column.Height(), column.Knob()->Height() + column.Field()->Height());
}

TEST_F(AngleWidgetTest, TypingDegreesSetsTheKnobAndRewritesTheField)
{
	struct Case {
		const char* typed;
		float radians;
		const char* shown;
	};
	const Case cases[] = {
	    {"450", kPi / 2.0f, "90"},
	    {"12.345", 12.345f * kDegree, "12.35"},
	    {"12.5", 12.5f * kDegree, "12.5"},
	    {"360", 0.0f, "0"},
	    {"7", 7.0f * kDegree, "7"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.typed);
		fRoot->codes.clear();
		auto* widget = Add(new VD_AngleWidget(kAngleMessage, true), 10, 10);
		VD_TextControl* field = widget->Field();
		field->KeyDown('a', kAngleControl, 0);
		for (const char* p = c.typed; *p != '\0'; p++)
			field->KeyDown(*p, 0, 0);
		EXPECT_NEAR(widget->Value(), c.radians, 1e-4f);
		EXPECT_STREQ(field->Text().Buffer(), c.shown);
		EXPECT_GE(fRoot->Count(kAngleMessage), 1);
		EXPECT_EQ(fRoot->Count(VD_AngleWidget::kFieldMessage), 0);
	}
}

TEST_F(AngleWidgetTest, TheKnobRewritesTheFieldAndTheWidgetReports)
{
	auto* widget = Add(new VD_AngleWidget(kAngleMessage, true), 10, 10);
	DrawAll();
	widget->Knob()->MouseWheel(3.0f, VD_Point(1, 1), 0, nullptr);
	EXPECT_NEAR(widget->Value(), 15.0f * kDegree, 1e-5f);
	EXPECT_STREQ(widget->Field()->Text().Buffer(), "15");
	EXPECT_EQ(fRoot->Count(kAngleMessage), 1);
	EXPECT_EQ(fRoot->Count(-1000), 0);
	EXPECT_TRUE(widget->IsChanged());
	widget->SetChanged(false);
	EXPECT_FALSE(widget->IsChanged());
	widget->SetValue(-kPi / 2.0f, true, true);
	EXPECT_NEAR(widget->Value(), 3.0f * kPi / 2.0f, 1e-5f);
	EXPECT_STREQ(widget->Field()->Text().Buffer(), "270");
	EXPECT_EQ(fRoot->Count(kAngleMessage), 1);
	VD_Message empty;
	widget->SetValueFromObject(&empty, true, true);
	EXPECT_FLOAT_EQ(widget->Value(), 0.0f);
	std::unique_ptr<VD_Message> value(widget->ValueForKey(kWidgetValueKey));
	ASSERT_NE(value, nullptr);
}

TEST_F(AngleWidgetTest, ACloneHasItsOwnKnobAndField)
{
	VD_AngleWidget widget(kAngleMessage, false);
	widget.SetValue(kPi, false, false);
	std::unique_ptr<VD_View> copy = widget.Clone();
	auto* clone = static_cast<VD_AngleWidget*>(copy.get());
	ASSERT_NE(clone->Knob(), nullptr);
	ASSERT_NE(clone->Field(), nullptr);
	EXPECT_NE(clone->Knob(), widget.Knob());
	EXPECT_FLOAT_EQ(clone->Value(), kPi);
	EXPECT_STREQ(clone->Field()->Text().Buffer(), "180");
	EXPECT_EQ(clone->MessageCode(), kAngleMessage);
}

} // namespace
