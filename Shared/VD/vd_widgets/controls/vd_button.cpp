#include "vd_widgets/controls/vd_button.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_widgets/controls/vd_controlhelpers_p.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

using namespace VD_ControlHelpers;

namespace {

constexpr int32_t kTextPadding = 4;
// Between the image and the label.
constexpr int32_t kImageLabelGap = 4;
constexpr auto kClickPause = std::chrono::milliseconds(200);
constexpr int32_t kDisabledImageAlpha = -160;

} // namespace

VD_Button::VD_Button(const char* label, int32_t message, int32_t minimumWidth, bool isDefault)
    : VD_BaseWidget(true, FOLLOW_LEFT | FOLLOW_TOP)
    , fIsDefault(isDefault)
    , fLabel(label != nullptr ? label : "")
    , fMessage(message)
    , fAlternateMessage(message)
{
	SetFont(ButtonFont());
	const int32_t buttonHeight = StandardButtonHeight();
	int32_t width = _TextWidth(fLabel.Buffer()) + buttonHeight;
	if (minimumWidth > 0)
		width = std::max(width, minimumWidth);
	const int32_t fontHeight = Font() != nullptr ? Font()->Height() : 0;
	const int32_t height = std::max(fontHeight + 2 * fVerticalPadding, buttonHeight);
	SetSize(width, height);
}

VD_Button::VD_Button(
    VD_PixelBuffer* image, const char* toolTip, bool isToggle, int32_t message, int32_t followFlags)
    : VD_BaseWidget(true, followFlags)
    , fImage(image)
    , fIsToggle(isToggle)
    , fMessage(message)
    , fAlternateMessage(message)
    , fHorizontalPadding(0)
    , fVerticalPadding(0)
{
	SetFont(ButtonFont());
	if (image != nullptr)
		SetSize(image->width, image->height);
	if (toolTip != nullptr && *toolTip != '\0')
		SetToolTip(toolTip);
}

VD_Button::VD_Button(const VD_Button& source)
    : VD_BaseWidget(source)
    , fIsDefault(source.fIsDefault)
    , fLabel(source.fLabel)
    , fImage(source.fImage)
    , fIsToggle(source.fIsToggle)
    , fMessage(source.fMessage)
    , fAlternateMessage(source.fAlternateMessage)
    , fValue(source.fValue)
    , fRepeatInterval(source.fRepeatInterval)
    , fBorderless(source.fBorderless)
    , fHorizontalPadding(source.fHorizontalPadding)
    , fVerticalPadding(source.fVerticalPadding)
{
	if (source.fImage != nullptr && source.fOwnImage.HasPixels()
	    && source.fImage->data == source.fOwnImage.Pixels()) {
		fOwnImage.CopyFrom(const_cast<VD_BaseImage&>(source.fOwnImage));
		fImage = fOwnImage.Buffer();
	}
}

VD_Button::~VD_Button()
{
	_StopRepeat();
}

const char* VD_Button::ClassName() const
{
	return "VD_Button";
}

bool VD_Button::IsKindOf(const char* name) const
{
	if (name != nullptr && strcmp(name, "VD_Button") == 0)
		return true;
	return VD_BaseWidget::IsKindOf(name);
}

std::unique_ptr<VD_View> VD_Button::Clone() const
{
	return std::make_unique<VD_Button>(*this);
}

// #pragma mark - Label, image and size

void VD_Button::SetLabel(const char* label, bool resize)
{
	fLabel.Set(label);
	if (resize)
		SizeToContent();
	Redraw(true);
}

void VD_Button::SetImage(VD_PixelBuffer* image, int32_t width, int32_t height, bool redraw)
{
	if (image != nullptr && width > 0 && height > 0) {
		if (fOwnImage.Allocate(width, height, int32_t(image->depth)) == 0) {
			image->BlitScaled(*fOwnImage.Buffer(), 0, 0, width, height, false);
			fImage = fOwnImage.Buffer();
		} else {
			fImage = nullptr;
		}
		SizeToContent();
	} else if (image != nullptr && width == 0 && height == 0 && fOwnImage.HasPixels()
	    && image != fOwnImage.Buffer()) {
		image->BlitScaled(*fOwnImage.Buffer(), 0, 0, fOwnImage.Width(), fOwnImage.Height(), false);
		fImage = fOwnImage.Buffer();
	} else {
		fImage = image;
		SizeToContent();
	}
	if (redraw)
		Redraw(true);
}

void VD_Button::SizeToContent()
{
	const int32_t imageWidth = fImage != nullptr ? fImage->width : 0;
	const int32_t imageHeight = fImage != nullptr ? fImage->height : 0;
	const bool hasLabel = !fLabel.IsEmpty();
	int32_t width = imageWidth;
	if (hasLabel)
		width += _TextWidth(fLabel.Buffer());
	if (hasLabel && fImage != nullptr)
		width += kImageLabelGap;
	width += 2 * fHorizontalPadding;
	int32_t height = hasLabel ? std::max(StandardButtonHeight(), imageHeight) : imageHeight;
	height += 2 * fVerticalPadding;
	SetPreferredSize(width, height);
	SetSize(width, height);
}

// #pragma mark - Value

void VD_Button::SetValue(bool value, bool redraw, bool notify)
{
	const bool notified = _BeginValueChange(notify);
	fValue = value;
	if (redraw)
		Redraw(true);
	_EndValueChange(notified);
}

