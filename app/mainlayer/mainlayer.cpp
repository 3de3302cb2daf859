#include "mainlayer/mainlayer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "application/kovo.h"
#include "document/kovodoccontroller.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "mainlayer/ctrlview.h"
#include "mainlayer/kovoview.h"
#include "mainlayer/mainlayerlayout.h"
#include "mainlayer/previewwriter.h"
#include "mainlayer/statusbar.h"
#include "panels/layers/layerwnd.h"
#include "panels/style/stylewnd.h"
#include "panels/smallpanels/poseblenddlog.h"
#include "panels/tools/toolwnd.h"
#include "scripting/interface/scriptinterface.h"
#include "scripting/scriptmanager.h"
#include "scripting/toolscript.h"
#include "vd_guibase/views/vd_dockingview.h"
#include "vd_base/drawing/vd_font.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_notificationcenter.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_resourceimages.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_guibase/views/vd_keybindings.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_media/sounds/vd_audiomixer.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/controls/vd_statictext.h"
#include "vd_widgets/controls/vd_toolbar.h"
#include "vd_widgets/menus/vd_popupdialog.h"
#include "vd_widgets/tabs/vd_tabview.h"
#include "vd_widgets/text/vd_textcontrol.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"
#include "mainwindow/documenttabwnd.h"
#include "mainwindow/kovownd.h"
#include "mainlayer/jsonclipboard.h"

namespace {

using namespace mainlayer;

constexpr int32_t kFollowAll = 15;
// The font height used when no interface font is loaded (a headless start).
constexpr int32_t kFallbackFontHeight = 14;
// The rows the docked Layers panel keeps room for however short the window.
constexpr int32_t kLeastDockedLayerRows = 5;

// Key-binding actions the main layer answers, with their messages.
struct BoundAction {
	const char* identifier;
	int32_t message;
};
constexpr BoundAction kBoundActions[] = {
    {"/Windows/MainLayer/ReloadToolsAndBrushes", 3016},
    {"/Windows/MainLayer/ActivatePreviousTool", 3019},
    {"/Windows/MainLayer/CurrentEditView/RotateViewLeft", 3017},
    {"/Windows/MainLayer/CurrentEditView/RotateViewRight", 3018},
    {"/Windows/MainLayer/StepBackInterval", 3020},
    {"/Windows/MainLayer/StepForwardInterval", 3021},
    {"/Windows/MainLayer/NewFrame", 3007},
    {"/Windows/MainLayer/DuplicateFrame", 3009},
    {"/Windows/MainLayer/DeleteFrame", 3008},
    // Lock and unlock have no menu item: only a key bound here reaches them.
    {"/Windows/MainLayer/LockLayer", 3265},
    {"/Windows/MainLayer/UnlockLayer", 3266},
};

// The playback row's buttons: tool tip, image, message, message with Alt.
struct PlaybackButtonDef {
	const char* toolTip;
	const char* image;
	int32_t message;
	int32_t altMessage;
};
constexpr PlaybackButtonDef kPlaybackButtons[] = {
    {"/Controls/Playback/PreviousKeyframe=Previous Keyframe", "prev_key", 1100, 1111},
    {"/Controls/Playback/Rewind=Rewind", "rewind", 1101, 1101},
    {"/Controls/Playback/StepBack=Step Back", "step_back", 1102, 1102},
    {"/Controls/Playback/PlayStop=Play/Stop", "play", 1104, 3128},
    {"/Controls/Playback/StepForward=Step Forward", "step_forward", 1105, 1105},
    {"/Controls/Playback/JumpToEnd=Jump To End", "forward", 1106, 1106},
    {"/Controls/Playback/NextKeyframe=Next Keyframe", "next_key", 1107, 1112},
    {"/Controls/Playback/Mute=Mute", "nomute", 3387, 3387},
};
constexpr int32_t kMuteIndex = 7;
// The notifications the main layer's dispatch handles.
constexpr int32_t kObservedNotifications[] = {
    -100990, -100989, -100988, -100987, -100985, -100975, -100972, -100968, -100955};
constexpr int32_t kFrameFieldMessage = 3001;
constexpr int32_t kEndFrameFieldMessage = 3002;

int32_t FontHeight()
{
	VD_Font* font = WidgetFont();
	return font != nullptr ? font->Height() : kFallbackFontHeight;
}

void PlaceView(VD_View* view, const VD_Rect& rect)
{
	if (view == nullptr)
		return;
	if (view->Frame().left != rect.left || view->Frame().top != rect.top)
		view->MoveTo(rect.left, rect.top);
	if (view->Width() != rect.Width() || view->Height() != rect.Height())
		view->SetSize(rect.Width(), rect.Height());
}

} // namespace

MainLayer::MainLayer(const VD_Rect& frame)
    : VD_Layer(kFollowAll)
    , fMeshClipboard(std::make_unique<JSONClipboard>())
    , fAltMeshClipboard(std::make_unique<JSONClipboard>())
    , fBoneClipboard(std::make_unique<JSONClipboard>())
    , fLayerClipboard(std::make_unique<JSONClipboard>())
{
	MoveTo(frame.left, frame.top);
	SetSize(frame.right - frame.left + 1, frame.bottom - frame.top + 1);
	BuildMenuBar();
	_Build();
	ClearDocument();
	if (VD_KeyBindings* bindings = VD_KeyBindings::Instance()) {
		// An action the bindings do not know is skipped.
		for (const BoundAction& action : kBoundActions)
			(void)bindings->BindAction(action.identifier, this, action.message);
		bindings->Rebuild();
	}
	for (int32_t code : kObservedNotifications)
		VD_NotificationCenter::Get()->AddObserver(this, code);
}

