#include "MediaPlugins/Common/mpmediafile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "MediaPlugins/Common/bmediavideostreaminfo.h"
#include "MediaPlugins/Common/mpmediaaudiostream.h"
#include "MediaPlugins/Common/mpmediavideostream.h"

namespace {

// Records what the media file asks of its streams.
struct StreamLog {
	std::vector<std::string> calls;
};

template <typename Base, typename Info> class LoggingStream : public Base {
public:
	LoggingStream(const char* name, StreamLog& log, const Info& info, int32_t state = 1)
	    : Base(info)
	    , fName(name)
	    , fLog(log)
	{
		this->fState = state;
	}
	int32_t Activate() override
	{
		fLog.calls.push_back(fName + " on");
		return 0;
	}
	int32_t Deactivate() override
	{
		fLog.calls.push_back(fName + " off");
		return 0;
	}
	void Start(double time) override
	{
		fLog.calls.push_back(fName + " start " + std::to_string(static_cast<int>(time)));
	}

private:
	std::string fName;
	StreamLog& fLog;
};

using VideoStream = LoggingStream<MPMediaVideoStream, BMediaVideoStreamInfo>;
using AudioStream = LoggingStream<MPMediaAudioStream, BMediaAudioStreamInfo>;

// A video stream of the interface that is not the framework's own.
class ForeignVideoStream : public BMediaVideoStream {
public:
	const BMediaVideoStreamInfo& Info() const override { return fInfo; }
	BMediaVideoStreamInfo fInfo;
};

BMediaVideoStreamInfo VideoInfo(int32_t width, int32_t height)
{
	BMediaVideoStreamInfo info;
	info.fWidth = width;
	info.fHeight = height;
	info.fDepth = 32;
	return info;
}

class MPMediaFileTest : public testing::Test {
protected:
	void TearDown() override { SetHostTextLookup(nullptr, nullptr); }

