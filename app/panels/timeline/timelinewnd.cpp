#include "panels/timeline/timelinewnd.h"

#include <algorithm>
#include <cstring>

#include "application/appprefs.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "mainwindow/kovownd.h"
#include "panels/timeline/keyframedlog.h"
#include "panels/timeline/timelinetoolbarview.h"
#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_interfacefonts.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_notificationcenter.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_resourceimages.h"
#include "vd_guibase/views/vd_keybindings.h"
#include "vd_guibase/views/vd_labelcolors.h"
#include "vd_guibase/views/vd_layer.h"
#include "vd_platform/window/vdp_windowmessages.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/scrolling/vd_scrollbar.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

namespace {

constexpr const char* kTimelineWndTitle = "/Windows/Timeline/Title=Timeline";
constexpr const char* kTimelineWndPanelImages[] = {"mesh_type", "image_type", "group_type",
    "bone_type", "switch_type", "fbf_type", "particle_type", "note_type", "mesh3d_type",
    "audio_type", "patch_type", "text_type", "sequence_mover", "mute_channel_on",
    "mute_channel_off", "mute_channel_partial", "TimelineExpanderUp"};
constexpr const char* kTimelineWndDimensionImages[]
    = {"lib_kovo/dimension_x", "lib_kovo/dimension_y", "lib_kovo/dimension_z"};
constexpr int32_t kTimelineWndMuteOnImage = 13;
constexpr int32_t kTimelineWndExpanderImage = 16;

struct TimelineWndAction {
	const char* key;
	int32_t command;
};
// The shortcut actions: their localised labels, then the commands they send.
constexpr TimelineWndAction kTimelineWndActions[] = {
    {"/Windows/Timeline/Menus/Interpolation/SetCycle=Set Interpolation: Cycle", 7037},
    {"/Windows/Timeline/Menus/Interpolation/SetSmooth=Set Interpolation: Smooth", 7032},
    {"/Windows/Timeline/Menus/Interpolation/SetLinear=Set Interpolation: Linear", 7034},
    {"/Windows/Timeline/Menus/Interpolation/SetEaseInOut=Set Interpolation: Ease In/Out", 7033},
    {"/Windows/Timeline/Menus/Interpolation/SetEaseIn=Set Interpolation: Ease In", 7038},
    {"/Windows/Timeline/Menus/Interpolation/SetEaseOut=Set Interpolation: Ease Out", 7039},
    {"/Windows/Timeline/Menus/Interpolation/SetBezier=Set Interpolation: Bezier", 7040},
    {"/Windows/Timeline/Menus/Interpolation/SetStep=Set Interpolation: Step", 7035},
    {"/Windows/Timeline/Menus/Interpolation/SetNoisy=Set Interpolation: Noisy", 7036},
    {"/Windows/Timeline/PreviousSelectedKey=Previous Selected Key", 1109},
    {"/Windows/Timeline/NextSelectedKey=Next Selected Key", 1110},
    {"/Windows/Timeline/ZoomIn=Zoom In", 7112},
    {"/Windows/Timeline/ZoomOut=Zoom Out", 7113},
    {"/Windows/Timeline/PanUp=Pan Up", 7110},
    {"/Windows/Timeline/PanDown=Pan Down", 7111},
    {"/Windows/Timeline/AutoZoom=Auto Zoom", 7114},
};

struct TimelineWndMenuItem {
	const char* label;
	int32_t command;
};
constexpr TimelineWndMenuItem kTimelineWndInterpolationItems[]
    = {{"/Menus/Keyframe/Smooth=Smooth", 7032}, {"/Menus/Keyframe/Linear=Linear", 7034},
        {"/Menus/Keyframe/EaseInOut=Ease In/Out", 7033}, {"/Menus/Keyframe/EaseIn=Ease In", 7038},
        {"/Menus/Keyframe/EaseOut=Ease Out", 7039}, {"/Menus/Keyframe/Bezier=Bezier", 7040},
        {"/Menus/Keyframe/Step=Step", 7035}, {"/Menus/Keyframe/Noisy=Noisy...", 7036},
        {"/Menus/Keyframe/Cycle=Cycle...", 7037}, {"/Menus/Keyframe/Bounce=Bounce...", 7041},
        {"/Menus/Keyframe/Elastic=Elastic...", 7042}};

// The row colour table's filled pairs, in the order the table keeps them.
struct TimelineWndChannelColor {
	int32_t id;
	rgb_color color;
};
constexpr rgb_color kTimelineWndWhite = {255, 255, 255, 255};
constexpr TimelineWndChannelColor kTimelineWndChannelColors[]
    = {{10000, {220, 128, 128, 255}}, {10001, {128, 220, 128, 255}}, {10002, {220, 220, 0, 255}},
        {10005, {220, 220, 128, 255}}, {10006, {128, 220, 220, 255}}, {10007, {220, 0, 128, 255}},
        {10003, {220, 0, 220, 255}}, {10004, {220, 0, 220, 255}}, {10008, {0, 128, 220, 255}},
        {10013, {0, 128, 220, 255}}, {10014, {0, 220, 220, 255}}, {10015, {220, 220, 128, 255}},
        {10019, kTimelineWndWhite}, {10020, kTimelineWndWhite}, {10021, {220, 220, 220, 255}},
        {10012, {220, 220, 220, 255}}, {10030, kTimelineWndWhite}, {10031, {220, 0, 220, 255}},
        {10032, {128, 0, 220, 255}}, {10033, {128, 0, 220, 255}}, {10034, kTimelineWndWhite},
        {10036, kTimelineWndWhite}, {10035, kTimelineWndWhite}, {10037, kTimelineWndWhite},
        {10038, kTimelineWndWhite}, {10039, {220, 0, 128, 255}}, {10040, kTimelineWndWhite},
        {10041, {220, 0, 128, 255}}, {10046, kTimelineWndWhite}, {10047, {220, 0, 128, 255}},
        {10053, kTimelineWndWhite}, {10066, kTimelineWndWhite}, {10079, kTimelineWndWhite},
        {10054, {220, 220, 0, 255}}, {10067, {128, 0, 220, 255}}, {10080, {128, 0, 255, 255}},
        {10096, kTimelineWndWhite}, {10097, kTimelineWndWhite}, {10102, kTimelineWndWhite},
        {10103, kTimelineWndWhite}, {10110, kTimelineWndWhite}, {10111, kTimelineWndWhite},
        {10113, {220, 0, 220, 255}}, {10116, {220, 0, 220, 255}}, {10118, {220, 220, 0, 255}},
        {10119, {220, 220, 0, 255}}, {10131, {255, 192, 0, 255}}, {10132, {0, 255, 192, 255}},
        {10133, {0, 192, 255, 255}}, {10134, {192, 0, 255, 255}}};

// The channel display modes are read from the preferences once per process.
bool sTimelineWndModesRead = false;

VD_Message* TimelineWndPrefs()
{
	return VD_App::Instance() != nullptr ? &VD_App::Instance()->GetPrefs() : nullptr;
}

// The key path of a localisation key: the text before "=".
VD_String TimelineWndActionPath(const char* key)
{
	const char* equals = std::strchr(key, '=');
	return equals != nullptr ? VD_String(key).Left(int32_t(equals - key)) : VD_String(key);
}

} // namespace

