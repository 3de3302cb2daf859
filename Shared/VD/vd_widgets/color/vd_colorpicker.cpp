#include "vd_widgets/color/vd_colorpicker.h"

#include <cstdio>

#include "vd_base/drawing/vd_colorops.h"
#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/shell/vd_framework.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_resourceimages.h"
#include "vd_guibase/shell/vd_screen.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_guibase/views/vd_padview.h"
#include "vd_widgets/color/vd_colorpickermodel.h"
#include "vd_widgets/color/vd_colorswatch.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/controls/vd_space.h"
#include "vd_widgets/controls/vd_staticpicture.h"
#include "vd_widgets/controls/vd_statictext.h"
#include "vd_widgets/text/vd_textcontrol.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

namespace {

constexpr int32_t kFollow = VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP;
constexpr int32_t kSquareSize = 250;
constexpr int32_t kBarWidth = 20;
constexpr int32_t kPreviewWidth = 80;
constexpr int32_t kPreviewHeight = 48;
constexpr int32_t kFieldWidth = 40;
constexpr int32_t kButtonWidth = 64;
constexpr float kWheelIncrement = 5.0f;
constexpr float kColorpickerEyedropperTipDelay = 0.75f;
constexpr rgb_color kBlack {0, 0, 0, 255};
constexpr rgb_color kWhite {255, 255, 255, 255};

VD_TextControl* _NumberField()
{
	auto* field
	    = new VD_TextControl(kFieldWidth, "", VD_ColorPicker::kNumberChanged, FIELD_UINT, kFollow);
	field->SetWheelInc(kWheelIncrement);
	field->SetConstantMessages(true);
	return field;
}

int32_t _Limit(int32_t value)
{
	return value < 0 ? 0 : (value > 255 ? 255 : value);
}

} // namespace

VD_ColorPicker::VD_ColorPicker(
    rgb_color color, bool hasAlpha, VD_ColorSwatch* swatch, int32_t message, VD_Wnd* owner)
    : VD_Dialog(Localize("/Dialogs/ColorPicker/Title=Color Picker"), owner)
    , fHasAlpha(hasAlpha)
    , fSwatch(swatch)
    , fMessage(message)
{
	SetWindowName("VD_ColorPicker");
	if (!hasAlpha)
		color.a = 255;
	fColor = color;
	fInitialColor = color;
	fHsva = VD_ColorPickerModel::ToHsv(color);
	fInitialHsva = fHsva;
	_BuildControls();
}

VD_ColorPicker::~VD_ColorPicker() = default;

