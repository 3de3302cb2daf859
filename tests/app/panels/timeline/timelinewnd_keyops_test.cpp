// The Timeline panel's key operations over small documents: the shared settings of the
// selected keys, their setters as single undo steps, moving and clearing the selection, keys
// made by tools, and the current frame during playback.
#include "panels/timeline/timelinewnd.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/channels/interpsetting.h"
#include "panels/timeline/timelinewnd_fixture.h"
#include "vd_base/foundation/vd_handler.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_notificationcenter.h"
#include "vd_platform/window/vdp_fakenativewindow.h"

namespace {

constexpr int32_t kTimelineKeyOpsTestTranslation = 10000;
constexpr int32_t kTimelineKeyOpsTestAllChannels = 10026;
constexpr int32_t kTimelineKeyOpsTestBoneAngle = 10053;
constexpr int32_t kTimelineKeyOpsTestSelectedBoneAngle = 10054;

class TimelineKeyOpsWatcher : public VD_Handler {
public:
	void HandleMessage(VD_Message* message) override
	{
		if (message->fWhat == TimelineWnd::kKeySelectionChanged)
			count++;
	}
	int32_t count = 0;
};

class TimelineKeyOpsTest : public TimelineWndFixture {
protected:
	void SetUp() override
	{
		TimelineWndFixture::SetUp();
		VD_NotificationCenter::Get()->AddObserver(&fWatcher, TimelineWnd::kKeySelectionChanged);
	}
	void TearDown() override
	{
		VD_NotificationCenter::ForgetHandler(&fWatcher);
		TimelineWndFixture::TearDown();
	}
	// Keys on layer "a"'s translation at the frames; returns the row showing them.
	int32_t KeyTranslation(std::initializer_list<int32_t> frames)
	{
		for (int32_t frame : frames)
			fLayers[0]->fTranslation.SetValue(frame, VD_Vector3(float(frame), 0.0f, 0.0f));
		OpenPanel();
		const std::vector<int32_t> rows = RowsWithID(fLayers[0], kTimelineKeyOpsTestTranslation);
		return rows.empty() ? -1 : rows.front();
	}
	InterpSetting Record(int32_t frame)
	{
		InterpSetting record;
		fLayers[0]->fTranslation.GetKeyInterp(frame, record);
		return record;
	}

	TimelineKeyOpsWatcher fWatcher;
};

} // namespace

TEST_F(TimelineKeyOpsTest, TheQueriesReadTheSelectedKeysOfEveryRow)
{
	const int32_t row = KeyTranslation({10, 20, 30});
	ASSERT_GE(row, 0);
	EXPECT_EQ(fPanel->CountSelectedKeys(), 0);
	EXPECT_EQ(fPanel->FirstSelectedKeyFrame(), -1);
	EXPECT_EQ(fPanel->SelectedKeysInterpMode(), -1);
	fPanel->SetRowKeySelected(row, 20, true, true);
	fPanel->SetRowKeySelected(row, 30, true, true);
	EXPECT_TRUE(KovoModelState::Instance().timelineKeysSelected);
	EXPECT_TRUE(fLayers[0]->fTranslation.IsKeySelected(20));
	EXPECT_EQ(fPanel->CountSelectedKeys(), 2);
	EXPECT_EQ(fPanel->FirstSelectedKeyFrame(), 20);
	EXPECT_EQ(fPanel->LastSelectedKeyFrame(), 30);
	EXPECT_EQ(fPanel->FirstSelectedKeyFrame(row + 1), -1);

	// Intervals 1 and 2 average to 1.5, rounded away from zero.
	InterpSetting record = Record(20);
	record.interval = 1;
	fLayers[0]->fTranslation.SetKeyInterp(20, record);
	record = Record(30);
	record.interval = 2;
	record.interpMode = INTERP_LINEAR;
	fLayers[0]->fTranslation.SetKeyInterp(30, record);
	EXPECT_EQ(fPanel->SelectedKeysInterval(), 2);
	EXPECT_EQ(fPanel->SelectedKeysInterpMode(), -1);
	EXPECT_EQ(fPanel->SelectedKeysHold(), 0);
	EXPECT_FALSE(fPanel->AnySelectedKeyStaggered());
	EXPECT_EQ(fPanel->SelectedKeysLabel(), -1);
}

