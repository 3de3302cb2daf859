#include "vd_guibase/views/vd_view.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "vd_base/drawing/vd_graphics.h"
#include "vd_guibase/shell/vd_platformimage.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_guibase/views/vd_layer.h"
#include "vd_guibase/views/vd_tooltipbase.h"
#include "vd_guibase/views/vd_viewhooks.h"

VD_View* CurrentFocusView = nullptr;
bool TabFocusCycling = false;

namespace {

constexpr int32_t kInitialSize = 32;
constexpr int32_t kInitialChildCapacity = 4;
constexpr int32_t kMaximumSize = 64000;

} // namespace

VD_View::VD_View(int32_t followFlags)
    : frame(0, 0, kInitialSize - 1, kInitialSize - 1)
    , followFlags(followFlags)
{
	VD_View::Init();
	stretchable = false;
}

VD_View::VD_View(const VD_View& source)
    : VD_Handler()
    , frame(0, 0, kInitialSize - 1, kInitialSize - 1)
{
	VD_View::Init();
	stretchable = false;
	VD_View::Assign(source);
}

namespace {
void (*sDestroyHook)(VD_View* view) = nullptr;
} // namespace

void SetViewDestroyHook(void (*hook)(VD_View* view))
{
	sDestroyHook = hook;
}

VD_View::~VD_View()
{
	if (sDestroyHook != nullptr)
		sDestroyHook(this);
	mouseTarget = nullptr;
	if (CurrentFocusView == this)
		CurrentFocusView = nullptr;
	children.clear();
	toolTip.reset();
}

const char* VD_View::ClassName() const
{
	return "VD_View";
}

bool VD_View::IsKindOf(const char* name) const
{
	return std::strcmp(name, "VD_View") == 0 || VD_Handler::IsKindOf(name);
}

void VD_View::HandleMessage(VD_Message* message)
{
	if (parent != nullptr)
		parent->HandleMessage(message);
	else if (layer != nullptr)
		layer->HandleMessage(message);
}

// #pragma mark - Copying

VD_View& VD_View::Assign(const VD_View& other)
{
	if (&other == this)
		return *this;
	VD_Handler::Assign(other);
	if (CurrentFocusView == this)
		CurrentFocusView = nullptr;
	children.clear();
	toolTip.reset();
	frame = other.frame;
	preferredSize = other.preferredSize;
	followFlags = other.followFlags;
	alignment = other.alignment;
	indent = other.indent;
	stretchable = other.stretchable;
	collapsible = other.collapsible;
	enabled = other.enabled;
	toolTipDelay = other.toolTipDelay;
	toolTipDuration = other.toolTipDuration;
	toolTipText = other.toolTipText;
	if (other.toolTip != nullptr)
		toolTip = other.toolTip->CloneToolTip();
	layer = nullptr;
	parent = nullptr;
	leftDown = middleDown = rightDown = false;
	hasFocus = false;
	mouseTarget = nullptr;
	cursor = other.cursor;
	children.reserve(other.children.capacity());
	for (const auto& child : other.children) {
		std::unique_ptr<VD_View> copy = child->Clone();
		copy->parent = this;
		children.push_back(std::move(copy));
	}
	return *this;
}

std::unique_ptr<VD_View> VD_View::Clone() const
{
	return std::make_unique<VD_View>(*this);
}

void VD_View::Init()
{
	toolTipDelay = 0.75f;
	toolTipDuration = 3.0f;
	toolTip.reset();
	preferredSize = VD_Point(-1, -1);
	alignment = ALIGN_CENTER;
	indent = 0;
	layer = nullptr;
	parent = nullptr;
	leftDown = middleDown = rightDown = false;
	hasFocus = false;
	enabled = true;
	stretchable = false;
	collapsible = false;
	children.clear();
	children.reserve(kInitialChildCapacity);
	mouseTarget = nullptr;
	cursor = nullptr;
}

// #pragma mark - Size

void VD_View::SetSize(int32_t width, int32_t height)
{
	const VD_Point oldSize = Size();
	SetSizeQuietly(width, height);
	FrameChanged();
	Resized(oldSize, Size());
}

void VD_View::SetSizeQuietly(int32_t width, int32_t height)
{
	frame.right = frame.left + width - 1;
	frame.bottom = frame.top + height - 1;
	if (preferredSize.x < 0)
		preferredSize.x = width;
	if (preferredSize.y < 0)
		preferredSize.y = height;
}

