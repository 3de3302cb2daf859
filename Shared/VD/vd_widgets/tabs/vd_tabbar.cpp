#include "vd_widgets/tabs/vd_tabbar.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/shell/vd_resourceimages.h"
#include "vd_guibase/views/vd_layer.h"
#include "vd_widgets/controls/vd_spinner.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

namespace {

constexpr int32_t kLabelMargin = 16;
constexpr int32_t kLabelMarginWithClose = 12;
constexpr int32_t kCloseRoom = 24;
constexpr int32_t kPencilGap = 4;
constexpr int32_t kChevronGap = 8;
constexpr int32_t kChevronRoom = 16;
constexpr int32_t kRightButton = 2;
// The plain text halo of controls.
constexpr int32_t kTabbarHaloRadius = -1;
constexpr int32_t kTabbarHaloOpacity = 128;

} // namespace

VD_TabBar::VD_TabBar(int32_t message, int32_t followFlags, int32_t closeMessage,
    int32_t contextMessage, bool editableLabels)
    : VD_View(followFlags)
    , fMessage(message)
    , fCloseMessage(closeMessage)
    , fContextMessage(contextMessage)
    , fEditableLabels(editableLabels)
{
	fTabs.reserve(size_t(fCapacity));
	fFont = ButtonFont();
	const int32_t ascent = fFont != nullptr ? fFont->Ascent() : 0;
	fTabHeight = ascent + ascent / 2 + 2;
	fChevron = GetResourceImage("vd_widgets/chevron", false);
	fPencil = GetResourceImage("vd_widgets/pencil", false);
}

VD_TabBar::~VD_TabBar()
{
	// The spinners are children and go with them.
	fOverflowMenu.reset();
	fDeliveringMenu.reset();
}

const char* VD_TabBar::ClassName() const
{
	return "VD_TabBar";
}

bool VD_TabBar::IsKindOf(const char* name) const
{
	if (name != nullptr && strcmp(name, "VD_TabBar") == 0)
		return true;
	return VD_View::IsKindOf(name);
}

bool VD_TabBar::HasValueForKey(const char* key) const
{
	return key != nullptr
	    && (strcmp(key, kActiveTabKey) == 0 || strcmp(key, kTabOrderChangedKey) == 0);
}

VD_Message* VD_TabBar::ValueForKey(const char* key) const
{
	if (!HasValueForKey(key))
		return nullptr;
	auto* message = new VD_Message();
	if (strcmp(key, kActiveTabKey) == 0)
		message->Set(key, fActiveTab);
	else
		message->Set(key, "TRUE");
	return message;
}

VD_Message* VD_TabBar::PriorValueForKey(const char* key) const
{
	if (!HasValueForKey(key))
		return nullptr;
	auto* message = new VD_Message();
	if (strcmp(key, kActiveTabKey) == 0)
		message->Set(key, fPreviousActiveTab);
	else
		message->Set(key, "FALSE");
	return message;
}

// #pragma mark - Tabs

int32_t VD_TabBar::_LabelWidth(const char* label) const
{
	if (fFont == nullptr || label == nullptr || *label == '\0')
		return 0;
	return fFont->StringWidth(label);
}

void VD_TabBar::GrowTabs()
{
	fCapacity += kGrowth;
	fTabs.reserve(size_t(fCapacity));
}

void VD_TabBar::AddTab(const char* label, int32_t key)
{
	if (TabCount() >= fCapacity)
		GrowTabs();
	Tab tab;
	tab.label.Set(label != nullptr ? label : "");
	tab.key = key;
	tab.width = _LabelWidth(label) + (fCloseMessage != 0 ? kLabelMarginWithClose : kLabelMargin);
	fTabs.push_back(std::move(tab));
}

void VD_TabBar::SetTabLabel(int32_t index, const char* label)
{
	if (index < 0 || index >= TabCount())
		return;
	Tab& tab = fTabs[size_t(index)];
	tab.label.Set(label != nullptr ? label : "");
	tab.width = _LabelWidth(label) + kLabelMargin;
	Refresh();
}

bool VD_TabBar::IsOverflowMenuEnabled() const
{
	return fOverflowMenuEnabled;
}

void VD_TabBar::SetOverflowMenuEnabled(bool enabled)
{
	fOverflowMenuEnabled = enabled;
}