void VD_ColorPicker::_BuildControls()
{
	auto* root = new VD_LayoutView(1, 14, VD_Point(14, 14), kFollow);
	root->PushH(0, 14);
	fSquareView = new VD_PadView(kSquareSize, kSquareSize, kFollow);
	root->AddChild(fSquareView);
	fHueView = new VD_PadView(kBarWidth, kSquareSize, kFollow);
	root->AddChild(fHueView);
	if (fHasAlpha) {
		fAlphaView = new VD_PadView(kBarWidth, kSquareSize, kFollow);
		root->AddChild(fAlphaView);
	}
	root->PushV(0, 8);
	fPreviewView = new VD_PadView(kPreviewWidth, kPreviewHeight, kFollow);
	root->AddChild(fPreviewView, VD_View::ALIGN_FILL, 0);
	root->PushH(VD_View::ALIGN_FILL, 8);
	root->PushV(0, 8);
	root->AddChild(new VD_StaticText(Localize("/Dialogs/ColorPicker/Red=Red")));
	root->AddChild(new VD_StaticText(Localize("/Dialogs/ColorPicker/Green=Green")));
	root->AddChild(new VD_StaticText(Localize("/Dialogs/ColorPicker/Blue=Blue")));
	if (fHasAlpha)
		root->AddChild(new VD_StaticText(Localize("/Dialogs/ColorPicker/Alpha=Alpha")));
	root->Pop();
	root->PushV(0, 8);
	fRedField = _NumberField();
	root->AddChild(fRedField);
	fGreenField = _NumberField();
	root->AddChild(fGreenField);
	fBlueField = _NumberField();
	root->AddChild(fBlueField);
	if (fHasAlpha) {
		fAlphaField = _NumberField();
		root->AddChild(fAlphaField);
	}
	root->Pop();
	root->Pop();
	root->AddPadding(8);
	root->AddPadding(8);
	root->PushH(VD_View::ALIGN_CENTER, 8);
	auto* hash = new VD_StaticText("#");
	VD_Font* font = WidgetFont();
	hash->SetSize((font != nullptr ? font->StringWidth("#") : 0) + 4, StandardWidgetHeight());
	root->AddChild(hash);
	fHexField = new VD_TextControl(0, "DDDDDD", kHexChanged, FIELD_TEXT, kFollow);
	fHexField->SetConstantMessages(true);
	fHexField->DisableNativeEditing();
	root->AddChild(fHexField);
	root->Pop();
	root->Pop();
	root->Pop();

	root->PushH(0, 8);
	fEyedropper = new VD_StaticPicture(GetResourceImage("vd_widgets/eyedropper", false),
	    Localize("/Dialogs/ColorPicker/DragAndReleaseToSetCurrentColor=Drag and release over a "
	             "color on the screen to set the current color"),
	    kFollow);
	fEyedropper->SetToolTipDelay(kColorpickerEyedropperTipDelay);
	root->AddChild(fEyedropper);
	root->AddChild(new VD_Space(StandardWidgetHeight(), StandardWidgetHeight()));
	auto* ok = new VD_Button(Localize("/Strings/OK=OK"), MSG_OK, kButtonWidth, true);
	root->AddChild(ok);
	auto* cancel
	    = new VD_Button(Localize("/Strings/Cancel=Cancel"), MSG_CANCEL, kButtonWidth, false);
	root->AddChild(cancel);
	root->Pop();
	SetDefaultButtons(ok, cancel);

	AddView(root);
	Layout();
	fSquareRect = fSquareView->GetLayerFrame();
	fHueRect = fHueView->GetLayerFrame();
	if (fAlphaView != nullptr)
		fAlphaRect = fAlphaView->GetLayerFrame();
	fPreviewRect = fPreviewView->GetLayerFrame();
	fEyedropperRect = fEyedropper->GetLayerFrame();
}

// #pragma mark - Drawing

bool VD_ColorPicker::_AreaPixels(const VD_Rect& rect, VD_PixelBuffer& out)
{
	if (!Image().HasPixels())
		return false;
	const int32_t s = fSquareView->GetPixelScale();
	const VD_Rect pixels(
	    rect.left * s, rect.top * s, (rect.right + 1) * s - 1, (rect.bottom + 1) * s - 1);
	return Image().SubBuffer(out, pixels) == 0;
}

void VD_ColorPicker::_Fill(Area area)
{
	VD_PixelBuffer pixels;
	switch (area) {
	case Area::kSquare:
		if (_AreaPixels(fSquareRect, pixels))
			VD_ColorPickerModel::FillSaturationValueSquare(pixels, fHsva.h);
		break;
	case Area::kHue:
		if (_AreaPixels(fHueRect, pixels))
			VD_ColorPickerModel::FillHueBar(pixels);
		break;
	case Area::kAlpha:
		if (fHasAlpha && _AreaPixels(fAlphaRect, pixels))
			VD_ColorPickerModel::FillAlphaBar(pixels);
		break;
	case Area::kPreview:
		if (_AreaPixels(fPreviewRect, pixels))
			VD_ColorPickerModel::FillPreview(pixels, fColor, fInitialColor);
		break;
	}
}

void VD_ColorPicker::_FillAll()
{
	_Fill(Area::kSquare);
	_Fill(Area::kHue);
	_Fill(Area::kAlpha);
	_Fill(Area::kPreview);
}

