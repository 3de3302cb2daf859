#include <gtest/gtest.h>

#include <cmath>

#include "lib_kovo/channels/animval.h"
#include "lib_kovo/channels/animvec2.h"
#include "lib_kovo/channels/animvec3.h"
#include "lib_kovo/anim_test_support.h"

namespace {

class AnimSplitChannelTest : public testing::Test {
protected:
	AnimSplitChannelTest()
	{
		fPath.SetValue(10, VD_Vector2(10.0f, 20.0f));
		fPath.SetValue(20, VD_Vector2(0.0f, 40.0f));
	}

	DefaultInterpScope fLinear;
	ConsoleCapture fConsole;
	AnimVec2 fPath {VD_Vector2(0.0f, 0.0f)};
};

TEST_F(AnimSplitChannelTest, SplittingCopiesKeysRecordsAndHandles)
{
	fPath.SetKeyInterp(10, INTERP_BEZIER, 0.1f, 0.5f);
	InterpSetting interp;
	fPath.GetKeyInterp(10, interp);
	interp.SetBezierOutAngle(1, 0.5f);
	interp.SetBezierInPercentage(1, 0.75f);
	fPath.SetKeyInterp(10, interp);
	fPath.SetLayerChannelFlag(true);

	EXPECT_EQ(fPath.DimensionChannel(0), nullptr);
	fPath.SplitDimensions(true);
	ASSERT_TRUE(fPath.AreDimensionsSplit());
	AnimVal* x = fPath.DimensionChannel(0);
	AnimVal* y = fPath.DimensionChannel(1);
	ASSERT_NE(x, nullptr);
	ASSERT_NE(y, nullptr);
	EXPECT_EQ(fPath.DimensionChannel(2), nullptr);
	EXPECT_EQ(fPath.DimensionChannel(-1), nullptr);
	EXPECT_EQ(y->CountKeys(), 3);
	EXPECT_FLOAT_EQ(y->GetValueByID(1), 20.0f);
	EXPECT_TRUE(y->LayerChannelFlag());
	InterpSetting yInterp;
	y->GetKeyInterp(10, yInterp);
	EXPECT_EQ(yInterp.interpMode, INTERP_BEZIER);
	EXPECT_FLOAT_EQ(yInterp.BezierOutAngle(0), 0.5f);
	EXPECT_FLOAT_EQ(yInterp.BezierInPercentage(0), 0.75f);

	// Values are the same split or joined.
	for (int32_t f = 0; f <= 25; f++) {
		AnimVec2 joined(VD_Vector2(0.0f, 0.0f));
		joined.Assign(fPath);
		joined.SplitDimensions(false);
		EXPECT_FLOAT_EQ(fPath.GetValue(f).x, joined.GetValue(f).x) << f;
		EXPECT_FLOAT_EQ(fPath.GetValue(f).y, joined.GetValue(f).y) << f;
	}
}

TEST_F(AnimSplitChannelTest, DimensionsKeepTheirOwnKeys)
{
	fPath.SplitDimensions(true);
	fPath.DimensionChannel(0)->SetValue(5, 100.0f);
	fPath.DimensionChannel(1)->DeleteKey(10);
	fPath.SyncSplitDimensionsBack();
	EXPECT_EQ(fPath.CountKeys(), 4);
	EXPECT_FLOAT_EQ(fPath.GetValue(5).x, 100.0f);
	EXPECT_FLOAT_EQ(fPath.GetValue(5).y, 10.0f);
	EXPECT_FLOAT_EQ(fPath.GetValue(10).y, 20.0f);

	// Keys set on the vector reach every dimension.
	fPath.SetValue(15, VD_Vector2(-1.0f, -2.0f));
	EXPECT_TRUE(fPath.DimensionChannel(0)->HasKey(15));
	EXPECT_TRUE(fPath.DimensionChannel(1)->HasKey(15));
	EXPECT_FLOAT_EQ(fPath.GetValue(15).y, -2.0f);
	fPath.DeleteKey(15);
	EXPECT_FALSE(fPath.DimensionChannel(1)->HasKey(15));
	EXPECT_FALSE(fPath.HasKey(15));

	// Moving a key moves it in the dimensions too.
	fPath.SetKeyWhen(fPath.FindKeyIndex(20), 22);
	EXPECT_TRUE(fPath.DimensionChannel(0)->HasKey(22));
	EXPECT_TRUE(fPath.DimensionChannel(1)->HasKey(22));

	// Joining writes the dimensions back.
	fPath.SplitDimensions(false);
	EXPECT_FALSE(fPath.AreDimensionsSplit());
	EXPECT_FLOAT_EQ(fPath.GetValue(5).x, 100.0f);
	EXPECT_FLOAT_EQ(fPath.GetValue(22).y, 40.0f);
}

TEST_F(AnimSplitChannelTest, MuteAndLayerFlagFollowTheDimensions)
{
	fPath.SplitDimensions(true);
	fPath.Mute(true);
	EXPECT_TRUE(fPath.IsMuted());
	EXPECT_TRUE(fPath.DimensionChannel(0)->IsMuted());
	fPath.DimensionChannel(0)->Mute(false);
	fPath.SyncSplitDimensionsBack();
	EXPECT_FALSE(fPath.IsMuted());

	fPath.SetLayerChannelFlag(true);
	EXPECT_TRUE(fPath.DimensionChannel(1)->LayerChannelFlag());
	fPath.DimensionChannel(1)->SetLayerChannelFlag(false);
	fPath.SyncSplitDimensionsBack();
	EXPECT_FALSE(fPath.LayerChannelFlag());
}

TEST_F(AnimSplitChannelTest, BezierHandlesAimPerDimension)
{
	AnimVec3 position(VD_Vector3(0.0f, 0.0f, 0.0f));
	position.SetValue(10, VD_Vector3(10.0f, -20.0f, 0.0f));
	position.SplitDimensions(true);
	position.SetKeyInterp(0, INTERP_BEZIER, 0.1f, 0.5f);
	InterpSetting interp;
	position.GetKeyInterp(0, interp);
	EXPECT_NEAR(interp.BezierOutAngle(0), std::atan(1.0f), 1e-6f);
	EXPECT_NEAR(interp.BezierOutAngle(1), std::atan(-2.0f), 1e-6f);
	EXPECT_NEAR(interp.BezierOutAngle(2), 0.0f, 1e-6f);
	EXPECT_NEAR(position.GetValue(5).y, -10.0f, 1e-3f);
}

TEST_F(AnimSplitChannelTest, ClearWorksOnEachDimension)
{
	fPath.SplitDimensions(true);
	fPath.Clear(7);
	EXPECT_EQ(fPath.CountKeys(), 1);
	EXPECT_EQ(fPath.GetKeyWhen(0), 7);
	EXPECT_EQ(fPath.DimensionChannel(1)->GetKeyWhen(0), 7);
	EXPECT_TRUE(fConsole.Lines().empty());
}

} // namespace