void VD_TabBar::MoveTab(int32_t from, int32_t to)
{
	if (from < 0 || from >= TabCount() || to < 0 || to >= TabCount())
		return;
	if (from != to) {
		NotifyValueWillChange(kTabOrderChangedKey);
		Tab moved = std::move(fTabs[size_t(from)]);
		fTabs.erase(fTabs.begin() + from);
		fTabs.insert(fTabs.begin() + to, std::move(moved));
		NotifyValueChanged(kTabOrderChangedKey);
		if (fTabOrderMessage != 0) {
			VD_Message message(fTabOrderMessage);
			char address[32];
			snprintf(address, sizeof(address), "%lld",
			    static_cast<long long>(reinterpret_cast<intptr_t>(this)));
			message.Set("tabbar", address);
			SendMessage(&message);
		}
	}
	if (to != fActiveTab)
		SetActiveTab(to);
}

void VD_TabBar::SetTabEditable(int32_t key, bool editable)
{
	const int32_t index = IndexOfKey(key);
	if (index < 0 || fTabs[size_t(index)].editable == editable)
		return;
	fTabs[size_t(index)].editable = editable;
	Refresh();
}

void VD_TabBar::_DropSpinner(Tab& tab)
{
	if (tab.spinner == nullptr)
		return;
	RemoveChild(tab.spinner);
	delete tab.spinner;
	tab.spinner = nullptr;
}

void VD_TabBar::SetTabBusy(int32_t key, bool busy)
{
	const int32_t index = IndexOfKey(key);
	if (index < 0 || fTabs[size_t(index)].busy == busy)
		return;
	Tab& tab = fTabs[size_t(index)];
	if (busy) {
		tab.spinner = new VD_Spinner(1, true);
		AddChild(tab.spinner);
	} else {
		_DropSpinner(tab);
	}
	tab.busy = busy;
	Refresh();
}

void VD_TabBar::TabPressed(int32_t)
{
}

int32_t VD_TabBar::TabOverlap() const
{
	return 2;
}

void VD_TabBar::SetActiveTab(int32_t index)
{
	NotifyValueWillChange(kActiveTabKey);
	fPreviousActiveTab = fActiveTab;
	fActiveTab = index < 0 ? 0 : std::min(index, TabCount() - 1);
	Refresh();
	NotifyValueChanged(kActiveTabKey);
}

void VD_TabBar::SetActiveTabByKey(int32_t key, bool bringToFront)
{
	const int32_t index = IndexOfKey(key);
	if (index < 0)
		return;
	if (bringToFront && fReordering && index >= fVisibleCount)
		MoveTab(index, 0);
	else
		SetActiveTab(index);
}

void VD_TabBar::Refresh()
{
	Draw();
	if (VD_Layer* found = FindLayer())
		found->Refresh(found->LocalBounds());
	else
		UpdateScreen();
}

void VD_TabBar::RemoveTabAt(int32_t index)
{
	if (index < 0 || index >= TabCount())
		return;
	// A busy tab's spinner goes with it rather than spinning on where the tab was.
	_DropSpinner(fTabs[size_t(index)]);
	fTabs.erase(fTabs.begin() + index);
	if (index == fActiveTab) {
		fPreviousActiveTab = fActiveTab;
		NotifyValueWillChange(kActiveTabKey);
		fActiveTab = std::max(fActiveTab - 1, 0);
		NotifyValueChanged(kActiveTabKey);
	}
}

void VD_TabBar::RemoveTabWithKey(int32_t key)
{
	RemoveTabAt(IndexOfKey(key));
}

int32_t VD_TabBar::IndexOfKey(int32_t key) const
{
	for (int32_t i = 0; i < TabCount(); i++) {
		if (fTabs[size_t(i)].key == key)
			return i;
	}
	return -1;
}

int32_t VD_TabBar::KeyAt(int32_t index) const
{
	if (index < 0 || index >= TabCount())
		return 0;
	return fTabs[size_t(index)].key;
}

void VD_TabBar::SetKeyAt(int32_t key, int32_t index)
{
	if (index < 0 || index >= TabCount())
		return;
	fTabs[size_t(index)].key = key;
}

int32_t VD_TabBar::ActiveKey() const
{
	return KeyAt(fActiveTab);
}

const char* VD_TabBar::LabelAt(int32_t index) const
{
	if (index < 0 || index >= TabCount())
		return nullptr;
	return fTabs[size_t(index)].label.Buffer();
}

int32_t VD_TabBar::WidthAt(int32_t index) const
{
	return index >= 0 && index < TabCount() ? fTabs[size_t(index)].width : 0;
}

bool VD_TabBar::IsTabEditable(int32_t index) const
{
	return index >= 0 && index < TabCount() && fTabs[size_t(index)].editable;
}

