#include "vd_widgets/controls/vd_dynamictext.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_number.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

namespace {

constexpr int32_t kDynamictextTextMargin = 4;

bool _IsSeparator(char c)
{
	return c == ' ' || c == '\r' || c == '\n';
}

bool _IsBlank(char c)
{
	return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string _Trimmed(const std::string& text)
{
	size_t first = 0;
	size_t last = text.size();
	while (first < last && _IsBlank(text[first]))
		first++;
	while (last > first && _IsBlank(text[last - 1]))
		last--;
	return text.substr(first, last - first);
}

int32_t _Width(VD_Font* font, const std::string& text)
{
	if (font == nullptr || text.empty())
		return 0;
	return font->StringWidth(text.c_str());
}

// The byte length of the first count UTF-8 characters of text.
size_t _CharBytes(const std::string& text, int32_t count)
{
	size_t at = 0;
	for (int32_t n = 0; n < count && at < text.size(); n++) {
		at++;
		while (at < text.size() && (uint8_t(text[at]) & 0xC0) == 0x80)
			at++;
	}
	return at;
}

int32_t _CharCount(const std::string& text)
{
	int32_t count = 0;
	for (char c : text) {
		if ((uint8_t(c) & 0xC0) != 0x80)
			count++;
	}
	return count;
}

} // namespace

VD_DynamicText::VD_DynamicText(const char* text, int32_t minimumWidth, int32_t alignment,
    int32_t followFlags, bool wrapped, VD_Font* font)
    : VD_BaseWidget(true, followFlags)
    , fText(text != nullptr ? text : "")
    , fAlignment(alignment)
    , fTextColor(VD_ThemeColors::Text)
    , fWrapped(wrapped)
{
	if (font != nullptr)
		SetFont(font);
	int32_t width = _TextWidth(fText.Buffer()) + kDynamictextTextMargin;
	if (minimumWidth > 0)
		width = std::max(width, minimumWidth);
	SetSize(width, StandardWidgetHeight());
}

VD_DynamicText::VD_DynamicText(const VD_DynamicText& source)
    : VD_BaseWidget(source)
    , fText(source.fText)
    , fPreviousText(source.fPreviousText)
    , fAlignment(source.fAlignment)
    , fClickable(source.fClickable)
    , fMessage(source.fMessage)
    , fHasTextColor(source.fHasTextColor)
    , fTextColor(source.fTextColor)
    , fWrapped(source.fWrapped)
{
}

VD_DynamicText::~VD_DynamicText() = default;

const char* VD_DynamicText::ClassName() const
{
	return "VD_DynamicText";
}

bool VD_DynamicText::IsKindOf(const char* name) const
{
	if (name != nullptr && strcmp(name, "VD_DynamicText") == 0)
		return true;
	return VD_BaseWidget::IsKindOf(name);
}

std::unique_ptr<VD_View> VD_DynamicText::Clone() const
{
	return std::make_unique<VD_DynamicText>(*this);
}

// #pragma mark - Value

void VD_DynamicText::SetValue(const char* text, bool redraw, bool notify)
{
	fPreviousText = fText;
	const bool notified = _BeginValueChange(notify);
	fText.Set(text);
	if (redraw)
		Redraw(true);
	_EndValueChange(notified);
}

void VD_DynamicText::SetValue(int32_t value, bool redraw, bool notify)
{
	char text[16];
	snprintf(text, sizeof(text), "%d", value);
	SetValue(text, redraw, notify);
}

void VD_DynamicText::SetValue(float value, bool redraw, bool notify)
{
	char text[64];
	snprintf(text, sizeof(text), "%0.2f", double(value));
	SetValue(text, redraw, notify);
}

void VD_DynamicText::SetValueFromObject(VD_Object* object, bool redraw, bool notify)
{
	VD_String text;
	if (object != nullptr && object->IsKindOf("VD_String"))
		text = *static_cast<VD_String*>(object);
	else if (object != nullptr && object->IsKindOf("VD_Number"))
		text.Set(static_cast<VD_Number*>(object)->Text());
	else if (object != nullptr && object->IsKindOf("VD_Message"))
		(void)static_cast<VD_Message*>(object)->FindString(kWidgetValueKey, text);
	// Copied: text may be this control's own value.
	const VD_String value(text);
	SetValue(value.Buffer(), redraw, notify);
}

bool VD_DynamicText::HasValueForKey(const char* key) const
{
	return key != nullptr && strcmp(key, kWidgetValueKey) == 0;
}

VD_Message* VD_DynamicText::ValueForKey(const char* key) const
{
	if (!HasValueForKey(key))
		return nullptr;
	auto* message = new VD_Message();
	message->Set(kWidgetValueKey, fText.Buffer());
	return message;
}

VD_Message* VD_DynamicText::PriorValueForKey(const char* key) const
{
	if (!HasValueForKey(key))
		return nullptr;
	auto* message = new VD_Message();
	message->Set(kWidgetValueKey, fPreviousText.Buffer());
	return message;
}

void VD_DynamicText::SetTextColor(rgb_color color)
{
	fHasTextColor = true;
	fTextColor = color;
	Redraw(true);
}

void VD_DynamicText::MouseUp(VD_Point, int32_t, int32_t, VD_Message*)
{
	if (fClickable)
		SendMessage(fMessage);
}

// #pragma mark - Face

std::vector<std::string> VD_DynamicText::WrapLines(VD_Font* font, const char* text, int32_t width)
{
	std::vector<std::string> lines;
	const std::string all = text != nullptr ? text : "";
	size_t start = 0;
	while (start < all.size()) {
		size_t accepted = start;
		bool lineDone = false;
		while (!lineDone && accepted < all.size()) {
			size_t separator = accepted;
			while (separator < all.size() && !_IsSeparator(all[separator]))
				separator++;
			const size_t candidateEnd = std::min(separator + 1, all.size());
			const std::string candidate = all.substr(start, candidateEnd - start);
			if (_Width(font, _Trimmed(candidate)) <= width) {
				accepted = candidateEnd;
				const std::string line = all.substr(start, accepted - start);
				if (line.find_first_of("\r\n") != std::string::npos)
					lineDone = true;
				continue;
			}
			if (accepted == start) {
				// The first word alone is too wide: cut it, keeping at least one character
				// so that even a control narrower than one character ends its layout.
				const std::string word = all.substr(start, separator - start);
				const int32_t count = _CharCount(word);
				const int32_t wordWidth = std::max(_Width(font, word), 1);
				int32_t keep = int32_t(int64_t(count) * std::max(width, 0) / wordWidth);
				keep = std::min(keep, count);
				while (keep > 1 && _Width(font, word.substr(0, _CharBytes(word, keep))) > width)
					keep--;
				keep = std::max(keep, 1);
				accepted = start + std::max<size_t>(_CharBytes(word, keep), 1);
			}
			lineDone = true;
		}
		lines.push_back(_Trimmed(all.substr(start, accepted - start)));
		start = accepted;
	}
	return lines;
}

VD_Point VD_DynamicText::PreferredSize()
{
	return fWrapped ? Size() : VD_BaseWidget::PreferredSize();
}

void VD_DynamicText::DrawContent(VD_Graphics* graphics)
{
	rgb_color color = fHasTextColor ? fTextColor : VD_ThemeColors::Text;
	if (!IsEnabled())
		color = VD_ThemeColors::DisabledText;
	graphics->SetColor(color);
	if (!fWrapped) {
		graphics->DrawTextInRect(fText.Buffer(), LocalBounds(), fAlignment, 4);
		return;
	}
	VD_Font* font = Font();
	const int32_t lineHeight = font != nullptr ? font->Height() : StandardWidgetHeight();
	int32_t top = 0;
	for (const std::string& line : WrapLines(font, fText.Buffer(), Width())) {
		if (!line.empty()) {
			graphics->DrawTextInRect(
			    line.c_str(), VD_Rect(0, top, Width() - 1, top + lineHeight - 1), 0, 0);
		}
		top += lineHeight;
	}
}
