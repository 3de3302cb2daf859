#include "vd_widgets/tables/vd_columnheaderbar.h"

#include <algorithm>
#include <cstring>

#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/shell/vd_cursor.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_widgets/scrolling/vd_scrollbar.h"
#include "vd_widgets/tables/vd_tablecolumn.h"
#include "vd_widgets/tables/vd_tableview.h"

namespace {

// Where header containers wait out of sight between draws.
constexpr int32_t kParkedHeader = -1000;
constexpr int32_t kParkedAfterDraw = -10000;

VD_Cursor* _ResizeCursor(bool canGrow, bool canShrink)
{
	static VD_Cursor sBoth("curs_hresize", 7, 7);
	static VD_Cursor sRight("curs_hresize_right", 7, 7);
	static VD_Cursor sLeft("curs_hresize_left", 7, 7);
	if (canGrow && canShrink)
		return &sBoth;
	if (canGrow)
		return &sRight;
	if (canShrink)
		return &sLeft;
	return nullptr;
}

} // namespace

VD_ColumnHeaderBar::VD_ColumnHeaderBar(bool showAllTabs)
    : VD_TabBar(0, FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT, 0, 0, false)
    , fCellTop(VD_ThemeColors::ButtonGradient1)
    , fCellBottom(VD_ThemeColors::ButtonGradient2)
    , fCellFrame(VD_ThemeColors::WidgetOutline)
{
	fOverflowMenuEnabled = false;
	fFreshGraphicsPerTab = true;
	fRaisedTabs = false;
	fShowAllTabs = showAllTabs;
}

VD_ColumnHeaderBar::~VD_ColumnHeaderBar()
{
	// The header views go with their containers, the bar's children.
	for (VD_TableColumn* column : fColumns)
		column->ownsViews = false;
	fColumns.clear();
	fContainers.clear();
	fActiveTab = -1;
	fPressedColumn = -1;
	fPressedCloseBox = -1;
}

const char* VD_ColumnHeaderBar::ClassName() const
{
	return "VD_ColumnHeaderBar";
}

bool VD_ColumnHeaderBar::IsKindOf(const char* name) const
{
	if (name != nullptr && std::strcmp(name, "VD_ColumnHeaderBar") == 0)
		return true;
	return VD_TabBar::IsKindOf(name);
}

bool VD_ColumnHeaderBar::HasValueForKey(const char* key) const
{
	return key != nullptr;
}

VD_Message* VD_ColumnHeaderBar::ValueForKey(const char* key) const
{
	if (key == nullptr)
		return nullptr;
	auto* message = new VD_Message();
	message->Set(key, "TRUE");
	return message;
}

VD_Message* VD_ColumnHeaderBar::PriorValueForKey(const char* key) const
{
	if (key == nullptr)
		return nullptr;
	auto* message = new VD_Message();
	message->Set(key, "FALSE");
	return message;
}

void VD_ColumnHeaderBar::SetSize(int32_t width, int32_t height)
{
	VD_View::SetSize(width, height);
	fTabHeight = height - 2;
}

VD_Point VD_ColumnHeaderBar::PreferredSize()
{
	return Size();
}

void VD_ColumnHeaderBar::Resized(VD_Point oldSize, VD_Point newSize)
{
	VD_TabBar::Resized(oldSize, newSize);
	SetScrollOffset(fScrollOffset);
}

void VD_ColumnHeaderBar::SetCellColors(rgb_color top, rgb_color bottom, rgb_color frame)
{
	fCellTop = top;
	fCellBottom = bottom;
	fCellFrame = frame;
}

// #pragma mark - Columns

void VD_ColumnHeaderBar::_PlaceColumn(VD_TableColumn* column, int32_t position)
{
	if (TabCount() >= fCapacity)
		GrowTabs();
	Tab tab;
	tab.width = column->width;
	fTabs.insert(fTabs.begin() + position, std::move(tab));
	fColumns.insert(fColumns.begin() + position, column);
	VD_View* container = nullptr;
	if (VD_View* header = column->HeaderView()) {
		container = new VD_View(0);
		container->SetSize(header->Width(), header->Height());
		header->MoveTo(0, 0);
		container->AddChild(header);
		AddChild(container);
		container->MoveTo(kParkedHeader, kParkedHeader);
	}
	fContainers.insert(fContainers.begin() + position, container);
}

void VD_ColumnHeaderBar::AddColumn(VD_TableColumn* column)
{
	if (column != nullptr)
		_PlaceColumn(column, ColumnCount());
}

