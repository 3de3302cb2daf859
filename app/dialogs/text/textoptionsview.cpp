// The text options view: its widgets, reading and loading the insert-text settings, the enabled
// states, the widgets' messages and the document styles offered for inheritance.
#include "dialogs/text/textoptionsview.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/styles/k_style.h"
#include "lib_kovo/text/textlayer.h"
#include "scripting/interface/scriptinterface.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_notificationcenter.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_screen.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_widgets/color/vd_colorswatch.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/controls/vd_slider.h"
#include "vd_widgets/controls/vd_statictext.h"
#include "vd_widgets/dialogs/vd_dialog.h"
#include "vd_widgets/lists/vd_textlist.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/menus/vd_popupmenu.h"
#include "vd_widgets/scrolling/vd_scrollingview.h"
#include "vd_widgets/text/vd_textcontrol.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

namespace {

constexpr int32_t kTextOptFollow = VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP;
constexpr int32_t kTextOptColumnWidth = 230;
constexpr int32_t kTextOptFontListWidth = 220;
constexpr int32_t kTextOptSwatchWidth = 48;
constexpr int32_t kTextOptWidthFieldWidth = 48;
constexpr int32_t kTextOptIntFieldWidth = 36;
constexpr int32_t kTextOptSliderLength = 120;
constexpr int32_t kTextOptBalloonSliderLength = 150;
constexpr int32_t kTextOptStylePopupWidth = 128;
constexpr int32_t kTextOptJustifyPopupWidth = 108;
constexpr int32_t kTextOptPoseScrollerHeight = 194;
// The font list's height before the filter field's is taken off.
constexpr int32_t kTextOptFontListInsert = 320;
constexpr int32_t kTextOptFontListTextLayer = 298;
// Ranges of the number fields and sliders.
constexpr int32_t kTextOptScaleMin = 10;
constexpr int32_t kTextOptScaleMax = 500;
constexpr int32_t kTextOptLeadingMin = -500;
constexpr int32_t kTextOptLeadingMax = 500;
constexpr int32_t kTextOptKerningMin = -200;
constexpr int32_t kTextOptKerningMax = 200;
constexpr int32_t kTextOptBalloonSizeMin = 20;
constexpr int32_t kTextOptBalloonSizeMax = 500;

VD_StaticText* TextOptLabel(const char* key)
{
	return new VD_StaticText(Localize(key));
}

VD_CheckBox* TextOptBox(const char* key, int32_t message)
{
	return new VD_CheckBox(Localize(key), message, kTextOptFollow);
}

VD_ColorSwatch* TextOptSwatch(int32_t message)
{
	auto* swatch = new VD_ColorSwatch({0, 0, 0, 255}, message, true);
	swatch->SetSize(kTextOptSwatchWidth, StandardWidgetHeight());
	return swatch;
}

VD_TextControl* TextOptWidthField(int32_t message)
{
	auto* field = new VD_TextControl(kTextOptWidthFieldWidth, "", message, FIELD_UFLOAT);
	field->SetWheelInc(1.0f);
	return field;
}

VD_Slider* TextOptSlider(int32_t length, int32_t message, int32_t low, int32_t high)
{
	auto* slider = new VD_Slider(length, false, false, message, kTextOptFollow);
	slider->SetSize(length, StandardWidgetHeight());
	slider->SetRange(low, high, false);
	return slider;
}

// The colour a swatch shows: without alpha support the colour is opaque.
rgb_color TextOptShownColor(const VD_ColorSwatch* swatch, rgb_color color)
{
	if (!swatch->HasAlpha())
		color.a = 255;
	return color;
}

// Whether the document has a style of exactly that name.
bool TextOptHasStyleNamed(const KovoDoc* document, const VD_String& name)
{
	if (document == nullptr || name.IsEmpty())
		return false;
	for (int32_t i = 0; i < document->CountStyles(); i++) {
		const K_Style* style = document->StyleByID(i);
		if (style != nullptr && style->fName == name)
			return true;
	}
	return false;
}

void TextOptRenameIn(InsertTextParams& settings, const VD_String& from, const VD_String& to)
{
	if (settings.InheritedStyle1 == from)
		settings.InheritedStyle1 = to;
	if (settings.InheritedStyle2 == from)
		settings.InheritedStyle2 = to;
}

void TextOptForgetMissingIn(InsertTextParams& settings, const KovoDoc* document)
{
	if (!TextOptHasStyleNamed(document, settings.InheritedStyle1))
		settings.InheritedStyle1.Set("");
	if (!TextOptHasStyleNamed(document, settings.InheritedStyle2))
		settings.InheritedStyle2.Set("");
}

} // namespace

