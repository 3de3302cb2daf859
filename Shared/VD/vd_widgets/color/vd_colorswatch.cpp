#include "vd_widgets/color/vd_colorswatch.h"

#include <cstdio>
#include <cstring>

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_blendtables.h"
#include "vd_base/drawing/vd_colorops.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/shell/vd_framework.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_resourceimages.h"
#include "vd_guibase/shell/vd_screen.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_widgets/color/vd_colorpicker.h"
#include "vd_widgets/controls/vd_staticpicture.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

const char* const kColorMessageKey = "color";

namespace {

constexpr char kEyedropperImage[] = "vd_widgets/eyedropper";
constexpr char kEyedropperTip[] = "/Dialogs/ColorPicker/DragAndReleaseToSetCurrentColor=Drag and "
                                  "release over a color on the screen to set the current color";
constexpr float kEyedropperTipDelay = 0.75f;
// Room between the face and the eyedropper area.
constexpr int32_t kFaceGap = 4;
// The two greys the colour is shown over.
constexpr uint8_t kLightGround = 255;
constexpr uint8_t kDarkGround = 128;

uint8_t _Multiply(uint8_t a, uint8_t b)
{
	return gMultiplyTable[size_t(a) * 256 + b];
}

// The colour over an opaque grey, as a packed 0xAARRGGBB pixel.
uint32_t _Over(rgb_color color, uint8_t ground)
{
	const uint8_t rest = _Multiply(ground, uint8_t(255 - color.a));
	const rgb_color result {uint8_t(_Multiply(color.r, color.a) + rest),
	    uint8_t(_Multiply(color.g, color.a) + rest), uint8_t(_Multiply(color.b, color.a) + rest),
	    255};
	return ColorToPixel(result);
}

uint32_t _Mix(uint32_t under, uint32_t over, uint32_t coverage)
{
	if (coverage >= 255)
		return over;
	uint32_t result = 0;
	for (int32_t shift = 0; shift < 32; shift += 8) {
		const uint32_t a = (under >> shift) & 0xFFu;
		const uint32_t b = (over >> shift) & 0xFFu;
		result |= ((a * (255 - coverage) + b * coverage + 127) / 255) << shift;
	}
	return result;
}

uint8_t _Clamp(int32_t value)
{
	return uint8_t(value < 0 ? 0 : (value > 255 ? 255 : value));
}

} // namespace

std::unique_ptr<VD_Message> MakeColorMessage(int32_t code, rgb_color color)
{
	auto message = std::make_unique<VD_Message>(code);
	char text[48];
	snprintf(text, sizeof(text), "%d %d %d %d", color.r, color.g, color.b, color.a);
	message->Set(kColorMessageKey, text);
	return message;
}

bool ParseColorText(const char* text, rgb_color fallback, rgb_color& color)
{
	if (text == nullptr)
		return false;
	int32_t values[4] = {fallback.r, fallback.g, fallback.b, fallback.a};
	const int32_t read
	    = sscanf(text, "%d %d %d %d", &values[0], &values[1], &values[2], &values[3]);
	if (read <= 0)
		return false;
	color = {_Clamp(values[0]), _Clamp(values[1]), _Clamp(values[2]), _Clamp(values[3])};
	return true;
}

// #pragma mark - VD_ColorSwatch

VD_ColorSwatch::VD_ColorSwatch(rgb_color color, int32_t message, bool hasAlpha)
    : VD_BaseWidget(true, FOLLOW_LEFT | FOLLOW_TOP)
    , fColor(color)
    , fPrevColor(color)
    , fMessage(message)
    , fHasAlpha(hasAlpha)
{
	if (!fHasAlpha) {
		fColor.a = 255;
		fPrevColor.a = 255;
	}
	_MakeEyedropper();
	VD_View::SetSize(kDefaultWidth, kDefaultHeight);
	_PlaceEyedropper();
}