TEST_F(TimelineKeyOpsTest, EachSetterIsOneUndoStepAndChangesOnlySelectedKeys)
{
	const int32_t row = KeyTranslation({10, 20});
	ASSERT_GE(row, 0);
	fPanel->SetRowKeySelected(row, 10, true, true);
	struct Case {
		const char* name;
		void (*apply)(TimelineWnd&);
		bool (*check)(const InterpSetting&);
	};
	const Case cases[] = {
	    {"linear", [](TimelineWnd& p) { p.SetSelectedKeysInterp(INTERP_LINEAR, -1.0f, -1.0f); },
	        [](const InterpSetting& r) { return r.interpMode == INTERP_LINEAR; }},
	    {"interval", [](TimelineWnd& p) { p.SetSelectedKeysInterval(4); },
	        [](const InterpSetting& r) { return r.interval == 4; }},
	    {"stagger", [](TimelineWnd& p) { p.SetSelectedKeysStagger(true); },
	        [](const InterpSetting& r) { return r.stagger; }},
	    {"label", [](TimelineWnd& p) { p.SetSelectedKeysLabel(7048, false); },
	        [](const InterpSetting& r) { return (r.tags & 0x0F) == 3; }},
	    {"label index", [](TimelineWnd& p) { p.SetSelectedKeysLabel(0, true); },
	        [](const InterpSetting& r) { return (r.tags & 0x0F) == 1; }},
	};
	for (const Case& c : cases) {
		const int32_t before = fDoc->UndoPosition();
		c.apply(*fPanel);
		EXPECT_EQ(fDoc->UndoPosition(), before + 1) << c.name;
		EXPECT_TRUE(c.check(Record(10))) << c.name;
		EXPECT_FALSE(c.check(Record(20))) << c.name;
		EXPECT_TRUE(fDoc->IsModified()) << c.name;
		// The rows are rebuilt from the channels: the selection survives.
		EXPECT_EQ(fPanel->FirstSelectedKeyFrame(), 10) << c.name;
	}
	EXPECT_EQ(fPanel->SelectedKeysLabel(), 0);
	EXPECT_TRUE(fPanel->AnySelectedKeyStaggered());
	EXPECT_EQ(fPanel->SelectedKeysInterpMode(), INTERP_LINEAR);
}

TEST_F(TimelineKeyOpsTest, InterpolationWithoutSelectedKeysDoesNothing)
{
	ASSERT_GE(KeyTranslation({10, 20}), 0);
	const int32_t before = fDoc->UndoPosition();
	fPanel->SetSelectedKeysInterp(INTERP_LINEAR, -1.0f, -1.0f);
	EXPECT_EQ(fDoc->UndoPosition(), before);
	EXPECT_NE(Record(10).interpMode, INTERP_LINEAR);
}

TEST_F(TimelineKeyOpsTest, HoldIsClippedToTheNextKeyAndNeverNegative)
{
	const int32_t row = KeyTranslation({10, 15, 40});
	ASSERT_GE(row, 0);
	fPanel->SetRowKeySelected(row, 10, true, true);
	fPanel->SetSelectedKeysHold(100);
	EXPECT_EQ(Record(10).hold, 5);
	EXPECT_EQ(fPanel->SelectedKeysHold(), 5);
	fPanel->SetSelectedKeysHold(-3);
	EXPECT_EQ(Record(10).hold, 0);
	EXPECT_EQ(fPanel->SelectedKeysHold(), 0);
}

