// The pointer's cursor as the X server shows it (read back through XFixes) while the pointer
// moves over the main window with real X events, on a display of the test's own with and
// without a window manager: a drawing tool's own cursor over the document view, the crosshair
// there with a tool that has no cursor of its own, the resize cursors over the dividers between
// the views, the hand while the space bar is held, the standard arrow over the menu bar, the
// status bar and, once custom cursors are turned off, everywhere.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "application/appprefs.h"
#include "mainlayer/kovoview.h"
#include "mainlayer/mainlayer.h"
#include "mainlayer/statusbar.h"
#include "scripting/scripthost.h"
#include "scripting/scriptmanager.h"
#include "scripting/toolscript.h"
#include "support/skip_missing.h"
#include "vd_guibase/shell/vd_cursor.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "mainwindow/mainwindow_display_fixture.h"

#include <X11/cursorfont.h>
#include <X11/extensions/Xfixes.h>

namespace {

// A cursor image as the server shows it: ARGB pixels, rows of width.
struct ShownCursor {
	int32_t width = 0;
	int32_t height = 0;
	int32_t hotX = 0;
	int32_t hotY = 0;
	std::vector<uint32_t> pixels;

	bool operator==(const ShownCursor& other) const
	{
		return width == other.width && height == other.height && hotX == other.hotX
		    && hotY == other.hotY && pixels == other.pixels;
	}
};

class CursorOnDisplay : public UnderEitherDisplay<MainWindowOnDisplay> {
protected:
	void SetUp() override
	{
		UnderEitherDisplay<MainWindowOnDisplay>::SetUp();
		if (IsSkipped() || HasFatalFailure())
			return;
		int event = 0;
		int error = 0;
		if (!XFixesQueryExtension(fX, &event, &error))
			KOVO_SKIP_MISSING() << "no XFixes on the display";
		SetScriptHost(&fHost);
		fHostSet = true;
		fApp->Scripts().LoadScripts();
		if (fMain->CurrentDocument() == nullptr)
			fMain->NewDocument();
		fMainLayer = fMain->GetMainLayer();
		ASSERT_NE(fMainLayer->CurrentView(), nullptr);
		ASSERT_NE(fMainLayer->GetStatusBar(), nullptr);
		fShape = fApp->Scripts().FindToolScript("VD_Shape");
		fSelectPoints = fApp->Scripts().FindToolScript("VD_SelectPoints");
		ASSERT_NE(fShape, nullptr);
		ASSERT_NE(fSelectPoints, nullptr);
		ASSERT_NE(fShape->cursor, nullptr);
		ASSERT_NE(fShape->cursor->Handle(), nullptr);
		fShapeCursor = fShape->cursor.get();
		ASSERT_EQ(fSelectPoints->cursor, nullptr);
		ASSERT_TRUE(ReadArrow());
	}
	void TearDown() override
	{
		VD_Wnd::CursorsDisabled = false;
		if (fApp != nullptr && fMain->GetMainLayer() != nullptr)
			fMain->GetMainLayer()->SetCurrentTool(nullptr);
		if (fHostSet)
			SetScriptHost(nullptr);
		fHostSet = false;
		UnderEitherDisplay<MainWindowOnDisplay>::TearDown();
	}

	// The cursor the server shows now.
	ShownCursor Shown() const
	{
		ShownCursor shown;
		XFixesCursorImage* image = XFixesGetCursorImage(fX);
		if (image == nullptr)
			return shown;
		shown.width = image->width;
		shown.height = image->height;
		shown.hotX = image->xhot;
		shown.hotY = image->yhot;
		for (size_t i = 0; i < size_t(image->width) * size_t(image->height); i++)
			shown.pixels.push_back(uint32_t(image->pixels[i]));
		XFree(image);
		return shown;
	}

	// Pumps, a bounded number of passes at a time (a stream of work cannot hold the test), until
	// the condition holds; false when it does not within the time.
	bool PumpUntilSeen(const std::function<bool()>& condition, std::chrono::seconds limit)
	{
		const auto end = std::chrono::steady_clock::now() + limit;
		for (;;) {
			XSync(fX, False);
			for (int pass = 0; pass < 100 && vdp::MessagePump::Shared().PumpOne(false); pass++) { }
			if (condition())
				return true;
			if (std::chrono::steady_clock::now() > end)
				return false;
			std::this_thread::sleep_for(std::chrono::milliseconds(5));
		}
	}

