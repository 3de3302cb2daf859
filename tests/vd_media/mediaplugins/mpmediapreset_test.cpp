#include "MediaPlugins/Common/mpmediapreset.h"

#include <gtest/gtest.h>

#include <memory>

#include "MediaPlugins/Common/mpmediafile.h"
#include "MediaPlugins/Common/mpmediaplugin.h"
#include "MediaPlugins/Common/mpmediapresetelement.h"
#include "MediaPlugins/Common/mpsystemversion.h"

namespace {

bool Windows7(uint32_t* major, uint32_t* minor)
{
	*major = 6;
	*minor = 1;
	return true;
}

bool Windows10(uint32_t* major, uint32_t* minor)
{
	*major = 10;
	*minor = 0;
	return true;
}

bool UnknownVersion(uint32_t*, uint32_t*)
{
	return false;
}

// Builds <MediaPreset name=...><video .../><audio .../></MediaPreset> the way the reader does.
class MPMediaPresetTest : public testing::Test {
protected:
	void TearDown() override { SetSystemVersionQuery(nullptr); }

	MPMediaPresetElement* Open(const char* name) { return fPreset.PushElement(name); }
	void Close(const char* name) { fPreset.PopElement(name); }
	void Video(const char* attribute, const char* value)
	{
		Open("MediaPreset")->AddAttribute("name", "HD");
		Open("video")->AddAttribute(attribute, value);
		Close("video");
		Close("MediaPreset");
	}

