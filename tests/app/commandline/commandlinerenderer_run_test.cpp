#include "commandline/commandlinerenderer.h"

#include <gtest/gtest.h>

#include <expat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app_test_util.h"
#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/channels/interpsetting.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/audio/audiolayer.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/layers/layercomp.h"
#include "vd_base/foundation/vd_path.h"
#include "samplescene.h"

namespace fs = std::filesystem;

namespace {

struct SampleOptions {
	int32_t width = 160;
	int32_t height = 90;
	int32_t startFrame = 1;
	int32_t endFrame = 72;
	std::vector<std::string> comps;
};

class RenderRun : public ::testing::Test {
protected:
	RenderRun()
	    : fCwd(fFolder.Path())
	{
		fFolder.Folder("out");
	}

	// A sample document written under the name, small so that renders stay quick.
	std::string Sample(const std::string& name, const SampleOptions& options = {})
	{
		std::unique_ptr<KovoDoc> document = BuildSampleScene();
		document->SetDimensions(options.width, options.height);
		document->SetStartFrame(options.startFrame);
		document->SetEndFrame(options.endFrame);
		for (const std::string& comp : options.comps)
			(void)document->AddLayerCompWithName(comp.c_str());
		const std::string path = fFolder.File(name);
		return fFolder.Write(name, SampleSceneJson(*document, path.c_str()));
	}

	// Runs "-render" with the words; the result, with standard output and error kept.
	int32_t Run(std::vector<std::string> words)
	{
		VD_StringList list;
		list.Append("-render");
		for (const std::string& word : words)
			list.Append(word.c_str());
		testing::internal::CaptureStdout();
		testing::internal::CaptureStderr();
		int32_t result = -1;
		{
			CommandLineRenderer renderer(list, false);
			result = renderer.Run();
		}
		fOut = testing::internal::GetCapturedStdout();
		fErr = testing::internal::GetCapturedStderr();
		return result;
	}

	bool Exists(const std::string& name) const { return fs::exists(fFolder.File(name)); }

