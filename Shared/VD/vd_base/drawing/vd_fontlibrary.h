#pragma once

// The process's one FreeType library instance, which every outline font is opened with. The
// framework start makes it before any font is loaded; until then, and after the shutdown,
// loading an outline or system font gives none.

// Makes the instance (memory from the C heap, the default modules); true when it exists
// afterwards. Further calls do nothing.
[[nodiscard]] bool InitFontLibrary();
// Frees the instance. Every font opened with it must have been destroyed before.
void ShutdownFontLibrary();
bool FontLibraryReady();