TEST_F(TimelineKeyOpsTest, AnAbsoluteCycleTargetBeforeTheLayerStartBecomesRelative)
{
	fLayers[0]->SetTimingOffset(-20);
	const int32_t row = KeyTranslation({40});
	ASSERT_GE(row, 0);
	const TimelineChannelData* data = fPanel->Row(row);
	int32_t rowFrame = -1;
	for (int32_t k = 0; k < data->mergedKeys.CountKeys(); k++) {
		if (data->mergedKeys.GetKeyWhen(k) + data->frameOffset == 40)
			rowFrame = data->mergedKeys.GetKeyWhen(k);
	}
	ASSERT_GE(rowFrame, 0);
	fPanel->SetRowKeySelected(row, rowFrame, true, true);
	fPanel->SetSelectedKeysInterp(INTERP_CYCLE, 0.0f, 10.0f);
	const InterpSetting record = Record(40);
	EXPECT_EQ(record.interpMode, INTERP_CYCLE);
	EXPECT_FLOAT_EQ(record.val1, float(rowFrame - 10));
	EXPECT_FLOAT_EQ(record.val2, -1.0f);
}

TEST_F(TimelineKeyOpsTest, ModeAveragesStartFromTheSelectedKeys)
{
	const int32_t row = KeyTranslation({10, 20, 30});
	ASSERT_GE(row, 0);
	float a = 0.0f;
	float b = 0.0f;
	fPanel->SelectedNoisySettings(a, b);
	EXPECT_FLOAT_EQ(a, 0.1f);
	EXPECT_FLOAT_EQ(b, 2.0f);
	fLayers[0]->fTranslation.SetKeyInterp(20, INTERP_NOISY, 0.3f, 0.5f);
	fLayers[0]->fTranslation.SetKeyInterp(30, INTERP_NOISY, 0.5f, 0.25f);
	fPanel->SetRowKeySelected(row, 20, true, true);
	fPanel->SetRowKeySelected(row, 30, true, true);
	fPanel->SelectedNoisySettings(a, b);
	EXPECT_FLOAT_EQ(a, 0.4f);
	EXPECT_NEAR(b, 2.0f / 0.75f, 1e-4);

	int32_t back = 0;
	int32_t exact = 0;
	fLayers[0]->fTranslation.SetKeyInterp(20, INTERP_CYCLE, 4.0f, -1.0f);
	fLayers[0]->fTranslation.SetKeyInterp(30, INTERP_CYCLE, 6.0f, -1.0f);
	fPanel->SelectedCycleSettings(back, exact);
	EXPECT_EQ(back, 5);
	EXPECT_EQ(exact, -1);
}

TEST_F(TimelineKeyOpsTest, SelectNextAndPreviousMoveEachRowsSelection)
{
	const int32_t row = KeyTranslation({10, 20, 30});
	ASSERT_GE(row, 0);
	fPanel->SetRowKeySelected(row, 10, true, true);
	fWatcher.count = 0;
	fPanel->SelectNextKeys();
	EXPECT_FALSE(fPanel->Row(row)->mergedKeys.IsKeySelected(10));
	EXPECT_TRUE(fPanel->Row(row)->mergedKeys.IsKeySelected(20));
	EXPECT_TRUE(fLayers[0]->fTranslation.IsKeySelected(20));
	EXPECT_EQ(fWatcher.count, 1);
	fPanel->SelectNextKeys();
	fWatcher.count = 0;
	// The last key stays selected.
	fPanel->SelectNextKeys();
	EXPECT_TRUE(fPanel->Row(row)->mergedKeys.IsKeySelected(30));
	EXPECT_EQ(fPanel->LastSelectedKeyFrame(row), 30);
	EXPECT_EQ(fWatcher.count, 0);
	fPanel->SelectPreviousKeys();
	EXPECT_EQ(fPanel->FirstSelectedKeyFrame(row), 20);
	EXPECT_EQ(fPanel->LastSelectedKeyFrame(row), 20);
}

TEST_F(TimelineKeyOpsTest, DeselectAllClearsEverythingAndAlwaysNotifies)
{
	const int32_t row = KeyTranslation({10, 20});
	ASSERT_GE(row, 0);
	fPanel->DeselectAllKeys();
	EXPECT_EQ(fWatcher.count, 1);
	fPanel->SetRowKeySelected(row, 20, true, false);
	EXPECT_EQ(fWatcher.count, 2);
	fPanel->DeselectAllKeys();
	EXPECT_EQ(fWatcher.count, 3);
	EXPECT_FALSE(KovoModelState::Instance().timelineKeysSelected);
	EXPECT_EQ(fPanel->CountSelectedKeys(), 0);
	EXPECT_FALSE(fLayers[0]->fTranslation.IsKeySelected(20));
}

