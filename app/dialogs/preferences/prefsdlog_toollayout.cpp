// The Preferences dialog's Tool Layout page: the user's own tool list edited as rows of groups,
// spacers and tools, with the installed tools no group claims gathered under "Other". The list
// is written only by OK, whole, through the tool list's temporary file and rename.
#include "dialogs/preferences/prefsdlog.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "application/appprefs.h"
#include "application/kovo.h"
#include "mainlayer/mainlayer.h"
#include "mainwindow/kovownd.h"
#include "scripting/scriptfolders.h"
#include "scripting/scriptmanager.h"
#include "scripting/toollistfile.h"
#include "scripting/toolscript.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_platform/thread/vdp_beep.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/controls/vd_dynamictext.h"
#include "vd_widgets/controls/vd_staticpicture.h"
#include "vd_widgets/controls/vd_statictext.h"
#include "vd_widgets/dialogs/vd_alert.h"
#include "vd_widgets/lists/vd_listview.h"
#include "vd_widgets/scrolling/vd_scrollbar.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace {

constexpr int32_t kToolLayoutFollow = VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP;
constexpr int32_t kToolLayoutSpacing = 8;
constexpr int32_t kToolLayoutListWidth = 260;
constexpr int32_t kToolLayoutListHeight = 380;
constexpr int32_t kToolLayoutNameWidth = 200;
constexpr int32_t kToolLayoutControlHeight = 20;
constexpr int32_t kToolLayoutAlertWarning = 1;
constexpr int32_t kToolLayoutAlertQuestion = 2;
constexpr const char* kToolLayoutOtherKey = "/Tools/Group/Other=Other";
constexpr const char* kToolLayoutListFile = "_tool_list.txt";
constexpr const char* kToolLayoutEnableHelp
    = "/Dialogs/Preferences/ToolPrefs/ToEnableSelectAutoUpdate=To enable this feature allow "
      "automatic updating of your tools list.";
constexpr const char* kToolLayoutContentFolderHelp
    = "/Dialogs/Preferences/ToolPrefs/YouMustSelectContentFolderForScripts=You must also have a "
      "designated Content Folder for your tool scripts.";

ScriptManager* ToolLayoutScripts()
{
	Kovo* app = Kovo::Instance();
	return app != nullptr ? &app->Scripts() : nullptr;
}

VD_Path ToolLayoutChild(const VD_Path& folder, const char* name)
{
	VD_Path path(folder);
	path.Append(name);
	return path;
}

VD_Path ToolLayoutFactoryPath()
{
	ScriptManager* scripts = ToolLayoutScripts();
	if (scripts == nullptr)
		return VD_Path();
	const VD_Path folder
	    = ScriptFolderPath(scripts->ApplicationScriptsFolder(), ScriptFolder::kTool);
	return folder.IsEmpty() ? VD_Path() : ToolLayoutChild(folder, kToolLayoutListFile);
}

VD_Path ToolLayoutUserScripts()
{
	ScriptManager* scripts = ToolLayoutScripts();
	return scripts != nullptr ? scripts->UserScriptsFolder() : VD_Path();
}

// A stored name with exactly two double quotes is a localisation key between them.
VD_String ToolLayoutShownName(const VD_String& stored)
{
	const std::string text = stored.Buffer();
	if (std::count(text.begin(), text.end(), '"') != 2)
		return stored;
	const size_t first = text.find('"');
	const size_t last = text.rfind('"');
	const std::string key = text.substr(first + 1, last - first - 1);
	return VD_String(Localize(key.c_str()));
}

// A script's file name without its extension: the name a tool list stores.
VD_String ToolLayoutScriptName(const ToolScript& script)
{
	return VD_Path(script.path).NameWithoutExtension();
}

int32_t ToolLayoutKindOf(const ToolScript& script)
{
	return script.noMouseHandler ? ToolListEntry::kButton : ToolListEntry::kTool;
}

bool ToolLayoutIsTool(const ToolListEntry* entry)
{
	return entry != nullptr
	    && (entry->kind == ToolListEntry::kTool || entry->kind == ToolListEntry::kButton);
}

