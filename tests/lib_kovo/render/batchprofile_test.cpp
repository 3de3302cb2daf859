#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

#include "lib_kovo/render/batchprofile.h"
#include "lib_kovo/render/exportsettings.h"
#include "lib_kovo/render/renderoptionsprefs.h"
#include "vd_base/foundation/vd_message.h"

namespace {

class BatchProfileTest : public testing::Test {
protected:
	void SetUp() override
	{
		char folderTemplate[] = "/tmp/kovo_batchprofile_XXXXXX";
		ASSERT_NE(mkdtemp(folderTemplate), nullptr);
		fFolder = folderTemplate;
	}

	void TearDown() override { std::filesystem::remove_all(fFolder); }

	std::string MakeFile(const std::string& name, const std::string& text)
	{
		const std::string path = fFolder + "/" + name;
		std::ofstream(path, std::ios::binary) << text;
		return path;
	}

	static std::string ReadAll(const std::string& path)
	{
		std::ifstream in(path, std::ios::binary);
		std::stringstream text;
		text << in.rdbuf();
		return text.str();
	}

	std::string fFolder;
};

// Every render option given a value of its own, so the typed text pins each line.
void BatchProfileTestSetOptions(RenderOptions& options)
{
	options.antialiasing = true;
	options.shapeEffects = false;
	options.layerEffects = true;
	options.halfSize = true;
	options.halfFps = false;
	options.reducedParticles = true;
	options.renderMutedChannels = false;
	options.extraImageQuality = true;
	options.useNTSCColors = true;
	options.dontPremultiply = false;
	options.variableWidths = true;
	options.animGIF_numColors = 64;
	options.animGIF_dithering = false;
	options.animGIF_transparency = true;
	options.animGIF_frameDifferencing = false;
	options.overwriteExistingFiles = true;
	options.enableMultiThreading = false;
	options.outputFormatName.Set("Movie|AVI Movie");
	options.mediaPluginOptions.Set("q=5");
	options.exportEntireAnimation = false;
	options.startFrame = -3;
	options.endFrame = 240;
	options.exportLayerCompID.Set("c-1");
	options.exportLayerCompIndex = 2;
	options.exportLayerCompName.Set("Say \"hi\"");
}

constexpr const char* kBatchProfileTestOneItem
    = "{\n"
      "\t\"exportDir\": \"C:\\\\Out\\/Movies\",\n"
      "\t\"Items\": [\n"
      "\t\t{\n"
      "\t\t\t\"docPath\": \"C:\\\\Users\\\\Me\\\\scene.kovoproj\",\n"
      "\t\t\t\"antialiasing\": true,\n"
      "\t\t\t\"shapeEffects\": false,\n"
      "\t\t\t\"layerEffects\": true,\n"
      "\t\t\t\"halfSize\": true,\n"
      "\t\t\t\"halfFps\": false,\n"
      "\t\t\t\"reducedParticles\": true,\n"
      "\t\t\t\"renderMutedChannels\": false,\n"
      "\t\t\t\"extraImageQuality\": true,\n"
      "\t\t\t\"useNTSCColors\": true,\n"
      "\t\t\t\"dontPremultiply\": false,\n"
      "\t\t\t\"variableWidths\": true,\n"
      "\t\t\t\"animGIF_numColors\": 64,\n"
      "\t\t\t\"animGIF_dithering\": false,\n"
      "\t\t\t\"animGIF_transparency\": true,\n"
      "\t\t\t\"animGIF_frameDifferencing\": false,\n"
      "\t\t\t\"overwriteExistingFiles\": true,\n"
      "\t\t\t\"enableMultiThreading\": false,\n"
      "\t\t\t\"outputFormatName\": \"Movie|AVI Movie\",\n"
      "\t\t\t\"mediaPluginOptions\": \"q=5\",\n"
      "\t\t\t\"exportEntireAnimation\": false,\n"
      "\t\t\t\"startFrame\": -3,\n"
      "\t\t\t\"endFrame\": 240,\n"
      "\t\t\t\"exportLayerCompID\": \"c-1\",\n"
      "\t\t\t\"exportLayerCompIndex\": 2,\n"
      "\t\t\t\"exportLayerCompName\": \"Say \\\"hi\\\"\"\n"
      "\t\t}\n"
      "\t]\n"
      "}";

std::string BatchProfileTestWithCarriageReturns()
{
	std::string text = kBatchProfileTestOneItem;
	for (char& c : text) {
		if (c == '\n')
			c = '\r';
	}
	return text;
}

void BatchProfileTestExpectSame(const RenderOptions& a, const RenderOptions& b)
{
	EXPECT_EQ(a.antialiasing, b.antialiasing);
	EXPECT_EQ(a.shapeEffects, b.shapeEffects);
	EXPECT_EQ(a.layerEffects, b.layerEffects);
	EXPECT_EQ(a.halfSize, b.halfSize);
	EXPECT_EQ(a.halfFps, b.halfFps);
	EXPECT_EQ(a.reducedParticles, b.reducedParticles);
	EXPECT_EQ(a.renderMutedChannels, b.renderMutedChannels);
	EXPECT_EQ(a.extraImageQuality, b.extraImageQuality);
	EXPECT_EQ(a.useNTSCColors, b.useNTSCColors);
	EXPECT_EQ(a.dontPremultiply, b.dontPremultiply);
	EXPECT_EQ(a.variableWidths, b.variableWidths);
	EXPECT_EQ(a.animGIF_numColors, b.animGIF_numColors);
	EXPECT_EQ(a.animGIF_dithering, b.animGIF_dithering);
	EXPECT_EQ(a.animGIF_transparency, b.animGIF_transparency);
	EXPECT_EQ(a.animGIF_frameDifferencing, b.animGIF_frameDifferencing);
	EXPECT_EQ(a.overwriteExistingFiles, b.overwriteExistingFiles);
	EXPECT_EQ(a.enableMultiThreading, b.enableMultiThreading);
	EXPECT_STREQ(a.outputFormatName.Buffer(), b.outputFormatName.Buffer());
	EXPECT_STREQ(a.mediaPluginOptions.Buffer(), b.mediaPluginOptions.Buffer());
	EXPECT_EQ(a.exportEntireAnimation, b.exportEntireAnimation);
	EXPECT_EQ(a.startFrame, b.startFrame);
	EXPECT_EQ(a.endFrame, b.endFrame);
	EXPECT_STREQ(a.exportLayerCompID.Buffer(), b.exportLayerCompID.Buffer());
	EXPECT_EQ(a.exportLayerCompIndex, b.exportLayerCompIndex);
	EXPECT_STREQ(a.exportLayerCompName.Buffer(), b.exportLayerCompName.Buffer());
}

} // namespace

