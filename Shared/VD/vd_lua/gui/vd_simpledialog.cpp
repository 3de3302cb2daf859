#include "vd_lua/gui/vd_simpledialog.h"

#include <lua.hpp>

#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_point.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_lua/bind/vd_luabind.h"
#include "vd_lua/lua/vd_luaengine.h"
#include "vd_lua/lua/vd_scriptlock.h"

VD_SimpleDialog::VD_SimpleDialog(const char* title, VD_Wnd* owner)
    : VD_Dialog(title, owner)
    , fLayout(new VD_LayoutView(1, 8, VD_Point(8, 8), VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP))
{
	AddView(fLayout);
}

VD_SimpleDialog::~VD_SimpleDialog()
{
	VD_ScriptLock lock;
	vdlua::Invalidate(this);
	if (fState != nullptr && fTableRef >= 0)
		luaL_unref(fState, LUA_REGISTRYINDEX, fTableRef);
}

void VD_SimpleDialog::Register(lua_State* L, int tableIndex)
{
	VD_ScriptLock lock;
	if (fState != nullptr && fTableRef >= 0)
		luaL_unref(fState, LUA_REGISTRYINDEX, fTableRef);
	fState = L;
	lua_pushvalue(L, tableIndex);
	fTableRef = luaL_ref(L, LUA_REGISTRYINDEX);
}

int VD_SimpleDialog::_CallScript(const char* function, VD_Message* message, bool* result)
{
	if (fState == nullptr || fTableRef < 0)
		return -3;
	VD_ScriptLock lock;
	lua_State* L = fState;
	const int top = lua_gettop(L);
	lua_getglobal(L, "_ALERT");
	const int handler = lua_gettop(L);
	// The table may inherit its functions through a metatable, and the script objects allocate:
	// both under a protected call.
	const int tableRef = fTableRef;
	const auto look = [tableRef, function](lua_State* state) {
		lua_rawgeti(state, LUA_REGISTRYINDEX, tableRef);
		lua_getfield(state, -1, function);
	};
	if (!VD_LuaEngine::RunProtected(L, 0, 1, look) || !lua_isfunction(L, -1)) {
		lua_settop(L, top);
		return -3;
	}
	const int arguments = message != nullptr ? 2 : 1;
	const auto push = [this, message](lua_State* state) {
		vdlua::PushReference(state, this, "VD_SimpleDialog");
		if (message != nullptr)
			vdlua::PushReference(state, message, "VD_Message");
	};
	if (!VD_LuaEngine::RunProtected(L, 0, arguments, push)) {
		if (message != nullptr)
			vdlua::Invalidate(message);
		lua_settop(L, top);
		return -5;
	}
	// Under the engine's instruction budget, as every script call.
	VD_LuaEngine* engine = VD_LuaEngine::Of(L);
	const int handlerIndex = lua_isfunction(L, handler) ? handler : 0;
	const int status = engine != nullptr
	    ? engine->ProtectedCall(arguments, 1, handlerIndex, function)
	    : lua_pcall(L, arguments, 1, handlerIndex);
	if (status == LUA_OK && result != nullptr && lua_isboolean(L, -1))
		*result = lua_toboolean(L, -1) != 0;
	// The message lives only for this call.
	if (message != nullptr)
		vdlua::Invalidate(message);
	lua_settop(L, top);
	return status == LUA_OK ? 0 : -5;
}

void VD_SimpleDialog::HandleMessage(VD_Message* message)
{
	if (message != nullptr && message->fWhat != MSG_OK && message->fWhat != MSG_CANCEL
	    && _CallScript("HandleMessage", message, nullptr) != -3)
		return;
	VD_Dialog::HandleMessage(message);
}

void VD_SimpleDialog::UpdateValues(bool store)
{
	(void)_CallScript(store ? "OnOK" : "UpdateWidgets", nullptr, nullptr);
}

bool VD_SimpleDialog::OnValidate()
{
	bool valid = true;
	(void)_CallScript("OnValidate", nullptr, &valid);
	return valid;
}
