#pragma once

#include <cstdint>
#include <deque>

#include "vd_base/foundation/vd_string.h"
#include "vd_guibase/shell/vd_wnd.h"

class VD_LuaConsoleView;

// The script console window: the lines printed by scripts and the program, each in its colour.
// It opens on the first line printed on the interface thread (other threads post their lines to
// that thread and never open it themselves) and closes when the application quits.
class VD_LuaConsole : public VD_Wnd {
public:
	static constexpr int32_t kKind = 0;
	// Lines kept; older ones are dropped.
	static constexpr size_t kMaxLines = 2000;

	struct Line {
		VD_String text;
		uint32_t color;
	};

	// The open console, null while there is none.
	static VD_LuaConsole* Instance();
	// Routes the console output to this window (made when the first line arrives) and closes it
	// when the application quits. Does nothing while another sink is installed.
	static void Install();
	// Closes the open console, if any.
	static void CloseConsole();

	// Prints a line on the interface thread, opening the window when needed.
	static void Print(const char* text, uint32_t color);

	void AddLine(const char* text, uint32_t color);
	const std::deque<Line>& Lines() const { return fLines; }

	void WindowDestroyed() override;

private:
	VD_LuaConsole();
	~VD_LuaConsole() override;

	static void _Sink(const char* text, uint32_t color, bool isError, void* cookie);

	std::deque<Line> fLines;
	VD_LuaConsoleView* fView = nullptr;
};