TextOptionsView::TextOptionsView(
    KovoDoc* document, TextLayer* layer, bool textLayerMode, bool noVectorLayer)
    : VD_LayoutView(1, 8, VD_Point(8, 8), kTextOptFollow)
    , fDoc(document)
    , fTarget(layer)
    , fEditingExisting(layer != nullptr)
    , fTextLayerMode(textLayerMode)
    , fNoVectorLayer(noVectorLayer)
{
	const InsertTextParams& settings = KovoModelState::Instance().insertText;
	fCommitted = settings;
	fWorking = settings;
	fBalloonStyles = BuildBalloonStyleList();
	_Build();
	_FillFontList();
	// The widgets hold the settings from the start: a list or field that reports a change when
	// it is first shown must not read empty widgets into the settings.
	_LoadWidgets();
	VD_NotificationCenter* center = VD_NotificationCenter::Get();
	center->AddObserver(this, VD_Wnd::MSG_WINDOW_ACTIVATED);
	center->AddObserver(this, VD_Wnd::MSG_SHORTCUT_COMPLETED);
	center->AddObserver(this, VD_PopupMenu::MSG_MENU_OPENED);
	center->AddObserver(this, VD_PopupMenu::MSG_MENU_CLOSED);
	center->AddObserver(this, kDocStylesChangedNotification);
	fConstructed = true;
}

TextOptionsView::~TextOptionsView()
{
	VD_NotificationCenter::Get()->RemoveObserver(this);
	if (!fSuspended)
		EndPreview();
}