MainLayer::~MainLayer()
{
	if (fMultitouchTimer != 0 && IsAttached() && Window() != nullptr)
		Window()->StopTimer(fMultitouchTimer);
	fMultitouchTimer = 0;
	ClosePreviewWriter(false);
	VD_NotificationCenter::Get()->RemoveObserver(this);
	_ReleasePlayback();
	if (VD_KeyBindings* bindings = VD_KeyBindings::Instance()) {
		bindings->RemoveHandler(this);
		bindings->Rebuild();
	}
	// The viewports go before the document they point at can; the layer deletes the rest.
	for (KovoView*& view : fViewports) {
		if (view != nullptr) {
			RemoveView(view);
			delete view;
			view = nullptr;
		}
	}
	fCurrentView = nullptr;
	if (!fPlaybackBarShown)
		delete fPlaybackBar;
	fPlaybackBar = nullptr;
}

const char* MainLayer::ClassName() const
{
	return "MainLayer";
}

bool MainLayer::IsKindOf(const char* name) const
{
	return std::strcmp(name, "MainLayer") == 0 || VD_Layer::IsKindOf(name);
}

void MainLayer::_Build()
{
	const int32_t w = Bounds().Width();
	const int32_t widgetHeight = StandardWidgetHeight();
	KovoModelState& state = KovoModelState::Instance();

	const int32_t groupFlags[3] = {VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP,
	    VD_View::FOLLOW_TOP | VD_View::FOLLOW_RIGHT,
	    VD_View::FOLLOW_TOP | VD_View::FOLLOW_RIGHT | VD_View::FOLLOW_BOTTOM};
	for (size_t i = 0; i < fDockGroups.size(); i++) {
		auto* group = new VD_TabView(groupFlags[i], VD_TabView::kTextTabs, 0);
		// The arrangement gives a group its palette's size and a tab row: no margin around.
		group->SetFlush(true);
		AddView(group);
		group->MoveTo(kOffScreen, kOffScreen);
		fDockGroups[i] = group;
	}

	const int32_t barHeight = static_cast<int32_t>(std::lround(double(widgetHeight) * 1.222)) + 8;
	fToolOptionsBar = new CtrlView(w, barHeight,
	    VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP | VD_View::FOLLOW_RIGHT, true, true);
	AddView(fToolOptionsBar);

	const char* libraryLabel = Localize("/Windows/MainLayer/Library=Library");
	if (VD_PixelBuffer* image = GetResourceImage("library", false))
		fLibraryButton = new VD_Button(image, libraryLabel, false, kLibraryCommand,
		    VD_View::FOLLOW_TOP | VD_View::FOLLOW_RIGHT);
	else
		fLibraryButton = new VD_Button(libraryLabel, kLibraryCommand, 0, false);
	fLibraryButton->SetFollowFlags(VD_View::FOLLOW_TOP | VD_View::FOLLOW_RIGHT);
	fToolOptionsBar->AddChild(fLibraryButton);

	const int32_t fontHeight = FontHeight();
	fStatusBar = new StatusBar(
	    VD_Rect(0, 0, w - 1, fontHeight + fontHeight / 4 - 1), !state.topStatusBar);
	AddView(fStatusBar);

	fPlaybackBar = new CtrlView(w, widgetHeight + 4,
	    VD_View::FOLLOW_LEFT | VD_View::FOLLOW_RIGHT | VD_View::FOLLOW_BOTTOM, false, false);
	fPlaybackBarShown = state.showPlayControlsAndViewSettings;
	if (fPlaybackBarShown)
		AddView(fPlaybackBar);

	_BuildPlaybackRow();
	_BuildMultitouchCheck();

	VD_PixelBuffer* strip = GetResourceImage("tools_viewports", false);
	if (strip != nullptr) {
		fViewportToolBar = new VD_ToolBar(strip, GetResourceImage("tools_viewports_down", false),
		    GetResourceImage("tools_viewports_disabled", false),
		    GetResourceImage("tools_viewports_over", false),
		    VD_View::FOLLOW_TOP | VD_View::FOLLOW_RIGHT);
		fViewportToolBar->SetGrid(4, 1);
		const char* tips[4] = {"/Windows/MainLayer/SingleView=Single view",
		    "/Windows/MainLayer/SideBySideView=Side-by-side",
		    "/Windows/MainLayer/OverUnderView=Over-under",
		    "/Windows/MainLayer/FourWayView=Four-way"};
		for (int32_t i = 0; i < 4; i++)
			fViewportToolBar->SetButton(
			    i, 0, kSingleViewCommand + i, Localize(tips[i]), VD_ToolBar::kRadioButton);
		fViewportToolBar->CheckRadioButton(kSingleViewCommand);
		fPlaybackBar->AddChild(fViewportToolBar);
	}
	_BuildViewSettings();
	ArrangePanels();
}

