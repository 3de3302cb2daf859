#include "mainlayer/kovoview_binding.h"

#include "mainlayer/kovoview.h"
#include "scripting/pkg_zelto/pkg_zelto.h"
#include "vd_lua/bind/vd_luabind.h"

VD_LUA_TYPE(VD_View, "VD_View");
VD_LUA_TYPE(KovoView, "KovoView");

namespace {

void BindKovoView(lua_State* L)
{
	vdlua::BeginClassOf<KovoView, VD_View, VD_View>(L, "KovoView", nullptr);
	vdlua::EndClass(L);
}

} // namespace

void RegisterKovoViewBinding()
{
	AddZeltoBinding(&BindKovoView);
}
