// The Library panel's command side: which item commands are available, the buttons, the
// "More:" menu and the item context menu they drive, the drag of items out of the tables, the
// short audio preview, the panel's message table and its state between runs.
#include "panels/library/librarydockingview.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "mainlayer/mainlayer.h"
#include "mainwindow/kovownd.h"
#include "mainwindow/mainpanel.h"
#include "panels/actions/actionwnd.h"
#include "panels/library/librarycontentview.h"
#include "panels/library/librarydockingview_p.h"
#include "panels/library/libraryitem.h"
#include "panels/library/librarypreview.h"
#include "panels/library/librarythumbnails.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_arraylist.h"
#include "vd_base/foundation/vd_documentkinds.h"
#include "vd_base/foundation/vd_dragdescription.h"
#include "vd_base/foundation/vd_jsonwriter.h"
#include "vd_guibase/dragdrop/draginfo.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_guibase/views/vd_splitview.h"
#include "vd_media/sounds/vd_audiomixer.h"
#include "vd_media/sounds/vd_soundclip.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/controls/vd_spinnerwnd.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/menus/vd_popupmenu.h"
#include "vd_widgets/tables/vd_tableview.h"
#include "vd_widgets/tabs/vd_tabview.h"

namespace {

constexpr const char* kCommandsKovoMime = "application/x-vnd.vd_kovodoc";
// The audio preview's watch interval.
constexpr float kCommandsPreviewTick = 0.1f;
constexpr int32_t kCommandsDragIconSize = 64;
// The drag picture's distance right of the pointer, as the tables place theirs.
constexpr int32_t kCommandsDragImageOffset = 16;

bool CommandsIsKovoDocument(const LibraryItem& item)
{
	return item.path.IsFile() && item.path.MimeType().Equals(kCommandsKovoMime);
}

// The folder an item's commands write into: the item itself when folder-like, else its parent.
const LibraryItem* CommandsFolderItem(const LibraryItem* item)
{
	if (item == nullptr)
		return nullptr;
	return IsFolderLikeKind(item->kind) ? item : item->parent;
}

VD_Message* CommandsPrefs()
{
	return VD_App::Instance() != nullptr ? &VD_App::Instance()->GetPrefs() : nullptr;
}

} // namespace

// #pragma mark - Availability

LibraryCommandState LibraryDockingView::CommandState() const
{
	LibraryCommandState state;
	if (fContent != nullptr) {
		state.libraryTab = fContent->Tabs() == nullptr || fContent->Tabs()->CurrentTab() == 0;
		state.searching = fContent->SearchMode();
	}
	state.hasDocument = fDocument != nullptr;
	if (fWindow != nullptr) {
		if (VD_DockingView* panel = fWindow->Panel(mainpanel::kActions)) {
			auto* actions = dynamic_cast<ActionWnd*>(panel);
			state.actionsSelected = actions != nullptr && actions->CanExportSelection();
		}
	}
	return state;
}

