// VD_Layer: its top-level views, and the routing of mouse, key and drop input to them.
#include "vd_guibase/views/vd_layer.h"

#include <algorithm>
#include <cassert>

#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_guibase/views/vd_view.h"

VD_View* ActiveTextControl = nullptr;
VD_View* EditingTextView = nullptr;

namespace {

constexpr int32_t kTabKey = -3;
constexpr int32_t kShift = 1;
constexpr int32_t kControl = 2;
constexpr int32_t kAlt = 4;

bool IsClipboardLetter(int32_t key)
{
	switch (key) {
	case 'A':
	case 'C':
	case 'V':
	case 'X':
	case 'a':
	case 'c':
	case 'v':
	case 'x':
		return true;
	default:
		return false;
	}
}

// Clears a flag for the length of a scope.
class FlagScope {
public:
	explicit FlagScope(bool& flag)
	    : fFlag(flag)
	{
		fFlag = true;
	}
	~FlagScope() { fFlag = false; }
	FlagScope(const FlagScope&) = delete;
	FlagScope& operator=(const FlagScope&) = delete;

private:
	bool& fFlag;
};

} // namespace

// #pragma mark - Views

void VD_Layer::AddView(VD_View* view)
{
	assert(view != nullptr);
	views.emplace_back(view);
	view->layer = this;
	if (attached)
		view->AttachedToWindow();
}

void VD_Layer::RemoveView(VD_View* view)
{
	if (view == nullptr)
		return;
	if (window != nullptr)
		view->DetachedFromWindow();
	if (trackingView == view)
		trackingView = nullptr;
	if (focusView != nullptr) {
		VD_View* focused = focusView;
		focused->SetFocus(false);
		focusView = nullptr;
		if (CurrentFocusView == focused)
			CurrentFocusView = nullptr;
	}
	if (hoverView != nullptr && (hoverView == view || hoverView->IsDescendantOf(view)))
		hoverView = nullptr;
	if (rootView == view)
		rootView = nullptr;
	auto it = std::find_if(views.begin(), views.end(),
	    [view](const std::unique_ptr<VD_View>& entry) { return entry.get() == view; });
	if (it == views.end())
		return;
	// The caller holds the pointer and owns the view from here on.
	(void)it->release();
	views.erase(it);
	view->layer = nullptr;
}

void VD_Layer::DeleteView(VD_View* view)
{
	delete view;
}

void VD_Layer::SetRootView(VD_View* view)
{
	if (view == nullptr)
		return;
	rootView = view;
	view->frame.MoveTo(0, 0);
	view->FrameChanged();
	view->SetSize(bounds.Width(), view->Height());
	AddView(view);
}

void VD_Layer::ViewDocked(VD_View*)
{
}

void VD_Layer::ViewUndocked(VD_View*)
{
}

void VD_Layer::Resized(VD_Point oldSize, VD_Point newSize)
{
	for (size_t i = 0; i < views.size(); i++)
		views[i]->_Follow(oldSize, newSize);
}

void VD_Layer::Layout()
{
	for (size_t i = 0; i < views.size(); i++)
		views[i]->Layout();
	if (views.size() == 1) {
		VD_View* view = views.front().get();
		view->frame.MoveTo(0, 0);
		view->FrameChanged();
		const VD_Point size = view->PreferredSize();
		view->SetSize(size.x, size.y);
		SetSize(size.x, size.y);
	} else if (views.size() == 2 && rootView != nullptr) {
		VD_View* other = views[0].get() == rootView ? views[1].get() : views[0].get();
		other->frame.MoveTo(0, rootView->frame.bottom + 1);
		other->FrameChanged();
		const VD_Point size = other->PreferredSize();
		other->SetSize(size.x, size.y);
		SetSize(size.x, size.y + rootView->Height());
		rootView->frame.MoveTo(0, 0);
		rootView->FrameChanged();
		rootView->SetSize(size.x, rootView->Height());
	}
}

VD_View* VD_Layer::_ViewAt(VD_Point point) const
{
	for (const auto& view : views) {
		if (view->frame.Contains(point))
			return view.get();
	}
	return nullptr;
}

bool VD_Layer::_WindowButtonDown() const
{
	return window != nullptr && (window->leftDown || window->middleDown || window->rightDown);
}

// #pragma mark - Mouse

