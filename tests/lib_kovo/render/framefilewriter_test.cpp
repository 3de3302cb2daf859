#include "lib_kovo/render/framefilewriter.h"

#include <cerrno>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib_kovo/render_test_support.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_media/pictures/vd_imagefiles.h"

namespace {

class FrameFileWriterTest : public ::testing::Test {
protected:
	static void SetUpTestSuite() { InitImageFiles(); }

	void SetUp() override
	{
		ASSERT_TRUE(folder.IsValid());
		ASSERT_EQ(image.Allocate(40, 30, 32), 0);
		image.Fill(rgb_color {10, 200, 30, 255});
	}

	TempFolder folder;
	VD_BaseImage image;
};

TEST_F(FrameFileWriterTest, WritesACopyTakenWhenTheWriteStarts)
{
	FrameFileWriter writer;
	EXPECT_FALSE(writer.Busy());
	const VD_Path path(folder.Path("frame.png").c_str());
	ASSERT_TRUE(writer.Start(image, path, 7));
	EXPECT_TRUE(writer.Busy());
	// The caller draws its next frame at once.
	image.Fill(rgb_color {0, 0, 0, 0});
	const FrameFileWriter::Result result = writer.Wait();
	EXPECT_TRUE(result.finished);
	EXPECT_TRUE(result.written);
	EXPECT_EQ(result.tag, 7);
	EXPECT_STREQ(result.path.Buffer(), path.Buffer());
	EXPECT_FALSE(writer.Busy());
	// Only the frame itself is left: no temporary file.
	EXPECT_EQ(folder.Names(), std::vector<std::string>({"frame.png"}));

	VD_BaseImage read;
	ASSERT_EQ(ReadImageFile(path.Buffer(), &read), 0);
	ASSERT_EQ(read.Width(), 40);
	EXPECT_EQ(Pixel(*read.Buffer(), 20, 15), 0xFF0AC81Eu);
}

TEST_F(FrameFileWriterTest, OneWriteAtATime)
{
	FrameFileWriter writer;
	ASSERT_TRUE(writer.Start(image, VD_Path(folder.Path("a.png").c_str()), 1));
	// The result of the write in flight is taken before the next starts.
	EXPECT_FALSE(writer.Start(image, VD_Path(folder.Path("b.png").c_str()), 2));
	EXPECT_EQ(writer.Wait().tag, 1);
	ASSERT_TRUE(writer.Start(image, VD_Path(folder.Path("b.png").c_str()), 2));
	EXPECT_EQ(writer.Wait().tag, 2);
	// Nothing in flight: nothing finished.
	EXPECT_FALSE(writer.Wait().finished);
	EXPECT_EQ(folder.Names(), std::vector<std::string>({"a.png", "b.png"}));
}

TEST_F(FrameFileWriterTest, AFailedWriteGivesItsCauseAndLeavesNothing)
{
	FrameFileWriter writer;
	const VD_Path path(folder.Path("missing/frame.png").c_str());
	ASSERT_TRUE(writer.Start(image, path, 3));
	const FrameFileWriter::Result result = writer.Wait();
	EXPECT_TRUE(result.finished);
	EXPECT_FALSE(result.written);
	EXPECT_EQ(result.cause, ENOENT);
	EXPECT_TRUE(folder.Names().empty());
}

TEST_F(FrameFileWriterTest, AnImageWithoutPixelsIsNotStarted)
{
	VD_BaseImage empty;
	FrameFileWriter writer;
	EXPECT_FALSE(writer.Start(empty, VD_Path(folder.Path("frame.png").c_str()), 1));
	EXPECT_FALSE(writer.Busy());
}

TEST_F(FrameFileWriterTest, DestroyingTheWriterCompletesTheFileInFlight)
{
	{
		FrameFileWriter writer;
		ASSERT_TRUE(writer.Start(image, VD_Path(folder.Path("frame.png").c_str()), 1));
	}
	EXPECT_EQ(folder.Names(), std::vector<std::string>({"frame.png"}));
}

} // namespace
