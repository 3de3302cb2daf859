#pragma once

#include <cstdint>

#include "vd_base/foundation/vd_path.h"

// The folders of installed scripts, one table for the script installer and the script manager:
// the scripts root "Scripts" in a content folder, and in it "Tool", "Utility", "Menu" and
// "ScriptResources". Existing folders are found without regard to letter case, so a "scripts"
// folder holding "tool" is the same folder as "Scripts/Tool"; folders the program makes are
// spelled as in the table.
enum class ScriptFolder : int32_t { kScripts, kTool, kUtility, kMenu, kScriptResources };

const char* ScriptFolderName(ScriptFolder folder);
// The child of parent that matches the name without regard to letter case (an exact match
// first), else parent with the name appended as given. Empty for an empty parent.
VD_Path FindChildNoCase(const VD_Path& parent, const char* name);
// The script folder inside parent, as FindChildNoCase finds it.
VD_Path ScriptFolderPath(const VD_Path& parent, ScriptFolder folder);
