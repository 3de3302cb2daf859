#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "vd_base/foundation/vd_path.h"
#include "vd_widgets/tables/vd_tabledatasource.h"
#include "vd_widgets/tables/vd_tableuidelegate.h"
#include "vd_widgets/widgets/vd_basewidget.h"

class DragInfo;
class ExportFormat;
class ExportPresetMenu;
class ExportQueueItem;
class VD_BaseImage;
class VD_Menu;
class VD_StringList;
class VD_Table;
class VD_TableColumn;

// The exporter window's queue: one row per queued document in an inner table, with the columns
// Project, Format, Destination, Export File Name, Layer Comp and Status, which a header menu hides
// and shows. Rows are reordered by dragging them, document files dropped from outside are handed
// to the window, and the context menus offer the window's commands. The widget owns the items and
// never exports anything: everything it asks for reaches the window as a message number.
class ExportQueueTable : public VD_BaseWidget,
                         public VD_TableDataSource,
                         public VD_TableUIDelegate {
public:
	// Messages of the widget, its table and its menus.
	static constexpr int32_t kMessage = 5576;
	static constexpr int32_t kSelectionChanged = 5577;
	static constexpr int32_t kDoubleClick = 5578;
	// The table's header bar: a press there carries "mouse" for ShowColumnsMenu.
	static constexpr int32_t kColumnsMessage = 5590;
	// The columns menu, Project to Status in the default order.
	static constexpr int32_t kFirstColumnToggle = 5591;
	static constexpr int32_t kAdd = 5550;
	static constexpr int32_t kSaveProfile = 5531;
	static constexpr int32_t kShowInExplorer = 5559;
	static constexpr int32_t kRemove = 5551;
	static constexpr int32_t kDuplicate = 5552;
	static constexpr int32_t kFirstPresetCode = 5750;
	static constexpr int32_t kSameFolderAsProject = 5557;
	static constexpr int32_t kChooseFolder = 5558;
	static constexpr int32_t kFirstRecentFolder = 5975;
	// As many recent folders as the exporter's settings keep.
	static constexpr int32_t kMaxRecentFolders = 20;
	// The private clipboard format of a drag of rows; it never leaves the process.
	static constexpr const char* kDragTypeName = "ExportQueueTableDragDataType";
	// Effect bits a drop between rows answers.
	static constexpr int32_t kMoveEffect = 4;

	// Project, Format, Destination, ExportFileName, LayerComp and Status, in the default order.
	static constexpr int32_t kColumnCount = 6;

	// The indicator is the address of the window's export-in-progress value (non-zero while an
	// export runs); it may be null and must outlive the widget.
	explicit ExportQueueTable(const int32_t* exportingIndicator);
	ExportQueueTable(const ExportQueueTable&) = delete;
	ExportQueueTable& operator=(const ExportQueueTable&) = delete;
	~ExportQueueTable() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	void AttachedToWindow() override;
	void DetachedFromWindow() override;
	void Layout() override;
	void Resized(VD_Point oldSize, VD_Point newSize) override;
	bool AcceptsFocus() override { return true; }
	// The table, then the drop frame over it while files from outside hover.
	void Draw() override;
	// Drags over the window: the table's own rows go to the table, files are taken here.
	int32_t DragOver(VD_DragDescription* description, VD_Point point, int32_t modifiers) override;
	bool DragExited(VD_DragDescription* description, VD_Point point, int32_t modifiers) override;
	bool Drop(VD_DragDescription* description, VD_Point point, int32_t modifiers) override;

	// Forwarded to the inner table.
	void SetFocus(bool on);

	// Building.
	void BuildTable();
	// No column for an identifier other than the six, nor for a hidden column but Project.
	std::unique_ptr<VD_TableColumn> MakeColumn(const char* identifier) const;
	// The identifiers in the order the preference "ExportQueue_ColumnOrder" gives.
	static std::vector<const char*> ColumnOrder(const char* preference);

	// The queue.
	// A new, empty item that the caller owns.
	static std::unique_ptr<ExportQueueItem> NewItem();
	// Appends a copy of the source (path, a new icon, settings, composition text and lists; no
	// status) and rebuilds the rows; answers the new item.
	ExportQueueItem* AppendCopy(const ExportQueueItem& source);
	// While one is open, appended items wait for their rows: the table is rebuilt and drawn once
	// when the outermost scope closes, instead of once per item (a profile of thousands).
	class AppendScope {
	public:
		explicit AppendScope(ExportQueueTable& table);
		AppendScope(const AppendScope&) = delete;
		AppendScope& operator=(const AppendScope&) = delete;
		~AppendScope();

	private:
		ExportQueueTable& fQueue;
	};
	// Selects the item's row; inside an append scope, once the rows are rebuilt (as SelectRow).
	void SelectItem(ExportQueueItem* item);
	// The same copy inserted at the index (appended when outside the list), then the table
	// reloads its data.
	ExportQueueItem* InsertCopy(const ExportQueueItem& source, int32_t index);
	// Deletes the item shown in the row; nothing for a row outside the rows.
	void RemoveRow(int32_t row);
	void RemoveAllItems();
	void SelectRow(int32_t row);
	int32_t RowOfItem(const ExportQueueItem* item) const;
	ExportQueueItem* ItemAtRow(int32_t row) const;
	int32_t RowCount() const;
	int32_t AnchorRow() const;
	// Empties the list and fills it with the selected items (ExportQueueItem pointers).
	void SelectedItems(VD_ArrayList& list) const;
	bool IsFirstRowSelected() const;
	void SetEmptyMessage(const char* text);
	int32_t CountItems() const { return int32_t(fItems.size()); }
	// The item at a position of the queue order; null outside.
	ExportQueueItem* ItemAt(int32_t index) const;

	// What the window sets.
	void SetLockedRowCount(int32_t count) { fLockedRowCount = count < 0 ? 0 : count; }
	int32_t LockedRowCount() const { return fLockedRowCount; }
	// Not owned; null for none.
	void SetRecentFolders(const VD_StringList* folders) { fRecentFolders = folders; }
	void SetDragEnabled(bool on) { fDragEnabled = on; }
	bool IsExporting() const { return fExporting != nullptr && *fExporting != 0; }

	// The menus' messages.
	// The recent folder of a code of the destination menu; empty for any other code.
	VD_Path DestinationForCode(int32_t code) const;
	static bool IsRecentFolderCode(int32_t code)
	{
		return code >= kFirstRecentFolder && code < kFirstRecentFolder + kMaxRecentFolders;
	}
	// The format of a code of the current preset menu; null without one.
	ExportFormat* FormatForCode(int32_t code) const;
	bool IsPresetCode(int32_t code) const;

	// Columns.
	// Acts on a header press that carries "mouse" ("%d %d", header bar coordinates).
	void ShowColumnsMenu(VD_Message* message);
	// 5591 to 5596: hides a shown column or shows a hidden one, and writes its preference.
	void ToggleColumn(int32_t code);

	// Icons.
	static const char* DocumentIcon(const char* documentPath);
	// A new 16 by 16, 32-bit image holding the named interface image scaled to fit.
	static std::unique_ptr<VD_BaseImage> LoadIcon(const char* imageName);

	// For the window and tests.
	VD_Table* Table() const { return fTable; }
	VD_Menu* ColumnsMenu() const { return fColumnsMenu.get(); }
	VD_Menu* ItemMenu() const { return fItemMenu.get(); }
	VD_Menu* EmptySelectionMenu() const { return fEmptySelectionMenu.get(); }
	ExportPresetMenu* PresetMenu() const { return fPresetMenu; }
	VD_Menu* DestinationMenu() const { return fDestinationMenu; }
	int32_t ContextRow() const { return fContextRow; }
	bool DropHighlight() const { return fDropHighlight; }
	int32_t DragBlockStart() const { return fDragBlockStart; }
	const std::vector<ExportQueueItem*>& DraggedItems() const { return fDraggedItems; }

	// The table's data source.
	int32_t NumberOfChildren(VD_Table* table, void* parent) override;
	void* ChildAt(VD_Table* table, int32_t index, void* parent) override;
	VD_Object* ValueForCell(VD_Table* table, VD_TableColumn* column, void* item) override;
	bool ShouldBeginDrag(VD_Table* table, int32_t modifiers, VD_Point point, int32_t button,
	    void* anchorItem) override;
	bool MakeDragData(VD_Table* table, VD_Point point, int32_t modifiers, const VD_ArrayList& items,
	    DragInfo** dragData) override;
	void DragEnded(VD_Table* table, VD_Point point, DragInfo* dragData, int32_t result) override;
	int32_t ValidateDrop(VD_Table* table, VD_Point point, int32_t keyState, void** parent,
	    void** item, bool* before, DragInfo* dragData) override;
	bool AcceptsDragEnter(VD_Table* table, VD_Point point, int32_t keyState, void** parent,
	    void** item, bool* before, DragInfo* dragData) override;
	bool AcceptDrop(VD_Table* table, VD_Point point, int32_t keyState, void* parent, void* item,
	    bool before, DragInfo* dragData) override;
	bool KeepsDropAtParentLevel(void* parent, void* item) override;
	bool ItemsAreObjects() const override { return true; }

	// The table's delegate.
	void SelectionDidChange(VD_Table* table, bool doubleClick) override;
	bool IsCellEnabled(VD_Table* table, VD_TableColumn* column, void* item) override;
	VD_String TextForTypeAhead(VD_Table* table, VD_TableColumn* column, void* item) override;
	VD_Menu* MenuForCell(VD_Table* table, void* item, VD_TableColumn* column) override;
	VD_Menu* MenuForTable(VD_Table* table) override;

private:
	std::unique_ptr<ExportQueueItem> _CopyOf(const ExportQueueItem& source) const;
	int32_t _IndexOfItem(const ExportQueueItem* item) const;
	// Rebuilds the rows and draws the table once, selecting the item (else the row, if not -1)
	// on the way.
	void _ReloadRows(ExportQueueItem* select, int32_t row);
	void _ForgetDrag();
	// Whether a drop of the dragged rows there is refused.
	bool _RefusesDrop(VD_Table* table, void* target, bool before, const DragInfo* dragData) const;
	// Files from outside: whether the drag would be taken at the point (window coordinates).
	bool _TakesFiles(const VD_DragDescription* description, VD_Point point) const;
	void _SetDropHighlight(bool on);
	void _RedrawAll();
	void _BuildDestinationMenu();

	std::vector<std::unique_ptr<ExportQueueItem>> fItems;
	VD_Table* fTable = nullptr;
	const int32_t* fExporting;
	const VD_StringList* fRecentFolders = nullptr;
	int32_t fLockedRowCount = 0;
	bool fDragEnabled = true;
	int32_t fContextRow = -1;
	int32_t fAppendDepth = 0;
	bool fAppendedInScope = false;
	// The last selection asked for while appended items had no rows.
	struct {
		ExportQueueItem* item = nullptr;
		int32_t row = -1;
	} fSelectAfterAppending;

	// The drag of rows under way: its data (the window's), the items it carries and the first
	// row of their block (-1 when they form none).
	DragInfo* fDragData = nullptr;
	std::vector<ExportQueueItem*> fDraggedItems;
	int32_t fDragBlockStart = -1;
	bool fDropHighlight = false;
	// The window the drop registration went to.
	VD_Wnd* fDropWindow = nullptr;

	std::unique_ptr<VD_Menu> fColumnsMenu;
	std::unique_ptr<VD_Menu> fItemMenu;
	std::unique_ptr<VD_Menu> fEmptySelectionMenu;
	// Submenus of the item menu, owned by it and replaced each time it opens.
	ExportPresetMenu* fPresetMenu = nullptr;
	VD_Menu* fDestinationMenu = nullptr;
};
