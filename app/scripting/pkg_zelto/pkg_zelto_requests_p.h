#pragma once

struct lua_State;

// The script interface's requests to the application, point keys and tracing, registered while
// the class ScriptInterface is entered.
void RegisterScriptInterfaceRequestMembers(lua_State* L);
