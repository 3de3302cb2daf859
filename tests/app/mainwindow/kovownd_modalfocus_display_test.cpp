// Keyboard focus around nested modal runs on a real X display, with and without a window
// manager: a picker a dialog opens with the main window as its owner (the Photoshop layer picker
// of Layer Settings) hands the keys back to that dialog when its OK is clicked, so Escape typed
// next closes the dialog.
#include <memory>
#include <string>

#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/dialogs/vd_dialog.h"
#include "mainwindow/mainwindow_display_fixture.h"

namespace {

class ModalFocusDialog : public VD_Dialog {
public:
	ModalFocusDialog(const char* title, VD_Wnd* owner)
	    : VD_Dialog(title, owner)
	{
		auto* layout = new VD_LayoutView(1, 8, VD_Point(8, 8), FOLLOW_LEFT | FOLLOW_TOP);
		layout->AddChild(new VD_View(FOLLOW_LEFT | FOLLOW_TOP));
		layout->ChildAt(0)->SetSize(240, 40);
		AddOKCancelButtons(layout);
		AddView(layout);
	}
};

// The middle of the view on the screen, in pixels.
VD_Point ModalFocusCentre(VD_Dialog& dialog, VD_View* view)
{
	VD_Wnd* window = dialog.DialogWindow();
	const VD_Rect inLayer = view->GetLayerFrame();
	const VD_Point topLeft = dialog.LayerToWindow(inLayer.LeftTop());
	const VD_Rect inWindow = window->ToPixels(VD_Rect(topLeft.x, topLeft.y,
	    topLeft.x + inLayer.Width() - 1, topLeft.y + inLayer.Height() - 1));
	const vdp::NativeWindow* native = window->GetHWND();
	return VD_Point(native->X() + (inWindow.left + inWindow.right) / 2,
	    native->Y() + (inWindow.top + inWindow.bottom) / 2);
}

bool ModalFocusShownAndActive(const VD_Dialog& dialog)
{
	const VD_Wnd* window = dialog.DialogWindow();
	return window != nullptr && window->IsModalLoopRunning() && window->GetHWND()->IsVisible()
	    && window->GetHWND()->IsActive();
}

using ModalFocusOnDisplay = UnderEitherDisplay<MainWindowOnDisplay>;
KOVO_ON_EITHER_DISPLAY(ModalFocusOnDisplay);

TEST_P(ModalFocusOnDisplay, AfterAPickerOwnedByTheMainWindowEscapeClosesTheDialogThatOpenedIt)
{
	ModalFocusDialog outer("Outer Settings", fMain);
	ModalFocusDialog picker("Pick A Layer", fMain);
	int32_t picked = 0;
	bool pickerShown = false;
	// Once the outer dialog shows: the picker runs, and a click on its OK ends it; then Escape.
	When(OrAfter([&outer] { return ModalFocusShownAndActive(outer); }, 30), [&] {
		if (outer.DialogWindow() == nullptr)
			return;
		When(OrAfter([&picker] { return ModalFocusShownAndActive(picker); }, 30), [&] {
			if (picker.DialogWindow() == nullptr)
				return;
			pickerShown = true;
			fSession.Settle();
			const VD_Point ok = ModalFocusCentre(picker, picker.OKButton());
			ClickAt(ok.x, ok.y);
			// A click that never came must not hold the run forever.
			When(OrAfter([&picker] { return picker.DialogWindow() == nullptr; }, 15), [&picker] {
				if (picker.DialogWindow() != nullptr) {
					VD_Message cancel(VD_Dialog::MSG_CANCEL);
					picker.HandleMessage(&cancel);
				}
			});
		});
		picked = picker.DoModal();
		fSession.Settle();
		TypeKey(XK_Escape);
		When(OrAfter([&outer] { return outer.DialogWindow() == nullptr; }, 15), [&outer] {
			// The Escape went elsewhere: OK ends the run, which the test then reports.
			if (outer.DialogWindow() != nullptr) {
				VD_Message ok(VD_Dialog::MSG_OK);
				outer.HandleMessage(&ok);
			}
		});
	});
	EXPECT_EQ(outer.DoModal(), VD_Dialog::MSG_CANCEL);
	EXPECT_TRUE(pickerShown);
	EXPECT_EQ(picked, VD_Dialog::MSG_OK);
	DisplaySession::Pump();
}

} // namespace
