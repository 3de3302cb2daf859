#include "scripting/vd_fontpreview.h"

#include <cmath>
#include <memory>

#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/styles/k_style.h"
#include "scripting/scriptpreviews.h"
#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_installedfonts.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_colorvector.h"
#include "vd_base/foundation/vd_objectgone.h"
#include "vd_base/foundation/vd_rect.h"

namespace {

// Half the brightness of white, sqrt(3) / 2: from here on the ground turns black.
const float kLightText = std::sqrt(3.0f) * 0.5f;

} // namespace

VD_FontPreview::VD_FontPreview(int32_t width, int32_t height)
    : VD_View(FOLLOW_LEFT | FOLLOW_TOP)
{
	SetSize(width, height);
	TrackScriptPreview(this);
}

VD_FontPreview::~VD_FontPreview()
{
	ForgetScriptPreview(this);
	NotifyObjectGone(this, sizeof(*this));
}

void VD_FontPreview::SetPreviewText(const char* text)
{
	fPreviewText = text != nullptr ? text : "";
}

void VD_FontPreview::SetFontName(const char* name)
{
	fFontName = name != nullptr ? name : "";
}

rgb_color VD_FontPreview::TextColor()
{
	const KovoModelState& state = KovoModelState::Instance();
	const K_Shape* properties = state.newShapeProperties;
	if (properties == nullptr)
		return state.fillCol;
	const K_Style* source = &properties->fMyStyle;
	if (!source->fDefineFillCol) {
		if (properties->fInheritedStyle2 != nullptr && properties->fInheritedStyle2->fDefineFillCol)
			source = properties->fInheritedStyle2;
		else if (properties->fInheritedStyle != nullptr
		    && properties->fInheritedStyle->fDefineFillCol)
			source = properties->fInheritedStyle;
	}
	return source->fFillCol.CurValue().AsColorStruct();
}

rgb_color VD_FontPreview::GroundFor(rgb_color text)
{
	const float r = text.r / 255.0f;
	const float g = text.g / 255.0f;
	const float b = text.b / 255.0f;
	const bool dark = std::sqrt(r * r + g * g + b * b) < kLightText;
	return dark ? rgb_color {255, 255, 255, 255} : rgb_color {0, 0, 0, 255};
}

int32_t VD_FontPreview::FontSizeFor(int32_t height)
{
	const int32_t h = height - 1;
	return h - (h + 1) / 2 + 1;
}

void VD_FontPreview::Draw()
{
	VD_Graphics* graphics = GetGraphics();
	if (graphics == nullptr)
		return;
	const rgb_color text = TextColor();
	graphics->Clear(GroundFor(text));
	const VD_Rect area(0, 0, Width() - 1, Height() - 1);
	if (std::unique_ptr<VD_Font> font = FindFont(fFontName.Buffer()); font != nullptr) {
		(void)font->SetPixelSize(FontSizeFor(Height()));
		VD_Font* kept = graphics->Font();
		graphics->SetFont(font.get());
		graphics->SetColor(text);
		graphics->DrawTextInRect(fPreviewText.Buffer(), area, 4, 4);
		graphics->SetFont(kept);
	}
	graphics->SetColor(VD_ThemeColors::WidgetOutline);
	graphics->FrameRect(area);
}

void VD_FontPreview::UpdateScreen()
{
	Draw();
	VD_View::UpdateScreen();
}
