#include "panels/timeline/timelinetoolbarview.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>

#include "application/appprefs.h"
#include "lib_kovo/channels/interpsetting.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/switch/switchlayer.h"
#include "panels/timeline/keyframedlog.h"
#include "panels/timeline/onionpopup.h"
#include "panels/timeline/timelinewnd.h"
#include "vd_base/drawing/vd_colorops.h"
#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_interfacefonts.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_resourceimages.h"
#include "vd_guibase/views/vd_layer.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/controls/vd_shortbutton.h"
#include "vd_widgets/controls/vd_statictext.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/menus/vd_popupdialog.h"
#include "vd_widgets/menus/vd_popupmenu.h"
#include "vd_widgets/tabs/vd_tabbar.h"
#include "vd_widgets/text/vd_textcontrol.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

namespace {

struct ToolbarViewInterpItem {
	const char* label;
	int32_t message;
	int32_t mode;
};
constexpr ToolbarViewInterpItem kToolbarViewInterpItems[] = {
    {"/Menus/Interpolation/Smooth=Smooth", 7060, INTERP_SMOOTH},
    {"/Menus/Interpolation/Linear=Linear", 7061, INTERP_LINEAR},
    {"/Menus/Interpolation/EaseInOut=Ease In/Out", 7062, INTERP_EASE},
    {"/Menus/Interpolation/EaseIn=Ease In", 7063, INTERP_EASE_IN},
    {"/Menus/Interpolation/EaseOut=Ease Out", 7064, INTERP_EASE_OUT},
    {"/Menus/Interpolation/Bezier=Bezier", 7065, INTERP_BEZIER},
    {"/Menus/Interpolation/Step=Step", 7066, INTERP_STEP},
    {"/Menus/Interpolation/Noisy=Noisy", 7067, INTERP_NOISY},
    {"/Menus/Interpolation/Bounce=Bounce", 7068, INTERP_BOUNCE},
    {"/Menus/Interpolation/Elastic=Elastic", 7069, INTERP_ELASTIC},
};
constexpr const char* kToolbarViewModeLabels[] = {"/Windows/Timeline/Channels=Channels",
    "/Windows/Timeline/Sequencer=Sequencer", "/Windows/Timeline/MotionGraph=Motion Graph"};
constexpr int32_t kToolbarViewHeading = -1000;
constexpr int32_t kToolbarViewRedrawAll = 1001;
constexpr int32_t kToolbarViewPanelsUpdate = 1006;
constexpr float kToolbarViewMinRange = 0.001f;
constexpr float kToolbarViewMaxRange = 10000.0f;
constexpr int32_t kToolbarViewMargin = 16;
constexpr int32_t kToolbarViewLineGap = 9;
// The margin of the group pop-up around the group it borrows.
constexpr int32_t kToolbarViewGroupMargin = 8;

// The height of the strip: the interface font's ascent a as a + a / 2 + 6.
int32_t ToolbarViewStripHeight()
{
	VD_Font* font = WidgetFont() != nullptr ? WidgetFont() : CurrentRegularFont;
	const int32_t a = font != nullptr ? font->Ascent() : 12;
	return a + a / 2 + 6;
}

} // namespace

