#pragma once

#include <cstdint>
#include <memory>

#include "vd_base/foundation/vd_stopwatch.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_widgets/widgets/vd_basewidget.h"

class VD_Dialog;

// A button with a drop-down arrow that opens its dialog as a pop-up layer below itself. It
// sends its message number before the dialog opens (the owner prepares the dialog) and again
// after it closed.
class VD_PopupDialog : public VD_BaseWidget {
public:
	// A press this soon after the dialog closed is the press that closed it.
	static constexpr float kReopenGuardSeconds = 0.25f;

	VD_PopupDialog(const char* label, bool closeOnlyOnCancel, int32_t message, int32_t followFlags);
	~VD_PopupDialog() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	void DetachedFromWindow() override;
	void MouseDown(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override;
	void DrawContent(VD_Graphics* graphics) override;

	// The control takes the dialog and becomes its pop-up control.
	void SetDialog(VD_Dialog* dialog);
	VD_Dialog* Dialog() const { return fDialog.get(); }
	// Called by the dialog when it closes as a pop-up.
	void DialogClosed();
	void CloseDialog();

	const VD_String& Label() const { return fLabel; }
	int32_t Message() const { return fMessage; }
	bool IsOpen() const { return fOpen; }
	bool ClosesOnlyOnCancel() const { return fCloseOnlyOnCancel; }

private:
	VD_String fLabel;
	bool fCloseOnlyOnCancel;
	int32_t fMessage;
	bool fOpen = false;
	VD_Stopwatch fReopenClock;
	std::unique_ptr<VD_Dialog> fDialog;
};
