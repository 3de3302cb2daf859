// Runs every tests/vd_lua/cases/*.lua as its own test, named after the file, in a fresh engine
// with the framework packages, the binder test package and a capturing console, on the fake
// window system of the widget tests so that the GUI cases can build widgets.

#include <gtest/gtest.h>

#include <string>

#include "bind/bindtestclasses.h"
#include "lua/luatestconsole.h"
#include "support/luacases.h"
#include "vd_lua/lua/vd_luaengine.h"
#include "vd_widgets/support/widget_fixture.h"

namespace {

class LuaCaseTest : public WidgetFixture, public testing::WithParamInterface<std::string> {};

TEST_P(LuaCaseTest, Runs)
{
	LuaTestConsole console;
	VD_LuaEngine engine;
	ASSERT_EQ(engine.OpenFrameworkPackages(), kLuaOK);
	ASSERT_EQ(engine.OpenPackage(&OpenBindTestPackage, "test"), kLuaOK);
	RunLuaCase(engine, console, KOVO_LUA_CASES_DIR, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Cases, LuaCaseTest, testing::ValuesIn(LuaCaseNames(KOVO_LUA_CASES_DIR)),
    [](const testing::TestParamInfo<std::string>& info) { return info.param; });

} // namespace
