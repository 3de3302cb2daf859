#pragma once

#include <cstdint>

#include "vd_guibase/shell/vd_wnd.h"

class VD_DockingView;

// The small window of a floating palette. Closing it by its title bar only hides it.
class VD_DockingWnd : public VD_Wnd {
public:
	VD_DockingWnd(const char* title, const VD_Rect& frame, bool rememberSize, int32_t windowKind,
	    VD_Wnd* owner, VD_DockingView* palette);

	// The user's close: the window hides, tells the palette and stays.
	bool CanClose() override;
	void GetSizeLimits(VD_Point& minimum, VD_Point& maximum) override;
	// Return and Escape end the editing in the palette instead of reaching the window.
	void KeyDown(int32_t key, int32_t modifiers, int32_t extra) override;

	VD_DockingView* Palette() const { return fPalette; }
	void ForgetPalette() { fPalette = nullptr; }

private:
	VD_DockingView* fPalette;
};