void VD_ColumnHeaderBar::InsertColumn(VD_TableColumn* column, int32_t position)
{
	if (column != nullptr)
		_PlaceColumn(column, std::clamp(position, 0, ColumnCount()));
}

void VD_ColumnHeaderBar::GrowTabs()
{
	VD_TabBar::GrowTabs();
	fColumns.reserve(size_t(fCapacity));
	fContainers.reserve(size_t(fCapacity));
}

VD_View* VD_ColumnHeaderBar::HeaderContainer(int32_t index) const
{
	if (index < 0 || index >= ColumnCount())
		return nullptr;
	return fContainers[size_t(index)];
}

namespace {

// The header view goes back to its column, which owns it; the container goes.
void _DropContainer(VD_View* bar, VD_View* container)
{
	if (container == nullptr)
		return;
	while (container->CountChildren() > 0)
		container->RemoveChild(container->ChildAt(0));
	bar->RemoveChild(container);
	delete container;
}

} // namespace

void VD_ColumnHeaderBar::RemoveColumn(VD_TableColumn* column)
{
	const int32_t index = IndexOfColumn(column);
	if (index < 0)
		return;
	_DropContainer(this, fContainers[size_t(index)]);
	fContainers.erase(fContainers.begin() + index);
	fColumns.erase(fColumns.begin() + index);
	fTabs.erase(fTabs.begin() + index);
	// The sort column stays on the same column, or moves to the previous one when it goes.
	if (index == fActiveTab || index < fActiveTab)
		fActiveTab = std::max(fActiveTab - 1, 0);
}

void VD_ColumnHeaderBar::RemoveAllColumns(bool removeHeaderViews)
{
	for (size_t i = 0; i < fColumns.size(); i++) {
		if (removeHeaderViews)
			_DropContainer(this, fContainers[i]);
		else
			fColumns[i]->ownsViews = false;
	}
	fColumns.clear();
	fContainers.clear();
	fTabs.clear();
	fActiveTab = -1;
	fPressedColumn = -1;
	fPressedCloseBox = -1;
}

int32_t VD_ColumnHeaderBar::IndexOfColumn(const VD_TableColumn* column) const
{
	for (size_t i = 0; i < fColumns.size(); i++) {
		if (fColumns[i] == column)
			return int32_t(i);
	}
	return -1;
}

VD_TableColumn* VD_ColumnHeaderBar::ColumnAt(int32_t index) const
{
	if (index < 0 || index >= ColumnCount())
		return nullptr;
	return fColumns[size_t(index)];
}

int32_t VD_ColumnHeaderBar::_SumOfWidths() const
{
	int32_t sum = 0;
	for (const Tab& tab : fTabs)
		sum += tab.width;
	return sum;
}

void VD_ColumnHeaderBar::SyncColumnWidths()
{
	for (size_t i = 0; i < fColumns.size(); i++)
		fTabs[i].width = fColumns[i]->width;
	fScrollOffset = std::clamp(fScrollOffset, 0, MaxScrollOffset());
	Refresh();
}

int32_t VD_ColumnHeaderBar::MaxScrollOffset() const
{
	if (!fShowAllTabs)
		return 0;
	const int32_t available = Width() - 2 - fScrollBarRoom;
	return std::max(_SumOfWidths() - available, 0);
}

void VD_ColumnHeaderBar::SetScrollOffset(int32_t x)
{
	fScrollOffset = x < 0 ? 0 : std::min(x, MaxScrollOffset());
	Refresh();
}

void VD_ColumnHeaderBar::SetScrollBarRoom(bool on)
{
	fScrollBarRoom = on ? GetScrollBarThickness() : 0;
	if (GetWnd() != nullptr && !fColumns.empty())
		Refresh();
}

// #pragma mark - Resizing

bool VD_ColumnHeaderBar::CanResizeColumn(int32_t index, bool* canGrow, bool* canShrink) const
{
	bool grow = false;
	bool shrink = false;
	bool result = false;
	VD_TableColumn* column = ColumnAt(index);
	if (column != nullptr && (column->flags & VD_TableColumn::kUserResizable) != 0) {
		shrink = column->width > column->minWidth;
		grow = column->width < column->maxWidth;
		result = grow || shrink;
		if (!fShowAllTabs && grow) {
			// Growing needs a later column that can give, or free width.
			bool room = false;
			for (int32_t k = index + 1; k < ColumnCount() && !room; k++)
				room = fColumns[size_t(k)]->width > fColumns[size_t(k)]->minWidth;
			if (!room)
				room = _SumOfWidths() < Width() - 2 - fScrollBarRoom;
			grow = room;
		}
	}
	if (canGrow != nullptr)
		*canGrow = grow;
	if (canShrink != nullptr)
		*canShrink = shrink;
	return result;
}

