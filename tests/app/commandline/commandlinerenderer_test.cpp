#include "commandline/commandlinerenderer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app_test_util.h"
#include "lib_kovo/render/exportformat.h"
#include "lib_kovo/render/exportsettings.h"

namespace {

// Every option of the renderer, so that a row can say which ones its switch changes and the
// comparison catches any other that moved.
struct Options {
	bool uiMode, verbose, quiet, pause, console;
	std::string logPath, format;
	std::vector<std::string> outputs;
	std::string outFolder, videoCodec, audioCodec;
	int quality, depth, startFrame, endFrame;
	bool antialiasing, shapeEffects, layerEffects, halfSize, halfFps, reducedParticles,
	    renderMutedChannels, extraImageQuality, useNTSCColors, dontPremultiply, variableWidths,
	    enableMultithreading;
	int numColors;
	bool dithering, transparency, differencing;
	std::string layerComp;
	bool createFolderForLayerComps, deleteDocument;
	std::vector<std::string> inputs;
	bool addFormatSuffix, addLayerCompSuffix;
	std::string options;

	bool operator==(const Options&) const = default;
};

std::vector<std::string> Strings(const VD_StringList& list)
{
	std::vector<std::string> strings;
	for (int32_t i = 0; i < list.Count(); i++)
		strings.emplace_back(list.StringAt(i));
	return strings;
}

Options Snapshot(const CommandLineRenderer& r)
{
	return Options {r.uiMode, r.verbose, r.quiet, r.pause, r.console, r.logPath.Buffer(),
	    r.format.Buffer(), Strings(r.outputs), r.outFolder.Buffer(), r.videoCodec.Buffer(),
	    r.audioCodec.Buffer(), r.quality, r.depth, r.startFrame, r.endFrame, r.antialiasing,
	    r.shapeEffects, r.layerEffects, r.halfSize, r.halfFps, r.reducedParticles,
	    r.renderMutedChannels, r.extraImageQuality, r.useNTSCColors, r.dontPremultiply,
	    r.variableWidths, r.enableMultithreading, r.animGIF_numColors, r.animGIF_dithering,
	    r.animGIF_transparency, r.animGIF_frameDifferencing, r.layerComp.Buffer(),
	    r.createFolderForLayerComps, r.deleteDocument, Strings(r.inputs), r.addFormatSuffix,
	    r.addLayerCompSuffix, r.options.Buffer()};
}

void PrintTo(const Options& o, std::ostream* out)
{
	*out << "{format=" << o.format << " quality=" << o.quality << " depth=" << o.depth
	     << " start=" << o.startFrame << " end=" << o.endFrame << " comp=" << o.layerComp
	     << " colors=" << o.numColors << " inputs=" << o.inputs.size()
	     << " outputs=" << o.outputs.size() << " ...}";
}

class RendererOptions : public ::testing::Test {
protected:
	RendererOptions()
	    : fCwd(fFolder.Path())
	{
		fDocument = fFolder.Write("scene.kovoproj", "{}");
		fFolder.Write("notes.txt", "text");
	}

	// The options after parsing "-render" and the words, and the parse result.
	Options Parsed(std::vector<std::string> words, int32_t* result = nullptr)
	{
		VD_StringList list;
		list.Append("-render");
		for (const std::string& word : words)
			list.Append(word.c_str());
		CommandLineRenderer renderer(list, false);
		testing::internal::CaptureStderr();
		const int32_t r = renderer.ParseArguments();
		fErrors = testing::internal::GetCapturedStderr();
		if (result != nullptr)
			*result = r;
		return Snapshot(renderer);
	}

	Options Defaults()
	{
		CommandLineRenderer renderer(Arguments({"-render"}), false);
		return Snapshot(renderer);
	}

