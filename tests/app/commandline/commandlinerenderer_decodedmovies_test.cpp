// Movies and animated GIFs rendered by the program from the command line as their decoding
// process answers for their frames: the pictures are the decoding process's (the stand-in's red,
// not the file's blue), an answer that does not hold together is refused with why, and a process
// ended from outside mid-render is told, replaced, and the render goes on.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app_test_util.h"
#include "hostile_render.h"
#include "samplescene.h"
#include "standin_decoder.h"

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/image/imagelayer.h"
#include "vd_platform/fs/scoped_environment.h"

namespace {

constexpr int32_t kFrames = 3;

// A blue movie or GIF of 16 x 16 pixels and 4 frames at 24 per second, made by the ffmpeg tool.
std::string BlueMovie(const TempFolder& folder, const std::string& name)
{
	const std::string path = folder.File(name);
	const std::string made = ToolOutput("ffmpeg -v error -y -f lavfi -i color=c=blue:s=16x16:r=24 "
	                                    "-frames:v 4 "
	    + ShellQuoted(path) + " && echo made");
	return made.find("made") != std::string::npos ? path : std::string();
}

// Saves "scene.kovoproj" in the folder: a document of 64 x 64 and kFrames frames at 24 per
// second with an image layer showing the movie.
std::string SaveMovieScene(const TempFolder& folder, const std::string& movie)
{
	KovoDoc document;
	document.SetDimensions(64, 64);
	document.SetFps(24.0f);
	document.SetStartFrame(1);
	document.SetEndFrame(kFrames);
	auto layer = std::make_unique<ImageLayer>();
	layer->SetSourceImage(movie.c_str());
	document.AddLayer(std::move(layer));
	const std::string path = folder.File("scene.kovoproj");
	return folder.Write("scene.kovoproj", SampleSceneJson(document, path.c_str()));
}

// The rendered frame n's path.
std::string FrameFile(const TempFolder& folder, int32_t n)
{
	char name[32];
	std::snprintf(name, sizeof name, "frames/scene_%05d.png", int(n));
	return folder.File(name);
}

} // namespace

// Every frame of a movie and of a GIF is the stand-in's red: the program decodes none itself.
TEST(RenderDecodedMovies, TheFramesComeFromTheDecodingProcess)
{
	TempFolder programs;
	const std::string program = ProgramWithStandInDecoder(programs);
	ASSERT_NE(program, "");
	for (const char* name : {"movie.mp4", "anim.gif"}) {
		SCOPED_TRACE(name);
		TempFolder folder;
		const std::string movie = BlueMovie(folder, name);
		ASSERT_NE(movie, "");
		const HostileRun run = RenderHostile(SaveMovieScene(folder, movie), folder, kFrames, program);
		ASSERT_TRUE(run.ran) << run.output;
		EXPECT_EQ(run.status, 0) << run.output;
		EXPECT_EQ(Occurrences(run.output, "Could not read the media file"), 0u) << run.output;
		for (int32_t n = 1; n <= kFrames; n++)
			EXPECT_TRUE(ShowsRed(FrameFile(folder, n))) << n << run.output;
	}
}

// The stand-in lies in one field of the movie's open or of its frames at a time: the movie is
// refused with why, and the frames are made without the lie's picture.
TEST(RenderDecodedMovies, AnAnswerThatDoesNotHoldTogetherIsRefusedWithWhy)
{
	struct Lie {
		const char* field;
		// A frame's lie is told by each copy of the document the render reads frames in.
		bool inFrames;
	};
	const Lie lies[] = {{"movie-size", false}, {"movie-frames", false}, {"movie-rate", false},
	    {"movie-why-length", false}, {"frame-width", true}, {"frame-rows", true},
	    {"frame-height", true}, {"frame-offset", true}};
	TempFolder programs;
	const std::string program = ProgramWithStandInDecoder(programs);
	ASSERT_NE(program, "");
	for (const Lie& lie : lies) {
		SCOPED_TRACE(lie.field);
		TempFolder folder;
		const std::string movie = BlueMovie(folder, "movie.mp4");
		ASSERT_NE(movie, "");
		const std::string scene = SaveMovieScene(folder, movie);
		const ScopedEnvironment lying("KOVO_STANDIN_LIE", lie.field);
		const HostileRun run = RenderHostile(scene, folder, kFrames, program);
		ASSERT_TRUE(run.ran) << run.output;
		EXPECT_EQ(run.status, 0) << run.output;
		const size_t told = Occurrences(run.output,
		    "Could not read the media file " + movie
		        + ": the movie decoder did not hand back what it decoded");
		if (lie.inFrames)
			EXPECT_GE(told, 1u) << run.output;
		else
			EXPECT_EQ(told, 1u) << run.output;
		for (int32_t n = 1; n <= kFrames; n++) {
			ASSERT_TRUE(std::filesystem::exists(FrameFile(folder, n))) << n << run.output;
			EXPECT_FALSE(ShowsRed(FrameFile(folder, n))) << n << run.output;
		}
	}
}

// The decoding process is ended from outside as it decodes the movie's second frame: that is
// told, a new process opens the movie again and gives the frame, and the render goes on.
TEST(RenderDecodedMovies, AProcessEndedMidRenderIsToldAndReplaced)
{
	TempFolder programs;
	const std::string program = ProgramWithStandInDecoder(programs);
	ASSERT_NE(program, "");
	TempFolder folder;
	const std::string movie = BlueMovie(folder, "movie.mp4");
	ASSERT_NE(movie, "");
	const std::string scene = SaveMovieScene(folder, movie);
	const ScopedEnvironment killing("KOVO_STANDIN_KILL_FIRST", "1");
	const HostileRun run = RenderHostile(scene, folder, kFrames, program);
	ASSERT_TRUE(run.ran) << run.output;
	EXPECT_EQ(run.status, 0) << run.output;
	EXPECT_TRUE(std::filesystem::exists(movie + ".killed")) << run.output;
	EXPECT_EQ(Occurrences(run.output,
	              "Could not read the media file " + movie
	                  + ": the movie decoder crashed on it (signal 9)"),
	    1u)
	    << run.output;
	for (int32_t n = 1; n <= kFrames; n++)
		EXPECT_TRUE(ShowsRed(FrameFile(folder, n))) << n << run.output;
}
