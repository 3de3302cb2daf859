// The Timeline panel's Keyframe panel: opened, closed, docked and floated on the window's
// Keyframe commands, and refreshed when the timeline's keys change.
#include "panels/timeline/timelinewnd.h"

#include "mainlayer/mainlayer.h"
#include "mainwindow/kovownd.h"
#include "panels/timeline/keyframedlog.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_guibase/views/vd_dockingwnd.h"

namespace {

constexpr char kTimelineKeyframeDockedKey[] = "KeyframeDlog_Docked";
// The main layer's tab group the Keyframe panel docks into.
constexpr int32_t kTimelineKeyframeDockGroup = 6;

bool TimelineKeyframeRemembersDocked()
{
	bool docked = false;
	if (VD_App* app = VD_App::Instance())
		(void)app->GetPrefs().FindBool(kTimelineKeyframeDockedKey, docked);
	return docked;
}

void TimelineKeyframeRememberDocked(bool docked)
{
	if (VD_App* app = VD_App::Instance())
		app->GetPrefs().Set(kTimelineKeyframeDockedKey, docked);
}

} // namespace

VD_DockingView* TimelineWnd::HeldPanel() const
{
	return fKeyframePanel;
}

void TimelineWnd::ForgetKeyframePanel(const KeyframeDlog* panel)
{
	if (fKeyframePanel == panel)
		fKeyframePanel = nullptr;
}

KeyframeDlog* TimelineWnd::_MakeKeyframePanel()
{
	fKeyframePanel = new KeyframeDlog(*this, fDocument);
	if (fOwner != nullptr)
		fOwner->SetKeyframeWasOpen(false);
	return fKeyframePanel;
}

void TimelineWnd::_ShowKeyframePanel()
{
	if (fKeyframePanel != nullptr) {
		if (fKeyframePanel->FloatingWindow() != nullptr)
			static_cast<VD_Wnd*>(fKeyframePanel->FloatingWindow())->Focus();
		return;
	}
	MainLayer* main = fOwner != nullptr ? fOwner->GetMainLayer() : nullptr;
	KeyframeDlog* panel = _MakeKeyframePanel();
	if (TimelineKeyframeRemembersDocked() && main != nullptr)
		panel->Dock(main, kTimelineKeyframeDockGroup);
	else
		panel->Float();
}

void TimelineWnd::_CloseKeyframePanel(bool rememberOpen)
{
	KeyframeDlog* panel = fKeyframePanel;
	if (panel == nullptr)
		return;
	if (rememberOpen) {
		TimelineKeyframeRememberDocked(panel->IsDocked());
		if (fOwner != nullptr)
			fOwner->SetKeyframeWasOpen(true);
	}
	panel->SaveShape();
	if (rememberOpen && panel->IsDocked())
		panel->Float();
	fKeyframePanel = nullptr;
	panel->Close();
}

void TimelineWnd::CloseHeldPanel()
{
	_CloseKeyframePanel(false);
}

void TimelineWnd::_ToggleKeyframePanel()
{
	if (fKeyframePanel != nullptr)
		_CloseKeyframePanel(true);
	else
		_ShowKeyframePanel();
}

void TimelineWnd::_ToggleKeyframeDocking()
{
	MainLayer* main = fOwner != nullptr ? fOwner->GetMainLayer() : nullptr;
	const bool existed = fKeyframePanel != nullptr;
	if (!existed)
		(void)_MakeKeyframePanel();
	const bool docked = existed ? fKeyframePanel->IsDocked() : TimelineKeyframeRemembersDocked();
	if (docked || main == nullptr) {
		if (!fKeyframePanel->IsFloating())
			fKeyframePanel->Float();
	} else if (!fKeyframePanel->IsDocked()) {
		fKeyframePanel->Dock(main, kTimelineKeyframeDockGroup);
	}
	TimelineKeyframeRememberDocked(fKeyframePanel->IsDocked());
}

void TimelineWnd::_RefreshKeyframePanel()
{
	if (fKeyframePanel != nullptr)
		fKeyframePanel->Refresh();
}