void MainLayer::_BuildPlaybackRow()
{
	fPlaybackRow = new VD_LayoutView(0, 1, VD_Point(0, 0), VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP);
	const auto addButton = [this](int32_t index) {
		const PlaybackButtonDef& entry = kPlaybackButtons[index];
		auto* button = new VD_Button(GetResourceImage(entry.image, false), Localize(entry.toolTip),
		    false, entry.message, VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP);
		button->SetAlternateMessage(entry.altMessage);
		fPlaybackRow->AddChild(button, VD_View::ALIGN_CENTER, 0);
		fPlaybackButtons[size_t(index)] = button;
	};
	for (int32_t i = 0; i < kMuteIndex; i++)
		addButton(i);
	fPlaybackRow->AddPadding(8);
	// The frame fields are as wide as the longest time code they show; in a narrow bar, as a
	// five-digit frame number.
	VD_Font* font = WidgetFont();
	const int32_t fieldWidth = (font != nullptr ? font->StringWidth("00:00:00:00") : 80) + 8;
	fFrameFieldWidth = fieldWidth;
	fNarrowFrameFieldWidth
	    = std::min(fieldWidth, (font != nullptr ? font->StringWidth("00000") : 40) + 8);
	fFrameLabel = new VD_StaticText(Localize("/Controls/Playback/Frame=Frame"));
	fPlaybackRow->AddChild(fFrameLabel, VD_View::ALIGN_CENTER, 0);
	fFrameField = new VD_TextControl(fieldWidth, "", kFrameFieldMessage, FIELD_TEXT);
	fPlaybackRow->AddChild(fFrameField, VD_View::ALIGN_CENTER, 0);
	fPlaybackRow->AddPadding(2);
	fOfLabel = new VD_StaticText(Localize("/Controls/Playback/Of=of"));
	fPlaybackRow->AddChild(fOfLabel, VD_View::ALIGN_CENTER, 0);
	fEndFrameField = new VD_TextControl(fieldWidth, "", kEndFrameFieldMessage, FIELD_TEXT);
	fPlaybackRow->AddChild(fEndFrameField, VD_View::ALIGN_CENTER, 0);
	fPlaybackRow->AddPadding(8);
	addButton(kMuteIndex);
	fPlaybackRow->Layout();
	const VD_Point size = fPlaybackRow->PreferredSize();
	fPlaybackRow->SetSize(size.x, size.y);
	fFrameLabelSize = fFrameLabel->PreferredSize();
	fOfLabelSize = fOfLabel->PreferredSize();
	fPlaybackRowWholeWidth = size.x;
	fPlaybackRowForm = 0;
	fPlaybackBar->AddChild(fPlaybackRow);
	fPlaybackRow->MoveTo(1, fPlaybackBar->Height() / 2 - size.y / 2);
}

VD_View* MainLayer::StatusBarView() const
{
	return fStatusBar;
}

VD_Button* MainLayer::PlaybackButton(int32_t index) const
{
	return index >= 0 && index < int32_t(fPlaybackButtons.size()) ? fPlaybackButtons[size_t(index)]
	                                                               : nullptr;
}

void MainLayer::CenterPlaybackRow()
{
	if (fPlaybackRow == nullptr)
		return;
	int32_t limit = (fPlaybackBar != nullptr ? fPlaybackBar->Width() : Bounds().Width()) - 2;
	if (fViewportToolBar != nullptr)
		limit = fViewportToolBar->Frame().left - 9;
	const int32_t labels = fFrameLabelSize.x + fOfLabelSize.x;
	const int32_t fields = 2 * (fFrameFieldWidth - fNarrowFrameFieldWidth);
	const std::array<int32_t, 3> widths {fPlaybackRowWholeWidth,
	    fPlaybackRowWholeWidth - labels, fPlaybackRowWholeWidth - labels - fields};
	_SetPlaybackRowForm(mainlayer::PlaybackRowForm(widths, limit));
	const int32_t left = mainlayer::PlaybackRowLeft(ViewportArea(), fPlaybackRow->Width(), limit);
	fPlaybackRow->MoveTo(left, fPlaybackRow->Frame().top);
}

void MainLayer::_SetPlaybackRowForm(int32_t form)
{
	if (form == fPlaybackRowForm || fFrameLabel == nullptr || fOfLabel == nullptr)
		return;
	fPlaybackRowForm = form;
	const bool labels = form == 0;
	fFrameLabel->SetPreferredSize(labels ? fFrameLabelSize.x : 0, fFrameLabelSize.y);
	fOfLabel->SetPreferredSize(labels ? fOfLabelSize.x : 0, fOfLabelSize.y);
	const int32_t fieldWidth = form >= 2 ? fNarrowFrameFieldWidth : fFrameFieldWidth;
	for (VD_TextControl* field : {fFrameField, fEndFrameField}) {
		field->SetPreferredSize(fieldWidth, field->Height());
		field->SetSize(fieldWidth, field->Height());
	}
	const int32_t top = fPlaybackRow->Frame().top;
	fPlaybackRow->Layout();
	const VD_Point size = fPlaybackRow->PreferredSize();
	fPlaybackRow->SetSize(size.x, size.y);
	fPlaybackRow->MoveTo(fPlaybackRow->Frame().left, top);
}

