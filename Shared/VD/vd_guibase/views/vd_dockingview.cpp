#include "vd_guibase/views/vd_dockingview.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstring>

#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_screen.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_guibase/views/tabbinglayer.h"
#include "vd_guibase/views/vd_dockingwnd.h"
#include "vd_guibase/views/vd_layer.h"

namespace {

constexpr int32_t kDockingviewFollowAll
    = VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP | VD_View::FOLLOW_RIGHT | VD_View::FOLLOW_BOTTOM;
constexpr int32_t kMinLimit = 10;
constexpr int32_t kMaxLimit = 10000;

VD_Message* Preferences()
{
	VD_App* app = VD_App::Instance();
	return app != nullptr ? &app->GetPrefs() : nullptr;
}

// Where a palette's window opens when it has no place of its own yet: over the owner's content,
// clear of its menu bar (centred across, a third of the way down what lies below the bar), and
// inside the work area of the owner's monitor.
VD_Point FirstOpeningCorner(VD_Wnd& owner, int32_t width, int32_t height)
{
	const VD_Rect client = owner.GetClientFrame();
	int32_t contentTop = 0;
	for (int32_t i = 0; i < owner.CountLayers(); i++) {
		const VD_Layer* layer = owner.GetLayer(i);
		if (layer != nullptr && layer->RootView() != nullptr)
			contentTop = std::max(
			    contentTop, layer->Bounds().top + layer->RootView()->Frame().bottom + 1);
	}
	const VD_Point origin = owner.ToScreen(VD_Point(0, 0));
	int32_t x = origin.x + (client.Width() - width) / 2;
	int32_t y = origin.y + contentTop + std::max(0, (client.Height() - contentTop - height) / 3);
	MonitorInfo monitor;
	const VD_Rect area
	    = VD_Wnd::GetMonitorWorkArea(&owner, monitor) ? monitor.workArea : ScreenWorkArea();
	if (area.Width() > 0 && area.Height() > 0) {
		x = std::max(std::min(x, area.right - width), area.left);
		y = std::max(std::min(y, area.bottom - height), area.top);
	}
	return VD_Point(x, y);
}

bool HasSavedLocation(const VD_String& name)
{
	const VD_Message* prefs = Preferences();
	if (name.IsEmpty() || prefs == nullptr)
		return false;
	VD_String key(name);
	key.Append("_location");
	const char* stored = nullptr;
	return prefs->FindString(key.Buffer(), stored);
}

} // namespace

VD_DockingView::VD_DockingView(const char* title, const VD_Rect& defaultFrame, bool rememberSize,
    int32_t windowKind, VD_Handler* owner, const char* name)
    : VD_View(kDockingviewFollowAll)
    , fTitle(title != nullptr ? title : "")
    , fDefaultFrame(defaultFrame)
    , fRememberSize(rememberSize)
    , fWindowKind(windowKind)
    , fOwner(owner)
    , fName(name != nullptr ? name : "")
{
	frame.MoveTo(0, 0);
	FrameChanged();
	RestoreDockedShape(fDefaultFrame);
}

const char* VD_DockingView::ClassName() const
{
	return "VD_DockingView";
}

bool VD_DockingView::IsKindOf(const char* name) const
{
	return std::strcmp(name, "VD_DockingView") == 0 || VD_View::IsKindOf(name);
}

void VD_DockingView::HandleMessage(VD_Message* message)
{
	if (fOwner != nullptr)
		fOwner->HandleMessage(message);
	else
		VD_View::HandleMessage(message);
}

void VD_DockingView::FloatingWindowClosed()
{
}

void VD_DockingView::GetSizeLimits(VD_Point& minimum, VD_Point& maximum)
{
	minimum = VD_Point(kMinLimit, kMinLimit);
	maximum = VD_Point(kMaxLimit, kMaxLimit);
}

void VD_DockingView::DockingChanged()
{
}

VD_String VD_DockingView::_ShapeKey() const
{
	VD_String key(fName);
	key.Append("_docked_shape");
	return key;
}

