// Mouse and pen input of a document view reaching the current tool script, the navigation
// button, and the lock order of a tool call against a render worker running a layer script.
#include "mainlayer/kovoview.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <thread>

#include "application/appprefs.h"
#include "mainlayer/statusbar.h"
#include "vd_widgets/dialogs/vd_dialog.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/layers/layerscripthost.h"
#include "lib_kovo/switch/switchlayer.h"
#include "scripting/layerscripts.h"
#include "toolpath_fixture.h"
#include "vd_lua/lua/vd_scriptlock.h"
#include "vd_widgets/menus/vd_menu.h"

namespace {

// The Preferences dialog closed at once with the answer, as a person closes it.
int32_t sPreferencesAnswer = 0;
int32_t AnswerPreferences(VD_Dialog* dialog)
{
	delete dialog;
	return sPreferencesAnswer;
}

} // namespace

namespace {

using namespace std::chrono_literals;

TEST_F(ToolPathTest, ToolPathE2E)
{
	main->SetCurrentTool(Tool("TP_AddCurve"));
	View()->ResetView(2);
	const VD_Point down(200, 200);
	const VD_Point up(300, 250);
	const VD_Vector2 downWorld = World(down);
	const VD_Vector2 upWorld = World(up);
	const int32_t undoBefore = document->UndoPosition();
	main->codes.clear();

	PressAt(down);
	MoveAt(up);
	ReleaseAt(up);

	const std::vector<std::string> lines = LogLines();
	ASSERT_EQ(lines.size(), 3u);
	const LoggedCall pressed = ParseCall(lines[0]);
	const LoggedCall moved = ParseCall(lines[1]);
	const LoggedCall released = ParseCall(lines[2]);
	EXPECT_EQ(pressed.kind, "down");
	EXPECT_EQ(moved.kind, "moved");
	EXPECT_EQ(released.kind, "up");
	EXPECT_NEAR(pressed.x, downWorld.x, 1e-4);
	EXPECT_NEAR(pressed.y, downWorld.y, 1e-4);
	for (const LoggedCall& call : {moved, released}) {
		EXPECT_NEAR(call.x, upWorld.x, 1e-4);
		EXPECT_NEAR(call.y, upWorld.y, 1e-4);
	}

	K_Mesh& mesh = *layer->Mesh();
	ASSERT_EQ(mesh.CountPoints(), 2);
	EXPECT_EQ(mesh.CountCurves(), 1);
	EXPECT_NEAR(mesh.Point(0)->fPos.x, downWorld.x, 1e-4);
	EXPECT_NEAR(mesh.Point(0)->fPos.y, downWorld.y, 1e-4);
	EXPECT_NEAR(mesh.Point(1)->fPos.x, upWorld.x, 1e-4);
	EXPECT_NEAR(mesh.Point(1)->fPos.y, upWorld.y, 1e-4);
	EXPECT_EQ(document->UndoPosition(), undoBefore + 1);
	EXPECT_TRUE(document->IsModified());
	// The other views redraw, then the panels update.
	auto others = std::find(main->codes.begin(), main->codes.end(), 1002);
	ASSERT_NE(others, main->codes.end());
	EXPECT_NE(std::find(others, main->codes.end(), 1000), main->codes.end());

	// The new curve shows in the view once it redraws.
	View()->Refresh();
	VD_PixelBuffer* image = main->Image().Buffer();
	image->EnsureRowBytes();
	const rgb_color background = KovoModelState::Instance().viewBackColor;
	bool drawn = false;
	const VD_Point middle = View()->ViewToLayer(VD_Point(250, 225));
	for (int32_t dy = -2; dy <= 2 && !drawn; dy++) {
		const uint8_t* p = image->data + ptrdiff_t(middle.y + dy) * image->rowBytes
		    + ptrdiff_t(middle.x) * 4;
		drawn = p[2] != background.r || p[1] != background.g || p[0] != background.b;
	}
	EXPECT_TRUE(drawn);
}

TEST_F(ToolPathTest, AToolThatHidesConstructionCurvesTakesThePathsOutOfTheDrawing)
{
	(void)AddOpenCurve(*layer->Mesh(), {{-0.5f, 0.0f}, {0.5f, 0.0f}});
	View()->ResetView(2);
	VD_Point middle;
	ASSERT_TRUE(View()->Graphics().WorldToScreen(VD_Vector2(0.0f, 0.0f), middle));
	const rgb_color background = KovoModelState::Instance().viewBackColor;
	const auto lineShows = [&] {
		View()->Refresh();
		VD_PixelBuffer* image = main->Image().Buffer();
		image->EnsureRowBytes();
		const VD_Point at = View()->ViewToLayer(middle);
		for (int32_t dy = -1; dy <= 1; dy++) {
			const uint8_t* p
			    = image->data + ptrdiff_t(at.y + dy) * image->rowBytes + ptrdiff_t(at.x) * 4;
			if (p[2] != background.r || p[1] != background.g || p[0] != background.b)
				return true;
		}
		return false;
	};
	EXPECT_TRUE(lineShows());
	KovoView::SetConstructionCurvesHidden(true);
	EXPECT_FALSE(lineShows());
	// Choosing a tool clears the state; the tool's own answer (none: false) follows.
	main->SetCurrentTool(Tool("TP_AddCurve"));
	EXPECT_FALSE(KovoView::ConstructionCurvesHidden());
	EXPECT_TRUE(lineShows());
}

// What a tool's DrawMe draws of the shape it is building: the segments between selected, shown
// points, filled and outlined in the selection colour as its arguments ask.
TEST_F(ToolPathTest, ThePreviewShapeFillsAndOutlinesTheSelectedSegments)
{
	K_Mesh& mesh = *layer->Mesh();
	(void)AddCurveThrough(mesh, {{-0.4f, -0.4f}, {0.4f, -0.4f}, {0.4f, 0.4f}, {-0.4f, 0.4f}}, true);
	// A second square, unselected, stays out of the preview.
	(void)AddCurveThrough(mesh, {{0.5f, 0.5f}, {0.8f, 0.5f}, {0.8f, 0.8f}, {0.5f, 0.8f}}, true);
	for (int32_t i = 0; i < 4; i++)
		mesh.Point(i)->fSelected = true;
	View()->ResetView(2);
	main->SetCurrentTool(Tool("TP_Preview"));
	KovoView::SetConstructionCurvesHidden(true);

	const uint8_t* selection = KovoModelState::Instance().selectionColor;
	const auto selectionAt = [&](VD_Vector2 world) {
		VD_Point screen;
		EXPECT_TRUE(View()->Graphics().WorldToScreen(world, screen));
		VD_PixelBuffer* image = main->Image().Buffer();
		image->EnsureRowBytes();
		const VD_Point at = View()->ViewToLayer(screen);
		const uint8_t* p = image->data + ptrdiff_t(at.y) * image->rowBytes + ptrdiff_t(at.x) * 4;
		return p[2] == selection[0] && p[1] == selection[1] && p[0] == selection[2];
	};
	const VD_Vector2 inside(0.0f, 0.1f), onEdge(0.0f, 0.4f), other(0.65f, 0.65f),
	    otherEdge(0.65f, 0.5f);
	struct Case {
		const char* args;
		bool filled;
		bool outlined;
	};
	for (const Case& c : {Case {"TP_PreviewArgs = nil", true, true},
	         Case {"TP_PreviewArgs = {false, true}", false, true},
	         Case {"TP_PreviewArgs = {true, false}", true, true},
	         Case {"TP_PreviewArgs = {nil, nil}", false, false}}) {
		SCOPED_TRACE(c.args);
		ASSERT_EQ(bed->Run(c.args), "");
		View()->Refresh();
		EXPECT_EQ(selectionAt(inside), c.filled);
		EXPECT_EQ(selectionAt(onEdge), c.outlined);
		EXPECT_FALSE(selectionAt(other));
		EXPECT_FALSE(selectionAt(otherEdge));
	}
	// The curve-end marks are the drawing's own while it lasts.
	for (int32_t i = 0; i < mesh.CountPoints(); i++)
		EXPECT_FALSE(mesh.Point(i)->fCurveEnd);
	KovoView::SetConstructionCurvesHidden(false);
}

// The view calls the tool's DrawMe with its graphics unmasked, whatever mask mode the drawing
// before it left.
TEST_F(ToolPathTest, TheToolDrawsUnmaskedWhateverTheLayersLeft)
{
	ASSERT_EQ(bed->Run("function TP_Preview:DrawMe(si, view)\n"
	                   "  seenMask = view:Graphics():MaskMode()\n"
	                   "end"),
	    "");
	main->SetCurrentTool(Tool("TP_Preview"));
	(void)View()->Graphics().SetMaskMode(VD_Graphics::kMaskAdd | VD_Graphics::kMaskHatchFill);
	View()->Refresh();
	EXPECT_EQ(bed->Global("seenMask"), "1");
}

// Edit > Preferences asks the current tool for its description again, and the status bar shows
// the new one, after OK and after Cancel alike.
TEST_F(ToolPathTest, PreferencesAskTheToolForItsDescriptionAgain)
{
	ASSERT_EQ(bed->Run("TP_Description = 'before'\n"
	                   "function TP_Preview:Description() return TP_Description end"),
	    "");
	main->SetCurrentTool(Tool("TP_Preview"));
	auto* bar = dynamic_cast<StatusBar*>(main->StatusBarView());
	ASSERT_NE(bar, nullptr);
	EXPECT_STREQ(bar->Text().Buffer(), "before");
	for (int32_t answer : {VD_Dialog::MSG_OK, VD_Dialog::MSG_CANCEL}) {
		sPreferencesAnswer = answer;
		const std::string now = answer == VD_Dialog::MSG_OK ? "after OK" : "after Cancel";
		ASSERT_EQ(bed->Run(("TP_Description = '" + now + "'").c_str()), "");
		MainLayer::SetDialogRunner(&AnswerPreferences);
		VD_Message preferences(-1012);
		main->HandleMessage(&preferences);
		MainLayer::SetDialogRunner(nullptr);
		EXPECT_STREQ(Tool("TP_Preview")->description.Buffer(), now.c_str());
		EXPECT_STREQ(bar->Text().Buffer(), now.c_str());
	}
}

TEST_F(ToolPathTest, AToolThatFollowsThePointerGetsMovesWithoutAButton)
{
	main->SetCurrentTool(Tool("TP_Hover"));
	// Choosing it asked the tool: it hides construction curves.
	EXPECT_TRUE(KovoView::ConstructionCurvesHidden());
	ClearLog();
	MoveAt(VD_Point(120, 80));
	MoveAt(VD_Point(140, 90));
	const std::vector<std::string> lines = LogLines();
	ASSERT_EQ(lines.size(), 2u);
	const LoggedCall last = ParseCall(lines[1]);
	EXPECT_EQ(last.kind, "hover");
	EXPECT_NEAR(last.x, World(VD_Point(140, 90)).x, 1e-4);
	EXPECT_NEAR(last.y, World(VD_Point(140, 90)).y, 1e-4);
	// A tool without the wish gets none.
	main->SetCurrentTool(Tool("TP_AddCurve"));
	EXPECT_FALSE(KovoView::ConstructionCurvesHidden());
	ClearLog();
	MoveAt(VD_Point(160, 100));
	EXPECT_TRUE(LogLines().empty());
}

// The view's own mouse calls as the window makes them, with the event messages a pen gives.
struct InputStep {
	enum Kind { kDown, kMove, kUp } kind;
	VD_Point point;
	int32_t button;
	int32_t modifiers;
	float pressure;
};

TEST_F(ToolPathTest, InputVariants)
{
	struct Case {
		const char* name;
		bool lockLayer;
		bool spaceDown;
		std::vector<InputStep> steps;
		// The tool calls logged, as "kind pressure".
		std::vector<std::string> calls;
		int32_t alerts;
		bool pans;
	};
	const VD_Point a(200, 200);
	const VD_Point b(260, 230);
	const std::vector<Case> cases = {
	    {"locked layer", true, false,
	        {{InputStep::kDown, a, 1, 0, 0.0f}, {InputStep::kMove, b, 1, 0, 0.0f},
	            {InputStep::kUp, b, 1, 0, 0.0f}},
	        {}, 1, false},
	    {"right drag pans", false, false,
	        {{InputStep::kDown, a, 2, 0, 0.0f}, {InputStep::kMove, b, 2, 0, 0.0f},
	            {InputStep::kUp, b, 2, 0, 0.0f}},
	        {}, 0, true},
	    {"right drag with Shift and Control pans", false, false,
	        {{InputStep::kDown, a, 2, 3, 0.0f}, {InputStep::kMove, b, 2, 3, 0.0f},
	            {InputStep::kUp, b, 2, 3, 0.0f}},
	        {}, 0, true},
	    {"left drag with the space bar held pans", false, true,
	        {{InputStep::kDown, a, 1, 0, 0.0f}, {InputStep::kMove, b, 1, 0, 0.0f},
	            {InputStep::kUp, b, 1, 0, 0.0f}},
	        {}, 0, true},
	    {"pressure steps by 0.05", false, false,
	        {{InputStep::kDown, a, 1, 0, 0.2f}, {InputStep::kMove, b, 1, 0, 0.9f},
	            {InputStep::kMove, b, 1, 0, 0.9f}, {InputStep::kMove, b, 1, 0, 0.9f},
	            {InputStep::kMove, b, 1, 0, 0.9f}, {InputStep::kUp, b, 1, 0, 0.9f}},
	        {"down 0.20", "moved 0.25", "moved 0.30", "moved 0.35", "moved 0.40", "up 0.90"}, 0,
	        false},
	};
	main->SetCurrentTool(Tool("TP_AddCurve"));
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		layer->SetLocked(c.lockLayer);
		main->SetSpaceDown(c.spaceDown);
		View()->ResetView(2);
		ClearLog();
		bed->host.alerts = 0;
		const VD_Vector2 offsetBefore = View()->ViewOffset();
		const VD_Vector2 expectedShift = World(b) - World(a);
		for (const InputStep& step : c.steps) {
			VD_Message event(0);
			event.Set("pressure", step.pressure);
			if (step.kind == InputStep::kDown)
				View()->MouseDown(step.point, step.button, step.modifiers, &event);
			else if (step.kind == InputStep::kMove)
				View()->MouseMoved(step.point, step.modifiers, &event);
			else
				View()->MouseUp(step.point, step.button, step.modifiers, &event);
		}
		std::vector<std::string> calls;
		for (const std::string& line : LogLines()) {
			const LoggedCall call = ParseCall(line);
			char text[64];
			std::snprintf(text, sizeof(text), "%s %.2f", call.kind.c_str(), call.pressure);
			calls.emplace_back(text);
		}
		EXPECT_EQ(calls, c.calls);
		EXPECT_EQ(bed->host.alerts, c.alerts);
		const VD_Vector2 offset = View()->ViewOffset();
		if (c.pans) {
			EXPECT_NEAR(offset.x - offsetBefore.x, expectedShift.x, 1e-4);
			EXPECT_NEAR(offset.y - offsetBefore.y, expectedShift.y, 1e-4);
		} else {
			EXPECT_FLOAT_EQ(offset.x, offsetBefore.x);
			EXPECT_FLOAT_EQ(offset.y, offsetBefore.y);
		}
		EXPECT_FALSE(View()->ToolDragging());
		EXPECT_FALSE(View()->NavigationDragging());
	}
	layer->SetLocked(false);
	main->SetSpaceDown(false);
	// Only the pressure case's release reached the tool: the locked release added nothing.
	EXPECT_EQ(layer->Mesh()->CountCurves(), 1);
}

