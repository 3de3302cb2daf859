#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "lib_kovo/render/exportprofile.h"
#include "vd_base/foundation/vd_jsonreader.h"

namespace {

class ExportProfileTest : public testing::Test {
protected:
	void SetUp() override
	{
		char folderTemplate[] = "/tmp/kovo_exportprofile_XXXXXX";
		ASSERT_NE(mkdtemp(folderTemplate), nullptr);
		fFolder = folderTemplate;
		fProfilePath = fFolder + "/queue.kovoexport";
	}

	void TearDown() override { std::filesystem::remove_all(fFolder); }

	std::string MakeFile(const std::string& name, const std::string& text)
	{
		const std::string path = fFolder + "/" + name;
		std::ofstream(path, std::ios::binary) << text;
		return path;
	}

	std::string ProfileText() const
	{
		std::ifstream file(fProfilePath, std::ios::binary);
		std::stringstream text;
		text << file.rdbuf();
		return text.str();
	}

	std::string fFolder;
	std::string fProfilePath;
};

VD_StringList ExportProfileTestList(std::initializer_list<const char*> texts)
{
	VD_StringList list;
	for (const char* text : texts)
		list.Append(text);
	return list;
}

const char* const kExportProfileMinimalItem
    = "{\"docPath\": \"/work/scene.kovo\", \"renderMutedChannels\": false}";

} // namespace

TEST_F(ExportProfileTest, EntriesRoundTrip)
{
	const VD_StringList names = ExportProfileTestList({"Hero", "Vil\"lain"});
	const VD_StringList ids = ExportProfileTestList({"u0", "u1"});
	ExportProfile profile;
	EXPECT_FALSE(profile.Write());
	profile.Set(fProfilePath.c_str());

	const int32_t indexes[] = {-1, 20000, 1};
	for (int32_t i = 0; i < 3; i++) {
		ExportSettings settings;
		settings.Reset();
		settings.exportLayerCompIndex = indexes[i];
		settings.savePath.Set(("/out/shot" + std::to_string(i) + ".png").c_str());
		settings.outputFormat = ExportFormat::ParseKey(i == 0 ? "Image|PNG" : "Movie|Animated GIF");
		settings.halfSize = i == 1;
		settings.animGIF_numColors = 16 + i;
		settings.startFrame = i;
		settings.endFrame = 10 + i;
		settings.mediaPluginOptions.Set("opt/\"q\"");
		profile.AddEntry(("/docs/scene" + std::to_string(i) + ".kovo").c_str(), settings, &names,
		    &ids);
	}
	ASSERT_TRUE(profile.Write());
	const std::string text = ProfileText();
	EXPECT_NE(text.find("\"exportAllLayerComps\": false"), std::string::npos);
	EXPECT_NE(text.find("\"exportAllLayerComps\": true"), std::string::npos);
	EXPECT_NE(text.find("\"exportLayerCompID\": \"u1\""), std::string::npos);
	EXPECT_NE(text.find("\"exportLayerCompName\": \"Vil\\\"lain\""), std::string::npos);
	EXPECT_EQ(text.find("exportDir"), std::string::npos);

	ExportProfile read;
	read.Set(fProfilePath.c_str());
	ASSERT_TRUE(read.Read());
	ASSERT_EQ(read.CountEntries(), 3);
	for (int32_t i = 0; i < 3; i++) {
		SCOPED_TRACE(i);
		const ExportSettings& written = profile.EntryAt(i)->settings;
		const ExportProfileEntry* entry = read.EntryAt(i);
		EXPECT_STREQ(entry->Buffer(), profile.EntryAt(i)->Buffer());
		EXPECT_EQ(entry->settings.exportLayerCompIndex, indexes[i]);
		EXPECT_STREQ(entry->settings.savePath.Buffer(), written.savePath.Buffer());
		EXPECT_STREQ(
		    entry->settings.outputFormat.Key().Buffer(), written.outputFormat.Key().Buffer());
		EXPECT_EQ(entry->settings.halfSize, written.halfSize);
		EXPECT_EQ(entry->settings.animGIF_numColors, written.animGIF_numColors);
		EXPECT_EQ(entry->settings.startFrame, written.startFrame);
		EXPECT_EQ(entry->settings.endFrame, written.endFrame);
		EXPECT_STREQ(entry->settings.mediaPluginOptions.Buffer(), "opt/\"q\"");
		EXPECT_EQ(entry->layerCompNames.Count(), 0);
	}
}

TEST_F(ExportProfileTest, ShortListsWriteEmptyTexts)
{
	ExportProfile profile;
	profile.Set(fProfilePath.c_str());
	ExportSettings settings;
	settings.Reset();
	settings.exportLayerCompIndex = 3;
	profile.AddEntry("/docs/a.kovo", settings, nullptr, nullptr);
	ASSERT_TRUE(profile.Write());
	const std::string text = ProfileText();
	EXPECT_NE(text.find("\"exportLayerCompID\": \"\""), std::string::npos);
	EXPECT_NE(text.find("\"exportLayerCompName\": \"\""), std::string::npos);
}

TEST_F(ExportProfileTest, EmptyProfileHasAnEmptyItemsArray)
{
	ExportProfile profile;
	profile.Set(fProfilePath.c_str());
	ASSERT_TRUE(profile.Write());
	const std::string text = ProfileText();
	VD_JSONReader reader;
	ASSERT_TRUE(reader.Parse(text.c_str(), text.size()));
	int32_t count = 0;
	EXPECT_TRUE(reader.ForEachInArray("Items", [&](int32_t) {
		count++;
		return true;
	}));
	EXPECT_EQ(count, 0);
}

