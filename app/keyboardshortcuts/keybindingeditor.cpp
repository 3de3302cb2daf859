#include "keyboardshortcuts/keybindingeditor.h"

#include <cstdio>
#include <cstring>

#include "application/kovo.h"
#include "keyboardshortcuts/keybindingcontrol.h"
#include "keyboardshortcuts/keybindingsetfiles.h"
#include "vd_base/drawing/vd_font.h"
#include "vd_base/foundation/vd_arraylist.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_notificationcenter.h"
#include "vd_base/foundation/vd_thread.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/views/vd_keybindingnode.h"
#include "vd_guibase/views/vd_keybindings.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_guibase/views/vd_padview.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/controls/vd_dynamictext.h"
#include "vd_widgets/controls/vd_placard.h"
#include "vd_widgets/controls/vd_shortbutton.h"
#include "vd_widgets/controls/vd_statictext.h"
#include "vd_widgets/dialogs/vd_alert.h"
#include "vd_widgets/lists/vd_listview.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/menus/vd_popupmenu.h"
#include "vd_widgets/scrolling/vd_scrollbar.h"
#include "vd_widgets/scrolling/vd_scrollingview.h"
#include "vd_widgets/text/vd_textcontrol.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

namespace {

constexpr int32_t kKbeFollowLeftTop = VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP;
constexpr int32_t kKbeFollowAll = 15;
constexpr int32_t kKbeFollowLeftRight = 5;
constexpr int32_t kKbeVertical = 1;
constexpr int32_t kKbeSpacing = 8;
constexpr int32_t kKbeSetMenuWidth = 240;
constexpr int32_t kKbeMenuWidth = 200;
constexpr int32_t kKbeFieldWidth = 200;
constexpr int32_t kKbeListWidth = 680;
constexpr int32_t kKbeListHeight = 400;
constexpr int32_t kKbeDescriptionWidth = 380;
constexpr int32_t kKbeCountWidth = 20;
constexpr int32_t kKbeRowPadding = 8;
constexpr uint32_t kKbeControl = 2;
constexpr int32_t kKbeControlOrAlt = 2 | 4;
// A pause longer than this starts a new type-to-find sequence.
constexpr float kKbeTypeAheadSeconds = 1.0f;
constexpr rgb_color kKbeRed = {255, 0, 0, 255};

constexpr const char* kKbeMenuNote = "/Dialogs/KeyBindings/MenuItemsWithoutCmdDoNotTriggerIfTextActiveWin=A "
                                     "menu item shortcut without the ctrl key modifier will not "
                                     "trigger while a text entry field is selected.";

std::string KbeText(const VD_String& text)
{
	return text.Buffer() != nullptr ? text.Buffer() : "";
}


const char* KbeKindLabel(int32_t kind)
{
	switch (kind) {
	case VD_KeyBindingNode::kMenuAction:
		return Localize("/Dialogs/KeyBindings/Menu=Menu:");
	case VD_KeyBindingNode::kToolAction:
		return Localize("/Dialogs/KeyBindings/ToolGroup=Tool Group:");
	case VD_KeyBindingNode::kWindowAction:
		return Localize("/Dialogs/KeyBindings/Window=Window:");
	default:
		return Localize("/Dialogs/KeyBindings/Other=Other:");
	}
}

// The item the user chose last: the pressed one (items that share one message cannot be told
// apart by it), else the checked one.
int32_t KbeChosenIndex(const VD_Menu* menu)
{
	const int32_t pressed = menu->PressedIndex();
	return pressed >= 0 && pressed < menu->CountItems() ? pressed : menu->FirstChecked();
}

bool KbeShown(const VD_KeyBindingNode* node)
{
	return node != nullptr && node->appliesHere;
}

} // namespace

