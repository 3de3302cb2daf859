#include "lib_kovo/switch/switchlayer.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "lib_kovo/vector/meshlayer.h"

namespace {

// A private folder of switch data files written by the test, removed at its end.
class SwitchDataTest : public testing::Test {
protected:
	void SetUp() override
	{
		char folder[] = "/tmp/switchdataXXXXXX";
		ASSERT_NE(mkdtemp(folder), nullptr);
		fFolder = folder;
	}

	void TearDown() override
	{
		for (const std::string& path : fFiles)
			std::remove(path.c_str());
		rmdir(fFolder.c_str());
	}

	std::string Write(const std::string& contents)
	{
		const std::string path = fFolder + "/data" + std::to_string(fFiles.size()) + ".txt";
		std::ofstream file(path, std::ios::binary);
		file << contents;
		file.close();
		EXPECT_TRUE(file.good());
		fFiles.push_back(path);
		return path;
	}

	static void AddChild(SwitchLayer& layer, const char* name)
	{
		auto child = std::make_unique<MeshLayer>();
		child->SetName(name);
		layer.AddLayer(std::move(child), true);
	}

	// The switch texts by frame, "frame:text" joined by blanks.
	static std::string Keys(const SwitchLayer& layer)
	{
		std::string text;
		const AnimString* keys = layer.SwitchValues();
		for (int32_t id = 0; id < keys->CountKeys(); id++) {
			if (!text.empty())
				text += ' ';
			text += std::to_string(keys->GetKeyWhen(id)) + ":" + keys->GetValueByID(id);
		}
		return text;
	}

	std::string fFolder;
	std::vector<std::string> fFiles;
};

} // namespace

TEST_F(SwitchDataTest, HeaderMustBeExact)
{
	struct Case {
		const char* contents;
		bool imported;
	};
	const Case cases[] = {{"KovoSwitch1\n3 X\n", true}, {"KovoSwitch1\r\n3 X\r\n", true},
	    {"KovoSwitch1", true}, {"KovoSwitch1 \n3 X\n", false},
	    {"\xEF\xBB\xBFKovoSwitch1\n3 X\n", false}, {"KovoSwitch2\n3 X\n", false},
	    {"kovoswitch1\n3 X\n", false}, {"", false}};
	for (const Case& c : cases) {
		SwitchLayer layer;
		layer.SetSourceFile(Write(c.contents).c_str());
		const bool keyed = layer.SwitchValues()->HasKey(3);
		EXPECT_EQ(keyed, c.imported && std::string(c.contents).size() > 12) << c.contents;
		EXPECT_EQ(layer.SwitchValues()->CountKeys(), keyed ? 2 : 1) << c.contents;
	}
	SwitchLayer missing;
	missing.SetSourceFile((fFolder + "/absent.txt").c_str());
	EXPECT_EQ(missing.SwitchValues()->CountKeys(), 1);
	EXPECT_STREQ(missing.SourceFile(), (fFolder + "/absent.txt").c_str());
}

TEST_F(SwitchDataTest, LinesBecomeKeysWithTheStartOffset)
{
	SwitchLayer layer;
	const std::string path = Write("KovoSwitch1\r\n12 AI\r\n\r\n20   MBP   \r\n"
	                               "not a line\n  -3 rest\n7E\n7 O\n40\n");
	layer.SetSourceFile(path.c_str(), 100);
	EXPECT_EQ(Keys(layer), "0: 97:rest 107:O 112:AI 120:MBP");
	EXPECT_STREQ(layer.SourceFile(), path.c_str());
}

TEST_F(SwitchDataTest, ImportFromAnotherFileLeavesTheStoredPathAlone)
{
	SwitchLayer layer;
	AddChild(layer, "a");
	AddChild(layer, "b");
	layer.SetSourceFile("/nonexistent/kept.dat");
	EXPECT_TRUE(layer.ImportSwitchDataFrom(Write("KovoSwitch1\n2 b\n").c_str(), 10));
	EXPECT_EQ(Keys(layer), "0: 12:b");
	EXPECT_STREQ(layer.SourceFile(), "/nonexistent/kept.dat");
	// A file that is not switch data, or none, reads nothing and says so.
	EXPECT_FALSE(layer.ImportSwitchDataFrom(Write("nonsense\n4 a\n").c_str(), 0));
	EXPECT_FALSE(layer.ImportSwitchDataFrom((fFolder + "/missing.dat").c_str(), 0));
	EXPECT_FALSE(layer.ImportSwitchDataFrom("", 0));
	EXPECT_EQ(Keys(layer), "0: 12:b");
}

TEST_F(SwitchDataTest, ImportDeletesTheFileRangeButNotTheFirstKey)
{
	SwitchLayer layer;
	AnimString* keys = layer.SwitchValues();
	keys->SetValueByID(0, "first");
	keys->SetValue(5, "keep");
	keys->SetValue(12, "old");
	keys->SetValue(30, "old");
	keys->SetValue(40, "old");
	keys->SetValue(41, "keep");
	// Lines for frames 10 to 40: keys before and after stay; a later line for a frame wins.
	layer.SetSourceFile(Write("KovoSwitch1\n20 A\n40 B\n20 C\n10 D\n").c_str());
	EXPECT_EQ(Keys(layer), "0:first 5:keep 10:D 20:C 40:B 41:keep");
	// A lone number widens the range to frame 0 without keying; the first key survives.
	layer.SetSourceFile(Write("KovoSwitch1\n0\n20 E\n40\n").c_str());
	EXPECT_EQ(Keys(layer), "0:first 20:E 41:keep");
}

