#include "mainlayer/statusbar.h"

#include <algorithm>
#include <cstring>

#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/views/vd_layer.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

namespace {

// Alignment codes of DrawTextInRect.
constexpr int32_t kAlignLeft = 0;
constexpr int32_t kAlignRight = 1;
constexpr int32_t kAlignMiddle = 4;

} // namespace

StatusBar::StatusBar(const VD_Rect& rect, bool atBottom)
    : VD_View(FOLLOW_LEFT | FOLLOW_RIGHT | (atBottom ? FOLLOW_BOTTOM : FOLLOW_TOP))
{
	MoveTo(rect.left, rect.top);
	SetSize(rect.right - rect.left + 1, rect.bottom - rect.top + 1);
}

StatusBar::~StatusBar() = default;

const char* StatusBar::ClassName() const
{
	return "StatusBar";
}

void StatusBar::HandleMessage(VD_Message* message)
{
	// Clicks and commands that reach the bar are the main layer's.
	if (Parent() != nullptr)
		Parent()->HandleMessage(message);
	else if (VD_Layer* owner = FindLayer())
		owner->HandleMessage(message);
}

VD_Rect StatusBar::MainTextRect(const VD_Rect& bounds, int32_t rightWidth)
{
	return VD_Rect(bounds.left + kTextInset, bounds.top,
	    bounds.right - kTextInset - std::max(rightWidth, 0) - kRightTextGap, bounds.bottom);
}

void StatusBar::Draw()
{
	VD_Graphics* graphics = GetGraphics();
	if (graphics == nullptr)
		return;
	const VD_Rect frame = Frame();
	const VD_Rect bounds(0, 0, frame.right - frame.left, frame.bottom - frame.top);
	graphics->Clear(VD_ThemeColors::WindowBackground);
	graphics->SetColor(VD_ThemeColors::WidgetOutline);
	graphics->FrameRect(bounds);
	graphics->SetSmoothing(true);
	graphics->FrameRoundRect(bounds, float(GetWidgetSpacing()));
	graphics->SetSmoothing(false);
	graphics->SetColor(VD_ThemeColors::Text);
	VD_Font* font = WidgetFont();
	graphics->SetFont(font);
	const VD_Rect textArea(bounds.left + kTextInset, bounds.top, bounds.right - kTextInset,
	    bounds.bottom);
	graphics->DrawTextInRect(fRightText.Buffer(), textArea, kAlignRight, kAlignMiddle);
	int32_t rightWidth = 0;
	if (font != nullptr && !fRightText.IsEmpty())
		rightWidth = font->StringWidth(fRightText.Buffer(), graphics->ViewPixelScaling() > 1);
	// A long description ends before the indicator, whatever the indicator's width.
	const VD_Rect mainArea = MainTextRect(bounds, rightWidth);
	graphics->SetClipRect(mainArea);
	graphics->DrawTextInRect(fText.Buffer(), mainArea, kAlignLeft, kAlignMiddle);
	graphics->ResetClip();
	graphics->EndDraw();
}

void StatusBar::_Show()
{
	Draw();
	UpdateScreen();
}

void StatusBar::SetText(const char* text)
{
	const char* value = text != nullptr ? text : "";
	if (std::strcmp(fText.Buffer(), value) == 0)
		return;
	fText.Set(value);
	_Show();
}

void StatusBar::SetRightText(const char* text)
{
	// Playback sets the same rate text at every frame: only a new text is drawn.
	const char* value = text != nullptr ? text : "";
	if (std::strcmp(fRightText.Buffer(), value) == 0)
		return;
	fRightText.Set(value);
	_Show();
}
