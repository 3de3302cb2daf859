// The Keyboard Shortcuts dialog over a temporary defaults file and sets folders, with scripted
// alert answers and names: the set menu, the list with its filter and type-to-find, the set
// flows, saving, outside changes and the capture of typed shortcuts.
#include "keyboardshortcuts/keybindingeditor.h"

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "application/appprefs.h"
#include "keyboardshortcuts/keybindingcontrol.h"
#include "vd_base/foundation/vd_handler.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_notificationcenter.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_stringtable.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_guibase/views/vd_keybindingnode.h"
#include "vd_guibase/views/vd_keybindings.h"
#include "vd_guibase/views/vd_keybindingsfile.h"
#include "vd_platform/thread/vdp_beep.h"
#include "vd_platform/window/vdp_nativewindow.h"
#include "vd_platform/window/vdp_windowmessages.h"
#include "vd_platform/window/vdp_windowsystemfake.h"
#include "vd_widgets/controls/vd_dynamictext.h"
#include "vd_widgets/controls/vd_shortbutton.h"
#include "vd_widgets/dialogs/vd_alert.h"
#include "vd_widgets/lists/vd_listview.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/menus/vd_popupmenu.h"
#include "vd_widgets/scrolling/vd_scrollbar.h"
#include "vd_widgets/support/widget_fixture.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kKbeTestVersion = 3;
constexpr uint32_t kKbeTestShift = 1;
constexpr uint32_t kKbeTestControl = 2;
constexpr int32_t kKbeTestDelete = -5;
constexpr int32_t kKbeTestReturn = -1;
constexpr int32_t kKbeTestF5 = -24;
constexpr int32_t kKbeTestUpArrow = -10;

struct KbeTestAction {
	const char* id;
	const char* key;
	const char* modifiers;
};

struct KbeTestGroup {
	const char* key;
	std::vector<KbeTestAction> actions;
	std::vector<KbeTestGroup> groups;
};

void KbeTestAppendGroup(std::ostringstream& out, const KbeTestGroup& group)
{
	out << "{\"group_platform\": \"\", \"nodeTypeBranch\": true, \"groupNameKey\": \"" << group.key
	    << "\", \"Bindings\": [";
	bool first = true;
	for (const KbeTestAction& action : group.actions) {
		out << (first ? "" : ",") << "{\"modifiers\": \"" << action.modifiers
		    << "\", \"actionDescriptionKey\": \"" << action.id << "\", \"boundKey\": \""
		    << action.key << "\", \"platform\": \"\", \"readonly\": false, \"nodeTypeBranch\": false}";
		first = false;
	}
	for (const KbeTestGroup& inner : group.groups) {
		out << (first ? "" : ",");
		KbeTestAppendGroup(out, inner);
		first = false;
	}
	out << "]}";
}

std::string KbeTestFileText(const std::vector<KbeTestGroup>& groups, int32_t version)
{
	std::ostringstream out;
	out << "{\n\t\"Version\": \"" << version
	    << "\", \"group_platform\": \"\", \"nodeTypeBranch\": true, \"groupNameKey\": \"/Root\", "
	       "\"Bindings\": [";
	for (size_t i = 0; i < groups.size(); i++) {
		if (i > 0)
			out << ",";
		KbeTestAppendGroup(out, groups[i]);
	}
	out << "]}\n";
	return out.str();
}

// File (menu) with its sub-group Import, Timeline (window), Layers (other, no actions of its own,
// one sub-group), Draw (tool group).
std::vector<KbeTestGroup> KbeTestDefaultGroups()
{
	return {
	    {"/Menus/File/File",
	        {{"/Menus/File/New", "n", "cmd-ctrl"}, {"/Menus/File/Open", "o", "cmd-ctrl"},
	            {"/Menus/File/Save", "s", "cmd-ctrl"}, {"/Menus/File/SaveAs", "s", "shift cmd-ctrl"},
	            {"/Menus/File/ExportAnimation", "", ""}, {"/Menus/File/Preferences", "", ""},
	            {"/Menus/File/Revert", "r", "alt"}},
	        {{"/Menus/File/Import", {{"/Menus/File/ImportImage", "i", "shift cmd-ctrl"}}, {}}}},
	    {"/Windows/Timeline/Timeline",
	        {{"/Windows/Timeline/Play", "p", ""}, {"/Windows/Timeline/Align", "", ""},
	            {"/Windows/Timeline/Salvage", "", ""}, {"/Windows/Timeline/ExpKeys", "", ""}},
	        {}},
	    {"/Other/Layers", {}, {{"/Other/LayerTools", {{"/Other/Nudge", "", ""}}, {}}}},
	    {"[TOOLGROUP]Draw", {{"[TOOL]/Tools/Brush", "b", ""}, {"[TOOL]/Tools/Eraser", "e", ""}}, {}},
	};
}

constexpr const char* kKbeTestStrings = "/Menus/File/File=File\n"
                                        "/Menus/File/New=New\n"
                                        "/Menus/File/Open=Open\n"
                                        "/Menus/File/Save=Save\n"
                                        "/Menus/File/SaveAs=Save As\n"
                                        "/Menus/File/ExportAnimation=Export Animation\n"
                                        "/Menus/File/Preferences=Preferences\n"
                                        "/Menus/File/Revert=Revert\n"
                                        "/Menus/File/Import=Import\n"
                                        "/Menus/File/ImportImage=Image From EXP Folder\n"
                                        "/Windows/Timeline/Timeline=Timeline\n"
                                        "/Windows/Timeline/Play=Play\n"
                                        "/Windows/Timeline/Align=Align\n"
                                        "/Windows/Timeline/Salvage=Salvage\n"
                                        "/Windows/Timeline/ExpKeys=expand keys\n"
                                        "/Other/Layers=Layers\n"
                                        "/Other/LayerTools=Layer Tools\n"
                                        "/Other/Nudge=Nudge\n"
                                        "/Tools/Brush=Brush\n"
                                        "/Tools/Eraser=Eraser\n";

struct KbeTestAlert {
	std::string message;
	std::string informative;
	std::string detail;
	int32_t defaultButton = 0;
	int32_t cancelButton = 0;
	bool hasParent = false;
};

std::vector<KbeTestAlert> sKbeTestAlerts;
std::deque<int32_t> sKbeTestAnswers;
std::deque<std::string> sKbeTestNames;
std::function<void()> sKbeTestDuringAlert;
int32_t sKbeTestRegistered = 0;
int32_t sKbeTestAdded = 0;

int32_t KbeTestAlertRunner(VD_Wnd* parent, VD_AlertInfo& info)
{
	sKbeTestAlerts.push_back({info.fMessage.Buffer(), info.fInformativeText.Buffer(),
	    info.fDetailText.Buffer(), info.fDefaultButton, info.fCancelButton, parent != nullptr});
	if (sKbeTestDuringAlert)
		sKbeTestDuringAlert();
	if (sKbeTestAnswers.empty())
		return -1;
	const int32_t answer = sKbeTestAnswers.front();
	sKbeTestAnswers.pop_front();
	return answer;
}

bool KbeTestNamePrompt(VD_Wnd*, const char*, VD_String& text)
{
	if (sKbeTestNames.empty())
		return false;
	text.Set(sKbeTestNames.front().c_str());
	sKbeTestNames.pop_front();
	return true;
}

void KbeTestAdder(VD_KeyBindingNode*)
{
	sKbeTestAdded++;
}

// Names the tools as the script engine does when it registers them.
void KbeTestNameTools(VD_KeyBindingNode* node)
{
	for (int32_t i = 0; i < node->CountChildren(); i++) {
		VD_KeyBindingNode* child = node->ChildAt(i);
		if (child->nodeTypeBranch) {
			KbeTestNameTools(child);
		} else if (child->actionDescriptionKey.StartsWith("[TOOL]")) {
			const std::string id = child->actionDescriptionKey.Buffer();
			child->description.Set(id.substr(id.rfind('/') + 1).c_str());
		}
	}
}

void KbeTestRegistrar(VD_KeyBindings* bindings)
{
	sKbeTestRegistered++;
	if (bindings->Root() != nullptr)
		KbeTestNameTools(bindings->Root());
}

