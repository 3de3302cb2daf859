#include "vd_widgets/dialogs/vd_smartalert.h"

#include "vd_base/foundation/vd_thread.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_shellservices.h"
#include "vd_widgets/dialogs/smartalertwnd.h"

VD_SmartAlert::VD_SmartAlert()
{
	Reset();
}

VD_SmartAlert::~VD_SmartAlert() = default;

void VD_SmartAlert::Reset()
{
	fKind = VD_ALERT_WARNING;
	VD_App* app = VD_App::Instance();
	fTitle = app != nullptr ? app->AppName() : "";
	fMessage = "";
	fInformativeText = "";
	fButton1 = VD_STR_OK();
	fButton2 = "";
	fButton3 = "";
	fButton4 = "";
	fDefaultButton = 0;
	fCancelButton = 1;
	fAltDefaultButton = -1;
	fCheckBoxText = "";
	fCheckBoxState = false;
	fHasTextField = false;
	fMultiLineText = false;
	fTextFieldWidth = 256;
	fText = "";
	fBeep = true;
	fCenterVertically = false;
}

const char* VD_STR_OK()
{
	return Localize("/Strings/OK=OK");
}

bool CanRunAlert()
{
	return IsMainThread() && VD_App::Instance() != nullptr;
}

VD_Wnd* AlertOwnerFor(VD_Wnd* parent)
{
	if (parent != nullptr)
		return parent;
	if (VD_Wnd* focused = GetFocusWindow())
		return focused;
	VD_App* app = VD_App::Instance();
	return app != nullptr ? app->MainWindow() : nullptr;
}

int32_t VD_SmartAlert::Show(VD_Wnd* parent)
{
	if (!CanRunAlert() || fMessage.Length() == 0 || fButton1.Length() == 0)
		return -1;
	fParent = AlertOwnerFor(parent);
	auto* window = new SmartAlertWnd(this);
	return window->RunModal();
}
