#include "lib_kovo/shapeeffects/ss_gradient2dlog.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "lib_kovo/document/kovodoc.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_numeric.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_guibase/views/vd_padview.h"
#include "vd_guibase/views/vd_view.h"
#include "vd_widgets/color/vd_colorswatch.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/controls/vd_statictext.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/menus/vd_popupmenu.h"

namespace {

constexpr int32_t kAltModifier = 4;
constexpr int32_t kBackspaceKey = -4;
constexpr int32_t kDeleteKey = -5;
// A press or a stop this close to the pointer's x counts as on it.
constexpr int32_t kStopReach = 5;
// Two presses on one stop within this many seconds make a double-click.
constexpr float kDoubleClickSeconds = 1.0f;
constexpr rgb_color kMidGrey {128, 128, 128, 255};

// Straight-alpha painting into the dialog's 32-bit layer image, clipped to it.
struct StopBarPainter {
	VD_PixelBuffer& image;
	int32_t scale;

	void Blend(int32_t x, int32_t y, rgb_color colour) const
	{
		if (x < 0 || y < 0 || x >= image.width || y >= image.height)
			return;
		auto* pixel = reinterpret_cast<uint32_t*>(image.data + ptrdiff_t(y) * image.rowBytes) + x;
		const uint32_t a = colour.a;
		const uint32_t old = *pixel;
		const auto mix = [&](uint32_t from, uint32_t to) { return (to * a + from * (255 - a)) / 255; };
		const uint32_t r = mix((old >> 16) & 0xFF, colour.r);
		const uint32_t g = mix((old >> 8) & 0xFF, colour.g);
		const uint32_t b = mix(old & 0xFF, colour.b);
		*pixel = 0xFF000000u | r << 16 | g << 8 | b;
	}
	// A rectangle of layer units, inclusive.
	void Fill(int32_t left, int32_t top, int32_t right, int32_t bottom, rgb_color colour) const
	{
		for (int32_t y = top * scale; y < (bottom + 1) * scale; y++) {
			for (int32_t x = left * scale; x < (right + 1) * scale; x++)
				Blend(x, y, colour);
		}
	}
	void Outline(int32_t left, int32_t top, int32_t right, int32_t bottom, rgb_color colour) const
	{
		Fill(left, top, right, top, colour);
		Fill(left, bottom, right, bottom, colour);
		Fill(left, top, left, bottom, colour);
		Fill(right, top, right, bottom, colour);
	}
};

rgb_color ColorOf(const float color[4])
{
	const auto byte = [](float value) { return uint8_t(std::clamp(Round(value * 255.0f), 0, 255)); };
	return rgb_color {byte(color[0]), byte(color[1]), byte(color[2]), byte(color[3])};
}

} // namespace

SS_Gradient2Dlog::SS_Gradient2Dlog(VD_Wnd* window, KovoDoc* document, rgb_color shapeColor,
    rgb_color backColor, float lineWidth, SS_Gradient2* edited)
    : StyleDlog(Localize("/Dialogs/Styles/Gradient2/Title=Gradient"), window, document,
        shapeColor, backColor, lineWidth, &fCopy)
    , fEdited(edited)
{
	_CopyFromEdited(edited);
	for (int32_t i = 0; i < fCopy.CountStops(); i++)
		fCopy.Stop(i)->fSelected = i == 0;
	_BringWorkingCopyToFrame();
	fCopy.SortStops();
}

SS_Gradient2Dlog::~SS_Gradient2Dlog() = default;

