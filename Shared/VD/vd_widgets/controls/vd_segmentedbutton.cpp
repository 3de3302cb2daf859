#include "vd_widgets/controls/vd_segmentedbutton.h"

#include <cstdio>
#include <cstring>

#include "vd_base/drawing/vd_colorops.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_number.h"
#include "vd_base/foundation/vd_rect.h"
#include "vd_widgets/controls/vd_controlhelpers_p.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

namespace {

// Disabled images are blended with this added to every alpha.
constexpr int32_t kDisabledImageAlpha = -160;

// The segment height, and the room added to the content width of every segment.
int32_t _SegmentPadding()
{
	return RoundHalfAway(float(StandardWidgetHeight()) * 1.222f);
}

} // namespace

VD_SegmentedButton::VD_SegmentedButton(int32_t message)
    : VD_BaseWidget(true, FOLLOW_LEFT | FOLLOW_TOP)
    , fMessage(message)
{
	fEnabled.fill(true);
	SetFont(ButtonFont());
}

VD_SegmentedButton::VD_SegmentedButton(const VD_SegmentedButton& source)
    : VD_BaseWidget(source)
    , fValue(source.fValue)
    , fHot(source.fHot)
    , fPrevValue(source.fValue)
    , fCount(source.fCount)
    , fWidths(source.fWidths)
    , fLabels(source.fLabels)
    , fImages(source.fImages)
    , fEnabled(source.fEnabled)
    , fMessage(source.fMessage)
{
}

VD_SegmentedButton::~VD_SegmentedButton() = default;

const char* VD_SegmentedButton::ClassName() const
{
	return "VD_SegmentedButton";
}

bool VD_SegmentedButton::IsKindOf(const char* name) const
{
	if (name != nullptr && strcmp(name, "VD_SegmentedButton") == 0)
		return true;
	return VD_BaseWidget::IsKindOf(name);
}

std::unique_ptr<VD_View> VD_SegmentedButton::Clone() const
{
	return std::make_unique<VD_SegmentedButton>(*this);
}

void VD_SegmentedButton::AddSegment(const VD_PixelBuffer& image, const char* label)
{
	if (fCount >= kMaxSegments)
		return;
	fLabels[size_t(fCount)].Set(label != nullptr ? label : "");
	fImages[size_t(fCount)] = image;
	fCount++;
	Relayout();
}

void VD_SegmentedButton::Relayout()
{
	const int32_t padding = _SegmentPadding();
	int32_t total = 0;
	for (int32_t i = 0; i < fCount; i++) {
		const VD_PixelBuffer& image = fImages[size_t(i)];
		const int32_t content
		    = image.data != nullptr ? image.width : _TextWidth(fLabels[size_t(i)].Buffer());
		fWidths[size_t(i)] = padding + content;
		total += fWidths[size_t(i)];
	}
	SetPreferredSize(total, padding);
	VD_View::SetSize(total, padding);
}

int32_t VD_SegmentedButton::SegmentWidth(int32_t index) const
{
	if (index < 0 || index >= fCount)
		return 0;
	return fWidths[size_t(index)];
}

int32_t VD_SegmentedButton::_SegmentLeft(int32_t index) const
{
	int32_t left = 0;
	for (int32_t i = 0; i < index && i < fCount; i++)
		left += fWidths[size_t(i)];
	return left;
}

int32_t VD_SegmentedButton::SegmentAt(VD_Point point, bool any) const
{
	int32_t right = 0;
	for (int32_t i = 0; i < fCount; i++) {
		right += fWidths[size_t(i)];
		if (right > point.x) {
			if (!any && !fEnabled[size_t(i)])
				return -1;
			return i;
		}
	}
	return -1;
}

void VD_SegmentedButton::SetValue(int32_t index, bool redraw, bool notify)
{
	fPrevValue = fValue;
	const bool notified = _BeginValueChange(notify);
	fValue = index;
	fHot = -1;
	if (redraw)
		Redraw(true);
	_EndValueChange(notified);
}

void VD_SegmentedButton::SetSegmentEnabled(int32_t index, bool on)
{
	if (index < 0 || index >= kMaxSegments)
		return;
	fEnabled[size_t(index)] = on;
	Redraw(true);
}

void VD_SegmentedButton::SetValueFromObject(VD_Object* object, bool redraw, bool notify)
{
	int32_t value = 0;
	if (object != nullptr && object->IsKindOf("VD_Number")) {
		value = static_cast<VD_Number*>(object)->AsInt();
	} else if (object != nullptr && object->IsKindOf("VD_String")) {
		if (sscanf(static_cast<VD_String*>(object)->Buffer(), "%d", &value) != 1)
			value = 0;
	} else if (object != nullptr && object->IsKindOf("VD_Message")) {
		VD_String text;
		if (!static_cast<VD_Message*>(object)->FindString(kWidgetValueKey, text)
		    || sscanf(text.Buffer(), "%d", &value) != 1)
			value = 0;
	}
	SetValue(value, redraw, notify);
}

bool VD_SegmentedButton::HasValueForKey(const char* key) const
{
	return key != nullptr && strcmp(key, kWidgetValueKey) == 0;
}

VD_Message* VD_SegmentedButton::ValueForKey(const char* key) const
{
	if (!HasValueForKey(key))
		return nullptr;
	auto* message = new VD_Message();
	message->Set(kWidgetValueKey, fValue);
	return message;
}

