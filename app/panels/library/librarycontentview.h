#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_guibase/views/vd_view.h"

class KovoDoc;
class KovoDocController;
class LibraryDockingView;
class LibraryHistoryButtons;
class LibraryItem;
class VD_Handler;
class VD_Menu;
class VD_PopupMenu;
class VD_SegmentedButton;
class VD_ShortButton;
class VD_Slider;
class VD_Spinner;
class VD_StaticPicture;
class VD_StaticText;
class VD_DynamicText;
class VD_TabView;
class VD_Table;
class VD_TableColumn;
class VD_TextControl;
struct VD_PixelBuffer;

// A place in the browser's navigation history: the folder-like item it shows (null for the top
// level).
struct LibraryHistoryEntry {
	VD_Path path;
	LibraryItem* item = nullptr;
};

// What the scan worker is handed: copies of the request's text, choice, offset and root paths,
// never the browser's own lists.
struct LibraryWorkerRequest {
	VD_String text;
	int32_t choice = 0;
	int32_t offset = 0;
	std::vector<VD_Path> roots;
};

// What the browser asks of the user and of the application; tests replace them. An empty
// function keeps the program's own behaviour.
struct LibraryBrowserHooks {
	// The factory Library folder (empty when none) and the user's Library folder.
	std::function<VD_Path()> factoryFolder;
	std::function<VD_Path()> userFolder;
	// The folder chooser; answers with kAddCustomLocation and "path" to the handler.
	std::function<void(VD_Handler* handler, const char* title)> selectFolder;
	// The name prompt: false for Cancel or when it cannot be shown.
	std::function<bool(const char* prompt, VD_String& text)> askName;
	// A warning with an OK button.
	std::function<void(const char* message, const char* informative)> alert;
	// The removal question: true for Remove.
	std::function<bool(const char* message, const char* informative)> confirm;
	// The source roots' keeper; the process's document controller when null.
	KovoDocController* controller = nullptr;
	// Seconds since 1970 for the change queue.
	std::function<int64_t()> now;
};

// One AND-ed part of a search query: the column matches any of the patterns (LIKE), or, for
// an exclusion, matches none of them.
struct LibrarySearchGroup {
	std::string column;
	std::vector<std::string> patterns;
	bool negate = false;
};

// One entry of the change queue: a changed folder and when it was queued.
struct LibraryChangeEntry {
	VD_Path path;
	int64_t queued = 0;
};

// The browsing half of the Library panel: the tabs "Library Assets" and "Open Document Assets",
// the lists behind their tables, the navigation history and the lists shared with workers. The
// panel is the data source and delegate of both tables.
class LibraryContentView : public VD_View {
public:
	// Message codes of the browser's controls and workers.
	static constexpr int32_t kHistoryButtons = 14001;
	static constexpr int32_t kLocationChosen = 14002;
	static constexpr int32_t kAddCustomLocation = 14003;
	static constexpr int32_t kRemoveCustomLocation = 14004;
	static constexpr int32_t kTableMessage = 14005;
	static constexpr int32_t kScanDelivered = 14019;
	static constexpr int32_t kThumbnailSlider = 14020;
	static constexpr int32_t kRescanRow = 14021;
	static constexpr int32_t kItemClicked = 14022;
	static constexpr int32_t kHistoryMenuFirst = 14023;
	static constexpr int32_t kHistoryMenuSecond = 14024;
	static constexpr int32_t kSearchField = 14031;
	static constexpr int32_t kFilterName = 14032;
	static constexpr int32_t kSearchButton = 14033;
	static constexpr int32_t kFilterFramerate = 14034;
	static constexpr int32_t kFilterUsesAsset = 14035;
	static constexpr int32_t kSearchResults = 14036;
	static constexpr int32_t kTabChanged = 14038;
	static constexpr int32_t kDocumentsFilter = 14039;
	static constexpr int32_t kFolderChanged = 14040;
	static constexpr int32_t kProcessChanges = 14041;
	static constexpr int32_t kResort = 14042;
	static constexpr int32_t kReviewAll = 14046;
	static constexpr int32_t kReviewOne = 14047;
	static constexpr int32_t kMinimumHeight = 256;

	explicit LibraryContentView(LibraryDockingView* owner);
	~LibraryContentView() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	void HandleMessage(VD_Message* message) override;
	void AttachedToWindow() override;
	void DetachedFromWindow() override;
	VD_Point MinimumSize() override;
	VD_Point MaximumSize() override;
	void Resized(VD_Point oldSize, VD_Point newSize) override;
	// The top-level locations: the factory Library, the user's Library, then the custom ones.
	virtual void RebuildLocations();
	virtual int32_t KindForPath(const char* path);