TimeLineToolbarView::TimeLineToolbarView(TimelineWnd& timeline)
    : VD_View(FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT)
    , fTimeline(timeline)
{
	fModeTabs = new VD_TabBar(kModeTabs, FOLLOW_LEFT | FOLLOW_BOTTOM, 0, 0, false);
	for (int32_t i = 0; i < 3; i++)
		fModeTabs->AddTab(Localize(kToolbarViewModeLabels[i]), i);
	fModeTabs->SetSize(fModeTabs->PreferredSize().x, fModeTabs->PreferredSize().y);

	fModeMenu = new VD_PopupMenu(100, true, FOLLOW_LEFT | FOLLOW_TOP);
	auto* modes = new VD_Menu("Mode");
	for (int32_t i = 0; i < 3; i++)
		modes->AddItem(Localize(kToolbarViewModeLabels[i]), 0, kChannelsItem + i);
	modes->SetChecked(kChannelsItem, true);
	fModeMenu->SetMenu(modes);

	fShowToolbarCheck = new VD_CheckBox(Localize("/Windows/Timeline/ShowTimelineOptionsToolbar="
	                                             "Show timeline options toolbar"),
	    kShowToolbar, FOLLOW_LEFT | FOLLOW_TOP);
	fTitleText = new VD_StaticText(Localize("/Windows/Timeline/TimelineOptions=Timeline Options"),
	    0, FOLLOW_LEFT | FOLLOW_TOP, WidgetFont());
	fViewLabel = new VD_StaticText(Localize("/Windows/Timeline/TimelineView=View:"));
	fInterpolationLabel
	    = new VD_StaticText(Localize("/Windows/Timeline/TimelineInterpolation=Interpolation:"));
	fIntervalLabel = new VD_StaticText(Localize("/Windows/Timeline/TimelineInterval=Interval:"));

	fInterpolationMenu = new VD_PopupMenu(100, true, FOLLOW_LEFT | FOLLOW_TOP);
	auto* interpolation = new VD_Menu("Interpolation");
	interpolation->AddItem(Localize("/Menus/Interpolation/DefaultInterpolation=Default "
	                                "Interpolation"),
	    0, kToolbarViewHeading);
	interpolation->SetEnabled(kToolbarViewHeading, false);
	for (const ToolbarViewInterpItem& item : kToolbarViewInterpItems)
		interpolation->AddItem(Localize(item.label), 0, item.message);
	interpolation->AddSeparator();
	interpolation->AddItem(
	    Localize("/Menus/Interpolation/CopyPreviousKey=Copy Previous Key"), 0, kCopyPreviousKey);
	fInterpolationMenu->SetMenu(interpolation);

	fIntervalMenu = new VD_PopupMenu(40, true, FOLLOW_LEFT | FOLLOW_TOP);
	auto* interval = new VD_Menu("Interval");
	interval->AddItem(Localize("/Menus/Interval/Interval=Interval"), 0, kToolbarViewHeading);
	interval->SetEnabled(kToolbarViewHeading, false);
	for (int32_t i = 1; i <= 6; i++)
		interval->AddItem(VD_String("%d", i).Buffer(), 0, 7070 + i);
	fIntervalMenu->SetMenu(interval);

	fOnionButton = new VD_Button(GetResourceImage("onion", true),
	    Localize("/Windows/Timeline/EnableOnionSkins=Enable Onion Skins"), true, kOnion,
	    FOLLOW_LEFT | FOLLOW_TOP);
	fOnionPopupButton = new VD_PopupDialog(
	    Localize("/Windows/Timeline/OnionSkins=Onion Skins"), false, 0, FOLLOW_LEFT | FOLLOW_TOP);
	fOnionPopupButton->SetDialog(new OnionPopup(&fTimeline));

	fRelativeKeysCheck
	    = new VD_CheckBox(Localize("/Windows/Timeline/RelativeKeyframing=Relative keyframing"),
	        kRelativeKeys, FOLLOW_LEFT | FOLLOW_TOP);
	fRelativeKeysCheck->SetToolTip(
	    Localize("/Windows/Timeline/AppliesToMultipleSelectedPointAndLayerKeyframes=Applies To "
	             "Multiple Selected Point And Layer Keyframes"));
	const uint8_t* sel = KovoModelState::Instance().selectionColor;
	fRelativeKeysCheck->SetMarkColor(VD_ColorOps::BlendColors(
	    0.1f, rgb_color {sel[0], sel[1], sel[2], sel[3]}, VD_ThemeColors::WidgetFill));
	fRelativeKeysCheck->SetValue(KovoModelState::Instance().editMultipleKeys, false, false);

	fAutoFreezeCheck
	    = new VD_CheckBox(Localize("/Windows/Timeline/AutoFreezeKeys=Auto-freeze keys"),
	        kAutoFreeze, FOLLOW_LEFT | FOLLOW_TOP);
	fAutoFreezeCheck->SetToolTip(
	    Localize("/Windows/Timeline/AutoFreezeDescription=When editing bone or point keyframes, "
	             "automatically apply the freeze operation to other bones or points."));
	fAutoFreezeCheck->SetValue(KovoModelState::Instance().autoFreezeKeys, false, false);

	fAddMarkerButton = new VD_Button(GetResourceImage("add_marker", true),
	    Localize("/Windows/Timeline/AddMarker=Add Marker"), false, kAddMarker,
	    FOLLOW_LEFT | FOLLOW_TOP);
	fZoomOutButton = new VD_Button(GetResourceImage("zoom_out", true),
	    Localize("/Windows/Timeline/ZoomOut=Zoom Out"), false, TimelineWnd::kZoomOutFrames,
	    FOLLOW_RIGHT | FOLLOW_TOP);
	fZoomInButton = new VD_Button(GetResourceImage("zoom_in", true),
	    Localize("/Windows/Timeline/ZoomIn=Zoom In"), false, TimelineWnd::kZoomInFrames,
	    FOLLOW_RIGHT | FOLLOW_TOP);

	fAudioGroup = new VD_LayoutView(0, 4, VD_Point(0, 0), FOLLOW_LEFT | FOLLOW_TOP);
	fRestartAudioButton = new VD_ShortButton(
	    Localize("/Windows/Timeline/RestartAudio=Restart Audio"), 3389, FOLLOW_LEFT | FOLLOW_TOP);
	fAudioGroup->AddChild(fRestartAudioButton, ALIGN_CENTER, 0);
	fAudioLevelButton = new VD_ShortButton(
	    Localize("/Windows/Timeline/AudioLevel=Audio Level"), 3390, FOLLOW_LEFT | FOLLOW_TOP);
	fAudioGroup->AddChild(fAudioLevelButton, ALIGN_CENTER, 0);
	fTrackLayerButton = new VD_ShortButton(
	    Localize("/Windows/Timeline/TrackLayerToVideo=Track Layer To Video..."), 3383,
	    FOLLOW_LEFT | FOLLOW_TOP);
	fAudioGroup->AddChild(fTrackLayerButton, ALIGN_CENTER, 0);
	// Places the buttons side by side and sizes the group to them.
	fAudioGroup->Layout();

	fGraphGroup = new VD_LayoutView(0, 4, VD_Point(0, 0), FOLLOW_LEFT | FOLLOW_TOP);
	fGraphGroup->AddChild(
	    new VD_StaticText(Localize("/Windows/Timeline/Scale=Scale")), ALIGN_CENTER, 0);
	fScaleField = new VD_TextControl(0, "000.00", kScale, FIELD_UFLOAT);
	fScaleField->SetWheelInc(0.1f);
	fGraphGroup->AddChild(fScaleField, ALIGN_CENTER, 0);
	fGraphGroup->AddChild(
	    new VD_StaticText(Localize("/Windows/Timeline/Center=Center")), ALIGN_CENTER, 0);
	fCentreField = new VD_TextControl(0, "000.00", kCentre, FIELD_FLOAT);
	fCentreField->SetWheelInc(0.1f);
	fGraphGroup->AddChild(fCentreField, ALIGN_CENTER, 0);
	fGraphGroup->AddChild(new VD_ShortButton(Localize("/Windows/Timeline/AutoZoom=Auto Zoom"),
	                          kAutoZoom, FOLLOW_LEFT | FOLLOW_TOP),
	    ALIGN_CENTER, 0);
	fGraphGroup->Layout();

	// The strip's last step before cutting anything: the mode's group behind a button of its
	// own, whose tool tip names what it holds.
	fGroupPopupButton = new VD_PopupDialog("...", false, 0, FOLLOW_LEFT | FOLLOW_TOP);
	fGroupPopupButton->SetDialog(new TimeLineGroupPopup(*this));

	for (VD_View* view : std::initializer_list<VD_View*> {fInterpolationMenu, fIntervalMenu,
	         fOnionButton, fOnionPopupButton, fRelativeKeysCheck, fAddMarkerButton,
	         fAutoFreezeCheck, fZoomOutButton, fZoomInButton})
		AddChild(view);
	// The compact strip takes the check boxes' labels away and gives them back.
	fRelativeKeysLabel = fRelativeKeysCheck->Label();
	fRelativeKeysFullWidth = fRelativeKeysCheck->Width();
	fAutoFreezeLabel = fAutoFreezeCheck->Label();
	fAutoFreezeFullWidth = fAutoFreezeCheck->Width();
	SyncDefaults();
	SyncOnion();
	if (timeline.ToolbarCondensed())
		LayoutAsPanel();
	else
		LayoutAsRow();
}

