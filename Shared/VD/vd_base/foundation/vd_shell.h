#pragma once

#include <cstdint>

class VD_ArgumentList;

// Handing paths to the desktop and to other programs. Programs are always started with an
// argument vector, never through a shell: each argument reaches the program as one argument,
// exactly as written, except that an argument wrapped in double quotes (as AppendQuoted makes
// them for a command line) arrives without the quotes.

// Opens the folder holding the file or folder with the desktop's opener. False for a null path
// or an item that does not exist, or when the opener cannot be started.
bool RevealInExplorer(const char* path);

// Opens the file with the desktop's opener, or starts it with the arguments when it is an
// executable file (the program itself is started again this way). True when it was started.
bool ShellOpen(const char* file, const VD_ArgumentList* arguments);

// Result of RunCommand for a program that could not be started; exit codes are 0 to 255.
inline constexpr int32_t kCommandNotStarted = -5;

// Runs the program with the arguments, waits for it to end and returns its exit code; 128 plus
// the signal number when a signal ended it; kCommandNotStarted when it could not be started.
[[nodiscard]] int32_t RunCommand(const char* program, const VD_ArgumentList* arguments);
