// The View menu's commands and those of the main layer's own controls: most act on the current
// viewport or flip a process-wide view switch the viewports read when they draw.
#include "mainlayer/mainlayer.h"

#include <numbers>

#include "application/appprefs.h"
#include "dialogs/preferences/gridsettingsdlog.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "mainlayer/ctrlview.h"
#include "mainlayer/displaypopup.h"
#include "mainlayer/kovoview.h"
#include "mainlayer/menubartable.h"
#include "scripting/interface/scriptinterface.h"
#include "scripting/scriptmanager.h"
#include "scripting/toolscript.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_resourceimages.h"
#include "vd_guibase/shell/vd_touchinput.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/controls/vd_staticpicture.h"
#include "vd_widgets/controls/vd_toolbar.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/menus/vd_popupdialog.h"

namespace {

constexpr int32_t kShowDocumentTabs = 3681;
constexpr int32_t kImportTracingImage = 3148;
constexpr int32_t kShowCurvesCommand = 3011;
constexpr uint32_t kPathsBit = 0x2;
constexpr uint32_t kFadeBit = 0x1000;
// Five degrees, the step of the rotate-view actions.
constexpr float kRotateStep = 0.08726647f;
constexpr float kPi = std::numbers::pi_v<float>;

// The 3D axes of the views: shown or not, for every viewport.
bool s3DAxesShown = false;

bool Flip(bool& value)
{
	value = !value;
	return value;
}

} // namespace

bool MainLayer::AxesShown()
{
	return s3DAxesShown;
}

void MainLayer::_ViewCommand(int32_t code, const CommandContext&)
{
	KovoModelState& state = KovoModelState::Instance();
	KovoView* view = fCurrentView;
	switch (code) {
	case 3620:
		SendMessage(kShowDocumentTabs);
		return;
	case 3621:
	case 3624:
		view->ResetView(2);
		return;
	case 3622:
		view->ZoomIn();
		return;
	case 3623:
		view->ZoomOut();
		return;
	case 3649:
	case 3652:
		view->ResetView(0);
		return;
	case 3653:
		view->ResetView(1);
		return;
	case 3625:
		view->SetOutsideView(0, 0, 0, nullptr);
		return;
	case 3626:
		view->SetOutsideView(-kPi / 2, kPi, 0, nullptr);
		return;
	case 3627:
		view->SetOutsideView(0, kPi / 2, 0, nullptr);
		return;
	case 3628:
		view->SetOutsideView(0, kPi, 0, nullptr);
		return;
	case 3629:
		view->SetOutsideView(kPi / 2, kPi, 0, nullptr);
		return;
	case 3630:
		view->SetOutsideView(0, -kPi / 2, 0, nullptr);
		return;
	case 3631:
		state.gridOn = !state.gridOn;
		SendMessage(kRedrawAll);
		SendMessage(kUpdatePanelsAndFocus);
		return;
	case 3632:
		// The views redraw however the dialog ends.
		(void)RunDialog(new GridSettingsDlog(fDoc, Window()));
		SendMessage(kRedrawAll);
		return;
	case 3633:
		state.gridSnapping = !state.gridSnapping;
		return;
	case 3650:
		_ToggleShow3DAxes();
		return;
	case 3634:
		(void)Flip(fDoc->fShowVideoSafeZones);
		RedrawViewports();
		return;
	case 3651:
		(void)Flip(fDoc->fShowRuleOfThirds);
		RedrawViewports();
		return;
	case 3635:
		(void)Flip(fDoc->fShowOutputOnly);
		RedrawViewports();
		return;
	case 3648:
		_ShowPlayControls(!state.showPlayControlsAndViewSettings);
		return;
	case 3636:
		SendMessage(kImportTracingImage);
		return;
	case 3637:
		view->TurnTracingOn(!view->IsTracingOn());
		return;
	case 3638:
		SetViewQualityFlags(ViewQualityFlags() ^ kPathsBit);
		if (fShowCurvesCheck != nullptr)
			fShowCurvesCheck->SetValue((ViewQualityFlags() & kPathsBit) != 0, true, false);
		SendMessage(kRedrawAll);
		SendMessage(kUpdatePanelsAndFocus);
		return;
	case 3639:
		(void)Flip(AppPrefs().automaticCurveHiding);
		SendMessage(kRedrawAll);
		SendMessage(kUpdatePanelsAndFocus);
		return;
	case 3640:
		SetViewQualityFlags(ViewQualityFlags() ^ kFadeBit);
		if (fDoc != nullptr)
			fDoc->FreeCachedImages();
		RedrawViewports();
		return;
	case 3641:
		(void)Flip(state.activeSwitchLayerOnly);
		RedrawViewports();
		return;
	case 3642:
		_DesignMode();
		return;
	case 3643:
		(void)Flip(state.fbxPreviewMode);
		if (fDoc != nullptr) {
			const int32_t frame = fDoc->CurFrame();
			fDoc->Refresh(0, false, false);
			fDoc->Refresh(frame, true, false);
		}
		SendMessage(kRedrawAll);
		return;
	case 3644:
		view->TurnStereoOn(!view->IsStereoOn());
		return;
	default:
		return;
	}
}

