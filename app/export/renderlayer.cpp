// The Render window's layer: its view and the row of controls below it.
#include "export/renderlayer.h"

#include <algorithm>

#include "export/renderview.h"
#include "lib_kovo/document/kovodoc.h"
#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_widgets/controls/vd_shortbutton.h"
#include "vd_widgets/controls/vd_slider.h"
#include "vd_widgets/controls/vd_statictext.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/menus/vd_popupmenu.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace {

constexpr int32_t kRenderLayerFollow = 15;
// Controls of the bottom row follow the bottom edge, on the left or the right.
constexpr int32_t kRenderLayerBottomLeft = 1 | 8;
constexpr int32_t kRenderLayerBottomRight = 4 | 8;
constexpr int32_t kRenderLayerEscape = -2;
constexpr int32_t kRenderLayerSaveAsWidth = 128;
constexpr int32_t kRenderLayerSliderWidth = 220;
constexpr int32_t kRenderLayerMinZoom = 10;
constexpr int32_t kRenderLayerMaxZoom = 400;
// The view's margins: 8 on the left, top and right, 40 above the bottom for the control row.
constexpr int32_t kRenderLayerMargin = 8;
constexpr int32_t kRenderLayerBottom = 40;
// The control row's top edge above the layer's bottom edge.
constexpr int32_t kRenderLayerRowTop = 28;

const struct {
	const char* extension;
	const char* label;
} kRenderLayerFormats[RenderLayer::kSaveFormats] = {
    {"png", "PNG"}, {"jpg", "JPEG"}, {"bmp", "BMP"}, {"tga", "Targa"}, {"tif", "TIFF"},
    {"webp", "WebP"}};

int32_t RenderLayerWidthOf(const VD_View* view)
{
	return view->Frame().right - view->Frame().left;
}

} // namespace

const char* RenderLayer::SaveExtension(int32_t n)
{
	return n >= 0 && n < kSaveFormats ? kRenderLayerFormats[n].extension : nullptr;
}

