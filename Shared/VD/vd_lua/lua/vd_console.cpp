#include "vd_lua/lua/vd_console.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "vd_lua/lua/vd_scriptlock.h"

namespace {

ConsoleSink sSink = nullptr;
void* sSinkCookie = nullptr;
ConsoleColorSink sColorSink = nullptr;
void* sColorSinkCookie = nullptr;
std::atomic<bool> sToStdStreams {false};

std::string FormatLine(const char* format, va_list args)
{
	if (format == nullptr)
		return std::string();
	va_list copy;
	va_copy(copy, args);
	char small[256];
	const int needed = vsnprintf(small, sizeof(small), format, copy);
	va_end(copy);
	if (needed < 0)
		return std::string();
	std::string line;
	if (needed < static_cast<int>(sizeof(small))) {
		line.assign(small, static_cast<size_t>(needed));
	} else {
		line.resize(static_cast<size_t>(needed) + 1);
		vsnprintf(line.data(), line.size(), format, args);
		line.resize(static_cast<size_t>(needed));
	}
	while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
		line.pop_back();
	return line;
}

void Emit(const char* line, uint32_t color, bool isError)
{
	VD_ScriptLock lock;
	if (sToStdStreams) {
		FILE* stream = isError ? stderr : stdout;
		fputs(line, stream);
		fputc('\n', stream);
		fflush(stream);
		return;
	}
	if (sColorSink != nullptr) {
		sColorSink(line, color, isError, sColorSinkCookie);
		return;
	}
	if (sSink != nullptr) {
		sSink(line, isError, sSinkCookie);
		return;
	}
	fputs(line, stderr);
	fputc('\n', stderr);
}

} // namespace

void ConsolePrint(const char* format, ...)
{
	va_list args;
	va_start(args, format);
	const std::string line = FormatLine(format, args);
	va_end(args);
	Emit(line.c_str(), kConsoleTextColor, false);
}

void ConsolePrintColored(const char* text, uint32_t color)
{
	std::string line = text != nullptr ? text : "";
	while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
		line.pop_back();
	Emit(line.c_str(), color, false);
}

void ConsolePrintError(const char* format, ...)
{
	va_list args;
	va_start(args, format);
	const std::string line = FormatLine(format, args);
	va_end(args);
	Emit(line.c_str(), kConsoleErrorColor, true);
}

void SetConsoleSink(ConsoleSink sink, void* cookie)
{
	VD_ScriptLock lock;
	sSink = sink;
	sSinkCookie = cookie;
}

void SetConsoleColorSink(ConsoleColorSink sink, void* cookie)
{
	VD_ScriptLock lock;
	sColorSink = sink;
	sColorSinkCookie = cookie;
}

bool HasConsoleSink()
{
	VD_ScriptLock lock;
	return sSink != nullptr || sColorSink != nullptr;
}

void SetScriptOutputToStdStreams(bool toStdStreams)
{
	sToStdStreams = toStdStreams;
}

bool ScriptOutputToStdStreams()
{
	return sToStdStreams;
}