void TextOptionsView::_Build()
{
	const int32_t h = StandardWidgetHeight();
	if (ScreenWorkArea().Height() >= kNoteMinScreenHeight) {
		AddChild(TextOptLabel("/Dialogs/InsertText/PreviewOnArtboard=Text is previewed on the "
		                      "artboard while this window is selected"),
		    ALIGN_LEFT, 0);
	}
	PushH(ALIGN_TOP, 8);

	// The left column: text, styles, fill and stroke, layout, balloon type and poses.
	PushV(ALIGN_TOP, 8);
	AddChild(TextOptLabel("/Dialogs/InsertText/Text=Enter text:"), ALIGN_LEFT, 0);
	fText = new VD_TextControl(kTextOptColumnWidth, "", kTextChanged, FIELD_MULTILINE);
	fText->SetSize(kTextOptColumnWidth, 3 * h);
	fText->SetPreferredSize(kTextOptColumnWidth, 3 * h);
	fText->SetConstantMessages(true);
	AddChild(fText, ALIGN_LEFT, 0);
	AddPadding(2);
	for (int32_t which = 0; which < 2; which++) {
		PushH(ALIGN_LEFT, 8);
		AddChild(TextOptLabel(which == 0 ? "/Dialogs/InsertText/Style1=Style 1"
		                                 : "/Dialogs/InsertText/Style2=Style 2"),
		    ALIGN_CENTER, 0);
		auto* popup = new VD_PopupMenu(kTextOptStylePopupWidth, true, kTextOptFollow);
		_BuildStylePopup(popup, which == 0 ? kStyle1None : kStyle2None);
		(which == 0 ? fStyle1 : fStyle2) = popup;
		AddChild(popup, ALIGN_CENTER, 0);
		Pop();
	}

	PushH(ALIGN_LEFT, 8);
	PushV(ALIGN_TOP, 8);
	fFill = TextOptBox("/Dialogs/InsertText/Fill=Fill", kFill);
	AddChild(fFill, ALIGN_LEFT, 0);
	fStroke = TextOptBox("/Dialogs/InsertText/Stroke=Stroke", kStroke);
	AddChild(fStroke, ALIGN_LEFT, 0);
	Pop();
	PushV(ALIGN_TOP, 8);
	fFillColor = TextOptSwatch(kFillColor);
	AddChild(fFillColor, ALIGN_LEFT, 0);
	PushH(ALIGN_LEFT, 8);
	fLineColor = TextOptSwatch(kLineColor);
	AddChild(fLineColor, ALIGN_CENTER, 0);
	AddChild(TextOptLabel("/Dialogs/InsertText/Width=Width"), ALIGN_CENTER, 0);
	fWidth = TextOptWidthField(kLineWidth);
	AddChild(fWidth, ALIGN_CENTER, 0);
	Pop();
	Pop();
	Pop();

	PushH(ALIGN_LEFT, 8);
	AddChild(TextOptLabel("/Dialogs/InsertText/Justification=Justification"), ALIGN_CENTER, 0);
	{
		auto* menu = new VD_Menu("Text Justification");
		menu->AddItem(Localize("/Menus/TextJustification/Left=Left"), 0, kJustifyLeft);
		menu->AddItem(Localize("/Menus/TextJustification/Center=Center"), 0, kJustifyCenter);
		menu->AddItem(Localize("/Menus/TextJustification/Right=Right"), 0, kJustifyRight);
		menu->SetChecked(kJustifyCenter, true);
		fJustification = new VD_PopupMenu(kTextOptJustifyPopupWidth, true, kTextOptFollow);
		fJustification->SetMenu(menu);
	}
	AddChild(fJustification, ALIGN_CENTER, 0);
	Pop();

	if (!fTextLayerMode) {
		PushH(ALIGN_LEFT, 8);
		fOneShape = TextOptBox("/Dialogs/InsertText/CreateOneShape=Create one shape", 0);
		AddChild(fOneShape, ALIGN_CENTER, 0);
		fMakeLayer = TextOptBox("/Dialogs/InsertText/CreateTextLayer=Create text layer", kMakeLayer);
		AddChild(fMakeLayer, ALIGN_CENTER, 0);
		Pop();
	}

	PushH(ALIGN_LEFT, 8);
	PushV(ALIGN_TOP, 8);
	for (const char* key : {"/Dialogs/InsertText/TextScale=Scale",
	         "/Dialogs/InsertText/Leading=Leading", "/Dialogs/InsertText/Kerning=Kerning"}) {
		auto* label = TextOptLabel(key);
		label->SetSize(label->Width(), h);
		AddChild(label, ALIGN_LEFT, 0);
	}
	Pop();
	PushV(ALIGN_TOP, 8);
	struct {
		VD_Slider** slider;
		VD_TextControl** field;
		int32_t sliderMessage;
		int32_t fieldMessage;
		int32_t low;
		int32_t high;
	} rows[] = {
	    {&fScaleSlider, &fScaleField, kScaleSlider, kScaleField, kTextOptScaleMin, kTextOptScaleMax},
	    {&fLeadingSlider, &fLeadingField, kLeadingSlider, kLeadingField, kTextOptLeadingMin,
	        kTextOptLeadingMax},
	    {&fKerningSlider, &fKerningField, kKerningSlider, kKerningField, kTextOptKerningMin,
	        kTextOptKerningMax},
	};
	for (const auto& row : rows) {
		PushH(ALIGN_LEFT, 0);
		*row.slider = TextOptSlider(kTextOptSliderLength, row.sliderMessage, row.low, row.high);
		AddChild(*row.slider, ALIGN_CENTER, 0);
		*row.field = new VD_TextControl(kTextOptIntFieldWidth, "0", row.fieldMessage, FIELD_INT);
		AddChild(*row.field, ALIGN_CENTER, 0);
		AddChild(new VD_StaticText("%"), ALIGN_CENTER, 0);
		Pop();
	}
	Pop();
	Pop();
	AddPadding(2);

	AddChild(TextOptLabel("/Dialogs/InsertText/BalloonType=Select word balloon type:"), ALIGN_LEFT, 0);
	{
		auto* menu = new VD_Menu("Balloon Style");
		menu->AddItem(Localize("/Menus/BalloonStyle/None=<none>"), 0, kBalloonNone);
		menu->AddSeparator();
		for (size_t i = 0; i < fBalloonStyles.size(); i++)
			menu->AddItem(fBalloonStyles[i].displayName.Buffer(), 0, kFirstBalloon + int32_t(i));
		menu->SetChecked(kBalloonNone, true);
		fBalloonType = new VD_PopupMenu(kTextOptColumnWidth, true, kTextOptFollow);
		fBalloonType->SetMenu(menu);
	}
	AddChild(fBalloonType, ALIGN_LEFT, 0);
	fPoseScroller = new VD_ScrollingView(kTextOptColumnWidth, kTextOptPoseScrollerHeight,
	    kTextOptFollow, VD_ScrollingView::kVerticalBar);
	AddChild(fPoseScroller, ALIGN_LEFT, 0);
	Pop();

	// The right column: the font and the balloon's settings.
	PushV(ALIGN_TOP, 8);
	AddChild(TextOptLabel("/Dialogs/InsertText/SelectFont=Select font:"), ALIGN_LEFT, 0);
	fFontFilter = new VD_TextControl(kTextOptFontListWidth, "", kFontFilter, FIELD_TEXT);
	fFontFilter->SetConstantMessages(true);
	AddChild(fFontFilter, ALIGN_LEFT, 0);
	fFontList = new VD_TextList(kTextChanged);
	// A face name too long keeps its words whole, its family's start and its style.
	fFontList->SetTruncation(VD_TextControl::kTruncateBetweenWords);
	const int32_t listHeight = (fTextLayerMode ? kTextOptFontListTextLayer : kTextOptFontListInsert)
	    - 9 - fFontFilter->Height();
	fFontList->SetSize(kTextOptFontListWidth, listHeight);
	AddChild(fFontList, ALIGN_LEFT, 0);
	AddPadding(3 * h * 3 / 2);
	AddChild(TextOptLabel("/Dialogs/InsertText/BalloonSettings=Balloon settings:"), ALIGN_LEFT, 0);
	PushH(ALIGN_LEFT, 8);
	PushV(ALIGN_TOP, 8);
	fBalloonFill = TextOptBox("/Dialogs/InsertText/BalloonFill=Custom fill", kBalloonFill);
	AddChild(fBalloonFill, ALIGN_LEFT, 0);
	fBalloonStroke = TextOptBox("/Dialogs/InsertText/BalloonStroke=Custom stroke", kBalloonStroke);
	AddChild(fBalloonStroke, ALIGN_LEFT, 0);
	{
		auto* label = TextOptLabel("/Dialogs/InsertText/BalloonWidth=Stroke Width");
		label->SetSize(label->Width(), h);
		AddChild(label, ALIGN_LEFT, 0);
	}
	Pop();
	PushV(ALIGN_TOP, 8);
	fBalloonFillColor = TextOptSwatch(kBalloonFillColor);
	AddChild(fBalloonFillColor, ALIGN_LEFT, 0);
	fBalloonLineColor = TextOptSwatch(kBalloonLineColor);
	AddChild(fBalloonLineColor, ALIGN_LEFT, 0);
	fBalloonWidth = TextOptWidthField(kBalloonLineWidth);
	AddChild(fBalloonWidth, ALIGN_LEFT, 0);
	Pop();
	Pop();
	AddChild(TextOptLabel("/Dialogs/InsertText/SizeRelativeToText=Size relative to text:"),
	    ALIGN_LEFT, 0);
	PushH(ALIGN_LEFT, 0);
	fBalloonSizeSlider = TextOptSlider(kTextOptBalloonSliderLength, kBalloonSizeSlider,
	    kTextOptBalloonSizeMin, kTextOptBalloonSizeMax);
	AddChild(fBalloonSizeSlider, ALIGN_CENTER, 0);
	fBalloonSizeField = new VD_TextControl(kTextOptIntFieldWidth, "0", kBalloonSizeField, FIELD_INT);
	AddChild(fBalloonSizeField, ALIGN_CENTER, 0);
	AddChild(new VD_StaticText("%"), ALIGN_CENTER, 0);
	Pop();
	PushH(ALIGN_LEFT, 8);
	fFlipV = TextOptBox("/Dialogs/InsertText/FlipVertical=Flip vertical", kFlipV);
	AddChild(fFlipV, ALIGN_CENTER, 0);
	fFlipH = TextOptBox("/Dialogs/InsertText/FlipHorizontal=Flip horizontal", kFlipH);
	AddChild(fFlipH, ALIGN_CENTER, 0);
	Pop();
	fProportional = TextOptBox("/Dialogs/InsertText/Proportional=Constrain proportions", kProportional);
	AddChild(fProportional, ALIGN_LEFT, 0);
	Pop();
	Pop();

	const InsertTextParams& settings = KovoModelState::Instance().insertText;
	_SetWidthField(fWidth, settings.LineWidth);
	_SetWidthField(fBalloonWidth, settings.BalloonLineWidth);
}