	// The standard arrow as the server shows it for a window of the test's own, over the main
	// window's corner; false when it could not be seen.
	bool ReadArrow()
	{
		const Window root = DefaultRootWindow(fX);
		XSetWindowAttributes attributes {};
		attributes.override_redirect = True;
		attributes.cursor = XCreateFontCursor(fX, XC_left_ptr);
		const int32_t x = fMain->GetHWND()->X();
		const int32_t y = fMain->GetHWND()->Y();
		const Window probe = XCreateWindow(fX, root, x, y, 24, 24, 0, CopyFromParent, InputOutput,
		    CopyFromParent, CWOverrideRedirect | CWCursor, &attributes);
		XMapRaised(fX, probe);
		XSync(fX, False);
		MovePointer(x + 12, y + 12);
		const bool over = PumpUntilSeen(
		    [&] {
			    Window rootReturn = 0;
			    Window child = 0;
			    int rootX = 0;
			    int rootY = 0;
			    int winX = 0;
			    int winY = 0;
			    unsigned int mask = 0;
			    return XQueryPointer(
			               fX, root, &rootReturn, &child, &rootX, &rootY, &winX, &winY, &mask)
			        && child == probe;
		    },
		    std::chrono::seconds(60));
		fArrow = Shown();
		XDestroyWindow(fX, probe);
		XFreeCursor(fX, attributes.cursor);
		XSync(fX, False);
		return over && fArrow.width > 0;
	}