KeyBindingEditor::KeyBindingEditor(VD_Wnd* parent, const char* bindingsFolder)
    : VD_Dialog(Localize("/Dialogs/KeyBindings/Title=Keyboard Shortcuts"), parent)
    , fBindingsFolder(bindingsFolder != nullptr ? bindingsFolder : "")
{
	SetWindowName("KeyBindingEditor");
	auto* layout = new VD_LayoutView(kKbeVertical, kKbeSpacing, VD_Point(8, 8), kKbeFollowLeftTop);

	layout->PushH(VD_View::ALIGN_LEFT, kKbeSpacing);
	layout->AddChild(
	    new VD_StaticText(Localize("/Dialogs/KeyBindings/CurrentSettings=Current Settings")),
	    VD_View::ALIGN_CENTER, 0);
	fSetMenu = new VD_PopupMenu(kKbeSetMenuWidth, true, kKbeFollowLeftTop);
	fSetMenu->SetMenu(new VD_Menu("Current Settings"));
	_BuildSetMenu();
	layout->AddChild(fSetMenu, VD_View::ALIGN_CENTER, 0);
	fNewButton = new VD_ShortButton(
	    Localize("/Dialogs/KeyBindings/New=New..."), kNewSet, kKbeFollowLeftTop);
	fDeleteButton = new VD_ShortButton(
	    Localize("/Dialogs/KeyBindings/Delete...=Delete..."), kDeleteSet, kKbeFollowLeftTop);
	fRestoreDefaultsButton = new VD_ShortButton(
	    Localize("/Dialogs/KeyBindings/RestoreDefaults=Restore Defaults..."), kRestoreDefaults,
	    kKbeFollowLeftTop);
	for (VD_View* button : {static_cast<VD_View*>(fNewButton), static_cast<VD_View*>(fDeleteButton),
	         static_cast<VD_View*>(fRestoreDefaultsButton)})
		layout->AddChild(button, VD_View::ALIGN_CENTER, 0);
	layout->Pop();

	layout->PushH(VD_View::ALIGN_RIGHT, kKbeSpacing);
	layout->AddChild(new VD_StaticText(Localize("/Dialogs/KeyBindings/ActionFilter=Action filter:")),
	    VD_View::ALIGN_CENTER, 0);
	fFilterField = new VD_TextControl(kKbeFieldWidth, "", kFilterChanged, FIELD_TEXT);
	fFilterField->SetFollowFlags(kKbeFollowLeftTop);
	fFilterField->SetConstantMessages(true);
	layout->AddChild(fFilterField, VD_View::ALIGN_CENTER, 0);
	// With the row's spacing, exactly a scroll bar's thickness right of the field.
	layout->AddChild(new VD_PadView(GetScrollBarThickness() - kKbeSpacing, 8, kKbeFollowLeftTop),
	    VD_View::ALIGN_CENTER, 0);
	layout->Pop();

	fCommandList = new VD_ListView(kSelectionChanged, kKbeListWidth, kKbeListHeight,
	    kKbeFollowLeftRight, "", VD_ScrollingView::kVerticalBar);
	fCommandList->SetAllowsMultipleSelection(false);
	layout->AddChild(fCommandList, VD_View::ALIGN_CENTER, 0);

	layout->PushH(VD_View::ALIGN_LEFT, kKbeSpacing);
	fScrollToMenu = new VD_PopupMenu(kKbeMenuWidth, false, kKbeFollowLeftTop);
	fScrollToMenu->SetMenu(new VD_Menu(Localize("/Dialogs/KeyBindings/ScrollTo=Scroll To")));
	fSuggestionsMenu = new VD_PopupMenu(kKbeMenuWidth, false, kKbeFollowLeftTop);
	fSuggestionsMenu->SetMenu(new VD_Menu(
	    Localize("/Dialogs/KeyBindings/ShortcutSuggestions=Shortcut Suggestions")));
	layout->AddChild(fScrollToMenu, VD_View::ALIGN_LEFT, 0);
	layout->AddChild(fSuggestionsMenu, VD_View::ALIGN_LEFT, 0);
	layout->Pop();

	fMenuShortcutNote.Set(Localize(kKbeMenuNote));
	fNoteText = new VD_DynamicText("", kKbeListWidth);
	layout->AddChild(fNoteText, VD_View::ALIGN_CENTER, 0);
	if (VD_Font* font = fNoteText->Font())
		fNoteText->ResizeTo(font->StringWidth(fMenuShortcutNote.Buffer()) + 4,
		    fNoteText->Height());

	fStatusText = new VD_DynamicText("", kKbeListWidth, 0, kKbeFollowLeftTop, true);
	layout->AddChild(fStatusText, VD_View::ALIGN_CENTER, 0);
	fStatusText->ResizeTo(kKbeListWidth, 2 * StandardWidgetHeight());
	if (fSelectedSet == 0)
		SetStatus(nullptr, false);

	layout->PushH(VD_View::ALIGN_RIGHT, kKbeSpacing);
	fDoneButton = new VD_Button(Localize("/Dialogs/KeyBindings/Done=Done"), MSG_OK, 0, true);
	layout->AddChild(fDoneButton, VD_View::ALIGN_RIGHT, 0);
	layout->Pop();
	AddView(layout);

	SelectSet(true);
	SetDefaultButtons(fDoneButton, nullptr);
	UpdateSelectionState();
	if (VD_KeyBindings* bindings = VD_KeyBindings::Instance())
		bindings->enabled = false;
	VD_NotificationCenter::Get()->AddObserver(this, kShortcutsChanged);
}