void TextOptionsView::_BuildStylePopup(VD_PopupMenu* popup, int32_t noneMessage)
{
	auto* menu = new VD_Menu(Localize("/Dialogs/InsertText/SelectStyle=Select Style"));
	menu->AddItem(Localize("/Dialogs/InsertText/None=<None>"), 0, noneMessage);
	const int32_t count = fDoc != nullptr ? std::min(fDoc->CountStyles(), kMaxListedStyles) : 0;
	for (int32_t i = 0; i < count; i++) {
		const K_Style* style = fDoc->StyleByID(i);
		menu->AddItem(style != nullptr ? style->fName.Buffer() : "", 0, noneMessage + 1 + i);
	}
	menu->SetChecked(noneMessage, true);
	popup->SetMenu(menu);
}

void TextOptionsView::_CheckStyle(VD_PopupMenu* popup, int32_t noneMessage, const VD_String& name)
{
	VD_Menu* menu = popup->Menu();
	menu->UncheckAll();
	int32_t checked = noneMessage;
	if (!name.IsEmpty()) {
		for (int32_t i = 1; i < menu->CountItems(); i++) {
			if (menu->ItemLabelAt(i) == name) {
				checked = menu->ItemMessage(i);
				break;
			}
		}
	}
	menu->SetChecked(checked, true);
	popup->Redraw(popup->GetWnd() != nullptr);
}

