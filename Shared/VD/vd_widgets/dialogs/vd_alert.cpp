#include "vd_widgets/dialogs/vd_alert.h"

#include <string>

#include "vd_base/foundation/vd_alerthook.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_resourceimages.h"
#include "vd_guibase/views/vd_view.h"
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

namespace {

void ReportChoice(VD_Wnd* parent, int32_t index, const bool* checkBox = nullptr)
{
	std::string text = "Button " + std::to_string(index) + " was chosen.";
	if (checkBox != nullptr)
		text += *checkBox ? " The check box is true." : " The check box is false.";
	(void)VD_QuickAlert(parent, text.c_str(), VD_ALERT_INFO);
}

} // namespace

void RunAlertSelfTest(VD_Wnd* parent)
{
	ReportChoice(parent,
	    VD_QuickAlert(parent, "An information alert with OK and Cancel.", VD_ALERT_INFO, nullptr,
	        nullptr, "Cancel"));
	ReportChoice(parent,
	    VD_QuickAlert(parent, "A blank alert with two labels of its own.", VD_ALERT_BLANK, nullptr,
	        "Proceed", "Hold On"));
	ReportChoice(parent,
	    VD_QuickAlert(parent, "A warning with two labels of its own.", VD_ALERT_WARNING, nullptr,
	        "Overwrite", "Keep Both"));
	ReportChoice(parent,
	    VD_QuickAlert(parent, "Is this a question?", VD_ALERT_QUESTION, nullptr, "Yes", "No"));

	VD_SmartAlert threeButtons;
	threeButtons.fKind = VD_ALERT_INFO;
	threeButtons.fMessage = "Three buttons and a check box.";
	threeButtons.fButton2 = "Second";
	threeButtons.fButton3 = "Third";
	threeButtons.fCheckBoxText = "Check me";
	ReportChoice(parent, threeButtons.Show(parent), &threeButtons.fCheckBoxState);

	std::string longText;
	for (int32_t i = 0; i < 40; i++)
		longText += "A rather long sentence that has to wrap over several lines. ";
	ReportChoice(
	    parent, VD_QuickAlert(parent, longText.c_str(), VD_ALERT_WARNING, longText.c_str()));
	ReportChoice(parent, VD_QuickAlert(parent, "A default alert.", VD_ALERT_INFO));
	ReportChoice(parent,
	    VD_QuickAlert(parent, "An alert with an informative text.", VD_ALERT_INFO,
	        "The informative text sits under the message."));

	VD_SmartAlert entry;
	entry.fKind = VD_ALERT_QUESTION;
	entry.fMessage = "A multi-line text field across the alert.";
	entry.fHasTextField = true;
	entry.fMultiLineText = true;
	entry.fTextFieldWidth = 0;
	entry.fText = "Some text to start with.";
	entry.fCheckBoxText = "A check box";
	entry.fButton2 = "Cancel";
	entry.fButton3 = "Third";
	ReportChoice(parent, entry.Show(parent), &entry.fCheckBoxState);

	VD_PixelBuffer* image = GetResourceImage("vd_widgets/information", false);
	ReportChoice(parent, VD_ImageAlert(parent, image));
	ReportChoice(parent, VD_ImageAlert(parent, image, true));

	VD_AlertInfo info;
	info.fKind = VD_ALERT_WARNING;
	info.fMessage = "An alert through VD_DoAlert.";
	info.fInformativeText = "With an informative text";
	info.fDetailText = "and a detail text.";
	info.fButton2 = "Second";
	info.fCheckBoxText = "Remember";
	ReportChoice(parent, VD_DoAlert(parent, info), &info.fCheckBoxState);
	ReportChoice(parent,
	    VD_Alert(parent, VD_ALERT_QUESTION, "An alert through VD_Alert.", "Three buttons.", nullptr,
	        "One", "Two", "Three"));
}

namespace {

int32_t WidgetAlertHook(VD_View* parent, int32_t kind, const char* message, const char* informative,
    const char* detail, const char* button1, const char* button2, const char* button3)
{
	return VD_Alert(parent != nullptr ? parent->GetWnd() : nullptr, kind, message, informative,
	    detail, button1 != nullptr ? button1 : VD_STR_OK(), button2, button3);
}

} // namespace

void InstallWidgetAlertHook()
{
	SetAlertHook(&WidgetAlertHook);
}

bool WidgetAlertHookInstalled()
{
	return AlertHook() == &WidgetAlertHook;
}
