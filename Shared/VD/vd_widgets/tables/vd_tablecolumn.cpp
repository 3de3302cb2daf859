#include "vd_widgets/tables/vd_tablecolumn.h"

#include <cstring>
#include <utility>

#include "vd_base/foundation/vd_keyvalueobserver.h"
#include "vd_guibase/views/vd_view.h"
#include "vd_widgets/tables/vd_tableview.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

VD_TableColumn::VD_TableColumn() = default;

VD_TableColumn::~VD_TableColumn()
{
	RemoveAllRowCells();
	itemViewTemplate.reset();
	if (ownsViews && headerView != nullptr && headerView->Parent() == nullptr)
		delete headerView;
	headerView = nullptr;
}

const char* VD_TableColumn::ClassName() const
{
	return "VD_TableColumn";
}

bool VD_TableColumn::IsKindOf(const char* name) const
{
	return name != nullptr
	    && (std::strcmp(name, "VD_TableColumn") == 0 || VD_Object::IsKindOf(name));
}

const char* VD_TableColumn::Describe() const
{
	VD_String& text = _DescriptionCache();
	text = VD_String("%s (%p) {", ClassName(), (const void*)this);
	text.Append("\r\nColumn ID: \"");
	text.Append(identifier);
	text.Append("\", Header View: ");
	text.Append(VD_String(
	    "%p, Item view template: %p, Width: %d, Min width: %d, Max width: %d, Row views: {%s",
	    (const void*)headerView, (const void*)itemViewTemplate.get(), width, minWidth, maxWidth,
	    "\r\n"));
	for (size_t i = 0; i < rowCells.size(); i++) {
		const VD_TableRowCell* cell = rowCells[i].get();
		if (i > 0)
			text.Append(", ");
		text.Append("\r\n");
		VD_View* container = cell->container;
		VD_View* cellView = (container != nullptr && container->CountChildren() > 0)
		    ? container->ChildAt(0)
		    : nullptr;
		text.Append(VD_String("[ RowView: %p { cellView: %p (widget view: %p), custom: %s } ]",
		    (const void*)cell, (const void*)container, (const void*)cellView,
		    cell->custom ? "True" : "False"));
	}
	text.Append("\r\n}");
	return text.Buffer();
}

void VD_TableColumn::SetHeaderView(VD_View* view)
{
	if (view == headerView)
		return;
	// A view still inside a header container leaves it before it goes.
	if (headerView != nullptr && headerView->Parent() != nullptr)
		headerView->Parent()->RemoveChild(headerView);
	delete headerView;
	headerView = view;
}

void VD_TableColumn::SetItemViewTemplate(VD_View* view)
{
	if (view == itemViewTemplate.get())
		return;
	itemViewTemplate.reset(view);
}

void VD_TableColumn::SetSortKey(VD_TableSortKey key)
{
	sortKey = key;
}

// #pragma mark - Row cells

void VD_TableColumn::_StopObserving(VD_View* cellView) const
{
	if (cellView != nullptr)
		cellView->RemoveValueObserver(&VD_Table::CellValueChanged, kWidgetValueKey, table);
}

VD_TableRowCell* VD_TableColumn::AddRowCell(VD_View* cellView, bool custom)
{
	auto cell = std::make_unique<VD_TableRowCell>();
	auto container = std::make_unique<VD_View>(VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP);
	if (cellView != nullptr)
		container->AddChild(cellView);
	cell->container = container.get();
	if (table != nullptr && table->CellsView() != nullptr)
		table->CellsView()->AddChild(container.release());
	else
		(void)container.release(); // no table yet: the record alone holds it
	cell->custom = custom;
	if (cellView != nullptr)
		cellView->AddValueObserver(
		    &VD_Table::CellValueChanged, kValueObserveNew, kWidgetValueKey, table);
	rowCells.push_back(std::move(cell));
	return rowCells.back().get();
}

void VD_TableColumn::SetRowCell(int32_t index, VD_View* cellView, bool custom)
{
	VD_TableRowCell* cell = RowCellAt(index);
	if (cell == nullptr)
		return;
	VD_View* container = cell->container;
	if (container != nullptr && container->CountChildren() > 0) {
		VD_View* old = container->ChildAt(0);
		_StopObserving(old);
		container->RemoveChild(old);
		delete old;
	}
	if (cellView != nullptr && container != nullptr) {
		container->AddChild(cellView);
		cellView->AddValueObserver(
		    &VD_Table::CellValueChanged, kValueObserveNew, kWidgetValueKey, table);
	}
	cell->custom = custom;
}

void VD_TableColumn::RemoveRowCell(int32_t index)
{
	VD_TableRowCell* cell = RowCellAt(index);
	if (cell == nullptr)
		return;
	VD_View* container = cell->container;
	if (ownsViews && container != nullptr) {
		_StopObserving(CellViewAt(index));
		if (VD_View* parent = container->Parent())
			parent->RemoveChild(container);
		delete container;
	}
	rowCells.erase(rowCells.begin() + index);
}

void VD_TableColumn::RemoveAllRowCells()
{
	while (!rowCells.empty())
		RemoveRowCell(0);
}

// #pragma mark - Accessors

VD_TableRowCell* VD_TableColumn::RowCellAt(int32_t index) const
{
	if (index < 0 || size_t(index) >= rowCells.size())
		return nullptr;
	return rowCells[size_t(index)].get();
}

VD_View* VD_TableColumn::CellContainerAt(int32_t index) const
{
	VD_TableRowCell* cell = RowCellAt(index);
	return cell != nullptr ? cell->container : nullptr;
}

VD_View* VD_TableColumn::CellViewAt(int32_t index) const
{
	VD_View* container = CellContainerAt(index);
	if (container == nullptr || container->CountChildren() == 0)
		return nullptr;
	return container->ChildAt(0);
}

bool VD_TableColumn::IsCustomCell(int32_t index) const
{
	VD_TableRowCell* cell = RowCellAt(index);
	return cell != nullptr && cell->custom;
}

int32_t VD_TableColumn::IndexOfCellContainer(const VD_View* container) const
{
	if (container == nullptr)
		return -1;
	for (size_t i = 0; i < rowCells.size(); i++) {
		if (rowCells[i]->container == container)
			return int32_t(i);
	}
	return -1;
}

VD_View* VD_TableColumn::CellViewForRow(int32_t visibleIndex) const
{
	if (table == nullptr)
		return nullptr;
	const int32_t first = table->FirstLaidOutRow();
	if (first < 0)
		return nullptr;
	const int32_t index = visibleIndex - first;
	if (index < 0 || index >= table->CountRowViews())
		return nullptr;
	return CellViewAt(index);
}
