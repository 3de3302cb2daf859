#pragma once

#include <cstdint>

#include "vd_base/foundation/vd_point.h"

class DragInfo;
class VD_ArrayList;
class VD_Object;
class VD_Table;
class VD_TableColumn;
class VD_Message;

// What a table shows: a tree of opaque items and the values of their cells. The table never
// owns an item and compares items by address only.
class VD_TableDataSource {
public:
	virtual ~VD_TableDataSource();

	// A null parent asks for the top level.
	virtual int32_t NumberOfChildren(VD_Table* table, void* parent) = 0;
	virtual void* ChildAt(VD_Table* table, int32_t index, void* parent) = 0;
	// The source keeps ownership of the value.
	virtual VD_Object* ValueForCell(VD_Table* table, VD_TableColumn* column, void* item) = 0;
	virtual bool IsExpandable(VD_Table* table, void* item);
	// The table deletes the message afterwards.
	virtual void SetValueForCell(
	    VD_Table* table, VD_TableColumn* column, void* item, VD_Message* value);
	virtual bool CanDeleteItem(VD_Table* table, void* item);
	virtual void DeleteItem(VD_Table* table, void* item);
	virtual bool ShouldBeginDrag(
	    VD_Table* table, int32_t modifiers, VD_Point point, int32_t button, void* anchorItem);
	// The list holds the dragged items (as VD_Object pointers). A new drag item made here goes to
	// the window, which deletes it when the drag ends.
	virtual bool MakeDragData(VD_Table* table, VD_Point point, int32_t modifiers,
	    const VD_ArrayList& items, DragInfo** dragData);
	virtual void DragMoved(VD_Table* table, VD_Point point, DragInfo* dragData);
	virtual void DragEnded(VD_Table* table, VD_Point point, DragInfo* dragData, int32_t result);
	virtual int32_t ValidateDrop(VD_Table* table, VD_Point point, int32_t keyState, void** parent,
	    void** item, bool* before, DragInfo* dragData);
	virtual bool AcceptsDragEnter(VD_Table* table, VD_Point point, int32_t keyState, void** parent,
	    void** item, bool* before, DragInfo* dragData);
	virtual bool AcceptDrop(VD_Table* table, VD_Point point, int32_t keyState, void* parent,
	    void* item, bool before, DragInfo* dragData);
	virtual bool KeepsDropAtParentLevel(void* parent, void* item);
	// True when every item is a VD_Object, so that debugging descriptions may describe the
	// items themselves; otherwise only their addresses are printed.
	virtual bool ItemsAreObjects() const;
};