void VD_View::ResizeTo(int32_t width, int32_t height)
{
	preferredSize = VD_Point(-1, -1);
	SetSize(width, height);
}

void VD_View::MoveTo(int32_t x, int32_t y)
{
	frame.MoveTo(x, y);
	FrameChanged();
}

void VD_View::SetPreferredSize(int32_t width, int32_t height)
{
	preferredSize = VD_Point(width, height);
}

VD_Rect VD_View::LocalBounds() const
{
	return VD_Rect(0, 0, Width() - 1, Height() - 1);
}

void VD_View::_Follow(VD_Point oldSize, VD_Point newSize)
{
	const int32_t dx = newSize.x - oldSize.x;
	const int32_t dy = newSize.y - oldSize.y;
	VD_Rect target = frame;
	if ((followFlags & FOLLOW_RIGHT) != 0) {
		target.right += dx;
		if ((followFlags & FOLLOW_LEFT) == 0)
			target.left += dx;
	}
	if ((followFlags & FOLLOW_BOTTOM) != 0) {
		target.bottom += dy;
		if ((followFlags & FOLLOW_TOP) == 0)
			target.top += dy;
	}
	frame.MoveTo(target.left, target.top);
	FrameChanged();
	SetSize(target.Width(), target.Height());
}

void VD_View::Resized(VD_Point oldSize, VD_Point newSize)
{
	for (size_t i = 0; i < children.size(); i++)
		children[i]->_Follow(oldSize, newSize);
}

void VD_View::FrameChanged()
{
	for (size_t i = 0; i < children.size(); i++)
		children[i]->FrameChanged();
}

void VD_View::Layout()
{
	for (size_t i = 0; i < children.size(); i++)
		children[i]->Layout();
	if (children.size() == 1) {
		VD_View* child = children.front().get();
		child->frame.MoveTo(0, 0);
		child->FrameChanged();
		const VD_Point size = child->PreferredSize();
		child->SetSizeQuietly(size.x, size.y);
		SetSizeQuietly(size.x, size.y);
	} else if (children.empty()) {
		const VD_Point size = PreferredSize();
		SetSizeQuietly(size.x, size.y);
	}
}

void VD_View::Relayout()
{
	for (size_t i = 0; i < children.size(); i++)
		children[i]->Relayout();
}

void VD_View::LayerRefreshed()
{
	for (size_t i = 0; i < children.size(); i++)
		children[i]->LayerRefreshed();
}

VD_Point VD_View::MinimumSize()
{
	return VD_Point(1, 1);
}

VD_Point VD_View::PreferredSize()
{
	return preferredSize;
}

VD_Point VD_View::MaximumSize()
{
	return VD_Point(kMaximumSize, kMaximumSize);
}

bool VD_View::IsLayoutContainer() const
{
	return false;
}

bool VD_View::IsStretchable() const
{
	return stretchable;
}

void VD_View::SetStretchable(bool flag)
{
	stretchable = flag;
}

// #pragma mark - Tree

void VD_View::AddChild(VD_View* child)
{
	assert(child != nullptr && child != this);
	children.emplace_back(child);
	child->parent = this;
	VD_Layer* found = FindLayer();
	if (found != nullptr && found->window != nullptr)
		child->AttachedToWindow();
}

void VD_View::RemoveChild(VD_View* child)
{
	auto it = std::find_if(children.begin(), children.end(),
	    [child](const std::unique_ptr<VD_View>& entry) { return entry.get() == child; });
	if (it == children.end())
		return;
	VD_Layer* found = FindLayer();
	if (found != nullptr && found->hoverView != nullptr
	    && (found->hoverView == child || found->hoverView->IsDescendantOf(child)))
		found->SetHoverView(nullptr);
	if (found != nullptr && found->window != nullptr)
		child->DetachedFromWindow();
	if (mouseTarget == child)
		mouseTarget = nullptr;
	if (child->hasFocus)
		child->_LoseFocus();
	child->ClearFocusInSubtree();
	DetachChild(child);
}

void VD_View::DetachChild(VD_View* child)
{
	auto it = std::find_if(children.begin(), children.end(),
	    [child](const std::unique_ptr<VD_View>& entry) { return entry.get() == child; });
	if (it == children.end())
		return;
	// The caller holds the pointer and owns the child from here on.
	(void)it->release();
	children.erase(it);
	child->parent = nullptr;
	child->layer = nullptr;
}

