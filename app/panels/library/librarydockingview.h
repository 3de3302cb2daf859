#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "mainwindow/mainpanel.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/views/vd_dockingview.h"
#include "vd_widgets/tables/vd_tabledatasource.h"
#include "vd_widgets/tables/vd_tableuidelegate.h"

class KovoDoc;
class KovoWnd;
class LibraryContentView;
class LibraryItem;
class LibraryPreview;
class LibraryThumbnailCache;
class VD_Button;
class VD_Menu;
class VD_PopupMenu;
class VD_SplitView;
class VD_StaticText;
class VD_SoundClip;
class VD_AudioMixer;
class VD_Wnd;
struct LibraryConversionInfo;
struct LibraryPanelTask;

// What the availability of an item command depends on besides the item: the tab in front, the
// browser showing search results, the current document and a selection in the Actions panel.
struct LibraryCommandState {
	bool libraryTab = true;
	bool searching = false;
	bool hasDocument = false;
	bool actionsSelected = false;
};

// The Library panel: the content browser above the item preview in a split view, a row of
// commands below, and the memory of which folders were left expanded. It is the data source and
// delegate of both browser tables.
class LibraryDockingView : public VD_DockingView,
                           public VD_TableDataSource,
                           public VD_TableUIDelegate,
                           public MainPanel {
public:
	static constexpr int32_t kCurrentDocumentNotification = -100999;
	static constexpr int32_t kAddButton = 14006;
	static constexpr int32_t kNewFolderButton = 14007;
	static constexpr int32_t kTrashButton = 14008;
	static constexpr int32_t kImportButton = 14009;
	static constexpr int32_t kPreviewLink = 14028;
	// The main window's refresh of its panels.
	static constexpr int32_t kPanelsUpdate = 1006;
	static constexpr int32_t kPreviewSound = 14000;
	static constexpr int32_t kImportStyles = 14010;
	static constexpr int32_t kImportActions = 14011;
	static constexpr int32_t kImportDocument = 14012;
	static constexpr int32_t kOpenProject = 14013;
	static constexpr int32_t kOpenProjectAsTemplate = 14014;
	static constexpr int32_t kOpenWithDefault = 14015;
	static constexpr int32_t kDuplicate = 14016;
	static constexpr int32_t kSetThumbnail = 14017;
	static constexpr int32_t kRemoveThumbnail = 14018;
	static constexpr int32_t kTaskFinished = 14025;
	static constexpr int32_t kRenderLayerPreview = 14026;
	static constexpr int32_t kShowInExplorer = 14027;
	static constexpr int32_t kSendToBatchExporter = 14043;
	static constexpr int32_t kSendToExporter = 14044;
	static constexpr int32_t kConvertFormat = 14045;
	static constexpr int32_t kPreviewTimer = -1004;
	static constexpr int32_t kStopPlayback = 1103;
	static constexpr int32_t kAddFilesToDocument = 1010;
	static constexpr int32_t kBatchExport = 3158;
	static constexpr int32_t kExport = 3159;

	LibraryDockingView(KovoWnd* window, KovoDoc* document);
	~LibraryDockingView() override;
	static VD_DockingView* Make(KovoWnd& window, KovoDoc* document);
	static void RegisterMaker();

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	void HandleMessage(VD_Message* message) override;
	void Resized(VD_Point oldSize, VD_Point newSize) override;
	// Attaching makes the Library Assets table a drop target of the window; detaching undoes
	// it, stops the folder scan and saves the state.
	void AttachedToWindow() override;
	void DetachedFromWindow() override;
	void Draw() override;
	void FloatingWindowClosed() override;
	void GetSizeLimits(VD_Point& minimum, VD_Point& maximum) override;

	// MainPanel
	void StopWorker() override;
	void UpdateForDocument(KovoDoc* document) override;
	// Files were added there (a pasted image saved into the Library): the browser goes there.
	void FilesAddedToFolder(const char* folder) override;

	// VD_TableDataSource
	int32_t NumberOfChildren(VD_Table* table, void* parent) override;
	void* ChildAt(VD_Table* table, int32_t index, void* parent) override;
	VD_Object* ValueForCell(VD_Table* table, VD_TableColumn* column, void* item) override;
	bool IsExpandable(VD_Table* table, void* item) override;
	void SetValueForCell(
	    VD_Table* table, VD_TableColumn* column, void* item, VD_Message* value) override;
	bool ShouldBeginDrag(VD_Table* table, int32_t modifiers, VD_Point point, int32_t button,
	    void* anchorItem) override;
	bool MakeDragData(VD_Table* table, VD_Point point, int32_t modifiers,
	    const VD_ArrayList& items, DragInfo** dragData) override;
	void DragEnded(VD_Table* table, VD_Point point, DragInfo* dragData, int32_t result) override;
	int32_t ValidateDrop(VD_Table* table, VD_Point point, int32_t keyState, void** parent,
	    void** item, bool* before, DragInfo* dragData) override;
	bool AcceptsDragEnter(VD_Table* table, VD_Point point, int32_t keyState, void** parent,
	    void** item, bool* before, DragInfo* dragData) override;
	bool AcceptDrop(VD_Table* table, VD_Point point, int32_t keyState, void* parent, void* item,
	    bool before, DragInfo* dragData) override;
	bool KeepsDropAtParentLevel(void* parent, void* item) override;

	// VD_TableUIDelegate
	bool IsFilteredOut(VD_Table* table, void* item, const VD_String& filter) override;
	int32_t CompareItems(VD_Table* table, void* a, void* b, const VD_ArrayList& keys) override;
	int32_t RowHeightForItem(VD_Table* table, void* item) override;
	VD_View* CellViewForItem(VD_Table* table, VD_TableColumn* column, void* item) override;
	void ItemDidChangeExpansion(VD_Table* table, void* item, bool expanded) override;
	bool ShouldEditCell(VD_Table* table, VD_Point point, void* item) override;
	void SelectionDidChange(VD_Table* table, bool doubleClick) override;
	void RowClicked(VD_Table* table, VD_Point point, int32_t row, int32_t modifiers) override;
	VD_Menu* MenuForCell(VD_Table* table, void* item, VD_TableColumn* column) override;
	void ColumnResized(VD_Table* table, VD_TableColumn* column) override;
	void ColumnsReordered(VD_Table* table) override;
	VD_String TextForTypeAhead(VD_Table* table, VD_TableColumn* column, void* item) override;
	void ToolTipForCell(
	    VD_Table* table, void* item, VD_TableColumn* column, VD_String& toolTip) override;

	void SetCurrentDocument(KovoDoc* document);
	KovoDoc* CurrentDocument() const { return fDocument; }
	KovoWnd* MainWindow() const { return fWindow; }
	// The main window's documents with the times they were opened.
	void ForEachOpenDocument(const std::function<void(KovoDoc*, int64_t)>& visit) const;
	// The browser lists an open document once (matched by uuid or path).
	void DocumentOpened(KovoDoc* document, bool flag);
	void DocumentClosed(KovoDoc* document);
	// Shows a file's folder, or a folder, in the browser.
	void RevealPath(const char* path);
	// Sends the item to the browser and the preview as a click (or double click).
	void ItemSelected(LibraryItem* item, bool doubleClick);
	// The icon of the item (thumbnail or kind icon) rendered size x size into the target.
	void RenderItemIcon(int32_t size, LibraryItem* item, VD_BaseImage& target);
	const VD_String& DisplayName(LibraryItem* item);
	// The new path a rename in place gives; false when the text leaves nothing.
	[[nodiscard]] static bool RenameTarget(
	    const LibraryItem& item, const char* text, VD_Path& target);
	// The browser shows or hides the factory Library after its preference changed.
	void ShowFactoryContent(bool show);
	// A file a document uses changed on disk: its entry gets the new time.
	void RefreshDocumentFile(const KovoDoc* document, const char* path) override;
	// Gives the item's file or folder the new path (unless the caller moved it already), with
	// its thumbnails and metadata side file, and a folder of the same name as the file; false
	// when there is no item or the move fails.
	[[nodiscard]] bool RenameItem(
	    LibraryItem* item, const VD_Path& target, bool fileAlreadyMoved = false);

	// Item commands: availability, the buttons and menus they drive, and the commands.
	virtual LibraryCommandState CommandState() const;
	bool CanAddItemToDocument(const LibraryItem* item) const;
	bool CanOpenProject(const LibraryItem* item) const;
	bool CanOpenProjectAsTemplate(const LibraryItem* item) const;
	bool CanShowInExplorer(const LibraryItem* item) const;
	bool CanOpenWithDefaultApplication(const LibraryItem* item) const;
	bool CanSetItemThumbnail(const LibraryItem* item) const;
	bool CanRemoveCustomThumbnail(const LibraryItem* item) const;
	bool CanDuplicateItem(const LibraryItem* item) const;
	bool CanImportIntoItem(const LibraryItem* item) const;
	bool CanConvertToCurrentFormat(const LibraryItem* item) const;
	bool CanRenameOrTrashItem(const LibraryItem* item) const;
	bool IsValidDropTarget(const LibraryItem* target) const;
	// The current row's item of the table in front, and its selected items in selection order.
	LibraryItem* CurrentItem() const;
	std::vector<LibraryItem*> SelectedItems() const;
	void UpdateCommands();
	// The item context menu filled for the state, or null when it stays empty.
	VD_Menu* ItemMenu(LibraryItem* item);
	// Fills a menu with the "More:" entries for the item in the state.
	void FillActionsMenu(VD_Menu& menu, const LibraryItem* item, const LibraryCommandState& state);
	VD_Button* ImportButton() const { return fImportButton; }
	VD_Button* AddButton() const { return fAddButton; }
	VD_Button* NewFolderButton() const { return fNewFolderButton; }
	VD_Button* TrashButton() const { return fTrashButton; }
	VD_PopupMenu* ActionsPopup() const { return fActionsPopup; }
	const std::vector<LibraryItem*>& DraggedItems() const { return fDragged; }
	int32_t DropRow() const { return fDropRow; }

	void DuplicateItems();
	// Copies the items that may be duplicated, each beside itself with its side files.
	void DuplicateItems(const std::vector<LibraryItem*>& items);
	void MoveItemsToRecycleBin();
	void SetCustomThumbnail(VD_Message* message);
	void RemoveCustomThumbnail();
	void NewFolder(VD_Message* message);
	void AddSelectionToDocument();
	void ImportCurrentDocument();
	void CollectSearchFolders(std::vector<VD_Path>& folders) const;
	void OpenSelectedWithDefaultApplication();
	void ShowSelectedInExplorer();
	void OpenSelectedDocuments(bool asTemplate);
	void SendToExporter(int32_t code);
	void ImportSelectedActions();
	void ExportStyles();
	void ConvertToCurrentFormat();
	void ApplyConversionResults(LibraryConversionInfo& info);
	void SaveLayerIntoLibrary();
	// From a worker: the message is handled on the interface thread; answers the reply flag.
	[[nodiscard]] bool SendAndWait(VD_Message* message);
	void PlayPreview(const char* path);
	// The mixer the preview plays through: the main layer's, null while the animation plays
	// or without audio output.
	virtual VD_AudioMixer* PreviewMixer();
	// Moves a file or folder to the Trash.
	virtual bool TrashPath(const VD_Path& path);
	// Hands a command to the main window's message operation.
	virtual void SendToMainWindow(VD_Message* message);
	void SaveState();
	// Stops the browser's scan worker, waiting for it, and drops the scans still queued.
	void StopContentScan();
	// Busy windows of running tasks; for tests.
	int32_t RunningTasks() const { return static_cast<int32_t>(fTasks.size()); }
	bool SavingLayer() const { return fSaveRunning.load(); }
	bool PreviewTimerRunning() const { return fPreviewTimer != 0; }
	VD_SoundClip* PreviewSound() const { return fPreviewSound.get(); }
	void ForgetExpandedPathsUnder(const char* prefix);
	// Expands the folder rows below the item whose paths are remembered as expanded.
	void ReexpandUnder(LibraryItem* item);

	LibraryContentView* Content() const { return fContent; }
	LibraryPreview* Preview() const { return fPreview; }
	VD_SplitView* Split() const { return fSplit; }
	const std::set<std::string>& ExpandedPaths() const { return fExpanded; }
	LibraryThumbnailCache& Thumbnails() { return *fThumbnails; }
	VD_Message& PropertyList() { return fPropertyList; }
	bool Busy() const { return fBusy; }
	void SetBusy(bool busy) { fBusy = busy; }
	void SetRestoring(bool restoring) { fRestoring = restoring; }
	void LayoutCommandRow();
	// The state file's expanded paths; a member that is not an array of texts reads as none.
	[[nodiscard]] static std::set<std::string> ReadDisclosedPaths(const char* stateFile);
	// The divider position (percent) the preference or the preview's minimum height gives.
	float DividerPosition() const;

private:
	void _Build();
	// At a first opening (no size stored) the panel grows until its list shows a page of
	// rows, within the room on the screen.
	void _TakeFirstSize();
	// The panel's own command codes; false for codes it passes on.
	bool _HandleCommand(VD_Message* message);
	void _TaskFinished(VD_Message* message);
	void _RenderLayerPreview(VD_Message* message);
	void _PreviewTick();
	void _StopPreview();
	VD_Wnd* _OpenBusyWindow(const char* title, const char* text);
	// Takes the task; its worker is started by the caller.
	LibraryPanelTask& _AddTask(const char* title, const char* text);
	void _WaitForTasks();
	// Whether the pointer is an item of the browser's folder tree now.
	bool _IsLiveItem(const LibraryItem* item) const;
	// The window the panel's worker messages go to; null without one.
	VD_Wnd* _TargetWindow() const;
	void _RemoveTrashedItem(LibraryItem* item);
	void _SyncOpenDocuments();
	bool _IsLibraryTable(VD_Table* table) const;

	KovoWnd* fWindow;
	KovoDoc* fDocument;
	bool fBusy = false;
	bool fRestoring = false;
	std::unique_ptr<LibraryThumbnailCache> fThumbnails;
	VD_Message fCellMessage;
	VD_BaseImage fCellIcon;
	VD_BaseImage fScratch;
	std::set<std::string> fExpanded;
	VD_SplitView* fSplit = nullptr;
	LibraryContentView* fContent = nullptr;
	LibraryPreview* fPreview = nullptr;
	VD_Button* fImportButton = nullptr;
	VD_Button* fAddButton = nullptr;
	VD_Button* fNewFolderButton = nullptr;
	VD_Button* fTrashButton = nullptr;
	VD_StaticText* fMoreLabel = nullptr;
	VD_PopupMenu* fActionsPopup = nullptr;
	std::unique_ptr<VD_Menu> fActionsMenu;
	VD_Message fPropertyList;

	std::unique_ptr<VD_Menu> fItemMenu;
	std::vector<LibraryItem*> fDragged;
	VD_BaseImage fDragImage;
	int32_t fDropRow = -1;
	bool fSplitRestored = false;
	// The running background tasks, each with its busy window, by the id their finishing
	// message carries.
	std::vector<std::unique_ptr<LibraryPanelTask>> fTasks;
	int64_t fNextTaskId = 1;
	std::atomic<bool> fSaveRunning {false};
	std::atomic<VD_Message*> fPendingMessage {nullptr};
	std::atomic<int32_t> fReply {0};
	std::unique_ptr<VD_SoundClip> fPreviewSound;
	VD_AudioMixer* fPreviewMixer = nullptr;
	int32_t fPreviewTimer = 0;
	// The window the Library Assets table is registered with as a drop target.
	VD_Wnd* fDropWindow = nullptr;
};
