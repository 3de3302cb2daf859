#include "panels/smallpanels/switchwnd.h"

#include <cstring>

#include "dialogs/previews/layerpreview.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/switch/switchlayer.h"
#include "mainwindow/kovownd.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_notificationcenter.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_screen.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_guibase/views/vd_dockingwnd.h"
#include "vd_guibase/views/vd_layer.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/controls/vd_slider.h"
#include "vd_widgets/controls/vd_space.h"
#include "vd_widgets/text/vd_textcontrol.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

namespace {

constexpr const char* kSwitchWndTitle = "/Windows/SwitchLayerSelection/Title=Switch Selection";
constexpr const char* kSwitchWndNoSwitch
    = "/Windows/SwitchLayerSelection/NoSwitch=The current selection is not a switch layer.";
constexpr const char* kSwitchWndEmpty
    = "/Windows/SwitchLayerSelection/EmptySwitch=The selected switch layer is empty.";
constexpr int32_t kSwitchWndWidth = 300;
constexpr int32_t kSwitchWndFollow = VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP;
// The panel's size while it shows no view.
constexpr int32_t kSwitchWndEmptyWidth = 308;
constexpr int32_t kSwitchWndEmptyHeight = 284;

// A column of the panel's views that clears to the panel background before its children draw.
class SwitchWndColumn : public VD_LayoutView {
public:
	SwitchWndColumn()
	    : VD_LayoutView(1, 8, VD_Point(8, 8), kSwitchWndFollow)
	{
		SetAlignment(ALIGN_FILL);
	}

	void Draw() override
	{
		if (VD_Graphics* graphics = GetGraphics()) {
			graphics->SetColor(VD_ThemeColors::TabBackground);
			graphics->FillRect(LocalBounds());
		}
		VD_LayoutView::Draw();
	}
};

VD_TextControl* SwitchWndReadOnlyField(const char* text)
{
	VD_TextControlSettings settings;
	settings.width = kSwitchWndWidth;
	settings.text = text;
	settings.editable = false;
	settings.alignment = 4;
	return new VD_TextControl(settings, kSwitchWndFollow);
}

KovoDoc* SwitchWndNamedDocument(const VD_Message* message)
{
	return message != nullptr && message->HasKey("KovoDoc")
	    ? static_cast<KovoDoc*>(message->GetPtr("KovoDoc"))
	    : nullptr;
}

void SwitchWndSizeToContent(VD_View* view)
{
	view->Layout();
	const VD_Point size = view->PreferredSize();
	view->SetSize(size.x, size.y);
	view->Layout();
}

} // namespace

VD_DockingView* GroupLayerSelectionWindow::Make(KovoWnd& window, KovoDoc* document)
{
	return new GroupLayerSelectionWindow(&window, document);
}

void GroupLayerSelectionWindow::RegisterMaker()
{
	mainpanel::SetMaker(mainpanel::kSwitchSelection, &GroupLayerSelectionWindow::Make);
}

GroupLayerSelectionWindow::GroupLayerSelectionWindow(KovoWnd* mainWindow, KovoDoc* document)
    : VD_DockingView(Localize(kSwitchWndTitle),
        VD_Rect(32, 32, 32 + kSwitchWndEmptyWidth - 1, 32 + kSwitchWndEmptyHeight - 1), false,
        kPaletteWindowKind,
        mainWindow, "SwitchLayerSelectionWindow")
    , fMainWindow(mainWindow)
{
	_BuildContentView();
	_BuildMessageView();
	fDoc = document;
	Refresh(document);
	VD_NotificationCenter* center = VD_NotificationCenter::Get();
	for (int32_t code :
	    {kCurrentLayerChanged, kFrameChanged, kCurrentDocChanged, kCloseDoc, kShowDoc})
		center->AddObserver(this, code);
}

GroupLayerSelectionWindow::~GroupLayerSelectionWindow()
{
	VD_NotificationCenter::ForgetHandler(this);
	if (fPreview != nullptr)
		fPreview->SetLayer(nullptr, nullptr);
	// The shown view goes with the panel's children; the other one is the panel's own.
	for (VD_View* view : {fContentView, fMessageView}) {
		if (view != nullptr && view->Parent() == nullptr)
			delete view;
	}
}

const char* GroupLayerSelectionWindow::ClassName() const
{
	return "GroupLayerSelectionWindow";
}

bool GroupLayerSelectionWindow::IsKindOf(const char* name) const
{
	return name != nullptr
	    && (std::strcmp(name, "GroupLayerSelectionWindow") == 0 || VD_DockingView::IsKindOf(name));
}

