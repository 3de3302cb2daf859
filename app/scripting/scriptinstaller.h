#pragma once

class VD_Wnd;

// Installs the scripts of a folder laid out with the subfolders "menu", "ScriptResources",
// "tool" and "utility" into the target scripts folder, reporting completion, conflicts and
// failures with alerts of its own over the window; true when the installation completed.
using ScriptFolderInstaller = bool (*)(VD_Wnd* window, const char* folder, const char* target);

// The installer the program uses; null takes it away.
void SetScriptFolderInstaller(ScriptFolderInstaller installer);
// Runs the installer into the target; without one the user is told that scripts cannot be
// installed, and the answer is false.
bool InstallScriptFolder(VD_Wnd* window, const char* folder, const char* target);
