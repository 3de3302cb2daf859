// The Layers panel's Layer Comps panel: opened, docked, floated and closed from the window's
// Layer Comps commands, and handed each document the Layers panel shows.
#include "panels/layers/layerwnd.h"

#include <memory>

#include "lib_kovo/document/kovodoc.h"
#include "mainlayer/mainlayer.h"
#include "mainwindow/kovownd.h"
#include "panels/layers/layercompsview.h"
#include "panels/layers/quicksettings.h"
#include "vd_guibase/shell/vd_app.h"

namespace {

constexpr int32_t kCompsViewOpen = 5003;
constexpr int32_t kCompsViewClose = 5004;
constexpr int32_t kCompsViewToggle = 5005;
constexpr int32_t kCompsViewDocking = 5006;
// The main layer's tab group the panel docks into.
constexpr int32_t kCompsViewDockPosition = 6;
constexpr char kCompsViewDockedKey[] = "LayerCompsView_Docked";

VD_Message* CompsViewPrefs()
{
	return VD_App::Instance() != nullptr ? &VD_App::Instance()->GetPrefs() : nullptr;
}

bool CompsViewRemembersDocked()
{
	bool docked = false;
	if (VD_Message* prefs = CompsViewPrefs())
		(void)prefs->FindBool(kCompsViewDockedKey, docked);
	return docked;
}

void CompsViewRememberDocked(bool docked)
{
	if (VD_Message* prefs = CompsViewPrefs())
		prefs->Set(kCompsViewDockedKey, docked);
}

} // namespace

VD_DockingView* LayerWnd::HeldPanel() const
{
	return fCompsView;
}

LayerCompsView* LayerWnd::_MakeCompsView()
{
	auto* view = new LayerCompsView(fOwner, *this);
	// Its window closed by the user, or the view deleted with its tab group: forgotten here.
	view->SetClosedHook([this](LayerCompsView* closed) {
		if (fCompsView == closed)
			fCompsView = nullptr;
	});
	view->SetQuickSettings([] { return std::unique_ptr<VD_Dialog>(new LayerPopupComps()); },
	    [](VD_Dialog& popup, KovoDoc* document, LayerComp* comp) {
		    auto& comps = static_cast<LayerPopupComps&>(popup);
		    comps.SetDocument(document);
		    comps.SetComp(comp);
	    });
	if (fOwner != nullptr)
		fOwner->SetLayerCompsWasOpen(false);
	view->SetDocument(fDoc);
	fCompsView = view;
	return view;
}

void LayerWnd::_CloseCompsView(bool rememberOpen)
{
	LayerCompsView* view = fCompsView;
	if (view == nullptr)
		return;
	fCompsView = nullptr;
	view->SetClosedHook(nullptr);
	if (rememberOpen) {
		CompsViewRememberDocked(view->IsDocked());
		if (fOwner != nullptr)
			fOwner->SetLayerCompsWasOpen(true);
	}
	view->SaveShape();
	// Closed by the user it floats first, as a closed panel is remembered; otherwise it leaves
	// its tab group directly.
	if (rememberOpen && view->IsDocked())
		view->Float();
	view->Close();
}

void LayerWnd::CloseHeldPanel()
{
	_CloseCompsView(false);
}

void LayerWnd::ToggleLayerCompsView()
{
	if (fCompsView != nullptr) {
		_CloseCompsView(true);
		return;
	}
	MainLayer* main = fOwner != nullptr ? fOwner->GetMainLayer() : nullptr;
	LayerCompsView* view = _MakeCompsView();
	if (CompsViewRemembersDocked() && main != nullptr)
		view->Dock(main, kCompsViewDockPosition);
	else
		view->Float();
}

bool LayerWnd::_HandleCompsViewMessage(VD_Message* message)
{
	switch (message->fWhat) {
	case kCompsViewOpen:
		ToggleLayerCompsView();
		return true;
	case kCompsViewClose:
		_CloseCompsView(false);
		return true;
	case kCompsViewToggle:
		if (fCompsView != nullptr) {
			_CloseCompsView(true);
		} else {
			VD_Message open(kCompsViewOpen);
			HandleMessage(&open);
		}
		return true;
	case kCompsViewDocking: {
		MainLayer* main = fOwner != nullptr ? fOwner->GetMainLayer() : nullptr;
		const bool open = fCompsView != nullptr;
		if (!open)
			(void)_MakeCompsView();
		const bool docked = open ? fCompsView->IsDocked() : CompsViewRemembersDocked();
		if (docked || main == nullptr) {
			if (!fCompsView->IsFloating())
				fCompsView->Float();
		} else if (!fCompsView->IsDocked()) {
			fCompsView->Dock(main, kCompsViewDockPosition);
		}
		fCompsView->SetDocument(fDoc);
		CompsViewRememberDocked(fCompsView->IsDocked());
		return true;
	}
	default:
		return false;
	}
}
