#include "vd_widgets/text/vd_textcontrol.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_notificationcenter.h"
#include "vd_base/foundation/vd_number.h"
#include "vd_guibase/shell/vd_cursor.h"
#include "vd_guibase/shell/vd_framework.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_guibase/views/vd_layer.h"
#include "vd_platform/thread/vdp_beep.h"
#include "vd_platform/window/vdp_mouse.h"
#include "vd_widgets/scrolling/vd_scrollingview.h"
#include "vd_widgets/text/vd_nativetexteditor.h"
#include "vd_widgets/text/vd_textlayout_p.h"
#include "vd_widgets/text/vd_utf8_p.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

namespace {

constexpr float kFramesPerSecond = 20.0f;
constexpr int32_t kBlinkFrames = 20;
constexpr int32_t kCaretShownFrames = 12;
constexpr int32_t kTextPadding = 16;
constexpr int32_t kFontPadding = 8;
constexpr int32_t kCaretMargin = 8;
constexpr int32_t kDragUnitsPerStep = 8;
constexpr float kConstantMessageSeconds = 0.1f;
// MK_LBUTTON, MK_RBUTTON and MK_MBUTTON of the mouse key state.
constexpr uintptr_t kAnyMouseButton = 0x0001 | 0x0002 | 0x0010;

constexpr int32_t kShift = 1;
constexpr int32_t kControl = 2;
constexpr int32_t kAlt = 4;

constexpr int32_t kReturnKey = -1;
constexpr int32_t kTabKey = -3;
constexpr int32_t kBackspaceKey = -4;
constexpr int32_t kDeleteKey = -5;
constexpr int32_t kHomeKey = -6;
constexpr int32_t kEndKey = -7;
constexpr int32_t kLeftKey = -10;
constexpr int32_t kUpKey = -11;
constexpr int32_t kRightKey = -12;
constexpr int32_t kDownKey = -13;

const char* const kEllipsis = "\xE2\x80\xA6";

// The text with CR LF and lone CR turned into LF.
VD_String NormalizeLineEnds(const char* text)
{
	std::string out;
	if (text != nullptr) {
		for (const char* p = text; *p != '\0'; p++) {
			if (*p == '\r') {
				out += '\n';
				if (p[1] == '\n')
					p++;
			} else {
				out += *p;
			}
		}
	}
	return VD_String(out.c_str());
}

bool IsNumericKind(int32_t kind, const char* text)
{
	if (kind >= FIELD_INT && kind <= FIELD_UFLOAT)
		return true;
	return kind == FIELD_TIMECODE && strchr(text, ':') == nullptr && strchr(text, ';') == nullptr;
}

bool IsNativeKind(int32_t kind)
{
	return kind == FIELD_TEXT || kind == FIELD_NODIGITS || kind == FIELD_PASSWORD
	    || kind == FIELD_MULTILINE;
}

// Pasted text cut down to what the kind takes: whole characters only, line breaks only in
// multi-line fields, no other control characters.
std::string FilterPaste(int32_t kind, const char* text)
{
	std::string out;
	if (text == nullptr)
		return out;
	const VD_String normal = NormalizeLineEnds(text);
	const char* p = normal.Buffer();
	const int32_t length = normal.Length();
	for (int32_t i = 0; i < length;) {
		const int32_t next = VD_Utf8::Next(p, length, i);
		const uint8_t lead = uint8_t(p[i]);
		bool keep;
		if (lead == '\n')
			keep = kind == FIELD_MULTILINE;
		else if (lead < 32 || lead == 127)
			keep = false;
		else if (lead > 127)
			keep = (kind == FIELD_TEXT || kind == FIELD_NODIGITS || kind == FIELD_PASSWORD
			           || kind == FIELD_MULTILINE)
			    && VD_Utf8::IsValid(p + i, next - i);
		else
			keep = VD_TextControl::AcceptsCharacter(kind, lead);
		if (keep)
			out.append(p + i, size_t(next - i));
		i = next;
	}
	return out;
}

// The shortened text of the display: the text without a run of its characters, with "…" at
// the cut when ellipsis is set and more than one character is kept.
std::string Shorten(const std::string& text, int32_t n, int32_t truncation, bool ellipsis)
{
	const char* p = text.data();
	const int32_t length = int32_t(text.size());
	const int32_t c = VD_Utf8::CountCharacters(p, length);
	n = std::max(n, 0);
	const bool marked = ellipsis && n > 1;
	const int32_t k = std::min(marked ? n - 1 : n, c);
	const int32_t r = c - k;
	int32_t b;
	if (truncation == 1) {
		b = 1;
	} else if (truncation == 2) {
		int32_t s = c / 2 < r / 2 ? 0 : c / 2 - r / 2;
		if (s + r >= c)
			s--;
		b = s + 1;
	} else {
		b = k;
	}
	// With nothing kept the first character goes too, so the result can still fit.
	if (truncation == 1 && k == 0)
		b = 0;
	b = std::clamp(b, 0, c);
	const int32_t e = std::min(b + r, c);
	const int32_t from = VD_Utf8::ByteIndex(p, length, b);
	const int32_t to = VD_Utf8::ByteIndex(p, length, e);
	std::string out = text.substr(0, size_t(from));
	if (marked)
		out += kEllipsis;
	out += text.substr(size_t(to));
	return out;
}

// The text less a run of whole words from its middle, the ellipsis (or a blank) in their place:
// its first and last words stay, as many words as fit, the run as near the middle as can be
// (nearer the start when two are as near, so that more of a name's end shows). Empty when not
// even the first and last words fit.
std::string WithoutMiddleWords(const std::string& text, int32_t available, bool ellipsis,
    const std::function<int32_t(const char*)>& width)
{
	std::vector<std::string> words;
	for (size_t start = 0; start <= text.size();) {
		size_t end = text.find(' ', start);
		if (end == std::string::npos)
			end = text.size();
		if (end > start)
			words.push_back(text.substr(start, end - start));
		start = end + 1;
	}
	const std::string cut = ellipsis ? std::string(" ") + kEllipsis + " " : std::string(" ");
	const size_t count = words.size();
	for (size_t kept = count - 1; count >= 3 && kept >= 2; kept--) {
		std::vector<size_t> leads;
		for (size_t lead = 1; lead < kept; lead++)
			leads.push_back(lead);
		std::stable_sort(leads.begin(), leads.end(), [kept](size_t a, size_t b) {
			const auto off = [kept](size_t lead) {
				return lead * 2 > kept ? lead * 2 - kept : kept - lead * 2;
			};
			return off(a) < off(b);
		});
		for (size_t lead : leads) {
			std::string candidate;
			for (size_t i = 0; i < lead; i++)
				candidate.append(i > 0 ? " " : "").append(words[i]);
			candidate += cut;
			for (size_t i = count - (kept - lead); i < count; i++)
				candidate.append(i > count - (kept - lead) ? " " : "").append(words[i]);
			if (width(candidate.c_str()) <= available + 1)
				return candidate;
		}
	}
	return std::string();
}

VD_Cursor* ResizeCursor()
{
	static VD_Cursor sCursor("curs_hresize", 7, 7);
	return sCursor.Handle() != nullptr ? &sCursor : nullptr;
}

VD_Cursor* BeamCursor()
{
	return GetStandardCursor(StandardCursor::kIBeam);
}

} // namespace

