#pragma once

#include <cstdint>

#include "vd_guibase/shell/vd_wnd.h"

class VD_Spinner;

// A small window with a large spinner over an optional message, shown while work goes on in the
// background. It is built hidden; the creator shows it and closes it when the work is done.
class VD_SpinnerWnd : public VD_Wnd {
public:
	// kind 2 (captioned, no close box) or 7; a null or empty message shows the spinner alone.
	VD_SpinnerWnd(const char* title, const char* message, VD_Wnd* owner, int32_t kind);
	~VD_SpinnerWnd() override;

	// Centred on its monitor, its centre a third of the way down, then shown.
	void Show() override;

	VD_Spinner* Spinner() const { return fSpinner; }

private:
	VD_Spinner* fSpinner = nullptr;
};
