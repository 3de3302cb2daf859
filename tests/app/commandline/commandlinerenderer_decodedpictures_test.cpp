// Pictures rendered by the program from the command line as their decoding process answers for
// them: an answer that does not hold together is refused with why, a refusal for a passing cause
// is told and tried again at the next request, and a sequence of pictures none of which could be
// decoded names each of them once.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app_test_util.h"
#include "hostile_render.h"
#include "refuse_process_starts.h"
#include "samplescene.h"
#include "standin_decoder.h"

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/image/imagelayer.h"
#include "vd_platform/fs/scoped_environment.h"

namespace {

// A PNG of the reference set: the stand-in decoder does not read it, but the program looks at its
// signature first.
std::string PngBytes()
{
	return FileText((std::filesystem::path(__FILE__).parent_path()
	    / "../../vd_media/data/reference/glennrp+libpng__contrib_pngsuite_ftbbn0g04.png")
	                    .string());
}

// Saves "scene.kovoproj" in the folder: a one-frame document of 64 x 64 with an image layer for
// each picture, side by side.
std::string SavePictureScene(const TempFolder& folder, const std::vector<std::string>& pictures)
{
	KovoDoc document;
	document.SetDimensions(64, 64);
	document.SetStartFrame(1);
	document.SetEndFrame(1);
	for (size_t i = 0; i < pictures.size(); i++) {
		auto layer = std::make_unique<ImageLayer>();
		layer->SetSourceImage(pictures[i].c_str());
		const float across
		    = pictures.size() > 1 ? float(i) / float(pictures.size() - 1) - 0.5f : 0.0f;
		layer->fTranslation.SetValue(0, VD_Vector3(across, 0.0f, 0.0f));
		document.AddLayer(std::move(layer));
	}
	const std::string path = folder.File("scene.kovoproj");
	return folder.Write("scene.kovoproj", SampleSceneJson(document, path.c_str()));
}

} // namespace

// The stand-in decoder lies in one field of its picture answers at a time: the picture is refused
// with why, the frame is made, and the honest answer shows.
TEST(RenderDecodedPictures, AnAnswerThatDoesNotHoldTogetherIsRefusedWithWhy)
{
	const char* const lies[]
	    = {"", "picture-width", "picture-height", "picture-rows", "picture-depth", "why-length"};
	TempFolder programs;
	const std::string program = ProgramWithStandInDecoder(programs);
	ASSERT_NE(program, "");
	for (const char* lie : lies) {
		SCOPED_TRACE(lie);
		const ScopedEnvironment lying("KOVO_STANDIN_LIE", lie);
		TempFolder folder;
		const std::string picture = folder.Write("picture.png", PngBytes());
		const HostileRun run
		    = RenderHostile(SavePictureScene(folder, {picture}), folder, 1, program);
		ASSERT_TRUE(run.ran) << run.output;
		EXPECT_EQ(run.status, 0) << run.output;
		const std::string frame = folder.File("frames/scene_00001.png");
		ASSERT_TRUE(std::filesystem::exists(frame)) << run.output;
		const bool honest = lie[0] == '\0';
		EXPECT_EQ(Occurrences(run.output,
		              "Could not read the media file " + picture
		                  + ": the image library did not hand back what it decoded"),
		    honest ? 0u : 1u)
		    << run.output;
		EXPECT_EQ(ShowsRed(frame), honest) << run.output;
	}
}

// The words of a refusal come from the decoding process, which a file may have taken over: they
// reach the terminal with every control character and broken UTF-8 byte shown as "?".
TEST(RenderDecodedPictures, ARefusalsWordsReachTheTerminalWithoutItsControls)
{
	TempFolder programs;
	const std::string program = ProgramWithStandInDecoder(programs);
	ASSERT_NE(program, "");
	const ScopedEnvironment lying("KOVO_STANDIN_LIE", "why-controls");
	TempFolder folder;
	const std::string picture = folder.Write("picture.png", PngBytes());
	const HostileRun run = RenderHostile(SavePictureScene(folder, {picture}), folder, 1, program);
	ASSERT_TRUE(run.ran) << run.output;
	EXPECT_EQ(Occurrences(run.output,
	              "Could not read the media file " + picture
	                  + ": damaged ?]2;taken? here ?[2J?? cut ? end"),
	    1u)
	    << run.output;
	for (const char control : {'\x1b', '\x07', '\x9b'})
		EXPECT_EQ(run.output.find(control), std::string::npos) << int(control);
}

// The decoding process is ended from outside while it decodes a picture that two layers show:
// that is told, and not held against the file, whose next request decodes it.
TEST(RenderDecodedPictures, ARefusalForAPassingCauseIsToldAndTriedAgain)
{
	TempFolder programs;
	const std::string program = ProgramWithStandInDecoder(programs);
	ASSERT_NE(program, "");
	const ScopedEnvironment killing("KOVO_STANDIN_KILL_FIRST", "1");
	TempFolder folder;
	const std::string picture = folder.Write("picture.png", PngBytes());
	const HostileRun run
	    = RenderHostile(SavePictureScene(folder, {picture, picture}), folder, 1, program);
	ASSERT_TRUE(run.ran) << run.output;
	EXPECT_EQ(run.status, 0) << run.output;
	EXPECT_TRUE(std::filesystem::exists(picture + ".killed")) << run.output;
	EXPECT_EQ(Occurrences(run.output,
	              "Could not read the media file " + picture
	                  + ": the image library crashed on it (signal 9)"),
	    1u)
	    << run.output;
	EXPECT_TRUE(ShowsRed(folder.File("frames/scene_00001.png"))) << run.output;
}

// When no process at all can be started, every picture of a sequence of 48 is named, once each,
// as its frame comes; the frames are made.
TEST(RenderDecodedPictures, WithoutAnyProcessEveryPictureOfASequenceIsNamedOnce)
{
	constexpr int32_t kPictures = 48;
	TempFolder folder;
	const std::string png = PngBytes();
	ASSERT_FALSE(png.empty());
	std::filesystem::create_directories(folder.File("walk"));
	std::vector<std::string> pictures;
	for (int32_t i = 1; i <= kPictures; i++)
		pictures.push_back(folder.Write("walk/walk_" + std::to_string(i) + ".png", png));
	KovoDoc document;
	document.SetDimensions(64, 64);
	document.SetFps(24.0f);
	document.SetStartFrame(1);
	document.SetEndFrame(kPictures);
	std::string sequence;
	for (const std::string& picture : pictures)
		sequence += (sequence.empty() ? "" : "|") + picture;
	auto layer = std::make_unique<ImageLayer>();
	layer->SetSourceImage(sequence.c_str());
	document.AddLayer(std::move(layer));
	const std::string path = folder.File("scene.kovoproj");
	(void)folder.Write("scene.kovoproj", SampleSceneJson(document, path.c_str()));
	const HostileRun run = RenderWithoutForks(path, folder, true, kPictures);
	ASSERT_TRUE(run.ran) << run.output;
	EXPECT_EQ(run.status, 0) << run.output;
	EXPECT_TRUE(std::filesystem::exists(folder.File("frames/scene_00048.png"))) << run.output;
	for (const std::string& picture : pictures) {
		SCOPED_TRACE(picture);
		EXPECT_EQ(Occurrences(run.output,
		              "Could not read the media file " + picture
		                  + ": no process could be started to decode it"),
		    1u);
	}
}