float TextOptionsView::_DocumentHeight() const
{
	return fDoc != nullptr && fDoc->Height() > 0 ? float(fDoc->Height()) : 240.0f;
}

void TextOptionsView::_SetWidthField(VD_TextControl* field, float fraction)
{
	const double pixels = double(_DocumentHeight()) * double(fraction);
	// Two decimals, halves away from zero.
	field->SetValue(float(std::round(pixels * 100.0) / 100.0), true, false);
}

float TextOptionsView::_ReadWidth(VD_TextControl* field)
{
	const float typed = field->FloatValue();
	const float clamped = std::clamp(typed, kMinLineWidth, kMaxLineWidth);
	if (clamped != typed || !(typed == typed))
		field->SetValue(clamped, true, false);
	return clamped / _DocumentHeight();
}

int32_t TextOptionsView::_ReadIntField(
    VD_TextControl* field, VD_Slider* slider, int32_t low, int32_t high)
{
	const int32_t typed = field->IntValue();
	const int32_t clamped = std::clamp(typed, low, high);
	if (clamped != typed)
		field->SetValue(clamped, true, false);
	slider->SetValue(clamped, true, false);
	return clamped;
}

void TextOptionsView::_FillFontList()
{
	ScriptInterface::FillInFontList(fFontList);
}

// #pragma mark - Values

void TextOptionsView::UpdateValues(bool store)
{
	if (fBusy)
		return;
	if (store)
		_ReadWidgets();
	else
		_LoadWidgets();
}

void TextOptionsView::_ReadWidgets()
{
	InsertTextParams& settings = KovoModelState::Instance().insertText;
	if (fDetached) {
		fWorking = fDetachCopy;
		settings = fWorking;
		return;
	}
	settings.Text.Set(fText->Value());

	settings.InheritedStyle1.Set("");
	settings.InheritedStyle2.Set("");
	for (int32_t which = 0; which < 2; which++) {
		VD_Menu* menu = StylePopup(which)->Menu();
		const int32_t none = which == 0 ? kStyle1None : kStyle2None;
		const int32_t checked = menu->FirstCheckedMsg();
		if (checked != 0 && checked != none)
			(which == 0 ? settings.InheritedStyle1 : settings.InheritedStyle2) = menu->ItemLabel(checked);
	}

	settings.Fill = fFill->Value();
	settings.Stroke = fStroke->Value();
	settings.LineWidth = _ReadWidth(fWidth);
	settings.FillCol = fFillColor->Value();
	settings.LineCol = fLineColor->Value();

	if (fTextLayerMode) {
		settings.OneFill = true;
		settings.MakeLayer = true;
	} else {
		settings.OneFill = fOneShape->Value();
		settings.MakeLayer = fMakeLayer->Value();
	}

	const int32_t justification = fJustification->Menu()->FirstCheckedMsg();
	settings.Justification
	    = justification >= kJustifyLeft && justification <= kJustifyRight ? justification - kJustifyLeft : 1;
	settings.Font = fFontList->SelItem();
	settings.FontName.Set(settings.Font >= 0 ? fFontList->SelItemLabel() : "");

	settings.TextSize = fScaleSlider->Value();
	settings.Leading = fLeadingSlider->Value();
	settings.Kerning = fKerningSlider->Value();
	fScaleField->SetValue(settings.TextSize, true, false);
	fLeadingField->SetValue(settings.Leading, true, false);
	fKerningField->SetValue(settings.Kerning, true, false);

	const int32_t balloon = fBalloonType->Menu()->FirstCheckedMsg();
	const int32_t index = balloon - kFirstBalloon;
	if (index >= 0 && index < int32_t(fBalloonStyles.size()))
		settings.BalloonStyle = fBalloonStyles[size_t(index)].path.NameWithoutExtension();
	else
		settings.BalloonStyle.Set("");

	settings.BalloonFill = fBalloonFill->Value();
	settings.BalloonStroke = fBalloonStroke->Value();
	settings.BalloonLineWidth = _ReadWidth(fBalloonWidth);
	settings.BalloonSize = fBalloonSizeSlider->Value();
	fBalloonSizeField->SetValue(settings.BalloonSize, true, false);
	settings.BalloonLineCol = fBalloonLineColor->Value();
	settings.BalloonFillCol = fBalloonFillColor->Value();
	settings.BalloonSizeProportional = fProportional->Value();
	settings.BalloonFlipV = fFlipV->Value();
	settings.BalloonFlipH = fFlipH->Value();

	SyncPoseValues(true);
	fWorking = settings;
}

