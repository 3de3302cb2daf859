// The Timeline panel's mouse on the fake back end, at points taken from its geometry: the
// ruler's scrub and ranges, key selection, key drags, scaling and holds, the key menu of a
// right click against a right drag, double-click keys and markers, and the wheel.
#include "panels/timeline/timelinewnd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lib_kovo/channels/animstring.h"
#include "lib_kovo/channels/animvec3.h"
#include "lib_kovo/channels/interpsetting.h"
#include "lib_kovo/layers/kovolayerref.h"
#include "lib_kovo/render/exportsettingsentry.h"
#include "lib_kovo/switch/switchlayer.h"
#include "panels/timeline/markerdlog.h"
#include "panels/timeline/timelinewnd_fixture.h"
#include "vd_base/foundation/vd_handler.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_notificationcenter.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/scrolling/vd_scrollbar.h"
#include "vd_widgets/widgets/vd_tooltip.h"

namespace {

constexpr int32_t kTimelineMouseTestTranslation = 10000;
constexpr int32_t kTimelineMouseTestDocumentMarkers = 10130;
constexpr int32_t kTimelineMouseTestCameraTrack = 10131;
constexpr int32_t kTimelineMouseTestShift = 1;
constexpr int32_t kTimelineMouseTestControl = 2;
constexpr int32_t kTimelineMouseTestAlt = 4;

// Records the codes its message handler receives, then handles them.
class TimelineMouseTestWnd : public TimelineWnd {
public:
	explicit TimelineMouseTestWnd(KovoDoc* document)
	    : TimelineWnd(nullptr, document)
	{
	}
	void HandleMessage(VD_Message* message) override
	{
		codes.push_back(message->fWhat);
		TimelineWnd::HandleMessage(message);
	}
	int32_t Count(int32_t code) const
	{
		return int32_t(std::count(codes.begin(), codes.end(), code));
	}
	std::vector<int32_t> codes;
};

class TimelineMouseTestWatcher : public VD_Handler {
public:
	void HandleMessage(VD_Message* message) override
	{
		if (message->fWhat == TimelineWnd::kKeySelectionChanged)
			count++;
	}
	int32_t count = 0;
};

class TimelineMouseTest : public TimelineWndFixture {
protected:
	void SetUp() override
	{
		TimelineWndFixture::SetUp();
		VD_NotificationCenter::Get()->AddObserver(&fWatcher, TimelineWnd::kKeySelectionChanged);
		fDefaultInterp = InterpSetting::DefaultInterp();
	}
	void TearDown() override
	{
		InterpSetting::SetDefaultInterp(fDefaultInterp);
		KovoModelState::Instance().playStart = -1;
		KovoModelState::Instance().playEnd = -1;
		VD_NotificationCenter::ForgetHandler(&fWatcher);
		TimelineWndFixture::TearDown();
	}
	// Keys on layer "a"'s translation; the panel records its codes.
	void Open(std::initializer_list<int32_t> frames)
	{
		for (int32_t frame : frames)
			fLayers[0]->fTranslation.SetValue(frame, VD_Vector3(float(frame), 0.0f, 0.0f));
		fRecording = Add(new TimelineMouseTestWnd(fDoc.get()), 0, 0);
		fPanel = fRecording;
		fPanel->SetSize(kWidth - 1, kHeight - 1);
		fPanel->RebuildRows(true);
		Pump();
		DrawAll();
		const std::vector<int32_t> rows = RowsWithID(fLayers[0], kTimelineMouseTestTranslation);
		fRow = rows.empty() ? -1 : rows.front();
	}
	// The centre of a row's key column; the rows are scrolled until the row is in view.
	VD_Point At(int32_t row, int32_t frame)
	{
		const VD_Rect area = fPanel->ChannelAreaRect();
		for (int32_t i = 0; i < 200; i++) {
			const int32_t y = fPanel->RowCentreY(row);
			if (y >= fPanel->NameColumnRect().top && y < area.bottom)
				break;
			fPanel->RowScrollBar()->SetValue(fPanel->RowScrollBar()->GetValue() + 17, true, true);
			fPanel->HandleMessage(std::make_unique<VD_Message>(TimelineWnd::kRowsScrolled).get());
		}
		return VD_Point(fPanel->FrameX(frame), fPanel->RowCentreY(row));
	}
	VD_Point Ruler(int32_t frame) const
	{
		const VD_Rect ruler = fPanel->RulerRect();
		return VD_Point(fPanel->FrameX(frame), (ruler.top + ruler.bottom) / 2);
	}
	void Down(VD_Point p, int32_t button = 1, int32_t modifiers = 0, bool doubleClick = false)
	{
		VD_Message event(0);
		event.Set("doubleclick", doubleClick);
		fPanel->MouseDown(p, button, modifiers, &event);
	}
	void Move(VD_Point p, int32_t modifiers = 0)
	{
		VD_Message event(0);
		fPanel->MouseMoved(p, modifiers, &event);
	}
	void Up(VD_Point p, int32_t button = 1, int32_t modifiers = 0)
	{
		VD_Message event(0);
		fPanel->MouseUp(p, button, modifiers, &event);
	}
	void Drag(VD_Point from, VD_Point to, int32_t button = 1, int32_t modifiers = 0)
	{
		Down(from, button, modifiers);
		Move(VD_Point((from.x + to.x) / 2, to.y), modifiers);
		Move(to, modifiers);
		Up(to, button, modifiers);
	}
	std::vector<int32_t> KeyFrames() const
	{
		std::vector<int32_t> frames;
		const AnimChannel& channel = fLayers[0]->fTranslation;
		for (int32_t k = 0; k < channel.CountKeys(); k++)
			frames.push_back(channel.GetKeyWhen(k));
		return frames;
	}