void VD_ColumnHeaderBar::ResizeStep(int32_t x)
{
	VD_TableColumn* column = ColumnAt(fResizingColumn);
	if (column == nullptr)
		return;
	const int32_t c = fResizingColumn;
	int32_t d = x - fResizePosition;
	fResizePosition = x;
	if (d == 0)
		return;
	const int32_t w = column->width;
	const int32_t dragWidth = Width() - 1 - fScrollBarRoom;
	auto gives
	    = [](const VD_TableColumn* k) { return (k->flags & VD_TableColumn::kSharesWidth) != 0; };
	if (d < 0) {
		d = std::max(d, -(w - column->minWidth));
		if (d == 0)
			return;
	} else {
		d = std::min(d, column->maxWidth - w);
		if (d == 0)
			return;
		if (!fShowAllTabs) {
			int32_t free = dragWidth - _SumOfWidths();
			if (free < 0)
				return;
			for (int32_t k = c + 1; k < ColumnCount() && free < d; k++) {
				if (gives(fColumns[size_t(k)]))
					free += fColumns[size_t(k)]->width - fColumns[size_t(k)]->minWidth;
			}
			d = std::min(d, free);
			if (d == 0)
				return;
		}
	}

	NotifyValueWillChange(kColumnResizedKey);
	const int32_t freeBefore = Width() - 1 - (fShowAllTabs ? 0 : fScrollBarRoom) - _SumOfWidths();
	column->width += d;
	fTabs[size_t(c)].width += d;
	int32_t remaining = d < 0 ? -d : d;
	if (d > 0 && freeBefore > 0)
		remaining = std::max(d - freeBefore, 0);
	if (!fShowAllTabs) {
		for (int32_t k = ColumnCount() - 1; k > c && remaining > 0; k--) {
			VD_TableColumn* other = fColumns[size_t(k)];
			if (!gives(other))
				continue;
			const int32_t amount = d < 0
			    ? std::min(remaining, std::max(other->maxWidth - other->width, 0))
			    : std::min(remaining, std::max(other->width - other->minWidth, 0));
			other->width += d < 0 ? amount : -amount;
			fTabs[size_t(k)].width = other->width;
			remaining -= amount;
		}
	}
	SetScrollOffset(fScrollOffset);
	NotifyValueChanged(kColumnResizedKey);
	if (fResizeMessage != 0)
		SendMessage(fResizeMessage);
}

// #pragma mark - Mouse and keys

int32_t VD_ColumnHeaderBar::_ResizeZoneAt(VD_Point point) const
{
	if (point.y < 0 || point.y > fTabHeight - 1)
		return -1;
	for (int32_t i = 0; i < TabCount(); i++) {
		const int32_t right = TabLeft(i) + fTabs[size_t(i)].width;
		if (point.x >= right - 2 && point.x <= right + 1)
			return i;
	}
	return -1;
}

void VD_ColumnHeaderBar::_SetResizeCursor(int32_t index)
{
	bool grow = false;
	bool shrink = false;
	if (index >= 0)
		(void)CanResizeColumn(index, &grow, &shrink);
	SetCursor(_ResizeCursor(grow, shrink));
}

void VD_ColumnHeaderBar::MouseDown(
    VD_Point point, int32_t button, int32_t modifiers, VD_Message* event)
{
	const VD_Point scrolled(point.x + fScrollOffset, point.y);
	fResizingColumn = -1;
	fPressedColumn = -1;
	fAutosizeColumn = -1;
	const int32_t zone = _ResizeZoneAt(scrolled);
	if (zone >= 0 && CanResizeColumn(zone, &fCanGrow, &fCanShrink)) {
		fResizingColumn = zone;
		fResizePosition = scrolled.x;
		SetCursor(_ResizeCursor(fCanGrow, fCanShrink));
		VD_View::MouseDown(point, button, modifiers, event);
		fDraggedTab = -1;
		fPressedCloseBox = -1;
		return;
	}
	SetCursor(nullptr);
	VD_TabBar::MouseDown(scrolled, button, modifiers, event);
}