void VD_Layer::MouseDown(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event)
{
	if (window != nullptr && !_WindowButtonDown())
		trackingView = nullptr;
	if (trackingView == nullptr) {
		trackingView = _ViewAt(point);
		if (trackingView == nullptr)
			return;
	}
	VD_View* view = trackingView;
	if (focusView != nullptr && focusView != view && view->AcceptsFocus()) {
		VD_View* focused = focusView;
		if (CurrentFocusView == focused)
			CurrentFocusView = nullptr;
		focused->SetFocus(false);
		focusView = nullptr;
	}
	if (focusView != view && view->AcceptsFocus() && view->IsEnabled())
		view->SetFocus(true);
	view->DispatchMouseDown(point - view->Origin(), button, modifiers, event);
}

void VD_Layer::MouseDownOutside(VD_Point, int32_t, int32_t, VD_Message*)
{
}

void VD_Layer::MouseMoved(VD_Point point, int32_t modifiers, VD_Message* event)
{
	if (trackingView != nullptr) {
		trackingView->DispatchMouseMoved(point - trackingView->Origin(), modifiers, event);
		return;
	}
	bool any = false;
	for (size_t i = 0; i < views.size(); i++) {
		VD_View* view = views[i].get();
		if (!view->frame.Contains(point))
			continue;
		any = true;
		view->_MakeCursorCurrent();
		view->DispatchMouseMoved(point - view->Origin(), modifiers, event);
	}
	if (!any)
		SetHoverView(nullptr);
}

void VD_Layer::MouseUp(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event)
{
	VD_View* view = trackingView;
	if (view == nullptr)
		return;
	if (window != nullptr && !_WindowButtonDown())
		trackingView = nullptr;
	view->DispatchMouseUp(point - view->Origin(), button, modifiers, event);
}

VD_View* VD_Layer::_OverlayTarget(VD_Point point)
{
	if (trackingView != nullptr)
		return trackingView;
	VD_View* view = _ViewAt(point);
	if (view != nullptr)
		view->_MakeCursorCurrent();
	return view;
}

void VD_Layer::MouseWheel(float distance, VD_Point point, int32_t modifiers, VD_Message* event)
{
	if (VD_View* view = _OverlayTarget(point))
		view->DispatchMouseWheel(distance, point - view->Origin(), modifiers, event);
}

void VD_Layer::Magnify(float amount, VD_Point point, int32_t modifiers, VD_Message* event)
{
	if (VD_View* view = _OverlayTarget(point))
		view->DispatchMagnify(amount, point - view->Origin(), modifiers, event);
}

void VD_Layer::Gesture(VD_Point point, int32_t modifiers, VD_Message* event)
{
	if (VD_View* view = _OverlayTarget(point))
		view->DispatchGesture(point - view->Origin(), modifiers, event);
}

void VD_Layer::Rotate(float degrees, VD_Point point, int32_t modifiers, VD_Message* event)
{
	if (VD_View* view = _OverlayTarget(point))
		view->DispatchRotate(degrees, point - view->Origin(), modifiers, event);
}

bool VD_Layer::IgnoresPenButton(VD_Point point)
{
	VD_View* view = _ViewAt(point);
	return view != nullptr ? view->IgnoresPenButton(point - view->Origin()) : true;
}

VD_View* VD_Layer::MouseView() const
{
	VD_View* view = trackingView;
	if (view == nullptr)
		return nullptr;
	while (view->mouseTarget != nullptr && view->mouseTarget != view)
		view = view->mouseTarget;
	return view;
}

void VD_Layer::ForgetPress()
{
	for (VD_View* view = trackingView; view != nullptr;) {
		VD_View* next = view->mouseTarget != view ? view->mouseTarget : nullptr;
		view->leftDown = view->middleDown = view->rightDown = false;
		view->mouseTarget = nullptr;
		view = next;
	}
	trackingView = nullptr;
}

void VD_Layer::SetHoverView(VD_View* view)
{
	if (view != hoverView && hoverView != nullptr && window != nullptr && !_WindowButtonDown()) {
		// The old hover view sees the pointer outside itself: the mouse has left it.
		VD_View* old = hoverView;
		VD_Message empty;
		old->MouseMoved(old->LayerToView(WindowToLayer(window->lastMousePoint)), 0, &empty);
	}
	hoverView = view;
}

// #pragma mark - Drops

void VD_Layer::DropFiles(const VD_ArrayList& paths, VD_Point point, int32_t modifiers)
{
	if (VD_View* view = _ViewAt(point))
		view->DropFiles(paths, point - view->Origin(), modifiers);
}

void VD_Layer::DropItems(DragInfo* data, VD_Point point, int32_t modifiers)
{
	if (VD_View* view = _ViewAt(point))
		view->DropItems(data, point - view->Origin(), modifiers);
}

// #pragma mark - Keys and focus