KeyBindingEditor::~KeyBindingEditor()
{
	VD_NotificationCenter::Get()->RemoveObserver(this);
	if (VD_KeyBindings* bindings = VD_KeyBindings::Instance())
		bindings->enabled = true;
	// The rows borrow the tree's nodes; nothing reads them from here on.
	fRows.clear();
}

VD_Menu* KeyBindingEditor::SetMenu() const
{
	return fSetMenu->Menu();
}

void KeyBindingEditor::HandleMessage(VD_Message* message)
{
	if (message == nullptr)
		return;
	switch (message->fWhat) {
	case kSetChosen: {
		const int32_t chosen = KbeChosenIndex(fSetMenu->Menu());
		_CheckSetItem(chosen);
		SelectSet(false);
		return;
	}
	case kShortcutKey:
		SetShortcutFromMessage(message);
		return;
	case kRestoreDefaults:
		RestoreDefaults();
		return;
	case kNewSet:
		NewSet();
		return;
	case kDeleteSet:
		DeleteSet();
		return;
	case kSuggestionChosen:
		ApplySuggestion();
		return;
	case kSelectionChanged:
	case kFieldFocusChanged:
		if (fRebuildingList)
			return;
		UpdateSelectionState();
		if (_CheckedSet() != 0)
			SetStatus("", false);
		return;
	case kScrollTo:
		_ScrollTo();
		return;
	case kFilterChanged:
		fCommandList->SetFilterText(fFilterField->Value());
		return;
	case kShortcutsChanged:
		if (!fNotifying)
			_OutsideChange();
		return;
	default:
		VD_Dialog::HandleMessage(message);
		return;
	}
}

void KeyBindingEditor::KeyDown(int32_t key, int32_t modifiers, int32_t extra)
{
	VD_View* focus = FocusView();
	auto* focused = dynamic_cast<VD_TextControl*>(focus);
	if (dynamic_cast<KeyBindingControl*>(focus) != nullptr) {
		// A shortcut field takes every key as a shortcut to try, Return and Escape included.
		VD_Layer::KeyDown(key, modifiers, extra);
		return;
	}
	if (focused == nullptr && (modifiers & kKbeControlOrAlt) == 0 && _TypeToFind(key))
		return;
	VD_Dialog::KeyDown(key, modifiers, extra);
}

