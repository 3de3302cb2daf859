#pragma once

#include <cstdint>

class VD_Path;
class VD_String;

// The document kinds: each fixes a file extension, a display name, a file-dialog pattern and
// three storage flags. Lookups walk the rows in order and stop at the first match, so the
// order decides which kind an extension maps to.

struct DocumentKindRow {
	int32_t kind;
	// Without the dot.
	const char* extension;
	// A zip package holding the project text and "preview.jpg".
	uint8_t package;
	// The current JSON document format (alone or inside a package).
	uint8_t json;
	// The older line-based text format.
	uint8_t legacy;
};

struct DocumentPatternRow {
	int32_t kind;
	const char* pattern;
};

inline constexpr int32_t kDocumentKindCount = 27;
// What an extension that no row holds maps to.
inline constexpr int32_t kUnknownDocumentKind = 200;

extern const DocumentKindRow DocumentKindTable[kDocumentKindCount];
extern const DocumentPatternRow DocumentPatternTable[kDocumentKindCount];

// Lookups by kind (the first row with that number).
VD_String DocumentKindName(int32_t kind);
bool DocumentKindIsPackage(int32_t kind);
bool DocumentKindIsJsonFormat(int32_t kind);
bool DocumentKindIsLegacy(int32_t kind);
// The extension of a document kind, with a leading "." when asked; empty for an unknown kind.
VD_String DocumentKindExtension(int32_t kind, bool withDot);
VD_String DocumentKindPattern(int32_t kind);
bool IsMainDocumentKind(int32_t kind);

// Lookups by extension or path; extensions taken from paths are lower-cased first.
VD_String LowercaseExtension(const char* path);
// The text may carry one leading "."; kUnknownDocumentKind when no row holds it.
int32_t DocumentKindForExtension(const char* extension);
int32_t DocumentKindForPath(const char* path);
bool ExtensionIsJsonFormat(const char* path);
bool ExtensionIsLegacyFormat(const char* path);
bool IsStyleExtension(const char* path);
bool IsExportPath(const char* path);
// The path with the kind's extension; unchanged when it already has it (in any case) or the
// kind is unknown.
VD_Path PathWithDocumentExtension(const char* path, int32_t kind);
// The text after the file name's last "." (anywhere but its first character) replaced;
// unchanged without one.
VD_Path ReplaceExtension(const char* path, const char* extension);

// Tests on an extension already taken from a path: exact, case-sensitive comparison.
// The main documents: "kovo", "kovox", "kovoproj", "zelto", "zeltox", "zeltoproj", "zlto".
bool IsDocumentExtension(const char* extension);
// The former product name's documents: "zelto", "zeltox", "zeltoproj".
bool IsZeltoExtension(const char* extension);
// The first sibling product's documents: "stridan", "stridanx", "stridanproj", "brvx".
bool IsStridanExtension(const char* extension);
// The second sibling product's documents: "flecko", "fleckox", "fleckoproj".
bool IsFleckoExtension(const char* extension);
bool IsStyleKindExtension(const char* extension);
bool IsExportExtension(const char* extension);
bool IsActionExtension(const char* extension);
bool IsJsonFormatExtension(const char* extension);
bool IsLegacyFormatExtension(const char* extension);
