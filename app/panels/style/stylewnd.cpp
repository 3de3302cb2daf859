// The Style panel: construction, its two layouts, docking, drawing and the mouse.
#include "panels/style/stylewnd.h"

#include <algorithm>
#include <initializer_list>
#include <cstring>

#include "application/appprefs.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/brush.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/vector/createshape.h"
#include "lib_kovo/styles/k_shapeeffectfactory.h"
#include "mainlayer/mainlayer.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_notificationcenter.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_screen.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_guibase/views/vd_dockingwnd.h"
#include "vd_guibase/views/vd_keybindings.h"
#include "vd_guibase/views/vd_layer.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_guibase/views/vd_padview.h"
#include "vd_widgets/color/vd_colorswatch.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/controls/vd_divider.h"
#include "vd_widgets/controls/vd_dynamictext.h"
#include "vd_widgets/controls/vd_shortbutton.h"
#include "vd_widgets/controls/vd_statictext.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/menus/vd_popupmenu.h"
#include "vd_widgets/text/vd_textcontrol.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"
#include "mainwindow/kovownd.h"

namespace {

constexpr const char kStyleWndName[] = "StyleWnd";
constexpr const char kStyleWndTabGroup[] = "kDockingTabGroupName_StyleWnd";
constexpr int32_t kStyleWndFollow = VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP;
constexpr int32_t kStyleWndFirstWidth = 232;
constexpr const char kStyleWndIncreaseKey[] = "/Windows/Style/IncreaseLineWidth";
constexpr const char kStyleWndDecreaseKey[] = "/Windows/Style/DecreaseLineWidth";
// Text alignments of DrawTextInRect.
constexpr int32_t kStyleWndCentre = 1;
constexpr int32_t kStyleWndMiddle = 4;

struct StyleWndGlobals {
	std::unique_ptr<K_Shape> defaults;
	bool defaultsColoured = false;
	int32_t panelWidth = kStyleWndFirstWidth;
	VD_BaseImage swatchImage;
};

StyleWndGlobals& StyleWndState()
{
	static StyleWndGlobals globals;
	return globals;
}

VD_DockingView* MakeStyleWnd(KovoWnd& window, KovoDoc* document)
{
	return new StyleWnd(&window, document);
}

bool StyleWndPrefBool(const char* key, bool fallback)
{
	VD_App* app = VD_App::Instance();
	if (app == nullptr)
		return fallback;
	bool value = fallback;
	return app->GetPrefs().FindBool(key, value) ? value : fallback;
}

void StyleWndSetPref(const char* key, bool value)
{
	if (VD_App* app = VD_App::Instance())
		app->GetPrefs().Set(key, value ? "TRUE" : "FALSE");
}

VD_PopupMenu* StyleWndEffectPopup(int32_t width, std::unique_ptr<VD_Menu> menu)
{
	auto* popup = new VD_PopupMenu(width, true, kStyleWndFollow);
	popup->SetMenu(menu.release());
	return popup;
}

void StyleWndCloseMenu(VD_PopupMenu* popup)
{
	if (popup != nullptr && popup->Menu() != nullptr && popup->Menu()->Window() != nullptr)
		popup->Menu()->CloseWithSubmenus();
}

} // namespace

VD_Rect StyleWndFrameInPanel(const VD_View* view, const VD_View* panel)
{
	if (view == nullptr)
		return VD_Rect(0, 0, -1, -1);
	VD_Rect rect = view->Frame();
	for (const VD_View* up = view->Parent(); up != nullptr && up != panel; up = up->Parent())
		rect.Offset(up->Origin().x, up->Origin().y);
	return rect;
}

void RegisterStylePanel()
{
	mainpanel::SetMaker(mainpanel::kStyle, &MakeStyleWnd);
}

K_Shape& StyleWnd::NewShapeDefaults()
{
	StyleWndGlobals& globals = StyleWndState();
	if (globals.defaults == nullptr)
		globals.defaults = std::make_unique<K_Shape>();
	KovoModelState& state = KovoModelState::Instance();
	state.newShapeProperties = globals.defaults.get();
	state.styleWndShapes[0] = globals.defaults.get();
	return *globals.defaults;
}