void VD_ColorPicker::_DrawSaturationValueMarker()
{
	VD_Graphics* graphics = BeginDraw();
	if (graphics == nullptr)
		return;
	const VD_Point at = VD_ColorPickerModel::SaturationValueMarker(fSquareRect, fHsva.s, fHsva.v);
	graphics->SetClipRect(fSquareRect);
	graphics->SetPenWidth(1);
	graphics->SetColor(kBlack);
	graphics->FrameOval(VD_Rect(at.x - 3, at.y - 3, at.x + 3, at.y + 3));
	graphics->SetColor(kWhite);
	graphics->FrameOval(VD_Rect(at.x - 4, at.y - 4, at.x + 4, at.y + 4));
	graphics->ResetClip();
	graphics->EndDraw();
	UpdateScreen(fSquareRect);
}

void VD_ColorPicker::_DrawBarMarker(const VD_Rect& bar, int32_t y)
{
	VD_Graphics* graphics = BeginDraw();
	if (graphics == nullptr)
		return;
	graphics->SetClipRect(bar);
	graphics->SetPenWidth(1);
	graphics->SetColor(kBlack);
	graphics->DrawLine(float(bar.left), float(y), float(bar.right), float(y));
	const VD_Rect ends[2] = {VD_Rect(bar.left - 4, y - 3, bar.left + 2, y + 3),
	    VD_Rect(bar.right - 2, y - 3, bar.right + 4, y + 3)};
	for (const VD_Rect& end : ends) {
		graphics->SetColor(kWhite);
		graphics->FillOval(end);
		graphics->SetColor(kBlack);
		graphics->FrameOval(end);
	}
	graphics->ResetClip();
	graphics->EndDraw();
	UpdateScreen(bar);
}

void VD_ColorPicker::_DrawHueMarker()
{
	_DrawBarMarker(fHueRect, VD_ColorPickerModel::HueMarkerY(fHueRect, fHsva.h));
}

void VD_ColorPicker::_DrawAlphaMarker()
{
	if (fHasAlpha)
		_DrawBarMarker(fAlphaRect, VD_ColorPickerModel::AlphaMarkerY(fAlphaRect, fHsva.a));
}

void VD_ColorPicker::_DrawMarkers()
{
	_DrawSaturationValueMarker();
	_DrawHueMarker();
	_DrawAlphaMarker();
}

void VD_ColorPicker::_DrawSunkenFrame(const VD_Rect& rect)
{
	VD_Graphics* graphics = BeginDraw();
	if (graphics == nullptr)
		return;
	const int32_t l = rect.left - 2;
	const int32_t t = rect.top - 2;
	const int32_t r = rect.right + 2;
	const int32_t b = rect.bottom + 2;
	graphics->SetPenWidth(1);
	graphics->SetColor(VD_ThemeColors::WidgetShadow);
	graphics->DrawLine(float(l + 1), float(t + 1), float(r - 1), float(t + 1));
	graphics->DrawLine(float(l + 1), float(t + 1), float(l + 1), float(b - 1));
	graphics->SetColor(VD_ThemeColors::WidgetHighlight);
	graphics->DrawLine(float(l + 1), float(b - 1), float(r - 1), float(b - 1));
	graphics->DrawLine(float(r - 1), float(t + 1), float(r - 1), float(b - 1));
	graphics->SetColor(VD_ThemeColors::WidgetOutline);
	graphics->FrameRect(VD_Rect(l, t, r, b));
	graphics->EndDraw();
}

void VD_ColorPicker::DrawViews()
{
	VD_Dialog::DrawViews();
	_FillAll();
	_DrawMarkers();
	_DrawSunkenFrame(fSquareRect);
	_DrawSunkenFrame(fHueRect);
	if (fHasAlpha)
		_DrawSunkenFrame(fAlphaRect);
	_DrawSunkenFrame(fPreviewRect);
}

// #pragma mark - Fields and messages

void VD_ColorPicker::_SetNumberFields()
{
	fRedField->SetValue(int32_t(fColor.r), true, true);
	fGreenField->SetValue(int32_t(fColor.g), true, true);
	fBlueField->SetValue(int32_t(fColor.b), true, true);
}

void VD_ColorPicker::_SetHexField()
{
	fHexField->SetValue(VD_ColorPickerModel::FormatHex(fColor).Buffer(), true, true);
}

