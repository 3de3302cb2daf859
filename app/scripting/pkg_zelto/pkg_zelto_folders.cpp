// The script members of ScriptInterface that give folders and list a folder.
#include "scripting/pkg_zelto/pkg_zelto_folders_p.h"

#include <lua.hpp>

#include "lib_kovo/layers/layerscripthost.h"
#include "scripting/interface/scriptinterface.h"
#include "vd_lua/bind/vd_luabind.h"

VD_LUA_TYPE(ScriptInterface, "ScriptInterface");

namespace {

using namespace vdlua;

// What a script gets for the trailing arguments it leaves out.
constexpr bool kCommonFolder = false; // AppDir's support folder, not the second one
constexpr bool kHiddenListed = true;

const char* AppDirMember(ScriptInterface*, bool second)
{
	return ScriptInterface::AppDir(second);
}

const char* UserAppDirMember(ScriptInterface*)
{
	return ScriptInterface::UserAppDir();
}

const char* UserContentDirMember(ScriptInterface*)
{
	return ScriptInterface::UserContentDir();
}

const char* ExporterPathMember(ScriptInterface*)
{
	return ScriptInterface::ExporterPath();
}

const char* UserPrefsDirMember(ScriptInterface*)
{
	return ScriptInterface::UserPrefsDir();
}

const char* UserPrefsFileMember(ScriptInterface*)
{
	const char* file = ScriptInterface::UserPrefsFile();
	return ScriptMayReach(file) ? file : nullptr;
}

} // namespace

void RegisterScriptInterfaceFoldersMembers(lua_State* L)
{
	AddFunction(L, "AppDir", &Method<&AppDirMember, kCommonFolder>);
	AddFunction(L, "UserAppDir", &Method<&UserAppDirMember>);
	AddFunction(L, "UserContentDir", &Method<&UserContentDirMember>);
	AddFunction(L, "ExporterPath", &Method<&ExporterPathMember>);
	AddFunction(L, "UserPrefsDir", &Method<&UserPrefsDirMember>);
	AddFunction(L, "UserPrefsFile", &Method<&UserPrefsFileMember>);
	AddFunction(L, "BeginFileListing", &Method<&ScriptInterface::BeginFileListing, kHiddenListed>);
	AddFunction(L, "GetNextFile", &Method<&ScriptInterface::GetNextFile>);
}