// A handler bound to an action, counting the presses the manager hands it.
class KbeTestPressCounter : public VD_Handler {
public:
	void HandleMessage(VD_Message*) override { presses++; }
	int32_t presses = 0;
};

class KeyBindingEditorTest : public WidgetFixture {
protected:
	void SetUp() override
	{
		WidgetFixture::SetUp();
		fApp = std::make_unique<VD_App>("Kovo Test");
		char folderTemplate[] = "/tmp/kovo_kbeditor_XXXXXX";
		ASSERT_NE(mkdtemp(folderTemplate), nullptr);
		fRoot = folderTemplate;
		fs::create_directories(fRoot / "sets");
		fs::create_directories(fRoot / "Bindings");
		fDefaults = (fRoot / "KeyBindings.json").string();
		Write(fDefaults, KbeTestFileText(KbeTestDefaultGroups(), kKbeTestVersion));
		Write(fRoot / "Strings.EN.txt", kKbeTestStrings);
		ASSERT_TRUE(fApp->StringTable().LoadFile((fRoot / "Strings.EN.txt").c_str()));
		ASSERT_TRUE(VD_KeyBindings::Create(fDefaults.c_str(), kKbeTestVersion));
		KeyBindingEditor::SetAlertRunner(&KbeTestAlertRunner);
		KeyBindingEditor::SetNamePrompt(&KbeTestNamePrompt);
		KeyBindingEditor::SetToolShortcutHooks(&KbeTestAdder, &KbeTestRegistrar);
		KeyBindingEditor::SetFoldersForTesting(Sets().c_str(), fDefaults.c_str());
		AppPrefs().keyBindingsFileName.Set("");
		sKbeTestAlerts.clear();
		sKbeTestAnswers.clear();
		sKbeTestNames.clear();
		sKbeTestDuringAlert = nullptr;
		sKbeTestRegistered = 0;
		sKbeTestAdded = 0;
	}

	void TearDown() override
	{
		fEditor.reset();
		sKbeTestDuringAlert = nullptr;
		KeyBindingEditor::SetAlertRunner(nullptr);
		KeyBindingEditor::SetNamePrompt(nullptr);
		KeyBindingEditor::SetToolShortcutHooks(nullptr, nullptr);
		KeyBindingEditor::SetFoldersForTesting(nullptr, nullptr);
		AppPrefs().keyBindingsFileName.Set("");
		VD_KeyBindings::Destroy();
		fs::permissions(fRoot / "sets", fs::perms::owner_all, fs::perm_options::add);
		fs::remove_all(fRoot);
		fApp.reset();
		WidgetFixture::TearDown();
	}

	static void Write(const fs::path& path, const std::string& text)
	{
		std::ofstream out(path, std::ios::binary);
		out << text;
	}
	static std::string Read(const fs::path& path)
	{
		std::ifstream in(path, std::ios::binary);
		std::ostringstream text;
		text << in.rdbuf();
		return text.str();
	}
	std::string Sets() const { return (fRoot / "sets").string(); }
	std::string Bindings() const { return (fRoot / "Bindings").string(); }
	// A user set holding the defaults.
	fs::path MakeSet(const fs::path& folder, const std::string& name)
	{
		const fs::path path = folder / (name + ".json");
		fs::copy_file(fDefaults, path, fs::copy_options::overwrite_existing);
		return path;
	}

	KeyBindingEditor& Open()
	{
		fEditor = std::make_unique<KeyBindingEditor>(fWindow, Bindings().c_str());
		return *fEditor;
	}

	static VD_KeyBindingNode* Action(const char* id)
	{
		return VD_KeyBindings::Instance()->FindActionByID(id);
	}
	// The labels of the set menu, Default first.
	std::vector<std::string> SetLabels() const
	{
		std::vector<std::string> labels;
		VD_Menu* menu = fEditor->SetMenu();
		for (int32_t i = 0; i < menu->CountItems(); i++)
			labels.emplace_back(menu->ItemLabelAt(i).Buffer());
		return labels;
	}
	// Chooses the item as the set menu does: it alone checked, then its message.
	void ChooseSet(int32_t index)
	{
		fEditor->SetMenu()->UncheckAll();
		fEditor->SetMenu()->CheckItemAt(index);
		VD_Message message(KeyBindingEditor::kSetChosen);
		fEditor->HandleMessage(&message);
	}
	int32_t SetIndex(const std::string& label) const
	{
		VD_Menu* menu = fEditor->SetMenu();
		for (int32_t i = 0; i < menu->CountItems(); i++) {
			if (label == menu->ItemLabelAt(i).Buffer())
				return i;
		}
		return -1;
	}
	// Selects the action's row as a click would, then reports the change.
	void SelectAction(const char* id)
	{
		VD_ListView* list = fEditor->CommandList();
		const int32_t index = list->IndexOfEntry(fEditor->RowEntry(Action(id)));
		ASSERT_GE(index, 0) << id;
		list->SelectOnly(index);
		VD_Message message(KeyBindingEditor::kSelectionChanged);
		fEditor->HandleMessage(&message);
	}
	// A key typed into the selected row's shortcut field.
	void Type(int32_t key, uint32_t modifiers)
	{
		const char keyText[2] = {static_cast<char>(key), '\0'};
		VD_Message message(KeyBindingEditor::kShortcutKey);
		message.Set("Key", keyText);
		message.Set("Modifiers", VD_String("%u", modifiers).Buffer());
		fEditor->HandleMessage(&message);
	}
	// Opens the menu over the window and chooses the item as the user does.
	void ChooseFromMenu(VD_Menu* menu, int32_t index)
	{
		menu->Popup(fWindow, VD_Point(20, 20), 0);
		Pump();
		ASSERT_TRUE(menu->IsShown());
		Advance(600);
		const VD_Rect r = menu->ItemRect(index);
		const VD_Point point((r.left + r.right) / 2, (r.top + r.bottom) / 2);
		vdp::NativeWindow* native = menu->Window()->GetHWND();
		fFake->InjectMouseMove(native, point.x, point.y);
		Pump();
		fFake->InjectMouseDown(native, 1, point.x, point.y);
		Pump();
		fFake->InjectMouseUp(native, 1, point.x, point.y);
		Pump();
		Advance(400);
	}
	std::string Status() const { return fEditor->StatusText()->Value().Buffer(); }
	std::string RowText(const char* id) const
	{
		return fEditor->RowShortcutText(Action(id)).Buffer();
	}
	std::string Count(const char* id) const
	{
		VD_DynamicText* count = fEditor->RowCount(Action(id));
		return count != nullptr ? count->Value().Buffer() : "<none>";
	}
	// The descriptions of the visible rows, headers as "#" and their text.
	std::vector<std::string> VisibleRows() const
	{
		std::vector<std::string> rows;
		VD_ListView* list = fEditor->CommandList();
		for (int32_t i = 0; i < list->CountEntries(); i++) {
			VD_KeyBindingNode* node = fEditor->FindNodeByRow(list->EntryAt(i)->Identifier().Buffer());
			if (node == nullptr)
				rows.emplace_back("?");
			else if (node->nodeTypeBranch)
				rows.push_back(std::string("#") + node->groupTitle.Buffer());
			else
				rows.emplace_back(node->description.Buffer());
		}
		return rows;
	}
	std::string SelectedDescription() const
	{
		VD_ListView* list = fEditor->CommandList();
		const int32_t index = list->FirstSelectedIndex();
		if (index < 0)
			return "";
		VD_KeyBindingNode* node = fEditor->FindNodeByRow(list->EntryAt(index)->Identifier().Buffer());
		return node != nullptr ? node->description.Buffer() : "?";
	}

	std::unique_ptr<VD_App> fApp;
	fs::path fRoot;
	std::string fDefaults;
	std::unique_ptr<KeyBindingEditor> fEditor;
};

} // namespace

// #pragma mark - The set menu and the default set

