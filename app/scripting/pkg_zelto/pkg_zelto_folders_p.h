#pragma once

struct lua_State;

// The ScriptInterface members for folders and folder listings; called while the class is open.
void RegisterScriptInterfaceFoldersMembers(lua_State* L);