bool KeyBindingEditor::_TypeToFind(int32_t key)
{
	// Only printable keys spell a description; the others keep their meaning in the list.
	if (key < 32 || key > 126)
		return false;
	if (!fTypeAhead.IsEmpty() && fTypeAheadTimer.ElapsedSeconds() > kKbeTypeAheadSeconds)
		fTypeAhead.Set("");
	const char typed[2] = {static_cast<char>(std::tolower(key)), '\0'};
	fTypeAhead.Append(typed);
	fTypeAheadTimer.Start();
	const std::string wanted = KbeText(fTypeAhead);
	for (const Row& row : fRows) {
		if (row.node->nodeTypeBranch)
			continue;
		std::string description = KeyBindingReadableText(row.node->description).substr(0, wanted.size());
		for (char& c : description)
			c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
		if (description != wanted)
			continue;
		const int32_t index = fCommandList->IndexOfEntry(row.entry);
		if (index < 0)
			continue;
		fCommandList->ScrollEntryIntoView(index, false);
		fCommandList->SelectOnly(index);
		UpdateSelectionState();
		return true;
	}
	return false;
}

void KeyBindingEditor::_ScrollTo()
{
	const int32_t chosen = KbeChosenIndex(fScrollToMenu->Menu());
	if (chosen < 0)
		return;
	int32_t branches = 0;
	for (const Row& row : fRows) {
		if (!row.node->nodeTypeBranch)
			continue;
		if (branches++ != chosen)
			continue;
		VD_ListEntry* entry = fCommandList->EntryByID(row.entry->Identifier().Buffer());
		if (entry == nullptr)
			return;
		fCommandList->ScrollEntryIntoView(fCommandList->IndexOfEntry(entry), true);
		fCommandList->SetFocus(true);
		return;
	}
}

// #pragma mark - The list

void KeyBindingEditor::_ClearRows()
{
	fScrollToMenu->Menu()->RemoveAllItems();
	// Clearing an empty filter would lay out and draw every old row once more.
	if (!fCommandList->FilterText().IsEmpty())
		fCommandList->SetFilterText("");
	for (int32_t i = fCommandList->CountEntries() - 1; i >= 0; i--)
		fCommandList->RemoveEntry(i, false);
	fRows.clear();
}

void KeyBindingEditor::RebuildList()
{
	const bool editable = _CheckedSet() != 0;
	fRebuildingList = true;
	fCommandList->SetFocus(true);
	_ClearRows();
	VD_KeyBindings* bindings = VD_KeyBindings::Instance();
	VD_KeyBindingNode* root = bindings != nullptr ? bindings->Root() : nullptr;
	for (int32_t i = 0; root != nullptr && i < root->CountChildren(); i++) {
		VD_KeyBindingNode* child = root->ChildAt(i);
		if (KbeShown(child))
			AddGroupRows(child, std::string(), editable);
	}
	fCommandList->Layout();
	if (fCommandList->CountEntries() > 1) {
		fCommandList->SetEntrySelected(1, true, false);
		fCommandList->ScrollEntryIntoView(0, true);
	}
	// Counted while every row shows: a row the filter hides keeps its count for when it shows.
	UpdateConflictCounts();
	// The filter field still reads its text, so the new rows are filtered by it as typed rows are.
	const char* filter = fFilterField->Value();
	if (filter != nullptr && filter[0] != '\0')
		fCommandList->SetFilterText(filter);
	fCommandList->SetFocus(true);
	fRebuildingList = false;
	fCommandList->Redraw(true);
}

