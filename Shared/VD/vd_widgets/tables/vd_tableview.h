#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_arraylist.h"
#include "vd_base/foundation/vd_point.h"
#include "vd_base/foundation/vd_rect.h"
#include "vd_base/foundation/vd_stopwatch.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_guibase/views/vd_view.h"

class DragInfo;
class VD_ColumnHeaderBar;
class VD_DragDescription;
class VD_Disclosure;
class VD_Graphics;
class VD_ScrollBar;
class VD_TextControl;
class VD_Message;
class VD_TableColumn;
class VD_TableDataSource;
class VD_TableItem;
class VD_TableSortKey;
class VD_TableUIDelegate;

// The framework's hierarchical, multi-column table. It owns no data: its data source hands
// out opaque items arranged as a tree, its delegate filters, orders and vets them. The table
// keeps one VD_TableItem per loaded item, in tree order, and a list of the visible rows.
//
// The class is split over several files: vd_tableview.cpp (construction, wiring, lookups,
// layout of the rows area), _rows (loading, visible rows, expansion, partial reloads), _sort,
// _selection and _columns; _layout (geometry, scroll bars, scrolling), _draw (rows, cells, the
// empty message), _input (mouse, wheel and keys) and _dragdrop.
class VD_Table : public VD_View {
public:
	// Modifier bits of clicks.
	static constexpr int32_t kShiftKey = 1;
	static constexpr int32_t kControlKey = 2;

	// Column resize modes; 0 and 1 (and any other value) share changes evenly.
	static constexpr int32_t kResizeNone = 0;
	static constexpr int32_t kResizeEvenly = 1;
	static constexpr int32_t kResizeRightFirst = 2;
	static constexpr int32_t kResizeLeftFirst = 3;
	static constexpr int32_t kResizeFirstColumn = 4;
	static constexpr int32_t kResizeLastColumn = 5;
	static constexpr int32_t kResizeFlexibleColumn = 6;

	VD_Table(VD_Point size, bool hierarchical, bool scrollableColumns, int32_t followFlags);
	VD_Table(const VD_Table&) = delete;
	VD_Table& operator=(const VD_Table&) = delete;
	~VD_Table() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	const char* Describe() const override;
	void AttachedToWindow() override;
	void DetachedFromWindow() override;
	void Resized(VD_Point oldSize, VD_Point newSize) override;

	// Wiring and housekeeping.
	void SetDataSource(VD_TableDataSource* source) { fDataSource = source; }
	void SetUIDelegate(VD_TableUIDelegate* delegate) { fDelegate = delegate; }
	VD_TableDataSource* DataSource() const { return fDataSource; }
	VD_TableUIDelegate* UIDelegate() const { return fDelegate; }
	void SetUpdatesSuspended(bool suspended, bool redraw);
	bool UpdatesSuspended() const { return fUpdatesSuspended; }
	void Refresh();
	void UpdateLayout();

	// Loading and partial reloads.
	void ReloadData();
	void RebuildVisibleRows();
	void LoadNewChildren(VD_TableItem* parent, int32_t parentRowIndex);
	void ReloadChildren(void* item);
	void RebuildChildren(void* item);
	void ReloadItem(void* item);
	void RemoveItem(void* item);
	void MoveItems(const VD_ArrayList& items, bool before, void* target);

	// Lookups.
	int32_t IndexOfItem(void* item);
	VD_TableItem* RowForItem(void* item);
	int32_t VisibleIndexOfItem(void* item);
	void* ItemAtVisibleRow(int32_t index) const;
	void* AnchorItem() const;
	VD_TableItem* AnchorRow() const { return fAnchor; }
	bool IsItemSelected(void* item);
	bool IsRowSelected(const VD_TableItem* row) const;
	void GetSelectedItems(VD_ArrayList* list) const;
	int32_t CountRows() const { return int32_t(fAllRows.size()); }
	VD_TableItem* RowAt(int32_t rowIndex) const;
	int32_t CountVisibleRows() const { return int32_t(fVisibleRows.size()); }
	VD_TableItem* VisibleRowAt(int32_t index) const;
	int32_t CountSelectedRows() const { return int32_t(fSelection.size()); }
	VD_TableItem* SelectedRowAt(int32_t index) const;
	VD_Point ContentSize() const { return fContentSize; }
	VD_Rect RowsArea() const { return fRowsArea; }

