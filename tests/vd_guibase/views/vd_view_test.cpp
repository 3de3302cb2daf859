#include "vd_guibase/views/vd_view.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/foundation/vd_arraylist.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_thread.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_guibase/views/vd_layer.h"
#include "vd_guibase/views/vd_tooltipbase.h"
#include "vd_platform/pump/vdp_messagepump.h"
#include "vd_platform/window/vdp_nativewindow.h"
#include "vd_platform/window/vdp_windowsystem.h"
#include "vd_platform/window/vdp_windowsystemfake.h"

namespace {

using ViewLog = std::vector<std::string>;

std::string Entry(const char* what, const char* name, VD_Point point)
{
	return std::string(what) + " " + name + " " + std::to_string(point.x) + ","
	    + std::to_string(point.y);
}

// A view that writes every event it gets into a shared log; unhandled ones climb on through the
// base operations when passOn is set.
class Probe : public VD_View {
public:
	Probe(ViewLog* log, const char* name, VD_Rect rect, int32_t follow = FOLLOW_LEFT | FOLLOW_TOP)
	    : VD_View(follow)
	    , fLog(log)
	    , fName(name)
	{
		frame = rect;
	}

	Probe(const Probe& other) = default;

	std::unique_ptr<VD_View> Clone() const override { return std::make_unique<Probe>(*this); }

	void MouseDown(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override
	{
		_Add("down", point, std::to_string(button));
		if (passOn)
			VD_View::MouseDown(point, button, modifiers, event);
	}
	void MouseMoved(VD_Point point, int32_t modifiers, VD_Message* event) override
	{
		_Add("move", point);
		if (passOn)
			VD_View::MouseMoved(point, modifiers, event);
	}
	void MouseUp(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override
	{
		_Add("up", point, std::to_string(button));
		if (passOn)
			VD_View::MouseUp(point, button, modifiers, event);
	}
	void MouseWheel(float distance, VD_Point point, int32_t, VD_Message*) override
	{
		_Add("wheel", point, std::to_string(int(distance)));
	}
	void Magnify(float amount, VD_Point point, int32_t, VD_Message*) override
	{
		_Add("magnify", point, std::to_string(int(amount)));
	}
	void Gesture(VD_Point point, int32_t, VD_Message*) override { _Add("gesture", point); }
	void Rotate(float degrees, VD_Point point, int32_t, VD_Message*) override
	{
		_Add("rotate", point, std::to_string(int(degrees)));
	}
	void KeyDown(int32_t key, int32_t modifiers, int32_t) override
	{
		_Add("key", VD_Point(key, modifiers));
	}
	void DropFiles(const VD_ArrayList& paths, VD_Point point, int32_t modifiers) override
	{
		_Add("drop", point);
		VD_View::DropFiles(paths, point, modifiers);
	}
	bool AcceptsFocus() override { return acceptsFocus; }
	void FocusChanged(bool focus) override { _Add(focus ? "focus+" : "focus-", VD_Point()); }
	void EnabledChanged(bool on) override { _Add(on ? "enabled" : "disabled", VD_Point()); }
	bool IgnoresPenButton(VD_Point point) override
	{
		return ignoresPen && VD_View::IgnoresPenButton(point);
	}

	bool passOn = false;
	bool acceptsFocus = false;
	bool ignoresPen = true;

private:
	void _Add(const char* what, VD_Point point, const std::string& extra = "")
	{
		if (fLog != nullptr)
			fLog->push_back(Entry(what, fName.c_str(), point) + (extra.empty() ? "" : " " + extra));
	}

	ViewLog* fLog;
	std::string fName;
};

// Stands in for the widget set's tool tip: records what the views ask of it.
class FakeToolTip : public VD_ToolTipBase {
public:
	FakeToolTip() { sLive++; }
	FakeToolTip(const FakeToolTip& other)
	    : VD_ToolTipBase()
	    , delay(other.delay)
	    , duration(other.duration)
	{
		sLive++;
	}
	~FakeToolTip() override { sLive--; }

	void SetShowDelay(float seconds) override { delay = seconds; }
	void SetDisplayTime(float seconds) override { duration = seconds; }
	void Show(VD_Wnd* window, VD_Point where, const char* text, int32_t maxWidth) override
	{
		shownIn = window;
		shownAt = where;
		shownText = text;
		shownWidth = maxWidth;
		shows++;
	}
	void Hide(bool) override { hides++; }
	std::unique_ptr<VD_ToolTipBase> CloneToolTip() const override
	{
		return std::make_unique<FakeToolTip>(*this);
	}

	static std::unique_ptr<VD_ToolTipBase> Make() { return std::make_unique<FakeToolTip>(); }

	static inline int32_t sLive = 0;
	float delay = 0;
	float duration = 0;
	VD_Wnd* shownIn = nullptr;
	VD_Point shownAt;
	std::string shownText;
	int32_t shownWidth = 0;
	int32_t shows = 0;
	int32_t hides = 0;
};

// A layer of a fake-back-end window at (10, 20) of 200 x 150. The window's button flags are set
// and cleared around presses and releases as its window procedure does.
class ViewTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		(void)RecordMainThread();
		auto fake = std::make_unique<vdp::FakeWindowSystem>();
		ASSERT_TRUE(vdp::WindowSystem::Install(std::move(fake)));
		fWindow = new VD_Wnd("Views", VD_Rect(100, 100, 399, 299), false, 0, nullptr);
		fLayer = new VD_Layer(VD_Layer::FOLLOW_LEFT | VD_Layer::FOLLOW_TOP);
		fLayer->SetSize(200, 150);
		fLayer->MoveTo(10, 20);
		fWindow->AddLayer(fLayer, false, false, false);
		CurrentFocusView = nullptr;
		ActiveTextControl = nullptr;
	}

	void TearDown() override
	{
		VD_ToolTipBase::SetFactory(nullptr);
		if (vdp::NativeWindow::IsLive(fWindow->GetHWND()))
			fWindow->Close();
		while (vdp::MessagePump::Shared().PumpOne(false)) { }
		(void)vdp::WindowSystem::Install(nullptr);
		EXPECT_EQ(CurrentFocusView, nullptr);
		CurrentFocusView = nullptr;
	}

