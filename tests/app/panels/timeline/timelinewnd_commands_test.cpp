// The Timeline panel's commands: key navigation, select all, the toolbar's show switch, the
// frame-width zoom limits, the default interpolation and interval menus, and a bone-group
// update during a drag held back to the release.
#include "panels/timeline/timelinewnd.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib_kovo/channels/interpsetting.h"
#include "panels/timeline/markerdlog.h"
#include "panels/timeline/timelinewnd_fixture.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace {

constexpr int32_t kTimelineCommandsTestTranslation = 10000;
constexpr int32_t kTimelineCommandsTestCameraZoom = 10132;

class TimelineCommandsTestApp : public VD_App {
public:
	TimelineCommandsTestApp()
	    : VD_App("Kovo Timeline Commands Test")
	{
	}
};

class TimelineCommandsTestWnd : public TimelineWnd {
public:
	explicit TimelineCommandsTestWnd(KovoDoc* document)
	    : TimelineWnd(nullptr, document)
	{
	}
	void HandleMessage(VD_Message* message) override
	{
		codes.push_back(message->fWhat);
		TimelineWnd::HandleMessage(message);
	}
	std::vector<int32_t> codes;
};

class TimelineCommandsTest : public TimelineWndFixture {
protected:
	void SetUp() override
	{
		TimelineWndFixture::SetUp();
		fApp = std::make_unique<TimelineCommandsTestApp>();
		fDefaultInterp = InterpSetting::DefaultInterp();
		fDefaultInterval = InterpSetting::DefaultKeyInterval();
	}
	void TearDown() override
	{
		InterpSetting::SetDefaultInterp(fDefaultInterp);
		InterpSetting::SetDefaultKeyInterval(fDefaultInterval);
		TimelineWndFixture::TearDown();
		fApp.reset();
	}
	void Open(std::initializer_list<int32_t> frames)
	{
		for (int32_t frame : frames)
			fLayers[0]->fTranslation.SetValue(frame, VD_Vector3(float(frame), 0.0f, 0.0f));
		fRecording = Add(new TimelineCommandsTestWnd(fDoc.get()), 0, 0);
		fPanel = fRecording;
		fPanel->SetSize(kWidth - 1, kHeight - 1);
		fPanel->RebuildRows(true);
		Pump();
		DrawAll();
		fRow = RowsWithID(fLayers[0], kTimelineCommandsTestTranslation).front();
	}
	void Send(int32_t code, bool boneGroups = false)
	{
		VD_Message message(code);
		if (boneGroups)
			message.Set("kBoneGroupChangedNotification", true);
		fPanel->HandleMessage(&message);
	}

	std::unique_ptr<TimelineCommandsTestApp> fApp;
	TimelineCommandsTestWnd* fRecording = nullptr;
	int32_t fRow = -1;
	int32_t fDefaultInterp = 1;
	int32_t fDefaultInterval = 1;
};

} // namespace

TEST_F(TimelineCommandsTest, KeyNavigationGoesToTheNearestQualifyingKey)
{
	fDoc->fTimelineMarkers.SetValue(12, "marker");
	Open({10, 20, 30});
	fPanel->SetRowKeySelected(fRow, 30, true, true);
	fDoc->Refresh(15, true, false);
	const struct {
		int32_t code;
		int32_t from;
		int32_t to;
	} cases[] = {
	    {1107, 15, 20}, // next key
	    {1100, 15, 12}, // previous key: the marker row counts too
	    {1110, 15, 30}, // next selected key
	    {1109, 15, 15}, // no selected key before: nothing
	    {1112, 0, 12}, // next marker from before the first one
	    {1111, 15, 12}, // previous marker
	    {1107, 30, 30}, // no key after: nothing
	};
	for (const auto& c : cases) {
		fDoc->Refresh(c.from, true, false);
		fRecording->codes.clear();
		fRoot->codes.clear();
		Send(c.code);
		EXPECT_EQ(fDoc->CurrentFrame(), c.to) << c.code << " from " << c.from;
		const bool moved = c.to != c.from;
		EXPECT_EQ(fRoot->Count(1004), moved ? 1 : 0) << c.code;
		EXPECT_EQ(fRoot->Count(1000), moved ? 1 : 0) << c.code;
	}
}

