#pragma once

#include <cstdint>
#include <memory>

class K_ShapeStyle;
class VD_Menu;

// Effect command numbers, shared by the effect menus, the style panel and the style readers:
// kShapeEffectNone is the plain item, and kShapeEffectFirst + type id (0 to 13) makes the effect
// of that type.
constexpr int32_t kShapeEffectNone = 10202;
constexpr int32_t kShapeEffectFirst = 10203;
constexpr int32_t kShapeEffectTypeCount = 14;
constexpr int32_t kShapeEffectLast = kShapeEffectFirst + kShapeEffectTypeCount - 1;
// The disabled heading of the older effects in both menus; never chosen.
constexpr int32_t kShapeEffectLegacyHeading = -1000;

// Makes a new effect with default settings for one type id; each effect kind registers one.
using ShapeEffectCreator = K_ShapeStyle* (*)();

// Registers (or, with null, removes) the maker of one type id; ids outside 0..13 are ignored.
void SetShapeEffectCreator(int32_t typeID, ShapeEffectCreator creator);

// A new effect the caller owns for a command in kShapeEffectFirst..kShapeEffectLast whose kind
// is registered; null for every other number (kShapeEffectNone included).
[[nodiscard]] K_ShapeStyle* CreateShapeEffect(int32_t command);
[[nodiscard]] K_ShapeStyle* CreateShapeEffectByType(int32_t typeID);

// The style panel's effect menus: every effect a user may give a fill or a line, with the plain
// item checked and the older effects under a disabled heading. The caller owns the menu.
[[nodiscard]] std::unique_ptr<VD_Menu> BuildFillStyleMenu();
[[nodiscard]] std::unique_ptr<VD_Menu> BuildLineStyleMenu();