	TempFolder fFolder;
	CurrentFolder fCwd;
	std::string fOut;
	std::string fErr;
};

TEST_F(RenderRun, RendersTheRangeToNumberedImageFiles)
{
	Sample("sample.kovoproj");
	// On worker threads and on the calling thread alike.
	for (const char* multithread : {"yes", "no"}) {
		SCOPED_TRACE(multithread);
		fs::remove_all(fFolder.File("out"));
		fFolder.Folder("out");
		EXPECT_EQ(Run({"sample.kovoproj", "-format", "png", "-start", "1", "-end", "3",
		              "-multithread", multithread, "-outfolder", "out"}),
		    0);
		EXPECT_EQ(fErr, "");
		EXPECT_EQ(fOut, "");
		for (const char* name :
		    {"out/sample_00001.png", "out/sample_00002.png", "out/sample_00003.png"})
			EXPECT_TRUE(Exists(name)) << name;
		EXPECT_FALSE(Exists("out/sample_00000.png"));
		EXPECT_FALSE(Exists("out/sample_00004.png"));
		// Successive frames of the animation differ.
		EXPECT_NE(FileText(fFolder.File("out/sample_00001.png")),
		    FileText(fFolder.File("out/sample_00003.png")));
	}
}

// "-rendermutedchannels no" holds a muted channel at its frame-0 value, a layer's and the
// camera's alike, on the workers and on the calling thread; "yes" plays it. The document's own
// export setting says "yes" for both.
TEST_F(RenderRun, RenderMutedChannelsHoldsOrPlaysMutedLayerAndCameraChannels)
{
	const auto scene = [this](const std::string& name, bool camera) {
		std::unique_ptr<KovoDoc> document = BuildRingScene();
		document->SetDimensions(160, 90);
		document->SetEndFrame(10);
		document->SetRenderMutedChannels(true);
		auto* layer = document->Layer(0);
		if (camera) {
			// The rings stand still; the camera moves.
			layer->fRotationZ.DeleteKey(24);
			layer->fTranslation.DeleteKey(24);
			const VD_Vector3 rest = document->fCameraTrack.GetValue(1);
			document->fCameraTrack.SetValue(1, rest);
			document->fCameraTrack.SetValue(10, VD_Vector3(rest.x + 0.8f, rest.y, rest.z));
			document->fCameraTrack.Mute(true);
		} else {
			layer->fRotationZ.Mute(true);
			layer->fTranslation.Mute(true);
		}
		document->Refresh(1, false, true);
		const std::string path = fFolder.File(name);
		fFolder.Write(name, SampleSceneJson(*document, path.c_str()));
	};
	scene("layer.kovoproj", false);
	scene("camera.kovoproj", true);
	for (const char* name : {"layer", "camera"}) {
		for (const char* multithread : {"yes", "no"}) {
			for (const char* muted : {"no", "yes"}) {
				SCOPED_TRACE(std::string(name) + " multithread " + multithread + " muted " + muted);
				fs::remove_all(fFolder.File("out"));
				fFolder.Folder("out");
				ASSERT_EQ(Run({std::string(name) + ".kovoproj", "-format", "png", "-start", "1", "-end",
				              "10", "-rendermutedchannels", muted, "-multithread", multithread,
				              "-outfolder", "out"}),
				    0);
				const std::string first = FileText(fFolder.File("out/" + std::string(name) + "_00001.png"));
				const std::string last = FileText(fFolder.File("out/" + std::string(name) + "_00010.png"));
				ASSERT_FALSE(first.empty());
				// The images compare as bytes; a mismatch is not worth printing.
				EXPECT_EQ(first == last, std::string(muted) == "no");
			}
		}
	}
}

TEST_F(RenderRun, EachFormatWritesItsOwnKindOfOutput)
{
	Sample("sample.kovoproj");
	ASSERT_EQ(
	    Run({"sample.kovoproj", "-format", "svg", "-start", "2", "-end", "3", "-outfolder", "out"}),
	    0);
	EXPECT_TRUE(Exists("out/sample_00002.svg"));
	EXPECT_TRUE(Exists("out/sample_00003.svg"));

	ASSERT_EQ(
	    Run({"sample.kovoproj", "-format", "GIF", "-start", "1", "-end", "4", "-outfolder", "out"}),
	    0);
	const std::string gif = FileText(fFolder.File("out/sample.gif"));
	ASSERT_GT(gif.size(), 6u);
	EXPECT_EQ(gif.substr(0, 4), "GIF8");
	// One image descriptor per frame at most; frame differencing may merge identical ones.
	EXPECT_EQ(ToolOutput("identify " + ShellQuoted(fFolder.File("out/sample.gif")) + " | wc -l"), "4\n");
}

namespace {

// The fill colours of an SVG file's path elements in order; wellFormed false when Expat
// refuses the file.
struct RenderRunSvgPaths {
	bool wellFormed = false;
	std::vector<std::string> fills;
	// Their outlines, the "d" attributes.
	std::vector<std::string> outlines;
};

void XMLCALL RenderRunSvgStart(void* data, const XML_Char* name, const XML_Char** attributes)
{
	if (std::string(name) != "path")
		return;
	std::string fill;
	std::string outline;
	for (int i = 0; attributes[i] != nullptr; i += 2) {
		if (std::string(attributes[i]) == "fill")
			fill = attributes[i + 1];
		else if (std::string(attributes[i]) == "d")
			outline = attributes[i + 1];
	}
	static_cast<RenderRunSvgPaths*>(data)->fills.push_back(fill);
	static_cast<RenderRunSvgPaths*>(data)->outlines.push_back(outline);
}

RenderRunSvgPaths RenderRunParseSvg(const std::string& text)
{
	RenderRunSvgPaths paths;
	XML_Parser parser = XML_ParserCreate(nullptr);
	XML_SetUserData(parser, &paths);
	XML_SetStartElementHandler(parser, RenderRunSvgStart);
	paths.wellFormed = XML_Parse(parser, text.data(), int(text.size()), 1) == XML_STATUS_OK;
	XML_ParserFree(parser);
	return paths;
}

} // namespace

TEST_F(RenderRun, SvgFramesCarryAFilledPathPerShape)
{
	Sample("sample.kovoproj");
	ASSERT_EQ(
	    Run({"sample.kovoproj", "-format", "svg", "-start", "1", "-end", "2", "-outfolder", "out"}),
	    0)
	    << fErr;
	for (const char* name : {"out/sample_00001.svg", "out/sample_00002.svg"}) {
		const std::string text = FileText(fFolder.File(name));
		const RenderRunSvgPaths paths = RenderRunParseSvg(text);
		EXPECT_TRUE(paths.wellFormed) << text;
		// The sample's base, arm and hand.
		const std::vector<std::string> fills = {"#465a78", "#dc6e28", "#3c281e"};
		EXPECT_EQ(paths.fills, fills) << text;
		EXPECT_NE(text.find("<g id=\"Rig\">"), std::string::npos) << text;
	}
}

TEST_F(RenderRun, AMoviePresetWritesAMovieTheProberAccepts)
{
	Sample("sample.kovoproj");
	ASSERT_EQ(Run({"sample.kovoproj", "-format", "mp4", "-options", "MP4 (MPEG4-AAC)", "-start",
	              "1", "-end", "12", "-outfolder", "out"}),
	    0)
	    << fErr;
	const std::string movie = fFolder.File("out/sample.mp4");
	ASSERT_TRUE(fs::exists(movie));
	// The frame size is rounded up to multiples of four for the preset.
	EXPECT_EQ(ToolOutput("ffprobe -v error -select_streams v:0 -show_entries "
	                     "stream=width,height,nb_frames -of csv=p=0 "
	              + ShellQuoted(movie)),
	    "160,92,12\n");

	// Half the frame rate: half the frames.
	ASSERT_EQ(Run({"sample.kovoproj", "-format", "mp4", "-options", "MP4 (MPEG4-AAC)", "-start",
	              "1", "-end", "12", "-halffps", "yes", "-outfolder", "out"}),
	    0)
	    << fErr;
	EXPECT_EQ(ToolOutput("ffprobe -v error -select_streams v:0 -show_entries "
	                     "stream=nb_frames -of csv=p=0 "
	              + ShellQuoted(movie)),
	    "6\n");
}

// A movie's extension alone, with no preset named, gives the first preset made for it.
TEST_F(RenderRun, AMovieFormatWordAloneWritesThatKindOfMovie)
{
	Sample("sample.kovoproj");
	const struct {
		const char* word;
		const char* file;
		const char* codec;
	} cases[] = {
	    {"mp4", "out/sample.mp4", "mpeg4\n"},
	    {"MOV", "out/sample.mov", "prores\n"},
	};
	for (const auto& row : cases) {
		SCOPED_TRACE(row.word);
		ASSERT_EQ(Run({"sample.kovoproj", "-format", row.word, "-start", "1", "-end", "3",
		              "-outfolder", "out"}),
		    0)
		    << fErr;
		const std::string movie = fFolder.File(row.file);
		ASSERT_TRUE(fs::exists(movie));
		EXPECT_EQ(ToolOutput("ffprobe -v error -select_streams v:0 -show_entries "
		                     "stream=codec_name -of csv=p=0 "
		              + ShellQuoted(movie)),
		    row.codec);
	}
}

namespace {

// The run's temporary soundtracks that exist now.
std::vector<std::string> SoundtrackFilesLeft()
{
	std::vector<std::string> names;
	const std::string folder = GetTempFolder().Buffer();
	std::error_code error;
	for (const auto& entry : fs::directory_iterator(folder, error)) {
		const std::string name = entry.path().filename().string();
		if (name.rfind("soundtrack_", 0) == 0)
			names.push_back(name);
	}
	return names;
}

} // namespace

TEST_F(RenderRun, AMovieOfADocumentWithSoundCarriesItsSoundtrack)
{
	const std::string tone = fFolder.File("tone.wav");
	ASSERT_EQ(std::system(("sox -V0 -r 44100 -c 1 -n " + ShellQuoted(tone) + " synth 1 sine 440")
	                          .c_str()),
	    0);
	std::unique_ptr<KovoDoc> document = BuildSampleScene();
	document->SetDimensions(160, 90);
	document->SetFps(24.0f);
	document->SetStartFrame(1);
	document->SetEndFrame(24);
	auto audio = std::make_unique<AudioLayer>();
	ASSERT_EQ(audio->SetAudioFile(tone.c_str(), false, true), 0);
	audio->SetName("Tone");
	document->AddLayer(std::move(audio));
	const std::string path = fFolder.File("tone.kovoproj");
	fFolder.Write("tone.kovoproj", SampleSceneJson(*document, path.c_str()));

	ASSERT_EQ(Run({"tone.kovoproj", "-format", "mp4", "-options", "MP4 (MPEG4-AAC)", "-start", "1",
	              "-end", "24", "-outfolder", "out"}),
	    0)
	    << fErr;
	const std::string movie = fFolder.File("out/tone.mp4");
	ASSERT_TRUE(fs::exists(movie));
	const std::string audioStream = ToolOutput("ffprobe -v error -select_streams a:0 "
	                                           "-show_entries stream=channels,duration -of csv=p=0 "
	    + ShellQuoted(movie));
	int channels = 0;
	double seconds = 0.0;
	ASSERT_EQ(std::sscanf(audioStream.c_str(), "%d,%lf", &channels, &seconds), 2) << audioStream;
	EXPECT_EQ(channels, 2);
	EXPECT_NEAR(seconds, 1.0, 0.1);
	EXPECT_TRUE(SoundtrackFilesLeft().empty());
}

TEST_F(RenderRun, VerboseWritesTheReportBlocksAndOneProgressLinePerFrame)
{
	const std::string document = Sample("sample.kovoproj");
	// On one thread every frame of the range gets its progress line.
	ASSERT_EQ(Run({"-verbose", "sample.kovoproj", "-format", "png", "-start", "1", "-end", "3",
	              "-multithread", "no", "-outfolder", "out"}),
	    0);
	const std::string rule70(70, '-');
	const std::string rule10(10, '-');
	const std::string report = rule70 + "\n" + "Document Path: " + document + "\n"
	    + "FPS: 24.00\nSize: 160x90\nFrames: 1-72\n" + rule10 + "\n"
	    + "Save Path: " + fFolder.File("out/sample.png") + "\n"
	    + "Output Format: png\n"
	      "Frames to render: 1-3\n"
	      "Multi-threaded: NO\n"
	      "Half Size: NO\n"
	      "Half FPS: NO\n"
	      "Anti-aliasing: YES\n"
	      "Shape Effects: YES\n"
	      "Layer Effects: YES\n"
	      "Reduced Particles: NO\n"
	      "Extra Image Quality: YES\n"
	      "Use NTSC Safe Colors: NO\n"
	      "Don't Premultiply: NO\n"
	      "Variable Widths: NO\n"
	      "Pixel Depth: 24\n"
	      "Hardware Acceleration: Enabled\n"
	    + rule10 + "\n";
	ASSERT_GE(fOut.size(), report.size());
	EXPECT_EQ(fOut.substr(0, report.size()), report);
	const std::regex progress("Frame 1 \\(1/3\\)\t[0-9]+\\.[0-9]{2} secs/frame\t[0-9]+\\.[0-9]{2} "
	                          "secs remaining\n"
	                          "Frame 2 \\(2/3\\)\t[^\n]*\n"
	                          "Frame 3 \\(3/3\\)\t[^\n]*0\\.00 secs remaining\n"
	                          "Done!\n");
	EXPECT_TRUE(std::regex_match(fOut.substr(report.size()), progress)) << fOut;
	EXPECT_EQ(fErr, "");
}

TEST_F(RenderRun, CompositionsAreReportedAndOnlyTheOptionalLinesComeAndGo)
{
	Sample("sample.kovoproj", {.comps = {"Wide"}});
	ASSERT_EQ(
	    Run({"-v", "sample.kovoproj", "-format", "png", "-start", "1", "-end", "1", "-layercomp",
	        "wide", "-videocodec", "png", "-audiocodec", "aac", "-outfolder", "out"}),
	    0);
	EXPECT_NE(
	    fOut.find("Frames: 1-72\nNumber of Layer Comps: 1\nLayer Comp: wide\n"), std::string::npos)
	    << fOut;
	EXPECT_NE(fOut.find("Frames to render: 1-1\n"), std::string::npos);
	EXPECT_NE(fOut.find("Output Format: png\nVideo Codec: "), std::string::npos);
	EXPECT_NE(fOut.find("\nAudio Codec: aac\n"), std::string::npos);
}

TEST_F(RenderRun, ALogTakesEveryDocumentsLinesAndStandardOutputStaysEmpty)
{
	Sample("one.kovoproj");
	Sample("two.kovoproj");
	ASSERT_EQ(Run({"-verbose", "-log", "run.log", "one.kovoproj", "two.kovoproj", "-format", "png",
	              "-start", "1", "-end", "2", "-outfolder", "out"}),
	    0);
	EXPECT_EQ(fOut, "");
	const std::string log = FileText(fFolder.File("run.log"));
	EXPECT_NE(log.find("Document Path: " + fFolder.File("one.kovoproj")), std::string::npos);
	EXPECT_NE(log.find("Document Path: " + fFolder.File("two.kovoproj")), std::string::npos);
	size_t done = 0;
	for (size_t at = log.find("Done!\n"); at != std::string::npos; at = log.find("Done!\n", at + 1))
		done++;
	EXPECT_EQ(done, 2u);
	EXPECT_TRUE(Exists("out/two_00002.png"));
}

TEST_F(RenderRun, WithoutADocumentOnlyTheErrorLineIsWritten)
{
	EXPECT_EQ(Run({"-format", "png"}), CommandLineRenderer::kErrorNoDocument);
	EXPECT_EQ(fErr, "Error (103): No input file specified.\n");
	EXPECT_EQ(fOut, "");
}

// A document may ask for any frame size; one beyond what a render makes is refused before any
// frame is made, naming the file and the size it would render at, and the run goes on with the
// next document.
TEST_F(RenderRun, AFrameLargerThanARenderMakesIsRefusedByNameAndSize)
{
	const struct {
		const char* what;
		int32_t width;
		int32_t height;
		std::vector<std::string> switches;
		const char* size;
	} cases[] = {
	    {"65,536 square", 65536, 65536, {}, "65536 x 65536"},
	    {"one side very long", 100000, 1000, {}, "100000 x 1000"},
	    {"just over 9000 square", 9001, 9000, {}, "9001 x 9000"},
	    {"too large even at half size", 20000, 20000, {"-halfsize", "yes"}, "10000 x 10000"},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.what);
		SampleOptions options;
		options.width = c.width;
		options.height = c.height;
		options.endFrame = 1;
		const std::string huge = Sample("huge.kovoproj", options);
		SampleOptions small;
		small.endFrame = 1;
		Sample("small.kovoproj", small);
		std::vector<std::string> words = {"huge.kovoproj", "small.kovoproj", "-format", "png",
		    "-outfolder", "out"};
		words.insert(words.end(), c.switches.begin(), c.switches.end());
		EXPECT_EQ(Run(words), CommandLineRenderer::kErrorFrameTooLarge);
		EXPECT_EQ(fErr,
		    "Error (113): " + huge + " cannot be rendered: its frame of " + c.size
		        + " pixels is larger than the largest frame the program renders (81000000 "
		          "pixels, 9000 x 9000).\n");
		EXPECT_FALSE(Exists("out/huge_00001.png"));
		EXPECT_TRUE(Exists("out/small_00001.png"));
		fs::remove(fFolder.File("out/small_00001.png"));
	}
}

