// What the main layer hands to the Timeline panel, with a stand-in palette that answers with
// canned keys and keeps what it was told: commands passed on, Cut, Copy and Paste of its keys,
// the deep frame range, Return To Mainline, the keys and the menu states it decides.
#include "mainwindow/mainpanel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_bonegroup.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_curve.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/image/imagelayer.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/image/trackingpoint.h"
#include "lib_kovo/vector/meshlayer.h"
#include "mainlayer/editcommands.h"
#include "mainlayer/jsonclipboard.h"
#include "mainlayer/kovoview.h"
#include "mainlayer/mainlayer.h"
#include "mainlayer_fixture.h"
#include "scripting/scripthost.h"
#include "vd_base/foundation/vd_thread.h"
#include "vd_guibase/views/vd_dockingview.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/menus/vd_menubar.h"
#include "mainwindow/kovownd.h"
#include "mainwindow/kovownd_command_fixture.h"

namespace {

using namespace editcommand;

// The Timeline panel as the main layer sees it: selected keys, a key clipboard and a range
// set by the test; every message and operation kept in order.
class TimelineStandIn : public VD_DockingView, public MainPanel {
public:
	// Docked by the test.
	TimelineStandIn()
	    : VD_DockingView("Timeline", VD_Rect(0, 0, 599, 199), false, 0, nullptr, "")
	{
	}
	// Made by the window, as its panel.
	explicit TimelineStandIn(KovoWnd& window)
	    : VD_DockingView("Timeline", VD_Rect(40, 50, 639, 249), true, 6, &window, "TimelineWnd")
	{
	}
	const char* ClassName() const override { return "TimelineWnd"; }
	void HandleMessage(VD_Message* message) override
	{
		received.push_back(*message);
		if (onMessage)
			onMessage(*message);
	}
	void FloatingWindowClosed() override
	{
		if (auto* window = dynamic_cast<KovoWnd*>(Owner()))
			window->ForgetWindow(this);
	}

	int32_t CountSelectedKeys() const override { return selectedKeys; }
	void DeselectAllKeys() override
	{
		calls.push_back("deselect");
		selectedKeys = 0;
		// The panel's own deselection ends its key selection.
		KovoModelState::Instance().timelineKeysSelected = false;
	}
	int32_t FirstSelectedKeyFrame() const override { return selectedKeys > 0 ? first : -1; }
	int32_t LastSelectedKeyFrame() const override { return selectedKeys > 0 ? last : -1; }
	bool HasClipboardContent() const override { return clipboard; }
	void UpdateSelectedChannels() override { calls.push_back("channels"); }
	void ScrollToFrame(int32_t frame) override { calls.push_back("scroll " + std::to_string(frame)); }
	void SetCurrentFrame(int32_t frame, bool playing) override
	{
		calls.push_back("frame " + std::to_string(frame) + (playing ? " playing" : ""));
	}
	bool OptionsShown() const override { return options; }
	bool Dragging() const override { return dragging; }
	void AddKeyframeToChannels(int32_t channel) override
	{
		calls.push_back("add " + std::to_string(channel));
	}

	// The codes received, in order.
	std::vector<int32_t> Codes() const
	{
		std::vector<int32_t> codes;
		for (const VD_Message& message : received)
			codes.push_back(message.fWhat);
		return codes;
	}
	// Selects keys at first and last, as a click in the panel does.
	void SelectKeys(int32_t from, int32_t to)
	{
		first = from;
		last = to;
		selectedKeys = from == to ? 1 : 2;
		KovoModelState::Instance().timelineKeysSelected = true;
	}

	std::vector<VD_Message> received;
	std::vector<std::string> calls;
	std::function<void(VD_Message&)> onMessage;
	int32_t selectedKeys = 0;
	int32_t first = -1;
	int32_t last = -1;
	bool clipboard = false;
	bool options = false;
	bool dragging = false;
};

// A vector layer of one closed curve through three points, all selected.
MeshLayer* AddTriangle(KovoDoc& document, const char* name)
{
	auto owned = std::make_unique<MeshLayer>();
	MeshLayer* layer = owned.get();
	layer->SetName(name);
	K_Mesh& mesh = *layer->Mesh();
	auto curve = std::make_unique<K_Curve>(0);
	const VD_Vector2 corners[] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}};
	for (const VD_Vector2& at : corners) {
		auto point = std::make_unique<K_Point>(0);
		point->SetPos(at, 0);
		point->fPos = at;
		point->fParent = -1;
		point->fSelected = true;
		mesh.AddPointObject(std::move(point));
		curve->AppendPoint(mesh.CountPoints() - 1, 0, 0.3f);
	}
	curve->fClosed = true;
	mesh.AddCurve(std::move(curve));
	mesh.RelinkPointsToCurves();
	document.AddLayer(std::move(owned));
	return layer;
}

