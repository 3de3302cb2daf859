#pragma once

#include <cstdint>

#include "vd_base/foundation/vd_string.h"

class VD_Wnd;

// Alert kinds: the icon shown.
constexpr int32_t VD_ALERT_INFO = 0;
constexpr int32_t VD_ALERT_WARNING = 1;
constexpr int32_t VD_ALERT_QUESTION = 2;
constexpr int32_t VD_ALERT_BLANK = 3;

// The model of a modal message box: an icon by kind, a message, an informative text, an
// optional check box and text field, and up to four buttons. The caller fills the public fields
// and calls Show; the model must outlive the run, as the window reads it while it runs.
class VD_SmartAlert {
public:
	static constexpr int32_t kButtonMessage = 30000;
	static constexpr int32_t kCheckBoxMessage = 30004;

	VD_SmartAlert();
	virtual ~VD_SmartAlert();
	VD_SmartAlert(const VD_SmartAlert&) = delete;
	VD_SmartAlert& operator=(const VD_SmartAlert&) = delete;

	// Every field but fParent to its start value.
	virtual void Reset();
	// The index (0 to 3) of the pressed button, or -1: at once when not on the interface
	// thread, without an application object, or with an empty message or first button. A null
	// parent takes the window with the keyboard focus, else the main window.
	virtual int32_t Show(VD_Wnd* parent);

	int32_t fKind;
	VD_String fTitle;
	VD_String fMessage;
	VD_String fInformativeText;
	VD_String fButton1;
	VD_String fButton2;
	VD_String fButton3;
	VD_String fButton4;
	// Indices; negative: Return does nothing, no cancel button, Alt+Return acts as Return.
	int32_t fDefaultButton;
	int32_t fCancelButton;
	int32_t fAltDefaultButton;
	VD_String fCheckBoxText;
	bool fCheckBoxState;
	bool fHasTextField;
	bool fMultiLineText;
	// 0 or less spans the field from the text column to the right margin.
	int32_t fTextFieldWidth;
	// The initial text; receives the entered text unless the cancel button ends the run.
	VD_String fText;
	bool fBeep;
	bool fCenterVertically;
	// Not owned; filled by Show.
	VD_Wnd* fParent = nullptr;
};

// The owner an alert gets for the parent given: the parent, else the window with the keyboard
// focus, else the main window.
VD_Wnd* AlertOwnerFor(VD_Wnd* parent);
// The localised label of an OK button.
const char* VD_STR_OK();
// Whether an alert may run: on the interface thread with an application object.
bool CanRunAlert();