void GroupLayerSelectionWindow::_BuildContentView()
{
	auto* column = new SwitchWndColumn();
	fPreview = new LayerPreview(false, 0, false);
	fPreview->SetSize(kSwitchWndWidth, 200);
	column->AddChild(fPreview, ALIGN_CENTER, 0);
	fChildNameField = SwitchWndReadOnlyField("");
	column->AddChild(fChildNameField, ALIGN_CENTER, 0);
	fChildSlider = new VD_Slider(kSwitchWndWidth, false, true, kSliderMoved, kSwitchWndFollow);
	fChildSlider->SetSize(kSwitchWndWidth, StandardWidgetHeight());
	column->AddChild(fChildSlider, ALIGN_CENTER, 0);
	column->PushH(ALIGN_CENTER, 8);
	fCenterCheck
	    = new VD_CheckBox(Localize("/Windows/SwitchLayerSelection/CenterCheckbox=Center Preview"),
	        kCenterToggled, kSwitchWndFollow);
	column->AddChild(fCenterCheck, ALIGN_CENTER, 0);
	fClearButton = new VD_Button(
	    Localize("/Windows/SwitchLayerSelection/ClearButton=Clear"), kClear, 50, false);
	column->AddChild(fClearButton, ALIGN_CENTER, 0);
	column->Pop();
	SwitchWndSizeToContent(column);
	fContentView = column;
}

void GroupLayerSelectionWindow::_BuildMessageView()
{
	auto* column = new SwitchWndColumn();
	column->AddChild(new VD_Space(kSwitchWndWidth, 50), ALIGN_CENTER, 0);
	column->PushH(ALIGN_CENTER, 8);
	fMessageField = SwitchWndReadOnlyField(Localize(kSwitchWndNoSwitch));
	column->AddChild(fMessageField, ALIGN_CENTER, 0);
	column->Pop();
	column->AddChild(new VD_Space(kSwitchWndWidth, 50), ALIGN_CENTER, 0);
	SwitchWndSizeToContent(column);
	fMessageView = column;
}

// #pragma mark - Showing

void GroupLayerSelectionWindow::_ShowView(VD_View* view)
{
	if (view == fShownView)
		return;
	if (fShownView != nullptr)
		RemoveChild(fShownView);
	view->MoveTo(0, 0);
	AddChild(view);
	fShownView = view;
	if (VD_DockingWnd* window = FloatingWindow()) {
		window->SetContentSize(view->Width(), view->Height());
		if (FindLayer() != nullptr)
			FindLayer()->SetSize(view->Width(), view->Height());
	}
	SetSize(view->Width(), view->Height());
}

void GroupLayerSelectionWindow::_ShowMessage(const char* text)
{
	fMessageField->SetValue(text, false, false);
	_ShowView(fMessageView);
}

void GroupLayerSelectionWindow::_ShowChild(KovoLayer* child)
{
	if (child == nullptr || fSwitchLayer == nullptr)
		return;
	for (int32_t i = 0; i < fSwitchLayer->CountLayers(); i++) {
		if (fSwitchLayer->Layer(i) == child) {
			fChildSlider->SetValue(i, true, false);
			break;
		}
	}
	fPreview->SetLayer(fDoc, child);
	fChildNameField->SetValue(child->Name(), true, false);
}

void GroupLayerSelectionWindow::_DrawToScreen()
{
	if (FindLayer() == nullptr || GetWnd() == nullptr)
		return;
	Draw();
	UpdateScreen();
}

void GroupLayerSelectionWindow::AttachedToWindow()
{
	if (fShownView != nullptr)
		SetSize(fShownView->Width(), fShownView->Height());
	else
		SetSize(kSwitchWndEmptyWidth, kSwitchWndEmptyHeight);
	if (VD_DockingWnd* window = FloatingWindow()) {
		MonitorInfo monitor;
		VD_Rect area;
		bool found = false;
		const VD_Wnd* main = fMainWindow;
		VD_Point centre;
		if (main != nullptr) {
			const VD_Rect client = const_cast<VD_Wnd*>(main)->GetClientFrame();
			centre = const_cast<VD_Wnd*>(main)->ToScreen(
			    VD_Point(client.Width() / 2, client.Height() / 2));
		}
		for (int32_t i = 0; i < GetMonitorCount() && !found; i++) {
			if (GetMonitorFrame(i, monitor)
			    && (main == nullptr || monitor.frame.Contains(centre))) {
				area = monitor.workArea.Width() > 1 ? monitor.workArea : monitor.frame;
				found = true;
			}
		}
		if (!found)
			area = ScreenWorkArea();
		window->MoveTo(area.right - kFloatLeftOfRight, area.bottom - kFloatAboveBottom);
		window->SetContentSize(Width(), Height());
		if (VD_Layer* layer = FindLayer())
			layer->SetSize(Width(), Height());
	}
	VD_DockingView::AttachedToWindow();
}

