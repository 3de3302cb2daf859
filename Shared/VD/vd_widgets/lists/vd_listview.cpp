#include "vd_widgets/lists/vd_listview.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_statics.h"
#include "vd_widgets/scrolling/vd_scrollbar.h"
#include "vd_widgets/widgets/vd_basewidget.h"

namespace {

constexpr int32_t kListviewKeyUp = -11;
constexpr int32_t kListviewKeyDown = -13;
constexpr int32_t kEntrySpacing = 8;

VD_String LowerCased(const char* text)
{
	VD_String result;
	if (text == nullptr)
		return result;
	std::string lower(text);
	for (char& c : lower)
		c = char(std::tolower(static_cast<unsigned char>(c)));
	result.Set(lower.c_str());
	return result;
}

} // namespace

// #pragma mark - VD_ListEntry

VD_ListEntry::VD_ListEntry(VD_ListView* list, VD_Point margins)
    : VD_LayoutView(0, kEntrySpacing, margins, FOLLOW_LEFT | FOLLOW_TOP)
    , fListView(list)
    , fIdentifier(NewUuidText())
{
}

VD_ListEntry::~VD_ListEntry() = default;

VD_Point VD_ListEntry::PreferredSize()
{
	VD_Point size = VD_LayoutView::PreferredSize();
	if (fListView == nullptr)
		return size;
	if (VD_View* container = fListView->EntriesContainer())
		size.x = std::max(size.x, container->Width());
	if (VD_View* content = fListView->ContentView())
		size.x = std::max(size.x, content->Width());
	return size;
}

void VD_ListEntry::Draw()
{
	if (IsSelected()) {
		if (VD_Graphics* graphics = GetGraphics()) {
			DrawSelection(graphics);
			graphics->EndDraw();
		}
	}
	VD_LayoutView::Draw();
}

void VD_ListEntry::SetSelected(bool selected)
{
	fSelected = selected;
	const bool highlighted = selected && fSelectable;
	for (int32_t i = 0; i < CountChildren(); i++) {
		if (auto* widget = dynamic_cast<VD_BaseWidget*>(ChildAt(i)))
			widget->SetHighlighted(highlighted);
	}
}

void VD_ListEntry::DrawSelection(VD_Graphics* graphics)
{
	if (!fSelectable || graphics == nullptr)
		return;
	graphics->SetColor(VD_ThemeColors::Selection);
	graphics->FillRect(VD_Rect(0, 0, Width(), Height()));
}

// #pragma mark - VD_ListView

VD_ListView::VD_ListView(int32_t message, int32_t width, int32_t height, int32_t followFlags,
    const char*, int32_t scrollBarKind)
    : VD_ScrollingView(width, height, followFlags, scrollBarKind)
    , fMessage(message)
{
	SetAcceptsFocus(true);
}

VD_ListView::~VD_ListView()
{
	for (VD_ListEntry* entry : fEntries) {
		if (fContainer != nullptr)
			fContainer->RemoveChild(entry);
		delete entry;
	}
	fEntries.clear();
	fVisible.clear();
	// The container stays the document view; the scrolling view deletes it with its children.
}

void VD_ListView::HandleMessage(VD_Message* message)
{
	VD_ScrollingView::HandleMessage(message);
}

void VD_ListView::Layout()
{
	_RebuildContainer();
	if (DocumentView() != nullptr)
		DocumentView()->Layout();
	UpdateScrollBars();
}

// #pragma mark - Entries

void VD_ListView::_ApplyFilter()
{
	fVisible.clear();
	for (VD_ListEntry* entry : fEntries) {
		const VD_String& search = entry->SearchText();
		if (fFilterText.IsEmpty() || search.IsEmpty()) {
			fVisible.push_back(entry);
			continue;
		}
		const VD_String lower = LowerCased(search.Buffer());
		if (std::string_view(lower.Buffer()).find(fFilterText.Buffer()) != std::string_view::npos)
			fVisible.push_back(entry);
	}
	_SyncSelection();
}

void VD_ListView::_SyncSelection()
{
	fSelection.clear();
	for (size_t i = 0; i < fVisible.size(); i++) {
		if (fVisible[i]->IsSelected())
			fSelection.push_back(int32_t(i));
	}
}

