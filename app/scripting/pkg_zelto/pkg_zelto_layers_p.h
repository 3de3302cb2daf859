#pragma once

struct lua_State;

// The script interface's layer operations, registered while the class ScriptInterface is
// entered.
void RegisterScriptInterfaceLayerMembers(lua_State* L);