void SS_Gradient2Dlog::BuildWidgets(VD_LayoutView* layout)
{
	layout->PushV(VD_View::ALIGN_LEFT, 2);
	layout->AddChild(new VD_StaticText(Localize("/Dialogs/Styles/Gradient2/Type=Type")),
	    VD_View::ALIGN_LEFT, 0);
	fTypeMenu = new VD_PopupMenu(128, true, VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP);
	auto* menu = new VD_Menu(Localize("/Dialogs/Styles/Gradient2/Type=Type"));
	menu->AddItem(Localize("/Dialogs/Styles/Gradient2/Linear=Linear"), 0, kKindMessage);
	menu->AddItem(Localize("/Dialogs/Styles/Gradient2/Radial=Radial"), 0, kKindMessage + 1);
	menu->AddItem(Localize("/Dialogs/Styles/Gradient2/Reflected=Reflected"), 0, kKindMessage + 2);
	menu->AddItem(Localize("/Dialogs/Styles/Gradient2/Angle=Angle"), 0, kKindMessage + 3);
	fTypeMenu->SetMenu(menu);
	layout->AddChild(fTypeMenu, VD_View::ALIGN_LEFT, 0);
	fThroughAlphaBox = new VD_CheckBox(
	    Localize("/Dialogs/Styles/Gradient2/AllowTransparency=Allow transparency"),
	    kValueChanged, VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP);
	layout->AddChild(fThroughAlphaBox, VD_View::ALIGN_LEFT, 0);
	layout->AddChild(new VD_StaticText(Localize("/Dialogs/Styles/Gradient2/Color=Color ")),
	    VD_View::ALIGN_LEFT, 0);
	fColorSwatch = new VD_ColorSwatch(rgb_color {255, 255, 255, 255}, kColorMessage, true);
	layout->AddChild(fColorSwatch, VD_View::ALIGN_LEFT, 0);
	layout->AddPadding(8);
	fStopBar = new VD_PadView(kBarWidth, kBarHeight, VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP);
	layout->AddChild(fStopBar, VD_View::ALIGN_LEFT, 0);
	layout->Pop();
}

void SS_Gradient2Dlog::UpdateValues(bool toModel)
{
	if (fTypeMenu == nullptr || fThroughAlphaBox == nullptr || fColorSwatch == nullptr)
		return;
	VD_Menu* menu = fTypeMenu->Menu();
	if (toModel) {
		const int32_t checked = menu != nullptr ? menu->FirstCheckedMsg() : -1;
		if (checked >= kKindMessage && checked <= kKindMessage + 3)
			fCopy.fGradientType = checked - kKindMessage;
		fCopy.fThroughAlpha = fThroughAlphaBox->Value();
		return;
	}
	if (menu != nullptr) {
		for (int32_t kind = 0; kind < 4; kind++)
			menu->SetChecked(kKindMessage + kind, kind == fCopy.fGradientType);
	}
	fTypeMenu->Redraw(true);
	fThroughAlphaBox->SetValue(fCopy.fThroughAlpha, true, false);
	if (fCopy.CountStops() > 0)
		fColorSwatch->SetValue(fCopy.Stop(0)->fColor.CurRGB(), true, false);
}

void SS_Gradient2Dlog::ApplyToEdited()
{
	_CopyToEdited(fEdited);
}

void SS_Gradient2Dlog::_SendValueChanged()
{
	VD_Message changed(kValueChanged);
	StyleDlog::HandleMessage(&changed);
}

void SS_Gradient2Dlog::HandleMessage(VD_Message* message)
{
	if (message != nullptr && message->fWhat >= kKindMessage && message->fWhat <= kKindMessage + 3) {
		_SendValueChanged();
		return;
	}
	if (message != nullptr && message->fWhat == kColorMessage) {
		const rgb_color colour = fColorSwatch != nullptr ? fColorSwatch->Value()
		                                                 : rgb_color {255, 255, 255, 255};
		for (int32_t i = 0; i < fCopy.CountStops(); i++) {
			GradientStop* stop = fCopy.Stop(i);
			if (stop->fSelected)
				stop->fColor.SetValue(stop->fColor.GetCurFrame(), colour);
		}
		_RefreshBar();
		_SendValueChanged();
		return;
	}
	StyleDlog::HandleMessage(message);
}

VD_Rect SS_Gradient2Dlog::StopBarRect() const
{
	if (fStopBar != nullptr) {
		const VD_Rect frame = fStopBar->GetLayerFrame();
		if (frame.right > frame.left)
			return frame;
	}
	return VD_Rect(0, 0, kBarWidth - 1, kBarHeight - 1);
}

int32_t SS_Gradient2Dlog::StopPixel(float location) const
{
	const VD_Rect bar = StopBarRect();
	const int32_t pixel = bar.left + Round(float(bar.right - bar.left) * location);
	return std::clamp(pixel, bar.left, bar.right);
}

