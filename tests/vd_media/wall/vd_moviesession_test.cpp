// A movie session: the decoding process holds the movie or GIF open and gives its frames in any
// order; one ended between two frames is replaced, the movie opened again in the new one, and
// the frame read, with that told.
#include "vd_media/wall/vd_moviesession.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "vd_media/media/media_temp_dir.h"
#include "vd_media/media/movie_test_util.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_media/movies/vd_ffmpeg_io_writer.h"
#include "vd_media/pictures/vd_imagefiles.h"

namespace {

constexpr int32_t kWidth = 64;
constexpr int32_t kHeight = 48;
constexpr uint32_t kColours[] = {0xFF102030u, 0xFF405060u, 0xFF708090u, 0xFFA0B0C0u, 0xFFD0E0F0u};

class VD_MovieSessionTest : public ::testing::Test {
protected:
	static void SetUpTestSuite() { InitImageFiles(); }

	// A movie of one solid colour a frame, kColours in order, at 12 frames per second.
	std::string Movie()
	{
		const std::string path = fDir.File("movie.avi");
		FFMPEGWriter writer;
		VD_BaseImage frame;
		MakeSolid(frame, kWidth, kHeight, 0xFF000000);
		EXPECT_TRUE(writer.Open(path.c_str(), 12.0f, int32_t(std::size(kColours)), *frame.Buffer(),
		    "AVI (PNG alpha-PCM)", nullptr));
		for (const uint32_t colour : kColours) {
			MakeSolid(frame, kWidth, kHeight, colour);
			writer.WriteVideoFrame(*frame.Buffer());
		}
		EXPECT_TRUE(writer.Close());
		return path;
	}

	// An animated GIF of 16 x 8 pixels: red, blue, then green, at 10 frames per second.
	std::string Gif()
	{
		const std::string path = fDir.File("anim.gif");
		EXPECT_TRUE(RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
		    "color=c=black:s=16x8:r=10", "-frames:v", "3", "-vf",
		    "geq=r='255*eq(N,0)':g='255*eq(N,2)':b='255*eq(N,1)'", path}));
		return path;
	}

	// Opens path in session; false when it cannot be read here.
	static bool OpenIn(VD_MovieSession& session, const std::string& path, VD_MovieKind kind)
	{
		const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
		if (file < 0)
			return false;
		const bool opened = session.Open(file, path.c_str(), kind);
		close(file);
		return opened;
	}

	MediaTempDir fDir;
};

// Whether process pid holds path open.
bool HoldsOpen(pid_t pid, const std::string& path)
{
	std::error_code error;
	const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
	for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
		std::error_code unread;
		if (std::filesystem::read_symlink(entry.path(), unread) == path)
			return true;
	}
	return false;
}

// The memory files process pid holds, as paths to open them by.
std::vector<std::string> SharedBlocksOf(pid_t pid)
{
	std::vector<std::string> found;
	std::error_code error;
	const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
	for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
		std::error_code unread;
		if (std::filesystem::read_symlink(entry.path(), unread).string().rfind("/memfd:kovo-shared-block", 0) == 0)
			found.push_back(entry.path().string());
	}
	return found;
}

// The frame's colour: the GIF's green keeps to a few bits of its palette.
uint32_t Rough(uint32_t pixel)
{
	return pixel & 0xFFF0F0F0u;
}

} // namespace

TEST_F(VD_MovieSessionTest, TheDecodingProcessHoldsTheMovieOpenAndGivesItsFramesInAnyOrder)
{
	const std::string path = Movie();
	VD_MovieSession session;
	ASSERT_TRUE(OpenIn(session, path, VD_MovieKind::kMovie)) << session.Why();
	EXPECT_EQ(session.Why(), "");
	EXPECT_EQ(session.Width(), kWidth);
	EXPECT_EQ(session.Height(), kHeight);
	EXPECT_EQ(session.FrameCount(), int32_t(std::size(kColours)));
	EXPECT_EQ(session.FrameRate(), 12.0f);
	const pid_t decoder = session.DecoderProcess();
	ASSERT_GT(decoder, 0);
	EXPECT_NE(decoder, getpid());
	EXPECT_TRUE(HoldsOpen(decoder, path));
	VD_BaseImage target;
	ASSERT_EQ(target.Allocate(kWidth, kHeight, 32), 0);
	// Forward, the frame decoded ahead, back, and twice the same.
	for (const int32_t frame : {0, 1, 2, 4, 3, 0, 0, 2, 3}) {
		SCOPED_TRACE(frame);
		ASSERT_TRUE(session.ReadFrame(frame, *target.Buffer())) << session.Why();
		EXPECT_EQ(PixelAt(target, 5, 5), kColours[frame]);
		EXPECT_EQ(PixelAt(target, kWidth - 1, kHeight - 1), kColours[frame]);
	}
	EXPECT_EQ(session.DecoderProcess(), decoder);
	// The memory file the frames come in, as the decoding process holds it: it may grow, never
	// shrink under the program's mapping, and takes no seal of the process's own.
	const std::vector<std::string> blocks = SharedBlocksOf(decoder);
	ASSERT_EQ(blocks.size(), 1u);
	const int block = open(blocks[0].c_str(), O_RDWR | O_CLOEXEC);
	ASSERT_GE(block, 0);
	EXPECT_EQ(fcntl(block, F_GET_SEALS) & (F_SEAL_SHRINK | F_SEAL_SEAL), F_SEAL_SHRINK | F_SEAL_SEAL);
	EXPECT_NE(ftruncate(block, 4096), 0);
	EXPECT_NE(fcntl(block, F_ADD_SEALS, F_SEAL_WRITE), 0);
	close(block);
	session.Close();
	EXPECT_EQ(session.DecoderProcess(), 0);
	EXPECT_FALSE(session.IsOpen());
}

