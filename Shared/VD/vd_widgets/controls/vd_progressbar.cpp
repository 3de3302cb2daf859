#include "vd_widgets/controls/vd_progressbar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "vd_base/drawing/vd_colorops.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_number.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

namespace {

constexpr float kFramesPerSecond = 30.0f;

float FloatFromText(const char* text)
{
	float value = 0.0f;
	if (text == nullptr || std::sscanf(text, "%f", &value) != 1)
		return 0.0f;
	return value;
}

uint8_t Mix(uint8_t theme, uint8_t pulse, float p)
{
	const float value = float(theme) / 255.0f * p + float(pulse) / 255.0f * (1.0f - p);
	return uint8_t(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

// Perceived brightness, 0 to 255 (ITU-R BT.601 weights).
float Luma(rgb_color color)
{
	return 0.299f * float(color.r) + 0.587f * float(color.g) + 0.114f * float(color.b);
}

} // namespace

VD_ProgressBar::VD_ProgressBar(int32_t width, int32_t followFlags)
    : VD_AnimatedWidget(kFramesPerSecond, true, true, followFlags)
    , fBackground(VD_ThemeColors::ProgressBackground1)
{
	SetSize(width, StandardWidgetHeight());
}

VD_ProgressBar::VD_ProgressBar(const VD_ProgressBar& source)
    : VD_AnimatedWidget(source)
    , fValue(source.fValue)
    , fPreviousValue(source.fValue)
    , fBackground(source.fBackground)
    , fText(source.fText)
{
}

VD_ProgressBar::~VD_ProgressBar() = default;

const char* VD_ProgressBar::ClassName() const
{
	return "VD_ProgressBar";
}

bool VD_ProgressBar::IsKindOf(const char* name) const
{
	if (name != nullptr && strcmp(name, "VD_ProgressBar") == 0)
		return true;
	return VD_AnimatedWidget::IsKindOf(name);
}

std::unique_ptr<VD_View> VD_ProgressBar::Clone() const
{
	return std::make_unique<VD_ProgressBar>(*this);
}

bool VD_ProgressBar::HasValueForKey(const char* key) const
{
	return key != nullptr && strcmp(key, kWidgetValueKey) == 0;
}

VD_Message* VD_ProgressBar::ValueForKey(const char* key) const
{
	if (!HasValueForKey(key))
		return nullptr;
	auto* message = new VD_Message();
	message->Set(kWidgetValueKey, fValue);
	return message;
}

VD_Message* VD_ProgressBar::PriorValueForKey(const char* key) const
{
	if (!HasValueForKey(key))
		return nullptr;
	auto* message = new VD_Message();
	message->Set(kWidgetValueKey, fPreviousValue);
	return message;
}

void VD_ProgressBar::SetValue(float value)
{
	fPreviousValue = fValue;
	const bool notified = _BeginValueChange(true);
	fValue = value;
	_EndValueChange(notified);
}

void VD_ProgressBar::SetValueFromObject(VD_Object* object, bool, bool)
{
	float value = 0.0f;
	if (object != nullptr && object->IsKindOf("VD_Number"))
		value = static_cast<VD_Number*>(object)->AsFloat();
	else if (object != nullptr && object->IsKindOf("VD_String"))
		value = FloatFromText(static_cast<VD_String*>(object)->Buffer());
	else if (object != nullptr && object->IsKindOf("VD_Message"))
		value
		    = FloatFromText(static_cast<VD_Message*>(object)->GetString(kWidgetValueKey).Buffer());
	SetValue(value);
}

void VD_ProgressBar::SetText(const char* text)
{
	fText = text != nullptr ? text : "";
}

int32_t VD_ProgressBar::FillEdge() const
{
	const int32_t last = Width() - 1;
	if (!(fValue > 0.0f))
		return 0;
	if (fValue >= 1.0f)
		return last;
	return RoundHalfAway(fValue * float(last));
}

rgb_color VD_ProgressBar::PulseColor(float seconds)
{
	const float half = seconds / 2.0f;
	const float a = half - std::floor(half);
	const float p = a < 0.5f ? 2.0f * a : 1.0f - 2.0f * (a - 0.5f);
	const rgb_color theme = VD_ThemeColors::ProgressBackground1;
	const rgb_color far = VD_ColorOps::BlendColors(kPulseDepth, theme, kPulseColor);
	return rgb_color {
	    Mix(theme.r, far.r, p), Mix(theme.g, far.g, p), Mix(theme.b, far.b, p), theme.a};
}

rgb_color VD_ProgressBar::FillTopColor()
{
	return VD_ThemeColors::Selection;
}

rgb_color VD_ProgressBar::FillBottomColor()
{
	return VD_ColorOps::BlendColors(0.2f, VD_ThemeColors::Selection, VD_ColorOps::Black);
}

rgb_color VD_ProgressBar::TextColorOn(rgb_color color)
{
	return Luma(color) > 128.0f ? VD_ColorOps::Black : VD_ColorOps::White;
}

void VD_ProgressBar::DrawFrame(VD_Graphics*, int32_t, float seconds, float)
{
	fBackground = PulseColor(seconds);
}

void VD_ProgressBar::DrawContent(VD_Graphics* graphics)
{
	const int32_t W = Width();
	const int32_t H = Height();
	const float radius = float(GetWidgetSpacing());
	graphics->SetColor(fBackground);
	graphics->FillRoundRect(VD_Rect(1, 0, W - 2, H - 1), radius);

	const int32_t edge = FillEdge();
	if (edge > 0) {
		graphics->SetClipRect(VD_Rect(2, 0, W - 3, H - 1));
		graphics->FillGradientRect(
		    VD_Rect(0, 0, edge, H - 1), radius, true, FillTopColor(), FillBottomColor());
		graphics->SetSmoothing(true);
		graphics->SetColor(VD_ThemeColors::WidgetShadow);
		graphics->FrameRoundRect(VD_Rect(1, 0, edge - 1, H - 1), radius);
		graphics->SetColor(VD_ThemeColors::WidgetOutline);
		graphics->FrameRoundRect(VD_Rect(0, 1, edge, H - 2), radius);
		graphics->ResetClip();
	}
	graphics->SetSmoothing(true);
	if (fText.Length() > 0) {
		// The part of the text over the fill and the part over the track each in the colour
		// that stands out there.
		const rgb_color fillMiddle = VD_ColorOps::BlendColors(0.5f, FillTopColor(), FillBottomColor());
		const struct {
			VD_Rect clip;
			rgb_color color;
		} parts[] = {{VD_Rect(0, 0, edge, H - 1), TextColorOn(fillMiddle)},
		    {VD_Rect(edge + 1, 0, W - 1, H - 1), TextColorOn(fBackground)}};
		for (const auto& part : parts) {
			if (part.clip.Width() <= 0 || (edge == 0 && part.clip.left == 0))
				continue;
			graphics->SetClipRect(part.clip);
			graphics->SetColor(part.color);
			graphics->DrawTextInRect(fText.Buffer(), VD_Rect(0, 0, W - 1, H - 1), 4, 4);
		}
		graphics->ResetClip();
	}
	graphics->SetColor(VD_ThemeColors::WidgetShadow);
	graphics->FrameRoundRect(VD_Rect(1, 0, W - 2, H - 1), radius);
	graphics->SetColor(VD_ThemeColors::WidgetOutline);
	graphics->FrameRoundRect(VD_Rect(0, 1, W - 1, H - 2), radius);
}