void VD_ColorPicker::_SendColor(rgb_color color)
{
	if (fSwatch == nullptr)
		return;
	std::unique_ptr<VD_Message> message = MakeColorMessage(fMessage, color);
	fSwatch->SendMessage(message.get());
}

void VD_ColorPicker::_SendLiveColor()
{
	if (fConstantMessages)
		_SendColor(fColor);
}

void VD_ColorPicker::_ColorChanged(bool refillHue)
{
	if (refillHue) {
		_Fill(Area::kHue);
		_DrawHueMarker();
	}
	_Fill(Area::kSquare);
	_DrawSaturationValueMarker();
	_SetNumberFields();
	_SetHexField();
	_Fill(Area::kPreview);
	UpdateScreen(fPreviewRect);
	_SendLiveColor();
}

void VD_ColorPicker::_SetSaturationValueAt(VD_Point point)
{
	uint8_t s = 0;
	uint8_t v = 0;
	VD_ColorPickerModel::SaturationValueAt(point, fSquareRect, s, v);
	if (s == fHsva.s && v == fHsva.v)
		return;
	fHsva.s = s;
	fHsva.v = v;
	fColor = VD_ColorPickerModel::ToRgb(hsv_color {fHsva.h, s, v, fColor.a});
	_ColorChanged(false);
}

void VD_ColorPicker::_SetHueAt(VD_Point point)
{
	const uint8_t hue = VD_ColorPickerModel::HueAt(point, fHueRect);
	if (hue == fHsva.h)
		return;
	fHsva.h = hue;
	fColor = VD_ColorPickerModel::ToRgb(hsv_color {hue, fHsva.s, fHsva.v, fColor.a});
	_ColorChanged(true);
}

void VD_ColorPicker::_SetAlphaAt(VD_Point point)
{
	const uint8_t alpha = VD_ColorPickerModel::AlphaAt(point, fAlphaRect);
	if (alpha == fColor.a)
		return;
	fColor.a = alpha;
	fHsva.a = alpha;
	_Fill(Area::kAlpha);
	_DrawAlphaMarker();
	if (fAlphaField != nullptr)
		fAlphaField->SetValue(int32_t(alpha), true, true);
	_Fill(Area::kPreview);
	UpdateScreen(fPreviewRect);
	_SendLiveColor();
}

void VD_ColorPicker::_ReturnToInitial()
{
	fColor = fInitialColor;
	fHsva = fInitialHsva;
	_FillAll();
	_SetNumberFields();
	if (fAlphaField != nullptr)
		fAlphaField->SetValue(int32_t(fColor.a), true, true);
	_SetHexField();
	_DrawMarkers();
	UpdateScreen();
}

void VD_ColorPicker::SampleScreen()
{
	rgb_color sampled {};
	if (!GetScreenColorAtCursor(sampled))
		return;
	sampled.a = fColor.a;
	fColor = sampled;
	fHsva = VD_ColorPickerModel::ToHsv(sampled);
	_ColorChanged(true);
}

void VD_ColorPicker::HandleMessage(VD_Message* message)
{
	if (message == nullptr) {
		VD_Dialog::HandleMessage(message);
		return;
	}
	switch (message->fWhat) {
	case kNumberChanged:
		(void)OnValidate();
		UpdateValues(true);
		_FillAll();
		_DrawMarkers();
		UpdateScreen(fPreviewRect);
		_SendLiveColor();
		return;
	case kHexChanged: {
		const rgb_color parsed = VD_ColorPickerModel::ParseHex(fHexField->Value(), fColor);
		fColor = parsed;
		_SetNumberFields();
		fHsva = VD_ColorPickerModel::ToHsv(fColor);
		_FillAll();
		_DrawMarkers();
		UpdateScreen(fPreviewRect);
		_SendLiveColor();
		return;
	}
	case MSG_CANCEL:
		if (IsPopup() && ClosesOnlyOnCancel()) {
			ClosePopup();
			return;
		}
		break;
	default:
		break;
	}
	VD_Dialog::HandleMessage(message);
}