float SS_Gradient2Dlog::PixelLocation(int32_t x) const
{
	const VD_Rect bar = StopBarRect();
	return std::clamp(float(x - bar.left) / float(bar.right - bar.left), 0.0f, 1.0f);
}

int32_t SS_Gradient2Dlog::_StopFrame() const
{
	const GradientStop* first = fCopy.Stop(0);
	return first != nullptr ? first->fLocation.GetCurFrame() : 0;
}

void SS_Gradient2Dlog::_ShowStopColor(const GradientStop& stop)
{
	if (fColorSwatch != nullptr)
		fColorSwatch->SetValue(stop.fColor.CurRGB(), true, false);
}

void SS_Gradient2Dlog::MouseDown(
    VD_Point point, int32_t button, int32_t modifiers, VD_Message* event)
{
	const VD_Rect bar = StopBarRect();
	if (point.x < bar.left - kStopReach || point.x > bar.right + kStopReach
	    || point.y < bar.bottom + 1 || point.y > bar.bottom + 16) {
		StyleDlog::MouseDown(point, button, modifiers, event);
		return;
	}
	fDragIndex = -1;
	bool hit = false;
	bool duplicate = false;
	float copyLocation = 0.0f;
	rgb_color copyColour {};
	for (int32_t i = 0; i < fCopy.CountStops(); i++) {
		GradientStop* stop = fCopy.Stop(i);
		stop->fSelected = false;
		if (hit || std::abs(StopPixel(stop->fLocation.CurValue()) - point.x) > kStopReach)
			continue;
		hit = true;
		if ((modifiers & kAltModifier) != 0) {
			duplicate = true;
			copyLocation = stop->fLocation.CurValue();
			copyColour = stop->fColor.CurRGB();
			continue;
		}
		stop->fSelected = true;
		_ShowStopColor(*stop);
		fDragIndex = i;
		bool keepTimer = false;
		if (i == fLastClickedIndex && fClickTimer.ElapsedSeconds() <= kDoubleClickSeconds) {
			keepTimer = fClickCount >= 1;
			fClickCount++;
		} else {
			fClickCount = 1;
		}
		fLastClickedIndex = i;
		if (!keepTimer)
			fClickTimer.Start();
	}
	if (!hit || duplicate) {
		// A new stop takes the gradient's own colour there, so the gradient looks the same.
		float location = copyLocation;
		rgb_color colour = copyColour;
		if (!duplicate) {
			location = PixelLocation(point.x);
			float rgba[4] = {1.0f, 1.0f, 1.0f, 1.0f};
			fCopy.ColorAt(location, rgba);
			colour = ColorOf(rgba);
		}
		const GradientStop* first = fCopy.Stop(0);
		const int32_t locationFrame = first != nullptr ? first->fLocation.GetCurFrame() : 0;
		const int32_t colourFrame = first != nullptr ? first->fColor.GetCurFrame() : 0;
		GradientStop* added = fCopy.AddStop(locationFrame, location, colour);
		if (colourFrame != locationFrame) {
			added->fColor.SetCurFrame(colourFrame);
			added->fColor.SetValue(colourFrame, colour);
		}
		added->fSelected = true;
		fDragIndex = fCopy.IndexOf(added);
		_ShowStopColor(*added);
	}
	_RefreshBar();
}

void SS_Gradient2Dlog::MouseMoved(VD_Point point, int32_t modifiers, VD_Message* event)
{
	GradientStop* stop = fCopy.Stop(fDragIndex);
	if (stop == nullptr) {
		StyleDlog::MouseMoved(point, modifiers, event);
		return;
	}
	stop->fLocation.SetValue(stop->fLocation.GetCurFrame(), PixelLocation(point.x));
	fCopy.SortStops();
	fDragIndex = fCopy.IndexOf(stop);
	_RefreshBar();
	_SendValueChanged();
}

void SS_Gradient2Dlog::MouseUp(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event)
{
	if (fDragIndex < 0) {
		StyleDlog::MouseUp(point, button, modifiers, event);
		return;
	}
	fDragIndex = -1;
	if (fClickCount == 2 && fClickTimer.ElapsedSeconds() < kDoubleClickSeconds
	    && fColorSwatch != nullptr) {
		// A double-click on a stop recolours the selected stop through the swatch's picker.
		fColorSwatch->OpenPicker();
		VD_Message picked(kColorMessage);
		HandleMessage(&picked);
	}
}

