#pragma once

#include <cstdint>

class VD_String;

// How scripts reach the search bar of the main window's Layers panel: the window layer
// registers these (null: none). Each answers false, doing nothing, while the panel is closed.
struct LayersPanelSearch {
	// The chosen kind's index.
	bool (*getContext)(int32_t& index) = nullptr;
	// Index 0 to 9; other numbers are ignored.
	bool (*setContext)(int32_t index) = nullptr;
	// The chosen kind's value, a pop-up's as its index.
	bool (*getValue)(VD_String& value) = nullptr;
	bool (*setValue)(const char* value) = nullptr;
};
void SetLayersPanelSearch(const LayersPanelSearch* search);