bool ToolLayoutIsGroup(const ToolListEntry* entry)
{
	return entry != nullptr && entry->kind == ToolListEntry::kGroup;
}

VD_String ToolLayoutFormat(const char* key, const char* value)
{
	const std::string pattern = Localize(key);
	std::string text;
	const size_t at = pattern.find("%s");
	if (at == std::string::npos)
		text = pattern;
	else
		text = pattern.substr(0, at) + value + pattern.substr(at + 2);
	return VD_String(text.c_str());
}

// A row of the list: its texts on a horizontal entry.
VD_ListEntry* ToolLayoutRow(VD_ListView* list)
{
	auto* row = new VD_ListEntry(list, VD_Point(kToolLayoutSpacing, 1));
	row->followFlags = kToolLayoutFollow;
	return row;
}

VD_ListEntry* ToolLayoutGroupRow(VD_ListView* list, const VD_String& shown, int32_t width)
{
	VD_ListEntry* row = ToolLayoutRow(list);
	const VD_String text
	    = ToolLayoutFormat("/Dialogs/Preferences/ToolPrefs/GroupX=GROUP: %s", shown.Buffer());
	auto* label = new VD_DynamicText(text.Buffer(), width, 0, kToolLayoutFollow);
	row->AddChild(label, VD_View::ALIGN_LEFT, 0);
	return row;
}

VD_ListEntry* ToolLayoutTextRow(VD_ListView* list, const char* text, int32_t width)
{
	VD_ListEntry* row = ToolLayoutRow(list);
	auto* label = new VD_StaticText(text, 0, kToolLayoutFollow);
	label->SetPreferredSize(width, std::max(label->PreferredSize().y, 1));
	row->AddChild(label, VD_View::ALIGN_LEFT, 0);
	return row;
}

VD_ListEntry* ToolLayoutSpacerRow(VD_ListView* list, int32_t width)
{
	return ToolLayoutTextRow(
	    list, Localize("/Dialogs/Preferences/ToolPrefs/Spacer=(SPACER)"), width);
}

// The first program-set text of a row, the one a rename rewrites.
VD_DynamicText* ToolLayoutRowText(VD_ListEntry* row)
{
	if (row == nullptr)
		return nullptr;
	for (int32_t i = 0; i < row->CountChildren(); i++) {
		VD_View* child = row->ChildAt(i);
		if (child != nullptr && child->IsKindOf("VD_DynamicText"))
			return static_cast<VD_DynamicText*>(child);
	}
	return nullptr;
}

} // namespace

// ---- Building, loading and storing ----