void VD_ListView::_SelectFirstIfRequired(VD_ListEntry* entry)
{
	if (!fSelectionEnabled || fAllowsEmptySelection || !entry->IsSelectable()
	    || !fSelection.empty())
		return;
	const int32_t index = IndexOfEntry(entry);
	if (index < 0)
		return;
	fSelection.push_back(index);
	entry->SetSelected(true);
	EntrySelectionChanged(entry, true);
}

void VD_ListView::AddEntry(VD_ListEntry* entry)
{
	if (entry == nullptr)
		return;
	entry->SetListView(this);
	fEntries.push_back(entry);
	_ApplyFilter();
	_SelectFirstIfRequired(entry);
}

void VD_ListView::InsertEntry(VD_ListEntry* entry, int32_t index)
{
	if (entry == nullptr)
		return;
	entry->SetListView(this);
	if (index < 0 || index >= int32_t(fEntries.size()))
		fEntries.push_back(entry);
	else
		fEntries.insert(fEntries.begin() + index, entry);
	_ApplyFilter();
	_SelectFirstIfRequired(entry);
	_RebuildContainer();
}

void VD_ListView::RemoveEntry(int32_t index, bool relayout)
{
	if (index < 0 || index >= int32_t(fVisible.size()))
		return;
	VD_ListEntry* entry = fVisible[size_t(index)];
	fEntries.erase(std::find(fEntries.begin(), fEntries.end(), entry));
	fVisible.erase(fVisible.begin() + index);
	std::vector<int32_t> kept;
	for (int32_t selected : fSelection) {
		if (selected != index)
			kept.push_back(selected > index ? selected - 1 : selected);
	}
	fSelection = kept;
	if (fContainer != nullptr)
		fContainer->RemoveChild(entry);
	delete entry;

	const int32_t count = int32_t(fVisible.size());
	if (fSelectionEnabled && !fAllowsEmptySelection && fSelection.empty() && count > 0) {
		int32_t chosen = -1;
		if (index < count && fVisible[size_t(index)]->IsSelectable())
			chosen = index;
		for (int32_t i = std::min(index, count) - 1; chosen < 0 && i >= 0; i--) {
			if (fVisible[size_t(i)]->IsSelectable())
				chosen = i;
		}
		if (chosen >= 0) {
			fSelection.push_back(chosen);
			fVisible[size_t(chosen)]->SetSelected(true);
			EntrySelectionChanged(fVisible[size_t(chosen)], true);
		}
	}
	if (relayout)
		_RebuildContainer();
}

void VD_ListView::RemoveEntries(int32_t count)
{
	for (int32_t i = count - 1; i >= 0; i--)
		RemoveEntry(i, false);
}

void VD_ListView::MoveEntry(VD_ListEntry* entry, VD_ListEntry* before)
{
	auto from = std::find(fEntries.begin(), fEntries.end(), entry);
	if (entry == nullptr || from == fEntries.end() || entry == before)
		return;
	int32_t toIndex = int32_t(fEntries.size()) - 1;
	if (before != nullptr) {
		auto to = std::find(fEntries.begin(), fEntries.end(), before);
		if (to != fEntries.end())
			toIndex = int32_t(to - fEntries.begin());
	}
	fEntries.erase(from);
	fEntries.insert(fEntries.begin() + toIndex, entry);
	// The selected flags travel with the entries; the selection follows them.
	_ApplyFilter();
}

void VD_ListView::MoveEntry(int32_t index, int32_t beforeIndex)
{
	VD_ListEntry* entry = EntryAt(index);
	if (entry == nullptr)
		return;
	MoveEntry(entry, EntryAt(beforeIndex));
}

void VD_ListView::SwapEntries(int32_t a, int32_t b)
{
	const int32_t count = int32_t(fVisible.size());
	if (a < 0 || b < 0 || a >= count || b >= count || a == b)
		return;
	VD_ListEntry* first = fVisible[size_t(a)];
	VD_ListEntry* second = fVisible[size_t(b)];
	std::swap(fVisible[size_t(a)], fVisible[size_t(b)]);
	auto i = std::find(fEntries.begin(), fEntries.end(), first);
	auto j = std::find(fEntries.begin(), fEntries.end(), second);
	std::iter_swap(i, j);
	_SyncSelection();
	_RebuildContainer();
}