// The main layer on a document of two vector layers, "Walker" (current) and "Target", with a
// stand-in Timeline docked in it.
class TimelineHandOffTest : public MainLayerFixture {
protected:
	void SetUp() override
	{
		MainLayerFixture::SetUp();
		KovoModelState::Instance().timelineKeysSelected = false;
		fWalkDoc = std::make_unique<KovoDoc>();
		fWalker = AddTriangle(*fWalkDoc, "Walker");
		fTarget = AddTriangle(*fWalkDoc, "Target");
		fWalkDoc->SetCurrentLayer(fWalker);
		fMain->SetDocument(fWalkDoc.get());
		fTimeline = new TimelineStandIn();
		fTimeline->Dock(fMain, VD_View::FOLLOW_LEFT | VD_View::FOLLOW_BOTTOM);
		fTimeline->received.clear();
		fTimeline->calls.clear();
		fWnd->Clear();
	}
	void TearDown() override
	{
		fMain->ClearDocument();
		MainLayerFixture::TearDown();
	}
	int32_t Points() const { return fWalker->Mesh()->CountPoints(); }

	std::unique_ptr<KovoDoc> fWalkDoc;
	MeshLayer* fWalker = nullptr;
	MeshLayer* fTarget = nullptr;
	TimelineStandIn* fTimeline = nullptr;
};

// The codes the main layer passes on to the Timeline panel, and the code the panel receives.
struct HandOff {
	int32_t sent;
	int32_t received;
};
constexpr HandOff kHandOffs[] = {
    {1100, 1100}, {1107, 1107}, {1109, 1109}, {1110, 1110}, {1111, 1111}, {1112, 1112},
    {kSelectAllKeyframes, 3365}, {3369, 7014}, {3645, 3645}, {3646, 7025}, {3647, 7002},
    {-100955, 1006},
};

TEST_F(TimelineHandOffTest, CommandsReachTheTimelinePanelAsItsOwnCodes)
{
	for (const HandOff& row : kHandOffs) {
		SCOPED_TRACE(row.sent);
		fTimeline->received.clear();
		Send(row.sent);
		ASSERT_EQ(fTimeline->Codes(), std::vector<int32_t> {row.received});
		if (row.sent == -100955) {
			EXPECT_TRUE(fTimeline->received[0].GetBool("kBoneGroupChangedNotification"));
		}
		// Nothing goes on to the main window in its place.
		EXPECT_EQ(std::count(fWnd->codes.begin(), fWnd->codes.end(), row.received), 0);
		fWnd->Clear();
	}
}

TEST_F(TimelineHandOffTest, WithoutTheTimelinePanelTheCommandsDoNothing)
{
	// The palette leaves the layer: nobody is there to receive the codes.
	fTimeline->Float();
	fTimeline->received.clear();
	ASSERT_EQ(fMain->TimelinePanel(), nullptr);
	for (const HandOff& row : kHandOffs) {
		SCOPED_TRACE(row.sent);
		Send(row.sent);
		EXPECT_TRUE(fTimeline->received.empty());
	}
	EXPECT_EQ(Points(), 3);
}

TEST_F(TimelineHandOffTest, SelectAllKeyframesStopsOnALockedLayer)
{
	fWalker->SetLocked(true);
	Send(kSelectAllKeyframes);
	EXPECT_TRUE(fTimeline->received.empty());
}

