#include "vd_platform/process/vdp_desktop.h"

#include <chrono>
#include <mutex>

#include "vd_platform/process/vdp_process.h"

namespace vdp {

namespace {

std::mutex sHooksLock;
DesktopOpener sOpener;
FileChooser sFileChooser;
FolderChooser sFolderChooser;

template <typename Hook> Hook _Current(const Hook& hook)
{
	std::lock_guard<std::mutex> lock(sHooksLock);
	return hook;
}

// zenity prints the choice followed by a line end and exits with 0; anything else is a cancel.
std::optional<std::string> _RunZenity(std::vector<std::string> argv)
{
	std::string output;
	if (RunProgramWithOutput(argv, output) != 0)
		return std::nullopt;
	while (!output.empty() && (output.back() == '\n' || output.back() == '\r'))
		output.pop_back();
	if (output.empty())
		return std::nullopt;
	return output;
}

// xdg-open's exit code when it found no program for the target.
constexpr int kNoProgramForTarget = 3;
// An opener still running this long after its start has started the program it found: xdg-open's
// generic fallback waits for that program and passes on its exit code, which then tells how the
// watching ended, not whether the target opened. xdg-open's own checks, and a desktop's opener
// that hands the target on, end well within it.
constexpr std::chrono::seconds kProgramStartedAfter {5};

// A target that looks like a switch is refused rather than handed over as one.
bool _Refused(const std::string& target)
{
	return target.empty() || target[0] == '-';
}

} // namespace

bool OpenWithDesktop(const std::string& target)
{
	if (DesktopOpener opener = _Current(sOpener))
		return opener(target);
	if (_Refused(target))
		return false;
	return StartProgramQuietly({"xdg-open", target});
}

void OpenWithDesktop(const std::string& target, std::function<void(bool opened)> answered)
{
	if (!answered)
		answered = [](bool) {};
	if (DesktopOpener opener = _Current(sOpener)) {
		answered(opener(target));
		return;
	}
	if (_Refused(target)) {
		answered(false);
		return;
	}
	const auto started = std::chrono::steady_clock::now();
	auto ended = [started, answered](int exitCode) {
		const bool programRan = std::chrono::steady_clock::now() - started >= kProgramStartedAfter;
		answered(exitCode == 0 || (exitCode != kNoProgramForTarget && programRan));
	};
	if (!StartProgramQuietly({"xdg-open", target}, std::move(ended)))
		answered(false);
}

void SetDesktopOpener(DesktopOpener opener)
{
	std::lock_guard<std::mutex> lock(sHooksLock);
	sOpener = std::move(opener);
}

std::optional<std::string> ChooseFile(
    const std::string& title, const std::vector<std::string>& filters)
{
	if (FileChooser chooser = _Current(sFileChooser))
		return chooser(title, filters);
	std::vector<std::string> argv = {"zenity", "--file-selection", "--title=" + title};
	for (const std::string& filter : filters)
		argv.push_back("--file-filter=" + filter);
	return _RunZenity(std::move(argv));
}

std::optional<std::string> ChooseFolder(const std::string& title)
{
	if (FolderChooser chooser = _Current(sFolderChooser))
		return chooser(title);
	return _RunZenity({"zenity", "--file-selection", "--directory", "--title=" + title});
}

void SetFileChooser(FileChooser chooser)
{
	std::lock_guard<std::mutex> lock(sHooksLock);
	sFileChooser = std::move(chooser);
}

void SetFolderChooser(FolderChooser chooser)
{
	std::lock_guard<std::mutex> lock(sHooksLock);
	sFolderChooser = std::move(chooser);
}

} // namespace vdp
