#include "vd_widgets/dialogs/vd_progresswnd.h"

#include <cstring>

#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_progresshook.h"
#include "vd_base/foundation/vd_rect.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/views/vd_layer.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/controls/vd_progressbar.h"

namespace {

constexpr int32_t kProgresswndFollowLeftTop = VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP;

VD_ProgressWnd* OpenWidgetProgressWindow(
    const char* title, int32_t cancelCode, const char* cancelLabel, VD_Handler* handler)
{
	auto* window = new VD_ProgressWnd(title, cancelCode, cancelLabel, handler);
	window->Show();
	return window;
}

void SetWidgetProgressValue(VD_ProgressWnd* window, float fraction)
{
	window->SetValue(fraction);
}

// The window procedure deletes the window once it has gone.
void CloseWidgetProgressWindow(VD_ProgressWnd* window)
{
	window->Close();
}

const VD_ProgressWindowFunctions kWidgetProgressWindow
    = {OpenWidgetProgressWindow, SetWidgetProgressValue, CloseWidgetProgressWindow};

} // namespace

VD_ProgressWnd::VD_ProgressWnd(
    const char* title, int32_t cancelMessage, const char* cancelLabel, VD_Handler* target)
    : VD_Wnd(title, VD_Rect(0, 0, 32, 32), false, kKind, nullptr)
    , fCancelMessage(cancelMessage)
    , fTarget(target)
{
	auto* layer = new VD_Layer(kProgresswndFollowLeftTop);
	auto* layout = new VD_LayoutView(1, 8, VD_Point(8, 8), kProgresswndFollowLeftTop);
	layout->PushH(VD_View::ALIGN_LEFT, 8, VD_Point(0, 0));
	fBar = new VD_ProgressBar(kBarWidth, kProgresswndFollowLeftTop);
	layout->AddChild(fBar);
	if (cancelMessage != 0 && target != nullptr) {
		const char* label
		    = cancelLabel != nullptr ? cancelLabel : Localize("/Windows/ProgressWnd/Cancel=Cancel");
		layout->AddChild(new VD_Button(label, cancelMessage, 0, false));
	}
	layout->Pop();
	layer->AddView(layout);
	layer->Layout();
	const VD_Rect bounds = layer->Bounds();
	SetContentSize(bounds.Width(), bounds.Height());
	AddLayer(layer, false, false, false);
}

VD_ProgressWnd::~VD_ProgressWnd() = default;

const char* VD_ProgressWnd::ClassName() const
{
	return "VD_ProgressWnd";
}

bool VD_ProgressWnd::IsKindOf(const char* name) const
{
	if (name != nullptr && strcmp(name, "VD_ProgressWnd") == 0)
		return true;
	return VD_Wnd::IsKindOf(name);
}

void VD_ProgressWnd::HandleMessage(VD_Message* message)
{
	if (message != nullptr && fCancelMessage != 0 && message->fWhat == fCancelMessage
	    && fTarget != nullptr) {
		fTarget->HandleMessage(message);
		return;
	}
	VD_Wnd::HandleMessage(message);
}

void VD_ProgressWnd::Show()
{
	CenterOnScreen(false);
	VD_Wnd::Show();
}

void VD_ProgressWnd::SetValue(float value)
{
	fBar->SetValue(value);
	fBar->Redraw(true);
}

void InstallWidgetProgressHook()
{
	SetProgressWindowHook(&kWidgetProgressWindow);
}

bool WidgetProgressHookInstalled()
{
	return ProgressWindowHook() == &kWidgetProgressWindow;
}
