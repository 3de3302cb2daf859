#include "vd_media/media/vd_unloadablemedia.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "media_temp_dir.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_media/media/vd_imagefiles.h"
#include "vd_media/media/vd_moviereader.h"

namespace {

std::vector<std::string> sReported;

void Record(const char* path)
{
	sReported.emplace_back(path);
}

class UnloadableMediaTest : public ::testing::Test {
protected:
	static void SetUpTestSuite() { InitImageFiles(); }
	void SetUp() override
	{
		sReported.clear();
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
		sReported.clear();
		if (c.movie) {
			VD_MovieReader reader;
			EXPECT_FALSE(reader.Open(c.path.c_str())) << c.path;
		} else {
			VD_BaseImage image;
			(void)LoadImageFile(c.path.c_str(), &image, 0, false, nullptr, false);
		}
		const std::vector<std::string> expected
		    = c.reported ? std::vector<std::string> {c.path} : std::vector<std::string> {};
		EXPECT_EQ(sReported, expected) << c.path << (c.movie ? " as a movie" : " as a still");
	}

	// Without a hook nobody hears of it.
	SetUnloadableMediaHook(nullptr);
	sReported.clear();
	VD_BaseImage image;
	EXPECT_NE(LoadImageFile(fDir.File("broken.png").c_str(), &image, 0, false, nullptr, false), 0);
	EXPECT_TRUE(sReported.empty());
}

} // namespace