	// A point of the row's name column a few pixels into its mute zone, or left of it.
	VD_Point NamePoint(int32_t row, bool muteZone)
	{
		const VD_Point key = At(row, 10);
		const TimelineChannelData* data = fPanel->Row(row);
		int32_t iconWidth = 16;
		if (data->info.icon != nullptr && data->info.icon->data != nullptr)
			iconWidth = data->info.icon->width;
		const int32_t left = fPanel->NameColumnRect().left;
		return VD_Point(muteZone ? left + iconWidth + 4 + 3 : left + 4, key.y);
	}
	const char* TipText() const
	{
		const auto* tip = dynamic_cast<const VD_ToolTip*>(fPanel->HoverTip());
		return tip != nullptr ? tip->Text().Buffer() : "";
	}

	TimelineMouseTestWatcher fWatcher;
	TimelineMouseTestWnd* fRecording = nullptr;
	int32_t fRow = -1;
	int32_t fDefaultInterp = 1;
};

} // namespace

TEST_F(TimelineMouseTest, ARulerClickScrubsToTheFrameAndTellsTheOwner)
{
	Open({10});
	Down(Ruler(12));
	EXPECT_TRUE(fPanel->scrubbing);
	Up(Ruler(12));
	EXPECT_EQ(fDoc->CurrentFrame(), 12);
	EXPECT_GE(fRoot->Count(1004), 1);
	EXPECT_GE(fRecording->Count(1103), 1);
	EXPECT_FALSE(fPanel->scrubbing);
	EXPECT_FALSE(fPanel->IsMouseDown());
}

TEST_F(TimelineMouseTest, ControlClicksInTheRulerSetAndClearThePlayRange)
{
	Open({10});
	KovoModelState& model = KovoModelState::Instance();
	const struct {
		int32_t frame;
		int32_t button;
		int32_t start;
		int32_t end;
	} steps[] = {{0, 1, -1, -1}, {5, 1, 5, -1}, {20, 2, 5, 20}, {5, 1, -1, 20}, {25, 1, 25, -1},
	    {25, 1, -1, -1}};
	for (const auto& step : steps) {
		Down(Ruler(step.frame), step.button, kTimelineMouseTestControl);
		Up(Ruler(step.frame), step.button, kTimelineMouseTestControl);
		EXPECT_EQ(model.playStart, step.start) << step.frame;
		EXPECT_EQ(model.playEnd, step.end) << step.frame;
	}
	EXPECT_EQ(fDoc->CurrentFrame(), 0);
}

TEST_F(TimelineMouseTest, AltClicksInTheRulerMoveTheDocumentRange)
{
	Open({10});
	fDoc->SetStartFrame(4);
	fDoc->SetEndFrame(24);
	// Left behind the end moves the end.
	Down(Ruler(40), 1, kTimelineMouseTestAlt);
	Up(Ruler(40), 1, kTimelineMouseTestAlt);
	EXPECT_EQ(fDoc->StartFrame(), 4);
	EXPECT_EQ(fDoc->RawEndFrame(), 40);
	EXPECT_EQ(fPanel->EndFrame(), 40);
	// Right before the start moves the start.
	Down(Ruler(2), 2, kTimelineMouseTestAlt);
	Up(Ruler(2), 2, kTimelineMouseTestAlt);
	EXPECT_EQ(fDoc->StartFrame(), 2);
	EXPECT_EQ(fDoc->RawEndFrame(), 40);
	EXPECT_TRUE(fDoc->IsModified());
}

