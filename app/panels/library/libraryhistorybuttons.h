#pragma once

#include <cstdint>

#include "vd_widgets/controls/vd_segmentedbutton.h"

// The browser's Go Back / Go Forward buttons: a segmented button that also tells how long its
// last click was held down, so that a long press can open the history menu.
class LibraryHistoryButtons : public VD_SegmentedButton {
public:
	explicit LibraryHistoryButtons(int32_t message);

	const char* ClassName() const override;
	void MouseDown(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override;
	void MouseUp(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override;

	// Milliseconds between the last press and its release.
	uint32_t HeldMilliseconds() const { return fHeld; }
	void SetHeldMilliseconds(uint32_t held) { fHeld = held; }

private:
	uint32_t fPressedAt = 0;
	uint32_t fHeld = 0;
};