TEST_F(RenderRun, AMissingOutputFolderStopsTheRunBeforeAnyRender)
{
	Sample("sample.kovoproj");
	EXPECT_EQ(Run({"sample.kovoproj", "-format", "png", "-outfolder", "nowhere"}),
	    CommandLineRenderer::kErrorNoOutputFolder);
	EXPECT_EQ(fErr, "Error (104): The output folder does not exist: nowhere\n");
	EXPECT_FALSE(Exists("sample_00001.png"));
}

TEST_F(RenderRun, AFrameFileThatCannotBeWrittenFailsTheRunWithItsCause)
{
	// Frames are written while the next one draws, and other workers may finish theirs; a
	// folder in the first frame's place still fails the run, and no temporary file is left.
	Sample("sample.kovoproj");
	fFolder.Folder("out/frame_00001.png");
	EXPECT_EQ(Run({"sample.kovoproj", "-format", "png", "-start", "1", "-end", "3", "-output",
	              "out/frame.png"}),
	    CommandLineRenderer::kErrorCannotWrite);
	EXPECT_EQ(fErr,
	    "Error (109): Unable to write the frame file: " + fFolder.File("out/frame_00001.png")
	        + " (Is a directory)\n");
	for (const auto& entry : fs::directory_iterator(fFolder.File("out")))
		EXPECT_EQ(entry.path().filename().string().find(".temp"), std::string::npos)
		    << entry.path();
}

