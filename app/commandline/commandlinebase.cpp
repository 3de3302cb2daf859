#include "commandline/commandlinebase.h"

#include <cstring>
#include <termios.h>
#include <unistd.h>

#include "vd_base/foundation/vd_encoding.h"

namespace {

// Cuts the text to at most limit bytes, at a character boundary.
void CutToBytes(VD_String& text, int32_t limit)
{
	if (text.Length() <= limit)
		return;
	int32_t end = limit;
	// Never leave half a UTF-8 sequence behind.
	while (end > 0 && (static_cast<unsigned char>(text.CharAt(end)) & 0xC0) == 0x80)
		end--;
	text = text.Left(end);
}

} // namespace

CommandLineBase::CommandLineBase(const VD_StringList& argumentList)
{
	arguments.AppendList(argumentList);
}

CommandLineBase::~CommandLineBase()
{
	CloseLog();
}

int32_t CommandLineBase::CountArguments() const
{
	return arguments.Count();
}

VD_String CommandLineBase::GetArgument(int32_t index) const
{
	if (index < 0 || index >= arguments.Count())
		return VD_String();
	return VD_String(arguments.StringAt(index));
}

bool CommandLineBase::_OpenLog()
{
	if (logFile == nullptr)
		logFile = OpenFileUtf8(logPath.Buffer(), "a");
	return logFile != nullptr;
}

void CommandLineBase::CloseLog()
{
	if (logFile != nullptr) {
		std::fclose(logFile);
		logFile = nullptr;
	}
}

void CommandLineBase::Print(const char* text)
{
	if (text == nullptr)
		return;
	if (!logPath.IsEmpty()) {
		if (_OpenLog()) {
			std::fputs(text, logFile);
			std::fflush(logFile);
		}
		return;
	}
	if (!quiet) {
		std::fputs(text, stdout);
		std::fflush(stdout);
	}
}

int32_t CommandLineBase::ReportError(int32_t code, const char* format, const char* argument)
{
	// The argument is put in place by hand: neither the format nor the argument is ever read as
	// a printf format, so a path holding "%n" stays text.
	VD_String message(format != nullptr ? format : "");
	if (argument != nullptr && argument[0] != '\0') {
		const int32_t at = message.Find("%s");
		if (at >= 0) {
			VD_String filled(message.Left(at));
			filled.Append(argument);
			filled.Append(message.Substring(at + 2, -1).Buffer());
			message = filled;
		}
	}
	// Both the message and the whole line fit their buffers (one byte for the terminator).
	CutToBytes(message, kLineBufferSize - 1);
	VD_String line("Error (%d): ", code);
	CutToBytes(message, kLineBufferSize - 2 - line.Length());
	line.Append(message);
	line.AppendChar('\n');
	lastError = line;
	if (!quiet) {
		std::fputs(line.Buffer(), stderr);
		std::fflush(stderr);
	}
	if (!logPath.IsEmpty()) {
		if (_OpenLog())
			std::fputs(line.Buffer(), logFile);
		CloseLog();
	}
	return code;
}

int32_t CommandLineBase::Pause()
{
	std::fputs("Press any key to continue...\n", stdout);
	std::fflush(stdout);
	const int fd = STDIN_FILENO;
	termios saved {};
	const bool terminal = isatty(fd) != 0 && tcgetattr(fd, &saved) == 0;
	if (terminal) {
		termios raw = saved;
		raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
		raw.c_cc[VMIN] = 1;
		raw.c_cc[VTIME] = 0;
		(void)tcsetattr(fd, TCSANOW, &raw);
	}
	unsigned char key = 0;
	const ssize_t got = read(fd, &key, 1);
	if (terminal)
		(void)tcsetattr(fd, TCSANOW, &saved);
	return got == 1 ? key : 0;
}