TEST_F(KeyBindingEditorTest, SetMenuListsJsonFilesOfBothFoldersEachOnItsOwnFile)
{
	for (const char* name : {"Mine.JSON", "a.b.json", "beta.json", "Gamma.json"})
		Write(fRoot / "sets" / name, "{}");
	MakeSet(Sets(), "Mine");
	MakeSet(Bindings(), "Mine");
	AppPrefs().keyBindingsFileName.Set("Nowhere.json");
	Open();
	EXPECT_EQ(SetLabels(),
	    (std::vector<std::string> {"Default", "Gamma", "Mine", "Mine", "a.b", "beta"}));
	EXPECT_EQ(fEditor->SelectedSet(), 0);
	EXPECT_TRUE(fEditor->SetMenu()->IsItemCheckedAt(0));
	EXPECT_TRUE(sKbeTestAlerts.empty());

	// The second Mine is the bindings folder's: it is loaded and deleted there alone.
	ChooseSet(3);
	EXPECT_EQ(fEditor->SelectedSet(), 3);
	EXPECT_STREQ(AppPrefs().keyBindingsFileName.Buffer(), "Mine.json");
	EXPECT_EQ(VD_KeyBindings::Instance()->filePath.Buffer(), (fRoot / "Bindings" / "Mine.json").string());
	sKbeTestAnswers = {0};
	fEditor->DeleteSet();
	EXPECT_FALSE(fs::exists(fRoot / "Bindings" / "Mine.json"));
	EXPECT_TRUE(fs::exists(fRoot / "sets" / "Mine.json"));
	EXPECT_EQ(SetLabels(), (std::vector<std::string> {"Default", "Gamma", "Mine", "a.b", "beta"}));
}

TEST_F(KeyBindingEditorTest, TheDefaultSetIsReadOnly)
{
	Open();
	EXPECT_EQ(fEditor->SelectedSet(), 0);
	VD_KeyBindingNode* open = Action("/Menus/File/Open");
	EXPECT_EQ(fEditor->RowField(open), nullptr);
	EXPECT_EQ(RowText("/Menus/File/Open"), "Control O");
	EXPECT_EQ(RowText("/Menus/File/SaveAs"), "Shift Control S");
	EXPECT_FALSE(fEditor->DeleteButton()->IsEnabled());
	EXPECT_FALSE(fEditor->RestoreDefaultsButton()->IsEnabled());
	EXPECT_FALSE(fEditor->SuggestionsPopup()->IsEnabled());
	EXPECT_TRUE(fEditor->NewButton()->IsEnabled());
	EXPECT_EQ(Status(), "Default settings cannot be edited. Choose a custom settings file to edit.");
	EXPECT_FALSE(fEditor->StatusIsWarning());

	// A typed key changes nothing; deleting the default set beeps.
	SelectAction("/Menus/File/New");
	Type('k', kKbeTestControl);
	EXPECT_EQ(Action("/Menus/File/New")->keyCode, 'n');
	const uint32_t beeps = vdp::BeepCount();
	fEditor->DeleteSet();
	EXPECT_EQ(vdp::BeepCount(), beeps + 1);
	EXPECT_TRUE(sKbeTestAlerts.empty());
	fEditor->RestoreDefaults();
	EXPECT_TRUE(sKbeTestAlerts.empty());
}

TEST_F(KeyBindingEditorTest, AUserSetInUseIsCheckedAndEditable)
{
	MakeSet(Sets(), "Mine");
	AppPrefs().keyBindingsFileName.Set("Mine.json");
	Open();
	EXPECT_EQ(fEditor->SelectedSet(), 1);
	EXPECT_NE(fEditor->RowField(Action("/Menus/File/Open")), nullptr);
	EXPECT_STREQ(fEditor->RowField(Action("/Menus/File/Open"))->Value(), "Control O");
	EXPECT_TRUE(fEditor->DeleteButton()->IsEnabled());
	EXPECT_TRUE(fEditor->RestoreDefaultsButton()->IsEnabled());
	EXPECT_TRUE(fEditor->SuggestionsPopup()->IsEnabled());
	EXPECT_EQ(Status(), "");
}

// Every set item sends one message, as every suggestion does: the item clicked is the one taken.
TEST_F(KeyBindingEditorTest, ItemsSharingAMessageAreToldApartByTheItemClicked)
{
	MakeSet(Sets(), "Alpha");
	MakeSet(Sets(), "Beta");
	Open();
	ChooseFromMenu(fEditor->SetMenu(), 2);
	EXPECT_EQ(fEditor->SelectedSet(), 2);
	EXPECT_TRUE(fEditor->SetMenu()->IsItemCheckedAt(2));
	EXPECT_FALSE(fEditor->SetMenu()->IsItemCheckedAt(0));
	EXPECT_STREQ(AppPrefs().keyBindingsFileName.Buffer(), "Beta.json");

	SelectAction("/Menus/File/Preferences");
	ASSERT_GE(fEditor->Suggestions().size(), 5u);
	const VD_Shortcut chosen = fEditor->Suggestions()[4];
	ChooseFromMenu(fEditor->SuggestionsPopup()->Menu(), 4);
	EXPECT_EQ(Action("/Menus/File/Preferences")->keyCode, chosen.keyCode);
	EXPECT_EQ(Action("/Menus/File/Preferences")->modifiers, chosen.modifiers);
}

// #pragma mark - The list

TEST_F(KeyBindingEditorTest, RebuildSelectsTheSecondRowAtTheTopAndKeepsTheFilter)
{
	Open();
	VD_ListView* list = fEditor->CommandList();
	EXPECT_EQ(list->FirstSelectedIndex(), 1);
	EXPECT_EQ(SelectedDescription(), "New");
	ASSERT_NE(list->VerticalScrollBar(), nullptr);
	EXPECT_EQ(list->VerticalScrollBar()->GetValue(), 0);
	std::vector<std::string> rows = VisibleRows();
	ASSERT_GE(rows.size(), 10u);
	EXPECT_EQ(rows[0], "#File");
	EXPECT_EQ(rows[8], "#Import");
	// The scroll-to menu holds the headers with their kind and path.
	VD_Menu* scrollTo = fEditor->ScrollToPopup()->Menu();
	ASSERT_EQ(scrollTo->CountItems(), 6);
	EXPECT_STREQ(scrollTo->ItemLabelAt(0).Buffer(), "Menu: File");
	EXPECT_STREQ(scrollTo->ItemLabelAt(1).Buffer(), "Menu: File/Import");
	EXPECT_STREQ(scrollTo->ItemLabelAt(2).Buffer(), "Window: Timeline");
	EXPECT_STREQ(scrollTo->ItemLabelAt(3).Buffer(), "Other: Layers");
	EXPECT_STREQ(scrollTo->ItemLabelAt(5).Buffer(), "Tool Group: Draw");

	fEditor->FilterField()->SetValue("exp", true, false);
	VD_Message filter(KeyBindingEditor::kFilterChanged);
	fEditor->HandleMessage(&filter);
	const std::vector<std::string> filtered = VisibleRows();
	ASSERT_LT(filtered.size(), rows.size());
	fEditor->RebuildList();
	EXPECT_STREQ(fEditor->FilterField()->Value(), "exp");
	EXPECT_EQ(VisibleRows(), filtered);
	fEditor->FilterField()->SetValue("", true, false);
	fEditor->HandleMessage(&filter);
	fEditor->RebuildList();
	EXPECT_EQ(VisibleRows(), rows);
	EXPECT_EQ(list->FirstSelectedIndex(), 1);
}