void GroupLayerSelectionWindow::Draw()
{
	if (VD_Graphics* graphics = GetGraphics()) {
		graphics->SetColor(VD_ThemeColors::TabBackground);
		graphics->FillRect(LocalBounds());
	}
	VD_DockingView::Draw();
}

void GroupLayerSelectionWindow::FloatingWindowClosed()
{
	if (fShownView != fContentView && fContentView != nullptr) {
		fPreview->SetLayer(nullptr, nullptr);
		delete fContentView;
		fContentView = nullptr;
		fPreview = nullptr;
	} else if (fShownView != fMessageView && fMessageView != nullptr) {
		delete fMessageView;
		fMessageView = nullptr;
	}
	if (fMainWindow != nullptr)
		fMainWindow->ForgetWindow(this);
}

// #pragma mark - Document and refresh

SwitchLayer* GroupLayerSelectionWindow::ShownSwitch()
{
	if (fSwitchLayer != nullptr && (fDoc == nullptr || !fDoc->IsLayerValid(fSwitchLayer)))
		fSwitchLayer = nullptr;
	return fSwitchLayer;
}

bool GroupLayerSelectionWindow::ShownLayer(const KovoLayer*& layer) const
{
	layer = fDoc != nullptr && fDoc->CountSelectedLayers() > 1 ? fSwitchLayer : nullptr;
	return true;
}

void GroupLayerSelectionWindow::SetDocument(KovoDoc* document)
{
	if (document != fDoc) {
		fDoc = document;
		fSwitchLayer = nullptr;
	}
	Refresh(document);
}

void GroupLayerSelectionWindow::Refresh(KovoDoc* document)
{
	if (document != fDoc || fContentView == nullptr || fMessageView == nullptr)
		return;
	KovoLayer* current = fDoc != nullptr ? fDoc->CurrentLayer() : nullptr;
	if (fDoc == nullptr || current == nullptr || current->LayerType() != LT_SWITCH) {
		fPreview->SetLayer(nullptr, nullptr);
		_ShowMessage(Localize(kSwitchWndNoSwitch));
		SetTitle(Localize(kSwitchWndTitle));
		fSwitchLayer = nullptr;
		_DrawToScreen();
		return;
	}
	auto* switchLayer = static_cast<SwitchLayer*>(current);
	const int32_t count = switchLayer->CountLayers();
	if (count == 0) {
		fPreview->SetLayer(nullptr, nullptr);
		_ShowMessage(Localize(kSwitchWndEmpty));
		fSwitchLayer = switchLayer;
		SetTitle(switchLayer->Name());
		_DrawToScreen();
		return;
	}
	_ShowView(fContentView);
	fChildSlider->Enable(true);
	fChildSlider->SetRange(0, count - 1, false);
	fChildSlider->SetValue(fChildSlider->Value(), false, false);
	fSwitchLayer = switchLayer;
	KovoLayer* child = switchLayer->ActiveChildAt(fDoc->CurrentFrame());
	int32_t mode = switchLayer->PreviewAlignment();
	if (mode == 0)
		mode = switchLayer->IsFBFLayer() ? 2 : 1;
	fPreview->SetFitMode(mode == 1 ? LayerPreview::kFitBounds : LayerPreview::kFitDocument);
	_ShowChild(child);
	fCenterCheck->SetValue(mode == 1, true, true);
	fActiveChildName.Set(child != nullptr ? child->Name() : "");
	SetTitle(switchLayer->Name());
	_DrawToScreen();
}

void GroupLayerSelectionWindow::_FollowFrame()
{
	SwitchLayer* switchLayer = ShownSwitch();
	if (fDoc == nullptr || switchLayer == nullptr)
		return;
	KovoLayer* child = switchLayer->ActiveChildAt(fDoc->CurrentFrame());
	if (child != nullptr) {
		_ShowChild(child);
		_ShowView(fContentView);
	} else {
		fPreview->SetLayer(nullptr, nullptr);
		_ShowMessage(Localize(kSwitchWndNoSwitch));
	}
	_DrawToScreen();
}