TEST_F(TimelineMouseTest, AKeyClickSelectsItAndBroadcasts)
{
	Open({10, 20});
	fWatcher.count = 0;
	Down(At(fRow, 10));
	Up(At(fRow, 10));
	EXPECT_TRUE(fLayers[0]->fTranslation.IsKeySelected(10));
	EXPECT_FALSE(fLayers[0]->fTranslation.IsKeySelected(20));
	EXPECT_GE(fWatcher.count, 1);
	EXPECT_TRUE(KovoModelState::Instance().timelineKeysSelected);
	// A click on another key without Shift moves the selection; with Shift it adds.
	Down(At(fRow, 20));
	Up(At(fRow, 20));
	EXPECT_FALSE(fLayers[0]->fTranslation.IsKeySelected(10));
	Down(At(fRow, 10), 1, kTimelineMouseTestShift);
	Up(At(fRow, 10), 1, kTimelineMouseTestShift);
	EXPECT_EQ(fPanel->CountSelectedKeys(), 2);
	// A click on empty frames deselects (a rubber band without Shift).
	Down(At(fRow, 30));
	Up(At(fRow, 30));
	EXPECT_EQ(fPanel->CountSelectedKeys(), 0);
}

TEST_F(TimelineMouseTest, DraggingAKeyMovesItInOneUndoStepAndStopsAtFrameOne)
{
	Open({10, 40});
	const int32_t undo = fDoc->UndoPosition();
	Drag(At(fRow, 10), At(fRow, 15));
	EXPECT_EQ(KeyFrames(), (std::vector<int32_t> {0, 15, 40}));
	EXPECT_EQ(fDoc->UndoPosition(), undo + 1);
	EXPECT_TRUE(fDoc->IsModified());
	EXPECT_TRUE(fPanel->Row(fRow)->mergedKeys.HasKey(15));
	fDoc->Undo();
	EXPECT_TRUE(fLayers[0]->fTranslation.HasKey(10));
	// The window tells the panel after an undo.
	fPanel->HandleMessage(std::make_unique<VD_Message>(TimelineWnd::kPanelsUpdate).get());

	Drag(At(fRow, 10), At(fRow, 0));
	EXPECT_EQ(KeyFrames(), (std::vector<int32_t> {0, 1, 40}));
}

TEST_F(TimelineMouseTest, AltDragOfKeysOnTwoFramesScalesAroundTheOtherEnd)
{
	Open({10, 20});
	Down(At(fRow, 10));
	Up(At(fRow, 10));
	Down(At(fRow, 20), 1, kTimelineMouseTestShift);
	Up(At(fRow, 20), 1, kTimelineMouseTestShift);
	const int32_t undo = fDoc->UndoPosition();
	Down(At(fRow, 20), 1, kTimelineMouseTestAlt);
	EXPECT_TRUE(fPanel->keyScale);
	Move(At(fRow, 25), kTimelineMouseTestAlt);
	// The preview changes only the row.
	EXPECT_TRUE(fLayers[0]->fTranslation.HasKey(20));
	Move(At(fRow, 30), kTimelineMouseTestAlt);
	Up(At(fRow, 30), 1, kTimelineMouseTestAlt);
	EXPECT_EQ(KeyFrames(), (std::vector<int32_t> {0, 10, 30}));
	EXPECT_EQ(fDoc->UndoPosition(), undo + 1);
	EXPECT_FALSE(fPanel->keyScale);
}

TEST_F(TimelineMouseTest, AnAltDragOfOneKeyLengthensItsHoldUpToTheNextKey)
{
	Open({10, 15});
	Down(At(fRow, 10));
	Up(At(fRow, 10));
	Down(At(fRow, 10), 1, kTimelineMouseTestAlt);
	EXPECT_TRUE(fPanel->holdDrag);
	Move(At(fRow, 12), kTimelineMouseTestAlt);
	InterpSetting record;
	fLayers[0]->fTranslation.GetKeyInterp(10, record);
	EXPECT_EQ(record.hold, 2);
	Move(At(fRow, 30), kTimelineMouseTestAlt);
	Up(At(fRow, 30), 1, kTimelineMouseTestAlt);
	fLayers[0]->fTranslation.GetKeyInterp(10, record);
	EXPECT_EQ(record.hold, 4);
	EXPECT_EQ(KeyFrames(), (std::vector<int32_t> {0, 10, 15}));
}

