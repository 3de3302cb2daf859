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
	struct Case {
		std::string path;
		bool reported;
	};
	const Case stills[] = {
	    {fDir.File("broken.png"), true},
	    {fGood, false},
	    {fDir.File("gone.png"), false},
	};
	for (const Case& c : stills) {
		sReported.clear();
		VD_BaseImage image;
		(void)LoadImageFile(c.path.c_str(), &image, 0, false, nullptr, false);
		EXPECT_EQ(
		    sReported, c.reported ? std::vector<std::string> {c.path} : std::vector<std::string> {})
		    << c.path;
	}
	// The movie reader refuses a still image without trying it: that is no failure to decode.
	const Case movies[] = {
	    {fDir.File("broken.mp4"), true},
	    {fDir.File("broken.gif"), true},
	    {fGood, false},
	    {fDir.File("gone.mp4"), false},
	};
	for (const Case& c : movies) {
		sReported.clear();
		VD_MovieReader reader;
		EXPECT_FALSE(reader.Open(c.path.c_str())) << c.path;
		EXPECT_EQ(
		    sReported, c.reported ? std::vector<std::string> {c.path} : std::vector<std::string> {})
		    << c.path;
	}

	// Without a hook nobody hears of it.
	SetUnloadableMediaHook(nullptr);
	sReported.clear();
	VD_BaseImage image;
	EXPECT_NE(LoadImageFile(fDir.File("broken.png").c_str(), &image, 0, false, nullptr, false), 0);
	EXPECT_TRUE(sReported.empty());
}

} // namespace
