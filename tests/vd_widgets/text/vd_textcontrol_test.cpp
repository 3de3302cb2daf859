#include "vd_widgets/text/vd_textcontrol.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/skip_missing.h"
#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_keyvalueobserver.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_number.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_guibase/shell/vd_menubarshortcuts.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_guibase/views/vd_layer.h"
#include "vd_platform/thread/vdp_beep.h"
#include "vd_platform/window/vdp_windowmessages.h"
#include "vd_platform/window/vdp_windowsystemfake.h"
#include "vd_widgets/scrolling/vd_scrollingview.h"
#include "vd_widgets/support/widget_fixture.h"
#include "vd_widgets/text/vd_nativetexteditor.h"
#include "vd_widgets/text/vd_utf8_p.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

namespace {

constexpr int32_t kFieldMessage = 77;
constexpr int32_t kOtherMessage = 78;
constexpr int32_t kShift = 1;
constexpr int32_t kControl = 2;
constexpr int32_t kReturnKey = -1;
constexpr int32_t kTabKey = -3;
constexpr int32_t kBackspaceKey = -4;
constexpr int32_t kDeleteKey = -5;
constexpr int32_t kLeftKey = -10;
constexpr int32_t kRightKey = -12;

using TextLog = std::vector<std::string>;

// "will old <text>" before a change, "did new <text> old <text>" after it.
void ObserveText(VD_Object*, const char*, void* context, VD_Message* change)
{
	auto* log = static_cast<TextLog*>(context);
	const bool prior = change->GetBool(kValueChangeIsPriorKey);
	std::string line = prior ? "will" : "did";
	VD_Message* value = nullptr;
	const char* text = nullptr;
	if (change->FindMessage(kValueChangeNewKey, value) && value->FindString(kWidgetValueKey, text))
		line += std::string(" new ") + text;
	// Before the change the old value comes as its text, after it as a message.
	if (change->FindMessage(kValueChangeOldKey, value)) {
		if (value->FindString(kWidgetValueKey, text))
			line += std::string(" old ") + text;
	} else if (change->FindString(kValueChangeOldKey, text)) {
		line += std::string(" old ") + text;
	}
	log->push_back(line);
}

bool ValidUtf8(const char* text)
{
	return VD_Utf8::IsValid(text, int32_t(strlen(text)));
}

class TextControlTest : public WidgetFixture {
protected:
	void SetUp() override
	{
		WidgetFixture::SetUp();
		EditingTextView = nullptr;
	}
	void TearDown() override
	{
		WidgetFixture::TearDown();
		EXPECT_EQ(FocusedTextControl(), nullptr);
		EXPECT_EQ(NativeEditingControl(), nullptr);
		ActiveTextControl = nullptr;
		EditingTextView = nullptr;
	}