TEST_F(BatchProfileTest, AProfileWithoutItemsIsWrittenAsLaidOutAndReadsBackEmpty)
{
	BatchProfile profile;
	profile.path.Set((fFolder + "/empty.kovoexport").c_str());
	profile.exportFolder.Set("/home/me/out");
	ASSERT_TRUE(profile.Write());
	EXPECT_EQ(ReadAll(fFolder + "/empty.kovoexport"),
	    "{\n\t\"exportDir\": \"\\/home\\/me\\/out\",\n\t\"Items\": [\n\n\t]\n}");

	BatchProfile read;
	read.path.Set(profile.path.Buffer());
	ASSERT_TRUE(read.Read());
	EXPECT_EQ(read.CountItems(), 0);
	EXPECT_STREQ(read.exportFolder.Buffer(), "/home/me/out");
}

TEST_F(BatchProfileTest, WindowsPathsAndAQuotedCompositionNameAreEscapedAndReadBackUnchanged)
{
	BatchProfile profile;
	profile.path.Set((fFolder + "/one.kovoexport").c_str());
	profile.exportFolder.Set("C:\\Out/Movies");
	ExportSettings settings;
	settings.Reset();
	profile.AddItem("C:\\Users\\Me\\scene.kovoproj", settings, nullptr, nullptr);
	BatchProfileTestSetOptions(profile.ItemAt(0)->renderOptions);
	ASSERT_TRUE(profile.Write());
	EXPECT_EQ(ReadAll(profile.path.Buffer()), kBatchProfileTestOneItem);

	BatchProfile read;
	read.path.Set(profile.path.Buffer());
	ASSERT_TRUE(read.Read());
	ASSERT_EQ(read.CountItems(), 1);
	EXPECT_STREQ(read.exportFolder.Buffer(), "C:\\Out/Movies");
	EXPECT_STREQ(read.ItemAt(0)->documentPath.Buffer(), "C:\\Users\\Me\\scene.kovoproj");
	BatchProfileTestExpectSame(read.ItemAt(0)->renderOptions, profile.ItemAt(0)->renderOptions);
}

