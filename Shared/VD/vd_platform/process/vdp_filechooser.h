#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The modal file choosers of the framework's system dialogs: open (one file or several), save
// and folder, shown by zenity started without a shell. The chooser is a replaceable function, so
// tests and headless runs never reach the desktop.
namespace vdp {

class NativeWindow;

enum class ChooserKind { kOpen, kOpenMultiple, kSave, kFolder };

struct ChooserFilter {
	std::string name;
	// Glob patterns as "*.ext"; "*.*" and "*" take every file.
	std::vector<std::string> patterns;
};

struct ChooserRequest {
	ChooserKind kind = ChooserKind::kOpen;
	std::string title;
	// The folder the chooser opens in; empty for the chooser's own choice.
	std::string folder;
	// The file name proposed by a save chooser.
	std::string fileName;
	std::vector<ChooserFilter> filters;
	// The window the chooser serves, which it stays above; null for the window holding the
	// keys. Not owned.
	NativeWindow* owner = nullptr;
};

struct ChooserAnswer {
	// One path, or several from a multiple open chooser; never empty in an answer.
	std::vector<std::string> paths;
	// The filter in use when the user chose (0-based); -1 when the chooser cannot tell.
	int32_t filterIndex = -1;
};

// Shows the chooser and waits for it; nothing when the user cancelled or no chooser could be
// shown. On the interface thread the program keeps running its loop meanwhile (repaints,
// timers, workers' sends) while its windows take no input; the chooser is attached to the
// window it serves, and a press on a window of ours brings it to the front. When the chooser
// program could not be started at all, notStarted (when given) receives its name; it is left
// empty otherwise.
[[nodiscard]] std::optional<ChooserAnswer> RunChooser(
    const ChooserRequest& request, std::string* notStarted = nullptr);

using Chooser = std::function<std::optional<ChooserAnswer>(const ChooserRequest& request)>;
// Replaces the chooser; an empty function restores zenity.
void SetChooser(Chooser chooser);

// Ends every chooser program still running (SIGTERM to each), for a process that ends while one
// is shown: a chooser left behind would stay on the screen, attached to a window that is gone.
// Safe in a signal handler and on any thread.
void EndRunningChoosers();

// The program started with zenity's arguments in its place (a stand-in in tests); an empty
// name restores zenity.
void SetChooserProgram(std::string program);

// The argument vector zenity is started with for the request (what the separator of a multiple
// answer is: a line end); attachTo, when not 0, is the server's id of the window the chooser is
// to stay above.
std::vector<std::string> ZenityChooserArguments(
    const ChooserRequest& request, uint64_t attachTo = 0);
// zenity's standard output turned into the answer; nothing for an empty output.
std::optional<ChooserAnswer> ParseZenityAnswer(const ChooserRequest& request, std::string output);

} // namespace vdp