void SS_Gradient2Dlog::KeyDown(int32_t key, int32_t modifiers, int32_t extra)
{
	if (key != kDeleteKey && key != kBackspaceKey) {
		StyleDlog::KeyDown(key, modifiers, extra);
		return;
	}
	// A gradient keeps at least two stops.
	if (fCopy.CountStops() <= 2)
		return;
	for (int32_t i = 0; i < fCopy.CountStops(); i++) {
		if (!fCopy.Stop(i)->fSelected)
			continue;
		fCopy.RemoveStop(i);
		fDragIndex = -1;
		_RefreshBar();
		Refresh(bounds);
		_SendValueChanged();
		return;
	}
}

void SS_Gradient2Dlog::DrawViews()
{
	StyleDlog::DrawViews();
	_DrawStopBar();
}

void SS_Gradient2Dlog::_RefreshBar()
{
	_DrawStopBar();
	const VD_Rect bar = StopBarRect();
	Refresh(VD_Rect(bar.left - 10, bar.top, bar.right + 10, bar.bottom + 20));
}

void SS_Gradient2Dlog::_DrawStopBar()
{
	if (fStopBar == nullptr)
		return;
	VD_PixelBuffer* image = Image().Buffer();
	if (image == nullptr || image->data == nullptr || image->depth != 32)
		return;
	image->EnsureRowBytes();
	const int32_t s = std::max(1, fStopBar->GetPixelScale());
	const StopBarPainter paint {*image, s};
	const VD_Rect bar = StopBarRect();
	paint.Fill(bar.left - 10, bar.top, bar.right + 10, bar.bottom + 20,
	    VD_ThemeColors::WindowBackground);
	// A checkerboard of 8-unit squares shows through transparent parts of the gradient.
	for (int32_t i = 0; i < (bar.bottom - bar.top + 1) * s; i++) {
		for (int32_t j = 0; j < (bar.right - bar.left + 1) * s; j++) {
			const bool white = ((i & (8 * s)) == 0) == ((j & (8 * s)) == 0);
			paint.Blend(bar.left * s + j, bar.top * s + i,
			    white ? rgb_color {255, 255, 255, 255} : kMidGrey);
		}
	}
	for (int32_t x = bar.left; x <= bar.right; x++) {
		float rgba[4] = {1.0f, 1.0f, 1.0f, 1.0f};
		fCopy.ColorAt(PixelLocation(x), rgba);
		paint.Fill(x, bar.top, x, bar.bottom, ColorOf(rgba));
	}
	const rgb_color outline = VD_ThemeColors::WidgetOutline;
	paint.Outline(bar.left - 1, bar.top - 1, bar.right + 1, bar.bottom + 1, outline);
	for (int32_t i = 0; i < fCopy.CountStops(); i++) {
		const GradientStop* stop = fCopy.Stop(i);
		const int32_t f = StopPixel(stop->fLocation.CurValue());
		const int32_t top = bar.bottom + 7;
		const int32_t bottom = bar.bottom + 17;
		paint.Fill(f - 5, top, f + 5, bottom, rgb_color {255, 255, 255, 255});
		paint.Fill(f - 5, top, f, top + 5, kMidGrey);
		paint.Fill(f, top + 5, f + 5, bottom, kMidGrey);
		paint.Fill(f - 5, top, f + 5, bottom, stop->fColor.CurRGB());
		paint.Outline(f - 5, top, f + 5, bottom, outline);
		// The pointer from the bar down to the swatch: filled when the stop is selected.
		const int32_t apex = bar.bottom + 2;
		for (int32_t row = 0; row <= 5; row++) {
			if (stop->fSelected) {
				paint.Fill(f - row, apex + row, f + row, apex + row, outline);
			} else {
				paint.Fill(f - row, apex + row, f - row, apex + row, outline);
				paint.Fill(f + row, apex + row, f + row, apex + row, outline);
			}
		}
	}
}
