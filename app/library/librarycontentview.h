#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_guibase/views/vd_view.h"

class KovoDoc;
class LibraryDockingView;
class LibraryItem;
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
	// The top-level locations; filled by the location code (none yet).
	virtual void RebuildLocations();
	virtual int32_t KindForPath(const char* path);

	VD_Table* CurrentTable() const;
	VD_Table* LibraryTable() const { return fLibraryTable; }
	VD_Table* DocumentsTable() const { return fDocumentsTable; }
	VD_TabView* Tabs() const { return fTabView; }
	void LayoutControls();
	// A new column for the tables, or null for an unknown one or one switched off.
	[[nodiscard]] VD_TableColumn* MakeColumn(const char* identifier, bool plainPictures);

	void ItemClicked(VD_Message* message);
	// Goes to the folder named by the message's "path" when the browser holds its item; the
	// path is kept as the last one asked for either way.
	void GoToFolder(VD_Message* message);
	const VD_Path& RequestedFolder() const { return fRequestedFolder; }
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

	VD_Menu* LocationMenu() const { return fLocationMenu; }
	VD_PopupMenu* FilterPopup() const { return fFilterPopup; }
	int32_t FilterMenuWidth() const { return fFilterMenuWidth; }
	VD_TextControl* DocumentsFilterField() const { return fDocumentsFilter; }
	int32_t RowHeight() const { return fRowHeight; }
	VD_StaticPicture* ThumbnailPicture() const { return fThumbnailPicture; }
	VD_PixelBuffer* PencilImage() const { return fPencil; }
	static int32_t RowThumbnailSize();
	static void SetRowThumbnailSize(int32_t size);

private:
	void _BuildLibraryAssetsTab(const VD_Rect& content);
	void _BuildOpenDocumentAssetsTab(const VD_Rect& content);
	void _SetUpTable(VD_Table* table);
	void _Redraw();
	void _OpenFolder(LibraryItem* item);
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
	VD_SegmentedButton* fHistoryButtons = nullptr;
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
	std::vector<LibraryHistoryEntry> fHistory;
	int32_t fHistoryIndex = 0;

	// Shared with the workers: the queue and done list under the scan mutex, the flags atomic.
	std::mutex fScanMutex;
	std::vector<LibraryItem*> fScanQueue;
	std::vector<LibraryItem*> fDoneList;
	std::mutex fDocumentsMutex;
	std::atomic<bool> fStopScan {false};
	std::atomic<bool> fScanWorkerStopped {true};
	std::atomic<bool> fSearchRunning {false};
	std::atomic<bool> fSearchMode {false};
	std::atomic<bool> fMoreMatches {false};
	VD_String fSearchText;
	VD_Path fRequestedFolder;
	int32_t fChosenFilter = kFilterName;
	int32_t fResultOffset = 0;
};
