#include "vd_media/media/vd_unloadablemedia.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "media_temp_dir.h"
#include "support/hostile_files.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_media/pictures/vd_imagefiles.h"
#include "vd_media/movies/vd_moviereader.h"

namespace {

std::vector<std::string> sReportedPaths;

void Record(const char* path)
{
	sReportedPaths.emplace_back(path);
}

class UnloadableMediaTest : public ::testing::Test {
protected:
	static void SetUpTestSuite() { InitImageFiles(); }
	void SetUp() override
	{
		sReportedPaths.clear();
		SetUnloadableMediaHook(&Record);
		VD_BaseImage picture;
		ASSERT_EQ(picture.Allocate(4, 4, 32), 0);
		fGood = fDir.File("good.png");
		ASSERT_EQ(SaveImageFile(fGood.c_str(), &picture), 0);
	}
	void TearDown() override { SetUnloadableMediaHook(nullptr); }

	MediaTempDir fDir;
	std::string fGood;
};

TEST_F(UnloadableMediaTest, OnlyFilesThatAreThereButCannotBeDecodedAreReported)
{
	fDir.Write("broken.png", "not a picture");
	fDir.Write("broken.mp4", "not a movie");
	fDir.Write("broken.gif", "not a picture");
	// The movie reader refuses a still image without trying it: that is no failure to decode.
	struct Case {
		std::string path;
		bool movie;
		bool reported;
	};
	const Case cases[] = {
	    {fDir.File("broken.png"), false, true},
	    {fGood, false, false},
	    {fDir.File("gone.png"), false, false},
	    {fDir.File("broken.mp4"), true, true},
	    {fDir.File("broken.gif"), true, true},
	    {fGood, true, false},
	    {fDir.File("gone.mp4"), true, false},
	};
	for (const Case& c : cases) {
		sReportedPaths.clear();
		if (c.movie) {
			VD_MovieReader reader;
			EXPECT_FALSE(reader.Open(c.path.c_str())) << c.path;
		} else {
			VD_BaseImage image;
			(void)LoadImageFile(c.path.c_str(), &image, 0, false, nullptr, false);
		}
		const std::vector<std::string> expected
		    = c.reported ? std::vector<std::string> {c.path} : std::vector<std::string> {};
		EXPECT_EQ(sReportedPaths, expected) << c.path << (c.movie ? " as a movie" : " as a still");
	}

	// Without a hook nobody hears of it.
	SetUnloadableMediaHook(nullptr);
	sReportedPaths.clear();
	VD_BaseImage image;
	EXPECT_NE(LoadImageFile(fDir.File("broken.png").c_str(), &image, 0, false, nullptr, false), 0);
	EXPECT_TRUE(sReportedPaths.empty());
}

} // namespace

// Files that claim more pixels than any image may have, and paths that are no regular file: each
// is refused before anything is allocated for its pixels, and the report says why.
TEST_F(UnloadableMediaTest, RefusedFilesAreReportedWithTheirReason)
{
	// A frame larger than its screen is clipped to it; a screen over the limit is refused.
	std::string tiny = HostileGifBytes();
	ASSERT_EQ(tiny.size(), 62u);
	tiny.replace(6, 4, "\xFF\xFF\xFF\xFF");
	fDir.Write("tiny.gif", tiny);
	fDir.Write("huge.png", HostilePngBytes());
	const bool haveMovie = MakeHostileMjpegAvi(fDir.File("huge.avi"));
	ASSERT_TRUE(MakeFifo(fDir.File("pipe.gif")));
	ASSERT_TRUE(MakeFifo(fDir.File("pipe.png")));
	ASSERT_TRUE(MakeFifo(fDir.File("pipe.psd")));
	struct Case {
		std::string path;
		bool movie;
		const char* reason;
	};
	std::vector<Case> cases = {
	    {fDir.File("tiny.gif"), true, "the logical screen is 65535 x 65535 pixels"},
	    {fDir.File("huge.png"), false, "declares 65535 x 65535 pixels"},
	    {fDir.File("pipe.gif"), true, "not a regular file"},
	    {fDir.File("pipe.png"), false, "not a regular file"},
	    {fDir.File("pipe.psd"), false, "not a regular file"},
	    {"/dev/zero", false, "not a regular file"},
	};
	if (haveMovie)
		cases.push_back({fDir.File("huge.avi"), true, "16000 x 16000 pixels"});
	for (const Case& c : cases) {
		sReportedPaths.clear();
		ClearLastUnloadableMediaReason();
		if (c.movie) {
			VD_MovieReader reader;
			EXPECT_FALSE(reader.Open(c.path.c_str())) << c.path;
		} else {
			VD_BaseImage image;
			EXPECT_NE(LoadImageFile(c.path.c_str(), &image, 0, false, nullptr, false), 0);
			EXPECT_FALSE(image.HasPixels()) << c.path;
		}
		EXPECT_EQ(sReportedPaths, std::vector<std::string> {c.path});
		EXPECT_NE(std::string(LastUnloadableMediaReason()).find(c.reason), std::string::npos)
		    << c.path << ": " << LastUnloadableMediaReason();
	}
	EXPECT_TRUE(haveMovie) << "the ffmpeg program made no movie";
}
