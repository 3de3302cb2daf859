#pragma once

#include <cstdint>

// Output to the script console, callable from any thread. Each call is one line (a trailing line
// feed is not needed). Every call runs under the process-wide script lock. Until the console
// exists (no sink installed) lines go to standard error.
void ConsolePrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
// One line of text in a packed 0xAARRGGBB colour.
void ConsolePrintColored(const char* text, uint32_t color);
// The same as ConsolePrint, marked as an error line and drawn in the error colour.
void ConsolePrintError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The console's plain text colour, and its error colour: the half-way blend of the text colour
// and red.
inline constexpr uint32_t kConsoleTextColor = 0xFF000000;
inline constexpr uint32_t kConsoleErrorColor = 0xFF800000;

// Receives each line (without its line feed) while installed; called with the script lock held.
using ConsoleSink = void (*)(const char* text, bool isError, void* cookie);
// Installs a sink; null returns output to standard error.
void SetConsoleSink(ConsoleSink sink, void* cookie);
// The same with each line's colour (the console window's sink); it takes precedence over a
// plain sink.
using ConsoleColorSink = void (*)(const char* text, uint32_t color, bool isError, void* cookie);
void SetConsoleColorSink(ConsoleColorSink sink, void* cookie);
// Whether either sink is installed.
bool HasConsoleSink();

// When set, script output bypasses the console: plain lines go to standard output and error
// lines to standard error.
void SetScriptOutputToStdStreams(bool toStdStreams);
bool ScriptOutputToStdStreams();
