#pragma once

#include <cstdint>
#include <cstdio>

#include "vd_base/foundation/vd_string.h"
#include "vd_base/foundation/vd_stringlist.h"

// The common part of the command-line modes: the arguments of the run, where text lines go
// (standard output, standard error or a log file), numbered error lines and the closing key
// press. It parses nothing itself; each mode's parser sets the flags and the log path.
class CommandLineBase {
public:
	// The buffers messages and error lines are built in; longer texts are cut.
	static constexpr int32_t kLineBufferSize = 2048;

	explicit CommandLineBase(const VD_StringList& argumentList);
	~CommandLineBase();
	CommandLineBase(const CommandLineBase&) = delete;
	CommandLineBase& operator=(const CommandLineBase&) = delete;

	int32_t CountArguments() const;
	// Empty when the index is not below the count.
	VD_String GetArgument(int32_t index) const;
	// The text unchanged: to the log file when one is named (left open), else to standard
	// output unless quiet.
	void Print(const char* text);
	// "Error (code): message", the message being format with argument put in place of its one
	// "%s" (format taken literally when argument is empty). Goes to standard error unless quiet
	// and to the log file when one is named; the log is closed after it. Returns code.
	int32_t ReportError(int32_t code, const char* format, const char* argument);
	// Asks for a key on the terminal and waits for it; the key's character code.
	int32_t Pause();
	// Closes the log file so that the next line reopens it for appending.
	void CloseLog();

	VD_String logPath;
	// Owned; null while closed.
	FILE* logFile = nullptr;
	bool verbose = false;
	bool quiet = false;
	bool console = false;
	bool pause = false;
	VD_StringList arguments;
	// The last error line as written, line end included.
	VD_String lastError;

private:
	// Opens the log for appending when it is not open; false when it cannot be.
	bool _OpenLog();
};