void VD_ColumnHeaderBar::MouseMoved(VD_Point point, int32_t modifiers, VD_Message* event)
{
	const VD_Point scrolled(point.x + fScrollOffset, point.y);
	if (fReordering)
		fPressedColumn = -1;
	if (fResizingColumn < 0) {
		VD_TabBar::MouseMoved(scrolled, modifiers, event);
		_SetResizeCursor(_ResizeZoneAt(scrolled));
		return;
	}
	ResizeStep(scrolled.x);
	_SetResizeCursor(fResizingColumn);
}

void VD_ColumnHeaderBar::MouseUp(
    VD_Point point, int32_t button, int32_t modifiers, VD_Message* event)
{
	const VD_Point scrolled(point.x + fScrollOffset, point.y);
	const int32_t resized = fResizingColumn;
	fResizingColumn = -1;
	fPressedColumn = -1;
	SetCursor(nullptr);
	VD_TabBar::MouseUp(scrolled, button, modifiers, event);
	if (resized >= 0 && event != nullptr && event->GetBool("doubleclick")) {
		NotifyValueWillChange(kAutosizeColumnKey);
		fAutosizeColumn = resized;
		NotifyValueChanged(kAutosizeColumnKey);
	}
}

void VD_ColumnHeaderBar::KeyDown(int32_t key, int32_t modifiers, int32_t extra)
{
	if (VD_TableColumn* column = ColumnAt(0); column != nullptr && column->Table() != nullptr)
		column->Table()->KeyDown(key, modifiers, extra);
}

void VD_ColumnHeaderBar::KeyUp(int32_t key, int32_t modifiers, int32_t extra)
{
	if (VD_TableColumn* column = ColumnAt(0); column != nullptr && column->Table() != nullptr)
		column->Table()->KeyUp(key, modifiers, extra);
}

// #pragma mark - Tab bar operations

void VD_ColumnHeaderBar::AddTab(const char*, int32_t)
{
}

void VD_ColumnHeaderBar::SetTabLabel(int32_t, const char*)
{
}

bool VD_ColumnHeaderBar::IsOverflowMenuEnabled() const
{
	return false;
}

void VD_ColumnHeaderBar::SetOverflowMenuEnabled(bool)
{
}

void VD_ColumnHeaderBar::SetTabEditable(int32_t, bool)
{
}

void VD_ColumnHeaderBar::MoveTab(int32_t from, int32_t to)
{
	if (from != to && from >= 0 && to >= 0 && from < ColumnCount() && to < ColumnCount()) {
		VD_TableColumn* column = fColumns[size_t(from)];
		fColumns.erase(fColumns.begin() + from);
		fColumns.insert(fColumns.begin() + to, column);
		VD_View* container = fContainers[size_t(from)];
		fContainers.erase(fContainers.begin() + from);
		fContainers.insert(fContainers.begin() + to, container);
	}
	VD_TabBar::MoveTab(from, to);
}

void VD_ColumnHeaderBar::TabPressed(int32_t index)
{
	fPressedColumn = index;
	VD_TableColumn* column = ColumnAt(index);
	if (column == nullptr || index != fActiveTab || column->SortKey().IsEmpty())
		return;
	NotifyValueWillChange(kSortDirectionChangedKey);
	VD_TableSortKey key = column->SortKey();
	key.ascending = !key.ascending;
	column->SetSortKey(key);
	NotifyValueChanged(kSortDirectionChangedKey);
	if (fSortMessage != 0)
		SendMessage(fSortMessage);
}

int32_t VD_ColumnHeaderBar::TabOverlap() const
{
	return 0;
}

// #pragma mark - Drawing

void VD_ColumnHeaderBar::Draw()
{
	fFiller = VD_Rect(0, 0, Width() - 2, 0);
	fCellTop = VD_ThemeColors::WidgetFill;
	fCellBottom = VD_ThemeColors::WidgetFill;
	fCellFrame = VD_ThemeColors::WidgetOutline;
	VD_TabBar::Draw();
}