VD_Rect MainLayer::DockDividerRect() const
{
	const MainLayerLayoutInput input = LayoutInput();
	const int32_t group = input.groupShown[kGroupBottom] ? kGroupBottom
	    : input.groupShown[kGroupRight]                  ? kGroupRight
	                                                     : -1;
	if (group < 0)
		return VD_Rect(-1000, -1000, -900, -900);
	const MainLayerLayout layout = ComputeLayout(input);
	const int32_t left = input.groupFrame[size_t(group)].left;
	int32_t bottom = input.showBottomBar ? layout.bottomBar.top - 1 : layout.bottomBar.bottom;
	if (group == kGroupBottom && input.palettes[kTimelinePalette].docked)
		bottom = input.topStatusBar ? input.height : layout.statusBar.top - 1;
	return VD_Rect(left - 5, layout.toolOptionsBar.bottom + 1, left - 1, bottom);
}

MainLayerLayoutInput MainLayer::LayoutInput() const
{
	KovoModelState& state = KovoModelState::Instance();
	MainLayerLayoutInput input;
	// While the window resizes the layer, its bounds still hold the old size.
	input.width = fResizingTo.x > 0 ? fResizingTo.x : Bounds().Width();
	input.height = fResizingTo.y > 0 ? fResizingTo.y : Bounds().Height();
	input.widgetHeight = StandardWidgetHeight();
	input.fontHeight = FontHeight();
	if (const VD_View* bar = RootView())
		input.menuBarBottom = bar->Frame().bottom;
	input.topStatusBar = state.topStatusBar;
	input.showBottomBar = state.showPlayControlsAndViewSettings;
	if (const VD_DockingView* tabs = DockedDocumentTabs())
		input.documentTabsHeight = tabs->Height();
	if (fLibraryButton != nullptr)
		input.libraryButtonSize = fLibraryButton->Size();
	for (size_t i = 0; i < fDockGroups.size(); i++) {
		const VD_TabView* group = fDockGroups[i];
		input.groupShown[i] = group != nullptr && group->TabCount() > 0;
		if (group != nullptr)
			input.groupFrame[i] = group->Frame();
	}
	for (int32_t slot = 0; slot < kPaletteCount; slot++) {
		if (VD_DockingView* palette = DockedPalette(kPaletteClasses[slot])) {
			DockedPaletteInput& entry = input.palettes[size_t(slot)];
			entry.docked = true;
			entry.size = palette->Size();
			entry.preferredSize = palette->PreferredSize();
		}
	}
	input.minRightColumn = MinRightColumnWidth;
	if (VD_DockingView* layers = DockedPalette(kPaletteClasses[kLayersPalette])) {
		VD_Point least;
		VD_Point most;
		layers->GetSizeLimits(least, most);
		input.minLayersHeight = least.y;
		// Docked, the panel keeps room for a few rows: the palettes above it give up their
		// lower part first, unless the divider between them gave them more.
		if (fLayersLeast > 0)
			input.minLayersHeight = std::max(input.minLayersHeight, fLayersLeast);
		else if (auto* panel = dynamic_cast<LayerWnd*>(layers))
			input.minLayersHeight = std::max(input.minLayersHeight, panel->HeightForRows(kLeastDockedLayerRows));
	}
	input.maxTimelineHeight = MaxDockedTimelineHeight();
	return input;
}

VD_Point MainLayer::MinimumSize() const
{
	using namespace mainlayer;
	const MainLayerLayoutInput input = LayoutInput();
	const MainLayerLayout layout = ComputeLayout(input);
	const auto width = [](const VD_View* view) { return view != nullptr ? view->Width() : 0; };
	int32_t minimumWidth = width(fPlaybackRow);
	if (input.groupShown[kGroupBottom])
		minimumWidth += 6 + input.groupFrame[kGroupBottom].Width();
	minimumWidth += width(fDisplayQualityButton) + width(fShowCurvesPicture) + width(fShowCurvesCheck)
	    + width(fViewportToolBar) + 40;
	int32_t toolsColumn = 64;
	const DockedPaletteInput& tools = input.palettes[size_t(kToolsPalette)];
	if (tools.docked)
		toolsColumn = std::max(toolsColumn, tools.size.y);
	if (input.groupShown[kGroupRight])
		toolsColumn = std::max(toolsColumn, input.groupFrame[kGroupRight].Height() - input.fontHeight - 2);
	int32_t minimumHeight = toolsColumn + input.fontHeight + 3;
	if (input.documentTabsHeight > 0)
		minimumHeight += input.documentTabsHeight + 1;
	minimumHeight += layout.toolOptionsBar.Height() + layout.statusBar.Height() + layout.bottomBar.Height();
	const DockedPaletteInput& timeline = input.palettes[size_t(kTimelinePalette)];
	if (timeline.docked)
		minimumHeight += 5 + timeline.size.y;
	if (input.menuBarBottom >= 0)
		minimumHeight += input.menuBarBottom + 1;
	return VD_Point(minimumWidth, minimumHeight);
}

VD_Rect MainLayer::ViewportArea() const
{
	return ComputeLayout(LayoutInput()).viewportArea;
}

VD_DockingView* MainLayer::DockedDocumentTabs() const
{
	auto* window = dynamic_cast<KovoWnd*>(Window());
	DocumentTabWnd* tabs = window != nullptr ? window->TabBar() : nullptr;
	return tabs != nullptr && tabs->DockedLayer() == this ? tabs : nullptr;
}

