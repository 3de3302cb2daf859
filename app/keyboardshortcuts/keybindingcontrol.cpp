#include "keyboardshortcuts/keybindingcontrol.h"

#include <cctype>
#include <memory>

#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_thread.h"
#include "vd_guibase/views/vd_keybindingnode.h"

namespace {

// The system's default sound.
constexpr int32_t kKeyBindingDefaultBeep = 0;

} // namespace

KeyBindingControl::KeyBindingControl(const char* shortcutText)
    : VD_TextControl(kWidth, shortcutText, kKeyPressed, kStyle)
{
	// Gaining the focus must not put an editor over the field.
	DisableNativeEditing();
	SetCaretFrame(kHiddenCaretFrame);
}

KeyBindingControl::~KeyBindingControl() = default;

const char* KeyBindingControl::ClassName() const
{
	return "KeyBindingControl";
}

void KeyBindingControl::MouseDown(VD_Point point, int32_t, int32_t, VD_Message*)
{
	MoveCaretToEnd();
	fMouseDownPoint = point;
	SetCaretFrame(kHiddenCaretFrame);
	Redraw(true);
}

void KeyBindingControl::KeyDown(int32_t key, int32_t modifiers, int32_t extra)
{
	const int32_t code = key != 0 ? key : extra;
	if (code == 0) {
		Beep(kKeyBindingDefaultBeep);
		return;
	}
	const char keyText[2] = {static_cast<char>(code), '\0'};
	VD_Message message(kKeyPressed);
	message.Set("Key", keyText);
	message.Set("Modifiers", VD_String("%u", static_cast<unsigned>(modifiers)).Buffer());
	SendMessage(&message);
}

void KeyBindingControl::FocusChanged(bool focused)
{
	VD_TextControl::FocusChanged(focused);
	SetCaretFrame(kHiddenCaretFrame);
	SendMessage(kFocusChanged);
}

void KeyBindingControl::DrawFrame(VD_Graphics*, int32_t, float, float)
{
	SetCaretFrame(kHiddenCaretFrame);
}

VD_String KeyBindingLabel(int32_t key, uint32_t modifiers)
{
	std::unique_ptr<VD_String> names(FormatModifierNames(modifiers));
	VD_String label = names != nullptr ? *names : VD_String();
	const char keyText[3] = {' ', static_cast<char>(std::toupper(static_cast<unsigned char>(key))),
	    '\0'};
	return VD_String(label, keyText);
}
