#pragma once

// The developer switches: file-format selection, debug mode and test mode, each on while a
// marker file of its name lies in the program's shared data folder (read only, never the
// installation or the user's folder). Only whether the file exists counts. Each switch is
// looked up once per process and kept, so a marker made or removed while the program runs
// counts at the next start.

// Whether a file (not a folder) of that name lies in the shared data folder; false without an
// application object.
bool MarkerFileExists(const char* name);
// "EnableFileFormatSelectionMode.txt".
bool IsFileFormatSelectionModeEnabled();
// "EnableDebugMenu.txt" or "EnableDebugMode.txt".
bool IsDebugModeEnabled();
// "EnableTestMenu.txt" or "EnableTestMode.txt".
bool IsTestModeEnabled();