// #pragma mark - Process-wide references

namespace {

// The views layer keeps the references as plain views; only text fields are answered here.
VD_TextControl* AsTextControl(VD_View* view)
{
	if (view == nullptr || !view->IsKindOf("VD_TextControl"))
		return nullptr;
	return static_cast<VD_TextControl*>(view);
}

} // namespace

VD_TextControl* FocusedTextControl()
{
	return AsTextControl(ActiveTextControl);
}

VD_TextControl* NativeEditingControl()
{
	return AsTextControl(EditingTextView);
}

// #pragma mark - Construction

VD_TextControl::VD_TextControl(int32_t width, const char* text, int32_t message, int32_t kind,
    int32_t followFlags, VD_Font* font)
    : VD_AnimatedWidget(kFramesPerSecond, false, true, followFlags)
{
	VD_TextControlSettings settings;
	settings.width = width;
	settings.text = text;
	settings.message = message;
	settings.kind = kind;
	settings.font = font;
	_Init(settings);
}

VD_TextControl::VD_TextControl(const VD_TextControlSettings& settings, int32_t followFlags)
    : VD_AnimatedWidget(kFramesPerSecond, false, true, followFlags)
{
	_Init(settings);
}

VD_TextControl::VD_TextControl(const VD_TextControl& source)
    : VD_AnimatedWidget(source)
    , fEditable(source.fEditable)
    , fBezel(source.fBezel)
    , fSelectable(source.fSelectable)
    , fDragged(source.fDragged)
    , fFocusingByClick(source.fFocusingByClick)
    , fFramedWhenReadOnly(source.fFramedWhenReadOnly)
    , fAlignment(source.fAlignment)
    , fTruncation(source.fTruncation)
    , fEllipsis(source.fEllipsis)
    , fCaretFrame(source.fCaretFrame)
    , fScrollOffset(source.fScrollOffset)
    , fCaret(source.fCaret)
    , fAnchor(source.fAnchor)
    , fLastMousePoint(source.fLastMousePoint)
    , fKind(source.fKind)
    , fWheelIncrement(source.fWheelIncrement)
    , fWheelInteger(source.fWheelInteger)
    , fMessage(source.fMessage)
    , fConstantMessages(source.fConstantMessages)
    , fNeverNative(source.fNeverNative)
    , fLabel(source.fLabel)
    , fLabelWidth(source.fLabelWidth)
    , fLabelGap(source.fLabelGap)
    , fHaloRadius(source.fHaloRadius)
    , fHaloOpacity(source.fHaloOpacity)
    , fText(source.fText)
    , fDisplayText(source.fDisplayText)
    , fReportedText(source.fReportedText)
    , fPreviousText(source.fText)
    , fTextColor(source.fTextColor)
    , fDisabledTextColor(source.fDisabledTextColor)
{
	// A copy is never focused: its source's caret state is kept, its editor is not.
	hasFocus = false;
	SetCursor(source.Cursor());
}

VD_TextControl::~VD_TextControl()
{
	_StopConstantTimer();
	_ClearFocusReferences();
	fEditor.reset();
	VD_NotificationCenter::ForgetHandler(this);
}

void VD_TextControl::_Init(const VD_TextControlSettings& settings)
{
	if (settings.font != nullptr)
		SetFont(settings.font);
	fText = NormalizeLineEnds(settings.text);
	fPreviousText = fText;
	fReportedText = fText;
	fLabel.Set(settings.label != nullptr ? settings.label : "");
	fEditable = settings.editable;
	fAlignment = fEditable ? 1 : settings.alignment;
	fTruncation = settings.truncation;
	fEllipsis = settings.ellipsis;
	fLabelGap = settings.labelGap;
	fBezel = settings.bezel;
	fSelectable = settings.selectable && Font() != nullptr && Font()->IsSystemFont();
	fFramedWhenReadOnly = settings.framedWhenReadOnly;
	fMessage = settings.message;
	fKind = settings.kind;
	if (fKind == FIELD_INT || fKind == FIELD_UINT || fKind == FIELD_TIMECODE)
		fWheelIncrement = 1.0f;
	else if (fKind == FIELD_FLOAT || fKind == FIELD_UFLOAT)
		fWheelIncrement = 0.25f;
	fCaret = fText.Length();
	fAnchor = 0;
	fTextColor = settings.textColor;
	if (fTextColor.a == 0)
		fTextColor = {VD_ThemeColors::Text.r, VD_ThemeColors::Text.g, VD_ThemeColors::Text.b, 0};
	fDisabledTextColor = settings.disabledTextColor;
	if (fDisabledTextColor.a == 0) {
		const rgb_color& theme = VD_ThemeColors::DisabledText;
		fDisabledTextColor = {theme.r, theme.g, theme.b, 0};
	}
	fHaloRadius = settings.haloRadius;
	fHaloOpacity = settings.haloOpacity;
	if ((fEditable && fBezel) || fSelectable)
		SetCursor(IsNumeric() ? ResizeCursor() : BeamCursor());

	fLabelWidth = fLabel.IsEmpty() ? 0 : fLabelGap + _TextWidth(fLabel.Buffer());
	const int32_t width
	    = std::max(_TextWidth(fText.Buffer()) + kTextPadding, settings.width) + fLabelWidth;
	int32_t height = StandardWidgetHeight();
	if (settings.font != nullptr)
		height = std::max(settings.font->Height() + kFontPadding, height);
	SetSize(width, height);
	_UpdateDisplayText();
	VD_NotificationCenter::Get()->AddObserver(this, VD_Wnd::MSG_WINDOW_ACTIVATED);
}

const char* VD_TextControl::ClassName() const
{
	return "VD_TextControl";
}

bool VD_TextControl::IsKindOf(const char* name) const
{
	if (name != nullptr && strcmp(name, "VD_TextControl") == 0)
		return true;
	return VD_AnimatedWidget::IsKindOf(name);
}