bool VD_View::IsDescendantOf(const VD_View* view) const
{
	for (const VD_View* up = parent; up != nullptr; up = up->parent) {
		if (up == view)
			return true;
	}
	return false;
}

VD_Layer* VD_View::FindLayer() const
{
	for (const VD_View* view = this; view != nullptr; view = view->parent) {
		if (view->layer != nullptr)
			return view->layer;
	}
	return nullptr;
}

VD_Wnd* VD_View::GetWnd() const
{
	VD_Layer* found = FindLayer();
	return found != nullptr ? found->window : nullptr;
}

int32_t VD_View::GetPixelScale() const
{
	VD_Wnd* window = GetWnd();
	return window != nullptr ? window->GetPixelScale() : 1;
}

VD_PlatformImage* VD_View::LayerImage() const
{
	VD_Layer* found = FindLayer();
	return found != nullptr ? &found->Image() : nullptr;
}

void VD_View::AttachedToWindow()
{
	for (size_t i = 0; i < children.size(); i++)
		children[i]->AttachedToWindow();
}

void VD_View::DetachedFromWindow()
{
	for (size_t i = 0; i < children.size(); i++)
		children[i]->DetachedFromWindow();
}

// #pragma mark - Coordinates

VD_Rect VD_View::GetLayerFrame() const
{
	if (parent == nullptr)
		return frame;
	const VD_Point corner = parent->GetLayerFrame().LeftTop();
	VD_Rect result = frame;
	result.Offset(corner.x, corner.y);
	return result;
}

VD_Point VD_View::ViewToLayer(VD_Point point) const
{
	if (FindLayer() == nullptr)
		return point;
	return point + GetLayerFrame().LeftTop();
}

VD_Rect VD_View::ViewToLayer(VD_Rect rect) const
{
	if (FindLayer() == nullptr)
		return rect;
	const VD_Point corner = GetLayerFrame().LeftTop();
	rect.Offset(corner.x, corner.y);
	return rect;
}

VD_Point VD_View::LayerToView(VD_Point point) const
{
	if (FindLayer() == nullptr)
		return point;
	return point - GetLayerFrame().LeftTop();
}

VD_Point VD_View::ViewToWindow(VD_Point point) const
{
	VD_Layer* found = FindLayer();
	if (found == nullptr)
		return point;
	return ViewToLayer(point) + found->Origin();
}

VD_Rect VD_View::ViewToWindow(VD_Rect rect) const
{
	VD_Layer* found = FindLayer();
	if (found == nullptr)
		return rect;
	rect = ViewToLayer(rect);
	rect.Offset(found->bounds.left, found->bounds.top);
	return rect;
}

VD_Point VD_View::WindowToView(VD_Point point) const
{
	VD_Layer* found = FindLayer();
	if (found == nullptr)
		return point;
	return LayerToView(point - found->Origin());
}

VD_Rect VD_View::WindowToView(VD_Rect rect) const
{
	VD_Layer* found = FindLayer();
	if (found == nullptr)
		return rect;
	const VD_Point corner = GetLayerFrame().LeftTop() + found->Origin();
	rect.Offset(-corner.x, -corner.y);
	return rect;
}

VD_Rect VD_View::LayerFramePixels() const
{
	const int32_t s = GetPixelScale();
	const VD_Rect r = GetLayerFrame();
	return VD_Rect(r.left * s, r.top * s, (r.right + 1) * s - 1, (r.bottom + 1) * s - 1);
}

VD_Rect VD_View::PixelBounds() const
{
	const int32_t s = GetPixelScale();
	return VD_Rect(0, 0, Width() * s - 1, Height() * s - 1);
}

bool VD_View::ClipToVisible(VD_Rect& rect) const
{
	VD_Rect clipped = rect;
	const VD_View* top = this;
	for (const VD_View* view = this; view != nullptr; view = view->parent) {
		if (!view->LocalBounds().Intersect(clipped))
			return false;
		clipped.Offset(view->frame.left, view->frame.top);
		top = view;
	}
	if (top->layer != nullptr && !top->layer->LocalBounds().Intersect(clipped))
		return false;
	rect = clipped;
	return true;
}

// #pragma mark - Drawing