void TextOptionsView::_LoadWidgets()
{
	const InsertTextParams& settings = KovoModelState::Instance().insertText;
	fText->SetValue(settings.Text.Buffer(), true, false);
	fFill->SetValue(settings.Fill, true, false);
	fStroke->SetValue(settings.Stroke, true, false);

	if (!fTextLayerMode) {
		if (fNoVectorLayer) {
			fOneShape->SetValue(true, true, false);
			fMakeLayer->SetValue(true, true, false);
			fOneShape->Enable(false);
			fMakeLayer->Enable(false);
		} else {
			fOneShape->SetValue(settings.OneFill, true, false);
			fMakeLayer->SetValue(settings.MakeLayer, true, false);
			fOneShape->Enable(!settings.MakeLayer);
		}
	}

	fLineColor->SetValue(TextOptShownColor(fLineColor, settings.LineCol), true, false);
	fFillColor->SetValue(TextOptShownColor(fFillColor, settings.FillCol), true, false);
	{
		VD_Menu* menu = fJustification->Menu();
		menu->UncheckAll();
		const int32_t justification = std::clamp(settings.Justification, 0, 2);
		menu->SetChecked(kJustifyLeft + justification, true);
		fJustification->Redraw(fJustification->GetWnd() != nullptr);
	}
	fScaleSlider->SetValue(settings.TextSize, true, false);
	fScaleField->SetValue(fScaleSlider->Value(), true, false);
	fLeadingSlider->SetValue(settings.Leading, true, false);
	fLeadingField->SetValue(fLeadingSlider->Value(), true, false);
	fKerningSlider->SetValue(settings.Kerning, true, false);
	fKerningField->SetValue(fKerningSlider->Value(), true, false);

	{
		VD_Menu* menu = fBalloonType->Menu();
		menu->UncheckAll();
		int32_t checked = kBalloonNone;
		for (size_t i = 0; i < fBalloonStyles.size(); i++) {
			if (!settings.BalloonStyle.IsEmpty()
			    && fBalloonStyles[i].path.NameWithoutExtension() == settings.BalloonStyle) {
				checked = kFirstBalloon + int32_t(i);
				break;
			}
		}
		menu->SetChecked(checked, true);
		fBalloonType->Redraw(fBalloonType->GetWnd() != nullptr);
	}
	fBalloonFill->SetValue(settings.BalloonFill, true, false);
	fBalloonStroke->SetValue(settings.BalloonStroke, true, false);
	fBalloonSizeSlider->SetValue(settings.BalloonSize, true, false);
	fBalloonSizeField->SetValue(fBalloonSizeSlider->Value(), true, false);
	fBalloonLineColor->SetValue(
	    TextOptShownColor(fBalloonLineColor, settings.BalloonLineCol), true, false);
	fBalloonFillColor->SetValue(
	    TextOptShownColor(fBalloonFillColor, settings.BalloonFillCol), true, false);
	fProportional->SetValue(settings.BalloonSizeProportional, true, false);
	fFlipV->SetValue(settings.BalloonFlipV, true, false);
	fFlipH->SetValue(settings.BalloonFlipH, true, false);

	UpdateEnabledStates();
	if (fPosePanel == nullptr) {
		BuildPoseControls();
		SyncPoseValues(false);
	}

	_CheckStyle(fStyle1, kStyle1None, settings.InheritedStyle1);
	_CheckStyle(fStyle2, kStyle2None, settings.InheritedStyle2);

	if (!fFontList->SetSelItem(settings.FontName.Buffer()) || fFontList->SelItem() < 0)
		fFontList->SetSelItem(0);
	if (fFontList->SelItem() >= 0)
		fFontList->ScrollItemIntoView(fFontList->SelItem());

	UpdatePreview();
}

