#include "vd_widgets/tables/vd_tableuidelegate.h"

VD_TableUIDelegate::~VD_TableUIDelegate() = default;

bool VD_TableUIDelegate::IsFilteredOut(VD_Table*, void*, const VD_String&)
{
	return false;
}

int32_t VD_TableUIDelegate::CompareItems(VD_Table*, void*, void*, const VD_ArrayList&)
{
	return 0;
}

int32_t VD_TableUIDelegate::RowHeightForItem(VD_Table*, void*)
{
	return -1;
}

VD_View* VD_TableUIDelegate::CellViewForItem(VD_Table*, VD_TableColumn*, void*)
{
	return nullptr;
}

void VD_TableUIDelegate::RowColor(VD_Table*, void*, uint32_t&)
{
}

bool VD_TableUIDelegate::IsFullWidthRow(VD_Table*, void*)
{
	return false;
}

bool VD_TableUIDelegate::ShowsDisclosure(VD_Table*, void*, bool*)
{
	return true;
}

void VD_TableUIDelegate::WillLoadChildren(VD_Table*, void*)
{
}

void VD_TableUIDelegate::ItemWillChangeExpansion(VD_Table*, void*, bool)
{
}

void VD_TableUIDelegate::ItemDidChangeExpansion(VD_Table*, void*, bool)
{
}

void VD_TableUIDelegate::RowClicked(VD_Table*, VD_Point, int32_t, int32_t)
{
}

bool VD_TableUIDelegate::ShouldSelectItem(VD_Table*, VD_Point, int32_t, void*)
{
	return true;
}

bool VD_TableUIDelegate::ShouldEditCell(VD_Table*, VD_Point, void*)
{
	return true;
}

bool VD_TableUIDelegate::HighlightsSelection(VD_Table*, void*)
{
	return true;
}

void VD_TableUIDelegate::SelectionWillChange(VD_Table*)
{
}

void VD_TableUIDelegate::SelectionDidChange(VD_Table*, bool)
{
}

void VD_TableUIDelegate::ColumnResized(VD_Table*, VD_TableColumn*)
{
}

void VD_TableUIDelegate::AutosizeColumn(VD_Table*, VD_TableColumn*)
{
}

void VD_TableUIDelegate::ColumnsReordered(VD_Table*)
{
}

bool VD_TableUIDelegate::IsCellEnabled(VD_Table*, VD_TableColumn*, void*)
{
	return true;
}

VD_String VD_TableUIDelegate::TextForTypeAhead(VD_Table*, VD_TableColumn*, void*)
{
	return VD_String();
}

VD_Menu* VD_TableUIDelegate::MenuForCell(VD_Table*, void*, VD_TableColumn*)
{
	return nullptr;
}

VD_Menu* VD_TableUIDelegate::MenuForTable(VD_Table*)
{
	return nullptr;
}

bool VD_TableUIDelegate::TracksMouse(VD_Table*)
{
	return false;
}

void VD_TableUIDelegate::ToolTipForCell(VD_Table*, void*, VD_TableColumn*, VD_String&)
{
}