TimeLineToolbarView::~TimeLineToolbarView()
{
	// The pop-up only borrows a group: it goes with its button, the group with the toolbar.
	_TakeGroupOutOfPopup();
	// The views of one form only: taken out and deleted here, whichever form is shown.
	for (VD_View* view : std::initializer_list<VD_View*> {fAudioGroup, fGraphGroup, fViewLabel,
	         fInterpolationLabel, fIntervalLabel, fModeTabs, fTitleText, fShowToolbarCheck,
	         fModeMenu, fGroupPopupButton}) {
		_RemoveIfChild(view);
		delete view;
	}
}

const char* TimeLineToolbarView::ClassName() const
{
	return "TimeLineToolbarView";
}

bool TimeLineToolbarView::IsKindOf(const char* name) const
{
	return name != nullptr
	    && (std::strcmp(name, "TimeLineToolbarView") == 0 || VD_View::IsKindOf(name));
}

void TimeLineToolbarView::_RemoveIfChild(VD_View* view)
{
	if (view != nullptr && view->Parent() == this)
		RemoveChild(view);
}

void TimeLineToolbarView::_AddIfNotChild(VD_View* view)
{
	if (view != nullptr && view->Parent() != this)
		AddChild(view);
}

int32_t TimeLineToolbarView::InterpolationOfItem(int32_t message)
{
	if (message == kCopyPreviousKey)
		return -1;
	for (const ToolbarViewInterpItem& item : kToolbarViewInterpItems) {
		if (item.message == message)
			return item.mode;
	}
	return -2;
}