namespace {

bool CommandsCanAdd(const LibraryItem* item, const LibraryCommandState& state)
{
	return item != nullptr && item->kind != LIBKIND_OPEN_DOCUMENT && state.hasDocument
	    && item->path.IsFile();
}

// Items of the Open Document Assets tab count as open-document entries: of the document
// commands only the template and exporter entries apply to them.
bool CommandsCanOpenProject(const LibraryItem* item, const LibraryCommandState& state)
{
	return state.libraryTab && item != nullptr && !item->readOnly && item->kind != LIBKIND_OPEN_DOCUMENT
	    && CommandsIsKovoDocument(*item);
}

bool CommandsCanOpenAsTemplate(const LibraryItem* item)
{
	return item != nullptr && CommandsIsKovoDocument(*item);
}

bool CommandsCanShow(const LibraryItem* item, const LibraryCommandState& state)
{
	return state.libraryTab && item != nullptr && !item->readOnly && !item->path.IsEmpty() && item->path.Exists();
}

bool CommandsCanOpenWithDefault(const LibraryItem* item, const LibraryCommandState& state)
{
	return state.libraryTab && item != nullptr && !item->readOnly && item->kind != LIBKIND_OPEN_DOCUMENT
	    && item->path.IsFile() && !item->path.MimeType().Equals(kCommandsKovoMime);
}

bool CommandsCanSetThumbnail(const LibraryItem* item, const LibraryCommandState& state)
{
	return state.libraryTab && item != nullptr && !IsFolderLikeKind(item->kind) && !item->readOnly
	    && item->path.IsFile();
}

bool CommandsCanRemoveThumbnail(const LibraryItem* item, const LibraryCommandState& state)
{
	return CommandsCanSetThumbnail(item, state) && LibraryCustomThumbnailPath(*item).IsFile();
}

bool CommandsCanImport(const LibraryItem* item, const LibraryCommandState& state)
{
	if (state.searching || !state.libraryTab || item == nullptr || item->readOnly
	    || !state.hasDocument || item->path.IsEmpty())
		return false;
	const LibraryItem* folder = CommandsFolderItem(item);
	return folder != nullptr && folder->path.IsFolder();
}

bool CommandsCanConvert(const LibraryItem* item, const LibraryCommandState& state)
{
	if (state.searching || !CommandsCanOpenProject(item, state))
		return false;
	return item->kind == LIBKIND_LEGACY_DOCUMENT
	    || IsZeltoExtension(item->path.Extension().Buffer());
}

bool CommandsCanRenameOrTrash(const LibraryItem* item, const LibraryCommandState& state)
{
	return state.libraryTab && item != nullptr && item->kind != LIBKIND_OPEN_DOCUMENT
	    && !item->readOnly && !item->path.IsEmpty() && item->kind != LIBKIND_LOCATION;
}

bool CommandsCanAddFolder(const LibraryItem* item, const LibraryCommandState& state)
{
	return state.libraryTab && !state.searching && item != nullptr
	    && item->kind != LIBKIND_OPEN_DOCUMENT;
}

} // namespace

bool LibraryDockingView::CanAddItemToDocument(const LibraryItem* item) const
{
	return CommandsCanAdd(item, CommandState());
}

bool LibraryDockingView::CanOpenProject(const LibraryItem* item) const
{
	return CommandsCanOpenProject(item, CommandState());
}

bool LibraryDockingView::CanOpenProjectAsTemplate(const LibraryItem* item) const
{
	return CommandsCanOpenAsTemplate(item);
}

bool LibraryDockingView::CanShowInExplorer(const LibraryItem* item) const
{
	return CommandsCanShow(item, CommandState());
}

bool LibraryDockingView::CanOpenWithDefaultApplication(const LibraryItem* item) const
{
	return CommandsCanOpenWithDefault(item, CommandState());
}

bool LibraryDockingView::CanSetItemThumbnail(const LibraryItem* item) const
{
	return CommandsCanSetThumbnail(item, CommandState());
}

bool LibraryDockingView::CanRemoveCustomThumbnail(const LibraryItem* item) const
{
	return CommandsCanRemoveThumbnail(item, CommandState());
}

bool LibraryDockingView::CanDuplicateItem(const LibraryItem* item) const
{
	return CommandsCanSetThumbnail(item, CommandState());
}

bool LibraryDockingView::CanImportIntoItem(const LibraryItem* item) const
{
	return CommandsCanImport(item, CommandState());
}

bool LibraryDockingView::CanConvertToCurrentFormat(const LibraryItem* item) const
{
	return CommandsCanConvert(item, CommandState());
}

bool LibraryDockingView::CanRenameOrTrashItem(const LibraryItem* item) const
{
	return CommandsCanRenameOrTrash(item, CommandState());
}

bool LibraryDockingView::IsValidDropTarget(const LibraryItem* target) const
{
	if (target == nullptr || target->readOnly)
		return false;
	return std::none_of(fDragged.begin(), fDragged.end(), [target](const LibraryItem* dragged) {
		return dragged->readOnly || dragged == target || target->IsDescendantOf(dragged);
	});
}

// #pragma mark - Current item and selection

LibraryItem* LibraryDockingView::CurrentItem() const
{
	VD_Table* table = fContent != nullptr ? fContent->CurrentTable() : nullptr;
	return table != nullptr ? static_cast<LibraryItem*>(table->AnchorItem()) : nullptr;
}

std::vector<LibraryItem*> LibraryDockingView::SelectedItems() const
{
	std::vector<LibraryItem*> items;
	VD_Table* table = fContent != nullptr ? fContent->CurrentTable() : nullptr;
	if (table == nullptr)
		return items;
	VD_ArrayList list;
	table->GetSelectedItems(&list);
	for (int32_t i = 0; i < list.Count(); i++) {
		if (auto* item = static_cast<LibraryItem*>(static_cast<void*>(list.ItemAt(i))))
			items.push_back(item);
	}
	return items;
}

