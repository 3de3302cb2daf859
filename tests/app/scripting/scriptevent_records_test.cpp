#include "scripting/inputdeviceevent.h"
#include "scripting/keyevent.h"
#include "scripting/mouseevent.h"

#include <gtest/gtest.h>

#include "scripting_test_util.h"

namespace {

class ScriptEventRecords : public ::testing::Test {
protected:
	// Hands the record to the engine as the global "event".
	template <class E> void Expose(E& record, const char* typeName)
	{
		VD_ScriptLock lock;
		bed.manager->PushObject(&record, typeName);
		lua_setglobal(bed.manager->State(), "event");
	}
	ScriptingTestBed bed;
};

TEST(ScriptEventPressure, AMoveChangesPressureByAtMostAStep)
{
	struct Reading {
		float remembered;
		float reading;
		float wanted;
	};
	const Reading table[] = {
	    {0.5f, 0.9f, 0.55f},
	    {0.55f, 0.9f, 0.6f},
	    {0.9f, 0.5f, 0.85f},
	    {1.0f, 1.03f, 1.03f},
	    {1.0f, 1.5f, 1.0f},
	    {0.02f, -1.0f, 0.0f},
	    {0.3f, 0.33f, 0.33f},
	};
	for (const Reading& row : table)
		EXPECT_FLOAT_EQ(LimitPenPressure(row.remembered, row.reading), row.wanted)
		    << row.remembered << " then " << row.reading;
}

TEST(ScriptEventPressure, TheViewRemembersWhatEachMoveGave)
{
	MouseEvent event;
	VD_Message input;
	input.Set("pressure", 0.5f);
	input.Set("doubleclick", true);
	float remembered = 0.0f;
	event.ReadPenInput(&input, false, remembered);
	EXPECT_FLOAT_EQ(event.penPressure, 0.5f);
	EXPECT_TRUE(event.doubleClick);
	input.Set("pressure", 0.9f);
	event.ReadPenInput(&input, true, remembered);
	EXPECT_FLOAT_EQ(event.penPressure, 0.55f);
	EXPECT_FALSE(event.doubleClick);
	event.ReadPenInput(&input, true, remembered);
	EXPECT_FLOAT_EQ(event.penPressure, 0.6f);
	// A mouse-up is not limited.
	event.ReadPenInput(&input, false, remembered);
	EXPECT_FLOAT_EQ(event.penPressure, 0.9f);
	event.ReadPenInput(nullptr, false, remembered);
	EXPECT_FLOAT_EQ(event.penPressure, 0.0f);
}

TEST_F(ScriptEventRecords, KeyEventsTruncateCodesAndCopyTheirKeyText)
{
	KeyEvent event;
	Expose(event, "KeyEvent");
	ASSERT_EQ(
	    bed.Run("freshKey = event.key; freshCode = event.keyCode; freshShift = event.shiftKey"),
	    "");
	EXPECT_EQ(bed.Global("freshKey"), "");
	EXPECT_EQ(bed.Global("freshCode"), "0");
	EXPECT_EQ(bed.Global("freshShift"), "false");
	ASSERT_EQ(bed.Run("event.keyCode = 65.9; local t = 'Q' .. 'x'; event.key = t; t = nil; "
	                  "collectgarbage(); event.ctrlKey = 0"),
	    "");
	EXPECT_EQ(event.keyCode, 65);
	EXPECT_STREQ(event.key.Buffer(), "Qx");
	EXPECT_TRUE(event.ctrlKey);
	ASSERT_EQ(bed.Run("event.ctrlKey = nil; event.key = nil"), "");
	EXPECT_FALSE(event.ctrlKey);
	EXPECT_STREQ(event.key.Buffer(), "");
	event.SetKeyCode(KeyEvent::kBindingKeyCode);
	EXPECT_EQ(static_cast<unsigned char>(event.key.Buffer()[0]), KeyEvent::kBindingKeyByte);
}

TEST_F(ScriptEventRecords, MouseEventsStoreWhatScriptsAssign)
{
	MouseEvent event;
	event.pt.Set(3, 4);
	Expose(event, "MouseEvent");
	ASSERT_EQ(bed.Run("event.shiftKey = true; event.penPressure = 2; event.eraser = 0"), "");
	EXPECT_TRUE(event.shiftKey);
	EXPECT_FLOAT_EQ(event.penPressure, 2.0f);
	EXPECT_TRUE(event.eraser);
	ASSERT_EQ(bed.Run("event.shiftKey = nil; event.startPt = event.pt; "
	                  "local v = VD.Vector2:new_local(); v.x = 1.5; event.vec = v; v:delete()"),
	    "");
	EXPECT_FALSE(event.shiftKey);
	EXPECT_FLOAT_EQ(event.vec.x, 1.5f);
	EXPECT_EQ(event.startPt.x, 3);
	EXPECT_EQ(event.startPt.y, 4);
	// Tools read the pointer's coordinates and measure drags with point arithmetic.
	ASSERT_EQ(bed.Run("event.startPt:Set(1, 1); local d = event.pt - event.startPt; "
	                  "px = event.pt.x; dx = d.x; dy = d.y"),
	    "");
	EXPECT_EQ(bed.Global("px"), "3");
	EXPECT_EQ(bed.Global("dx"), "2");
	EXPECT_EQ(bed.Global("dy"), "3");
}

TEST_F(ScriptEventRecords, ARecordKeptPastItsCallIsInvalid)
{
	auto event = std::make_unique<InputDeviceEvent>();
	VD_Message input;
	event->inputData = &input;
	Expose(*event, "InputDeviceEvent");
	ASSERT_EQ(bed.Run("kept = event; hasData = event.inputData ~= nil"), "");
	EXPECT_EQ(bed.Global("hasData"), "true");
	event.reset();
	EXPECT_NE(bed.Run("local x = kept.shiftKey"), "");
}

TEST(ScriptEventBindingKey, TheNameFollowsTheClassicKeysPreference)
{
	const bool saved = ClassicPointEditingKeys();
	ClassicPointEditingKeys() = false;
	EXPECT_STREQ(BindingKeyName(), "enter");
	ClassicPointEditingKeys() = true;
	EXPECT_STREQ(BindingKeyName(), "space");
	ClassicPointEditingKeys() = saved;
}

} // namespace
