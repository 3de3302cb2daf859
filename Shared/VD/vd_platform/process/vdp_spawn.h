#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The one way a child process is started. A tied child is sent SIGKILL when the program ends,
// however the program ends (SIGKILL included), so no chooser or helper is ever left on the screen
// or running without it. Programs are given as argument vectors and started directly, never
// through a shell.
namespace vdp {

// A descriptor of ChildStart that the child inherits as it is, or that becomes /dev/null.
inline constexpr int kChildInherits = -1;
inline constexpr int kChildNull = -2;

struct ChildStart {
	// The program and its arguments; the first names the program, a path when it holds a "/",
	// else it is looked up in PATH.
	std::vector<std::string> argv;
	// When not empty, the file executed, argv[0] then being only the name the child is given.
	std::string program;
	int input = kChildNull;
	int output = kChildInherits;
	int errors = kChildInherits;
	// When not -1, becomes the child's descriptor 3. No other descriptor of ours reaches it.
	int passed = -1;
	// False for a program handed work to do on its own (the exporter, the desktop's opener),
	// which outlives the program that started it.
	bool tied = true;
};

// Starts the child: its process id, or -1 with error set to why (an errno value; a program
// that could not be executed is told here, not by its exit code). Signal dispositions and mask
// are the defaults in the child.
[[nodiscard]] int32_t StartChild(const ChildStart& start, int& error);

} // namespace vdp