	Probe* Add(VD_View* parent, const char* name, VD_Rect rect)
	{
		auto* probe = new Probe(&fLog, name, rect);
		if (parent != nullptr)
			parent->AddChild(probe);
		else
			fLayer->AddView(probe);
		return probe;
	}

	void Press(VD_Point point, int32_t button = 1)
	{
		fLayer->MouseDown(point, button, 0, &fEvent);
		_Flag(button, true);
	}
	void Release(VD_Point point, int32_t button = 1)
	{
		_Flag(button, false);
		fLayer->MouseUp(point, button, 0, &fEvent);
	}
	void Move(VD_Point point)
	{
		fWindow->lastMousePoint = fLayer->LayerToWindow(point);
		fLayer->MouseMoved(point, 0, &fEvent);
	}

	void _Flag(int32_t button, bool down)
	{
		(button == 1          ? fWindow->leftDown
		        : button == 2 ? fWindow->rightDown
		                      : fWindow->middleDown)
		    = down;
	}

	VD_Wnd* fWindow = nullptr;
	VD_Layer* fLayer = nullptr;
	VD_Message fEvent;
	ViewLog fLog;
};

// #pragma mark - Tree and geometry

TEST_F(ViewTest, ConstructedViewHasTheDefaults)
{
	VD_View view(VD_View::FOLLOW_RIGHT);
	EXPECT_EQ(view.Frame().right, 31);
	EXPECT_EQ(view.Width(), 32);
	EXPECT_EQ(view.PreferredSize().x, -1);
	EXPECT_EQ(view.Alignment(), 1);
	EXPECT_EQ(view.FollowFlags(), VD_View::FOLLOW_RIGHT);
	EXPECT_TRUE(view.IsEnabled());
	EXPECT_FALSE(view.IsStretchable());
	EXPECT_EQ(view.MaximumSize().x, 64000);
	EXPECT_EQ(view.FindLayer(), nullptr);
	EXPECT_EQ(view.GetWnd(), nullptr);
	EXPECT_EQ(view.GetPixelScale(), 1);
	EXPECT_EQ(view.GetGraphics(), nullptr);
	EXPECT_FALSE(view.LockWindow(0));
	EXPECT_TRUE(view.IsKindOf("VD_View"));
	EXPECT_TRUE(view.IsKindOf("VD_Handler"));
	EXPECT_TRUE(view.IsKindOf("VD_Object"));
	EXPECT_FALSE(view.IsKindOf("VD_Layer"));
}

TEST_F(ViewTest, NestedViewsConvertThroughEveryAncestor)
{
	Probe* outer = Add(nullptr, "outer", VD_Rect(5, 6, 105, 106));
	Probe* middle = Add(outer, "middle", VD_Rect(10, 20, 60, 70));
	Probe* inner = Add(middle, "inner", VD_Rect(3, 4, 13, 14));
	EXPECT_EQ(inner->FindLayer(), fLayer);
	EXPECT_EQ(inner->GetWnd(), fWindow);
	EXPECT_TRUE(inner->IsDescendantOf(outer));
	EXPECT_FALSE(outer->IsDescendantOf(inner));
	const VD_Rect inLayer = inner->GetLayerFrame();
	EXPECT_EQ(inLayer.left, 18);
	EXPECT_EQ(inLayer.top, 30);
	EXPECT_EQ(inLayer.right, 28);
	const VD_Point inWindow = inner->ViewToWindow(VD_Point(1, 1));
	EXPECT_EQ(inWindow.x, 1 + 18 + 10);
	EXPECT_EQ(inWindow.y, 1 + 30 + 20);
	const VD_Point back = inner->WindowToView(inWindow);
	EXPECT_EQ(back.x, 1);
	EXPECT_EQ(back.y, 1);
}

TEST_F(ViewTest, ClipToVisibleCutsByAncestorsAndLayer)
{
	Probe* outer = Add(nullptr, "outer", VD_Rect(180, 0, 229, 49));
	Probe* inner = Add(outer, "inner", VD_Rect(-10, 10, 9, 29));
	VD_Rect rect = inner->LocalBounds();
	ASSERT_TRUE(inner->ClipToVisible(rect));
	// The left half hangs out of its parent, the parent's right part out of the layer.
	EXPECT_EQ(rect.left, 180);
	EXPECT_EQ(rect.right, 189);
	EXPECT_EQ(rect.top, 10);
	EXPECT_EQ(rect.bottom, 29);
	Probe* hidden = Add(outer, "hidden", VD_Rect(60, 0, 70, 10));
	VD_Rect none = hidden->LocalBounds();
	EXPECT_FALSE(hidden->ClipToVisible(none));
	EXPECT_EQ(hidden->GetPixelBuffer(), nullptr);
	EXPECT_EQ(hidden->GetGraphics(), nullptr);
}

TEST_F(ViewTest, GraphicsTargetsOnlyTheVisiblePartAndKeepsTheViewOrigin)
{
	Probe* outer = Add(nullptr, "outer", VD_Rect(20, 30, 69, 79));
	Probe* inner = Add(outer, "inner", VD_Rect(-10, 5, 9, 24));
	VD_Graphics* graphics = inner->GetGraphics();
	ASSERT_NE(graphics, nullptr);
	EXPECT_EQ(graphics->Width(), 10);
	EXPECT_EQ(graphics->Height(), 20);
	EXPECT_EQ(graphics->ViewMode(), VD_Graphics::VIEW_MODE_PIXEL);
	EXPECT_EQ(graphics->ViewOffset().x, -10.0f);
	EXPECT_EQ(graphics->ViewOffset().y, 0.0f);
	// The target starts at the visible corner of the layer image.
	EXPECT_EQ(graphics->TargetBuffer()->data, fLayer->Image().PixelAddress(20, 35));
	graphics->EndDraw();
}

TEST_F(ViewTest, SetSizeMovesAndStretchesChildrenByTheirFollowFlags)
{
	struct Case {
		int32_t flags;
		VD_Rect expected;
	};
	const Case cases[] = {
	    {VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP, VD_Rect(10, 10, 19, 19)},
	    {15, VD_Rect(10, 10, 29, 39)},
	    {VD_View::FOLLOW_RIGHT | VD_View::FOLLOW_BOTTOM, VD_Rect(20, 30, 29, 39)},
	    {VD_View::FOLLOW_RIGHT | VD_View::FOLLOW_TOP, VD_Rect(20, 10, 29, 19)},
	    {VD_View::FOLLOW_LEFT | VD_View::FOLLOW_BOTTOM, VD_Rect(10, 30, 19, 39)},
	};
	for (const Case& c : cases) {
		VD_View parent(3);
		parent.SetSize(50, 50);
		auto* child = new Probe(nullptr, "child", VD_Rect(10, 10, 19, 19), c.flags);
		parent.AddChild(child);
		parent.SetSize(60, 70);
		EXPECT_EQ(child->Frame().left, c.expected.left) << c.flags;
		EXPECT_EQ(child->Frame().top, c.expected.top) << c.flags;
		EXPECT_EQ(child->Frame().right, c.expected.right) << c.flags;
		EXPECT_EQ(child->Frame().bottom, c.expected.bottom) << c.flags;
		// The same size again moves nobody.
		parent.SetSize(60, 70);
		EXPECT_EQ(child->Frame().left, c.expected.left) << c.flags;
		EXPECT_EQ(child->Frame().right, c.expected.right) << c.flags;
	}
}

TEST_F(ViewTest, PreferredSizeComesFromTheFirstSizeAndResizeToReplacesIt)
{
	VD_View view(3);
	view.SetSize(40, 30);
	EXPECT_EQ(view.PreferredSize().x, 40);
	view.SetSize(50, 60);
	EXPECT_EQ(view.PreferredSize().x, 40);
	view.ResizeTo(70, 80);
	EXPECT_EQ(view.PreferredSize().x, 70);
	EXPECT_EQ(view.PreferredSize().y, 80);
}

TEST_F(ViewTest, BaseLayoutFitsTheOnlyChildAtTheOrigin)
{
	VD_View parent(3);
	auto* child = new Probe(nullptr, "child", VD_Rect(7, 8, 9, 10));
	child->SetPreferredSize(40, 25);
	parent.AddChild(child);
	parent.Layout();
	EXPECT_EQ(child->Frame().left, 0);
	EXPECT_EQ(child->Frame().top, 0);
	EXPECT_EQ(child->Width(), 40);
	EXPECT_EQ(parent.Width(), 40);
	EXPECT_EQ(parent.Height(), 25);

	VD_View leaf(3);
	leaf.SetPreferredSize(12, 13);
	leaf.Layout();
	EXPECT_EQ(leaf.Width(), 12);
	EXPECT_EQ(leaf.Height(), 13);
}

TEST_F(ViewTest, LayerLayoutStacksTheViewUnderTheRootView)
{
	auto* bar = new Probe(nullptr, "bar", VD_Rect(0, 0, 9, 19));
	fLayer->SetRootView(bar);
	EXPECT_EQ(bar->Width(), 200);
	auto* content = new Probe(nullptr, "content", VD_Rect(3, 3, 9, 9));
	content->SetPreferredSize(120, 80);
	fLayer->AddView(content);
	fLayer->Layout();
	EXPECT_EQ(content->Frame().top, 20);
	EXPECT_EQ(content->Width(), 120);
	EXPECT_EQ(fLayer->Bounds().Width(), 120);
	EXPECT_EQ(fLayer->Bounds().Height(), 100);
	EXPECT_EQ(bar->Width(), 120);
	EXPECT_EQ(bar->Height(), 20);
}

TEST_F(ViewTest, LayerResizedMovesTopLevelViewsByFollowFlags)
{
	auto* corner = new Probe(nullptr, "corner", VD_Rect(180, 130, 189, 139),
	    VD_View::FOLLOW_RIGHT | VD_View::FOLLOW_BOTTOM);
	fLayer->AddView(corner);
	fLayer->Resized(VD_Point(200, 150), VD_Point(250, 160));
	EXPECT_EQ(corner->Frame().left, 230);
	EXPECT_EQ(corner->Frame().top, 140);
	EXPECT_EQ(corner->Width(), 10);
}

// Records entering and leaving the window and drawing.
class ViewRecorder : public VD_View {
public:
	ViewRecorder(ViewLog* log, const char* name)
	    : VD_View(3)
	    , fLog(log)
	    , fName(name)
	{
	}
	void AttachedToWindow() override
	{
		fLog->push_back("attached " + fName);
		VD_View::AttachedToWindow();
	}
	void DetachedFromWindow() override
	{
		fLog->push_back("detached " + fName);
		VD_View::DetachedFromWindow();
	}
	void Draw() override
	{
		fLog->push_back("draw " + fName);
		VD_View::Draw();
	}

private:
	ViewLog* fLog;
	std::string fName;
};

TEST_F(ViewTest, WindowEntryExitAndDrawingReachEveryViewOfTheTree)
{
	auto layer = std::make_unique<VD_Layer>(3);
	auto* top = new ViewRecorder(&fLog, "top");
	top->AddChild(new ViewRecorder(&fLog, "child"));
	layer->AddView(top);
	EXPECT_TRUE(fLog.empty());
	fWindow->AddLayer(layer.get(), false, false, false);
	const ViewLog entered = {"draw top", "draw child", "attached top", "attached child"};
	EXPECT_EQ(fLog, entered);

	fLog.clear();
	auto* late = new ViewRecorder(&fLog, "late");
	top->AddChild(late);
	top->RemoveChild(late);
	std::unique_ptr<VD_View> owned(late);
	fWindow->RemoveLayer(layer.get());
	const ViewLog left = {"attached late", "detached late", "detached top", "detached child"};
	EXPECT_EQ(fLog, left);
}

TEST_F(ViewTest, ScreenUpdatesOfAViewAreDeferredByItsLayer)
{
	Probe* view = Add(nullptr, "view", VD_Rect(5, 5, 24, 24));
	const int32_t pending = fWindow->pendingRefreshes;
	fWindow->messageDepth++;
	view->UpdateScreen();
	view->UpdateScreen(VD_Rect(0, 0, 3, 3));
	fWindow->messageDepth--;
	EXPECT_EQ(fWindow->pendingRefreshes, pending + 2);
	VD_View detached(3);
	detached.UpdateScreen();
	detached.UpdateScreenNow();
}

// Keeps the codes of the messages that reach it.
class Catcher : public VD_View {
public:
	Catcher()
	    : VD_View(3)
	{
	}
	void HandleMessage(VD_Message* message) override { codes.push_back(message->fWhat); }
	std::vector<int32_t> codes;
};

TEST_F(ViewTest, UnhandledMessagesClimbToTheParent)
{
	auto* catcher = new Catcher();
	fLayer->AddView(catcher);
	auto* child = new VD_View(3);
	catcher->AddChild(child);
	auto* grandchild = new VD_View(3);
	child->AddChild(grandchild);
	VD_Message message(42);
	grandchild->HandleMessage(&message);
	ASSERT_EQ(catcher->codes.size(), 1u);
	EXPECT_EQ(catcher->codes[0], 42);
	// A view in no tree drops it.
	VD_View alone(3);
	alone.HandleMessage(&message);
}

TEST_F(ViewTest, SetCursorShowsAtOnceOnlyUnderThePointer)
{
	Probe* view = Add(nullptr, "view", VD_Rect(10, 10, 29, 29));
	auto* first = reinterpret_cast<VD_Cursor*>(0x10);
	auto* second = reinterpret_cast<VD_Cursor*>(0x20);
	fWindow->lastMousePoint = fLayer->LayerToWindow(VD_Point(50, 50));
	view->SetCursor(first);
	EXPECT_EQ(view->Cursor(), first);
	EXPECT_EQ(fWindow->cursor, nullptr);
	fWindow->lastMousePoint = fLayer->LayerToWindow(VD_Point(15, 15));
	view->SetCursor(second);
	EXPECT_EQ(fWindow->cursor, second);
	fWindow->cursor = nullptr;
}

// #pragma mark - Mouse

TEST_F(ViewTest, PressOnANestedViewAndReleaseOutsideBothReachIt)
{
	Probe* panel = Add(nullptr, "panel", VD_Rect(10, 10, 109, 109));
	Probe* button = Add(panel, "button", VD_Rect(20, 30, 49, 49));
	Probe* other = Add(panel, "other", VD_Rect(60, 30, 89, 49));
	(void)other;
	Press(VD_Point(35, 45));
	EXPECT_EQ(fLayer->MouseView(), button);
	Move(VD_Point(75, 45));
	Move(VD_Point(150, 140));
	Release(VD_Point(150, 140));
	const ViewLog expected
	    = {"down button 5,5 1", "move button 45,5", "move button 120,100", "up button 120,100 1"};
	EXPECT_EQ(fLog, expected);
	EXPECT_EQ(fLayer->TrackingView(), nullptr);
	EXPECT_EQ(panel->MouseTarget(), nullptr);
	EXPECT_EQ(fLayer->MouseView(), nullptr);
}

// The same gesture from injected system events through the window procedure.
TEST_F(ViewTest, InjectedPressOnANestedViewAndReleaseOutsideBothReachIt)
{
	Probe* panel = Add(nullptr, "panel", VD_Rect(10, 10, 109, 109));
	Add(panel, "button", VD_Rect(20, 30, 49, 49));
	Add(panel, "other", VD_Rect(60, 30, 89, 49));
	auto* fake = static_cast<vdp::FakeWindowSystem*>(vdp::WindowSystem::Current());
	vdp::NativeWindow* native = fWindow->GetHWND();
	// Window point = layer point + (10, 20).
	fake->InjectMouseDown(native, 1, 45, 65, false);
	fake->InjectMouseMove(native, 85, 65);
	fake->InjectMouseUp(native, 1, 250, 190);
	while (vdp::MessagePump::Shared().PumpOne(false)) { }
	const ViewLog expected = {"down button 5,5 1", "move button 45,5", "up button 210,130 1"};
	EXPECT_EQ(fLog, expected);
	EXPECT_EQ(fLayer->TrackingView(), nullptr);
	EXPECT_EQ(panel->MouseTarget(), nullptr);
}

TEST_F(ViewTest, DragKeepsTheCursorOfThePressedView)
{
	Probe* panel = Add(nullptr, "panel", VD_Rect(0, 0, 199, 149));
	Probe* button = Add(panel, "button", VD_Rect(10, 10, 29, 29));
	Probe* other = Add(panel, "other", VD_Rect(50, 10, 69, 29));
	auto* buttonCursor = reinterpret_cast<VD_Cursor*>(0x10);
	auto* otherCursor = reinterpret_cast<VD_Cursor*>(0x20);
	button->cursor = buttonCursor;
	other->cursor = otherCursor;
	Move(VD_Point(15, 15));
	EXPECT_EQ(fWindow->cursor, buttonCursor);
	Press(VD_Point(15, 15));
	Move(VD_Point(55, 15));
	EXPECT_EQ(fWindow->cursor, buttonCursor);
	Release(VD_Point(55, 15));
	Move(VD_Point(56, 15));
	EXPECT_EQ(fWindow->cursor, otherCursor);
	fWindow->cursor = nullptr;
}

TEST_F(ViewTest, SecondButtonGoesToTheSameViewAndTheTargetStaysUntilTheLastRelease)
{
	Probe* panel = Add(nullptr, "panel", VD_Rect(0, 0, 99, 99));
	Probe* a = Add(panel, "a", VD_Rect(0, 0, 9, 9));
	Add(panel, "b", VD_Rect(50, 50, 59, 59));
	Press(VD_Point(5, 5), 1);
	Press(VD_Point(55, 55), 2);
	EXPECT_TRUE(a->IsMouseDragging(1));
	EXPECT_TRUE(a->IsMouseDragging(2));
	EXPECT_FALSE(a->IsMouseDragging(4));
	EXPECT_TRUE(a->IsMouseDragging(0));
	Release(VD_Point(55, 55), 1);
	EXPECT_EQ(panel->MouseTarget(), a);
	EXPECT_TRUE(a->IsMouseDragging(0));
	Release(VD_Point(56, 56), 2);
	EXPECT_EQ(panel->MouseTarget(), nullptr);
	EXPECT_FALSE(a->IsMouseDragging(0));
	const ViewLog expected = {"down a 5,5 1", "down a 55,55 2", "up a 55,55 1", "up a 56,56 2"};
	EXPECT_EQ(fLog, expected);
}

TEST_F(ViewTest, UnhandledEventsClimbToTheTopLevelViewOnly)
{
	Probe* outer = Add(nullptr, "outer", VD_Rect(10, 10, 109, 109));
	Probe* inner = Add(outer, "inner", VD_Rect(5, 5, 54, 54));
	Probe* leaf = Add(inner, "leaf", VD_Rect(5, 5, 24, 24));
	leaf->passOn = inner->passOn = true;
	Press(VD_Point(21, 22));
	Release(VD_Point(21, 22));
	const ViewLog expected = {"down leaf 1,2 1", "down inner 6,7 1", "down outer 11,12 1",
	    "up leaf 1,2 1", "up inner 6,7 1", "up outer 11,12 1"};
	EXPECT_EQ(fLog, expected);
}

TEST_F(ViewTest, ReleaseWithoutATrackingViewIsIgnored)
{
	Add(nullptr, "view", VD_Rect(0, 0, 49, 49));
	Release(VD_Point(5, 5));
	EXPECT_TRUE(fLog.empty());
}

TEST_F(ViewTest, PressOutsideEveryViewChangesNothing)
{
	Probe* field = Add(nullptr, "field", VD_Rect(0, 0, 19, 19));
	field->acceptsFocus = true;
	field->SetFocus(true);
	fLog.clear();
	Press(VD_Point(150, 140));
	Release(VD_Point(150, 140));
	EXPECT_TRUE(fLog.empty());
	EXPECT_EQ(fLayer->FocusView(), field);
	field->SetFocus(false);
}

TEST_F(ViewTest, PressOnEmptyPanelSpaceTakesTheFocusFromTheField)
{
	Probe* panel = Add(nullptr, "panel", VD_Rect(0, 0, 99, 99));
	Probe* field = Add(panel, "field", VD_Rect(0, 0, 49, 19));
	field->acceptsFocus = true;
	Press(VD_Point(10, 10));
	Release(VD_Point(10, 10));
	EXPECT_EQ(fLayer->FocusView(), field);
	EXPECT_EQ(CurrentFocusView, field);
	EXPECT_TRUE(field->HasFocus());
	EXPECT_TRUE(panel->HasFocusWithin());
	fLog.clear();
	Press(VD_Point(70, 70));
	const ViewLog expected = {"focus- field 0,0", "down panel 70,70 1"};
	EXPECT_EQ(fLog, expected);
	EXPECT_EQ(fLayer->FocusView(), nullptr);
	EXPECT_EQ(CurrentFocusView, nullptr);
	EXPECT_FALSE(field->HasFocus());
	Release(VD_Point(70, 70));
}

TEST_F(ViewTest, PressOnADisabledFocusableChildReachesItWithoutFocus)
{
	Probe* panel = Add(nullptr, "panel", VD_Rect(0, 0, 99, 99));
	Probe* field = Add(panel, "field", VD_Rect(0, 0, 49, 19));
	field->acceptsFocus = true;
	field->Enable(false);
	fLog.clear();
	Press(VD_Point(10, 10));
	Release(VD_Point(10, 10));
	const ViewLog expected = {"down field 10,10 1", "up field 10,10 1"};
	EXPECT_EQ(fLog, expected);
	EXPECT_FALSE(field->HasFocus());
	EXPECT_EQ(fLayer->FocusView(), nullptr);
}

TEST_F(ViewTest, OverlappingTopLevelViewsPressGoesToTheFirstMoveToBoth)
{
	Add(nullptr, "first", VD_Rect(0, 0, 49, 49));
	Add(nullptr, "second", VD_Rect(20, 20, 79, 79));
	Move(VD_Point(30, 30));
	Press(VD_Point(30, 30));
	Release(VD_Point(30, 30));
	// The second view taking the hover tells the first one where the pointer is.
	const ViewLog expected = {"move first 30,30", "move first 30,30", "move second 10,10",
	    "down first 30,30 1", "up first 30,30 1"};
	EXPECT_EQ(fLog, expected);
}

TEST_F(ViewTest, LeavingTheHoverViewTellsItWithAPointOutside)
{
	Probe* view = Add(nullptr, "view", VD_Rect(10, 10, 29, 29));
	Move(VD_Point(15, 15));
	EXPECT_EQ(fLayer->HoverView(), view);
	Move(VD_Point(100, 100));
	const ViewLog expected = {"move view 5,5", "move view 90,90"};
	EXPECT_EQ(fLog, expected);
	EXPECT_EQ(fLayer->HoverView(), nullptr);
}

TEST_F(ViewTest, WheelReachesEveryViewUnderThePointerInnermostFirst)
{
	Probe* scroller = Add(nullptr, "scroller", VD_Rect(0, 0, 99, 99));
	Probe* list = Add(scroller, "list", VD_Rect(10, 10, 59, 59));
	Add(list, "row", VD_Rect(0, 0, 49, 9));
	fLayer->MouseWheel(3, VD_Point(20, 30), 0, &fEvent);
	const ViewLog expected = {"wheel list 10,20 3", "wheel scroller 20,30 3"};
	EXPECT_EQ(fLog, expected);
	// During a gesture the wheel goes to the view holding it alone.
	fLog.clear();
	Press(VD_Point(20, 30));
	fLayer->MouseWheel(-1, VD_Point(90, 90), 0, &fEvent);
	Release(VD_Point(20, 30));
	const ViewLog held = {"down list 10,20 1", "wheel list 80,80 -1", "up list 10,20 1"};
	EXPECT_EQ(fLog, held);
}

TEST_F(ViewTest, GesturesRouteLikeTheWheel)
{
	Probe* outer = Add(nullptr, "outer", VD_Rect(0, 0, 99, 99));
	Add(outer, "inner", VD_Rect(10, 10, 59, 59));
	fLayer->Magnify(2, VD_Point(20, 30), 0, &fEvent);
	fLayer->Gesture(VD_Point(20, 30), 0, &fEvent);
	fLayer->Rotate(90, VD_Point(20, 30), 0, &fEvent);
	fLayer->Rotate(45, VD_Point(150, 140), 0, &fEvent);
	const ViewLog expected = {"magnify inner 10,20 2", "magnify outer 20,30 2", "gesture inner 10,20",
	    "gesture outer 20,30", "rotate inner 10,20 90", "rotate outer 20,30 90"};
	EXPECT_EQ(fLog, expected);
}

TEST_F(ViewTest, PenButtonAndDropsGoToTheFirstChildUnderThePoint)
{
	Probe* panel = Add(nullptr, "panel", VD_Rect(0, 0, 99, 99));
	Probe* swatch = Add(panel, "swatch", VD_Rect(10, 10, 29, 29));
	swatch->ignoresPen = false;
	EXPECT_FALSE(fLayer->IgnoresPenButton(VD_Point(15, 15)));
	EXPECT_TRUE(fLayer->IgnoresPenButton(VD_Point(50, 50)));
	EXPECT_TRUE(fLayer->IgnoresPenButton(VD_Point(150, 140)));
	VD_ArrayList paths;
	fLayer->DropFiles(paths, VD_Point(12, 14), 0);
	fLayer->DropFiles(paths, VD_Point(150, 140), 0);
	const ViewLog expected = {"drop panel 12,14", "drop swatch 2,4"};
	EXPECT_EQ(fLog, expected);
}

// #pragma mark - Removal and focus

TEST_F(ViewTest, RemovingAChildTakesItsFocusTargetAndHoverAway)
{
	Probe* panel = Add(nullptr, "panel", VD_Rect(0, 0, 99, 99));
	Probe* box = Add(panel, "box", VD_Rect(0, 0, 49, 49));
	Probe* field = Add(box, "field", VD_Rect(0, 0, 19, 19));
	field->acceptsFocus = true;
	Press(VD_Point(5, 5));
	Release(VD_Point(5, 5));
	Move(VD_Point(5, 5));
	ASSERT_EQ(fLayer->HoverView(), field);
	ASSERT_EQ(CurrentFocusView, field);
	fLog.clear();
	panel->RemoveChild(box);
	std::unique_ptr<VD_View> owned(box);
	EXPECT_EQ(box->Parent(), nullptr);
	EXPECT_EQ(panel->CountChildren(), 0);
	EXPECT_FALSE(field->HasFocus());
	EXPECT_EQ(fLayer->FocusView(), nullptr);
	EXPECT_EQ(CurrentFocusView, nullptr);
	EXPECT_EQ(fLayer->HoverView(), nullptr);
	EXPECT_NE(std::find(fLog.begin(), fLog.end(), "focus- field 0,0"), fLog.end());
}

TEST_F(ViewTest, RemoveViewHandsTheViewBackAndClearsTheLayerState)
{
	Probe* field = Add(nullptr, "field", VD_Rect(0, 0, 19, 19));
	field->acceptsFocus = true;
	Press(VD_Point(5, 5));
	fLayer->RemoveView(field);
	std::unique_ptr<VD_View> owned(field);
	EXPECT_EQ(fLayer->CountViews(), 0);
	EXPECT_EQ(fLayer->TrackingView(), nullptr);
	EXPECT_EQ(fLayer->FocusView(), nullptr);
	EXPECT_EQ(CurrentFocusView, nullptr);
	EXPECT_EQ(field->FindLayer(), nullptr);
	_Flag(1, false);
}

TEST_F(ViewTest, DeletingTheFocusViewClearsTheProcessFocus)
{
	auto* field = new Probe(nullptr, "field", VD_Rect(0, 0, 9, 9));
	field->acceptsFocus = true;
	field->SetFocus(true);
	EXPECT_EQ(CurrentFocusView, nullptr);
	fLayer->AddView(field);
	fLayer->SetFocusView(field);
	EXPECT_EQ(CurrentFocusView, field);
	fLayer->RemoveView(field);
	delete field;
	EXPECT_EQ(CurrentFocusView, nullptr);
}

TEST_F(ViewTest, SetFocusViewRefusesViewsThatCannotTakeIt)
{
	Probe* plain = Add(nullptr, "plain", VD_Rect(0, 0, 9, 9));
	Probe* field = Add(nullptr, "field", VD_Rect(20, 0, 29, 9));
	field->acceptsFocus = true;
	fLayer->SetFocusView(field);
	EXPECT_EQ(fLayer->FocusView(), field);
	fLayer->SetFocusView(plain);
	EXPECT_EQ(fLayer->FocusView(), nullptr);
	EXPECT_EQ(CurrentFocusView, nullptr);
	EXPECT_FALSE(field->HasFocus());
	// A disabled field gets its flag from SetFocus but is not the layer's focus view.
	field->Enable(false);
	field->SetFocus(true);
	EXPECT_TRUE(field->HasFocus());
	EXPECT_EQ(fLayer->FocusView(), nullptr);
	field->SetFocus(false);
}

TEST_F(ViewTest, DisablingAContainerDisablesChildrenFirstAndDropsTheFocus)
{
	Probe* box = Add(nullptr, "box", VD_Rect(0, 0, 99, 99));
	Probe* field = Add(box, "field", VD_Rect(0, 0, 19, 19));
	field->acceptsFocus = true;
	field->SetFocus(true);
	ASSERT_EQ(fLayer->FocusView(), field);
	fLog.clear();
	box->Enable(false);
	const ViewLog expected = {"focus- field 0,0", "disabled field 0,0", "disabled box 0,0"};
	EXPECT_EQ(fLog, expected);
	EXPECT_FALSE(field->IsEnabled());
	EXPECT_EQ(fLayer->FocusView(), nullptr);
	EXPECT_EQ(CurrentFocusView, nullptr);
}

// #pragma mark - Keys and Tab

class TabLayer : public VD_Layer {
public:
	TabLayer()
	    : VD_Layer(3)
	{
	}
	bool TabMovesFocus() const override { return true; }
};

class TabTest : public ViewTest {
protected:
	void SetUp() override
	{
		ViewTest::SetUp();
		fTabs = new TabLayer();
		fTabs->SetSize(200, 150);
		fWindow->AddLayer(fTabs, false, false, false);
		auto make = [this](VD_View* parent, const char* name, int32_t x) {
			auto* probe = new Probe(&fLog, name, VD_Rect(x, 0, x + 9, 9));
			probe->acceptsFocus = true;
			if (parent != nullptr)
				parent->AddChild(probe);
			else
				fTabs->AddView(probe);
			return probe;
		};
		fFirst = make(nullptr, "first", 0);
		fBox = new Probe(&fLog, "box", VD_Rect(20, 0, 99, 49));
		fTabs->AddView(fBox);
		fInner = make(fBox, "inner", 0);
		fDisabled = make(fBox, "disabled", 20);
		fDisabled->Enable(false);
		fLast = make(nullptr, "last", 120);
	}