void KeyBindingEditor::AddGroupRows(
    VD_KeyBindingNode* node, const std::string& parentPath, bool editable)
{
	if (node == nullptr || !node->nodeTypeBranch || node->children == nullptr)
		return;
	auto* header = new VD_ListEntry(fCommandList, VD_Point(8, 8));
	header->SetSelectable(false);
	node->editorRowKey = header->Identifier();
	fRows.push_back({node, header, nullptr, nullptr, nullptr});

	std::string path = parentPath;
	if (!path.empty())
		path += "/";
	path += KeyBindingReadableText(node->groupTitle);
	const std::string headerText
	    = std::string(KbeKindLabel(node->ActionKind())) + " " + path;
	fScrollToMenu->Menu()->AddItem(headerText.c_str(), 0, kScrollTo);
	auto* placard = new VD_Placard(headerText.c_str(), kKbeFollowAll);
	header->AddChild(placard, VD_View::ALIGN_FILL, 0);
	placard->ResizeTo(kKbeListWidth - GetScrollBarThickness() - 16, placard->Height());
	fCommandList->AddEntry(header);

	std::string joined;
	for (int32_t i = 0; i < node->CountChildren(); i++) {
		VD_KeyBindingNode* child = node->ChildAt(i);
		if (!KbeShown(child)) {
			child->editorRowKey.Set("");
			continue;
		}
		if (child->nodeTypeBranch) {
			AddGroupRows(child, path, editable);
			continue;
		}
		auto* entry = new VD_ListEntry(fCommandList, VD_Point(8, 8));
		child->editorRowKey = entry->Identifier();
		const std::string description = KeyBindingReadableText(child->description);
		entry->SetSearchText(description.c_str());
		joined += description;
		Row row {child, entry, nullptr, nullptr, nullptr};
		entry->AddChild(new VD_PadView(kKbeRowPadding, 1, kKbeFollowLeftTop), VD_View::ALIGN_CENTER, 0);
		auto* label = new VD_StaticText(description.c_str());
		entry->AddChild(label, VD_View::ALIGN_CENTER, 0);
		label->ResizeTo(kKbeDescriptionWidth, label->Height());
		const std::string shortcut = ShortcutDisplayText(child->keyCode, child->modifiers);
		if (editable) {
			row.field = new KeyBindingControl(shortcut.c_str());
			row.field->SetFollowFlags(kKbeFollowLeftTop);
			entry->AddChild(row.field, VD_View::ALIGN_CENTER, 0);
			row.count = new VD_DynamicText("", kKbeCountWidth);
			row.count->SetTextColor(kKbeRed);
			entry->AddChild(row.count, VD_View::ALIGN_CENTER, 0);
		} else {
			auto* plain = new VD_StaticText(shortcut.c_str());
			entry->AddChild(plain, VD_View::ALIGN_CENTER, 0);
			plain->ResizeTo(kKbeFieldWidth, plain->Height());
			row.plainText = plain;
		}
		fCommandList->AddEntry(entry);
		fRows.push_back(row);
	}
	header->SetSearchText(joined.c_str());
}

VD_KeyBindingNode* KeyBindingEditor::FindNodeByRow(const char* rowIdentifier) const
{
	if (rowIdentifier == nullptr)
		return nullptr;
	for (const Row& row : fRows) {
		if (row.node->editorRowKey.Equals(rowIdentifier))
			return row.node;
	}
	return nullptr;
}

VD_KeyBindingNode* KeyBindingEditor::RowNode(int32_t index) const
{
	return index >= 0 && index < int32_t(fRows.size()) ? fRows[size_t(index)].node : nullptr;
}

const KeyBindingEditor::Row* KeyBindingEditor::_RowOf(const VD_KeyBindingNode* node) const
{
	for (const Row& row : fRows) {
		if (row.node == node)
			return &row;
	}
	return nullptr;
}

VD_ListEntry* KeyBindingEditor::RowEntry(const VD_KeyBindingNode* node) const
{
	const Row* row = _RowOf(node);
	return row != nullptr ? row->entry : nullptr;
}

KeyBindingControl* KeyBindingEditor::RowField(const VD_KeyBindingNode* node) const
{
	const Row* row = _RowOf(node);
	return row != nullptr ? row->field : nullptr;
}