const char* VD_TextControl::Describe() const
{
	char head[96];
	snprintf(head, sizeof(head), "%s (%p) ", ClassName(), static_cast<const void*>(this));
	const std::string text = fEditor != nullptr
	    ? std::string(NormalizeLineEnds(fEditor->Text().c_str()).Buffer())
	    : std::string(fText.Buffer());
	fDescription.Set((std::string(head) + "\"" + text + "\"").c_str());
	return fDescription.Buffer();
}

bool VD_TextControl::HasValueForKey(const char* key) const
{
	return key != nullptr && strcmp(key, kWidgetValueKey) == 0;
}

VD_Message* VD_TextControl::ValueForKey(const char* key) const
{
	if (!HasValueForKey(key))
		return nullptr;
	auto* message = new VD_Message();
	if (fEditor != nullptr && !fUpdating) {
		VD_String text = NormalizeLineEnds(fEditor->Text().c_str());
		if (fKind != FIELD_MULTILINE) {
			std::string flat(text.Buffer());
			flat.erase(std::remove(flat.begin(), flat.end(), '\n'), flat.end());
			text.Set(flat.c_str());
		}
		message->Set(kWidgetValueKey, text.Buffer());
	} else {
		message->Set(kWidgetValueKey, fText.Buffer());
	}
	return message;
}

VD_Message* VD_TextControl::PriorValueForKey(const char* key) const
{
	if (!HasValueForKey(key))
		return nullptr;
	auto* message = new VD_Message();
	message->Set(kWidgetValueKey, fPreviousText.Buffer());
	return message;
}

std::unique_ptr<VD_View> VD_TextControl::Clone() const
{
	return std::make_unique<VD_TextControl>(*this);
}

// #pragma mark - Value

void VD_TextControl::SetValue(const char* text, bool redraw, bool notify)
{
	fPreviousText = fText;
	const bool notified = _BeginValueChange(notify);
	fText = NormalizeLineEnds(text);
	fReportedText = fText;
	fCaret = fAnchor = fText.Length();
	_UpdateDisplayText();
	if (fEditor != nullptr && !fUpdating) {
		fEditor->SetText(fText.Buffer());
		if (redraw)
			Redraw(true);
	} else if (redraw) {
		Redraw(true);
	}
	_EndValueChange(notified);
}

void VD_TextControl::SetValue(int32_t value, bool redraw, bool notify)
{
	char text[16];
	snprintf(text, sizeof(text), "%d", value);
	SetValue(text, redraw, notify);
}

void VD_TextControl::SetValue(float value, bool redraw, bool notify)
{
	SetValue(FormatFloat(fKind, value).Buffer(), redraw, notify);
}

VD_String VD_TextControl::FormatFloat(int32_t kind, float value)
{
	// Values no int can hold are written in full rather than through an overflowing cast.
	if (!std::isfinite(value))
		value = 0.0f;
	char text[64];
	const double rounded = std::round(double(value));
	if (kind == FIELD_INT || kind == FIELD_UINT || std::fabs(double(value) - rounded) < 0.0005) {
		snprintf(text, sizeof(text), "%.0f", rounded == 0.0 ? 0.0 : rounded);
		return VD_String(text);
	}
	snprintf(text, sizeof(text), "%0.4f", double(value));
	const size_t length = strlen(text);
	if (length >= 2 && text[length - 1] == '0' && text[length - 2] == '0')
		snprintf(text, sizeof(text), "%0.2f", double(value));
	return VD_String(text);
}

int32_t VD_TextControl::ParseInt(const char* text)
{
	if (text == nullptr)
		return 0;
	char* end = nullptr;
	const long long value = strtoll(text, &end, 10);
	if (end == text)
		return 0;
	// An overflow saturates, which the clamp turns into the limit.
	return int32_t(std::clamp<long long>(value, -kValueLimit, kValueLimit));
}

float VD_TextControl::ParseFloat(const char* text)
{
	if (text == nullptr)
		return 0.0f;
	char* end = nullptr;
	const double value = strtod(text, &end);
	if (end == text || std::isnan(value))
		return 0.0f;
	return float(std::clamp<double>(value, -kValueLimit, kValueLimit));
}

const char* VD_TextControl::Value()
{
	if (fEditor != nullptr && !fUpdating)
		_PullEditorText();
	return fText.Buffer();
}

int32_t VD_TextControl::IntValue()
{
	return ParseInt(Value());
}

float VD_TextControl::FloatValue()
{
	return ParseFloat(Value());
}

void VD_TextControl::_PullEditorText()
{
	VD_String text = NormalizeLineEnds(fEditor->Text().c_str());
	if (!WantsReturnKey()) {
		std::string flat(text.Buffer());
		flat.erase(std::remove(flat.begin(), flat.end(), '\n'), flat.end());
		text.Set(flat.c_str());
	}
	if (text == fText)
		return;
	const VD_String reported = fReportedText;
	fUpdating = true;
	SetValue(text.Buffer(), false, true);
	fUpdating = false;
	fReportedText = reported;
}

void VD_TextControl::SetValueFromObject(VD_Object* object, bool redraw, bool notify)
{
	VD_String text;
	if (object != nullptr) {
		if (object->IsKindOf("VD_String")) {
			text = *static_cast<VD_String*>(object);
		} else if (object->IsKindOf("VD_Number")) {
			text.Set(static_cast<VD_Number*>(object)->Text());
		} else if (object->IsKindOf("VD_Message")) {
			const char* value = nullptr;
			if (static_cast<VD_Message*>(object)->FindString(kWidgetValueKey, value))
				text.Set(value);
		}
	}
	SetValue(text.Buffer(), redraw, notify);
}

void VD_TextControl::SendIfChanged()
{
	Value();
	if (fText == fReportedText)
		return;
	fReportedText = fText;
	SetChanged(true);
	SendMessage(fMessage);
}

bool VD_TextControl::IsNumeric() const
{
	return IsNumericKind(fKind, fText.Buffer());
}

bool VD_TextControl::AcceptsCharacter(int32_t kind, int32_t c)
{
	const bool digit = c >= '0' && c <= '9';
	switch (kind) {
	case FIELD_INT:
		return digit || c == '-';
	case FIELD_FLOAT:
		return digit || c == '-' || c == '.';
	case FIELD_UINT:
		return digit;
	case FIELD_UFLOAT:
		return digit || c == '.';
	case FIELD_NODIGITS:
		return !digit;
	case FIELD_TIMECODE:
		return digit || c == ':' || c == ';';
	default:
		return true;
	}
}

// #pragma mark - Geometry and display text

VD_Rect VD_TextControl::TextArea() const
{
	const int32_t spacing = GetWidgetSpacing();
	const int32_t d = spacing < 4 ? 3 : spacing;
	return VD_Rect(fLabelWidth + d, 3, Width() - d, Height() - 3);
}

