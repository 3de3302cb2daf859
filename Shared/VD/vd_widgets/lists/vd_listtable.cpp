#include "vd_widgets/lists/vd_listtable_p.h"

#include <algorithm>
#include <cstring>

#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_widgets/tables/vd_tablecolumn.h"
#include "vd_widgets/tables/vd_tableview.h"
#include "vd_widgets/widgets/vd_basewidget.h"

namespace vd_listtable {

VD_Table* MakeTable(VD_BaseWidget* owner, VD_TableColumn* column, VD_TableDataSource* source,
    VD_TableUIDelegate* delegate, int32_t imageHeight)
{
	const VD_Rect frame = owner->Frame();
	auto* table = new VD_Table(
	    VD_Point(frame.right - frame.left, frame.bottom - frame.top), false, false, 15);
	table->AddColumn(column);
	table->ShowHeaderBar(false);
	table->SetAllowsEmptySelection(false);
	table->SetAllowsMultipleSelection(false);
	table->SetColumnResizeMode(VD_Table::kResizeEvenly);
	table->SetAutoHideScrollBars(true);
	table->SetShowsVerticalScrollBar(true);
	table->SetSorted(false);
	// The lists offer type-ahead on their labels; the table's own default is off.
	table->SetTypeAhead(true);
	table->SetDataSource(source);
	table->SetUIDelegate(delegate);
	table->ReloadData();
	table->SetColors(&VD_ThemeColors::WindowBackground, nullptr, nullptr, nullptr,
	    &VD_ThemeColors::WindowBackground);
	const int32_t height = table->RowHeight() - 2;
	table->SetRowHeight(imageHeight != 0 ? std::max(imageHeight + 4, height) : height);
	owner->AddChild(table);
	table->MoveTo(0, 0);
	table->FrameChanged();
	return table;
}

void ShowAppendedItems(VD_Table* table)
{
	if (table->DataSource() == nullptr)
		return;
	const bool wasSuspended = table->UpdatesSuspended();
	if (!wasSuspended)
		table->SetUpdatesSuspended(true, false);
	table->LoadNewChildren(nullptr, -1);
	table->RebuildVisibleRows();
	table->SortRows();
	table->UpdateLayout();
	if (!wasSuspended)
		table->SetUpdatesSuspended(false, true);
}

void SendSelectionMessage(VD_BaseWidget* owner, int32_t message, bool doubleClick)
{
	owner->SetChanged(true);
	if (!doubleClick) {
		owner->SendMessage(message);
		return;
	}
	if (message == 0)
		return;
	VD_Message sent(message);
	sent.Set("doubleclick", "TRUE");
	owner->SendMessage(&sent);
}

int32_t CompareBytes(const char* a, const char* b)
{
	const int result = std::strcmp(a != nullptr ? a : "", b != nullptr ? b : "");
	return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

} // namespace vd_listtable
