#pragma once

#include <cstdint>

#include "vd_base/foundation/vd_point.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_widgets/text/vd_textcontrol.h"

// The field of the Keyboard Shortcuts dialog into which the user presses a shortcut. It looks like
// a text field showing the current shortcut but never edits text: every key pressed while it has
// the focus goes to its message target as 20801 with "Key" (a one-byte text holding the key code)
// and "Modifiers" (the bits as unsigned decimal: 1 Shift, 2 Control, 4 Alt); gaining or losing
// the focus sends 20807. It never shows a caret.
class KeyBindingControl : public VD_TextControl {
public:
	static constexpr int32_t kKeyPressed = 20801;
	static constexpr int32_t kFocusChanged = 20807;
	static constexpr int32_t kWidth = 200;
	// A plain text field: the numeric kinds would show the shortcut as a number.
	static constexpr int32_t kStyle = FIELD_TEXT;
	// A frame of the caret's blink in which it is not drawn.
	static constexpr int32_t kHiddenCaretFrame = 12;

	explicit KeyBindingControl(const char* shortcutText);
	~KeyBindingControl() override;

	const char* ClassName() const override;
	void MouseDown(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override;
	void KeyDown(int32_t key, int32_t modifiers, int32_t extra) override;
	void FocusChanged(bool focused) override;
	void DrawFrame(VD_Graphics* graphics, int32_t frame, float seconds, float fps) override;

	VD_Point MouseDownPoint() const { return fMouseDownPoint; }

private:
	VD_Point fMouseDownPoint;
};

// The text of a binding: the modifier names ("alt", "shift", "cmd-ctrl", blank-separated), one
// blank, and the key as one upper-case character; without modifiers the text starts with the blank.
[[nodiscard]] VD_String KeyBindingLabel(int32_t key, uint32_t modifiers);