VD_DockingView* TimelineWnd::Make(KovoWnd& window, KovoDoc* document)
{
	return new TimelineWnd(&window, document);
}

void TimelineWnd::RegisterMaker()
{
	mainpanel::SetMaker(mainpanel::kTimeline, &TimelineWnd::Make);
}

TimelineWnd::TimelineWnd(KovoWnd* owner, KovoDoc* document)
    : VD_DockingView(
        Localize(kTimelineWndTitle), VD_Rect(32, 450, 287, 680), true,
        kPaletteWindowKind, owner, "TimelineWnd")
    , fOwner(owner)
{
	fKeyIconSize = 8;
	fPixelScale = 1;
	fKeySelectionColor = AppPrefs().colKeySel;
	for (size_t i = 0; i < fPanelImages.size(); i++)
		fPanelImages[i] = GetResourceImage(kTimelineWndPanelImages[i], true);
	for (size_t i = 0; i < fDimensionImages.size(); i++)
		fDimensionImages[i] = GetResourceImage(kTimelineWndDimensionImages[i], false);
	BuildKeyIcons();
	for (const TimelineWndAction& action : kTimelineWndActions)
		(void)Localize(action.key);
	fDocument = document;
	if (VD_Message* prefs = TimelineWndPrefs()) {
		bool condensed = false;
		if (prefs->FindBool("CondenseTimelineToolbar", condensed))
			fToolbarCondensed = condensed;
	}
	_ComputeMetrics();
	fAudioLevels.assign(size_t(fFrameCount), -1.0f);
	for (auto& pair : fChannelColors)
		pair = {0, rgb_color {255, 255, 255, 255}};
	_BuildChildren();
	_BuildToolbar();
	_BuildMenus();
	_FillChannelColors();
	KovoModelState& model = KovoModelState::Instance();
	model.playStart = -1;
	model.playEnd = -1;
	if (!sTimelineWndModesRead) {
		VD_Message* prefs = TimelineWndPrefs();
		for (int32_t i = 0; i < kChannelColorCount; i++) {
			int32_t mode = kShowAuto;
			if (prefs != nullptr)
				(void)prefs->FindInt(VD_String("channel_show_%i", i).Buffer(), mode);
			SetChannelDisplayMode(kFirstChannelID + i, mode);
		}
		sTimelineWndModesRead = true;
	}
	RebuildRows(false);
	SetDocument(document, true);
	_BindShortcuts();
	VD_NotificationCenter::Get()->AddObserver(this, kDocumentRestored);
}