TEST_F(ToolPathTest, AToolDragThatChangesTheFrameEndsWithTheFrameMessage)
{
	main->SetCurrentTool(Tool("TP_AddCurve"));
	const int32_t frame = document->CurFrame();
	main->codes.clear();
	View()->MouseDown(VD_Point(100, 100), 1, 1, nullptr);
	View()->MouseUp(VD_Point(100, 100), 1, 1, nullptr);
	EXPECT_EQ(document->CurFrame(), frame + 1);
	EXPECT_TRUE(main->Saw(1004));
	// The current layer stayed: the main window hears no 1005.
	EXPECT_EQ(std::find(bed->host.window.codes.begin(), bed->host.window.codes.end(), 1005),
	    bed->host.window.codes.end());
}

// A switch layer with three filled children side by side at the pointer, the second shown.
TEST_F(ToolPathTest, ControlAltOverASwitchChildListsItsChildrenLastToFirst)
{
	auto owned = std::make_unique<SwitchLayer>();
	SwitchLayer* switchLayer = owned.get();
	switchLayer->SetName("Mouths");
	(void)document->AddLayer(std::move(owned));
	const char* names[3] = {"AI", "E", "O"};
	for (const char* name : names) {
		auto child = std::make_unique<MeshLayer>();
		child->SetName(name);
		AddRectShape(*child->Mesh(), -0.5f, -0.5f, 0.5f, 0.5f, rgb_color {200, 30, 30, 255});
		switchLayer->AddLayer(std::move(child), true);
	}
	switchLayer->SetSwitchValue(document->CurFrame(), "E");
	View()->ResetView(2);
	const VD_Point centre(View()->Width() / 2, View()->Height() / 2);

	// Not over the switch layer (its shown child does not reach the corner): no menu.
	View()->MouseDown(VD_Point(2, 2), 2, 6, nullptr);
	View()->MouseUp(VD_Point(2, 2), 2, 6, nullptr);
	EXPECT_EQ(View()->SwitchMenu(), nullptr);

	View()->MouseDown(centre, 2, 6, nullptr);
	View()->MouseUp(centre, 2, 6, nullptr);
	ASSERT_EQ(View()->SwitchMenuLayer(), switchLayer);
	VD_Menu* menu = View()->SwitchMenu();
	ASSERT_NE(menu, nullptr);
	ASSERT_EQ(menu->CountItems(), 3);
	for (int32_t i = 0; i < 3; i++) {
		const int32_t child = 2 - i;
		const std::string name = switchLayer->Layer(child)->Name();
		EXPECT_EQ(menu->ItemLabelAt(i).Buffer(), name);
		EXPECT_EQ(menu->ItemMessage(i), KovoView::kFirstSwitchChildMessage + child);
		EXPECT_EQ(menu->IsItemCheckedAt(i), name == "E") << i;
	}
	menu->Close();

	// Choosing a child keys the switch at the current frame as one undo step.
	const int32_t undoBefore = document->UndoPosition();
	VD_Message choice(KovoView::kFirstSwitchChildMessage + 2);
	View()->HandleMessage(&choice);
	EXPECT_STREQ(switchLayer->ActiveChildAt(document->CurFrame())->Name(), "O");
	EXPECT_EQ(document->UndoPosition(), undoBefore + 1);
	EXPECT_TRUE(document->IsModified());
	EXPECT_TRUE(main->Saw(1006));
	// The pop-up's layer is not kept past the choice: a second choice does nothing.
	View()->HandleMessage(&choice);
	EXPECT_EQ(document->UndoPosition(), undoBefore + 1);
}

