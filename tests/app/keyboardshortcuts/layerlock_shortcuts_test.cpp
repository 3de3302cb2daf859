// Lock Layer and Unlock Layer, which no menu item carries, as a person reaches them: bound to keys
// in Edit Keyboard Shortcuts over the shipped shortcuts, then typed into the main window.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "application/appprefs.h"
#include "app_test_util.h"
#include "keyboardshortcuts/keybindingeditor.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovolayer.h"
#include "mainlayer/mainlayer.h"
#include "mainwindow/mainwindow_fixture.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/views/vd_keybindingnode.h"
#include "vd_guibase/views/vd_keybindings.h"
#include "vd_guibase/views/vd_keybindingsfile.h"
#include "vd_platform/window/vdp_windowmessages.h"
#include "vd_platform/window/vdp_windowsystemfake.h"
#include "vd_widgets/lists/vd_listview.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kLockAction = "/Windows/MainLayer/LockLayer";
constexpr const char* kUnlockAction = "/Windows/MainLayer/UnlockLayer";
constexpr uint32_t kLockKeysShift = 1;
constexpr uint32_t kLockKeysAlt = 4;

std::string LockKeysShippedFile()
{
	return std::string(KOVO_SHIPPED_RESOURCES) + "/Text/KeyBindings.json";
}

int32_t LockKeysNoAlert(VD_Wnd*, VD_AlertInfo&)
{
	return -1;
}
void LockKeysNoTools(VD_KeyBindingNode*)
{
}
void LockKeysNoToolsRegistered(VD_KeyBindings*)
{
}

// The main window built after the shipped shortcuts were loaded, as the program starts it; the
// user's sets are kept in the test's own folder.
class LayerLockKeysTest : public MainWindowFixture {
protected:
	std::unique_ptr<Kovo> MakeApplication() override
	{
		auto app = MainWindowFixture::MakeApplication();
		const std::string shipped = LockKeysShippedFile();
		EXPECT_TRUE(
		    VD_KeyBindings::Create(shipped.c_str(), ReadKeyBindingsFileVersion(shipped.c_str())));
		return app;
	}
	void SetUp() override
	{
		MainWindowFixture::SetUp();
		ASSERT_NE(VD_KeyBindings::Instance(), nullptr);
		fs::create_directories(fFolder.File("sets"));
		fs::create_directories(fFolder.File("Bindings"));
		KeyBindingEditor::SetAlertRunner(&LockKeysNoAlert);
		KeyBindingEditor::SetToolShortcutHooks(&LockKeysNoTools, &LockKeysNoToolsRegistered);
		const std::string shipped = LockKeysShippedFile();
		KeyBindingEditor::SetFoldersForTesting(fFolder.File("sets").c_str(), shipped.c_str());
		fSavedSetName = AppPrefs().keyBindingsFileName;
	}
	void TearDown() override
	{
		fEditor.reset();
		KeyBindingEditor::SetAlertRunner(nullptr);
		KeyBindingEditor::SetToolShortcutHooks(nullptr, nullptr);
		KeyBindingEditor::SetFoldersForTesting(nullptr, nullptr);
		AppPrefs().keyBindingsFileName = fSavedSetName;
		MainWindowFixture::TearDown();
		VD_KeyBindings::Destroy();
	}
	static VD_KeyBindingNode* Action(const char* id)
	{
		return VD_KeyBindings::Instance()->FindActionByID(id);
	}
	// The user's own set, a copy of the shipped one, in use; Edit Keyboard Shortcuts opened on it.
	void OpenEditorOnOwnSet()
	{
		fs::copy_file(LockKeysShippedFile(), fFolder.File("sets/Mine.json"));
		AppPrefs().keyBindingsFileName.Set("Mine.json");
		fEditor = std::make_unique<KeyBindingEditor>(fMain, fFolder.File("Bindings").c_str());
		ASSERT_EQ(fEditor->SelectedSet(), 1);
	}
	// The action's row selected, then the keys typed into its shortcut field.
	void BindInEditor(const char* id, int32_t key, uint32_t modifiers)
	{
		VD_ListView* list = fEditor->CommandList();
		const int32_t index = list->IndexOfEntry(fEditor->RowEntry(Action(id)));
		ASSERT_GE(index, 0) << id;
		list->SelectOnly(index);
		VD_Message selected(KeyBindingEditor::kSelectionChanged);
		fEditor->HandleMessage(&selected);
		const char keyText[2] = {static_cast<char>(key), '\0'};
		VD_Message typed(KeyBindingEditor::kShortcutKey);
		typed.Set("Key", keyText);
		typed.Set("Modifiers", VD_String("%u", modifiers).Buffer());
		fEditor->HandleMessage(&typed);
	}
	// Shift, Alt and the letter pressed in turn on the main window, the letter's character as the
	// system reports it, and the keys let go the other way.
	void TypeShiftAlt(char letter)
	{
		vdp::NativeWindow* native = fMain->GetHWND();
		for (int32_t key : {vdp::kVkShift, vdp::kVkMenu, int32_t(letter)})
			fFake->InjectKeyDown(native, key);
		const char text[2] = {letter, '\0'};
		fFake->InjectText(native, text);
		for (int32_t key : {int32_t(letter), vdp::kVkMenu, vdp::kVkShift})
			fFake->InjectKeyUp(native, key);
		Pump();
	}

