#pragma once

#include <cstdint>
#include <span>

#include "vd_base/foundation/vd_string.h"

// The main window's menu bar as data: every menu, its items in order, their command ids,
// default shortcuts and binding names. The bar is built from it, and the factory shortcuts of
// the menu items are generated from it.
enum class MenuRowKind : uint8_t {
	kItem,
	kSeparator,
	// A submenu: the rows up to the matching kEnd are its items.
	kSubmenu,
	kEnd,
	// Submenus whose items are found while the bar is built.
	kTemplates,
	kOpenRecent,
	kLibrary,
	// Relaunch In 32-bit Mode with the separator before it: only with a 32-bit installation.
	kRelaunch,
};

struct MenuRow {
	MenuRowKind kind = MenuRowKind::kItem;
	// The label key ("/Menus/File/New=New"); plain text in the developer menus.
	const char* label = nullptr;
	int32_t id = 0;
	// The default key, an upper-case character; 0 for none.
	char key = 0;
	// Default modifier bits: 1 Shift, 2 Control, 4 Alt.
	int32_t modifiers = 0;
	// The binding name where it is not the label key's path; "" for none.
	const char* binding = nullptr;
};

struct MenuTable {
	// The title's label key, or plain text when not localised.
	const char* title;
	std::span<const MenuRow> rows;
	bool localized = true;
};

namespace menubar {

// Positions of the menus in the bar.
constexpr int32_t kFileMenu = 0;
constexpr int32_t kEditMenu = 1;
constexpr int32_t kDrawMenu = 2;
constexpr int32_t kBoneMenu = 3;
constexpr int32_t kAnimationMenu = 4;
constexpr int32_t kScriptsMenu = 5;
constexpr int32_t kViewMenu = 6;
constexpr int32_t kWindowMenu = 7;
constexpr int32_t kHelpMenu = 8;

constexpr int32_t kFirstTemplate = 21000;
// Only this many templates are acted on.
constexpr int32_t kTemplateLimit = 200;
constexpr int32_t kFirstRecentFile = 3175;
constexpr int32_t kRecentFileCount = 25;
constexpr int32_t kClearRecentMenu = 3200;
constexpr int32_t kShow3DAxes = 3650;

// File to Help, in bar order.
std::span<const MenuTable> MainMenus();
const MenuTable& DebugMenu();
const MenuTable& TestMenu();

// The row's binding name: its own, else the label key's path (before "="); empty for rows
// that have none (separators, submenus, the developer menus' plain items).
VD_String BindingName(const MenuRow& row, bool localizedMenu);

// The shortcut the factory bindings give the row: its default key with the default modifiers
// added to Control (the bar neither shows nor fires a shortcut without a modifier), and Auto
// Hide Curves with Alt as well, since its default is Show Curves' own.
void FactoryShortcut(const MenuRow& row, char& key, int32_t& modifiers);

// The "/Menus" groups of the factory bindings file, one per menu with items that have binding
// names, as the bindings file writes them at the indentation level.
VD_String FactoryBindingGroups(int32_t level);

} // namespace menubar