	// Locations.
	static void SetHooks(const LibraryBrowserHooks& hooks);
	static const LibraryBrowserHooks& Hooks();
	// Without "path" opens the folder chooser; with one adds that folder as a custom location.
	void AddCustomLocation(VD_Message* message);
	void LoadRootLocations();
	void PruneRootLocationPrefs();
	// The first location's path; null when the list is empty.
	const char* FirstLocationPath() const;
	void IndexLocations();
	const std::vector<VD_Path>& RootLocationRecords() const { return fRootRecords; }
	// Whether folder is base itself or lies inside it, by whole path components.
	static bool PathIsWithin(const VD_Path& folder, const VD_Path& base);
	// A typed location name cleaned as a file name: forbidden characters become "_", blanks
	// around go; empty when nothing but blanks remains.
	static VD_String CleanLocationName(const char* typed);
	void UpdateContentFolderLocation();
	void UpdateFactoryLocation(bool show);
	void ShowFactoryContent(bool show) { UpdateFactoryLocation(show); }
	void RemoveCustomLocation();
	// The file's entry in the document's list gets its time again.
	void RefreshDocumentFile(const KovoDoc* document, const char* path)
	{
		AssetFileChanged(document, path);
	}

	VD_Table* CurrentTable() const;
	VD_Table* LibraryTable() const { return fLibraryTable; }
	VD_Table* DocumentsTable() const { return fDocumentsTable; }
	VD_TabView* Tabs() const { return fTabView; }
	void LayoutControls();
	// A new column for the tables, or null for an unknown one or one switched off.
	[[nodiscard]] VD_TableColumn* MakeColumn(const char* identifier, bool plainPictures);

	void ItemClicked(VD_Message* message);
	// Goes to the folder named by the message's "path". A folder inside a location whose
	// levels are not listed yet is gone to once the listings on the way have arrived. The path
	// is kept as the last one asked for either way.
	void GoToFolder(VD_Message* message);
	const VD_Path& RequestedFolder() const { return fRequestedFolder; }
	// A folder asked for is waiting for a listing on its way.
	bool GoingToFolder() const { return fGoingToFolder; }
	// The document was saved under another name or path, or otherwise changed.
	void OpenDocumentChanged(const KovoDoc* document);
	// The current document's file list changed: its assets are built again, keeping the review
	// times of the files that stay.
	void RefreshOpenDocumentAssets();
	// One referenced file of a document was replaced ("OriginalPath" and "NewPath"), removed
	// (no "NewPath") or added (no "OriginalPath").
	void OpenDocumentFileChanged(VD_Message* message);
	// The entry of an open document (matched by uuid, or by path for an entry with one).
	LibraryItem* EntryOfDocument(const KovoDoc* document) const;
	void AddOpenDocument(KovoDoc* document, int64_t openedTime);
	void RemoveOpenDocument(const KovoDoc* document);
	void AssetFileChanged(const KovoDoc* document, const char* path);
	void AddOpenDocumentEntry(KovoDoc* document, int64_t openedTime);
	void BuildOpenDocumentEntries();
	// Fills an item from its path and kind.
	static void InitLibraryItem(LibraryItem& item, const char* path, int32_t kind);
	void ReviewAssets(bool all, int64_t now);

	// The lists behind the tables; the browser owns their items.
	std::vector<LibraryItem*>& FolderList() { return fFolders; }
	std::vector<LibraryItem*>& OpenDocuments() { return fOpenDocuments; }
	std::vector<LibraryItem*>& Results() { return fResults; }
	std::vector<LibraryItem*>* ShownList() const { return fShown; }
	bool ShowsTopLevel() const { return fShown == &fFolders; }
	// Position of an item among the top-level locations, -1 when it is none.
	int32_t LocationIndex(const LibraryItem* item) const;

	// The history: entries after the current one are cut when one is appended.
	const std::vector<LibraryHistoryEntry>& History() const { return fHistory; }
	int32_t HistoryIndex() const { return fHistoryIndex; }
	void AppendHistory(LibraryItem* item);
	void SetHistoryIndex(int32_t index) { fHistoryIndex = index; }

	// Queues a copy of a folder item for the scan worker unless it is queued or done already;
	// the item itself is marked refreshing. True when it was queued now.
	bool RequestScan(LibraryItem* item);
	int32_t QueuedScans();
	// What the scan and search workers are handed.
	[[nodiscard]] LibraryWorkerRequest WorkerRequest() const;
	std::atomic<bool>& StopScan() { return fStopScan; }
	bool SearchMode() const { return fSearchMode.load(); }