bool TextOptionsView::Validate()
{
	for (VD_TextControl* field :
	    {fWidth, fBalloonWidth, fScaleField, fLeadingField, fKerningField, fBalloonSizeField})
		field->SendIfChanged();
	// A pose field's message may rebuild nothing, but the list is copied all the same.
	const std::vector<VD_TextControl*> poses = fPoseFields;
	for (VD_TextControl* field : poses)
		field->SendIfChanged();
	return true;
}

void TextOptionsView::FocusText()
{
	fText->SelectAllAndFocus();
}

void TextOptionsView::UpdateEnabledStates()
{
	fFillColor->Enable(fFill->Value());
	fLineColor->Enable(fStroke->Value());
	fWidth->Enable(fStroke->Value());

	const bool balloon = fBalloonType->Menu()->FirstCheckedMsg() != kBalloonNone;
	fBalloonFill->Enable(balloon);
	fBalloonStroke->Enable(balloon);
	fBalloonFillColor->Enable(balloon && fBalloonFill->Value());
	fBalloonLineColor->Enable(balloon && fBalloonStroke->Value());
	fBalloonWidth->Enable(balloon && fBalloonStroke->Value());
	fBalloonSizeSlider->Enable(balloon);
	fBalloonSizeField->Enable(balloon);
	fProportional->Enable(balloon);
	fFlipV->Enable(balloon);
	fFlipH->Enable(balloon);

	if (fText->Value()[0] == '\0') {
		fBalloonSizeSlider->Enable(false);
		fBalloonSizeField->Enable(false);
	}
}

// #pragma mark - Messages

