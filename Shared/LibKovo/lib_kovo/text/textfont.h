#pragma once

#include <memory>

class VD_Font;

// The outline font a text is built from, for the font name a text layer or Insert Text keeps:
// the installed face of that name when it draws every character of the text it has; else
// fontconfig's closest installed face that does, told once with the reason (the font is not
// installed, its file is damaged, it holds pictures of its glyphs and no outlines) and the face
// that stands in. Null for an empty name, or when no installed face can draw at all (told too).
[[nodiscard]] std::unique_ptr<VD_Font> OpenTextFont(const char* fontName, const char* text);