int32_t TimeLineToolbarView::ItemOfInterpolation(int32_t mode)
{
	if (mode < 0)
		return kCopyPreviousKey;
	if (mode == INTERP_CYCLE || mode == INTERP_POSE)
		mode = INTERP_SMOOTH;
	for (const ToolbarViewInterpItem& item : kToolbarViewInterpItems) {
		if (item.mode == mode)
			return item.message;
	}
	return 7060;
}

void TimeLineToolbarView::SyncDefaults()
{
	const int32_t mode = InterpSetting::DefaultInterp();
	VD_Menu* interpolation = fInterpolationMenu->Menu();
	interpolation->UncheckAll();
	interpolation->SetChecked(ItemOfInterpolation(mode), true);
	fInterpolationMenu->Enable(true);
	fIntervalMenu->Enable(mode != -1);
	VD_Menu* interval = fIntervalMenu->Menu();
	interval->UncheckAll();
	interval->SetChecked(7070 + std::clamp(InterpSetting::DefaultKeyInterval(), 1, 6), true);
	fInterpolationMenu->Redraw(true);
	fIntervalMenu->Redraw(true);
}

void TimeLineToolbarView::SyncOnion()
{
	KovoDoc* document = fTimeline.Document();
	const bool on = document != nullptr && document->fOnionsEnabled;
	fOnionButton->SetValue(on, true, false);
	fOnionPopupButton->Enable(on);
}

void TimeLineToolbarView::ShowGraphValues(float range, float centre)
{
	fScaleField->SetValue(range, true, false);
	fCentreField->SetValue(-centre, true, false);
}

void TimeLineToolbarView::UpdateStates(const KovoLayer* current, bool trackingSource)
{
	const auto enable = [](VD_View* view, bool on) {
		if (view->IsEnabled() != on)
			view->Enable(on);
	};
	const bool sound = current != nullptr && current->IsAudioType();
	enable(fRestartAudioButton, sound && current->LayerType() == LT_AUDIO);
	enable(fAudioLevelButton, sound);
	enable(fTrackLayerButton, trackingSource);
	enable(fIntervalMenu, InterpSetting::DefaultInterp() >= 0);
	KovoDoc* document = fTimeline.Document();
	const bool onion = document != nullptr && document->fOnionsEnabled;
	if (fOnionButton->Value() != onion)
		fOnionButton->SetValue(onion, true, true);
	enable(fOnionPopupButton, onion);
	ShowGraphValues(fTimeline.GraphRange(), fTimeline.GraphCentre());
}

// #pragma mark - Messages

void TimeLineToolbarView::HandleMessage(VD_Message* message)
{
	const int32_t code = message->fWhat;
	switch (code) {
	case kModeTabs:
		fModeMenu->Menu()->UncheckAll();
		fModeMenu->Menu()->SetChecked(kChannelsItem + fModeTabs->ActiveTab(), true);
		fModeMenu->Redraw(true);
		_SetViewMode(fModeTabs->ActiveTab());
		return;
	case kChannelsItem:
	case kSequencerItem:
	case kMotionGraphItem: {
		const int32_t checked = fModeMenu->Menu()->FirstCheckedMsg();
		const int32_t index = checked >= kChannelsItem && checked <= kMotionGraphItem
		    ? checked - kChannelsItem
		    : code - kChannelsItem;
		fModeTabs->SetActiveTab(index);
		_SetViewMode(index);
		return;
	}
	case kOnion:
		_FlipOnionSkins();
		return;
	case kScale: {
		const float typed = fScaleField->FloatValue();
		const float range = std::clamp(typed, kToolbarViewMinRange, kToolbarViewMaxRange);
		if (range != typed)
			fScaleField->SetValue(VD_String("%g", double(range)).Buffer(), true, false);
		fTimeline.SetGraphRange(range);
		fTimeline.RedrawToScreen();
		return;
	}
	case kCentre:
		fTimeline.SetGraphCentre(-fCentreField->FloatValue());
		fTimeline.RedrawToScreen();
		return;
	case kRelativeKeys:
		KovoModelState::Instance().editMultipleKeys = fRelativeKeysCheck->Value();
		fTimeline.SendToMainWindow(kToolbarViewPanelsUpdate);
		return;
	case kAutoFreeze: {
		KovoModelState& model = KovoModelState::Instance();
		model.autoFreezeKeys = !model.autoFreezeKeys;
		fAutoFreezeCheck->SetValue(model.autoFreezeKeys, true, true);
		return;
	}
	case kHold:
	case kNoisy:
	case kCycle:
	case kBounce:
	case kElastic:
	case kCustomInterval:
		_OpenKeyframeField(code);
		return;
	default:
		fTimeline.HandleMessage(message);
		return;
	}
}

