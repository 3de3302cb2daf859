#include "vd_media/movies/vd_movieformats.h"

#include <gtest/gtest.h>

#include "vd_base/foundation/vd_path.h"

namespace {

TEST(MovieFormats, NamesByIndex)
{
	EXPECT_EQ(18, MovieFormatCount());
	EXPECT_STREQ("MP4 (MPEG4-AAC)", MovieFormatName(0).Buffer());
	EXPECT_STREQ("-", MovieFormatName(2).Buffer());
	EXPECT_STREQ("ASF (MJPEG-PCM)", MovieFormatName(17).Buffer());
	EXPECT_TRUE(MovieFormatName(18).IsEmpty());
	EXPECT_TRUE(MovieFormatName(-1).IsEmpty());
}

TEST(MovieFormats, IndexMatchesNamesExactly)
{
	EXPECT_EQ(0, MovieFormatIndex("MP4 (MPEG4-AAC)"));
	EXPECT_EQ(17, MovieFormatIndex("ASF (MJPEG-PCM)"));
	EXPECT_EQ(2, MovieFormatIndex("-"));
	EXPECT_EQ(-1, MovieFormatIndex("mp4 (mpeg4-aac)"));
	EXPECT_EQ(-1, MovieFormatIndex("MP4 (MPEG4-AAC) "));
	EXPECT_EQ(-1, MovieFormatIndex(""));
	EXPECT_EQ(-1, MovieFormatIndex(nullptr));
	// Every name leads back to its own row, separators to the first.
	for (int32_t i = 0; i < MovieFormatCount(); i++) {
		const VD_String name = MovieFormatName(i);
		EXPECT_EQ(name.Equals("-") ? 2 : i, MovieFormatIndex(name.Buffer())) << i;
	}
}

TEST(MovieFormats, InfoSplitsARow)
{
	struct Case {
		int32_t index;
		const char* name;
		const char* extension;
		const char* video;
		const char* audio;
	};
	const Case cases[] = {
	    {12, "AVI (Raw-PCM)", "avi", "raw", "pcm"},
	    {5, "MOV (ProRes alpha-ALAC)", "mov", "prores", "alac"},
	    {1, "MP4 (H.265-AAC)", "mp4", "h265", "aac"},
	    {4, "-", "", "", ""},
	};
	for (const Case& c : cases) {
		MovieFormatDescription info;
		info.extension = "stale";
		MovieFormatInfo(c.index, info);
		EXPECT_STREQ(c.name, info.name.Buffer()) << c.index;
		EXPECT_STREQ(c.extension, info.extension.Buffer()) << c.index;
		EXPECT_STREQ(c.video, info.videoCodec.Buffer()) << c.index;
		EXPECT_STREQ(c.audio, info.audioCodec.Buffer()) << c.index;
	}
}

TEST(MovieFormats, InfoOutsideTheTableLeavesTheRecord)
{
	for (int32_t index : {18, -1, 1000}) {
		MovieFormatDescription info;
		info.name = "kept";
		MovieFormatInfo(index, info);
		EXPECT_STREQ("kept", info.name.Buffer());
		EXPECT_TRUE(info.extension.IsEmpty());
	}
}

TEST(MovieFormats, NoCompanionProgramMeansNoQuickTime)
{
	VD_Path companion = GetApplicationFolder();
	companion.Append("IsQuickTimeInstalled.exe");
	ASSERT_FALSE(companion.IsFile());
	EXPECT_FALSE(IsQuickTimeInstalled());
	// The answer is fixed for the rest of the run.
	EXPECT_FALSE(IsQuickTimeInstalled());
}

} // namespace
