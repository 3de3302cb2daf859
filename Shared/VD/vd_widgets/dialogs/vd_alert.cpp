#include "vd_widgets/dialogs/vd_alert.h"

#include "vd_guibase/shell/vd_localize.h"
#include "vd_widgets/dialogs/smartalertwnd.h"

namespace {

const char* TextOrEmpty(const char* text)
{
	return text != nullptr ? text : "";
}

bool EnterText(
    VD_Wnd* parent, const char* prompt, VD_String& text, bool multiLine, const char* title)
{
	VD_SmartAlert alert;
	alert.fKind = VD_ALERT_BLANK;
	alert.fMessage = TextOrEmpty(prompt);
	alert.fButton1 = VD_STR_OK();
	alert.fButton2 = Localize("/Strings/Cancel=Cancel");
	alert.fHasTextField = true;
	alert.fMultiLineText = multiLine;
	alert.fTextFieldWidth = 256;
	alert.fBeep = false;
	if (title != nullptr)
		alert.fTitle = title;
	if (alert.Show(parent) != 0)
		return false;
	text = alert.fText;
	return true;
}

} // namespace

VD_AlertInfo::VD_AlertInfo()
    : fButton1(VD_STR_OK())
{
}

int32_t VD_Alert(VD_Wnd* parent, int32_t alertType, const char* message, const char* informative,
    const char* detail, const char* button1, const char* button2, const char* button3)
{
	VD_AlertInfo info;
	info.fKind = alertType;
	info.fMessage = TextOrEmpty(message);
	info.fInformativeText = TextOrEmpty(informative);
	info.fDetailText = TextOrEmpty(detail);
	info.fButton1 = TextOrEmpty(button1);
	info.fButton2 = TextOrEmpty(button2);
	info.fButton3 = TextOrEmpty(button3);
	info.fDefaultButton = 1;
	info.fCancelButton = button3 != nullptr ? 3 : (button2 != nullptr ? 2 : 0);
	return VD_DoAlert(parent, info);
}

int32_t VD_DoAlert(VD_Wnd* parent, VD_AlertInfo& alertInfo)
{
	VD_SmartAlert alert;
	alert.fKind = alertInfo.fKind;
	alert.fMessage = alertInfo.fMessage;
	alert.fButton1 = alertInfo.fButton1;
	alert.fButton2 = alertInfo.fButton2;
	alert.fButton3 = alertInfo.fButton3;
	alert.fCheckBoxText = alertInfo.fCheckBoxText;
	alert.fCheckBoxState = alertInfo.fCheckBoxState;
	alert.fInformativeText = alertInfo.fInformativeText;
	if (alertInfo.fDetailText.Length() > 0) {
		alert.fInformativeText.Append(" ");
		alert.fInformativeText.Append(alertInfo.fDetailText);
	}
	alert.fDefaultButton = alertInfo.fDefaultButton != 0 ? alertInfo.fDefaultButton - 1 : 0;
	alert.fCancelButton = alertInfo.fCancelButton != 0 ? alertInfo.fCancelButton - 1 : 1;
	const int32_t result = alert.Show(parent);
	if (alertInfo.fCheckBoxText.Length() > 0)
		alertInfo.fCheckBoxState = alert.fCheckBoxState;
	return result;
}

int32_t VD_QuickAlert(VD_Wnd* parent, const char* message, int32_t kind, const char* informative,
    const char* button1, const char* button2)
{
	if (!CanRunAlert() || message == nullptr)
		return -1;
	VD_SmartAlert alert;
	alert.fKind = kind;
	alert.fMessage = message;
	if (informative != nullptr)
		alert.fInformativeText = informative;
	alert.fButton1 = button1 != nullptr ? button1 : VD_STR_OK();
	if (button2 != nullptr)
		alert.fButton2 = button2;
	return alert.Show(parent);
}

bool VD_DoTextEntryAlert(VD_Wnd* parent, const char* prompt, VD_String& text, bool multiLine)
{
	return EnterText(parent, prompt, text, multiLine, nullptr);
}

bool VD_DoTextEntryAlert(VD_Wnd* parent, const char* prompt, VD_String& text, const char* title)
{
	return EnterText(parent, prompt, text, false, title);
}

int32_t VD_ImageAlert(VD_Wnd* parent, VD_PixelBuffer* image)
{
	return VD_ImageAlert(parent, image, false);
}

int32_t VD_ImageAlert(VD_Wnd* parent, VD_PixelBuffer* image, bool centerVertically)
{
	VD_SmartAlert alert;
	alert.fKind = VD_ALERT_INFO;
	alert.fCancelButton = 0;
	alert.fCenterVertically = centerVertically;
	alert.fParent = AlertOwnerFor(parent);
	auto* window = new SmartAlertWnd(&alert, image);
	return window->RunModal();
}