TimelineWnd::~TimelineWnd()
{
	_DestroyToolbar();
	if (VD_KeyBindings* bindings = VD_KeyBindings::Instance()) {
		bindings->RemoveHandler(this);
		bindings->Rebuild();
	}
	VD_NotificationCenter::ForgetHandler(this);
	if (VD_Message* prefs = TimelineWndPrefs()) {
		for (int32_t i = 0; i < kChannelColorCount; i++) {
			prefs->Set(VD_String("channel_show_%i", i).Buffer(),
			    VD_String("%d", ChannelDisplayMode(kFirstChannelID + i)).Buffer());
		}
	}
	for (VD_Menu* menu : {fKeyframesMenu.get(), fChannelMenu.get()}) {
		if (menu != nullptr && menu->IsShown())
			menu->Close();
	}
	KovoModelState& model = KovoModelState::Instance();
	model.playStart = -1;
	model.playEnd = -1;
}

const char* TimelineWnd::ClassName() const
{
	return "TimelineWnd";
}

bool TimelineWnd::IsKindOf(const char* name) const
{
	return name != nullptr
	    && (std::strcmp(name, "TimelineWnd") == 0 || VD_DockingView::IsKindOf(name));
}

void TimelineWnd::_ComputeMetrics()
{
	fScrollBarThickness = GetScrollBarThickness();
	VD_Font* control = WidgetFont() != nullptr ? WidgetFont() : CurrentRegularFont;
	const int32_t a = control != nullptr ? control->Ascent() : 12;
	fToolbarHeight = fToolbarCondensed ? 0 : a + a / 2 + 6;
	const int32_t b = CurrentRegularFont != nullptr ? CurrentRegularFont->Ascent() : 12;
	fRulerHeight = b + b / 2;
	fOnionStripHeight = kOnionStripHeight;
	fSecondsBandHeight = b + 2;
	fFrameWidth = 8;
	fSequencerRowHeight = 32;
	fSequencerRowCount = 0;
	const VD_PixelBuffer* mute
	    = GetResourceImage(kTimelineWndPanelImages[kTimelineWndMuteOnImage], true);
	fLabelColumnWidth = (mute != nullptr ? mute->width : 16) + 36;
}

