#include "vd_guibase/views/vd_layer.h"

#include <algorithm>
#include <cstring>

#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/shell/vd_dc.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_guibase/views/vd_view.h"
#include "vd_platform/window/vdp_nativewindow.h"

namespace {

constexpr int32_t kLayerLayeredKind = 10;
constexpr int32_t kInitialSize = 32;
// The window holds a layer's pixels as opaque words.
constexpr uint32_t kLayerShownAlpha = 0xFF000000u;
// Words passed over at once, by the library's compare, where they match exactly.
constexpr int32_t kLayerSkipWords = 64;

// The first column in [from, to) where the image's word differs from the shown one, else to.
int32_t LayerFirstChangedWord(const uint32_t* image, const uint32_t* shown, int32_t from, int32_t to)
{
	int32_t x = from;
	while (x + kLayerSkipWords <= to
	    && std::memcmp(image + x, shown + x, kLayerSkipWords * sizeof(uint32_t)) == 0)
		x += kLayerSkipWords;
	for (; x < to; x++) {
		if ((image[x] | kLayerShownAlpha) != shown[x])
			return x;
	}
	return to;
}

// The last column in [from, to) where the image's word differs from the shown one, else from - 1.
int32_t LayerLastChangedWord(const uint32_t* image, const uint32_t* shown, int32_t from, int32_t to)
{
	int32_t end = to;
	while (end - kLayerSkipWords >= from
	    && std::memcmp(image + end - kLayerSkipWords, shown + end - kLayerSkipWords,
	           kLayerSkipWords * sizeof(uint32_t))
	        == 0)
		end -= kLayerSkipWords;
	for (int32_t x = end - 1; x >= from; x--) {
		if ((image[x] | kLayerShownAlpha) != shown[x])
			return x;
	}
	return from - 1;
}

} // namespace

VD_Layer::VD_Layer(int32_t followFlags)
    : bounds(0, 0, kInitialSize - 1, kInitialSize - 1)
    , followFlags(followFlags)
    , graphics(std::make_unique<VD_Graphics>())
{
	ReallocateImage();
}

VD_Layer::VD_Layer(const VD_Layer& source)
    : VD_Handler()
    , bounds(0, 0, kInitialSize - 1, kInitialSize - 1)
    , followFlags(FOLLOW_LEFT | FOLLOW_TOP)
    , graphics(std::make_unique<VD_Graphics>())
{
	ReallocateImage();
	Assign(source);
}

VD_Layer::~VD_Layer()
{
	trackingView = nullptr;
	hoverView = nullptr;
	if (focusView != nullptr && CurrentFocusView == focusView)
		CurrentFocusView = nullptr;
	focusView = nullptr;
	_ClearViews();
}

void VD_Layer::_ClearViews()
{
	rootView = nullptr;
	// One at a time, so that a view's destructor never sees a half-destroyed list.
	while (!views.empty()) {
		std::unique_ptr<VD_View> view = std::move(views.back());
		views.pop_back();
		view.reset();
	}
}

const char* VD_Layer::ClassName() const
{
	return "VD_Layer";
}

bool VD_Layer::IsKindOf(const char* name) const
{
	return std::strcmp(name, "VD_Layer") == 0 || std::strcmp(name, "VD_Object") == 0;
}

void VD_Layer::HandleMessage(VD_Message* message)
{
	if (window != nullptr)
		window->HandleMessage(message);
}

VD_Layer& VD_Layer::Assign(const VD_Layer& other)
{
	if (&other == this)
		return *this;
	if (focusView != nullptr && CurrentFocusView == focusView)
		CurrentFocusView = nullptr;
	trackingView = nullptr;
	hoverView = nullptr;
	focusView = nullptr;
	_ClearViews();
	VD_Handler::Assign(other);
	attached = false;
	inOwnPopupWindow = false;
	window = nullptr;
	ownerWindow = nullptr;
	popupPosition = other.popupPosition;
	bounds = other.bounds;
	followFlags = other.followFlags;
	image.CopyFrom(const_cast<VD_PlatformImage&>(other.image));
	views.reserve(other.views.capacity());
	for (const auto& view : other.views) {
		std::unique_ptr<VD_View> copy = view->Clone();
		if (view.get() == other.rootView)
			rootView = copy.get();
		AddView(copy.release());
	}
	return *this;
}

bool VD_Layer::CanClone() const
{
	return false;
}

std::unique_ptr<VD_Layer> VD_Layer::Clone() const
{
	return nullptr;
}

int32_t VD_Layer::_Scale() const
{
	return window != nullptr ? window->GetPixelScale() : 1;
}

void VD_Layer::ReallocateImage()
{
	const int32_t scale = _Scale();
	if (image.Allocate(bounds.Width() * scale, bounds.Height() * scale, 32) == 0)
		image.Fill(VD_ThemeColors::WindowBackground);
}

