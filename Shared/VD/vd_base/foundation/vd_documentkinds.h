#pragma once

#include <cstdint>

class VD_String;

// The document kinds by id and by extension. Extensions are written without a dot and compared
// exactly (case-sensitive).

// The extension of a document kind, with a leading "." when asked; empty for an unknown id.
VD_String DocumentKindExtension(int32_t kind, bool withDot);
// One of the main document extensions: "kovo", "kovox", "kovoproj", "zelto", "zeltox",
// "zeltoproj", "zlto".
bool IsDocumentExtension(const char* extension);
// The second sibling product's documents: "flecko", "fleckox", "fleckoproj".
bool IsFleckoExtension(const char* extension);
// The first sibling product's documents: "stridan", "stridanx", "stridanproj", "brvx".
bool IsStridanExtension(const char* extension);
