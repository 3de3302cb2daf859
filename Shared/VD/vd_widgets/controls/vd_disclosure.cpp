#include "vd_widgets/controls/vd_disclosure.h"

#include <cmath>
#include <cstring>

#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_widgets/controls/vd_controlhelpers_p.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

using namespace VD_ControlHelpers;

VD_Disclosure::VD_Disclosure(int32_t message)
    : VD_BaseWidget(true, FOLLOW_LEFT | FOLLOW_TOP)
    , fMessage(message)
{
	const int32_t height = StandardWidgetHeight();
	SetSize(height, height);
}

VD_Disclosure::VD_Disclosure(const VD_Disclosure& source)
    : VD_BaseWidget(source)
    , fExpanded(source.fExpanded)
    , fMessage(source.fMessage)
{
}

VD_Disclosure::~VD_Disclosure() = default;

const char* VD_Disclosure::ClassName() const
{
	return "VD_Disclosure";
}

bool VD_Disclosure::IsKindOf(const char* name) const
{
	if (name != nullptr && strcmp(name, "VD_Disclosure") == 0)
		return true;
	return VD_BaseWidget::IsKindOf(name);
}

std::unique_ptr<VD_View> VD_Disclosure::Clone() const
{
	return std::make_unique<VD_Disclosure>(*this);
}

void VD_Disclosure::SetValue(bool expanded, bool redraw, bool notify)
{
	const bool notified = _BeginValueChange(notify);
	fExpanded = expanded;
	if (redraw)
		Redraw(true);
	_EndValueChange(notified);
}

void VD_Disclosure::SetValueFromObject(VD_Object* object, bool redraw, bool notify)
{
	bool found = false;
	SetValue(BoolFromObject(object, found), redraw, notify);
}

bool VD_Disclosure::HasValueForKey(const char* key) const
{
	return key != nullptr && strcmp(key, kWidgetValueKey) == 0;
}

VD_Message* VD_Disclosure::ValueForKey(const char* key) const
{
	if (!HasValueForKey(key))
		return nullptr;
	auto* message = new VD_Message();
	message->Set(kWidgetValueKey, fExpanded);
	return message;
}

VD_Message* VD_Disclosure::PriorValueForKey(const char* key) const
{
	if (!HasValueForKey(key))
		return nullptr;
	auto* message = new VD_Message();
	message->Set(kWidgetValueKey, !fExpanded);
	return message;
}

void VD_Disclosure::MouseUp(VD_Point point, int32_t, int32_t, VD_Message*)
{
	if (!IsEnabled() || !Inside(*this, point))
		return;
	SetValue(!fExpanded, true, true);
	SetChanged(true);
	SendMessage(fMessage);
}

void VD_Disclosure::DrawContent(VD_Graphics* graphics)
{
	const float c = float(Width()) * 0.5f;
	const float d = std::trunc(c - 1.0f);
	const float e = std::trunc(d * 0.5f);
	const float left = std::trunc(c - e);
	const float top = std::trunc(float(Height()) * 0.5f - e);
	graphics->SetColor(VD_ThemeColors::Text);
	graphics->SetSmoothing(true);
	graphics->BeginShape();
	if (fExpanded) {
		graphics->AddLine(left, top + 1, left + d, top + 1);
		graphics->AddLine(left + d, top + 1, left + e, top + d);
		graphics->AddLine(left + e, top + d, left, top + 1);
	} else {
		graphics->AddLine(left + 1, top, left + 1, top + d);
		graphics->AddLine(left + 1, top + d, left + d, top + e);
		graphics->AddLine(left + d, top + e, left + 1, top);
	}
	(void)graphics->EndShape();
	graphics->SetSmoothing(false);
}