TEST_F(RenderRun, ADamagedDocumentIsSkippedAndItsErrorIsTheRunsResult)
{
	fFolder.Write("broken.kovoproj", "{ this is not a document");
	Sample("good.kovoproj");
	EXPECT_EQ(Run({"broken.kovoproj", "good.kovoproj", "-format", "png", "-start", "1", "-end", "2",
	              "-outfolder", "out"}),
	    CommandLineRenderer::kErrorDocumentDamaged);
	EXPECT_EQ(fErr,
	    "Error (108): Unable to load document (corrupt): " + fFolder.File("broken.kovoproj")
	        + " (Failed to parse JSON document)\n");
	EXPECT_TRUE(Exists("out/good_00001.png"));
	EXPECT_TRUE(Exists("out/good_00002.png"));
}

TEST_F(RenderRun, ALoadErrorNamesItsOwnCause)
{
	const std::string good = FileText(Sample("good.kovoproj"));
	const auto replaced = [&good](const std::string& from, const std::string& to) {
		const size_t at = good.find(from);
		EXPECT_NE(at, std::string::npos) << from;
		std::string text = good;
		if (at != std::string::npos)
			text.replace(at, from.size(), to);
		return text;
	};
	// The top-level layer list, the last member, emptied, and cut out with the comma before it.
	const size_t layers = good.find(",\n  \"layers\": [");
	const size_t after = good.find("\n  ]", layers);
	ASSERT_NE(layers, std::string::npos);
	ASSERT_NE(after, std::string::npos);
	const std::string emptyLayers
	    = good.substr(0, layers) + ",\n  \"layers\": []" + good.substr(after + 4);
	const std::string noLayers = good.substr(0, layers) + good.substr(after + 4);
	const struct {
		const char* name;
		std::string text;
		std::string cause;
	} cases[] = {
	    {"type mismatch", replaced("\"fps\": 24.0", "\"fps\": \"24\""),
	        "Type mismatch: got STRING expected DOUBLE at /project_data/fps"},
	    {"newer version", replaced("\"version\": 1040", "\"version\": 1041"),
	        "The version of the file is newer and may load or render properly."},
	    {"empty layer list", emptyLayers,
	        "The document is not a valid Kovo document. No layers were found."},
	    {"no layer list", noLayers,
	        "The document is not a valid Kovo document. No layers were found."},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		const std::string path = fFolder.Write("bad.kovoproj", c.text);
		EXPECT_EQ(Run({"bad.kovoproj", "-format", "png", "-start", "1", "-end", "1", "-outfolder",
		              "out"}),
		    CommandLineRenderer::kErrorDocumentDamaged);
		EXPECT_EQ(fErr,
		    "Error (108): Unable to load document (corrupt): " + path + " (" + c.cause + ")\n");
		EXPECT_EQ(fOut, "");
		EXPECT_FALSE(Exists("out/bad_00001.png"));
	}
}