int32_t VD_TextControl::WrappedTextHeight() const
{
	const VD_Rect area = TextArea();
	auto width = [this](const std::string& s) { return _TextWidth(s.c_str()); };
	const size_t lines = std::max<size_t>(
	    VD_TextLayout::WrapLines(std::string(fText.Buffer()), area.right - area.left + 1, width)
	        .size(),
	    1);
	VD_Font* font = Font();
	const int32_t lineHeight = font != nullptr ? font->Height() : 12;
	return int32_t(lines) * lineHeight + (Height() - (area.bottom - area.top + 1));
}

void VD_TextControl::SetTruncation(int32_t truncation)
{
	if (truncation == fTruncation)
		return;
	fTruncation = truncation;
	_UpdateDisplayText();
	Redraw(true);
}

void VD_TextControl::SetSize(int32_t width, int32_t height)
{
	const bool remembered = preferredSize.x != 0 || preferredSize.y != 0;
	if (remembered && width == Width() && height == Height())
		return;
	VD_AnimatedWidget::SetSize(width, height);
	_UpdateDisplayText();
}

VD_String VD_TextControl::ShortenText(const char* text, int32_t available, int32_t truncation,
    bool ellipsis, const std::function<int32_t(const char*)>& width)
{
	const std::string whole = text != nullptr ? text : "";
	if (truncation == 0)
		return VD_String(whole.c_str());
	const int32_t W = available;
	const int32_t textWidth = width(whole.c_str());
	if (textWidth <= W + 1 || textWidth <= 0)
		return VD_String(whole.c_str());
	if (truncation == kTruncateBetweenWords) {
		const std::string shortened = WithoutMiddleWords(whole, W, ellipsis, width);
		if (!shortened.empty())
			return VD_String(shortened.c_str());
		truncation = 2;
	}
	const int32_t c = VD_Utf8::CountCharacters(whole.data(), int32_t(whole.size()));
	int32_t n = int32_t(int64_t(c) * std::max(W + 1, 0) / textWidth);
	std::string result = Shorten(whole, n, truncation, ellipsis);
	int32_t resultWidth = width(result.c_str());
	if (resultWidth > W + 1) {
		while (resultWidth > W + 1 && n > 0) {
			n--;
			result = Shorten(whole, n, truncation, ellipsis);
			resultWidth = width(result.c_str());
		}
	} else if (resultWidth < W - 4) {
		const int32_t bytes = int32_t(whole.size());
		while (n < bytes) {
			n++;
			std::string candidate = Shorten(whole, n, truncation, ellipsis);
			const int32_t candidateWidth = width(candidate.c_str());
			if (candidateWidth <= W + 1)
				result = std::move(candidate);
			if (candidateWidth >= W - 4)
				break;
		}
	}
	return VD_String(result.c_str());
}

void VD_TextControl::_UpdateDisplayText()
{
	if (fTruncation == 0) {
		fDisplayText = fText;
		return;
	}
	const VD_Rect area = TextArea();
	fDisplayText = ShortenText(fText.Buffer(), area.right - area.left, fTruncation, fEllipsis,
	    [this](const char* text) { return _TextWidth(text); });
}

// #pragma mark - Messages

void VD_TextControl::HandleMessage(VD_Message* message)
{
	if (message == nullptr) {
		VD_AnimatedWidget::HandleMessage(message);
		return;
	}
	if (message->fWhat == VD_Wnd::MSG_WINDOW_ACTIVATED) {
		void* window = nullptr;
		bool activate = true;
		message->FindPointer("Window", window);
		message->FindBool("Activate", activate);
		if (HasFocus() && !activate && window != nullptr && window == GetWnd())
			SetFocus(false);
		return;
	}
	if (message->fWhat == kConstantMessageTimer) {
		if (fConstantMessages)
			SendIfChanged();
		return;
	}
	VD_AnimatedWidget::HandleMessage(message);
}

void VD_TextControl::DrawFrame(VD_Graphics*, int32_t, float, float)
{
	fCaretFrame = (fCaretFrame + 1) % kBlinkFrames;
}

// #pragma mark - Focus

bool VD_TextControl::AcceptsFocus()
{
	if (!fEditable && !fSelectable)
		return false;
	if (IsNumeric())
		return TabFocusCycling || fFocusingByClick;
	return true;
}

void VD_TextControl::_SetCursorForFocus(bool focused)
{
	if (IsNumeric())
		SetCursor(focused ? BeamCursor() : ResizeCursor());
	else if (fEditable && !fBezel)
		SetCursor(focused ? BeamCursor() : nullptr);
}

void VD_TextControl::_ClearFocusReferences()
{
	if (ActiveTextControl == this)
		ActiveTextControl = nullptr;
	if (EditingTextView == this)
		EditingTextView = nullptr;
}

void VD_TextControl::_StopConstantTimer()
{
	if (fConstantTimer == 0)
		return;
	if (fTimerWindow != nullptr)
		fTimerWindow->StopTimer(fConstantTimer);
	fConstantTimer = 0;
	fTimerWindow = nullptr;
}

bool VD_TextControl::_VisibleInScrollingView() const
{
	for (VD_View* view = Parent(); view != nullptr; view = view->Parent()) {
		if (!view->IsKindOf("VD_ScrollingView"))
			continue;
		const VD_View* content = static_cast<VD_ScrollingView*>(view)->ContentView();
		if (content == nullptr)
			return true;
		VD_Rect area = content->ViewToWindow(content->LocalBounds());
		area.left += 2;
		area.top += 2;
		area.right -= 2;
		area.bottom -= 2;
		const VD_Rect field = ViewToWindow(VD_Rect(fLabelWidth, 0, Width() - 1, Height() - 1));
		return field.left >= area.left && field.top >= area.top && field.right <= area.right
		    && field.bottom <= area.bottom;
	}
	return true;
}

void VD_TextControl::_OpenEditor()
{
	fEditor = std::make_unique<VD_NativeTextEditor>(
	    fKind == FIELD_MULTILINE, fKind == FIELD_PASSWORD, !fEditable);
	fEditor->SetText(fText.Buffer());
	fEditor->Select(0, int32_t(fEditor->Text().size()));
	if (fEditable && fConstantMessages) {
		if (VD_Wnd* window = GetWnd()) {
			fConstantTimer
			    = window->StartTimer(kConstantMessageSeconds, this, kConstantMessageTimer, nullptr);
			fTimerWindow = fConstantTimer != 0 ? window : nullptr;
		}
	}
	// Opened by a press that the view has yet to receive.
	fOpenedByPress = (vdp::Mouse::KeyState() & kAnyMouseButton) != 0;
	ActiveTextControl = this;
	EditingTextView = this;
	fCaretFrame = 0;
	if (fEditable)
		StartAnimation();
	Redraw(true);
}

