// The VD.GUI module on the fake window system: the checked-in name list, a script dialog driven
// through its message handling, and the file choosers with the chooser replaced.

#include <gtest/gtest.h>

#include <lua.hpp>

#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "lua/luatestconsole.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_lua/bind/vd_luabind.h"
#include "vd_lua/gui/vd_simpledialog.h"
#include "vd_lua/lua/vd_luaengine.h"
#include "vd_lua/lua/vd_scriptlock.h"
#include "vd_platform/process/vdp_filechooser.h"
#include "vd_widgets/dialogs/vd_dialog.h"
#include "vd_widgets/support/widget_fixture.h"

namespace {

class VDGUIPackageTest : public WidgetFixture {
protected:
	void SetUp() override
	{
		WidgetFixture::SetUp();
		fConsole = std::make_unique<LuaTestConsole>();
		fEngine = std::make_unique<VD_LuaEngine>();
		ASSERT_EQ(fEngine->OpenFrameworkPackages(), kLuaOK);
	}
	void TearDown() override
	{
		vdp::SetChooser(nullptr);
		fEngine.reset();
		EXPECT_TRUE(fConsole->Texts().empty()) << fConsole->Texts().front();
		fConsole.reset();
		WidgetFixture::TearDown();
	}

	// Runs a chunk that returns one value; gives it as text ("nil" for none).
	std::string Eval(const char* code)
	{
		VD_ScriptLock lock;
		lua_State* L = fEngine->State();
		const int top = lua_gettop(L);
		std::string result;
		if (luaL_loadstring(L, code) != LUA_OK || lua_pcall(L, 0, 1, 0) != LUA_OK) {
			result = std::string("error: ") + lua_tostring(L, -1);
		} else {
			lua_getglobal(L, "tostring");
			lua_pushvalue(L, -2);
			lua_call(L, 1, 1);
			result = lua_tostring(L, -1);
		}
		lua_settop(L, top);
		return result;
	}

