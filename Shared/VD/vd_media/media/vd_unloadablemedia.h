#pragma once

// Media files that exist but that this build cannot decode. The loaders report each such file
// through the hook the application registers; the hook may be called from any thread.
using UnloadableMediaHook = void (*)(const char* path);

// Null (the default) stops the reports.
void SetUnloadableMediaHook(UnloadableMediaHook hook);
// Calls the hook, when there is one, with the path.
void ReportUnloadableMedia(const char* path);