bool VD_TabBar::IsTabBusy(int32_t index) const
{
	return index >= 0 && index < TabCount() && fTabs[size_t(index)].busy;
}

VD_Spinner* VD_TabBar::SpinnerAt(int32_t index) const
{
	return index >= 0 && index < TabCount() ? fTabs[size_t(index)].spinner : nullptr;
}

// #pragma mark - Geometry

int32_t VD_TabBar::TabExtent(int32_t index) const
{
	if (index < 0 || index >= TabCount())
		return 0;
	int32_t extent = fTabs[size_t(index)].width;
	if (fEditableLabels && fPencil != nullptr)
		extent += fPencil->width + kPencilGap;
	if (fCloseMessage != 0)
		extent += kCloseRoom;
	return extent;
}

int32_t VD_TabBar::TabLeft(int32_t index) const
{
	int32_t left = 1;
	for (int32_t i = 0; i < index && i < TabCount(); i++)
		left += TabExtent(i) - TabOverlap();
	return left;
}

int32_t VD_TabBar::TabAt(VD_Point point) const
{
	if (point.y >= fTabHeight)
		return -1;
	const int32_t half = TabOverlap() / 2;
	int32_t left = 1;
	for (int32_t i = 0; i < fVisibleCount && i < TabCount(); i++) {
		const int32_t extent = TabExtent(i);
		if (point.x > left + half && point.x < left + extent - half)
			return i;
		left += extent - TabOverlap();
	}
	return -1;
}

bool VD_TabBar::InCloseBox(int32_t index, VD_Point point) const
{
	if (index < 0 || index >= TabCount())
		return false;
	const int32_t left = TabLeft(index) + TabOverlap();
	const int32_t top = (fTabHeight - 13) / 2;
	return point.x >= left + 4 && point.x <= left + 16 && point.y >= top + 2 && point.y <= top + 14;
}

bool VD_TabBar::InChevron(VD_Point point) const
{
	const int32_t chevronWidth = fChevron != nullptr ? fChevron->width : 0;
	const int32_t w = Width();
	return point.x > w - kChevronGap - chevronWidth && point.x < w - kChevronGap
	    && point.y < fTabHeight;
}

VD_Rect VD_TabBar::_TabRect(int32_t left, int32_t index, bool active) const
{
	const int32_t right = left + TabExtent(index) - 1;
	if (!fRaisedTabs)
		return VD_Rect(left, 0, right, Height() - 1);
	const int32_t bottom = active ? fTabHeight + GetLargeWidgetRadius() + 2 : fTabHeight + 2;
	return VD_Rect(left, 1, right, bottom);
}

int32_t VD_TabBar::_VisibleRightEnd() const
{
	const int32_t last = std::min(fVisibleCount, TabCount()) - 1;
	if (last < 0)
		return 0;
	return TabLeft(last) + TabExtent(last) - 1;
}

int32_t VD_TabBar::_DraggedLeft() const
{
	const int32_t left = TabLeft(fDraggedTab) + fDragPosition - fDragStart;
	const int32_t maxLeft = _VisibleRightEnd() - TabExtent(fDraggedTab) + 1;
	return std::max(0, std::min(left, maxLeft));
}

int32_t VD_TabBar::_DropTarget() const
{
	const int32_t d = fDragPosition - fDragStart;
	const int32_t o = TabOverlap();
	const int32_t visible = std::min(fVisibleCount, TabCount());
	int32_t sum = 0;
	if (d > 0) {
		for (int32_t k = fDraggedTab + 1; k < visible; k++) {
			const int32_t advance = TabExtent(k) - o;
			if (sum + advance >= d)
				return d >= sum + advance / 2 ? k : k - 1;
			sum += advance;
		}
		return visible - 1;
	}
	if (d < 0) {
		for (int32_t k = fDraggedTab - 1; k >= 0; k--) {
			const int32_t advance = TabExtent(k) - o;
			if (sum + advance >= -d)
				return -d >= sum + advance / 2 ? k : k + 1;
			sum += advance;
		}
		return 0;
	}
	return fDraggedTab;
}

VD_Point VD_TabBar::PreferredSize()
{
	int32_t width = 2;
	for (int32_t i = 0; i < TabCount(); i++)
		width += TabExtent(i) - (i > 0 ? TabOverlap() : 0);
	return VD_Point(width, fTabHeight + 2);
}

