#include "vd_guibase/shell/vd_gesturerecognizer.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "vd_base/foundation/vd_handler.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_string.h"

namespace {

// A recognizer on a clock the test sets.
class ClockedRecognizer : public VD_FiveFingerHoldGestureRecognizer {
public:
	float clock = 1;
	// Switches off without the reset of SetEnabled.
	void Disable() { fEnabled = false; }

protected:
	float Now() override { return clock; }
};

class GestureProbe : public VD_Handler {
public:
	void SendMessage(VD_Message* message) override { received.emplace_back(*message); }
	using VD_Handler::SendMessage;

	std::vector<VD_Message> received;
};

// A multitouch message reporting the fingers (id, touch state) as contacts 0, 1, ...
VD_Message Touches(const std::vector<std::pair<int32_t, int32_t>>& fingers)
{
	VD_Message message(-1016);
	message.Set("DeviceType", "Screen Multitouch");
	for (size_t n = 0; n < fingers.size(); n++) {
		message.Set(VD_String("FingerID_%i", int32_t(n)).Buffer(), fingers[n].first);
		message.Set(VD_String("TouchState_%i", int32_t(n)).Buffer(), fingers[n].second);
	}
	message.Set("FingerCount", int32_t(fingers.size()));
	return message;
}

std::vector<std::pair<int32_t, int32_t>> Fingers(int32_t count, int32_t state, int32_t firstId = 1)
{
	std::vector<std::pair<int32_t, int32_t>> fingers;
	for (int32_t i = 0; i < count; i++)
		fingers.emplace_back(firstId + i, state);
	return fingers;
}

TEST(GestureRecognizerTest, StartsEnabledAndEmpty)
{
	ClockedRecognizer recognizer;
	EXPECT_STREQ(recognizer.GestureName(), "FiveFingerHold");
	EXPECT_TRUE(recognizer.IsEnabled());
	EXPECT_EQ(recognizer.GetTarget(), nullptr);
	EXPECT_EQ(recognizer.GetMessageCode(), 0);
	EXPECT_EQ(recognizer.GetState(), 0);
	EXPECT_EQ(recognizer.CountFingers(), 0);
	EXPECT_FALSE(recognizer.HandleTouchMessage(nullptr));
}

TEST(GestureRecognizerTest, FiveFingersHeldTwoSecondsAreRecognizedOnTheFifthLift)
{
	ClockedRecognizer recognizer;
	VD_Message down = Touches(Fingers(5, 2));
	EXPECT_FALSE(recognizer.HandleTouchMessage(&down));
	EXPECT_EQ(recognizer.CountFingers(), 5);
	recognizer.clock = 3;
	// Four lifted: not yet.
	for (int32_t lifted = 1; lifted <= 4; lifted++) {
		std::vector<std::pair<int32_t, int32_t>> fingers = Fingers(5, 2);
		for (int32_t i = 0; i < lifted; i++)
			fingers[size_t(i)].second = 3;
		VD_Message message = Touches(fingers);
		EXPECT_FALSE(recognizer.HandleTouchMessage(&message)) << lifted;
	}
	VD_Message up = Touches(Fingers(5, 3));
	EXPECT_TRUE(recognizer.HandleTouchMessage(&up));
	EXPECT_EQ(recognizer.CountFingers(), 0);
	EXPECT_EQ(recognizer.GetState(), 0);
}

TEST(GestureRecognizerTest, HoldsOutsideTheWindowAreNotRecognized)
{
	struct Case {
		const char* name;
		// Hold of the first finger and of the other four.
		float firstHold;
		float otherHold;
	};
	const Case cases[] = {
	    {"all too short", 0.5f, 0.5f},
	    {"one too long", 5.0f, 2.0f},
	    {"one too short", 0.9f, 2.0f},
	};
	for (const Case& c : cases) {
		ClockedRecognizer recognizer;
		VD_Message down = Touches(Fingers(5, 1));
		EXPECT_FALSE(recognizer.HandleTouchMessage(&down)) << c.name;
		// Whichever is lifted first goes first; the other four move together.
		VD_Message firstUp = Touches({{1, 3}, {2, 2}, {3, 2}, {4, 2}, {5, 2}});
		VD_Message othersUp = Touches({{2, 3}, {3, 3}, {4, 3}, {5, 3}});
		const bool firstEarlier = c.firstHold < c.otherHold;
		recognizer.clock = 1 + (firstEarlier ? c.firstHold : c.otherHold);
		EXPECT_FALSE(recognizer.HandleTouchMessage(firstEarlier ? &firstUp : &othersUp)) << c.name;
		EXPECT_EQ(recognizer.CountFingers(), 5) << c.name;
		recognizer.clock = 1 + (firstEarlier ? c.otherHold : c.firstHold);
		EXPECT_FALSE(recognizer.HandleTouchMessage(firstEarlier ? &othersUp : &firstUp)) << c.name;
		// Every finger is up: the list is gone, whatever the holds were.
		EXPECT_EQ(recognizer.CountFingers(), 0) << c.name;
	}
}

TEST(GestureRecognizerTest, TheBoundsThemselvesAreGoodHolds)
{
	for (float hold : {1.0f, 4.0f}) {
		ClockedRecognizer recognizer;
		VD_Message down = Touches(Fingers(5, 1));
		(void)recognizer.HandleTouchMessage(&down);
		recognizer.clock += hold;
		VD_Message up = Touches(Fingers(5, 3));
		EXPECT_TRUE(recognizer.HandleTouchMessage(&up)) << hold;
	}
}

TEST(GestureRecognizerTest, RecognizesAgainAfterAFingerHeldTooLong)
{
	ClockedRecognizer recognizer;
	VD_Message down = Touches(Fingers(5, 1));
	(void)recognizer.HandleTouchMessage(&down);
	recognizer.clock = 10;
	VD_Message up = Touches(Fingers(5, 3));
	EXPECT_FALSE(recognizer.HandleTouchMessage(&up));
	EXPECT_EQ(recognizer.CountFingers(), 0);

	// The same fingers again, reported held (as the touch input reports them) for 2 s.
	VD_Message held = Touches(Fingers(5, 2));
	EXPECT_FALSE(recognizer.HandleTouchMessage(&held));
	recognizer.clock = 12;
	EXPECT_TRUE(recognizer.HandleTouchMessage(&up));
}

TEST(GestureRecognizerTest, FourLiftedWhileAFifthStaysDownKeepTheList)
{
	ClockedRecognizer recognizer;
	VD_Message down = Touches(Fingers(5, 1));
	(void)recognizer.HandleTouchMessage(&down);
	recognizer.clock = 3;
	VD_Message four = Touches({{1, 3}, {2, 3}, {3, 3}, {4, 3}, {5, 2}});
	EXPECT_FALSE(recognizer.HandleTouchMessage(&four));
	EXPECT_EQ(recognizer.CountFingers(), 5);
	// Evaluation alone changes nothing while the fifth is down.
	EXPECT_FALSE(recognizer.HandleTouchMessage(nullptr));
	VD_Message noCount(-1016);
	EXPECT_FALSE(recognizer.HandleTouchMessage(&noCount));
	EXPECT_EQ(recognizer.CountFingers(), 5);
}

TEST(GestureRecognizerTest, SixFingersResetTheList)
{
	ClockedRecognizer recognizer;
	VD_Message six = Touches(Fingers(6, 1));
	EXPECT_FALSE(recognizer.HandleTouchMessage(&six));
	EXPECT_EQ(recognizer.CountFingers(), 0);
}

TEST(GestureRecognizerTest, MissingPerFingerKeysAreSkipped)
{
	ClockedRecognizer recognizer;
	VD_Message message = Touches(Fingers(2, 1));
	message.Remove("TouchState_0");
	// An unknown touch state is ignored, a lift of an unknown finger too.
	message.Set("FingerID_2", int32_t(9));
	message.Set("TouchState_2", int32_t(7));
	message.Set("FingerID_3", int32_t(8));
	message.Set("TouchState_3", int32_t(3));
	message.Set("FingerCount", int32_t(4));
	(void)recognizer.HandleTouchMessage(&message);
	ASSERT_EQ(recognizer.CountFingers(), 1);
	EXPECT_EQ(recognizer.FingerAt(0)->id, 2);
}

TEST(GestureRecognizerTest, DisabledRecognizerKeepsItsList)
{
	ClockedRecognizer recognizer;
	VD_Message down = Touches(Fingers(3, 1));
	(void)recognizer.HandleTouchMessage(&down);
	recognizer.Disable();
	recognizer.clock = 3;
	VD_Message up = Touches(Fingers(3, 3));
	EXPECT_FALSE(recognizer.HandleTouchMessage(&up));
	EXPECT_EQ(recognizer.CountFingers(), 3);
	// Switching through SetEnabled resets.
	recognizer.SetEnabled(true);
	EXPECT_EQ(recognizer.CountFingers(), 0);
}

TEST(GestureRecognizerTest, TheTargetIsToldOnlyWithACodeAboveZero)
{
	GestureProbe probe;
	for (int32_t code : {0, -5, 5000}) {
		probe.received.clear();
		ClockedRecognizer recognizer;
		recognizer.SetTarget(&probe);
		recognizer.SetMessageCode(code);
		VD_Message down = Touches(Fingers(5, 1));
		(void)recognizer.HandleTouchMessage(&down);
		recognizer.clock = 3;
		VD_Message up = Touches(Fingers(5, 3));
		EXPECT_TRUE(recognizer.HandleTouchMessage(&up)) << code;
		if (code <= 0) {
			EXPECT_TRUE(probe.received.empty()) << code;
			continue;
		}
		ASSERT_EQ(probe.received.size(), 1u);
		EXPECT_EQ(probe.received[0].fWhat, 5000);
		const std::string address
		    = std::to_string(static_cast<long long>(reinterpret_cast<intptr_t>(&recognizer)));
		EXPECT_EQ(std::string(probe.received[0].GetString("GestureRecognizer").Buffer()), address);
	}
}

} // namespace