VD_ColorSwatch::VD_ColorSwatch(const VD_ColorSwatch& source)
    : VD_BaseWidget(source)
    , fColor(source.fColor)
    , fPrevColor(source.fPrevColor)
    , fMessage(source.fMessage)
    , fBeginMessage(source.fBeginMessage)
    , fEndMessage(source.fEndMessage)
    , fHasAlpha(source.fHasAlpha)
    , fConstantMessages(source.fConstantMessages)
    , fModalMessages(source.fModalMessages)
    , fEyedropperEnabled(source.fEyedropperEnabled)
    , fEyedropperArea(source.fEyedropperArea)
{
	// The widget part came with a clone of the source's eyedropper picture; each swatch makes
	// its own.
	while (CountChildren() > 0) {
		std::unique_ptr<VD_View> clone(ChildAt(CountChildren() - 1));
		RemoveChild(clone.get());
	}
	if (fEyedropperEnabled) {
		_MakeEyedropper();
		_PlaceEyedropper();
	}
}

VD_ColorSwatch::~VD_ColorSwatch() = default;

const char* VD_ColorSwatch::ClassName() const
{
	return "VD_ColorSwatch";
}

bool VD_ColorSwatch::IsKindOf(const char* name) const
{
	if (name != nullptr && strcmp(name, "VD_ColorSwatch") == 0)
		return true;
	return VD_BaseWidget::IsKindOf(name);
}

std::unique_ptr<VD_View> VD_ColorSwatch::Clone() const
{
	return std::make_unique<VD_ColorSwatch>(*this);
}

void VD_ColorSwatch::_MakeEyedropper()
{
	auto* picture = new VD_StaticPicture(GetResourceImage(kEyedropperImage, false),
	    Localize(kEyedropperTip), FOLLOW_LEFT | FOLLOW_TOP);
	AddChild(picture);
	picture->SetToolTipDelay(kEyedropperTipDelay);
	fEyedropper = picture;
}

void VD_ColorSwatch::_PlaceEyedropper()
{
	if (fEyedropper == nullptr)
		return;
	const int32_t w = Width();
	const int32_t h = Height();
	const int32_t pw = fEyedropper->Width();
	const int32_t ph = fEyedropper->Height();
	const int32_t left = w - pw;
	const int32_t top = h / 2 - ph / 2;
	fEyedropper->MoveTo(left, top);
	// One wider and taller than the picture's inclusive frame.
	fEyedropperArea.Set(left, top, w, top + ph);
	fEyedropper->FrameChanged();
}

void VD_ColorSwatch::SetSize(int32_t width, int32_t height)
{
	VD_BaseWidget::SetSize(width, height);
	_PlaceEyedropper();
}

VD_Rect VD_ColorSwatch::FaceRect() const
{
	VD_Rect face(0, 0, Width() - 1, Height() - 1);
	if (fEyedropperEnabled && fEyedropper != nullptr)
		face.right = fEyedropperArea.left - kFaceGap;
	return face;
}

// #pragma mark - Value

void VD_ColorSwatch::SetValue(rgb_color color, bool, bool notify)
{
	fPrevColor = fColor;
	const bool notified = _BeginValueChange(notify);
	fColor = color;
	if (!fHasAlpha)
		fColor.a = 255;
	Redraw(true);
	_EndValueChange(notified);
}

void VD_ColorSwatch::_SetColorQuietly(rgb_color color)
{
	fColor = color;
	if (!fHasAlpha)
		fColor.a = 255;
}

void VD_ColorSwatch::SetModalMessages(int32_t begin, int32_t end)
{
	fBeginMessage = begin;
	fEndMessage = end;
	fModalMessages = true;
}

void VD_ColorSwatch::SetValueFromObject(VD_Object* object, bool, bool notify)
{
	if (object == nullptr || !object->IsKindOf("VD_Message"))
		return;
	auto* message = static_cast<VD_Message*>(object);
	rgb_color color {0, 0, 0, 255};
	if (message->FindColor(kWidgetValueKey, color)) {
		SetValue(color, true, notify);
		return;
	}
	color = {0, 0, 0, 255};
	VD_String text;
	if (message->FindString("rgb_color", text))
		(void)ParseColorText(text.Buffer(), color, color);
	SetValue(color, true, notify);
}