TEST_F(TimelineMouseTest, ARightClickOpensTheKeyMenuAndARightDragOnlyPans)
{
	Open({10, 20});
	const VD_Point key = At(fRow, 10);
	Down(key, 2);
	EXPECT_TRUE(fPanel->panning);
	Up(VD_Point(key.x + 5, key.y + 5), 2);
	ASSERT_TRUE(fPanel->KeyframesMenu()->IsShown());
	EXPECT_EQ(fPanel->MenuRow(), fRow);
	EXPECT_EQ(fPanel->MenuFrame(), 10);
	EXPECT_TRUE(fPanel->KeyframesMenu()->IsEnabled(7034));
	EXPECT_TRUE(fPanel->KeyframesMenu()->IsChecked(7032));
	fPanel->KeyframesMenu()->Close();
	// The menu's answer.
	fPanel->HandleMessage(std::make_unique<VD_Message>(7034).get());
	EXPECT_EQ(fLayers[0]->fTranslation.GetKeyInterpMode(10), INTERP_LINEAR);
	EXPECT_NE(fLayers[0]->fTranslation.GetKeyInterpMode(20), INTERP_LINEAR);

	// A right click on empty frames: Add Keyframe only.
	Down(At(fRow, 30), 2);
	Up(At(fRow, 30), 2);
	ASSERT_TRUE(fPanel->KeyframesMenu()->IsShown());
	EXPECT_TRUE(fPanel->KeyframesMenu()->IsEnabled(7028));
	EXPECT_FALSE(fPanel->KeyframesMenu()->IsEnabled(7034));
	EXPECT_FALSE(fPanel->KeyframesMenu()->IsEnabled(3253));
	fPanel->KeyframesMenu()->Close();

	fPanel->FrameScrollBar()->SetValue(10, true, true);
	fPanel->HandleMessage(std::make_unique<VD_Message>(TimelineWnd::kFrameScrolled).get());
	const VD_Point from = At(fRow, 20);
	Down(from, 2);
	Move(VD_Point(from.x - 16, from.y));
	Up(VD_Point(from.x - 16, from.y), 2);
	EXPECT_FALSE(fPanel->KeyframesMenu()->IsShown());
	EXPECT_EQ(fPanel->FrameScrollBar()->GetValue(), 10 + 16 / fPanel->FrameWidth());
	EXPECT_FALSE(fPanel->panning);
}

TEST_F(TimelineMouseTest, ADoubleClickAddsKeysWithTheDefaultInterpolation)
{
	Open({10});
	InterpSetting::SetDefaultInterp(INTERP_LINEAR);
	const int32_t undo = fDoc->UndoPosition();
	Down(At(fRow, 30), 1, 0, true);
	Up(At(fRow, 30));
	EXPECT_TRUE(fLayers[0]->fTranslation.HasKey(30));
	EXPECT_EQ(fDoc->UndoPosition(), undo + 1);
	ASSERT_TRUE(fPanel->Row(fRow)->mergedKeys.HasKey(30));
	EXPECT_EQ(fPanel->Row(fRow)->mergedKeys.GetKeyInterpMode(30), INTERP_LINEAR);
}

TEST_F(TimelineMouseTest, ADoubleClickOnADocumentMarkerAsksForTheMarkerDialog)
{
	// The dialog the posted request opens is cancelled.
	TimelineWnd::SetMarkerDialogRunner([](MarkerDlog&) { return VD_Dialog::MSG_CANCEL; });
	fDoc->fTimelineMarkers.SetValue(8, "start");
	Open({10});
	const int32_t markers = RowsWithID(fLayers[0], kTimelineMouseTestDocumentMarkers).front();
	Down(At(markers, 8), 1, 0, true);
	Up(At(markers, 8));
	Pump();
	EXPECT_EQ(fRecording->Count(7015), 1);
	// An empty frame gets a new marker with label 3.
	Down(At(markers, 14), 1, 0, true);
	Up(At(markers, 14));
	Pump();
	EXPECT_EQ(fRecording->Count(7015), 1);
	ASSERT_TRUE(fDoc->fTimelineMarkers.HasKey(14));
	InterpSetting record;
	fDoc->fTimelineMarkers.GetKeyInterp(14, record);
	EXPECT_EQ(record.tags & 0x0F, 3);
	TimelineWnd::SetMarkerDialogRunner({});
}

