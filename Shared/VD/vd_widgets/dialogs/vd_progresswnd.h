#pragma once

#include <cstdint>

#include "vd_guibase/shell/vd_wnd.h"

class VD_ProgressBar;

// A plain window with a 512-unit progress bar and, with a cancel message and a target, a Cancel
// button whose message goes to the target. Built hidden; the creator shows, updates and closes
// it.
class VD_ProgressWnd : public VD_Wnd {
public:
	static constexpr int32_t kKind = 2;
	static constexpr int32_t kBarWidth = 512;

	// A null cancel label reads the localised "Cancel". The target is not owned.
	VD_ProgressWnd(
	    const char* title, int32_t cancelMessage, const char* cancelLabel, VD_Handler* target);
	~VD_ProgressWnd() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	// The cancel message goes to the target; everything else takes the window's path.
	void HandleMessage(VD_Message* message) override;
	// Centred on the screen, then shown.
	void Show() override;

	// The bar's value, shown at once.
	void SetValue(float value);
	VD_ProgressBar* ProgressBar() const { return fBar; }
	int32_t CancelMessage() const { return fCancelMessage; }

private:
	int32_t fCancelMessage;
	VD_ProgressBar* fBar = nullptr;
	VD_Handler* fTarget;
};

// Makes this window the progress window the lower layers open (OpenProgressWindow), for a program
// with windows.
void InstallWidgetProgressHook();
// Whether the lower layers' progress windows are these (not a hook of a test's).
bool WidgetProgressHookInstalled();
