#include "panels/layers/layerwnd_cells.h"

#include <cstdio>
#include <cstring>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovolayer.h"
#include "panels/layers/layerwnd.h"
#include "vd_base/drawing/vd_colorops.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_rect.h"
#include "vd_guibase/views/vd_labelcolors.h"
#include "vd_widgets/tables/vd_tableitem.h"
#include "vd_widgets/tables/vd_tableview.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

namespace {

// The label colour blended into a cell's row colour.
constexpr float kLayerCellsTintMix = 0.35f;

bool LayerCellsAnyColour(rgb_color color)
{
	return color.r != 0 || color.g != 0 || color.b != 0;
}

void LayerCellsDrawBox(VD_Graphics* graphics, const VD_Rect& box, rgb_color fill)
{
	const float radius = float(GetWidgetSpacing());
	graphics->SetColor(fill);
	graphics->FillRoundRect(box, radius);
	graphics->SetColor(VD_ThemeColors::WidgetOutline);
	graphics->FrameRoundRect(box, radius);
}

void LayerCellsSend(VD_View* cell, int32_t code, VD_Point point, KovoLayer* layer)
{
	VD_Message message(code);
	const VD_Point inWindow = cell->ViewToWindow(point);
	char text[32];
	std::snprintf(text, sizeof(text), "%d %d", int(inWindow.x), int(inWindow.y));
	message.Set("mouse", text);
	message.SetPtr("layer", layer);
	cell->SendMessage(&message);
}

} // namespace

namespace layercells {

KovoLayer* RowLayer(const VD_Table* table, const VD_Message* message)
{
	if (table == nullptr || message == nullptr || !message->HasKey("layer"))
		return nullptr;
	const auto* panel = dynamic_cast<const LayerWnd*>(table->DataSource());
	KovoDoc* document = panel != nullptr ? panel->Document() : nullptr;
	auto* layer = static_cast<KovoLayer*>(message->GetPtr("layer"));
	return document != nullptr && document->IsLayerValid(layer) ? layer : nullptr;
}

rgb_color RowColorOf(const VD_Table* table, const void* item)
{
	if (table == nullptr)
		return VD_ThemeColors::WindowBackground;
	VD_TableItem* row = const_cast<VD_Table*>(table)->RowForItem(const_cast<void*>(item));
	return table->RowBackgroundColor(row != nullptr ? row->visibleIndex : 0);
}

} // namespace layercells

// #pragma mark - LabelControl

LabelControl::LabelControl(VD_Table* table, int32_t message, int32_t followFlags)
    : VD_BaseWidget(true, followFlags)
    , fTable(table)
    , fMessage(message)
{
}

LabelControl::LabelControl(const LabelControl& source)
    : VD_BaseWidget(source)
    , fTable(source.fTable)
    , fMessage(source.fMessage)
    , fLayer(source.fLayer)
{
}

const char* LabelControl::ClassName() const
{
	return "LabelControl";
}

bool LabelControl::IsKindOf(const char* name) const
{
	return name != nullptr
	    && (std::strcmp(name, "LabelControl") == 0 || VD_BaseWidget::IsKindOf(name));
}

std::unique_ptr<VD_View> LabelControl::Clone() const
{
	return std::make_unique<LabelControl>(*this);
}

void LabelControl::MouseDown(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event)
{
	fPressedInside = LocalBounds().Contains(point);
	VD_BaseWidget::MouseDown(point, button, modifiers, event);
}

void LabelControl::MouseUp(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event)
{
	const bool pressed = fPressedInside;
	fPressedInside = false;
	if (pressed && IsEnabled() && LocalBounds().Contains(point))
		LayerCellsSend(this, fMessage, point, fLayer);
	VD_BaseWidget::MouseUp(point, button, modifiers, event);
}

void LabelControl::SetValueFromObject(VD_Object* object, bool redraw, bool)
{
	if (object == nullptr || !object->IsKindOf("VD_Message"))
		return;
	auto* message = static_cast<VD_Message*>(object);
	if (!message->HasKey("layer"))
		return;
	fLayer = layercells::RowLayer(fTable, message);
	if (redraw)
		Redraw(true);
}

void LabelControl::DrawContent(VD_Graphics* graphics)
{
	VD_Rect box(0, 0, Width(), Height());
	if (Width() + 1 > 12)
		box.Offset((Width() - 11) / 2, 0);
	if (Height() + 1 > 12)
		box.Offset(0, (Height() - 11) / 2);
	rgb_color fill = {0, 0, 0, 0};
	if (fLayer != nullptr) {
		const rgb_color row = layercells::RowColorOf(fTable, fLayer);
		const rgb_color label = LabelColors::Get().ColorOf(fLayer->LabelColor());
		fill = LayerCellsAnyColour(label) ? VD_ColorOps::BlendColors(kLayerCellsTintMix, label, row)
		                                  : row;
	}
	LayerCellsDrawBox(graphics, box, fill);
}

// #pragma mark - VisibilityControl

VisibilityControl::VisibilityControl(
    VD_Table* table, VD_PixelBuffer* visibleIcon, VD_PixelBuffer* blank, int32_t followFlags)
    : VD_StaticPicture(blank, nullptr, followFlags)
    , fTable(table)
    , fVisibleIcon(visibleIcon)
    , fBlank(blank)
{
	if (blank != nullptr)
		SetSize(blank->width + 10, blank->height);
}