TEST_F(RenderRun, AMovieThatCannotBeCreatedIsReportedAndNothingIsRendered)
{
	Sample("sample.kovoproj");
	EXPECT_EQ(Run({"sample.kovoproj", "-format", "mp4", "-options", "MP4 (MPEG4-AAC)", "-output",
	              "missing/movie.mp4"}),
	    CommandLineRenderer::kErrorCannotWrite);
	EXPECT_EQ(fErr,
	    "Error (109): Unable to create movie for writing. Check path: "
	        + fFolder.File("missing/movie.mp4") + "\n");

	// A movie word no preset is made for names no movie type the writer knows.
	EXPECT_EQ(Run({"sample.kovoproj", "-format", "mpg", "-outfolder", "out"}),
	    CommandLineRenderer::kErrorCannotWrite);
	EXPECT_TRUE(fErr.starts_with("Error (109): Unable to create movie (")) << fErr;

	EXPECT_EQ(Run({"sample.kovoproj", "-format", "gif", "-output", "missing/anim.gif"}),
	    CommandLineRenderer::kErrorCannotWrite);
	EXPECT_EQ(fErr,
	    "Error (109): Unable to create animated GIF for writing. Check path: "
	        + fFolder.File("missing/anim.gif") + "\n");
	EXPECT_FALSE(Exists("missing"));
}