	StreamLog fLog;
	MPMediaFile fFile {"/tmp/out.mov"};
};

TEST_F(MPMediaFileTest, TakesOnlyItsOwnStreamKinds)
{
	EXPECT_STREQ(fFile.Path().CStr(), "/tmp/out.mov");
	EXPECT_EQ(fFile.AddVideoStream(new VideoStream("v0", fLog, VideoInfo(64, 48))), 0);
	EXPECT_EQ(fFile.AddVideoStream(new VideoStream("v1", fLog, VideoInfo(32, 24))), 1);
	EXPECT_EQ(fFile.AddAudioStream(new AudioStream("a0", fLog, {})), 0);
	ForeignVideoStream foreign;
	EXPECT_EQ(fFile.AddVideoStream(&foreign), -1);
	EXPECT_EQ(fFile.VideoStreamCount(), 2);
	EXPECT_EQ(fFile.AudioStreamCount(), 1);

	EXPECT_NE(fFile.VideoStream(1), nullptr);
	EXPECT_EQ(fFile.VideoStream(2), nullptr);
	EXPECT_EQ(fFile.VideoStream(-2), nullptr);
	// No current stream yet.
	EXPECT_EQ(fFile.VideoStream(-1), nullptr);
	EXPECT_EQ(fFile.AudioStream(-1), nullptr);
}

TEST_F(MPMediaFileTest, SelectingAVideoStreamTakesItsFrameFormat)
{
	fFile.AddVideoStream(new VideoStream("v0", fLog, VideoInfo(64, 48)));
	fFile.AddVideoStream(new VideoStream("v1", fLog, VideoInfo(32, 24)));
	fFile.SelectVideoStream(0);
	EXPECT_EQ(fFile.VideoStream(-1), fFile.VideoStream(0));
	EXPECT_EQ(fFile.FrameWidth(), 64);
	EXPECT_EQ(fFile.FrameHeight(), 48);
	EXPECT_EQ(fFile.FrameDepth(), 32);
	EXPECT_EQ(fFile.FrameFlags(), 257u);
	ASSERT_NE(fFile.FrameBits(), nullptr);
	EXPECT_EQ(fFile.FrameBits()[64 * 48 - 1], 0u);

	fFile.SelectVideoStream(1);
	EXPECT_EQ(fFile.FrameWidth(), 32);
	fFile.SelectVideoStream(5);
	EXPECT_EQ(fFile.VideoStream(-1), fFile.VideoStream(1));
	fFile.SelectVideoStream(-1);
	EXPECT_EQ(fFile.VideoStream(-1), nullptr);
	const std::vector<std::string> expected = {"v0 on", "v0 off", "v1 on", "v1 off"};
	EXPECT_EQ(fLog.calls, expected);
}

TEST_F(MPMediaFileTest, StartsAndChecksTheStreams)
{
	fFile.AddAudioStream(new AudioStream("a0", fLog, {}));
	fFile.AddVideoStream(new VideoStream("v0", fLog, VideoInfo(8, 8)));
	EXPECT_EQ(fFile.CheckStreams(), 1);
	fFile.SelectAudioStream(0);
	fFile.SelectVideoStream(0);
	fFile.StartStreams(12);
	const std::vector<std::string> expected = {"a0 on", "v0 on", "a0 start 0", "v0 start 12"};
	EXPECT_EQ(fLog.calls, expected);

	// The first stream that is not ready answers, audio before video.
	fFile.AddVideoStream(new VideoStream("v1", fLog, VideoInfo(8, 8), 4));
	EXPECT_EQ(fFile.CheckStreams(), 4);
	fFile.AddAudioStream(new AudioStream("a1", fLog, {}, 3));
	EXPECT_EQ(fFile.CheckStreams(), 3);

	fFile.Close();
	EXPECT_EQ(fFile.VideoStreamCount(), 0);
	EXPECT_EQ(fFile.FrameBits(), nullptr);
}

TEST_F(MPMediaFileTest, FrameFormatKeepsTheBitmapWhenOnlyFlagsChange)
{
	EXPECT_EQ(fFile.SetFrameFormat(16, 8, 32, 1), 1u);
	uint32_t* bits = fFile.FrameBits();
	ASSERT_NE(bits, nullptr);
	bits[0] = 0xFF00FF00;
	EXPECT_EQ(fFile.SetFrameFormat(16, 8, 32, 2), 2u);
	EXPECT_EQ(fFile.FrameBits(), bits);
	EXPECT_EQ(fFile.FrameBits()[0], 0xFF00FF00);

	fFile.SetFrameFormat(17, 8, 32, 2);
	ASSERT_NE(fFile.FrameBits(), nullptr);
	EXPECT_EQ(fFile.FrameBits()[0], 0u);
	// No bitmap for an empty or absurd frame.
	fFile.SetFrameFormat(0, 8, 32, 2);
	EXPECT_EQ(fFile.FrameBits(), nullptr);
	fFile.SetFrameFormat(1 << 20, 1 << 20, 32, 2);
	EXPECT_EQ(fFile.FrameBits(), nullptr);
}

TEST_F(MPMediaFileTest, OptionsReadAsNumbers)
{
	fFile.SetOption(1, "42");
	fFile.SetOption(2, "23.976");
	fFile.SetOption(3, "fast");
	int32_t i = 0;
	float f = 0;
	EXPECT_TRUE(fFile.OptionInt(1, &i));
	EXPECT_EQ(i, 42);
	EXPECT_TRUE(fFile.OptionFloat(2, &f));
	EXPECT_FLOAT_EQ(f, 23.976f);
	EXPECT_FALSE(fFile.OptionInt(2, &i));
	EXPECT_FALSE(fFile.OptionInt(3, &i));
	EXPECT_FALSE(fFile.OptionFloat(3, &f));
	EXPECT_FALSE(fFile.OptionInt(9, &i));
}

const char* HostText(void*, int32_t index, int32_t variant)
{
	if (index == 7 && variant == 1)
		return "fast";
	if (index == 3 && variant == 0)
		return "slow";
	return nullptr;
}

TEST_F(MPMediaFileTest, OptionIndexAsksTheHostsTexts)
{
	fFile.SetOption(3, "fast");
	fFile.SetOption(4, "medium");
	int32_t index = 0;
	EXPECT_FALSE(fFile.OptionIndex(3, &index));
	SetHostTextLookup(HostText, nullptr);
	EXPECT_TRUE(fFile.OptionIndex(3, &index));
	EXPECT_EQ(index, 7);
	EXPECT_FALSE(fFile.OptionIndex(4, &index));
	EXPECT_FALSE(fFile.OptionIndex(5, &index));
}

TEST_F(MPMediaFileTest, FrameRate)
{
	fFile.SetFrameRate(29.97);
	EXPECT_DOUBLE_EQ(fFile.FrameRate(), 29.97);
}

} // namespace