VisibilityControl::VisibilityControl(const VisibilityControl& source)
    : VD_StaticPicture(source)
    , fTable(source.fTable)
    , fVisibleIcon(source.fVisibleIcon)
    , fBlank(source.fBlank)
{
}

const char* VisibilityControl::ClassName() const
{
	return "VisibilityControl";
}

bool VisibilityControl::IsKindOf(const char* name) const
{
	return name != nullptr
	    && (std::strcmp(name, "VisibilityControl") == 0 || VD_StaticPicture::IsKindOf(name));
}

std::unique_ptr<VD_View> VisibilityControl::Clone() const
{
	return std::make_unique<VisibilityControl>(*this);
}

void VisibilityControl::MouseDown(VD_Point, int32_t, int32_t modifiers, VD_Message*)
{
	SendMessage((modifiers & 4) != 0 ? kAltClick : kClick);
}

void VisibilityControl::SetValueFromObject(VD_Object* object, bool redraw, bool notify)
{
	if (object == nullptr || !object->IsKindOf("VD_Message"))
		return;
	auto* message = static_cast<VD_Message*>(object);
	if (!message->HasKey("layer")) {
		fLayer = nullptr;
		return;
	}
	fLayer = layercells::RowLayer(fTable, message);
	VD_Message picture;
	picture.SetPtr(
	    kStaticPictureImageKey, fLayer != nullptr && fLayer->IsVisible() ? fVisibleIcon : fBlank);
	SetFromMessage(&picture, redraw, notify);
}

void VisibilityControl::DrawContent(VD_Graphics* graphics)
{
	VD_PixelBuffer* image = Image();
	if (image == nullptr)
		return;
	const VD_Point corner = ImageRect(image);
	const VD_Rect box(corner.x - 1, 0, corner.x + image->width + 1, Height() - 1);
	rgb_color fill = VD_ThemeColors::WidgetFill;
	if (fLayer != nullptr) {
		const rgb_color row = layercells::RowColorOf(fTable, fLayer);
		rgb_color tint = fLayer->LabelColor() == 0
		    ? VD_ThemeColors::WidgetShadow
		    : LabelColors::Get().ColorOf(fLayer->LabelColor());
		tint.a = 255;
		fill = LayerCellsAnyColour(tint) ? VD_ColorOps::BlendColors(kLayerCellsTintMix, tint, row)
		                                 : tint;
	}
	LayerCellsDrawBox(graphics, box, fill);
	graphics->CompositeImage(image, float(corner.x), float(corner.y), false);
}

// #pragma mark - QuickSettingsControl

QuickSettingsControl::QuickSettingsControl(
    VD_Table* table, VD_PixelBuffer* icon, VD_PixelBuffer* blank, int32_t followFlags)
    : VD_StaticPicture(blank, nullptr, followFlags)
    , fTable(table)
    , fIcon(icon)
    , fBlank(blank)
{
	VD_PixelBuffer* sizing = icon != nullptr ? icon : blank;
	if (sizing != nullptr)
		SetSize(sizing->width + 10, sizing->height);
}

QuickSettingsControl::QuickSettingsControl(const QuickSettingsControl& source)
    : VD_StaticPicture(source)
    , fTable(source.fTable)
    , fIcon(source.fIcon)
    , fBlank(source.fBlank)
{
}

const char* QuickSettingsControl::ClassName() const
{
	return "QuickSettingsControl";
}

bool QuickSettingsControl::IsKindOf(const char* name) const
{
	return name != nullptr
	    && (std::strcmp(name, "QuickSettingsControl") == 0 || VD_StaticPicture::IsKindOf(name));
}

std::unique_ptr<VD_View> QuickSettingsControl::Clone() const
{
	return std::make_unique<QuickSettingsControl>(*this);
}

void QuickSettingsControl::MouseDown(
    VD_Point point, int32_t button, int32_t modifiers, VD_Message* event)
{
	fPressedInside = Image() == fIcon && fIcon != nullptr && LocalBounds().Contains(point);
	VD_StaticPicture::MouseDown(point, button, modifiers, event);
}

void QuickSettingsControl::MouseUp(
    VD_Point point, int32_t button, int32_t modifiers, VD_Message* event)
{
	const bool pressed = fPressedInside;
	fPressedInside = false;
	if (pressed && IsEnabled() && LocalBounds().Contains(point) && fLayer != nullptr)
		LayerCellsSend(this, kOpen, point, fLayer);
	VD_StaticPicture::MouseUp(point, button, modifiers, event);
}

void QuickSettingsControl::SetValueFromObject(VD_Object* object, bool redraw, bool notify)
{
	if (object == nullptr || !object->IsKindOf("VD_Message"))
		return;
	fLayer = layercells::RowLayer(fTable, static_cast<VD_Message*>(object));
	const bool current = fLayer != nullptr && fLayer->Document() != nullptr
	    && fLayer->Document()->CurrentLayer() == fLayer;
	VD_Message picture;
	picture.SetPtr(kStaticPictureImageKey, current ? fIcon : fBlank);
	SetFromMessage(&picture, redraw, notify);
}
