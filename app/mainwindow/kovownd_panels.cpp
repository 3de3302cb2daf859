// The Window menu's panel commands: show or hide, dock or float, the panels a panel holds, and
// the toggle that hides every panel and brings them back.
#include "mainwindow/kovownd.h"

#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/shell/vd_app.h"
#include "mainlayer/mainlayer.h"
#include "panels/smallpanels/poseblenddlog.h"
#include "vd_guibase/views/vd_dockingview.h"
#include "vd_guibase/views/vd_dockingwnd.h"
#include "vd_platform/window/vdp_nativewindow.h"
#include "mainwindow/documenttabwnd.h"
#include "mainwindow/mainpanel.h"
#include "audiorecording/audiorecordingwnd.h"

namespace {

using mainpanel::Kind;

// Set while KovoWnd::UpdatePanels runs.
bool sKovoWndPanelsUpdating = false;

// One panel kind: its class, its "docked" preference with the default of the show command and
// of the docking command, where it docks, and its show and docking commands.
struct PanelRule {
	Kind kind;
	const char* className;
	const char* dockedKey;
	bool showDefault;
	bool dockingDefault;
	int32_t dockPosition;
	// Never docked when opened (the Library and the Switch Selection panel).
	bool alwaysFloats;
	int32_t showCommand;
	int32_t dockingCommand;
};

constexpr PanelRule kRules[] = {
    {mainpanel::kTools, "ToolWnd", "ToolWnd_Docked", true, true, 3, false, 3684, 3670},
    {mainpanel::kLayers, "LayerWnd", "LayerWnd_Docked", true, true, 14, false, 3685, 3671},
    {mainpanel::kTimeline, "TimelineWnd", "TimelineWnd_Docked", true, true, 13, false, 3686, 3672},
    {mainpanel::kStyle, "StyleWnd", "StyleWnd_Docked", true, true, 6, false, 3687, 3673},
    {mainpanel::kActions, "ActionWnd", "ActionWnd_Docked", false, true, 6, false, 3692, 3674},
    {mainpanel::kLibrary, "LibraryDockingView", "LibraryDockingView_Docked", false, false, 0, true,
        3675, 0},
    {mainpanel::kSwitchSelection, "GroupLayerSelectionWindow", "SwitchWindow_Docked", false, false,
        0, true, 3688, 0},
};

const PanelRule* RuleOfKind(int32_t kind)
{
	for (const PanelRule& rule : kRules) {
		if (rule.kind == kind)
			return &rule;
	}
	return nullptr;
}

const PanelRule* RuleOfCommand(int32_t code)
{
	for (const PanelRule& rule : kRules) {
		if (rule.showCommand == code || rule.dockingCommand == code)
			return &rule;
	}
	return nullptr;
}

mainpanel::Maker& MakerSlot(int32_t kind)
{
	static mainpanel::Maker makers[mainpanel::kKindCount] = {};
	return makers[kind];
}

constexpr int32_t kLayerComps = 3691;
constexpr int32_t kLayerCompsDocking = 3690;
constexpr int32_t kKeyframe = 3689;
constexpr int32_t kKeyframeDocking = 3682;
constexpr int32_t kLayerSettings = 3679;
constexpr int32_t kLibraryButton = 3870;

bool NoTabRestore(const VD_Message* message)
{
	return message != nullptr && message->HasKey("no_tab_restore")
	    && message->GetBool("no_tab_restore");
}

// A panel held by another: its commands, the owner's docking command that opens the owner, and
// the owner's messages that open it, show or hide it, and toggle its docking.
struct HeldPanelRule {
	int32_t showCommand;
	int32_t dockingCommand;
	Kind owner;
	int32_t ownerDockingCommand;
	int32_t openMessage;
	int32_t toggleMessage;
	int32_t dockMessage;
	bool passesNoTabRestore;
};

constexpr HeldPanelRule kHeldPanels[] = {
    {kLayerComps, kLayerCompsDocking, mainpanel::kLayers, 3671, 5003, 5005, 5006, true},
    {kKeyframe, kKeyframeDocking, mainpanel::kTimeline, 3672, 7019, 7020, 7121, false},
};

MainPanel* HooksOf(VD_DockingView* panel)
{
	return dynamic_cast<MainPanel*>(panel);
}

} // namespace

namespace mainpanel {

void SetMaker(int32_t kind, Maker maker)
{
	if (kind >= 0 && kind < kKindCount)
		MakerSlot(kind) = maker;
}

Maker MakerOf(int32_t kind)
{
	return kind >= 0 && kind < kKindCount ? MakerSlot(kind) : nullptr;
}

const char* ClassNameOf(int32_t kind)
{
	const PanelRule* rule = RuleOfKind(kind);
	return rule != nullptr ? rule->className : "";
}

} // namespace mainpanel