void VD_TextControl::FocusChanged(bool focused)
{
	VD_AnimatedWidget::FocusChanged(focused);
	if (focused) {
		if (!_VisibleInScrollingView()) {
			SetFocus(false);
			return;
		}
		_SetCursorForFocus(true);
		const VD_Layer* layer = FindLayer();
		if (IsNativeKind(fKind) && !fNeverNative && fEditor == nullptr && layer != nullptr
		    && GetWnd() != nullptr) {
			_OpenEditor();
			return;
		}
		fCaretFrame = 0;
		fAnchor = 0;
		fCaret = fText.Length();
		Redraw(true);
		ActiveTextControl = this;
		if (EditingTextView == this)
			EditingTextView = nullptr;
		if (fEditable)
			StartAnimation();
		return;
	}
	_SetCursorForFocus(false);
	if (fEditor != nullptr) {
		_StopConstantTimer();
		StopAnimation();
		SendIfChanged();
		fEditor.reset();
		fCaret = fText.Length();
		fAnchor = 0;
		Redraw(true);
		_ClearFocusReferences();
		return;
	}
	fCaretFrame = 0;
	fAnchor = 0;
	fCaret = fText.Length();
	Redraw(true);
	_ClearFocusReferences();
	StopAnimation();
	SendIfChanged();
}

void VD_TextControl::SelectAllAndFocus()
{
	fCaret = fText.Length();
	fAnchor = 0;
	if (fEditor != nullptr) {
		fEditor->Select(0, int32_t(fEditor->Text().size()));
		Redraw(true);
		return;
	}
	Redraw(true);
}

void VD_TextControl::MoveCaretToEnd()
{
	if (fEditor != nullptr) {
		const int32_t end = int32_t(fEditor->Text().size());
		fEditor->Select(end, end);
	} else {
		fCaret = fAnchor = fText.Length();
	}
	Redraw(true);
}

bool VD_TextControl::WantsReturnKey()
{
	return fKind == FIELD_MULTILINE;
}

bool VD_TextControl::WantsReturnForComposition()
{
	const char* locale = GetUILocale();
	return locale != nullptr && strcmp(locale, "JA") == 0
	    && (fKind == FIELD_TEXT || fKind == FIELD_PASSWORD);
}

// #pragma mark - Keys

void VD_TextControl::KeyDown(int32_t key, int32_t modifiers, int32_t)
{
	if (!IsEnabled())
		return;
	if (fEditor != nullptr)
		_EditorKey(key, modifiers);
	else
		_FrameworkKey(key, modifiers);
}

void VD_TextControl::_EditorKey(int32_t key, int32_t modifiers)
{
	VD_NativeTextEditor& editor = *fEditor;
	const bool extend = (modifiers & kShift) != 0;
	if ((modifiers & (kControl | kAlt)) != 0 && key > 0) {
		VD_Wnd* window = GetWnd();
		switch (key) {
		case 'a':
		case 'A':
			editor.Select(0, int32_t(editor.Text().size()));
			break;
		case 'c':
		case 'C':
		case 'x':
		case 'X':
			// As the system's password fields, the editor never copies a password out.
			if (window != nullptr && editor.HasSelection() && !editor.IsPassword())
				window->CopyTextToClipboard(editor.SelectedText().c_str());
			if (key == 'x' || key == 'X')
				editor.DeleteSelection();
			break;
		case 'v':
		case 'V':
			if (window != nullptr) {
				if (const char* clip = window->ClipboardText())
					editor.Insert(FilterPaste(fKind, clip).c_str());
			}
			break;
		default:
			return;
		}
	} else {
		switch (key) {
		case kBackspaceKey:
			editor.DeleteBackward();
			break;
		case kDeleteKey:
			editor.DeleteForward();
			break;
		case kLeftKey:
			editor.MoveLeft(extend);
			break;
		case kRightKey:
			editor.MoveRight(extend);
			break;
		case kHomeKey:
			editor.MoveHome(extend);
			break;
		case kEndKey:
			editor.MoveEnd(extend);
			break;
		case kReturnKey:
			if (!editor.IsMultiLine())
				return;
			editor.Insert("\n");
			break;
		case kUpKey:
		case kDownKey:
			if (!editor.IsMultiLine())
				return;
			_MoveEditorLine(key == kUpKey ? -1 : 1, extend);
			break;
		default:
			// Control characters come with their keys, handled above.
			if (key < 32 || key == 127)
				return;
			editor.TypeUnit(uint32_t(key));
			break;
		}
	}
	fCaretFrame = 0;
	Redraw(true);
}

void VD_TextControl::_MoveEditorLine(int32_t direction, bool extend)
{
	VD_NativeTextEditor& editor = *fEditor;
	const std::string& text = editor.Text();
	const char* p = text.data();
	const VD_Rect area = TextArea();
	auto width = [this](const std::string& s) { return _TextWidth(s.c_str()); };
	const std::vector<VD_TextLayout::Line> lines
	    = VD_TextLayout::WrapLines(text, area.right - area.left + 1, width);
	const int32_t caret = editor.Caret();
	int32_t row = int32_t(lines.size()) - 1;
	for (size_t i = 0; i < lines.size(); i++) {
		if (caret < lines[i].end) {
			row = int32_t(i);
			break;
		}
	}
	const int32_t target = row + direction;
	int32_t index;
	if (target < 0) {
		index = 0;
	} else if (target >= int32_t(lines.size())) {
		index = int32_t(text.size());
	} else {
		int32_t start = lines[size_t(row)].start;
		while (start < caret && (p[start] == ' ' || p[start] == '\t'))
			start++;
		const int32_t x = area.left + width(text.substr(size_t(start), size_t(caret - start)));
		VD_Font* font = Font();
		const int32_t lineHeight = font != nullptr ? std::max(font->Height(), 1) : 1;
		index = CharacterIndexAt(VD_Point(x, area.top + target * lineHeight + lineHeight / 2));
	}
	editor.Select(extend ? editor.Anchor() : index, index);
}

void VD_TextControl::_ReplaceSelection(const char* chunk)
{
	const int32_t start = std::min(fCaret, fAnchor);
	const int32_t end = std::max(fCaret, fAnchor);
	std::string text(fText.Buffer());
	text.replace(size_t(start), size_t(end - start), chunk);
	const int32_t caret = start + int32_t(strlen(chunk));
	const VD_String reported = fReportedText;
	SetValue(text.c_str(), true, true);
	fReportedText = reported;
	fCaret = fAnchor = std::min(caret, fText.Length());
}