void MainLayer::_ToggleShow3DAxes()
{
	const bool shown = Flip(s3DAxesShown);
	if (VD_Menu* viewMenu = MenuAt(menubar::kViewMenu)) {
		viewMenu->SetItemLabel(menubar::kShow3DAxes,
		    shown ? Localize("/Menus/View/Hide3DAxes=Hide 3D Axes")
		          : Localize("/Menus/View/Show3DAxes=Show 3D Axes"));
	}
	SendMessage(kRedrawAll);
	SendMessage(kUpdatePanelsAndFocus);
}

void MainLayer::_DesignMode()
{
	const int32_t frame = fDoc->CurFrame();
	int32_t target = 0;
	if (frame != 0) {
		fDesignModeFrame = frame;
	} else if (fDesignModeFrame >= 1) {
		target = fDesignModeFrame;
	} else {
		return;
	}
	fDoc->Refresh(target, true, false);
	SendMessage(kCurrentFrameChanged);
	SendMessage(kUpdatePanelsAndFocus);
}

void MainLayer::_ShowPlayControls(bool show)
{
	KovoModelState::Instance().showPlayControlsAndViewSettings = show;
	if (show != fPlaybackBarShown) {
		if (show)
			AddView(fPlaybackBar);
		else
			RemoveView(fPlaybackBar);
		fPlaybackBarShown = show;
	}
	ArrangePanels();
	_RedrawAll();
}

void MainLayer::_MainLayerCommand(int32_t code, const CommandContext&)
{
	switch (code) {
	case 3003:
	case 3004:
	case 3005:
	case 3006:
		SetViewportLayout(code - kSingleViewCommand + 1, false, true);
		return;
	case kShowCurvesCommand:
		if (fShowCurvesCheck == nullptr)
			return;
		SetViewQualityFlags(fShowCurvesCheck->Value() ? ViewQualityFlags() | kPathsBit
		                                              : ViewQualityFlags() & ~kPathsBit);
		SendMessage(kRedrawAll);
		return;
	case 3012:
	case 3013: {
		if (code == 3013) {
			if (ScriptManager* scripts = ToolScriptManager()) {
				for (const auto& tool : scripts->ToolScripts())
					tool->ResetPrefs();
			}
		} else if (fCurrentTool != nullptr) {
			fCurrentTool->ResetPrefs();
		}
		if (fCurrentTool != nullptr && fDoc != nullptr) {
			ScriptInterface si(fDoc, fCurrentView);
			fCurrentTool->UpdateWidgets(si);
		}
		return;
	}
	case kMultitouchCommand:
		_MultitouchCommand();
		return;
	case 3019:
		if (!PreviousToolName().IsEmpty())
			SelectToolByName(VD_String(PreviousToolName()).Buffer());
		return;
	case 3017:
	case 3018:
		fCurrentView->SetViewRotation(
		    fCurrentView->ViewRotation() + (code == 3017 ? kRotateStep : -kRotateStep));
		fCurrentView->Refresh();
		return;
	default:
		return;
	}
}

