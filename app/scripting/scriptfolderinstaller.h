#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vd_base/foundation/vd_path.h"

class VD_StringList;
class VD_Wnd;

// The script installer: copies a folder of add-on scripts ("tool", "utility", "ScriptResources"
// and "menu", any of them) into the scripts root of the content folder, where the script manager
// finds them. Each entry of "tool", "utility" and "ScriptResources" is one item (a file or a
// whole folder); every file below "menu" is one item, so nested menu folders merge into the
// installed ones. Hidden entries and links are never installed, nothing is written through a
// link or outside the scripts root, and items that are replaced are kept in a dated
// "Uninstalled Items" folder there.

// InstallScriptFolder's answers.
inline constexpr int32_t kScriptInstallDone = 0;
inline constexpr int32_t kScriptInstallNothing = -6;
inline constexpr int32_t kScriptInstallFailed = -7;
inline constexpr int32_t kScriptInstallConflict = -12;

// The items of the source folder, in installing order, as paths relative to it ("tool/x.lua").
std::vector<std::string> CollectScriptInstallItems(const VD_Path& source);
// Installs once: kScriptInstallDone, kScriptInstallNothing, kScriptInstallConflict (an item is
// installed already and overwrite is off: nothing has changed) or kScriptInstallFailed (making a
// folder, moving an installed item aside or copying failed, or the way to an item passes
// through a link).
[[nodiscard]] int32_t InstallScriptFolder(
    const VD_Path& source, const VD_Path& scriptsRoot, bool overwrite);
// The folder that receives replaced items: "Uninstalled Items" and today's short date, made
// safe for file names, with " 1", " 2"... when that name is taken. Not made here.
VD_Path UninstallFolderPath(const VD_Path& scriptsRoot);
// Appends the full path of every file below the folder; hidden entries and links are skipped.
void CollectFilesRecursively(const VD_Path& folder, VD_StringList& list);

// The installation with its questions and reports over the owner: the items to install are
// listed for confirmation before anything is copied, a conflict asks whether to replace the
// installed items. True when the installation completed. The shape of the program's script
// folder installer (SetScriptFolderInstaller).
bool RunScriptInstaller(VD_Wnd* owner, const char* source, const char* scriptsRoot);
