#pragma once

#include <cstdint>

#include "vd_base/foundation/vd_string.h"
#include "vd_widgets/dialogs/vd_smartalert.h"

class VD_Wnd;
struct VD_PixelBuffer;

// The description an alert is made from by VD_DoAlert.
struct VD_AlertInfo {
	VD_AlertInfo();

	int32_t fKind = VD_ALERT_INFO;
	VD_String fMessage;
	VD_String fInformativeText;
	// Shown after the informative text, one blank between.
	VD_String fDetailText;
	VD_String fButton1;
	VD_String fButton2;
	VD_String fButton3;
	VD_String fCheckBoxText;
	// In and out.
	bool fCheckBoxState = false;
	// 1-based; 0 stands for the first button.
	int32_t fDefaultButton = 0;
	// 1-based; 0 stands for the second button.
	int32_t fCancelButton = 0;
};

// The alerts most of the program uses. Each runs modally and answers the index of the pressed
// button, or -1 when it did not run (not on the interface thread, no application object, an
// empty message or first button) or ended without a button. A null parent takes the window
// with the keyboard focus, else the main window.

// Default button the first; Escape presses the third button when given, else the second.
int32_t VD_Alert(VD_Wnd* parent, int32_t alertType, const char* message,
    const char* informative = nullptr, const char* detail = nullptr,
    const char* button1 = VD_STR_OK(), const char* button2 = nullptr,
    const char* button3 = nullptr);
// The check box's final state goes back into the record when it has a check box.
int32_t VD_DoAlert(VD_Wnd* parent, VD_AlertInfo& alertInfo);
// A null first button reads the localised OK.
int32_t VD_QuickAlert(VD_Wnd* parent, const char* message, int32_t kind,
    const char* informative = nullptr, const char* button1 = nullptr,
    const char* button2 = nullptr);
// Asks for a line (or a block) of text under OK and Cancel; true, with the text stored, when OK
// was pressed. The text is untouched otherwise.
bool VD_DoTextEntryAlert(VD_Wnd* parent, const char* prompt, VD_String& text, bool multiLine);
// A single line, the window titled by title when it is not null.
bool VD_DoTextEntryAlert(VD_Wnd* parent, const char* prompt, VD_String& text, const char* title);
// A picture over an OK button (Escape presses it too). Interface thread only.
int32_t VD_ImageAlert(VD_Wnd* parent, VD_PixelBuffer* image);
int32_t VD_ImageAlert(VD_Wnd* parent, VD_PixelBuffer* image, bool centerVertically);

// Makes these alerts the ones the lower layers show (ShowAlert), for a program with windows.
// They follow VD_Alert's rule: Escape presses the last of two or three buttons.
void InstallWidgetAlertHook();
// Whether the lower layers' alerts are these (not a hook of a test or a headless run).
bool WidgetAlertHookInstalled();

// A developer's tour of every entry point: alerts of each kind and shape one after another,
// most followed by a note of the button chosen (and the check box's state).
void RunAlertSelfTest(VD_Wnd* parent);
