#pragma once

#include <memory>

class VD_Font;

// The process-wide fonts of the interface: eight slots that own their fonts, and four current
// references into them that controls, tab bars, italic labels and menus read. Changed on the
// interface thread only, while nothing draws text.

extern std::unique_ptr<VD_Font> RegularFont;
extern std::unique_ptr<VD_Font> ItalicFont;
extern std::unique_ptr<VD_Font> SecondaryFont;
extern std::unique_ptr<VD_Font> MenuFont;
extern std::unique_ptr<VD_Font> LargeRegularFont;
extern std::unique_ptr<VD_Font> LargeItalicFont;
extern std::unique_ptr<VD_Font> LargeSecondaryFont;
extern std::unique_ptr<VD_Font> LargeMenuFont;

extern VD_Font* CurrentRegularFont;
extern VD_Font* CurrentSecondaryFont;
extern VD_Font* CurrentItalicFont;
extern VD_Font* CurrentMenuFont;

// The framework start's fonts: built-in bitmap fonts of sets 0, 2, 1, 1 (regular, italic,
// secondary and menu, normal size) and 3, 5, 4, 4 (the same, large), with the current
// references on the normal set. Fonts the slots held before are destroyed.
void CreateBuiltinInterfaceFonts();
// Destroys the fonts of the slots and clears the references.
void DestroyInterfaceFonts();