TEST_F(TimelineMouseTest, TheWheelWithAltAtFrameZeroOnlyStopsPlayback)
{
	Open({10});
	fRecording->codes.clear();
	fPanel->MouseWheel(1.0f, At(fRow, 5), kTimelineMouseTestAlt, nullptr);
	EXPECT_EQ(fRecording->codes, (std::vector<int32_t> {1103}));
	EXPECT_EQ(fDoc->CurrentFrame(), 0);
	// Forwards steps one frame and tells the owner.
	fRecording->codes.clear();
	fPanel->MouseWheel(-1.0f, At(fRow, 5), kTimelineMouseTestAlt, nullptr);
	EXPECT_EQ(fDoc->CurrentFrame(), 1);
	EXPECT_EQ(fRecording->Count(1004), 1);
	EXPECT_EQ(fRecording->Count(1000), 1);
}

TEST_F(TimelineMouseTest, ClickingARowNameTogglesTheSelectionOfAllItsKeys)
{
	Open({10, 20});
	VD_Point name = At(fRow, 10);
	name.x = fPanel->NameColumnRect().left + 4;
	Down(name);
	Up(name);
	EXPECT_TRUE(fLayers[0]->fTranslation.IsKeySelected(10));
	EXPECT_TRUE(fLayers[0]->fTranslation.IsKeySelected(20));
	Down(name);
	Up(name);
	EXPECT_FALSE(fLayers[0]->fTranslation.IsKeySelected(10));
	EXPECT_FALSE(fLayers[0]->fTranslation.IsKeySelected(20));
}

TEST_F(TimelineMouseTest, AControlDragOfACycleKeyMovesItsCycleTarget)
{
	fLayers[0]->fTranslation.SetValue(10, VD_Vector3(1.0f, 0.0f, 0.0f));
	fLayers[0]->fTranslation.SetValue(20, VD_Vector3(2.0f, 0.0f, 0.0f));
	fLayers[0]->fTranslation.SetKeyInterp(20, INTERP_CYCLE, 5.0f, -1.0f);
	Open({});
	const int32_t undo = fDoc->UndoPosition();
	Down(At(fRow, 20), 1, kTimelineMouseTestControl);
	EXPECT_TRUE(fPanel->cycleDrag);
	Move(At(fRow, 17), kTimelineMouseTestControl);
	Up(At(fRow, 17), 1, kTimelineMouseTestControl);
	InterpSetting record;
	fLayers[0]->fTranslation.GetKeyInterp(20, record);
	EXPECT_FLOAT_EQ(record.val1, 8.0f);
	EXPECT_FLOAT_EQ(record.val2, -1.0f);
	EXPECT_EQ(fDoc->UndoPosition(), undo + 1);
	EXPECT_EQ(KeyFrames(), (std::vector<int32_t> {0, 10, 20}));
	EXPECT_FALSE(fPanel->cycleDrag);
}

TEST_F(TimelineMouseTest, DraggingInsideAStepSwitchBarMovesItPastTheNextBar)
{
	auto owned = std::make_unique<SwitchLayer>();
	SwitchLayer* layer = owned.get();
	for (const char* name : {"a", "b", "c"}) {
		auto child = std::make_unique<MeshLayer>();
		child->SetName(name);
		layer->AddLayer(std::move(child), false);
	}
	layer->SetInterpMode(false);
	AnimString& values = *layer->SwitchValues();
	values.SetValue(0, "a");
	values.SetValue(10, "b");
	values.SetValue(20, "c");
	values.SetValue(40, "a");
	(void)fDoc->AddLayer(std::move(owned));
	fDoc->SetCurrentLayer(layer);
	Open({});
	const std::vector<int32_t> rows = RowsWithID(layer, 10113);
	ASSERT_FALSE(rows.empty());
	ASSERT_TRUE(fPanel->IsDiscreteRow(rows.front()));
	// Inside the bar of "b" (10 to 19): the bar moves past "c", both lengths kept.
	Drag(At(rows.front(), 15), At(rows.front(), 30));
	std::vector<int32_t> frames;
	std::vector<std::string> texts;
	for (int32_t k = 0; k < values.CountKeys(); k++) {
		frames.push_back(values.GetKeyWhen(k));
		texts.emplace_back(values.GetValue(values.GetKeyWhen(k)));
	}
	EXPECT_EQ(frames, (std::vector<int32_t> {0, 10, 30, 40}));
	EXPECT_EQ(texts, (std::vector<std::string> {"a", "c", "b", "a"}));
}

