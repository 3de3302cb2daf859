// The shortcut field: what it sends for keys and focus changes, its hidden caret, and the label
// of a binding.
#include "keyboardshortcuts/keybindingcontrol.h"

#include <string>
#include <vector>

#include "smallwindows_fixture.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_platform/thread/vdp_beep.h"

namespace {

// The dialog's stand-in: keeps each message's code, "Key" and "Modifiers".
class KeyBindingRecorder : public VD_View {
public:
	KeyBindingRecorder()
	    : VD_View(FOLLOW_LEFT | FOLLOW_TOP)
	{
	}
	void HandleMessage(VD_Message* message) override
	{
		Sent sent;
		sent.code = message->fWhat;
		VD_String text;
		if (message->FindString("Key", text))
			sent.key = text.Buffer();
		if (message->FindString("Modifiers", text))
			sent.modifiers = text.Buffer();
		messages.push_back(sent);
	}
	struct Sent {
		int32_t code = 0;
		std::string key;
		std::string modifiers;
	};
	std::vector<Sent> messages;
};

class KeyBindingControlTest : public SmallWindowsFixture {
protected:
	void SetUp() override
	{
		SmallWindowsFixture::SetUp();
		recorder = Add(new KeyBindingRecorder(), 0, 0);
		recorder->SetSize(kWidth, 100);
		field = new KeyBindingControl("cmd-ctrl K");
		recorder->AddChild(field);
		field->MoveTo(10, 10);
		DrawAll();
	}

	KeyBindingRecorder* recorder = nullptr;
	KeyBindingControl* field = nullptr;
};

} // namespace

TEST_F(KeyBindingControlTest, KeysAreReportedAndNeverTyped)
{
	field->KeyDown('K', 2, 0);
	ASSERT_EQ(recorder->messages.size(), 1u);
	EXPECT_EQ(recorder->messages[0].code, KeyBindingControl::kKeyPressed);
	EXPECT_EQ(recorder->messages[0].key, "K");
	EXPECT_EQ(recorder->messages[0].modifiers, "2");
	// A special key's negative code goes as its low byte; the second value stands in for 0.
	field->KeyDown(-20, 5, 0);
	field->KeyDown(0, 1, 'q');
	ASSERT_EQ(recorder->messages.size(), 3u);
	EXPECT_EQ(recorder->messages[1].key, std::string(1, char(-20)));
	EXPECT_EQ(recorder->messages[1].modifiers, "5");
	EXPECT_EQ(recorder->messages[2].key, "q");
	EXPECT_STREQ(field->Value(), "cmd-ctrl K");

	// Nothing to report: a beep and no message.
	const uint32_t beeps = vdp::BeepCount();
	field->KeyDown(0, 2, 0);
	EXPECT_EQ(vdp::BeepCount(), beeps + 1);
	EXPECT_EQ(vdp::LastBeepKind(), 0);
	EXPECT_EQ(recorder->messages.size(), 3u);
}

TEST_F(KeyBindingControlTest, AClickLeavesTheCaretHiddenAndTheTextAsItWas)
{
	field->MouseDown(VD_Point(20, 5), 1, 0, nullptr);
	EXPECT_GE(field->CaretFrame(), 12);
	EXPECT_EQ(field->Caret(), field->Text().Length());
	EXPECT_EQ(field->Anchor(), field->Text().Length());
	EXPECT_STREQ(field->Value(), "cmd-ctrl K");
	// The blink never brings the caret back.
	field->SetFocus(true);
	Advance(2000);
	EXPECT_GE(field->CaretFrame(), 12);
}

TEST_F(KeyBindingControlTest, GainingAndLosingTheFocusEachSendTheirMessage)
{
	const auto focusMessages = [&] {
		int count = 0;
		for (const auto& sent : recorder->messages)
			count += sent.code == KeyBindingControl::kFocusChanged ? 1 : 0;
		return count;
	};
	field->SetFocus(true);
	EXPECT_EQ(focusMessages(), 1);
	field->SetFocus(false);
	EXPECT_EQ(focusMessages(), 2);
	field->SetFocus(true);
	EXPECT_EQ(focusMessages(), 3);
}

TEST(KeyBindingLabel, ModifierNamesABlankAndTheUpperCaseKey)
{
	EXPECT_STREQ(KeyBindingLabel('k', 1 | 2).Buffer(), "shift cmd-ctrl K");
	EXPECT_STREQ(KeyBindingLabel('k', 0).Buffer(), " K");
	EXPECT_STREQ(KeyBindingLabel('1', 4).Buffer(), "alt 1");
}
