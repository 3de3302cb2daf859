// The Preferences dialog's Tool Layout page over tool scripts and tool lists of a test folder:
// the rows, the rules that enable each command, the moves, the alerts answered as a person does,
// and what OK and Cancel leave in the user's tool list file.
#include "dialogs/preferences/prefsdlog.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app_test_util.h"
#include "application/appprefs.h"
#include "mainwindow/alert_answers.h"
#include "mainwindow/mainwindow_fixture.h"
#include "scripting/scripthost.h"
#include "scripting/scriptmanager.h"
#include "scripting/toollistfile.h"
#include "scripting/toolscript.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/controls/vd_dynamictext.h"
#include "vd_widgets/controls/vd_statictext.h"
#include "vd_widgets/lists/vd_listview.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace {

namespace fs = std::filesystem;

std::string PrefsToolLayoutRead(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	std::stringstream text;
	text << in.rdbuf();
	return text.str();
}

// The application's and the user's Scripts folders of the test.
class PrefsToolLayoutHost : public ScriptHost {
public:
	VD_Path ApplicationScriptsFolder() override { return VD_Path(applicationScripts.c_str()); }
	VD_Path UserContentFolder(const char* subFolder) override
	{
		if (userContent.empty())
			return VD_Path();
		VD_Path folder(userContent.c_str());
		if (subFolder != nullptr && subFolder[0] != '\0')
			folder.Append(subFolder);
		return folder;
	}
	std::string applicationScripts;
	std::string userContent;
};

class PrefsToolLayoutTest : public MainWindowFixture {
protected:
	void SetUp() override
	{
		for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
			const char* value = std::getenv(name);
			fSavedEnv.emplace_back(
			    name, value != nullptr ? std::optional<std::string>(value) : std::nullopt);
			setenv(name, fFolder.Folder("config").c_str(), 1);
		}
		MainWindowFixture::SetUp();
		fSavedPrefs = AppPrefs();
		fFolder.Folder("app");
		fHost.applicationScripts = fFolder.Folder("app/Scripts");
		fFolder.Folder("app/Scripts/Tool");
		fHost.userContent = fFolder.Folder("user");
		fFolder.Folder("user/Scripts");
		SetScriptHost(&fHost);
		// Four installed tools: pen and brush draw (tools), bones and extra are buttons.
		AppTool("pen", true, "Pen");
		AppTool("brush", true, "Brush");
		AppTool("bones", false, "Bones");
		AppTool("extra", false, "Extra");
		fFactory = fFolder.Write("app/Scripts/Tool/_tool_list.txt",
		    "/* zelto_version 2 */\ngroup Draw\ntool pen\ntool brush\ngroup Rig\nbutton bones\n");
		AppPrefs().autoUpdateToolList = true;
	}
	void TearDown() override
	{
		fDialog.reset();
		SetScriptHost(nullptr);
		AppPrefs() = fSavedPrefs;
		MainWindowFixture::TearDown();
		for (const auto& [name, value] : fSavedEnv) {
			if (value)
				setenv(name.c_str(), value->c_str(), 1);
			else
				unsetenv(name.c_str());
		}
	}
	void AppTool(const std::string& name, bool tool, const std::string& label)
	{
		const std::string table = "T_" + name;
		std::string text = "ScriptName = \"" + table + "\"\n" + table + " = {}\nfunction " + table
		    + ":UILabel() return \"" + label + "\" end\n";
		if (tool)
			text += "function " + table + ":OnMouseDown(si, mouseEvent) end\n";
		fFolder.Write("app/Scripts/Tool/" + name + ".lua", text);
	}
	std::string UserListPath() const { return fFolder.File("user/Scripts/Tool/_tool_list.txt"); }
	std::string UserList(const std::string& text)
	{
		fFolder.Folder("user/Scripts/Tool");
		return fFolder.Write("user/Scripts/Tool/_tool_list.txt", text);
	}
	// The tools loaded from the folders, then the dialog with its pages loaded.
	void Open()
	{
		ScriptManager& scripts = fApp->Scripts();
		scripts.SaveScriptPrefs();
		scripts.LoadToolScripts();
		fDialog = std::make_unique<PrefsDlog>(fMain);
		fDialog->UpdateValues(false);
	}
	void Send(int32_t code)
	{
		VD_Message message(code);
		fDialog->HandleMessage(&message);
	}
	void Select(int32_t row)
	{
		fDialog->ToolList()->SelectOnly(row);
		Send(PrefsDlog::kToolLayoutList);
	}
	// Each row's text, the picture rows by their label.
	std::vector<std::string> Rows() const
	{
		std::vector<std::string> rows;
		VD_ListView* list = fDialog->ToolList();
		for (int32_t i = 0; i < list->CountEntries(); i++) {
			VD_ListEntry* row = list->EntryAt(i);
			std::string text;
			for (int32_t c = 0; c < row->CountChildren(); c++) {
				VD_View* child = row->ChildAt(c);
				if (child->IsKindOf("VD_DynamicText"))
					text = static_cast<VD_DynamicText*>(child)->Value().Buffer();
				else if (child->IsKindOf("VD_StaticText"))
					text = static_cast<VD_StaticText*>(child)->Text().Buffer();
			}
			rows.push_back(text);
		}
		return rows;
	}
	// Which of Add Group, Rename, Remove, Move Up and Move Down are enabled, as "ARXUD" letters
	// or "-".
	std::string Enabled() const
	{
		const std::pair<int32_t, char> buttons[] = {{PrefsDlog::kToolAddGroup, 'A'},
		    {PrefsDlog::kToolRename, 'R'}, {PrefsDlog::kToolRemove, 'X'},
		    {PrefsDlog::kToolMoveUp, 'U'}, {PrefsDlog::kToolMoveDown, 'D'}};
		std::string letters;
		for (const auto& [code, letter] : buttons)
			letters += fDialog->ToolButton(code)->IsEnabled() ? letter : '-';
		return letters;
	}

	TempFolder fFolder;
	PrefsToolLayoutHost fHost;
	std::string fFactory;
	AppPreferences fSavedPrefs;
	std::unique_ptr<PrefsDlog> fDialog;
	std::vector<std::pair<std::string, std::optional<std::string>>> fSavedEnv;
};

