#pragma once

#include <cstdint>

#include "vd_base/foundation/vd_string.h"

class KovoView;

// OnKeyDown.
class KeyEvent {
public:
	// The binding key that finishes point editing, and the byte its key text holds.
	static constexpr int32_t kBindingKeyCode = -50;
	static constexpr unsigned char kBindingKeyByte = 206;

	KeyEvent() = default;
	~KeyEvent();
	KeyEvent(const KeyEvent&) = delete;
	KeyEvent& operator=(const KeyEvent&) = delete;

	// keyCode and key (its low byte as a one-character text) together.
	void SetKeyCode(int32_t code);
	// The event's own copy of the text; null gives the empty text.
	void SetKey(const char* text) { key.Set(text != nullptr ? text : ""); }

	KovoView* view = nullptr;
	VD_String key;
	int32_t keyCode = 0;
	bool shiftKey = false;
	bool ctrlKey = false;
	bool altKey = false;
};

// The localised name of the key that finishes point editing: "space" with the classic point
// editing keys, else "enter". Null when the lookup gives no text.
const char* BindingKeyName();