VD_DynamicText* KeyBindingEditor::RowCount(const VD_KeyBindingNode* node) const
{
	const Row* row = _RowOf(node);
	return row != nullptr ? row->count : nullptr;
}

VD_String KeyBindingEditor::RowShortcutText(const VD_KeyBindingNode* node) const
{
	const Row* row = _RowOf(node);
	if (row == nullptr)
		return VD_String();
	if (row->field != nullptr)
		return VD_String(row->field->Value());
	if (row->plainText != nullptr)
		return static_cast<VD_StaticText*>(row->plainText)->Text();
	return VD_String();
}

VD_KeyBindingNode* KeyBindingEditor::_SelectedNode() const
{
	const int32_t index = fCommandList->FirstSelectedIndex();
	VD_ListEntry* entry = index >= 0 ? fCommandList->EntryAt(index) : nullptr;
	return entry != nullptr ? FindNodeByRow(entry->Identifier().Buffer()) : nullptr;
}

// #pragma mark - One action's shortcut

void KeyBindingEditor::SetShortcutFromMessage(VD_Message* message)
{
	VD_String keyText;
	// The default set has no shortcut fields: nothing of it changes.
	if (_CheckedSet() <= 0 || !message->FindString("Key", keyText) || keyText.IsEmpty())
		return;
	SetStatus("", false);
	const int32_t key = static_cast<signed char>(keyText.Buffer()[0]);
	VD_String modifierText;
	if (key == 0 || !message->FindString("Modifiers", modifierText))
		return;
	unsigned modifiers = 0;
	if (std::sscanf(modifierText.Buffer(), "%u", &modifiers) != 1)
		return;
	VD_KeyBindingNode* node = _SelectedNode();
	VD_KeyBindings* bindings = VD_KeyBindings::Instance();
	if (node == nullptr || node->nodeTypeBranch || bindings == nullptr)
		return;
	const Row* row = _RowOf(node);

	int32_t lowerKey = 0;
	VD_String reason;
	switch (DecideKeyBindingCapture(key, modifiers, node->ActionKind(), node->keyCode,
	    node->modifiers, &lowerKey, &reason)) {
	case KeyBindingCapture::kIgnored:
	case KeyBindingCapture::kUnchanged:
		return;
	case KeyBindingCapture::kCleared:
		node->SetUserBinding(0, 0);
		node->keyCode = 0;
		node->modifiers = 0;
		fModified = true;
		if (row != nullptr && row->field != nullptr)
			row->field->SetValue("", true, false);
		UpdateConflictCounts();
		return;
	case KeyBindingCapture::kRefused:
		Beep(0);
		SetStatus(reason.Buffer(), true);
		return;
	case KeyBindingCapture::kAccepted:
		break;
	}
	const std::string shortcut = ShortcutDisplayText(lowerKey, modifiers);
	VD_ArrayList found;
	bindings->ConflictingActions(node, lowerKey, modifiers, found);
	const std::string conflict = KeyBindingConflictText(shortcut, found, node);
	if (!conflict.empty()) {
		SetStatus(conflict.c_str(), true);
		Beep(0);
		// The manager's flag that refuses a shared shortcut.
		if (bindings->resolveConflictsOnReload)
			return;
	}
	node->SetUserBinding(lowerKey, modifiers);
	node->keyCode = lowerKey;
	node->modifiers = modifiers;
	fModified = true;
	if (row != nullptr && row->field != nullptr)
		row->field->SetValue(shortcut.c_str(), true, false);
	UpdateConflictCounts();
}

void KeyBindingEditor::ApplySuggestion()
{
	const int32_t index = KbeChosenIndex(fSuggestionsMenu->Menu());
	if (index < 0 || index >= int32_t(fSuggestions.size()))
		return;
	const VD_Shortcut& suggestion = fSuggestions[size_t(index)];
	const char keyText[2] = {static_cast<char>(suggestion.keyCode), '\0'};
	VD_Message message(kShortcutKey);
	message.Set("Key", keyText);
	message.Set("Modifiers", VD_String("%u", static_cast<unsigned>(suggestion.modifiers)).Buffer());
	HandleMessage(&message);
}