TEST_F(TimelineHandOffTest, TheBoneGroupNoticeReachesThePanelOnceAndNotWhilePlaying)
{
	// The panel's update announces bone groups again: that notice is not delivered.
	fTimeline->onMessage = [this](VD_Message&) { Send(-100955); };
	Send(-100955);
	EXPECT_EQ(fTimeline->Codes(), std::vector<int32_t> {1006});
	fTimeline->onMessage = nullptr;

	fTimeline->received.clear();
	Send(MainLayer::kPlayStop);
	ASSERT_TRUE(fMain->IsPlaying());
	fTimeline->received.clear();
	Send(-100955);
	Send(MainLayer::kStopPlayback);
	const std::vector<int32_t> codes = fTimeline->Codes();
	EXPECT_EQ(std::count(codes.begin(), codes.end(), 1006), 0);
}

// Bringing its controls up to date for a bone layer, the main layer deselects the hidden bones
// and those their group does not show, asking the group aloud: the group's new choice reaches
// the Timeline panel.
TEST_F(TimelineHandOffTest, RefreshingTheControlsDeselectsUnseenBonesAndTellsTheTimelineOfTheGroup)
{
	// Bone groups speak only on the interface thread, which the program's start records.
	(void)RecordMainThread();
	auto owned = std::make_unique<BoneLayer>();
	BoneLayer* bones = owned.get();
	fWalkDoc->AddLayer(std::move(owned));
	K_Skeleton& skeleton = *bones->Skeleton();
	for (int32_t i = 0; i < 3; i++)
		skeleton.AddBone(0);
	skeleton.Bone(2)->fHidden = true;
	K_BoneGroup* group = skeleton.AddGroup();
	group->AddBone(0);
	group->AddBone(1);
	fWalkDoc->SetCurrentLayer(bones);
	Send(MainLayer::kUpdatePanelsAndFocus);
	Pump();

	// The group now shows its second member; every bone is selected.
	group->fActiveBone.SetValue(0, 1.0f);
	skeleton.MarkGroupVisibilityUnknown();
	for (int32_t i = 0; i < 3; i++)
		skeleton.Bone(i)->fSelected = true;
	fTimeline->received.clear();
	Send(MainLayer::kUpdatePanelsAndFocus);
	Pump();
	EXPECT_FALSE(skeleton.Bone(0)->fSelected);
	EXPECT_TRUE(skeleton.Bone(1)->fSelected);
	EXPECT_FALSE(skeleton.Bone(2)->fSelected);
	int32_t notices = 0;
	for (const VD_Message& message : fTimeline->received)
		notices
		    += message.fWhat == 1006 && message.GetBool("kBoneGroupChangedNotification") ? 1 : 0;
	EXPECT_EQ(notices, 1);

	// Nothing changed since: no further notice.
	fTimeline->received.clear();
	Send(MainLayer::kUpdatePanelsAndFocus);
	Pump();
	EXPECT_TRUE(fTimeline->received.empty());
}

TEST_F(TimelineHandOffTest, CutCopyAndPasteTakeTheTimelineKeysWhileTheyAreTheSelection)
{
	fTimeline->SelectKeys(5, 9);
	fTimeline->clipboard = true;
	Send(kCopy);
	EXPECT_EQ(fTimeline->Codes(), std::vector<int32_t> {kCopy});
	EXPECT_TRUE(fMain->LastCopyWasTimeline());
	EXPECT_FALSE(fMain->MeshClipboard().HasContent());

	// Paste and Paste Relative follow the copy to the Timeline; no point is pasted.
	Send(kPaste);
	Send(kPasteRelative);
	EXPECT_EQ(fTimeline->Codes(), (std::vector<int32_t> {kCopy, kPaste, kPasteRelative}));
	EXPECT_EQ(Points(), 3);

	// Cut hands the keys over too, and no selected point is deleted.
	fTimeline->received.clear();
	Send(kCut);
	EXPECT_EQ(fTimeline->Codes(), std::vector<int32_t> {kCut});
	EXPECT_EQ(Points(), 3);

	// Select All selects points: the flag goes, the panel follows the selection, and Copy and
	// Paste take points again.
	fTimeline->received.clear();
	Send(kSelectAll);
	EXPECT_FALSE(KovoModelState::Instance().timelineKeysSelected);
	EXPECT_EQ(fTimeline->calls, std::vector<std::string> {"channels"});
	Send(kCopy);
	EXPECT_TRUE(fMain->MeshClipboard().HasContent());
	EXPECT_FALSE(fMain->LastCopyWasTimeline());
	Send(kPaste);
	EXPECT_EQ(Points(), 6);
	EXPECT_TRUE(fTimeline->received.empty());
}

