#include "vd_platform/window/vdp_keyboard.h"

#include <bitset>

#include "vd_platform/window/vdp_nativewindow.h"
#include "vd_platform/window/vdp_windowmessages.h"

namespace vdp {

namespace {

// A disabled window gets no keys; the keyboard state still follows them.
bool IsDisabled(NativeWindow* window)
{
	return NativeWindow::IsLive(window) && !window->IsEnabled();
}

constexpr int32_t kShift = 1;
constexpr int32_t kControl = 2;
constexpr int32_t kAlt = 4;

// Virtual keys are one byte.
std::bitset<256> sDown;

bool AltAlone(int32_t modifiers)
{
	return (modifiers & (kAlt | kControl)) == kAlt;
}

// The lParam bit 29 of key messages: Alt was down.
intptr_t KeyFlags(int32_t modifiers, bool up)
{
	intptr_t flags = 1;
	if (modifiers & kAlt)
		flags |= intptr_t(1) << 29;
	if (up)
		flags |= intptr_t(3) << 30;
	return flags;
}

void SendCharacter(NativeWindow* window, uint32_t unit, int32_t modifiers)
{
	NativeWindow::Send(
	    window, AltAlone(modifiers) ? kWmSysChar : kWmChar, unit, KeyFlags(modifiers, false));
}

} // namespace

bool Keyboard::IsDown(int32_t virtualKey)
{
	return virtualKey > 0 && virtualKey < 256 && sDown.test(size_t(virtualKey));
}

int32_t Keyboard::Modifiers()
{
	int32_t modifiers = 0;
	if (IsDown(kVkShift))
		modifiers |= kShift;
	if (IsDown(kVkControl))
		modifiers |= kControl;
	if (IsDown(kVkMenu))
		modifiers |= kAlt;
	return modifiers;
}

void Keyboard::ReleaseAll()
{
	sDown.reset();
}

int32_t Keyboard::ControlCharacter(int32_t virtualKey, int32_t modifiers)
{
	const bool control = (modifiers & kControl) != 0;
	const bool alt = (modifiers & kAlt) != 0;
	switch (virtualKey) {
	case kVkBack:
		return 8;
	case kVkTab:
		return control ? 0 : 9;
	case kVkReturn:
		return control ? 10 : 13;
	case kVkEscape:
		return 27;
	default:
		break;
	}
	if (!control || alt)
		return 0;
	if (virtualKey >= 'A' && virtualKey <= 'Z')
		return virtualKey - 'A' + 1;
	switch (virtualKey) {
	case kVkOem4:
		return 27;
	case kVkOem5:
		return 28;
	case kVkOem6:
		return 29;
	default:
		return 0;
	}
}

void Keyboard::KeyDown(NativeWindow* window, int32_t virtualKey)
{
	if (virtualKey <= 0 || virtualKey >= 256)
		return;
	sDown.set(size_t(virtualKey));
	if (IsDisabled(window))
		return;
	const int32_t modifiers = Modifiers();
	// Alt itself goes down as a system key too.
	const bool system = AltAlone(modifiers);
	NativeWindow::Send(window, system ? kWmSysKeyDown : kWmKeyDown, uintptr_t(virtualKey),
	    KeyFlags(modifiers, false));
	if (int32_t character = ControlCharacter(virtualKey, modifiers); character != 0)
		SendCharacter(window, uint32_t(character), modifiers);
}

void Keyboard::KeyUp(NativeWindow* window, int32_t virtualKey)
{
	if (virtualKey <= 0 || virtualKey >= 256)
		return;
	const int32_t modifiers = Modifiers();
	sDown.reset(size_t(virtualKey));
	if (IsDisabled(window))
		return;
	NativeWindow::Send(window, AltAlone(modifiers) ? kWmSysKeyUp : kWmKeyUp, uintptr_t(virtualKey),
	    KeyFlags(modifiers, true));
}

void Keyboard::Text(NativeWindow* window, const char* utf8)
{
	if (utf8 == nullptr || IsDisabled(window))
		return;
	const int32_t modifiers = Modifiers();
	if ((modifiers & (kControl | kAlt)) == kControl)
		return;
	const auto* p = reinterpret_cast<const unsigned char*>(utf8);
	while (*p != 0) {
		uint32_t code;
		int32_t length;
		if (*p < 0x80) {
			code = *p;
			length = 1;
		} else if ((*p & 0xE0) == 0xC0) {
			code = *p & 0x1F;
			length = 2;
		} else if ((*p & 0xF0) == 0xE0) {
			code = *p & 0x0F;
			length = 3;
		} else if ((*p & 0xF8) == 0xF0) {
			code = *p & 0x07;
			length = 4;
		} else {
			p++;
			continue;
		}
		bool valid = true;
		for (int32_t i = 1; i < length; i++) {
			if ((p[i] & 0xC0) != 0x80) {
				valid = false;
				length = i;
				break;
			}
			code = (code << 6) | (p[i] & 0x3F);
		}
		p += length;
		if (!valid || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
			continue;
		// Control characters come with their keys, never as text.
		if (code < 0x20 || code == 0x7F)
			continue;
		if (code >= 0x10000) {
			code -= 0x10000;
			SendCharacter(window, 0xD800 + (code >> 10), modifiers);
			SendCharacter(window, 0xDC00 + (code & 0x3FF), modifiers);
		} else {
			SendCharacter(window, code, modifiers);
		}
	}
}

} // namespace vdp