VD_LayoutView* PrefsDlog::BuildToolLayoutPage()
{
	auto* page = new VD_LayoutView(
	    1, kToolLayoutSpacing, VD_Point(kToolLayoutSpacing, kToolLayoutSpacing), kToolLayoutFollow);
	fFactoryTools = std::make_unique<ToolListFile>(ToolLayoutFactoryPath().Buffer());
	(void)fFactoryTools->Read();
	const VD_Path userScripts = ToolLayoutUserScripts();
	fScriptsFolderExists = !userScripts.IsEmpty() && userScripts.IsFolder();
	fToolEditingDisabled = !fScriptsFolderExists;

	page->AddChild(new VD_StaticText(
	                   Localize("/Dialogs/Preferences/ToolPrefs/InstalledTools=Installed Tools")),
	    VD_View::ALIGN_LEFT, 0);
	page->PushH(VD_View::ALIGN_LEFT, kToolLayoutSpacing);
	page->PushV(VD_View::ALIGN_LEFT, 0);
	fToolList = new VD_ListView(kToolLayoutList, kToolLayoutListWidth, kToolLayoutListHeight,
	    kToolLayoutFollow, "", VD_ScrollingView::kVerticalBar);
	fToolList->SetAllowsMultipleSelection(false);
	fToolList->SetAllowsEmptySelection(true);
	page->AddChild(fToolList, VD_View::ALIGN_LEFT, 0);
	page->Pop();

	page->PushV(VD_View::ALIGN_LEFT, kToolLayoutSpacing);
	page->PushH(VD_View::ALIGN_LEFT, kToolLayoutSpacing);
	fToolAddGroup = new VD_Button(
	    Localize("/Dialogs/Preferences/ToolPrefs/Add Group=Add Group"), kToolAddGroup, 0, false);
	fToolRename = new VD_Button(
	    Localize("/Dialogs/Preferences/ToolPrefs/Rename=Rename"), kToolRename, 0, false);
	fToolName = new VD_TextControl(kToolLayoutNameWidth, "", 0, FIELD_TEXT, kToolLayoutFollow);
	page->AddChild(fToolAddGroup, VD_View::ALIGN_LEFT, 0);
	page->AddChild(fToolRename, VD_View::ALIGN_LEFT, 0);
	page->AddChild(fToolName, VD_View::ALIGN_LEFT, 0);
	page->Pop();
	fToolAddSpacer = new VD_Button(
	    Localize("/Dialogs/Preferences/ToolPrefs/AddSpace=Add Spacer"), kToolAddSpacer, 0, false);
	page->AddChild(fToolAddSpacer, VD_View::ALIGN_LEFT, 0);
	page->AddPadding(kToolLayoutSpacing);
	fToolRemove = new VD_Button(
	    Localize("/Dialogs/Preferences/ToolPrefs/Remove=Remove"), kToolRemove, 0, false);
	page->AddChild(fToolRemove, VD_View::ALIGN_LEFT, 0);
	page->AddPadding(kToolLayoutSpacing);
	page->AddPadding(100);
	fToolMoveUp = new VD_Button(
	    Localize("/Dialogs/Preferences/ToolPrefs/MoveUp=Move Up"), kToolMoveUp, 0, false);
	fToolMoveDown = new VD_Button(
	    Localize("/Dialogs/Preferences/ToolPrefs/MoveDown=Move Down"), kToolMoveDown, 0, false);
	page->AddChild(fToolMoveUp, VD_View::ALIGN_LEFT, 0);
	page->AddChild(fToolMoveDown, VD_View::ALIGN_LEFT, 0);
	page->AddPadding(kToolLayoutSpacing);
	const int32_t helpWidth = fToolAddGroup->PreferredSize().x + fToolRename->PreferredSize().x
	    + fToolName->PreferredSize().x + 2 * kToolLayoutSpacing;
	fToolHelp = new VD_DynamicText("", helpWidth, 0, kToolLayoutFollow, true);
	// Twice a line's height at least, and as many lines as the longest help wraps into.
	const std::string longest = std::string(Localize(kToolLayoutEnableHelp)) + " "
	    + Localize(kToolLayoutContentFolderHelp);
	const int32_t lineHeight = std::max(VD_DynamicText("X", 0).PreferredSize().y, 1);
	const int32_t lines = std::max<int32_t>(2,
	    int32_t(VD_DynamicText::WrapLines(fToolHelp->Font(), longest.c_str(), helpWidth).size()));
	// A wrapped text keeps the size it is given.
	fToolHelp->SetSize(helpWidth, lines * lineHeight);
	page->AddChild(fToolHelp, VD_View::ALIGN_LEFT, 0);
	page->Pop();
	page->Pop();

	fToolRestore = new VD_Button(
	    Localize("/Dialogs/Preferences/ToolPrefs/RestoreDefaults=Restore Factory Defaults"),
	    kToolRestore, 0, false);
	page->AddChild(fToolRestore, VD_View::ALIGN_LEFT, 0);
	fToolAutoUpdate = new VD_CheckBox(Localize("/Dialogs/Preferences/ToolPrefs/"
	                                           "AutoUpdateToolsList=Automatically update tools "
	                                           "list when defaults change"),
	    kToolAutoUpdate, kToolLayoutFollow);
	fToolAutoUpdate->Enable(fScriptsFolderExists);
	page->AddChild(fToolAutoUpdate, VD_View::ALIGN_LEFT, 0);

	// The five command buttons share the widest one's width and Add Spacer's height.
	VD_Button* same[] = {fToolAddGroup, fToolMoveUp, fToolMoveDown, fToolAddSpacer, fToolRemove};
	int32_t width = 0;
	for (VD_Button* button : same)
		width = std::max(width, button->PreferredSize().x);
	const int32_t height = fToolAddSpacer->PreferredSize().y;
	for (VD_Button* button : same)
		button->SetPreferredSize(width, height);
	return page;
}

