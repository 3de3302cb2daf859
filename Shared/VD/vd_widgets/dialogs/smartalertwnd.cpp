#include "vd_widgets/dialogs/smartalertwnd.h"

#include <cstring>

#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_rect.h"
#include "vd_platform/window/vdp_nativewindow.h"
#include "vd_platform/window/vdp_windowloop.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/dialogs/smartalertlayer.h"
#include "vd_widgets/dialogs/vd_smartalert.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace {

const VD_Rect kFirstFrame(64, 64, 128, 128);

} // namespace

SmartAlertWnd::SmartAlertWnd(VD_SmartAlert* model)
    : VD_Wnd(model->fTitle.Buffer(), kFirstFrame, false, kKind, model->fParent)
    , fLayer(new SmartAlertLayer(model))
    , fModel(model)
{
	_Place();
}

SmartAlertWnd::SmartAlertWnd(VD_SmartAlert* model, VD_PixelBuffer* image)
    : VD_Wnd(model->fTitle.Buffer(), kFirstFrame, false, kKind, model->fParent)
    , fLayer(new SmartAlertLayer(model, image))
    , fModel(model)
{
	_Place();
}

SmartAlertWnd::~SmartAlertWnd() = default;

void SmartAlertWnd::_Place()
{
	fLayer->Layout();
	const VD_Rect bounds = fLayer->Bounds();
	SetContentSize(bounds.Width(), bounds.Height());
	AddLayer(fLayer, false, false, false);
	CenterOnScreen(!fModel->fCenterVertically);
}

int32_t SmartAlertWnd::RunModal()
{
	vdp::NativeWindow* native = GetHWND();
	const int32_t result = DoModal();
	// Closed after its loop: wait until it has gone (a quit leaves it for the loops around).
	(void)vdp::RunNestedLoop([native, this] {
		return native == nullptr || !vdp::NativeWindow::IsLive(native) || FromHWND(native) != this;
	});
	return result;
}

const char* SmartAlertWnd::ClassName() const
{
	return "SmartAlertWnd";
}

bool SmartAlertWnd::IsKindOf(const char* name) const
{
	if (name != nullptr && strcmp(name, "SmartAlertWnd") == 0)
		return true;
	return VD_Wnd::IsKindOf(name);
}

void SmartAlertWnd::HandleMessage(VD_Message* message)
{
	const int32_t code = message != nullptr ? message->fWhat : 0;
	if (code >= VD_SmartAlert::kButtonMessage && code < VD_SmartAlert::kButtonMessage + 4) {
		const int32_t index = code - VD_SmartAlert::kButtonMessage;
		VD_TextControl* field = fLayer->TextField();
		if (field != nullptr && (fModel->fCancelButton < 0 || fModel->fCancelButton != index))
			fModel->fText = field->Value();
		EndModalLoop(index, true);
		return;
	}
	if (code == VD_SmartAlert::kCheckBoxMessage) {
		if (VD_CheckBox* checkBox = fLayer->CheckBox())
			fModel->fCheckBoxState = checkBox->Value();
		return;
	}
	VD_Wnd::HandleMessage(message);
}

void SmartAlertWnd::CancelModalRun()
{
	int32_t shown = 0;
	for (int32_t i = 0; i < 4; i++) {
		if (fLayer->Button(i) != nullptr)
			shown++;
	}
	int32_t button = fModel->fCancelButton;
	if (button < 0 || button > 3 || fLayer->Button(button) == nullptr)
		button = shown == 1 ? 0 : -1;
	if (button < 0 || fLayer->Button(button) == nullptr)
		return;
	VD_Message pressed(VD_SmartAlert::kButtonMessage + button);
	HandleMessage(&pressed);
}
