#pragma once

#include "vd_guibase/views/vd_view.h"

class VD_ProgressBar;
class VD_Wnd;

// A small view holding a 200-unit progress bar that stretches with it.
class VD_ProgressIndicator : public VD_View {
public:
	// The window is not owned.
	explicit VD_ProgressIndicator(VD_Wnd* window);
	~VD_ProgressIndicator() override;

	VD_ProgressBar* ProgressBar() const { return fBar; }
	VD_Wnd* Window() const { return fWindow; }

private:
	// A child view: the view tree owns it.
	VD_ProgressBar* fBar;
	VD_Wnd* fWindow;
};