TEST_F(TimelineHandOffTest, TheFlagWithoutSelectedKeysOrAnEmptyKeyClipboardLeavesThePoints)
{
	// The flag alone: the panel counts no key, so Copy takes the points.
	KovoModelState::Instance().timelineKeysSelected = true;
	Send(kCopy);
	EXPECT_TRUE(fTimeline->received.empty());
	EXPECT_TRUE(fMain->MeshClipboard().HasContent());

	// Keys copied, but the panel's key clipboard is empty: Paste pastes points.
	fTimeline->SelectKeys(2, 4);
	Send(kCopy);
	ASSERT_TRUE(fMain->LastCopyWasTimeline());
	fTimeline->received.clear();
	Send(kPaste);
	EXPECT_TRUE(fTimeline->received.empty());
	EXPECT_EQ(Points(), 6);
}

TEST_F(TimelineHandOffTest, TheEditStatesFollowTheTimelineKeys)
{
	fWalker->Mesh()->SelectNone();
	EXPECT_FALSE(fMain->IsCopyable());
	EXPECT_FALSE(fMain->IsCuttable());
	fTimeline->SelectKeys(3, 6);
	EXPECT_TRUE(fMain->IsCopyable());
	EXPECT_TRUE(fMain->IsCuttable());
	// Nothing copied from the Timeline yet.
	EXPECT_FALSE(fMain->IsPasteable(true));
	Send(kCopy);
	EXPECT_FALSE(fMain->IsPasteable(true));
	EXPECT_FALSE(fMain->IsPasteable(false));
	fTimeline->clipboard = true;
	EXPECT_TRUE(fMain->IsPasteable(true));
	EXPECT_TRUE(fMain->IsPasteable(false));
	// Drawing tools off away from frame 0 leave the keys cuttable.
	const bool saved = KovoModelState::Instance().disableDrawingToolsNonZero;
	KovoModelState::Instance().disableDrawingToolsNonZero = true;
	fWalkDoc->Refresh(4, false, false);
	EXPECT_TRUE(fMain->IsCuttable());
	KovoModelState::Instance().disableDrawingToolsNonZero = saved;
}

TEST_F(TimelineHandOffTest, ADeepFrameRangeFromTheSelectedKeysFillsFramesFromTheCurrentOne)
{
	for (int32_t frame = 5; frame <= 9; frame++)
		fWalker->fTranslation.SetValue(frame, VD_Vector3(float(frame), 0.5f, 0.0f));
	// No key selected: nothing is remembered and Paste Deep Frame(s) records nothing.
	Send(3380);
	fWalkDoc->SetCurrentLayer(fTarget);
	fWalkDoc->Refresh(20, false, false);
	const int32_t steps = fWalkDoc->UndoPosition();
	Send(kPasteDeepFrames);
	EXPECT_EQ(fWalkDoc->UndoPosition(), steps);

	fWalkDoc->SetCurrentLayer(fWalker);
	fTimeline->SelectKeys(5, 9);
	Send(3380);
	fWalkDoc->SetCurrentLayer(fTarget);
	fWalkDoc->Refresh(20, false, false);
	Send(kPasteDeepFrames);
	EXPECT_EQ(fWalkDoc->UndoPosition(), steps + 1);
	for (int32_t frame = 20; frame <= 24; frame++) {
		SCOPED_TRACE(frame);
		EXPECT_TRUE(fTarget->fTranslation.HasKey(frame));
		EXPECT_FLOAT_EQ(fTarget->fTranslation.GetValue(frame).x, float(frame - 15));
	}
	EXPECT_FALSE(fTarget->fTranslation.HasKey(25));
	EXPECT_FALSE(fTarget->fTranslation.HasKey(19));
}

TEST_F(TimelineHandOffTest, ReturnToMainlineScrollsToTheFrameAndDeselectsTheKeys)
{
	fTimeline->SelectKeys(1, 2);
	fWalkDoc->Refresh(12, false, false);
	fTimeline->calls.clear();
	Send(kReturnToMainline);
	ASSERT_GE(fTimeline->calls.size(), 2u);
	EXPECT_EQ(fTimeline->calls[0], "scroll 12");
	EXPECT_EQ(fTimeline->calls[1], "deselect");
	EXPECT_EQ(fTimeline->selectedKeys, 0);
	EXPECT_EQ(fWalkDoc->CurFrame(), 12);
}

