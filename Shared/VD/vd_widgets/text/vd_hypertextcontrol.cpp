#include "vd_widgets/text/vd_hypertextcontrol.h"

#include <string>
#include <vector>

#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_guibase/shell/vd_cursor.h"
#include "vd_widgets/text/vd_textlayout_p.h"
#include "vd_widgets/text/vd_utf8_p.h"

namespace {

VD_Cursor* HandCursor()
{
	static VD_Cursor sCursor("curs_hand_pointing", 6, 2);
	return sCursor.Handle() != nullptr ? &sCursor : nullptr;
}

} // namespace

VD_HyperTextControl::VD_HyperTextControl(
    const VD_TextControlSettings& field, const char* link, int32_t followFlags)
    : VD_TextControl(field, followFlags)
    , fLink(link != nullptr ? link : "")
{
}

VD_HyperTextControl::~VD_HyperTextControl() = default;

bool VD_HyperTextControl::_Inside(VD_Point point) const
{
	return point.x >= 0 && point.y >= 0 && point.x <= Width() && point.y <= Height();
}

void VD_HyperTextControl::MouseDown(VD_Point point, int32_t, int32_t, VD_Message*)
{
	_HideToolTip();
	if (!IsEnabled())
		return;
	fHover = true;
	fPressed = true;
	fCaret = fAnchor = 0;
	fLastMousePoint = point;
	fCaretFrame = 0;
	Redraw(true);
}

void VD_HyperTextControl::MouseMoved(VD_Point point, int32_t, VD_Message*)
{
	TrackToolTip(point);
	const bool inside = _Inside(point);
	if (inside)
		SetCursor(HandCursor());
	if (inside == fHover)
		return;
	fHover = inside;
	if (fPressed)
		Redraw(true);
}

void VD_HyperTextControl::MouseUp(VD_Point point, int32_t, int32_t, VD_Message*)
{
	fHover = false;
	fPressed = false;
	Redraw(true);
	if (fMessage != 0 && _Inside(point))
		SendMessage(fMessage);
}

void VD_HyperTextControl::DrawContent(VD_Graphics* graphics)
{
	const bool enabled = IsEnabled();
	const int32_t height = Height();
	graphics->SetSmoothing(true);
	if (!fLabel.IsEmpty()) {
		const VD_Rect labelRect(0, 0, fLabelWidth - fLabelGap / 2, height - 1);
		graphics->SetClipRect(labelRect);
		graphics->SetColor(VD_ThemeColors::Text);
		graphics->DrawTextWithHalo(-1, 128, fLabel.Buffer(), labelRect, 0, 4);
		graphics->ResetClip();
	}
	VD_Font* font = Font();
	const int32_t ascent = font != nullptr ? font->Ascent() : 0;
	const VD_Rect area = TextArea();
	const VD_Rect field(fLabelWidth, 0, Width() - 1, height - 1);
	std::string shown(fDisplayText.Buffer());
	if (fKind == FIELD_PASSWORD)
		shown.assign(size_t(VD_Utf8::CountCharacters(shown.data(), int32_t(shown.size()))), '*');

	if (fKind == FIELD_MULTILINE) {
		rgb_color color = VD_ThemeColors::DisabledText;
		if (enabled)
			color = fHover ? VD_ThemeColors::Selection : _TextColor();
		const std::string text(fText.Buffer());
		auto width = [this](const std::string& s) { return _TextWidth(s.c_str()); };
		const std::vector<VD_TextLayout::Line> lines
		    = VD_TextLayout::WrapLines(text, area.right - area.left + 1, width);
		const int32_t lineHeight = font != nullptr ? font->Height() : 12;
		graphics->SetClipRect(area);
		graphics->SetColor(color);
		int32_t top = area.top;
		for (const VD_TextLayout::Line& line : lines) {
			int32_t start = line.start;
			int32_t end = line.end;
			while (start < end && text[size_t(start)] == ' ')
				start++;
			while (end > start && (text[size_t(end - 1)] == ' ' || text[size_t(end - 1)] == '\n'))
				end--;
			const std::string chunk = text.substr(size_t(start), size_t(end - start));
			graphics->MoveTo(float(area.left), float(top));
			graphics->DrawText(chunk.c_str(), 1, 3);
			const float y = float(top + 1 + ascent);
			graphics->DrawLine(float(area.left), y, float(area.left + width(chunk)), y);
			top += lineHeight;
		}
		graphics->ResetClip();
		return;
	}
	if (fEditable || fSelectable)
		return;
	rgb_color color = _DisabledColor();
	if (enabled)
		color = fPressed && fHover ? VD_ThemeColors::Selection : _TextColor();
	graphics->SetClipRect(field);
	graphics->SetColor(color);
	graphics->DrawTextWithHalo(enabled ? fHaloRadius : -1, enabled ? fHaloOpacity : 128,
	    shown.c_str(), field, fAlignment, 4);
	// The underline starts at the left edge whatever the alignment.
	const float y = float(area.top + 1 + ascent);
	graphics->SetSmoothing(false);
	graphics->DrawLine(float(field.left), y, float(field.left + _TextWidth(shown.c_str())), y);
	graphics->SetSmoothing(true);
	graphics->ResetClip();
}