TEST_F(ToolPathTest, AltClickSelectsTheLayerUnderThePointerOrItsParent)
{
	auto groupOwned = std::make_unique<GroupLayer>();
	GroupLayer* group = groupOwned.get();
	group->SetName("Group");
	(void)document->AddLayer(std::move(groupOwned));
	auto childOwned = std::make_unique<MeshLayer>();
	MeshLayer* child = childOwned.get();
	child->SetName("Child");
	AddRectShape(*child->Mesh(), -0.3f, -0.3f, 0.3f, 0.3f, rgb_color {20, 120, 20, 255});
	group->AddLayer(std::move(childOwned), true);
	View()->ResetView(2);
	const VD_Point centre(View()->Width() / 2, View()->Height() / 2);

	// Empty canvas: nothing changes.
	View()->MouseDown(VD_Point(3, 3), 2, 4, nullptr);
	View()->MouseUp(VD_Point(3, 3), 2, 4, nullptr);
	EXPECT_EQ(document->CurrentLayer(), layer);
	EXPECT_FALSE(View()->NavigationDragging());

	View()->MouseDown(centre, 2, 4, nullptr);
	View()->MouseUp(centre, 2, 4, nullptr);
	EXPECT_EQ(document->CurrentLayer(), child);
	EXPECT_TRUE(main->Saw(1006));
	// The layer changed between press and release: the main window hears it.
	EXPECT_NE(std::find(bed->host.window.codes.begin(), bed->host.window.codes.end(), 1005),
	    bed->host.window.codes.end());

	View()->MouseDown(centre, 2, 5, nullptr);
	View()->MouseUp(centre, 2, 5, nullptr);
	EXPECT_EQ(document->CurrentLayer(), group);
}