TEST_F(ExportProfileTest, MissingRequiredMemberKeepsEarlierEntries)
{
	MakeFile("queue.kovoexport",
	    std::string("{\"Items\": [") + kExportProfileMinimalItem
	        + ", {\"docPath\": \"/work/b.kovo\", \"halfSize\": true}, "
	        + kExportProfileMinimalItem + "]}");
	ExportProfile profile;
	profile.Set(fProfilePath.c_str());
	EXPECT_FALSE(profile.Read());
	ASSERT_EQ(profile.CountEntries(), 1);
	EXPECT_STREQ(profile.EntryAt(0)->Buffer(), "/work/scene.kovo");
}

TEST_F(ExportProfileTest, MinimalEntryGetsDefaultsAndADefaultPath)
{
	MakeFile("queue.kovoexport", std::string("{\"Items\": [") + kExportProfileMinimalItem + "]}");
	ExportProfile profile;
	profile.Set(fProfilePath.c_str());
	ASSERT_TRUE(profile.Read());
	ASSERT_EQ(profile.CountEntries(), 1);
	const ExportSettings& settings = profile.EntryAt(0)->settings;
	EXPECT_FALSE(settings.renderMutedChannels);
	EXPECT_TRUE(settings.antialiasing);
	EXPECT_EQ(settings.animGIF_numColors, 256);
	const ExportFormat emptyKeyFormat = ExportFormat::ParseKey("");
	EXPECT_STREQ(settings.outputFormat.Key().Buffer(), emptyKeyFormat.Key().Buffer());
	EXPECT_STREQ(settings.savePath.Buffer(),
	    DefaultExportPath(VD_Path("/work/scene.kovo"), emptyKeyFormat).Buffer());
	EXPECT_EQ(settings.exportLayerCompIndex, -1);
}

TEST_F(ExportProfileTest, LayerCompositionReading)
{
	MakeFile("queue.kovoexport",
	    "{\"Items\": [{\"renderMutedChannels\": true, \"exportAllLayerComps\": false, "
	    "\"exportLayerCompIndex\": 2}, {\"renderMutedChannels\": true, \"exportLayerCompIndex\": 2},"
	    " {\"renderMutedChannels\": true, \"exportAllLayerComps\": true}]}");
	ExportProfile profile;
	profile.Set(fProfilePath.c_str());
	ASSERT_TRUE(profile.Read());
	ASSERT_EQ(profile.CountEntries(), 3);
	EXPECT_EQ(profile.EntryAt(0)->settings.exportLayerCompIndex, -1);
	EXPECT_EQ(profile.EntryAt(1)->settings.exportLayerCompIndex, 2);
	EXPECT_EQ(profile.EntryAt(2)->settings.exportLayerCompIndex, 20000);
}

TEST_F(ExportProfileTest, ExportDirRepathsTheEntries)
{
	const std::string outFolder = fFolder + "/out";
	std::filesystem::create_directory(outFolder);
	MakeFile("queue.kovoexport",
	    "{\"exportDir\": \"" + outFolder
	        + "\", \"Items\": [{\"docPath\": \"/work/a.kovo\", \"renderMutedChannels\": true, "
	          "\"outputFormatName\": \"Image|PNG\", \"savePath\": \"/elsewhere/x.png\"}, "
	          "{\"docPath\": \"/work/b.v2.kovo\", \"renderMutedChannels\": true, "
	          "\"outputFormatName\": \"Movie|Animated GIF\"}]}");
	ExportProfile profile;
	profile.Set(fProfilePath.c_str());
	ASSERT_TRUE(profile.Read());
	ASSERT_EQ(profile.CountEntries(), 2);
	EXPECT_EQ(std::string(profile.EntryAt(0)->settings.savePath.Buffer()), outFolder + "/a.png");
	EXPECT_EQ(std::string(profile.EntryAt(1)->settings.savePath.Buffer()), outFolder + "/b.v2.gif");

	// A folder that does not exist leaves the paths as read.
	MakeFile("queue.kovoexport",
	    "{\"exportDir\": \"/no/such/folder\", \"Items\": [{\"docPath\": \"/work/a.kovo\", "
	    "\"renderMutedChannels\": true, \"savePath\": \"/elsewhere/x.png\"}]}");
	ExportProfile other;
	other.Set(fProfilePath.c_str());
	ASSERT_TRUE(other.Read());
	EXPECT_STREQ(other.EntryAt(0)->settings.savePath.Buffer(), "/elsewhere/x.png");
}

TEST_F(ExportProfileTest, UnreadableFilesGiveNoEntries)
{
	ExportProfile profile;
	EXPECT_FALSE(profile.Read());
	profile.Set(MakeFile("bad.kovoexport", "not json").c_str());
	EXPECT_FALSE(profile.Read());
	profile.Set(fFolder.c_str());
	EXPECT_FALSE(profile.Read());
	profile.Set(MakeFile("noitems.kovoexport", "{\"Other\": []}").c_str());
	EXPECT_FALSE(profile.Read());
	profile.Set(MakeFile("wrongkind.kovoexport", "{\"Items\": [3]}").c_str());
	EXPECT_FALSE(profile.Read());
	EXPECT_EQ(profile.CountEntries(), 0);
}
