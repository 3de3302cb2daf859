#include "vd_guibase/views/vd_dockingwnd.h"

#include "vd_guibase/views/vd_dockingview.h"
#include "vd_guibase/views/vd_layer.h"

namespace {

constexpr int32_t kReturn = -1;
constexpr int32_t kEscape = -2;

} // namespace

VD_DockingWnd::VD_DockingWnd(const char* title, const VD_Rect& frame, bool rememberSize,
    int32_t windowKind, VD_Wnd* owner, VD_DockingView* palette)
    : VD_Wnd(title, frame, rememberSize, windowKind, owner)
    , fPalette(palette)
{
}

bool VD_DockingWnd::CanClose()
{
	if (!VD_Wnd::CanClose())
		return false;
	Hide();
	if (fPalette != nullptr)
		fPalette->FloatingWindowClosed();
	return false;
}

void VD_DockingWnd::GetSizeLimits(VD_Point& minimum, VD_Point& maximum)
{
	if (fPalette != nullptr)
		fPalette->GetSizeLimits(minimum, maximum);
	else
		VD_Wnd::GetSizeLimits(minimum, maximum);
}

void VD_DockingWnd::KeyDown(int32_t key, int32_t modifiers, int32_t extra)
{
	VD_Layer* shown = fPalette != nullptr ? fPalette->FindLayer() : nullptr;
	VD_View* focus = shown != nullptr ? shown->FocusView() : nullptr;
	if (focus != nullptr && owner != nullptr) {
		const bool keepsReturn = focus == EditingTextView && focus->WantsReturnKey();
		if ((key == kReturn && !keepsReturn) || key == kEscape) {
			focus->SetFocus(false);
			return;
		}
	}
	VD_Wnd::KeyDown(key, modifiers, extra);
}