void MainLayer::ArrangePanels()
{
	// A Style panel whose advanced layout has no room in the right column takes its compact
	// one, whose every control the divider over the Layers panel can bring into view.
	if (auto* style = dynamic_cast<StyleWnd*>(DockedPalette(kPaletteClasses[kStylePalette])))
		style->FitDockedRoom(ComputeLayout(LayoutInput()).upperRoom);
	// A floating Keyframes palette is left alone: its size is its own window's, and a view
	// resized under its window leaves the old picture beside it and its controls clipped.
	const MainLayerLayout layout = ComputeLayout(LayoutInput());
	PlaceView(DockedDocumentTabs(), layout.documentTabs);
	PlaceView(fToolOptionsBar, layout.toolOptionsBar);
	PlaceView(fLibraryButton, layout.libraryButton);
	PlaceView(fStatusBar, layout.statusBar);
	PlaceView(fPlaybackBar, layout.bottomBar);
	for (size_t i = 0; i < fDockGroups.size(); i++)
		PlaceView(fDockGroups[i], layout.tabGroups[i]);
	for (int32_t slot = 0; slot < kPaletteCount; slot++) {
		VD_DockingView* palette = DockedPalette(kPaletteClasses[slot]);
		const VD_Rect& frame = layout.palettes[size_t(slot)];
		if (palette == nullptr || frame.Width() <= 0)
			continue;
		// Palettes in tab groups only take their size; their group places them.
		if (slot == kTimelinePalette || slot == kKeyframesPalette)
			PlaceView(palette, frame);
		else if (palette->Width() != frame.Width() || palette->Height() != frame.Height())
			palette->SetSize(frame.Width(), frame.Height());
	}
	if (fViewportToolBar != nullptr) {
		const VD_Point size = fViewportToolBar->PreferredSize();
		const int32_t barWidth = layout.bottomBar.Width();
		const int32_t barHeight = layout.bottomBar.Height();
		PlaceView(fViewportToolBar,
		    VD_Rect(barWidth - 1 - size.x, barHeight / 2 - size.y / 2, barWidth - 2,
		        barHeight / 2 - size.y / 2 + size.y - 1));
	}
	_PlaceViewSettings();
	if (fViewportLayout == kLayoutSingle)
		PlaceView(fViewports[0], layout.viewportArea);
	else if (fViewportLayout > kLayoutSingle)
		SetViewportLayout(fViewportLayout, false, false);
	// The Tools group reaches down beside the viewports.
	VD_TabView* left = fDockGroups[kGroupLeft];
	if (left->TabCount() > 0) {
		int32_t bottom = layout.bottomBar.top - 1;
		if (fViewports[0] != nullptr)
			bottom = fViewports[0]->Frame().bottom;
		else if (!KovoModelState::Instance().showPlayControlsAndViewSettings)
			bottom = layout.bottomBar.bottom;
		left->SetSize(left->Width(), bottom - left->Frame().top);
		if (VD_DockingView* tools = DockedPalette(kPaletteClasses[kToolsPalette]))
			tools->Layout();
	}
	CenterPlaybackRow();
	LayoutTabGroups();
}

void MainLayer::Resized(VD_Point oldSize, VD_Point newSize)
{
	VD_Layer::Resized(oldSize, newSize);
	fResizingTo = newSize;
	// The whole arrangement follows the new size: the views' follow modes alone leave a shape
	// that no arrangement gives (a Layers palette squeezed below its least height), which the
	// next arrangement at the same size (a restore from the task bar) would then change.
	ArrangePanels();
	fResizingTo = VD_Point();
}

int32_t MainLayer::ViewportCount() const
{
	return static_cast<int32_t>(
	    std::count_if(fViewports.begin(), fViewports.end(), [](KovoView* v) { return v != nullptr; }));
}

KovoView* MainLayer::Viewport(int32_t slot) const
{
	return slot >= 0 && slot < 4 ? fViewports[size_t(slot)] : nullptr;
}

VD_TabView* MainLayer::DockGroup(int32_t index) const
{
	return index >= 0 && index < 3 ? fDockGroups[size_t(index)] : nullptr;
}

void MainLayer::_PlaceViewports(const std::array<VD_Rect, 4>& panes)
{
	for (size_t i = 0; i < fViewports.size(); i++) {
		if (fViewports[i] != nullptr)
			PlaceView(fViewports[i], panes[i]);
	}
}

