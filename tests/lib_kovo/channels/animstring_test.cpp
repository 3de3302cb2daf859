#include <gtest/gtest.h>

#include <string>

#include "lib_kovo/channels/animstring.h"
#include "lib_kovo/anim_test_support.h"

namespace {

struct Neighbours {
	std::string before;
	std::string after;
	float fraction;
};

Neighbours Around(const AnimString& channel, int32_t frame)
{
	VD_String before("unset");
	VD_String after("unset");
	float fraction = -1.0f;
	channel.GetNeighbourValues(frame, before, after, fraction);
	return {before.Buffer(), after.Buffer(), fraction};
}

class AnimStringTest : public testing::Test {
protected:
	AnimStringTest()
	{
		fText.SetValue(10, "b");
		fText.SetValue(20, "c");
	}

	DefaultInterpScope fLinear;
	ConsoleCapture fConsole;
	AnimString fText {"a"};
};

TEST_F(AnimStringTest, NeighboursBetweenKeys)
{
	struct Case {
		int32_t frame;
		Neighbours expected;
	};
	const Case cases[] = {
	    {-5, {"a", "a", 0.0f}},
	    {10, {"b", "b", 0.0f}},
	    {5, {"a", "b", 0.5f}},
	    {12, {"b", "c", 0.2f}},
	    {30, {"c", "c", 0.0f}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.frame);
		const Neighbours n = Around(fText, c.frame);
		EXPECT_EQ(n.before, c.expected.before);
		EXPECT_EQ(n.after, c.expected.after);
		EXPECT_FLOAT_EQ(n.fraction, c.expected.fraction);
	}
}

TEST_F(AnimStringTest, NeighboursFollowTheKeysTiming)
{
	fText.SetKeyInterp(0, INTERP_STEP, 0.1f, 0.5f);
	EXPECT_FLOAT_EQ(Around(fText, 5).fraction, 0.0f);

	InterpSetting interp;
	fText.GetKeyInterp(10, interp);
	interp.hold = 4;
	fText.SetKeyInterp(10, interp);
	EXPECT_FLOAT_EQ(Around(fText, 12).fraction, 0.0f);
	EXPECT_FLOAT_EQ(Around(fText, 17).fraction, 0.5f);

	// A cycle at 20 back to 0: frame 25 stands where frame 5 does.
	fText.SetKeyInterp(20, INTERP_CYCLE, 20.0f, -1.0f);
	const Neighbours n = Around(fText, 25);
	EXPECT_EQ(n.before, "a");
	EXPECT_EQ(n.after, "b");
	EXPECT_FLOAT_EQ(n.fraction, 0.5f);
	EXPECT_STREQ(fText.GetValue(25), "a");
	EXPECT_STREQ(fText.GetValue(31), "b");
}

TEST_F(AnimStringTest, NeighboursInsideAPose)
{
	AnimString channel("a");
	channel.ActivateAction("talk");
	channel.SetValue(1, "y");
	channel.SetValue(3, "z");
	channel.ActivateAction(nullptr);
	channel.InsertActionByReference("talk", 10);
	EXPECT_STREQ(channel.GetValue(11), "y");
	EXPECT_STREQ(channel.GetValue(12), "z");
	const Neighbours n = Around(channel, 11);
	EXPECT_EQ(n.before, "y");
	EXPECT_EQ(n.after, "z");
	EXPECT_FLOAT_EQ(n.fraction, 0.5f);
}

TEST_F(AnimStringTest, ChannelWithoutKeys)
{
	AnimString empty;
	ASSERT_TRUE(ReadJsonInto(empty, "{\"type\":\"String\",\"when\":[],\"val\":[],\"interp\":[]}"));
	EXPECT_EQ(empty.CountKeys(), 0);
	EXPECT_EQ(empty.GetValue(3), nullptr);
	const Neighbours n = Around(empty, 3);
	EXPECT_EQ(n.before, "");
	EXPECT_EQ(n.after, "");
	EXPECT_FLOAT_EQ(n.fraction, 0.0f);
	empty.Clear(4);
	EXPECT_EQ(empty.CountKeys(), 0);
	EXPECT_EQ(empty.Duration(), 0);
}

TEST_F(AnimStringTest, NullTextsAndRenames)
{
	fText.SetValue(10, nullptr);
	EXPECT_STREQ(fText.GetValue(10), "");
	fText.SetValueByID(2, "renamed");
	EXPECT_STREQ(fText.GetValueByID(2), "renamed");
	EXPECT_TRUE(fConsole.Lines().empty());
}

} // namespace
