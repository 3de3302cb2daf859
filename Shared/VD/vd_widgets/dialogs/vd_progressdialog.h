#pragma once

#include <memory>

#include "vd_base/foundation/vd_string.h"
#include "vd_widgets/dialogs/vd_dialog.h"

// A message over a pulsing progress bar in a window of its own that enters the modal state
// without a loop: the caller works and calls PumpOneMessage between steps, then ends the run
// with EndModal, which closes the window. The window owns the dialog from Open on and deletes it
// when it goes, so the dialog is made on the heap and not touched after EndModal.
class VD_ProgressDialog : public VD_Dialog {
public:
	VD_ProgressDialog(VD_Wnd* parent, const char* title, const char* message);
	~VD_ProgressDialog() override;

	// Takes effect at the next Open.
	void SetMessage(const char* text);
	// The text followed directly by the path's last component.
	void SetMessageWithFile(const char* text, const char* path);
	const VD_String& Message() const { return *fMessage; }
	// Builds the window, loads the controls and enters the modal state.
	void Open();

private:
	std::unique_ptr<VD_String> fMessage;
};