K_Shape* StyleWnd::LastEditedShape()
{
	K_Shape* last = ::LastEditedShape();
	return last != nullptr ? last : &NewShapeDefaults();
}

bool StyleWnd::Advanced()
{
	return AppPrefs().advancedStyle;
}

void StyleWnd::SetAdvanced(bool advanced)
{
	AppPrefs().advancedStyle = advanced;
}

int32_t StyleWnd::PanelWidth()
{
	return StyleWndState().panelWidth;
}

VD_BaseImage& StyleWnd::SwatchImage()
{
	return StyleWndState().swatchImage;
}

StyleWnd::StyleWnd(VD_Handler* owner, KovoDoc* document)
    : VD_DockingView(Localize("/Windows/Style/Title=Style"),
        VD_Rect(600, 32, 600 + StyleWndState().panelWidth, 288), false,
        kPaletteWindowKind, owner, kStyleWndName)
{
	SetTabGroupName(kStyleWndTabGroup);
	fHideSwatches = StyleWndPrefBool("StyleWndHideSwatches", false);
	fShouldUndockAdvanced = StyleWndPrefBool("ShouldUndockStyleAdvanced", false);
	(void)Localize("/Windows/Style/IncreaseLineWidth=Increase Line Width");
	(void)Localize("/Windows/Style/DecreaseLineWidth=Decrease Line Width");
	KovoModelState& state = KovoModelState::Instance();
	K_Shape& defaults = NewShapeDefaults();
	if (Advanced())
		BuildAdvancedLayout();
	else
		BuildCompactLayout();
	BuildSwatchMenu(false);
	if (fSwatchPopup != nullptr && fSwatchPopup->Menu() != nullptr) {
		VD_Menu* menu = fSwatchPopup->Menu();
		menu->UncheckAll();
		const int32_t index = fHideSwatches ? 0 : 2;
		if (index < menu->CountItems()) {
			fSwatchItem = menu->ItemMessage(index);
			menu->SetChecked(fSwatchItem, true);
			// The document's own setting survives: the initial image is loaded directly.
			if (fSwatchItem > kSwatchNone && fSwatchItem <= kSwatchLast)
				_SwatchChosen(fSwatchItem);
		}
	}
	SetLastEditedShape(&defaults);
	StyleWndGlobals& globals = StyleWndState();
	if (!globals.defaultsColoured) {
		globals.defaultsColoured = true;
		defaults.fMyStyle.fFillCol.SetValue(0, state.fillCol);
		defaults.fMyStyle.fLineCol.SetValue(0, state.lineCol);
		defaults.fMyStyle.fLineWidth = state.kovoLineWidth;
	}
	SetDocument(document);
	SendMessage(kPanelsUpdate);
	SetLastEditedShape(&defaults);
	if (fShape == nullptr && fStyle == nullptr)
		SetCurrentShape(&defaults);
	Refresh();
	VD_NotificationCenter::Get()->AddObserver(this, kStylesRelinked);
	if (fShouldUndockAdvanced && !Advanced()) {
		SetAdvanced(true);
		if (StyleWndPrefBool("StyleWnd_Docked", true) && ScreenFitsAdvanced())
			SetAdvanced(false);
	}
	if (VD_KeyBindings* bindings = VD_KeyBindings::Instance()) {
		(void)bindings->BindAction(kStyleWndIncreaseKey, this, kIncreaseWidth);
		(void)bindings->BindAction(kStyleWndDecreaseKey, this, kDecreaseWidth);
		bindings->Rebuild();
	}
}

StyleWnd::~StyleWnd()
{
	if (VD_KeyBindings* bindings = VD_KeyBindings::Instance())
		bindings->RemoveHandler(this);
	VD_NotificationCenter::ForgetHandler(this);
	fCopiedShape.reset();
	fCopiedStyle.reset();
	KovoModelState& state = KovoModelState::Instance();
	state.styleWndShapes[1] = nullptr;
	state.styleWndStyle = nullptr;
	// The defaults outlive the panel; a shape of a document may not.
	SetLastEditedShape(&NewShapeDefaults());
}

