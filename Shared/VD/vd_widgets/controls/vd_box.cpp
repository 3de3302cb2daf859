#include "vd_widgets/controls/vd_box.h"

#include <algorithm>
#include <cstring>

#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

namespace {

// Room around the child: the margin on each side.
constexpr int32_t kInset = 2 * VD_Box::kMargin;
constexpr int32_t kTitleRoom = 32;
// The title never comes closer than this to the right edge.
constexpr int32_t kTitleLimit = 15;

} // namespace

VD_Box::VD_Box(const char* title)
    : VD_BaseWidget(false, FOLLOW_LEFT | FOLLOW_TOP)
    , fTitle(title != nullptr ? title : "")
{
}

VD_Box::VD_Box(const VD_Box& source)
    : VD_BaseWidget(source)
    , fTitle(source.fTitle)
{
}

VD_Box::~VD_Box() = default;

const char* VD_Box::ClassName() const
{
	return "VD_Box";
}

bool VD_Box::IsKindOf(const char* name) const
{
	if (name != nullptr && strcmp(name, "VD_Box") == 0)
		return true;
	return VD_BaseWidget::IsKindOf(name);
}

std::unique_ptr<VD_View> VD_Box::Clone() const
{
	return std::make_unique<VD_Box>(*this);
}

int32_t VD_Box::_Ascent() const
{
	return Font() != nullptr ? Font()->Ascent() : 12;
}

VD_Point VD_Box::PreferredSize()
{
	const int32_t ascent = _Ascent();
	const int32_t titleWidth = _TextWidth(fTitle.Buffer());
	if (CountChildren() != 1)
		return VD_Point(titleWidth + kInset, ascent + kInset);
	const VD_Point child = ChildAt(0)->PreferredSize();
	return VD_Point(std::max(child.x + kInset, titleWidth + kTitleRoom), child.y + ascent + kInset);
}

void VD_Box::Layout()
{
	if (CountChildren() != 1) {
		VD_BaseWidget::Layout();
		return;
	}
	VD_View* child = ChildAt(0);
	child->Layout();
	const VD_Point childSize = child->PreferredSize();
	child->SetSize(childSize.x, childSize.y);
	const VD_Point own = PreferredSize();
	SetSize(own.x, own.y);
	child->MoveTo(kMargin, _Ascent() + kMargin);
}

void VD_Box::Relayout()
{
	const int32_t count = CountChildren();
	if (count == 1) {
		VD_View* child = ChildAt(0);
		child->SetSize(Width() - kInset, Height() - _Ascent() - kInset);
		child->Relayout();
		child->MoveTo(kMargin, _Ascent() + kMargin);
		return;
	}
	for (int32_t i = 0; i < count; i++)
		ChildAt(i)->Relayout();
}

void VD_Box::DrawContent(VD_Graphics* graphics)
{
	const float radius = float(GetLargeWidgetRadius());
	const int32_t ascent = _Ascent();
	const VD_Rect rect = LocalBounds();
	const int32_t L = rect.left;
	const int32_t T = rect.top;
	const int32_t Rt = rect.right;
	const int32_t B = rect.bottom;

	int32_t titleWidth = 0;
	if (!fTitle.IsEmpty() && Font() != nullptr)
		titleWidth = Font()->StringWidth(fTitle.Buffer(), GetPixelScale() > 1);
	titleWidth = std::min(titleWidth, Rt - L - kTitleLimit);
	const int32_t R = int32_t(radius);
	const int32_t titleLeft = L + R + 6;
	const int32_t titleRight = L + R + titleWidth + 8;

	VD_Rect body = rect;
	body.top += ascent / 2;
	graphics->SetSmoothing(true);
	graphics->FillGradientRect(
	    body, radius, true, VD_ThemeColors::BoxGradient1, VD_ThemeColors::BoxGradient2);
	graphics->SetColor(VD_ThemeColors::BoxOutline);
	if (fTitle.IsEmpty()) {
		graphics->FrameRect(rect);
		graphics->SetSmoothing(false);
		return;
	}
	const int32_t middle = T + (B - T + 1) / 2;
	const VD_Rect clips[3] = {
	    VD_Rect(L, middle, Rt, B),
	    VD_Rect(L, T, titleLeft - 4, middle - 1),
	    VD_Rect(titleRight + 4, T, Rt, middle - 1),
	};
	for (const VD_Rect& clip : clips) {
		if (clip.right < clip.left || clip.bottom < clip.top)
			continue;
		graphics->SetClipRect(clip);
		graphics->FrameRoundRect(body, radius);
		graphics->ResetClip();
	}
	graphics->SetSmoothing(false);
	const int32_t lineHeight = Font() != nullptr ? Font()->Height() : ascent;
	const int32_t textTop = body.top - lineHeight / 2;
	if (titleRight >= titleLeft) {
		graphics->SetClipRect(VD_Rect(titleLeft, T, titleRight, B));
		graphics->SetColor(VD_ThemeColors::Text);
		graphics->DrawTextInRect(fTitle.Buffer(),
		    VD_Rect(titleLeft, textTop, std::max(titleRight, Rt), textTop + lineHeight - 1), 0, 4);
		graphics->ResetClip();
	}
}