void VD_DockingView::RestoreDockedShape(const VD_Rect& fallback)
{
	int32_t width = fallback.Width();
	int32_t height = fallback.Height();
	const VD_Message* prefs = Preferences();
	const char* stored = nullptr;
	if (fRememberSize && !fName.IsEmpty() && prefs != nullptr
	    && prefs->FindString(_ShapeKey().Buffer(), stored)) {
		int32_t w = 0;
		int32_t h = 0;
		if (std::sscanf(stored, "%d %d", &w, &h) == 2) {
			width = std::clamp(w, kMinShape, kMaxShape);
			height = std::clamp(h, kMinShape, kMaxShape);
		}
	}
	SetSize(width, height);
}

void VD_DockingView::SaveShape()
{
	if (fFloatingWindow != nullptr) {
		fFloatingWindow->SaveShape();
		return;
	}
	VD_Message* prefs = Preferences();
	if (fName.IsEmpty() || prefs == nullptr)
		return;
	prefs->Set(_ShapeKey().Buffer(), VD_Point(Width(), Height()));
}

void VD_DockingView::Float()
{
	assert(fFloatingWindow == nullptr);
	if (fFloatingWindow != nullptr)
		return;
	DockingChanged();
	if (VD_Layer* docked = fDockedLayer) {
		SaveShape();
		fDockedLayer = nullptr;
		docked->RemoveView(this);
		docked->ViewUndocked(this);
		docked->DrawViews();
		docked->UpdateScreen();
	}
	SetFollowFlags(kDockingviewFollowAll);

	auto* holder = new TabbingLayer(kDockingviewFollowAll);
	frame.MoveTo(0, 0);
	FrameChanged();
	holder->SetSize(Width(), Height());
	holder->AddView(this);

	VD_Wnd* ownerWindow = nullptr;
	if (fOwner != nullptr && fOwner->IsKindOf("VD_Wnd")) {
		ownerWindow = static_cast<VD_Wnd*>(fOwner);
	} else if (fOwner != nullptr && fOwner->IsKindOf("VD_View")) {
		// A panel owned by a panel (the Keyframe panel by the Timeline) floats over the window
		// at the top of its owner's chain, which outlives the owner panel's own floating window
		// and takes the shortcuts the panel leaves.
		ownerWindow = static_cast<VD_View*>(fOwner)->GetWnd();
		while (ownerWindow != nullptr && ownerWindow->owner != nullptr)
			ownerWindow = ownerWindow->owner;
	}
	const VD_Point corner = ownerWindow != nullptr && !HasSavedLocation(fName)
	    ? FirstOpeningCorner(*ownerWindow, Width(), Height())
	    : fDefaultFrame.LeftTop();
	const VD_Rect windowFrame(corner.x, corner.y, corner.x + Width() - 1, corner.y + Height() - 1);
	fFloatingWindow = new VD_DockingWnd(
	    fTitle.Buffer(), windowFrame, fRememberSize, fWindowKind, ownerWindow, this);
	fFloatingWindow->AddLayer(holder, false, false, false);
	fFloatingWindow->SetLocationName(fName.Buffer());
	if (fRememberSize)
		fFloatingWindow->SetShapeName(fName.Buffer());
	fFloatingWindow->Show();
}

void VD_DockingView::Dock(VD_Layer* layer, int32_t followFlags)
{
	assert(layer != nullptr && fDockedLayer == nullptr);
	if (layer == nullptr || fDockedLayer != nullptr)
		return;
	DockingChanged();
	if (VD_DockingWnd* window = fFloatingWindow) {
		SaveShape();
		if (VD_Layer* holder = FindLayer())
			holder->RemoveView(this);
		window->ForgetPalette();
		window->Close();
		fFloatingWindow = nullptr;
	}
	SetFollowFlags(followFlags);
	fDockedLayer = layer;
	RestoreDockedShape(LocalBounds());
	layer->AddView(this);
	layer->ViewDocked(this);
	layer->DrawViews();
	layer->UpdateScreen(layer->LocalBounds());
}

void VD_DockingView::Close()
{
	if (VD_DockingWnd* window = fFloatingWindow) {
		fFloatingWindow = nullptr;
		window->Close();
		return;
	}
	if (VD_Layer* docked = fDockedLayer) {
		docked->RemoveView(this);
		fDockedLayer = nullptr;
		delete this;
	}
}

void VD_DockingView::SetTitle(const char* text)
{
	fTitle = text != nullptr ? text : "";
	if (fFloatingWindow != nullptr)
		fFloatingWindow->SetTitle(fTitle.Buffer());
}