TEST_F(RenderRun, AllCompositionsRenderOnceEachWithTheirSuffix)
{
	Sample("comps.kovoproj", {.comps = {"A", "B"}});
	Sample("plain.kovoproj");
	ASSERT_EQ(Run({"comps.kovoproj", "plain.kovoproj", "-layercomp", "all", "-addlayercompsuffix",
	              "yes", "-format", "png", "-start", "1", "-end", "1", "-outfolder", "out"}),
	    0);
	EXPECT_TRUE(Exists("out/comps-A_00001.png"));
	EXPECT_TRUE(Exists("out/comps-B_00001.png"));
	EXPECT_FALSE(Exists("out/comps_00001.png"));
	EXPECT_TRUE(Exists("out/plain_00001.png"));
}

TEST_F(RenderRun, ACompositionNamedAllIsTheOneRendered)
{
	Sample("comps.kovoproj", {.comps = {"A", "All"}});
	ASSERT_EQ(Run({"comps.kovoproj", "-layercomp", "ALL", "-addlayercompsuffix", "yes", "-format",
	              "png", "-start", "1", "-end", "1", "-outfolder", "out"}),
	    0);
	EXPECT_TRUE(Exists("out/comps-ALL_00001.png"));
	EXPECT_FALSE(Exists("out/comps-A_00001.png"));
}

TEST_F(RenderRun, CompositionNamesNeverLeadOutOfTheOutputFolder)
{
	Sample("comps.kovoproj", {.comps = {"..", "../up", "."}});
	fFolder.Folder("out/inner");
	EXPECT_EQ(Run({"comps.kovoproj", "-layercomp", "all", "-createfolderforlayercomps", "yes",
	              "-format", "png", "-start", "1", "-end", "1", "-outfolder", "out/inner"}),
	    CommandLineRenderer::kErrorBadCompName);
	// The compositions come in the document's order, which keeps them sorted by name.
	EXPECT_EQ(fErr,
	    "Error (110): The layer composition name cannot name a folder: .\n"
	    "Error (110): The layer composition name cannot name a folder: ..\n");
	EXPECT_TRUE(Exists("out/inner/.._up/comps_00001.png"));
	// Nothing beside or above the output folder.
	EXPECT_FALSE(Exists("out/inner/comps_00001.png"));
	EXPECT_FALSE(Exists("out/comps_00001.png"));
	EXPECT_FALSE(Exists("out/up"));
}

TEST_F(RenderRun, EveryDocumentStartsFromFreshSettings)
{
	// The first document is large enough to switch the extra smoothing off, and has its own
	// range; neither may carry over to the second.
	Sample("large.kovoproj",
	    {.width = 2100, .height = 100, .startFrame = 1, .endFrame = 1, .comps = {}});
	Sample("small.kovoproj", {.startFrame = 5, .endFrame = 6, .comps = {}});
	ASSERT_EQ(Run({"-verbose", "large.kovoproj", "small.kovoproj", "-format", "png", "-outfolder",
	              "out"}),
	    0);
	const size_t second = fOut.find("Document Path: " + fFolder.File("small.kovoproj"));
	ASSERT_NE(second, std::string::npos);
	EXPECT_NE(fOut.find("Frames to render: 5-6\n", second), std::string::npos);
	EXPECT_NE(fOut.find("Extra Image Quality: YES\n", second), std::string::npos);
	EXPECT_TRUE(Exists("out/large_00001.png"));
	EXPECT_TRUE(Exists("out/small_00005.png"));
	EXPECT_TRUE(Exists("out/small_00006.png"));
	EXPECT_FALSE(Exists("out/small_00001.png"));
}

TEST_F(RenderRun, CompositionNamesAreListedInTheDocumentsOrder)
{
	const std::string comps = Sample("comps.kovoproj", {.comps = {"Wide", "Close Up"}});
	const std::string plain = Sample("plain.kovoproj");
	const std::string broken = fFolder.Write("broken.kovoproj", "{ \"layercomps\": [");
	const struct {
		std::string path;
		std::vector<std::string> names;
	} cases[] = {
	    {comps, {"Close Up", "Wide"}},
	    {plain, {}},
	    {broken, {}},
	    {fFolder.File("missing.kovoproj"), {}},
	};
	for (const auto& row : cases) {
		SCOPED_TRACE(row.path);
		VD_StringList names;
		names.Append("kept");
		CommandLineRenderer::ListLayerCompNames(row.path.c_str(), names);
		std::vector<std::string> listed;
		for (int32_t i = 1; i < names.Count(); i++)
			listed.emplace_back(names.StringAt(i));
		EXPECT_EQ(listed, row.names);
		EXPECT_STREQ(names.StringAt(0), "kept");
	}
}

class DeleteDocument : public RenderRun {
protected:
	DeleteDocument()
	{
		const char* cache = std::getenv("XDG_CACHE_HOME");
		if (cache != nullptr) {
			fHadCache = true;
			fSavedCache = cache;
		}
		setenv("XDG_CACHE_HOME", fFolder.Folder("cache").c_str(), 1);
	}
	~DeleteDocument() override
	{
		if (fHadCache)
			setenv("XDG_CACHE_HOME", fSavedCache.c_str(), 1);
		else
			unsetenv("XDG_CACHE_HOME");
	}

	bool fHadCache = false;
	std::string fSavedCache;
};

