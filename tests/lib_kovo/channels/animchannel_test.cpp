#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "lib_kovo/channels/animbool.h"
#include "lib_kovo/channels/animcolor.h"
#include "lib_kovo/channels/animstring.h"
#include "lib_kovo/channels/animval.h"
#include "lib_kovo/channels/animvec2.h"
#include "lib_kovo/channels/animvec3.h"
#include "lib_kovo/anim_test_support.h"

namespace {

class AnimChannelTest : public testing::Test {
protected:
	DefaultInterpScope fLinear;
	ConsoleCapture fConsole;
};

// Keys 0, 10, 20, 30 holding 0, 1, 2, 3.
AnimVal FourKeys()
{
	AnimVal channel(0.0f);
	for (int32_t i = 1; i < 4; i++)
		channel.SetValue(i * 10, static_cast<float>(i));
	return channel;
}

std::vector<int32_t> Frames(const AnimChannel& channel)
{
	std::vector<int32_t> frames;
	for (int32_t i = 0; i < channel.CountKeys(); i++)
		frames.push_back(channel.GetKeyWhen(i));
	return frames;
}

TEST_F(AnimChannelTest, NewChannelsHoldOneKeyAtFrameZero)
{
	AnimVal val;
	AnimBool on;
	AnimColor colour;
	AnimString text;
	AnimVec2 v2;
	AnimVec3 v3;
	const AnimChannel* all[] = {&val, &on, &colour, &text, &v2, &v3};
	const int32_t types[]
	    = {CHANNEL_VAL, CHANNEL_BOOL, CHANNEL_COLOR, CHANNEL_STRING, CHANNEL_VEC2, CHANNEL_VEC3};
	for (int32_t i = 0; i < 6; i++) {
		SCOPED_TRACE(all[i]->ClassName());
		EXPECT_EQ(all[i]->CountKeys(), 1);
		EXPECT_EQ(all[i]->GetKeyWhen(0), 0);
		EXPECT_EQ(all[i]->ChannelType(), types[i]);
		EXPECT_FALSE(all[i]->LayerChannelFlag());
		EXPECT_EQ(all[i]->Duration(), 0);
	}
	EXPECT_STREQ(text.GetValue(0), "");
	EXPECT_TRUE(fConsole.Lines().empty());
}

TEST_F(AnimChannelTest, SetValueAddsOrReplacesInFrameOrder)
{
	AnimVal channel(1.0f);
	channel.SetValue(20, 3.0f);
	channel.SetValue(10, 2.0f);
	channel.SetValue(20, 4.0f);
	EXPECT_EQ(Frames(channel), (std::vector<int32_t> {0, 10, 20}));
	EXPECT_FLOAT_EQ(channel.GetValueByID(2), 4.0f);
	EXPECT_EQ(channel.FindKeyIndex(-5), 0);
	EXPECT_EQ(channel.FindKeyIndex(0), 0);
	EXPECT_EQ(channel.FindKeyIndex(15), 1);
	EXPECT_EQ(channel.FindKeyIndex(20), 2);
	EXPECT_EQ(channel.FindKeyIndex(99), 2);
	EXPECT_EQ(channel.KeyBefore(10), 0);
	EXPECT_EQ(channel.KeyBefore(0), -1);
	EXPECT_EQ(channel.KeyAfter(10), 2);
	EXPECT_EQ(channel.KeyAfter(20), -1);
	EXPECT_TRUE(channel.HasKey(10));
	EXPECT_FALSE(channel.HasKey(11));
	EXPECT_EQ(channel.Duration(), 20);
}

TEST_F(AnimChannelTest, CurrentValueIsCachedAndFollowsEdits)
{
	AnimVal channel = FourKeys();
	channel.UpdateCurValue(15);
	EXPECT_EQ(channel.GetCurFrame(), 15);
	EXPECT_FLOAT_EQ(channel.CurValue(), 1.5f);
	// A tool's present value survives a repeated request for the same frame.
	channel.SetCurValue(9.0f);
	channel.UpdateCurValue(15);
	EXPECT_FLOAT_EQ(channel.CurValue(), 9.0f);
	channel.RefreshCurValue(15);
	EXPECT_FLOAT_EQ(channel.CurValue(), 1.5f);
	// Keying the current frame changes the current value.
	channel.SetValue(15, 7.0f);
	EXPECT_FLOAT_EQ(channel.CurValue(), 7.0f);
	// Key changes are seen at the next update of the same frame.
	channel.SetValue(12, 0.0f);
	channel.DeleteKey(15);
	channel.UpdateCurValue(15);
	EXPECT_FLOAT_EQ(channel.CurValue(), 0.75f);
	// GetValue leaves the current frame alone.
	channel.GetValue(30);
	EXPECT_EQ(channel.GetCurFrame(), 15);
}

TEST_F(AnimChannelTest, MutedChannelShowsFrameZeroUnlessPlayedMuted)
{
	AnimVal channel = FourKeys();
	channel.Mute(true);
	channel.UpdateCurValue(30);
	EXPECT_FLOAT_EQ(channel.CurValue(), 0.0f);
	channel.UpdateCurValue(30, true);
	EXPECT_FLOAT_EQ(channel.CurValue(), 3.0f);
	EXPECT_FLOAT_EQ(channel.GetValue(30), 0.0f);
	channel.Mute(false);
	channel.UpdateCurValue(30);
	EXPECT_FLOAT_EQ(channel.CurValue(), 3.0f);
}

TEST_F(AnimChannelTest, DeleteKeyNeverRemovesTheOnlyKey)
{
	AnimVal channel(5.0f);
	channel.DeleteKey(0);
	EXPECT_EQ(channel.CountKeys(), 1);
	channel.SetValue(10, 1.0f);
	channel.SetLayerChannelFlag(true);
	channel.DeleteKey(3);
	EXPECT_TRUE(channel.LayerChannelFlag());
	channel.DeleteKey(0);
	EXPECT_EQ(Frames(channel), (std::vector<int32_t> {10}));
	EXPECT_FALSE(channel.LayerChannelFlag());
}

TEST_F(AnimChannelTest, ClearLeavesOneKeyHoldingTheFirstValue)
{
	AnimVal channel = FourKeys();
	channel.SetValue(0, 4.0f);
	channel.Clear(-1000000);
	EXPECT_EQ(Frames(channel), (std::vector<int32_t> {-1000000}));
	EXPECT_FLOAT_EQ(channel.GetValueByID(0), 4.0f);

	AnimVal atZero = FourKeys();
	atZero.SetLayerChannelFlag(true);
	atZero.Clear(0);
	EXPECT_EQ(Frames(atZero), (std::vector<int32_t> {0}));
	EXPECT_FALSE(atZero.LayerChannelFlag());
}

TEST_F(AnimChannelTest, ClearBeforeAndAfter)
{
	AnimVal before = FourKeys();
	before.ClearBefore(25);
	EXPECT_EQ(Frames(before), (std::vector<int32_t> {0, 30}));

	AnimVal after = FourKeys();
	after.ClearAfter(15);
	EXPECT_EQ(Frames(after), (std::vector<int32_t> {0, 10}));
	after.ClearAfter(-5);
	EXPECT_EQ(Frames(after), (std::vector<int32_t> {0}));
}

TEST_F(AnimChannelTest, MovingKeys)
{
	AnimVal channel = FourKeys();
	channel.SetKeyWhen(1, 20);
	EXPECT_EQ(channel.GetKeyWhen(1), 10);
	channel.SetKeyWhen(1, 19);
	EXPECT_EQ(channel.GetKeyWhen(1), 19);

	channel.SetKeyWhenNoRestriction(1, 35);
	EXPECT_EQ(Frames(channel), (std::vector<int32_t> {0, 35, 20, 30}));
	channel.MakeKeyframesConsistent(false);
	EXPECT_EQ(Frames(channel), (std::vector<int32_t> {0, 20, 30, 35}));
	EXPECT_FLOAT_EQ(channel.GetValueByID(3), 1.0f);

	// Two keys on one frame: the earlier goes unless only it is selected.
	channel.SetKeyWhenNoRestriction(3, 30);
	channel.SetKeySelectedByID(2, true);
	channel.MakeKeyframesConsistent(true);
	EXPECT_EQ(Frames(channel), (std::vector<int32_t> {0, 20, 30}));
	EXPECT_FLOAT_EQ(channel.GetValueByID(2), 3.0f);

	channel.SwapKeys(0, 2);
	EXPECT_EQ(Frames(channel), (std::vector<int32_t> {30, 20, 0}));
	EXPECT_FLOAT_EQ(channel.GetValueByID(0), 3.0f);
}

TEST_F(AnimChannelTest, InterpolationRecords)
{
	AnimVal channel = FourKeys();
	InterpSetting interp;
	interp.interval = 4;
	interp.tags = 9;
	{
		DefaultInterpScope copyPrevious(-1);
		channel.GetKeyInterp(15, interp);
		EXPECT_EQ(interp.interpMode, INTERP_SMOOTH);
		EXPECT_FLOAT_EQ(interp.val1, 0.1f);
		EXPECT_FLOAT_EQ(interp.val2, 0.5f);
		// Fields that are not defaults stay as the caller passed them.
		EXPECT_EQ(interp.interval, 4);
		EXPECT_EQ(interp.tags, 9);
		EXPECT_EQ(channel.GetKeyInterpMode(15), INTERP_SMOOTH);
	}
	channel.SetLayerChannelFlag(true);
	channel.SetKeyInterp(10, INTERP_EASE, 0.2f, 0.3f);
	EXPECT_FALSE(channel.LayerChannelFlag());
	EXPECT_EQ(channel.GetKeyInterpModeByID(1), INTERP_EASE);
	channel.GetKeyInterpByID(1, interp);
	EXPECT_FLOAT_EQ(interp.val1, 0.2f);

	// Nothing where no key lies.
	channel.SetKeyInterp(11, INTERP_STEP, 0.0f, 0.0f);
	EXPECT_EQ(channel.GetKeyInterpMode(11), INTERP_LINEAR);

	// Selection flags keep the layer-channel flag.
	channel.SetLayerChannelFlag(true);
	channel.SetKeySelected(20, true);
	EXPECT_TRUE(channel.IsKeySelected(20));
	EXPECT_TRUE(channel.IsKeySelectedByID(2));
	EXPECT_TRUE(channel.LayerChannelFlag());
	channel.SetKeySelectedByID(2, false);
	EXPECT_FALSE(channel.IsKeySelected(20));
	EXPECT_TRUE(channel.LayerChannelFlag());
	EXPECT_TRUE(fConsole.Lines().empty());
}

TEST_F(AnimChannelTest, FirstKeyRecordReachesEveryAction)
{
	AnimVal channel(0.0f);
	channel.ActivateAction("a");
	channel.SetValue(5, 5.0f);
	channel.ActivateAction("");
	channel.SetKeyInterp(0, INTERP_STEP, 0.1f, 0.5f);
	InterpSetting interp;
	channel.ActionByName("a")->GetKeyInterpByID(0, interp);
	EXPECT_EQ(interp.interpMode, INTERP_STEP);
}

struct RangeCase {
	const char* expected;
	std::function<void(AnimVal&, AnimString&, AnimVec2&, AnimColor&, AnimBool&, AnimVec3&)> call;
};

TEST_F(AnimChannelTest, OutOfRangeReportsPrintTheirTextAndChangeNothing)
{
	const RangeCase cases[] = {
	    {"AnimChannel:GetKeyWhen - out of range",
	        [](auto& v, auto&, auto&, auto&, auto&, auto&) { EXPECT_EQ(v.GetKeyWhen(5), 0); }},
	    {"AnimChannel:SetKeyWhen - out of range",
	        [](auto& v, auto&, auto&, auto&, auto&, auto&) { v.SetKeyWhen(-1, 3); }},
	    {"AnimChannel:SetKeyWhenNoRestriction - out of range",
	        [](auto& v, auto&, auto&, auto&, auto&, auto&) { v.SetKeyWhenNoRestriction(2, 3); }},
	    {"AnimChannel:GetKeyInterpByID - out of range",
	        [](auto& v, auto&, auto&, auto&, auto&, auto&) {
		        InterpSetting interp;
		        interp.tags = 42;
		        v.GetKeyInterpByID(7, interp);
		        EXPECT_EQ(interp.tags, 42);
	        }},
	    {"AnimChannel:GetKeyInterpModeByID - out of range",
	        [](auto& v, auto&, auto&, auto&, auto&, auto&) {
		        EXPECT_EQ(v.GetKeyInterpModeByID(9), 1);
	        }},
	    {"AnimChannel:SetKeyInterpByID - out of range",
	        [](auto& v, auto&, auto&, auto&, auto&, auto&) {
		        v.SetKeyInterpByID(4, INTERP_STEP, 0.0f, 0.0f);
	        }},
	    {"AnimChannel:SetKeyInterpByID - out of range",
	        [](auto& v, auto&, auto&, auto&, auto&, auto&) {
		        v.SetKeyInterpByID(4, InterpSetting());
	        }},
	    {"AnimVal:DeleteKeyByID - out of range",
	        [](auto& v, auto&, auto&, auto&, auto&, auto&) { v.DeleteKeyByID(2); }},
	    {"AnimVal:GetValueByID - out of range",
	        [](auto& v, auto&, auto&, auto&, auto&, auto&) { EXPECT_EQ(v.GetValueByID(2), 0.0f); }},
	    {"AnimVal:SetValueByID - out of range",
	        [](auto& v, auto&, auto&, auto&, auto&, auto&) { v.SetValueByID(-1, 3.0f); }},
	    {"AnimString:DeleteKeyByID - out of range",
	        [](auto&, auto& s, auto&, auto&, auto&, auto&) { s.DeleteKeyByID(1); }},
	    {"AnimString:GetValueByID - out of range",
	        [](auto&, auto& s, auto&, auto&, auto&, auto&) {
		        EXPECT_EQ(s.GetValueByID(1), nullptr);
	        }},
	    {"AnimString:SetValueByID - out of range",
	        [](auto&, auto& s, auto&, auto&, auto&, auto&) { s.SetValueByID(3, "x"); }},
	    {"AnimVec2:DeleteKeyByID - out of range",
	        [](auto&, auto&, auto& v2, auto&, auto&, auto&) { v2.DeleteKeyByID(1); }},
	    {"AnimVec2:GetValueByID - out of range",
	        [](auto&, auto&, auto& v2, auto&, auto&, auto&) {
		        const VD_Vector2 value = v2.GetValueByID(1);
		        EXPECT_EQ(value.x, 0.0f);
		        EXPECT_EQ(value.y, 0.0f);
	        }},
	    {"AnimVec2:SetValueByID - out of range",
	        [](auto&, auto&, auto& v2, auto&, auto&, auto&) {
		        v2.SetValueByID(1, VD_Vector2(1, 1));
	        }},
	    {"AnimColor:DeleteKeyByID - out of range",
	        [](auto&, auto&, auto&, auto& c, auto&, auto&) { c.DeleteKeyByID(1); }},
	    {"AnimColor:GetValueByID - out of range",
	        [](auto&, auto&, auto&, auto& c, auto&, auto&) {
		        const VD_ColorVector value = c.GetValueByID(1);
		        EXPECT_EQ(value.r, 0.0f);
		        EXPECT_EQ(value.a, 1.0f);
	        }},
	    {"AnimColor:SetValueByID - out of range",
	        [](auto&, auto&, auto&, auto& c, auto&, auto&) {
		        c.SetValueByID(1, rgb_color {1, 2, 3, 4});
	        }},
	    {"AnimColor:SetValueByID - out of range",
	        [](auto&, auto&, auto&, auto& c, auto&, auto&) {
		        c.SetValueByID(1, VD_ColorVector(1, 1, 1, 1));
	        }},
	    {"AnimBool:DeleteKeyByID - out of range",
	        [](auto&, auto&, auto&, auto&, auto& b, auto&) { b.DeleteKeyByID(1); }},
	    {"AnimBool:GetValueByID - out of range",
	        [](auto&, auto&, auto&, auto&, auto& b, auto&) { EXPECT_FALSE(b.GetValueByID(1)); }},
	    {"AnimBool:SetValueByID - out of range",
	        [](auto&, auto&, auto&, auto&, auto& b, auto&) { b.SetValueByID(1, true); }},
	    {"AnimVec3:DeleteKeyByID - out of range",
	        [](auto&, auto&, auto&, auto&, auto&, auto& v3) { v3.DeleteKeyByID(1); }},
	    {"AnimVec3:GetValueByID - out of range",
	        [](auto&, auto&, auto&, auto&, auto&, auto& v3) {
		        EXPECT_EQ(v3.GetValueByID(1).z, 0.0f);
	        }},
	    {"AnimVec3:SetValueByID - out of range",
	        [](auto&, auto&, auto&, auto&, auto&, auto& v3) {
		        v3.SetValueByID(1, VD_Vector3(1, 1, 1));
	        }},
	};
	for (const RangeCase& c : cases) {
		SCOPED_TRACE(c.expected);
		AnimVal val(2.0f);
		val.SetValue(10, 3.0f);
		AnimString text("a");
		AnimVec2 v2(VD_Vector2(1.0f, 2.0f));
		AnimColor colour;
		AnimBool on(true);
		AnimVec3 v3;
		const std::string before
		    = JsonOf(val) + JsonOf(text) + JsonOf(v2) + JsonOf(colour) + JsonOf(on) + JsonOf(v3);
		fConsole.Clear();
		c.call(val, text, v2, colour, on, v3);
		ASSERT_EQ(fConsole.Lines().size(), 1u);
		EXPECT_EQ(fConsole.Lines()[0], c.expected);
		EXPECT_EQ(
		    JsonOf(val) + JsonOf(text) + JsonOf(v2) + JsonOf(colour) + JsonOf(on) + JsonOf(v3),
		    before);
	}
}

TEST_F(AnimChannelTest, ActionsHoldAlternativeKeys)
{
	AnimVal channel = FourKeys();
	channel.SetLayerChannelFlag(true);
	channel.ActivateAction("wave");
	EXPECT_TRUE(channel.LayerChannelFlag());
	EXPECT_STREQ(channel.CurrentAction(), "wave");
	ASSERT_EQ(channel.CountActions(), 1);
	// A new action starts from the channel's frame-0 value.
	EXPECT_EQ(channel.CountKeys(), 1);
	channel.SetValue(0, -1.0f);
	channel.SetValue(5, 50.0f);
	EXPECT_EQ(channel.CountKeys(), 2);
	EXPECT_FLOAT_EQ(channel.GetValue(5), 50.0f);
	channel.UpdateCurValue(5);
	EXPECT_EQ(channel.GetCurFrame(), 5);
	EXPECT_FLOAT_EQ(channel.CurValue(), 50.0f);

	channel.ActivateAction(nullptr);
	EXPECT_STREQ(channel.CurrentAction(), "");
	EXPECT_EQ(channel.CountKeys(), 4);
	// A key at frame 0 went to both.
	EXPECT_FLOAT_EQ(channel.GetValue(0), -1.0f);
	EXPECT_FLOAT_EQ(channel.GetValue(5), 0.0f);
	EXPECT_EQ(channel.ActionByName("wave")->Duration(), 5);
	EXPECT_EQ(channel.ActionByName("Wave"), nullptr);
	EXPECT_EQ(channel.Action(1), nullptr);
	EXPECT_EQ(channel.ActionName(1), nullptr);

	channel.ActivateAction("wave");
	channel.DeleteAction("wave");
	EXPECT_EQ(channel.CountActions(), 0);
	EXPECT_EQ(channel.ActiveAction(), nullptr);
	EXPECT_EQ(channel.CountKeys(), 4);
	channel.DeleteAction("missing");
	EXPECT_TRUE(fConsole.Lines().empty());
}

TEST_F(AnimChannelTest, DeleteAllActionsReturnsToTheMainKeys)
{
	AnimVal channel(1.0f);
	channel.ActivateAction("a");
	channel.ActivateAction("b");
	channel.SetValue(3, 30.0f);
	channel.UpdateCurValue(3);
	EXPECT_FLOAT_EQ(channel.CurValue(), 30.0f);
	channel.DeleteAllActions();
	EXPECT_EQ(channel.CountActions(), 0);
	EXPECT_FLOAT_EQ(channel.CurValue(), 1.0f);
}

TEST_F(AnimChannelTest, WeightedActionsAddOnTop)
{
	AnimVal channel(1.0f);
	channel.ActivateAction("nod");
	channel.SetValue(2, 10.0f);
	channel.SetValue(4, 20.0f);
	channel.ActivateAction("");
	EXPECT_FLOAT_EQ(channel.AddWeightedAction("nod", 10, 0.5f), 0.5f);
	EXPECT_FLOAT_EQ(channel.GetValue(11), 6.0f);
	EXPECT_FLOAT_EQ(channel.GetValue(13), 11.0f);
	EXPECT_FLOAT_EQ(channel.AddWeightedAction("none", 10, 0.5f), 0.0f);
	EXPECT_FLOAT_EQ(channel.AddWeightedAction(nullptr, 20, 2.0f), 2.0f);
	EXPECT_FLOAT_EQ(channel.GetValue(20), 11.0f + 2.0f);
}

TEST_F(AnimChannelTest, ResetAddKeyAndStoreValue)
{
	AnimVal channel = FourKeys();
	channel.Reset(25);
	EXPECT_FLOAT_EQ(channel.GetValue(25), 0.0f);
	channel.UpdateCurValue(12);
	channel.SetCurValue(8.0f);
	channel.AddKey(12);
	EXPECT_FLOAT_EQ(channel.GetValue(12), 8.0f);
	channel.UpdateCurValue(14);
	channel.SetCurValue(-2.0f);
	channel.StoreValue();
	EXPECT_FLOAT_EQ(channel.GetValue(14), -2.0f);
}

TEST_F(AnimChannelTest, DurationCountsTheLastKeysHold)
{
	AnimVal channel = FourKeys();
	InterpSetting interp;
	channel.GetKeyInterp(30, interp);
	interp.hold = 6;
	channel.SetKeyInterp(30, interp);
	EXPECT_EQ(channel.Duration(), 36);
}

TEST_F(AnimChannelTest, ScaleAndDivideValues)
{
	AnimVal one(1.0f);
	one.ScaleValues(3.0f);
	EXPECT_FLOAT_EQ(one.GetValueByID(0), -1.0f);

	AnimVal channel = FourKeys();
	channel.ActivateAction("a");
	channel.SetValue(2, 4.0f);
	channel.ActivateAction("");
	channel.ScaleValues(2.0f);
	EXPECT_FLOAT_EQ(channel.GetValueByID(3), 6.0f);
	EXPECT_FLOAT_EQ(static_cast<AnimVal*>(channel.ActionByName("a"))->GetValueByID(1), 8.0f);
	channel.DivideValues(-5.0f);
	EXPECT_FLOAT_EQ(channel.GetValueByID(3), 6.0f);
	channel.DivideValues(3.0f);
	EXPECT_FLOAT_EQ(channel.GetValueByID(3), 2.0f);
	channel.DivideValues(0.0f);
	EXPECT_FLOAT_EQ(channel.GetValueByID(3), 2.0f);

	channel.ConvertBlurToLegacy([](float x) { return x * 4.0f; });
	EXPECT_FLOAT_EQ(channel.GetValueByID(3), 8.0f);
	channel.ConvertBlurFromLegacy([](float x) { return x / 4.0f; });
	EXPECT_FLOAT_EQ(channel.GetValueByID(3), 2.0f);
}

TEST_F(AnimChannelTest, CopiesAreDeepAndKeepTheFlags)
{
	AnimVal source = FourKeys();
	source.ActivateAction("a");
	source.SetValue(4, 40.0f);
	source.ActivateAction("");
	source.SetLayerChannelFlag(true);
	source.Mute(true);

	AnimVal copy;
	copy.CopyFrom(source);
	copy.CopyValuesFrom(source);
	EXPECT_EQ(JsonOf(copy), JsonOf(source));
	EXPECT_TRUE(copy.LayerChannelFlag());

	AnimVal assigned(source);
	EXPECT_EQ(JsonOf(assigned), JsonOf(source));
	source.ActionByName("a")->DeleteKey(4);
	EXPECT_TRUE(assigned.ActionByName("a")->HasKey(4));

	AnimVal& self = assigned;
	assigned = self;
	EXPECT_EQ(assigned.CountKeys(), 4);

	AnimBool on(true);
	on.SetValue(5, false);
	AnimBool onCopy;
	onCopy.CopyFrom(on);
	onCopy.CopyValuesFrom(on);
	EXPECT_FALSE(onCopy.GetValue(6));
	EXPECT_TRUE(onCopy.GetValue(4));

	AnimString text("x");
	text.SetValue(3, "y");
	AnimString textCopy;
	textCopy.CopyFrom(text);
	textCopy.CopyValues(text);
	EXPECT_STREQ(textCopy.GetValue(3), "y");
}

TEST_F(AnimChannelTest, CopyThroughJsonCanTakeOnlyTheActions)
{
	AnimVal source = FourKeys();
	source.ActivateAction("a");
	source.SetValue(2, 9.0f);
	source.ActivateAction("");

	AnimVal target(5.0f);
	target.Mute(true);
	target.CopyThroughJSON(source, true, true);
	EXPECT_EQ(target.CountKeys(), 1);
	EXPECT_TRUE(target.IsMuted());
	ASSERT_NE(target.ActionByName("a"), nullptr);
	EXPECT_TRUE(target.ActionByName("a")->HasKey(2));

	target.CopyThroughJSON(source, true, false);
	EXPECT_EQ(JsonOf(target), JsonOf(source));
}

TEST_F(AnimChannelTest, ColourBytes)
{
	AnimColor colour;
	colour.SetValue(0, rgb_color {255, 128, 0, 255});
	colour.UpdateCurValue(0);
	const rgb_color bytes = colour.CurRGB();
	EXPECT_EQ(bytes.r, 255);
	EXPECT_EQ(bytes.g, 128);
	EXPECT_EQ(bytes.b, 0);
	EXPECT_EQ(bytes.a, 255);
	EXPECT_FLOAT_EQ(colour.GetValue(0).g, 128.0f / 255.0f);
}

} // namespace