TEST_F(BatchProfileTest, AWriteCutShortKeepsTheOldProfile)
{
	const std::string path = MakeFile("old.kovoexport", "old text");
	BatchProfile profile;
	profile.path.Set(path.c_str());
	ExportSettings settings;
	settings.Reset();
	profile.AddItem("/docs/scene.kovoproj", settings, nullptr, nullptr);

	// A file size limit makes the write stop part way, as a full disk does.
	struct rlimit saved { };
	ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
	void (*savedHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
	struct rlimit small = saved;
	small.rlim_cur = 64;
	ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
	const bool written = profile.Write();
	setrlimit(RLIMIT_FSIZE, &saved);
	std::signal(SIGXFSZ, savedHandler);

	EXPECT_FALSE(written);
	EXPECT_EQ(ReadAll(path), "old text");
	EXPECT_FALSE(std::filesystem::exists(path + ".temp"));

	ASSERT_TRUE(profile.Write());
	EXPECT_EQ(ReadAll(path), profile.FileText().Buffer());

	BatchProfile noPath;
	EXPECT_FALSE(noPath.Write());
	EXPECT_FALSE(noPath.Read());
}

TEST_F(BatchProfileTest, HandEditedProfilesReadLikeTheWrittenForm)
{
	struct Case {
		const char* name;
		std::string text;
	};
	const Case cases[] = {
	    {"other key order, spaces, line feeds and extra keys",
	        "{ \"extra\": {\"a\": [1, 2]},\r\n  \"Items\" : [ { \"exportLayerCompName\": \"Say "
	        "\\\"hi\\\"\","
	        " \"endFrame\": 240, \"startFrame\": -3, \"unknown\": null,"
	        " \"antialiasing\": true, \"shapeEffects\": false, \"layerEffects\": true,"
	        " \"halfSize\": true, \"halfFps\": false, \"reducedParticles\": true,"
	        " \"renderMutedChannels\": false, \"extraImageQuality\": true, \"useNTSCColors\": true,"
	        " \"dontPremultiply\": false, \"variableWidths\": true, \"animGIF_numColors\": 64,"
	        " \"animGIF_dithering\": false, \"animGIF_transparency\": true,"
	        " \"animGIF_frameDifferencing\": false, \"overwriteExistingFiles\": true,"
	        " \"enableMultiThreading\": false, \"outputFormatName\": \"Movie|AVI Movie\","
	        " \"mediaPluginOptions\": \"q=5\", \"exportEntireAnimation\": false,"
	        " \"exportLayerCompID\": \"c-1\", \"exportLayerCompIndex\": 2,"
	        " \"docPath\": \"C:\\\\Users\\\\Me\\\\scene.kovoproj\" } ],\n"
	        " \"exportDir_Sec\": \"ignored\", \"exportDir\": \"C:\\\\Out/Movies\" }"},
	    {"the written form", kBatchProfileTestOneItem},
	    {"the written form with carriage returns", BatchProfileTestWithCarriageReturns()},
	};
	RenderOptions expected;
	BatchProfileTestSetOptions(expected);
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		BatchProfile profile;
		profile.path.Set(MakeFile("edited.kovoexport", c.text).c_str());
		ASSERT_TRUE(profile.Read());
		ASSERT_EQ(profile.CountItems(), 1);
		EXPECT_STREQ(profile.exportFolder.Buffer(), "C:\\Out/Movies");
		EXPECT_STREQ(profile.ItemAt(0)->documentPath.Buffer(), "C:\\Users\\Me\\scene.kovoproj");
		BatchProfileTestExpectSame(profile.ItemAt(0)->renderOptions, expected);
	}
}

