#include "panels/library/libraryhistorybuttons.h"

#include "vd_platform/thread/vdp_thread.h"

LibraryHistoryButtons::LibraryHistoryButtons(int32_t message)
    : VD_SegmentedButton(message)
{
}

const char* LibraryHistoryButtons::ClassName() const
{
	return "LibraryHistoryButtons";
}

void LibraryHistoryButtons::MouseDown(
    VD_Point point, int32_t button, int32_t modifiers, VD_Message* event)
{
	fPressedAt = vdp::TickCount();
	fHeld = 0;
	VD_SegmentedButton::MouseDown(point, button, modifiers, event);
}

void LibraryHistoryButtons::MouseUp(
    VD_Point point, int32_t button, int32_t modifiers, VD_Message* event)
{
	fHeld = vdp::TickCount() - fPressedAt;
	VD_SegmentedButton::MouseUp(point, button, modifiers, event);
}