VD_ListEntry* VD_ListView::EntryAt(int32_t index) const
{
	if (index < 0 || index >= int32_t(fVisible.size()))
		return nullptr;
	return fVisible[size_t(index)];
}

int32_t VD_ListView::IndexOfEntry(const VD_ListEntry* entry) const
{
	auto it = std::find(fVisible.begin(), fVisible.end(), entry);
	return it == fVisible.end() ? -1 : int32_t(it - fVisible.begin());
}

VD_ListEntry* VD_ListView::EntryByID(const char* identifier) const
{
	if (identifier == nullptr || identifier[0] == '\0')
		return nullptr;
	for (VD_ListEntry* entry : fVisible) {
		if (std::strcmp(entry->Identifier().Buffer(), identifier) == 0)
			return entry;
	}
	return nullptr;
}

int32_t VD_ListView::CountEntries() const
{
	return int32_t(fFilterText.IsEmpty() ? fEntries.size() : fVisible.size());
}

int32_t VD_ListView::FirstSelectedIndex() const
{
	return fSelection.empty() ? -1 : fSelection.front();
}

// #pragma mark - Container

void VD_ListView::_RebuildContainer()
{
	VD_Point remembered = GetScrollPosition();
	if (fContainer != nullptr) {
		if (VD_ScrollBar* bar = VerticalScrollBar()) {
			bar->SetValue(0, true, true);
			SendMessage(kVerticalScrollMessage);
		}
		for (VD_ListEntry* entry : fEntries)
			fContainer->RemoveChild(entry);
		RemoveDocumentView();
		delete fContainer;
		fContainer = nullptr;
	}
	fContainer = new VD_LayoutView(fOrientation, 0, VD_Point(0, 0), FOLLOW_LEFT | FOLLOW_TOP);
	for (VD_ListEntry* entry : fVisible)
		fContainer->VD_LayoutView::AddChild(entry, 0, 0);
	SetDocumentView(fContainer, false);
	fContainer->Layout();
	// The bars take the new document's size before the old position comes back.
	UpdateScrollBars();
	SetScrollPosition(remembered.x, remembered.y);
	_RedrawList();
}

void VD_ListView::_RedrawList()
{
	Draw();
	Redraw(true);
}

// #pragma mark - Selection

void VD_ListView::_Select(int32_t index, bool on)
{
	VD_ListEntry* entry = fVisible[size_t(index)];
	auto it = std::lower_bound(fSelection.begin(), fSelection.end(), index);
	if (on) {
		if (it == fSelection.end() || *it != index)
			fSelection.insert(it, index);
	} else if (it != fSelection.end() && *it == index) {
		fSelection.erase(it);
	}
	entry->SetSelected(on);
	EntrySelectionChanged(entry, on);
}

void VD_ListView::SetEntrySelected(int32_t index, bool on, bool redraw)
{
	if (!fSelectionEnabled || index < 0 || index >= int32_t(fVisible.size())
	    || !fVisible[size_t(index)]->IsSelectable())
		return;
	if (on && !fMultipleSelection) {
		for (int32_t selected : fSelection) {
			fVisible[size_t(selected)]->SetSelected(false);
			EntrySelectionChanged(fVisible[size_t(selected)], false);
		}
		fSelection.clear();
	}
	// Deselecting always takes the index out too, so that flags and selection agree.
	_Select(index, on);
	if (redraw)
		_RedrawList();
}

void VD_ListView::SelectOnly(int32_t index)
{
	DeselectAll();
	SetEntrySelected(index, true, true);
}

void VD_ListView::SetRangeSelected(int32_t first, int32_t count, bool on, bool redraw)
{
	for (int32_t i = first; i < first + count; i++)
		SetEntrySelected(i, on, false);
	if (redraw)
		_RedrawList();
}

void VD_ListView::EntrySelectionChanged(VD_ListEntry*, bool)
{
}

void VD_ListView::DeselectAll()
{
	const std::vector<int32_t> selection = fSelection;
	fSelection.clear();
	for (int32_t index : selection) {
		fVisible[size_t(index)]->SetSelected(false);
		EntrySelectionChanged(fVisible[size_t(index)], false);
	}
}