const char* StyleWnd::ClassName() const
{
	return kStyleWndName;
}

bool StyleWnd::IsKindOf(const char* name) const
{
	return (name != nullptr && std::strcmp(name, kStyleWndName) == 0)
	    || VD_DockingView::IsKindOf(name);
}

bool StyleWnd::EditingDefaults() const
{
	return fShape != nullptr && fShape == &NewShapeDefaults();
}

void StyleWnd::UpdateForDocument(KovoDoc* document)
{
	if (document != fDocument)
		SetDocument(document);
}

void StyleWnd::FloatingWindowClosed()
{
	if (auto* window = dynamic_cast<KovoWnd*>(Owner()))
		window->ForgetWindow(this);
}

// #pragma mark - Layouts

void StyleWnd::_ClearWidgetFields()
{
	fAdvancedBox = fCheckerBox = fFillBox = fStrokeBox = fRoundCapsBox = nullptr;
	fDefineFillBox = fDefineLineColorBox = fDefineLineWidthBox = nullptr;
	fFillSwatch = fLineSwatch = nullptr;
	fWidthField = fNameField = fThicknessField = nullptr;
	fBrushBox = fSwatchView = nullptr;
	fStyle1Popup = fStyle2Popup = fSwatchPopup = fShapesPopup = fStylesPopup = nullptr;
	fFillEffect1Popup = fFillEffect2Popup = fLineEffectPopup = nullptr;
	fFillEffect1Button = fFillEffect2Button = fLineEffectButton = nullptr;
	fResetButton = fCopyButton = fPasteButton = nullptr;
	fHeaderText = nullptr;
}

VD_PopupMenu* StyleWnd::_StylePopup(int32_t width)
{
	auto* popup = new VD_PopupMenu(width, true, kStyleWndFollow);
	popup->SetMenu(new VD_Menu(Localize("/Windows/Style/SelectStyle=Select Style")));
	return popup;
}

void StyleWnd::_BuildBottomRows(VD_LayoutView* layout)
{
	if (!fHideSwatches) {
		fSwatchView = new VD_PadView(8, 111, kStyleWndFollow);
		layout->AddChild(fSwatchView, ALIGN_FILL, 0);
	}
	layout->PushH(ALIGN_CENTER, 8);
	fCopyButton = new VD_ShortButton(Localize("/Windows/Style/Copy=Copy"), kCopy, kStyleWndFollow);
	fPasteButton
	    = new VD_ShortButton(Localize("/Windows/Style/Paste=Paste"), kPaste, kStyleWndFollow);
	fResetButton
	    = new VD_ShortButton(Localize("/Windows/Style/Reset=Reset"), kReset, kStyleWndFollow);
	layout->AddChild(fCopyButton, ALIGN_CENTER, 0);
	layout->AddChild(fPasteButton, ALIGN_CENTER, 0);
	layout->AddChild(fResetButton, ALIGN_CENTER, 0);
	layout->Pop();
	layout->PushH(ALIGN_LEFT, 8);
	fAdvancedBox = new VD_CheckBox(
	    Localize("/Windows/Style/Advanced=Advanced"), kAdvanced, kStyleWndFollow);
	fAdvancedBox->SetValue(Advanced(), false, false);
	fCheckerBox = new VD_CheckBox(
	    Localize("/Windows/Style/CheckerSelection=Checker selection"), kChecker, kStyleWndFollow);
	fCheckerBox->SetValue(KovoModelState::Instance().selectedShapeCheckerboard, false, false);
	layout->AddChild(fAdvancedBox, ALIGN_CENTER, 0);
	layout->AddChild(fCheckerBox, ALIGN_CENTER, 0);
	layout->Pop();
}