void TimeLineToolbarView::_SetViewMode(int32_t index)
{
	_TakeGroupOutOfPopup();
	_RemoveIfChild(fAudioGroup);
	_RemoveIfChild(fGraphGroup);
	if (index == 1) {
		fTimeline.SetViewMode(TimelineWnd::kSequencerMode);
		fModeGroup = fAudioGroup;
	} else if (index == 2) {
		fTimeline.SetViewMode(TimelineWnd::kMotionGraphMode);
		ShowGraphValues(fTimeline.GraphRange(), fTimeline.GraphCentre());
		fModeGroup = fGraphGroup;
	} else {
		fTimeline.SetViewMode(TimelineWnd::kChannelsMode);
		fModeGroup = nullptr;
	}
	if (fModeGroup != nullptr) {
		// The tool tip of the group's button names the group's controls, as its pop-up shows
		// them.
		std::string names;
		for (int32_t i = 0; i < fModeGroup->CountChildren(); i++) {
			VD_View* child = fModeGroup->ChildAt(i);
			const char* name = nullptr;
			if (child->IsKindOf("VD_ShortButton"))
				name = static_cast<VD_ShortButton*>(child)->Label().Buffer();
			else if (child->IsKindOf("VD_StaticText"))
				name = static_cast<VD_StaticText*>(child)->Text().Buffer();
			if (name == nullptr || *name == '\0')
				continue;
			names += names.empty() ? "" : ", ";
			names += name;
		}
		fGroupPopupButton->SetToolTip(names.c_str());
		AddChild(fModeGroup);
	}
	if (fPanelForm)
		LayoutAsPanel();
	else
		LayoutAsRow();
	if (VD_Layer* layer = FindLayer()) {
		// The group taken out leaves its pixels unless the strip is painted afresh under the
		// controls.
		if (VD_Graphics* graphics = GetGraphics()) {
			graphics->SetColor(VD_ThemeColors::WindowBackground);
			graphics->FillRect(LocalBounds());
		}
		Draw();
		layer->UpdateScreen();
	}
	fTimeline.ModeChanged();
}

void TimeLineToolbarView::_FlipOnionSkins()
{
	KovoDoc* document = fTimeline.Document();
	if (document == nullptr) {
		fOnionButton->SetValue(false, true, false);
		fOnionPopupButton->Enable(false);
		return;
	}
	document->fOnionsEnabled = !document->fOnionsEnabled;
	const bool on = document->fOnionsEnabled;
	fOnionButton->SetValue(on, true, true);
	fOnionPopupButton->Enable(on);
	if (on) {
		const bool anySet
		    = std::any_of(document->fOnionFrames.begin(), document->fOnionFrames.end(),
		        [](int32_t frame) { return frame > KovoDoc::kEmptyOnionLimit; });
		if (!anySet) {
			int32_t step = 1;
			KovoLayer* layer = document->CurrentLayer();
			if (layer != nullptr && layer->LayerType() == LT_SWITCH
			    && static_cast<SwitchLayer*>(layer)->IsFBFLayer())
				step = AppPrefs().fbfInterval;
			document->fOnionFrames[0] = document->CurrentFrame() - step;
		}
	}
	fTimeline.SendToMainWindow(kToolbarViewRedrawAll);
	fTimeline.SendToMainWindow(kToolbarViewPanelsUpdate);
}

void TimeLineToolbarView::_OpenKeyframeField(int32_t message)
{
	if (message != kCustomInterval && fTimeline.CountSelectedKeys() <= 0)
		return;
	VD_Message open(TimelineWnd::kShowKeyframePanel);
	fTimeline.HandleMessage(&open);
	KeyframeDlog* panel = fTimeline.KeyframePanel();
	if (message == kHold || message == kCustomInterval) {
		if (panel != nullptr)
			panel->FocusField(message == kHold ? panel->HoldField() : panel->CustomIntervalField());
		return;
	}
	int32_t mode = INTERP_NOISY;
	float first = 0.1f;
	float second = 2.0f;
	if (message == kCycle) {
		mode = INTERP_CYCLE;
		first = -1.0f;
		second = 2.0f;
	} else if (message == kBounce) {
		mode = INTERP_BOUNCE;
		first = 3.0f;
		second = 0.5f;
	} else if (message == kElastic) {
		mode = INTERP_ELASTIC;
		first = 4.0f;
		second = 0.5f;
	}
	// Keys that share the mode keep their values; the panel only opens.
	if (fTimeline.SelectedKeysInterpMode() == mode)
		return;
	fTimeline.SetSelectedKeysInterp(mode, first, second);
	if (panel == nullptr)
		return;
	// The reload checks the mode and, for Cycle, fills and focuses the field of its form.
	panel->Refresh();
	if (panel->ShownMode() != mode || mode == INTERP_CYCLE)
		return;
	if (mode == INTERP_NOISY)
		panel->FocusField(panel->NoisyAmplitudeField());
	else if (mode == INTERP_BOUNCE)
		panel->FocusField(panel->BounceCountField());
	else
		panel->FocusField(panel->ElasticCountField());
}

