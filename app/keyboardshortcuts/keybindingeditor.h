#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vd_base/foundation/vd_stopwatch.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_guibase/views/vd_shortcutrules.h"
#include "vd_widgets/dialogs/vd_dialog.h"

class KeyBindingControl;
class VD_DynamicText;
class VD_KeyBindingNode;
class VD_KeyBindings;
class VD_ListEntry;
class VD_ListView;
class VD_Menu;
class VD_Message;
class VD_PopupMenu;
class VD_ShortButton;
class VD_TextControl;
class VD_Wnd;
struct VD_AlertInfo;

// The modal "Keyboard Shortcuts" dialog: every command that can carry a shortcut, grouped under
// header rows, filtered and found by typing; the set in use chosen from the read-only default
// set and the user's sets; shortcuts typed into the rows of a user set, with their conflicts and
// free suggestions; user sets created, deleted, reset and saved. It edits the binding manager's
// tree in place; its rows borrow the tree's nodes and are rebuilt whenever the tree is replaced.
class KeyBindingEditor : public VD_Dialog {
public:
	static constexpr int32_t kSetChosen = 20800;
	static constexpr int32_t kShortcutKey = 20801;
	static constexpr int32_t kRestoreDefaults = 20802;
	static constexpr int32_t kNewSet = 20803;
	static constexpr int32_t kDeleteSet = 20804;
	static constexpr int32_t kSuggestionChosen = 20805;
	static constexpr int32_t kSelectionChanged = 20806;
	static constexpr int32_t kFieldFocusChanged = 20807;
	static constexpr int32_t kScrollTo = 20808;
	static constexpr int32_t kFilterChanged = 20809;
	static constexpr int32_t kShortcutsChanged = -100975;

	// The outside pieces the dialog reaches, replaceable so that tests need neither real alerts
	// nor the script engine. Each setter's null restores the program's own.
	// Shows the alert and answers the index of the button pressed (-1: none).
	using AlertRunner = int32_t (*)(VD_Wnd* parent, VD_AlertInfo& info);
	// Asks for a new set's name; true with the text when OK was pressed.
	using NamePrompt = bool (*)(VD_Wnd* parent, const char* prompt, VD_String& text);
	// Adds the tool scripts' actions to a tree read from the defaults file.
	using ToolShortcutAdder = void (*)(VD_KeyBindingNode* tree);
	// Adds the tool scripts' actions to the manager's bindings now in place.
	using ToolShortcutRegistrar = void (*)(VD_KeyBindings* bindings);
	static void SetAlertRunner(AlertRunner runner);
	static void SetNamePrompt(NamePrompt prompt);
	static void SetToolShortcutHooks(ToolShortcutAdder adder, ToolShortcutRegistrar registrar);
	// The sets folder (may be empty: unset) and the defaults file; null restores the program's
	// (the content folder's "Keyboard Shortcuts" and the resources' "Text/KeyBindings.json").
	static void SetFoldersForTesting(const char* setsFolder, const char* defaultsPath);

	// The folder "Bindings" beside the user preferences folder: the second folder of sets.
	static std::string DefaultBindingsFolder();

	KeyBindingEditor(VD_Wnd* parent, const char* bindingsFolder);
	~KeyBindingEditor() override;

	void HandleMessage(VD_Message* message) override;
	void KeyDown(int32_t key, int32_t modifiers, int32_t extra) override;
	// With store, writes pending edits and tells the program; without, nothing.
	void UpdateValues(bool store) override;

	// The list.
	void RebuildList();
	void AddGroupRows(VD_KeyBindingNode* node, const std::string& parentPath, bool editable);
	VD_KeyBindingNode* FindNodeByRow(const char* rowIdentifier) const;

	// One action's shortcut.
	void SetShortcutFromMessage(VD_Message* message);
	void ApplySuggestion();
	void UpdateSelectionState();
	void UpdateConflictCounts();

	// The sets.
	void SelectSet(bool force);
	[[nodiscard]] bool CheckSetFile(const char* path);
	bool SaveSet();
	void NewSet();
	void DeleteSet();
	void RestoreDefaults();
	void AnnounceShortcutsChanged(bool rebuildList);
	// Null shows the text that says the default set cannot be edited.
	void SetStatus(const char* text, bool warning);

