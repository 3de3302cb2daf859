// New Workspace opened from the File menu on a real X display: a template appearing while the
// dialog shows that there is none brings the template view with OK and Cancel inside the window,
// and a size stored from the empty view does not clip them at the next opening.
#include "dialogs/document/kovoworkspacedialog.h"

#include <filesystem>
#include <memory>
#include <string>

#include "app_test_util.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_widgets/controls/vd_button.h"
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
};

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
	WorkspaceSeen Run(const std::function<void()>& whileShown)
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
			if (CaptureScreen(screen))
				seen->differing = DifferingFromSurface(screen, *dialog->DialogWindow()->GetHWND());
			VD_Message cancel(VD_Dialog::MSG_CANCEL);
			dialog->HandleMessage(&cancel);
		};
		auto templatesShown = [this] {
			KovoWorkspaceDialog* dialog = ShownWorkspaceDialog();
			VD_BaseImage screen;
			return dialog != nullptr && dialog->ShowsTemplates() && CaptureScreen(screen)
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

	// The size an empty view left stored clips nothing at the next opening.
	VD_App::Instance()->GetPrefs().Set("NewWorkspaceDialog_shape", "416 358");
	const WorkspaceSeen again = Run({});
	ASSERT_TRUE(again.opened);
	EXPECT_TRUE(again.templates);
	EXPECT_TRUE(again.buttonsInside);
	EXPECT_EQ(again.differing, 0);
}

} // namespace
