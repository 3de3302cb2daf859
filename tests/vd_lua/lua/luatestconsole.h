#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Captures the script console's lines while it lives.
class LuaTestConsole {
public:
	struct Line {
		std::string text;
		uint32_t color;
		bool isError;
	};

	LuaTestConsole();
	~LuaTestConsole();
	LuaTestConsole(const LuaTestConsole&) = delete;
	LuaTestConsole& operator=(const LuaTestConsole&) = delete;

	std::vector<Line> Lines() const;
	std::vector<std::string> Texts() const;

private:
	static void _Sink(const char* text, uint32_t color, bool isError, void* cookie);
	std::vector<Line> fLines;
};