void MainLayer::SetViewportLayout(int32_t count, bool clearRefresh, bool keepViewState)
{
	if (count < kLayoutSingle || count > kLayoutFourWay)
		return;
	const bool sameViews = count == fViewportLayout && fViewports[0] != nullptr
	    && std::all_of(fViewports.begin(), fViewports.end(),
	        [this](KovoView* v) { return v == nullptr || v->Document() == fDoc; });
	const VD_Rect area = ViewportArea();
	if (sameViews) {
		if (count == kLayoutSingle) {
			PlaceView(fViewports[0], area);
		} else {
			std::array<VD_Rect, 4> panes {};
			for (size_t i = 0; i < fViewports.size(); i++)
				panes[i] = fViewports[i] != nullptr ? fViewports[i]->Frame() : VD_Rect();
			_PlaceViewports(FitPanes(area, count, panes));
		}
		return;
	}
	fViewportLayout = count;
	fCurrentView = nullptr;
	struct Kept {
		bool tracing = false;
		VD_String tracingPath;
		bool stereo = false;
	};
	std::array<Kept, 4> kept {};
	for (size_t i = 0; i < fViewports.size(); i++) {
		KovoView* old = fViewports[i];
		if (old == nullptr)
			continue;
		if (keepViewState) {
			kept[i].tracing = old->IsTracingOn();
			kept[i].tracingPath = old->TracingImagePath();
			kept[i].stereo = old->IsStereoOn();
		}
		RemoveView(old);
		delete old;
		fViewports[i] = nullptr;
	}
	const std::array<VD_Rect, 4> panes = BuildPanes(area, count);
	const std::array<int32_t, 4> follow = PaneFollowFlags(count);
	for (int32_t i = 0; i < mainlayer::ViewportCount(count); i++) {
		auto* view = new KovoView(panes[size_t(i)], fDoc, follow[size_t(i)], count != kLayoutSingle);
		view->SetMainLayer(this);
		if (clearRefresh)
			view->SetRefreshEnabled(false);
		fViewports[size_t(i)] = view;
		AddView(view);
	}
	fCurrentView = fViewports[0];
	if (fCurrentView != nullptr && fCurrentView->AcceptsFocus()) {
		SetFocusView(fCurrentView);
		fCurrentView->SetFocus(true);
	}
	for (size_t i = 0; i < fViewports.size(); i++) {
		KovoView* view = fViewports[i];
		if (view == nullptr)
			continue;
		view->SetTool(fCurrentTool);
		if (!keepViewState)
			continue;
		if (!kept[i].tracingPath.IsEmpty()) {
			view->SetTracingImage(kept[i].tracingPath.Buffer());
			view->TurnTracingOn(kept[i].tracing);
		}
		view->TurnStereoOn(kept[i].stereo);
		view->Refresh();
	}
	_RedrawAll();
}

void MainLayer::MoveViewportDivider(VD_Point point, int32_t which)
{
	if (fViewportLayout <= kLayoutSingle)
		return;
	std::array<VD_Rect, 4> panes {};
	for (size_t i = 0; i < fViewports.size(); i++)
		panes[i] = fViewports[i] != nullptr ? fViewports[i]->Frame() : VD_Rect();
	_PlaceViewports(MoveDivider(ViewportArea(), fViewportLayout, panes, point, which));
	Layout();
	_RedrawAll();
}

void MainLayer::FitViewports()
{
	if (fViewportLayout <= kLayoutSingle)
		return;
	std::array<VD_Rect, 4> panes {};
	for (size_t i = 0; i < fViewports.size(); i++)
		panes[i] = fViewports[i] != nullptr ? fViewports[i]->Frame() : VD_Rect();
	_PlaceViewports(FitPanes(ViewportArea(), fViewportLayout, panes));
}

void MainLayer::MakeViewportCurrent(int32_t slot)
{
	KovoView* view = Viewport(slot);
	if (view == nullptr)
		return;
	fCurrentView = view;
	if (fDoc != nullptr)
		fDoc->SetCurrentView(view);
	if (view->AcceptsFocus()) {
		SetFocusView(view);
		view->SetFocus(true);
	}
	RedrawViewports();
}

void MainLayer::RedrawViewports()
{
	for (KovoView* view : fViewports) {
		if (view != nullptr && view->RefreshEnabled())
			view->Refresh();
	}
}

void MainLayer::RefreshViewportsUnderLayers()
{
	for (KovoView* view : fViewports) {
		if (view != nullptr && view->GetWnd() != nullptr)
			view->RefreshIfOverlapped();
	}
}

void MainLayer::UpdateRelevantTools()
{
	ScriptManager* scripts = ToolScriptManager();
	if (scripts == nullptr)
		return;
	// Without a document the tools are asked about an empty new one, as File > New makes it.
	std::unique_ptr<KovoDoc> temporary;
	KovoDoc* document = fDoc;
	if (document == nullptr) {
		KovoDocController::Instance()->NewDocument(temporary);
		if (temporary == nullptr)
			return;
		const VD_String name("-");
		temporary->SetName(name.Buffer());
		if (auto* window = dynamic_cast<KovoWnd*>(Window()))
			window->InitNewDocument(temporary.get());
		document = temporary.get();
	}
	ScriptInterface si(document, nullptr);
	if (!scripts->UpdateRelevantTools(si))
		return;
	ToolWnd* panel = ToolsPanel();
	if (panel != nullptr) {
		constexpr int32_t kTimelineFullUpdate = 1007;
		if (VD_DockingView* timeline = TimelinePanel())
			timeline->SendMessage(kTimelineFullUpdate);
		// Tool commands number the shown tools: the panel follows the new list.
		panel->LayoutToolButtons();
		if (panel->IsDocked())
			_MakeRoomForDockedTools(*panel);
	}
	const auto& shown = scripts->VisibleTools();
	const auto found = std::find(shown.begin(), shown.end(), fCurrentTool);
	if (fCurrentTool != nullptr && found != shown.end() && !fCurrentTool->noMouseHandler
	    && fCurrentTool->IsEnabled(si)) {
		// The tool is chosen again, so that its options bar is built for the new list.
		if (panel != nullptr) {
			VD_Message command(kFirstToolCommand + static_cast<int32_t>(found - shown.begin()));
			panel->HandleMessage(&command);
		} else {
			ToolScript* tool = fCurrentTool;
			SetCurrentTool(tool);
		}
		return;
	}
	// The current tool no longer applies: the panel enables its buttons and picks one.
	if (panel != nullptr)
		panel->UpdateToolButtons();
}

