#pragma once

#include <cstdint>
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
// preferences, for the QuickTime values; may be null). Every flag carries an explicit "yes" or
// "no". When the settings export every composition, everyCompIndex names the one of this
// program, which then adds the composition's name to its output.
std::vector<std::string> ExportSwitches(const KovoDoc& document, const ExportSettings& settings,
    const VD_Message* prefs, int32_t everyCompIndex = -1);
// The switches of each program to start: one per composition when every composition is
// exported and the document has some, else one.
std::vector<std::vector<std::string>> ExportSwitchSets(
    const KovoDoc& document, const ExportSettings& settings, const VD_Message* prefs);
// Saves a packaged copy of the document into the renderer's folder of copies (the started process
// deletes the copy) and starts the program with the switches, "-deletedocument" "yes" and the
// copy's path; every composition gets a program and a copy of its own. The document keeps its
// modified state. False when a copy could not be saved or a program not started.
bool ExportInSeparateProcess(KovoDoc& document, const ExportSettings& settings,
    const VD_Message* prefs);
// The full path of the running program file, which the launchers start again.
VD_Path ApplicationExecutablePath();
// Starts the exporter ("-exporter") or the batch exporter ("-batchexport") with the paths.
bool LaunchExportTool(bool batch, const std::vector<VD_Path>& paths);