void VD_ColumnHeaderBar::DrawTab(
    const VD_Rect& tabRect, VD_Graphics* graphics, int32_t index, bool, int32_t)
{
	VD_Rect rect = tabRect;
	rect.Offset(-fScrollOffset, 0);
	const int32_t w = Width();
	const int32_t room = fShowAllTabs ? 0 : fScrollBarRoom;
	if (rect.left >= w - 1 - room) {
		fFiller.left = -1;
		return;
	}
	fFiller.top = rect.top;
	fFiller.bottom = rect.bottom;
	if (fFiller.left < rect.right)
		fFiller.left = rect.right + 1;

	bool pressed = index == fActiveTab && fSortColumnPressed;
	if (index == fPressedColumn && GetWnd() != nullptr) {
		const VD_Point mouse = WindowToView(GetWnd()->GetLastMousePoint());
		pressed |= mouse.x >= rect.left && mouse.x <= rect.right && mouse.y >= rect.top
		    && mouse.y <= rect.bottom;
	}
	graphics->FillGradientRect(
	    rect, 0.0f, true, pressed ? fCellBottom : fCellTop, pressed ? fCellTop : fCellBottom);
	graphics->SetColor(fCellFrame);
	graphics->FrameRect(VD_Rect(rect.left, rect.top, rect.right + 1, rect.bottom));
	graphics->SetColor(VD_ThemeColors::WidgetOutline);
	if (rect.left < 0)
		graphics->DrawVerticalLine(float(rect.top), float(rect.bottom), 0.0f);
	if (rect.right + 1 > w - 1)
		graphics->DrawVerticalLine(float(rect.top), float(rect.bottom), float(w - 1));

	VD_TableColumn* column = ColumnAt(index);
	int32_t contentRight = rect.right;
	if (column != nullptr && index == fActiveTab && !column->SortKey().IsEmpty()) {
		const int32_t left = rect.right - 10;
		const int32_t right = rect.right - 3;
		const int32_t top = (rect.Height() - 5) / 2;
		const int32_t bottom = top + 6;
		const bool up = column->SortKey().ascending;
		const float tipX = float(left + 3);
		const float tipY = float(up ? top : bottom);
		const float baseY = float(up ? bottom : top);
		const float outward = up ? -1.0f : 1.0f;
		graphics->SetSmoothing(true);
		graphics->SetColor(VD_ThemeColors::WidgetFill);
		graphics->DrawLine(float(left), baseY + outward, tipX, tipY + outward);
		graphics->DrawLine(tipX, tipY + outward, float(right), baseY + outward);
		graphics->SetColor(VD_ThemeColors::WidgetMark);
		graphics->DrawLine(float(left), baseY, tipX, tipY);
		graphics->DrawLine(tipX, tipY, float(right), baseY);
		graphics->SetSmoothing(false);
		contentRight = rect.right - 12;
	}

	VD_View* container = HeaderContainer(index);
	if (column == nullptr || container == nullptr || column->HeaderView() == nullptr)
		return;
	const VD_Rect inset(rect.left + column->headerInsetX, rect.top + column->headerInsetY,
	    contentRight - column->headerInsetX, rect.bottom - column->headerInsetY);
	if (inset.left > inset.right || inset.top > inset.bottom)
		return;
	VD_View* header = column->HeaderView();
	int32_t width = header->Width();
	int32_t height = header->Height();
	const int32_t follow = header->FollowFlags();
	if ((follow & FOLLOW_LEFT) != 0 && (follow & FOLLOW_RIGHT) != 0)
		width = inset.Width();
	if ((follow & FOLLOW_TOP) != 0 && (follow & FOLLOW_BOTTOM) != 0)
		height = inset.Height();
	const int32_t align = column->headerAlignment;
	int32_t x = 0;
	int32_t y = 0;
	const int32_t freeX = inset.Width() - width;
	const int32_t freeY = inset.Height() - height;
	if ((align & 3) == 3) {
		if (freeX >= 2)
			x = freeX / 2;
	} else if ((align & 2) != 0) {
		x = freeX;
	}
	if ((align & 12) == 12)
		y = freeY / 2;
	else if ((align & 8) != 0)
		y = freeY;
	header->SetSizeQuietly(width, height);
	header->MoveTo(x, y);
	container->MoveTo(inset.left, inset.top);
	container->SetSizeQuietly(inset.Width(), inset.Height());
	container->Draw();
	container->MoveTo(kParkedAfterDraw, kParkedAfterDraw);
}

void VD_ColumnHeaderBar::DrawCloseBox(const VD_Rect&, VD_Graphics*)
{
}

void VD_ColumnHeaderBar::DrawTabImage(const VD_Rect&, VD_Graphics*, int32_t)
{
}

void VD_ColumnHeaderBar::DrawBaseLine(VD_Graphics* graphics, int32_t, int32_t)
{
	if (fFiller.left < 1)
		return;
	const int32_t w = Width();
	const VD_Rect filler(fFiller.left, fFiller.top, w - 2, fFiller.bottom);
	if (filler.left <= filler.right)
		graphics->FillGradientRect(filler, 0.0f, true, fCellTop, fCellBottom);
	graphics->SetColor(fCellFrame);
	graphics->FrameRect(VD_Rect(filler.left, filler.top, w - 1, filler.bottom));
}