TEST_F(BatchProfileTest, ReaderOutcomes)
{
	struct Case {
		const char* name;
		const char* text;
		bool read;
		int32_t items;
		const char* folder;
	};
	const Case cases[] = {
	    {"Items as an object fails", "{\"exportDir\": \"/o\", \"Items\": {\"docPath\": \"/a\"}}",
	        false, 0, "/o"},
	    {"Items as a string fails", "{\"Items\": \"/a\"}", false, 0, ""},
	    {"an element that is no object fails after the items before it",
	        "{\"Items\": [{\"docPath\": \"/a\"}, 3]}", false, 1, ""},
	    {"Items missing gives an empty profile", "{\"exportDir\": \"/o\"}", true, 0, "/o"},
	    {"a numeric folder reads as text", "{\"exportDir\": 12}", true, 0, "12"},
	    {"a folder of another kind stays empty", "{\"exportDir\": [\"/o\"]}", true, 0, ""},
	    {"exportDir_Sec alone changes nothing", "{\"exportDir_Sec\": \"/o\"}", true, 0, ""},
	    {"a top value that is no object fails", "[{\"docPath\": \"/a\"}]", false, 0, ""},
	    {"broken JSON fails", "{\"Items\": [", false, 0, ""},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		BatchProfile profile;
		profile.path.Set(MakeFile("case.kovoexport", c.text).c_str());
		EXPECT_EQ(profile.Read(), c.read);
		EXPECT_EQ(profile.CountItems(), c.items);
		EXPECT_STREQ(profile.exportFolder.Buffer(), c.folder);
	}
	BatchProfile missing;
	missing.path.Set((fFolder + "/none.kovoexport").c_str());
	EXPECT_FALSE(missing.Read());
}

TEST_F(BatchProfileTest, ItemValuesAsTheReaderTurnsThem)
{
	BatchProfile profile;
	profile.path.Set(MakeFile("values.kovoexport",
	    "{\"Items\": ["
	    "{\"exportAllLayerComps\": true},"
	    "{\"halfSize\": \"false\", \"antialiasing\": 0, \"shapeEffects\": false,"
	    " \"startFrame\": \"12abc\", \"endFrame\": \"x\", \"exportLayerCompID\": \"20000\"},"
	    "{\"exportLayerCompIndex\": 3, \"exportAllLayerComps\": false, \"mediaPluginOptions\": {}}"
	    "]}")
	                     .c_str());
	ASSERT_TRUE(profile.Read());
	ASSERT_EQ(profile.CountItems(), 3);
	const RenderOptions& all = profile.ItemAt(0)->renderOptions;
	EXPECT_EQ(all.exportLayerCompIndex, RenderOptions::kAllLayerComps);
	EXPECT_STREQ(all.exportLayerCompID.Buffer(), "20000");

	const RenderOptions& texts = profile.ItemAt(1)->renderOptions;
	// Only the text "0" is false: the string "false" is true.
	EXPECT_TRUE(texts.halfSize);
	EXPECT_FALSE(texts.antialiasing);
	EXPECT_FALSE(texts.shapeEffects);
	EXPECT_EQ(texts.startFrame, 12);
	EXPECT_EQ(texts.endFrame, 0);
	EXPECT_EQ(texts.exportLayerCompIndex, RenderOptions::kAllLayerComps);

	const RenderOptions& later = profile.ItemAt(2)->renderOptions;
	EXPECT_EQ(later.exportLayerCompIndex, 3);
	EXPECT_STREQ(later.mediaPluginOptions.Buffer(), "");
}

namespace {

class BatchRecentProfilesTest : public BatchProfileTest {
protected:
	std::string Profile(int number)
	{
		return MakeFile("p" + std::to_string(number) + ".kovoexport", "{}");
	}
};

} // namespace

TEST_F(BatchRecentProfilesTest, AddingMovesOrInsertsAtTheFrontAndDropsTheOldest)
{
	BatchRecentProfiles recent(fFolder.c_str());
	for (int i = 0; i < 5; i++)
		recent.Add(Profile(i).c_str());
	// Slots now hold p4 p3 p2 p1 p0; slot 3 is p1.
	const std::string slot3 = recent.RecentProfile(3).Buffer();
	EXPECT_EQ(slot3, Profile(1));
	recent.Add(slot3.c_str());
	EXPECT_EQ(std::string(recent.RecentProfile(0).Buffer()), Profile(1));
	EXPECT_EQ(std::string(recent.RecentProfile(1).Buffer()), Profile(4));
	EXPECT_EQ(std::string(recent.RecentProfile(2).Buffer()), Profile(3));
	EXPECT_EQ(std::string(recent.RecentProfile(3).Buffer()), Profile(2));
	EXPECT_EQ(std::string(recent.RecentProfile(4).Buffer()), Profile(0));
	EXPECT_TRUE(recent.RecentProfile(5).IsEmpty());

	BatchRecentProfiles full(fFolder.c_str());
	for (int i = 0; i < 11; i++)
		full.Add(Profile(10 + i).c_str());
	EXPECT_EQ(std::string(full.RecentProfile(0).Buffer()), Profile(20));
	EXPECT_EQ(std::string(full.RecentProfile(9).Buffer()), Profile(11));
	EXPECT_TRUE(full.RecentProfile(10).IsEmpty());
	EXPECT_TRUE(full.RecentProfile(-1).IsEmpty());

	BatchRecentProfiles loaded(fFolder.c_str());
	loaded.Load();
	EXPECT_EQ(std::string(loaded.RecentProfile(0).Buffer()), Profile(20));
	EXPECT_EQ(std::string(loaded.RecentProfile(9).Buffer()), Profile(11));
}

