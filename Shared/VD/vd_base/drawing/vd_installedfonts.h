#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "vd_base/foundation/vd_path.h"

class VD_Font;

// The installed font faces, and the folders they are found in.
//
// A process-wide list of the font files in the fonts folders and their face names, filled once
// by ScanFonts (the application runs it on a font-scan thread of its own, and every lookup runs
// it first) under a lock of its own.

// The application's "FontDir" when one is set, else fontconfig's font folders.
std::vector<VD_Path> GetFontsFolders();
// Sets the folder kept as "FontDir"; null goes back to the system's folders. The next scan
// lists the new folders only when forced.
void SetFontsFolder(const char* folder);

// The outline font in the file of that name in the fonts folders (the first folder that holds
// one); null when none does or it does not load.
[[nodiscard]] std::unique_ptr<VD_Font> LoadSystemFontFile(const char* fileName);

// Lists the faces of the outline font files of the fonts folders (TrueType, OpenType, their
// collections and Type 1) by face name, one entry per name, leaving out faces without
// outlines. Does nothing once done unless forced.
void ScanFonts(bool force);
// Stopped, ends a scan that runs (after the file in hand) and waits for it, and no scan starts
// until scans are let go again: for the font library's shutdown, since a scan on its own thread
// would read faces the shutdown frees.
void SetFontScansStopped(bool stopped);
// Whether a scanned face name equals the name byte for byte.
[[nodiscard]] bool FontExists(const char* faceName);
// The outline font of the scanned face of that name, or null.
[[nodiscard]] std::unique_ptr<VD_Font> FindFont(const char* faceName);

// The lists of the last scan: file names and face names in the same order (a collection's
// file name comes once for each of its faces).
int32_t InstalledFontCount();
// Empty for an index out of range.
VD_String InstalledFontFileName(int32_t index);
VD_String InstalledFontFaceName(int32_t index);
