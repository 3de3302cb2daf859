#pragma once

#include <memory>

#include "vd_guibase/shell/vd_wnd.h"

class VD_LayoutView;
class VD_ProgressDialog;
class VD_StaticText;

// The window of a progress dialog: the message in the medium font over a pulsing bar as wide as
// the message. It handles OK and Cancel as a modal dialog window does and owns its dialog,
// deleting it when the window goes.
class VD_ProgressIndicatorWnd : public VD_Wnd {
public:
	static constexpr int32_t kKind = 2;

	// Takes ownership of the dialog and shows it as its layer.
	VD_ProgressIndicatorWnd(
	    VD_ProgressDialog* dialog, const char* title, const char* message, VD_Wnd* owner);
	~VD_ProgressIndicatorWnd() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	void HandleMessage(VD_Message* message) override;
	void WindowDestroyed() override;
	void Activated() override;
	void Deactivated() override;

	VD_ProgressDialog* Dialog() const { return fDialog.get(); }
	VD_StaticText* MessageText() const { return fMessageText; }
	VD_LayoutView* Layout() const { return fLayout; }

	bool quietValidation = false;

private:
	std::unique_ptr<VD_ProgressDialog> fDialog;
	VD_LayoutView* fLayout = nullptr;
	VD_StaticText* fMessageText = nullptr;
};