TEST_F(DeleteDocument, OnlyTheProgramsOwnCopiesAreDeletedAfterEveryRender)
{
	const std::string copies = CommandLineRenderer::TemporaryCopyFolder().Buffer();
	ASSERT_EQ(copies, fFolder.File("cache/Kovo Vantor/Render Copies"));
	fs::create_directories(copies);
	const std::string own = Sample("user.kovoproj");
	const std::string copy = copies + "/copy.kovoproj";
	fs::copy_file(own, copy);
	// A link in the copies' folder to a file elsewhere is not a copy.
	fs::create_symlink(own, copies + "/link.kovoproj");

	ASSERT_EQ(Run({"-deletedocument", "yes", own, copy, copies + "/link.kovoproj", "-format", "png",
	              "-start", "1", "-end", "1", "-outfolder", "out"}),
	    0);
	EXPECT_TRUE(Exists("out/user_00001.png"));
	EXPECT_TRUE(Exists("out/copy_00001.png"));
	EXPECT_TRUE(Exists("out/link_00001.png"));
	EXPECT_FALSE(fs::exists(copy));
	EXPECT_TRUE(fs::exists(own));
	EXPECT_TRUE(fs::is_symlink(copies + "/link.kovoproj"));
}

// Through a link nothing is deleted: not when the copies' folder, or the program's folder that
// holds it, is a link to a folder of the user's, nor when the document is named through a link
// to the copies' folder. The render itself goes on, and the console says why.
TEST_F(DeleteDocument, NothingIsDeletedThroughAFolderLink)
{
	const std::string copies = CommandLineRenderer::TemporaryCopyFolder().Buffer();
	const std::string program = fs::path(copies).parent_path();
	const struct {
		const char* what;
		// Makes the folders; answers the path handed to the render.
		std::function<std::string()> make;
		const char* why;
	} cases[] = {
	    {"the copies' folder is a link",
	        [&] {
		        fs::create_directories(program);
		        fs::create_directory_symlink(fFolder.Folder("work"), copies);
		        return copies + "/story.kovoproj";
	        },
	        "is a link"},
	    {"the program's folder is a link",
	        [&] {
		        fs::create_directories(fFolder.File("work/Render Copies"));
		        fs::create_directories(fs::path(program).parent_path());
		        fs::create_directory_symlink(fFolder.File("work"), program);
		        return copies + "/story.kovoproj";
	        },
	        "is a link"},
	    {"the document is named through a link to the copies' folder",
	        [&] {
		        fs::create_directories(copies);
		        fs::create_directory_symlink(copies, fFolder.File("work"));
		        return fFolder.File("work/story.kovoproj");
	        },
	        "only the program's own render copies"},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.what);
		fs::remove_all(fFolder.File("cache"));
		fs::remove_all(fFolder.File("work"));
		fs::remove(fFolder.File("out/story_00001.png"));
		const std::string named = c.make();
		// Written through the links, into the user's folder.
		const std::string document
		    = Sample(fs::path(named).lexically_relative(fFolder.Path()).string());
		ASSERT_TRUE(fs::exists(named));
		EXPECT_EQ(Run({"-deletedocument", "yes", named, "-format", "png", "-start", "1", "-end",
		              "1", "-outfolder", "out"}),
		    0)
		    << fErr;
		EXPECT_TRUE(Exists("out/story_00001.png"));
		EXPECT_TRUE(fs::exists(document)) << "the user's document is kept";
		EXPECT_NE(fOut.find("Not deleting " + named + ": "), std::string::npos) << fOut;
		EXPECT_NE(fOut.find(c.why), std::string::npos) << fOut;
		EXPECT_FALSE(CommandLineRenderer::IsTemporaryCopy(named.c_str()));
	}
}

TEST_F(DeleteDocument, NothingIsDeletedWhenNoDocumentWasLoaded)
{
	const std::string copies = CommandLineRenderer::TemporaryCopyFolder().Buffer();
	fs::create_directories(copies);
	const std::string copy = copies + "/copy.kovoproj";
	fFolder.Write("cache/Kovo Vantor/Render Copies/copy.kovoproj", "{ damaged");
	EXPECT_EQ(Run({"-deletedocument", "yes", copy, "-format", "png", "-outfolder", "out"}),
	    CommandLineRenderer::kErrorDocumentDamaged);
	EXPECT_TRUE(fs::exists(copy));
}

} // namespace