	// Hierarchy, filter and sorting.
	bool IsHierarchical() const { return fHierarchical; }
	void SetItemExpanded(void* item, bool expanded, bool recursive);
	void SetFilterText(const char* text);
	void SetFilterTextQuietly(const char* text);
	const VD_String& FilterText() const { return fFilterText; }
	void SetFiltersWithoutText(bool on) { fFiltersWithoutText = on; }
	void SetFilterSearchesCollapsedRows(bool on) { fFilterSearchesCollapsed = on; }
	void SetShowsAncestorsOfMatches(bool on) { fShowsAncestorsOfMatches = on; }
	void SetLoadsAllChildren(bool on) { fLoadsAllChildren = on; }
	void SetSorted(bool on);
	bool IsSorted() const { return fSortingEnabled; }
	void SetSortColumn(VD_TableColumn* column);
	void SortByHeaderColumn();
	void SortRows();
	VD_TableColumn* SortColumn() const;
	const VD_ArrayList& SortKeys() const { return fSortKeys; }
	// The ordering of two rows while sorting: siblings by the delegate, a parent before its
	// children, rows of different parents by their ancestors at the same depth.
	int32_t CompareRows(const VD_TableItem* a, const VD_TableItem* b);

	// Row geometry settings used by loading.
	void SetRowHeight(int32_t height);
	int32_t RowHeight() const { return fRowHeight; }
	int32_t RowSpacing() const { return fRowSpacing; }
	int32_t RowPitch() const { return fRowPitch; }
	// The horizontal padding inside each cell, the indent per nesting level and the gap after a
	// disclosure triangle.
	int32_t CellMargin() const { return fCellMargin; }
	int32_t LevelIndent() const { return fLevelIndent; }
	int32_t DisclosureGap() const { return fDisclosureGap; }

	// Selection.
	bool SelectRow(int32_t visibleIndex);
	void ClickRow(
	    int32_t visibleIndex, VD_Point point, int32_t modifiers, bool doubleClick, int32_t button);
	void SelectItem(void* item, bool extend, bool redraw);
	void SelectItems(const VD_ArrayList& items);
	void DeselectItem(void* item);
	void SelectAll();
	void ResetSelection();
	void SetAllowsSelection(bool allow);
	void SetAllowsMultipleSelection(bool allow);
	void SetAllowsEmptySelection(bool allow);
	bool AllowsSelection() const { return fAllowsSelection; }
	bool AllowsMultipleSelection() const { return fMultipleSelection; }
	bool AllowsEmptySelection() const { return fAllowsEmptySelection; }

	// Columns.
	void AddColumn(VD_TableColumn* column);
	void InsertColumn(VD_TableColumn* column, int32_t index);
	void RemoveColumn(VD_TableColumn* column);
	void RemoveAllColumns();
	int32_t ColumnCount() const { return int32_t(fColumns.size()); }
	VD_TableColumn* ColumnAt(int32_t index) const;
	int32_t IndexOfColumn(const VD_TableColumn* column) const;
	int32_t ColumnIndexByID(const char* identifier) const;
	VD_TableColumn* ColumnByID(const char* identifier) const;
	void SetColumnResizeMode(int32_t mode);
	int32_t ColumnResizeMode() const { return fColumnResizeMode; }
	void SetFlexibleColumn(const char* identifier) { fFlexibleColumn.Set(identifier); }
	void FitColumnsToWidth(bool redraw);
	void ResizeColumns(int32_t delta, bool redraw);
	void SetHeaderContextMessage(int32_t message);
	int32_t HeaderContextMessage() const { return fHeaderContextMessage; }

	// The header bar (made by the first draw while the table shows one).
	VD_ColumnHeaderBar* HeaderBar() const { return fHeaderBar; }
	bool ShowsHeaderBar() const { return fShowsHeaderBar; }
	void SetColumnsReorderable(bool on) { fColumnsReorderable = on; }
	void SetHeaderHighlightsSortColumn(bool on) { fHeaderHighlightsSortColumn = on; }
	int32_t HeaderHeight() const { return fHeaderHeight; }