	TempFolder fFolder;
	CurrentFolder fCwd;
	std::string fDocument;
	std::string fErrors;
};

TEST_F(RendererOptions, DefaultsComeFromFreshExportSettings)
{
	const Options o = Defaults();
	EXPECT_EQ(o.format, "jpeg");
	EXPECT_EQ(o.quality, 3);
	EXPECT_EQ(o.depth, 24);
	EXPECT_EQ(o.startFrame, -1);
	EXPECT_EQ(o.endFrame, -1);
	EXPECT_TRUE(o.antialiasing && o.shapeEffects && o.layerEffects && o.renderMutedChannels
	    && o.extraImageQuality && o.enableMultithreading);
	EXPECT_FALSE(o.halfSize || o.halfFps || o.reducedParticles || o.useNTSCColors
	    || o.dontPremultiply || o.variableWidths);
	EXPECT_EQ(o.numColors, 256);
	EXPECT_TRUE(o.dithering && o.differencing);
	EXPECT_FALSE(o.transparency);
}

struct SwitchCase {
	std::vector<std::string> words;
	std::function<void(Options&)> change;
};

TEST_F(RendererOptions, EverySwitchSetsItsOptionAndNothingElse)
{
	const std::string cwd = fFolder.Path();
	const std::string h264 = std::to_string(CodecFourCC("h.264"));
	const std::vector<SwitchCase> cases = {
	    {{"-render"}, [](Options&) {}},
	    {{"-r"}, [](Options&) {}},
	    {{"-RENDER"}, [](Options&) {}},
	    {{"-rui"}, [](Options& o) { o.uiMode = true; }},
	    {{"-renderui"}, [](Options& o) { o.uiMode = true; }},
	    {{"-render-with-ui"}, [](Options& o) { o.uiMode = true; }},
	    {{"-NSDocumentRevisionsDebugMode", "YES"}, [](Options&) {}},
	    {{"-verbose"}, [](Options& o) { o.verbose = true; }},
	    {{"-v"}, [](Options& o) { o.verbose = true; }},
	    {{"--v"}, [](Options& o) { o.verbose = true; }},
	    {{"--verbose"}, [](Options& o) { o.verbose = true; }},
	    {{"-quiet"}, [](Options& o) { o.quiet = true; }},
	    {{"-q"}, [](Options& o) { o.quiet = true; }},
	    {{"--quiet"}, [](Options& o) { o.quiet = true; }},
	    {{"-pause"}, [](Options& o) { o.pause = true; }},
	    {{"--pause"}, [](Options& o) { o.pause = true; }},
	    {{"-log", "Run.LOG"}, [](Options& o) { o.logPath = "Run.LOG"; }},
	    {{"-format", "PNG"}, [](Options& o) { o.format = "PNG"; }},
	    {{"-f", "gif"}, [](Options& o) { o.format = "gif"; }},
	    {{"-console"}, [](Options& o) { o.console = true; }},
	    {{"--console"}, [](Options& o) { o.console = true; }},
	    {{"-attachconsole"}, [](Options& o) { o.console = true; }},
	    {{"--attachconsole"}, [](Options& o) { o.console = true; }},
	    {{"-rui", "-console"}, [](Options& o) { o.uiMode = true; }},
	    {{"-output", "out/movie.mp4"}, [&](Options& o) { o.outputs = {cwd + "/out/movie.mp4"}; }},
	    {{"-o", "/abs/a.png", "-o", "b.png"},
	        [&](Options& o) {
		        o.outputs = {"/abs/a.png", cwd + "/b.png"};
	        }},
	    {{"-outfolder", "rel/out"}, [](Options& o) { o.outFolder = "rel/out"; }},
	    {{"-videocodec", "1752589105"}, [](Options& o) { o.videoCodec = "1752589105"; }},
	    {{"-videocodec", "H.264"}, [&](Options& o) { o.videoCodec = h264; }},
	    {{"-audiocodec", "AAC"}, [](Options& o) { o.audioCodec = "AAC"; }},
	    {{"-quality", "5"}, [](Options& o) { o.quality = 5; }},
	    {{"-quality", "-2"}, [](Options&) {}},
	    {{"-quality", "best"}, [](Options&) {}},
	    {{"-depth", "32"}, [](Options& o) { o.depth = 32; }},
	    {{"-depth", "deep"}, [](Options&) {}},
	    {{"-start", "5"}, [](Options& o) { o.startFrame = 5; }},
	    {{"-startframe", "-3"}, [](Options& o) { o.startFrame = -3; }},
	    {{"-end", "24"}, [](Options& o) { o.endFrame = 24; }},
	    {{"-endframe", "12x"}, [](Options& o) { o.endFrame = 12; }},
	    {{"-start"}, [](Options&) {}},
	    {{"-aa", "no"}, [](Options& o) { o.antialiasing = false; }},
	    {{"-aa", "YES"}, [](Options&) {}},
	    {{"-aa"}, [](Options& o) { o.antialiasing = false; }},
	    {{"-shapefx", "no"}, [](Options& o) { o.shapeEffects = false; }},
	    {{"-layerfx", "no"}, [](Options& o) { o.layerEffects = false; }},
	    {{"-HalfSize", "Yes"}, [](Options& o) { o.halfSize = true; }},
	    {{"-halffps", "yes"}, [](Options& o) { o.halfFps = true; }},
	    {{"-fewparticles", "yes"}, [](Options& o) { o.reducedParticles = true; }},
	    {{"-rendermutedchannels", "no"}, [](Options& o) { o.renderMutedChannels = false; }},
	    {{"-rendermutedchannels", "maybe"}, [](Options&) {}},
	    {{"-rendermutedchannels"}, [](Options&) {}},
	    {{"-extrasmooth", "no"}, [](Options& o) { o.extraImageQuality = false; }},
	    {{"-ntscsafe", "yes"}, [](Options& o) { o.useNTSCColors = true; }},
	    {{"-premultiply", "no"}, [](Options& o) { o.dontPremultiply = true; }},
	    {{"-premultiply", "yes"}, [](Options&) {}},
	    {{"-variablewidths", "yes"}, [](Options& o) { o.variableWidths = true; }},
	    {{"-multithread", "no"}, [](Options& o) { o.enableMultithreading = false; }},
	    {{"-multithreaded", "no"}, [](Options& o) { o.enableMultithreading = false; }},
	    {{"-multithreading", "no"}, [](Options& o) { o.enableMultithreading = false; }},
	    {{"-layercomp", "Close Up"}, [](Options& o) { o.layerComp = "Close Up"; }},
	    {{"-addformatsuffix"}, [](Options& o) { o.addFormatSuffix = true; }},
	    {{"-addformatsuffix", "yes"}, [](Options& o) { o.addFormatSuffix = true; }},
	    {{"-addformatsuffix", "NO"}, [](Options&) {}},
	    {{"-addformatsuffix", "-format", "png"},
	        [](Options& o) {
		        o.addFormatSuffix = true;
		        o.format = "png";
	        }},
	    {{"-addlayercompsuffix", "yes"}, [](Options& o) { o.addLayerCompSuffix = true; }},
	    {{"-createfolderforlayercomps", "yes"},
	        [](Options& o) { o.createFolderForLayerComps = true; }},
	    {{"-createfoldersforlayercomps", "yes"},
	        [](Options& o) { o.createFolderForLayerComps = true; }},
	    {{"-createfolderforlayercomp", "yes"},
	        [](Options& o) { o.createFolderForLayerComps = true; }},
	    {{"-createfoldersforlayercomp", "yes"},
	        [](Options& o) { o.createFolderForLayerComps = true; }},
	    {{"-deletedocument", "yes"}, [](Options& o) { o.deleteDocument = true; }},
	    {{"--deletedocument", "yes"}, [](Options& o) { o.deleteDocument = true; }},
	    {{"-options", "MP4 (MPEG4-AAC)"}, [](Options& o) { o.options = "MP4 (MPEG4-AAC)"; }},
	    {{"-animgif", "numcolors 16 transparency"},
	        [](Options& o) {
		        o.numColors = 16;
		        o.dithering = false;
		        o.transparency = true;
		        o.differencing = false;
	        }},
	    {{"-animgif", "NumColors 100"},
	        [](Options& o) {
		        o.dithering = false;
		        o.differencing = false;
	        }},
	    {{"-animgif", "dithering differencing numcolors 2"}, [](Options& o) { o.numColors = 2; }},
	    {{"-animgif", " numcolors 8"},
	        [](Options& o) {
		        o.dithering = false;
		        o.differencing = false;
	        }},
	    {{"-animgif", "numcolors"},
	        [](Options& o) {
		        o.dithering = false;
		        o.differencing = false;
	        }},
	    {{"scene.kovoproj"}, [&](Options& o) { o.inputs = {fDocument}; }},
	    {{"scene.kovoproj", "-start", "2", "./scene.kovoproj"},
	        [&](Options& o) {
		        o.inputs = {fDocument, fDocument};
		        o.startFrame = 2;
	        }},
	};
	const Options defaults = Defaults();
	for (const SwitchCase& row : cases) {
		std::string text;
		for (const std::string& word : row.words)
			text += word + " ";
		SCOPED_TRACE(text);
		Options expected = defaults;
		row.change(expected);
		int32_t result = -1;
		EXPECT_EQ(Parsed(row.words, &result), expected);
		EXPECT_EQ(result, 0);
		EXPECT_EQ(fErrors, "");
	}
}

TEST_F(RendererOptions, ABadDocumentEndsParsing)
{
	int32_t result = 0;
	Options o = Parsed({"-start", "3", "missing.kovoproj", "-end", "9"}, &result);
	EXPECT_EQ(result, CommandLineRenderer::kErrorDocumentMissing);
	EXPECT_EQ(fErrors,
	    "Error (107): The project document does not exist: " + fFolder.File("missing.kovoproj")
	        + "\n");
	EXPECT_EQ(o.startFrame, 3);
	EXPECT_EQ(o.endFrame, -1);

	o = Parsed({"notes.txt", "scene.kovoproj"}, &result);
	EXPECT_EQ(result, CommandLineRenderer::kErrorDocumentDamaged);
	EXPECT_EQ(fErrors,
	    "Error (108): Unable to load project document (invalid type): " + fFolder.File("notes.txt")
	        + "\n");
	EXPECT_TRUE(o.inputs.empty());

	// An unknown switch is a document that does not exist, and a folder is not a file.
	(void)Parsed({"-nosuchswitch"}, &result);
	EXPECT_EQ(result, CommandLineRenderer::kErrorDocumentMissing);
	fFolder.Folder("project.kovoproj");
	(void)Parsed({"project.kovoproj"}, &result);
	EXPECT_EQ(result, CommandLineRenderer::kErrorDocumentMissing);
}

class RendererSettings : public RendererOptions {
protected:
	// The format key ApplyToSettings chooses for the words, and its result.
	std::string KeyFor(std::vector<std::string> words, int32_t* result = nullptr)
	{
		VD_StringList list;
		list.Append("-render");
		for (const std::string& word : words)
			list.Append(word.c_str());
		CommandLineRenderer renderer(list, false);
		ExportSettings settings;
		testing::internal::CaptureStderr();
		EXPECT_EQ(renderer.ParseArguments(), 0);
		const int32_t r = renderer.ApplyToSettings(settings);
		fErrors = testing::internal::GetCapturedStderr();
		if (result != nullptr)
			*result = r;
		return settings.outputFormat.Key().Buffer();
	}
};

TEST_F(RendererSettings, FormatWordChoosesTheOutputFormat)
{
	const struct {
		std::vector<std::string> words;
		const char* key;
	} cases[] = {
	    {{}, "Image|jpeg"},
	    {{"-format", "PNG"}, "Image|png"},
	    {{"-format", "tif"}, "Image|tif"},
	    {{"-format", "psd"}, "Image|PSD"},
	    {{"-format", "GIF"}, "Movie|Animated GIF"},
	    {{"-format", "Animated GIF"}, "Movie|Animated GIF"},
	    {{"-format", "svg"}, "Movie|SVG"},
	    {{"-format", "mp4", "-options", "MP4 (MPEG4-AAC)"}, "Preset|MP4 (MPEG4-AAC)"},
	    {{"-format", "mp4"}, "Preset|MP4 (MPEG4-AAC)"},
	    {{"-format", "mov"}, "Preset|MOV (ProRes alpha-ALAC)"},
	    {{"-format", "mov", "-options", "MOV (PNG alpha-PCM)"}, "Preset|MOV (PNG alpha-PCM)"},
	    {{"-format", "mpg"}, "Preset"},
	};
	for (const auto& row : cases) {
		SCOPED_TRACE(row.key);
		EXPECT_EQ(KeyFor(row.words), row.key);
	}
}

TEST_F(RendererSettings, OptionsAreCopiedIntoTheSettings)
{
	CommandLineRenderer renderer(
	    Arguments({"-render", "-start", "2", "-end", "9", "-aa", "no", "-halffps", "yes",
	        "-quality", "4", "-depth", "32", "-audiocodec", "aac", "-options", "opts", "-animgif",
	        "numcolors 64 transparency", "-premultiply", "no"}),
	    false);
	ASSERT_EQ(renderer.ParseArguments(), 0);
	ExportSettings settings;
	settings.savePath.Set("left over");
	ASSERT_EQ(renderer.ApplyToSettings(settings), 0);
	EXPECT_EQ(settings.startFrame, 2);
	EXPECT_EQ(settings.endFrame, 9);
	EXPECT_FALSE(settings.antialiasing);
	EXPECT_TRUE(settings.halfFps);
	EXPECT_TRUE(settings.dontPremultiply);
	EXPECT_EQ(settings.quality, 4);
	EXPECT_EQ(settings.depth, 32);
	EXPECT_STREQ(settings.audioCodec.Buffer(), "aac");
	EXPECT_STREQ(settings.mediaPluginOptions.Buffer(), "opts");
	EXPECT_EQ(settings.animGIF_numColors, 64);
	EXPECT_TRUE(settings.animGIF_transparency);
	EXPECT_FALSE(settings.animGIF_dithering);
	EXPECT_TRUE(settings.savePath.IsEmpty());
}

TEST_F(RendererSettings, MissingOutputFolderFailsOnlyWithoutAnOutput)
{
	int32_t result = 0;
	(void)KeyFor({"-outfolder", "nowhere"}, &result);
	EXPECT_EQ(result, CommandLineRenderer::kErrorNoOutputFolder);
	EXPECT_EQ(fErrors, "Error (104): The output folder does not exist: nowhere\n");
	(void)KeyFor({"-outfolder", "nowhere", "-output", "a.png"}, &result);
	EXPECT_EQ(result, 0);
	fFolder.Folder("there");
	(void)KeyFor({"-outfolder", "there"}, &result);
	EXPECT_EQ(result, 0);
}

} // namespace