void MainLayer::_MakeRoomForDockedTools(const VD_DockingView& tools)
{
	VD_Wnd* window = Window();
	if (window == nullptr)
		return;
	VD_DockingView* timeline = DockedPalette("TimelineWnd");
	const int32_t timelineHeight = timeline != nullptr ? timeline->Height() : 0;
	int32_t needed = tools.GetLayerFrame().bottom + timelineHeight + 5;
	if (fPlaybackBar != nullptr && fPlaybackBarShown)
		needed += fPlaybackBar->Height();
	if (fStatusBar != nullptr && !KovoModelState::Instance().topStatusBar)
		needed += fStatusBar->Height();
	const VD_Rect client = window->GetClientFrame();
	int32_t shortfall = needed - client.Height();
	if (shortfall <= 0) {
		_RedrawAll();
		return;
	}
	// A tall docked Timeline gives up its height first, down to 100.
	constexpr int32_t kShortestTimeline = 100;
	if (timeline != nullptr && timelineHeight > kShortestTimeline) {
		const int32_t given = std::min(shortfall, timelineHeight - kShortestTimeline);
		timeline->SetSize(timeline->Width(), timelineHeight - given);
		shortfall -= given;
	}
	if (shortfall > 0)
		window->SetContentSize(client.Width(), client.Height() + shortfall);
	ArrangePanels();
	FitViewports();
	_RedrawAll();
}

const char* MainLayer::CurrentToolName() const
{
	return fCurrentTool != nullptr ? fCurrentTool->name.Buffer() : "";
}

uint32_t MainLayer::ViewQualityFlags() const
{
	return fCurrentView != nullptr ? fCurrentView->QualityFlags()
	                               : KovoModelState::Instance().displayQualityFlags;
}

void MainLayer::SetViewQualityFlags(uint32_t flags)
{
	if (fCurrentView != nullptr)
		(void)fCurrentView->SetQualityFlags(flags);
	else
		KovoModelState::Instance().displayQualityFlags = flags;
}

bool MainLayer::TabMovesFocus() const
{
	return true;
}

void MainLayer::AttachToWindow()
{
	VD_Layer::AttachToWindow();
	if (Window() != nullptr)
		Window()->RegisterDropHandler(this);
	UpdateRelevantTools();
	UpdateControls();
}

void MainLayer::_RedrawAll()
{
	if (!IsAttached())
		return;
	DrawViews();
	Refresh(LocalBounds());
}

void MainLayer::_SendToWindow(int32_t code)
{
	if (VD_Wnd* window = Window()) {
		VD_Message message(code);
		window->HandleMessage(&message);
	}
}

void MainLayer::_EnableDocumentControls(bool enable)
{
	if (fViewportToolBar == nullptr)
		return;
	for (int32_t command = kSingleViewCommand; command <= kFourWayViewCommand; command++)
		fViewportToolBar->SetButtonEnabled(command, enable);
}

void MainLayer::SetDocument(KovoDoc* document)
{
	if (fViewportToolBar != nullptr)
		fViewportToolBar->CheckRadioButton(kSingleViewCommand);
	_StopFirst();
	fDoc = document;
	fPhysicsActive = false;
	fMeasuredFps = document != nullptr ? document->Fps() : 0.0f;
	fEndFrame = 1;
	if (document != nullptr)
		fEndFrame = document->RawEndFrame() >= 1 ? document->RawEndFrame() : document->AnimDuration();
	fLastCameraTest = false;
	SetViewportLayout(kLayoutSingle, true, false);
	_EnableDocumentControls(true);
	ArrangePanels();
	_RedrawAll();
	RefreshForDocument();
	fLastFrame = 0;
	_SendToWindow(kPanelsUpdate);
	SendMessage(kCurrentFrameChanged);
	UpdateControls();
	auto changed = std::make_unique<VD_Message>(kCurDocChangedNotification);
	const VD_String documentText("%lld", static_cast<long long>(reinterpret_cast<intptr_t>(document)));
	changed->Set("KovoDoc", documentText.Buffer());
	VD_NotificationCenter::NotifyAndDelete(std::move(changed));
	if (fViewports[0] != nullptr) {
		fViewports[0]->SetRefreshEnabled(true);
		fViewports[0]->Refresh();
	}
}

void MainLayer::ClearDocument()
{
	_StopFirst();
	if (fAudioMixer != nullptr) {
		fAudioMixer->Stop(false);
		fAudioMixer->RemoveAllTracks();
	}
	// No tool hint and no frame stay behind for a document that is gone.
	if (fStatusBar != nullptr) {
		fStatusBar->SetText("");
		fStatusBar->SetRightText("");
	}
	fCurrentView = nullptr;
	for (KovoView*& view : fViewports) {
		if (view == nullptr)
			continue;
		RemoveView(view);
		delete view;
		view = nullptr;
	}
	fCurrentView = nullptr;
	fViewportLayout = kLayoutNone;
	_EnableDocumentControls(false);
	auto changed = std::make_unique<VD_Message>(kCurDocChangedNotification);
	changed->Set("KovoDoc", "0");
	VD_NotificationCenter::NotifyAndDelete(std::move(changed));
	if (fDoc != nullptr) {
		fDoc = nullptr;
		fPhysicsActive = false;
		fEndFrame = 1;
		// The options bar holds the tool's icon and controls only while a document is open.
		_BuildToolOptions();
		ArrangePanels();
		_RedrawAll();
	}
	_SendToWindow(kUpdatePanelsAndFocus);
}