void TextOptionsView::HandleMessage(VD_Message* message)
{
	if (message == nullptr) {
		VD_LayoutView::HandleMessage(message);
		return;
	}
	InsertTextParams& settings = KovoModelState::Instance().insertText;
	const int32_t code = message->fWhat;
	switch (code) {
	case kFill:
		if (!fFill->Value() && !fStroke->Value())
			fStroke->SetValue(true, true, false);
		UpdateEnabledStates();
		UpdatePreview();
		return;
	case kStroke:
		if (!fFill->Value() && !fStroke->Value())
			fFill->SetValue(true, true, false);
		UpdateEnabledStates();
		UpdatePreview();
		return;
	case kTextChanged:
	case kBalloonFill:
	case kBalloonStroke:
		if (!fConstructed)
			return;
		UpdateEnabledStates();
		UpdatePreview();
		return;
	case kMakeLayer:
		if (fTextLayerMode || fMakeLayer == nullptr)
			return;
		if (fMakeLayer->Value())
			fOneShape->SetValue(true, true, false);
		fOneShape->Enable(!fMakeLayer->Value());
		return;
	case kFillColor:
	case kLineColor:
	case kBalloonFillColor:
	case kBalloonLineColor:
	case kBalloonSizeSlider:
	case kProportional:
	case kScaleSlider:
	case kLeadingSlider:
	case kKerningSlider:
	case kFlipV:
	case kFlipH:
	case kJustifyLeft:
	case kJustifyCenter:
	case kJustifyRight:
		UpdatePreview();
		return;
	case kLineWidth:
		settings.LineWidth = _ReadWidth(fWidth);
		UpdatePreview();
		return;
	case kBalloonLineWidth:
		settings.BalloonLineWidth = _ReadWidth(fBalloonWidth);
		UpdatePreview();
		return;
	case kScaleField:
		settings.TextSize
		    = _ReadIntField(fScaleField, fScaleSlider, kTextOptScaleMin, kTextOptScaleMax);
		UpdatePreview();
		return;
	case kLeadingField:
		settings.Leading
		    = _ReadIntField(fLeadingField, fLeadingSlider, kTextOptLeadingMin, kTextOptLeadingMax);
		UpdatePreview();
		return;
	case kKerningField:
		settings.Kerning
		    = _ReadIntField(fKerningField, fKerningSlider, kTextOptKerningMin, kTextOptKerningMax);
		UpdatePreview();
		return;
	case kBalloonSizeField:
		settings.BalloonSize = _ReadIntField(
		    fBalloonSizeField, fBalloonSizeSlider, kTextOptBalloonSizeMin, kTextOptBalloonSizeMax);
		UpdatePreview();
		return;
	case kFontFilter:
		fFontList->SetFilterText(fFontFilter->Value());
		return;
	case VD_Dialog::MSG_OK:
	case VD_Dialog::MSG_CANCEL:
		_OkOrCancel(message);
		return;
	case kDocStylesChangedNotification:
		_StylesChanged(message);
		return;
	case VD_Wnd::MSG_WINDOW_ACTIVATED:
		_WindowActivated(message);
		return;
	case VD_Wnd::MSG_SHORTCUT_COMPLETED:
		_ShortcutCommand(message);
		return;
	case VD_PopupMenu::MSG_MENU_OPENED:
		_PopupNotice(message, true);
		return;
	case VD_PopupMenu::MSG_MENU_CLOSED:
		_PopupNotice(message, false);
		return;
	default:
		break;
	}
	if (code == kBalloonNone || (code >= kFirstBalloon && code < kFirstPoseSlider)) {
		_BalloonTypeChosen(code - kFirstBalloon);
		return;
	}
	if (code >= kFirstPoseSlider && code < kFirstPoseField) {
		_PoseSliderMoved(code - kFirstPoseSlider);
		return;
	}
	if (code >= kFirstPoseField && code < kFirstPoseField + kMaxPoses) {
		_PoseFieldTyped(code - kFirstPoseField);
		return;
	}
	if ((code >= kStyle1None && code <= kStyle1None + kMaxListedStyles)
	    || (code >= kStyle2None && code <= kStyle2None + kMaxListedStyles)) {
		const bool first = code < kStyle2None;
		VD_PopupMenu* popup = first ? fStyle1 : fStyle2;
		const int32_t none = first ? kStyle1None : kStyle2None;
		VD_String& name = first ? settings.InheritedStyle1 : settings.InheritedStyle2;
		if (code == none)
			name.Set("");
		else
			name = popup->Menu()->ItemLabel(code);
		UpdatePreview();
		return;
	}
	VD_LayoutView::HandleMessage(message);
}

void TextOptionsView::_OkOrCancel(VD_Message* message)
{
	if (message->fWhat == VD_Dialog::MSG_OK) {
		(void)Validate();
		UpdateValues(true);
		fCommitted = KovoModelState::Instance().insertText;
		fWorking = fCommitted;
	}
	EndPreview();
	VD_LayoutView::HandleMessage(message);
	_SendToMainWindow(kCurrentLayerChanged);
}

void TextOptionsView::_StylesChanged(VD_Message* message)
{
	if (fBusy || fDoc == nullptr || message->GetPtr("KovoDoc") != fDoc)
		return;
	InsertTextParams& settings = KovoModelState::Instance().insertText;
	InsertTextParams* records[] = {&settings, &fCommitted, &fWorking, &fDetachCopy, &fShortcutCopy};
	VD_String oldName;
	VD_String newName;
	const bool renamed = message->FindString("OldName", oldName) && message->FindString("NewName", newName)
	    && !oldName.IsEmpty();
	if (renamed) {
		for (InsertTextParams* record : records)
			TextOptRenameIn(*record, oldName, newName);
	}
	for (InsertTextParams* record : records)
		TextOptForgetMissingIn(*record, fDoc);

	for (int32_t which = 0; which < 2; which++) {
		VD_PopupMenu* popup = StylePopup(which);
		const int32_t none = which == 0 ? kStyle1None : kStyle2None;
		const int32_t checked = popup->Menu()->FirstCheckedMsg();
		VD_String label;
		if (checked != 0 && checked != none)
			label = popup->Menu()->ItemLabel(checked);
		if (renamed && label == oldName)
			label = newName;
		_BuildStylePopup(popup, none);
		_CheckStyle(popup, none, TextOptHasStyleNamed(fDoc, label) ? label : VD_String());
	}
}