void VD_ListView::SelectEntry(VD_ListEntry* entry)
{
	const int32_t index = IndexOfEntry(entry);
	if (index >= 0)
		ClickEntry(index, 0);
}

void VD_ListView::ClickEntry(int32_t index, int32_t modifiers)
{
	const bool control = (modifiers & kControlKey) != 0;
	const bool shift = (modifiers & kShiftKey) != 0;
	if (fMultipleSelection && control && !fSelection.empty()) {
		VD_ListEntry* entry = EntryAt(index);
		if (entry != nullptr)
			SetEntrySelected(index, !entry->IsSelected(), true);
		return;
	}
	if (fMultipleSelection && shift && !fSelection.empty()) {
		int32_t start = fSelection.front();
		int32_t end = index;
		if (index <= fSelection.front()) {
			start = index;
			end = fSelection.back();
		}
		DeselectAll();
		SetRangeSelected(start, end - start + 1, true, true);
		return;
	}
	DeselectAll();
	SetEntrySelected(index, true, true);
}

void VD_ListView::SetAllowsEmptySelection(bool allow)
{
	fAllowsEmptySelection = allow;
	if (allow || fVisible.empty() || !fSelection.empty())
		return;
	for (size_t i = 0; i < fVisible.size(); i++) {
		if (fVisible[i]->IsSelectable()) {
			SetEntrySelected(int32_t(i), true, true);
			return;
		}
	}
}

// #pragma mark - Scrolling and filtering

void VD_ListView::ScrollEntryIntoView(int32_t index, bool alignTop)
{
	VD_ListEntry* entry = EntryAt(index);
	const bool vertical = fOrientation != 0;
	VD_ScrollBar* bar = vertical ? VerticalScrollBar() : HorizontalScrollBar();
	if (entry == nullptr || bar == nullptr)
		return;
	const VD_Rect frame = entry->Frame();
	const int32_t value = bar->GetValue();
	const int32_t t = (vertical ? frame.top : frame.left) - value;
	const int32_t b = (vertical ? frame.bottom : frame.right) - value;
	const VD_Rect own = Frame();
	const int32_t room
	    = (vertical ? own.bottom - own.top : own.right - own.left) - GetScrollBarThickness();
	int32_t move = 0;
	if (t < 0) {
		move = t;
	} else if (b > room) {
		move = b - room;
		if (alignTop) {
			int32_t minimum = 0;
			int32_t maximum = 0;
			bar->GetRange(minimum, maximum);
			move = std::min(t, maximum - value);
		}
	}
	if (move == 0)
		return;
	bar->SetValue(value + move, true, true);
	SendMessage(vertical ? kVerticalScrollMessage : kHorizontalScrollMessage);
}

void VD_ListView::SetFilterText(const char* text)
{
	std::vector<VD_ListEntry*> remembered;
	for (int32_t index : fSelection)
		remembered.push_back(fVisible[size_t(index)]);
	if (!remembered.empty())
		DeselectAll();
	fFilterText = LowerCased(text);
	_ApplyFilter();
	int32_t first = -1;
	for (VD_ListEntry* entry : remembered) {
		const int32_t index = IndexOfEntry(entry);
		if (index < 0)
			continue;
		SetEntrySelected(index, true, false);
		if (first < 0 || index < first)
			first = index;
	}
	Layout();
	if (CountEntries() > 0)
		ScrollEntryIntoView(first >= 0 ? first : 0, false);
}

// #pragma mark - Input

int32_t VD_ListView::_NextSelectable(int32_t from, int32_t step) const
{
	for (int32_t i = from + step; i >= 0 && i < int32_t(fVisible.size()); i += step) {
		if (fVisible[size_t(i)]->IsSelectable())
			return i;
	}
	return -1;
}