bool VD_ColorSwatch::HasValueForKey(const char* key) const
{
	return key != nullptr && strcmp(key, kWidgetValueKey) == 0;
}

VD_Message* VD_ColorSwatch::ValueForKey(const char* key) const
{
	if (!HasValueForKey(key))
		return nullptr;
	auto* message = new VD_Message();
	message->Set(kWidgetValueKey, fColor);
	return message;
}

VD_Message* VD_ColorSwatch::PriorValueForKey(const char* key) const
{
	if (!HasValueForKey(key))
		return nullptr;
	auto* message = new VD_Message();
	message->Set(kWidgetValueKey, fPrevColor);
	return message;
}

// #pragma mark - Messages

void VD_ColorSwatch::_SendColor(rgb_color color)
{
	std::unique_ptr<VD_Message> message = MakeColorMessage(fMessage, color);
	SendMessage(message.get());
}

void VD_ColorSwatch::HandleMessage(VD_Message* message)
{
	if (message == nullptr || message->fWhat != fMessage) {
		VD_BaseWidget::HandleMessage(message);
		return;
	}
	VD_String text;
	if (!message->FindString(kColorMessageKey, text))
		return;
	rgb_color color = fColor;
	if (!ParseColorText(text.Buffer(), fColor, color))
		return;
	SetValue(color, true, true);
	VD_BaseWidget::HandleMessage(message);
}

void VD_ColorSwatch::_FinishModalEdit(rgb_color old, rgb_color now)
{
	SetValue(old, true, true);
	_SendColor(old);
	SetValue(now, true, true);
	SendMessage(fEndMessage);
	_SendColor(now);
}

void VD_ColorSwatch::SampleScreenColor(bool commit)
{
	rgb_color sampled {};
	if (!GetScreenColorAtCursor(sampled))
		return;
	sampled.a = fColor.a;
	if (!commit) {
		_SetColorQuietly(sampled);
		Redraw(true);
		return;
	}
	if (fModalMessages)
		SendMessage(fBeginMessage);
	SetChanged(true);
	_SetColorQuietly(sampled);
	_SendColor(fColor);
	if (fModalMessages)
		_FinishModalEdit(fDragStartColor, fColor);
}

void VD_ColorSwatch::OpenPicker()
{
	if (fModalMessages)
		SendMessage(fBeginMessage);
	const rgb_color old = fColor;
	int32_t result = 0;
	{
		// The dialog is the caller's: its window never deletes it.
		VD_ColorPicker picker(fColor, fHasAlpha, this, fMessage, GetWnd());
		picker.SetConstantMessages(fConstantMessages);
		result = picker.DoModal();
	}
	SetChanged(true);
	if (VD_Wnd* window = GetWnd())
		window->Focus();
	if (!fModalMessages)
		return;
	if (result != VD_Dialog::MSG_OK) {
		SendMessage(fEndMessage);
		return;
	}
	_FinishModalEdit(old, fColor);
}

// #pragma mark - Mouse

void VD_ColorSwatch::_SetEyedropperCursor(bool on)
{
	VD_Wnd* window = GetWnd();
	if (window == nullptr)
		return;
	window->SetCursor(on ? GetStandardCursor(StandardCursor::kEyedropper) : nullptr);
}

void VD_ColorSwatch::MouseDown(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event)
{
	VD_BaseWidget::MouseDown(point, button, modifiers, event);
	if (!IsEnabled())
		return;
	if (CurrentFocusView != nullptr)
		CurrentFocusView->SetFocus(false);
	if (fEyedropperEnabled && fEyedropper != nullptr && point.x >= fEyedropperArea.left
	    && point.x <= fEyedropperArea.right && point.y >= fEyedropperArea.top
	    && point.y <= fEyedropperArea.bottom) {
		fDragStartColor = fColor;
		fDragging = true;
		_SetEyedropperCursor(true);
	}
}