void VD_TabBar::Layout()
{
	fVisibleCount = TabCount();
	const VD_Point size = PreferredSize();
	SetSize(size.x, size.y);
	SetActiveTab(fActiveTab);
}

// #pragma mark - Messages and mouse

void VD_TabBar::HandleMessage(VD_Message* message)
{
	if (message == nullptr || message->fWhat != kOverflowChoiceMessage) {
		VD_View::HandleMessage(message);
		return;
	}
	if (fOverflowMenu == nullptr)
		return;
	// The menu delivering the choice must outlive this call although the bar rebuilds its menu.
	fDeliveringMenu = std::move(fOverflowMenu);
	VD_Menu* menu = fDeliveringMenu.get();
	const int32_t chosen = menu->PressedIndex();
	if (chosen < 0 || chosen >= menu->CountItems())
		return;
	menu->UncheckAll();
	menu->CheckItemAt(chosen);
	const int32_t index = chosen + fVisibleCount;
	if (index >= TabCount())
		return;
	if (fReordering)
		MoveTab(index, 0);
	else
		SetActiveTab(index);
	SendMessage(fMessage);
}

void VD_TabBar::_RedrawNow()
{
	Draw();
	UpdateScreen();
}

void VD_TabBar::MouseDown(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event)
{
	VD_View::MouseDown(point, button, modifiers, event);
	fDraggedTab = -1;
	fPressedCloseBox = -1;
	if (point.y >= fTabHeight)
		return;
	if (IsOverflowing() && InChevron(point)) {
		if (fOverflowMenu != nullptr && GetWnd() != nullptr)
			fOverflowMenu->Popup(GetWnd(), ViewToWindow(point), 0);
		return;
	}
	const int32_t index = TabAt(point);
	if (index < 0)
		return;
	if (button == kRightButton && fContextMessage != 0) {
		VD_Message message(fContextMessage);
		message.Set("tab", index);
		char mouse[32];
		snprintf(mouse, sizeof(mouse), "%d %d", point.x, point.y);
		message.Set("mouse", mouse);
		SendMessage(&message);
		return;
	}
	TabPressed(index);
	if (fReordering && fVisibleCount >= 2) {
		const int32_t left = TabLeft(index);
		fDraggedTab = index;
		fDragStart = point.x;
		fDragPosition = point.x;
		fGrabOffset = point.x - left;
		fGrabReach = left + TabExtent(index) - 1 - point.x;
	}
	if (fCloseMessage != 0 && InCloseBox(index, point)) {
		fPressedCloseBox = index;
		fCloseBoxHot = true;
		fDraggedTab = -1;
		_RedrawNow();
	}
	if (index != fActiveTab) {
		SetActiveTab(index);
		SendMessage(fMessage);
	} else if (!fOverflowMenuEnabled) {
		Refresh();
	}
}

void VD_TabBar::MouseMoved(VD_Point point, int32_t modifiers, VD_Message* event)
{
	VD_View::MouseMoved(point, modifiers, event);
	if (fDraggedTab >= 0) {
		if (point.x != fDragPosition) {
			fDragPosition = point.x;
			_RedrawNow();
		}
		return;
	}
	if (fCloseMessage == 0)
		return;
	const bool wasHovering = fHovering;
	const int32_t wasHover = fHoverTab;
	const bool wasHot = fCloseBoxHot;
	if (point.y < fTabHeight) {
		fHoverTab = TabAt(point);
		fHovering = fHoverTab >= 0;
		if (fPressedCloseBox >= 0) {
			if (fHoverTab >= 0)
				fPressedCloseBox = fHoverTab;
			fCloseBoxHot = InCloseBox(fPressedCloseBox, point);
		}
	} else {
		fHoverTab = -1;
		fDraggedTab = -1;
		fHovering = false;
		fCloseBoxHot = false;
	}
	if (wasHovering != fHovering || wasHover != fHoverTab || wasHot != fCloseBoxHot)
		_RedrawNow();
}

void VD_TabBar::MouseUp(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event)
{
	VD_View::MouseUp(point, button, modifiers, event);
	if (fDraggedTab < 0) {
		if (fPressedCloseBox >= 0) {
			const int32_t index = fPressedCloseBox;
			fPressedCloseBox = -1;
			fCloseBoxHot = false;
			_RedrawNow();
			if (InCloseBox(index, point)) {
				VD_Message message(fCloseMessage);
				message.Set("tab", index);
				SendMessage(&message);
			}
		}
	} else {
		const int32_t dragged = fDraggedTab;
		const int32_t target = _DropTarget();
		fDraggedTab = -1;
		MoveTab(dragged, target);
	}
	fDraggedTab = -1;
	fPressedCloseBox = -1;
	if (!fOverflowMenuEnabled)
		Refresh();
}

