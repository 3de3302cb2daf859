// Sound files rendered by the program from the command line, each as the sound of a document's
// layer: a file on which the sound library spins is told as unreadable media and the frame is
// still made; every file the library reads is read and told nothing; a file claiming far more
// frames than it holds takes memory for what it holds. The renders run side by side, so the files
// that spin are waited for once.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app_test_util.h"
#include "hostile_render.h"

namespace {

// A document whose third image layer plays "voice.wav" beside it, from the document fuzz corpus.
const std::filesystem::path kDocument = std::filesystem::path(__FILE__).parent_path()
    / "../../lib_kovo/fuzz/corpus/json/image_layers.kovoproj";
const std::filesystem::path kSounds
    = std::filesystem::path(__FILE__).parent_path() / "../../vd_media/media/data";

} // namespace

TEST(RenderSoundFile, SpinningSoundsAreToldAndTheFrameMadeEveryOtherIsRead)
{
	struct Case {
		const char* file;
		// The sound library spins on it: told as unreadable media.
		bool spins;
	};
	const Case cases[] = {
	    {"info_subchunk_past_its_list.wav", true},
	    {"sound/id3v2-tag-then-wrapping-info-item.wav", true},
	    {"sound/exif-list-then-wrapping-info-item.wav", true},
	    {"sound/info-item-of-2gb.wav", false},
	    {"sound/flac-claims-2pow36-frames.flac", false},
	    {"sound/readable-float-fmt18-then-ff-bytes.wav", false},
	    {"sound/readable-id3v1-trailer.wav", false},
	    {"sound/readable-last-list-cut-short.wav", false},
	    {"sound/readable-list-of-another-type.wav", false},
	    {"sound/readable-odd-data-unpadded-then-list.wav", false},
	    {"sound/readable-odd-info-items-unpadded.wav", false},
	    {"sound/readable-text-after-riff.wav", false},
	};
	// Each render in a folder of its own, all at once: the spinning ones wait out their bound.
	std::vector<std::unique_ptr<TempFolder>> folders;
	for (const Case& c : cases) {
		const std::string sound = FileText((kSounds / c.file).string());
		ASSERT_FALSE(sound.empty()) << c.file;
		folders.push_back(std::make_unique<TempFolder>());
		(void)folders.back()->Write("voice.wav", sound);
		(void)folders.back()->Write("scene.kovoproj", FileText(kDocument.string()));
	}
	const std::vector<HostileRun> renders = RenderHostileSideBySide(folders);
	for (size_t i = 0; i < std::size(cases); i++) {
		const Case& c = cases[i];
		const HostileRun& run = renders[i];
		const std::string sound = folders[i]->File("voice.wav");
		const std::string frame = folders[i]->File("frames/scene_00001.png");
		SCOPED_TRACE(c.file);
		if (!run.ran) {
			ADD_FAILURE() << run.output;
			continue;
		}
		EXPECT_EQ(run.status, 0) << run.output;
		EXPECT_TRUE(std::filesystem::exists(frame)) << run.output;
		const std::string told = "Could not read the media file " + sound;
		const size_t first = run.output.find(told);
		if (c.spins) {
			// Processor time runs out first; on a machine too busy to give the child its five
			// seconds within the wall bound, that bound ends it.
			const bool spun = run.output.find(told
			                      + ": the sound library spent 5 s of processor time on it "
			                        "without reading on")
			    != std::string::npos;
			const bool stalled
			    = run.output.find(told + ": the sound library made no progress on it for 25 s")
			    != std::string::npos;
			EXPECT_TRUE(spun || stalled) << run.output;
			// Once, though the render's copy of the document loads the sound again.
			if (first != std::string::npos) {
				EXPECT_EQ(run.output.find(told, first + 1), std::string::npos) << run.output;
			}
		} else {
			EXPECT_EQ(first, std::string::npos) << run.output;
		}
		// Loose on purpose: the program's own start costs some, the sound must cost little (a
		// buffer for the FLAC's claimed 2^36 frames took 1.7 GB).
		EXPECT_LT(run.peakKilobytes, 600L * 1024) << run.output;
		std::printf("[ figures  ] %s: peak %ld KiB, exit %d\n", c.file, run.peakKilobytes,
		    run.status);
	}
}