TEST_F(PrefsToolLayoutTest, AnEmptyUserListGathersEveryInstalledToolUnderOneOtherGroup)
{
	UserList("/* zelto_version 2 */\n");
	Open();
	ASSERT_FALSE(fDialog->ToolEditingDisabled());
	EXPECT_EQ(Rows(),
	    (std::vector<std::string> {"GROUP: Other (ungrouped tools)", "TOOL: Bones", "TOOL: Brush",
	        "TOOL: Extra", "TOOL: Pen"}));
	EXPECT_EQ(fDialog->OtherGroupIndex(), 0);
	ToolListFile* list = fDialog->UserToolList();
	ASSERT_NE(list, nullptr);
	EXPECT_EQ(list->EntryAt(1)->kind, ToolListEntry::kButton);
	EXPECT_EQ(list->EntryAt(2)->kind, ToolListEntry::kTool);
	// Only the Other group's tools can move up, none down; the group itself stays.
	Select(0);
	EXPECT_EQ(Enabled(), "-----");
	Select(2);
	EXPECT_EQ(Enabled(), "---U-");
}

TEST_F(PrefsToolLayoutTest, TheRulesOfEachRow)
{
	UserList("/* zelto_version 2 */\ngroup Draw\ntool pen\ntool brush\ngroup Mine\nspacer\n"
	         "button bones\ntool gone\n");
	Open();
	// The tool whose script is not installed is dropped; extra is nobody's.
	ASSERT_EQ(Rows(),
	    (std::vector<std::string> {"GROUP: Draw", "TOOL: Pen", "TOOL: Brush", "GROUP: Mine",
	        "(SPACER)", "TOOL: Bones", "GROUP: Other (ungrouped tools)", "TOOL: Extra"}));
	const struct {
		int32_t row;
		const char* enabled;
		const char* help;
	} cases[] = {
	    // The first row is a default group: no remove, rename or move up.
	    {0, "A---D",
	        "The selected group is a Default group. This group cannot be removed or "
	        "renamed."},
	    {1, "A---D", ""},
	    {2, "A--UD", ""},
	    // A group of the user's own.
	    {3, "ARXUD", ""},
	    {4, "A-XUD", ""},
	    // The row directly above the Other group cannot move down.
	    {5, "A--U-", ""},
	    {6, "-----",
	        "The 'Other' group is for tools not yet added to any specific group. This "
	        "group cannot be removed or renamed."},
	    {7, "---U-", ""},
	};
	for (const auto& c : cases) {
		Select(c.row);
		EXPECT_EQ(Enabled(), c.enabled) << c.row;
		EXPECT_STREQ(fDialog->ToolHelpText()->Value().Buffer(), c.help) << c.row;
	}
}

