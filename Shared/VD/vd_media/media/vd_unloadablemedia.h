#pragma once

// Media files that exist but that this build cannot decode. The loaders report each such file
// through the hook the application registers; the hook may be called from any thread.
using UnloadableMediaHook = void (*)(const char* path);

// Null (the default) stops the reports.
void SetUnloadableMediaHook(UnloadableMediaHook hook);
// Calls the hook, when there is one, with the path, and keeps the reason (a few words, "the
// frame is 65535 x 65535 pixels, more than ...") as this thread's latest one.
void ReportUnloadableMedia(const char* path, const char* reason);
// The reason of this thread's latest report, "" before any; a loader's caller names it in its
// message with the file.
const char* LastUnloadableMediaReason();
// Clears this thread's latest reason, and that a failure passes, before a load whose own failure
// is wanted. (Whether a file's failure was already told to the person is kept apart, by the
// layers that tell it.)
void ClearLastUnloadableMediaReason();
// A load on this thread failed for a cause that may pass, not for its file (no process could be
// started to decode it, its decoding process was ended from outside or stalled on a loaded
// machine): a cache does not remember the refusal, and the next request tries the file again.
void ReportPassingMediaFailure();
// Whether a failure since ClearLastUnloadableMediaReason passes.
bool LastMediaFailurePasses();

// A file decoded only in part (its data breaks off or is damaged, and what was read is kept):
// keeps the reason as this thread's latest partial read, apart from the refusals above and
// without calling the hook, for the layer that loaded the file to tell once.
void ReportPartlyReadMedia(const char* reason);
// "" before any, and after ClearLastPartlyReadMediaReason.
const char* LastPartlyReadMediaReason();
void ClearLastPartlyReadMediaReason();
