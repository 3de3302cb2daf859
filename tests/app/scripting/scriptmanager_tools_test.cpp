#include "scripting/scriptmanager.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "scripting/toollistfile.h"
#include "scripting/toolscript.h"
#include "scripting_test_util.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_stringtable.h"
#include "vd_guibase/views/vd_keybindingnode.h"
#include "vd_guibase/views/vd_keybindings.h"

namespace {

std::string ToolTreeFileText(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	std::stringstream text;
	text << in.rdbuf();
	return text.str();
}

// Application and user Scripts trees with tool scripts and tool lists.
class ToolListLoading : public ::testing::Test {
protected:
	ToolListLoading()
	{
		bed.host.applicationScripts = folder.Folder("app/Scripts");
		folder.Folder("app/Scripts/Tool");
		folder.Folder("app/Scripts/Tool_vantor");
		bed.host.userContent = folder.Folder("user");
		folder.Folder("user/Scripts");
		folder.Folder("user/Scripts/Tool");
	}
	// A tool whose table is named after the file and whose label tells where it came from.
	void AppTool(const std::string& name, const std::string& folderName = "Tool")
	{
		folder.Write("app/Scripts/" + folderName + "/" + name + ".lua", ToolText(name, "app"));
	}
	void UserTool(const std::string& name, const std::string& text = "")
	{
		folder.Write(
		    "user/Scripts/Tool/" + name + ".lua", text.empty() ? ToolText(name, "user") : text);
	}
	static std::string ToolText(const std::string& table, const std::string& origin)
	{
		return "ScriptName = \"T_" + table + "\"\nT_" + table + " = {}\nfunction T_" + table
		    + ":UILabel() return \"" + origin + "\" end\n";
	}
	std::string FactoryList(const std::string& text)
	{
		return folder.Write("app/Scripts/Tool/_tool_list.txt", text);
	}
	std::string UserList(const std::string& text)
	{
		return folder.Write("user/Scripts/Tool/_tool_list.txt", text);
	}
	// The loaded tools as "group:table" words ("-" for a spacer's table).
	std::vector<std::string> Loaded() const
	{
		std::vector<std::string> words;
		for (const std::unique_ptr<ToolScript>& tool : bed.manager->ToolScripts())
			words.push_back(std::string(tool->groupName.Buffer()) + ":"
			    + (tool->isSpacer ? "-" : tool->tableName.Buffer()));
		return words;
	}
	ScriptManager& Manager() { return *bed.manager; }

