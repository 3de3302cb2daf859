#include "vd_widgets/controls/vd_refreshbutton.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_number.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_guibase/shell/vd_resourceimages.h"
#include "vd_widgets/controls/vd_controlhelpers_p.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

namespace {

constexpr float kRefreshbuttonFramesPerSecond = 30.0f;

int32_t IntFromText(const char* text)
{
	int32_t value = 0;
	if (text == nullptr || std::sscanf(text, "%d", &value) != 1)
		return 0;
	return value;
}

} // namespace

VD_RefreshButton::VD_RefreshButton()
    : VD_AnimatedWidget(kRefreshbuttonFramesPerSecond, false, true, FOLLOW_LEFT | FOLLOW_TOP)
{
	_LoadFrames();
	const VD_PixelBuffer* first = fImages[0];
	SetSize(std::max(first->width, first->height), StandardWidgetHeight());
	SetToolTip(nullptr);
}

VD_RefreshButton::VD_RefreshButton(const VD_RefreshButton& source)
    : VD_AnimatedWidget(source)
    , drawWhenStopped(source.drawWhenStopped)
    , message(source.message)
    , fStepInterval(source.fStepInterval)
    , fFrame(source.fFrame)
    , fPreviousFrame(source.fPreviousFrame)
{
	_LoadFrames();
}

VD_RefreshButton::~VD_RefreshButton() = default;

void VD_RefreshButton::_LoadFrames()
{
	for (int32_t i = 0; i < kFrames; i++) {
		char name[64];
		std::snprintf(name, sizeof(name), "vd_widgets/refreshButtonImage_%i", i + 1);
		fImages[i] = GetResourceImage(name, false);
	}
}

const char* VD_RefreshButton::ClassName() const
{
	return "VD_RefreshButton";
}

bool VD_RefreshButton::IsKindOf(const char* name) const
{
	if (name != nullptr && strcmp(name, "VD_RefreshButton") == 0)
		return true;
	return VD_AnimatedWidget::IsKindOf(name);
}

std::unique_ptr<VD_View> VD_RefreshButton::Clone() const
{
	return std::make_unique<VD_RefreshButton>(*this);
}

void VD_RefreshButton::MouseUp(VD_Point point, int32_t, int32_t, VD_Message*)
{
	if (message != 0 && VD_ControlHelpers::Inside(*this, point))
		SendMessage(message);
}

void VD_RefreshButton::SetFrame(int32_t index, bool redraw, bool notify)
{
	fPreviousFrame = fFrame;
	const bool notified = _BeginValueChange(notify);
	fFrame = std::clamp(index, 0, kFrames - 1);
	if (redraw)
		Redraw(true);
	_EndValueChange(notified);
}

void VD_RefreshButton::SetValueFromObject(VD_Object* object, bool redraw, bool notify)
{
	int32_t value = 0;
	if (object != nullptr && object->IsKindOf("VD_Number"))
		value = static_cast<VD_Number*>(object)->AsInt();
	else if (object != nullptr && object->IsKindOf("VD_String"))
		value = IntFromText(static_cast<VD_String*>(object)->Buffer());
	else if (object != nullptr && object->IsKindOf("VD_Message"))
		value = IntFromText(static_cast<VD_Message*>(object)->GetString(kWidgetValueKey).Buffer());
	SetFrame(value, redraw, notify);
}

bool VD_RefreshButton::HasValueForKey(const char* key) const
{
	return key != nullptr && strcmp(key, kWidgetValueKey) == 0;
}

VD_Message* VD_RefreshButton::ValueForKey(const char* key) const
{
	if (!HasValueForKey(key))
		return nullptr;
	auto* value = new VD_Message();
	value->Set(kWidgetValueKey, fFrame);
	return value;
}

VD_Message* VD_RefreshButton::PriorValueForKey(const char* key) const
{
	if (!HasValueForKey(key))
		return nullptr;
	auto* value = new VD_Message();
	value->Set(kWidgetValueKey, fPreviousFrame);
	return value;
}

void VD_RefreshButton::DrawFrame(VD_Graphics*, int32_t, float seconds, float)
{
	if (fLastStep == 0.0f) {
		fLastStep = seconds;
		return;
	}
	if ((seconds - fLastStep) * 1000.0f < fStepInterval)
		return;
	fPreviousFrame = fFrame;
	fLastStep = seconds;
	fFrame = fFrame == kFrames - 1 ? 0 : fFrame + 1;
}

void VD_RefreshButton::DrawContent(VD_Graphics* graphics)
{
	if (!drawWhenStopped && !IsAnimating() && !IsHighlighted())
		return;
	VD_PixelBuffer* image = IsAnimating() ? fImages[fFrame] : fImages[0];
	if (image == nullptr)
		return;
	int32_t x = 0;
	int32_t y = 0;
	if (image->width < Width())
		x = (Width() - image->width) / 2;
	if (image->height < Height())
		y = (Height() - image->height) / 2;
	graphics->CompositeImage(image, float(x), float(y), false);
}
