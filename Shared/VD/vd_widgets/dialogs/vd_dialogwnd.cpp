#include "vd_widgets/dialogs/vd_dialogwnd.h"

#include <cstring>

#include "vd_base/foundation/vd_message.h"
#include "vd_widgets/dialogs/vd_dialog.h"

VD_DialogWnd::VD_DialogWnd(
    VD_Dialog* dialog, const char* title, const VD_Rect& frame, VD_Wnd* owner)
    : VD_Wnd(title, frame, false, kKind, owner)
    , fDialog(dialog)
{
	AddLayer(dialog, false, false, false);
}

VD_DialogWnd::~VD_DialogWnd()
{
	if (fDialog != nullptr)
		fDialog->ForgetWindow(this);
}

const char* VD_DialogWnd::ClassName() const
{
	return "VD_DialogWnd";
}

bool VD_DialogWnd::IsKindOf(const char* name) const
{
	if (name != nullptr && strcmp(name, "VD_DialogWnd") == 0)
		return true;
	return VD_Wnd::IsKindOf(name);
}

void VD_DialogWnd::HandleMessage(VD_Message* message)
{
	if (fDialog != nullptr && fDialog->HandleModalWindowMessage(message, quietValidation))
		return;
	VD_Wnd::HandleMessage(message);
}

void VD_DialogWnd::WindowDestroyed()
{
	if (fDialog != nullptr)
		fDialog->ForgetWindow(this);
}

void VD_DialogWnd::WillOpen()
{
	VD_Wnd::WillOpen();
	if (fDialog != nullptr)
		fDialog->FitWindowToContent();
}

void VD_DialogWnd::GetSizeLimits(VD_Point& minimum, VD_Point& maximum)
{
	if (fDialog != nullptr)
		fDialog->GetSizeLimits(minimum, maximum);
	else
		VD_Wnd::GetSizeLimits(minimum, maximum);
}

void VD_DialogWnd::Activated()
{
	VD_Wnd::Activated();
	// Shown, the window's frame has its real size, and the manager may have placed it anew.
	KeepOnWorkArea();
	if (fDialog != nullptr)
		fDialog->WindowActivated();
}

void VD_DialogWnd::Deactivated()
{
	VD_Wnd::Deactivated();
	if (fDialog != nullptr)
		fDialog->WindowDeactivated();
}

void VD_DialogWnd::CancelModalRun()
{
	if (fDialog == nullptr) {
		VD_Wnd::CancelModalRun();
		return;
	}
	// The message climbs from the dialog as the button's does, through a dialog's own handling.
	fDialog->SendMessage(VD_Dialog::MSG_CANCEL);
}