	// Cells and row views.
	VD_View* CellsView() const { return fCellsView; }
	int32_t FirstLaidOutRow() const;
	int32_t CountRowViews() const { return int32_t(fRowViews.size()); }
	void DestroyRowViews();
	// Called for every value change of a cell view (observed under "WidgetValue").
	static void CellValueChanged(
	    VD_Object* object, const char* key, void* context, VD_Message* change);
	// Makes the row views and cells match the rows first .. first + count - 1.
	void SetVisibleRowRange(int32_t first, int32_t count);
	// First visible index on screen and the number of row views; (-1, 0) when none.
	void VisibleRowRange(int32_t& first, int32_t& count) const;

	// Geometry, in the table's coordinates.
	VD_Rect RowRect(int32_t visibleIndex) const;
	VD_Rect VisibleRowRect(int32_t visibleIndex) const;
	bool IsRowFullyVisible(int32_t visibleIndex) const;
	int32_t RowAtPoint(VD_Point point, VD_Rect* rowRect) const;
	VD_Rect ColumnRect(int32_t index) const;
	VD_Rect ColumnRectForColumn(const VD_TableColumn* column) const;
	VD_TableColumn* ColumnAtPoint(
	    VD_Point point, VD_Point* contentPoint, int32_t* left, int32_t* right) const;

	// Scrolling.
	void ScrollRowIntoView(int32_t visibleIndex, bool alignTop);
	void ScrollItemIntoView(void* item, bool alignTop);
	void SetScrollPosition(VD_Point position);
	VD_Point ScrollPosition() const;
	void ShowHorizontalScrollBar(bool show);
	void ShowVerticalScrollBar(bool show);
	void SetShowsHorizontalScrollBar(bool show);
	void SetShowsVerticalScrollBar(bool show);
	void SetAutoHideScrollBars(bool hide);
	void SetVerticalLineStep(int32_t step);
	void AddExtraScrollSpace();
	VD_ScrollBar* HorizontalScrollBar() const { return fHorizontalBar; }
	VD_ScrollBar* VerticalScrollBar() const { return fVerticalBar; }

	// Appearance.
	void Draw() override;
	void SetEmptyMessage(const char* text);
	const VD_String& EmptyMessage() const { return fEmptyMessage; }
	VD_TextControl* EmptyMessageView() const { return fEmptyMessageView; }
	void ShowHeaderBar(bool show);
	void RelayoutColumns(bool redraw);
	void SetGridLines(bool horizontal, bool vertical);
	void SetStripedRows(bool on) { fStripedRows = on; }
	void SetDrawsFrame(bool on) { fDrawsFrame = on; }
	void SetDimsSecondarySelection(bool on) { fDimsSecondarySelection = on; }
	void SetTrianglesWhileFiltering(bool on) { fTrianglesWhileFiltering = on; }
	void SetOutlineColumn(const char* identifier) { fOutlineColumn.Set(identifier); }
	// Theme colours, referenced (not copied): null keeps the current one.
	void SetColors(const rgb_color* background, const rgb_color* stripe, const rgb_color* selection,
	    const rgb_color* grid, const rgb_color* canvas);
	rgb_color SecondarySelectionColor() const;
	// The background of the row at a visible index (the stripe colour on odd rows when rows
	// are striped), before the delegate's own colour.
	rgb_color RowBackgroundColor(int32_t visibleIndex) const
	{
		return fStripedRows && visibleIndex % 2 == 1 ? *fStripeColor : *fBackgroundColor;
	}