VD_Rect VD_Layer::LocalBounds() const
{
	return VD_Rect(0, 0, bounds.Width() - 1, bounds.Height() - 1);
}

VD_Point VD_Layer::Origin() const
{
	return VD_Point(bounds.left, bounds.top);
}

VD_Point VD_Layer::LayerToWindow(VD_Point point) const
{
	return point + Origin();
}

VD_Point VD_Layer::WindowToLayer(VD_Point point) const
{
	return point - Origin();
}

void VD_Layer::AttachToWindow()
{
	if (attached)
		return;
	ReallocateImage();
	DrawViews();
	for (size_t i = 0; i < views.size(); i++)
		views[i]->AttachedToWindow();
	attached = true;
}

void VD_Layer::DetachFromWindow()
{
	for (size_t i = 0; i < views.size(); i++)
		views[i]->DetachedFromWindow();
	attached = false;
}

void VD_Layer::Refresh(const VD_Rect& rect)
{
	UpdateScreen(rect);
	if (!attached)
		return;
	for (size_t i = 0; i < views.size(); i++)
		views[i]->LayerRefreshed();
}

void VD_Layer::MouseExited()
{
	for (size_t i = 0; i < views.size(); i++)
		views[i]->MouseExited();
}

void VD_Layer::DrawViews()
{
	for (size_t i = 0; i < views.size(); i++)
		views[i]->Draw();
}

bool VD_Layer::BlocksWindowClose() const
{
	return true;
}

bool VD_Layer::IsExternallyOwned() const
{
	return false;
}

bool VD_Layer::TabMovesFocus() const
{
	return false;
}

void VD_Layer::SetSize(int32_t width, int32_t height)
{
	if (width == bounds.Width() && height == bounds.Height())
		return;
	bounds.right = bounds.left + width - 1;
	bounds.bottom = bounds.top + height - 1;
	ReallocateImage();
	if (window != nullptr) {
		AttachToWindow();
		Refresh(LocalBounds());
	}
}

void VD_Layer::MoveTo(int32_t x, int32_t y)
{
	const VD_Rect old = bounds;
	bounds.MoveTo(x, y);
	if (window == nullptr)
		return;
	UpdateScreen();
	VD_Rect uncovered = old;
	uncovered.Union(bounds);
	window->RefreshRect(uncovered);
}

void VD_Layer::UpdateScreen()
{
	UpdateScreen(LocalBounds());
}

void VD_Layer::UpdateScreenNow()
{
	UpdateScreenNow(LocalBounds());
}

void VD_Layer::UpdateScreen(const VD_Rect& rect)
{
	if (!attached)
		return;
	if (window != nullptr) {
		if (window->windowKind == kLayerLayeredKind) {
			_PushLayered();
			return;
		}
		if (window->messageDepth >= 1 && !window->refreshing) {
			VD_Rect area = rect;
			area.Offset(bounds.left, bounds.top);
			window->AddPendingRefresh(area);
			return;
		}
	}
	_CopyToScreen(rect);
}

void VD_Layer::_PushLayered()
{
	vdp::NativeWindow* hwnd = window->GetHWND();
	if (!image.HasBitmap() || hwnd == nullptr)
		return;
	// The whole image with its own alpha, as a layered window takes it.
	const VD_PixelBuffer* source = image.Buffer();
	const int32_t width = std::min(source->width, hwnd->Width());
	const int32_t height = std::min(source->height, hwnd->Height());
	for (int32_t y = 0; y < height; y++) {
		const uint8_t* row = source->data + ptrdiff_t(y) * source->rowBytes;
		std::memcpy(hwnd->Surface() + ptrdiff_t(y) * hwnd->Width(), row, size_t(width) * 4);
	}
	hwnd->Present({0, 0, width, height});
}

void VD_Layer::UpdateScreenNow(const VD_Rect& rect)
{
	if (!attached)
		return;
	_CopyToScreen(rect);
}