void KovoWnd::UpdatePanels(bool full)
{
	constexpr int32_t kFullUpdate = 1007;
	constexpr int32_t kMainLayerUpdate = 1000;
	// A panel that passes the update on hands it back to this window, its owner: that must not
	// start another round, which would never end.
	if (sKovoWndPanelsUpdating)
		return;
	struct KovoWndPanelsUpdating {
		KovoWndPanelsUpdating() { sKovoWndPanelsUpdating = true; }
		~KovoWndPanelsUpdating() { sKovoWndPanelsUpdating = false; }
	} updating;
	if (fMainLayer != nullptr)
		fMainLayer->BuildSoundtrack();
	for (int32_t kind = 0; kind < mainpanel::kKindCount; kind++) {
		if (fPanels[kind] != nullptr)
			fPanels[kind]->SendMessage(kind == mainpanel::kTimeline && full ? kFullUpdate : kPanelsUpdate);
	}
	if (fTabBar != nullptr)
		fTabBar->SendMessage(kPanelsUpdate);
	if (fMainLayer != nullptr)
		fMainLayer->SendMessage(kMainLayerUpdate);
}

void KovoWnd::PanelsFollowDocument(KovoDoc* document)
{
	for (VD_DockingView* panel : fPanels) {
		if (MainPanel* hooks = HooksOf(panel))
			hooks->UpdateForDocument(document);
	}
}

VD_DockingView* KovoWnd::Panel(int32_t kind) const
{
	return kind >= 0 && kind < mainpanel::kKindCount ? fPanels[kind] : nullptr;
}

void KovoWnd::_SendPanelCommand(int32_t code, bool noTabRestore)
{
	VD_Message message(code);
	if (noTabRestore)
		message.Set("no_tab_restore", true);
	HandleMessage(&message);
}

VD_DockingView* KovoWnd::_OpenPanel(int32_t kind, bool docked, bool noTabRestore)
{
	const PanelRule* rule = RuleOfKind(kind);
	mainpanel::Maker maker = mainpanel::MakerOf(kind);
	if (rule == nullptr || maker == nullptr)
		return nullptr;
	VD_DockingView* panel = maker(*this, fCurrentDocument);
	if (panel == nullptr)
		return nullptr;
	fPanels[kind] = panel;
	fPanelWasOpen[kind] = false;
	if (MainPanel* hooks = HooksOf(panel))
		hooks->UpdateForDocument(fCurrentDocument);
	if (docked && !rule->alwaysFloats && fMainLayer != nullptr) {
		panel->Dock(fMainLayer, rule->dockPosition);
		// A panel docked by its command comes to the front of its tab group.
		if (!noTabRestore)
			fMainLayer->SelectDockedView(panel);
	} else {
		panel->Float();
	}
	return panel;
}

void KovoWnd::_HidePanel(int32_t kind)
{
	VD_DockingView* panel = Panel(kind);
	if (panel == nullptr)
		return;
	fPanels[kind] = nullptr;
	fPanelWasOpen[kind] = true;
	if (MainPanel* hooks = HooksOf(panel))
		hooks->StopWorker();
	panel->SaveShape();
	if (panel->IsDocked())
		panel->Float();
	panel->Close();
}

void KovoWnd::_ShowOrHidePanel(int32_t kind, VD_Message* message)
{
	const PanelRule* rule = RuleOfKind(kind);
	VD_Message* prefs = VD_App::Instance() != nullptr ? &VD_App::Instance()->GetPrefs() : nullptr;
	VD_DockingView* panel = Panel(kind);
	if (panel != nullptr) {
		MainPanel* hooks = HooksOf(panel);
		if (prefs != nullptr)
			prefs->Set(rule->dockedKey, panel->IsDocked());
		if (kind == mainpanel::kLayers) {
			fLayerSettingsWasOpen = hooks != nullptr && hooks->SettingsShown();
			fLayerCompsWasOpen = hooks != nullptr && hooks->HeldPanel() != nullptr;
			if (fLayerCompsWasOpen)
				_SendPanelCommand(kLayerComps, true);
		} else if (kind == mainpanel::kTimeline && hooks != nullptr
		    && hooks->HeldPanel() != nullptr) {
			_SendPanelCommand(kKeyframe, false);
		}
		_HidePanel(kind);
		return;
	}
	bool docked = rule->showDefault;
	if (prefs != nullptr)
		(void)prefs->FindBool(rule->dockedKey, docked);
	(void)_OpenPanel(kind, docked, NoTabRestore(message));
}