	MPMediaPreset fPreset;
};

TEST_F(MPMediaPresetTest, ElementTreeFollowsPushAndPop)
{
	MPMediaPresetElement* root = Open("MediaPreset");
	MPMediaPresetElement* video = Open("video");
	EXPECT_EQ(video->Parent(), root);
	EXPECT_EQ(fPreset.PopElement("audio"), nullptr);
	EXPECT_EQ(fPreset.CurrentElement(), video);
	EXPECT_EQ(fPreset.PopElement("video"), root);
	MPMediaPresetElement* audio = Open("audio");
	Close("audio");
	EXPECT_EQ(fPreset.PopElement("MediaPreset"), nullptr);
	EXPECT_EQ(fPreset.CurrentElement(), nullptr);

	ASSERT_EQ(root->ChildCount(), 2u);
	EXPECT_EQ(root->Child(0), video);
	EXPECT_EQ(root->Child(1), audio);
	EXPECT_EQ(root->Child(2), nullptr);
	EXPECT_EQ(fPreset.ElementCount(), 3u);
	EXPECT_EQ(fPreset.FindElement("MediaPreset"), root);
	// The first name selects the root whatever it is.
	EXPECT_EQ(fPreset.FindElement("Anything/audio"), audio);
	EXPECT_EQ(fPreset.FindElement("MediaPreset/Audio"), nullptr);
	EXPECT_EQ(fPreset.FindElement("MediaPreset/video/size"), nullptr);

	fPreset.Reset();
	EXPECT_EQ(fPreset.FindElement("MediaPreset"), nullptr);
	EXPECT_EQ(fPreset.ElementCount(), 0u);
}

TEST_F(MPMediaPresetTest, AttributesIgnoreCaseOfTheirNames)
{
	MPMediaPresetElement* root = Open("MediaPreset");
	root->AddAttribute("NAME", "Web");
	root->AddAttribute("Kind", "movie");
	EXPECT_STREQ(fPreset.Name().CStr(), "Web");
	EXPECT_STREQ(fPreset.PresetAttribute("kind").CStr(), "movie");
	EXPECT_STREQ(fPreset.PresetAttribute("none").CStr(), "");
	EXPECT_EQ(root->AttributeCount(), 2u);
	EXPECT_STREQ(root->AttributeName(1).CStr(), "Kind");
	EXPECT_STREQ(root->AttributeValueAt(1).CStr(), "movie");
	EXPECT_STREQ(root->AttributeName(2).CStr(), "");
	EXPECT_STREQ(fPreset.VideoAttribute("size").CStr(), "");
	EXPECT_STREQ(fPreset.AudioAttribute("bitrate").CStr(), "");
}

TEST_F(MPMediaPresetTest, BitRates)
{
	const struct {
		const char* text;
		bool ok;
		uint32_t bits;
	} cases[] = {
	    {"128kbps", true, 128000},
	    {"5000000", true, 5000000},
	    {"128 kbps", false, 0},
	    {"128Kbps", false, 0},
	    {"kbps", false, 0},
	    {"", false, 0},
	    {"0", false, 0},
	    {"fast", false, 0},
	    {"5000000kbps", false, 0},
	};
	for (const auto& c : cases) {
		uint32_t bits = 99;
		EXPECT_EQ(fPreset.ParseBitRate(c.text, &bits), c.ok) << c.text;
		EXPECT_EQ(bits, c.bits) << c.text;
	}
}

TEST_F(MPMediaPresetTest, VideoAndAudioSettings)
{
	MPMediaPresetElement* root = Open("MediaPreset");
	root->AddAttribute("name", "HD");
	MPMediaPresetElement* video = Open("video");
	video->AddAttribute("size", "1280x720");
	video->AddAttribute("framerate", "29.97");
	video->AddAttribute("bitrate", "5000kbps");
	Close("video");
	Open("audio")->AddAttribute("BitRate", "128000");
	Close("audio");
	Close("MediaPreset");

	uint32_t width = 0;
	uint32_t height = 0;
	EXPECT_TRUE(fPreset.FrameSize(&width, &height));
	EXPECT_EQ(width, 1280u);
	EXPECT_EQ(height, 720u);
	double rate = 0;
	EXPECT_TRUE(fPreset.FrameRate(&rate));
	EXPECT_DOUBLE_EQ(rate, 29.97);
	uint32_t bits = 0;
	EXPECT_TRUE(fPreset.VideoBitRate(&bits));
	EXPECT_EQ(bits, 5000000u);
	EXPECT_TRUE(fPreset.AudioBitRate(&bits));
	EXPECT_EQ(bits, 128000u);
}

TEST_F(MPMediaPresetTest, FrameSizeNeedsTwoNonZeroNumbers)
{
	const struct {
		const char* size;
		bool ok;
		uint32_t width;
		uint32_t height;
	} cases[] = {
	    {"1280x720", true, 1280, 720},
	    {"1280", false, 0, 0},
	    {"", false, 0, 0},
	    {"0x720", false, 0, 720},
	    {"wide", false, 0, 0},
	};
	for (const auto& c : cases) {
		MPMediaPreset preset;
		preset.PushElement("MediaPreset");
		preset.PushElement("video")->AddAttribute("size", c.size);
		uint32_t width = 99;
		uint32_t height = 99;
		EXPECT_EQ(preset.FrameSize(&width, &height), c.ok) << c.size;
		EXPECT_EQ(width, c.width) << c.size;
		EXPECT_EQ(height, c.height) << c.size;
	}
}

TEST_F(MPMediaPresetTest, FrameRateMustBeAWholeNonZeroNumber)
{
	for (const char* text : {"", "abc", "0", "25fps"}) {
		MPMediaPreset preset;
		preset.PushElement("MediaPreset");
		preset.PushElement("video")->AddAttribute("framerate", text);
		double rate = 99;
		EXPECT_FALSE(preset.FrameRate(&rate)) << text;
		EXPECT_EQ(rate, 0) << text;
	}
}

TEST_F(MPMediaPresetTest, RequiredSystemVersion)
{
	const struct {
		MPSystemVersionQuery system;
		const char* required;
		bool passes;
	} cases[] = {
	    {Windows7, "10.0", false},
	    {Windows10, "10.0", true},
	    {Windows10, "6.1", true},
	    {Windows7, "6.2", false},
	    {Windows7, "6.1", true},
	    {Windows7, "ten.0", true},
	    {Windows7, "10", true},
	    {Windows7, "", true},
	    {UnknownVersion, "10.0", true},
	};
	for (const auto& c : cases) {
		SetSystemVersionQuery(c.system);
		MPMediaPresetElement element("video", nullptr);
		element.AddAttribute("RequiredOSVersion", c.required);
		EXPECT_EQ(fPreset.CheckRequiredOSVersion(&element), c.passes) << c.required;
	}
}

TEST_F(MPMediaPresetTest, WithoutAQueryThePlatformsFixedVersionDecides)
{
	// Whatever kernel runs the tests: the presets' newest version passes, a later one never.
	const struct {
		const char* required;
		bool passes;
	} cases[] = {
	    {"10.0", true},
	    {"6.1", true},
	    {"10.1", false},
	    {"11.0", false},
	    {"5.15", true},
	};
	SetSystemVersionQuery(nullptr);
	for (const auto& c : cases) {
		MPMediaPresetElement element("video", nullptr);
		element.AddAttribute("requiredosversion", c.required);
		EXPECT_EQ(fPreset.CheckRequiredOSVersion(&element), c.passes) << c.required;
	}
}

TEST_F(MPMediaPresetTest, ValidationDropsElementsForNewerSystems)
{
	SetSystemVersionQuery(Windows7);
	Open("MediaPreset");
	Open("video")->AddAttribute("requiredosversion", "10.0");
	Close("video");
	Open("audio")->AddAttribute("bitrate", "128kbps");
	Close("audio");
	Close("MediaPreset");
	EXPECT_TRUE(fPreset.IsValid());
	EXPECT_EQ(fPreset.FindElement("MediaPreset/video"), nullptr);
	EXPECT_NE(fPreset.FindElement("MediaPreset/audio"), nullptr);

	// A preset whose only child is dropped is dropped too.
	MPMediaPreset lone;
	lone.PushElement("MediaPreset");
	lone.PushElement("video")->AddAttribute("requiredosversion", "10.0");
	EXPECT_FALSE(lone.IsValid());
	// One without children stands.
	MPMediaPreset bare;
	bare.PushElement("MediaPreset");
	EXPECT_TRUE(bare.IsValid());
	EXPECT_FALSE(MPMediaPreset().IsValid());
}

TEST_F(MPMediaPresetTest, CopiesShareTheTreeButNotTheOptions)
{
	Video("size", "640x480");
	auto option = std::make_shared<MPMediaPresetElement>("option", nullptr);
	fPreset.AddOption(option);
	fPreset.SetPath("/presets/web.xml");
	EXPECT_EQ(fPreset.OptionCount(), 1);
	EXPECT_EQ(fPreset.Option(0), option.get());
	EXPECT_EQ(fPreset.Option(1), nullptr);

	const MPMediaPreset copy(fPreset);
	fPreset.Reset();
	EXPECT_EQ(copy.OptionCount(), 0);
	EXPECT_STREQ(copy.Path().CStr(), "/presets/web.xml");
	EXPECT_STREQ(copy.Name().CStr(), "HD");
	uint32_t width = 0;
	uint32_t height = 0;
	EXPECT_TRUE(copy.FrameSize(&width, &height));
	EXPECT_EQ(width, 640u);
}

// A plug-in whose files refuse every preset.
class RefusingFile : public MPMediaFile {
public:
	explicit RefusingFile(int* released)
	    : MPMediaFile("refused")
	    , fReleased(released)
	{
	}
	bool SetPreset(BMediaPreset*) override { return false; }
	void Release() override
	{
		(*fReleased)++;
		MPMediaFile::Release();
	}

private:
	int* fReleased;
};

class RefusingPlugin : public MPMediaPlugin {
public:
	BMediaFile* CreateMediaFile(
	    const char*, int32_t, const BMediaVideoStreamInfo*, const BMediaAudioStreamInfo*) override
	{
		return new RefusingFile(&fReleased);
	}
	int fReleased = 0;
};

TEST_F(MPMediaPresetTest, CreatesMediaFilesThroughItsPlugin)
{
	EXPECT_EQ(fPreset.CreateMediaFile("/tmp/a.mov", 0, nullptr, nullptr), nullptr);

	MPMediaPlugin plugin;
	fPreset.SetPlugin(&plugin);
	EXPECT_EQ(fPreset.Plugin(), &plugin);
	BMediaFile* file = fPreset.CreateMediaFile("/tmp/a.mov", 0, nullptr, nullptr);
	ASSERT_NE(file, nullptr);
	auto* own = dynamic_cast<MPMediaFile*>(file);
	ASSERT_NE(own, nullptr);
	EXPECT_EQ(own->Preset(), &fPreset);
	EXPECT_STREQ(own->Path().CStr(), "/tmp/a.mov");
	file->Release();

	RefusingPlugin refusing;
	fPreset.SetPlugin(&refusing);
	EXPECT_EQ(fPreset.CreateMediaFile("/tmp/b.mov", 0, nullptr, nullptr), nullptr);
	EXPECT_EQ(refusing.fReleased, 1);
}

} // namespace
