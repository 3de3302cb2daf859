#pragma once

#include <string>

// A problem the person hears of once in a run, whatever the number of times it is met: in a
// warning over the main window of a run with windows (shown from the interface thread's pump,
// after the work that met it), on the error output of the command line's renders. The key names
// the problem (a file, a font and its stand-in); the text says it.
void TellOnce(const std::string& key, const std::string& text);
// The problem of the key is gone: a later one is told again.
void ForgetTold(const std::string& key);