void VD_TabBar::MouseExited()
{
	for (int32_t i = 0; i < CountChildren(); i++)
		ChildAt(i)->MouseExited();
	if (fHoverTab < 0)
		return;
	fHoverTab = -1;
	fHovering = false;
	_RedrawNow();
}

// #pragma mark - Drawing

void VD_TabBar::DrawTab(
    const VD_Rect& rect, VD_Graphics* graphics, int32_t index, bool active, int32_t alignment)
{
	const float radius = float(GetLargeWidgetRadius());
	graphics->SetColor(active ? VD_ThemeColors::TabBackground : VD_ThemeColors::WidgetFill);
	graphics->FillRoundRect(rect, radius);
	graphics->SetColor(VD_ThemeColors::WidgetOutline);
	graphics->FrameRoundRect(rect, radius);
	if (fCloseMessage != 0 && index == fHoverTab)
		DrawCloseBox(rect, graphics);

	VD_Rect text = rect;
	text.top -= 2;
	text.bottom -= 2;
	if (fCloseMessage != 0)
		text.left += TabOverlap() + 20;
	graphics->SetColor(VD_ThemeColors::Text);
	graphics->DrawTextWithHalo(
	    kTabbarHaloRadius, kTabbarHaloOpacity, fTabs[size_t(index)].label.Buffer(), text, alignment, 4);

	// The image follows the label, which a close box moves right.
	int32_t x = rect.left + fTabs[size_t(index)].width - 8;
	if (fCloseMessage != 0)
		x += TabOverlap() + 20;
	if (fTabs[size_t(index)].busy && fTabs[size_t(index)].spinner != nullptr)
		fTabs[size_t(index)].spinner->MoveTo(x, rect.top);
	else
		DrawTabImage(VD_Rect(x, rect.top, std::max(x, rect.right), rect.bottom), graphics, index);
}

void VD_TabBar::DrawCloseBox(const VD_Rect& rect, VD_Graphics* graphics)
{
	const VD_Rect box(rect.left + 4, rect.top + 4, rect.left + 16, rect.top + 16);
	if (fPressedCloseBox >= 0 && fCloseBoxHot) {
		graphics->SetColor(VD_ThemeColors::WidgetMark);
		graphics->FillRect(box);
		graphics->SetColor(VD_ThemeColors::WidgetOutline);
		graphics->FrameRect(box);
		return;
	}
	graphics->SetColor(VD_ThemeColors::WidgetFill);
	graphics->FillRect(box);
	graphics->SetColor(VD_ThemeColors::WidgetOutline);
	graphics->FrameRect(box);
	const float left = float(box.left + 3);
	const float top = float(box.top + 3);
	const float right = float(box.right - 3 + 1);
	const float bottom = float(box.bottom - 3 + 1);
	graphics->SetSmoothing(true);
	graphics->SetPenWidth(2);
	graphics->SetColor(VD_ThemeColors::HighlightColor);
	graphics->DrawLine(left, top, right, bottom);
	graphics->DrawLine(left, bottom, right, top);
	graphics->SetPenWidth(1);
	graphics->SetSmoothing(false);
}

void VD_TabBar::DrawTabImage(const VD_Rect& rect, VD_Graphics* graphics, int32_t index)
{
	if (!fEditableLabels || fPencil == nullptr || index < 0 || index >= TabCount())
		return;
	const Tab& tab = fTabs[size_t(index)];
	if (!tab.editable || tab.busy)
		return;
	const int32_t y = rect.top + rect.Height() / 2 - fPencil->height / 2;
	graphics->CompositeImage(fPencil, float(rect.left), float(y), false);
}

void VD_TabBar::DrawBaseLine(VD_Graphics* graphics, int32_t activeLeft, int32_t)
{
	graphics->SetSmoothing(false);
	const float right = float(Width() - 1);
	graphics->SetColor(VD_ThemeColors::WidgetShadow);
	graphics->DrawHorizontalLine(0, right, float(fTabHeight + 1));
	graphics->SetColor(VD_ThemeColors::WidgetOutline);
	graphics->DrawHorizontalLine(0, right, float(fTabHeight));
	const bool activeShown = fActiveTab >= 0 && fActiveTab < std::min(fVisibleCount, TabCount());
	if (!activeShown || activeLeft < 0)
		return;
	const int32_t end = activeLeft + TabExtent(fActiveTab) - 1;
	graphics->SetColor(VD_ThemeColors::WidgetShadow);
	graphics->FillRect(VD_Rect(activeLeft, fTabHeight, end, fTabHeight + 1));
	graphics->SetColor(VD_ThemeColors::TabBackground);
	graphics->FillRect(VD_Rect(activeLeft + 1, fTabHeight, end - 1, fTabHeight + 1));
}

