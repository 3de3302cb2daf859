#pragma once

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
// $TMPDIR when it names an absolute folder, else /tmp.
std::string SystemTempFolder();
// The running executable's full path.
std::string ExecutablePath();

// Makes a folder only the user can enter (mode 0700) inside base, named prefix and six
// unpredictable characters (mkdtemp). Its path, or empty on failure.
std::string MakePrivateFolder(const std::string& base, const std::string& prefix);

} // namespace vdp
