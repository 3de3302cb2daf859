#pragma once

#include <string>
#include <vector>

class ExportSettings;
class KovoDoc;
class VD_Message;
class VD_Path;

// The export of a document in a second process of the program: its render-with-progress-window
// mode with the settings as switches. The arguments go to the program as a vector, never through
// a shell, so neither paths nor names need quotes.

// The switches of the settings, from "-render-with-ui" to "-output" (prefs: the application's
// preferences, for the QuickTime values; may be null).
std::vector<std::string> ExportSwitches(
    const KovoDoc& document, const ExportSettings& settings, const VD_Message* prefs);
// Saves a packaged copy of the document into the renderer's folder of copies (the started process
// deletes the copy) and starts the program with the switches, "-deletedocument" "yes" and the
// copy's path. The document keeps its modified state. False when nothing could be started.
bool ExportInSeparateProcess(KovoDoc& document, const ExportSettings& settings,
    const VD_Message* prefs);
// The full path of the running program file, which the launchers start again.
VD_Path ApplicationExecutablePath();
// Starts the exporter ("-exporter") or the batch exporter ("-batchexport") with the paths.
bool LaunchExportTool(bool batch, const std::vector<VD_Path>& paths);