	// Input.
	bool AcceptsFocus() override { return false; }
	bool WantsReturnKey() override { return false; }
	void KeyDown(int32_t key, int32_t modifiers, int32_t extra) override;
	void KeyUp(int32_t, int32_t, int32_t) override { }
	void EnabledChanged(bool) override { }
	void MouseWheel(float distance, VD_Point point, int32_t modifiers, VD_Message* event) override;
	void DispatchMouseDown(
	    VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override;
	void DispatchMouseMoved(VD_Point point, int32_t modifiers, VD_Message* event) override;
	void DispatchMouseUp(
	    VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override;
	void HandleMessage(VD_Message* message) override;
	void SetTypeAhead(bool on) { fTypeAhead = on; }
	void SetClickBelowRowsClearsSelection(bool on) { fClickBelowClears = on; }
	void SetEditsSelectedRowsOnly(bool on) { fEditsSelectedRowsOnly = on; }
	void SetAutoScrollsWhileDragging(bool on) { fAutoScrolls = on; }
	int32_t AutoScrollTimer() const { return fAutoScrollTimer; }
	int32_t EditTimer() const { return fEditTimer; }
	VD_View* EditCandidate() const { return fEditCandidate; }
	int32_t TypeAheadMatch() const { return fTypeAheadMatch; }
	int32_t PressRow() const { return fPressRow; }
	int32_t ReleaseRow() const { return fReleaseRow; }
	int32_t DeferredClickRow() const { return fDeferredClickRow; }

	// Drag and drop. The window's hooks: MakeDragItem starts a drag of the selection (points in
	// window coordinates), DragItemNotify and DragItemEnded follow the table's own drag, and the
	// drop hooks answer while the owner registers the table as a drop handler of its window.
	bool MakeDragItem(VD_Point point, int32_t modifiers, DragInfo** item) override;
	void DragItemNotify(VD_Point point, DragInfo* item, int32_t value) override;
	void DragItemEnded(VD_Point point, DragInfo* item, int32_t effect) override;
	int32_t DragOver(VD_DragDescription* description, VD_Point point, int32_t modifiers) override;
	bool DragExited(VD_DragDescription* description, VD_Point point, int32_t modifiers) override;
	bool Drop(VD_DragDescription* description, VD_Point point, int32_t modifiers) override;
	// The first DragOver of a drag over the table comes here first.
	bool DragEntered(DragInfo* info, VD_Point point, int32_t modifiers);
	// The items a drag of the selection carries: a row with a selected ancestor goes with it.
	void DraggedItems(VD_ArrayList* items) const;
	// Point in table coordinates; mode 1 a gap between above and below, 2 onto below.
	bool HitTestDrop(
	    VD_Point point, VD_TableItem** below, VD_TableItem** above, int32_t* mode) const;
	// Paints the anchor row, as the cells view shows it, into the drag image; false without a
	// shown anchor row. The rectangle is in table coordinates. With badge set and more than one
	// item, the image carries the count in a badge.
	bool RenderDragImage(VD_Rect* rect, bool badge = false, int32_t count = 0);
	VD_BaseImage& DragImage() { return fDragImage; }
	// Where the last drag started the image, in window coordinates.
	VD_Rect DragImageRect() const { return fDragImageRect; }
	VD_TableItem* DropRow() const { return fDropRow; }
	VD_TableItem* DropParentRow() const { return fDropParent; }

	// The drop indicator: 0 none, 1 a line above the drop row, 2 a box around it.
	void SetDropMode(int32_t mode);
	int32_t DropMode() const { return fDropMode; }
	virtual void DrawDropIndicator(
	    VD_Graphics* graphics, const VD_Rect& rowRect, VD_TableItem* row, bool lastRowView);

protected:
	// One row position on screen: the visible row it shows and, in a hierarchical table, its
	// disclosure triangle (a child of the cells view).
	struct RowView {
		int32_t visibleIndex = -1;
		VD_Disclosure* disclosure = nullptr;
	};

	RowView* _AddRowView(int32_t visibleIndex);
	void _CreateHeaderBar();
	void _DrawRowBackground(
	    VD_Graphics* graphics, VD_TableItem* row, int32_t visibleIndex, const VD_Rect& rect);
	void _LayOutCells(
	    VD_Graphics* graphics, VD_TableItem* row, const VD_Rect& rect, int32_t position);
	void _PlaceCellView(VD_View* cellView, const VD_TableColumn* column, const VD_Rect& rect);
	void _ShowEmptyMessage();
	void _DeleteEmptyMessageView();
	// The cell rectangle of a column in a row (table coordinates), and the hit rectangle of the
	// row's disclosure triangle; false when the row shows none.
	VD_Rect _CellRect(const VD_Rect& rowRect, int32_t column, bool fullWidth) const;
	bool _DisclosureHitRect(VD_TableItem* row, const VD_Rect& rowRect, VD_Rect& hit) const;
	int32_t _OutlineColumnIndex() const;
	static void _ScrollBarChanged(
	    VD_Object* object, const char* key, void* context, VD_Message* change);
	void _RemoveScrollBar(VD_ScrollBar*& bar);
	void _FitVerticalBar();
	void _LineUpResizedColumn(int32_t index);
	void _AutoScroll(VD_Point point, bool tick);
	void _StopAutoScroll();
	void _StopEditTimer();
	void _ArrowKey(bool down, int32_t modifiers);
	void _TypeAhead(int32_t key);
	void _DeleteSelectedRows();
	// Turns a hit (mode, below, above) into a parent row, a row and a before flag.
	void _NormalizeDrop(VD_Point point, int32_t mode, VD_TableItem* below, VD_TableItem* above,
	    VD_TableItem*& parent, VD_TableItem*& row, bool& before);
	void _ClearDropIndicator();
	int32_t _DragOver(DragInfo* info, VD_Point point, int32_t modifiers, bool entering);

private:
	using RowList = std::vector<VD_TableItem*>;
	using OwnedRows = std::vector<std::unique_ptr<VD_TableItem>>;

	// Rows.
	void _ClearRows();
	void _MakeRows(
	    void* item, int32_t childIndex, VD_TableItem* parent, int32_t level, OwnedRows& out);
	int32_t _LoadChildren(VD_TableItem* row, int32_t position);
	void _AppendChildren(VD_TableItem* row, OwnedRows& out);
	int32_t _RowHeightOf(const VD_TableItem* row) const;
	int32_t _BuildVisibleRows(
	    int32_t level, bool shown, int32_t from, int32_t to, bool& descendantShown);
	void _SortRowsByItem();
	void _SortOwnHeightRows();
	void _RenumberRowIndexes(int32_t from);
	void _RemoveDescendants(int32_t rowIndex);
	void _RemoveRow(int32_t rowIndex);
	void _ForgetRows(int32_t from, int32_t count);
	void _EndSuspension(bool wasSuspended);
	bool _IsFiltering() const;
	int32_t _IndexInRowsByItem(const VD_TableItem* row);

	// Sorting.
	void _SortVisibleRows();

	// Selection.
	bool _Accepts(VD_TableItem* row, VD_Point point, int32_t button) const;
	void _WillChangeSelection();
	void _DidChangeSelection(bool byUser);
	void _AddToSelection(VD_TableItem* row);
	void _RemoveFromSelection(VD_TableItem* row);
	int32_t _SelectionIndexOf(const VD_TableItem* row) const;
	void _SortSelection();
	void _ClearSelection();
	void _RemoveOneFromSelection(VD_TableItem* row);
	void _CleanUpSelection();
	int32_t _AnchorVisibleIndex() const;

	// Columns and the header bar.
	static void _HeaderBarChanged(
	    VD_Object* object, const char* key, void* context, VD_Message* change);
	void _StopObservingHeaderBar();
	void _DeleteSortKeyMatching(const VD_String& text);
	void _LayOutInWindow();
	bool _IsInWindow() const;

	// Settings and layout.
	VD_ColumnHeaderBar* fHeaderBar = nullptr;
	VD_TableColumn* fSortColumn = nullptr;
	bool fHierarchical;
	int32_t fCellMargin = 3;
	int32_t fRowSpacing = 0;
	int32_t fRowHeight;
	int32_t fRowPitch;
	int32_t fLevelIndent = 0;
	int32_t fDisclosureGap = 5;
	VD_Point fContentSize;
	VD_Rect fRowsArea;
	bool fUpdatesSuspended = false;
	bool fShowsHeaderBar = true;
	bool fColumnsReorderable = false;
	bool fScrollableColumns;
	int32_t fColumnResizeMode = kResizeNone;
	VD_String fFlexibleColumn;
	bool fHeaderHighlightsSortColumn = false;
	bool fMultipleSelection = true;
	bool fAllowsEmptySelection = true;
	bool fAllowsSelection = true;
	VD_TableItem* fAnchor = nullptr;
	VD_View* fEditCandidate = nullptr;
	int32_t fHeaderContextMessage = 0;
	int32_t fHeaderHeight;
	bool fRowsRebuilt = false;

	// Columns and sort keys (both owned).
	std::vector<std::unique_ptr<VD_TableColumn>> fColumns;
	VD_ArrayList fSortKeys;
	bool fSortingEnabled = true;

	// Filtering.
	VD_String fFilterText;
	bool fFiltersWithoutText = false;
	bool fFilterSearchesCollapsed = false;
	bool fShowsAncestorsOfMatches = true;
	bool fLoadsAllChildren = false;

	// Rows: all rows in tree order (owned), the same rows by item address (sorted lazily),
	// the visible rows, the visible rows with their own heights and the selection (both kept
	// ordered by visible index).
	OwnedRows fAllRows;
	RowList fRowsByItem;
	bool fRowsByItemSorted = true;
	RowList fVisibleRows;
	RowList fOwnHeightRows;
	RowList fSelection;

	// Layout, drawing and input (Draw, _layout, _input).
	int32_t fExtraScrollRange = 0;
	VD_Rect fScrollCorner;
	bool fClickBelowClears = true;
	bool fDrawsFrame = true;
	bool fDimsSecondarySelection = false;
	bool fEditsSelectedRowsOnly = true;
	VD_String fOutlineColumn;
	int32_t fDeferredClickRow = -1;
	VD_Point fPressPoint;
	bool fButtonHeld = false;
	int32_t fExtensionDirection = 0;
	bool fDisclosurePressed = false;
	int32_t fPressRow = -1;
	int32_t fReleaseRow = -1;
	bool fTrianglesWhileFiltering = true;
	bool fTypeAhead = false;
	int32_t fTypeAheadMatch = -1;
	bool fHorizontalGrid = false;
	bool fVerticalGrid = false;
	bool fStripedRows = false;
	const rgb_color* fBackgroundColor = &VD_ThemeColors::WindowBackground;
	const rgb_color* fStripeColor = &VD_ThemeColors::WidgetFill;
	const rgb_color* fSelectionColor = &VD_ThemeColors::Selection;
	const rgb_color* fGridColor = &VD_ThemeColors::WidgetMark;
	const rgb_color* fHeaderTopColor = &VD_ThemeColors::ButtonGradient1;
	const rgb_color* fHeaderBottomColor = &VD_ThemeColors::ButtonGradient2;
	const rgb_color* fCanvasColor = &VD_ThemeColors::WindowBackground;
	rgb_color fSecondarySelection = {0, 0, 0, 255};
	VD_ScrollBar* fHorizontalBar = nullptr;
	VD_ScrollBar* fVerticalBar = nullptr;
	bool fShowsVerticalWhenNeeded = false;
	bool fShowsHorizontalWhenNeeded = false;
	bool fHidesBarsWhenFit = true;
	bool fAutoScrolls = true;
	float fAutoScrollPeriod = 0.25f;
	int32_t fAutoScrollTimer = 0;
	int32_t fVerticalLineStep = 0;
	int32_t fEditTimer = 0;
	VD_Stopwatch fTypeAheadClock;
	VD_String fTypeAheadText;
	VD_String fToolTipText;
	VD_String fEmptyMessage;
	VD_TextControl* fEmptyMessageView = nullptr;
	VD_TableItem* fDropParent = nullptr;
	VD_TableItem* fDropRow = nullptr;
	int32_t fDropMode = 0;
	VD_Rect fPressedRowFrame;
	bool fDragInside = false;
	VD_BaseImage fDragImage;
	VD_Rect fDragImageRect;

	std::vector<std::unique_ptr<RowView>> fRowViews;
	VD_TableDataSource* fDataSource = nullptr;
	VD_TableUIDelegate* fDelegate = nullptr;
	VD_View* fCellsView = nullptr;
};
