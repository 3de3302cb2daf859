#include "vd_widgets/controls/vd_placard.h"

#include <cstring>

#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_interfacefonts.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_number.h"
#include "vd_base/foundation/vd_rect.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

namespace {

constexpr int32_t kExtraWidth = 12;
constexpr int32_t kExtraHeight = 8;
constexpr int32_t kTextInset = 8;
constexpr int32_t kHaloRadius = 140;
constexpr int32_t kHaloOpacity = 130;

} // namespace

VD_Placard::VD_Placard(const char* text, int32_t followFlags, VD_Font* font)
    : VD_BaseWidget(false, followFlags)
    , fText(text != nullptr ? text : "")
    , fPrevText(fText)
{
	SetFont(font != nullptr ? font : LargeSecondaryFont.get());
	SetSize(_TextWidth(fText.Buffer()) + kExtraWidth, StandardWidgetHeight() + kExtraHeight);
}

VD_Placard::VD_Placard(const VD_Placard& source)
    : VD_BaseWidget(source)
    , fText(source.fText)
    , fPrevText(source.fText)
    , fAlignment(source.fAlignment)
{
}

VD_Placard::~VD_Placard() = default;

const char* VD_Placard::ClassName() const
{
	return "VD_Placard";
}

bool VD_Placard::IsKindOf(const char* name) const
{
	if (name != nullptr && strcmp(name, "VD_Placard") == 0)
		return true;
	return VD_BaseWidget::IsKindOf(name);
}

std::unique_ptr<VD_View> VD_Placard::Clone() const
{
	return std::make_unique<VD_Placard>(*this);
}

void VD_Placard::SetValueFromObject(VD_Object* object, bool redraw, bool notify)
{
	VD_String text;
	if (object != nullptr && object->IsKindOf("VD_String"))
		text = *static_cast<VD_String*>(object);
	else if (object != nullptr && object->IsKindOf("VD_Number"))
		text.Set(static_cast<VD_Number*>(object)->Text());
	fPrevText = fText;
	const bool notified = _BeginValueChange(notify);
	fText = text;
	if (redraw)
		Redraw(true);
	_EndValueChange(notified);
}

bool VD_Placard::HasValueForKey(const char* key) const
{
	return key != nullptr && strcmp(key, kWidgetValueKey) == 0;
}

VD_Message* VD_Placard::ValueForKey(const char* key) const
{
	if (!HasValueForKey(key))
		return nullptr;
	auto* message = new VD_Message();
	message->Set(kWidgetValueKey, fText.Buffer());
	return message;
}

VD_Message* VD_Placard::PriorValueForKey(const char* key) const
{
	if (!HasValueForKey(key))
		return nullptr;
	auto* message = new VD_Message();
	message->Set(kWidgetValueKey, fPrevText.Buffer());
	return message;
}

void VD_Placard::DrawContent(VD_Graphics* graphics)
{
	VD_Rect area(0, 0, Width() - 1, Height() - 1);
	graphics->SetColor(VD_ThemeColors::WidgetFill);
	graphics->FillRect(area);
	area.Inset(kTextInset, kTextInset);
	graphics->SetColor(VD_ThemeColors::Text);
	graphics->DrawTextWithHalo(kHaloRadius, kHaloOpacity, fText.Buffer(), area, fAlignment, 4);
}