void StyleWnd::BuildAdvancedLayout()
{
	_ClearWidgetFields();
	const int32_t h = StandardWidgetHeight();
	auto* layout = new VD_LayoutView(1, 4, VD_Point(8, 8), kStyleWndFollow);
	fLayout = layout;

	layout->PushH(ALIGN_CENTER, 8);
	fShapesPopup = new VD_PopupMenu(96, false, kStyleWndFollow);
	fShapesPopup->SetMenu(new VD_Menu(Localize("/Windows/Style/Shapes=Shapes")));
	fStylesPopup = new VD_PopupMenu(96, false, kStyleWndFollow);
	fStylesPopup->SetMenu(new VD_Menu(Localize("/Windows/Style/Styles=Styles")));
	layout->AddChild(fShapesPopup, ALIGN_CENTER, 0);
	layout->AddChild(fStylesPopup, ALIGN_CENTER, 0);
	layout->Pop();

	fHeaderText = new VD_DynamicText("...", 64);
	layout->AddChild(fHeaderText, ALIGN_FILL, 0);

	layout->PushH(ALIGN_LEFT, 8);
	layout->AddChild(new VD_StaticText(Localize("/Windows/Style/Name=Name")), ALIGN_CENTER, 0);
	// As wide as "Big long name goes here".
	fNameField = new VD_TextControl(150, "", kName, FIELD_TEXT, kStyleWndFollow);
	layout->AddChild(fNameField, ALIGN_CENTER, 0);
	layout->Pop();
	layout->AddChild(new VD_Divider(false), ALIGN_FILL, 0);

	// Fill.
	layout->PushH(ALIGN_LEFT, 8);
	layout->PushV(ALIGN_TOP, 4);
	fFillBox = new VD_CheckBox(Localize("/Windows/Style/Fill=Fill"), kFill, kStyleWndFollow);
	layout->AddChild(fFillBox, ALIGN_LEFT, 0);
	layout->AddChild(
	    new VD_StaticText(Localize("/Windows/Style/FillEffect1=Effect 1")), ALIGN_LEFT, 0);
	layout->AddChild(
	    new VD_StaticText(Localize("/Windows/Style/FillEffect2=Effect 2")), ALIGN_LEFT, 0);
	layout->Pop();
	layout->PushV(ALIGN_TOP, 4);
	layout->PushH(ALIGN_LEFT, 8);
	fFillSwatch = new VD_ColorSwatch(KovoModelState::Instance().fillCol, kFillColor, true);
	fFillSwatch->SetSize(64, h);
	fFillSwatch->SetModalMessages(kColorBegin, kColorEnd);
	fDefineFillBox = new VD_CheckBox("", kDefineFlags, kStyleWndFollow);
	layout->AddChild(fFillSwatch, ALIGN_CENTER, 0);
	layout->AddChild(fDefineFillBox, ALIGN_CENTER, 0);
	layout->Pop();
	layout->PushH(ALIGN_LEFT, 8);
	fFillEffect1Popup = StyleWndEffectPopup(108, BuildFillStyleMenu());
	fFillEffect1Button = new VD_ShortButton("...", kFillEffect1Settings, kStyleWndFollow);
	layout->AddChild(fFillEffect1Popup, ALIGN_CENTER, 0);
	layout->AddChild(fFillEffect1Button, ALIGN_CENTER, 0);
	layout->Pop();
	layout->PushH(ALIGN_LEFT, 8);
	fFillEffect2Popup = StyleWndEffectPopup(108, BuildFillStyleMenu());
	fFillEffect2Button = new VD_ShortButton("...", kFillEffect2Settings, kStyleWndFollow);
	layout->AddChild(fFillEffect2Popup, ALIGN_CENTER, 0);
	layout->AddChild(fFillEffect2Button, ALIGN_CENTER, 0);
	layout->Pop();
	layout->Pop();
	layout->Pop();
	layout->AddChild(new VD_Divider(false), ALIGN_FILL, 0);

	// Stroke.
	layout->PushH(ALIGN_LEFT, 8);
	layout->PushV(ALIGN_TOP, 4);
	fStrokeBox
	    = new VD_CheckBox(Localize("/Windows/Style/Stroke=Stroke"), kStroke, kStyleWndFollow);
	layout->AddChild(fStrokeBox, ALIGN_LEFT, 0);
	layout->AddChild(new VD_StaticText(Localize("/Windows/Style/Width=Width")), ALIGN_LEFT, 0);
	layout->Pop();
	layout->PushV(ALIGN_TOP, 4);
	fLineSwatch = new VD_ColorSwatch(KovoModelState::Instance().lineCol, kLineColor, true);
	fLineSwatch->SetSize(64, h);
	fLineSwatch->SetModalMessages(kColorBegin, kColorEnd);
	fWidthField = new VD_TextControl(64, "", kWidth, FIELD_UFLOAT, kStyleWndFollow);
	fWidthField->SetWheelInc(1.0f);
	fWidthField->SetWheelInteger(true);
	layout->AddChild(fLineSwatch, ALIGN_LEFT, 0);
	layout->AddChild(fWidthField, ALIGN_LEFT, 0);
	layout->Pop();
	layout->PushV(ALIGN_TOP, 4);
	fDefineLineColorBox = new VD_CheckBox("", kDefineFlags, kStyleWndFollow);
	fDefineLineWidthBox = new VD_CheckBox("", kDefineFlags, kStyleWndFollow);
	layout->AddChild(fDefineLineColorBox, ALIGN_LEFT, 0);
	layout->AddChild(fDefineLineWidthBox, ALIGN_LEFT, 0);
	layout->Pop();
	fBrushBox = new VD_PadView(2 * h + 4, 2 * h + 4, kStyleWndFollow);
	layout->AddChild(fBrushBox, ALIGN_RIGHT, 0);
	layout->Pop();

	layout->PushH(ALIGN_LEFT, 8);
	layout->AddChild(new VD_StaticText(Localize("/Windows/Style/LineEffect=Effect")), ALIGN_CENTER, 0);
	fLineEffectPopup = StyleWndEffectPopup(108, BuildLineStyleMenu());
	fLineEffectButton = new VD_ShortButton("...", kLineEffectSettings, kStyleWndFollow);
	layout->AddChild(fLineEffectPopup, ALIGN_CENTER, 0);
	layout->AddChild(fLineEffectButton, ALIGN_CENTER, 0);
	layout->Pop();
	fRoundCapsBox = new VD_CheckBox(
	    Localize("/Windows/Style/RoundCaps=Round caps"), kRoundCaps, kStyleWndFollow);
	layout->AddChild(fRoundCapsBox, ALIGN_LEFT, 0);
	layout->AddChild(new VD_Divider(false), ALIGN_FILL, 0);

	// Inherited styles, thickness, swatches.
	layout->PushH(ALIGN_LEFT, 8);
	layout->PushV(ALIGN_TOP, 4);
	for (const char* key : {"/Windows/Style/Style1=Style 1", "/Windows/Style/Style2=Style 2",
	         "/Windows/Style/Thickness=Thickness", "/Windows/Style/Swatches=Swatches"})
		layout->AddChild(new VD_StaticText(Localize(key)), ALIGN_LEFT, 0);
	layout->Pop();
	layout->PushV(ALIGN_TOP, 4);
	fStyle1Popup = _StylePopup(128);
	fStyle2Popup = _StylePopup(128);
	fThicknessField = new VD_TextControl(64, "", kThickness, FIELD_UFLOAT, kStyleWndFollow);
	fThicknessField->SetWheelInc(0.005f);
	fSwatchPopup = new VD_PopupMenu(128, true, kStyleWndFollow);
	fSwatchPopup->SetMenu(new VD_Menu("Color Swatches"));
	layout->AddChild(fStyle1Popup, ALIGN_LEFT, 0);
	layout->AddChild(fStyle2Popup, ALIGN_LEFT, 0);
	layout->AddChild(fThicknessField, ALIGN_LEFT, 0);
	layout->AddChild(fSwatchPopup, ALIGN_FILL, 0);
	layout->Pop();
	layout->Pop();

	_BuildBottomRows(layout);
	_FinishLayout();
}

