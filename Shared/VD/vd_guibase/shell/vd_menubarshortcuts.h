#pragma once

#include <cstdint>

// What a window asks of the menu bar at the top of its front layer (the layer's root view)
// before it hands a key with a modifier to the layer: the widget set's menu bar implements it.
class VD_MenuBarShortcuts {
public:
	virtual ~VD_MenuBarShortcuts() = default;

	virtual int32_t CountMenus() const = 0;
	// Whether an item of the menu at that index has the shortcut: the key's low byte and the
	// modifier bits.
	virtual bool MenuHasShortcut(int32_t menu, uint8_t key, int32_t modifiers) = 0;
};
