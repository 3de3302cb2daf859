// New Workspace opened from the File menu on a real X display: a template appearing while the
// dialog shows that there is none brings the template view with OK and Cancel inside the window,
// the information text wrapped in its field of three lines, and the grown window centred on the
// screen again; a size stored from the empty view does not clip them at the next opening.
#include "dialogs/document/kovoworkspacedialog.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app_test_util.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_screen.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/controls/vd_statictext.h"
#include "vd_widgets/dialogs/vd_dialogwnd.h"

#include "mainwindow/mainwindow_display_fixture.h"

namespace {

constexpr int32_t kNewWorkspaceCommand = 3157;

KovoWorkspaceDialog* ShownWorkspaceDialog()
{
	for (vdp::NativeWindow* native : vdp::NativeWindow::LiveWindows()) {
		auto* window = dynamic_cast<VD_DialogWnd*>(VD_Wnd::FromHWND(native));
		if (window != nullptr && window->IsModalLoopRunning() && native->IsVisible())
			return dynamic_cast<KovoWorkspaceDialog*>(window->Dialog());
	}
	return nullptr;
}

// Whether the button lies wholly inside the dialog's window.
bool WorkspaceButtonInside(KovoWorkspaceDialog* dialog, VD_Button* button)
{
	if (button == nullptr || dialog->DialogWindow() == nullptr)
		return false;
	const VD_Rect client = dialog->DialogWindow()->GetClientFrame();
	const VD_Rect frame = button->GetLayerFrame();
	const VD_Point topLeft = dialog->LayerToWindow(frame.LeftTop());
	return topLeft.x >= 0 && topLeft.y >= 0 && topLeft.x + frame.Width() <= client.Width()
	    && topLeft.y + frame.Height() <= client.Height();
}

struct WorkspaceSeen {
	bool opened = false;
	bool templates = false;
	bool buttonsInside = false;
	// Pixels of the window the screen shows otherwise than the window drew them.
	int64_t differing = -1;
	// The window's client size, and how far its middle lies from the screen's.
	int32_t width = 0;
	int32_t height = 0;
	// The laid-out dialog's size.
	int32_t contentWidth = 0;
	int32_t contentHeight = 0;
	int32_t offCentreX = 0;
	int32_t offCentreY = 0;
	// The information text's field and the lines of text the screen shows in it.
	VD_Rect info;
	int32_t infoLines = 0;
	int32_t infoInkRight = -1;
};

// The runs of rows of the screen rectangle that hold ink (a pixel whose brightness differs from
// the rectangle's first pixel by more than 100): the lines of text shown there. Also the
// rightmost inked column, relative to the rectangle.
int32_t WorkspaceTextLines(VD_BaseImage& screen, const VD_Rect& area, int32_t& inkRight)
{
	const auto brightness = [](uint32_t pixel) {
		return int32_t((pixel >> 16) & 0xFF) + int32_t((pixel >> 8) & 0xFF) + int32_t(pixel & 0xFF);
	};
	const int32_t background
	    = brightness(reinterpret_cast<const uint32_t*>(screen.RowAddress(area.top))[area.left]);
	int32_t lines = 0;
	bool inLine = false;
	inkRight = -1;
	for (int32_t y = area.top; y <= area.bottom && y < screen.Height(); y++) {
		const auto* row = reinterpret_cast<const uint32_t*>(screen.RowAddress(y));
		bool ink = false;
		for (int32_t x = area.left; x <= area.right && x < screen.Width(); x++) {
			if (std::abs(brightness(row[x]) - background) > 3 * 100) {
				ink = true;
				inkRight = std::max(inkRight, x - area.left);
			}
		}
		if (ink && !inLine)
			lines++;
		inLine = ink;
	}
	return lines;
}

class WorkspaceOnDisplay : public MainWindowOnDisplay {
protected:
	void SetUp() override
	{
		MainWindowOnDisplay::SetUp();
		if (IsSkipped() || HasFatalFailure())
			return;
		KovoModelState::Instance().editableFilesDir = VD_Path(fFolder.Folder("content").c_str());
	}