void StyleWnd::BuildCompactLayout()
{
	_ClearWidgetFields();
	const int32_t h = StandardWidgetHeight();
	auto* layout = new VD_LayoutView(1, 4, VD_Point(8, 8), kStyleWndFollow);
	fLayout = layout;
	layout->PushH(ALIGN_LEFT, 8);
	layout->PushV(ALIGN_TOP, 4);
	fFillBox = new VD_CheckBox(Localize("/Windows/Style/Fill=Fill"), kFill, kStyleWndFollow);
	fStrokeBox
	    = new VD_CheckBox(Localize("/Windows/Style/Stroke=Stroke"), kStroke, kStyleWndFollow);
	layout->AddChild(fFillBox, ALIGN_LEFT, 0);
	layout->AddChild(fStrokeBox, ALIGN_LEFT, 0);
	layout->AddChild(new VD_StaticText(Localize("/Windows/Style/Width=Width")), ALIGN_LEFT, 0);
	layout->AddChild(new VD_StaticText(Localize("/Windows/Style/Effect=Effect")), ALIGN_LEFT, 0);
	layout->Pop();
	layout->PushV(ALIGN_TOP, 4);
	fFillSwatch = new VD_ColorSwatch(KovoModelState::Instance().fillCol, kFillColor, true);
	fFillSwatch->SetSize(70, h);
	fFillSwatch->SetModalMessages(kColorBegin, kColorEnd);
	fLineSwatch = new VD_ColorSwatch(KovoModelState::Instance().lineCol, kLineColor, true);
	fLineSwatch->SetSize(70, h);
	fLineSwatch->SetModalMessages(kColorBegin, kColorEnd);
	fWidthField = new VD_TextControl(70, "", kWidth, FIELD_UFLOAT, kStyleWndFollow);
	fWidthField->SetWheelInc(1.0f);
	fWidthField->SetWheelInteger(true);
	fFillEffect1Popup = StyleWndEffectPopup(70, BuildFillStyleMenu());
	// The column is as wide as the effect names need.
	const int32_t column = std::max(70, fFillEffect1Popup->WidthForItems());
	for (VD_View* view : std::initializer_list<VD_View*> {
	         fFillSwatch, fLineSwatch, fWidthField, fFillEffect1Popup}) {
		view->SetSize(column, view->Height());
		view->SetPreferredSize(column, view->Height());
	}
	layout->AddChild(fFillSwatch, ALIGN_LEFT, 0);
	layout->AddChild(fLineSwatch, ALIGN_LEFT, 0);
	layout->AddChild(fWidthField, ALIGN_LEFT, 0);
	layout->AddChild(fFillEffect1Popup, ALIGN_LEFT, 0);
	layout->Pop();
	layout->PushV(ALIGN_TOP, 4);
	fBrushBox = new VD_PadView(48, 48, kStyleWndFollow);
	fFillEffect1Button = new VD_ShortButton("...", kFillEffect1Settings, kStyleWndFollow);
	layout->AddChild(fBrushBox, ALIGN_RIGHT, 0);
	layout->AddChild(fFillEffect1Button, ALIGN_RIGHT, 0);
	layout->Pop();
	layout->Pop();
	layout->AddChild(new VD_Divider(false), ALIGN_FILL, 0);
	layout->PushH(ALIGN_LEFT, 8);
	layout->AddChild(
	    new VD_StaticText(Localize("/Windows/Style/Swatches=Swatches")), ALIGN_CENTER, 0);
	fSwatchPopup = new VD_PopupMenu(138, true, kStyleWndFollow);
	fSwatchPopup->SetMenu(new VD_Menu("Color Swatches"));
	layout->AddChild(fSwatchPopup, ALIGN_CENTER, 0);
	layout->Pop();
	_BuildBottomRows(layout);
	_FinishLayout();
}

