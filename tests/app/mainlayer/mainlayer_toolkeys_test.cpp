// Keys that reach the current tool through the main layer, and the tools' shortcut keys: tapped
// they switch tools for good, held (or used with the mouse) they switch back on release.
#include "mainlayer/mainlayer.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "scripting/scripthost.h"
#include "toolpath_fixture.h"

namespace {

constexpr int32_t kShiftKey = 1;
constexpr int32_t kControlKey = 2;
constexpr int32_t kAltKey = 4;
constexpr int32_t kActivatePrevious = 3019;

// The tool path's test bed with the tools of toolkeys_scripts: KT_Keys, VD_VideoTracking and
// VD_AddPoint log the keys they are handed, KT_Other has the shortcut "o".
class ToolKeysTest : public ToolPathTest {
protected:
	void SetUp() override
	{
		ToolPathTest::SetUp();
		bed->host.applicationScripts
		    = std::string(KOVO_SHIPPED_RESOURCES) + "/../../tests/app/mainlayer/toolkeys_scripts";
		bed->manager->LoadToolScripts();
		Tool("KT_Other")->keyCode = 'o';
		Tool("KT_Other")->keyModifiers = 0;
		fSavedClassic = ClassicPointEditingKeys();
		ClassicPointEditingKeys() = false;
		fSavedFrameZero = KovoModelState::Instance().disableDrawingToolsNonZero;
		main->SetCurrentTool(Tool("KT_Keys"));
		main->codes.clear();
	}
	void TearDown() override
	{
		ClassicPointEditingKeys() = fSavedClassic;
		KovoModelState::Instance().disableDrawingToolsNonZero = fSavedFrameZero;
		ToolPathTest::TearDown();
	}

	void Key(int32_t key, int32_t modifiers = 0)
	{
		main->KeyDown(key, modifiers, 0);
		main->KeyUp(key, modifiers, 0);
	}
	std::vector<std::string> Keys()
	{
		EXPECT_EQ(bed->Run("KT_Text = table.concat(KT_Log or {}, '\\n')"), "");
		std::vector<std::string> lines;
		std::istringstream text(bed->Global("KT_Text"));
		for (std::string line; std::getline(text, line);) {
			if (!line.empty())
				lines.push_back(line);
		}
		EXPECT_EQ(bed->Run("KT_Log = {}"), "");
		return lines;
	}

	bool fSavedClassic = false;
	bool fSavedFrameZero = true;
};

TEST_F(ToolKeysTest, ReturnReachesTheToolAsTheCommitKeyAndCtrlRightAsItself)
{
	Key(-1);
	Key(-12, kControlKey);
	Key(-12, kShiftKey);
	Key(-12, kAltKey | kShiftKey);
	Key('x');
	EXPECT_EQ(Keys(), (std::vector<std::string> {"KT_Keys -50 false false false",
	                      "KT_Keys -12 false true false", "KT_Keys 120 false false false"}));
	EXPECT_TRUE(main->Saw(MainLayer::kJumpToEnd));
	EXPECT_TRUE(main->Saw(MainLayer::kNextKeyframe));
	// Escape deselects; the space bar never reaches the tool.
	Key(-2);
	main->KeyDown(' ', 0, 0);
	main->KeyUp(' ', 0, 0);
	main->KeyDown(' ', 0, 0);
	EXPECT_TRUE(Keys().empty());
	EXPECT_TRUE(main->Saw(3262));
}

TEST_F(ToolKeysTest, InClassicPointEditingTheSpaceBarCommitsForThePointTool)
{
	ClassicPointEditingKeys() = true;
	main->SetCurrentTool(Tool("VD_AddPoint"));
	main->KeyDown(' ', 0, 0);
	fFake->AdvanceClock(300);
	main->KeyUp(' ', 0, 0);
	EXPECT_FALSE(main->IsPlaying());
	EXPECT_EQ(Keys(), (std::vector<std::string> {"VD_AddPoint -50 206"}));
	// Return deselects there.
	Key(-1);
	EXPECT_TRUE(main->Saw(3262));
	EXPECT_TRUE(Keys().empty());
	// Another tool: the tap plays.
	main->SetCurrentTool(Tool("KT_Keys"));
	main->KeyDown(' ', 0, 0);
	fFake->AdvanceClock(300);
	main->KeyUp(' ', 0, 0);
	EXPECT_TRUE(main->IsPlaying());
	main->KeyDown(' ', 0, 0);
	main->KeyUp(' ', 0, 0);
	EXPECT_FALSE(main->IsPlaying());
}

TEST_F(ToolKeysTest, DeleteAwayFromFrameZeroReachesOnlyTheTrackingTool)
{
	KovoModelState::Instance().disableDrawingToolsNonZero = true;
	document->Refresh(10, true, false);
	Key(-5);
	EXPECT_TRUE(Keys().empty());
	main->SetCurrentTool(Tool("VD_VideoTracking"));
	Key(-5);
	Key(-4);
	EXPECT_EQ(Keys(), (std::vector<std::string> {"VD_VideoTracking -5", "VD_VideoTracking -4"}));
	// With drawing allowed at every frame, any tool takes it.
	KovoModelState::Instance().disableDrawingToolsNonZero = false;
	main->SetCurrentTool(Tool("KT_Keys"));
	Key(-5);
	EXPECT_EQ(Keys(), (std::vector<std::string> {"KT_Keys -5 false false false"}));
}

TEST_F(ToolKeysTest, AToolKeyHeldSwitchesBackOnReleaseAndATapSwitchesForGood)
{
	struct Case {
		const char* name;
		uint32_t heldMs;
		bool click;
		bool back;
	};
	const Case cases[] = {
	    {"tapped", 100, false, false},
	    {"held three seconds", 3000, false, true},
	    {"clicked while held", 100, true, true},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		main->SetCurrentTool(Tool("KT_Keys"));
		main->codes.clear();
		main->KeyDown('o', 0, 0);
		EXPECT_EQ(main->CurrentTool(), Tool("KT_Other"));
		// An auto-repeat of the key keeps its first press's time.
		main->KeyDown('o', 0, 0);
		fFake->AdvanceClock(c.heldMs);
		if (c.click) {
			PressAt(VD_Point(100, 100));
			ReleaseAt(VD_Point(100, 100));
		}
		main->KeyUp('O', 0, 0);
		EXPECT_EQ(main->Saw(kActivatePrevious), c.back);
		EXPECT_EQ(main->CurrentTool(), Tool(c.back ? "KT_Keys" : "KT_Other"));
	}
	// A key of another tool pressed while a button is held in the view changes nothing.
	main->SetCurrentTool(Tool("KT_Keys"));
	PressAt(VD_Point(100, 100));
	main->KeyDown('o', 0, 0);
	EXPECT_EQ(main->CurrentTool(), Tool("KT_Keys"));
	ReleaseAt(VD_Point(100, 100));
	main->KeyUp('O', 0, 0);
	// With Ctrl the letter is not a tool key.
	main->KeyDown('o', kControlKey, 0);
	EXPECT_EQ(main->CurrentTool(), Tool("KT_Keys"));
}

} // namespace
