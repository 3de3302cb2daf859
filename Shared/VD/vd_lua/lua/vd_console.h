#pragma once

// Output to the script console, callable from any thread. Each call is one line (a trailing line
// feed is not needed). Every call runs under the process-wide script lock. Until the console
// exists (no sink installed) lines go to standard error.
void ConsolePrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same, marked as an error line.
void ConsolePrintError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Receives each line (without its line feed) while installed; called with the script lock held.
using ConsoleSink = void (*)(const char* text, bool isError, void* cookie);
// Installs the sink of the console window; null returns output to standard error.
void SetConsoleSink(ConsoleSink sink, void* cookie);