void StyleWnd::_FinishLayout()
{
	fLayout->Layout();
	StyleWndGlobals& globals = StyleWndState();
	const int32_t natural = fLayout->Width();
	globals.panelWidth = std::max(globals.panelWidth, natural);
	// The docked right column is never narrower than the widest layout the panel has needed.
	MainLayer::MinRightColumnWidth = std::max(MainLayer::MinRightColumnWidth, globals.panelWidth);
	SetSize(globals.panelWidth, fLayout->Height());
	// The docking layers size the panel to what it prefers: the widest layout's width.
	SetPreferredSize(globals.panelWidth, fLayout->Height());
	AddChild(fLayout);
}

void StyleWnd::Layout()
{
	VD_DockingView::Layout();
	const int32_t width = std::max(Width(), StyleWndState().panelWidth);
	if (width != Width())
		SetSizeQuietly(width, Height());
}

void StyleWnd::_ReplaceLayout(bool insideDocking)
{
	if (fLayout != nullptr) {
		VD_View* old = fLayout;
		fLayout = nullptr;
		_ClearWidgetFields();
		RemoveChild(old);
		fRetiredLayout.reset(old);
	}
	if (Advanced())
		BuildAdvancedLayout();
	else
		BuildCompactLayout();
	BuildSwatchMenu(false);
	_CheckSwatchItem(fSwatchItem);
	if (!insideDocking) {
		// The main window lays its docked panels out again; a floating window takes the size.
		if (auto* main = dynamic_cast<MainLayer*>(DockedLayer())) {
			main->PanelResized(this);
			main->DrawViews();
			main->UpdateScreen();
		} else if (VD_DockingWnd* window = FloatingWindow())
			window->SetContentSize(Width(), Height());
		Draw();
		SendMessage(kPanelsUpdate);
	} else {
		Draw();
	}
	Refresh();
}