void MainLayer::RefreshForDocument()
{
	if (fDoc == nullptr)
		return;
	NotifyPanelsOfCurrentLayer();
	_RefreshTimeline();
	UpdateRelevantTools();
	_SendToWindow(kUpdatePanelsAndFocus);
	RedrawViewports();
}

void MainLayer::NotifyPanelsOfCurrentLayer()
{
	if (fDoc == nullptr)
		return;
	const KovoLayer* current = fDoc->CurrentLayer();
	const auto showsAnother = [&](int32_t kind) {
		const auto* panel = dynamic_cast<const MainPanel*>(WindowPanel(kind));
		const KovoLayer* shown = nullptr;
		return panel != nullptr && panel->ShownLayer(shown) && shown != current;
	};
	const PoseBlendDlog* blending = PoseBlendDlog::Instance();
	const bool tell = showsAnother(mainpanel::kLayers)
	    || (blending != nullptr && blending->Layer() != current)
	    || showsAnother(mainpanel::kSwitchSelection);
	if (!tell)
		return;
	auto changed = std::make_unique<VD_Message>(kCurLayerChangedNotification);
	changed->SetPtr("KovoDoc", fDoc);
	VD_NotificationCenter::NotifyAndDelete(std::move(changed));
}

void MainLayer::DrawViews()
{
	VD_Graphics* graphics = BeginDraw();
	if (graphics == nullptr) {
		VD_Layer::DrawViews();
		return;
	}
	graphics->SetViewMode(VD_Graphics::VIEW_MODE_PIXEL);
	graphics->BeginDraw();
	graphics->SetColor(VD_ThemeColors::WindowBackground);
	graphics->FillRect(LocalBounds());
	// A divider: outline colour on its outer lines, the three shades between.
	const rgb_color shades[3] = {VD_ThemeColors::WidgetHighlight, VD_ThemeColors::WidgetFill,
	    VD_ThemeColors::WidgetShadow};
	const auto strip = [&](bool vertical, int32_t first, int32_t from, int32_t to, int32_t lines) {
		for (int32_t i = 0; i < lines; i++) {
			const bool outer = i == 0 || (lines == 5 && i == 4);
			graphics->SetColor(outer ? VD_ThemeColors::WidgetOutline : shades[(i - 1) % 3]);
			if (vertical)
				graphics->DrawVerticalLine(float(from), float(to), float(first + i));
			else
				graphics->DrawHorizontalLine(float(from), float(to), float(first + i));
		}
	};
	if (fDockGroups[kGroupBottom]->TabCount() > 0 || fDockGroups[kGroupRight]->TabCount() > 0) {
		const VD_Rect dock = DockDividerRect();
		strip(true, dock.left, dock.top, dock.bottom, 5);
	}
	const VD_Rect area = ViewportArea();
	graphics->SetColor(VD_ThemeColors::WidgetOutline);
	graphics->FrameRect(VD_Rect(area.left - 1, area.top - 1, area.right + 1, area.bottom + 1));
	if (fViewports[1] != nullptr) {
		const VD_Rect first = fViewports[0]->Frame();
		if (fViewportLayout == kLayoutSideBySide || fViewportLayout == kLayoutFourWay)
			strip(true, first.right + 1, area.top, area.bottom, 5);
		if (fViewportLayout == kLayoutOverUnder || fViewportLayout == kLayoutFourWay)
			strip(false, first.bottom + 1, area.left, area.right, 5);
	}
	const std::array<int32_t, 4> masks = OuterEdgeMasks(fViewportLayout);
	for (size_t i = 0; i < fViewports.size(); i++) {
		if (fViewports[i] != nullptr)
			fViewports[i]->SetEdgeMask(fDropHighlight ? masks[i] : 0);
	}
	if (fDropHighlight) {
		graphics->SetColor(VD_ThemeColors::HighlightColor);
		for (int32_t i = 1; i <= 2; i++)
			graphics->FrameRect(VD_Rect(area.left - i, area.top - i, area.right + i, area.bottom + i));
	}
	// Over the palettes docked along the bottom and the tab row: a strip as a divider.
	for (const char* name : {"TimelineWnd", "KeyframeDlog"}) {
		const VD_DockingView* palette = DockedPalette(name);
		if (palette == nullptr)
			continue;
		const VD_Rect frame = palette->Frame();
		const bool keyframes = std::strcmp(name, "KeyframeDlog") == 0;
		strip(false, frame.top - 5, frame.left - (keyframes ? 5 : 0),
		    frame.right + (keyframes ? 2 : 0), 5);
		if (keyframes)
			strip(true, frame.left - 4, frame.top, Bounds().Height() - 1, 3);
	}
	if (const VD_DockingView* tabs = DockedDocumentTabs()) {
		const VD_Rect frame = tabs->Frame();
		if (frame.top >= 5)
			strip(false, frame.top - 5, frame.left, frame.right, 5);
	}
	graphics->EndDraw();
	VD_Layer::DrawViews();
}