// Shown in its window: a filter typed before New... filters the new set's rows as it did the
// old set's.
TEST_F(KeyBindingEditorTest, AFilterTypedBeforeNewFiltersTheNewSetsRows)
{
	Open();
	sKbeTestNames = {"Mine"};
	auto clickOn = [this](VD_View* view) {
		VD_Wnd* window = fEditor->DialogWindow();
		ASSERT_NE(window, nullptr);
		const VD_Rect frame = view->GetLayerFrame();
		const VD_Point middle = window->ToPixels(fEditor->LayerToWindow(
		    VD_Point((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2)));
		fFake->InjectMouseDown(window->GetHWND(), 1, middle.x, middle.y);
		fFake->InjectMouseUp(window->GetHWND(), 1, middle.x, middle.y);
	};
	std::vector<std::string> typed;
	std::vector<std::string> afterNew;
	fFake->InjectEvent([this, clickOn, &typed, &afterNew] {
		clickOn(fEditor->FilterField());
		fFake->InjectText(fEditor->DialogWindow()->GetHWND(), "exp");
		fFake->InjectEvent([this, clickOn, &typed, &afterNew] {
			// The field tells its changes on a timer.
			fFake->AdvanceClock(500);
			fFake->InjectEvent([this, clickOn, &typed, &afterNew] {
				typed = VisibleRows();
				clickOn(fEditor->NewButton());
				fFake->InjectEvent([this, &afterNew] {
					afterNew = VisibleRows();
					// Return in the list presses Done.
					fEditor->CommandList()->SetFocus(true);
					vdp::NativeWindow* native = fEditor->DialogWindow()->GetHWND();
					fFake->InjectKeyDown(native, vdp::kVkReturn);
					fFake->InjectKeyUp(native, vdp::kVkReturn);
				});
			});
		});
	});
	EXPECT_EQ(fEditor->DoModal(), VD_Dialog::MSG_OK);
	const std::vector<std::string> filtered = {"#File", "Export Animation", "#Import",
	    "Image From EXP Folder", "#Timeline", "expand keys", "#Layers"};
	EXPECT_EQ(typed, filtered);
	EXPECT_EQ(SetLabels(), (std::vector<std::string> {"Default", "Mine"}));
	EXPECT_EQ(fEditor->SelectedSet(), 1);
	EXPECT_STREQ(fEditor->FilterField()->Value(), "exp");
	EXPECT_EQ(afterNew, filtered);
	// The new set's rows are its own: editable shortcut fields.
	EXPECT_NE(fEditor->RowField(Action("/Menus/File/ExportAnimation")), nullptr);
}

TEST_F(KeyBindingEditorTest, FilterMatchesDescriptionsInAnyCaseAndKeepsHeaders)
{
	Open();
	fEditor->FilterField()->SetValue("exp", true, false);
	VD_Message filter(KeyBindingEditor::kFilterChanged);
	fEditor->HandleMessage(&filter);
	// File has Export Animation; Import has "EXP"; Timeline "expand keys"; Layers has no action
	// of its own so it stays; Layer Tools and Draw have no match.
	EXPECT_EQ(VisibleRows(),
	    (std::vector<std::string> {"#File", "Export Animation", "#Import", "Image From EXP Folder",
	        "#Timeline", "expand keys", "#Layers"}));
	fEditor->FilterField()->SetValue("", true, false);
	fEditor->HandleMessage(&filter);
	EXPECT_EQ(VisibleRows().size(), 21u);
}

TEST_F(KeyBindingEditorTest, TypingFindsTheFirstRowByItsBeginningWithinOneSecond)
{
	Open();
	fEditor->KeyDown('s', 0, 0);
	EXPECT_EQ(SelectedDescription(), "Save");
	Advance(500);
	fEditor->KeyDown('a', 0, 0);
	EXPECT_EQ(SelectedDescription(), "Save");
	fEditor->KeyDown('l', 0, 0);
	EXPECT_EQ(SelectedDescription(), "Salvage");
	EXPECT_STREQ(fEditor->TypeAhead().Buffer(), "sal");
	// A longer pause starts again.
	Advance(1100);
	fEditor->KeyDown('A', 0, 0);
	EXPECT_EQ(SelectedDescription(), "Align");
	EXPECT_STREQ(fEditor->TypeAhead().Buffer(), "a");
	// A row hidden by the filter is passed over.
	fEditor->FilterField()->SetValue("sa", true, false);
	VD_Message filter(KeyBindingEditor::kFilterChanged);
	fEditor->HandleMessage(&filter);
	Advance(1100);
	fEditor->KeyDown('a', 0, 0);
	EXPECT_NE(SelectedDescription(), "Align");
}

TEST_F(KeyBindingEditorTest, NoShortcutFiresWhileTheDialogIsOpen)
{
	KbeTestPressCounter counter;
	VD_KeyBindings* bindings = VD_KeyBindings::Instance();
	ASSERT_EQ(bindings->BindAction("/Windows/Timeline/Play", &counter, 42), 0);
	EXPECT_TRUE(bindings->HandleKeyDown('p', 0));
	Open();
	EXPECT_FALSE(bindings->HandleKeyDown('p', 0));
	fEditor.reset();
	EXPECT_TRUE(bindings->HandleKeyDown('p', 0));
	EXPECT_EQ(counter.presses, 2);
	bindings->RemoveHandler(&counter);
}

TEST_F(KeyBindingEditorTest, ScrollToFindsTheHeaderOfTheChosenItem)
{
	Open();
	VD_Menu* scrollTo = fEditor->ScrollToPopup()->Menu();
	scrollTo->UncheckAll();
	scrollTo->CheckItemAt(5);
	VD_Message message(KeyBindingEditor::kScrollTo);
	fEditor->HandleMessage(&message);
	VD_ScrollBar* bar = fEditor->CommandList()->VerticalScrollBar();
	ASSERT_NE(bar, nullptr);
	const int32_t scrolled = bar->GetValue();
	EXPECT_GT(scrolled, 0);
	// No chosen item does nothing.
	scrollTo->UncheckAll();
	fEditor->HandleMessage(&message);
	EXPECT_EQ(bar->GetValue(), scrolled);
}

// #pragma mark - Set flows

TEST_F(KeyBindingEditorTest, ADamagedSetAsksToRemoveItAndKeepsTheSetInUse)
{
	Write(fRoot / "sets" / "Broken.json", "{ this is not json");
	Open();
	sKbeTestAnswers = {0};
	ChooseSet(SetIndex("Broken"));
	ASSERT_EQ(sKbeTestAlerts.size(), 1u);
	EXPECT_EQ(sKbeTestAlerts[0].message, "An error occurred reading the keyboard shortcuts.");
	EXPECT_EQ(sKbeTestAlerts[0].informative, "Broken may be damaged.");
	EXPECT_EQ(sKbeTestAlerts[0].detail, "Do you want to remove this file?");
	EXPECT_FALSE(fs::exists(fRoot / "sets" / "Broken.json"));
	EXPECT_EQ(fEditor->SelectedSet(), 0);
	EXPECT_TRUE(fEditor->SetMenu()->IsItemCheckedAt(0));

	// Its item stays: choosing it again finds the file missing.
	ChooseSet(SetIndex("Broken"));
	ASSERT_EQ(sKbeTestAlerts.size(), 2u);
	EXPECT_EQ(sKbeTestAlerts[1].informative, "The shortcuts file for Broken is missing.");
	EXPECT_EQ(fEditor->SelectedSet(), 0);
	EXPECT_STREQ(AppPrefs().keyBindingsFileName.Buffer(), "");
}

TEST_F(KeyBindingEditorTest, ASetOfAnotherVersionIsUpdatedOnRequest)
{
	Write(fRoot / "sets" / "Mine.json", KbeTestFileText(KbeTestDefaultGroups(), kKbeTestVersion - 1));
	const std::string old = Read(fRoot / "sets" / "Mine.json");
	Open();
	// Cancel leaves the file alone.
	sKbeTestAnswers = {1};
	ChooseSet(1);
	ASSERT_EQ(sKbeTestAlerts.size(), 1u);
	EXPECT_EQ(sKbeTestAlerts[0].detail, "Do you want to update the shortcuts in Mine?");
	EXPECT_FALSE(sKbeTestAlerts[0].hasParent);
	EXPECT_EQ(Read(fRoot / "sets" / "Mine.json"), old);
	EXPECT_EQ(fEditor->SelectedSet(), 0);

	sKbeTestAnswers = {0};
	ChooseSet(1);
	EXPECT_EQ(fEditor->SelectedSet(), 1);
	EXPECT_EQ(ReadKeyBindingsFileVersion((fRoot / "sets" / "Mine.json").c_str()), kKbeTestVersion);
	EXPECT_EQ(Read(fRoot / "sets" / "Mine.json_Obsolete.txt"), old);
	EXPECT_GT(sKbeTestAdded, 0);
	EXPECT_STREQ(AppPrefs().keyBindingsFileName.Buffer(), "Mine.json");
}

TEST_F(KeyBindingEditorTest, AReservedShortcutInASetAsksForAnUpdateAndIsCleared)
{
	std::vector<KbeTestGroup> groups = KbeTestDefaultGroups();
	groups[0].actions[0] = {"/Menus/File/New", ".", "cmd-ctrl"};
	Write(fRoot / "sets" / "Mine.json", KbeTestFileText(groups, kKbeTestVersion));
	Open();
	sKbeTestAnswers = {0};
	ChooseSet(1);
	ASSERT_EQ(sKbeTestAlerts.size(), 1u);
	EXPECT_EQ(sKbeTestAlerts[0].message,
	    "The selected keyboard shortcuts file is not in sync with the current application state.");
	EXPECT_EQ(fEditor->SelectedSet(), 1);
	EXPECT_EQ(Action("/Menus/File/New")->keyCode, 0);
	EXPECT_EQ(RowText("/Menus/File/New"), "");
}

TEST_F(KeyBindingEditorTest, ChoosingTheSetInUseDoesNothingAndLeavingASetSavesItsEdits)
{
	MakeSet(Sets(), "Mine");
	MakeSet(Sets(), "Other");
	AppPrefs().keyBindingsFileName.Set("Mine.json");
	Open();
	SelectAction("/Menus/File/Preferences");
	Type('p', kKbeTestControl | kKbeTestShift);
	EXPECT_TRUE(fEditor->IsModified());
	const int32_t announced = sKbeTestRegistered;
	ChooseSet(1);
	EXPECT_EQ(sKbeTestRegistered, announced);
	EXPECT_TRUE(fEditor->IsModified());
	EXPECT_EQ(Read(fRoot / "sets" / "Mine.json"), Read(fDefaults));

	ChooseSet(2);
	EXPECT_EQ(fEditor->SelectedSet(), 2);
	EXPECT_FALSE(fEditor->IsModified());
	int32_t version = 0;
	std::unique_ptr<VD_KeyBindingNode> saved
	    = ReadKeyBindingsFile((fRoot / "sets" / "Mine.json").c_str(), version);
	ASSERT_NE(saved, nullptr);
	VD_KeyBindingNode* preferences = saved->FindActionByID("/Menus/File/Preferences");
	ASSERT_NE(preferences, nullptr);
	EXPECT_EQ(preferences->keyCode, 'p');
	EXPECT_EQ(preferences->modifiers, kKbeTestControl | kKbeTestShift);
	// The other set was loaded as it is.
	EXPECT_EQ(Action("/Menus/File/Preferences")->keyCode, 0);
	EXPECT_FALSE(fs::exists(fRoot / "sets" / "Mine.json.temp"));
}

TEST_F(KeyBindingEditorTest, NewSetNamesAndTheirFiles)
{
	MakeSet(Sets(), "Mine");
	Open();
	struct Case {
		std::string entered;
		std::string file;
		std::string label;
	};
	const Case cases[] = {
	    {" a/b ", " a_b .json", " a_b "},
	    {"Mine", "Mine_1.json", "Mine_1"},
	    {".json", ".json", ""},
	    {"x.JSON", "x.JSON.json", "x.JSON"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.entered);
		sKbeTestNames = {c.entered};
		fEditor->NewSet();
		EXPECT_TRUE(fs::is_regular_file(fRoot / "sets" / c.file));
		EXPECT_EQ(Read(fRoot / "sets" / c.file), Read(fDefaults));
		const std::vector<std::string> labels = SetLabels();
		EXPECT_EQ(labels.back(), c.label);
		EXPECT_EQ(fEditor->SelectedSet(), int32_t(labels.size()) - 1);
		EXPECT_EQ(std::string(AppPrefs().keyBindingsFileName.Buffer()), c.file);
	}
	EXPECT_TRUE(sKbeTestAlerts.empty());
}

TEST_F(KeyBindingEditorTest, NewSetAsksAgainForAnEmptyNameAndReportsFailures)
{
	Open();
	// Empty, then cancelled: A7 once, nothing made.
	sKbeTestNames = {""};
	fEditor->NewSet();
	ASSERT_EQ(sKbeTestAlerts.size(), 1u);
	EXPECT_EQ(sKbeTestAlerts[0].message, "To create a new shortcuts file you must enter a name.");
	EXPECT_EQ(SetLabels().size(), 1u);

	sKbeTestAlerts.clear();
	sKbeTestNames = {std::string(251, 'n')};
	fEditor->NewSet();
	ASSERT_EQ(sKbeTestAlerts.size(), 1u);
	EXPECT_EQ(sKbeTestAlerts[0].informative, "Try using a shorter name for your shortcuts file.");
	EXPECT_EQ(SetLabels().size(), 1u);
	EXPECT_EQ(fEditor->SelectedSet(), 0);

	// 255 bytes with ".json" is a name the system takes.
	sKbeTestAlerts.clear();
	sKbeTestNames = {std::string(250, 'n')};
	fEditor->NewSet();
	EXPECT_TRUE(sKbeTestAlerts.empty());
	EXPECT_EQ(SetLabels().size(), 2u);

	// A copy that fails (here: no defaults file): the explanation text, and nothing is made.
	fs::rename(fDefaults, fRoot / "moved.json");
	sKbeTestAlerts.clear();
	sKbeTestNames = {"Lost"};
	fEditor->NewSet();
	ASSERT_EQ(sKbeTestAlerts.size(), 1u);
	EXPECT_EQ(sKbeTestAlerts[0].informative,
	    "This may be due to a full disk, a problem with write access, or a problem on the disk.");
	EXPECT_FALSE(fs::exists(fRoot / "sets" / "Lost.json"));
	EXPECT_EQ(SetLabels().size(), 2u);
}

TEST_F(KeyBindingEditorTest, NewSetGoesToTheBindingsFolderWithoutASetsFolder)
{
	KeyBindingEditor::SetFoldersForTesting("", fDefaults.c_str());
	fs::remove_all(fRoot / "Bindings");
	Open();
	sKbeTestNames = {"Mine"};
	fEditor->NewSet();
	EXPECT_TRUE(fs::is_regular_file(fRoot / "Bindings" / "Mine.json"));
	EXPECT_EQ(fEditor->SelectedSet(), 1);
}

TEST_F(KeyBindingEditorTest, DeletingTheSetInUseLeavesDefault)
{
	MakeSet(Sets(), "Mine");
	AppPrefs().keyBindingsFileName.Set("Mine.json");
	Open();
	SelectAction("/Menus/File/Preferences");
	Type('p', kKbeTestControl | kKbeTestShift);
	// Cancel keeps it.
	sKbeTestAnswers = {1};
	fEditor->DeleteSet();
	ASSERT_EQ(sKbeTestAlerts.size(), 1u);
	EXPECT_EQ(sKbeTestAlerts[0].message, "Are you sure you want to delete Mine?");
	EXPECT_TRUE(fs::exists(fRoot / "sets" / "Mine.json"));

	sKbeTestAnswers = {0};
	fEditor->DeleteSet();
	EXPECT_FALSE(fs::exists(fRoot / "sets" / "Mine.json"));
	EXPECT_EQ(fEditor->SelectedSet(), 0);
	EXPECT_EQ(SetLabels(), (std::vector<std::string> {"Default"}));
	EXPECT_STREQ(AppPrefs().keyBindingsFileName.Buffer(), "");
	EXPECT_EQ(VD_KeyBindings::Instance()->filePath.Buffer(), fDefaults);
	EXPECT_EQ(Action("/Menus/File/Preferences")->keyCode, 0);
	EXPECT_FALSE(fEditor->IsModified());
}

TEST_F(KeyBindingEditorTest, RestoreDefaultsWritesTheDefaultsIntoTheSet)
{
	std::vector<KbeTestGroup> groups = KbeTestDefaultGroups();
	groups[0].actions[0] = {"/Menus/File/New", "m", "cmd-ctrl"};
	Write(fRoot / "sets" / "Mine.json", KbeTestFileText(groups, kKbeTestVersion));
	AppPrefs().keyBindingsFileName.Set("Mine.json");
	Open();
	EXPECT_EQ(Action("/Menus/File/New")->keyCode, 'm');
	sKbeTestAnswers = {1};
	fEditor->RestoreDefaults();
	EXPECT_EQ(Action("/Menus/File/New")->keyCode, 'm');
	sKbeTestAnswers = {0};
	fEditor->RestoreDefaults();
	EXPECT_EQ(Action("/Menus/File/New")->keyCode, 'n');
	EXPECT_EQ(RowText("/Menus/File/New"), "Control N");
	int32_t version = 0;
	std::unique_ptr<VD_KeyBindingNode> saved
	    = ReadKeyBindingsFile((fRoot / "sets" / "Mine.json").c_str(), version);
	ASSERT_NE(saved, nullptr);
	EXPECT_EQ(saved->FindActionByID("/Menus/File/New")->keyCode, 'n');
	// The set's file stays the one in use and watched.
	EXPECT_EQ(VD_KeyBindings::Instance()->filePath.Buffer(), (fRoot / "sets" / "Mine.json").string());
}

TEST_F(KeyBindingEditorTest, ConfirmationsHaveNoDefaultButtonAndCancelOnEscape)
{
	MakeSet(Sets(), "Mine");
	AppPrefs().keyBindingsFileName.Set("Mine.json");
	Open();
	fEditor->DeleteSet();
	fEditor->RestoreDefaults();
	ASSERT_EQ(sKbeTestAlerts.size(), 2u);
	for (const KbeTestAlert& alert : sKbeTestAlerts) {
		EXPECT_LT(alert.defaultButton, 0) << alert.message;
		EXPECT_EQ(alert.cancelButton, 2) << alert.message;
	}
	EXPECT_TRUE(fs::exists(fRoot / "sets" / "Mine.json"));
}

// The same confirmations in real alert windows: Return leaves them open, Escape cancels.
TEST_F(KeyBindingEditorTest, ReturnDoesNothingInTheConfirmationsAndEscapeCancels)
{
	MakeSet(Sets(), "Mine");
	AppPrefs().keyBindingsFileName.Set("Mine.json");
	Open();
	KeyBindingEditor::SetAlertRunner(nullptr);
	int32_t checks = 0;
	auto pressReturnThenEscape = [this, &checks] {
		fFake->InjectEvent([this, &checks] {
			VD_Wnd* alert = nullptr;
			for (vdp::NativeWindow* native : vdp::NativeWindow::LiveWindows()) {
				VD_Wnd* window = VD_Wnd::FromHWND(native);
				if (window != nullptr && window->IsKindOf("SmartAlertWnd"))
					alert = window;
			}
			ASSERT_NE(alert, nullptr);
			fFake->InjectKeyDown(alert->GetHWND(), vdp::kVkReturn);
			fFake->InjectKeyUp(alert->GetHWND(), vdp::kVkReturn);
			fFake->InjectEvent([this, alert, &checks] {
				// Still open after Return.
				bool open = false;
				for (vdp::NativeWindow* native : vdp::NativeWindow::LiveWindows())
					open = open || VD_Wnd::FromHWND(native) == alert;
				EXPECT_TRUE(open);
				checks++;
				fFake->InjectKeyDown(alert->GetHWND(), vdp::kVkEscape);
				fFake->InjectKeyUp(alert->GetHWND(), vdp::kVkEscape);
			});
		});
	};
	pressReturnThenEscape();
	fEditor->DeleteSet();
	EXPECT_TRUE(fs::exists(fRoot / "sets" / "Mine.json"));
	EXPECT_EQ(fEditor->SelectedSet(), 1);
	SelectAction("/Menus/File/New");
	Type('m', kKbeTestControl);
	pressReturnThenEscape();
	fEditor->RestoreDefaults();
	EXPECT_EQ(Action("/Menus/File/New")->keyCode, 'm');
	EXPECT_EQ(checks, 2);
}

// #pragma mark - Saving and outside changes

TEST_F(KeyBindingEditorTest, DoneSavesWithoutATemporaryFileAndAnnounces)
{
	MakeSet(Sets(), "Mine");
	AppPrefs().keyBindingsFileName.Set("Mine.json");
	Open();
	SelectAction("/Menus/File/Preferences");
	Type('p', kKbeTestControl | kKbeTestShift);
	const int32_t announced = sKbeTestRegistered;
	fEditor->UpdateValues(true);
	EXPECT_FALSE(fEditor->IsModified());
	EXPECT_EQ(sKbeTestRegistered, announced + 1);
	EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(fRoot / "sets"), fs::directory_iterator()),
	    std::vector<fs::path> {fRoot / "sets" / "Mine.json"});
	int32_t version = 0;
	std::unique_ptr<VD_KeyBindingNode> saved
	    = ReadKeyBindingsFile((fRoot / "sets" / "Mine.json").c_str(), version);
	ASSERT_NE(saved, nullptr);
	EXPECT_EQ(version, kKbeTestVersion);
	EXPECT_EQ(saved->FindActionByID("/Menus/File/Preferences")->keyCode, 'p');
	EXPECT_TRUE(sKbeTestAlerts.empty());
	// Without edits Done writes nothing.
	fs::remove(fRoot / "sets" / "Mine.json");
	fEditor->UpdateValues(true);
	EXPECT_FALSE(fs::exists(fRoot / "sets" / "Mine.json"));
}