bool StyleWnd::ScreenFitsAdvanced() const
{
	if (!Advanced())
		return true;
	VD_Wnd* window = dynamic_cast<VD_Wnd*>(Owner());
	if (window == nullptr)
		window = GetWnd();
	MonitorInfo monitor;
	if (!VD_Wnd::GetMonitorWorkArea(window, monitor))
		return false;
	// The work area's bottom is one past its last row.
	return monitor.workArea.bottom - monitor.workArea.top >= kAdvancedScreenHeight;
}

void StyleWnd::FitDockedRoom(int32_t room)
{
	if (!Advanced() || !IsDocked() || fLayout == nullptr || room <= 0 || fLayout->Height() <= room)
		return;
	StyleWndSetPref("ShouldUndockStyleAdvanced", true);
	fShouldUndockAdvanced = true;
	SetAdvanced(false);
	if (fAdvancedBox != nullptr)
		fAdvancedBox->SetValue(false, false, false);
	_ReplaceLayout(true);
}

float StyleWnd::WidthStep() const
{
	const float value = fWidthField != nullptr ? fWidthField->FloatValue() : 0.0f;
	if (value < 10.1f)
		return 1.0f;
	if (value < 100.0f)
		return 10.0f;
	if (value < 200.0f)
		return 20.0f;
	if (value < 300.0f)
		return 50.0f;
	return 100.0f;
}

// #pragma mark - Docking

void StyleWnd::Dock(VD_Layer* layer, int32_t followFlags)
{
	if (!Advanced() || ScreenFitsAdvanced()) {
		StyleWndSetPref("ShouldUndockStyleAdvanced", false);
		fShouldUndockAdvanced = false;
	} else {
		StyleWndSetPref("ShouldUndockStyleAdvanced", true);
		fShouldUndockAdvanced = true;
		SetAdvanced(false);
		if (fAdvancedBox != nullptr)
			fAdvancedBox->SetValue(false, false, false);
		_ReplaceLayout(true);
	}
	VD_DockingView::Dock(layer, followFlags);
}

void StyleWnd::Float()
{
	if (fShouldUndockAdvanced) {
		SetAdvanced(true);
		if (fAdvancedBox != nullptr)
			fAdvancedBox->SetValue(true, false, false);
		_ReplaceLayout(true);
	}
	VD_DockingView::Float();
}

void StyleWnd::DockingChanged()
{
	for (VD_PopupMenu* popup : {fSwatchPopup, fStyle1Popup, fShapesPopup, fStylesPopup,
	         fStyle2Popup, fFillEffect1Popup, fFillEffect2Popup, fLineEffectPopup})
		StyleWndCloseMenu(popup);
}