	// Folder scan. The worker runs from the first attachment until StopScanWorker, which waits
	// for it; a result it is sending then is dropped, never waited for.
	void StartScanWorker();
	void StopScanWorker();
	bool ScanWorkerRunning() const { return !fScanWorkerStopped.load(); }
	// Whether a worker thread was started and not yet joined.
	bool HasScanThread() const { return fScanThread.joinable(); }
	// The children a scan of the folder gives; stop ends the listing after the current entry.
	static void ScanFolder(LibraryItem& request, const std::atomic<bool>& stop);
	// Called by the scan before each entry it looks at (tests hold it there).
	using ScanEntryHook = void (*)(int32_t entry, void* context);
	static void SetScanEntryHook(ScanEntryHook hook, void* context);
	// Merges a finished request into its folder of the tree; false when the folder is gone.
	bool MergeScanResult(LibraryItem* result, std::vector<LibraryItem*>& list);
	LibraryItem* FindItemByPath(const char* path, const std::vector<LibraryItem*>& list) const;
	void FolderChanged(VD_Message* message);
	void ProcessFolderChanges();
	void ForgetWatchedFolders(const char* path);
	// Removes this browser's folder watches of the path and of every folder inside it, and
	// forgets them (a folder that is going away).
	void DropFolderWatches(const char* path);
	const std::set<std::string>& WatchedFolders() const { return fWatched; }
	const std::vector<LibraryChangeEntry>& ChangeQueue() const { return fChanges; }
	int32_t ChangeTimer() const { return fChangeTimer; }
	// How many results the interface thread has merged, and its time spent merging them.
	int64_t MergeCount() const { return fMergeCount; }
	int64_t MergeNanoseconds() const { return fMergeNanoseconds; }

	// Search.
	// The query's groups for the text: "," and "|" alternatives form one group, each "-" or "~"
	// term its own; none for a text without terms or an empty field name.
	static std::vector<LibrarySearchGroup> SearchGroups(const char* text, const char* field);
	// The field's report; pressedReturn when Return was pressed in it.
	void SearchFieldChanged(bool pressedReturn = false);
	void SearchCommand();
	void StartSearchWorker();
	void SearchResultsArrived(VD_Message* message);
	void EndSearch();
	bool SearchRunning() const { return fSearchRunning.load(); }
	bool MoreMatches() const { return fMoreMatches.load(); }
	int32_t ResultOffset() const { return fResultOffset.load(); }
	VD_TextControl* SearchField() const { return fSearchField; }
	VD_ShortButton* SearchButton() const { return fSearchButton; }
	VD_DynamicText* StatusText() const { return fStatusText; }
	VD_Spinner* Spinner() const { return fSpinner; }
	VD_Menu* FilterMenu() const { return fFilterMenu; }
	// Blocks until no search worker runs (the last one joined).
	void JoinSearchWorker();
	// Called by the search worker before each row it looks at (tests hold it there).
	using SearchRowHook = void (*)(int32_t row, void* context);
	static void SetSearchRowHook(SearchRowHook hook, void* context);

	// Navigation.
	void UpdateHistoryButtons();
	void RebuildLocationMenu();
	// held: how long the clicked segment was held down, in milliseconds.
	void HistoryButtonClicked(int32_t segment, uint32_t held);
	void HistoryMenuChosen(int32_t code, int32_t index);
	void LocationMenuChosen(int32_t index);
	void PruneHistory(LibraryItem* folder, bool includeFolder);
	VD_Menu* HistoryMenu() const { return fHistoryMenu.get(); }
	VD_SegmentedButton* HistoryButtons() const;
	// The folder whose children the table shows; null for the roots and the results.
	LibraryItem* ShownFolder() const { return fShownOwner; }
	// Shows a history entry's level, ending a search first.
	void ShowHistoryEntry();

	// Thumbnail size.
	void ThumbnailSizeChanged(int32_t value);

	VD_Menu* LocationMenu() const { return fLocationMenu; }
	VD_PopupMenu* LocationPopup() const { return fLocationPopup; }
	VD_PopupMenu* FilterPopup() const { return fFilterPopup; }
	int32_t FilterMenuWidth() const { return fFilterMenuWidth; }
	VD_TextControl* DocumentsFilterField() const { return fDocumentsFilter; }
	int32_t RowHeight() const { return fRowHeight; }
	VD_StaticPicture* ThumbnailPicture() const { return fThumbnailPicture; }
	VD_PixelBuffer* PencilImage() const { return fPencil; }
	static int32_t RowThumbnailSize();
	static void SetRowThumbnailSize(int32_t size);

private:
	// A column's width before the user sizes it (MakeColumn).
	static int32_t _DefaultColumnWidth(const char* identifier);
	void _BuildLibraryAssetsTab(const VD_Rect& content);
	void _BuildOpenDocumentAssetsTab(const VD_Rect& content);
	void _SetUpTable(VD_Table* table);
	void _Redraw();
	void _OpenFolder(LibraryItem* item);
	// Opens the requested folder when it is held, else asks for the listing on its way.
	void _GoToRequestedFolder();
	// The table shows the owner's children (the roots for null).
	void _ShowChildrenOf(LibraryItem* owner);
	void _ScanWorkerLoop();
	void _SearchWorker(LibraryWorkerRequest request, std::string field);
	void _DeliverScanResult(LibraryItem* result);
	// Starts an index update of one folder unless indexing has stopped.
	static void _IndexFolder(const VD_Path& folder);
	void _RetargetRoot(int32_t index, const VD_Path& folder);
	void _RemoveWatch(const char* path, bool includeSubFolders);
	void _AddWatch(const char* path);
	void _StopChangeTimer();
	void _SetStatus(const char* text);
	void _SetSearchLabel(const char* label);
	VD_Handler* _SendTarget() const;
	int64_t _Now() const;
	bool _NameInUse(const VD_String& name, const VD_Path& locations) const;
	void _PushLevel(LibraryItem* folder);
	// The asset items of the document's files of known kinds.
	std::vector<std::unique_ptr<LibraryItem>> _AssetsOf(const KovoDoc* document);
	static void _DeleteItems(std::vector<LibraryItem*>& items);