TEST_F(BatchRecentProfilesTest, MissingFilesAreSkippedWhenLoading)
{
	const std::string kept = Profile(1);
	auto nested = std::make_unique<VD_Message>();
	nested->Set("path_0", (fFolder + "/gone1.kovoexport").c_str());
	nested->Set("path_1", (fFolder + "/gone2.kovoexport").c_str());
	nested->Set("path_2", kept.c_str());
	VD_Message settings;
	settings.Set(RenderOptionsPrefs::kRecentProfilesKey, std::move(nested));
	ASSERT_TRUE(settings.SaveToFile((fFolder + "/renderoptions.settings").c_str()));
	BatchRecentProfiles recent(fFolder.c_str());
	recent.Load();
	EXPECT_EQ(std::string(recent.RecentProfile(0).Buffer()), kept);
	EXPECT_TRUE(recent.RecentProfile(1).IsEmpty());
	EXPECT_TRUE(recent.MenuEntryAt(0).enabled);
	EXPECT_STREQ(recent.MenuEntryAt(0).label.Buffer(), "p1.kovoexport");
	EXPECT_FALSE(recent.MenuEntryAt(1).enabled);
	EXPECT_STREQ(recent.MenuEntryAt(1).label.Buffer(), "-");
	EXPECT_TRUE(recent.CanClear());

	std::filesystem::remove(kept);
	EXPECT_FALSE(recent.MenuEntryAt(0).enabled);
	EXPECT_FALSE(recent.CanClear());
}

TEST_F(BatchRecentProfilesTest, SavingKeepsTheOtherKeysOfTheSettingsFile)
{
	VD_Message settings;
	settings.Set(RenderOptionsPrefs::kDefaultConfigKey, "My Config");
	settings.Set("someone_else", int32_t(7));
	ASSERT_TRUE(settings.SaveToFile((fFolder + "/renderoptions.settings").c_str()));

	BatchRecentProfiles recent(fFolder.c_str());
	recent.Add(Profile(1).c_str());
	recent.Clear();
	recent.Add(Profile(2).c_str());

	VD_Message saved;
	ASSERT_TRUE(saved.LoadFromFile((fFolder + "/renderoptions.settings").c_str()));
	EXPECT_STREQ(saved.GetString(RenderOptionsPrefs::kDefaultConfigKey).Buffer(), "My Config");
	EXPECT_EQ(saved.GetInt("someone_else"), 7);
	EXPECT_TRUE(saved.HasKey(RenderOptionsPrefs::kLastUpdateKey));
	VD_Message* nested = saved.GetMessage(RenderOptionsPrefs::kRecentProfilesKey);
	ASSERT_NE(nested, nullptr);
	EXPECT_EQ(std::string(nested->GetString("path_0").Buffer()), Profile(2));
	EXPECT_FALSE(nested->HasKey("path_1"));
}

TEST_F(BatchRecentProfilesTest, AnUnreadableSettingsFileIsNeverSavedOver)
{
	if (geteuid() == 0)
		GTEST_SKIP() << "the superuser reads every file";
	const std::string path
	    = MakeFile("renderoptions.settings", "BatchRenderDefaultRenderConfig \"x\"\n");
	std::filesystem::permissions(path, std::filesystem::perms::none);
	BatchRecentProfiles recent(fFolder.c_str());
	recent.Add(Profile(1).c_str());
	EXPECT_FALSE(recent.Save());
	std::filesystem::permissions(path, std::filesystem::perms::owner_all);
	EXPECT_EQ(ReadAll(path), "BatchRenderDefaultRenderConfig \"x\"\n");
}
