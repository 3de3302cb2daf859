#pragma once

#include <string>

class VD_Path;

// What of a media file was read: a movie's pictures and its sound are read apart, and one may
// fail while the other loads.
enum class MediaPart { kPicture, kSound };

// A media file a layer could not read, with the reason, told once until what failed of it
// loads again: in a warning over the main window of a run with windows (a worker hands it to
// the interface thread), on the error output of the command line's renders.
void ReportMediaLoadFailure(const VD_Path& file, const std::string& reason, MediaPart part);
// The part of the file loaded: once every part that failed has, a later failure of the file is
// told again. (The reason a loader gives for a refusal is another matter:
// ClearLastUnloadableMediaReason clears that before a load.)
void NoteMediaLoaded(const VD_Path& file, MediaPart part);