void VD_TextControl::_FrameworkKey(int32_t key, int32_t modifiers)
{
	const char* text = fText.Buffer();
	const int32_t length = fText.Length();
	if ((modifiers & (kControl | kAlt)) != 0 && key != kBackspaceKey) {
		VD_Wnd* window = GetWnd();
		const int32_t start = std::min(fCaret, fAnchor);
		const int32_t end = std::max(fCaret, fAnchor);
		switch (key) {
		case 'a':
		case 'A':
			fAnchor = 0;
			fCaret = length;
			Redraw(true);
			break;
		case 'c':
		case 'C':
		case 'x':
		case 'X':
			if (window != nullptr && end > start)
				window->CopyTextToClipboard(std::string(text + start, size_t(end - start)).c_str());
			if ((key == 'x' || key == 'X') && fEditable && end > start)
				_ReplaceSelection("");
			break;
		case 'v':
		case 'V':
			if (fEditable && window != nullptr) {
				if (const char* clip = window->ClipboardText()) {
					_ReplaceSelection(FilterPaste(fKind, clip).c_str());
					SendIfChanged();
				}
			}
			break;
		default:
			return;
		}
		if (fConstantMessages)
			SendIfChanged();
		return;
	}
	const bool extend = (modifiers & kShift) != 0;
	auto place = [this, extend](int32_t caret) {
		fCaret = std::clamp(caret, 0, fText.Length());
		if (!extend)
			fAnchor = fCaret;
		fCaretFrame = 0;
		Redraw(true);
	};
	if (key < 32 || key > 127) {
		switch (key) {
		case kBackspaceKey:
		case kDeleteKey:
			if (!fEditable)
				break;
			if (fCaret != fAnchor) {
				_ReplaceSelection("");
			} else if (key == kBackspaceKey && fCaret > 0) {
				fAnchor = VD_Utf8::Previous(text, length, fCaret);
				_ReplaceSelection("");
			} else if (key == kDeleteKey && fCaret < length) {
				fAnchor = VD_Utf8::Next(text, length, fCaret);
				_ReplaceSelection("");
			}
			break;
		case kRightKey:
			place(VD_Utf8::Next(text, length, fCaret));
			break;
		case kLeftKey:
			place(VD_Utf8::Previous(text, length, fCaret));
			break;
		case kEndKey:
			place(length);
			break;
		case kHomeKey:
			place(0);
			break;
		case kTabKey:
			SendIfChanged();
			break;
		case kReturnKey:
			if (WantsReturnKey() && fEditable)
				_ReplaceSelection("\n");
			else if (!WantsReturnKey())
				SendIfChanged();
			break;
		default:
			break;
		}
	} else if (fEditable && key != 127 && AcceptsCharacter(fKind, key)) {
		const char chunk[2] = {char(key), '\0'};
		_ReplaceSelection(chunk);
	} else {
		vdp::Beep(0);
	}
	if (fConstantMessages)
		SendIfChanged();
}

// #pragma mark - Mouse

int32_t VD_TextControl::CharacterIndexAt(VD_Point point)
{
	const VD_Rect area = TextArea();
	const std::string text = fEditor != nullptr ? fEditor->Text() : std::string(fText.Buffer());
	const char* p = text.data();
	const int32_t length = int32_t(text.size());
	auto width = [this](const std::string& s) { return _TextWidth(s.c_str()); };
	if (fKind == FIELD_MULTILINE) {
		VD_Font* font = Font();
		const int32_t lineHeight = font != nullptr ? std::max(font->Height(), 1) : 1;
		const std::vector<VD_TextLayout::Line> lines
		    = VD_TextLayout::WrapLines(text, area.right - area.left + 1, width);
		const int32_t row = (point.y - area.top) / lineHeight;
		if (point.y < area.top)
			return 0;
		if (row >= int32_t(lines.size()))
			return length;
		// The line as drawn: without its leading and trailing white space.
		int32_t start = lines[size_t(row)].start;
		int32_t end = lines[size_t(row)].end;
		while (start < end && (p[start] == ' ' || p[start] == '\t'))
			start++;
		while (end > start && (p[end - 1] == ' ' || p[end - 1] == '\n' || p[end - 1] == '\t'))
			end--;
		int32_t x = area.left;
		int32_t index = start;
		for (int32_t i = start; i < end;) {
			const int32_t next = VD_Utf8::Next(p, length, i);
			const int32_t w = width(text.substr(size_t(i), size_t(next - i)));
			if (x + w / 2 >= point.x)
				break;
			x += w;
			index = next;
			i = next;
		}
		return index;
	}
	int32_t x = area.left - fScrollOffset;
	int32_t index = 0;
	for (int32_t i = 0; i < length;) {
		const int32_t next = VD_Utf8::Next(p, length, i);
		const int32_t w = width(text.substr(size_t(i), size_t(next - i)));
		if (x + w / 2 >= point.x)
			break;
		x += w;
		index = next;
		i = next;
	}
	return std::clamp(index, 0, length);
}

void VD_TextControl::MouseDown(VD_Point point, int32_t, int32_t, VD_Message*)
{
	_HideToolTip();
	if (!IsEnabled() || (!fEditable && !fSelectable))
		return;
	if (fEditor != nullptr) {
		// The press that opened the editor keeps its select-all.
		if (fOpenedByPress) {
			fOpenedByPress = false;
			return;
		}
		const int32_t index = CharacterIndexAt(point);
		fEditor->Select(index, index);
		fCaretFrame = 0;
		Redraw(true);
		return;
	}
	fDragged = false;
	fFocusingByClick = false;
	fCaret = fAnchor = CharacterIndexAt(point);
	fLastMousePoint = point;
	fCaretFrame = 0;
	Redraw(true);
}

void VD_TextControl::MouseMoved(VD_Point point, int32_t modifiers, VD_Message*)
{
	TrackToolTip(point);
	if (!IsEnabled() || (!fEditable && !fSelectable))
		return;
	if (fEditor != nullptr) {
		if (IsMouseDragging(1)) {
			fEditor->Select(fEditor->Anchor(), CharacterIndexAt(point));
			Redraw(true);
		}
		return;
	}
	const bool leftHeld = IsMouseDragging(1);
	if (IsMouseDragging(2) || (leftHeld && !HasFocus() && IsNumeric())) {
		const int32_t steps = (point.x - fLastMousePoint.x) / kDragUnitsPerStep;
		if (steps != 0) {
			fDragged = true;
			MouseWheel(float(steps), point, modifiers, nullptr);
			fLastMousePoint = point;
		}
	} else if (leftHeld) {
		fCaret = CharacterIndexAt(point);
		Redraw(true);
	}
}