void PrefsDlog::SyncToolLayout(bool apply)
{
	AppPreferences& prefs = AppPrefs();
	if (!apply) {
		// The appearance pages run the load step again: edits not yet applied stay.
		if (fToolLayoutModified)
			return;
		fToolAutoUpdate->SetValue(prefs.autoUpdateToolList && fScriptsFolderExists, true, true);
		if (!prefs.autoUpdateToolList)
			fToolEditingDisabled = true;
		LoadUserToolList();
		return;
	}
	if (!fToolEditingDisabled && fUserTools != nullptr && fToolLayoutModified) {
		// The list is replaced whole or not at all; a failed write keeps the old list.
		if (!fUserTools->Write()) {
			fToolListWriteFailed = true;
			std::fprintf(
			    stderr, "%s: the tool list could not be written\n", fUserTools->path.Buffer());
			const VD_String text = ToolLayoutFormat("/Dialogs/Preferences/ToolPrefs/"
			                                        "CannotWriteToolList=The tool list %s could "
			                                        "not be saved; the old list is kept.",
			    fUserTools->path.Buffer());
			(void)VD_QuickAlert(DialogWindow(), text.Buffer(), kToolLayoutAlertWarning);
		}
	}
	prefs.autoUpdateToolList = fToolAutoUpdate->Value();
	if (ScriptManager* scripts = ToolLayoutScripts())
		scripts->SetAutoUpdateToolList(prefs.autoUpdateToolList);
	if (!fToolLayoutModified)
		return;
	fToolLayoutModified = false;
	// The main window the dialog was opened over, else the application's.
	auto* main = dynamic_cast<KovoWnd*>(Owner());
	Kovo* app = Kovo::Instance();
	if (main == nullptr && app != nullptr)
		main = dynamic_cast<KovoWnd*>(app->MainWindow());
	if (MainLayer* layer = main != nullptr ? main->GetMainLayer() : nullptr) {
		fScriptReloads++;
		layer->ReloadScripts();
	}
}

void PrefsDlog::LoadUserToolList()
{
	fToolList->RemoveEntries(fToolList->CountAllEntries());
	fUserTools.reset();
	const VD_Path userScripts = ToolLayoutUserScripts();
	if (fToolAutoUpdate->Value() && !userScripts.IsEmpty()) {
		const VD_Path toolFolder = ScriptFolderPath(userScripts, ScriptFolder::kTool);
		if (!toolFolder.IsFolder())
			(void)::mkdir(toolFolder.Buffer(), 0755);
		const VD_Path listPath = ToolLayoutChild(toolFolder, kToolLayoutListFile);
		if (!listPath.IsFile())
			(void)fFactoryTools->Write(listPath.Buffer());
		if (listPath.IsFile()) {
			auto list = std::make_unique<ToolListFile>(listPath.Buffer());
			if (list->Read()) {
				fUserTools = std::move(list);
				fToolEditingDisabled = false;
				RebuildToolLayoutRows(false);
			}
		}
		if (fUserTools == nullptr) {
			std::fputs("Cannot read user _tool_list.txt file.\r\n", stderr);
			vdp::Beep(0);
		}
	}
	if (fUserTools == nullptr)
		fToolEditingDisabled = true;
	fToolList->Layout();
	fToolList->ScrollEntryIntoView(0, true);
	UpdateToolLayoutControls();
}

int32_t PrefsDlog::_ToolRowWidth() const
{
	return fToolList->Frame().Width() > 0 ? fToolList->Frame().Width() - GetScrollBarThickness() - 1
	                                      : kToolLayoutListWidth - GetScrollBarThickness() - 1;
}