TEST_F(TimelineMouseTest, OnionFramesAreToggledDraggedMergedAndSorted)
{
	Open({10});
	fDoc->fOnionsEnabled = true;
	fDoc->fOnionFrames.fill(KovoDoc::kEmptyOnionFrame);
	const VD_Rect strip = fPanel->RulerAndOnionRect();
	const int32_t y = (fPanel->RulerRect().bottom + 1 + strip.bottom) / 2;
	const auto at = [&](int32_t frame) { return VD_Point(fPanel->FrameX(frame), y); };
	const auto frames = [&]() {
		std::vector<int32_t> used;
		for (int32_t f : fDoc->fOnionFrames) {
			if (f > KovoDoc::kEmptyOnionLimit)
				used.push_back(f);
		}
		return used;
	};
	for (int32_t f : {12, 5}) {
		Down(at(f));
		Up(at(f));
	}
	EXPECT_EQ(frames(), (std::vector<int32_t> {5, 12}));
	// A click on an onion frame removes it; a drag moves it.
	Down(at(12));
	Up(at(12));
	EXPECT_EQ(frames(), (std::vector<int32_t> {5}));
	Drag(at(5), at(8));
	EXPECT_EQ(frames(), (std::vector<int32_t> {8}));
	// Dropped on another onion frame, the two merge.
	Down(at(3));
	Up(at(3));
	Drag(at(3), at(8));
	EXPECT_EQ(frames(), (std::vector<int32_t> {8}));
	EXPECT_TRUE(std::is_sorted(fDoc->fOnionFrames.begin(), fDoc->fOnionFrames.end()));
}

TEST_F(TimelineMouseTest, ARightDragInTheRulerShiftsTheLayerTimingInOneUndoStep)
{
	Open({10});
	const int32_t undo = fDoc->UndoPosition();
	Drag(Ruler(20), Ruler(14), 2);
	EXPECT_EQ(fLayers[0]->TimingOffset(), 6);
	EXPECT_EQ(fDoc->UndoPosition(), undo + 1);
	EXPECT_FALSE(fPanel->layerOffsetDrag);
}

TEST_F(TimelineMouseTest, APressInTheMuteZoneMutesAndUnmutesTheRowInBothViews)
{
	Open({10, 20});
	for (const int32_t mode : {TimelineWnd::kChannelsMode, TimelineWnd::kMotionGraphMode}) {
		fPanel->SetViewMode(mode);
		fPanel->RebuildRows(true);
		const int32_t row = RowsWithID(fLayers[0], kTimelineMouseTestTranslation).front();
		const VD_Point mute = NamePoint(row, true);
		ASSERT_EQ(fPanel->RowAtPoint(mute), row) << mode;
		Down(mute);
		Up(mute);
		EXPECT_TRUE(fLayers[0]->fTranslation.IsMuted()) << mode;
		EXPECT_EQ(fPanel->Row(row)->muteState, 1) << mode;
		// The press only mutes: no key gets selected and the graph keeps its rows.
		EXPECT_FALSE(fLayers[0]->fTranslation.IsKeySelected(10)) << mode;
		EXPECT_TRUE(fPanel->Row(row)->showInGraph) << mode;
		Down(mute);
		Up(mute);
		EXPECT_FALSE(fLayers[0]->fTranslation.IsMuted()) << mode;
		EXPECT_EQ(fPanel->Row(row)->muteState, 0) << mode;
	}
}

// A row muted in the name column holds its channel at the frame-0 value while the ruler
// scrubs, a layer's and the camera's alike, though a new document's export setting renders
// muted channels; un-muted, the channels play again.
TEST_F(TimelineMouseTest, AMutedRowHoldsWhileTheRulerScrubs)
{
	ASSERT_TRUE(fDoc->ExportEntry().settings.renderMutedChannels);
	const VD_Vector3 rest = fDoc->fCameraTrack.GetValue(0);
	const VD_Vector3 panned(rest.x + 1.0f, rest.y, rest.z);
	fDoc->fCameraTrack.SetValue(20, panned);
	Open({20});
	const int32_t camera = RowsWithID(fLayers[0], kTimelineMouseTestCameraTrack).front();
	ASSERT_TRUE(fPanel->IsRowShown(camera));
	for (const int32_t row : {fRow, camera}) {
		const VD_Point mute = NamePoint(row, true);
		Down(mute);
		Up(mute);
	}
	ASSERT_TRUE(fLayers[0]->fTranslation.IsMuted());
	ASSERT_TRUE(fDoc->fCameraTrack.IsMuted());

	Down(Ruler(20));
	EXPECT_EQ(fDoc->CurrentFrame(), 20);
	EXPECT_FLOAT_EQ(fLayers[0]->fTranslation.CurValue().x, 0.0f);
	EXPECT_FLOAT_EQ(fDoc->fCameraTrack.CurValue().x, rest.x);
	Move(Ruler(10));
	Up(Ruler(10));
	EXPECT_EQ(fDoc->CurrentFrame(), 10);
	EXPECT_FLOAT_EQ(fLayers[0]->fTranslation.CurValue().x, 0.0f);
	EXPECT_FLOAT_EQ(fDoc->fCameraTrack.CurValue().x, rest.x);

	for (const int32_t row : {fRow, camera}) {
		const VD_Point mute = NamePoint(row, true);
		Down(mute);
		Up(mute);
	}
	Down(Ruler(20));
	Up(Ruler(20));
	EXPECT_FLOAT_EQ(fLayers[0]->fTranslation.CurValue().x, 20.0f);
	EXPECT_FLOAT_EQ(fDoc->fCameraTrack.CurValue().x, panned.x);
}