// A render worker runs a layer script that holds the script lock for a while; meanwhile the
// interface thread presses and releases with a tool. Both finish: the tool call waits for the
// script lock and takes no layer or window lock the worker could be waiting on.
// A group's layer script runs whenever the view draws the group, as every other kind's does,
// not only when the frame changes.
TEST_F(ToolPathTest, AGroupsLayerScriptRunsEachTimeTheViewDrawsIt)
{
	SetLayerScriptHost(&bed->manager->LayerScripts());
	struct HostGoes {
		~HostGoes() { SetLayerScriptHost(nullptr); }
	} hostGoes;
	TempFolder folder;
	const std::string path = folder.Write("count.lua",
	    "count = 0\nfunction LayerScript(si) count = count + 1; print('group ' .. count) end\n");
	auto owned = std::make_unique<GroupLayer>();
	GroupLayer* group = owned.get();
	group->SetName("Group");
	auto child = std::make_unique<MeshLayer>();
	(void)AddOpenCurve(*child->Mesh(), {{-0.5f, 0.0f}, {0.5f, 0.0f}});
	(void)group->AddLayer(std::move(child), true);
	(void)document->AddLayer(std::move(owned));
	group->SetLayerScript(path.c_str());
	View()->Refresh();
	Pump();

	const size_t before = bed->console.Texts().size();
	View()->Refresh();
	const size_t once = bed->console.Texts().size();
	View()->Refresh();
	const size_t twice = bed->console.Texts().size();
	EXPECT_GT(once, before);
	EXPECT_GT(twice, once);
	EXPECT_EQ(document->CurFrame(), 0);
}

