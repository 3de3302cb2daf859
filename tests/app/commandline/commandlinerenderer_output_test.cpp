#include "commandline/commandlinerenderer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app_test_util.h"
#include "lib_kovo/render/exportformat.h"
#include "lib_kovo/render/exportsettings.h"

namespace {

class OutputPaths : public ::testing::Test {
protected:
	OutputPaths()
	    : fCwd(fFolder.Path())
	{
		fFirst = fFolder.Write("a.b.kovoproj", "{}");
		fFolder.Folder("docs");
		fSecond = fFolder.Write("docs/scene.kovoproj", "{}");
	}

	// A parsed renderer with its settings applied.
	void Parse(std::vector<std::string> words)
	{
		VD_StringList list;
		list.Append("-render");
		for (const std::string& word : words)
			list.Append(word.c_str());
		fRenderer = std::make_unique<CommandLineRenderer>(list, false);
		ASSERT_EQ(fRenderer->ParseArguments(), 0);
		ASSERT_EQ(fRenderer->ApplyToSettings(fSettings), 0);
	}

	std::string Path(int32_t index, const char* comp = "")
	{
		return fRenderer->BuildOutputPath(index, fSettings, comp).Buffer();
	}

	TempFolder fFolder;
	CurrentFolder fCwd;
	std::string fFirst;
	std::string fSecond;
	std::unique_ptr<CommandLineRenderer> fRenderer;
	ExportSettings fSettings;
};

TEST_F(OutputPaths, DefaultsPutTheOutputBesideTheDocument)
{
	Parse({"a.b.kovoproj", "docs/scene.kovoproj"});
	// The default format word jpeg is not in the table, so it is its own extension.
	EXPECT_EQ(Path(0), fFolder.File("a.b.jpeg"));
	EXPECT_EQ(Path(1), fFolder.File("docs/scene.jpeg"));
	EXPECT_EQ(Path(2), "");
}

TEST_F(OutputPaths, OneOutputServesTheFirstDocumentOnly)
{
	Parse({"-format", "gif", "-output", "out/movie.gif", "a.b.kovoproj", "docs/scene.kovoproj"});
	EXPECT_EQ(Path(0), fFolder.File("out/movie.gif"));
	EXPECT_EQ(Path(1), fFolder.File("docs/scene.gif"));
}

TEST_F(OutputPaths, AnOutputFolderServesLaterDocumentsToo)
{
	const std::string renders = fFolder.Folder("renders");
	Parse({"-format", "PNG", "-output", "renders", "a.b.kovoproj", "docs/scene.kovoproj"});
	EXPECT_EQ(Path(0), renders + "/a.b.png");
	EXPECT_EQ(Path(1), renders + "/scene.png");
	EXPECT_STREQ(fRenderer->outFolder.Buffer(), renders.c_str());
}

TEST_F(OutputPaths, SuffixesAndUnsafeCharacters)
{
	const std::string out = fFolder.Folder("out");
	Parse({"-format", "PNG", "-outfolder", "out", "-addformatsuffix", "-addlayercompsuffix", "yes",
	    "a.b.kovoproj"});
	EXPECT_EQ(Path(0), "out/a.b-PNG.png");
	EXPECT_EQ(Path(0, "Close:Up/Left"), "out/a.b-PNG-Close_Up_Left.png");
	EXPECT_FALSE(std::filesystem::exists(out + "/Close_Up_Left"));
}

TEST_F(OutputPaths, CompositionFoldersStayInsideTheOutputFolder)
{
	const std::string out = fFolder.Folder("out");
	Parse(
	    {"-format", "png", "-outfolder", out, "-createfolderforlayercomps", "yes", "a.b.kovoproj"});
	EXPECT_EQ(Path(0, "a/b"), out + "/a_b/a.b.png");
	EXPECT_TRUE(std::filesystem::is_directory(out + "/a_b"));
	EXPECT_EQ(Path(0, "../up"), out + "/.._up/a.b.png");
	// Names that would be the folder itself or its parent are refused.
	EXPECT_EQ(Path(0, ".."), "");
	EXPECT_EQ(Path(0, "."), "");
	EXPECT_EQ(Path(0, "..."), out + "/.../a.b.png");
}

struct SizeCase {
	std::vector<std::string> words;
	int32_t width, height, expectedWidth, expectedHeight;
};

TEST_F(OutputPaths, OutputSizeFollowsTheFormat)
{
	const SizeCase cases[] = {
	    {{"-format", "png"}, 1921, 1081, 1921, 1081},
	    {{"-format", "png", "-halfsize", "yes"}, 1921, 1081, 960, 540},
	    {{"-format", "mp4", "-options", "MP4 (MPEG4-AAC)", "-halfsize", "yes"}, 1921, 1081, 960,
	        540},
	    {{"-format", "mp4", "-options", "MP4 (MPEG4-AAC)"}, 961, 541, 964, 544},
	    {{"-format", "gif"}, 3840, 2160, 1920, 1080},
	    {{"-format", "gif"}, 1000, 3000, 360, 1080},
	    {{"-format", "gif"}, 1921, 1000, 1920, 999},
	};
	for (const SizeCase& row : cases) {
		SCOPED_TRACE(row.words[1] + " " + std::to_string(row.width));
		Parse(row.words);
		int32_t width = row.width;
		int32_t height = row.height;
		fRenderer->AdjustOutputSize(fSettings, width, height);
		EXPECT_EQ(width, row.expectedWidth);
		EXPECT_EQ(height, row.expectedHeight);
	}
}

TEST_F(OutputPaths, MoviesOfTheOlderKindsKeepTheirLimits)
{
	Parse({"-format", "png"});
	fSettings.outputFormat = ExportFormat::ParseKey("Movie|AVI Movie");
	int32_t width = 1001;
	int32_t height = 501;
	fRenderer->AdjustOutputSize(fSettings, width, height);
	EXPECT_EQ(width, 1004);
	EXPECT_EQ(height, 501);

	fSettings.outputFormat = ExportFormat::ParseKey("Movie|QuickTime Movie (H.264)");
	width = 8000;
	height = 2000;
	fRenderer->AdjustOutputSize(fSettings, width, height);
	EXPECT_EQ(width, 4000);
	EXPECT_EQ(height, 1000);
}

} // namespace