	// Opens the dialog through its command; during the run, the step (if any) runs once it is
	// shown, then, once the screen shows the template view, what it shows is taken and the
	// dialog cancelled.
	WorkspaceSeen Run(const std::function<void()>& whileShown, bool templates = true)
	{
		auto seen = std::make_shared<WorkspaceSeen>();
		auto look = [this, seen] {
			KovoWorkspaceDialog* dialog = ShownWorkspaceDialog();
			if (dialog == nullptr)
				return;
			seen->templates = dialog->ShowsTemplates();
			seen->buttonsInside = WorkspaceButtonInside(dialog, dialog->OKButton())
			    && WorkspaceButtonInside(dialog, dialog->CancelButton());
			VD_BaseImage screen;
			const vdp::NativeWindow& native = *dialog->DialogWindow()->GetHWND();
			if (CaptureScreen(screen)) {
				seen->differing = DifferingFromSurface(screen, native);
				seen->width = native.Width();
				seen->height = native.Height();
				seen->contentWidth = dialog->Bounds().Width();
				seen->contentHeight = dialog->Bounds().Height();
				// The middle of the work area of the main window's monitor, which the dialog is
				// centred in.
				MonitorInfo monitor;
				const VD_Rect area = VD_Wnd::GetMonitorWorkArea(fMain, monitor) ? monitor.workArea
				                                                               : ScreenWorkArea();
				seen->offCentreX = native.X() + native.Width() / 2 - (area.left + area.right) / 2;
				seen->offCentreY = native.Y() + native.Height() / 2 - (area.top + area.bottom) / 2;
				if (!seen->templates) {
					VD_Message cancel(VD_Dialog::MSG_CANCEL);
					dialog->HandleMessage(&cancel);
					return;
				}
				const VD_Rect frame = dialog->InfoText()->GetLayerFrame();
				const VD_Point corner = dialog->LayerToWindow(frame.LeftTop());
				seen->info = VD_Rect(corner.x, corner.y, corner.x + frame.Width() - 1,
				    corner.y + frame.Height() - 1);
				seen->infoLines = WorkspaceTextLines(screen,
				    VD_Rect(native.X() + seen->info.left, native.Y() + seen->info.top,
				        native.X() + seen->info.right, native.Y() + seen->info.bottom),
				    seen->infoInkRight);
			}
			VD_Message cancel(VD_Dialog::MSG_CANCEL);
			dialog->HandleMessage(&cancel);
		};
		auto templatesShown = [this, templates] {
			KovoWorkspaceDialog* dialog = ShownWorkspaceDialog();
			VD_BaseImage screen;
			return dialog != nullptr && dialog->ShowsTemplates() == templates && CaptureScreen(screen)
			    && DifferingFromSurface(screen, *dialog->DialogWindow()->GetHWND()) == 0;
		};
		When(OrAfter([] { return ShownWorkspaceDialog() != nullptr; }, 30),
		    [this, seen, whileShown, templatesShown, look] {
			    if (ShownWorkspaceDialog() == nullptr)
				    return;
			    seen->opened = true;
			    if (whileShown)
				    whileShown();
			    When(OrAfter(templatesShown, 20), look);
		    });
		ChooseMenuCommand(kNewWorkspaceCommand);
		DisplaySession::Pump();
		return *seen;
	}

	TempFolder fFolder;
};

TEST_F(WorkspaceOnDisplay, ATemplateAppearingShowsTheTemplateViewWithItsButtonsInside)
{
	const std::string templates = fFolder.File("content/Workspace Templates");
	const WorkspaceSeen first = Run([templates] {
		std::filesystem::create_directories(templates + "/Cartoon/scenes");
	});
	ASSERT_TRUE(first.opened);
	EXPECT_TRUE(first.templates);
	EXPECT_TRUE(first.buttonsInside);
	EXPECT_EQ(first.differing, 0);
	// The widest row is a 400-wide spacer within margins of 8: the text does not widen it.
	EXPECT_EQ(first.width, 416);
	EXPECT_EQ(first.info.Width(), 300);
	EXPECT_EQ(first.infoLines, 3);
	EXPECT_GE(first.infoInkRight, 200);
	EXPECT_LT(first.infoInkRight, 300);
	// The window grew from the empty view's size about the middle of the screen.
	EXPECT_LE(std::abs(first.offCentreX), 1);
	EXPECT_LE(std::abs(first.offCentreY), 1);

	// The size an empty view left stored clips nothing at the next opening.
	VD_App::Instance()->GetPrefs().Set("NewWorkspaceDialog_shape", "416 358");
	const WorkspaceSeen again = Run({});
	ASSERT_TRUE(again.opened);
	EXPECT_TRUE(again.templates);
	EXPECT_TRUE(again.buttonsInside);
	EXPECT_EQ(again.differing, 0);
	EXPECT_EQ(again.width, 416);
	EXPECT_EQ(again.infoLines, 3);
	EXPECT_LE(std::abs(again.offCentreX), 1);
	EXPECT_LE(std::abs(again.offCentreY), 1);
}

// Opened with a template (the window grows and stores that shape), then without one: the window
// takes the empty view's size again, and the screen shows every pixel of it as the window drew
// it (no part of other windows shows through below the view).
TEST_F(WorkspaceOnDisplay, OpenedAgainWithoutTemplatesItTakesTheEmptyViewsSize)
{
	const std::string templates = fFolder.File("content/Workspace Templates");
	std::filesystem::create_directories(templates + "/Cartoon/scenes");
	const WorkspaceSeen first = Run({});
	ASSERT_TRUE(first.opened);
	ASSERT_TRUE(first.templates);
	EXPECT_EQ(first.width, first.contentWidth);
	EXPECT_EQ(first.height, first.contentHeight);

	std::filesystem::remove_all(templates + "/Cartoon");
	const WorkspaceSeen again = Run({}, false);
	ASSERT_TRUE(again.opened);
	EXPECT_FALSE(again.templates);
	EXPECT_LT(again.contentHeight, first.contentHeight);
	EXPECT_EQ(again.width, again.contentWidth);
	EXPECT_EQ(again.height, again.contentHeight);
	EXPECT_EQ(again.differing, 0);
}

} // namespace
