#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/foundation/vd_object.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_widgets/tables/vd_tabledatasource.h"
#include "vd_widgets/tables/vd_tableuidelegate.h"
#include "vd_widgets/widgets/vd_basewidget.h"

class DragInfo;
class VD_ArrayList;
class VD_Message;
struct VD_PixelBuffer;
class VD_Table;

// One item of a VD_ImageTextList: a label, an optional borrowed image and a row colour.
class ImageTextInfo : public VD_Object {
public:
	ImageTextInfo();
	~ImageTextInfo() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;

	// The value of the row's picture cell (label and image), kept by the item.
	virtual VD_Message* ToMessage();

	VD_String label;
	VD_PixelBuffer* image = nullptr;
	// 0xAARRGGBB; 0 keeps the table's colour.
	uint32_t rowColor = 0;
	std::unique_ptr<VD_Message> cellMessage;
};

// A one-column list of items with an optional image left of each label, shown by a private
// table it fills and answers for. Single or multiple selection, filtering, optional sorting by
// label, type-ahead, and reordering by dragging rows inside the list. Indices are positions
// among the visible rows.
class VD_ImageTextList : public VD_BaseWidget,
                         public VD_TableDataSource,
                         public VD_TableUIDelegate {
public:
	static constexpr const char* kDragTypeName = "VD_ImageTextListDragDataType";
	static constexpr int32_t kReorderMessage = 5212;

	// An image size of 0 x 0 shows no images.
	VD_ImageTextList(VD_Point imageSize, int32_t message, int32_t followFlags, bool haloLabels);
	~VD_ImageTextList() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	void AttachedToWindow() override;
	void DetachedFromWindow() override;
	void Layout() override;
	bool AcceptsFocus() override;
	void DrawContent(VD_Graphics* graphics) override;
	// The table takes no focus of its own: the keys the list gets are its keys.
	void KeyDown(int32_t key, int32_t modifiers, int32_t extra) override;

	// The list holds the keyboard focus for its table.
	virtual void SetFocus(bool give);
	// Deletes every item and reloads the table, so that no row keeps a deleted item.
	virtual void RemoveAllItems();
	virtual ImageTextInfo* NewItem();
	virtual ImageTextInfo* AddItem(const char* label);
	virtual ImageTextInfo* AddItemAlphabetically(const char* label);
	virtual ImageTextInfo* InsertItem(const char* label, int32_t index);
	// Called before every selection change.
	virtual void SelectionAboutToChange();

	ImageTextInfo* AddItem(const char* label, VD_PixelBuffer* image);
	// Equal labels keep their order; the item answered is the one at the new label's place.
	ImageTextInfo* AddItemAlphabetically(const char* label, VD_PixelBuffer* image);
	// An index outside the items appends.
	ImageTextInfo* InsertItem(const char* label, VD_PixelBuffer* image, int32_t index);

	// Data source.
	int32_t NumberOfChildren(VD_Table* table, void* parent) override;
	void* ChildAt(VD_Table* table, int32_t index, void* parent) override;
	VD_Object* ValueForCell(VD_Table* table, VD_TableColumn* column, void* item) override;
	bool ShouldBeginDrag(VD_Table* table, int32_t modifiers, VD_Point point, int32_t button,
	    void* anchorItem) override;
	// The description handed out belongs to the caller (the window that runs the drag).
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

	// Delegate.
	bool IsFilteredOut(VD_Table* table, void* item, const VD_String& filter) override;
	int32_t CompareItems(VD_Table* table, void* a, void* b, const VD_ArrayList& keys) override;
	void RowColor(VD_Table* table, void* item, uint32_t& color) override;
	void SelectionWillChange(VD_Table* table) override;
	void SelectionDidChange(VD_Table* table, bool doubleClick) override;
	bool IsCellEnabled(VD_Table* table, VD_TableColumn* column, void* item) override;
	VD_String TextForTypeAhead(VD_Table* table, VD_TableColumn* column, void* item) override;

	int32_t CountItems() const;
	// "" out of range.
	const char* GetItem(int32_t index) const;
	// Visible or not.
	bool ContainsItem(const char* label) const;
	void RemoveItem(int32_t index);
	void SetItemLabel(int32_t index, const char* label);
	// The anchor row, -1 when none.
	int32_t SelItem() const;
	const char* SelItemLabel() const;
	void SetSelItem(int32_t index, bool redraw = true, bool extend = false);
	bool SetSelItem(const char* label, bool redraw = true, bool extend = false);
	bool IsItemSelected(int32_t index) const;
	int32_t NumSelectedItems() const;
	const char* GetSelItem(int32_t n) const;
	// The selected items in display order.
	void GetSelItems(VD_ArrayList* list) const;
	bool AllowsMultipleSelection() const;
	void SetAllowsMultipleSelection(bool allow);
	bool DrawsPrimarySelection() const { return fDrawsPrimarySelection; }
	void SetDrawsPrimarySelection(bool on);
	void ScrollItemIntoView(int32_t index, bool alignTop);
	void Enable(bool enable);
	void SetFilterText(const char* text);
	void SetEmptyMessage(const char* text);
	void SetSorted(bool sorted);
	void EnableReorderByDrag();

	VD_Table* Table() const { return fTable; }
	int32_t Message() const { return fMessage; }
	int32_t CountAllItems() const { return int32_t(fItems.size()); }
	ImageTextInfo* ItemAt(int32_t index) const;
	const VD_BaseImage& PlaceholderImage() const { return fPlaceholder; }
	bool IsDragEnabled() const { return fDragEnabled; }
	void SetDragEnabled(bool enabled) { fDragEnabled = enabled; }
	int32_t ReorderMessage() const { return fReorderMessage; }
	void SetReorderMessage(int32_t message) { fReorderMessage = message; }
	int32_t FirstDroppableRow() const { return fFirstDroppableRow; }
	void SetFirstDroppableRow(int32_t row) { fFirstDroppableRow = row; }
	int32_t FirstDraggedRow() const { return fFirstDraggedRow; }
	int32_t CountDraggedItems() const { return int32_t(fDraggedItems.size()); }

protected:
	// Takes the item and appends it without loading it into the table, so that a long batch
	// costs one reload (ReloadData) afterwards, not one per item.
	ImageTextInfo* AppendItemUnloaded(ImageTextInfo* item);

private:
	ImageTextInfo* _ItemAtRow(int32_t visibleIndex) const;
	// The drop rule: whether the target and position are allowed for the drag in progress.
	bool _AllowsDrop(void* item, bool before, DragInfo* dragData) const;

	int32_t fMessage;
	VD_Table* fTable = nullptr;
	std::vector<std::unique_ptr<ImageTextInfo>> fItems;
	VD_BaseImage fPlaceholder;
	bool fDragEnabled = false;
	// The description of the drag in progress; the window running the drag owns it.
	DragInfo* fDragData = nullptr;
	std::vector<ImageTextInfo*> fDraggedItems;
	int32_t fFirstDraggedRow = -1;
	int32_t fReorderMessage = 0;
	int32_t fFirstDroppableRow = 0;
	bool fDrawsPrimarySelection = false;
	// The window the table was registered with as a drop target.
	VD_Wnd* fDropWindow = nullptr;
};
