#include "vd_widgets/dialogs/vd_modelessdialogwnd.h"

#include <cstring>

#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_notificationcenter.h"
#include "vd_platform/thread/vdp_beep.h"
#include "vd_widgets/dialogs/vd_dialog.h"

VD_ModelessDialogWnd::VD_ModelessDialogWnd(
    VD_Dialog* dialog, const char* title, const VD_Rect& frame, VD_Wnd* owner, bool applyOnClose)
    : VD_Wnd(title, frame, false, kKind, owner)
    , fDialog(dialog)
    , fApplyOnClose(applyOnClose)
{
	// Return and Escape are the dialog's own; its owner never sees them.
	passReturnEscape = false;
	AddLayer(dialog, false, false, false);
}

VD_ModelessDialogWnd::~VD_ModelessDialogWnd()
{
	if (fDialog != nullptr)
		fDialog->ForgetWindow(this);
	fDialog = nullptr;
}

const char* VD_ModelessDialogWnd::ClassName() const
{
	return "VD_ModelessDialogWnd";
}

bool VD_ModelessDialogWnd::IsKindOf(const char* name) const
{
	if (name != nullptr && strcmp(name, "VD_ModelessDialogWnd") == 0)
		return true;
	return VD_Wnd::IsKindOf(name);
}

void VD_ModelessDialogWnd::HandleMessage(VD_Message* message)
{
	if (message == nullptr || fDialog == nullptr
	    || (message->fWhat != VD_Dialog::MSG_OK && message->fWhat != VD_Dialog::MSG_CANCEL)) {
		VD_Wnd::HandleMessage(message);
		return;
	}
	const int32_t code = message->fWhat;
	if (code == VD_Dialog::MSG_OK) {
		if (!fDialog->OnValidate()) {
			if (!quietValidation)
				vdp::Beep(0);
			return;
		}
		fDialog->UpdateValues(true);
	}
	fEndedByButton = true;
	fDialog->Ended(code);
	Close();
}

bool VD_ModelessDialogWnd::CanClose()
{
	if (!fApplyOnClose || fDialog == nullptr)
		return true;
	return fDialog->OnValidate();
}

void VD_ModelessDialogWnd::WindowDestroyed()
{
	VD_Dialog* dialog = fDialog;
	if (dialog == nullptr)
		return;
	if (!fEndedByButton) {
		if (fApplyOnClose)
			dialog->UpdateValues(true);
		dialog->Ended(VD_Dialog::MSG_OK);
	}
	dialog->ForgetWindow(this);
	VD_Message notice(VD_Dialog::MSG_DIALOG_CLOSED);
	notice.SetPtr("Dialog", dialog);
	VD_NotificationCenter::Get()->Notify(&notice);
}

void VD_ModelessDialogWnd::WillOpen()
{
	VD_Wnd::WillOpen();
	if (fDialog != nullptr)
		fDialog->FitWindowToContent();
}

void VD_ModelessDialogWnd::GetSizeLimits(VD_Point& minimum, VD_Point& maximum)
{
	if (fDialog != nullptr)
		fDialog->GetSizeLimits(minimum, maximum);
	else
		VD_Wnd::GetSizeLimits(minimum, maximum);
}

void VD_ModelessDialogWnd::Activated()
{
	VD_Wnd::Activated();
	// Shown, the window's frame has its real size, and the manager may have placed it anew.
	KeepOnWorkArea();
	if (fDialog != nullptr)
		fDialog->WindowActivated();
}

void VD_ModelessDialogWnd::Deactivated()
{
	VD_Wnd::Deactivated();
	if (fDialog != nullptr)
		fDialog->WindowDeactivated();
}