// Waits until the process has ended and waits to be reaped, so that the next request finds it
// gone before it is handed over rather than while it is answered.
static bool WaitUntilEnded(pid_t process)
{
	const std::string status = "/proc/" + std::to_string(process) + "/stat";
	for (int tries = 0; tries < 2000; tries++) {
		std::ifstream file(status);
		std::string line;
		std::getline(file, line);
		const size_t name = line.rfind(')');
		if (name != std::string::npos && name + 2 < line.size() && line[name + 2] == 'Z')
			return true;
		usleep(5000);
	}
	return false;
}

// The decoding process is ended from outside between two frames, of a movie and of a GIF: the
// next frame comes from a new process, the movie opened there again, and the end is told, both
// where the request finds the process already gone and where it is still ending.
TEST_F(VD_MovieSessionTest, AProcessEndedBetweenFramesIsReplacedAndTheFrameRead)
{
	struct Case {
		std::string path;
		VD_MovieKind kind;
		int32_t width;
		int32_t height;
		uint32_t first;
		uint32_t second;
		const char* told;
	};
	const Case cases[] = {
	    {Movie(), VD_MovieKind::kMovie, kWidth, kHeight, kColours[0], kColours[1],
	        "the movie decoder crashed on it (signal 9)"},
	    {Gif(), VD_MovieKind::kGif, 16, 8, 0xFFF00000u, 0xFF0000F0u,
	        "the GIF reader crashed on it (signal 9)"},
	};
	for (const bool gone : {false, true})
		for (const Case& c : cases) {
			SCOPED_TRACE(c.path + (gone ? ", gone before the request" : ""));
			VD_MovieSession session;
			ASSERT_TRUE(OpenIn(session, c.path, c.kind)) << session.Why();
			VD_BaseImage target;
			ASSERT_EQ(target.Allocate(c.width, c.height, 32), 0);
			ASSERT_TRUE(session.ReadFrame(0, *target.Buffer())) << session.Why();
			EXPECT_EQ(Rough(PixelAt(target, 2, 2)), c.first);
			const pid_t ended = session.DecoderProcess();
			ASSERT_GT(ended, 0);
			ASSERT_EQ(kill(ended, SIGKILL), 0);
			if (gone) {
				ASSERT_TRUE(WaitUntilEnded(ended));
			}
			ASSERT_TRUE(session.ReadFrame(1, *target.Buffer())) << session.Why();
			EXPECT_EQ(Rough(PixelAt(target, 2, 2)), c.second);
			EXPECT_EQ(session.Why(), c.told);
			const pid_t replaced = session.DecoderProcess();
			EXPECT_GT(replaced, 0);
			EXPECT_NE(replaced, ended);
			// The next frame is read as any is, with nothing to tell.
			ASSERT_TRUE(session.ReadFrame(0, *target.Buffer())) << session.Why();
			EXPECT_EQ(session.Why(), "");
			EXPECT_EQ(Rough(PixelAt(target, 2, 2)), c.first);
		}
}

TEST_F(VD_MovieSessionTest, WhatCannotBeShownIsRefusedAndATargetOfAnotherSizeLeftAlone)
{
	fDir.Write("broken.mp4", "not a movie at all");
	VD_MovieSession broken;
	EXPECT_FALSE(OpenIn(broken, fDir.File("broken.mp4"), VD_MovieKind::kMovie));
	EXPECT_NE(broken.Why(), "");
	EXPECT_FALSE(broken.IsOpen());
	EXPECT_EQ(broken.DecoderProcess(), 0);
	EXPECT_FALSE(broken.Open(-1, "none", VD_MovieKind::kGif));

	VD_MovieSession session;
	ASSERT_TRUE(OpenIn(session, Movie(), VD_MovieKind::kMovie)) << session.Why();
	VD_BaseImage other;
	MakeSolid(other, kWidth - 1, kHeight, 0x11223344);
	EXPECT_FALSE(session.ReadFrame(0, *other.Buffer()));
	EXPECT_EQ(session.Why(), "");
	EXPECT_EQ(PixelAt(other, 0, 0), 0x11223344u);
}