	TempFolder fFolder;
	VD_String fSavedSetName;
	std::unique_ptr<KeyBindingEditor> fEditor;
};

TEST_F(LayerLockKeysTest, TheShippedShortcutsOfferLockAndUnlockToTheMainLayerWithoutKeys)
{
	MainLayer* layer = fMain->GetMainLayer();
	for (const auto& [id, command] :
	    {std::pair {kLockAction, 3265}, std::pair {kUnlockAction, 3266}}) {
		SCOPED_TRACE(id);
		VD_KeyBindingNode* action = Action(id);
		ASSERT_NE(action, nullptr);
		EXPECT_EQ(action->keyCode, 0);
		EXPECT_EQ(action->handler, layer);
		EXPECT_EQ(action->messageCode, command);
	}
}

TEST_F(LayerLockKeysTest, KeysBoundInEditKeyboardShortcutsLockAndUnlockTheCurrentLayer)
{
	OpenEditorOnOwnSet();
	// Each has its row, under its name, with no shortcut yet.
	for (const auto& [id, name] :
	    {std::pair {kLockAction, "Lock Layer"}, std::pair {kUnlockAction, "Unlock Layer"}}) {
		SCOPED_TRACE(id);
		ASSERT_NE(Action(id), nullptr);
		VD_ListEntry* row = fEditor->RowEntry(Action(id));
		ASSERT_NE(row, nullptr);
		EXPECT_STREQ(row->SearchText().Buffer(), name);
		EXPECT_STREQ(fEditor->RowShortcutText(Action(id)).Buffer(), "");
	}
	BindInEditor(kLockAction, 'l', kLockKeysShift | kLockKeysAlt);
	BindInEditor(kUnlockAction, 'u', kLockKeysShift | kLockKeysAlt);
	fEditor->UpdateValues(true);
	fEditor.reset();

	fMain->NewDocument();
	KovoDoc* document = fMain->CurrentDocument();
	ASSERT_NE(document, nullptr);
	KovoLayer* current = document->CurrentLayer();
	ASSERT_NE(current, nullptr);
	ASSERT_FALSE(current->IsLocked());
	const int32_t steps = document->UndoPosition();
	TypeShiftAlt('L');
	EXPECT_TRUE(current->IsLocked());
	EXPECT_EQ(document->UndoPosition(), steps + 1);
	TypeShiftAlt('U');
	EXPECT_FALSE(current->IsLocked());

	// The keys were saved with the set: the next start reads them.
	int32_t version = 0;
	std::unique_ptr<VD_KeyBindingNode> saved
	    = ReadKeyBindingsFile(fFolder.File("sets/Mine.json").c_str(), version);
	ASSERT_NE(saved, nullptr);
	EXPECT_EQ(saved->FindActionByID(kLockAction)->keyCode, 'l');
	EXPECT_EQ(saved->FindActionByID(kUnlockAction)->keyCode, 'u');
}

} // namespace