bool VD_Layer::ChangedArea(const VD_Rect& rect, VD_Rect& changed)
{
	changed = rect;
	vdp::NativeWindow* hwnd = window != nullptr ? window->GetHWND() : nullptr;
	const VD_PixelBuffer* source = image.HasBitmap() ? image.Buffer() : nullptr;
	if (!attached || hwnd == nullptr || hwnd->Surface() == nullptr || source == nullptr
	    || source->data == nullptr || window->windowKind == kLayerLayeredKind
	    || source->bytesPerPixel != 4 || (source->depth != 32 && source->depth != 24))
		return true;
	const int32_t scale = _Scale();
	const VD_Point origin = window->ToPixels(Origin());
	const int32_t surfaceWidth = hwnd->Width();
	// Pixels of the image inside both the rectangle and the window.
	const int32_t left = std::max({rect.left * scale, 0, -origin.x});
	const int32_t top = std::max({rect.top * scale, 0, -origin.y});
	const int32_t right
	    = std::min({(rect.right + 1) * scale, source->width, surfaceWidth - origin.x});
	const int32_t bottom
	    = std::min({(rect.bottom + 1) * scale, source->height, hwnd->Height() - origin.y});
	if (right <= left || bottom <= top)
		return false;
	const auto rowAt = [&](int32_t y) {
		return reinterpret_cast<const uint32_t*>(source->data + ptrdiff_t(y) * source->rowBytes);
	};
	const auto shownAt = [&](int32_t y) {
		return hwnd->Surface() + ptrdiff_t(y + origin.y) * surfaceWidth + origin.x;
	};
	int32_t changedLeft = right;
	int32_t changedRight = left - 1;
	// Widens the area by the row's changed words; false when the row holds none.
	const auto takeRow = [&](int32_t y) {
		const uint32_t* row = rowAt(y);
		const uint32_t* shown = shownAt(y);
		// Opaque pictures match word for word where unchanged: the library's compare settles
		// most rows at memory speed.
		if (std::memcmp(row + left, shown + left, size_t(right - left) * 4) == 0)
			return false;
		const int32_t first = LayerFirstChangedWord(row, shown, left, right);
		if (first == right)
			return false;
		changedLeft = std::min(changedLeft, first);
		// Only a change right of those already found can widen the area.
		const int32_t from = std::max(first, changedRight + 1);
		changedRight = std::max(changedRight, LayerLastChangedWord(row, shown, from, right));
		return true;
	};
	// The first and the last changed rows bound the area; the rows between them can only widen
	// it sideways, so only their words outside it are compared.
	int32_t changedTop = top;
	while (changedTop < bottom && !takeRow(changedTop))
		changedTop++;
	if (changedTop == bottom)
		return false;
	int32_t changedBottom = bottom - 1;
	while (changedBottom > changedTop && !takeRow(changedBottom))
		changedBottom--;
	for (int32_t y = changedTop + 1; y < changedBottom; y++) {
		if (changedLeft == left && changedRight == right - 1)
			break;
		const uint32_t* row = rowAt(y);
		const uint32_t* shown = shownAt(y);
		changedLeft = LayerFirstChangedWord(row, shown, left, changedLeft);
		changedRight
		    = std::max(changedRight, LayerLastChangedWord(row, shown, changedRight + 1, right));
	}
	changed.Set(changedLeft / scale, changedTop / scale, changedRight / scale, changedBottom / scale);
	return true;
}

void VD_Layer::UpdateChangedScreenNow(const VD_Rect& rect)
{
	VD_Rect changed;
	if (ChangedArea(rect, changed))
		UpdateScreenNow(changed);
}

void VD_Layer::_CopyToScreen(const VD_Rect& rect)
{
	std::unique_ptr<VD_DC> dc = NewDC();
	if (dc == nullptr)
		return;
	VD_Rect clip = rect;
	clip.Offset(bounds.left, bounds.top);
	dc->SetClipRect(clip);
	// Views drawing into a native window of their own are never painted over.
	for (size_t i = 0; i < views.size(); i++) {
		if (!views[i]->DrawsOwnWindow())
			continue;
		VD_Rect own = views[i]->Frame();
		own.Offset(bounds.left, bounds.top);
		dc->ExcludeRect(own);
	}
	const VD_Point origin = window->ToPixels(Origin());
	dc->DrawImage(image, origin.x, origin.y);
}

std::unique_ptr<VD_DC> VD_Layer::NewDC()
{
	if (window == nullptr || window->GetHWND() == nullptr)
		return nullptr;
	std::unique_ptr<VD_DC> dc = window->NewDC(this);
	return dc;
}

VD_Graphics* VD_Layer::BeginDraw()
{
	if (graphics->AttachBuffer(image.Buffer()) != 0)
		return nullptr;
	const int32_t scale = _Scale();
	graphics->SetViewOffset(0, 0);
	graphics->SetViewZoom(1);
	graphics->SetViewRotation(0);
	graphics->SetViewPixelScaling(scale);
	graphics->BeginDraw();
	graphics->EndDraw();
	graphics->Reset();
	return graphics.get();
}

void VD_Layer::BeginDrawWith(VD_Graphics* other)
{
	if (other == nullptr)
		return;
	other->SetViewPixelScaling(_Scale());
	other->BeginDraw();
}

bool VD_Layer::LockWindow(int32_t milliseconds)
{
	return window != nullptr && window->Lock(milliseconds);
}

void VD_Layer::UnlockWindow()
{
	if (window != nullptr)
		(void)window->Unlock();
}
