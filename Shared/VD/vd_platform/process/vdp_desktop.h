#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

// What leaves the process for the desktop: handing a file, folder or address to the desktop's
// opener, and the open and folder choosers. Each is a replaceable function, so headless runs and
// tests never reach the desktop.
namespace vdp {

// Hands the target to the desktop's opener (xdg-open, started without a shell and reaped in the
// background). True when the opener was started; a target beginning with "-" is refused.
[[nodiscard]] bool OpenWithDesktop(const std::string& target);
// The same, telling answered once whether a program opened the target: at once when the opener
// could not be started or a replaced opener answered, else on the thread that reaps xdg-open
// when it ends. Not opened: it found no program for the target (exit code 3), or it failed
// before the program it found could have started (4: the program failed, and the like, within
// seconds of its start). A failure after that is the program's own, once it has run (xdg-open's
// generic fallback waits for it and passes on its exit code): the target was opened. Not told
// when a replaced program starter (SetProgramStarter) took xdg-open.
void OpenWithDesktop(const std::string& target, std::function<void(bool opened)> answered);

using DesktopOpener = std::function<bool(const std::string& target)>;
// Replaces the desktop opener; an empty function restores xdg-open.
void SetDesktopOpener(DesktopOpener opener);

// The modal file-open chooser (zenity). Each filter is "Name | *.ext1 *.ext2"; none shows every
// file. The chosen path, or nothing when cancelled or when no chooser can be shown.
[[nodiscard]] std::optional<std::string> ChooseFile(
    const std::string& title, const std::vector<std::string>& filters);
// The modal folder chooser (zenity); the chosen folder, or nothing.
[[nodiscard]] std::optional<std::string> ChooseFolder(const std::string& title);

using FileChooser = std::function<std::optional<std::string>(
    const std::string& title, const std::vector<std::string>& filters)>;
using FolderChooser = std::function<std::optional<std::string>(const std::string& title)>;
// Replace the choosers; an empty function restores zenity.
void SetFileChooser(FileChooser chooser);
void SetFolderChooser(FolderChooser chooser);

} // namespace vdp
