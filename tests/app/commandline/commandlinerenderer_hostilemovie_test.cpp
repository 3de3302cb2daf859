// A document whose image layer shows a movie that is a 71-byte WAV whose INFO item claims 2 GiB,
// rendered by the program from the command line: the movie is told as unreadable media, the
// frames are made, and the run ends in a small part of the memory the claim asks for.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "app_test_util.h"
#include "hostile_render.h"

namespace {

// A document with three image layers; the second shows the movie.
const std::filesystem::path kImageLayersDocument = std::filesystem::path(__FILE__).parent_path()
    / "../../lib_kovo/fuzz/corpus/json/image_layers.kovoproj";
const std::filesystem::path kClaimingMovies
    = std::filesystem::path(__FILE__).parent_path() / "../../vd_media/data";

} // namespace

TEST(RenderHostileMovie, AMovieClaimingGigabytesIsToldAndTheFramesMade)
{
	const std::string layers = FileText(kImageLayersDocument.string());
	const size_t picture = layers.find("\"art.psd\"");
	ASSERT_NE(picture, std::string::npos);
	for (const char* kind : {"avi", "mov", "mp4"}) {
		SCOPED_TRACE(kind);
		TempFolder folder;
		const std::string name = std::string("movie.") + kind;
		std::string document = layers;
		for (size_t at = document.find("art.psd"); at != std::string::npos;
		     at = document.find("art.psd", at))
			document.replace(at, 7, name);
		const std::string path = folder.Write("scene.kovoproj", document);
		const std::string movie = folder.File(name);
		std::filesystem::copy_file(kClaimingMovies / ("info_item_of_2gb." + std::string(kind)), movie);

		const HostileRun run = RenderHostile(path, folder, 2);
		ASSERT_TRUE(run.ran) << run.output;
		EXPECT_EQ(run.status, 0) << run.output;
		EXPECT_TRUE(std::filesystem::exists(folder.File("frames/scene_00001.png"))) << run.output;
		EXPECT_TRUE(std::filesystem::exists(folder.File("frames/scene_00002.png"))) << run.output;
		// Once, though the render's copy of the document opens the movie again.
		const std::string told = "Could not read the media file " + movie
		    + ": Could not find audio or video stream in the input\n";
		const size_t first = run.output.find(told);
		EXPECT_NE(first, std::string::npos) << run.output;
		if (first != std::string::npos) {
			EXPECT_EQ(run.output.find(told, first + 1), std::string::npos) << run.output;
		}
		// Loose on purpose: the program's own start costs some, the movie must cost little.
		EXPECT_LT(run.peakKilobytes, 600L * 1024) << run.output;
		std::printf("[ figures  ] %s: peak %ld KiB, exit %d\n", name.c_str(), run.peakKilobytes,
		    run.status);
	}
}
