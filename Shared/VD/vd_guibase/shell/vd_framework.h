#pragma once

#include <cstdint>
#include <functional>
#include <memory>

class VD_App;
class VD_Cursor;

// The process's start and end around the application object: the entry function collects the
// arguments and the documents to open, starts the framework's process-wide services, builds
// and runs the application, and takes everything down again.

// Random numbers, the blend tables, the image library, the font library with the eight
// built-in interface fonts, and the audio library. Without the font library, neither fonts nor
// audio are set up.
void InitFramework();
// The reverse, in order: audio, the interface fonts and the font library, the shared image
// cache, the OpenGL texture cache.
void ShutdownFramework();

// The three standard cursors, made by the application object from the resource images
// "vd_guibase/wait_cursor", "vd_guibase/ibeam_cursor" and "vd_guibase/eyedropper_cursor", and
// destroyed by ShutdownFramework. Null before they are made.
enum class StandardCursor : int32_t { kWait, kIBeam, kEyedropper };
VD_Cursor* GetStandardCursor(StandardCursor which);
void CreateStandardCursors();
void DestroyStandardCursors();

// The image patterns that InitFramework set; empty before.
const char* ImageFilePatterns();

// Puts every thread of the process, and the threads it starts later, a below-normal step
// further from the processor; once per process.
void LowerProcessPriority();

// The widget set's spacing factor, set by the entry function before the application runs.
float WidgetSpacingScale();
void SetWidgetSpacingScale(float scale);

// The program's entry: collects the arguments (the documents to open are the later arguments
// that name existing files or folders, quotes removed, resolved to full paths), records the
// interface thread, starts the framework and the window system (unless one is installed
// already), builds the application with makeApp, selects the default colour preset, runs the
// application, destroys it and shuts down. Returns 0.
int32_t EntryPoint(
    int argc, const char* const* argv, const std::function<std::unique_ptr<VD_App>()>& makeApp);
