// The export in a second process: the exact argument vector the settings give, the same vector
// read back by the started program's parser, and one program per composition.
#include "mainwindow/exportprocess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app_test_util.h"
#include "commandline/commandlinerenderer.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/render/exportformat.h"
#include "lib_kovo/render/exportsettings.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_platform/process/vdp_process.h"

namespace {

class ExportProcessLaunchTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		fCache = std::make_unique<ScopedEnvironment>("XDG_CACHE_HOME", fFolder.Folder("cache"));
		vdp::SetProgramStarter([this](const std::vector<std::string>& argv) {
			fStarted.push_back(argv);
			return fStartSucceeds;
		});
		fDocument.SetShape(64, 48);
		fDocument.SetName("walk.kovo");
		fDocument.AddLayer(std::make_unique<GroupLayer>());
	}
	void TearDown() override
	{
		vdp::SetProgramStarter({});
		fCache.reset();
	}
	ExportSettings Factory(const char* key)
	{
		ExportSettings settings;
		settings.Reset();
		settings.outputFormat = ExportFormat::ParseKey(key);
		return settings;
	}
	std::string CopyFolder() const { return fFolder.File("cache/Kovo Vantor/Render Copies"); }

	TempFolder fFolder;
	std::unique_ptr<ScopedEnvironment> fCache;
	KovoDoc fDocument;
	std::vector<std::vector<std::string>> fStarted;
	bool fStartSucceeds = true;
};

std::vector<std::string> ExportProcessTail(const std::vector<std::string>& argv)
{
	return std::vector<std::string>(argv.begin() + 1, argv.end());
}

} // namespace

TEST_F(ExportProcessLaunchTest, SettingsGiveTheExactVectorAndTheParserReadsItBack)
{
	const std::string output = fFolder.File("out put/walk \"take\".png");
	fDocument.AddLayerCompWithName("Side view");

	struct Row {
		const char* name;
		std::function<void(ExportSettings&)> change;
		std::vector<std::string> want;
	};
	const std::vector<Row> rows = {
	    {"factory flags, PNG, frames 1 to 24",
	        [&](ExportSettings& s) {
		        s.outputFormat = ExportFormat::ParseKey("Image|PNG");
		        s.startFrame = 1;
		        s.endFrame = 24;
		        s.savePath = VD_Path(output.c_str());
	        },
	        {"-render-with-ui", "-format", "png", "-start", "1", "-end", "24", "-halfsize", "no",
	            "-halffps", "no", "-aa", "yes", "-shapefx", "yes", "-layerfx", "yes",
	            "-fewparticles", "no", "-rendermutedchannels", "yes", "-extrasmooth", "yes",
	            "-ntscsafe", "no", "-premultiply", "yes", "-variablewidths", "no",
	            "-multithreaded", "yes", "-output", output, "-deletedocument", "yes"}},
	    {"every flag turned, an animated GIF of a composition, no range",
	        [&](ExportSettings& s) {
		        s.outputFormat = ExportFormat::ParseKey("Movie|Animated GIF");
		        s.startFrame = -1;
		        s.endFrame = -1;
		        s.halfSize = true;
		        s.halfFps = true;
		        s.antialiasing = false;
		        s.shapeEffects = false;
		        s.layerEffects = false;
		        s.reducedParticles = true;
		        s.renderMutedChannels = false;
		        s.extraImageQuality = false;
		        s.useNTSCColors = true;
		        s.dontPremultiply = true;
		        s.variableWidths = true;
		        s.enableMultithreading = false;
		        s.exportLayerCompIndex = 0;
		        s.animGIF_numColors = 64;
		        s.animGIF_dithering = false;
		        s.animGIF_transparency = true;
		        s.animGIF_frameDifferencing = true;
		        s.savePath = VD_Path(output.c_str());
	        },
	        {"-render-with-ui", "-format", "gif", "-halfsize", "yes", "-halffps", "yes", "-aa",
	            "no", "-shapefx", "no", "-layerfx", "no", "-fewparticles", "yes",
	            "-rendermutedchannels", "no", "-extrasmooth", "no", "-ntscsafe", "yes",
	            "-premultiply", "no", "-variablewidths", "yes", "-multithreaded", "no",
	            "-layercomp", "Side view", "-animgif", "numcolors 64 transparency differencing",
	            "-output", output, "-deletedocument", "yes"}},
	    {"a movie preset without a save path",
	        [&](ExportSettings& s) {
		        s.outputFormat = ExportFormat::ParseKey("mp4");
		        s.startFrame = 3;
		        s.endFrame = -1;
	        },
	        {"-render-with-ui", "-format", "mp4", "-start", "3", "-halfsize", "no", "-halffps",
	            "no", "-aa", "yes", "-shapefx", "yes", "-layerfx", "yes", "-fewparticles", "no",
	            "-rendermutedchannels", "yes", "-extrasmooth", "yes", "-ntscsafe", "no",
	            "-premultiply", "yes", "-variablewidths", "no", "-multithreaded", "yes",
	            "-options", "MP4 (MPEG4-AAC)", "-deletedocument", "yes"}},
	};

	for (const Row& row : rows) {
		SCOPED_TRACE(row.name);
		ExportSettings settings = Factory("Image|PNG");
		row.change(settings);
		fStarted.clear();
		ASSERT_TRUE(ExportInSeparateProcess(fDocument, settings, nullptr));
		ASSERT_EQ(fStarted.size(), 1u);
		std::vector<std::string> argv = ExportProcessTail(fStarted[0]);
		ASSERT_FALSE(argv.empty());
		const std::string copy = argv.back();
		argv.pop_back();
		EXPECT_EQ(argv, row.want);
		// The copy is unquoted, in the folder of copies, and is a document.
		EXPECT_EQ(VD_Path(copy.c_str()).ParentFolder().Buffer(), CopyFolder());
		EXPECT_TRUE(CommandLineRenderer::IsTemporaryCopy(copy.c_str()));

		// The started program's parser gives every value back.
		VD_StringList list;
		for (const std::string& word : ExportProcessTail(fStarted[0]))
			list.Append(word.c_str());
		CommandLineRenderer renderer(list, false);
		ASSERT_EQ(renderer.ParseArguments(), 0);
		EXPECT_TRUE(renderer.uiMode);
		EXPECT_EQ(renderer.startFrame, settings.startFrame);
		EXPECT_EQ(renderer.endFrame, settings.endFrame);
		EXPECT_EQ(renderer.halfSize, settings.halfSize);
		EXPECT_EQ(renderer.halfFps, settings.halfFps);
		EXPECT_EQ(renderer.antialiasing, settings.antialiasing);
		EXPECT_EQ(renderer.shapeEffects, settings.shapeEffects);
		EXPECT_EQ(renderer.layerEffects, settings.layerEffects);
		EXPECT_EQ(renderer.reducedParticles, settings.reducedParticles);
		EXPECT_EQ(renderer.renderMutedChannels, settings.renderMutedChannels);
		EXPECT_EQ(renderer.extraImageQuality, settings.extraImageQuality);
		EXPECT_EQ(renderer.useNTSCColors, settings.useNTSCColors);
		EXPECT_EQ(renderer.dontPremultiply, settings.dontPremultiply);
		EXPECT_EQ(renderer.variableWidths, settings.variableWidths);
		EXPECT_EQ(renderer.enableMultithreading, settings.enableMultithreading);
		EXPECT_STREQ(renderer.layerComp.Buffer(),
		    settings.exportLayerCompIndex == 0 ? "Side view" : "");
		if (settings.outputFormat.kind == ExportFormat::kAnimatedGIF) {
			EXPECT_EQ(renderer.animGIF_numColors, settings.animGIF_numColors);
			EXPECT_EQ(renderer.animGIF_dithering, settings.animGIF_dithering);
			EXPECT_EQ(renderer.animGIF_transparency, settings.animGIF_transparency);
			EXPECT_EQ(renderer.animGIF_frameDifferencing, settings.animGIF_frameDifferencing);
		}
		EXPECT_TRUE(renderer.deleteDocument);
		ASSERT_EQ(renderer.inputs.Count(), 1);
		EXPECT_STREQ(renderer.inputs.StringAt(0), copy.c_str());
		if (!settings.savePath.IsEmpty()) {
			ASSERT_EQ(renderer.outputs.Count(), 1);
			EXPECT_STREQ(renderer.outputs.StringAt(0), output.c_str());
		}
		ExportSettings read;
		ASSERT_EQ(renderer.ApplyToSettings(read), 0);
		EXPECT_EQ(read.outputFormat.kind, settings.outputFormat.kind);
		EXPECT_STREQ(read.outputFormat.FileExtension().Buffer(),
		    settings.outputFormat.FileExtension().Buffer());
		std::filesystem::remove(copy);
	}
}