void MainLayer::_BuildMultitouchCheck()
{
	if (!IsTouchInputRunning() || !MultitouchEnabled || fPlaybackBar == nullptr)
		return;
	fMultitouchCheck = new VD_CheckBox(Localize("/Controls/Playback/Multitouch=Multitouch"),
	    kMultitouchCommand, VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP);
	fPlaybackBar->AddChild(fMultitouchCheck);
	fMultitouchCheck->MoveTo(4, 3);
	fMultitouchCheck->SetValue(true, false, false);
	if (!AppPrefs().allowMultitouch) {
		StopTouchInput();
		fMultitouchCheck->SetValue(false, false, false);
	}
}

void MainLayer::_TouchInputChanged()
{
	if (fMultitouchCheck == nullptr)
		return;
	if (!MultitouchEnabled) {
		fMultitouchCheck->Enable(false);
		return;
	}
	fMultitouchCheck->Enable(true);
	fMultitouchCheck->SetValue(true, true, false);
	if (AppPrefs().allowMultitouch)
		return;
	// Multitouch was turned off: the box shows it unchecked, and a second later the command
	// stops the touch input the device has just started again.
	fMultitouchCheck->SetValue(false, true, false);
	if (fMultitouchTimer == 0 && Window() != nullptr)
		fMultitouchTimer = Window()->StartTimer(1.0f, this, kMultitouchCommand, nullptr);
}

void MainLayer::_MultitouchCommand()
{
	// Without the box (no touch device) the command turns multitouch off.
	if (fMultitouchCheck != nullptr && fMultitouchCheck->Value()) {
		AppPrefs().allowMultitouch = true;
		StartTouchInput();
		if (!IsTouchInputRunning())
			fMultitouchCheck->Enable(false);
	} else {
		AppPrefs().allowMultitouch = false;
		StopTouchInput();
	}
	if (fMultitouchTimer != 0 && Window() != nullptr) {
		Window()->StopTimer(fMultitouchTimer);
		fMultitouchTimer = 0;
	}
}

void MainLayer::_BuildViewSettings()
{
	const int32_t follow = VD_View::FOLLOW_TOP | VD_View::FOLLOW_RIGHT;
	fDisplayQualityButton = new VD_PopupDialog(
	    Localize("/Windows/MainLayer/DisplayQuality=Display Quality"), false, 0, follow);
	fDisplayPopup = new DisplayPopup(this);
	fDisplayQualityButton->SetDialog(fDisplayPopup);
	fPlaybackBar->AddChild(fDisplayQualityButton);
	if (VD_PixelBuffer* paths = GetResourceImage("paths", false)) {
		auto* picture = new VD_StaticPicture(paths, nullptr, follow);
		fShowCurvesPicture = picture;
		fPlaybackBar->AddChild(picture);
	}
	fShowCurvesCheck = new VD_CheckBox("", kShowCurvesCommand, follow);
	fShowCurvesCheck->SetToolTip(Localize("/Windows/MainLayer/ShowCurves=Show Curves"));
	fShowCurvesCheck->SetValue(
	    (KovoModelState::Instance().displayQualityFlags & kPathsBit) != 0, false, false);
	fPlaybackBar->AddChild(fShowCurvesCheck);
}

void MainLayer::_PlaceViewSettings()
{
	if (fDisplayQualityButton == nullptr)
		return;
	const int32_t barWidth = fPlaybackBar->Width();
	const int32_t barHeight = fPlaybackBar->Height();
	const auto place = [](VD_View* view, int32_t right, int32_t top) {
		const VD_Point size = view->PreferredSize();
		view->SetSize(size.x, size.y);
		view->MoveTo(right - size.x + 1, top);
		return right - size.x + 1;
	};
	// Right to left: the button 1 from the bar's edge, the picture 6 left of it, the box on the
	// picture's left edge, the layout buttons 9 left of the box.
	int32_t left = place(fDisplayQualityButton, barWidth - 2, 3);
	if (fShowCurvesPicture != nullptr) {
		const VD_Point size = fShowCurvesPicture->PreferredSize();
		left = place(fShowCurvesPicture, left - 7, barHeight / 2 - size.y / 2);
	}
	left = place(fShowCurvesCheck, left - 1, 3);
	if (fViewportToolBar != nullptr) {
		const VD_Point size = fViewportToolBar->PreferredSize();
		fViewportToolBar->SetSize(size.x, size.y);
		fViewportToolBar->MoveTo(left - 9 - size.x + 1, barHeight / 2 - size.y / 2);
	}
}