TEST_F(KeyBindingEditorTest, AFailedSaveShowsTheAlertAndKeepsTheOldFile)
{
	MakeSet(Sets(), "Mine");
	AppPrefs().keyBindingsFileName.Set("Mine.json");
	Open();
	const std::string old = Read(fRoot / "sets" / "Mine.json");
	SelectAction("/Menus/File/Preferences");
	Type('p', kKbeTestControl | kKbeTestShift);
	// The temporary file cannot be made: something else holds its name.
	fs::create_directory(fRoot / "sets" / "Mine.json.temp");
	fs::create_directory(fRoot / "sets" / "Mine.json.temp" / "inside");
	EXPECT_FALSE(fEditor->SaveSet());
	ASSERT_EQ(sKbeTestAlerts.size(), 1u);
	EXPECT_EQ(sKbeTestAlerts[0].message,
	    "An system error occurred while saving changes to your keyboard shortcuts.");
	EXPECT_EQ(sKbeTestAlerts[0].informative, "Changes to Mine will not be saved to disk.");
	EXPECT_FALSE(fEditor->IsModified());
	EXPECT_EQ(Read(fRoot / "sets" / "Mine.json"), old);
	EXPECT_EQ(Action("/Menus/File/Preferences")->keyCode, 'p');
}

TEST_F(KeyBindingEditorTest, ASaveIntoAReadOnlyFolderKeepsTheOldFile)
{
	MakeSet(Sets(), "Mine");
	AppPrefs().keyBindingsFileName.Set("Mine.json");
	Open();
	const std::string old = Read(fRoot / "sets" / "Mine.json");
	SelectAction("/Menus/File/Preferences");
	Type('q', kKbeTestControl | kKbeTestShift);
	fs::permissions(fRoot / "sets", fs::perms::owner_read | fs::perms::owner_exec);
	if (::access((fRoot / "sets").c_str(), W_OK) == 0)
		GTEST_SKIP() << "the sets folder stays writable (running as the superuser)";
	sKbeTestAlerts.clear();
	EXPECT_FALSE(fEditor->SaveSet());
	ASSERT_EQ(sKbeTestAlerts.size(), 1u);
	EXPECT_EQ(Read(fRoot / "sets" / "Mine.json"), old);
	EXPECT_FALSE(fs::exists(fRoot / "sets" / "Mine.json.temp"));
}