TEST_F(TimelineCommandsTest, SelectAllSelectsEveryKeyButTheCameraRows)
{
	fDoc->fCameraZoom.SetValue(10, 2.0f);
	Open({10, 20});
	const int32_t camera = RowsWithID(fLayers[0], kTimelineCommandsTestCameraZoom).front();
	Send(3365);
	EXPECT_TRUE(fLayers[0]->fTranslation.IsKeySelected(10));
	EXPECT_TRUE(fLayers[0]->fTranslation.IsKeySelected(20));
	EXPECT_LT(fPanel->LastSelectedKeyFrame(camera), 0);
	EXPECT_FALSE(fDoc->fCameraZoom.IsKeySelected(10));
	EXPECT_TRUE(KovoModelState::Instance().timelineKeysSelected);
}

TEST_F(TimelineCommandsTest, TheKeyMenuCommandsAreSingleUndoSteps)
{
	Open({10, 20});
	fPanel->SetRowKeySelected(fRow, 10, true, true);
	const struct {
		int32_t code;
		bool (*check)(const InterpSetting&);
	} cases[] = {
	    {7040, [](const InterpSetting& r) { return r.interpMode == INTERP_BEZIER; }},
	    {7082, [](const InterpSetting& r) { return r.interval == 3; }},
	    {7029, [](const InterpSetting& r) { return r.stagger; }},
	    {7050, [](const InterpSetting& r) { return (r.tags & 0x0F) == 5; }},
	};
	for (const auto& c : cases) {
		const int32_t undo = fDoc->UndoPosition();
		Send(c.code);
		InterpSetting record;
		fLayers[0]->fTranslation.GetKeyInterp(10, record);
		EXPECT_TRUE(c.check(record)) << c.code;
		EXPECT_EQ(fDoc->UndoPosition(), undo + 1) << c.code;
	}
	// Stagger again turns it off.
	Send(7029);
	EXPECT_FALSE(fPanel->AnySelectedKeyStaggered());
	// Without a selected key Stagger does nothing.
	fPanel->DeselectAllKeys();
	const int32_t undo = fDoc->UndoPosition();
	Send(7029);
	EXPECT_EQ(fDoc->UndoPosition(), undo);
}

TEST_F(TimelineCommandsTest, TheDefaultMenusSetTheModeAndIntervalOfNewKeys)
{
	Open({10});
	const int32_t expected[]
	    = {INTERP_SMOOTH, INTERP_LINEAR, INTERP_EASE, INTERP_EASE_IN, INTERP_EASE_OUT,
	        INTERP_BEZIER, INTERP_STEP, INTERP_NOISY, INTERP_BOUNCE, INTERP_ELASTIC, -1};
	for (int32_t i = 0; i < 11; i++) {
		Send(7060 + i);
		EXPECT_EQ(InterpSetting::DefaultInterp(), expected[i]) << 7060 + i;
	}
	Send(7074);
	EXPECT_EQ(InterpSetting::DefaultKeyInterval(), 4);
}

TEST_F(TimelineCommandsTest, ShowOptionsTwiceRestoresTheToolbarAndWritesThePreferenceEachTime)
{
	Open({10});
	const int32_t height = fPanel->LayoutMetrics().toolbarHeight;
	ASSERT_GT(height, 0);
	const int32_t rulerTop = fPanel->RulerRect().top;
	Send(3645);
	EXPECT_EQ(fPanel->LayoutMetrics().toolbarHeight, 0);
	EXPECT_STREQ(fApp->GetPrefs().GetString("CondenseTimelineToolbar").Buffer(), "TRUE");
	EXPECT_LT(fPanel->RulerRect().top, rulerTop);
	Send(3645);
	EXPECT_EQ(fPanel->LayoutMetrics().toolbarHeight, height);
	EXPECT_STREQ(fApp->GetPrefs().GetString("CondenseTimelineToolbar").Buffer(), "FALSE");
	EXPECT_EQ(fPanel->RulerRect().top, rulerTop);
}

