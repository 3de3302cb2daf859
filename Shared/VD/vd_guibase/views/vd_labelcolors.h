#pragma once

#include <cstdint>

#include "vd_base/foundation/rgb_color.h"

// The colour labels that layers and other items carry as a small index: 0 is no label (plain
// grey), 1 to 11 the named colours.
class LabelColors {
public:
	static constexpr int32_t kCount = 12;
	static constexpr int32_t kPlain = 0;

	// The process-wide table, made on the first call (safely, whichever thread makes it) and
	// never freed.
	static const LabelColors& Get();

	// The colour of index 1 to 11; the plain colour for 0 and any other value.
	rgb_color ColorOf(int32_t index) const;

private:
	LabelColors();

	rgb_color fColors[kCount];
};

// The localised name of index 0 to 11; the localised "Plain" for any other value. Valid
// through the next lookups of the string table's ring.
const char* LabelColorName(int32_t index);

// Rebuilds the menu as the label menu: "Plain" (command firstCommand), a separator, then the
// eleven colours sorted by their localised names, each with firstCommand plus its index. A
// chosen item's command minus firstCommand is the label index. Works with any menu that offers
// the widget set's RemoveAllItems, AddItem, AddItemAlphabetically and InsertItem.
template <class Menu> void BuildLabelColorMenu(Menu& menu, int32_t firstCommand)
{
	menu.RemoveAllItems();
	menu.AddItem(LabelColorName(1), 0, firstCommand + 1, 0, nullptr);
	for (int32_t index = 2; index < LabelColors::kCount; index++)
		menu.AddItemAlphabetically(LabelColorName(index), 0, firstCommand + index);
	menu.InsertItem(0, "", 0, 0);
	menu.InsertItem(0, LabelColorName(LabelColors::kPlain), 0, firstCommand);
}