bool VD_Layer::_HoldsLayer() const
{
	if (window == nullptr)
		return true;
	for (int32_t i = 0; i < window->layerCount; i++) {
		if (window->layers[i] == this)
			return true;
	}
	return false;
}

VD_View* VD_Layer::_KeyTarget()
{
	if (focusView == nullptr) {
		for (const auto& view : views) {
			if (view->hasFocus) {
				focusView = view.get();
				break;
			}
		}
		if (focusView == nullptr)
			return nullptr;
	}
	if (!focusView->hasFocus) {
		if (CurrentFocusView == focusView)
			CurrentFocusView = nullptr;
		focusView = nullptr;
		return nullptr;
	}
	return focusView;
}

void VD_Layer::KeyDown(int32_t key, int32_t modifiers, int32_t extra)
{
	VD_View* menuBar = rootView;
	if (menuBar == nullptr && window != nullptr && window->layerCount > 0
	    && window->layers[0] != this) {
		for (int32_t i = 1; i < window->layerCount; i++) {
			if (window->layers[i] == this) {
				menuBar = window->layers[i - 1]->rootView;
				break;
			}
		}
	}
	const bool clipboardKey = (modifiers & (kControl | kAlt)) != 0 && IsClipboardLetter(key)
	    && ActiveTextControl != nullptr;
	if (menuBar != nullptr && (modifiers & kControl) != 0 && !clipboardKey) {
		menuBar->KeyDown(key, modifiers, extra);
		// The command may have closed this layer.
		if (!_HoldsLayer())
			return;
	}
	if (key == kTabKey && TabMovesFocus()) {
		_CycleFocus((modifiers & kShift) != 0);
		return;
	}
	if (VD_View* target = _KeyTarget())
		target->KeyDown(key, modifiers, extra);
}

void VD_Layer::KeyUp(int32_t key, int32_t modifiers, int32_t extra)
{
	if (VD_View* target = _KeyTarget())
		target->KeyUp(key, modifiers, extra);
}

void VD_Layer::_CycleFocus(bool backwards)
{
	FlagScope cycling(TabFocusCycling);
	const int32_t count = CountViews();
	if (count == 0)
		return;
	const int32_t step = backwards ? -1 : 1;
	const int32_t first = backwards ? count - 1 : 0;
	int32_t current = -1;
	for (int32_t i = 0; i < count; i++) {
		if (views[size_t(i)]->HasFocusWithin()) {
			current = i;
			break;
		}
	}
	int32_t start = first;
	if (current >= 0)
		start = views[size_t(current)]->hasFocus ? current + step : current;
	for (int32_t i = start; i >= 0 && i < count; i += step) {
		if (VD_View* found = views[size_t(i)]->NextFocusView(backwards)) {
			_GiveTabFocus(found);
			return;
		}
	}
	if (focusView != nullptr)
		focusView->_LoseFocus();
	for (int32_t i = first; i >= 0 && i < count; i += step) {
		if (VD_View* found = views[size_t(i)]->NextFocusView(backwards)) {
			_GiveTabFocus(found);
			return;
		}
	}
}

void VD_Layer::_GiveTabFocus(VD_View* found)
{
	VD_View* previous = focusView;
	if (previous != nullptr && (previous->AcceptsFocus() || previous->hasFocus))
		previous->_LoseFocus();
	focusView = found;
	found->hasFocus = true;
	VD_Layer* holder = found->FindLayer();
	if (holder != nullptr) {
		holder->focusView = found;
		holder->SetFocusView(found);
	}
	found->FocusChanged(true);
}

void VD_Layer::SetFocusView(VD_View* view)
{
	if (CurrentFocusView != nullptr && CurrentFocusView != view) {
		VD_View* current = CurrentFocusView;
		CurrentFocusView = nullptr;
		if (current != focusView)
			current->SetFocus(false);
	}
	if (focusView != nullptr && focusView != view) {
		VD_View* focused = focusView;
		focusView = nullptr;
		focused->SetFocus(false);
	}
	if (view == nullptr) {
		focusView = nullptr;
		CurrentFocusView = nullptr;
		return;
	}
	if (view != focusView) {
		if (view->AcceptsFocus() && view->IsEnabled()) {
			focusView = view;
			if (view->hasFocus) {
				CurrentFocusView = view;
				return;
			}
			view->SetFocus(true);
		}
	}
	CurrentFocusView = focusView;
}

void VD_Layer::PrepareMenuBar()
{
}

void VD_Layer::MenuBarPressed()
{
}

void VD_Layer::MenuClosed()
{
}
