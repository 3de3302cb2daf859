// VD_View: mouse dispatch down the tree, focus, Tab order and tool tips.
#include "vd_guibase/views/vd_view.h"

#include "vd_base/foundation/vd_arraylist.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_guibase/views/vd_layer.h"
#include "vd_guibase/views/vd_tooltipbase.h"

namespace {

constexpr int32_t kLeftButton = 1;
constexpr int32_t kRightButton = 2;
constexpr int32_t kMiddleButton = 4;

} // namespace

VD_View* VD_View::_ChildAt(VD_Point point) const
{
	for (const auto& child : children) {
		if (child->frame.Contains(point))
			return child.get();
	}
	return nullptr;
}

void VD_View::_SetButton(int32_t button, bool down)
{
	switch (button) {
	case kLeftButton:
		leftDown = down;
		break;
	case kRightButton:
		rightDown = down;
		break;
	case kMiddleButton:
		middleDown = down;
		break;
	default:
		break;
	}
}

bool VD_View::IsMouseDragging(int32_t button) const
{
	switch (button) {
	case kLeftButton:
		return leftDown;
	case kRightButton:
		return rightDown;
	case kMiddleButton:
		return middleDown;
	default:
		return _AnyButtonDown();
	}
}

// #pragma mark - Press, move, release

void VD_View::_DropLayerFocus(VD_View* except)
{
	VD_Layer* found = FindLayer();
	if (found == nullptr || found->focusView == nullptr || found->focusView == except)
		return;
	VD_View* focused = found->focusView;
	if (CurrentFocusView == focused)
		CurrentFocusView = nullptr;
	focused->SetFocus(false);
	found->focusView = nullptr;
}

void VD_View::DispatchMouseDown(
    VD_Point point, int32_t button, int32_t modifiers, VD_Message* event)
{
	if (!_AnyButtonDown())
		mouseTarget = nullptr;
	_SetButton(button, true);
	if (mouseTarget == nullptr) {
		mouseTarget = _ChildAt(point);
		if (mouseTarget == nullptr) {
			mouseTarget = this;
			_DropLayerFocus(this);
			MouseDown(point, button, modifiers, event);
			return;
		}
	}
	VD_View* target = mouseTarget;
	VD_Layer* found = FindLayer();
	VD_View* before = found != nullptr ? found->focusView : nullptr;
	const bool accepts = target->AcceptsFocus();
	if (before != nullptr && before != target && accepts)
		_DropLayerFocus(target);
	const VD_View* now = found != nullptr ? found->focusView : nullptr;
	if (now != target && accepts && target->IsEnabled())
		target->SetFocus(true);
	if (target == this || target->IsKindOf("VD_Table")) {
		if (found != nullptr && before != nullptr && found->focusView == before && before != target)
			_DropLayerFocus(target);
	}
	if (target == this) {
		MouseDown(point, button, modifiers, event);
		return;
	}
	target->DispatchMouseDown(point - target->Origin(), button, modifiers, event);
}

void VD_View::DispatchMouseMoved(VD_Point point, int32_t modifiers, VD_Message* event)
{
	if (mouseTarget != nullptr && mouseTarget != this) {
		mouseTarget->DispatchMouseMoved(point - mouseTarget->Origin(), modifiers, event);
		return;
	}
	if (mouseTarget == nullptr) {
		if (VD_View* child = _ChildAt(point)) {
			child->_MakeCursorCurrent();
			child->DispatchMouseMoved(point - child->Origin(), modifiers, event);
			return;
		}
	}
	if (VD_Layer* found = FindLayer())
		found->SetHoverView(this);
	MouseMoved(point, modifiers, event);
}

void VD_View::DispatchMouseUp(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event)
{
	_SetButton(button, false);
	if (mouseTarget == nullptr || mouseTarget == this) {
		if (!_AnyButtonDown())
			mouseTarget = nullptr;
		MouseUp(point, button, modifiers, event);
		return;
	}
	VD_View* target = mouseTarget;
	if (!_AnyButtonDown())
		mouseTarget = nullptr;
	target->DispatchMouseUp(point - target->Origin(), button, modifiers, event);
}

void VD_View::MouseDown(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event)
{
	if (toolTip != nullptr)
		toolTip->Hide(false);
	if (parent != nullptr)
		parent->MouseDown(point + Origin(), button, modifiers, event);
}

void VD_View::MouseMoved(VD_Point point, int32_t modifiers, VD_Message* event)
{
	if (parent == nullptr)
		return;
	TrackToolTip(point);
	parent->MouseMoved(point + Origin(), modifiers, event);
}

void VD_View::MouseUp(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event)
{
	if (parent != nullptr)
		parent->MouseUp(point + Origin(), button, modifiers, event);
}

// #pragma mark - Wheel and gestures

void VD_View::_OwnOverlay(
    _Overlay kind, float value, VD_Point point, int32_t modifiers, VD_Message* event)
{
	switch (kind) {
	case _Overlay::kWheel:
		MouseWheel(value, point, modifiers, event);
		break;
	case _Overlay::kMagnify:
		Magnify(value, point, modifiers, event);
		break;
	case _Overlay::kGesture:
		Gesture(point, modifiers, event);
		break;
	case _Overlay::kRotate:
		Rotate(value, point, modifiers, event);
		break;
	}
}