void VD_TabBar::Draw()
{
	VD_Graphics* graphics = GetGraphics();
	if (graphics == nullptr)
		return;
	auto prepare = [this](VD_Graphics* g) {
		g->SetFont(fFont);
		g->SetBezierTolerance(2.0f);
		g->SetSmoothing(true);
	};
	prepare(graphics);
	graphics->Clear(VD_ThemeColors::WindowBackground);

	const int32_t w = Width();
	const int32_t o = TabOverlap();
	const int32_t count = TabCount();
	// A menu on screen stays until it closes; the choice comes from it.
	if (fOverflowMenu == nullptr || !fOverflowMenu->IsShown())
		fOverflowMenu.reset();

	int32_t end = 1;
	int32_t fitting = 0;
	for (int32_t i = 0; i < count; i++) {
		const int32_t advance = TabExtent(i) - o;
		if (fShowAllTabs || end + advance <= w) {
			fitting++;
			end += advance;
		}
	}
	fVisibleCount = fitting;
	fOverflowing = fOverflowMenuEnabled && fitting < count;
	if (fOverflowing) {
		const int32_t room = w - ((fChevron != nullptr ? fChevron->width : 0) + kChevronRoom);
		fVisibleCount = 0;
		end = 1;
		for (int32_t i = 0; i < count; i++) {
			const int32_t advance = TabExtent(i) - o;
			if (end + advance > room)
				break;
			end += advance;
			fVisibleCount++;
		}
		if (fOverflowMenu == nullptr) {
			fOverflowMenu = std::make_unique<VD_Menu>("Tabs");
			fOverflowMenu->SetMessageTarget(this);
			for (int32_t i = fVisibleCount; i < count; i++)
				fOverflowMenu->AddItem(fTabs[size_t(i)].label.Buffer(), 0, kOverflowChoiceMessage);
			if (fActiveTab >= fVisibleCount && fActiveTab < count)
				fOverflowMenu->CheckItemAt(fActiveTab - fVisibleCount);
		}
	}

	const int32_t visible = std::min(fVisibleCount, count);
	const int32_t alignment = (fCloseMessage == 0 && !fEditableLabels) ? kAlignCentre : kAlignLeft;
	const bool dragging = fDraggedTab >= 0 && fDraggedTab < visible;
	const int32_t draggedLeft = dragging ? _DraggedLeft() : 0;
	auto shownLeft = [&](int32_t i) {
		const int32_t left = TabLeft(i);
		if (!dragging)
			return left;
		if (i == fDraggedTab)
			return draggedLeft;
		// Tabs whose centre the dragged tab's leading edge passed make room for it.
		const int32_t centre = left + TabExtent(i) / 2;
		const int32_t shift = TabExtent(fDraggedTab) - o;
		if (i > fDraggedTab && draggedLeft + TabExtent(fDraggedTab) - 1 > centre)
			return left - shift;
		if (i < fDraggedTab && draggedLeft < centre)
			return left + shift;
		return left;
	};
	auto drawOne = [&](int32_t i, bool active) {
		DrawTab(_TabRect(shownLeft(i), i, active), graphics, i, active, alignment);
		if (fFreshGraphicsPerTab) {
			graphics->EndDraw();
			graphics = GetGraphics();
			if (graphics != nullptr)
				prepare(graphics);
		}
	};
	for (int32_t i = visible - 1; i >= 0 && graphics != nullptr; i--) {
		if (i != fActiveTab)
			drawOne(i, false);
	}
	const bool activeShown = fActiveTab >= 0 && fActiveTab < visible;
	if (activeShown && graphics != nullptr)
		drawOne(fActiveTab, true);
	if (graphics == nullptr)
		return;

	DrawBaseLine(graphics, activeShown ? shownLeft(fActiveTab) : -1, _VisibleRightEnd());
	if (fOverflowing && fChevron != nullptr) {
		graphics->CompositeImage(fChevron, float(w - fChevron->width - kChevronGap),
		    float(fTabHeight / 2 - fChevron->height / 2), false);
	}
	graphics->EndDraw();
	VD_View::Draw();
}
