#pragma once

#include <string>

class VD_Path;

// A media file a layer could not read, with the reason, told once until it loads again: in a
// warning over the main window of a run with windows (a worker hands it to the interface
// thread), on the error output of the command line's renders.
void ReportMediaLoadFailure(const VD_Path& file, const std::string& reason);
// The file loaded: a later failure of it is told again. (The reason a loader gives for a
// refusal is another matter: ClearLastUnloadableMediaReason clears that before a load.)
void NoteMediaLoaded(const VD_Path& file);