void VD_ListView::_ArrowKey(bool down, int32_t modifiers)
{
	const int32_t direction = down ? -1 : 1;
	const int32_t step = down ? 1 : -1;
	const int32_t lowest = fSelection.front();
	const int32_t highest = fSelection.back();
	const int32_t leading = down ? highest : lowest;
	if (!fMultipleSelection || (modifiers & kShiftKey) == 0) {
		const int32_t next = _NextSelectable(leading, step);
		if (next < 0)
			return;
		ScrollEntryIntoView(next, false);
		ClickEntry(next, 0);
		SendMessage(fMessage);
		fLastKeyDirection = direction;
		return;
	}
	if (fLastKeyDirection == -direction && fSelection.size() > 1) {
		// Shrinking back towards the anchor end: the far end leaves the selection.
		const int32_t trailing = down ? lowest : highest;
		int32_t chosen = -1;
		for (int32_t index : fSelection) {
			if (fVisible[size_t(index)]->IsSelectable()
			    && (chosen < 0 || (down ? index < chosen : index > chosen)))
				chosen = index;
		}
		if (chosen < 0)
			chosen = trailing;
		ScrollEntryIntoView(chosen, false);
		SetEntrySelected(chosen, false, true);
		SendMessage(fMessage);
		return;
	}
	const int32_t next = _NextSelectable(leading, step);
	if (next < 0)
		return;
	ScrollEntryIntoView(next, false);
	SetEntrySelected(next, true, true);
	SendMessage(fMessage);
	fLastKeyDirection = direction;
}

void VD_ListView::KeyDown(int32_t key, int32_t modifiers, int32_t extra)
{
	if (key != kListviewKeyDown && key != kListviewKeyUp) {
		VD_ScrollingView::KeyDown(key, modifiers, extra);
		return;
	}
	if (fSelection.empty())
		return;
	_ArrowKey(key == kListviewKeyDown, modifiers);
}

int32_t VD_ListView::_EntryAtPoint(VD_Point point) const
{
	if (fContainer == nullptr)
		return -1;
	// Entries sit in the container, which the scrolling moves inside the content view.
	const VD_Point origin = ContentView()->Origin();
	const VD_Point shift = fContainer->Origin();
	const VD_Point local(point.x - origin.x - shift.x, point.y - origin.y - shift.y);
	for (int32_t i = 0; i < fContainer->CountChildren(); i++) {
		VD_View* child = fContainer->ChildAt(i);
		if (!child->Frame().Contains(local))
			continue;
		auto* entry = static_cast<VD_ListEntry*>(child);
		if (!entry->IsSelectable())
			return -1;
		return IndexOfEntry(entry);
	}
	return -1;
}

void VD_ListView::DispatchMouseDown(
    VD_Point point, int32_t button, int32_t modifiers, VD_Message* event)
{
	const VD_View* content = ContentView();
	if (point.x >= 0 && point.y >= 0 && point.x <= content->Width()
	    && point.y <= content->Height()) {
		fTracking = true;
		fLastKeyDirection = 0;
		const int32_t index = _EntryAtPoint(point);
		if (index >= 0) {
			ClickEntry(index, modifiers);
			if (event != nullptr && event->GetBool("doubleclick")) {
				if (fMessage != 0) {
					VD_Message message(fMessage);
					message.Set("doubleclick", "TRUE");
					SendMessage(&message);
				}
			} else {
				SendMessage(fMessage);
			}
		} else if ((modifiers & kShiftKey) == 0) {
			if (fAllowsEmptySelection) {
				DeselectAll();
				_RedrawList();
			} else if (fMultipleSelection && fSelection.size() > 1) {
				int32_t keep = -1;
				for (int32_t selected : fSelection) {
					if (fVisible[size_t(selected)]->IsSelectable())
						keep = selected;
				}
				if (keep >= 0) {
					DeselectAll();
					SetEntrySelected(keep, true, true);
				}
			}
		}
	}
	VD_ScrollingView::DispatchMouseDown(point, button, modifiers, event);
}

void VD_ListView::DispatchMouseMoved(VD_Point point, int32_t modifiers, VD_Message* event)
{
	if (fTracking) {
		const int32_t index = _EntryAtPoint(point);
		if (index >= 0) {
			ClickEntry(index, modifiers);
			SendMessage(fMessage);
		}
	}
	VD_ScrollingView::DispatchMouseMoved(point, modifiers, event);
}

void VD_ListView::DispatchMouseUp(
    VD_Point point, int32_t button, int32_t modifiers, VD_Message* event)
{
	fTracking = false;
	VD_ScrollingView::DispatchMouseUp(point, button, modifiers, event);
}

// #pragma mark - VD_ListViewItem

VD_ListViewItem::~VD_ListViewItem()
{
	std::free(userData);
}
