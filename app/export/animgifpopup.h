#pragma once

#include <cstdint>

#include "vd_widgets/dialogs/vd_dialog.h"

class VD_CheckBox;
class VD_Handler;
class VD_Menu;
class VD_PopupMenu;

// The message numbers of the "Num Colors" items, 2 colours (-1000) to 256 colours (-993).
bool IsGIFColorsCode(int32_t code);

// The small Animated GIF Options dialog: number of colours, dithering, transparency and frame
// differencing. Shown as a pop-up by its owner, which receives its messages and reads the fields
// after it closes.
class AnimGIFPopup : public VD_Dialog {
public:
	static constexpr int32_t kFirstColorsCode = -1000;
	static constexpr int32_t kLastColorsCode = -993;

	explicit AnimGIFPopup(VD_Handler* owner);
	~AnimGIFPopup() override;

	void HandleMessage(VD_Message* message) override;
	// false loads the controls from the fields, true stores them into the fields.
	void UpdateValues(bool store) override;

	VD_Menu* ColorsMenu() const;
	VD_PopupMenu* ColorsPopup() const { return fColorsPopup; }
	VD_CheckBox* DitheringBox() const { return fDithering; }
	VD_CheckBox* TransparencyBox() const { return fTransparency; }
	VD_CheckBox* FrameDifferencingBox() const { return fFrameDifferencing; }

	int32_t numColors = 256;
	bool dithering = true;
	bool transparency = false;
	bool frameDifferencing = true;

private:
	VD_Handler* fOwner;
	VD_PopupMenu* fColorsPopup = nullptr;
	VD_CheckBox* fDithering = nullptr;
	VD_CheckBox* fTransparency = nullptr;
	VD_CheckBox* fFrameDifferencing = nullptr;
};
