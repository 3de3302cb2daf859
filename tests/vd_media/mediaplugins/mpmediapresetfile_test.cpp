#include "MediaPlugins/Common/mpmediapresetfile.h"

#include <gtest/gtest.h>

#include <string>

#include "MediaPlugins/Common/bmediafile.h"
#include "MediaPlugins/Common/mpmediaplugin.h"
#include "MediaPlugins/Common/mpmediapresetelement.h"
#include "MediaPlugins/Common/mpsystemversion.h"
#include "vd_media/media/media_temp_dir.h"

namespace {

constexpr const char* kTwoPresets = R"(<?xml version="1.0" encoding="UTF-8"?>
<Presets>
  <MediaPreset name="Web">
    <video size="640x360" framerate="30" bitrate="1500kbps"/>
    <audio bitrate="128kbps"/>
  </MediaPreset>
  <MediaPreset NAME="HD">
    <video size="1280x720" framerate="29.97" bitrate="8000000">text is collected</video>
  </MediaPreset>
</Presets>
)";

bool PresetFileWindows7(uint32_t* major, uint32_t* minor)
{
	*major = 6;
	*minor = 1;
	return true;
}

class MPMediaPresetFileTest : public testing::Test {
protected:
	void TearDown() override { SetSystemVersionQuery(nullptr); }

	std::string Write(const char* name, const std::string& text)
	{
		fDir.Write(name, text);
		return fDir.File(name);
	}

	MediaTempDir fDir;
};

TEST_F(MPMediaPresetFileTest, ReadsEveryPresetWithItsOwnTree)
{
	const std::string path = Write("presets.xml", kTwoPresets);
	MPMediaPresetFile file(path.c_str());
	ASSERT_TRUE(file.Parse());
	ASSERT_EQ(file.PresetCount(), 2u);
	EXPECT_STREQ(file.Path().CStr(), path.c_str());

	MPMediaPreset* web = file.Preset(0);
	MPMediaPreset* hd = file.Preset(1);
	EXPECT_STREQ(web->Name().CStr(), "Web");
	EXPECT_STREQ(hd->Name().CStr(), "HD");
	EXPECT_STREQ(web->Path().CStr(), path.c_str());
	EXPECT_STREQ(hd->Path().CStr(), path.c_str());
	EXPECT_EQ(web->FindElement("MediaPreset")->ChildCount(), 2u);
	EXPECT_EQ(hd->FindElement("MediaPreset")->ChildCount(), 1u);

	uint32_t width = 0;
	uint32_t height = 0;
	ASSERT_TRUE(hd->FrameSize(&width, &height));
	EXPECT_EQ(width, 1280u);
	EXPECT_EQ(height, 720u);
	uint32_t bits = 0;
	ASSERT_TRUE(web->AudioBitRate(&bits));
	EXPECT_EQ(bits, 128000u);
	ASSERT_TRUE(hd->VideoBitRate(&bits));
	EXPECT_EQ(bits, 8000000u);
	EXPECT_FALSE(hd->AudioBitRate(&bits));
	EXPECT_NE(std::string(file.TextBuffer().CStr()).find("text is collected"), std::string::npos);
}

TEST_F(MPMediaPresetFileTest, LoadHandsCopiesToThePlugin)
{
	const std::string path = Write("presets.xml", kTwoPresets);
	MPMediaPlugin plugin;
	ASSERT_TRUE(LoadPresetFile(&plugin, path.c_str()));
	ASSERT_EQ(plugin.PresetCount(), 2);
	EXPECT_STREQ(plugin.PresetAt(1)->Name().CStr(), "HD");
	EXPECT_EQ(plugin.PresetAt(0)->Plugin(), &plugin);
	BMediaFile* movie = plugin.PresetAt(1)->CreateMediaFile("/tmp/x.mov", 0, nullptr, nullptr);
	ASSERT_NE(movie, nullptr);
	movie->Release();

	EXPECT_FALSE(LoadPresetFile(nullptr, path.c_str()));
	EXPECT_FALSE(LoadPresetFile(&plugin, fDir.File("missing.xml").c_str()));
	EXPECT_EQ(plugin.PresetCount(), 2);
}

TEST_F(MPMediaPresetFileTest, MalformedFileLoadsNothingAndSaysWhere)
{
	// The first preset is complete before the error.
	const std::string path = Write("broken.xml",
	    "<Presets>\n"
	    "<MediaPreset name=\"Web\"><video size=\"640x360\"/></MediaPreset>\n"
	    "<MediaPreset name=\"HD\"><video size=\"1280x720\"></audio>\n"
	    "</Presets>\n");
	MPMediaPlugin plugin;
	testing::internal::CaptureStderr();
	EXPECT_FALSE(LoadPresetFile(&plugin, path.c_str()));
	const std::string message = testing::internal::GetCapturedStderr();
	EXPECT_EQ(message, "mismatched tag at line 3\n");
	EXPECT_EQ(plugin.PresetCount(), 0);

	MPMediaPresetFile file(path.c_str());
	testing::internal::CaptureStderr();
	EXPECT_FALSE(file.Parse());
	testing::internal::GetCapturedStderr();
	EXPECT_EQ(file.PresetCount(), 0u);
}