void TimelineWnd::_BuildChildren()
{
	fPanelImages[kTimelineWndExpanderImage]
	    = GetResourceImage(kTimelineWndPanelImages[kTimelineWndExpanderImage], true);
	fExpanderButton = new VD_Button(
	    fPanelImages[kTimelineWndExpanderImage], "", false, kExpander, FOLLOW_LEFT | FOLLOW_TOP);
	const VD_Rect expander = ExpanderButtonRect();
	fExpanderButton->MoveTo(expander.left, expander.top);
	AddChild(fExpanderButton);

	const int32_t w = Width();
	const int32_t h = Height();
	fFrameScrollBar = new VD_ScrollBar(std::max(1, w - fLabelColumnWidth - fScrollBarThickness + 1),
	    false, kFrameScrolled, FOLLOW_LEFT | FOLLOW_RIGHT | FOLLOW_BOTTOM);
	fFrameScrollBar->MoveTo(fLabelColumnWidth, h + 1 - fScrollBarThickness);
	AddChild(fFrameScrollBar);
	fRowScrollBar = new VD_ScrollBar(std::max(1, h - fToolbarHeight - fScrollBarThickness + 1),
	    true, kRowsScrolled, FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM);
	fRowScrollBar->MoveTo(w + 1 - fScrollBarThickness, fToolbarHeight);
	AddChild(fRowScrollBar);
	fRowScrollBar->SetSteps(kRowHeight, 3 * kRowHeight);
	fRowScroll = 0;
	int32_t first = 0;
	int32_t last = 0;
	VisibleFrameRange(first, last);
	fFrameScrollBar->SetSteps(1, std::max(1, last - first + 1 - 13));
}

void TimelineWnd::_BuildMenus()
{
	auto label = std::make_unique<VD_Menu>("Label");
	BuildLabelColorMenu(*label, 7045);
	label->SetMessageTarget(this);
	auto interval = std::make_unique<VD_Menu>("Interval");
	for (int32_t i = 1; i <= 6; i++)
		interval->AddItem(VD_String("%d", i).Buffer(), 0, 7079 + i);
	interval->AddItem(Localize("/Menus/Interval/Custom=Custom..."), 0, 7086);
	interval->SetMessageTarget(this);
	fLabelMenu = label.get();
	fIntervalMenu = interval.get();

	fKeyframesMenu = std::make_unique<VD_Menu>("Keyframes");
	VD_Menu& keys = *fKeyframesMenu;
	keys.AddItem(Localize("/Menus/Keyframe/AddKeyframe=Add Keyframe"), 0, 7028);
	keys.AddSeparator();
	keys.AddItem(Localize("/Menus/Keyframe/Cut=Cut"), 0, 3252);
	keys.AddItem(Localize("/Menus/Keyframe/Copy=Copy"), 0, 3253);
	keys.AddItem(Localize("/Menus/Keyframe/Paste=Paste"), 0, 3254);
	keys.AddSeparator();
	for (const TimelineWndMenuItem& item : kTimelineWndInterpolationItems)
		keys.AddItem(Localize(item.label), 0, item.command);
	keys.AddSeparator();
	keys.AddItem(Localize("/Menus/Keyframe/Stagger=Stagger"), 0, 7029);
	keys.AddItem(Localize("/Menus/Keyframe/Hold=Hold..."), 0, 7030);
	keys.AddSubmenu(Localize("/Menus/Keyframe/Interval=Interval"), interval.release());
	keys.AddSubmenu(Localize("/Menus/Keyframe/Label=Label"), label.release());
	keys.AddSeparator();
	keys.AddItem(Localize("/Menus/Keyframe/SelectKeysToRight=Select Keys To Right"), 0, 7031);
	keys.SetMessageTarget(this);

	fChannelMenu = std::make_unique<VD_Menu>("Channel");
	fChannelMenu->SetMessageTarget(this);
}

void TimelineWnd::_BindShortcuts()
{
	VD_KeyBindings* bindings = VD_KeyBindings::Instance();
	if (bindings == nullptr)
		return;
	// An action the shortcut file does not know is skipped.
	for (const TimelineWndAction& action : kTimelineWndActions)
		(void)bindings->BindAction(
		    TimelineWndActionPath(action.key).Buffer(), this, action.command);
	bindings->Rebuild();
}

void TimelineWnd::_FillChannelColors()
{
	size_t i = 0;
	for (const TimelineWndChannelColor& entry : kTimelineWndChannelColors)
		fChannelColors[i++] = {entry.id, entry.color};
	for (; i < fChannelColors.size(); i++)
		fChannelColors[i] = {0, rgb_color {255, 255, 255, 255}};
}