void KovoWnd::_ToggleDocking(int32_t kind, VD_Message* message)
{
	const PanelRule* rule = RuleOfKind(kind);
	VD_Message* prefs = VD_App::Instance() != nullptr ? &VD_App::Instance()->GetPrefs() : nullptr;
	VD_DockingView* panel = Panel(kind);
	bool docked = false;
	if (panel != nullptr) {
		docked = panel->IsDocked();
	} else {
		docked = rule->dockingDefault;
		if (prefs != nullptr)
			(void)prefs->FindBool(rule->dockedKey, docked);
	}
	MainPanel* hooks = HooksOf(panel);
	VD_DockingView* held = hooks != nullptr ? hooks->HeldPanel() : nullptr;
	if (kind == mainpanel::kLayers && held != nullptr && held->IsDocked())
		_SendPanelCommand(kLayerCompsDocking, true);
	if (kind == mainpanel::kTimeline && held != nullptr && held->IsDocked())
		_SendPanelCommand(kKeyframeDocking, false);
	if (panel == nullptr) {
		// A closed panel opens in the state opposite to the remembered one.
		panel = _OpenPanel(kind, !docked, NoTabRestore(message));
	} else if (docked) {
		panel->Float();
	} else if (fMainLayer != nullptr) {
		panel->Dock(fMainLayer, rule->dockPosition);
	}
	if (panel == nullptr)
		return;
	if (prefs != nullptr)
		prefs->Set(rule->dockedKey, panel->IsDocked());
	if (kind == mainpanel::kLayers && held != nullptr)
		_SendPanelCommand(kLayerComps, true);
	if (kind == mainpanel::kTimeline && held != nullptr)
		_SendPanelCommand(kKeyframe, false);
}

void KovoWnd::_PanelCommand(VD_Message* message)
{
	const int32_t code = message->fWhat;
	VD_DockingView* layers = Panel(mainpanel::kLayers);
	auto tellPanel = [](VD_DockingView* panel, int32_t what) {
		if (panel == nullptr)
			return;
		VD_Message note(what);
		panel->HandleMessage(&note);
	};
	// The panels another panel holds: Layer Comps in the Layers panel, Keyframe in the Timeline.
	const HeldPanelRule* held = nullptr;
	bool docking = false;
	for (const HeldPanelRule& rule : kHeldPanels) {
		if (code == rule.showCommand || code == rule.dockingCommand) {
			held = &rule;
			docking = code == rule.dockingCommand;
		}
	}
	if (held != nullptr) {
		VD_DockingView* owner = Panel(held->owner);
		if (owner == nullptr) {
			_SendPanelCommand(held->ownerDockingCommand, false);
			tellPanel(Panel(held->owner), held->openMessage);
		} else if (!docking) {
			tellPanel(owner, held->toggleMessage);
		} else if (owner->IsDocked()) {
			tellPanel(owner, held->dockMessage);
		} else {
			MainPanel* hooks = HooksOf(owner);
			VD_DockingView* inside = hooks != nullptr ? hooks->HeldPanel() : nullptr;
			if (inside == nullptr)
				_SendPanelCommand(
				    held->showCommand, held->passesNoTabRestore && NoTabRestore(message));
			else if (inside->FloatingWindow() != nullptr)
				static_cast<VD_Wnd*>(inside->FloatingWindow())->Focus();
		}
		return;
	}
	switch (code) {
	case kLayerSettings:
		if (layers == nullptr) {
			_SendPanelCommand(3685, false);
			tellPanel(Panel(mainpanel::kLayers), 5000);
		} else {
			MainPanel* hooks = HooksOf(layers);
			tellPanel(layers, hooks != nullptr && hooks->SettingsShown() ? 5001 : 5000);
		}
		return;
	case kLibraryButton:
	case 3675: {
		VD_DockingView* library = Panel(mainpanel::kLibrary);
		if (library != nullptr && code == kLibraryButton && library->IsFloating()) {
			static_cast<VD_Wnd*>(library->FloatingWindow())->Focus();
			return;
		}
		_ShowOrHidePanel(mainpanel::kLibrary, message);
		return;
	}
	default:
		break;
	}
	const PanelRule* rule = RuleOfCommand(code);
	if (rule == nullptr)
		return;
	if (code == rule->showCommand)
		_ShowOrHidePanel(rule->kind, message);
	else
		_ToggleDocking(rule->kind, message);
}

void KovoWnd::_ForgetOpenPanels()
{
	for (bool& flag : fPanelWasOpen)
		flag = false;
	fLayerSettingsWasOpen = false;
	fLayerCompsWasOpen = false;
	fKeyframeWasOpen = false;
	fTabBarWasOpen = false;
	fRecordingWasOpen = false;
	fBlendMorphsWasOpen = false;
}