TEST_F(SwitchDataTest, TextsOf127CharactersAreDropped)
{
	SwitchLayer layer;
	const std::string kept(125, 'x');
	const std::string dropped(126, 'y');
	layer.SetSourceFile(
	    Write("KovoSwitch1\n5 " + kept + "\n6 " + dropped + "7 Z\n8 " + dropped + "\n").c_str());
	EXPECT_EQ(Keys(layer), "0: 5:" + kept + " 7:Z");
}

// Numbers outside the 32-bit range neither key nor widen the deleted range.
TEST_F(SwitchDataTest, NumbersOutsideThirtyTwoBitsAreSkipped)
{
	SwitchLayer layer;
	layer.SwitchValues()->SetValue(50, "keep");
	layer.SetSourceFile(Write("KovoSwitch1\n2147483648 A\n-2147483649 B\n99999999999999999999 C\n"
	                          "4294967306 D\n10 E\n")
	                        .c_str());
	EXPECT_EQ(Keys(layer), "0: 10:E 50:keep");
	SwitchLayer edge;
	edge.SetSourceFile(Write("KovoSwitch1\n2147483647 F\n").c_str());
	EXPECT_EQ(Keys(edge), "0: 2147483647:F");
	// The offset may not carry a frame out of range either.
	SwitchLayer shifted;
	shifted.SetSourceFile(Write("KovoSwitch1\n2147483647 G\n").c_str(), 1);
	EXPECT_EQ(Keys(shifted), "0:");
}

TEST_F(SwitchDataTest, ImportShowsTheChildAtOnce)
{
	SwitchLayer layer;
	AddChild(layer, "rest");
	AddChild(layer, "AI");
	layer.SetCurFrame(4, false, false);
	layer.SetSourceFile(Write("KovoSwitch1\n0 rest\n3 AI\n").c_str());
	EXPECT_EQ(layer.ActiveChildAt(4), layer.Layer(1));
}

TEST_F(SwitchDataTest, VariantsAreDrawnBySeededGenerator)
{
	SwitchLayer layer;
	for (const char* name : {"AI", "E", "AI 2", "AI wide", "AIR"})
		AddChild(layer, name);
	std::set<std::string> seen;
	layer.SeedVariantChoice(7);
	std::string firstRun;
	for (int32_t i = 0; i < 60; i++) {
		const std::string name = layer.ChooseChildName("AI").Buffer();
		seen.insert(name);
		firstRun += name + "|";
	}
	EXPECT_EQ(seen, (std::set<std::string> {"AI", "AI 2", "AI wide"}));
	// The same seed gives the same choices.
	layer.SeedVariantChoice(7);
	std::string secondRun;
	for (int32_t i = 0; i < 60; i++)
		secondRun += std::string(layer.ChooseChildName("AI").Buffer()) + "|";
	EXPECT_EQ(firstRun, secondRun);
	EXPECT_STREQ(layer.ChooseChildName("E").Buffer(), "E");
	EXPECT_STREQ(layer.ChooseChildName("U").Buffer(), "U");

	// A single variant gives the text itself.
	SwitchLayer single;
	AddChild(single, "rest");
	AddChild(single, "AI 2");
	EXPECT_STREQ(single.ChooseChildName("AI").Buffer(), "AI");
	single.SetSourceFile(Write("KovoSwitch1\n2 AI 2\n3 AI\n").c_str());
	EXPECT_STREQ(single.SwitchValues()->GetValue(3), "AI");
	EXPECT_STREQ(single.SwitchValues()->GetValue(2), "AI 2");
}

TEST(SwitchVisemeTest, ContainsVisemesNeedsAllTen)
{
	SwitchLayer layer;
	const char* names[] = {"rest", "etc", "FV", "L", "MBP", "O", "E", "AI", "U", "WQ"};
	for (const char* name : names) {
		EXPECT_FALSE(layer.ContainsVisemes()) << name;
		auto child = std::make_unique<MeshLayer>();
		child->SetName(name);
		layer.AddLayer(std::move(child), true);
	}
	EXPECT_TRUE(layer.ContainsVisemes());
}

TEST(SwitchVisemeTest, RankAndPhonemeTables)
{
	struct Rank {
		const char* name;
		int32_t rank;
	};
	const Rank ranks[] = {{"rest", 10}, {"U", 9}, {"L", 8}, {"MBP", 7}, {"O", 6}, {"FV", 5},
	    {"etc", 4}, {"AI", 0}, {"E", 0}, {"WQ", 0}, {"other", 0}, {"", 0}, {nullptr, 0}};
	for (const Rank& r : ranks)
		EXPECT_EQ(SwitchLayer::RankViseme(r.name), r.rank) << (r.name ? r.name : "null");

	struct Group {
		const char* phonemes;
		const char* viseme;
	};
	const Group groups[] = {{"!GJNSZdjknstz", "etc"}, {"ACHI^acei", "AI"}, {"DTl", "L"},
	    {"Ey", "E"}, {"Fv", "FV"}, {"OUo", "U"}, {"RWru", "O"}, {"bmp", "MBP"}, {"w", "WQ"},
	    {"BKLMPQVXYfghqx0 .", "rest"}};
	for (const Group& g : groups) {
		for (const char* p = g.phonemes; *p != '\0'; p++)
			EXPECT_STREQ(SwitchLayer::PhonemeToViseme(*p), g.viseme) << *p;
	}
	EXPECT_STREQ(SwitchLayer::PhonemeToViseme(0), "rest");
	EXPECT_STREQ(SwitchLayer::PhonemeToViseme(200), "rest");
	EXPECT_STREQ(SwitchLayer::PhonemeToViseme(-5), "rest");
}