TEST_F(KeyBindingEditorTest, AnOutsideChangeReloadsOnceAndTheEditorsOwnAnnouncementsDoNot)
{
	MakeSet(Sets(), "Mine");
	AppPrefs().keyBindingsFileName.Set("Mine.json");
	Open();
	// The dialog's own save and announcement raise no alert.
	SelectAction("/Menus/File/Preferences");
	Type('p', kKbeTestControl | kKbeTestShift);
	fEditor->UpdateValues(true);
	EXPECT_TRUE(sKbeTestAlerts.empty());

	// Another program writes the set; the application object reloads it and tells everyone.
	std::vector<KbeTestGroup> groups = KbeTestDefaultGroups();
	groups[0].actions[0] = {"/Menus/File/New", "m", "cmd-ctrl"};
	Write(fRoot / "sets" / "Mine.json", KbeTestFileText(groups, kKbeTestVersion));
	VD_KeyBindings* bindings = VD_KeyBindings::Instance();
	// While the alert runs, the rows hold no node of the freed tree.
	int32_t rowsDuringAlert = -1;
	bool rebuildingDuringAlert = false;
	sKbeTestDuringAlert = [this, &rowsDuringAlert, &rebuildingDuringAlert] {
		rowsDuringAlert = fEditor->CountRows();
		rebuildingDuringAlert = fEditor->IsRebuildingList();
		VD_Message selection(KeyBindingEditor::kSelectionChanged);
		fEditor->HandleMessage(&selection);
	};
	ASSERT_TRUE(bindings->ReloadFile((fRoot / "sets" / "Mine.json").c_str()));
	VD_NotificationCenter::Get()->NotifyCode(KeyBindingEditor::kShortcutsChanged);
	ASSERT_EQ(sKbeTestAlerts.size(), 1u);
	EXPECT_EQ(sKbeTestAlerts[0].message,
	    "The current shortcut settings must be reloaded from disk");
	EXPECT_EQ(rowsDuringAlert, 0);
	EXPECT_TRUE(rebuildingDuringAlert);
	EXPECT_FALSE(fEditor->IsRebuildingList());
	EXPECT_GT(fEditor->CountRows(), 0);
	EXPECT_EQ(RowText("/Menus/File/New"), "Control M");
	EXPECT_EQ(fEditor->SelectedSet(), 1);
}