TEST_F(PrefsToolLayoutTest, GroupsMoveWithTheirToolsAndOkWritesTheListAndReloadsTheScripts)
{
	const std::string path = UserList(
	    "/* zelto_version 2 */\ngroup Draw\ntool pen\ntool brush\ngroup Mine\nbutton bones\n");
	Open();
	Select(3);
	Send(PrefsDlog::kToolMoveUp);
	EXPECT_EQ(Rows(),
	    (std::vector<std::string> {"GROUP: Mine", "TOOL: Bones", "GROUP: Draw", "TOOL: Pen",
	        "TOOL: Brush", "GROUP: Other (ungrouped tools)", "TOOL: Extra"}));
	EXPECT_EQ(fDialog->ToolList()->FirstSelectedIndex(), 0);
	Send(PrefsDlog::kToolMoveDown);
	EXPECT_EQ(Rows()[0], "GROUP: Draw");
	EXPECT_EQ(Rows()[3], "GROUP: Mine");
	EXPECT_EQ(fDialog->ToolList()->FirstSelectedIndex(), 3);
	Send(PrefsDlog::kToolMoveUp);

	// A tool moves out of the Other group into the group above it.
	Select(6);
	Send(PrefsDlog::kToolMoveUp);
	EXPECT_EQ(Rows()[5], "TOOL: Extra");
	EXPECT_TRUE(fDialog->ToolLayoutModified());

	fDialog->UpdateValues(true);
	fDialog->Ended(VD_Dialog::MSG_OK);
	EXPECT_EQ(fDialog->ScriptReloads(), 1);
	EXPECT_FALSE(fDialog->ToolListWriteFailed());
	ToolListFile written(path.c_str());
	ASSERT_TRUE(written.Read());
	std::vector<std::string> names;
	for (int32_t i = 0; i < written.CountEntries(); i++)
		names.emplace_back(written.EntryAt(i)->name.Buffer());
	EXPECT_EQ(names, (std::vector<std::string> {"Mine", "bones", "Draw", "pen", "brush", "extra"}))
	    << PrefsToolLayoutRead(path);
	// The reloaded palette follows the written list.
	std::vector<std::string> loaded;
	for (const std::unique_ptr<ToolScript>& tool : fApp->Scripts().ToolScripts())
		loaded.push_back(std::string(tool->groupName.Buffer()) + ":" + tool->label.Buffer());
	EXPECT_EQ(
	    loaded, (std::vector<std::string> {"Mine:Bones", "Draw:Pen", "Draw:Brush", "Draw:Extra"}));
}

TEST_F(PrefsToolLayoutTest, AddGroupRenameAndSpacerWithTheDuplicateAlerts)
{
	UserList("/* zelto_version 2 */\ngroup Draw\ntool pen\ngroup \"/Tools/Group/Mine=Mine\"\n"
	         "tool brush\n");
	Open();
	// A quoted key shows and compares by its looked-up text.
	EXPECT_EQ(Rows()[2], "GROUP: Mine");
	EXPECT_TRUE(fDialog->GroupNameExists("Mine"));

	AlertAnswers answers(fFake);
	Select(1);
	for (const char* taken : {"Draw", "Mine", "Other"}) {
		answers.Press(0);
		fDialog->ToolNameField()->SetValue(taken, false, false);
		Send(PrefsDlog::kToolAddGroup);
	}
	ASSERT_EQ(answers.Seen().size(), 3u);
	EXPECT_EQ(answers.Seen()[0].message, "A group with the name Draw already exists.");
	EXPECT_EQ(answers.Seen()[0].kind, 1);
	EXPECT_EQ(Rows().size(), 7u);

	fDialog->ToolNameField()->SetValue("Paint", false, false);
	Send(PrefsDlog::kToolAddGroup);
	EXPECT_EQ(Rows()[2], "GROUP: Paint");
	EXPECT_EQ(fDialog->ToolList()->FirstSelectedIndex(), 2);
	Send(PrefsDlog::kToolAddSpacer);
	EXPECT_EQ(Rows()[3], "(SPACER)");

	// Renaming the quoted group stores the typed text.
	Select(4);
	fDialog->ToolNameField()->SetValue("Hands", false, false);
	Send(PrefsDlog::kToolRename);
	EXPECT_EQ(Rows()[4], "GROUP: Hands");
	EXPECT_STREQ(fDialog->UserToolList()->EntryAt(4)->name.Buffer(), "Hands");
	// The first row cannot be removed; a spacer can.
	Select(0);
	Send(PrefsDlog::kToolRemove);
	EXPECT_EQ(Rows()[0], "GROUP: Draw");
	Select(3);
	Send(PrefsDlog::kToolRemove);
	EXPECT_EQ(Rows()[3], "GROUP: Hands");
	EXPECT_EQ(fDialog->ToolList()->FirstSelectedIndex(), 3);
	EXPECT_EQ(answers.Seen().size(), 3u);
}

