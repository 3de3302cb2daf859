#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/views/vd_dockingview.h"
#include "vd_widgets/tables/vd_tabledatasource.h"
#include "vd_widgets/tables/vd_tableuidelegate.h"
#include "window/mainpanel.h"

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

	LibraryDockingView(KovoWnd* window, KovoDoc* document);
	~LibraryDockingView() override;
	static VD_DockingView* Make(KovoWnd& window, KovoDoc* document);
	static void RegisterMaker();

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	void HandleMessage(VD_Message* message) override;
	void Resized(VD_Point oldSize, VD_Point newSize) override;
	void FloatingWindowClosed() override;
	void GetSizeLimits(VD_Point& minimum, VD_Point& maximum) override;

	// MainPanel
	void StopWorker() override;
	void UpdateForDocument(KovoDoc* document) override;

	// VD_TableDataSource
	int32_t NumberOfChildren(VD_Table* table, void* parent) override;
	void* ChildAt(VD_Table* table, int32_t index, void* parent) override;
	VD_Object* ValueForCell(VD_Table* table, VD_TableColumn* column, void* item) override;
	bool IsExpandable(VD_Table* table, void* item) override;
	void SetValueForCell(
	    VD_Table* table, VD_TableColumn* column, void* item, VD_Message* value) override;
	bool ShouldBeginDrag(VD_Table* table, int32_t modifiers, VD_Point point, int32_t button,
	    void* anchorItem) override;

	// VD_TableUIDelegate
	bool IsFilteredOut(VD_Table* table, void* item, const VD_String& filter) override;
	int32_t CompareItems(VD_Table* table, void* a, void* b, const VD_ArrayList& keys) override;
	int32_t RowHeightForItem(VD_Table* table, void* item) override;
	VD_View* CellViewForItem(VD_Table* table, VD_TableColumn* column, void* item) override;
	void ItemDidChangeExpansion(VD_Table* table, void* item, bool expanded) override;
	bool ShouldEditCell(VD_Table* table, VD_Point point, void* item) override;
	void SelectionDidChange(VD_Table* table, bool byUser) override;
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
	// Renames the file on disk and follows in the item; false on failure.
	[[nodiscard]] bool RenameItem(LibraryItem* item, const VD_Path& target);
	// The browser shows or hides the factory Library after its preference changed.
	void ShowFactoryContent(bool show);
	// A file a document uses changed on disk: its entry gets the new time.
	void RefreshDocumentFile(const KovoDoc* document, const char* path);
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
};