TEST_F(TimelineHandOffTest, FrameChangesAndDocumentRefreshesReachThePanel)
{
	fWalkDoc->Refresh(3, false, false);
	Send(MainLayer::kStepForward);
	EXPECT_EQ(fTimeline->calls, std::vector<std::string> {"frame 4"});

	// A refresh for the document: a full update, then an update.
	fTimeline->received.clear();
	fMain->RefreshForDocument();
	const std::vector<int32_t> codes = fTimeline->Codes();
	ASSERT_GE(codes.size(), 2u);
	EXPECT_EQ(codes[0], 1007);
	EXPECT_EQ(codes[1], 1006);
}

TEST_F(TimelineHandOffTest, PointsTrackedIntoTheFrameAddTheirKeysToTheTrackingRowsOnce)
{
	// A movie layer (by its file's kind) with two points tracked into frame 6, one of them
	// selected, and one tracked only to frame 5.
	auto owned = std::make_unique<ImageLayer>();
	ImageLayer* movie = owned.get();
	movie->SetSourceImage("/nonexistent/clip.mp4");
	ASSERT_TRUE(movie->IsMovieLayer());
	for (const int32_t tracked : {6, 6, 5}) {
		auto point = std::make_unique<TrackingPoint>(0);
		point->BeginTracking(tracked);
		point->fSelected = movie->CountTrackingPoints() == 1;
		movie->AdoptTrackingPoint(std::move(point));
	}
	fWalkDoc->AddLayer(std::move(owned));
	fWalkDoc->SetCurrentLayer(movie);

	fWalkDoc->Refresh(5, false, false);
	Send(MainLayer::kStepForward);
	EXPECT_EQ(fTimeline->calls, (std::vector<std::string> {"frame 6", "add 10121", "add 10122"}));
	fTimeline->calls.clear();
	Send(MainLayer::kStepForward);
	EXPECT_EQ(fTimeline->calls, std::vector<std::string> {"frame 7"});
}

TEST_F(TimelineHandOffTest, ADragInTheTimelineDrawsTheViewsAsWhileDragging)
{
	KovoView* view = fMain->CurrentView();
	ASSERT_NE(view, nullptr);
	fMain->RedrawViewports();
	EXPECT_EQ(view->LayerDrawMode(), 0);
	fTimeline->dragging = true;
	fMain->RedrawViewports();
	EXPECT_EQ(view->LayerDrawMode(), 1);
}

TEST_F(TimelineHandOffTest, APanelsLivePreviewDrawsTheViewsAsWhileDragging)
{
	KovoView* view = fMain->CurrentView();
	ASSERT_NE(view, nullptr);
	KovoView::SetFullQualityDrawing(false);
	fMain->RedrawViewports();
	const int32_t during = view->LayerDrawMode();
	KovoView::SetFullQualityDrawing(true);
	fMain->RedrawViewports();
	EXPECT_EQ(during, 1);
	EXPECT_EQ(view->LayerDrawMode(), 0);
}

TEST_F(TimelineHandOffTest, DeleteAndEscapeActOnTheTimelineKeysWhileTheyAreTheSelection)
{
	constexpr int32_t kEscapeKey = -2;
	constexpr int32_t kDeleteKey = -5;
	const bool classic = ClassicPointEditingKeys();
	ClassicPointEditingKeys() = false;
	fMain->SetFocusView(fMain->CurrentView());
	fTimeline->SelectKeys(4, 8);
	fMain->KeyDown(kDeleteKey, 0, 0);
	EXPECT_EQ(fTimeline->Codes(), std::vector<int32_t> {kClear});
	EXPECT_EQ(Points(), 3);

	// Escape deselects the keys and updates the panel; the points stay selected.
	fTimeline->received.clear();
	fMain->KeyDown(kEscapeKey, 0, 0);
	EXPECT_EQ(fTimeline->calls, std::vector<std::string> {"deselect"});
	EXPECT_EQ(fTimeline->Codes(), std::vector<int32_t> {1006});
	EXPECT_TRUE(fWalker->Mesh()->Point(0)->fSelected);

	// With no key selected Escape is Select None for the points.
	fTimeline->received.clear();
	fMain->KeyDown(kEscapeKey, 0, 0);
	EXPECT_FALSE(fWalker->Mesh()->Point(0)->fSelected);
	EXPECT_TRUE(fTimeline->received.empty());
	ClassicPointEditingKeys() = classic;
}

