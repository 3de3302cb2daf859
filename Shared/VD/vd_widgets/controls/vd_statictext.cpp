#include "vd_widgets/controls/vd_statictext.h"

#include <algorithm>
#include <cstring>

#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

namespace {

constexpr int32_t kTextMargin = 4;
constexpr int32_t kFontPadding = 8;

} // namespace

VD_StaticText::VD_StaticText(
    const char* text, int32_t alignment, int32_t followFlags, VD_Font* font)
    : VD_BaseWidget(false, followFlags)
    , fText(text != nullptr ? text : "")
    , fAlignment(alignment)
{
	int32_t height = StandardWidgetHeight();
	if (font != nullptr) {
		SetFont(font);
		height = std::max(font->Height() + kFontPadding, height);
	}
	SetSize(_TextWidth(fText.Buffer()) + kTextMargin, height);
}

VD_StaticText::VD_StaticText(const VD_StaticText& source)
    : VD_BaseWidget(source)
    , fText(source.fText)
    , fAlignment(source.fAlignment)
{
}

VD_StaticText::~VD_StaticText() = default;

const char* VD_StaticText::ClassName() const
{
	return "VD_StaticText";
}

bool VD_StaticText::IsKindOf(const char* name) const
{
	if (name != nullptr && strcmp(name, "VD_StaticText") == 0)
		return true;
	return VD_BaseWidget::IsKindOf(name);
}

std::unique_ptr<VD_View> VD_StaticText::Clone() const
{
	return std::make_unique<VD_StaticText>(*this);
}

void VD_StaticText::DrawContent(VD_Graphics* graphics)
{
	// On a selected row the label reads in the selection's text colour.
	graphics->SetColor(IsHighlighted() ? VD_ThemeColors::ListSelectionText : VD_ThemeColors::Text);
	graphics->DrawTextInRect(fText.Buffer(), LocalBounds(), fAlignment, 4);
}