TEST_F(PrefsToolLayoutTest, RestoreFactoryDefaultsThenCancelLeavesTheFileByteForByte)
{
	const std::string path
	    = UserList("/* zelto_version 2 */\ngroup Mine\nbutton bones\ntool pen\n");
	const std::string before = PrefsToolLayoutRead(path);
	Open();
	AlertAnswers answers(fFake);
	answers.Press(1);
	Send(PrefsDlog::kToolRestore);
	ASSERT_EQ(answers.Seen().size(), 1u);
	EXPECT_EQ(answers.Seen()[0].message, "Really, restore factory tool list?");
	EXPECT_EQ(answers.Seen()[0].buttons, (std::vector<std::string> {"Yes", "Cancel"}));
	EXPECT_EQ(Rows()[0], "GROUP: Mine");

	answers.Press(0);
	Send(PrefsDlog::kToolRestore);
	EXPECT_EQ(Rows(),
	    (std::vector<std::string> {"GROUP: Draw", "TOOL: Pen", "TOOL: Brush", "GROUP: Rig",
	        "TOOL: Bones", "GROUP: Other (ungrouped tools)", "TOOL: Extra"}));
	fDialog->Ended(VD_Dialog::MSG_CANCEL);
	EXPECT_EQ(PrefsToolLayoutRead(path), before);
	EXPECT_EQ(fDialog->ScriptReloads(), 0);
}

TEST_F(PrefsToolLayoutTest, TheBoxMakesTheUserListFromTheFactoryListAndOkStoresIt)
{
	AppPrefs().autoUpdateToolList = false;
	Open();
	EXPECT_TRUE(fDialog->ToolEditingDisabled());
	EXPECT_EQ(fDialog->UserToolList(), nullptr);
	EXPECT_FALSE(fDialog->ToolButton(PrefsDlog::kToolRestore)->IsEnabled());
	EXPECT_EQ(std::string(fDialog->ToolHelpText()->Value().Buffer()),
	    "To enable this feature allow automatic updating of your tools list.");
	EXPECT_FALSE(fs::exists(UserListPath()));

	fDialog->AutoUpdateToolListCheck()->SetValue(true, false, false);
	Send(PrefsDlog::kToolAutoUpdate);
	ASSERT_FALSE(fDialog->ToolEditingDisabled());
	ASSERT_TRUE(fs::exists(UserListPath()));
	ToolListFile made(UserListPath().c_str());
	ASSERT_TRUE(made.Read());
	EXPECT_EQ(made.version, 2);
	EXPECT_EQ(made.CountEntries(), 5);
	EXPECT_EQ(Rows()[0], "GROUP: Draw");

	fDialog->AutoUpdateToolListCheck()->SetValue(false, false, false);
	Send(PrefsDlog::kToolAutoUpdate);
	EXPECT_TRUE(fDialog->ToolEditingDisabled());
	EXPECT_EQ(Rows().size(), 0u);
	fDialog->AutoUpdateToolListCheck()->SetValue(true, false, false);
	Send(PrefsDlog::kToolAutoUpdate);

	fDialog->UpdateValues(true);
	EXPECT_TRUE(AppPrefs().autoUpdateToolList);
	EXPECT_TRUE(fApp->Scripts().AutoUpdateToolList());
	EXPECT_EQ(fDialog->ScriptReloads(), 1);
}

TEST_F(PrefsToolLayoutTest, WithoutAScriptsFolderNothingCanBeEdited)
{
	fHost.userContent.clear();
	Open();
	EXPECT_TRUE(fDialog->ToolEditingDisabled());
	EXPECT_FALSE(fDialog->AutoUpdateToolListCheck()->IsEnabled());
	EXPECT_FALSE(fDialog->AutoUpdateToolListCheck()->Value());
	EXPECT_FALSE(fDialog->ToolList()->IsEnabled());
	EXPECT_EQ(std::string(fDialog->ToolHelpText()->Value().Buffer()),
	    "To enable this feature allow automatic updating of your tools list. You must also have "
	    "a designated Content Folder for your tool scripts.");
}

TEST_F(PrefsToolLayoutTest, AListThatCannotBeWrittenIsReportedAndTheOldOneKept)
{
	const std::string path
	    = UserList("/* zelto_version 2 */\ngroup Draw\ntool pen\ngroup Mine\ntool brush\n");
	const std::string before = PrefsToolLayoutRead(path);
	Open();
	Select(2);
	Send(PrefsDlog::kToolMoveUp);
	ASSERT_TRUE(fDialog->ToolLayoutModified());
	// The list's folder can no longer take the new file beside the old one.
	const std::string folder = fFolder.File("user/Scripts/Tool");
	fs::rename(folder, folder + ".kept");
	fFolder.Write("user/Scripts/Tool", "a file where the folder was");

	AlertAnswers answers(fFake);
	answers.Press(0);
	fDialog->UpdateValues(true);
	EXPECT_TRUE(fDialog->ToolListWriteFailed());
	ASSERT_EQ(answers.Seen().size(), 1u);
	EXPECT_NE(answers.Seen()[0].message.find("could not be saved"), std::string::npos);
	EXPECT_EQ(PrefsToolLayoutRead(folder + ".kept/_tool_list.txt"), before);
}

} // namespace