RenderLayer::RenderLayer(
    KovoDoc* document, bool render, int32_t width, int32_t height, int32_t& minimumWidth)
    : VD_Layer(kRenderLayerFollow)
{
	SetSize(width, height);

	fCacheButton = new VD_ShortButton(
	    Localize("/Windows/Render/RenderCache=Render Cache..."), kRenderCache, kRenderLayerBottomLeft);
	fCacheButton->Enable(false);
	fSaveAs = new VD_PopupMenu(kRenderLayerSaveAsWidth, false, kRenderLayerBottomLeft);
	auto* menu = new VD_Menu(Localize("/Windows/Render/SaveAs...=Save As..."));
	for (int32_t n = 0; n < kSaveFormats; n++)
		menu->AddItem(kRenderLayerFormats[n].label, 0, kFirstSaveAs + n);
	menu->AddSeparator();
	menu->AddItem(Localize("/Windows/Render/CopyToClipboard=Copy To Clipboard"), 0, kCopy);
	fSaveAs->SetMenu(menu);
	fSaveAs->Enable(false);
	fSampleButton = new VD_ShortButton(Localize("/Windows/Render/SampleGIFColors=Sample GIF Colors"),
	    kSampleGifColors, kRenderLayerBottomLeft);
	fSampleButton->Enable(false);
	fDefaultsButton = new VD_ShortButton(Localize("/Windows/Render/RestoreDefaults=Restore Defaults"),
	    kRestoreDefaults, kRenderLayerBottomRight);
	fPercent = new VD_StaticText("%");
	fField = new VD_TextControl(0, "100", kZoomField, FIELD_UINT);
	if (VD_Font* font = fField->Font())
		fField->SetSize(font->StringWidth("000") + 12, fField->Height());
	fSlider = new VD_Slider(kRenderLayerSliderWidth, false, false, kZoomSlider, kRenderLayerBottomRight);
	fSlider->SetRange(kRenderLayerMinZoom, kRenderLayerMaxZoom, false);
	fSlider->SetValue(100, false, false);
	fZoomLabel = new VD_StaticText(Localize("/Windows/Render/Zoom=Zoom:"));

	minimumWidth = (RenderLayerWidthOf(fCacheButton) + 17) + (RenderLayerWidthOf(fSampleButton) + 9)
	    + (RenderLayerWidthOf(fSaveAs) + 9) + (RenderLayerWidthOf(fDefaultsButton) + 1)
	    + (RenderLayerWidthOf(fPercent) + 13) + (RenderLayerWidthOf(fField) + 5)
	    + (RenderLayerWidthOf(fSlider) + 5) + (RenderLayerWidthOf(fZoomLabel) + 3);
	if (width < minimumWidth) {
		width = minimumWidth;
		SetSize(width, height);
	}

	// The view's area, narrowed and centred to the document when the document is smaller.
	VD_Rect area(kRenderLayerMargin, kRenderLayerMargin, width - 1 - kRenderLayerMargin,
	    height - 1 - kRenderLayerBottom);
	if (document != nullptr) {
		if (document->Width() < width - 1 - 15) {
			const int32_t spare = area.Width() - document->Width();
			area.left += spare / 2;
			area.right = area.left + document->Width() - 1;
		}
		if (document->Height() < height - 1 - 47) {
			const int32_t spare = area.Height() - document->Height();
			area.top += spare / 2;
			area.bottom = area.top + document->Height() - 1;
		}
	}
	fView = new RenderView(area, document, render);
	AddView(fView);

	const int32_t row = height - 1 - kRenderLayerRowTop;
	fCacheButton->MoveTo(7, row);
	fSaveAs->MoveTo(fCacheButton->Frame().right + 8, row);
	fSampleButton->MoveTo(fSaveAs->Frame().right + 8, row);
	int32_t right = width - 1 - 8;
	auto placeLeftOf = [&](VD_View* view, int32_t gap) {
		view->MoveTo(right - RenderLayerWidthOf(view), row);
		right = view->Frame().left - gap;
	};
	placeLeftOf(fDefaultsButton, 13);
	placeLeftOf(fPercent, 5);
	placeLeftOf(fField, 5);
	placeLeftOf(fSlider, 3);
	placeLeftOf(fZoomLabel, 0);
	for (VD_View* view : std::initializer_list<VD_View*> {fCacheButton, fSaveAs, fSampleButton,
	         fDefaultsButton, fPercent, fField, fSlider, fZoomLabel})
		AddView(view);
}

RenderLayer::~RenderLayer() = default;

void RenderLayer::KeyDown(int32_t key, int32_t modifiers, int32_t extra)
{
	if (key == kRenderLayerEscape) {
		if (VD_Wnd* window = Window())
			window->Close();
		return;
	}
	VD_Layer::KeyDown(key, modifiers, extra);
}

void RenderLayer::DrawViews()
{
	VD_PixelBuffer* buffer = Image().Buffer();
	if (buffer->data != nullptr) {
		buffer->Fill(VD_ThemeColors::WindowBackground);
		const VD_Rect frame = fView->Frame();
		buffer->FillRect(VD_Rect(frame.left - 1, frame.top - 1, frame.right + 1, frame.bottom + 1),
		    rgb_color {0, 0, 0, 255});
	}
	for (int32_t i = 0; i < CountViews(); i++)
		ViewAt(i)->Draw();
}

void RenderLayer::ApplyZoom()
{
	const int32_t value = fSlider->Value();
	fView->SetZoom(float(value) * 0.01f);
	fField->SetValue(value, true, false);
	fView->UpdateScreen();
}

void RenderLayer::ShowZoomValue(int32_t percent)
{
	percent = std::clamp(percent, kRenderLayerMinZoom, kRenderLayerMaxZoom);
	fSlider->SetValue(percent, true, false);
	fField->SetValue(fSlider->Value(), true, false);
}

void RenderLayer::ApplyZoomField()
{
	const int32_t value = std::clamp(fField->IntValue(), kRenderLayerMinZoom, kRenderLayerMaxZoom);
	fField->SetValue(value, true, false);
	fSlider->SetValue(value, true, false);
	ApplyZoom();
}

void RenderLayer::EnableActions()
{
	fCacheButton->Enable(true);
	fSaveAs->Enable(true);
	fSampleButton->Enable(true);
}