void VD_ColorSwatch::MouseMoved(VD_Point point, int32_t modifiers, VD_Message* event)
{
	VD_BaseWidget::MouseMoved(point, modifiers, event);
	if (!fDragging)
		return;
	_SetEyedropperCursor(true);
	SampleScreenColor(false);
}

void VD_ColorSwatch::MouseUp(VD_Point point, int32_t, int32_t, VD_Message*)
{
	if (fDragging) {
		_SetEyedropperCursor(false);
		const bool inside
		    = point.x >= 0 && point.y >= 0 && point.x <= Width() - 1 && point.y <= Height() - 1;
		if (!inside) {
			SampleScreenColor(true);
		} else {
			_SetColorQuietly(fDragStartColor);
			Redraw(true);
		}
		fDragging = false;
		return;
	}
	if (!IsEnabled())
		return;
	const VD_Rect face = FaceRect();
	if (point.x >= face.left && point.x <= face.right && point.y >= face.top
	    && point.y <= face.bottom)
		OpenPicker();
}

void VD_ColorSwatch::EnabledChanged(bool)
{
	Redraw(true);
}

// #pragma mark - Drawing

void VD_ColorSwatch::DrawContent(VD_Graphics* graphics)
{
	if (!fEyedropperPlaced) {
		fEyedropperPlaced = true;
		_PlaceEyedropper();
	}
	const VD_Rect face = FaceRect();
	const float radius = float(GetLargeWidgetRadius());
	const uint32_t light = _Over(fColor, kLightGround);
	const uint32_t dark = _Over(fColor, kDarkGround);

	// The face's coverage is drawn into a mask of its own, so that the checkerboard replaces
	// exactly the face (its smoothed edge blended) and no opaque black that lies under it.
	VD_PixelBuffer* target = graphics->TargetBuffer();
	VD_BaseImage mask;
	if (target->data != nullptr && target->bytesPerPixel == 4
	    && mask.Allocate(target->width, target->height, 32) == 0) {
		VD_Graphics maskGraphics;
		if (maskGraphics.AttachBuffer(mask.Buffer()) == 0) {
			maskGraphics.SetViewMode(VD_Graphics::VIEW_MODE_PIXEL);
			maskGraphics.SetViewOffset(graphics->ViewOffset().x, graphics->ViewOffset().y);
			maskGraphics.SetViewPixelScaling(graphics->ViewPixelScaling());
			maskGraphics.BeginDraw();
			maskGraphics.SetSmoothing(true);
			maskGraphics.SetColor(rgb_color {0, 0, 0, 255});
			maskGraphics.FillRoundRect(face, radius);
			maskGraphics.EndDraw();
		}
		// Squares are counted from the swatch's corner, also when only part of it is visible.
		const int32_t scale = graphics->ViewPixelScaling();
		const int32_t originX = -int32_t(graphics->ViewOffset().x) * scale;
		const int32_t originY = -int32_t(graphics->ViewOffset().y) * scale;
		for (int32_t y = 0; y < target->height; y++) {
			// The target's rows may run bottom up, with a negative stride.
			auto* row
			    = reinterpret_cast<uint32_t*>(target->data + ptrdiff_t(y) * target->rowBytes);
			const auto* cover
			    = reinterpret_cast<const uint32_t*>(mask.Pixels() + size_t(y) * mask.RowBytes());
			const int32_t row8 = ((y + originY) >> 3) & 1;
			for (int32_t x = 0; x < target->width; x++) {
				const uint32_t coverage = cover[x] >> 24;
				if (coverage == 0)
					continue;
				const int32_t column8 = ((x + originX) >> 3) & 1;
				row[x] = _Mix(row[x], column8 != row8 ? dark : light, coverage);
			}
		}
	}

	graphics->SetSmoothing(true);
	if (IsEnabled()) {
		graphics->SetColor(VD_ThemeColors::WidgetOutline);
		graphics->FrameRoundRect(face, radius);
	}
	graphics->SetSmoothing(false);
	if (fEyedropper != nullptr) {
		fEyedropper->Draw();
		fEyedropper->Redraw(false);
	}
}