	std::unique_ptr<LuaTestConsole> fConsole;
	std::unique_ptr<VD_LuaEngine> fEngine;
};

TEST_F(VDGUIPackageTest, EveryListedNameExistsAndNothingElse)
{
	std::ifstream list(KOVO_VD_GUI_NAMES);
	ASSERT_TRUE(list.good());
	std::set<std::string> listedTop;
	std::string line;
	int names = 0;
	while (std::getline(list, line)) {
		if (line.empty() || line[0] == '#')
			continue;
		names++;
		const size_t colon = line.find(':');
		std::string check;
		if (colon == std::string::npos) {
			listedTop.insert(line);
			check = "return VD.GUI." + line + " ~= nil";
		} else {
			check = "return type(VD.GUI." + line.substr(0, colon) + "." + line.substr(colon + 1)
			    + ") == 'function'";
		}
		EXPECT_EQ(Eval(check.c_str()), "true") << line;
	}
	EXPECT_GT(names, 0);
	// The module holds nothing the list leaves out.
	const std::string keys = Eval(
	    "local t = {} for k in pairs(VD.GUI) do t[#t + 1] = k end table.sort(t) "
	    "return table.concat(t, ' ')");
	size_t start = 0;
	while (start < keys.size()) {
		size_t end = keys.find(' ', start);
		if (end == std::string::npos)
			end = keys.size();
		const std::string key = keys.substr(start, end - start);
		EXPECT_EQ(listedTop.count(key), 1u) << key << " is not in the name list";
		start = end + 1;
	}
}

TEST_F(VDGUIPackageTest, ScriptDialogCallsValidateAndOK)
{
	ASSERT_EQ(fEngine->RunString(R"(
		MyDialog = {}
		calls = {}
		allow = false
		function MyDialog:UpdateWidgets() calls[#calls + 1] = "update"; self.field:SetValue(3) end
		function MyDialog:OnValidate() calls[#calls + 1] = "validate"; return allow end
		function MyDialog:OnOK() calls[#calls + 1] = "ok:" .. self.field:IntValue() end
		function MyDialog:HandleMessage(msg) calls[#calls + 1] = "msg" end
		dialog = VD.GUI.SimpleDialog("Settings", MyDialog)
		local layout = dialog:GetLayout()
		dialog.field = VD.GUI.TextControl(60, "", 0, VD.GUI.FIELD_INT)
		layout:AddChild(dialog.field)
		layout:AddChild(VD.GUI.StaticText("Count"), VD.GUI.ALIGN_LEFT, 0)
		function Calls() return table.concat(calls, ",") end
	)", "=dialog"),
	    kLuaOK);
	VD_SimpleDialog* dialog = nullptr;
	{
		VD_ScriptLock lock;
		lua_State* L = fEngine->State();
		lua_getglobal(L, "dialog");
		dialog = static_cast<VD_SimpleDialog*>(vdlua::ToObject(L, -1));
		lua_pop(L, 1);
	}
	ASSERT_NE(dialog, nullptr);
	EXPECT_EQ(dialog->Owner(), fWindow) << "the window with the keyboard focus owns it";
	dialog->DoModeless(false);
	Pump();
	ASSERT_NE(dialog->DialogWindow(), nullptr);
	EXPECT_EQ(Eval("return Calls()"), "update");

	VD_Message widget(-40000);
	dialog->HandleMessage(&widget);
	EXPECT_EQ(Eval("return Calls()"), "update,msg");

	// OnValidate refuses: the dialog stays open and OnOK is not called.
	VD_Message ok(VD_Dialog::MSG_OK);
	dialog->DialogWindow()->HandleMessage(&ok);
	EXPECT_EQ(Eval("return Calls()"), "update,msg,validate");
	ASSERT_NE(dialog->DialogWindow(), nullptr);

	EXPECT_EQ(Eval("allow = true return true"), "true");
	dialog->DialogWindow()->HandleMessage(&ok);
	Pump();
	EXPECT_EQ(Eval("return Calls()"), "update,msg,validate,validate,ok:3");

	EXPECT_EQ(Eval("dialog:delete() return tolua.isnull(dialog)"), "true");
	EXPECT_NE(Eval("return dialog:GetLayout()").find("error"), std::string::npos);
}

TEST_F(VDGUIPackageTest, ScriptDialogHooksMayBeInheritedAndLookupsMayFail)
{
	ASSERT_EQ(fEngine->RunString(R"(
		Base = {}
		function Base:OnValidate() validated = true return true end
		Strict = setmetatable({}, { __index = function(t, key)
		  if Base[key] then return Base[key] end
		  error("no member " .. key)
		end })
		strictDialog = VD.GUI.SimpleDialog("Strict", Strict)
	)", "=dialog"),
	    kLuaOK);
	VD_SimpleDialog* dialog = nullptr;
	{
		VD_ScriptLock lock;
		lua_State* L = fEngine->State();
		lua_getglobal(L, "strictDialog");
		dialog = static_cast<VD_SimpleDialog*>(vdlua::ToObject(L, -1));
		lua_pop(L, 1);
	}
	ASSERT_NE(dialog, nullptr);
	// UpdateWidgets and OnOK are missing: the failing lookups are no script errors.
	dialog->UpdateValues(false);
	EXPECT_TRUE(dialog->OnValidate());
	EXPECT_EQ(Eval("return validated"), "true");
	dialog->UpdateValues(true);
	EXPECT_EQ(Eval("strictDialog:delete() return tolua.isnull(strictDialog)"), "true");
}

TEST_F(VDGUIPackageTest, FileChoosersAnswerThePathOrEmpty)
{
	std::optional<vdp::ChooserAnswer> answer;
	std::vector<vdp::ChooserKind> kinds;
	vdp::SetChooser([&](const vdp::ChooserRequest& request) {
		kinds.push_back(request.kind);
		return answer;
	});
	const std::string folder = testing::TempDir();
	answer = vdp::ChooserAnswer {{"/tmp/chosen.lua"}, 0};
	EXPECT_EQ(Eval("return VD.GUI.OpenFile('Open')"), "/tmp/chosen.lua");
	EXPECT_EQ(Eval("return VD.GUI.SaveFile('Save')"), "/tmp/chosen.lua");
	answer = vdp::ChooserAnswer {{folder}, 0};
	const std::string chosen = Eval("return VD.GUI.SelectFolder('Folder')");
	EXPECT_FALSE(chosen.empty());
	EXPECT_NE(chosen.find(folder.substr(0, folder.size() - 1)), std::string::npos) << chosen;

	answer.reset();
	EXPECT_EQ(Eval("return VD.GUI.OpenFile('Open')"), "");
	EXPECT_EQ(Eval("return VD.GUI.SaveFile('Save')"), "");
	EXPECT_EQ(Eval("return VD.GUI.SelectFolder('Folder')"), "");
	EXPECT_EQ(kinds.size(), 6u);
}

TEST_F(VDGUIPackageTest, WidgetsFromScripts)
{
	EXPECT_EQ(Eval(R"(
		local m = VD.GUI.Menu("Pick")
		m:AddItem("One", "", 101)
		m:AddItem("Two", "t", 102)
		m:SetChecked(102, true)
		local result = m:CountItems() .. ":" .. m:FirstCheckedMsg() .. ":" .. m:FirstCheckedLabel()
		m:delete()
		return result
	)"),
	    "2:102:Two");
	EXPECT_EQ(Eval(R"(
		local b = VD.GUI.Button("Go", 7)
		b:SetLabel("Stop")
		local c = VD.GUI.CheckBox("Flag", 8)
		c:SetValue(true)
		local result = tostring(c:Value()) .. ":" .. tolua.type(b) .. ":" .. tostring(b:IsEnabled())
		b:delete()
		tolua.takeownership(c)
		return result
	)"),
	    "true:VD_Button:true");
	EXPECT_EQ(Eval(R"(
		local t = VD.GUI.TextControl(50, "", 0, VD.GUI.FIELD_FLOAT)
		t:SetValue(1.5)
		local result = t:Value()
		t:delete()
		collectgarbage()
		return result
	)"),
	    "1.50");
	EXPECT_EQ(Eval(R"(
		local l = VD.GUI.ImageTextList(100, 80, 5)
		l:AddItem("b")
		l:AddItem("a", true)
		l:InsertItem("c", 0)
		local t = VD.GUI.TextList(100, 80, 6)
		t:AddItemAlphabetically("y")
		t:AddItemAlphabetically("x")
		local result = l:CountItems() .. ":" .. l:GetItem(0) .. ":" .. tostring(l:ContainsItem("a"))
		  .. ":" .. t:GetItem(0)
		l:delete()
		t:delete()
		return result
	)"),
	    "3:c:true:x");
	// A view deleted by the program invalidates its script object.
	EXPECT_EQ(Eval(R"(
		local layout = VD.GUI.SimpleDialog("D", {})
		local s = VD.GUI.StaticText("x")
		layout:GetLayout():AddChild(s)
		layout:delete()
		return tolua.isnull(s)
	)"),
	    "true");
}

} // namespace