VD_ListEntry* PrefsDlog::_ToolLayoutRowFor(const ToolListEntry& entry, int32_t width)
{
	const VD_String other(Localize(kToolLayoutOtherKey));
	switch (entry.kind) {
	case ToolListEntry::kGroup: {
		VD_String shown = ToolLayoutShownName(entry.name);
		if (entry.name.Equals(other)) {
			shown = VD_String(entry.name);
			shown.Append(" ");
			shown.Append(
			    Localize("/Dialogs/Preferences/ToolPrefs/UngroupedTools=(ungrouped tools)"));
		}
		return ToolLayoutGroupRow(fToolList, shown, width - 16);
	}
	case ToolListEntry::kSpacer:
		return ToolLayoutSpacerRow(fToolList, width - 16);
	case ToolListEntry::kTool:
	case ToolListEntry::kButton: {
		ScriptManager* scripts = ToolLayoutScripts();
		ToolScript* script = nullptr;
		if (scripts != nullptr)
			script = scripts->FindToolScript(entry.name.Buffer());
		const VD_String label = script != nullptr ? script->label : entry.name;
		if (script != nullptr && script->icon.Width() > 0) {
			VD_ListEntry* row = ToolLayoutRow(fToolList);
			row->AddChild(new VD_StaticPicture(script->icon.Buffer(), nullptr, kToolLayoutFollow),
			    VD_View::ALIGN_LEFT, 0);
			auto* text = new VD_StaticText(label.Buffer(), 0, kToolLayoutFollow);
			text->SetPreferredSize(width - script->icon.Width() - 24, kToolLayoutControlHeight);
			row->AddChild(text, VD_View::ALIGN_LEFT, 0);
			return row;
		}
		const VD_String text
		    = ToolLayoutFormat("/Dialogs/Preferences/ToolPrefs/ToolX=TOOL: %s", label.Buffer());
		return ToolLayoutTextRow(fToolList, text.Buffer(), width - 16);
	}
	default:
		return ToolLayoutTextRow(fToolList, "", width - 16);
	}
}

void PrefsDlog::RebuildToolLayoutRows(bool relayout)
{
	fToolList->RemoveEntries(fToolList->CountAllEntries());
	if (fUserTools == nullptr)
		return;
	const int32_t width = _ToolRowWidth();
	ScriptManager* scripts = ToolLayoutScripts();

	// Entries whose script is not installed, or has no label, go.
	for (int32_t i = fUserTools->CountEntries() - 1; i >= 0; i--) {
		ToolListEntry* entry = fUserTools->EntryAt(i);
		if (!ToolLayoutIsTool(entry))
			continue;
		ToolScript* script
		    = scripts != nullptr ? scripts->FindToolScript(entry->name.Buffer()) : nullptr;
		if (script == nullptr || script->label.IsEmpty())
			(void)fUserTools->RemoveEntry(i);
	}

	// Installed tools no group holds, under one Other group at the end.
	const VD_String other(Localize(kToolLayoutOtherKey));
	bool otherAdded = false;
	if (scripts != nullptr) {
		for (const std::unique_ptr<ToolScript>& script : scripts->ToolScripts()) {
			if (script->isSpacer)
				continue;
			const VD_String name = ToolLayoutScriptName(*script);
			const int32_t kind = ToolLayoutKindOf(*script);
			// A tool the list holds already is never shown twice, whatever group it was loaded
			// in (after Restore Factory Defaults its loaded group may be gone).
			const ToolListEntry probe(kind, name.Buffer());
			if (fUserTools->FindEntry(&probe) >= 0)
				continue;
			if (!script->groupName.Equals(other) && GroupNameExists(script->groupName.Buffer()))
				continue;
			if (!otherAdded) {
				fUserTools->InsertEntry(
				    std::make_unique<ToolListEntry>(ToolListEntry::kGroup, other.Buffer()), -1);
				otherAdded = true;
			}
			fUserTools->InsertEntry(std::make_unique<ToolListEntry>(kind, name.Buffer()), -1);
		}
	}

	for (int32_t i = 0; i < fUserTools->CountEntries(); i++)
		fToolList->AddEntry(_ToolLayoutRowFor(*fUserTools->EntryAt(i), width));
	if (relayout) {
		fToolList->Layout();
		fToolList->ScrollEntryIntoView(0, true);
	}
}

