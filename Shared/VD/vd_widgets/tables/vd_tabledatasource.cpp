#include "vd_widgets/tables/vd_tabledatasource.h"

VD_TableDataSource::~VD_TableDataSource() = default;

bool VD_TableDataSource::IsExpandable(VD_Table*, void*)
{
	return false;
}

void VD_TableDataSource::SetValueForCell(VD_Table*, VD_TableColumn*, void*, VD_Message*)
{
}

bool VD_TableDataSource::CanDeleteItem(VD_Table*, void*)
{
	return false;
}

void VD_TableDataSource::DeleteItem(VD_Table*, void*)
{
}

bool VD_TableDataSource::ShouldBeginDrag(VD_Table*, int32_t, VD_Point, int32_t, void*)
{
	return false;
}

bool VD_TableDataSource::MakeDragData(VD_Table*, VD_Point, int32_t, const VD_ArrayList&, DragInfo**)
{
	return false;
}

void VD_TableDataSource::DragMoved(VD_Table*, VD_Point, DragInfo*)
{
}

void VD_TableDataSource::DragEnded(VD_Table*, VD_Point, DragInfo*, int32_t)
{
}

int32_t VD_TableDataSource::ValidateDrop(
    VD_Table*, VD_Point, int32_t, void**, void**, bool*, DragInfo*)
{
	return 0;
}

bool VD_TableDataSource::AcceptsDragEnter(
    VD_Table*, VD_Point, int32_t, void**, void**, bool*, DragInfo*)
{
	return false;
}

bool VD_TableDataSource::AcceptDrop(VD_Table*, VD_Point, int32_t, void*, void*, bool, DragInfo*)
{
	return false;
}

bool VD_TableDataSource::KeepsDropAtParentLevel(void*, void*)
{
	return false;
}

bool VD_TableDataSource::ItemsAreObjects() const
{
	return false;
}