TEST_F(TimelineKeyOpsTest, BoneAngleKeysAppearInTheirRowsTheSelectedRowAndAllChannels)
{
	auto owned = std::make_unique<BoneLayer>();
	BoneLayer* bones = owned.get();
	(void)fDoc->AddLayer(std::move(owned));
	K_Bone* bone = bones->Skeleton()->AddBone(0);
	bone->fSelected = true;
	fDoc->SetCurrentLayer(bones);
	fDoc->Refresh(12, true, false);
	OpenPanel();
	bone->fAnimAngle.SetValue(12, 1.0f);
	for (int32_t id : {kTimelineKeyOpsTestBoneAngle, kTimelineKeyOpsTestSelectedBoneAngle,
	         kTimelineKeyOpsTestAllChannels}) {
		for (int32_t index : RowsWithID(bones, id))
			EXPECT_FALSE(fPanel->Row(index)->mergedKeys.HasKey(12)) << id;
	}
	fPanel->AddKeyframeToChannels(kTimelineKeyOpsTestBoneAngle);
	for (int32_t id : {kTimelineKeyOpsTestBoneAngle, kTimelineKeyOpsTestSelectedBoneAngle,
	         kTimelineKeyOpsTestAllChannels}) {
		const std::vector<int32_t> rows = RowsWithID(bones, id);
		ASSERT_FALSE(rows.empty()) << id;
		for (int32_t index : rows)
			EXPECT_TRUE(fPanel->Row(index)->mergedKeys.HasKey(12)) << id;
	}
	// Rows of other channels are left alone.
	for (int32_t index : RowsWithID(bones, kTimelineKeyOpsTestTranslation))
		EXPECT_FALSE(fPanel->Row(index)->mergedKeys.HasKey(12));
}

TEST_F(TimelineKeyOpsTest, TheCurrentFrameIsHeldToTheAxis)
{
	KeyTranslation({10});
	fPanel->ShowCurrentFrame(INT32_MAX, false);
	EXPECT_EQ(fPanel->ShownFrame(), TimelineWnd::kMaxFrame);
	EXPECT_EQ(fDoc->CurrentFrame(), TimelineWnd::kMaxFrame);
	EXPECT_LE(fPanel->FrameCount(), TimelineWnd::kMaxFrame + TimelineWnd::kFrameGrowth);
	fPanel->ShowCurrentFrame(-5, false);
	EXPECT_EQ(fPanel->ShownFrame(), 0);
	fPanel->ScrollToFrame(INT32_MAX, true);
	EXPECT_LE(fPanel->FrameCount(), TimelineWnd::kMaxFrame + TimelineWnd::kFrameGrowth);
}

TEST_F(TimelineKeyOpsTest, PlaybackAtTwoPixelsPresentsAStripWidenedByThreeEachSide)
{
	KeyTranslation({10});
	fPanel->SetFrameWidth(2);
	fPanel->ShowCurrentFrame(10, false);
	Pump();
	auto* native = static_cast<vdp::FakeNativeWindow*>(fNative);
	native->ClearPresents();
	fPanel->ShowCurrentFrame(11, true);
	Pump();
	ASSERT_FALSE(native->Presents().empty());
	const vdp::SurfaceRect& strip = native->Presents().back();
	const VD_Rect area = fPanel->ChannelAreaRect();
	const int32_t first = fPanel->FirstVisibleFrame();
	const VD_Point origin = fPanel->ViewToWindow(VD_Point(0, 0));
	EXPECT_EQ(strip.left, origin.x + area.left + (10 - first) * 2 - 3);
	EXPECT_EQ(strip.right - 1, origin.x + area.left + (11 - first + 2) * 2 + 3);
	// Only a strip, not the whole panel.
	EXPECT_LT(strip.right - strip.left, 20);

	// Backwards repaints the whole view.
	native->ClearPresents();
	fPanel->ShowCurrentFrame(5, true);
	Pump();
	ASSERT_FALSE(native->Presents().empty());
	EXPECT_GT(native->Presents().back().right - native->Presents().back().left, 100);
}