void KeyBindingEditor::UpdateSelectionState()
{
	const bool userSet = _CheckedSet() > 0;
	fDeleteButton->Enable(userSet);
	fRestoreDefaultsButton->Enable(userSet);
	fSuggestionsMenu->Enable(userSet);
	VD_Menu* menu = fSuggestionsMenu->Menu();
	menu->RemoveAllItems();
	fSuggestions.clear();
	if (userSet && !fRows.empty() && fCommandList->FirstSelectedIndex() >= 0) {
		VD_KeyBindingNode* node = _SelectedNode();
		VD_KeyBindings* bindings = VD_KeyBindings::Instance();
		if (node == nullptr || node->nodeTypeBranch || bindings == nullptr) {
			fSuggestionsMenu->Enable(false);
			fNoteText->SetValue("", true, false);
		} else {
			fSuggestions = KeyBindingDialogSuggestions(*bindings, node->ActionKind());
			for (const VD_Shortcut& suggestion : fSuggestions) {
				const VD_String label = KeyBindingLabel(suggestion.keyCode, suggestion.modifiers);
				menu->AddItem(ShowModifierNames(KbeText(label)).c_str(), 0, kSuggestionChosen);
			}
			const Row* row = _RowOf(node);
			fSuggestionsMenu->Enable(row == nullptr || row->field == nullptr || row->field->IsEnabled());
			const bool note = node->ActionKind() == VD_KeyBindingNode::kMenuAction
			    && (node->modifiers & kKbeControl) == 0;
			fNoteText->SetValue(note ? fMenuShortcutNote.Buffer() : "", true, false);
			if (!fSuggestions.empty()) {
				fSuggestionsMenu->Redraw(true);
				return;
			}
		}
	}
	menu->AddItem(Localize("/Dialogs/KeyBindings/None=None"), 0, 0);
	fSuggestionsMenu->Redraw(true);
}

void KeyBindingEditor::UpdateConflictCounts()
{
	VD_KeyBindings* bindings = VD_KeyBindings::Instance();
	if (_CheckedSet() == 0 || bindings == nullptr)
		return;
	VD_ArrayList found;
	for (const Row& row : fRows) {
		if (row.node->nodeTypeBranch || row.count == nullptr
		    || fCommandList->EntryByID(row.entry->Identifier().Buffer()) == nullptr)
			continue;
		bindings->ConflictingActions(row.node, row.node->keyCode, row.node->modifiers, found);
		const KeyBindingRowConflict conflict = KeyBindingRowConflictFor(found, row.node);
		row.count->SetValue(conflict.count.c_str(), true, false);
		row.count->SetToolTip(conflict.toolTip.c_str());
	}
}

// #pragma mark - Outside changes

void KeyBindingEditor::_OutsideChange()
{
	// The application object has already put a new tree in place: the rows' nodes are gone, so
	// nothing may read them while the alert runs its loop.
	fRebuildingList = true;
	_ClearRows();
	// The list shows no row of the old tree behind the alert.
	fCommandList->Layout();
	fCommandList->Redraw(true);
	VD_AlertInfo info;
	info.fKind = 1;
	info.fMessage = Localize("/Dialogs/KeyBindings/ShortcutsMustBeReloaded=The current shortcut "
	                         "settings must be reloaded from disk");
	info.fInformativeText = Localize("/Dialogs/KeyBindings/SettingsModifiedOutsideThisProgram=The "
	                                 "settings file was modified outside of this program.");
	info.fButton1 = Localize("/Strings/OK=OK");
	(void)_Alert(info, true);
	SelectSet(true);
	if (fRows.empty())
		RebuildList();
	fRebuildingList = false;
}
