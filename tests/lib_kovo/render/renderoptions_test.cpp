#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lib_kovo/render/exportsettings.h"
#include "lib_kovo/render/renderoptions.h"
#include "vd_base/foundation/vd_arraylist.h"
#include "vd_base/foundation/vd_stringlist.h"

namespace {

class RenderOptionsTest : public testing::Test {
protected:
	void SetUp() override
	{
		char folderTemplate[] = "/tmp/kovo_renderoptions_XXXXXX";
		ASSERT_NE(mkdtemp(folderTemplate), nullptr);
		fFolder = folderTemplate;
	}

	void TearDown() override { std::filesystem::remove_all(fFolder); }

	std::string PathOf(const std::string& name) const { return fFolder + "/" + name; }

	std::string MakeFile(const std::string& name, const std::string& text)
	{
		const std::string path = PathOf(name);
		std::ofstream(path, std::ios::binary) << text;
		return path;
	}

	static std::string ReadText(const std::string& path)
	{
		std::ifstream file(path, std::ios::binary);
		std::stringstream text;
		text << file.rdbuf();
		return text.str();
	}

	std::string fFolder;
};

// The saved file of a configuration with the factory defaults, typed from the member table.
const char* const kRenderOptionsFactoryText = "{\n"
                                              "\t\"antialiasing\": true,\n"
                                              "\t\"shapeEffects\": true,\n"
                                              "\t\"layerEffects\": true,\n"
                                              "\t\"halfSize\": false,\n"
                                              "\t\"halfFps\": false,\n"
                                              "\t\"reducedParticles\": false,\n"
                                              "\t\"renderMutedChannels\": true,\n"
                                              "\t\"extraImageQuality\": true,\n"
                                              "\t\"useNTSCColors\": false,\n"
                                              "\t\"dontPremultiply\": false,\n"
                                              "\t\"variableWidths\": false,\n"
                                              "\t\"animGIF_numColors\": 256,\n"
                                              "\t\"animGIF_dithering\": true,\n"
                                              "\t\"animGIF_transparency\": false,\n"
                                              "\t\"animGIF_frameDifferencing\": true,\n"
                                              "\t\"overwriteExistingFiles\": false,\n"
                                              "\t\"enableMultiThreading\": true,\n"
                                              "\t\"outputFormatName\": \"Preset|MP4 (MPEG4-AAC)\",\n"
                                              "\t\"mediaPluginOptions\": \"\",\n"
                                              "\t\"exportEntireAnimation\": false,\n"
                                              "\t\"startFrame\": 0,\n"
                                              "\t\"endFrame\": 0,\n"
                                              "\t\"exportAllLayerComps\": false\n"
                                              "}\n";

VD_StringList RenderOptionsTestList(std::initializer_list<const char*> texts)
{
	VD_StringList list;
	for (const char* text : texts)
		list.Append(text);
	return list;
}

std::vector<std::string> RenderOptionsTestNames(const VD_ArrayList& list)
{
	std::vector<std::string> names;
	for (int32_t i = 0; i < list.Count(); i++)
		names.emplace_back(static_cast<RenderOptions*>(list.ItemAt(i))->Name().Buffer());
	std::sort(names.begin(), names.end());
	return names;
}

} // namespace

TEST_F(RenderOptionsTest, FreshSaveWritesTheFactoryDefaults)
{
	RenderOptions options;
	EXPECT_EQ(options.Save(), RenderOptions::kNoPath);
	options.Set(PathOf("Web.json").c_str());
	ASSERT_EQ(options.Save(), 0);
	EXPECT_EQ(ReadText(PathOf("Web.json")), kRenderOptionsFactoryText);
	EXPECT_EQ(std::string(options.Name().Buffer()), "Web");
	// No temporary file stays behind.
	EXPECT_EQ(std::distance(std::filesystem::directory_iterator(fFolder),
	              std::filesystem::directory_iterator()),
	    1);

	// A folder that does not exist is not created.
	options.Set(PathOf("missing/Web.json").c_str());
	EXPECT_EQ(options.Save(), RenderOptions::kFileError);
}