// #pragma mark - Capture

class KeyBindingEditorCaptureTest : public KeyBindingEditorTest {
protected:
	void SetUp() override
	{
		KeyBindingEditorTest::SetUp();
		MakeSet(Sets(), "Mine");
		AppPrefs().keyBindingsFileName.Set("Mine.json");
		Open();
	}
};

TEST_F(KeyBindingEditorCaptureTest, RefusedKeysBeepAndShowTheReasonInRed)
{
	struct Case {
		const char* action;
		int32_t key;
		uint32_t modifiers;
		const char* reason;
	};
	const Case cases[] = {
	    {"/Menus/File/New", '.', kKbeTestControl,
	        "Control period is reserved for Cancel buttons and similar actions in dialogs"},
	    {"/Menus/File/New", 'k', 0,
	        "Menu commands must include a modifier key such as shift, alt or control"},
	    {"[TOOL]/Tools/Brush", 'k', kKbeTestControl, "Tool shortcuts may only include the Shift modifier"},
	    {"/Windows/Timeline/Play", ' ', 0,
	        "The arrows, tab, space, return, enter, tab, delete, backspace, home, end, page up, "
	        "page down and escape keys are reserved for general application use"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.reason);
		SelectAction(c.action);
		const int32_t key = Action(c.action)->keyCode;
		const uint32_t beeps = vdp::BeepCount();
		Type(c.key, c.modifiers);
		EXPECT_EQ(vdp::BeepCount(), beeps + 1);
		EXPECT_EQ(Status(), c.reason);
		EXPECT_TRUE(fEditor->StatusIsWarning());
		EXPECT_EQ(Action(c.action)->keyCode, key);
		EXPECT_FALSE(fEditor->IsModified());
	}
	// Shift+K on a tool is taken.
	SelectAction("[TOOL]/Tools/Brush");
	Type('K', kKbeTestShift);
	EXPECT_EQ(Action("[TOOL]/Tools/Brush")->keyCode, 'k');
	EXPECT_EQ(RowText("[TOOL]/Tools/Brush"), "Shift K");
	EXPECT_EQ(Status(), "");
	EXPECT_FALSE(fEditor->StatusIsWarning());
}

TEST_F(KeyBindingEditorCaptureTest, FunctionKeysArrowsAndReturnDoNothingAndDeleteClears)
{
	SelectAction("/Menus/File/Open");
	const uint32_t beeps = vdp::BeepCount();
	for (int32_t key : {kKbeTestF5, kKbeTestUpArrow, kKbeTestReturn}) {
		Type(key, 0);
		EXPECT_EQ(Action("/Menus/File/Open")->keyCode, 'o');
		EXPECT_EQ(Status(), "");
	}
	EXPECT_EQ(vdp::BeepCount(), beeps);
	EXPECT_FALSE(fEditor->IsModified());
	// The same shortcut again, also as Shift with the capital: nothing.
	Type('o', kKbeTestControl);
	EXPECT_FALSE(fEditor->IsModified());
	SelectAction("/Menus/File/SaveAs");
	Type('S', kKbeTestControl | kKbeTestShift);
	EXPECT_FALSE(fEditor->IsModified());
	EXPECT_EQ(Status(), "");

	SelectAction("/Menus/File/Open");
	Type(kKbeTestDelete, 0);
	EXPECT_EQ(Action("/Menus/File/Open")->keyCode, 0);
	EXPECT_EQ(RowText("/Menus/File/Open"), "");
	EXPECT_TRUE(fEditor->IsModified());
	EXPECT_EQ(vdp::BeepCount(), beeps);
}

TEST_F(KeyBindingEditorCaptureTest, ASharedShortcutIsReportedSetAndCounted)
{
	SelectAction("/Menus/File/New");
	const uint32_t beeps = vdp::BeepCount();
	Type('o', kKbeTestControl);
	EXPECT_EQ(Status(), "The shortcut Control O is already in use by the action: Open");
	EXPECT_TRUE(fEditor->StatusIsWarning());
	EXPECT_EQ(vdp::BeepCount(), beeps + 1);
	EXPECT_EQ(Action("/Menus/File/New")->keyCode, 'o');
	EXPECT_EQ(RowText("/Menus/File/New"), "Control O");
	EXPECT_EQ(Count("/Menus/File/New"), "2");
	EXPECT_EQ(Count("/Menus/File/Open"), "2");
	EXPECT_STREQ(fEditor->RowCount(Action("/Menus/File/New"))->ToolTipText().Buffer(),
	    "This shortcut is also used by: Open");
	EXPECT_EQ(Count("/Menus/File/Save"), "");

	// Moving away clears both counts.
	Type('j', kKbeTestControl);
	EXPECT_EQ(Count("/Menus/File/New"), "");
	EXPECT_EQ(Count("/Menus/File/Open"), "");
	EXPECT_STREQ(fEditor->RowCount(Action("/Menus/File/Open"))->ToolTipText().Buffer(), "");
}

// The main window's own File actions run the commands of the File menu's items: the shortcut
// each pair shares is one command reached two ways.
TEST_F(KeyBindingEditorTest, AWindowActionAndAMenuItemRunningOneCommandAreNoConflict)
{
	std::vector<KbeTestGroup> groups = KbeTestDefaultGroups();
	groups.push_back({"/Windows/Main/Main",
	    {{"/Windows/Main/Open", "o", "cmd-ctrl"}, {"/Windows/Main/Save", "s", "cmd-ctrl"}}, {}});
	Write(fDefaults, KbeTestFileText(groups, kKbeTestVersion));
	Write(fRoot / "Strings.EN.txt",
	    std::string(kKbeTestStrings) + "/Windows/Main/Main=Main\n/Windows/Main/Open=Open File\n"
	                                   "/Windows/Main/Save=Save File\n");
	ASSERT_TRUE(fApp->StringTable().LoadFile((fRoot / "Strings.EN.txt").c_str()));
	ASSERT_TRUE(VD_KeyBindings::Create(fDefaults.c_str(), kKbeTestVersion));
	// As the main window and its menu bar declare them when they are built.
	VD_KeyBindings* bindings = VD_KeyBindings::Instance();
	for (const auto& [id, command] : std::vector<std::pair<const char*, int32_t>> {
	         {"/Windows/Main/Open", 3111}, {"/Windows/Main/Save", 3114}, {"/Menus/File/New", 3110},
	         {"/Menus/File/Open", 3111}, {"/Menus/File/Save", 3114}, {"/Menus/File/SaveAs", 3115}})
		bindings->SetActionCommand(id, command);
	MakeSet(Sets(), "Mine");
	AppPrefs().keyBindingsFileName.Set("Mine.json");
	Open();
	for (const char* id :
	    {"/Windows/Main/Open", "/Menus/File/Open", "/Windows/Main/Save", "/Menus/File/Save"}) {
		SCOPED_TRACE(id);
		EXPECT_EQ(Count(id), "");
	}
	// Given back its own shortcut, the window's Open reports nothing.
	SelectAction("/Windows/Main/Open");
	Type(kKbeTestDelete, 0);
	const uint32_t beeps = vdp::BeepCount();
	Type('o', kKbeTestControl);
	EXPECT_EQ(Status(), "");
	EXPECT_EQ(vdp::BeepCount(), beeps);
	EXPECT_EQ(Count("/Windows/Main/Open"), "");

	// Two commands on one key still are: New on Control O is marked on all three rows.
	SelectAction("/Menus/File/New");
	Type('o', kKbeTestControl);
	EXPECT_EQ(Status(), "The shortcut Control O is already in use by 2 action(s), including: Open");
	EXPECT_EQ(vdp::BeepCount(), beeps + 1);
	EXPECT_EQ(Count("/Menus/File/New"), "3");
	EXPECT_EQ(Count("/Menus/File/Open"), "2");
	EXPECT_EQ(Count("/Windows/Main/Open"), "2");
	EXPECT_STREQ(fEditor->RowCount(Action("/Menus/File/Open"))->ToolTipText().Buffer(),
	    "This shortcut is also used by: New");
	// The other pair stays unmarked.
	EXPECT_EQ(Count("/Menus/File/Save"), "");
}