	// For the program's tests.
	VD_PopupMenu* SetPopup() const { return fSetMenu; }
	VD_Menu* SetMenu() const;
	VD_PopupMenu* ScrollToPopup() const { return fScrollToMenu; }
	VD_PopupMenu* SuggestionsPopup() const { return fSuggestionsMenu; }
	VD_ListView* CommandList() const { return fCommandList; }
	VD_ShortButton* RestoreDefaultsButton() const { return fRestoreDefaultsButton; }
	VD_ShortButton* NewButton() const { return fNewButton; }
	VD_ShortButton* DeleteButton() const { return fDeleteButton; }
	VD_TextControl* FilterField() const { return fFilterField; }
	VD_DynamicText* StatusText() const { return fStatusText; }
	VD_DynamicText* NoteText() const { return fNoteText; }
	bool StatusIsWarning() const { return fStatusWarning; }
	int32_t SelectedSet() const { return fSelectedSet; }
	bool IsModified() const { return fModified; }
	bool IsRebuildingList() const { return fRebuildingList; }
	const std::vector<VD_Shortcut>& Suggestions() const { return fSuggestions; }
	int32_t CountRows() const { return int32_t(fRows.size()); }
	VD_KeyBindingNode* RowNode(int32_t index) const;
	// The row of the node: its entry, shortcut field and conflict count (null when it has none).
	VD_ListEntry* RowEntry(const VD_KeyBindingNode* node) const;
	KeyBindingControl* RowField(const VD_KeyBindingNode* node) const;
	VD_DynamicText* RowCount(const VD_KeyBindingNode* node) const;
	// The text the row shows for the shortcut, field or plain text.
	VD_String RowShortcutText(const VD_KeyBindingNode* node) const;
	const VD_String& TypeAhead() const { return fTypeAhead; }

private:
	struct Row {
		VD_KeyBindingNode* node = nullptr;
		VD_ListEntry* entry = nullptr;
		KeyBindingControl* field = nullptr;
		VD_DynamicText* count = nullptr;
		VD_View* plainText = nullptr;
	};

	void _BuildSetMenu();
	void _ScrollTo();
	// The node of the first selected row, null when none.
	VD_KeyBindingNode* _SelectedNode() const;
	const Row* _RowOf(const VD_KeyBindingNode* node) const;
	// Empties the list and the rows (the nodes they borrow may be gone).
	void _ClearRows();
	void _OutsideChange();
	// Type-to-find; true when the key selected a row.
	bool _TypeToFind(int32_t key);
	// The set menu's checked item alone, drawn again.
	void _CheckSetItem(int32_t index);
	int32_t _CheckedSet() const;
	std::string _SetPath(int32_t index) const;
	std::string _SetLabel(int32_t index) const;
	int32_t _Alert(VD_AlertInfo& info, bool withParent);
	VD_Wnd* _AlertParent() const;

	VD_PopupMenu* fSetMenu = nullptr;
	VD_PopupMenu* fScrollToMenu = nullptr;
	VD_PopupMenu* fSuggestionsMenu = nullptr;
	VD_ListView* fCommandList = nullptr;
	VD_ShortButton* fRestoreDefaultsButton = nullptr;
	VD_Button* fDoneButton = nullptr;
	VD_ShortButton* fNewButton = nullptr;
	VD_ShortButton* fDeleteButton = nullptr;
	std::string fBindingsFolder;
	std::string fSetsFolder;
	std::string fDefaultsPath;
	VD_DynamicText* fStatusText = nullptr;
	VD_DynamicText* fNoteText = nullptr;
	std::vector<Row> fRows;
	VD_TextControl* fFilterField = nullptr;
	int32_t fSelectedSet = 0;
	bool fModified = false;
	std::vector<VD_Shortcut> fSuggestions;
	bool fRebuildingList = false;
	bool fNotifying = false;
	bool fStatusWarning = false;
	VD_String fTypeAhead;
	VD_String fMenuShortcutNote;
	VD_Stopwatch fTypeAheadTimer;
};