// #pragma mark - Document and frame

void TimelineWnd::UpdateForDocument(KovoDoc* document)
{
	if (document == fDocument && document != nullptr)
		return;
	SetDocument(document, true);
}

void TimelineWnd::SetDocument(KovoDoc* document, bool resetPlayRange)
{
	fDocument = document;
	fShownFrame = 0;
	fHasAudioLevels = false;
	if (document == nullptr || resetPlayRange) {
		KovoModelState& model = KovoModelState::Instance();
		model.playStart = -1;
		model.playEnd = -1;
	}
	if (document != nullptr) {
		for (int32_t i = 0; i < CountChildren(); i++)
			ChildAt(i)->Enable(true);
		Enable(true);
		fShownFrame = document->CurrentFrame();
		RebuildRows(false);
		fShownFrame = -123;
		SetCurrentFrame(document->CurrentFrame(), false);
		fShownFrame = document->CurrentFrame();
	} else {
		fRows.clear();
		Enable(false);
	}
	// Enabling every child above also enabled the toolbar's controls that follow the settings.
	if (fToolbar != nullptr) {
		fToolbar->SyncDefaults();
		fToolbar->SyncOnion();
	}
	if (FindLayer() != nullptr) {
		Draw();
		UpdateScreen();
	}
}

void TimelineWnd::SetCurrentFrame(int32_t frame, bool playing)
{
	ShowCurrentFrame(frame, playing);
}

// #pragma mark - Messages and events

void TimelineWnd::_RedrawToScreen()
{
	if (FindLayer() == nullptr)
		return;
	DrawTimeline(false);
	UpdateScreen();
}

void TimelineWnd::_PanelUpdate(VD_Message* message)
{
	if (message != nullptr && message->HasKey("kBoneGroupChangedNotification")
	    && message->GetBool("kBoneGroupChangedNotification")
	    && (mouseDown || (fDocument != nullptr && fDocument->IsPlaying()))) {
		pendingPanelUpdate = true;
		return;
	}
	int32_t minimum = 0;
	int32_t maximum = 0;
	fRowScrollBar->GetRange(minimum, maximum);
	RebuildRows(false);
	if (FindLayer() != nullptr)
		Draw();
	UpdateScrollBars();
	int32_t newMinimum = 0;
	int32_t newMaximum = 0;
	fRowScrollBar->GetRange(newMinimum, newMaximum);
	if ((newMinimum != minimum || newMaximum != maximum) && FindLayer() != nullptr)
		Draw();
	if (FindLayer() != nullptr)
		UpdateScreen();
	_RefreshKeyframePanel();
}

void TimelineWnd::MouseExited()
{
	_HideHoverTip();
	if (hoverFrame < -10 && dragFrame < -10)
		return;
	hoverFrame = -1000;
	dragFrame = -1000;
	if (fDocument != nullptr && !fDocument->IsPlaying())
		_RedrawToScreen();
}

void TimelineWnd::KeyDown(int32_t key, int32_t modifiers, int32_t extra)
{
	(void)extra;
	VD_Layer* layer = FindLayer();
	if (key == vdp::kVkReturn && layer != nullptr && HasFocusWithin()) {
		SendMessage(kFocusDocument);
		return;
	}
	if (fDocument == nullptr)
		return;
	ForgetGoneLayers();
	const bool shift = (modifiers & 1) != 0;
	if (key == vdp::kVkNext)
		SendMessage(shift ? kPanDown : kZoomOutValues);
	else if (key == vdp::kVkPrior)
		SendMessage(shift ? kPanUp : kZoomInValues);
	else if (key == vdp::kVkEnd)
		SendMessage(kAutoZoom);
}

void TimelineWnd::FloatingWindowClosed()
{
	if (fOwner != nullptr)
		fOwner->ForgetWindow(this);
}

void TimelineWnd::DockingChanged()
{
	for (VD_Menu* menu : {fKeyframesMenu.get(), fChannelMenu.get()}) {
		if (menu != nullptr && menu->IsShown())
			menu->Close();
	}
	VD_DockingView::DockingChanged();
}