// #pragma mark - Buttons and menus

void LibraryDockingView::FillActionsMenu(
    VD_Menu& menu, const LibraryItem* item, const LibraryCommandState& state)
{
	menu.RemoveAllItems();
	if (item == nullptr)
		return;
	const bool import = CommandsCanImport(item, state);
	const VD_String showIn(
	    Localize("/Windows/Library/ShowIn=Show in %s"), Localize("/Strings/Explorer=Explorer"));
	struct Entry {
		bool shown;
		const char* label;
		int32_t code;
	};
	const Entry entries[] = {
	    {CommandsCanOpenProject(item, state), Localize("/Windows/Library/OpenProject=Open Project"),
	        kOpenProject},
	    {CommandsCanOpenAsTemplate(item),
	        Localize("/Windows/Library/OpenProjectAsTemplate=Open Project As Template"),
	        kOpenProjectAsTemplate},
	    {CommandsCanOpenAsTemplate(item), Localize("/Windows/Library/AddToExporter=Add To Exporter"),
	        kSendToExporter},
	    {CommandsCanShow(item, state), showIn.Buffer(), kShowInExplorer},
	    {CommandsCanOpenWithDefault(item, state),
	        Localize("/Windows/Library/OpenWithDefaultApplication=Open With Default Application"),
	        kOpenWithDefault},
	    {CommandsCanSetThumbnail(item, state),
	        Localize("/Windows/Library/SetThumbnailImage=Set Thumbnail Image..."), kSetThumbnail},
	    {CommandsCanRemoveThumbnail(item, state),
	        Localize("/Windows/Library/RemoveCustomThumbnailImage=Remove Custom Thumbnail Image"),
	        kRemoveThumbnail},
	    {CommandsCanSetThumbnail(item, state), Localize("/Windows/Library/Duplicate=Duplicate"),
	        kDuplicate},
	    {import, Localize("/Windows/Library/ImportCurrentDocument=Import Current Document"),
	        kImportDocument},
	    {import, Localize("/Windows/Library/ImportStyles=Import Styles..."), kImportStyles},
	    {import && state.actionsSelected,
	        Localize("/Windows/Library/ImportSelectedActions=Import Selected Actions"),
	        kImportActions},
	    {CommandsCanConvert(item, state),
	        Localize("/Windows/Library/ConvertToCurrentDocumentFormat=Convert To Current Document Format"),
	        kConvertFormat},
	};
	for (const Entry& entry : entries) {
		if (entry.shown)
			menu.AddItem(entry.label, 0, entry.code);
	}
}

void LibraryDockingView::UpdateCommands()
{
	const LibraryCommandState state = CommandState();
	LibraryItem* item = CurrentItem();
	if (fAddButton == nullptr)
		return;
	fAddButton->Enable(CommandsCanAdd(item, state));
	fTrashButton->Enable(CommandsCanRenameOrTrash(item, state));
	fImportButton->Enable(CommandsCanImport(item, state));
	fNewFolderButton->Enable(CommandsCanAddFolder(item, state));
	VD_Menu* menu = fActionsPopup->Menu();
	if (menu != nullptr) {
		menu->SetMessageTarget(this);
		FillActionsMenu(*menu, item, state);
	}
	fActionsPopup->Enable(menu != nullptr && menu->CountItems() > 0);
	UpdateScreen();
}

