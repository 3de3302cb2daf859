#include "scripting/pkg_zelto/pkg_zelto.h"

#include <gtest/gtest.h>

#include <thread>

#include "scripting/scripting_test_util.h"
#include "scripting/scriptprefs.h"

namespace {

TEST(ZeltoPackage, KovoHoldsTheModelAndTheApplicationSideBySide)
{
	ScriptingTestBed bed;
	ASSERT_EQ(bed.Run("view = KOVO.KovoView ~= nil; layer = KOVO.KovoLayer ~= nil; "
	                  "si = KOVO.ScriptInterface ~= nil; base = KOVO.MSG_BASE; "
	                  "coral = KOVO.LAYERWND_SEARCHCONTEXT_LABEL_CORAL; "
	                  "center = KOVO.ALIGN_VCENTER; ok = KOVO.Localize('/Strings/OK=OK')"),
	    "");
	EXPECT_EQ(bed.Global("view"), "true");
	EXPECT_EQ(bed.Global("layer"), "true");
	EXPECT_EQ(bed.Global("si"), "true");
	EXPECT_EQ(bed.Global("base"), "-40000");
	EXPECT_EQ(bed.Global("coral"), "11");
	EXPECT_EQ(bed.Global("center"), "5");
	EXPECT_EQ(bed.Global("ok"), "OK");
}

TEST(ZeltoPackage, NewKeyframeReachesTheWindowOnlyWithTimelineCommands)
{
	ScriptingTestBed bed;
	ASSERT_EQ(bed.Run("KOVO.NewKeyframe(10134.5); KOVO.NewKeyframe(10135); KOVO.NewKeyframe(9999); "
	                  "KOVO.NewKeyframe(-1); KOVO.NewKeyframe(10000); KOVO.Redraw()"),
	    "");
	EXPECT_EQ(bed.host.window.codes, (std::vector<int32_t> {10134, 10000, kRedrawAllMessage}));

	// No main window (the command-line modes): nothing.
	bed.host.hasWindow = false;
	ASSERT_EQ(bed.Run("KOVO.NewKeyframe(10001); KOVO.Redraw()"), "");
	bed.host.hasWindow = true;
	// Off the interface thread: nothing either.
	std::thread([&]() { EXPECT_EQ(bed.Run("KOVO.NewKeyframe(10002); KOVO.Redraw()"), ""); }).join();
	EXPECT_EQ(bed.host.window.codes.size(), 3u);
}

class ZeltoPrefsStore : public ::testing::Test {
protected:
	ZeltoPrefsStore()
	    : prefs(&message)
	{
		VD_ScriptLock lock;
		bed.manager->PushObject(&prefs, "ScriptPrefs");
		lua_setglobal(bed.manager->State(), "prefs");
	}
	std::string Stored(const char* key) { return message.GetString(key).Buffer(); }

	ScriptingTestBed bed;
	VD_Message message;
	ScriptPrefs prefs;
};

TEST_F(ZeltoPrefsStore, ValuesAreStoredAsTheirTexts)
{
	ASSERT_EQ(bed.Run("prefs:SetFloat('f', 0.1); prefs:SetInt('i', 3.9); prefs:SetInt('n', -3.9); "
	                  "prefs:SetBool('b', true); prefs:SetBool('m'); "
	                  "prefs:SetString('s', 'say \"hi\"'); prefs:SetString('e', nil); "
	                  "prefs:SetFloat('half', 2.5)"),
	    "");
	EXPECT_EQ(Stored("f"), "0.100000");
	EXPECT_EQ(Stored("i"), "3");
	EXPECT_EQ(Stored("n"), "-3");
	EXPECT_EQ(Stored("b"), "TRUE");
	EXPECT_EQ(Stored("m"), "FALSE");
	EXPECT_EQ(Stored("s"), "say hi");
	EXPECT_TRUE(message.HasKey("e"));
	EXPECT_EQ(Stored("e"), "");
	ASSERT_EQ(bed.Run("f = prefs:GetFloat('f'); half = prefs:GetInt('half'); "
	                  "bs = prefs:GetString('b'); dflt = prefs:GetFloat('none', 0.3)"),
	    "");
	EXPECT_EQ(bed.Global("f"), "0.10000000149012");
	EXPECT_EQ(bed.Global("half"), "2");
	EXPECT_EQ(bed.Global("bs"), "TRUE");
	EXPECT_EQ(bed.Global("dflt"), "0.30000001192093");
}

TEST_F(ZeltoPrefsStore, BooleansReadTrueOnlyForTrueAndOne)
{
	struct Row {
		const char* text;
		bool wanted;
	};
	for (const Row& row : {Row {"1", true}, Row {"True", true}, Row {"TRUE", true},
	         Row {"yes", false}, Row {"0", false}, Row {"", false}}) {
		message.Set("flag", row.text);
		EXPECT_EQ(prefs.GetBool("flag", !row.wanted), row.wanted) << row.text;
	}
}

TEST_F(ZeltoPrefsStore, AbsentKeysGiveTheDefaults)
{
	ASSERT_EQ(bed.Run("b = prefs:GetBool('x'); i = prefs:GetInt('x'); f = prefs:GetFloat('x'); "
	                  "s = prefs:GetString('x'); s2 = prefs:GetString('x', 'dflt'); "
	                  "i2 = prefs:GetInt('x', 4.8)"),
	    "");
	EXPECT_EQ(bed.Global("b"), "false");
	EXPECT_EQ(bed.Global("i"), "0");
	EXPECT_EQ(bed.Global("f"), "0");
	EXPECT_EQ(bed.Global("s"), "nil");
	EXPECT_EQ(bed.Global("s2"), "dflt");
	EXPECT_EQ(bed.Global("i2"), "4");
	// A stored text that is no number gives the default.
	message.Set("word", "abc");
	EXPECT_EQ(prefs.GetInt("word", 9), 9);
	EXPECT_FLOAT_EQ(prefs.GetFloat("word", 1.5f), 1.5f);
}

} // namespace