TEST_F(TimelineMouseTest, ClickingAGraphRowNameShowsItAndADoubleClickMakesItTheSoloRow)
{
	Open({10, 20});
	fPanel->SetViewMode(TimelineWnd::kMotionGraphMode);
	fPanel->RebuildRows(true);
	DrawAll();
	const int32_t row = RowsWithID(fLayers[0], kTimelineMouseTestTranslation).front();
	ASSERT_TRUE(fPanel->Row(row)->showInGraph);
	const VD_Point name = NamePoint(row, false);
	Down(name, 1, 0, true);
	Up(name);
	EXPECT_EQ(fPanel->SoloGraphRow(), row);
	EXPECT_TRUE(fPanel->Row(row)->showInGraph);
	EXPECT_EQ(fRecording->Count(7010), 1);
	// A single click hides the solo row's curve and ends its solo; the layer remembers.
	Down(name);
	Up(name);
	EXPECT_FALSE(fPanel->Row(row)->showInGraph);
	EXPECT_EQ(fPanel->SoloGraphRow(), -1);
	ASSERT_TRUE(fLayers[0]->Metadata().HasKey("g_10000"));
	EXPECT_FALSE(fLayers[0]->Metadata().GetBool("g_10000"));
	fPanel->RebuildRows(true);
	EXPECT_FALSE(fPanel->Row(row)->showInGraph);
}

TEST_F(TimelineMouseTest, HoveringNamesAndTextKeysShowsTheirToolTips)
{
	fDoc->fTimelineMarkers.SetValue(8, "start of the walk");
	Open({10});
	const int32_t markers = RowsWithID(fLayers[0], kTimelineMouseTestDocumentMarkers).front();
	Move(NamePoint(fRow, false));
	ASSERT_NE(fPanel->HoverTip(), nullptr);
	EXPECT_STREQ(TipText(), fPanel->Row(fRow)->info.name.Buffer());
	Move(NamePoint(fRow, true));
	EXPECT_STREQ(TipText(), "Mute Channel");
	fPanel->SetRowMuted(fRow, true);
	Move(VD_Point(NamePoint(fRow, true).x + 1, NamePoint(fRow, true).y));
	EXPECT_STREQ(TipText(), "Un-Mute Channel");
	// A marker key shows its text; a key of a number row shows none.
	Move(At(markers, 8));
	EXPECT_STREQ(TipText(), "start of the walk");
	// Two layers in the timeline: the name tells whose row it is.
	fLayers[0]->SetShownOnTimeline(true);
	fLayers[1]->SetShownOnTimeline(true);
	fPanel->RebuildRows(true);
	ASSERT_TRUE(fPanel->IsMultiLayer());
	const std::vector<int32_t> rows = RowsWithID(fLayers[0], kTimelineMouseTestTranslation);
	ASSERT_FALSE(rows.empty());
	const int32_t row = rows.front();
	Move(NamePoint(row, false));
	EXPECT_EQ(
	    std::string(TipText()), std::string(fPanel->Row(row)->info.name.Buffer()) + "    (a)");
	// No tip while a button is held.
	Down(At(row, 10));
	Move(NamePoint(row, true));
	EXPECT_EQ(
	    std::string(TipText()), std::string(fPanel->Row(row)->info.name.Buffer()) + "    (a)");
	Up(NamePoint(row, true));
}