	// The middle of a view on the screen, in pixels.
	VD_Point OnScreen(VD_View* view) const
	{
		const VD_Rect frame = view->ViewToWindow(view->LocalBounds());
		const VD_Point middle = fMain->ToPixels(
		    VD_Point((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2));
		return VD_Point(fMain->GetHWND()->X() + middle.x, fMain->GetHWND()->Y() + middle.y);
	}

	// Whether the shown cursor is the one given: its size and hot spot, opaque just where its
	// image is, light where the image is white and dark where it is black.
	static bool IsCursor(const ShownCursor& shown, const VD_Cursor& cursor)
	{
		const VD_Cursor::Image& image = *cursor.Handle();
		if (shown.width != image.width || shown.height != image.height || shown.hotX != image.hotX
		    || shown.hotY != image.hotY)
			return false;
		for (int32_t y = 0; y < image.height; y++) {
			for (int32_t x = 0; x < image.width; x++) {
				const size_t at = size_t(y) * size_t(image.width / 8) + size_t(x / 8);
				const uint8_t bit = uint8_t(0x80 >> (x % 8));
				const bool drawn = (image.andMask[at] & bit) == 0;
				const uint32_t pixel = shown.pixels[size_t(y) * size_t(image.width) + size_t(x)];
				if (drawn != ((pixel >> 24) != 0))
					return false;
				const bool light = ((pixel >> 16) & 0xFF) > 128 || ((pixel >> 8) & 0xFF) > 128
				    || (pixel & 0xFF) > 128;
				if (drawn && light != ((image.xorMask[at] & bit) != 0))
					return false;
			}
		}
		return true;
	}

	// Waits until the server shows the cursor (the arrow for null); false when it never does.
	bool See(const VD_Cursor* cursor)
	{
		// Far longer than a loaded machine needs to show a cursor.
		return PumpUntilSeen(
		    [&] {
			    const ShownCursor shown = Shown();
			    return cursor != nullptr ? IsCursor(shown, *cursor) : shown == fArrow;
		    },
		    std::chrono::seconds(20));
	}

	// Moves the pointer to the point with one motion, as a person's pointer arrives there, and
	// waits until the server shows the cursor (the arrow for null); false when it never does.
	bool MoveAndSee(VD_Point point, const VD_Cursor* cursor)
	{
		MovePointer(point.x, point.y);
		return See(cursor);
	}

	// One of the interface cursors the application makes; the test stops when it has no image.
	static const VD_Cursor* InterfaceCursor(const char* name)
	{
		const VD_Cursor* cursor = AppCursor(name);
		EXPECT_TRUE(cursor != nullptr && cursor->Handle() != nullptr)
		    << "no cursor " << name << ": its image is missing or does not load";
		return cursor != nullptr && cursor->Handle() != nullptr ? cursor : nullptr;
	}

	VD_Point ViewPoint(int32_t offset = 0) const
	{
		const VD_Point middle = OnScreen(fMainLayer->CurrentView());
		return VD_Point(middle.x + offset, middle.y + offset);
	}
	// The screen point of a point of the main layer.
	VD_Point LayerPointOnScreen(VD_Point inLayer) const
	{
		const VD_Point pixels = fMain->ToPixels(fMainLayer->LayerToWindow(inLayer));
		return VD_Point(fMain->GetHWND()->X() + pixels.x, fMain->GetHWND()->Y() + pixels.y);
	}
	VD_Point MenuBarPoint() const { return MenuTitleOnScreen(0); }
	VD_Point StatusBarPoint() const { return OnScreen(fMainLayer->GetStatusBar()); }

	ShippedToolsHost fHost;
	bool fHostSet = false;
	MainLayer* fMainLayer = nullptr;
	ToolScript* fShape = nullptr;
	ToolScript* fSelectPoints = nullptr;
	ShownCursor fArrow;
	const VD_Cursor* fShapeCursor = nullptr;
};

KOVO_ON_EITHER_DISPLAY(CursorOnDisplay);

TEST_P(CursorOnDisplay, TheToolsCursorShowsOverItsViewAndTheArrowOverTheMenuBarAndStatusBar)
{
	fMainLayer->SetCurrentTool(fShape);
	ASSERT_TRUE(MoveAndSee(ViewPoint(), fShapeCursor))
	    << "the tool's cursor does not show over the view";
	EXPECT_TRUE(MoveAndSee(MenuBarPoint(), nullptr)) << "no arrow over the menu bar";
	EXPECT_TRUE(MoveAndSee(ViewPoint(5), fShapeCursor)) << "the tool's cursor does not come back";
	EXPECT_TRUE(MoveAndSee(StatusBarPoint(), nullptr)) << "no arrow over the status bar";
}

TEST_P(CursorOnDisplay, AToolWithoutACursorOfItsOwnShowsTheCrosshair)
{
	const VD_Cursor* crosshair = InterfaceCursor("curs_crosshair");
	ASSERT_NE(crosshair, nullptr);
	fMainLayer->SetCurrentTool(fShape);
	ASSERT_TRUE(MoveAndSee(ViewPoint(), fShapeCursor))
	    << "the tool's cursor does not show over the view";
	// Chosen with the pointer resting over the view, then as the pointer moves on.
	fMainLayer->SetCurrentTool(fSelectPoints);
	EXPECT_TRUE(MoveAndSee(ViewPoint(), crosshair)) << "no crosshair over the view";
	EXPECT_TRUE(MoveAndSee(ViewPoint(5), crosshair)) << "the crosshair goes as the pointer moves";
	const ShownCursor shown = Shown();
	EXPECT_FALSE(shown.hotX == fArrow.hotX && shown.hotY == fArrow.hotY)
	    << "the hot spot is the arrow's";
	EXPECT_FALSE(shown.pixels == fArrow.pixels) << "the arrow shows";
	EXPECT_TRUE(MoveAndSee(MenuBarPoint(), nullptr)) << "no arrow over the menu bar";
	EXPECT_TRUE(MoveAndSee(ViewPoint(), crosshair)) << "the crosshair does not come back";
	fMainLayer->SetCurrentTool(fShape);
	EXPECT_TRUE(MoveAndSee(ViewPoint(), fShapeCursor)) << "the tool's cursor does not come back";
}

TEST_P(CursorOnDisplay, TheDividersBetweenTheViewsShowTheResizeCursors)
{
	const VD_Cursor* across = InterfaceCursor("curs_hresize");
	const VD_Cursor* upDown = InterfaceCursor("curs_vresize");
	const VD_Cursor* both = InterfaceCursor("curs_resize");
	const VD_Cursor* crosshair = InterfaceCursor("curs_crosshair");
	ASSERT_TRUE(across != nullptr && upDown != nullptr && both != nullptr && crosshair != nullptr);
	fMainLayer->SetCurrentTool(fSelectPoints);

	// Side by side: the gap between the two views.
	fMainLayer->SetViewportLayout(2, false, true);
	ASSERT_NE(fMainLayer->Viewport(1), nullptr);
	VD_Rect left = fMainLayer->Viewport(0)->Frame();
	VD_Rect right = fMainLayer->Viewport(1)->Frame();
	ASSERT_GT(right.left - left.right, 1) << "no gap between the views";
	const VD_Point between((left.right + right.left) / 2, (left.top + left.bottom) / 2);
	EXPECT_TRUE(MoveAndSee(LayerPointOnScreen(between), across))
	    << "no horizontal resize cursor over the divider between the views";
	EXPECT_TRUE(MoveAndSee(ViewPoint(), crosshair)) << "the view's crosshair does not come back";

	// Four views: the divider across, and the crossing of both dividers.
	fMainLayer->SetViewportLayout(4, false, true);
	ASSERT_NE(fMainLayer->Viewport(2), nullptr);
	left = fMainLayer->Viewport(0)->Frame();
	right = fMainLayer->Viewport(1)->Frame();
	const VD_Rect below = fMainLayer->Viewport(2)->Frame();
	ASSERT_GT(below.top - left.bottom, 1) << "no gap under the views";
	const int32_t dividerY = (left.bottom + below.top) / 2;
	EXPECT_TRUE(
	    MoveAndSee(LayerPointOnScreen(VD_Point((left.left + left.right) / 2, dividerY)), upDown))
	    << "no vertical resize cursor over the divider under the views";
	EXPECT_TRUE(
	    MoveAndSee(LayerPointOnScreen(VD_Point((left.right + right.left) / 2, dividerY)), both))
	    << "no four-way resize cursor where the dividers cross";
	EXPECT_TRUE(MoveAndSee(StatusBarPoint(), nullptr)) << "no arrow over the status bar";
}

TEST_P(CursorOnDisplay, HoldingTheSpaceBarShowsTheHandOverTheView)
{
	const VD_Cursor* hand = InterfaceCursor("curs_hand");
	const VD_Cursor* crosshair = InterfaceCursor("curs_crosshair");
	ASSERT_TRUE(hand != nullptr && crosshair != nullptr);
	fMainLayer->SetCurrentTool(fSelectPoints);
	ASSERT_TRUE(MoveAndSee(ViewPoint(), crosshair)) << "no crosshair over the view";
	const KeyCode space = XKeysymToKeycode(fX, XK_space);
	XTestFakeKeyEvent(fX, space, True, CurrentTime);
	XSync(fX, False);
	const bool handShown = See(hand);
	// Held past a tap, which would start the playback instead.
	const auto heldUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
	(void)PumpUntilSeen(
	    [&] { return std::chrono::steady_clock::now() > heldUntil; }, std::chrono::seconds(5));
	XTestFakeKeyEvent(fX, space, False, CurrentTime);
	XSync(fX, False);
	EXPECT_TRUE(handShown) << "no hand while the space bar is held";
	EXPECT_TRUE(See(crosshair)) << "the crosshair does not come back when the space bar is let go";
}

TEST_P(CursorOnDisplay, WithCustomCursorsOffTheArrowShowsEverywhere)
{
	fMainLayer->SetCurrentTool(fShape);
	ASSERT_TRUE(MoveAndSee(ViewPoint(), fShapeCursor))
	    << "the tool's cursor does not show over the view";
	// What Preferences > Tools > "Allow custom tool cursors" sets when it is cleared and OK'd.
	VD_Wnd::CursorsDisabled = true;
	EXPECT_TRUE(MoveAndSee(ViewPoint(5), nullptr)) << "the tool's cursor stays over its view";
	EXPECT_TRUE(MoveAndSee(MenuBarPoint(), nullptr)) << "no arrow over the menu bar";
	EXPECT_TRUE(MoveAndSee(ViewPoint(), nullptr)) << "the tool's cursor shows over its view";
	// Turned on again, the tool's cursor is back.
	VD_Wnd::CursorsDisabled = false;
	EXPECT_TRUE(MoveAndSee(ViewPoint(5), fShapeCursor)) << "the tool's cursor does not come back";
}

} // namespace
