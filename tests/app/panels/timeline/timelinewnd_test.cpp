// The Timeline panel as the main window holds it: its maker and class, the document it shows
// and the play range, the update messages, the keys it turns into commands, the frame it
// follows, the channel display modes kept in the preferences and the condensed toolbar.
#include "panels/timeline/timelinewnd.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib_kovo/channels/animvec3.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "mainwindow/mainpanel.h"
#include "panels/timeline/timelinewnd_fixture.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_platform/window/vdp_windowmessages.h"
#include "vd_widgets/scrolling/vd_scrollbar.h"

namespace {

constexpr int32_t kTimelinePanelTranslation = 10000;
constexpr int32_t kTimelinePanelZRotation = 10002;

class TimelinePanelApp : public VD_App {
public:
	TimelinePanelApp()
	    : VD_App("Kovo Timeline Test")
	{
	}
};

// Records the codes its message handler receives, then handles them.
class TimelinePanelRecordingWnd : public TimelineWnd {
public:
	explicit TimelinePanelRecordingWnd(KovoDoc* document)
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

class TimelinePanelTest : public TimelineWndFixture {
protected:
	void SetUp() override
	{
		TimelineWndFixture::SetUp();
		fApp = std::make_unique<TimelinePanelApp>();
	}
	void TearDown() override
	{
		TimelineWndFixture::TearDown();
		fApp.reset();
	}
	void Send(int32_t code, bool boneGroups = false)
	{
		VD_Message message(code);
		if (boneGroups)
			message.Set("kBoneGroupChangedNotification", true);
		fPanel->HandleMessage(&message);
	}
	std::unique_ptr<TimelinePanelApp> fApp;
};

} // namespace

TEST_F(TimelinePanelTest, ItsMakerMakesTheTimelineTheWindowLooksFor)
{
	mainpanel::Maker saved = mainpanel::MakerOf(mainpanel::kTimeline);
	TimelineWnd::RegisterMaker();
	EXPECT_EQ(mainpanel::MakerOf(mainpanel::kTimeline), &TimelineWnd::Make);
	mainpanel::SetMaker(mainpanel::kTimeline, saved);
	OpenPanel();
	EXPECT_STREQ(fPanel->ClassName(), mainpanel::ClassNameOf(mainpanel::kTimeline));
	EXPECT_TRUE(fPanel->IsKindOf("VD_DockingView"));
	EXPECT_STREQ(fPanel->Name(), "TimelineWnd");
	EXPECT_STREQ(fPanel->GetTitle(), "Timeline");
	EXPECT_NE(dynamic_cast<MainPanel*>(static_cast<VD_DockingView*>(fPanel)), nullptr);
}

TEST_F(TimelinePanelTest, WithoutADocumentItIsDisabledAndTheDocumentDecidesThePlayRange)
{
	KovoModelState& model = KovoModelState::Instance();
	OpenPanel(nullptr);
	EXPECT_FALSE(fPanel->IsEnabled());
	EXPECT_EQ(fPanel->CountRows(), 0);
	// Messages that need a document do nothing.
	Send(TimelineWnd::kPanelsUpdate);
	EXPECT_EQ(fPanel->CountRows(), 0);

	model.playStart = 5;
	model.playEnd = 30;
	fPanel->SetDocument(fDoc.get(), false);
	EXPECT_TRUE(fPanel->IsEnabled());
	EXPECT_GT(fPanel->CountRows(), 0);
	EXPECT_EQ(model.playStart.Get(), 5);
	EXPECT_EQ(model.playEnd.Get(), 30);
	fPanel->SetDocument(fDoc.get(), true);
	EXPECT_EQ(model.playStart.Get(), -1);
	EXPECT_EQ(model.playEnd.Get(), -1);
	model.playStart = 5;
	fPanel->UpdateForDocument(nullptr);
	EXPECT_FALSE(fPanel->IsEnabled());
	EXPECT_EQ(model.playStart.Get(), -1);
	EXPECT_EQ(fPanel->CountRows(), 0);
}

TEST_F(TimelinePanelTest, UpdatesRebuildTheRowsUnlessABoneGroupNoticeComesDuringADrag)
{
	KovoLayer* layer = fLayers[0];
	OpenPanel();
	EXPECT_FALSE(ShownRowWithID(layer, kTimelinePanelTranslation));
	layer->fTranslation.SetValue(10, VD_Vector3(1.0f, 0.0f, 0.0f));

	fPanel->mouseDown = true;
	Send(TimelineWnd::kPanelsUpdate, true);
	EXPECT_TRUE(fPanel->pendingPanelUpdate);
	EXPECT_FALSE(ShownRowWithID(layer, kTimelinePanelTranslation));
	fPanel->mouseDown = false;
	fPanel->pendingPanelUpdate = false;

	fPanel->SetTitle("kept");
	Send(TimelineWnd::kFullUpdate);
	EXPECT_TRUE(ShownRowWithID(layer, kTimelinePanelTranslation));
	EXPECT_STREQ(fPanel->GetTitle(), "kept");

	layer->fRotationZ.SetValue(5, 1.0f);
	Send(TimelineWnd::kPanelsUpdate, true);
	EXPECT_FALSE(fPanel->pendingPanelUpdate);
	EXPECT_TRUE(ShownRowWithID(layer, kTimelinePanelZRotation));
	EXPECT_STREQ(fPanel->GetTitle(), "Timeline");

	// A document restored from a snapshot is answered the same way.
	layer->fRotationZ.DeleteKey(5);
	Send(TimelineWnd::kDocumentRestored);
	EXPECT_FALSE(ShownRowWithID(layer, kTimelinePanelZRotation));
}

TEST_F(TimelinePanelTest, OtherCodesAndTheKeysCommandsClimbToTheWindow)
{
	OpenPanel(nullptr);
	// Without a document the keys send nothing.
	fPanel->KeyDown(vdp::kVkPrior, 1, 0);
	EXPECT_EQ(fRoot->Count(TimelineWnd::kPanUp), 0);

	fPanel->SetDocument(fDoc.get(), false);
	Send(4242);
	EXPECT_EQ(fRoot->Count(4242), 1);
	const struct {
		int32_t key;
		int32_t modifiers;
		int32_t code;
	} cases[] = {{vdp::kVkPrior, 1, TimelineWnd::kPanUp},
	    {vdp::kVkPrior, 0, TimelineWnd::kZoomInValues}, {vdp::kVkNext, 1, TimelineWnd::kPanDown},
	    {vdp::kVkNext, 0, TimelineWnd::kZoomOutValues}, {vdp::kVkEnd, 0, TimelineWnd::kAutoZoom}};
	// The value-axis commands, Auto Zoom among them, are the panel's own (the motion graph's).
	ClosePanel();
	auto* recording = Add(new TimelinePanelRecordingWnd(fDoc.get()), 0, 0);
	fPanel = recording;
	for (const auto& c : cases) {
		recording->codes.clear();
		const int32_t before = fRoot->Count(c.code);
		fPanel->KeyDown(c.key, c.modifiers, 0);
		ASSERT_EQ(recording->codes.size(), 1u) << c.key << " " << c.modifiers;
		EXPECT_EQ(recording->codes[0], c.code) << c.key << " " << c.modifiers;
		EXPECT_EQ(fRoot->Count(c.code), before) << c.key << " " << c.modifiers;
	}
}

TEST_F(TimelinePanelTest, TheFrameShownIsFollowedAndKeptInView)
{
	OpenPanel();
	fPanel->SetCurrentFrame(500, false);
	EXPECT_EQ(fDoc->CurrentFrame(), 500);
	EXPECT_EQ(fPanel->ShownFrame(), 500);
	EXPECT_GE(500, fPanel->FirstVisibleFrame());
	EXPECT_LE(500, fPanel->LastVisibleFrame() - 2);
	const int32_t first = fPanel->FirstVisibleFrame();
	// A frame in view with room to spare scrolls nothing.
	fPanel->ScrollToFrame(first + 3);
	EXPECT_EQ(fPanel->FirstVisibleFrame(), first);
	// Frame -1 is the current frame; a frame before the view becomes its first.
	fPanel->ScrollToFrame(first - 10);
	EXPECT_EQ(fPanel->FirstVisibleFrame(), first - 10);
	fPanel->ScrollToFrame(-1);
	EXPECT_LE(500, fPanel->LastVisibleFrame() - 2);
	// The horizontal scroll bar's message redraws from its value.
	fPanel->FrameScrollBar()->SetValue(0, false, false);
	Send(TimelineWnd::kFrameScrolled);
	EXPECT_EQ(fPanel->FirstVisibleFrame(), 0);
}

TEST_F(TimelinePanelTest, TheDisplayModesAreReadOnceAndWrittenByEveryTimeline)
{
	VD_Message& prefs = fApp->GetPrefs();
	OpenPanel();
	// Read already: a later preference does not change the table.
	prefs.Set("channel_show_3", "0");
	ClosePanel();
	TimelineWnd::SetChannelDisplayMode(kTimelinePanelZRotation, TimelineWnd::kShowOn);
	OpenPanel();
	EXPECT_EQ(TimelineWnd::ChannelDisplayMode(10003), TimelineWnd::kShowAuto);
	ClosePanel();
	EXPECT_EQ(prefs.GetString("channel_show_2"), VD_String("1"));
	EXPECT_EQ(prefs.GetString("channel_show_3"), VD_String("2"));
}

TEST_F(TimelinePanelTest, ACondensedToolbarLeavesNoStripAboveTheRuler)
{
	fApp->GetPrefs().Set("CondenseTimelineToolbar", "TRUE");
	OpenPanel();
	EXPECT_EQ(fPanel->LayoutMetrics().toolbarHeight, 0);
	EXPECT_EQ(fPanel->RulerRect().top, 1);
	EXPECT_EQ(fPanel->ExpanderButtonRect().top, 4);
	EXPECT_EQ(fPanel->RowScrollBar()->Frame().top, 0);
	ClosePanel();
	fApp->GetPrefs().Set("CondenseTimelineToolbar", "FALSE");
	OpenPanel();
	EXPECT_GT(fPanel->LayoutMetrics().toolbarHeight, 0);
	EXPECT_EQ(fPanel->RowScrollBar()->Frame().top, fPanel->LayoutMetrics().toolbarHeight);
}
