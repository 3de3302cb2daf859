#pragma once

#include <string>
#include <vector>

#include "vd_lua/lua/vd_console.h"

// Collects the script console's lines while it lives.
class ConsoleCapture {
public:
	ConsoleCapture() { SetConsoleSink(&ConsoleCapture::_Sink, this); }
	~ConsoleCapture() { SetConsoleSink(nullptr, nullptr); }
	ConsoleCapture(const ConsoleCapture&) = delete;
	ConsoleCapture& operator=(const ConsoleCapture&) = delete;

	const std::vector<std::string>& Lines() const { return fLines; }
	void Clear() { fLines.clear(); }
	bool Saw(const char* text) const
	{
		for (const std::string& line : fLines) {
			if (line == text)
				return true;
		}
		return false;
	}

private:
	static void _Sink(const char* text, bool, void* cookie)
	{
		static_cast<ConsoleCapture*>(cookie)->fLines.emplace_back(text);
	}

	std::vector<std::string> fLines;
};
