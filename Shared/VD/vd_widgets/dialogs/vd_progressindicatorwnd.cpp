#include "vd_widgets/dialogs/vd_progressindicatorwnd.h"

#include <cstring>

#include "vd_base/drawing/vd_interfacefonts.h"
#include "vd_base/foundation/vd_rect.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_widgets/controls/vd_progressbar.h"
#include "vd_widgets/controls/vd_statictext.h"
#include "vd_widgets/dialogs/vd_progressdialog.h"

namespace {

constexpr int32_t kFollowLeftTop = VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP;
constexpr int32_t kFollowLeftRight = VD_View::FOLLOW_LEFT | VD_View::FOLLOW_RIGHT;

} // namespace

VD_ProgressIndicatorWnd::VD_ProgressIndicatorWnd(
    VD_ProgressDialog* dialog, const char* title, const char* message, VD_Wnd* owner)
    : VD_Wnd(title, VD_Rect(0, 0, 200, 200), false, kKind, owner)
    , fDialog(dialog)
{
	fLayout = new VD_LayoutView(1, 8, VD_Point(8, 8), kFollowLeftTop);
	int32_t barWidth = 200;
	if (message != nullptr) {
		fMessageText = new VD_StaticText(message, 0, kFollowLeftTop, LargeRegularFont.get());
		fLayout->PushH(VD_View::ALIGN_CENTER, 8, VD_Point(0, 0));
		fLayout->AddChild(fMessageText, VD_View::ALIGN_CENTER, 0);
		fLayout->Pop();
		barWidth = fMessageText->Width();
	}
	fLayout->PushH(VD_View::ALIGN_CENTER, 8, VD_Point(0, 0));
	fLayout->AddChild(new VD_ProgressBar(barWidth, kFollowLeftRight), VD_View::ALIGN_CENTER, 0);
	fLayout->Pop();
	dialog->AddView(fLayout);
	dialog->Layout();
	const VD_Rect bounds = dialog->Bounds();
	SetContentSize(bounds.Width(), bounds.Height());
	AddLayer(dialog, false, false, false);
}

VD_ProgressIndicatorWnd::~VD_ProgressIndicatorWnd()
{
	if (fDialog != nullptr) {
		fDialog->ForgetWindow(this);
		RemoveLayer(fDialog.get());
		fDialog.reset();
	}
}

const char* VD_ProgressIndicatorWnd::ClassName() const
{
	return "VD_ProgressIndicatorWnd";
}

bool VD_ProgressIndicatorWnd::IsKindOf(const char* name) const
{
	if (name != nullptr && strcmp(name, "VD_ProgressIndicatorWnd") == 0)
		return true;
	return VD_Wnd::IsKindOf(name);
}

void VD_ProgressIndicatorWnd::HandleMessage(VD_Message* message)
{
	if (fDialog != nullptr && fDialog->HandleModalWindowMessage(message, quietValidation))
		return;
	VD_Wnd::HandleMessage(message);
}

void VD_ProgressIndicatorWnd::WindowDestroyed()
{
	if (fDialog != nullptr)
		fDialog->ForgetWindow(this);
}

void VD_ProgressIndicatorWnd::Activated()
{
	VD_Wnd::Activated();
	if (fDialog != nullptr)
		fDialog->WindowActivated();
}

void VD_ProgressIndicatorWnd::Deactivated()
{
	VD_Wnd::Deactivated();
	if (fDialog != nullptr)
		fDialog->WindowDeactivated();
}