VD_Message* VD_SegmentedButton::PriorValueForKey(const char* key) const
{
	if (!HasValueForKey(key))
		return nullptr;
	auto* message = new VD_Message();
	message->Set(kWidgetValueKey, fPrevValue);
	return message;
}

// #pragma mark - Mouse

bool VD_SegmentedButton::_Inside(VD_Point point) const
{
	return point.x >= 0 && point.y >= 0 && point.x <= Frame().right - Frame().left
	    && point.y <= Frame().bottom - Frame().top;
}

void VD_SegmentedButton::MouseDown(VD_Point point, int32_t, int32_t, VD_Message*)
{
	_HideToolTip();
	if (!IsEnabled())
		return;
	fMouseInside = true;
	fHot = SegmentAt(point, false);
	Redraw(true);
}

void VD_SegmentedButton::MouseMoved(VD_Point point, int32_t, VD_Message*)
{
	const bool held = VD_ControlHelpers::Held(*this);
	if (!held && GetWnd() != nullptr) {
		const int32_t under = SegmentAt(point, true);
		if (under >= 0 && !fLabels[size_t(under)].IsEmpty()) {
			SetToolTip(fLabels[size_t(under)].Buffer());
			TrackToolTip(point);
		}
	}
	if (!IsEnabled())
		return;
	fHot = SegmentAt(point, false);
	fMouseInside = _Inside(point);
	if (held)
		Redraw(true);
}

void VD_SegmentedButton::MouseUp(VD_Point point, int32_t, int32_t, VD_Message*)
{
	if (!IsEnabled())
		return;
	if (!_Inside(point)) {
		fHot = -1;
		fMouseInside = false;
		Redraw(true);
		return;
	}
	const int32_t chosen = fHot;
	fMouseInside = false;
	fHot = -1;
	if (chosen == -1 || chosen == fValue) {
		Redraw(true);
		return;
	}
	fPrevValue = fValue;
	const bool notified = _BeginValueChange(true);
	fValue = chosen;
	Redraw(true);
	_EndValueChange(notified);
	SendMessage(fMessage);
}

// #pragma mark - Drawing

void VD_SegmentedButton::DrawContent(VD_Graphics* graphics)
{
	const float radius = float(2 * GetWidgetRadius());
	const int32_t w = Frame().right - Frame().left;
	const int32_t h = Frame().bottom - Frame().top;
	const VD_Rect bounds(0, 0, w, h);
	graphics->SetSmoothing(true);
	graphics->FillGradientRect(
	    bounds, radius, true, VD_ThemeColors::ButtonGradient1, VD_ThemeColors::ButtonGradient2);

	const int32_t shown = fMouseInside && fHot != -1 ? fHot : fValue;
	if (shown >= 0 && shown < fCount) {
		// The reverse of the body's gradient, so the segment looks pressed in.
		const rgb_color top = VD_ColorOps::BlendColors(
		    0.5f, VD_ThemeColors::ButtonGradient2, VD_ThemeColors::Selection);
		const rgb_color bottom = VD_ColorOps::BlendColors(
		    0.5f, VD_ThemeColors::ButtonGradient1, VD_ThemeColors::Selection);
		const int32_t left = _SegmentLeft(shown);
		const int32_t right = left + fWidths[size_t(shown)];
		const int32_t r = int32_t(radius);
		if (shown == 0) {
			graphics->FillGradientRect(VD_Rect(left, 0, right, h), radius, true, top, bottom);
			graphics->FillGradientRect(VD_Rect(left + r, 0, right, h), 0.0f, true, top, bottom);
		} else if (shown == fCount - 1) {
			graphics->FillGradientRect(VD_Rect(left, 0, right, h), radius, true, top, bottom);
			graphics->FillGradientRect(VD_Rect(left, 0, right - r, h), 0.0f, true, top, bottom);
		} else {
			graphics->FillGradientRect(VD_Rect(left, 0, right, h), 0.0f, true, top, bottom);
		}
	}

	if (IsEnabled()) {
		graphics->SetColor(VD_ThemeColors::WidgetOutline);
		graphics->FrameRoundRect(bounds, radius);
		int32_t x = 0;
		for (int32_t i = 0; i + 1 < fCount; i++) {
			x += fWidths[size_t(i)];
			graphics->DrawLine(float(x), 0.0f, float(x), float(h));
		}
	}

	int32_t left = 0;
	for (int32_t i = 0; i < fCount; i++) {
		VD_Rect rect(left, 0, left + fWidths[size_t(i)] - 1, h);
		left += fWidths[size_t(i)];
		if (i == shown)
			rect.Offset(1, 1);
		const bool enabled = IsEnabled() && fEnabled[size_t(i)];
		VD_PixelBuffer& image = fImages[size_t(i)];
		if (image.data != nullptr) {
			const int32_t x = rect.left + rect.Width() / 2 - image.width / 2;
			const int32_t y = rect.top + rect.Height() / 2 - image.height / 2;
			if (enabled)
				graphics->CompositeImage(&image, float(x), float(y), false);
			else
				graphics->BlendImage(&image, float(x), float(y), kDisabledImageAlpha);
		} else if (!fLabels[size_t(i)].IsEmpty()) {
			graphics->SetColor(enabled ? VD_ThemeColors::Text : VD_ThemeColors::DisabledText);
			graphics->DrawTextWithHalo(-1, 0, fLabels[size_t(i)].Buffer(), rect, 4, 4);
		}
	}
	graphics->SetSmoothing(false);
}
