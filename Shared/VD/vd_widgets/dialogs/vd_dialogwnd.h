#pragma once

#include <cstdint>

#include "vd_guibase/shell/vd_wnd.h"

class VD_Dialog;

// The window of a modal dialog: captioned, without system menu or close box, not resizable,
// owned by the dialog's owner. It shows the dialog as its layer and ends the modal run on the
// dialog's OK (once validated) and Cancel messages.
class VD_DialogWnd : public VD_Wnd {
public:
	static constexpr int32_t kKind = 2;

	// Adds the dialog as its layer.
	VD_DialogWnd(VD_Dialog* dialog, const char* title, const VD_Rect& frame, VD_Wnd* owner);
	~VD_DialogWnd() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	void HandleMessage(VD_Message* message) override;
	void WindowDestroyed() override;
	void GetSizeLimits(VD_Point& minimum, VD_Point& maximum) override;
	// A stored size too small for the dialog's content grows to hold it.
	void WillOpen() override;
	void Activated() override;
	void Deactivated() override;
	// As the dialog's Cancel button: the dialog reports the end and ends the run.
	void CancelModalRun() override;

	VD_Dialog* Dialog() const { return fDialog; }
	// Cleared by the dialog when it goes first.
	void ForgetDialog() { fDialog = nullptr; }

	bool quietValidation = false;

private:
	VD_Dialog* fDialog;
};