	VD_TextControl* AddField(int32_t kind, const char* text, int32_t x, int32_t y,
	    int32_t message = kFieldMessage, int32_t width = 120)
	{
		return Add(new VD_TextControl(width, text, message, kind), x, y);
	}
	static VD_Point Middle(const VD_TextControl* field)
	{
		return VD_Point(
		    field->Frame().left + field->Width() / 2, field->Frame().top + field->Height() / 2);
	}
	// A press and release on a second field, which takes the focus.
	void ClickAway(VD_TextControl* other) { Click(Middle(other)); }
};

// #pragma mark - Values

TEST(TextControlValues, FloatsAreFormattedByKind)
{
	struct Case {
		int32_t kind;
		float value;
		const char* text;
	};
	const Case cases[] = {
	    {FIELD_FLOAT, 2.0f, "2"},
	    {FIELD_FLOAT, 1.5f, "1.50"},
	    {FIELD_FLOAT, 1.125f, "1.1250"},
	    {FIELD_FLOAT, 2.0002f, "2"},
	    {FIELD_FLOAT, -0.0002f, "0"},
	    {FIELD_FLOAT, -1.75f, "-1.75"},
	    {FIELD_UFLOAT, 0.1f, "0.10"},
	    {FIELD_TEXT, 3.25f, "3.25"},
	    {FIELD_INT, 2.6f, "3"},
	    {FIELD_INT, -2.5f, "-3"},
	    {FIELD_INT, 2.5f, "3"},
	    {FIELD_UINT, 0.4f, "0"},
	    // Values no int holds are written whole, never through an overflowing cast.
	    {FIELD_INT, 3.0e9f, "3000000000"},
	    {FIELD_FLOAT, std::numeric_limits<float>::quiet_NaN(), "0"},
	    {FIELD_FLOAT, std::numeric_limits<float>::infinity(), "0"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(testing::Message() << "kind " << c.kind << " value " << c.value);
		EXPECT_STREQ(VD_TextControl::FormatFloat(c.kind, c.value).Buffer(), c.text);
	}
}

TEST(TextControlValues, NumbersAreParsedWithRangeChecksAndClamped)
{
	struct Case {
		const char* text;
		int32_t integer;
		float real;
	};
	const Case cases[] = {
	    {"5000000", 1000000, 1000000.0f},
	    {"-5000000", -1000000, -1000000.0f},
	    {"abc", 0, 0.0f},
	    {"", 0, 0.0f},
	    {"  42", 42, 42.0f},
	    {"-7x", -7, -7.0f},
	    {"2.75", 2, 2.75f},
	    {"99999999999999999999999", 1000000, 1000000.0f},
	    {"-99999999999999999999999", -1000000, -1000000.0f},
	    {"1e30", 1, 1000000.0f},
	    {"nan", 0, 0.0f},
	    {"-inf", 0, -1000000.0f},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.text);
		EXPECT_EQ(VD_TextControl::ParseInt(c.text), c.integer);
		EXPECT_FLOAT_EQ(VD_TextControl::ParseFloat(c.text), c.real);
	}
	EXPECT_EQ(VD_TextControl::ParseInt(nullptr), 0);
}

TEST(TextControlValues, EachKindFiltersTypedCharacters)
{
	// Accepted characters per kind, out of "5-.a:; ".
	struct Case {
		int32_t kind;
		const char* accepted;
	};
	const Case cases[] = {
	    {FIELD_TEXT, "5-.a:; "},
	    {FIELD_INT, "5-"},
	    {FIELD_FLOAT, "5-."},
	    {FIELD_UINT, "5"},
	    {FIELD_UFLOAT, "5."},
	    {FIELD_NODIGITS, "-.a:; "},
	    {FIELD_PASSWORD, "5-.a:; "},
	    {FIELD_MULTILINE, "5-.a:; "},
	    {FIELD_TIMECODE, "5:;"},
	};
	const std::string probe = "5-.a:; ";
	for (const Case& c : cases) {
		std::string got;
		for (char ch : probe) {
			if (VD_TextControl::AcceptsCharacter(c.kind, ch))
				got += ch;
		}
		EXPECT_EQ(got, c.accepted) << "kind " << c.kind;
	}
}

// #pragma mark - Display truncation

// Every character (the ellipsis too) is 7 units wide.
int32_t FixedWidth(const char* text)
{
	return 7 * VD_Utf8::CountCharacters(text, int32_t(strlen(text)));
}

TEST(TextControlDisplay, ShortenedTextFitsEveryWidthFrom0To300)
{
	const char* const texts[] = {
	    "The quick brown fox jumps over the lazy dog",
	    "Gr\xC3\xBC\xC3\x9F"
	    "e aus K\xC3\xB6ln \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xF0\x9F\x98\x80 und mehr Text",
	};
	for (const char* text : texts) {
		const int32_t full = FixedWidth(text);
		for (int32_t truncation : {1, 2, 3}) {
			for (bool ellipsis : {true, false}) {
				for (int32_t W = 0; W <= 300; W++) {
					SCOPED_TRACE(testing::Message()
					    << "truncation " << truncation << " ellipsis " << ellipsis << " W " << W);
					const VD_String shown
					    = VD_TextControl::ShortenText(text, W, truncation, ellipsis, FixedWidth);
					const int32_t width = FixedWidth(shown.Buffer());
					ASSERT_TRUE(ValidUtf8(shown.Buffer()));
					if (full <= W + 1) {
						ASSERT_STREQ(shown.Buffer(), text);
						continue;
					}
					ASSERT_LE(width, W + 1);
					// As long as fits: one more character would not fit, or the text is
					// within 4 units of the width.
					ASSERT_TRUE(width >= W - 4 || width + 7 > W + 1);
					const bool marked = strstr(shown.Buffer(), "\xE2\x80\xA6") != nullptr;
					ASSERT_EQ(marked, ellipsis && width > 7);
					if (truncation == 3 && width > 7) {
						// The beginning is kept.
						ASSERT_EQ(strncmp(shown.Buffer(), text, 1), 0);
					}
				}
			}
		}
	}
}

TEST(TextControlDisplay, TheCutFallsWhereTheTruncationSays)
{
	struct Case {
		int32_t truncation;
		bool ellipsis;
		const char* shown;
	};
	// "abcdefghij" is 70 units; 34 + 1 units are available.
	const Case cases[] = {
	    {1, true, "a\xE2\x80\xA6hij"},
	    {2, true, "abc\xE2\x80\xA6j"},
	    {3, true, "abcd\xE2\x80\xA6"},
	    {1, false, "aghij"},
	    {2, false, "abcdj"},
	    {3, false, "abcde"},
	    {0, true, "abcdefghij"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(testing::Message() << c.truncation << " " << c.ellipsis);
		EXPECT_STREQ(
		    VD_TextControl::ShortenText("abcdefghij", 34, c.truncation, c.ellipsis, FixedWidth)
		        .Buffer(),
		    c.shown);
	}
}

// Font names too long for a list: whole words go from the middle, nearest the middle first,
// the first and last words kept; what fits no such way is cut in the middle.
TEST(TextControlDisplay, BetweenWordsKeepsTheWordsWhole)
{
	struct Case {
		const char* text;
		// Characters of 7 units that fit.
		int32_t characters;
		const char* shown;
	};
	const Case cases[] = {
	    {"DejaVu Sans Condensed Bold Oblique", 34, "DejaVu Sans Condensed Bold Oblique"},
	    {"DejaVu Sans Condensed Bold Oblique", 30, "DejaVu Sans \xE2\x80\xA6 Bold Oblique"},
	    {"DejaVu Sans Condensed Bold Oblique", 20, "DejaVu \xE2\x80\xA6 Oblique"},
	    {"Noto Sans Mono CJK JP Regular", 27, "Noto Sans \xE2\x80\xA6 CJK JP Regular"},
	    {"Noto Sans Mono CJK JP Regular", 24, "Noto Sans \xE2\x80\xA6 JP Regular"},
	    // The first and last words alone are too long: the cut in the middle.
	    {"DejaVu Sans Condensed Bold Oblique", 12, "DejaVu \xE2\x80\xA6ique"},
	    {"Liberation Serif", 10, "Libera\xE2\x80\xA6rif"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(testing::Message() << c.text << " in " << c.characters);
		const VD_String shown = VD_TextControl::ShortenText(c.text, 7 * c.characters - 1,
		    VD_TextControl::kTruncateBetweenWords, true, FixedWidth);
		EXPECT_STREQ(shown.Buffer(), c.shown);
		EXPECT_LE(FixedWidth(shown.Buffer()), 7 * c.characters);
	}
}

TEST_F(TextControlTest, AReadOnlyFieldShowsTheBeginningOfATextTwiceTooWide)
{
	const char* text = "A rather long caption for a narrow field";
	VD_TextControlSettings settings;
	settings.text = text;
	settings.editable = false;
	settings.truncation = 3;
	VD_TextControl probe(settings);
	const int32_t textWidth = WidgetFont()->StringWidth(text);
	settings.width = textWidth / 2;
	VD_TextControl field(settings);
	field.SetSize(textWidth / 2, field.Height());
	const VD_Rect area = field.TextArea();
	const VD_String& shown = field.DisplayText();
	EXPECT_STREQ(field.Text().Buffer(), text);
	EXPECT_LE(WidgetFont()->StringWidth(shown.Buffer()), area.right - area.left + 1);
	EXPECT_EQ(strncmp(shown.Buffer(), text, 3), 0);
	const std::string display(shown.Buffer());
	ASSERT_GE(display.size(), 3u);
	EXPECT_EQ(display.substr(display.size() - 3), "\xE2\x80\xA6");
	// Widening shows the whole text again.
	field.SetSize(textWidth + 40, field.Height());
	EXPECT_STREQ(field.DisplayText().Buffer(), text);
}

// #pragma mark - The editor

TEST(NativeTextEditor, EditsWholeCharacters)
{
	VD_NativeTextEditor editor(false, false, false);
	// "aé日😀"
	editor.SetText("a\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80");
	EXPECT_EQ(editor.Caret(), 10);
	editor.MoveLeft(false);
	EXPECT_EQ(editor.Caret(), 6);
	editor.MoveLeft(true);
	EXPECT_EQ(editor.Caret(), 3);
	EXPECT_EQ(editor.SelectedText(), "\xE6\x97\xA5");
	editor.MoveRight(false);
	EXPECT_EQ(editor.Caret(), 6);
	EXPECT_TRUE(editor.DeleteForward());
	EXPECT_EQ(editor.Text(), "a\xC3\xA9\xE6\x97\xA5");
	EXPECT_TRUE(editor.DeleteBackward());
	EXPECT_TRUE(editor.DeleteBackward());
	EXPECT_EQ(editor.Text(), "a");
	// A byte index inside a character moves back to its start.
	editor.SetText("\xC3\xA9x");
	editor.Select(1, 1);
	EXPECT_EQ(editor.Caret(), 0);
	editor.SelectCharacters(0, 4096);
	EXPECT_EQ(editor.SelectedText(), "\xC3\xA9x");
}

TEST(NativeTextEditor, JoinsSurrogatePairsAndDropsLoneHalves)
{
	VD_NativeTextEditor editor(false, false, false);
	EXPECT_TRUE(editor.TypeUnit('a'));
	EXPECT_FALSE(editor.TypeUnit(0xD83D));
	EXPECT_TRUE(editor.TypeUnit(0xDE00));
	EXPECT_FALSE(editor.TypeUnit(0xDC00));
	EXPECT_TRUE(editor.TypeUnit(0x00E9));
	EXPECT_EQ(editor.Text(), "a\xF0\x9F\x98\x80\xC3\xA9");
	EXPECT_TRUE(ValidUtf8(editor.Text().c_str()));
}

TEST(NativeTextEditor, HomeAndEndStayOnTheLineOfAMultiLineText)
{
	VD_NativeTextEditor editor(true, false, false);
	editor.SetText("one\ntwo");
	editor.MoveHome(false);
	EXPECT_EQ(editor.Caret(), 4);
	editor.Select(1, 1);
	editor.MoveEnd(true);
	EXPECT_EQ(editor.Caret(), 3);
	EXPECT_EQ(editor.Anchor(), 1);
}

TEST(NativeTextEditor, AReadOnlyEditorChangesNothing)
{
	VD_NativeTextEditor editor(false, false, true);
	editor.SetText("keep");
	EXPECT_FALSE(editor.Insert("x"));
	EXPECT_FALSE(editor.DeleteBackward());
	EXPECT_FALSE(editor.TypeUnit('y'));
	EXPECT_EQ(editor.Text(), "keep");
}

// #pragma mark - Construction and values of a control

TEST_F(TextControlTest, IsSizedFromItsTextAndLabel)
{
	VD_TextControl plain(40, "Hello", kFieldMessage, FIELD_TEXT);
	EXPECT_EQ(plain.Width(), std::max(WidgetFont()->StringWidth("Hello") + 16, 40));
	EXPECT_EQ(plain.Height(), StandardWidgetHeight());
	VD_TextControlSettings settings;
	settings.width = 100;
	settings.text = "x";
	settings.label = "Name";
	VD_TextControl labelled(settings);
	EXPECT_EQ(labelled.LabelWidth(), 4 + WidgetFont()->StringWidth("Name"));
	EXPECT_EQ(labelled.Width(), 100 + labelled.LabelWidth());
	EXPECT_EQ(plain.WheelIncrement(), 0.0f);
	EXPECT_EQ(VD_TextControl(0, "", 0, FIELD_FLOAT).WheelIncrement(), 0.25f);
	EXPECT_EQ(VD_TextControl(0, "", 0, FIELD_TIMECODE).WheelIncrement(), 1.0f);
}

TEST_F(TextControlTest, SetValueNormalisesLineEndsAndNotifiesObservers)
{
	VD_TextControl* field = AddField(FIELD_MULTILINE, "a\r\nb\rc", 10, 10);
	EXPECT_STREQ(field->Value(), "a\nb\nc");
	field->SetValue("x\r\ny", true, true);
	EXPECT_STREQ(field->Value(), "x\ny");
	EXPECT_STREQ(field->PreviousText().Buffer(), "a\nb\nc");
	EXPECT_EQ(field->Caret(), 3);
	field->SetValue(nullptr, true, true);
	EXPECT_STREQ(field->Value(), "");
	EXPECT_EQ(fRoot->Count(kFieldMessage), 0);
	std::unique_ptr<VD_Message> value(field->ValueForKey(kWidgetValueKey));
	ASSERT_NE(value, nullptr);
	EXPECT_EQ(field->ValueForKey("Other"), nullptr);
	VD_String text("from string");
	field->SetValueFromObject(&text, true, true);
	EXPECT_STREQ(field->Value(), "from string");
	VD_Message message;
	message.Set(kWidgetValueKey, "from message");
	field->SetValueFromObject(&message, true, true);
	EXPECT_STREQ(field->Value(), "from message");
	field->SetValueFromObject(nullptr, true, true);
	EXPECT_STREQ(field->Value(), "");
	EXPECT_EQ(field->IntValue(), 0);
}

TEST_F(TextControlTest, ObserversAreToldOfSetValuesAndOfTextTakenFromTheEditor)
{
	TextLog log;
	VD_TextControl* field = AddField(FIELD_TEXT, "one", 10, 10);
	field->AddValueObserver(
	    &ObserveText, kValueObserveNew | kValueObserveOld | kValueObservePrior, kWidgetValueKey, &log);
	field->SetValue("two", true, true);
	EXPECT_EQ(log, (TextLog {"will old one", "did new two old one"}));
	log.clear();
	field->SetValue("three", true, false);
	EXPECT_TRUE(log.empty());

	DrawAll();
	Click(Middle(field));
	TypeText("four");
	// Typing alone tells nobody; the text is taken over when the field lets the focus go.
	EXPECT_TRUE(log.empty());
	field->SetFocus(false);
	EXPECT_EQ(log, (TextLog {"will old three", "did new four old three"}));
	EXPECT_EQ(fRoot->Count(kFieldMessage), 1);
	field->RemoveValueObserver(&ObserveText, nullptr, nullptr);
}

TEST_F(TextControlTest, DescribesItselfWithItsValueAndClonesWithoutFocus)
{
	VD_TextControl* field = AddField(FIELD_INT, "12", 10, 10);
	const std::string description = field->Describe();
	EXPECT_EQ(description.rfind("VD_TextControl (", 0), 0u);
	EXPECT_NE(description.find(") \"12\""), std::string::npos);
	EXPECT_TRUE(field->IsKindOf("VD_TextControl"));
	EXPECT_TRUE(field->IsKindOf("VD_AnimatedWidget"));
	std::unique_ptr<VD_View> copy = field->Clone();
	auto* clone = static_cast<VD_TextControl*>(copy.get());
	EXPECT_STREQ(clone->Text().Buffer(), "12");
	EXPECT_EQ(clone->Kind(), FIELD_INT);
	EXPECT_FALSE(clone->HasFocus());
	EXPECT_EQ(clone->NativeEditor(), nullptr);
}

// #pragma mark - Native editing

TEST_F(TextControlTest, AFocusedFieldTakesNonAsciiTypedTextAndReportsFocusLossOnce)
{
	VD_TextControl* field = AddField(FIELD_TEXT, "", 10, 10);
	VD_TextControl* other = AddField(FIELD_TEXT, "other", 10, 60, kOtherMessage);
	DrawAll();
	Click(Middle(field));
	ASSERT_TRUE(field->HasFocus());
	EXPECT_EQ(FocusedTextControl(), field);
	EXPECT_EQ(NativeEditingControl(), field);
	ASSERT_NE(field->NativeEditor(), nullptr);

	TypeText("Gr\xC3\xBC\xC3\x9F"
	         "e \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80");
	EXPECT_EQ(field->NativeEditor()->Text(),
	    "Gr\xC3\xBC\xC3\x9F"
	    "e \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80");
	// Backspace takes the whole four-byte character, Left steps over a whole one.
	KeyDown(vdp::kVkBack);
	KeyUp(vdp::kVkBack);
	KeyDown(vdp::kVkLeft);
	KeyUp(vdp::kVkLeft);
	KeyDown(vdp::kVkBack);
	KeyUp(vdp::kVkBack);
	EXPECT_EQ(fRoot->Count(kFieldMessage), 0);

	ClickAway(other);
	EXPECT_FALSE(field->HasFocus());
	EXPECT_EQ(field->NativeEditor(), nullptr);
	EXPECT_EQ(fRoot->Count(kFieldMessage), 1);
	EXPECT_STREQ(field->Value(),
	    "Gr\xC3\xBC\xC3\x9F"
	    "e \xE6\x97\xA5 ");
	EXPECT_TRUE(ValidUtf8(field->Value()));
	EXPECT_EQ(NativeEditingControl(), other);

	// Losing the focus again with the same text sends nothing more.
	Click(Middle(field));
	ClickAway(other);
	EXPECT_EQ(fRoot->Count(kFieldMessage), 1);
	other->SetFocus(false);
}

TEST_F(TextControlTest, DeactivatingTheWindowEndsEditingAndReportsOnce)
{
	VD_TextControl* field = AddField(FIELD_TEXT, "start", 10, 10);
	DrawAll();
	Click(Middle(field));
	ASSERT_NE(field->NativeEditor(), nullptr);
	TypeText("\xC3\xA9t\xC3\xA9");
	fWindow->Deactivated();
	EXPECT_FALSE(field->HasFocus());
	EXPECT_EQ(fRoot->Count(kFieldMessage), 1);
	EXPECT_STREQ(field->Value(), "\xC3\xA9t\xC3\xA9");
	fWindow->Deactivated();
	EXPECT_EQ(fRoot->Count(kFieldMessage), 1);
}

TEST_F(TextControlTest, ObserversSeeTheEditorsTextWhenItIsTakenOver)
{
	VD_TextControl* field = AddField(FIELD_TEXT, "", 10, 10);
	DrawAll();
	Click(Middle(field));
	TypeText("abc");
	std::unique_ptr<VD_Message> live(field->ValueForKey(kWidgetValueKey));
	const char* text = nullptr;
	ASSERT_TRUE(live->FindString(kWidgetValueKey, text));
	EXPECT_STREQ(text, "abc");
	// Reading the value takes the text over but leaves the change to be reported.
	EXPECT_STREQ(field->Value(), "abc");
	EXPECT_STREQ(field->ReportedText().Buffer(), "");
	field->SendIfChanged();
	EXPECT_EQ(fRoot->Count(kFieldMessage), 1);
	field->SendIfChanged();
	EXPECT_EQ(fRoot->Count(kFieldMessage), 1);
	field->SetFocus(false);
	EXPECT_EQ(fRoot->Count(kFieldMessage), 1);
}

TEST_F(TextControlTest, SingleLineFieldsDropPastedLineBreaksAndKeepEveryCharacterWhole)
{
	VD_TextControl* field = AddField(FIELD_TEXT, "", 10, 10);
	VD_TextControl* lines = AddField(FIELD_MULTILINE, "", 10, 60);
	VD_TextControl* noDigits = AddField(FIELD_NODIGITS, "", 10, 110);
	DrawAll();
	fWindow->CopyTextToClipboard("one\r\ntwo \xC3\xA9 3");
	Click(Middle(field));
	field->KeyDown('v', kControl, 0);
	field->SetFocus(false);
	EXPECT_STREQ(field->Value(), "onetwo \xC3\xA9 3");

	Click(Middle(lines));
	lines->KeyDown('v', kControl, 0);
	lines->KeyDown(kReturnKey, 0, 0);
	lines->SetFocus(false);
	EXPECT_STREQ(lines->Value(), "one\ntwo \xC3\xA9 3\n");

	Click(Middle(noDigits));
	noDigits->KeyDown('v', kControl, 0);
	noDigits->SetFocus(false);
	EXPECT_STREQ(noDigits->Value(), "onetwo \xC3\xA9 ");
}

// A menu bar whose one item has Control A (Select All), counting the keys that run it.
class TextControlSelectAllBar : public VD_View, public VD_MenuBarShortcuts {
public:
	TextControlSelectAllBar()
	    : VD_View(0)
	{
		SetSize(WidgetFixture::kWidth, 20);
	}
	int32_t CountMenus() const override { return 1; }
	bool MenuHasShortcut(int32_t, uint8_t key, int32_t mods) override
	{
		return (key == 'a' || key == 'A') && mods == kControl;
	}
	void KeyDown(int32_t, int32_t, int32_t) override { ran++; }

	int32_t ran = 0;
};

TEST_F(TextControlTest, ControlAInAFieldAfterADoubleClickSelectsItsTextNotTheMenus)
{
	auto* bar = new TextControlSelectAllBar;
	fLayer->SetRootView(bar);
	auto controlA = [this] {
		fFake->InjectKeyDown(fNative, vdp::kVkControl);
		fFake->InjectKeyDown(fNative, 'A');
		fFake->InjectText(fNative, "a");
		fFake->InjectKeyUp(fNative, 'A');
		fFake->InjectKeyUp(fNative, vdp::kVkControl);
		Pump();
	};
	// Nothing being edited: the menu has the key.
	controlA();
	EXPECT_EQ(bar->ran, 1);

	// A number field edits in the framework (as the Frame field), a text field in the editor.
	for (const int32_t kind : {FIELD_UINT, FIELD_TEXT}) {
		SCOPED_TRACE(kind);
		VD_TextControl* field = AddField(kind, "1234", 10, 60);
		DrawAll();
		auto selection = [field] {
			if (const VD_NativeTextEditor* editor = field->NativeEditor())
				return std::pair(editor->SelectionStart(), editor->SelectionEnd());
			return std::pair(std::min(field->Anchor(), field->Caret()),
			    std::max(field->Anchor(), field->Caret()));
		};
		// The second press of the double-click puts the caret in the text.
		Click(Middle(field));
		Click(Middle(field));
		ASSERT_TRUE(field->HasFocus());
		ASSERT_EQ(field->NativeEditor() != nullptr, kind == FIELD_TEXT);
		ASSERT_EQ(selection().first, selection().second);
		controlA();
		EXPECT_EQ(bar->ran, 1);
		EXPECT_EQ(selection(), std::pair(0, 4));
		field->SetFocus(false);
		fRoot->RemoveChild(field);
		delete field;
	}
}

TEST_F(TextControlTest, AMultiLineEditorMovesBetweenLinesAtTheSameColumn)
{
	VD_TextControl* field = AddField(FIELD_MULTILINE, "abc\nabc", 10, 10);
	field->SetSize(160, 80);
	DrawAll();
	Click(Middle(field));
	VD_NativeTextEditor* editor = field->NativeEditor();
	ASSERT_NE(editor, nullptr);
	KeyDown(vdp::kVkEnd);
	KeyUp(vdp::kVkEnd);
	EXPECT_EQ(editor->Caret(), 7);
	field->KeyDown(-11, 0, 0);
	EXPECT_EQ(editor->Caret(), 3);
	field->KeyDown(-13, 0, 0);
	EXPECT_EQ(editor->Caret(), 7);
	field->KeyDown(kLeftKey, 0, 0);
	field->KeyDown(-11, kShift, 0);
	EXPECT_EQ(editor->Caret(), 2);
	EXPECT_EQ(editor->Anchor(), 6);
	field->KeyDown(-11, 0, 0);
	EXPECT_EQ(editor->Caret(), 0);
	// A press at the start of the second line puts the caret there.
	const VD_Rect area = field->TextArea();
	const int32_t lineHeight = WidgetFont()->Height();
	EXPECT_EQ(field->CharacterIndexAt(VD_Point(area.left, area.top + lineHeight + 2)), 4);
	EXPECT_EQ(field->CharacterIndexAt(VD_Point(area.right, area.top + 2)), 3);
	EXPECT_EQ(field->CharacterIndexAt(VD_Point(area.left, area.bottom + 50)), 7);
	field->KeyDown(kReturnKey, 0, 0);
	field->SetFocus(false);
	EXPECT_STREQ(field->Value(), "\nabc\nabc");
}

TEST_F(TextControlTest, ConstantMessagesFollowNativeChangesWithinATenthOfASecond)
{
	VD_TextControl* field = AddField(FIELD_TEXT, "", 10, 10);
	field->SetConstantMessages(true);
	DrawAll();
	Click(Middle(field));
	TypeText("a");
	EXPECT_EQ(fRoot->Count(kFieldMessage), 0);
	Advance(100);
	EXPECT_EQ(fRoot->Count(kFieldMessage), 1);
	Advance(300);
	EXPECT_EQ(fRoot->Count(kFieldMessage), 1);
	TypeText("b");
	Advance(100);
	EXPECT_EQ(fRoot->Count(kFieldMessage), 2);
	field->SetFocus(false);
	EXPECT_EQ(fRoot->Count(kFieldMessage), 2);
}

TEST_F(TextControlTest, AFieldScrolledPartlyOutOfSightGivesTheFocusBack)
{
	auto* scroller = Add(new VD_ScrollingView(200, 100, VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP,
	                         VD_ScrollingView::kBothBars),
	    10, 10);
	auto* document = new VD_View(VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP);
	document->SetSize(400, 400);
	auto* shown = new VD_TextControl(80, "in sight", kFieldMessage, FIELD_TEXT);
	auto* cut = new VD_TextControl(80, "cut off", kOtherMessage, FIELD_TEXT);
	document->AddChild(shown);
	document->AddChild(cut);
	shown->MoveTo(10, 10);
	cut->MoveTo(10, 90);
	scroller->SetDocumentView(document, false);
	scroller->UpdateScrollBars();
	DrawAll();
	cut->SetFocus(true);
	EXPECT_FALSE(cut->HasFocus());
	EXPECT_EQ(NativeEditingControl(), nullptr);
	shown->SetFocus(true);
	EXPECT_TRUE(shown->HasFocus());
	EXPECT_EQ(NativeEditingControl(), shown);
	shown->SetFocus(false);
}

TEST_F(TextControlTest, DestroyingAFocusedFieldClearsTheReferencesAndSendsNothing)
{
	VD_TextControl* field = AddField(FIELD_TEXT, "", 10, 10);
	DrawAll();
	Click(Middle(field));
	TypeText("x");
	fRoot->DetachChild(field);
	delete field;
	EXPECT_EQ(FocusedTextControl(), nullptr);
	EXPECT_EQ(NativeEditingControl(), nullptr);
	EXPECT_EQ(fRoot->Count(kFieldMessage), 0);
}

// #pragma mark - Framework editing

TEST_F(TextControlTest, NumericFieldsFilterTypedCharactersAndBeep)
{
	VD_TextControl* integer = AddField(FIELD_INT, "", 10, 10);
	VD_TextControl* unsignedFloat = AddField(FIELD_UFLOAT, "", 10, 60);
	DrawAll();
	Click(Middle(integer));
	ASSERT_TRUE(integer->HasFocus());
	EXPECT_EQ(NativeEditingControl(), nullptr);
	EXPECT_EQ(FocusedTextControl(), integer);
	const uint32_t beeps = vdp::BeepCount();
	TypeText("a");
	EXPECT_EQ(vdp::BeepCount(), beeps + 1);
	TypeText("-");
	TypeText("4");
	EXPECT_STREQ(integer->Value(), "-4");
	// Non-ASCII characters do nothing in a numeric field.
	TypeText("\xC3\xA9");
	EXPECT_STREQ(integer->Value(), "-4");

	integer->SetFocus(false);
	EXPECT_EQ(fRoot->Count(kFieldMessage), 1);
	Click(Middle(unsignedFloat));
	ASSERT_TRUE(unsignedFloat->HasFocus());
	TypeText(".");
	EXPECT_STREQ(unsignedFloat->Value(), ".");
	const uint32_t before = vdp::BeepCount();
	TypeText("-");
	EXPECT_EQ(vdp::BeepCount(), before + 1);
	unsignedFloat->SetFocus(false);
}

TEST_F(TextControlTest, PastedTextIsFilteredByTheKind)
{
	struct Case {
		int32_t kind;
		const char* pasted;
		const char* result;
	};
	const Case cases[] = {
	    {FIELD_INT, "12a-3.5\n", "12-35"},
	    {FIELD_UINT, "12a-3.5", "1235"},
	    {FIELD_FLOAT, "-1.5e\xC3\xA9", "-1.5"},
	    {FIELD_UFLOAT, "-1.5", "1.5"},
	    {FIELD_TIMECODE, "01:02;03x", "01:02;03"},
	    {FIELD_NODIGITS, "a1b2\xC3\xA9", "ab\xC3\xA9"},
	    {FIELD_TEXT, "a\r\nb\tc\xE6\x97\xA5", "abc\xE6\x97\xA5"},
	    {FIELD_MULTILINE, "a\r\nb", "a\nb"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(testing::Message() << "kind " << c.kind);
		auto field = std::make_unique<VD_TextControl>(100, "", kFieldMessage, c.kind);
		field->DisableNativeEditing();
		fRoot->AddChild(field.get());
		fWindow->CopyTextToClipboard(c.pasted);
		field->KeyDown('v', kControl, 0);
		EXPECT_STREQ(field->Value(), c.result);
		EXPECT_TRUE(ValidUtf8(field->Value()));
		fRoot->DetachChild(field.get());
	}
}

TEST_F(TextControlTest, FrameworkEditingDeletesAndMovesByWholeCharacters)
{
	VD_TextControl* field = AddField(FIELD_TEXT, "a\xC3\xA9\xE6\x97\xA5", 10, 10);
	field->DisableNativeEditing();
	DrawAll();
	field->KeyDown(kLeftKey, 0, 0);
	EXPECT_EQ(field->Caret(), 3);
	field->KeyDown(kLeftKey, kShift, 0);
	EXPECT_EQ(field->Caret(), 1);
	EXPECT_EQ(field->Anchor(), 3);
	field->KeyDown(kRightKey, 0, 0);
	EXPECT_EQ(field->Caret(), 3);
	field->KeyDown(kDeleteKey, 0, 0);
	EXPECT_STREQ(field->Value(), "a\xC3\xA9");
	field->KeyDown(kBackspaceKey, 0, 0);
	EXPECT_STREQ(field->Value(), "a");
	field->KeyDown(kBackspaceKey, 0, 0);
	field->KeyDown(kBackspaceKey, 0, 0);
	EXPECT_STREQ(field->Value(), "");
	// The edits are pending until committed.
	EXPECT_EQ(fRoot->Count(kFieldMessage), 0);
	field->KeyDown(kTabKey, 0, 0);
	EXPECT_EQ(fRoot->Count(kFieldMessage), 1);
}

TEST_F(TextControlTest, ReturnAndTabCommitOnlyAChangedText)
{
	VD_TextControl* field = AddField(FIELD_INT, "1", 10, 10);
	DrawAll();
	Click(Middle(field));
	ASSERT_TRUE(field->HasFocus());
	KeyDown(vdp::kVkReturn);
	KeyUp(vdp::kVkReturn);
	EXPECT_EQ(fRoot->Count(kFieldMessage), 0);
	TypeText("5");
	KeyDown(vdp::kVkReturn);
	KeyUp(vdp::kVkReturn);
	EXPECT_EQ(fRoot->Count(kFieldMessage), 1);
	EXPECT_STREQ(field->Value(), "5");
	field->KeyDown(kTabKey, 0, 0);
	EXPECT_EQ(fRoot->Count(kFieldMessage), 1);
	field->SetFocus(false);
	EXPECT_EQ(fRoot->Count(kFieldMessage), 1);
}

TEST_F(TextControlTest, ConstantMessagesFollowEveryFrameworkKey)
{
	VD_TextControl* field = AddField(FIELD_INT, "", 10, 10);
	field->SetConstantMessages(true);
	DrawAll();
	Click(Middle(field));
	TypeText("1");
	TypeText("2");
	EXPECT_EQ(fRoot->Count(kFieldMessage), 2);
	field->SetFocus(false);
	EXPECT_EQ(fRoot->Count(kFieldMessage), 2);
}

// #pragma mark - Wheel and drag

TEST_F(TextControlTest, TheWheelStepsNumericFields)
{
	struct Case {
		int32_t kind;
		const char* text;
		float amount;
		int32_t modifiers;
		bool wheelInteger;
		const char* result;
		int32_t messages;
	};
	const Case cases[] = {
	    {FIELD_UINT, "0", -1.0f, 0, false, "0", 0},
	    {FIELD_UINT, "0", 1.0f, 0, false, "1", 1},
	    {FIELD_INT, "5", -0.25f, 0, false, "4", 1},
	    {FIELD_INT, "5", 1.0f, kShift, false, "7", 1},
	    {FIELD_FLOAT, "0", 1.0f, kControl, false, "0.1250", 1},
	    {FIELD_FLOAT, "2", 1.0f, 0, true, "3", 1},
	    {FIELD_FLOAT, "2", -1.0f, 0, true, "1", 1},
	    {FIELD_UFLOAT, "0.1", -1.0f, 0, false, "0", 1},
	    {FIELD_TIMECODE, "12", 3.0f, 0, false, "13", 1},
	    {FIELD_TIMECODE, "12", -0.5f, 0, false, "11", 1},
	    {FIELD_TIMECODE, "00:00:01:00", 1.0f, 0, false, "00:00:01:00", 0},
	    {FIELD_INT, "1000000", 1.0f, 0, false, "1000001", 1},
	    {FIELD_TEXT, "7", 1.0f, 0, false, "7", 0},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(testing::Message() << "kind " << c.kind << " text " << c.text);
		fRoot->codes.clear();
		auto field = std::make_unique<VD_TextControl>(100, c.text, kFieldMessage, c.kind);
		field->SetWheelInteger(c.wheelInteger);
		fRoot->AddChild(field.get());
		VD_Message event(0);
		field->MouseWheel(c.amount, VD_Point(5, 5), c.modifiers, &event);
		EXPECT_STREQ(field->Value(), c.result);
		EXPECT_EQ(fRoot->Count(kFieldMessage), c.messages);
		fRoot->DetachChild(field.get());
	}
}

TEST_F(TextControlTest, DraggingAnUnfocusedNumericFieldStepsWithoutFocusing)
{
	VD_TextControl* field = AddField(FIELD_INT, "0", 10, 10);
	DrawAll();
	const VD_Point start = Middle(field);
	Press(start);
	MoveTo(VD_Point(start.x + 20, start.y));
	Release(VD_Point(start.x + 20, start.y));
	EXPECT_STREQ(field->Value(), "2");
	EXPECT_FALSE(field->HasFocus());
	EXPECT_EQ(fRoot->Count(kFieldMessage), 1);
	// A click without movement focuses it with everything selected.
	Click(start);
	EXPECT_TRUE(field->HasFocus());
	EXPECT_EQ(field->Anchor(), 0);
	EXPECT_EQ(field->Caret(), 1);
	field->SetFocus(false);
}

TEST_F(TextControlTest, TheCaretBlinksSixHundredMillisecondsOfEverySecond)
{
	VD_TextControl* field = AddField(FIELD_INT, "1", 10, 10);
	DrawAll();
	Click(Middle(field));
	ASSERT_TRUE(field->IsAnimating());
	int32_t shown = 0;
	for (int32_t tick = 0; tick < 20; tick++) {
		Advance(50);
		if (field->CaretFrame() < 12)
			shown++;
	}
	EXPECT_EQ(shown, 12);
	field->SetFocus(false);
	EXPECT_FALSE(field->IsAnimating());
}

TEST_F(TextControlTest, AFocusedFieldDrawsItsFrameInTheHighlightColour)
{
	VD_TextControl* field = AddField(FIELD_TEXT, "abc", 10, 10);
	DrawAll();
	Click(Middle(field));
	DrawAll();
	const rgb_color edge = PixelAt(field->Frame().left + field->Width() / 2, field->Frame().top);
	EXPECT_TRUE(NearColor(edge, VD_ThemeColors::TextHighlight, 80)) << Describe(edge);
	field->SetFocus(false);
}

// The same field drawn with an installed font (through fontconfig) rather than the built-in
// ones: the text's ink lies in the text area and is as wide as the font measures it, and typed
// text lands after it.
TEST_F(TextControlTest, DrawsAndEditsWithAnInstalledFont)
{
	if (!UseInstalledFonts())
		KOVO_SKIP_MISSING() << "fontconfig finds no font";
	const char* text = "Kovo \xC3\xA9t\xC3\xA9 \xE2\x82\xAC"
	                   "5";
	VD_TextControl* field = AddField(FIELD_TEXT, text, 10, 10, kFieldMessage, 200);
	DrawAll();
	SavePng("textcontrol_installed_font");
	const VD_Rect frame = field->Frame();
	const VD_Rect ink = InkBounds(
	    VD_Rect(frame.left + 3, frame.top + 3, frame.left + field->Width() - 4, frame.bottom - 3));
	ASSERT_LE(ink.left, ink.right) << "no text drawn";
	const int32_t width = WidgetFont()->StringWidth(text);
	EXPECT_NEAR(ink.right - ink.left + 1, width, 3);
	EXPECT_LT(ink.right, frame.left + field->Width() - 4);
	EXPECT_GE(ink.bottom - ink.top + 1, WidgetFont()->Height() / 2);

	Click(VD_Point(frame.left + field->Width() - 8, (frame.top + frame.bottom) / 2));
	ASSERT_TRUE(field->HasFocus());
	ASSERT_NE(field->NativeEditor(), nullptr);
	KeyDown(vdp::kVkEnd);
	KeyUp(vdp::kVkEnd);
	TypeText("\xC3\xBC");
	EXPECT_EQ(field->NativeEditor()->Text(), std::string(text) + "\xC3\xBC");
	field->SetFocus(false);
}

} // namespace