namespace {

// The angles in degrees of the sample's upper arm and forearm in an SVG frame, read from the
// arm's outline: six corners, the shoulder's two, the elbow's two and the wrist's two, in the
// order (shoulder, elbow, wrist) down one side and back up the other.
struct RenderRunArm {
	bool found = false;
	double upper = 0.0;
	double fore = 0.0;
};

RenderRunArm RenderRunArmAngles(const std::string& svg)
{
	RenderRunArm arm;
	const RenderRunSvgPaths paths = RenderRunParseSvg(svg);
	for (size_t i = 0; i < paths.fills.size(); i++) {
		if (paths.fills[i] != "#dc6e28")
			continue;
		std::vector<double> numbers;
		std::istringstream words(paths.outlines[i]);
		for (std::string word; words >> word;) {
			if (word != "M" && word != "C" && word != "Z")
				numbers.push_back(std::stod(word));
		}
		// "M p0", then "C c1 c2 p" for each edge: the corners are p0 and every third point.
		std::vector<std::pair<double, double>> corners;
		for (size_t n = 0; n + 1 < numbers.size(); n += 2) {
			const size_t point = n / 2;
			if (point == 0 || point % 3 == 0)
				corners.emplace_back(numbers[n], numbers[n + 1]);
		}
		if (corners.size() < 6)
			return arm;
		const auto middle = [&corners](size_t a, size_t b) {
			return std::pair<double, double>((corners[a].first + corners[b].first) / 2,
			    (corners[a].second + corners[b].second) / 2);
		};
		const auto shoulder = middle(0, 5);
		const auto elbow = middle(1, 4);
		const auto wrist = middle(2, 3);
		// SVG's y runs down.
		const auto angle = [](std::pair<double, double> from, std::pair<double, double> to) {
			return std::atan2(from.second - to.second, to.first - from.first) * 180.0 / M_PI;
		};
		arm.found = true;
		arm.upper = angle(shoulder, elbow);
		arm.fore = angle(elbow, wrist);
	}
	return arm;
}

} // namespace

// A bone keyed at 0 degrees at frame 0, 23.6 at frame 1 and -27.9 at frame 24, all smooth, once
// swung up to 90 degrees at frame 6 in every rendered frame: between two keys it stays between
// their angles, and reaches each key's angle at its frame.
TEST_F(RenderRun, ASmoothBoneStaysBetweenItsKeysInEveryFrame)
{
	std::unique_ptr<KovoDoc> document = BuildSampleScene();
	document->SetDimensions(320, 180);
	auto* rig = static_cast<BoneLayer*>(document->Layer(0));
	K_Bone* upper = rig->Skeleton()->Bone(0);
	K_Bone* fore = rig->Skeleton()->Bone(1);
	for (K_Bone* bone : {upper, fore}) {
		bone->fAnimAngle.DeleteKey(36);
		bone->fAnimAngle.DeleteKey(72);
	}
	const double first = 23.6;
	const double last = -27.9;
	upper->fAnimAngle.SetValue(1, static_cast<float>(first * M_PI / 180.0));
	upper->fAnimAngle.SetValue(24, static_cast<float>(last * M_PI / 180.0));
	for (int32_t frame : {0, 1, 24})
		upper->fAnimAngle.SetKeyInterp(frame, INTERP_SMOOTH, 0.1f, 0.5f);
	const std::string path = fFolder.File("swing.kovoproj");
	fFolder.Write("swing.kovoproj", SampleSceneJson(*document, path.c_str()));
	ASSERT_EQ(
	    Run({"swing.kovoproj", "-format", "svg", "-start", "1", "-end", "24", "-outfolder", "out"}),
	    0)
	    << fErr;
	for (int32_t frame = 1; frame <= 24; frame++) {
		SCOPED_TRACE(frame);
		char name[64];
		std::snprintf(name, sizeof(name), "out/swing_%05d.svg", frame);
		const RenderRunArm arm = RenderRunArmAngles(FileText(fFolder.File(name)));
		ASSERT_TRUE(arm.found);
		EXPECT_GE(arm.upper, last - 0.05);
		EXPECT_LE(arm.upper, first + 0.05);
		// The forearm keeps its straight line with the upper arm.
		EXPECT_NEAR(arm.fore, arm.upper, 0.05);
		if (frame == 1) {
			EXPECT_NEAR(arm.upper, first, 0.05);
		} else if (frame == 24) {
			EXPECT_NEAR(arm.upper, last, 0.05);
		}
	}
}

// The bundled sample's keys never left their range: its frames show the arm as they always did,
// to within half a degree (under a pixel at its full size).
TEST_F(RenderRun, TheSamplesArmMovesAsItAlwaysDid)
{
	Sample("sample.kovoproj");
	ASSERT_EQ(Run({"sample.kovoproj", "-format", "svg", "-start", "1", "-end", "72", "-outfolder",
	              "out"}),
	    0)
	    << fErr;
	// Frame, then the upper arm's and the forearm's angles in degrees, as rendered until now.
	const struct {
		int32_t frame;
		double upper;
		double fore;
	} frames[] = {{1, 0.0, 0.0}, {7, 1.618, 8.090}, {13, 5.495, 27.474}, {19, 10.452, 52.262},
	    {25, 15.312, 76.558}, {31, 18.894, 94.470}, {36, 20.054, 100.268}, {43, 18.757, 93.784},
	    {49, 15.852, 79.261}, {55, 11.897, 59.486}, {61, 7.465, 37.324}, {67, 3.128, 15.639},
	    {72, 0.0, 0.0}};
	for (const auto& f : frames) {
		SCOPED_TRACE(f.frame);
		char name[64];
		std::snprintf(name, sizeof(name), "out/sample_%05d.svg", f.frame);
		const RenderRunArm arm = RenderRunArmAngles(FileText(fFolder.File(name)));
		ASSERT_TRUE(arm.found);
		EXPECT_NEAR(arm.upper, f.upper, 0.5);
		EXPECT_NEAR(arm.fore, f.fore, 0.5);
	}
}