void VD_View::UpdateScreen(const VD_Rect& rect)
{
	VD_Layer* found = FindLayer();
	if (found != nullptr)
		found->UpdateScreen(ViewToLayer(rect));
}

void VD_View::UpdateScreen()
{
	VD_Layer* found = FindLayer();
	if (found != nullptr)
		found->UpdateScreen(GetLayerFrame());
}

void VD_View::UpdateScreenNow(const VD_Rect& rect)
{
	VD_Layer* found = FindLayer();
	if (found != nullptr)
		found->UpdateScreenNow(ViewToLayer(rect));
}

void VD_View::UpdateScreenNow()
{
	VD_Layer* found = FindLayer();
	if (found != nullptr)
		found->UpdateScreenNow(GetLayerFrame());
}

void VD_View::UpdateChangedScreenNow()
{
	VD_Layer* found = FindLayer();
	if (found != nullptr)
		found->UpdateChangedScreenNow(GetLayerFrame());
}

void VD_View::Draw()
{
	for (size_t i = 0; i < children.size(); i++)
		children[i]->Draw();
}

VD_PixelBuffer* VD_View::GetPixelBuffer()
{
	VD_Layer* found = FindLayer();
	if (found == nullptr)
		return nullptr;
	VD_Rect visible = LocalBounds();
	if (!ClipToVisible(visible))
		return nullptr;
	const int32_t s = GetPixelScale();
	if (s > 1) {
		visible = VD_Rect(visible.left * s, visible.top * s, (visible.right + 1) * s - 1,
		    (visible.bottom + 1) * s - 1);
	}
	VD_PixelBuffer* image = found->Image().Buffer();
	if (image == nullptr || image->data == nullptr)
		return nullptr;
	if (image->SubBuffer(visible, pixelBuffer, false) != 0)
		return nullptr;
	return &pixelBuffer;
}

VD_Graphics* VD_View::GetGraphics()
{
	VD_Layer* found = FindLayer();
	if (found == nullptr)
		return nullptr;
	VD_PixelBuffer* target = GetPixelBuffer();
	if (target == nullptr)
		return nullptr;
	VD_Graphics* graphics = found->BeginDraw();
	if (graphics == nullptr || graphics->AttachBuffer(target) != 0)
		return nullptr;
	VD_Rect visible = LocalBounds();
	if (!ClipToVisible(visible))
		return nullptr;
	const VD_Rect inLayer = GetLayerFrame();
	graphics->SetViewMode(VD_Graphics::VIEW_MODE_PIXEL);
	graphics->SetViewOffset(float(inLayer.left - visible.left), float(inLayer.top - visible.top));
	graphics->SetViewPixelScaling(GetPixelScale());
	graphics->BeginDraw();
	return graphics;
}

bool VD_View::DrawsOwnWindow()
{
	return false;
}

// #pragma mark - Enabling, cursor, lock

void VD_View::Enable(bool enable)
{
	for (size_t i = 0; i < children.size(); i++)
		children[i]->Enable(enable);
	enabled = enable;
	if (!enable && hasFocus)
		_LoseFocus();
	EnabledChanged(enable);
}

void VD_View::EnabledChanged(bool)
{
}

void VD_View::SetCursor(VD_Cursor* value)
{
	cursor = value;
	VD_Wnd* window = GetWnd();
	if (window == nullptr)
		return;
	if (!LocalBounds().Contains(WindowToView(window->lastMousePoint)))
		return;
	window->cursor = value;
	// A tool changed while the pointer rests over its view shows its cursor at once.
	if (window->IsMouseInside())
		(void)window->ShowCurrentCursor();
}

void VD_View::_MakeCursorCurrent()
{
	if (cursor == nullptr)
		return;
	if (VD_Wnd* window = GetWnd())
		window->cursor = cursor;
}

bool VD_View::LockWindow(int32_t milliseconds)
{
	VD_Layer* found = FindLayer();
	return found != nullptr && found->LockWindow(milliseconds);
}

void VD_View::UnlockWindow()
{
	if (VD_Layer* found = FindLayer())
		found->UnlockWindow();
}

bool VD_View::AcceptsFocus()
{
	return false;
}

void VD_View::FocusChanged(bool)
{
}

bool VD_View::WantsReturnKey()
{
	return false;
}

bool VD_View::WantsReturnForComposition()
{
	return false;
}