void VD_Button::SetValueFromObject(VD_Object* object, bool redraw, bool notify)
{
	if (object != nullptr && object->IsKindOf("VD_Message")) {
		auto* message = static_cast<VD_Message*>(object);
		int64_t address = 0;
		if (!message->HasKey(kWidgetValueKey) && message->FindPointer(kImageKey, address)) {
			fImage = reinterpret_cast<VD_PixelBuffer*>(static_cast<intptr_t>(address));
			if (redraw)
				Redraw(true);
			SetValue(false, redraw, notify);
			return;
		}
	}
	bool found = false;
	SetValue(BoolFromObject(object, found), redraw, notify);
}

bool VD_Button::HasValueForKey(const char* key) const
{
	return key != nullptr && strcmp(key, kWidgetValueKey) == 0;
}

VD_Message* VD_Button::ValueForKey(const char* key) const
{
	if (!HasValueForKey(key))
		return nullptr;
	auto* message = new VD_Message();
	message->Set(kWidgetValueKey, fValue);
	return message;
}

VD_Message* VD_Button::PriorValueForKey(const char* key) const
{
	if (!HasValueForKey(key))
		return nullptr;
	auto* message = new VD_Message();
	message->Set(kWidgetValueKey, !fValue);
	return message;
}

// #pragma mark - Mouse

void VD_Button::_StopRepeat()
{
	if (fRepeatTimer == 0)
		return;
	if (VD_Wnd* window = GetWnd())
		window->StopTimer(fRepeatTimer);
	fRepeatTimer = 0;
}

void VD_Button::DetachedFromWindow()
{
	_StopRepeat();
	VD_BaseWidget::DetachedFromWindow();
}

void VD_Button::MouseDown(VD_Point, int32_t, int32_t, VD_Message*)
{
	_HideToolTip();
	if (!IsEnabled())
		return;
	fPressed = true;
	Redraw(true);
	if (fRepeatInterval > 0.0f && fRepeatTimer == 0) {
		if (VD_Wnd* window = GetWnd())
			fRepeatTimer = window->StartTimer(fRepeatInterval, this, kRepeatMessage, nullptr);
	}
}

void VD_Button::MouseMoved(VD_Point point, int32_t, VD_Message*)
{
	TrackToolTip(point);
	if (!IsEnabled())
		return;
	fPressed = Inside(*this, point);
	if (Held(*this))
		Redraw(true);
}

void VD_Button::MouseUp(VD_Point point, int32_t, int32_t modifiers, VD_Message*)
{
	_StopRepeat();
	if (!IsEnabled())
		return;
	fPressed = false;
	if (!Inside(*this, point)) {
		Redraw(true);
		return;
	}
	if (fIsToggle)
		SetValue(!fValue, true, true);
	else
		Redraw(true);
	SetChanged(true);
	SendMessage((modifiers & kAltModifier) != 0 ? fAlternateMessage : fMessage);
}

void VD_Button::HandleMessage(VD_Message* message)
{
	if (message != nullptr && message->fWhat == kRepeatMessage) {
		if (Held(*this) && fPressed && fRepeatInterval > 0.0f)
			SendMessage(fMessage);
		return;
	}
	VD_BaseWidget::HandleMessage(message);
}

void VD_Button::Click(bool pauseAfter)
{
	VD_Message event;
	DispatchMouseDown(VD_Point(1, 1), 1, 0, &event);
	std::this_thread::sleep_for(kClickPause);
	DispatchMouseUp(VD_Point(1, 1), 1, 0, &event);
	if (pauseAfter)
		std::this_thread::sleep_for(kClickPause);
}

// #pragma mark - Face

void VD_Button::DrawContent(VD_Graphics* graphics)
{
	fGradient1 = VD_ThemeColors::ButtonGradient1;
	fGradient2 = VD_ThemeColors::ButtonGradient2;
	fShadow = VD_ThemeColors::WidgetShadow;
	fMark = VD_ThemeColors::WidgetMark;
	fOutline = VD_ThemeColors::WidgetOutline;
	fText = VD_ThemeColors::Text;
	fDisabledText = VD_ThemeColors::DisabledText;
	const float radius = float(fImage != nullptr ? GetWidgetSpacing() : GetWidgetRadius());
	graphics->SetSmoothing(true);

	const bool held = Held(*this) && fPressed;
	const bool pressedLook = held ? !(fIsToggle && fValue) : (fIsToggle && fValue);
	const VD_Rect rect = LocalBounds();
	if (!fBorderless) {
		if (pressedLook) {
			graphics->FillGradientRect(
			    rect, radius, true, VD_ThemeColors::FaintHighlight, VD_ThemeColors::FaintHighlight);
		} else {
			graphics->FillGradientRect(rect, radius, true, fGradient1, fGradient2);
		}
		if (IsEnabled()) {
			graphics->SetColor(
			    fIsDefault || pressedLook ? VD_ThemeColors::HighlightColor : fOutline);
			graphics->FrameRoundRect(rect, radius);
		}
	}

	VD_Rect content = rect;
	if (pressedLook)
		content.Offset(1, 1);
	if (fImage != nullptr) {
		int32_t x = content.left + fHorizontalPadding;
		if (fLabel.IsEmpty() && fImage->width <= Width())
			x = Width() / 2 - fImage->width / 2;
		const int32_t y = content.top + Height() / 2 - fImage->height / 2;
		if (IsEnabled())
			graphics->CompositeImage(fImage, float(x), float(y), false);
		else
			graphics->BlendImage(fImage, float(x), float(y), kDisabledImageAlpha);
		content.left += fImage->width + fHorizontalPadding + kTextPadding;
	}
	if (!fLabel.IsEmpty()) {
		graphics->SetColor(IsEnabled() ? fText : fDisabledText);
		graphics->DrawTextInRect(fLabel.Buffer(), content, fImage == nullptr ? 4 : 0, 4);
	}
	graphics->SetSmoothing(false);
}