TEST_F(KeyBindingEditorCaptureTest, ThreeOthersGiveThePluralText)
{
	for (const char* id : {"/Menus/File/ExportAnimation", "/Menus/File/Preferences"}) {
		SelectAction(id);
		Type('o', kKbeTestControl);
	}
	SelectAction("/Menus/File/New");
	Type('o', kKbeTestControl);
	EXPECT_EQ(Status(), "The shortcut Control O is already in use by 3 action(s), including: Open");
	EXPECT_EQ(Count("/Menus/File/New"), "4");
	EXPECT_STREQ(fEditor->RowCount(Action("/Menus/File/Open"))->ToolTipText().Buffer(),
	    "This shortcut is also used by: New, Export Animation, Preferences");
}

TEST_F(KeyBindingEditorCaptureTest, SuggestionsAreFreeAtMostTenAndApply)
{
	SelectAction("/Menus/File/Preferences");
	const std::vector<VD_Shortcut>& suggestions = fEditor->Suggestions();
	ASSERT_EQ(suggestions.size(), 10u);
	VD_Menu* menu = fEditor->SuggestionsPopup()->Menu();
	ASSERT_EQ(menu->CountItems(), 10);
	for (size_t i = 0; i < suggestions.size(); i++) {
		SCOPED_TRACE(i);
		EXPECT_TRUE(VD_KeyBindings::Instance()->IsShortcutFree(
		    suggestions[i].keyCode, suggestions[i].modifiers));
		EXPECT_TRUE((suggestions[i].modifiers & kKbeTestControl) != 0);
		EXPECT_EQ(menu->ItemMessage(int32_t(i)), KeyBindingEditor::kSuggestionChosen);
	}
	EXPECT_EQ(std::string(menu->ItemLabelAt(0).Buffer()).rfind("Control ", 0), 0u);
	menu->UncheckAll();
	menu->CheckItemAt(3);
	const VD_Shortcut chosen = suggestions[3];
	VD_Message message(KeyBindingEditor::kSuggestionChosen);
	fEditor->HandleMessage(&message);
	EXPECT_EQ(Action("/Menus/File/Preferences")->keyCode, chosen.keyCode);
	EXPECT_EQ(Action("/Menus/File/Preferences")->modifiers, chosen.modifiers);
	EXPECT_TRUE(fEditor->IsModified());

	// A header row has none.
	fEditor->CommandList()->SelectOnly(0);
	VD_Message selection(KeyBindingEditor::kSelectionChanged);
	fEditor->HandleMessage(&selection);
	ASSERT_EQ(menu->CountItems(), 1);
	EXPECT_STREQ(menu->ItemLabelAt(0).Buffer(), "None");
	EXPECT_EQ(menu->ItemMessage(0), 0);
}

TEST_F(KeyBindingEditorCaptureTest, TheMenuNoteShowsOnlyForAMenuCommandWithoutControl)
{
	const std::string note = "A menu item shortcut without the ctrl key modifier will not trigger "
	                         "while a text entry field is selected.";
	struct Case {
		const char* action;
		bool shown;
	};
	for (const Case& c : {Case {"/Menus/File/Revert", true}, Case {"/Menus/File/Preferences", true},
	         Case {"/Menus/File/Open", false}, Case {"[TOOL]/Tools/Brush", false},
	         Case {"/Windows/Timeline/Play", false}}) {
		SCOPED_TRACE(c.action);
		SelectAction(c.action);
		EXPECT_EQ(fEditor->NoteText()->Value().Buffer(), c.shown ? note : std::string());
	}
}

TEST_F(KeyBindingEditorTest, NoneWhenNoShortcutIsFree)
{
	// Every Control and Control+Shift letter and digit taken by menu commands.
	KbeTestGroup full {"/Menus/Full", {}, {}};
	static std::vector<std::string> ids;
	static std::vector<std::string> keys;
	ids.clear();
	keys.clear();
	const std::string letters = "abcdefghijklmnopqrstuvwxyz1234567890";
	for (const char* modifiers : {"cmd-ctrl", "shift cmd-ctrl"}) {
		for (char c : letters) {
			ids.push_back(std::string("/Menus/Full/") + modifiers[0] + c);
			keys.emplace_back(1, c);
		}
	}
	for (size_t i = 0; i < ids.size(); i++)
		full.actions.push_back({ids[i].c_str(), keys[i].c_str(), i < letters.size() ? "cmd-ctrl" : "shift cmd-ctrl"});
	full.actions.push_back({"/Menus/Full/Free", "", ""});
	Write(fDefaults, KbeTestFileText({full}, kKbeTestVersion));
	ASSERT_TRUE(VD_KeyBindings::Create(fDefaults.c_str(), kKbeTestVersion));
	MakeSet(Sets(), "Mine");
	AppPrefs().keyBindingsFileName.Set("Mine.json");
	Open();
	SelectAction("/Menus/Full/Free");
	EXPECT_TRUE(fEditor->Suggestions().empty());
	VD_Menu* menu = fEditor->SuggestionsPopup()->Menu();
	ASSERT_EQ(menu->CountItems(), 1);
	EXPECT_STREQ(menu->ItemLabelAt(0).Buffer(), "None");
}

// Shown in its window: a focused shortcut field takes Return as a key to try, so it does not
// press Done; with the focus in the list Return presses Done, which writes the pending edit.
TEST_F(KeyBindingEditorCaptureTest, ReturnInAFocusedShortcutFieldIsNotDone)
{
	auto keyIn = [this](int32_t virtualKey) {
		ASSERT_NE(fEditor->DialogWindow(), nullptr);
		vdp::NativeWindow* native = fEditor->DialogWindow()->GetHWND();
		fFake->InjectKeyDown(native, virtualKey);
		fFake->InjectKeyUp(native, virtualKey);
	};
	bool checked = false;
	fFake->InjectEvent([this, keyIn, &checked] {
		SelectAction("/Menus/File/Preferences");
		Type('p', kKbeTestControl | kKbeTestShift);
		KeyBindingControl* field = fEditor->RowField(Action("/Menus/File/Preferences"));
		ASSERT_NE(field, nullptr);
		field->SetFocus(true);
		keyIn(vdp::kVkReturn);
		fFake->InjectEvent([this, keyIn, &checked] {
			ASSERT_NE(fEditor->DialogWindow(), nullptr);
			EXPECT_TRUE(fEditor->DialogWindow()->IsModalLoopRunning());
			EXPECT_EQ(Action("/Menus/File/Preferences")->keyCode, 'p');
			checked = true;
			fEditor->CommandList()->SetFocus(true);
			keyIn(vdp::kVkReturn);
		});
	});
	EXPECT_EQ(fEditor->DoModal(), VD_Dialog::MSG_OK);
	EXPECT_TRUE(checked);
	int32_t version = 0;
	std::unique_ptr<VD_KeyBindingNode> saved
	    = ReadKeyBindingsFile((fRoot / "sets" / "Mine.json").c_str(), version);
	ASSERT_NE(saved, nullptr);
	EXPECT_EQ(saved->FindActionByID("/Menus/File/Preferences")->keyCode, 'p');
}