// #pragma mark - Layout

void TimeLineToolbarView::LayoutAsRow()
{
	fPanelForm = false;
	for (VD_View* view : std::initializer_list<VD_View*> {fTitleText, fShowToolbarCheck, fViewLabel,
	         fInterpolationLabel, fIntervalLabel})
		_RemoveIfChild(view);

	const int32_t stripHeight = ToolbarViewStripHeight();
	const int32_t left = fTimeline.LabelColumnWidth();
	MoveTo(left, 0);
	SetSize(std::max(1, fTimeline.Width() - left), std::max(1, stripHeight - 1));
	SetPreferredSize(Width(), Height());
	_PlaceRowControls();
}

int32_t TimeLineToolbarView::_RowControlsRight(int32_t compactness) const
{
	const bool labels = compactness < kRowWithoutLabels;
	const bool tabs = compactness < kRowWithModeMenu;
	const int32_t wide = compactness < kRowNarrowGaps ? 32 : 8;
	const int32_t gap = compactness < kRowNarrowGaps ? 8 : 4;
	int32_t x = 16 + (tabs ? fModeTabs->Width() : fModeMenu->Width()) + wide;
	x += fInterpolationMenu->Width() + 4 + fIntervalMenu->Width() + 4;
	x += fOnionButton->Width() + 4 + fOnionPopupButton->Width() + gap;
	x += (labels ? fRelativeKeysFullWidth : _BoxOnlyWidth(fRelativeKeysCheck)) + 4;
	x += fAddMarkerButton->Width() + gap;
	x += labels ? fAutoFreezeFullWidth : _BoxOnlyWidth(fAutoFreezeCheck);
	if (fModeGroup != nullptr) {
		x += wide
		    + (compactness >= kRowWithGroupPopup ? fGroupPopupButton->Width()
		                                         : fModeGroup->Width());
	}
	return x;
}

int32_t TimeLineToolbarView::_BoxOnlyWidth(const VD_CheckBox* box)
{
	return box->BoxSize() + 2;
}

void TimeLineToolbarView::_PlaceRowControls()
{
	const int32_t height = Height();
	const int32_t controlHeight = StandardWidgetHeight();
	const int32_t y = std::max(0, (height - controlHeight) / 2);
	const int32_t zoomWidth = fZoomInButton->Width();
	fZoomInButton->MoveTo(Width() - zoomWidth - 2, y);
	fZoomOutButton->MoveTo(fZoomInButton->Frame().left - zoomWidth - 2, y);

	// A strip too narrow for every control at its full size closes the gaps first, then shows
	// the check boxes without their labels (their tool tips still say what they are), then the
	// view modes as a pop-up, then the Sequencer's or the Motion Graph's controls in a pop-up
	// behind one button: every control stays whole and left of the zoom buttons, or one click
	// away.
	const int32_t room = fZoomOutButton->Frame().left - 8;
	const int32_t mostCompact = fModeGroup != nullptr ? kRowWithGroupPopup : kRowWithModeMenu;
	fRowCompactness = kRowFull;
	while (fRowCompactness < mostCompact && _RowControlsRight(fRowCompactness) > room)
		fRowCompactness++;
	const bool labels = fRowCompactness < kRowWithoutLabels;
	const bool tabs = fRowCompactness < kRowWithModeMenu;
	const int32_t wide = fRowCompactness < kRowNarrowGaps ? 32 : 8;
	const int32_t gap = fRowCompactness < kRowNarrowGaps ? 8 : 4;

	fRelativeKeysCheck->SetLabel(labels ? fRelativeKeysLabel.Buffer() : "");
	fRelativeKeysCheck->SetSize(
	    labels ? fRelativeKeysFullWidth : _BoxOnlyWidth(fRelativeKeysCheck),
	    fRelativeKeysCheck->Height());
	fAutoFreezeCheck->SetLabel(labels ? fAutoFreezeLabel.Buffer() : "");
	fAutoFreezeCheck->SetSize(labels ? fAutoFreezeFullWidth : _BoxOnlyWidth(fAutoFreezeCheck),
	    fAutoFreezeCheck->Height());

	int32_t x = 16;
	if (tabs) {
		_RemoveIfChild(fModeMenu);
		_AddIfNotChild(fModeTabs);
		fModeTabs->MoveTo(16, std::max(0, height - fModeTabs->Height()));
		x = fModeTabs->Frame().right + wide;
	} else {
		_RemoveIfChild(fModeTabs);
		_AddIfNotChild(fModeMenu);
		fModeMenu->MoveTo(16, y + std::max(0, (controlHeight - fModeMenu->Height()) / 2));
		x = fModeMenu->Frame().right + wide;
	}
	const auto place = [&](VD_View* view, int32_t after) {
		view->MoveTo(x, y + std::max(0, (controlHeight - view->Height()) / 2));
		x += view->Width() + after;
	};
	place(fInterpolationMenu, 4);
	place(fIntervalMenu, 4);
	place(fOnionButton, 4);
	place(fOnionPopupButton, gap);
	place(fRelativeKeysCheck, 4);
	place(fAddMarkerButton, gap);
	place(fAutoFreezeCheck, wide);
	_PlaceModeGroup(fRowCompactness >= kRowWithGroupPopup);
	if (fModeGroup == nullptr)
		return;
	if (fRowCompactness >= kRowWithGroupPopup)
		place(fGroupPopupButton, 0);
	else
		fModeGroup->MoveTo(x, y);
}

