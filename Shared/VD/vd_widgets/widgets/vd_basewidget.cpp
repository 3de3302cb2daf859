#include "vd_widgets/widgets/vd_basewidget.h"

#include <algorithm>
#include <cstring>

#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_guibase/views/vd_layer.h"
#include "vd_guibase/views/vd_tooltipbase.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

VD_BaseWidget::VD_BaseWidget(bool keepsBackground, int32_t followFlags)
    : VD_View(followFlags)
    , fFont(WidgetFont())
    , fKeepsBackground(keepsBackground)
{
}

VD_BaseWidget::VD_BaseWidget(const VD_BaseWidget& source)
    : VD_View(source.followFlags)
    , fFont(source.fFont)
    , fKeepsBackground(source.fKeepsBackground)
{
	CopyFrom(source);
}

VD_BaseWidget::~VD_BaseWidget() = default;

const char* VD_BaseWidget::ClassName() const
{
	return "VD_BaseWidget";
}

bool VD_BaseWidget::IsKindOf(const char* name) const
{
	if (name != nullptr && strcmp(name, "VD_BaseWidget") == 0)
		return true;
	return VD_View::IsKindOf(name);
}

void VD_BaseWidget::SendMessage(int32_t code)
{
	if (code == 0)
		return;
	VD_View::SendMessage(code);
}

std::unique_ptr<VD_View> VD_BaseWidget::Clone() const
{
	return std::make_unique<VD_BaseWidget>(*this);
}

void VD_BaseWidget::CopyFrom(const VD_BaseWidget& source)
{
	if (&source == this)
		return;
	VD_View::Assign(source);
	fFont = source.fFont;
	fKeepsBackground = source.fKeepsBackground;
	// The source's image is only read; CopyFrom takes a mutable reference.
	fBackground.CopyFrom(const_cast<VD_BaseImage&>(source.fBackground));
	fHighlighted = source.fHighlighted;
	fChanged = false;
}

void VD_BaseWidget::SetChanged(bool changed)
{
	fChanged = changed;
}

bool VD_BaseWidget::IsChanged() const
{
	return fChanged;
}

void VD_BaseWidget::SetValueFromObject(VD_Object*, bool, bool)
{
}

void VD_BaseWidget::SetHighlighted(bool highlighted)
{
	fHighlighted = highlighted;
}

void VD_BaseWidget::DrawContent(VD_Graphics*)
{
}

// #pragma mark - Drawing

bool VD_BaseWidget::_VisibleOffset(int32_t& x, int32_t& y) const
{
	VD_Rect visible = LocalBounds();
	if (!ClipToVisible(visible))
		return false;
	const VD_Rect inLayer = GetLayerFrame();
	const int32_t scale = GetPixelScale();
	x = (visible.left - inLayer.left) * scale;
	y = (visible.top - inLayer.top) * scale;
	return true;
}

void VD_BaseWidget::_CopyRows(const VD_PixelBuffer& from, int32_t fromX, int32_t fromY,
    VD_PixelBuffer& to, int32_t toX, int32_t toY)
{
	if (from.data == nullptr || to.data == nullptr || from.bytesPerPixel != to.bytesPerPixel)
		return;
	const int32_t bpp = from.bytesPerPixel;
	if (bpp != 1 && bpp != 2 && bpp != 4)
		return;
	const int32_t fromRow = from.rowBytes != 0 ? from.rowBytes : from.width * bpp;
	const int32_t toRow = to.rowBytes != 0 ? to.rowBytes : to.width * bpp;
	const int32_t width = std::min(from.width - fromX, to.width - toX);
	const int32_t height = std::min(from.height - fromY, to.height - toY);
	if (width <= 0 || height <= 0)
		return;
	for (int32_t y = 0; y < height; y++) {
		const uint8_t* source = from.data + ptrdiff_t(fromY + y) * fromRow + ptrdiff_t(fromX) * bpp;
		uint8_t* target = to.data + ptrdiff_t(toY + y) * toRow + ptrdiff_t(toX) * bpp;
		memcpy(target, source, size_t(width) * size_t(bpp));
	}
}

void VD_BaseWidget::Draw()
{
	VD_PixelBuffer* under = GetPixelBuffer();
	if (under == nullptr)
		return;
	const int32_t scale = GetPixelScale();
	if (fKeepsBackground) {
		// A failed allocation leaves the background empty: the control then draws without it.
		(void)fBackground.Allocate(Width() * scale, Height() * scale, int32_t(under->depth));
	}
	int32_t x = 0;
	int32_t y = 0;
	if (fBackground.HasPixels() && _VisibleOffset(x, y))
		_CopyRows(*under, 0, 0, *fBackground.Buffer(), x, y);
	Redraw(false);
	VD_View::Draw();
}

void VD_BaseWidget::Redraw(bool updateScreen)
{
	int32_t x = 0;
	int32_t y = 0;
	if (!_VisibleOffset(x, y))
		return;
	VD_Graphics* graphics = GetGraphics();
	if (graphics == nullptr)
		return;
	if (fBackground.HasPixels())
		_CopyRows(*fBackground.Buffer(), x, y, *graphics->TargetBuffer(), 0, 0);
	graphics->SetPenWidth(1);
	graphics->SetBezierTolerance(2.0f);
	graphics->SetFont(fFont);
	DrawContent(graphics);
	graphics->EndDraw();
	if (updateScreen)
		UpdateScreen();
}

void VD_BaseWidget::Resized(VD_Point oldSize, VD_Point newSize)
{
	VD_View::Resized(oldSize, newSize);
	if (fKeepsBackground && fBackground.HasPixels()) {
		const int32_t scale = GetPixelScale();
		(void)fBackground.Allocate(
		    newSize.x * scale, newSize.y * scale, fBackground.Buffer()->depth);
	}
}

void VD_BaseWidget::EnabledChanged(bool)
{
	if (CountChildren() == 0)
		Redraw(true);
}

// #pragma mark - Helpers

bool VD_BaseWidget::_BeginValueChange(bool notify)
{
	if (!notify || !HasValueObservers(kWidgetValueKey))
		return false;
	NotifyValueWillChange(kWidgetValueKey);
	return true;
}

void VD_BaseWidget::_EndValueChange(bool notified)
{
	if (notified)
		NotifyValueChanged(kWidgetValueKey);
}

void VD_BaseWidget::_HideToolTip()
{
	if (VD_ToolTipBase* tip = ToolTip())
		tip->Hide(false);
}

int32_t VD_BaseWidget::_TextWidth(const char* text) const
{
	if (fFont == nullptr || text == nullptr || *text == '\0')
		return 0;
	return fFont->StringWidth(text);
}
