#include "vd_widgets/widgets/vd_animatedwidget.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vd_guibase/shell/vd_wnd.h"
#include "vd_widgets/support/widget_fixture.h"

namespace {

using AnimatedLog = std::vector<std::string>;

class Spinner : public VD_AnimatedWidget {
public:
	Spinner(AnimatedLog* log, bool autoStart)
	    : VD_AnimatedWidget(10.0f, autoStart, true, FOLLOW_LEFT | FOLLOW_TOP)
	    , fLog(log)
	{
		SetSize(20, 20);
	}

	void AnimationStarted(VD_Graphics*) override { fLog->push_back("started"); }
	void DrawFrame(VD_Graphics* graphics, int32_t frame, float seconds, float) override
	{
		fLog->push_back("frame " + std::to_string(frame) + " at "
		    + std::to_string(int32_t(seconds * 1000.0f + 0.5f))
		    + (graphics != nullptr ? "" : " hidden"));
	}
	void AnimationStopped(VD_Graphics*) override { fLog->push_back("stopped"); }

private:
	AnimatedLog* fLog;
};

using AnimatedWidgetTest = WidgetFixture;

TEST_F(AnimatedWidgetTest, TicksAtTheFrameRateOnTheWindowTimer)
{
	AnimatedLog log;
	auto* spinner = Add(new Spinner(&log, false), 10, 10);
	EXPECT_FALSE(spinner->IsAnimating());
	spinner->StartAnimation();
	ASSERT_TRUE(spinner->IsAnimating());
	Advance(300);
	EXPECT_EQ(log, (AnimatedLog {"started", "frame 0 at 100", "frame 1 at 200", "frame 2 at 300"}));
	EXPECT_EQ(spinner->FrameCounter(), 3);
	EXPECT_NEAR(spinner->MeasuredRate(), 10.0f, 0.01f);

	// Starting again while running does nothing; stopping twice stops once.
	spinner->StartAnimation();
	spinner->StopAnimation();
	spinner->StopAnimation();
	EXPECT_FALSE(spinner->IsAnimating());
	Advance(300);
	EXPECT_EQ(log.back(), "stopped");
	EXPECT_EQ(log.size(), 5u);
}

TEST_F(AnimatedWidgetTest, EveryStartCountsFramesFromZero)
{
	AnimatedLog log;
	auto* spinner = Add(new Spinner(&log, false), 10, 10);
	spinner->StartAnimation();
	Advance(200);
	spinner->StopAnimation();
	log.clear();
	spinner->StartAnimation();
	Advance(100);
	EXPECT_EQ(log, (AnimatedLog {"started", "frame 0 at 100"}));
	spinner->StopAnimation();
}

TEST_F(AnimatedWidgetTest, AttachStartsWithAutoStartAndDetachStops)
{
	AnimatedLog log;
	auto* spinner = new Spinner(&log, true);
	// Not in a window: nothing starts.
	spinner->StartAnimation();
	EXPECT_FALSE(spinner->IsAnimating());
	Add(spinner, 10, 10);
	EXPECT_TRUE(spinner->IsAnimating());
	fRoot->RemoveChild(spinner);
	EXPECT_FALSE(spinner->IsAnimating());
	EXPECT_EQ(log, (AnimatedLog {"started", "stopped"}));
	delete spinner;
	// The timer went with the detach: nothing ticks into a deleted control.
	Advance(300);
}

TEST_F(AnimatedWidgetTest, CopiesKeepTheRateAndTakeTheBackgroundChoiceFromTheSource)
{
	AnimatedLog log;
	Spinner source(&log, true);
	VD_AnimatedWidget copy(source);
	EXPECT_FLOAT_EQ(copy.FramesPerSecond(), 10.0f);
	// Built without a background, then CopyFrom takes the source's choice.
	EXPECT_TRUE(copy.KeepsBackground());
	EXPECT_STREQ(copy.ClassName(), "VD_AnimatedWidget");
	EXPECT_TRUE(copy.IsKindOf("VD_BaseWidget"));
}

} // namespace