void TimeLineToolbarView::_TakeGroupOutOfPopup()
{
	auto* popup = static_cast<TimeLineGroupPopup*>(fGroupPopupButton->Dialog());
	if (popup == nullptr || popup->Group() == nullptr)
		return;
	if (popup->Window() != nullptr)
		fGroupPopupButton->CloseDialog();
	(void)popup->ReleaseGroup();
}

void TimeLineToolbarView::_PlaceModeGroup(bool inPopup)
{
	auto* popup = static_cast<TimeLineGroupPopup*>(fGroupPopupButton->Dialog());
	if (popup->Group() != nullptr && (!inPopup || popup->Group() != fModeGroup))
		_TakeGroupOutOfPopup();
	for (VD_View* group : std::initializer_list<VD_View*> {fAudioGroup, fGraphGroup}) {
		if (group != fModeGroup || inPopup)
			_RemoveIfChild(group);
	}
	if (fModeGroup == nullptr || !inPopup) {
		_RemoveIfChild(fGroupPopupButton);
		if (fModeGroup != nullptr)
			_AddIfNotChild(fModeGroup);
		return;
	}
	popup->HoldGroup(fModeGroup);
	_AddIfNotChild(fGroupPopupButton);
}

void TimeLineToolbarView::Resized(VD_Point oldSize, VD_Point newSize)
{
	VD_View::Resized(oldSize, newSize);
	if (!fPanelForm && oldSize.x != newSize.x)
		_PlaceRowControls();
}

void TimeLineToolbarView::LayoutAsPanel()
{
	fPanelForm = true;
	_RemoveIfChild(fModeTabs);
	// The panel has room for the mode's group in its own line.
	_PlaceModeGroup(false);
	fRowCompactness = kRowFull;
	fRelativeKeysCheck->SetLabel(fRelativeKeysLabel.Buffer());
	fRelativeKeysCheck->SetSize(fRelativeKeysFullWidth, fRelativeKeysCheck->Height());
	fAutoFreezeCheck->SetLabel(fAutoFreezeLabel.Buffer());
	fAutoFreezeCheck->SetSize(fAutoFreezeFullWidth, fAutoFreezeCheck->Height());
	fShowToolbarCheck->SetValue(false, false, false);
	for (VD_View* view : std::initializer_list<VD_View*> {fTitleText, fShowToolbarCheck, fViewLabel,
	         fModeMenu, fInterpolationLabel, fIntervalLabel})
		_AddIfNotChild(view);

	int32_t y = kToolbarViewMargin;
	int32_t widest = 0;
	const auto line = [&](std::initializer_list<VD_View*> views, int32_t gap) {
		int32_t x = kToolbarViewMargin;
		int32_t tallest = 0;
		for (VD_View* view : views)
			tallest = std::max(tallest, view->Height());
		for (VD_View* view : views) {
			view->MoveTo(x, y + (tallest - view->Height()) / 2);
			x += view->Width() + gap;
		}
		widest = std::max(widest, x - gap - kToolbarViewMargin);
		y += tallest + kToolbarViewLineGap;
	};
	line({fTitleText}, 0);
	line({fShowToolbarCheck}, 0);
	line({fViewLabel, fModeMenu}, 9);
	line({fInterpolationLabel, fInterpolationMenu}, 9);
	line({fIntervalLabel, fIntervalMenu}, 9);
	line({fOnionButton, fOnionPopupButton}, 4);
	line({fRelativeKeysCheck}, 0);
	line({fAddMarkerButton}, 0);
	line({fAutoFreezeCheck}, 0);
	line({fAudioGroup}, 0);
	line({fGraphGroup}, 0);
	line({fZoomOutButton, fZoomInButton}, 4);
	MoveTo(0, 0);
	SetSize(widest + 2 * kToolbarViewMargin, y - kToolbarViewLineGap + kToolbarViewMargin);
	// The pop-up that shows this form takes the view's preferred size.
	SetPreferredSize(Width(), Height());
}