TEST_F(MPMediaPresetFileTest, NotXmlAtAll)
{
	for (const char* text : {"", "just words", "<Presets>"}) {
		const std::string path = Write("bad.xml", text);
		MPMediaPlugin plugin;
		testing::internal::CaptureStderr();
		EXPECT_FALSE(LoadPresetFile(&plugin, path.c_str())) << text;
		EXPECT_NE(testing::internal::GetCapturedStderr().find(" at line "), std::string::npos)
		    << text;
		EXPECT_EQ(plugin.PresetCount(), 0) << text;
	}
}

TEST_F(MPMediaPresetFileTest, FileWithoutPresetsAddsNone)
{
	const std::string path = Write("empty.xml", "<Presets><Other a=\"1\"/></Presets>");
	MPMediaPlugin plugin;
	EXPECT_FALSE(LoadPresetFile(&plugin, path.c_str()));
	EXPECT_EQ(plugin.PresetCount(), 0);
}

TEST_F(MPMediaPresetFileTest, SystemRequirementDropsElementsAndPresets)
{
	SetSystemVersionQuery(PresetFileWindows7);
	const std::string path = Write("versions.xml",
	    "<Presets>"
	    "<MediaPreset name=\"New\" requiredosversion=\"10.0\"><audio/></MediaPreset>"
	    "<MediaPreset name=\"Lone\"><video requiredosversion=\"10.0\"/></MediaPreset>"
	    "<MediaPreset name=\"Mixed\"><video requiredosversion=\"10.0\"/><audio/></MediaPreset>"
	    "<MediaPreset name=\"Odd\" requiredosversion=\"latest\"/>"
	    "</Presets>");
	MPMediaPresetFile file(path.c_str());
	ASSERT_TRUE(file.Parse());
	ASSERT_EQ(file.PresetCount(), 2u);
	EXPECT_STREQ(file.Preset(0)->Name().CStr(), "Mixed");
	EXPECT_EQ(file.Preset(0)->FindElement("MediaPreset/video"), nullptr);
	EXPECT_NE(file.Preset(0)->FindElement("MediaPreset/audio"), nullptr);
	EXPECT_STREQ(file.Preset(1)->Name().CStr(), "Odd");
}

TEST_F(MPMediaPresetFileTest, ElementsOutsideAPresetAreNotItsRoot)
{
	const std::string path = Write("stray.xml",
	    "<Presets><Info name=\"not a preset\"/>"
	    "<MediaPreset name=\"Web\"><video size=\"320x240\"/></MediaPreset></Presets>");
	MPMediaPresetFile file(path.c_str());
	ASSERT_TRUE(file.Parse());
	ASSERT_EQ(file.PresetCount(), 1u);
	EXPECT_STREQ(file.Preset(0)->Name().CStr(), "Web");
	uint32_t width = 0;
	uint32_t height = 0;
	EXPECT_TRUE(file.Preset(0)->FrameSize(&width, &height));
}

TEST_F(MPMediaPresetFileTest, TooDeeplyNestedFileIsRefused)
{
	std::string text = "<MediaPreset name=\"Deep\">";
	for (int i = 0; i < 300; i++)
		text += "<a>";
	for (int i = 0; i < 300; i++)
		text += "</a>";
	text += "</MediaPreset>";
	const std::string path = Write("deep.xml", text);
	MPMediaPresetFile file(path.c_str());
	testing::internal::CaptureStderr();
	EXPECT_FALSE(file.Parse());
	EXPECT_NE(testing::internal::GetCapturedStderr().find("nested too deeply"), std::string::npos);
	EXPECT_EQ(file.PresetCount(), 0u);
}

TEST_F(MPMediaPresetFileTest, PresetAsTheDocumentElement)
{
	// Longer than one read block, so the parse goes on across blocks.
	std::string text = "<MediaPreset name=\"Solo\">";
	text += std::string(2000, ' ');
	text += "<audio bitrate=\"96kbps\"/></MediaPreset>";
	const std::string path = Write("solo.xml", text);
	MPMediaPresetFile file(path.c_str());
	ASSERT_TRUE(file.Parse());
	ASSERT_EQ(file.PresetCount(), 1u);
	uint32_t bits = 0;
	EXPECT_TRUE(file.Preset(0)->AudioBitRate(&bits));
	EXPECT_EQ(bits, 96000u);
}

} // namespace