bool PrefsDlog::GroupNameExists(const char* name) const
{
	if (fUserTools == nullptr || name == nullptr)
		return false;
	for (int32_t i = 0; i < fUserTools->CountEntries(); i++) {
		const ToolListEntry* entry = fUserTools->EntryAt(i);
		if (ToolLayoutIsGroup(entry) && ToolLayoutShownName(entry->name).Equals(name))
			return true;
	}
	return false;
}

int32_t PrefsDlog::OtherGroupIndex() const
{
	if (fUserTools == nullptr || fToolList == nullptr || fUserTools->CountEntries() == 0)
		return -1;
	const VD_String other(Localize(kToolLayoutOtherKey));
	for (int32_t i = fUserTools->CountEntries() - 1; i >= 0; i--) {
		const ToolListEntry* entry = fUserTools->EntryAt(i);
		if (ToolLayoutIsGroup(entry) && entry->name.Equals(other))
			return i;
	}
	return -1;
}

bool PrefsDlog::_IsDefaultToolGroup(const ToolListEntry* entry) const
{
	if (!ToolLayoutIsGroup(entry) || fFactoryTools == nullptr)
		return false;
	for (int32_t i = 0; i < fFactoryTools->CountEntries(); i++) {
		const ToolListEntry* factory = fFactoryTools->EntryAt(i);
		if (ToolLayoutIsGroup(factory) && factory->name.Equals(entry->name))
			return true;
	}
	return false;
}

void PrefsDlog::UpdateToolLayoutControls()
{
	VD_View* editing[] = {fToolList, fToolAddGroup, fToolRename, fToolName, fToolAddSpacer,
	    fToolRemove, fToolMoveUp, fToolMoveDown, fToolRestore};
	if (fToolEditingDisabled || fUserTools == nullptr) {
		for (VD_View* view : editing)
			view->Enable(false);
		VD_String help(Localize(kToolLayoutEnableHelp));
		if (!fScriptsFolderExists) {
			help.Append(" ");
			help.Append(Localize(kToolLayoutContentFolderHelp));
		}
		fToolHelp->SetValue(help.Buffer(), true, true);
		return;
	}
	const int32_t s = fToolList->FirstSelectedIndex();
	const ToolListEntry* e = s >= 0 ? fUserTools->EntryAt(s) : nullptr;
	const bool group = ToolLayoutIsGroup(e);
	const bool isDefault = group && _IsDefaultToolGroup(e);
	const int32_t otherIndex = OtherGroupIndex();
	const int32_t o = otherIndex >= 0 ? otherIndex : fToolList->CountEntries() + 1;
	const int32_t count = fUserTools->CountEntries();
	bool groupFollows = false;
	for (int32_t i = s + 1; s >= 0 && i < count; i++)
		groupFollows = groupFollows || ToolLayoutIsGroup(fUserTools->EntryAt(i));
	const bool spacer = e != nullptr && e->kind == ToolListEntry::kSpacer;

	fToolList->Enable(true);
	for (int32_t i = 0; i < fToolList->CountAllEntries(); i++)
		fToolList->EntryAt(i)->Enable(true);
	const bool addGroup = s >= 0 && s < o;
	const bool rename = s >= 0 && group && !isDefault && s < o;
	fToolAddGroup->Enable(addGroup);
	fToolAddSpacer->Enable(addGroup);
	fToolRename->Enable(rename);
	fToolName->Enable(addGroup || rename);
	fToolRemove->Enable(s >= 1 && s != o && ((group && !isDefault) || spacer));
	fToolMoveUp->Enable((s == 1 && group) || (s >= 2 && (s < o - 1 || ToolLayoutIsTool(e))));
	fToolMoveDown->Enable((group && s != o && groupFollows) || (s >= 0 && !group && s < o - 1));
	fToolRestore->Enable(true);

	VD_String help;
	if (s >= 0 && s == otherIndex) {
		help.Set(Localize("/Dialogs/Preferences/ToolPrefs/OtherGroupIsDefaultGroup=The 'Other' "
		                  "group is for tools not yet added to any specific group."));
	} else if (isDefault) {
		help.Set(Localize("/Dialogs/Preferences/ToolPrefs/TheSelectedGroupIsADefaultGroup=The "
		                  "selected group is a Default group."));
	}
	if (!help.IsEmpty()) {
		help.Append(" ");
		help.Append(Localize("/Dialogs/Preferences/ToolPrefs/"
		                     "DefaultGroupsCannotBeRemovedOrRenamed=This group cannot be removed "
		                     "or renamed."));
	}
	fToolHelp->SetValue(help.Buffer(), true, true);
	fToolHelp->Redraw(true);
}