void KovoWnd::ToggleRecordingWindow()
{
	if (fRecordingWnd != nullptr) {
		fRecordingWnd->Close();
		return;
	}
	fRecordingWasOpen = false;
	VD_AudioMixer* mixer = fMainLayer != nullptr ? fMainLayer->AudioMixer() : nullptr;
	fRecordingWnd = new AudioRecordingWnd(this, mixer);
}

void KovoWnd::TogglePanels(VD_Message*)
{
	bool anyOpen = false;
	for (VD_DockingView* panel : fPanels)
		anyOpen = anyOpen || panel != nullptr;
	anyOpen = anyOpen || fRecordingWnd != nullptr;
	PoseBlendDlog* blend = PoseBlendDlog::Instance();
	anyOpen = anyOpen || (blend != nullptr && blend->IsShown());
	if (anyOpen) {
		_ForgetOpenPanels();
		if (MainPanel* hooks = HooksOf(Panel(mainpanel::kLayers))) {
			fLayerSettingsWasOpen = hooks->SettingsShown();
			fLayerCompsWasOpen = hooks->HeldPanel() != nullptr;
		}
		if (MainPanel* hooks = HooksOf(Panel(mainpanel::kTimeline)))
			fKeyframeWasOpen = hooks->HeldPanel() != nullptr;
		// Each tab group shows the same palette when the panels come back.
		for (size_t i = 0; i < fSelectedTabClasses.size(); i++) {
			const VD_View* shown = fMainLayer != nullptr
			    ? fMainLayer->SelectedDockedView(MainLayer::kDockGroupNames[i])
			    : nullptr;
			fSelectedTabClasses[i].Set(shown != nullptr ? shown->ClassName() : "");
		}
		for (const PanelRule& rule : kRules)
			_HidePanel(rule.kind);
		if (fRecordingWnd != nullptr) {
			fRecordingWnd->SaveShape();
			fRecordingWnd->Close();
			fRecordingWasOpen = true;
		}
		if (blend != nullptr && blend->IsShown()) {
			fBlendMorphsWasOpen = true;
			blend->Close();
		}
		if (fTabBar != nullptr)
			ToggleDocumentTabs();
		Focus();
		return;
	}
	bool was[mainpanel::kKindCount];
	for (int32_t i = 0; i < mainpanel::kKindCount; i++)
		was[i] = fPanelWasOpen[i];
	const bool settings = fLayerSettingsWasOpen;
	const bool comps = fLayerCompsWasOpen;
	const bool keyframe = fKeyframeWasOpen;
	const bool tabs = fTabBarWasOpen;
	const bool recording = fRecordingWasOpen;
	const bool blendMorphs = fBlendMorphsWasOpen;
	if (was[mainpanel::kLayers]) {
		_SendPanelCommand(3685, false);
		if (settings)
			_SendPanelCommand(kLayerSettings, false);
		if (comps)
			_SendPanelCommand(kLayerComps, true);
	}
	if (was[mainpanel::kTools])
		_SendPanelCommand(3684, false);
	if (was[mainpanel::kTimeline]) {
		_SendPanelCommand(3686, false);
		if (keyframe)
			_SendPanelCommand(kKeyframe, false);
	}
	if (was[mainpanel::kStyle])
		_SendPanelCommand(3687, true);
	if (was[mainpanel::kActions])
		_SendPanelCommand(3692, false);
	if (was[mainpanel::kLibrary])
		_SendPanelCommand(3675, false);
	if (recording && fRecordingWnd == nullptr)
		ToggleRecordingWindow();
	if (blendMorphs)
		PoseBlendDlog::Open(*this, fCurrentDocument);
	if (was[mainpanel::kSwitchSelection])
		_SendPanelCommand(3688, false);
	if (tabs && fTabBar == nullptr)
		ToggleDocumentTabs();
	for (size_t i = 0; fMainLayer != nullptr && i < fSelectedTabClasses.size(); i++) {
		if (!fSelectedTabClasses[i].IsEmpty())
			fMainLayer->SelectDockedTabByClass(
			    MainLayer::kDockGroupNames[i], fSelectedTabClasses[i].Buffer());
	}
	_ForgetOpenPanels();
	Focus();
}

bool KovoWnd::_ModalWindowOpen() const
{
	for (vdp::NativeWindow* native : vdp::NativeWindow::LiveWindows()) {
		const VD_Wnd* window = VD_Wnd::FromHWND(native);
		if (window != nullptr && window != this && window->IsModal()
		    && window->IsModalLoopRunning())
			return true;
	}
	return false;
}