void VD_TextControl::MouseUp(VD_Point, int32_t, int32_t, VD_Message*)
{
	fOpenedByPress = false;
	if (fEditor != nullptr || !IsEnabled())
		return;
	if (!HasFocus() && !fDragged) {
		fFocusingByClick = true;
		SetFocus(true);
		fFocusingByClick = false;
	}
	fDragged = false;
}

void VD_TextControl::MouseWheel(float amount, VD_Point, int32_t modifiers, VD_Message* event)
{
	if (fEditor != nullptr || !IsEnabled() || !fEditable)
		return;
	if (!(fKind >= FIELD_INT && fKind <= FIELD_UFLOAT) && fKind != FIELD_TIMECODE)
		return;
	const VD_String before = fText;
	const float value = FloatValue();
	float step = amount * fWheelIncrement;
	if (fKind == FIELD_TIMECODE) {
		if (fText.FindChar(':') >= 0 || fText.FindChar(';') >= 0)
			return;
		step = amount < 0.0f ? -1.0f : 1.0f;
	}
	if ((modifiers & (kShift | kAlt)) != 0)
		step *= 2.0f;
	else if ((modifiers & kControl) != 0)
		step *= 0.5f;
	if ((fKind == FIELD_INT || fKind == FIELD_UINT || fKind == FIELD_TIMECODE) && step < 0.0f)
		step = std::min(step, -1.0f);
	float h = value + step;
	switch (fKind) {
	case FIELD_INT:
	case FIELD_TIMECODE:
		SetValue(RoundHalfAway(h), false, true);
		break;
	case FIELD_UINT:
		SetValue(RoundHalfAway(std::max(h, 0.0f)), false, true);
		break;
	default:
		if (fWheelInteger) {
			const float rounded = float(RoundHalfAway(h));
			h = rounded == float(RoundHalfAway(value)) ? rounded + (step < 0.0f ? -1.0f : 1.0f)
			                                           : rounded;
		}
		if (fKind == FIELD_UFLOAT)
			h = std::max(h, 0.0f);
		SetValue(h, false, true);
		break;
	}
	if (event != nullptr)
		event->Set("HandledMouseWheel", "TRUE");
	Redraw(true);
	if (fText != before) {
		SetChanged(true);
		SendMessage(fMessage);
	}
}

// #pragma mark - Drawing

rgb_color VD_TextControl::_TextColor() const
{
	return fTextColor.a == 0 ? VD_ThemeColors::Text : fTextColor;
}

rgb_color VD_TextControl::_DisabledColor() const
{
	return fDisabledTextColor.a == 0 ? VD_ThemeColors::DisabledText : fDisabledTextColor;
}

void VD_TextControl::DrawContent(VD_Graphics* graphics)
{
	const bool enabled = IsEnabled();
	const int32_t r = GetWidgetSpacing();
	const int32_t width = Width();
	const int32_t height = Height();
	const VD_Rect whole(0, 0, width - 1, height - 1);
	graphics->SetSmoothing(true);

	if (!fLabel.IsEmpty()) {
		graphics->SetClipRect(VD_Rect(0, 0, fLabelWidth - fLabelGap / 2, height - 1));
		graphics->SetColor(VD_ThemeColors::Text);
		graphics->DrawTextWithHalo(
		    -1, 128, fLabel.Buffer(), VD_Rect(0, 0, fLabelWidth - fLabelGap / 2, height - 1), 0, 4);
		graphics->ResetClip();
	}
	const VD_Rect field(fLabelWidth, 0, width - 1, height - 1);
	const bool focused = HasFocus();
	const bool numeric = IsNumeric();

	// The string shown, with caret and anchor as indices into it.
	std::string source = fEditor != nullptr ? fEditor->Text() : std::string(fText.Buffer());
	int32_t caret = fEditor != nullptr ? fEditor->Caret() : fCaret;
	int32_t anchor = fEditor != nullptr ? fEditor->Anchor() : fAnchor;
	const bool editing = focused && (fEditable || fSelectable || fEditor != nullptr);
	std::string shown = editing ? source : std::string(fDisplayText.Buffer());
	if (fKind == FIELD_PASSWORD) {
		// One star per character; caret and anchor follow in characters.
		const int32_t length = int32_t(shown.size());
		const int32_t stars = VD_Utf8::CountCharacters(shown.data(), length);
		caret = VD_Utf8::CountCharacters(shown.data(), std::min(caret, length));
		anchor = VD_Utf8::CountCharacters(shown.data(), std::min(anchor, length));
		shown.assign(size_t(stars), '*');
	}

	if (!focused && numeric) {
		if (fEditable && fBezel) {
			graphics->SetColor(
			    enabled ? VD_ThemeColors::WidgetFill : VD_ThemeColors::DisabledTextBackground);
			graphics->FillRoundRect(field, float(r));
		}
	} else if (fEditable && fBezel) {
		graphics->SetColor(
		    enabled ? VD_ThemeColors::TextBackground : VD_ThemeColors::DisabledTextBackground);
		graphics->FillRoundRect(field, float(r));
		if (enabled) {
			graphics->SetPenWidth(focused ? 2 : 1);
			graphics->SetColor(
			    focused ? VD_ThemeColors::TextHighlight : VD_ThemeColors::WidgetOutline);
			graphics->FrameRoundRect(field, float(r));
			graphics->SetPenWidth(1);
			graphics->SetSmoothing(true);
		}
	} else if (fFramedWhenReadOnly) {
		graphics->SetColor(VD_ThemeColors::WidgetOutline);
		graphics->FrameRoundRect(field, float(r));
	}

	const VD_Rect area = TextArea();
	if (fEditable || fSelectable || fKind == FIELD_MULTILINE || fFramedWhenReadOnly)
		graphics->SetClipRect(area);

	if (fKind == FIELD_MULTILINE) {
		_DrawMultiLine(graphics, VD_String(shown.c_str()), area, caret, anchor, editing);
	} else if (!fEditable && !fSelectable) {
		graphics->SetClipRect(field);
		graphics->SetColor(enabled
		        ? (IsHighlighted() ? VD_ThemeColors::ListSelectionText : _TextColor())
		        : _DisabledColor());
		graphics->DrawTextWithHalo(enabled ? fHaloRadius : -1, enabled ? fHaloOpacity : 128,
		    shown.c_str(), field, fAlignment, 4);
	} else {
		_DrawSingleLine(graphics, VD_String(shown.c_str()), area, caret, anchor, editing);
	}
	graphics->ResetClip();
}

