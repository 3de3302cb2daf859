// The Timeline panel docked in the main window on a display of the test's own under openbox,
// while a person edits with a tool through real X events: the keys a drag makes show at once, the
// row of a channel that had none appearing with its key, without playback or a rewind.
#include <chrono>
#include <functional>
#include <string>

#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/vector/meshlayer.h"
#include "mainlayer/kovoview.h"
#include "mainwindow/mainpanel.h"
#include "panels/timeline/timelinechanneldata.h"
#include "panels/timeline/timelinewnd.h"
#include "scripting/scriptmanager.h"
#include "scripting/toolscript.h"
#include "mainwindow/mainwindow_display_fixture.h"

namespace {

constexpr int32_t kTimelineCommand = 3686;
constexpr int32_t kDockTimelineCommand = 3672;
constexpr int32_t kPointMotionChannel = 10030;

// The shipped tools, whose requests reach the test's main window as the program's reach its own.
class MainWindowToolsHost : public ShippedToolsHost {
public:
	VD_Handler* MainWindow() override { return window; }

	VD_Handler* window = nullptr;
};

class TimelineOnDisplay : public MainWindowOnDisplay {
protected:
	DisplaySession::Kind SessionKind() const override { return DisplaySession::Kind::kOpenbox; }

	void SetUp() override
	{
		MainWindowOnDisplay::SetUp();
		if (IsSkipped() || HasFatalFailure())
			return;
		mainpanel::SetMaker(mainpanel::kTimeline, &TimelineWnd::Make);
		fHost.window = fMain;
		SetScriptHost(&fHost);
		fHostSet = true;
		fApp->Scripts().LoadScripts();
		if (fMain->CurrentDocument() == nullptr)
			fMain->NewDocument();
		if (fMain->Panel(mainpanel::kTimeline) == nullptr)
			ChooseMenuCommand(kTimelineCommand);
		auto* timeline = dynamic_cast<TimelineWnd*>(fMain->Panel(mainpanel::kTimeline));
		ASSERT_NE(timeline, nullptr);
		if (!timeline->IsDocked())
			ChooseMenuCommand(kDockTimelineCommand);
	}
	void TearDown() override
	{
		if (fApp != nullptr && fMain->GetMainLayer() != nullptr)
			fMain->GetMainLayer()->SetCurrentTool(nullptr);
		if (fHostSet)
			SetScriptHost(nullptr);
		fHostSet = false;
		mainpanel::SetMaker(mainpanel::kTimeline, nullptr);
		MainWindowOnDisplay::TearDown();
	}

	TimelineWnd* Timeline() const
	{
		return dynamic_cast<TimelineWnd*>(fMain->Panel(mainpanel::kTimeline));
	}
	// Whether the Timeline shows a row of the layer's channel with a key at the frame.
	bool ShowsKey(const KovoLayer* layer, int32_t channel, int32_t frame) const
	{
		TimelineWnd* timeline = Timeline();
		for (int32_t r = 0; timeline != nullptr && r < timeline->CountRows(); r++) {
			const TimelineChannelData* row = timeline->Row(r);
			if (row != nullptr && row->layer == layer && row->info.channelID == channel
			    && row->mergedKeys.HasKey(frame))
				return true;
		}
		return false;
	}
	// The middle of the current document view on the screen.
	VD_Point ViewMiddle() const
	{
		KovoView* view = fMain->GetMainLayer()->CurrentView();
		const VD_Rect frame = view->ViewToWindow(view->LocalBounds());
		const VD_Point middle = fMain->ToPixels(
		    VD_Point((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2));
		return VD_Point(fMain->GetHWND()->X() + middle.x, fMain->GetHWND()->Y() + middle.y);
	}
	// A drag with the left button, in steps, as a hand moves the pointer.
	void Drag(VD_Point from, VD_Point to)
	{
		MovePointer(from.x, from.y);
		fSession.Settle();
		XTestFakeButtonEvent(fX, 1, True, CurrentTime);
		XSync(fX, False);
		fSession.Settle();
		for (int32_t step = 1; step <= 8; step++) {
			MovePointer(from.x + (to.x - from.x) * step / 8, from.y + (to.y - from.y) * step / 8);
			fSession.Settle();
		}
		XTestFakeButtonEvent(fX, 1, False, CurrentTime);
		XSync(fX, False);
	}

	MainWindowToolsHost fHost;
	bool fHostSet = false;
};

TEST_F(TimelineOnDisplay, APointDragWithTransformPointsShowsItsNewKeyAtOnce)
{
	KovoDoc* document = fMain->CurrentDocument();
	ASSERT_NE(document, nullptr);
	auto* vector = dynamic_cast<MeshLayer*>(document->CurrentLayer());
	ASSERT_NE(vector, nullptr) << "a new document's layer is a vector layer";
	// A curve about the middle of the view, all its points selected: a press anywhere in the
	// view drags them.
	K_Mesh& mesh = *vector->Mesh();
	mesh.AddLonePoint(VD_Vector2(-0.2f, 0.0f), 0);
	mesh.AppendPoint(VD_Vector2(0.0f, 0.2f), 0);
	mesh.AppendPoint(VD_Vector2(0.2f, 0.0f), 0);
	mesh.SelectAll();
	ToolScript* tool = fApp->Scripts().FindToolScript("VD_TransformPoints");
	ASSERT_NE(tool, nullptr);
	MainLayer* main = fMain->GetMainLayer();
	main->SetCurrentTool(tool);
	document->Refresh(24, true, false);
	main->SendMessage(MainLayer::kCurrentFrameChanged);
	fMain->SendMessage(1006);
	fSession.Settle();
	ASSERT_EQ(document->CurFrame(), 24);
	ASSERT_FALSE(ShowsKey(vector, kPointMotionChannel, 24));

	const VD_Point middle = ViewMiddle();
	Drag(middle, VD_Point(middle.x + 40, middle.y + 30));
	ASSERT_TRUE(fSession.PumpUntil([&] { return !main->CurrentView()->ToolDragging(); }))
	    << "the drag did not end";
	ASSERT_TRUE(mesh.Point(0)->fAnimPos.HasKey(24)) << "the drag made no key";
	// Shown within a moment, however slowly a loaded machine draws.
	const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
	bool shown = false;
	while (!shown && std::chrono::steady_clock::now() < end) {
		fSession.Settle();
		shown = ShowsKey(vector, kPointMotionChannel, 24);
	}
	EXPECT_TRUE(shown) << "the Timeline shows no row with the new key";
}

} // namespace