TEST_F(TimelineCommandsTest, FrameZoomStaysWithinOneAndSixteenPixels)
{
	Open({10});
	for (int32_t i = 0; i < 6; i++)
		Send(TimelineWnd::kZoomInFrames);
	EXPECT_EQ(fPanel->FrameWidth(), 16);
	for (int32_t i = 0; i < 8; i++)
		Send(TimelineWnd::kZoomOutFrames);
	EXPECT_EQ(fPanel->FrameWidth(), 1);
}

TEST_F(TimelineCommandsTest, ABoneGroupUpdateDuringADragWaitsForTheRelease)
{
	Open({10, 20});
	const VD_Point key(fPanel->FrameX(10), fPanel->RowCentreY(fRow));
	VD_Message event(0);
	fPanel->MouseDown(key, 1, 0, &event);
	ASSERT_TRUE(fPanel->IsMouseDown());
	EXPECT_TRUE(fPanel->Dragging());
	fRecording->codes.clear();
	Send(TimelineWnd::kPanelsUpdate, true);
	EXPECT_TRUE(fPanel->pendingPanelUpdate);
	fPanel->MouseUp(key, 1, 0, &event);
	EXPECT_FALSE(fPanel->pendingPanelUpdate);
	EXPECT_EQ(
	    std::count(fRecording->codes.begin(), fRecording->codes.end(), TimelineWnd::kPanelsUpdate),
	    2);
}

TEST_F(TimelineCommandsTest, UnknownCodesClimbToTheWindow)
{
	Open({10});
	for (int32_t code : {4242, 1004, 1103, 1000}) {
		fRoot->codes.clear();
		Send(code);
		EXPECT_EQ(fRoot->Count(code), 1) << code;
	}
}

TEST_F(TimelineCommandsTest, AMarkerDialogRequestEditsTheMarkerItNamesThroughTheDialog)
{
	Open({10});
	int32_t answer = VD_Dialog::MSG_CANCEL;
	bool scopeOffered = true;
	TimelineWnd::SetMarkerDialogRunner([&](MarkerDlog& dialog) {
		dialog.UpdateValues(false);
		scopeOffered = dialog.DocumentWideBox() != nullptr;
		dialog.TextField()->SetValue("Intro\nscene", false, false);
		dialog.UpdateValues(true);
		return answer;
	});
	fRoot->codes.clear();
	VD_Message request(7015);
	request.Set("frame", "10");
	request.Set("global_marker", true);
	fPanel->HandleMessage(&request);
	EXPECT_EQ(fRoot->Count(7015), 0);
	EXPECT_FALSE(scopeOffered);
	// Cancel keeps the document as it was.
	EXPECT_FALSE(fDoc->fTimelineMarkers.HasKey(10));

	answer = VD_Dialog::MSG_OK;
	fPanel->HandleMessage(&request);
	ASSERT_TRUE(fDoc->fTimelineMarkers.HasKey(10));
	EXPECT_STREQ(fDoc->fTimelineMarkers.GetValue(10), "Intro\nscene");
	InterpSetting record;
	fDoc->fTimelineMarkers.GetKeyInterp(10, record);
	EXPECT_EQ(record.tags & 0x0F, 3);

	// Without a scope the dialog offers it; a layer marker goes to the current layer.
	KovoLayer* layer = fDoc->CurrentLayer();
	ASSERT_NE(layer, nullptr);
	TimelineWnd::SetMarkerDialogRunner([&](MarkerDlog& dialog) {
		dialog.UpdateValues(false);
		scopeOffered = dialog.DocumentWideBox() != nullptr;
		if (dialog.DocumentWideBox() != nullptr)
			dialog.DocumentWideBox()->SetValue(false, false, false);
		dialog.TextField()->SetValue("walk", false, false);
		dialog.UpdateValues(true);
		return VD_Dialog::MSG_OK;
	});
	VD_Message unscoped(7015);
	unscoped.Set("frame", "4");
	fPanel->HandleMessage(&unscoped);
	EXPECT_TRUE(scopeOffered);
	EXPECT_STREQ(layer->fTimelineMarkers.GetValue(4), "walk");
	EXPECT_FALSE(fDoc->fTimelineMarkers.HasKey(4));
	TimelineWnd::SetMarkerDialogRunner({});
}
