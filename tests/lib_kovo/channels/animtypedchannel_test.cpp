#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "lib_kovo/channels/animbool.h"
#include "lib_kovo/channels/animcolor.h"
#include "lib_kovo/channels/animstring.h"
#include "lib_kovo/channels/animval.h"
#include "lib_kovo/channels/animvec2.h"
#include "lib_kovo/channels/animvec3.h"
#include "lib_kovo/anim_test_support.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_media/pictures/vd_imagefiles.h"

namespace {

// Two keys, (0, 0) and (10, 10), the first one in the given mode.
AnimVal TwoKeys(int32_t mode, float val1 = 0.1f, float val2 = 0.5f)
{
	AnimVal channel(0.0f);
	channel.SetValue(10, 10.0f);
	InterpSetting interp;
	channel.GetKeyInterp(0, interp);
	interp.interpMode = mode;
	interp.val1 = val1;
	interp.val2 = val2;
	channel.SetKeyInterp(0, interp);
	return channel;
}

struct ModeCase {
	const char* name;
	int32_t mode;
	float val1;
	float val2;
	int32_t frame;
	float expected;
};

class AnimInterpolationTest : public testing::Test {
protected:
	DefaultInterpScope fLinear;
};

TEST_F(AnimInterpolationTest, EachModeOnTwoKeys)
{
	// Expected values follow the formulas beside the evaluation code.
	const float elasticMid
	    = 10.0f * static_cast<float>(1.0 - std::exp(-2.5) * std::cos(0.75 * M_PI));
	const ModeCase cases[] = {
	    {"linear mid", INTERP_LINEAR, 0.1f, 0.5f, 5, 5.0f},
	    {"linear before", INTERP_LINEAR, 0.1f, 0.5f, -3, 0.0f},
	    {"linear after", INTERP_LINEAR, 0.1f, 0.5f, 12, 10.0f},
	    {"linear at end key", INTERP_LINEAR, 0.1f, 0.5f, 10, 10.0f},
	    {"smooth two keys is a line", INTERP_SMOOTH, 0.1f, 0.5f, 2, 2.0f},
	    {"ease mid", INTERP_EASE, 0.1f, 0.5f, 5, 5.0f},
	    {"ease early", INTERP_EASE, 0.1f, 0.5f, 2, 1.04f},
	    {"ease in", INTERP_EASE_IN, 0.1f, 0.5f, 5, 2.5f},
	    {"ease out", INTERP_EASE_OUT, 0.1f, 0.5f, 5, 7.5f},
	    {"step", INTERP_STEP, 0.1f, 0.5f, 9, 0.0f},
	    {"step at next key", INTERP_STEP, 0.1f, 0.5f, 10, 10.0f},
	    {"noisy without amplitude", INTERP_NOISY, 0.0f, 0.5f, 3, 3.0f},
	    {"bounce drop", INTERP_BOUNCE, 2.0f, 0.25f, 2, 2.5f},
	    {"bounce first contact", INTERP_BOUNCE, 2.0f, 0.25f, 4, 10.0f},
	    {"bounce first apex", INTERP_BOUNCE, 2.0f, 0.25f, 6, 7.5f},
	    {"elastic overshoot", INTERP_ELASTIC, 1.0f, 0.5f, 5, elasticMid},
	    {"elastic lands", INTERP_ELASTIC, 1.0f, 0.5f, 10, 10.0f},
	};
	for (const ModeCase& c : cases) {
		SCOPED_TRACE(c.name);
		const AnimVal channel = TwoKeys(c.mode, c.val1, c.val2);
		EXPECT_NEAR(channel.GetValue(c.frame), c.expected, 1e-4f);
	}
}

TEST_F(AnimInterpolationTest, BezierFollowsItsHandles)
{
	// Aimed from a linear segment, the handles lie on the line: the curve is that line.
	AnimVal channel = TwoKeys(INTERP_LINEAR);
	channel.SetKeyInterp(0, INTERP_BEZIER, 0.1f, 0.5f);
	InterpSetting interp;
	channel.GetKeyInterp(0, interp);
	EXPECT_NEAR(interp.BezierOutAngle(0), std::atan(1.0f), 1e-6f);
	EXPECT_NEAR(interp.BezierInAngle(0), std::atan(1.0f), 1e-6f);
	EXPECT_FLOAT_EQ(interp.BezierOutPercentage(0), 0.25f);
	EXPECT_NEAR(channel.GetValue(3), 3.0f, 1e-3f);

	// Handles a third of the way in from each key make time linear in the curve parameter,
	// t = f / 10, so the value is the cubic with control values 0, 10/3 tan(out) = 2,
	// 10 - 10/3 tan(in) = 5 and 10: at f = 3, 0.882 + 0.945 + 0.27; at f = 8, 0.192 + 1.92 + 5.12.
	interp.SetBezierOutAngle(-1, std::atan(0.6f));
	interp.SetBezierInAngle(-1, std::atan(1.5f));
	interp.SetBezierOutPercentage(-1, 1.0f / 3.0f);
	interp.SetBezierInPercentage(-1, 1.0f / 3.0f);
	channel.SetKeyInterp(0, interp);
	EXPECT_NEAR(channel.GetValue(3), 2.097f, 1e-3f);
	EXPECT_NEAR(channel.GetValue(8), 7.232f, 1e-3f);
}

TEST_F(AnimInterpolationTest, BezierWithUnevenHandlesMatchesANewtonSolve)
{
	// Keys (2, 1) and (12, -3): h = 10, handles at 0.6 and 0.1 of it.
	AnimVal channel(1.0f);
	channel.SetValue(2, 1.0f);
	channel.SetValue(12, -3.0f);
	channel.DeleteKey(0);
	channel.SetKeyInterp(2, INTERP_BEZIER, 0.1f, 0.5f);
	InterpSetting interp;
	channel.GetKeyInterp(2, interp);
	interp.SetBezierOutAngle(-1, 0.4f);
	interp.SetBezierInAngle(-1, -0.7f);
	interp.SetBezierOutPercentage(-1, 0.6f);
	interp.SetBezierInPercentage(-1, 0.1f);
	channel.SetKeyInterp(2, interp);

	// The same curve in (time, value), its parameter found by Newton's method on time.
	const double h = 10.0;
	const double px[4] = {2.0, 2.0 + 0.6 * h, 12.0 - 0.1 * h, 12.0};
	const double py[4] = {1.0, 1.0 + 0.6 * h * std::tan(0.4), -3.0 - 0.1 * h * std::tan(-0.7), -3.0};
	const auto at = [](const double* p, double t) {
		const double r = 1.0 - t;
		return r * r * r * p[0] + 3.0 * r * r * t * p[1] + 3.0 * r * t * t * p[2] + t * t * t * p[3];
	};
	const auto slope = [](const double* p, double t) {
		const double r = 1.0 - t;
		return 3.0 * r * r * (p[1] - p[0]) + 6.0 * r * t * (p[2] - p[1]) + 3.0 * t * t * (p[3] - p[2]);
	};
	for (int32_t frame : {4, 10}) {
		SCOPED_TRACE(frame);
		double t = 0.5;
		for (int32_t i = 0; i < 50; i++)
			t -= (at(px, t) - frame) / slope(px, t);
		ASSERT_NEAR(at(px, t), frame, 1e-9);
		EXPECT_NEAR(channel.GetValue(frame), at(py, t), 1e-4);
	}
}

TEST_F(AnimInterpolationTest, SmoothPassesMonotoneKeysWithTheSlopeOfTheirNeighbours)
{
	// Keys (0, 0), (4, 8), (10, 11), (13, 20). At an inner key the curve takes the slope of the
	// line through the keys either side: at frame 4 (11 - 0) / 10 = 1.1, at frame 10
	// (20 - 8) / 9 = 4/3; the end keys take their segment's secant, 2 and 3.
	AnimVal channel(0.0f);
	channel.SetValue(4, 8.0f);
	channel.SetValue(10, 11.0f);
	channel.SetValue(13, 20.0f);
	for (int32_t f : {0, 4, 10})
		channel.SetKeyInterp(f, INTERP_SMOOTH, 0.1f, 0.5f);
	const double e = 0.001;
	const struct {
		double frame;
		float slope;
	} keys[] = {{4.0, 1.1f}, {10.0, 4.0f / 3.0f}};
	for (const auto& k : keys) {
		SCOPED_TRACE(k.frame);
		const float at = channel.ValueAt(k.frame);
		const float left = static_cast<float>((at - channel.ValueAt(k.frame - e)) / e);
		const float right = static_cast<float>((channel.ValueAt(k.frame + e) - at) / e);
		EXPECT_NEAR(left, k.slope, 5e-3f);
		EXPECT_NEAR(right, k.slope, 5e-3f);
	}
	EXPECT_NEAR((channel.ValueAt(e) - channel.ValueAt(0.0)) / e, 2.0, 5e-3);
	EXPECT_NEAR((channel.ValueAt(13.0) - channel.ValueAt(13.0 - e)) / e, 3.0, 5e-3);
	// Mid-way through the first segment: control values 0 + 2 * 4/3 and 8 - 1.1 * 4/3,
	// 0.375 * (8/3 + 6.5333) + 0.125 * 8.
	EXPECT_NEAR(channel.ValueAt(2.0), 4.45f, 1e-4f);
	EXPECT_FLOAT_EQ(channel.ValueAt(10.0), 11.0f);
}

// A short segment beside a long one once threw the long one far past both its keys (a bone
// keyed 0, 23.6 and -27.9 degrees at frames 0, 1 and 24 stood at 90 degrees at frame 6). No
// smooth segment leaves the range of its two keys, in any dimension of any kind of channel.
TEST_F(AnimInterpolationTest, SmoothSegmentsStayBetweenTheirKeys)
{
	const int32_t frames[] = {0, 1, 24, 30};
	const float first[] = {0.0f, 23.6f, -27.9f, -20.0f};
	const float second[] = {5.0f, -40.0f, 60.0f, 61.0f};
	AnimVal number(first[0]);
	AnimVec2 vector2(VD_Vector2(first[0], second[0]));
	AnimVec3 vector3(VD_Vector3(first[0], second[0], first[0]));
	// Colour components run 0 to 1: the values are taken as (v + 50) / 200.
	const auto part = [](float v) { return (v + 50.0f) / 200.0f; };
	AnimColor color(VD_ColorVector(part(first[0]), part(second[0]), 0.5f, 1.0f));
	for (size_t k = 1; k < std::size(frames); k++) {
		number.SetValue(frames[k], first[k]);
		vector2.SetValue(frames[k], VD_Vector2(first[k], second[k]));
		vector3.SetValue(frames[k], VD_Vector3(first[k], second[k], first[k]));
		color.SetValue(frames[k], VD_ColorVector(part(first[k]), part(second[k]), 0.5f, 1.0f));
	}
	for (int32_t f : frames) {
		number.SetKeyInterp(f, INTERP_SMOOTH, 0.1f, 0.5f);
		vector2.SetKeyInterp(f, INTERP_SMOOTH, 0.1f, 0.5f);
		vector3.SetKeyInterp(f, INTERP_SMOOTH, 0.1f, 0.5f);
		color.SetKeyInterp(f, INTERP_SMOOTH, 0.1f, 0.5f);
	}
	const auto within = [](float value, float a, float b) {
		return value >= std::min(a, b) - 1e-4f && value <= std::max(a, b) + 1e-4f;
	};
	for (size_t k = 0; k + 1 < std::size(frames); k++) {
		for (double f = frames[k]; f <= frames[k + 1]; f += 0.25) {
			SCOPED_TRACE(f);
			const float a1 = first[k];
			const float b1 = first[k + 1];
			const float a2 = second[k];
			const float b2 = second[k + 1];
			EXPECT_TRUE(within(number.ValueAt(f), a1, b1)) << number.ValueAt(f);
			const VD_Vector2 v2 = vector2.ValueAt(f);
			EXPECT_TRUE(within(v2.x, a1, b1) && within(v2.y, a2, b2)) << v2.x << ", " << v2.y;
			const VD_Vector3 v3 = vector3.ValueAt(f);
			EXPECT_TRUE(within(v3.x, a1, b1) && within(v3.y, a2, b2) && within(v3.z, a1, b1))
			    << v3.x << ", " << v3.y << ", " << v3.z;
			const VD_ColorVector c = color.ValueAt(f);
			EXPECT_TRUE(within(c.r, part(a1), part(b1)) && within(c.g, part(a2), part(b2)))
			    << c.r << ", " << c.g;
		}
	}
	// Still a smooth curve: it moves between the keys rather than jumping at one.
	EXPECT_GT(number.ValueAt(6.0), number.ValueAt(12.0));
	EXPECT_GT(number.ValueAt(12.0), number.ValueAt(18.0));
}

TEST_F(AnimInterpolationTest, NoisyIsRepeatableBoundedAndExactAtKeys)
{
	const AnimVal first = TwoKeys(INTERP_NOISY, 1.0f, 0.5f);
	const AnimVal second = TwoKeys(INTERP_NOISY, 1.0f, 0.5f);
	bool wanders = false;
	for (int32_t f = 0; f <= 10; f++) {
		const float value = first.GetValue(f);
		EXPECT_FLOAT_EQ(value, second.GetValue(f));
		EXPECT_LE(std::fabs(value - static_cast<float>(f)), 2.0f + 1e-4f);
		wanders = wanders || std::fabs(value - static_cast<float>(f)) > 1e-3f;
	}
	EXPECT_TRUE(wanders);
	EXPECT_FLOAT_EQ(first.GetValue(0), 0.0f);
	EXPECT_FLOAT_EQ(first.GetValue(10), 10.0f);
}

TEST_F(AnimInterpolationTest, HoldIntervalAndStaggerShapeTheTiming)
{
	struct TimingCase {
		const char* name;
		int32_t hold;
		int32_t interval;
		bool stagger;
		int32_t frame;
		float expected;
	};
	const TimingCase cases[] = {
	    {"hold keeps the value", 4, 1, false, 4, 0.0f},
	    {"hold then moves", 4, 1, false, 7, 5.0f},
	    {"interval holds between samples", 0, 3, false, 5, 3.0f},
	    {"interval samples", 0, 3, false, 6, 6.0f},
	    {"stagger falls back", 0, 2, true, 6, 2.0f},
	    {"stagger moves on", 0, 2, true, 8, 8.0f},
	    {"stagger first step held", 0, 2, true, 2, 0.0f},
	};
	for (const TimingCase& c : cases) {
		SCOPED_TRACE(c.name);
		AnimVal channel = TwoKeys(INTERP_LINEAR);
		InterpSetting interp;
		channel.GetKeyInterp(0, interp);
		interp.hold = c.hold;
		interp.interval = c.interval;
		interp.stagger = c.stagger;
		channel.SetKeyInterp(0, interp);
		EXPECT_FLOAT_EQ(channel.GetValue(c.frame), c.expected);
	}
}

TEST_F(AnimInterpolationTest, CycleGoesBackToAnEarlierKey)
{
	AnimVal channel(0.0f);
	channel.SetValue(10, 10.0f);
	channel.SetValue(20, 0.0f);
	// Relative: 20 frames back from the key at 20, so frame 25 shows frame 5.
	channel.SetKeyInterp(20, INTERP_CYCLE, 20.0f, -1.0f);
	EXPECT_FLOAT_EQ(channel.GetValue(20), 0.0f);
	EXPECT_FLOAT_EQ(channel.GetValue(25), 5.0f);
	EXPECT_FLOAT_EQ(channel.GetValue(30), 10.0f);
	EXPECT_FLOAT_EQ(channel.GetValue(40), 0.0f);
	EXPECT_FLOAT_EQ(channel.GetValue(45), 5.0f);

	// Absolute: back to frame 10.
	channel.SetKeyInterp(20, INTERP_CYCLE, 0.1f, 10.0f);
	EXPECT_FLOAT_EQ(channel.GetValue(25), 5.0f);
	EXPECT_FLOAT_EQ(channel.GetValue(31), 9.0f);

	// A cycle to the key itself or later has nothing to repeat: the value holds.
	channel.SetKeyInterp(20, INTERP_CYCLE, 0.0f, -1.0f);
	EXPECT_FLOAT_EQ(channel.GetValue(27), 0.0f);
}

TEST_F(AnimInterpolationTest, AdditiveCycleKeepsGoing)
{
	AnimVal channel(0.0f);
	channel.SetValue(10, 10.0f);
	InterpSetting interp;
	channel.GetKeyInterp(10, interp);
	interp.interpMode = INTERP_CYCLE;
	interp.val1 = 10.0f;
	interp.val2 = -1.0f;
	interp.SetAdditiveCycle();
	ASSERT_TRUE(interp.IsAdditiveCycle());
	// The marker takes val2's place: the relative length stays in val1.
	EXPECT_FLOAT_EQ(interp.val2, InterpSetting::kAdditiveCycleMarker);
	channel.SetKeyInterp(10, interp);
	EXPECT_FLOAT_EQ(channel.GetValue(15), 15.0f);
	EXPECT_FLOAT_EQ(channel.GetValue(20), 20.0f);
	EXPECT_FLOAT_EQ(channel.GetValue(27), 27.0f);
}

TEST_F(AnimInterpolationTest, PoseKeyPlaysAnAction)
{
	AnimVal channel(7.0f);
	channel.ActivateAction("walk");
	channel.SetValue(1, 100.0f);
	channel.SetValue(5, 500.0f);
	channel.ActivateAction(nullptr);
	ASSERT_EQ(channel.CountKeys(), 1);

	channel.InsertActionByReference("walk", 10);
	EXPECT_EQ(channel.GetKeyInterpMode(10), INTERP_POSE);
	EXPECT_FLOAT_EQ(channel.GetValue(9), 7.0f);
	EXPECT_FLOAT_EQ(channel.GetValue(10), 100.0f);
	EXPECT_FLOAT_EQ(channel.GetValue(12), 300.0f);
	EXPECT_FLOAT_EQ(channel.GetValue(14), 500.0f);
	EXPECT_FLOAT_EQ(channel.GetValue(40), 500.0f);
	EXPECT_EQ(channel.Duration(), 14);

	// The copy form lays the action's keys after its first into the channel.
	AnimVal copied(7.0f);
	copied.ActivateAction("walk");
	copied.SetValue(1, 100.0f);
	copied.SetValue(5, 500.0f);
	copied.ActivateAction("");
	copied.InsertAction("walk", 10);
	EXPECT_TRUE(copied.HasKey(9));
	EXPECT_TRUE(copied.HasKey(10));
	EXPECT_TRUE(copied.HasKey(14));
	EXPECT_FLOAT_EQ(copied.GetValue(12), 300.0f);
}

// A channel's only key holds its value before, at and after it in every plain mode, read at a
// frame and as the current value; a lone pose key still plays its action.
TEST_F(AnimInterpolationTest, ALoneKeyHoldsUnlessItPlaysAnAction)
{
	const int32_t modes[] = {INTERP_LINEAR, INTERP_SMOOTH, INTERP_EASE, INTERP_STEP, INTERP_NOISY,
	    INTERP_BOUNCE, INTERP_ELASTIC, INTERP_BEZIER};
	for (const int32_t keyFrame : {0, 6}) {
		for (const int32_t mode : modes) {
			SCOPED_TRACE("key at " + std::to_string(keyFrame) + ", mode " + std::to_string(mode));
			AnimVal channel(0.0f);
			channel.SetValue(keyFrame, 4.5f);
			if (keyFrame != 0)
				channel.DeleteKey(0);
			ASSERT_EQ(channel.CountKeys(), 1);
			channel.SetKeyInterp(keyFrame, mode, 0.3f, 0.5f);
			for (const int32_t frame : {-5, 0, 3, 6, 50}) {
				EXPECT_FLOAT_EQ(channel.GetValue(frame), 4.5f) << "frame " << frame;
				channel.SetCurFrame(frame, true, false);
				EXPECT_FLOAT_EQ(channel.CurValue(), 4.5f) << "frame " << frame;
			}
		}
	}

	AnimVal posed(7.0f);
	posed.ActivateAction("walk");
	posed.SetValue(1, 100.0f);
	posed.SetValue(5, 500.0f);
	posed.ActivateAction(nullptr);
	posed.InsertActionByReference("walk", 0);
	ASSERT_EQ(posed.CountKeys(), 1);
	ASSERT_EQ(posed.GetKeyInterpMode(0), INTERP_POSE);
	EXPECT_FLOAT_EQ(posed.GetValue(-2), 7.0f);
	EXPECT_FLOAT_EQ(posed.GetValue(2), 300.0f);
	posed.SetCurFrame(4, true, false);
	EXPECT_FLOAT_EQ(posed.CurValue(), 500.0f);
}

TEST_F(AnimInterpolationTest, ActionsThatPlayEachOtherStop)
{
	AnimVal channel(0.0f);
	channel.ActivateAction("a");
	channel.SetValue(3, 3.0f);
	channel.ActivateAction("b");
	channel.SetValue(3, 6.0f);
	channel.ActivateAction(nullptr);
	// a plays b and b plays a.
	AnimChannel* a = channel.ActionByName("a");
	AnimChannel* b = channel.ActionByName("b");
	a->SetKeyInterp(3, INTERP_POSE, 1.0f, -1.0f);
	b->SetKeyInterp(3, INTERP_POSE, 0.0f, -1.0f);
	channel.InsertActionByReference("a", 10);
	const float value = channel.GetValue(20);
	EXPECT_TRUE(std::isfinite(value));
}

TEST_F(AnimInterpolationTest, OnOffAndTextStepButFollowCycles)
{
	AnimBool flag(false);
	flag.SetValue(10, true);
	flag.SetKeyInterp(0, INTERP_LINEAR, 0.1f, 0.5f);
	EXPECT_FALSE(flag.GetValue(9));
	EXPECT_TRUE(flag.GetValue(10));
	flag.SetValue(20, false);
	flag.SetKeyInterp(20, INTERP_CYCLE, 20.0f, -1.0f);
	EXPECT_TRUE(flag.GetValue(32));
	EXPECT_FALSE(flag.GetValue(25));

	AnimString text("a");
	text.SetValue(5, "b");
	EXPECT_STREQ(text.GetValue(4), "a");
	EXPECT_STREQ(text.GetValue(6), "b");
}

TEST_F(AnimInterpolationTest, VectorAndColourInterpolatePerComponent)
{
	AnimVec2 position(VD_Vector2(0.0f, 10.0f));
	position.SetValue(10, VD_Vector2(10.0f, 0.0f));
	position.SetKeyInterp(0, INTERP_LINEAR, 0.1f, 0.5f);
	const VD_Vector2 mid = position.GetValue(5);
	EXPECT_FLOAT_EQ(mid.x, 5.0f);
	EXPECT_FLOAT_EQ(mid.y, 5.0f);

	AnimColor colour(VD_ColorVector(0.0f, 0.0f, 0.0f, 1.0f));
	colour.SetValue(10, rgb_color {255, 0, 51, 0});
	colour.SetKeyInterp(0, INTERP_LINEAR, 0.1f, 0.5f);
	const VD_ColorVector half = colour.GetValue(5);
	EXPECT_FLOAT_EQ(half.r, 0.5f);
	EXPECT_FLOAT_EQ(half.b, 0.1f);
	EXPECT_FLOAT_EQ(half.a, 0.5f);
}

TEST_F(AnimInterpolationTest, InterpolationSwitchSteps)
{
	AnimVal index = TwoKeys(INTERP_LINEAR);
	index.SetInterpolation(false);
	EXPECT_FLOAT_EQ(index.GetValue(9), 0.0f);
	AnimVal copy;
	copy = index;
	EXPECT_FALSE(copy.Interpolates());
	EXPECT_FLOAT_EQ(copy.GetValue(9), 0.0f);
}

// Draws every mode over the same two keys into one sheet for a person to look at: twelve panels,
// modes 0 to 11 left to right and top to bottom, each with as many ticks at its top left as its
// mode number plus one.
TEST_F(AnimInterpolationTest, PlotSheetOfAllModes)
{
	InitImageFiles();
	constexpr int32_t kPanelW = 220;
	constexpr int32_t kPanelH = 160;
	constexpr int32_t kColumns = 4;
	constexpr int32_t kRows = 3;
	VD_BaseImage sheet;
	ASSERT_EQ(sheet.Allocate(kPanelW * kColumns, kPanelH * kRows, 32), 0);
	auto put = [&sheet](int32_t x, int32_t y, uint32_t colour) {
		if (x < 0 || y < 0 || x >= sheet.Width() || y >= sheet.Height())
			return;
		*reinterpret_cast<uint32_t*>(sheet.PixelAddress(x, y)) = colour;
	};
	for (int32_t y = 0; y < sheet.Height(); y++) {
		for (int32_t x = 0; x < sheet.Width(); x++)
			put(x, y, 0xFFFFFFFF);
	}
	const float settings[INTERP_COUNT][2] = {
	    {0.1f, 0.5f},
	    {0.1f, 0.5f},
	    {0.1f, 0.5f},
	    {0.1f, 0.5f},
	    {1.5f, 0.5f},
	    {0.1f, 0.5f},
	    {0.1f, 0.5f},
	    {0.1f, 0.5f},
	    {0.1f, 0.5f},
	    {0.1f, 0.5f},
	    {3.0f, 0.36f},
	    {3.0f, 0.5f},
	};
	for (int32_t mode = 0; mode < INTERP_COUNT; mode++) {
		AnimVal channel(0.0f);
		channel.SetValue(40, 10.0f);
		if (mode == INTERP_CYCLE) {
			// Cycle is drawn on the key at 40, repeating from frame 0.
			channel.SetKeyInterp(0, INTERP_LINEAR, 0.1f, 0.5f);
			channel.SetKeyInterp(40, INTERP_CYCLE, 40.0f, -1.0f);
		} else if (mode == INTERP_POSE) {
			channel.ActivateAction("pose");
			channel.SetValue(20, 10.0f);
			channel.SetValue(40, 0.0f);
			channel.ActivateAction(nullptr);
			channel.SetKeyInterp(0, INTERP_POSE, 0.0f, -1.0f);
			// The first key's record also went to the action's first key; give it back its own.
			channel.ActionByName("pose")->SetKeyInterpByID(0, INTERP_LINEAR, 0.1f, 0.5f);
		} else if (mode == INTERP_BEZIER) {
			channel.SetKeyInterp(0, INTERP_BEZIER, 0.1f, 0.5f);
			InterpSetting interp;
			channel.GetKeyInterp(0, interp);
			interp.SetBezierOutAngle(0, 0.6f);
			interp.SetBezierInAngle(0, -0.3f);
			interp.SetBezierOutPercentage(0, 0.4f);
			interp.SetBezierInPercentage(0, 0.3f);
			channel.SetKeyInterp(0, interp);
		} else {
			channel.SetKeyInterp(0, mode, settings[mode][0], settings[mode][1]);
		}
		const int32_t left = (mode % kColumns) * kPanelW;
		const int32_t top = (mode / kColumns) * kPanelH;
		for (int32_t x = 0; x < kPanelW; x++) {
			put(left + x, top, 0xFF808080);
			put(left + x, top + kPanelH - 1, 0xFF808080);
		}
		for (int32_t y = 0; y < kPanelH; y++) {
			put(left, top + y, 0xFF808080);
			put(left + kPanelW - 1, top + y, 0xFF808080);
		}
		for (int32_t tick = 0; tick <= mode; tick++) {
			for (int32_t y = 4; y < 12; y++)
				put(left + 6 + tick * 4, top + y, 0xFF000000);
		}
		// Frames -10 to 70 across, values -5 to 15 up; the keys' values as faint lines.
		auto px = [&](double frame) {
			return left + static_cast<int32_t>((frame + 10.0) * kPanelW / 80.0);
		};
		auto py = [&](double value) {
			return top + kPanelH - 1 - static_cast<int32_t>((value + 5.0) * (kPanelH - 1) / 20.0);
		};
		for (int32_t x = left; x < left + kPanelW; x++) {
			put(x, py(0.0), 0xFFE0E0E0);
			put(x, py(10.0), 0xFFE0E0E0);
		}
		int32_t lastX = -1;
		int32_t lastY = -1;
		for (int32_t step = 0; step <= 800; step++) {
			const double frame = -10.0 + step * 0.1;
			const float value = channel.ValueAt(frame);
			ASSERT_TRUE(std::isfinite(value)) << "mode " << mode << " frame " << frame;
			const int32_t x = px(frame);
			const int32_t y = std::clamp(py(value), top, top + kPanelH - 1);
			if (lastX >= 0) {
				for (int32_t yy = std::min(lastY, y); yy <= std::max(lastY, y); yy++)
					put(x, yy, 0xFFC02020);
			}
			put(x, y, 0xFFC02020);
			lastX = x;
			lastY = y;
		}
	}
	ASSERT_EQ(SaveImageFile("interpolation_modes.png", &sheet), 0);
	VD_BaseImage check;
	ASSERT_EQ(ReadImageFile("interpolation_modes.png", &check), 0);
	EXPECT_EQ(check.Width(), kPanelW * kColumns);
	EXPECT_EQ(check.Height(), kPanelH * kRows);
}

} // namespace
