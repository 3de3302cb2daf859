#include "vd_lua/packages/pkg_vd_gui.h"

#include <lua.hpp>

#include "vd_lua/bind/vd_luabind.h"

int OpenVDGUIPackage(lua_State* L)
{
	const int top = lua_gettop(L);
	vdlua::OpenRuntime(L);
	vdlua::BeginModule(L, nullptr);
	vdlua::BeginModule(L, "VD");
	vdlua::BeginModule(L, "GUI");
	vdlua::EndModule(L);
	vdlua::EndModule(L);
	vdlua::EndModule(L);
	lua_settop(L, top);
	return 0;
}
