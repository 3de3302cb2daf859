#include "lua/luatestconsole.h"

#include "vd_lua/lua/vd_console.h"
#include "vd_lua/lua/vd_scriptlock.h"

LuaTestConsole::LuaTestConsole()
{
	SetConsoleColorSink(&LuaTestConsole::_Sink, this);
}

LuaTestConsole::~LuaTestConsole()
{
	SetConsoleColorSink(nullptr, nullptr);
}

std::vector<LuaTestConsole::Line> LuaTestConsole::Lines() const
{
	VD_ScriptLock lock;
	return fLines;
}

std::vector<std::string> LuaTestConsole::Texts() const
{
	VD_ScriptLock lock;
	std::vector<std::string> texts;
	for (const Line& line : fLines)
		texts.push_back(line.text);
	return texts;
}

void LuaTestConsole::_Sink(const char* text, uint32_t color, bool isError, void* cookie)
{
	static_cast<LuaTestConsole*>(cookie)->fLines.push_back({text, color, isError});
}