VD_Button* PrefsDlog::ToolButton(int32_t message) const
{
	switch (message) {
	case kToolMoveUp:
		return fToolMoveUp;
	case kToolMoveDown:
		return fToolMoveDown;
	case kToolAddGroup:
		return fToolAddGroup;
	case kToolRestore:
		return fToolRestore;
	case kToolRemove:
		return fToolRemove;
	case kToolAddSpacer:
		return fToolAddSpacer;
	case kToolRename:
		return fToolRename;
	default:
		return nullptr;
	}
}

// ---- The page's messages ----

void PrefsDlog::HandleToolLayoutMessage(VD_Message* message)
{
	if (message == nullptr || fToolList == nullptr)
		return;
	const int32_t code = message->fWhat;
	if (code < kToolLayoutList || code > kToolRename)
		return;
	if (code == kToolLayoutList) {
		UpdateToolLayoutControls();
		return;
	}
	if (code == kToolAutoUpdate) {
		LoadUserToolList();
		fToolLayoutModified = true;
		return;
	}
	if (fUserTools == nullptr) {
		if (code == kToolRestore)
			vdp::Beep(0);
		return;
	}
	const int32_t s = fToolList->FirstSelectedIndex();
	VD_ListEntry* row = s >= 0 ? fToolList->EntryAt(s) : nullptr;
	ToolListEntry* e = s >= 0 ? fUserTools->EntryAt(s) : nullptr;
	const int32_t width = _ToolRowWidth();
	const int32_t count = fUserTools->CountEntries();

	switch (code) {
	case kToolMoveUp: {
		if (s < 1 || e == nullptr)
			return;
		if (ToolLayoutIsGroup(e)) {
			int32_t g = -1;
			for (int32_t i = s - 1; i >= 0 && g < 0; i--) {
				if (ToolLayoutIsGroup(fUserTools->EntryAt(i)))
					g = i;
			}
			if (g < 0)
				return;
			int32_t end = s + 1;
			while (end < count && !ToolLayoutIsGroup(fUserTools->EntryAt(end)))
				end++;
			for (int32_t i = 0; i < end - s; i++) {
				fUserTools->MoveEntry(s + i, g + i);
				fToolList->MoveEntry(s + i, g + i);
			}
			fToolList->Layout();
			fToolList->SelectOnly(g);
			fToolList->ScrollEntryIntoView(g, false);
		} else {
			fUserTools->SwapEntries(s, s - 1);
			fToolList->SwapEntries(s, s - 1);
			fToolList->SetEntrySelected(s, false, false);
			fToolList->SetEntrySelected(s - 1, true, true);
			fToolList->ScrollEntryIntoView(s - 1, false);
		}
		break;
	}
	case kToolMoveDown: {
		if (s < 0 || s >= count || e == nullptr)
			return;
		if (ToolLayoutIsGroup(e)) {
			int32_t n = -1;
			for (int32_t i = s + 1; i < count && n < 0; i++) {
				if (ToolLayoutIsGroup(fUserTools->EntryAt(i)))
					n = i;
			}
			if (n < 0)
				return;
			int32_t end = n + 1;
			while (end < count && !ToolLayoutIsGroup(fUserTools->EntryAt(end)))
				end++;
			const int32_t size = end - n;
			for (int32_t i = 0; i < size; i++) {
				fUserTools->MoveEntry(n + i, s + i);
				fToolList->MoveEntry(n + i, s + i);
			}
			fToolList->Layout();
			fToolList->SelectOnly(s + size);
			fToolList->ScrollEntryIntoView(s + size, false);
		} else {
			if (s < 1)
				return;
			fToolList->SetEntrySelected(s, false, true);
			if (s + 1 < count) {
				fUserTools->SwapEntries(s, s + 1);
				fToolList->SwapEntries(s, s + 1);
				fToolList->SetEntrySelected(s + 1, true, true);
				fToolList->ScrollEntryIntoView(s + 1, false);
			}
		}
		break;
	}
	case kToolAddGroup: {
		if (s < 0)
			return;
		const VD_String name(fToolName->Value());
		if (name.IsEmpty()) {
			vdp::Beep(0);
			fToolName->SetFocus(true);
			return;
		}
		if (GroupNameExists(name.Buffer())) {
			_ToolGroupExistsAlert(name);
		} else {
			fUserTools->InsertEntry(
			    std::make_unique<ToolListEntry>(ToolListEntry::kGroup, name.Buffer()), s + 1);
			fToolList->InsertEntry(ToolLayoutGroupRow(fToolList, name, width - 16), s + 1);
			fToolList->Layout();
			fToolList->SelectOnly(s + 1);
			fToolList->ScrollEntryIntoView(s + 1, false);
		}
		fToolName->SetFocus(false);
		break;
	}
	case kToolRestore: {
		const int32_t answer = VD_QuickAlert(DialogWindow(),
		    Localize("/Dialogs/Preferences/ToolPrefs/ReallyRestoreDefaults=Really, restore "
		             "factory tool list?"),
		    kToolLayoutAlertQuestion, "", Localize("/Strings/Yes=Yes"),
		    Localize("/Strings/Cancel=Cancel"));
		if (answer != 0)
			return;
		fUserTools->Clear();
		for (int32_t i = 0; i < fFactoryTools->CountEntries(); i++) {
			const ToolListEntry* entry = fFactoryTools->EntryAt(i);
			fUserTools->InsertEntry(
			    std::make_unique<ToolListEntry>(entry->kind, entry->name.Buffer()), -1);
		}
		RebuildToolLayoutRows(true);
		break;
	}
	case kToolRemove: {
		if (row == nullptr || s < 1)
			return;
		(void)fUserTools->RemoveEntry(s);
		fToolList->RemoveEntry(s, true);
		const int32_t left = fToolList->CountEntries();
		if (left > 0)
			fToolList->SelectOnly(s < left ? s : s - 1);
		break;
	}
	case kToolAddSpacer: {
		if (s < 0)
			return;
		fUserTools->InsertEntry(
		    std::make_unique<ToolListEntry>(ToolListEntry::kSpacer, "spacer"), s + 1);
		fToolList->InsertEntry(ToolLayoutSpacerRow(fToolList, width - 16), s + 1);
		fToolList->Layout();
		fToolList->SelectOnly(s + 1);
		fToolList->ScrollEntryIntoView(s + 1, false);
		break;
	}
	case kToolRename: {
		if (e == nullptr)
			return;
		const VD_String shown = ToolLayoutShownName(e->name);
		const VD_String name(fToolName->Value());
		if (name.IsEmpty()) {
			vdp::Beep(0);
			fToolName->SetFocus(true);
			return;
		}
		if (name.Equals(shown))
			return;
		if (GroupNameExists(name.Buffer())) {
			_ToolGroupExistsAlert(name);
			return;
		}
		e->name = name;
		if (VD_DynamicText* text = ToolLayoutRowText(row)) {
			text->SetValue(
			    ToolLayoutFormat("/Dialogs/Preferences/ToolPrefs/GroupX=GROUP: %s", name.Buffer())
			        .Buffer(),
			    true, true);
		}
		fToolLayoutModified = true;
		return;
	}
	default:
		return;
	}
	fToolLayoutModified = true;
	UpdateToolLayoutControls();
}

void PrefsDlog::_ToolGroupExistsAlert(const VD_String& name)
{
	const VD_String text = ToolLayoutFormat(
	    "/Dialogs/Preferences/ToolPrefs/GroupExists=A group with the name %s already exists.",
	    name.Buffer());
	(void)VD_QuickAlert(DialogWindow(), text.Buffer(), kToolLayoutAlertWarning);
}