void VD_TextControl::_DrawSingleLine(VD_Graphics* graphics, const VD_String& shown, VD_Rect area,
    int32_t caret, int32_t anchor, bool focused)
{
	const bool enabled = IsEnabled();
	const int32_t y = area.top + (area.bottom - area.top + 1) / 2;
	int32_t x0 = area.left;
	const std::string text(shown.Buffer());
	auto drawAt = [graphics](const std::string& s, int32_t x, int32_t y) {
		graphics->MoveTo(float(x), float(y));
		graphics->DrawText(s.c_str(), 1, 4);
	};
	if (!focused) {
		fScrollOffset = 0;
		rgb_color color;
		if (!enabled)
			color = _DisabledColor();
		else if (IsNumeric())
			color = VD_ThemeColors::Selection;
		else if (fBezel && fEditable)
			color = VD_ThemeColors::EditableText;
		else if (IsHighlighted())
			color = VD_ThemeColors::ListSelectionText;
		else
			color = _TextColor();
		graphics->SetColor(color);
		drawAt(text, x0, IsNumeric() ? y : y - 2);
		return;
	}
	const int32_t length = int32_t(text.size());
	caret = std::clamp(caret, 0, length);
	anchor = std::clamp(anchor, 0, length);
	int32_t caretX = x0 + _TextWidth(text.substr(0, size_t(caret)).c_str());
	int32_t anchorX = x0 + _TextWidth(text.substr(0, size_t(anchor)).c_str());
	int32_t s = fScrollOffset;
	const int32_t c = caretX - s;
	if (c > area.right - kCaretMargin)
		s = caretX - area.right + kCaretMargin;
	else if (c < area.left + kCaretMargin)
		s = caretX - area.left - kCaretMargin;
	else if (caret == length && c < area.right - kCaretMargin)
		s = caretX - area.right + kCaretMargin;
	s = std::max(s, 0);
	fScrollOffset = s;
	x0 -= s;
	caretX -= s;
	anchorX -= s;
	const rgb_color plain = fEditable
	    ? VD_ThemeColors::EditableText
	    : (IsHighlighted() ? VD_ThemeColors::ListSelectionText : _TextColor());
	if (caret != anchor) {
		const int32_t start = std::min(caret, anchor);
		const int32_t end = std::max(caret, anchor);
		const int32_t left = std::min(caretX, anchorX);
		const int32_t right = std::max(caretX, anchorX);
		graphics->SetColor(VD_ThemeColors::TextHighlight);
		graphics->FillRect(VD_Rect(left, area.top, right, area.bottom));
		graphics->SetColor(plain);
		drawAt(text.substr(0, size_t(start)), x0, y);
		graphics->SetColor(VD_ThemeColors::SelectedText);
		drawAt(text.substr(size_t(start), size_t(end - start)), left, y);
		graphics->SetColor(plain);
		drawAt(text.substr(size_t(end)), right, y);
	} else {
		graphics->SetColor(plain);
		drawAt(text, x0, y);
	}
	if ((fEditable || fEditor != nullptr) && fCaretFrame < kCaretShownFrames) {
		graphics->SetColor(VD_ThemeColors::EditableText);
		graphics->SetSmoothing(false);
		graphics->DrawLine(float(caretX), float(area.top), float(caretX), float(area.bottom));
		graphics->DrawLine(
		    float(caretX + 1), float(area.top), float(caretX + 1), float(area.bottom));
		graphics->SetSmoothing(true);
	}
}

void VD_TextControl::_DrawMultiLine(VD_Graphics* graphics, const VD_String& shown, VD_Rect area,
    int32_t caret, int32_t anchor, bool focused)
{
	const bool enabled = IsEnabled();
	const std::string text(shown.Buffer());
	const char* p = text.data();
	VD_Font* font = Font();
	const int32_t lineHeight = font != nullptr ? font->Height() : 12;
	const int32_t ascent = font != nullptr ? font->Ascent() : 10;
	auto width = [this](const std::string& s) { return _TextWidth(s.c_str()); };
	const std::vector<VD_TextLayout::Line> lines
	    = VD_TextLayout::WrapLines(text, area.right - area.left + 1, width);
	rgb_color color;
	if (focused && fEditable)
		color = VD_ThemeColors::EditableText;
	else if (!enabled)
		color = VD_ThemeColors::DisabledText;
	else if (fEditable)
		color = VD_ThemeColors::EditableText;
	else if (IsHighlighted())
		color = VD_ThemeColors::ListSelectionText;
	else
		color = fTextColor.a == 0 ? VD_ThemeColors::EditableText : fTextColor;
	const int32_t selStart = std::min(caret, anchor);
	const int32_t selEnd = std::max(caret, anchor);
	int32_t top = area.top;
	for (const VD_TextLayout::Line& line : lines) {
		int32_t start = line.start;
		int32_t end = line.end;
		while (start < end && (p[start] == ' ' || p[start] == '\t'))
			start++;
		while (end > start && (p[end - 1] == ' ' || p[end - 1] == '\n' || p[end - 1] == '\t'))
			end--;
		const std::string chunk = text.substr(size_t(start), size_t(end - start));
		graphics->SetColor(color);
		graphics->MoveTo(float(area.left), float(top));
		graphics->DrawText(chunk.c_str(), 1, 3);
		if (focused) {
			const int32_t a = std::clamp(selStart, start, end);
			const int32_t b = std::clamp(selEnd, start, end);
			if (b > a) {
				const int32_t left
				    = area.left + width(text.substr(size_t(start), size_t(a - start)));
				const int32_t right
				    = area.left + width(text.substr(size_t(start), size_t(b - start)));
				graphics->SetColor(VD_ThemeColors::TextHighlight);
				graphics->FillRect(VD_Rect(left, top, right, top + lineHeight - 1));
				graphics->SetColor(VD_ThemeColors::SelectedText);
				graphics->MoveTo(float(left), float(top));
				graphics->DrawText(text.substr(size_t(a), size_t(b - a)).c_str(), 1, 3);
			}
			const bool onLine = caret >= line.start
			    && (caret < line.end || (caret == line.end && &line == &lines.back()));
			if (onLine && (fEditable || fEditor != nullptr) && fCaretFrame < kCaretShownFrames) {
				const int32_t x = area.left
				    + width(text.substr(size_t(start), size_t(std::max(caret - start, 0))));
				graphics->SetColor(VD_ThemeColors::EditableText);
				graphics->DrawLine(float(x), float(top), float(x), float(top + ascent));
				graphics->DrawLine(float(x + 1), float(top), float(x + 1), float(top + ascent));
			}
		}
		top += lineHeight;
	}
}