TEST_F(ExportProcessLaunchTest, EveryCompositionStartsOneProgramWithItsOwnCopy)
{
	for (const char* name : {"Front", "Side view", "Back"})
		fDocument.AddLayerCompWithName(name);
	ExportSettings settings = Factory("Image|PNG");
	settings.exportLayerCompIndex = 20000;
	settings.savePath = VD_Path(fFolder.File("walk.png").c_str());
	fDocument.MarkModified();

	ASSERT_TRUE(ExportInSeparateProcess(fDocument, settings, nullptr));
	ASSERT_EQ(fStarted.size(), 3u);
	std::vector<std::string> copies;
	// In the document's order of compositions.
	const char* names[] = {"Back", "Front", "Side view"};
	for (size_t i = 0; i < fStarted.size(); i++) {
		const std::vector<std::string>& argv = fStarted[i];
		auto at = std::find(argv.begin(), argv.end(), "-layercomp");
		ASSERT_NE(at, argv.end());
		ASSERT_LT(at + 3, argv.end());
		EXPECT_EQ(*(at + 1), names[i]);
		EXPECT_EQ(*(at + 2), "-addlayercompsuffix");
		EXPECT_EQ(*(at + 3), "yes");
		EXPECT_EQ(std::count(argv.begin(), argv.end(), "-layercomp"), 1);
		copies.push_back(argv.back());
		EXPECT_TRUE(std::filesystem::is_regular_file(argv.back()));
	}
	std::sort(copies.begin(), copies.end());
	EXPECT_EQ(std::unique(copies.begin(), copies.end()), copies.end());
	EXPECT_TRUE(fDocument.IsModified());

	// A document without compositions starts one program without a composition.
	KovoDoc plain;
	plain.SetShape(32, 32);
	plain.SetName("plain.kovo");
	fStarted.clear();
	ASSERT_TRUE(ExportInSeparateProcess(plain, settings, nullptr));
	ASSERT_EQ(fStarted.size(), 1u);
	EXPECT_EQ(std::count(fStarted[0].begin(), fStarted[0].end(), "-layercomp"), 0);
	EXPECT_EQ(std::count(fStarted[0].begin(), fStarted[0].end(), "-addlayercompsuffix"), 0);

	// Starts that fail leave no copies behind and are reported.
	fStartSucceeds = false;
	fStarted.clear();
	EXPECT_FALSE(ExportInSeparateProcess(fDocument, settings, nullptr));
	ASSERT_EQ(fStarted.size(), 3u);
	for (const std::vector<std::string>& argv : fStarted)
		EXPECT_FALSE(std::filesystem::exists(argv.back()));
}