void VD_ColorPicker::UpdateValues(bool store)
{
	if (store) {
		fColor.r = uint8_t(_Limit(fRedField->IntValue()));
		fColor.g = uint8_t(_Limit(fGreenField->IntValue()));
		fColor.b = uint8_t(_Limit(fBlueField->IntValue()));
		if (fAlphaField != nullptr)
			fColor.a = uint8_t(_Limit(fAlphaField->IntValue()));
		fHsva = VD_ColorPickerModel::ToHsv(fColor);
		_SetHexField();
		return;
	}
	_SetNumberFields();
	if (fAlphaField != nullptr)
		fAlphaField->SetValue(int32_t(fColor.a), true, true);
	_SetHexField();
	fHexField->SelectAllAndFocus();
	fHexField->SetFocus(true);
}

bool VD_ColorPicker::OnValidate()
{
	bool valid = VD_Dialog::Validate(fRedField, 0, 255);
	valid = VD_Dialog::Validate(fGreenField, 0, 255) && valid;
	valid = VD_Dialog::Validate(fBlueField, 0, 255) && valid;
	if (fAlphaField != nullptr)
		valid = VD_Dialog::Validate(fAlphaField, 0, 255) && valid;
	if (valid)
		return true;
	UpdateValues(true);
	_FillAll();
	_DrawMarkers();
	return false;
}

void VD_ColorPicker::Ended(int32_t result)
{
	if (result == MSG_OK)
		_SendColor(fColor);
	else if (fConstantMessages)
		_SendColor(fInitialColor);
}

void VD_ColorPicker::AttachToWindow()
{
	VD_Dialog::AttachToWindow();
	fHexField->SelectAllAndFocus();
	fHexField->SetFocus(true);
}

void VD_ColorPicker::DetachFromWindow()
{
	if (VD_Wnd* wnd = Window())
		wnd->UnregisterDropHandler(this);
	VD_Dialog::DetachFromWindow();
}

int32_t VD_ColorPicker::DragOver(VD_DragDescription*, VD_Point, int32_t)
{
	return 0;
}

bool VD_ColorPicker::DragExited(VD_DragDescription*, VD_Point, int32_t)
{
	return false;
}

bool VD_ColorPicker::Drop(VD_DragDescription*, VD_Point, int32_t)
{
	return false;
}

// #pragma mark - Mouse

void VD_ColorPicker::MouseDown(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event)
{
	VD_Dialog::MouseDown(point, button, modifiers, event);
	if (fEyedropperRect.Contains(point)) {
		fEyedropperActive = true;
		fEyedropper->SetCursor(GetStandardCursor(StandardCursor::kEyedropper));
		return;
	}
	if (fPreviewRect.Contains(point)) {
		if (point.y >= fPreviewRect.top + (fPreviewRect.bottom - fPreviewRect.top) / 2)
			_ReturnToInitial();
		return;
	}
	if (fSquareRect.Contains(point)) {
		fDraggingSquare = true;
		_SetSaturationValueAt(point);
	} else if (fHueRect.Contains(point)) {
		fDraggingHue = true;
		_SetHueAt(point);
	} else if (fHasAlpha && fAlphaRect.Contains(point)) {
		fDraggingAlpha = true;
		_SetAlphaAt(point);
	}
}

void VD_ColorPicker::MouseMoved(VD_Point point, int32_t modifiers, VD_Message* event)
{
	VD_Dialog::MouseMoved(point, modifiers, event);
	if (fEyedropperActive)
		SampleScreen();
	if (fDraggingSquare)
		_SetSaturationValueAt(point);
	if (fDraggingHue)
		_SetHueAt(point);
	if (fDraggingAlpha)
		_SetAlphaAt(point);
}

void VD_ColorPicker::MouseUp(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event)
{
	VD_Dialog::MouseUp(point, button, modifiers, event);
	fDraggingSquare = false;
	fDraggingHue = false;
	fDraggingAlpha = false;
	fEyedropperActive = false;
	fEyedropper->SetCursor(nullptr);
}