// #pragma mark - Drawing

void StyleWnd::Draw()
{
	ValidateTargets();
	VD_Graphics* graphics = GetGraphics();
	if (graphics == nullptr) {
		VD_View::Draw();
		return;
	}
	graphics->Clear(VD_ThemeColors::WindowBackground);
	graphics->EndDraw();
	VD_View::Draw();
	if (fBrushBox != nullptr && (graphics = GetGraphics()) != nullptr) {
		const VD_Rect box = StyleWndFrameInPanel(fBrushBox, this);
		graphics->SetColor(VD_ThemeColors::TextBackground);
		graphics->FillRect(box);
		VD_BaseImage* preview = fBrush != nullptr ? fBrush->GetPreviewImage() : nullptr;
		if (preview != nullptr && preview->HasPixels()) {
			graphics->DrawImageInRect(preview->Buffer(), float(box.left + 1), float(box.top + 1),
			    float(box.Width() - 2), float(box.Height() - 2), true);
		} else {
			graphics->SetColor(VD_ThemeColors::Text);
			const int32_t middle = box.top + box.Height() / 2;
			const char* first = fBrushNamed ? Localize("/Windows/Style/Missing=Missing")
			                                : Localize("/Windows/Style/NoBrush1=No");
			graphics->DrawTextInRect(first, VD_Rect(box.left, box.top, box.right, middle),
			    kStyleWndCentre, kStyleWndMiddle);
			graphics->DrawTextInRect(Localize("/Windows/Style/NoBrush2=Brush"),
			    VD_Rect(box.left, middle, box.right, box.bottom), kStyleWndCentre,
			    kStyleWndMiddle);
		}
		if (fShape != nullptr && !EditingDefaults() && !fShape->fHasOutline) {
			rgb_color cover = VD_ThemeColors::WindowBackground;
			cover.a = 128;
			graphics->SetColor(cover);
			graphics->FillRect(box);
		}
		graphics->SetColor(VD_ThemeColors::WidgetOutline);
		graphics->FrameRect(box);
		graphics->EndDraw();
	}
	DrawSwatchImage();
}

// #pragma mark - Mouse

void StyleWnd::MouseDown(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event)
{
	VD_DockingView::MouseDown(point, button, modifiers, event);
	fBrushPressed = false;
	fPicking = false;
	fButtonHeld = true;
	if (fBrushBox != nullptr && StyleWndFrameInPanel(fBrushBox, this).Contains(point) && fStyle != nullptr) {
		fBrushPressed = true;
		return;
	}
	if (fHideSwatches || !SwatchImage().HasPixels())
		return;
	const VD_Rect rect = SwatchImageRect();
	if (!rect.Contains(point))
		return;
	fPicking = true;
	if (fDocument != nullptr)
		fDocument->PrepUndo(fDocument->GetDrawingLayer());
	_PickAt(point, modifiers | (button == 2 ? 0x100 : 0));
}

void StyleWnd::MouseMoved(VD_Point point, int32_t modifiers, VD_Message* event)
{
	VD_DockingView::MouseMoved(point, modifiers, event);
	if (!fButtonHeld || fBrushPressed || !fPicking || fHideSwatches
	    || !SwatchImage().HasPixels())
		return;
	if (SwatchImageRect().Contains(point))
		_PickAt(point, modifiers | (IsMouseDragging(2) ? 0x100 : 0));
}

void StyleWnd::MouseUp(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event)
{
	VD_DockingView::MouseUp(point, button, modifiers, event);
	const bool brush = fBrushPressed;
	fBrushPressed = false;
	fPicking = false;
	fButtonHeld = false;
	if (brush && fBrushBox != nullptr && StyleWndFrameInPanel(fBrushBox, this).Contains(point) && fStyle != nullptr
	    && fMaterial == nullptr) {
		ApplyBrushToolRule();
		SendMessage(kBrushSettings);
	}
}