	TempFolder folder;
	ScriptingTestBed bed;
};

TEST_F(ToolListLoading, WithoutAUserContentFolderTheFactoryListGoverns)
{
	bed.host.userContent.clear();
	AppTool("pen");
	AppTool("brush");
	AppTool("bones", "Tool_vantor");
	UserTool("pen");
	FactoryList("/* zelto_version 2 */\ngroup Draw\ntool brush\ntool pen\ngroup Rig\ntool bones\n");
	UserList("/* zelto_version 9 */\ngroup Mine\ntool pen\n");
	Manager().LoadToolScripts();
	EXPECT_EQ(Loaded(), std::vector<std::string>({"Draw:T_brush", "Draw:T_pen", "Rig:T_bones"}));
	EXPECT_STREQ(Manager().ToolScripts()[1]->label.Buffer(), "app");
	EXPECT_STREQ(Manager().ToolScripts()[0]->groupKey.Buffer(), "Draw");
}

TEST_F(ToolListLoading, AUserListOfTheFactoryVersionGovernsAndUnlistedToolsComeLast)
{
	AppTool("pen");
	AppTool("brush");
	FactoryList("/* zelto_version 2 */\ngroup Draw\ntool pen\ntool brush\n");
	UserList("/* zelto_version 2 */\ngroup Mine\ntool brush\n");
	Manager().LoadToolScripts();
	EXPECT_EQ(Loaded(), std::vector<std::string>({"Mine:T_brush", "Other:T_pen"}));
	// Unlisted tools have the default group's name but no key.
	EXPECT_TRUE(Manager().ToolScripts()[1]->groupKey.IsEmpty());
	EXPECT_EQ(Manager().VisibleTools().size(), 2u);
}

TEST_F(ToolListLoading, AnOlderUserListWithoutAutoUpdateStaysUntouchedAndTheReferenceIsRefreshed)
{
	AppTool("pen");
	AppTool("brush");
	const std::string factory
	    = FactoryList("/* zelto_version 3 */\ngroup Draw\ntool pen\ntool brush\n");
	const std::string userText = "/* zelto_version 1 */\ngroup Mine\ntool brush\n";
	const std::string user = UserList(userText);
	const std::string reference
	    = folder.Write("user/Scripts/Tool/_reference_tool_list.txt", "/* zelto_version 1 */\n");
	Manager().LoadToolScripts();
	EXPECT_EQ(Loaded(), std::vector<std::string>({"Draw:T_pen", "Draw:T_brush"}));
	EXPECT_EQ(ToolTreeFileText(user), userText);
	EXPECT_EQ(ToolTreeFileText(reference), ToolTreeFileText(factory));
}

TEST_F(ToolListLoading, AnOlderUserListWithAutoUpdateGainsTheNewEntriesAndIsWrittenWhole)
{
	AppTool("pen");
	AppTool("brush");
	AppTool("mine");
	FactoryList("/* zelto_version 3 */\ngroup Draw\ntool pen\ntool brush\n");
	const std::string user = UserList("/* zelto_version 1 */\ngroup Draw\ntool brush\ntool mine\n");
	Manager().SetAutoUpdateToolList(true);
	Manager().LoadToolScripts();
	EXPECT_EQ(Loaded(), std::vector<std::string>({"Draw:T_pen", "Draw:T_brush", "Draw:T_mine"}));
	ToolListFile written(user.c_str());
	ASSERT_TRUE(written.Read());
	EXPECT_EQ(written.version, 3);
	EXPECT_EQ(written.CountEntries(), 4);
	EXPECT_NE(ToolTreeFileText(user).find("tool\tpen\t...\r\ntool\tbrush"), std::string::npos);
}

TEST_F(ToolListLoading, GroupLinesOfOneNameMakeOneGroupAndQuotedKeysAreTranslated)
{
	for (const char* name : {"a", "b", "c", "d"})
		AppTool(name);
	FactoryList("group Draw\ntool a\ngroup \"/Tools/Group/Bones=Bones\"\ntool b\n"
	            "group Draw\ntool c\ngroup \"Open\ntool d\n");
	Manager().LoadToolScripts();
	// Without a string table the key's default text is the translation.
	EXPECT_EQ(Loaded(),
	    std::vector<std::string>({"Draw:T_a", "Draw:T_c", "Bones:T_b", "\"Open:T_d"}));
	EXPECT_STREQ(Manager().ToolScripts()[2]->groupKey.Buffer(), "/Tools/Group/Bones=Bones");
}

TEST_F(ToolListLoading, AToolOrSpacerBeforeTheFirstGroupGoesIntoTheDefaultGroup)
{
	AppTool("a");
	AppTool("b");
	FactoryList("spacer\ntool a\ngroup Draw\ntool b\nspacer\n");
	Manager().LoadToolScripts();
	EXPECT_EQ(Loaded(), std::vector<std::string>({"Other:-", "Other:T_a", "Draw:T_b", "Draw:-"}));
	EXPECT_STREQ(Manager().ToolScripts()[1]->groupKey.Buffer(), "/Tools/Group/Other=Other");
	EXPECT_TRUE(Manager().ToolScripts()[0]->isSpacer);
	// Spacers are never beginner tools but stay visible placeholders.
	EXPECT_EQ(Manager().VisibleTools().size(), 4u);
}

TEST_F(ToolListLoading, AUserToolReplacesTheApplicationsAndABrokenOneFallsBack)
{
	AppTool("pen");
	AppTool("brush");
	AppTool("eraser");
	UserTool("pen");
	UserTool("brush", "error('broken')\n");
	UserTool("eraser", "error('broken')\n");
	FactoryList("group Draw\ntool pen\ntool brush\n");
	Manager().LoadToolScripts();
	ASSERT_EQ(Loaded(), std::vector<std::string>({"Draw:T_pen", "Draw:T_brush"}));
	EXPECT_STREQ(Manager().ToolScripts()[0]->label.Buffer(), "user");
	EXPECT_STREQ(Manager().ToolScripts()[1]->label.Buffer(), "app");
	// Unlisted, the broken user file leaves no tool of that name.
	EXPECT_EQ(Manager().FindToolScript("eraser"), nullptr);
}

TEST_F(ToolListLoading, AListedToolMissingEverywhereIsLeftOut)
{
	AppTool("pen");
	FactoryList("group Draw\ntool ghost\ntool pen\n");
	Manager().LoadToolScripts();
	EXPECT_EQ(Loaded(), std::vector<std::string>({"Draw:T_pen"}));
	EXPECT_TRUE(bed.console.Texts().empty());
}

// A binding manager whose tree holds one bound tool action.
class ToolShortcutTree {
public:
	ToolShortcutTree()
	{
		bindings.root = std::make_unique<VD_KeyBindingNode>(true);
		bindings.root->SetPlatformTags(0, bindings.platformMask);
		auto* group = new VD_KeyBindingNode(true);
		group->groupNameKey = "[TOOLGROUP]/Tools/Group/Draw";
		group->SetPlatformTags(0, bindings.platformMask);
		bindings.root->AppendChild(group);
		auto* action = new VD_KeyBindingNode(false);
		action->actionDescriptionKey = "[TOOL]T_pen";
		action->keyCode = 'p';
		action->modifiers = 1;
		action->SetPlatformTags(0, bindings.platformMask);
		group->AppendChild(action);
	}
	VD_KeyBindings bindings;
};

// A string table of the given lines, current while it lives.
class ToolGroupStringTable {
public:
	ToolGroupStringTable(const TempFolder& folder, const std::string& lines)
	{
		EXPECT_TRUE(fTable.LoadFile(folder.Write("strings.txt", lines).c_str()));
		SetCurrentStringTable(&fTable);
	}
	~ToolGroupStringTable() { SetCurrentStringTable(nullptr); }

private:
	VD_StringTable fTable;
};

TEST_F(ToolListLoading, QuotedGroupKeysAndTheDefaultGroupTakeTheStringTablesText)
{
	for (const char* name : {"a", "b", "c", "d"})
		AppTool(name);
	FactoryList("tool a\ngroup \"/Tools/Group/Bones=Bones\"\ntool b\n"
	            "group /Tools/Group/Bones=Bones\ntool c\n");
	ToolGroupStringTable strings(
	    folder, "/Tools/Group/Other=Andere\n/Tools/Group/Bones=Knochen\n");
	Manager().LoadToolScripts();
	EXPECT_EQ(Loaded(), std::vector<std::string>({"Andere:T_a", "Knochen:T_b",
	                        "/Tools/Group/Bones=Bones:T_c", "Andere:T_d"}));
	ToolShortcutTree tree;
	Manager().RegisterToolShortcuts(&tree.bindings);
	// The unlisted tool's branch is named after the default group's text.
	VD_KeyBindingNode* other = tree.bindings.Root()->FindGroupByKey("[TOOLGROUP]Andere");
	ASSERT_NE(other, nullptr);
	EXPECT_STREQ(other->ChildAt(0)->actionDescriptionKey.Buffer(), "[TOOL]T_d");
	EXPECT_NE(tree.bindings.Root()->FindGroupByKey("[TOOLGROUP]/Tools/Group/Other"), nullptr);
	EXPECT_NE(tree.bindings.Root()->FindGroupByKey("[TOOLGROUP]/Tools/Group/Bones"), nullptr);
}

TEST_F(ToolListLoading, RegisteredShortcutsMakeOneActionPerToolAndKeepBoundKeys)
{
	AppTool("pen");
	AppTool("brush");
	AppTool("loose");
	FactoryList("group \"/Tools/Group/Draw=Draw\"\ntool pen\nspacer\ntool brush\n");
	Manager().LoadToolScripts();
	ToolShortcutTree tree;
	Manager().RegisterToolShortcuts(&tree.bindings);
	const ToolScript* pen = Manager().FindToolScript("pen");
	const ToolScript* brush = Manager().FindToolScript("brush");
	ASSERT_NE(pen, nullptr);
	ASSERT_NE(brush, nullptr);
	EXPECT_EQ(pen->keyCode, 'p');
	EXPECT_EQ(pen->keyModifiers, 1);
	EXPECT_EQ(brush->keyCode, 0);
	VD_KeyBindingNode* root = tree.bindings.Root();
	VD_KeyBindingNode* draw = root->FindGroupByKey("[TOOLGROUP]/Tools/Group/Draw");
	ASSERT_NE(draw, nullptr);
	// The bound action got the tool's label; the new one joined the same branch.
	EXPECT_STREQ(draw->ChildAt(0)->description.Buffer(), "app");
	ASSERT_EQ(draw->CountChildren(), 2);
	EXPECT_STREQ(draw->ChildAt(1)->actionDescriptionKey.Buffer(), "[TOOL]T_brush");
	EXPECT_EQ(draw->ChildAt(1)->keyCode, 0);
	// The unlisted tool's branch is named after the default group's text.
	VD_KeyBindingNode* other = root->FindGroupByKey("[TOOLGROUP]");
	ASSERT_NE(other, nullptr);
	ASSERT_EQ(other->CountChildren(), 1);
	EXPECT_STREQ(other->ChildAt(0)->actionDescriptionKey.Buffer(), "[TOOL]T_loose");
	// Registering again adds nothing.
	Manager().RegisterToolShortcuts(&tree.bindings);
	EXPECT_EQ(draw->CountChildren(), 2);
	EXPECT_EQ(root->CountChildren(), 2);
}

TEST_F(ToolListLoading, ToolShortcutsAddedToAFileTreeLeaveExistingActionsAlone)
{
	AppTool("pen");
	AppTool("brush");
	FactoryList("group \"/Tools/Group/Draw=Draw\"\ntool pen\ntool brush\n");
	Manager().LoadToolScripts();
	ToolShortcutTree tree;
	Manager().AddToolShortcuts(tree.bindings.Root(), nullptr);
	Manager().AddToolShortcuts(nullptr, nullptr);
	const ToolScript* pen = Manager().FindToolScript("pen");
	EXPECT_EQ(pen->keyCode, 0);
	VD_KeyBindingNode* draw = tree.bindings.Root()->FindGroupByKey("[TOOLGROUP]/Tools/Group/Draw");
	ASSERT_EQ(draw->CountChildren(), 2);
	EXPECT_TRUE(draw->ChildAt(0)->description.IsEmpty());
	EXPECT_EQ(draw->ChildAt(1)->platformTags, 0u);
}

} // namespace