// #pragma mark - Commands

void GroupLayerSelectionWindow::_Announce()
{
	SendMessage(kRedrawAll);
	SendMessage(kPanelsUpdate);
	if (fMainWindow != nullptr) {
		if (VD_DockingView* timeline = fMainWindow->Panel(mainpanel::kTimeline))
			timeline->SendMessage(kPanelsUpdate);
	}
	SendMessage(kMainLayerUpdate);
}

void GroupLayerSelectionWindow::_PickChild()
{
	SwitchLayer* switchLayer = ShownSwitch();
	if (fDoc == nullptr || switchLayer == nullptr)
		return;
	KovoLayer* child = switchLayer->Layer(fChildSlider->Value());
	if (child == nullptr)
		return;
	const int32_t frame = fDoc->CurrentFrame();
	const VD_String name(child->Name());
	switchLayer->SetSwitchValue(frame, name.Buffer());
	fPreview->SetLayer(fDoc, child);
	fChildNameField->SetValue(name.Buffer(), true, false);
	if (fChildSlider->IsMouseDragging(0))
		return;
	// The undo record keeps the key as it was before the drag.
	if (!fActiveChildName.IsEmpty())
		switchLayer->SetSwitchValue(frame, fActiveChildName.Buffer());
	fDoc->MarkModified();
	fDoc->PrepUndo(switchLayer);
	switchLayer->SetSwitchValue(frame, name.Buffer());
	fChildNameField->SetValue(name.Buffer(), true, false);
	_Announce();
}

void GroupLayerSelectionWindow::_Clear()
{
	SwitchLayer* switchLayer = ShownSwitch();
	if (fDoc == nullptr || switchLayer == nullptr)
		return;
	AnimString* keys = switchLayer->SwitchValues();
	if (keys->CountKeys() < 2)
		return;
	const int32_t frame = fDoc->CurrentFrame();
	const int32_t key = keys->FindKeyIndex(switchLayer->DocToLayerFrame(frame));
	// A key at the start stays.
	if (keys->GetKeyWhen(key) + switchLayer->TimingOffset() <= 0)
		return;
	fDoc->MarkModified();
	fDoc->PrepUndo(switchLayer);
	keys->DeleteKeyByID(key);
	switchLayer->SetCurFrame(frame, false, false);
	_Announce();
	if (ShownSwitch() == nullptr)
		return;
	if (KovoLayer* child = switchLayer->ActiveChildAt(frame)) {
		_ShowChild(child);
		_ShowView(fContentView);
	} else {
		fPreview->SetLayer(nullptr, nullptr);
		_ShowMessage(Localize(kSwitchWndNoSwitch));
	}
}

void GroupLayerSelectionWindow::_CenterToggled()
{
	SwitchLayer* switchLayer = ShownSwitch();
	if (fDoc == nullptr || switchLayer == nullptr)
		return;
	const int32_t mode = fCenterCheck->Value() ? 1 : 2;
	fPreview->SetFitMode(mode == 1 ? LayerPreview::kFitBounds : LayerPreview::kFitDocument);
	switchLayer->SetPreviewAlignment(mode);
	fDoc->MarkModified();
	fPreview->UpdateScreen();
	SendMessage(kRedrawAll);
}

void GroupLayerSelectionWindow::HandleMessage(VD_Message* message)
{
	if (message == nullptr)
		return;
	// After the floating window closed only one view is left: the panel is going.
	if (fContentView == nullptr || fMessageView == nullptr) {
		VD_DockingView::HandleMessage(message);
		return;
	}
	switch (message->fWhat) {
	case kPanelsUpdate:
		Refresh(fDoc);
		return;
	case kSliderMoved:
		_PickChild();
		return;
	case kClear:
		_Clear();
		return;
	case kCenterToggled:
		_CenterToggled();
		return;
	case kCurrentDocChanged:
	case kShowDoc:
		SetDocument(SwitchWndNamedDocument(message));
		return;
	case kCurrentLayerChanged:
		Refresh(SwitchWndNamedDocument(message));
		return;
	case kCloseDoc:
		if (SwitchWndNamedDocument(message) == fDoc)
			Refresh(fDoc);
		return;
	case kFrameChanged:
		if (SwitchWndNamedDocument(message) == fDoc)
			_FollowFrame();
		return;
	default:
		VD_DockingView::HandleMessage(message);
		return;
	}
}