VD_Menu* LibraryDockingView::ItemMenu(LibraryItem* item)
{
	if (item == nullptr)
		return nullptr;
	if (fItemMenu == nullptr) {
		fItemMenu = std::make_unique<VD_Menu>("ItemContext");
		fItemMenu->SetMessageTarget(this);
	}
	VD_Menu& menu = *fItemMenu;
	menu.RemoveAllItems();
	const LibraryCommandState state = CommandState();
	if (CommandsCanAdd(item, state))
		menu.AddItem(
		    Localize("/Windows/Library/AddToTheCurrentDocument=Add To The Current Document"), 0,
		    kAddButton);
	// The "More:" entries up to Duplicate, in their order; the imports are for folders here.
	VD_Menu more("more");
	FillActionsMenu(more, item, state);
	for (int32_t i = 0; i < more.CountItems(); i++) {
		const int32_t code = more.ItemMessage(i);
		if (code != kImportDocument && code != kImportStyles && code != kImportActions
		    && code != kConvertFormat)
			menu.AddItem(more.ItemLabelAt(i).Buffer(), 0, code);
	}
	if (IsFolderLikeKind(item->kind) && CommandsCanImport(item, state)) {
		menu.AddItem(Localize("/Windows/Library/ImportSelectedLayers=Import Selected Layers..."), 0,
		    kImportButton);
		menu.AddItem(
		    Localize("/Windows/Library/ImportCurrentDocument=Import Current Document"), 0,
		    kImportDocument);
		menu.AddItem(Localize("/Windows/Library/ImportStyles=Import Styles..."), 0, kImportStyles);
		if (state.actionsSelected)
			menu.AddItem(
			    Localize("/Windows/Library/ImportSelectedActions=Import Selected Actions"), 0,
			    kImportActions);
	}
	if (CommandsCanConvert(item, state))
		menu.AddItem(Localize(
		    "/Windows/Library/ConvertToCurrentDocumentFormat=Convert To Current Document Format"),
		    0, kConvertFormat);
	if (IsFolderLikeKind(item->kind) && state.libraryTab && !state.searching && !item->readOnly)
		menu.AddItem(Localize("/Windows/Library/AddNewFolder=Add New Folder"), 0, kNewFolderButton);
	return menu.CountItems() > 0 ? &menu : nullptr;
}

VD_Menu* LibraryDockingView::MenuForCell(VD_Table*, void* item, VD_TableColumn*)
{
	return ItemMenu(static_cast<LibraryItem*>(item));
}

// #pragma mark - Drag

bool LibraryDockingView::MakeDragData(
    VD_Table* table, VD_Point point, int32_t, const VD_ArrayList&, DragInfo** dragData)
{
	fDropRow = -1;
	fDragged.clear();
	fDragImage.Free();
	if (dragData != nullptr)
		*dragData = nullptr;
	const LibraryCommandState state = CommandState();
	for (LibraryItem* item : SelectedItems()) {
		if (CommandsCanAdd(item, state))
			fDragged.push_back(item);
	}
	if (fDragged.empty() || dragData == nullptr)
		return false;
	auto* current = table != nullptr ? static_cast<LibraryItem*>(table->AnchorItem()) : nullptr;
	if (current != nullptr && std::find(fDragged.begin(), fDragged.end(), current) != fDragged.end())
		RenderItemIcon(kCommandsDragIconSize, current, fDragImage);
	auto info = std::make_unique<DragInfo>(DragInfo::kFilePaths);
	for (LibraryItem* item : fDragged) {
		info->AddText(item->path.Buffer());
		if (!fDragImage.HasPixels())
			RenderItemIcon(kCommandsDragIconSize, item, fDragImage);
	}
	// The files stay where they are: a target copies them in or refers to them, as it says.
	info->flags = kDragEffectCopy | kDragEffectLink;
	if (fDragImage.HasPixels()) {
		// The picture hangs right of the pointer, at its height (window coordinates).
		const VD_Point at = table != nullptr ? table->ViewToWindow(point) : point;
		const int32_t left = at.x + kCommandsDragImageOffset;
		info->dragImage = &fDragImage;
		info->dragImageRect
		    = VD_Rect(left, at.y, left + fDragImage.Width() - 1, at.y + fDragImage.Height() - 1);
	}
	*dragData = info.release();
	return true;
}

void LibraryDockingView::DragEnded(VD_Table*, VD_Point, DragInfo*, int32_t)
{
	fDropRow = -1;
	fDragged.clear();
}

// Drops on folder rows would claim a move that changes no file, so every drop is refused until
// the move step moves files.
int32_t LibraryDockingView::ValidateDrop(
    VD_Table*, VD_Point, int32_t, void**, void**, bool*, DragInfo*)
{
	fDropRow = -1;
	return 0;
}

bool LibraryDockingView::AcceptsDragEnter(
    VD_Table* table, VD_Point point, int32_t keyState, void** parent, void** item, bool* before,
    DragInfo* dragData)
{
	return ValidateDrop(table, point, keyState, parent, item, before, dragData) != 0;
}

bool LibraryDockingView::AcceptDrop(VD_Table* table, VD_Point, int32_t, void*, void*, bool, DragInfo*)
{
	fDropRow = -1;
	if (table != nullptr)
		table->Refresh();
	return false;
}