void VD_View::_DispatchOverlay(
    _Overlay kind, float value, VD_Point point, int32_t modifiers, VD_Message* event)
{
	if (mouseTarget == this) {
		_OwnOverlay(kind, value, point, modifiers, event);
		return;
	}
	if (mouseTarget != nullptr) {
		mouseTarget->_DispatchOverlay(kind, value, point - mouseTarget->Origin(), modifiers, event);
		return;
	}
	// Every view under the pointer, innermost first: a scrolling view scrolls even when the
	// wheel turns over one of its children.
	for (size_t i = 0; i < children.size(); i++) {
		VD_View* child = children[i].get();
		if (!child->frame.Contains(point))
			continue;
		child->_MakeCursorCurrent();
		child->_DispatchOverlay(kind, value, point - child->Origin(), modifiers, event);
	}
	_OwnOverlay(kind, value, point, modifiers, event);
}

void VD_View::DispatchMouseWheel(
    float distance, VD_Point point, int32_t modifiers, VD_Message* event)
{
	_DispatchOverlay(_Overlay::kWheel, distance, point, modifiers, event);
}

void VD_View::DispatchMagnify(float amount, VD_Point point, int32_t modifiers, VD_Message* event)
{
	_DispatchOverlay(_Overlay::kMagnify, amount, point, modifiers, event);
}

void VD_View::DispatchGesture(VD_Point point, int32_t modifiers, VD_Message* event)
{
	_DispatchOverlay(_Overlay::kGesture, 0, point, modifiers, event);
}

void VD_View::DispatchRotate(float degrees, VD_Point point, int32_t modifiers, VD_Message* event)
{
	_DispatchOverlay(_Overlay::kRotate, degrees, point, modifiers, event);
}

void VD_View::MouseWheel(float, VD_Point, int32_t, VD_Message*)
{
}

void VD_View::Magnify(float, VD_Point, int32_t, VD_Message*)
{
}

void VD_View::Gesture(VD_Point, int32_t, VD_Message*)
{
}

void VD_View::Rotate(float, VD_Point, int32_t, VD_Message*)
{
}

void VD_View::MouseExited()
{
	for (size_t i = 0; i < children.size(); i++)
		children[i]->MouseExited();
}

bool VD_View::IgnoresPenButton(VD_Point point)
{
	VD_View* child = _ChildAt(point);
	return child != nullptr ? child->IgnoresPenButton(point - child->Origin()) : true;
}

void VD_View::DropFiles(const VD_ArrayList& paths, VD_Point point, int32_t modifiers)
{
	if (VD_View* child = _ChildAt(point))
		child->DropFiles(paths, point - child->Origin(), modifiers);
}

void VD_View::DropItems(DragInfo* data, VD_Point point, int32_t modifiers)
{
	if (VD_View* child = _ChildAt(point))
		child->DropItems(data, point - child->Origin(), modifiers);
}

void VD_View::KeyDown(int32_t, int32_t, int32_t)
{
}

void VD_View::KeyUp(int32_t, int32_t, int32_t)
{
}

// #pragma mark - Focus

void VD_View::_LoseFocus()
{
	hasFocus = false;
	VD_Layer* found = FindLayer();
	if (found != nullptr && found->focusView == this)
		found->focusView = nullptr;
	if (CurrentFocusView == this)
		CurrentFocusView = nullptr;
	FocusChanged(false);
}

void VD_View::SetFocus(bool give)
{
	VD_Layer* found = FindLayer();
	if (!AcceptsFocus() && !(hasFocus && !give))
		return;
	hasFocus = give;
	if (found != nullptr) {
		if (give) {
			found->SetFocusView(this);
		} else if (found->focusView == this) {
			found->focusView = nullptr;
		}
	}
	// Kept in step with the layers: a view that gave the focus up is nobody's focus.
	if (!give && CurrentFocusView == this)
		CurrentFocusView = nullptr;
	FocusChanged(hasFocus);
}

bool VD_View::HasFocusWithin() const
{
	for (const auto& child : children) {
		if (child->HasFocusWithin())
			return true;
	}
	return hasFocus;
}

void VD_View::ClearFocusInSubtree()
{
	for (size_t i = 0; i < children.size(); i++) {
		VD_View* child = children[i].get();
		if (child->hasFocus)
			child->_LoseFocus();
		child->ClearFocusInSubtree();
	}
}

VD_View* VD_View::NextFocusView(bool backwards)
{
	const int32_t count = CountChildren();
	if (count > 0) {
		const int32_t step = backwards ? -1 : 1;
		int32_t current = -1;
		for (int32_t i = 0; i < count; i++) {
			if (children[size_t(i)]->HasFocusWithin()) {
				current = i;
				break;
			}
		}
		int32_t start;
		if (current < 0)
			start = backwards ? count - 1 : 0;
		else
			start = children[size_t(current)]->hasFocus ? current + step : current;
		for (int32_t i = start; i >= 0 && i < count; i += step) {
			if (VD_View* found = children[size_t(i)]->NextFocusView(backwards))
				return found;
		}
	}
	return enabled && AcceptsFocus() ? this : nullptr;
}

// #pragma mark - Tool tips

void VD_View::SetToolTip(const char* text)
{
	toolTipText.Set(text != nullptr ? text : "");
	if (toolTipText.Length() == 0) {
		toolTip.reset();
		return;
	}
	if (toolTip != nullptr)
		return;
	toolTip = VD_ToolTipBase::Make();
	if (toolTip != nullptr) {
		toolTip->SetShowDelay(toolTipDelay);
		toolTip->SetDisplayTime(toolTipDuration);
	}
}

void VD_View::TrackToolTip(VD_Point point)
{
	if (toolTip == nullptr || _AnyButtonDown() || toolTipText.Length() == 0)
		return;
	VD_Wnd* window = GetWnd();
	if (window == nullptr)
		return;
	// The layer tells the view the mouse left it with one last move outside: the tip goes
	// rather than waiting to appear where the view is not.
	if (!LocalBounds().Contains(point)) {
		toolTip->Hide(false);
		return;
	}
	toolTip->Show(window, ViewToWindow(point), toolTipText.Buffer(), -1);
}