TEST_F(TimelineMouseTest, TheNameTipOfAReferencingLayerSaysWhetherTheChannelFollows)
{
	KovoLayerRef reference;
	reference.fSameDoc = true;
	reference.fLayerUUID = fLayers[1]->UUID();
	fLayers[0]->SetLayerRefInfo(reference);
	ASSERT_TRUE(fLayers[0]->IsReferencedLayer());
	Open({10});
	const std::string name = fPanel->Row(fRow)->info.name.Buffer();
	fLayers[0]->fTranslation.SetLayerChannelFlag(true);
	Move(NamePoint(fRow, false));
	EXPECT_EQ(std::string(TipText()), name + " (referenced)");
	fLayers[0]->fTranslation.SetLayerChannelFlag(false);
	Move(VD_Point(NamePoint(fRow, false).x + 1, NamePoint(fRow, false).y));
	EXPECT_EQ(std::string(TipText()), name + " (not referenced)");
}

TEST_F(TimelineMouseTest, APressIsIgnoredWhileAnotherViewHoldsTheMouse)
{
	Open({10});
	// The frame scroll bar takes the pointer with a real press and keeps it until the release.
	const VD_Rect bar = fPanel->FrameScrollBar()->Frame();
	const VD_Point onBar((bar.left + bar.right) / 2, (bar.top + bar.bottom) / 2);
	Press(onBar);
	ASSERT_EQ(fLayer->MouseView(), fPanel->FrameScrollBar());
	// The bar may have paged the frames: the ruler point is taken where the frames are now.
	const int32_t frame = fPanel->FirstVisibleFrame() + 5;
	Down(Ruler(frame));
	EXPECT_FALSE(fPanel->scrubbing);
	EXPECT_FALSE(fPanel->IsMouseDown());
	EXPECT_NE(fDoc->CurrentFrame(), frame);
	Release(onBar);
	const int32_t later = fPanel->FirstVisibleFrame() + 5;
	Down(Ruler(later));
	EXPECT_TRUE(fPanel->scrubbing);
	Up(Ruler(later));
	EXPECT_EQ(fDoc->CurrentFrame(), later);
}

TEST_F(TimelineMouseTest, MovingAKeyOfADimensionRowRebuildsTheVectorsOwnKeys)
{
	AnimVec3& translation = fLayers[0]->fTranslation;
	translation.SetValue(10, VD_Vector3(1.0f, 2.0f, 3.0f));
	translation.SetValue(20, VD_Vector3(4.0f, 5.0f, 6.0f));
	translation.SplitDimensions(true);
	Open({});
	const std::vector<int32_t> rows = RowsWithID(fLayers[0], kTimelineMouseTestTranslation);
	ASSERT_EQ(rows.size(), 3u);
	ASSERT_TRUE(fPanel->Row(rows[0])->isDimensionRow);
	const int32_t undo = fDoc->UndoPosition();
	Drag(At(rows[0], 10), At(rows[0], 15));
	EXPECT_EQ(fDoc->UndoPosition(), undo + 1);
	ASSERT_TRUE(translation.DimensionChannel(0)->HasKey(15));
	EXPECT_FALSE(translation.DimensionChannel(0)->HasKey(10));
	// The vector's own keys follow: x now keys at 15, y and z still at 10.
	EXPECT_TRUE(translation.HasKey(15));
	EXPECT_TRUE(translation.HasKey(10));
	EXPECT_FLOAT_EQ(translation.DimensionChannel(0)->GetValue(15), 1.0f);
}

TEST_F(TimelineMouseTest, ARightDragInTheSequencerPansWithoutMovingALayer)
{
	Open({10});
	fPanel->SetViewMode(TimelineWnd::kSequencerMode);
	fPanel->RebuildRows(true);
	DrawAll();
	fPanel->FrameScrollBar()->SetValue(10, true, true);
	fPanel->HandleMessage(std::make_unique<VD_Message>(TimelineWnd::kFrameScrolled).get());
	const VD_Rect area = fPanel->ChannelAreaRect();
	const VD_Point from(
	    fPanel->FrameX(20), area.top + fPanel->LayoutMetrics().secondsBandHeight + 8);
	const int32_t offset = fLayers[0]->TimingOffset();
	Down(from, 2);
	EXPECT_TRUE(fPanel->panning);
	EXPECT_FALSE(fPanel->sequencerDrag);
	Move(VD_Point(from.x - 32, from.y));
	Up(VD_Point(from.x - 32, from.y), 2);
	EXPECT_EQ(fPanel->FrameScrollBar()->GetValue(), 10 + 32 / fPanel->FrameWidth());
	EXPECT_EQ(fLayers[0]->TimingOffset(), offset);
	EXPECT_FALSE(fPanel->panning);
}