// #pragma mark - TimeLineToolbarDlog

TimeLineToolbarDlog::TimeLineToolbarDlog(TimeLineToolbarView* view, VD_Wnd* owner)
    : VD_Dialog("", owner)
{
	SetWindowName("TimelineOptions");
	HoldView(view);
}

TimeLineToolbarDlog::~TimeLineToolbarDlog()
{
	// The view belongs to the timeline.
	(void)ReleaseView();
}

void TimeLineToolbarDlog::HoldView(TimeLineToolbarView* view)
{
	if (view == fView)
		return;
	(void)ReleaseView();
	fView = view;
	if (view == nullptr)
		return;
	const VD_Rect frame = view->Frame();
	SetSize(frame.Width(), frame.Height());
	AddView(view);
}

TimeLineToolbarView* TimeLineToolbarDlog::ReleaseView()
{
	TimeLineToolbarView* view = fView;
	if (view == nullptr)
		return nullptr;
	fView = nullptr;
	RemoveView(view);
	return view;
}

// #pragma mark - TimeLineGroupPopup

TimeLineGroupPopup::TimeLineGroupPopup(TimeLineToolbarView& toolbar)
    : VD_Dialog("", nullptr)
    , fToolbar(toolbar)
{
	SetWindowName("TimelineModeOptions");
}

TimeLineGroupPopup::~TimeLineGroupPopup()
{
	// The group belongs to the toolbar.
	(void)ReleaseGroup();
}

void TimeLineGroupPopup::HoldGroup(VD_View* group)
{
	if (group == fGroup)
		return;
	(void)ReleaseGroup();
	fGroup = group;
	if (group == nullptr)
		return;
	group->MoveTo(kToolbarViewGroupMargin, kToolbarViewGroupMargin);
	SetSize(group->Width() + 2 * kToolbarViewGroupMargin,
	    group->Height() + 2 * kToolbarViewGroupMargin);
	AddView(group);
}

VD_View* TimeLineGroupPopup::ReleaseGroup()
{
	VD_View* group = fGroup;
	if (group == nullptr)
		return nullptr;
	fGroup = nullptr;
	RemoveView(group);
	return group;
}

void TimeLineGroupPopup::HandleMessage(VD_Message* message)
{
	if (message->fWhat == MSG_CANCEL) {
		if (IsPopup() && Window() != nullptr)
			ClosePopup();
		return;
	}
	// The group's controls speak to the toolbar from here as they do from the strip.
	fToolbar.HandleMessage(message);
}

// #pragma mark - ExpandToolbarDlog

ExpandToolbarDlog::ExpandToolbarDlog(TimelineWnd& timeline, VD_Wnd* owner)
    : VD_Dialog("", owner)
    , fTimeline(timeline)
{
	SetWindowName("Expand Toolbar");
	auto* layout
	    = new VD_LayoutView(1, 8, VD_Point(8, 8), VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP);
	fHideCheck = new VD_CheckBox(Localize("/Dialogs/ExpandToolbarDlog/HideTimelineOptionsToolbar="
	                                      "Hide Timeline options toolbar"),
	    kHideToolbar, VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP);
	layout->AddChild(fHideCheck, VD_View::ALIGN_LEFT, 0);
	const VD_Point size = layout->PreferredSize();
	layout->SetSize(size.x, size.y);
	SetSize(size.x, size.y);
	AddView(layout);
}

ExpandToolbarDlog::~ExpandToolbarDlog() = default;

void ExpandToolbarDlog::HandleMessage(VD_Message* message)
{
	if (message->fWhat == kHideToolbar) {
		fTimeline.HandleMessage(message);
		return;
	}
	if (message->fWhat == MSG_CANCEL && IsPopup()) {
		ClosePopup();
		return;
	}
	VD_Dialog::HandleMessage(message);
}