bool LibraryDockingView::KeepsDropAtParentLevel(void* parent, void* item)
{
	for (LibraryItem* dragged : fDragged) {
		if (dragged->parent != static_cast<LibraryItem*>(parent))
			return false;
	}
	return item == nullptr
	    || std::find(fDragged.begin(), fDragged.end(), static_cast<LibraryItem*>(item))
	    != fDragged.end();
}

// #pragma mark - Audio preview

void LibraryDockingView::RowClicked(VD_Table* table, VD_Point, int32_t row, int32_t)
{
	if (fContent == nullptr || table != fContent->CurrentTable() || row < 0)
		return;
	auto* item = static_cast<LibraryItem*>(table->ItemAtVisibleRow(row));
	if (item != nullptr && item->kind == LIBKIND_AUDIO)
		PlayPreview(item->path.Buffer());
}

void LibraryDockingView::PlayPreview(const char* path)
{
	if (path == nullptr || fBusy)
		return;
	VD_AudioMixer* mixer = PreviewMixer();
	fPreviewMixer = mixer;
	if (mixer == nullptr)
		return;
	mixer->Stop(false);
	mixer->RemoveAllTracks();
	mixer->Seek(0.0);
	fPreviewSound.reset();
	auto sound = std::make_unique<VD_SoundClip>(path, false);
	if (sound->Frames() <= 0 || sound->SampleRate() <= 0)
		return;
	fPreviewSound = std::move(sound);
	mixer->AddTrack(fPreviewSound.get(), 0.0f, nullptr);
	mixer->Play(0.0, fPreviewSound->Duration(), 1.0);
	if (fPreviewTimer == 0) {
		if (VD_Wnd* window = GetWnd())
			fPreviewTimer = window->StartTimer(kCommandsPreviewTick, this, kPreviewTimer, nullptr);
	}
}

VD_AudioMixer* LibraryDockingView::PreviewMixer()
{
	MainLayer* main = fWindow != nullptr ? fWindow->GetMainLayer() : nullptr;
	if (main == nullptr || main->IsPlaying())
		return nullptr;
	return main->AudioMixer();
}

void LibraryDockingView::_StopPreview()
{
	if (fPreviewMixer != nullptr) {
		fPreviewMixer->Stop(false);
		fPreviewMixer->RemoveAllTracks();
	}
	fPreviewSound.reset();
}

void LibraryDockingView::_PreviewTick()
{
	if (fPreviewSound == nullptr) {
		if (fPreviewTimer != 0) {
			if (VD_Wnd* window = GetWnd())
				window->StopTimer(fPreviewTimer);
		}
		fPreviewTimer = 0;
		return;
	}
	if (fPreviewMixer == nullptr || fPreviewMixer->IsPlaying())
		return;
	_StopPreview();
	if (VD_Wnd* window = GetWnd())
		window->StopTimer(fPreviewTimer);
	fPreviewTimer = 0;
}

// #pragma mark - Messages

bool LibraryDockingView::_HandleCommand(VD_Message* message)
{
	switch (message->fWhat) {
	case kPanelsUpdate:
		// The main window's update of every panel: passed back up, it would start it again.
		_SyncOpenDocuments();
		return true;
	case kStopPlayback:
		// The timer stops itself on its next tick.
		if (fPreviewSound != nullptr)
			_StopPreview();
		return true;
	case kPreviewSound: {
		VD_String path;
		if (message->FindString("path", path))
			PlayPreview(path.Buffer());
		return true;
	}
	case kAddButton:
		AddSelectionToDocument();
		return true;
	case kNewFolderButton:
		NewFolder(message);
		return true;
	case kTrashButton:
		MoveItemsToRecycleBin();
		return true;
	case kImportButton:
		SaveLayerIntoLibrary();
		return true;
	case kImportStyles:
		ExportStyles();
		return true;
	case kImportActions:
		ImportSelectedActions();
		return true;
	case kImportDocument:
		ImportCurrentDocument();
		return true;
	case kOpenProject:
	case kOpenProjectAsTemplate:
		OpenSelectedDocuments(message->fWhat == kOpenProjectAsTemplate);
		return true;
	case kOpenWithDefault:
		OpenSelectedWithDefaultApplication();
		return true;
	case kDuplicate:
		DuplicateItems();
		return true;
	case kSetThumbnail:
		SetCustomThumbnail(message);
		return true;
	case kRemoveThumbnail:
		RemoveCustomThumbnail();
		return true;
	case kTaskFinished:
		_TaskFinished(message);
		return true;
	case kRenderLayerPreview:
		_RenderLayerPreview(message);
		return true;
	case kShowInExplorer:
		ShowSelectedInExplorer();
		return true;
	case kSendToBatchExporter:
	case kSendToExporter:
		SendToExporter(message->fWhat);
		return true;
	case kConvertFormat:
		ConvertToCurrentFormat();
		return true;
	case kPreviewTimer:
		_PreviewTick();
		return true;
	default:
		return false;
	}
}

