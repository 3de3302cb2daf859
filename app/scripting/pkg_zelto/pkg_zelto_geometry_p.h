#pragma once

struct lua_State;

// The script interface's counters, type views, geometry, new-shape style, shape building and
// text members, registered while the class ScriptInterface is entered.
void RegisterScriptInterfaceGeometryMembers(lua_State* L);