TEST_F(TimelineHandOffTest, MenuStatesFollowThePanelItsKeysAndTheRememberedLayer)
{
	// The item's state in the menu that holds it, brought up to date.
	auto holder = [this](int32_t id) {
		fMain->UpdateMenuStates();
		for (int32_t m = 0; m < fMain->MenuBar()->CountMenus(); m++) {
			if (fMain->MenuAt(m)->ContainsMessage(id))
				return fMain->MenuAt(m);
		}
		ADD_FAILURE() << id << " is in no menu";
		return fMain->MenuAt(0);
	};
	auto enabled = [&](int32_t id) { return holder(id)->IsEnabled(id); };
	auto checked = [&](int32_t id) { return holder(id)->IsChecked(id); };
	EXPECT_FALSE(enabled(3380));
	fTimeline->SelectKeys(5, 5);
	EXPECT_FALSE(enabled(3380));
	fTimeline->SelectKeys(5, 9);
	EXPECT_TRUE(enabled(3380));

	EXPECT_FALSE(enabled(3381));
	Send(3380);
	EXPECT_TRUE(enabled(3381));
	fWalker->SetName("Renamed");
	EXPECT_FALSE(enabled(3381));

	EXPECT_FALSE(checked(3645));
	fTimeline->options = true;
	EXPECT_TRUE(checked(3645));
	EXPECT_TRUE(enabled(3646));
	EXPECT_TRUE(checked(3686));
	EXPECT_FALSE(checked(3689));

	fTimeline->Float();
	EXPECT_FALSE(enabled(3380));
	EXPECT_FALSE(enabled(3646));
	EXPECT_FALSE(checked(3686));
}

// The Timeline panel of the window, floating: the main layer reaches it all the same.
class FloatingTimelineTest : public KovoWndCommandFixture {
protected:
	void SetUp() override
	{
		KovoWndCommandFixture::SetUp();
		mainpanel::SetMaker(mainpanel::kTimeline, [](KovoWnd& window, KovoDoc*) -> VD_DockingView* {
			return new TimelineStandIn(window);
		});
	}
	void TearDown() override
	{
		mainpanel::SetMaker(mainpanel::kTimeline, nullptr);
		KovoWndCommandFixture::TearDown();
	}
};

TEST_F(FloatingTimelineTest, CommandsAndReturnToMainlineReachAFloatingPanel)
{
	Command(3110);
	Prefs().Set("TimelineWnd_Docked", "FALSE");
	Command(3686);
	auto* timeline = dynamic_cast<TimelineStandIn*>(fMain->Panel(mainpanel::kTimeline));
	ASSERT_NE(timeline, nullptr);
	ASSERT_TRUE(timeline->IsFloating());
	MainLayer* main = fMain->GetMainLayer();
	ASSERT_EQ(main->TimelinePanel(), timeline);

	timeline->received.clear();
	VD_Message onions(3647);
	main->HandleMessage(&onions);
	EXPECT_EQ(timeline->Codes(), std::vector<int32_t> {7002});

	timeline->SelectKeys(2, 3);
	timeline->calls.clear();
	VD_Message back(kReturnToMainline);
	main->HandleMessage(&back);
	EXPECT_NE(std::find(timeline->calls.begin(), timeline->calls.end(), "deselect"),
	    timeline->calls.end());
}

} // namespace

namespace {

TEST_F(FloatingTimelineTest, TheWindowHandsTheChannelIdsOfNewKeysToThePanel)
{
	Command(3110);
	Command(3686);
	auto* timeline = dynamic_cast<TimelineStandIn*>(fMain->Panel(mainpanel::kTimeline));
	ASSERT_NE(timeline, nullptr);
	for (int32_t code : {10000, 10053, 10134}) {
		timeline->calls.clear();
		fRecording->codes.clear();
		Command(code);
		EXPECT_EQ(timeline->calls, std::vector<std::string> {"add " + std::to_string(code)});
		EXPECT_EQ(std::count(fRecording->codes.begin(), fRecording->codes.end(), code), 0);
	}
}

} // namespace