	LibraryDockingView* fOwner;
	int32_t fFilterMenuWidth = 0;
	int32_t fMinimumHeight = kMinimumHeight;
	int32_t fRowHeight = 0;
	VD_PixelBuffer* fPencil = nullptr;
	VD_BaseImage fBlankThumbnail;
	VD_BaseImage fBlankIcon;
	VD_BaseImage fBlankBadge;
	VD_TabView* fTabView = nullptr;
	VD_View* fLibraryTab = nullptr;
	VD_View* fDocumentsTab = nullptr;
	LibraryHistoryButtons* fHistoryButtons = nullptr;
	VD_StaticText* fLocationLabel = nullptr;
	VD_PopupMenu* fLocationPopup = nullptr;
	VD_PopupMenu* fFilterPopup = nullptr;
	VD_TextControl* fSearchField = nullptr;
	VD_ShortButton* fSearchButton = nullptr;
	VD_Spinner* fSpinner = nullptr;
	VD_DynamicText* fStatusText = nullptr;
	VD_Table* fLibraryTable = nullptr;
	VD_StaticText* fThumbnailLabel = nullptr;
	VD_Slider* fThumbnailSlider = nullptr;
	VD_StaticPicture* fThumbnailPicture = nullptr;
	VD_Menu* fLocationMenu = nullptr;
	VD_Menu* fFilterMenu = nullptr;
	VD_StaticText* fDocumentsFilterLabel = nullptr;
	VD_TextControl* fDocumentsFilter = nullptr;
	VD_Table* fDocumentsTable = nullptr;

	std::vector<LibraryItem*> fFolders;
	std::vector<LibraryItem*> fOpenDocuments;
	std::vector<LibraryItem*> fResults;
	std::vector<LibraryItem*>* fShown;
	LibraryItem* fShownOwner = nullptr;
	std::vector<LibraryHistoryEntry> fHistory;
	int32_t fHistoryIndex = 0;
	std::unique_ptr<VD_Menu> fHistoryMenu;
	VD_PixelBuffer* fLibraryIcon = nullptr;
	VD_PixelBuffer* fFolderIcon = nullptr;
	VD_PixelBuffer* fContentFolderIcon = nullptr;
	VD_PixelBuffer* fFactoryFolderIcon = nullptr;
	std::vector<VD_Path> fRootRecords;
	std::set<std::string> fWatched;
	std::mutex fChangeMutex;
	std::vector<LibraryChangeEntry> fChanges;
	int32_t fChangeTimer = 0;
	int64_t fMergeCount = 0;
	int64_t fMergeNanoseconds = 0;

	// Shared with the workers: the queue and done list under the scan mutex, the flags atomic.
	std::mutex fScanMutex;
	std::vector<LibraryItem*> fScanQueue;
	std::vector<LibraryItem*> fDoneList;
	std::mutex fDocumentsMutex;
	std::atomic<bool> fStopScan {false};
	std::atomic<bool> fScanWorkerStopped {true};
	std::condition_variable fScanWake;
	std::thread fScanThread;
	// The window the workers send to; null while the browser is in none.
	std::atomic<VD_Handler*> fSendTarget {nullptr};
	std::atomic<bool> fSearchRunning {false};
	std::atomic<bool> fSearchMode {false};
	std::atomic<bool> fMoreMatches {false};
	std::thread fSearchThread;
	VD_String fSearchText;
	VD_Path fRequestedFolder;
	bool fGoingToFolder = false;
	// The folder last listed again for the requested one: listed, it is not asked for twice.
	VD_Path fListedForRequest;
	int32_t fChosenFilter = kFilterName;
	std::atomic<int32_t> fResultOffset {0};
};
