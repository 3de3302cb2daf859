#include "vd_widgets/controls/vd_stepper.h"

#include <memory>

#include <gtest/gtest.h>

#include "vd_platform/thread/vdp_beep.h"
#include "vd_widgets/support/widget_fixture.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

namespace {

constexpr int32_t kStep = 500;
constexpr int32_t kAlt = 4;

using StepperTest = WidgetFixture;

TEST_F(StepperTest, StepsStopAtTheLimitsAndAlignOnAlt)
{
	enum Half { kUp, kDown, kOutside };
	struct Case {
		const char* name;
		bool vertical;
		int32_t minimum;
		int32_t maximum;
		int32_t value;
		int32_t step;
		int32_t altStep;
		bool alignOnAlt;
		bool beep;
		Half half;
		bool alt;
		int32_t result;
		bool beeps;
	};
	const Case cases[] = {
	    {"up", true, 1, 10, 1, 1, 1, false, true, kUp, false, 2, false},
	    {"up at the maximum", true, 1, 10, 10, 1, 1, false, true, kUp, false, 10, true},
	    {"up at the maximum, quiet", true, 1, 10, 10, 1, 1, false, false, kUp, false, 10, false},
	    {"up near the maximum", true, 1, 10, 9, 2, 2, false, true, kUp, false, 10, false},
	    {"down at the minimum", true, 1, 10, 1, 1, 1, false, true, kDown, false, 1, true},
	    {"down past the minimum", true, 1, 10, 2, 5, 5, false, true, kDown, false, 1, false},
	    {"down", true, 1, 10, 8, 2, 2, false, true, kDown, false, 6, false},
	    {"alt step", true, 1, 10, 3, 1, 5, false, true, kUp, false, 4, false},
	    {"alt step with alt", true, 1, 10, 3, 1, 5, false, true, kUp, true, 8, false},
	    {"align up", true, 0, 100, 7, 1, 5, true, true, kUp, true, 10, false},
	    {"align up from 0", true, 0, 100, 0, 1, 5, true, true, kUp, true, 5, false},
	    {"align down", true, 0, 100, 7, 1, 5, true, true, kDown, true, 5, false},
	    {"align down on a multiple", true, 0, 100, 10, 1, 5, true, true, kDown, true, 5, false},
	    {"align needs alt", true, 0, 100, 7, 5, 5, true, true, kUp, false, 12, false},
	    {"horizontal right increases", false, 1, 10, 4, 1, 1, false, true, kUp, false, 5, false},
	    {"horizontal left decreases", false, 1, 10, 4, 1, 1, false, true, kDown, false, 3, false},
	    {"released outside", true, 1, 10, 4, 1, 1, false, true, kOutside, false, 4, false},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		fRoot->codes.clear();
		auto* stepper = Add(new VD_Stepper(c.vertical, kStep, VD_View::FOLLOW_LEFT), 20, 20);
		stepper->SetRange(c.minimum, c.maximum);
		stepper->SetValue(c.value);
		stepper->SetSteps(c.step, c.altStep);
		stepper->SetAlignOnAlt(c.alignOnAlt);
		stepper->SetBeepAtLimits(c.beep);
		VD_Point point(-5, -5);
		if (c.half == kUp)
			point = c.vertical ? VD_Point(5, 2) : VD_Point(stepper->Width() - 3, 5);
		else if (c.half == kDown)
			point = c.vertical ? VD_Point(5, stepper->Height() - 3) : VD_Point(2, 5);
		const uint32_t beeps = vdp::BeepCount();
		stepper->MouseDown(point, 1, 0, nullptr);
		stepper->MouseUp(point, 1, c.alt ? kAlt : 0, nullptr);
		EXPECT_EQ(stepper->Value(), c.result);
		EXPECT_EQ(vdp::BeepCount() - beeps, c.beeps ? 1u : 0u);
		EXPECT_EQ(fRoot->Count(kStep), 1) << "every release sends";
		EXPECT_TRUE(stepper->IsChanged());
		EXPECT_FALSE(stepper->IsFirstPressed() || stepper->IsSecondPressed());
		fRoot->RemoveChild(stepper);
		delete stepper;
	}
}

TEST_F(StepperTest, ThePressMarksTheHalfUnderTheMouse)
{
	auto* stepper = Add(new VD_Stepper(true, kStep, VD_View::FOLLOW_LEFT), 20, 20);
	EXPECT_EQ(stepper->Width(), StandardWidgetHeight());
	EXPECT_EQ(stepper->Height(), 2 * StandardWidgetHeight());
	DrawAll();
	Press({25, 22});
	EXPECT_TRUE(stepper->IsFirstPressed());
	EXPECT_FALSE(stepper->IsSecondPressed());
	MoveTo({25, 20 + stepper->Height() - 2});
	EXPECT_FALSE(stepper->IsFirstPressed());
	EXPECT_TRUE(stepper->IsSecondPressed());
	SavePng("stepper");
	MoveTo({300, 250});
	EXPECT_FALSE(stepper->IsFirstPressed() || stepper->IsSecondPressed());
	Release({300, 250});
	EXPECT_EQ(stepper->Value(), 1);
	EXPECT_EQ(fRoot->Count(kStep), 1);
}

TEST_F(StepperTest, SetValueClampsQuietlyAndStepsAreAtLeastOne)
{
	auto* stepper = Add(new VD_Stepper(false, kStep, VD_View::FOLLOW_LEFT), 20, 20);
	stepper->SetValue(50);
	EXPECT_EQ(stepper->Value(), 10);
	stepper->SetValue(-5);
	EXPECT_EQ(stepper->Value(), 1);
	EXPECT_TRUE(fRoot->codes.empty());
	stepper->SetSteps(0, -3);
	stepper->SetAlignOnAlt(true);
	stepper->SetValue(4);
	stepper->MouseUp(VD_Point(stepper->Width() - 2, 5), 1, kAlt, nullptr);
	EXPECT_EQ(stepper->Value(), 5);
	EXPECT_STREQ(stepper->ClassName(), "VD_BaseWidget");
	EXPECT_FALSE(stepper->IsKindOf("VD_Stepper"));
}

TEST_F(StepperTest, ADisabledStepperDoesNothing)
{
	auto* stepper = Add(new VD_Stepper(true, kStep, VD_View::FOLLOW_LEFT), 20, 20);
	stepper->Enable(false);
	DrawAll();
	Click({25, 22});
	EXPECT_EQ(stepper->Value(), 1);
	EXPECT_TRUE(fRoot->codes.empty());
}

} // namespace