	void TearDown() override
	{
		fTabs->SetFocusView(nullptr);
		ViewTest::TearDown();
	}

	void Tab(bool backwards) { fTabs->KeyDown(-3, backwards ? 1 : 0, 0); }

	TabLayer* fTabs = nullptr;
	Probe* fFirst = nullptr;
	Probe* fBox = nullptr;
	Probe* fInner = nullptr;
	Probe* fDisabled = nullptr;
	Probe* fLast = nullptr;
};

TEST_F(TabTest, TabWalksTheTreeInListOrderSkippingDisabledViewsAndWraps)
{
	Tab(false);
	EXPECT_EQ(fTabs->FocusView(), fFirst);
	Tab(false);
	EXPECT_EQ(fTabs->FocusView(), fInner);
	EXPECT_FALSE(fFirst->HasFocus());
	Tab(false);
	EXPECT_EQ(fTabs->FocusView(), fLast);
	EXPECT_EQ(CurrentFocusView, fLast);
	Tab(false);
	EXPECT_EQ(fTabs->FocusView(), fFirst);
	EXPECT_FALSE(fLast->HasFocus());
	EXPECT_FALSE(TabFocusCycling);
}

TEST_F(TabTest, ShiftTabWalksBackwardsAndWrapsFromTheFirstToTheLast)
{
	fTabs->SetFocusView(fFirst);
	Tab(true);
	EXPECT_EQ(fTabs->FocusView(), fLast);
	Tab(true);
	EXPECT_EQ(fTabs->FocusView(), fInner);
	Tab(true);
	EXPECT_EQ(fTabs->FocusView(), fFirst);
}

TEST_F(TabTest, TheOnlyFocusableViewLosesAndRegainsTheFocus)
{
	fFirst->acceptsFocus = false;
	fInner->acceptsFocus = false;
	fLast->acceptsFocus = false;
	auto* only = new Probe(&fLog, "only", VD_Rect(150, 100, 159, 109));
	only->acceptsFocus = true;
	fTabs->AddView(only);
	fTabs->SetFocusView(only);
	fLog.clear();
	Tab(false);
	const ViewLog expected = {"focus- only 0,0", "focus+ only 0,0"};
	EXPECT_EQ(fLog, expected);
	EXPECT_EQ(fTabs->FocusView(), only);
}

TEST_F(TabTest, KeysGoToTheFocusViewOnlyAndTabIsAKeyWhereItDoesNotMoveFocus)
{
	fTabs->SetFocusView(fInner);
	fLog.clear();
	fTabs->KeyDown('q', 0, 0);
	const ViewLog expected = {"key inner 113,0"};
	EXPECT_EQ(fLog, expected);

	Probe* field = Add(nullptr, "field", VD_Rect(0, 0, 9, 9));
	field->acceptsFocus = true;
	fLayer->SetFocusView(field);
	fLog.clear();
	fLayer->KeyDown(-3, 0, 0);
	const ViewLog tabKey = {"key field -3,0"};
	EXPECT_EQ(fLog, tabKey);
	// A focus view whose flag was cleared behind the layer's back gets nothing.
	field->hasFocus = false;
	fLog.clear();
	fLayer->KeyDown('x', 0, 0);
	EXPECT_TRUE(fLog.empty());
	EXPECT_EQ(fLayer->FocusView(), nullptr);
}

TEST_F(ViewTest, ControlKeysGoToTheMenuBarFirstExceptClipboardKeysOfATextControl)
{
	Probe* bar = new Probe(&fLog, "bar", VD_Rect(0, 0, 9, 9));
	fLayer->SetRootView(bar);
	Probe* field = Add(nullptr, "field", VD_Rect(0, 20, 9, 29));
	field->acceptsFocus = true;
	fLayer->SetFocusView(field);
	ActiveTextControl = field;
	fLog.clear();
	fLayer->KeyDown('C', 2, 0);
	fLayer->KeyDown('D', 2, 0);
	const ViewLog expected = {"key field 67,2", "key bar 68,2", "key field 68,2"};
	EXPECT_EQ(fLog, expected);

	// A layer above without a menu bar uses the one of the layer below.
	auto* dialog = new VD_Layer(3);
	fWindow->AddLayer(dialog, false, false, false);
	fLog.clear();
	dialog->KeyDown('D', 2, 0);
	const ViewLog below = {"key bar 68,2"};
	EXPECT_EQ(fLog, below);
	ActiveTextControl = nullptr;
	fLayer->SetFocusView(nullptr);
}

// #pragma mark - Copying

TEST_F(ViewTest, CopyTakesChildrenAndToolTipButNoTreeOrInputState)
{
	VD_ToolTipBase::SetFactory(&FakeToolTip::Make);
	Probe* box = Add(nullptr, "box", VD_Rect(5, 5, 54, 54));
	Probe* field = Add(box, "field", VD_Rect(1, 2, 10, 11));
	field->acceptsFocus = true;
	box->SetToolTip("help");
	box->SetPreferredSize(50, 50);
	box->SetIndent(4);
	Press(VD_Point(7, 8));
	std::unique_ptr<VD_View> copy = box->Clone();
	EXPECT_EQ(copy->FindLayer(), nullptr);
	EXPECT_EQ(copy->Parent(), nullptr);
	EXPECT_EQ(copy->MouseTarget(), nullptr);
	EXPECT_FALSE(copy->IsMouseDragging(0));
	EXPECT_EQ(copy->Indent(), 4);
	EXPECT_EQ(copy->Frame().left, 5);
	EXPECT_STREQ(copy->ToolTipText().Buffer(), "help");
	ASSERT_NE(copy->ToolTip(), nullptr);
	EXPECT_NE(copy->ToolTip(), box->ToolTip());
	ASSERT_EQ(copy->CountChildren(), 1);
	VD_View* copied = copy->ChildAt(0);
	EXPECT_NE(copied, field);
	EXPECT_EQ(copied->Parent(), copy.get());
	EXPECT_FALSE(copied->HasFocus());
	EXPECT_EQ(copied->Frame().top, 2);
	Release(VD_Point(7, 8));
	fLayer->SetFocusView(nullptr);
	copy.reset();
	EXPECT_EQ(FakeToolTip::sLive, 1);
}

TEST_F(ViewTest, LayerCopyClonesItsViewsAndRootView)
{
	Probe* bar = new Probe(&fLog, "bar", VD_Rect(0, 0, 9, 9));
	fLayer->SetRootView(bar);
	Add(nullptr, "content", VD_Rect(0, 20, 49, 69));
	VD_Layer copy(*fLayer);
	ASSERT_EQ(copy.CountViews(), 2);
	EXPECT_NE(copy.RootView(), nullptr);
	EXPECT_NE(copy.RootView(), bar);
	EXPECT_EQ(copy.RootView(), copy.ViewAt(0));
	EXPECT_EQ(copy.ViewAt(1)->FindLayer(), &copy);
	EXPECT_EQ(copy.FocusView(), nullptr);
	EXPECT_EQ(copy.TrackingView(), nullptr);
}

// #pragma mark - Tool tips

TEST_F(ViewTest, ToolTipIsMadeShownHiddenAndDeletedAsTheTextSays)
{
	VD_ToolTipBase::SetFactory(&FakeToolTip::Make);
	Probe* panel = Add(nullptr, "panel", VD_Rect(0, 0, 99, 99));
	Probe* button = Add(panel, "button", VD_Rect(10, 10, 39, 29));
	button->passOn = true;
	button->toolTipDelay = 0.5f;
	button->SetToolTip("Press me");
	auto* tip = static_cast<FakeToolTip*>(button->ToolTip());
	ASSERT_NE(tip, nullptr);
	EXPECT_FLOAT_EQ(tip->delay, 0.5f);
	EXPECT_FLOAT_EQ(tip->duration, 3.0f);

	Move(VD_Point(15, 16));
	EXPECT_EQ(tip->shows, 1);
	EXPECT_EQ(tip->shownIn, fWindow);
	// Layer at (10, 20) in the window, button at (10, 10) in the layer.
	EXPECT_EQ(tip->shownAt.x, 15 + 10);
	EXPECT_EQ(tip->shownAt.y, 16 + 20);
	EXPECT_EQ(tip->shownText, "Press me");
	EXPECT_EQ(tip->shownWidth, -1);

	Press(VD_Point(15, 16));
	EXPECT_EQ(tip->hides, 1);
	Move(VD_Point(16, 16));
	EXPECT_EQ(tip->shows, 1);
	Release(VD_Point(16, 16));

	// A new text keeps the tool tip; an empty one deletes it.
	button->SetToolTip("Other");
	EXPECT_EQ(button->ToolTip(), tip);
	button->SetToolTip("");
	EXPECT_EQ(button->ToolTip(), nullptr);
	EXPECT_EQ(FakeToolTip::sLive, 0);
}

// The layer's last move to a view the mouse has left lies outside it: the tip goes.
TEST_F(ViewTest, ToolTipHidesOnAMoveOutsideTheView)
{
	VD_ToolTipBase::SetFactory(&FakeToolTip::Make);
	Probe* panel = Add(nullptr, "panel", VD_Rect(0, 0, 99, 99));
	Probe* button = Add(panel, "button", VD_Rect(10, 10, 39, 29));
	button->SetToolTip("Press me");
	auto* tip = static_cast<FakeToolTip*>(button->ToolTip());
	ASSERT_NE(tip, nullptr);
	button->TrackToolTip(VD_Point(5, 5));
	EXPECT_EQ(tip->shows, 1);
	for (const VD_Point& outside : {VD_Point(-1, 5), VD_Point(30, 5), VD_Point(5, 20)}) {
		button->TrackToolTip(outside);
		EXPECT_EQ(tip->shows, 1);
	}
	EXPECT_EQ(tip->hides, 3);
}

TEST_F(ViewTest, TopLevelViewShowsNoToolTipThroughTheBaseMove)
{
	VD_ToolTipBase::SetFactory(&FakeToolTip::Make);
	Probe* top = Add(nullptr, "top", VD_Rect(0, 0, 49, 49));
	top->passOn = true;
	top->SetToolTip("Top");
	Move(VD_Point(5, 5));
	EXPECT_EQ(static_cast<FakeToolTip*>(top->ToolTip())->shows, 0);
}

TEST_F(ViewTest, WithoutAFactoryTheTextIsKeptAndNoToolTipIsMade)
{
	Probe* view = Add(nullptr, "view", VD_Rect(0, 0, 9, 9));
	view->SetToolTip("Kept");
	EXPECT_STREQ(view->ToolTipText().Buffer(), "Kept");
	EXPECT_EQ(view->ToolTip(), nullptr);
}

} // namespace