// #pragma mark - Busy windows

VD_Wnd* LibraryDockingView::_TargetWindow() const
{
	if (VD_Wnd* window = GetWnd())
		return window;
	return fWindow;
}

VD_Wnd* LibraryDockingView::_OpenBusyWindow(const char* title, const char* text)
{
	if (VD_App::Instance() == nullptr)
		return nullptr;
	auto* busy = new VD_SpinnerWnd(title, text, _TargetWindow(), 2);
	busy->Show();
	return busy;
}

LibraryPanelTask& LibraryDockingView::_AddTask(const char* title, const char* text)
{
	auto task = std::make_unique<LibraryPanelTask>();
	task->id = fNextTaskId++;
	task->busy = _OpenBusyWindow(title, text);
	fTasks.push_back(std::move(task));
	return *fTasks.back();
}

void LibraryDockingView::_WaitForTasks()
{
	// The workers never wait for the interface thread, so joining here cannot deadlock.
	for (auto& task : fTasks) {
		if (task->thread.joinable())
			task->thread.join();
		if (task->busy != nullptr)
			task->busy->Close();
		task->busy = nullptr;
	}
	fTasks.clear();
}

namespace {

bool CommandsHoldsItem(const std::vector<LibraryItem*>& list, const LibraryItem* item)
{
	for (const LibraryItem* entry : list) {
		if (entry == item)
			return true;
		if (entry->HasChildren() && CommandsHoldsItem(*entry->Children(), item))
			return true;
	}
	return false;
}

} // namespace

bool LibraryDockingView::_IsLiveItem(const LibraryItem* item) const
{
	return item != nullptr && fContent != nullptr
	    && CommandsHoldsItem(fContent->FolderList(), item);
}

// #pragma mark - State

void LibraryDockingView::SaveState()
{
	VD_Message* prefs = CommandsPrefs();
	int32_t dividers = 0;
	const float* positions = fSplit != nullptr ? fSplit->GetDividerPositions(dividers) : nullptr;
	if (prefs != nullptr && positions != nullptr && dividers > 0)
		prefs->Set("LibraryContentPreviewSplitPos",
		    VD_String("%f", static_cast<double>(positions[0])).Buffer());
	VD_App* app = VD_App::Instance();
	if (app == nullptr)
		return;
	VD_Path state = app->UserPrefsDir();
	state.Append("LibraryState.json");
	VD_JSONWriter writer(false);
	writer.StartObject();
	writer.StartArray("DisclosedPaths");
	for (const std::string& path : fExpanded)
		writer.String(path.c_str());
	writer.EndArray();
	writer.EndObject();
	// A state file that cannot be written is left as it was.
	(void)SaveJsonBufferToFile(writer, state.Buffer());
}

void LibraryDockingView::StopContentScan()
{
	// Waits for the worker and drops what it had queued: no result reaches the browser after.
	if (fContent != nullptr)
		fContent->StopScanWorker();
}

void LibraryDockingView::AttachedToWindow()
{
	VD_DockingView::AttachedToWindow();
	VD_Wnd* window = GetWnd();
	if (window == nullptr || fContent == nullptr || fDropWindow == window)
		return;
	if (fDropWindow != nullptr)
		fDropWindow->UnregisterDropHandler(fContent->LibraryTable());
	fDropWindow = window;
	fDropWindow->RegisterDropHandler(fContent->LibraryTable());
}

void LibraryDockingView::DetachedFromWindow()
{
	if (fDropWindow != nullptr && fContent != nullptr)
		fDropWindow->UnregisterDropHandler(fContent->LibraryTable());
	fDropWindow = nullptr;
	StopContentScan();
	SaveState();
	VD_DockingView::DetachedFromWindow();
}

void LibraryDockingView::Draw()
{
	if (VD_Graphics* graphics = GetGraphics()) {
		graphics->SetColor(IsDocked() ? VD_ThemeColors::WidgetOutline : VD_ThemeColors::WindowBackground);
		graphics->FillRect(LocalBounds());
	}
	VD_DockingView::Draw();
}
