#pragma once

#include <cstddef>
#include <string>

// The folders the program finds rather than makes: the XDG base directories, the desktop, the
// temporary folder and the running executable. Each answer is an absolute UTF-8 path without a
// trailing "/", or empty when there is none.
namespace vdp {

// $HOME, else the home folder of the user's account.
std::string HomeFolder();
// $XDG_CONFIG_HOME when it is an absolute path, else ~/.config.
std::string ConfigHome();
// $XDG_DATA_HOME when it is an absolute path, else ~/.local/share.
std::string DataHome();
// The folder `xdg-user-dir DESKTOP` answers when it exists, else the home folder.
std::string DesktopFolder();
// The folder `xdg-user-dir DOCUMENTS` answers when it exists, else the home folder.
std::string DocumentsFolder();
// $TMPDIR when it names an absolute folder, else /tmp.
std::string SystemTempFolder();
// The running executable's full path.
std::string ExecutablePath();
// $XDG_RUNTIME_DIR when it is an absolute path, else a folder of our own in the temporary
// folder ("kovo-runtime-" and the user id) that only the user can enter; empty when that folder
// cannot be made or is not the user's alone.
std::string UserRuntimeFolder();
// The folder of that name inside the user's runtime folder, made with mode 0700 when missing;
// empty unless it is a real folder (no link) owned by the user that nobody else can enter.
std::string PrivateRuntimeFolder(const char* name);
// A file name for any 8-bit name: letters, digits, ".", "_" and "-" stay, other bytes become
// %XX; a result longer than maxEscaped is cut there and completed with a hash of the whole name.
std::string EscapedFileName(const std::string& name, size_t maxEscaped);

// Makes a folder only the user can enter (mode 0700) inside base, named prefix and six
// unpredictable characters (mkdtemp). Its path, or empty on failure.
std::string MakePrivateFolder(const std::string& base, const std::string& prefix);

} // namespace vdp