TEST_F(ToolPathTest, AToolCallAndALayerScriptOnAWorkerBothFinish)
{
	main->SetCurrentTool(Tool("TP_AddCurve"));
	ASSERT_EQ(bed->Run("function TP_SlowLayerScript(si)"
	                   "  local n = 0 for i = 1, 2000000 do n = n + i end"
	                   "  TP_LayerScriptRuns = (TP_LayerScriptRuns or 0) + 1 end"),
	    "");
	std::atomic<bool> started {false};
	auto worker = std::async(std::launch::async, [&] {
		for (int32_t i = 0; i < 3; i++) {
			started = true;
			bed->manager->LayerScripts().CallLayerScript(*layer, *document, "TP_SlowLayerScript");
		}
	});
	while (!started)
		std::this_thread::yield();
	PressAt(VD_Point(100, 100));
	MoveAt(VD_Point(150, 120));
	ReleaseAt(VD_Point(150, 120));
	ASSERT_EQ(worker.wait_for(20s), std::future_status::ready);
	EXPECT_EQ(bed->Global("TP_LayerScriptRuns"), "3");
	EXPECT_EQ(LogLines().size(), 3u);
	EXPECT_EQ(layer->Mesh()->CountPoints(), 2);
}

} // namespace

namespace {

// Two fingers of a touch device, as the poller reports them: fractions of the view.
std::unique_ptr<VD_Message> TwoFingers(KovoView& view, VD_Point a, VD_Point b, bool change,
    bool doubleTouch = false)
{
	auto message = std::make_unique<VD_Message>(KovoView::kInputDeviceMessage);
	message->Set("DeviceType", "Wacom Multitouch");
	message->Set("FingerCount", 2);
	message->Set("FingersTouching", 2);
	message->Set("FingerChange", change);
	message->Set("DoubleTouch", doubleTouch);
	const VD_Point fingers[2] = {a, b};
	for (int32_t k = 0; k < 2; k++) {
		message->Set(VD_String("X_%d", k).Buffer(), float(fingers[k].x) / float(view.Width()));
		message->Set(VD_String("Y_%d", k).Buffer(), float(fingers[k].y) / float(view.Height()));
		message->Set(VD_String("TouchState_%d", k).Buffer(), 1);
		message->Set(VD_String("FingerID_%d", k).Buffer(), k);
	}
	return message;
}

TEST_F(ToolPathTest, TwoFingersTurnTheViewOnlyPastThirtyDegreesAndSnapUpright)
{
	const bool savedNavigationOnly = AppPrefs().multitouchForNavigationOnly;
	KovoView& view = *View();
	view.ResetView(2);
	const VD_Point centre(view.Width() / 2, view.Height() / 2);
	constexpr float kDegree = 0.017453292f;
	const auto fingersAt = [&](float degrees, bool change) {
		const float a = degrees * kDegree;
		const int32_t dx = static_cast<int32_t>(std::lround(100.0f * std::cos(a)));
		const int32_t dy = static_cast<int32_t>(std::lround(100.0f * std::sin(a)));
		// y grows downward: a turn counter-clockwise on screen raises the second finger.
		std::unique_ptr<VD_Message> message = TwoFingers(view, VD_Point(centre.x - dx, centre.y + dy),
		    VD_Point(centre.x + dx, centre.y - dy), change);
		view.HandleMessage(message.get());
	};
	fingersAt(0.0f, true);
	fingersAt(20.0f, false);
	EXPECT_FLOAT_EQ(view.ViewRotation(), 0.0f);
	fingersAt(31.0f, false);
	EXPECT_NEAR(std::fabs(view.ViewRotation()), 31.0f * kDegree, 1.5f * kDegree);
	// Once turning, the rotation follows the fingers and snaps upright within 10 degrees.
	fingersAt(15.0f, false);
	EXPECT_NEAR(std::fabs(view.ViewRotation()), 15.0f * kDegree, 1.5f * kDegree);
	fingersAt(6.0f, false);
	EXPECT_FLOAT_EQ(view.ViewRotation(), 0.0f);
	ASSERT_NE(view.InputState(), nullptr);
	EXPECT_EQ(view.InputState()->GetString("MultitouchCenterPoint"),
	    VD_String("%d %d", centre.x, centre.y));

	// A double touch of two fingers fits the document frame.
	view.SetViewRotation(0.7f);
	view.SetViewZoom(3.0f);
	std::unique_ptr<VD_Message> twice = TwoFingers(view, centre, VD_Point(centre.x + 50, centre.y), true, true);
	view.HandleMessage(twice.get());
	EXPECT_FLOAT_EQ(view.ViewRotation(), 0.0f);
	EXPECT_TRUE(view.FramedOnDocument());
	// Other devices are not read.
	std::unique_ptr<VD_Message> other = TwoFingers(view, centre, centre, true);
	other->Set("DeviceType", "Mouse");
	view.SetViewRotation(0.4f);
	view.HandleMessage(other.get());
	EXPECT_FLOAT_EQ(view.ViewRotation(), 0.4f);
	AppPrefs().multitouchForNavigationOnly = savedNavigationOnly;
}

} // namespace