TEST(RenderOptionsTextTest, TextsAreEscapedInBothForms)
{
	RenderOptions options;
	options.mediaPluginOptions.Set("a/b \"c\"");
	options.exportLayerCompIndex = 1;
	options.exportLayerCompID.Set("id\"1");
	options.exportLayerCompName.Set("The \"Hero\"");
	VD_String plain;
	options.WriteJsonText(plain, 1, false);
	EXPECT_NE(std::string(plain.Buffer()).find("\t\"mediaPluginOptions\": \"a\\/b \\\"c\\\"\",\n"),
	    std::string::npos);

	VD_String detailed;
	options.WriteJsonText(detailed, 3, true);
	const std::string text = detailed.Buffer();
	const std::string tail = "\t\t\t\"endFrame\": 0,\n"
	                         "\t\t\t\"exportLayerCompID\": \"id\\\"1\",\n"
	                         "\t\t\t\"exportLayerCompIndex\": 1,\n"
	                         "\t\t\t\"exportLayerCompName\": \"The \\\"Hero\\\"\"\n";
	ASSERT_GE(text.size(), tail.size());
	EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

TEST_F(RenderOptionsTest, SaveThenLoadKeepsEveryField)
{
	RenderOptions options;
	options.Set(PathOf("All.json").c_str());
	options.halfSize = true;
	options.antialiasing = false;
	options.animGIF_numColors = 16;
	options.outputFormatName.Set("Image|PNG");
	options.mediaPluginOptions.Set("q=\"5\"\\x");
	options.startFrame = 3;
	options.endFrame = 48;
	options.exportLayerCompIndex = RenderOptions::kAllLayerComps;
	ASSERT_EQ(options.Save(), 0);

	RenderOptions loaded;
	loaded.Set(PathOf("All.json").c_str());
	ASSERT_EQ(loaded.Load(), 0);
	VD_String a;
	VD_String b;
	options.WriteJsonText(a, 0, false);
	loaded.WriteJsonText(b, 0, false);
	EXPECT_STREQ(a.Buffer(), b.Buffer());
	EXPECT_EQ(loaded.exportLayerCompIndex, RenderOptions::kAllLayerComps);
}

TEST_F(RenderOptionsTest, LoadTakesOnlyThePresentMembers)
{
	RenderOptions options;
	options.Set(MakeFile("half.json", "{\"halfSize\": true}").c_str());
	ASSERT_EQ(options.Load(), 0);
	RenderOptions expected;
	expected.halfSize = true;
	VD_String a;
	VD_String b;
	options.WriteJsonText(a, 0, true);
	expected.WriteJsonText(b, 0, true);
	EXPECT_STREQ(a.Buffer(), b.Buffer());
}

TEST_F(RenderOptionsTest, FalseInEveryFormReadsFalse)
{
	const char* const falseValues[] = {"\"0\"", "0", "false", "\"false\"", "\"FALSE\""};
	for (const char* value : falseValues) {
		SCOPED_TRACE(value);
		RenderOptions options;
		options.Set(MakeFile("b.json", std::string("{\"antialiasing\": ") + value + "}").c_str());
		ASSERT_EQ(options.Load(), 0);
		EXPECT_FALSE(options.antialiasing);
	}
	const char* const trueValues[] = {"\"1\"", "1", "true", "\"yes\""};
	for (const char* value : trueValues) {
		SCOPED_TRACE(value);
		RenderOptions options;
		options.halfSize = false;
		options.Set(MakeFile("b.json", std::string("{\"halfSize\": ") + value + "}").c_str());
		ASSERT_EQ(options.Load(), 0);
		EXPECT_TRUE(options.halfSize);
	}
}

TEST_F(RenderOptionsTest, LayerCompositionMembers)
{
	RenderOptions both;
	both.Set(MakeFile("c.json", "{\"exportLayerCompIndex\": 2, \"exportAllLayerComps\": true}").c_str());
	ASSERT_EQ(both.Load(), 0);
	EXPECT_EQ(both.exportLayerCompIndex, 2);
	EXPECT_STREQ(both.exportLayerCompID.Buffer(), "20000");

	RenderOptions all;
	all.Set(MakeFile("d.json", "{\"exportAllLayerComps\": true}").c_str());
	ASSERT_EQ(all.Load(), 0);
	EXPECT_EQ(all.exportLayerCompIndex, RenderOptions::kAllLayerComps);

	RenderOptions byId;
	byId.SetMember("exportLayerCompID", "20000");
	EXPECT_EQ(byId.exportLayerCompIndex, RenderOptions::kAllLayerComps);
	byId.SetMember("exportAllLayerComps", "0");
	EXPECT_EQ(byId.exportLayerCompIndex, RenderOptions::kAllLayerComps);
	byId.SetMember("startFrame", "12abc");
	EXPECT_EQ(byId.startFrame, 12);
	byId.SetMember("endFrame", "none");
	EXPECT_EQ(byId.endFrame, 0);
	byId.SetMember("noSuchMember", "1");
}

TEST_F(RenderOptionsTest, LoadFailures)
{
	RenderOptions options;
	EXPECT_EQ(options.Load(), RenderOptions::kNoPath);
	options.Set(PathOf("absent.json").c_str());
	EXPECT_EQ(options.Load(), RenderOptions::kNoPath);
	std::filesystem::create_directory(PathOf("folder.json"));
	options.Set(PathOf("folder.json").c_str());
	EXPECT_EQ(options.Load(), RenderOptions::kNoPath);
	options.Set(MakeFile("empty.json", "").c_str());
	EXPECT_EQ(options.Load(), RenderOptions::kFileError);
	options.Set(MakeFile("open.json", "{").c_str());
	EXPECT_EQ(options.Load(), RenderOptions::kBadJson);
	options.Set(MakeFile("array.json", "[1]").c_str());
	EXPECT_EQ(options.Load(), RenderOptions::kBadJson);
	// A member of an unexpected kind leaves its field as it was.
	options.Set(MakeFile("odd.json", "{\"halfSize\": null, \"startFrame\": [1]}").c_str());
	options.halfSize = false;
	EXPECT_EQ(options.Load(), 0);
	EXPECT_FALSE(options.halfSize);
}

TEST_F(RenderOptionsTest, RenameKeepsEverythingOnFailure)
{
	RenderOptions options;
	options.Set(PathOf("Web.json").c_str());
	EXPECT_EQ(options.Rename("Print.json"), RenderOptions::kNoPath);
	ASSERT_EQ(options.Save(), 0);
	MakeFile("Print.json", "{}");
	EXPECT_EQ(options.Rename("Print.json"), RenderOptions::kNameExists);
	EXPECT_EQ(std::string(options.Buffer()), PathOf("Web.json"));
	EXPECT_EQ(ReadText(PathOf("Print.json")), "{}");
	EXPECT_TRUE(std::filesystem::exists(PathOf("Web.json")));

	ASSERT_EQ(options.Rename("Film.json"), 0);
	EXPECT_EQ(std::string(options.Buffer()), PathOf("Film.json"));
	EXPECT_FALSE(std::filesystem::exists(PathOf("Web.json")));
	EXPECT_EQ(ReadText(PathOf("Film.json")), kRenderOptionsFactoryText);
}

TEST_F(RenderOptionsTest, LoadAllListsReadableJsonFiles)
{
	MakeFile("a.json", "{\"halfSize\": true}");
	MakeFile("b.JSON", "{}");
	MakeFile("c.txt", "{}");
	MakeFile("e.json", "");
	MakeFile("f.json", "{");
	std::filesystem::create_directory(PathOf("d.json"));
	VD_ArrayList list;
	RenderOptions::LoadAll(fFolder.c_str(), list);
	EXPECT_EQ(RenderOptionsTestNames(list), (std::vector<std::string> {"a", "b"}));
	list.DeleteAll();

	RenderOptions::LoadAll(PathOf("c.txt").c_str(), list);
	RenderOptions::LoadAll(PathOf("missing").c_str(), list);
	EXPECT_EQ(list.Count(), 0);
}

TEST(RenderOptionsSettingsTest, CopyFromSettings)
{
	ExportSettings settings;
	settings.Reset();
	settings.halfFps = true;
	settings.enableMultithreading = false;
	settings.outputFormat = ExportFormat::ParseKey("Image|PNG");
	settings.startFrame = 5;
	settings.endFrame = 9;
	settings.exportLayerCompIndex = 1;
	const VD_StringList names = RenderOptionsTestList({"Hero", "Villain"});
	const VD_StringList ids = RenderOptionsTestList({"u0", "u1"});

	RenderOptions options;
	options.CopyFromSettings(&settings, "/tmp/x.json", &names, &ids);
	EXPECT_STREQ(options.Buffer(), "/tmp/x.json");
	EXPECT_TRUE(options.halfFps);
	EXPECT_FALSE(options.enableMultiThreading);
	EXPECT_STREQ(options.outputFormatName.Buffer(), "Image|PNG");
	EXPECT_EQ(options.startFrame, 5);
	EXPECT_EQ(options.endFrame, 9);
	EXPECT_EQ(options.exportLayerCompIndex, 1);
	EXPECT_STREQ(options.exportLayerCompName.Buffer(), "Villain");
	EXPECT_STREQ(options.exportLayerCompID.Buffer(), "u1");

	// Without lists, or with an index beyond them, only "all" survives.
	options.CopyFromSettings(&settings, nullptr, nullptr, nullptr);
	EXPECT_STREQ(options.Buffer(), "/tmp/x.json");
	EXPECT_EQ(options.exportLayerCompIndex, -1);
	EXPECT_STREQ(options.exportLayerCompName.Buffer(), "");
	settings.exportLayerCompIndex = RenderOptions::kAllLayerComps;
	options.CopyFromSettings(&settings, nullptr, &names, &ids);
	EXPECT_EQ(options.exportLayerCompIndex, RenderOptions::kAllLayerComps);
	settings.exportLayerCompIndex = 2;
	options.CopyFromSettings(&settings, nullptr, &names, &ids);
	EXPECT_EQ(options.exportLayerCompIndex, -1);
}

TEST(RenderOptionsSettingsTest, ApplyToSettingsKeepsFramesAndAnEmptyFormat)
{
	ExportSettings settings;
	settings.Reset();
	settings.outputFormat = ExportFormat::ParseKey("Image|JPEG");
	settings.startFrame = 7;
	settings.endFrame = 70;
	settings.exportLayerCompIndex = 1;

	RenderOptions options;
	options.outputFormatName.Set("");
	options.startFrame = 1;
	options.endFrame = 2;
	options.halfSize = true;
	options.enableMultiThreading = false;
	options.mediaPluginOptions.Set("x");
	options.exportLayerCompIndex = 0;
	options.ApplyToSettings(&settings, false, nullptr, nullptr);
	EXPECT_STREQ(settings.outputFormat.Key().Buffer(), "Image|JPEG");
	EXPECT_EQ(settings.startFrame, 7);
	EXPECT_EQ(settings.endFrame, 70);
	EXPECT_TRUE(settings.halfSize);
	EXPECT_FALSE(settings.enableMultithreading);
	EXPECT_STREQ(settings.mediaPluginOptions.Buffer(), "x");
	// Without matching only "all" is taken.
	EXPECT_EQ(settings.exportLayerCompIndex, 1);
	options.exportLayerCompIndex = RenderOptions::kAllLayerComps;
	options.ApplyToSettings(&settings, false, nullptr, nullptr);
	EXPECT_EQ(settings.exportLayerCompIndex, RenderOptions::kAllLayerComps);

	options.outputFormatName.Set("Movie|Animated GIF");
	options.ApplyToSettings(&settings, false, nullptr, nullptr);
	EXPECT_STREQ(settings.outputFormat.Key().Buffer(), "Movie|Animated GIF");
	options.ApplyToSettings(nullptr, true, nullptr, nullptr);
}

TEST(RenderOptionsSettingsTest, ApplyToSettingsMatchesTheComposition)
{
	const VD_StringList names = RenderOptionsTestList({"Hero", "Villain", "Crowd"});
	const VD_StringList ids = RenderOptionsTestList({"u0", "u1", "u2"});
	struct Case {
		const char* storedId;
		int32_t storedIndex;
		const char* storedName;
		int32_t expected;
	};
	const Case cases[] = {
	    {"u2", 0, "Hero", 2},
	    // A stale uuid: the index is kept when its name still matches.
	    {"gone", 1, "Villain", 1},
	    // A stale uuid and a renamed composition.
	    {"gone", 1, "Old Villain", -1},
	    {"gone", 5, "Hero", -1},
	    {"", -1, "", -1},
	    {"20000", RenderOptions::kAllLayerComps, "", RenderOptions::kAllLayerComps},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.storedName);
		RenderOptions options;
		options.exportLayerCompID.Set(c.storedId);
		options.exportLayerCompIndex = c.storedIndex;
		options.exportLayerCompName.Set(c.storedName);
		ExportSettings settings;
		settings.Reset();
		settings.exportLayerCompIndex = 0;
		options.ApplyToSettings(&settings, true, &names, &ids);
		EXPECT_EQ(settings.exportLayerCompIndex, c.expected);
	}
}
