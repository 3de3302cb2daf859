#pragma once

#include <cstdint>

#include "vd_guibase/shell/vd_wnd.h"

class VD_Dialog;

// The window of a modeless dialog: a tool window with caption, system menu and close box, not
// resizable, owned by the dialog's owner. OK (once validated) and Cancel close it; with
// applyOnClose the close box validates and the values are stored when the window goes.
class VD_ModelessDialogWnd : public VD_Wnd {
public:
	static constexpr int32_t kKind = 6;

	// Adds the dialog as its layer.
	VD_ModelessDialogWnd(VD_Dialog* dialog, const char* title, const VD_Rect& frame, VD_Wnd* owner,
	    bool applyOnClose);
	~VD_ModelessDialogWnd() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	void HandleMessage(VD_Message* message) override;
	bool CanClose() override;
	// The values are stored (applyOnClose) and the dialog told it ended with OK only when the
	// window went some other way than through its OK or Cancel button; the dialog forgets the
	// window and the closing is announced (VD_Dialog::MSG_DIALOG_CLOSED).
	void WindowDestroyed() override;
	void GetSizeLimits(VD_Point& minimum, VD_Point& maximum) override;
	// A stored size too small for the dialog's content grows to hold it.
	void WillOpen() override;
	void Activated() override;
	void Deactivated() override;

	VD_Dialog* Dialog() const { return fDialog; }
	bool AppliesOnClose() const { return fApplyOnClose; }
	void ForgetDialog() { fDialog = nullptr; }

	bool quietValidation = false;

private:
	VD_Dialog* fDialog;
	bool fApplyOnClose;
	// OK or Cancel has already stored or left the values and reported the result.
	bool fEndedByButton = false;
};
