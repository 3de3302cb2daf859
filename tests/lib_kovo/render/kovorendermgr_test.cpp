#include "lib_kovo/render/kovorendermgr.h"

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib_kovo/render/exportformat.h"
#include "lib_kovo/render/exportsettings.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/vector/meshlayer.h"
#include "lib_kovo/meshlayer_test_util.h"
#include "lib_kovo/render_test_support.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_media/movies/vd_gifwriter.h"
#include "vd_media/pictures/vd_imagefiles.h"
#include "vd_media/movies/vd_moviewriter.h"
#include "vd_media/pictures/vd_psdreader.h"

namespace {

std::string Text(const VD_Path& path)
{
	return path.Buffer();
}

TEST(FrameFileNameTest, NamesEveryFrameAfterTheBaseName)
{
	const struct {
		const char* path;
		int32_t frame;
		const char* expected;
	} cases[] = {
	    {"/out/render.png", 1, "/out/render_00001.png"},
	    {"/out/render.png", 24, "/out/render_00024.png"},
	    {"/out/render", 12, "/out/render_00012"},
	    {"/out/render.final.png", 7, "/out/render.final_00007.png"},
	    {"/out/render.png", 123456, "/out/render_123456.png"},
	    {"/out/render.png", -3, "/out/render_-0003.png"},
	    // A dot in a folder name never moves the files into another folder.
	    {"/out/take.2/render", 3, "/out/take.2/render_00003"},
	    {"C:\\out\\render.png", 1, "C:/out/render_00001.png"},
	    {"", 1, "_00001"},
	};
	for (const auto& c : cases)
		EXPECT_EQ(Text(FrameFileName(c.path, c.frame)), c.expected) << c.path << " " << c.frame;
}

TEST(FrameFileNameTest, LayerFilesCarryTheCounterBeforeTheFrame)
{
	EXPECT_EQ(Text(LayerFrameFileName("/out/base.png", 1, 1)), "/out/base_001_00001.png");
	EXPECT_EQ(Text(LayerFrameFileName("/out/base.png", 12, 340)), "/out/base_012_00340.png");
	EXPECT_EQ(Text(LayerFrameFileName("/out/base", 2, 5)), "/out/base_002_00005");
}

TEST(FrameFileNameTest, HalfRateFramesAreNumberedWithoutGaps)
{
	ExportSettings settings;
	settings.masterStartFrame = 1;
	EXPECT_EQ(OutputFrameNumber(settings, 7), 7);
	settings.halfFps = true;
	const int32_t frames[] = {1, 3, 5, 7, 9};
	for (int32_t i = 0; i < 5; i++)
		EXPECT_EQ(OutputFrameNumber(settings, frames[i]), i + 1);
	settings.masterStartFrame = 10;
	EXPECT_EQ(OutputFrameNumber(settings, 14), 12);
}

TEST(LayerCompFileNameTest, KeepsTheOutputInsideItsFolder)
{
	const struct {
		const char* name;
		bool accepted;
		const char* expected;
	} cases[] = {
	    {"Front view", true, "Front view"},
	    {"a/b", true, "a_b"},
	    {"../up", true, ".._up"},
	    {"..\\up", true, ".._up"},
	    {"what? <now>", true, "what_ _now_"},
	    {"...", true, "..."},
	    {".", false, ""},
	    {"..", false, ""},
	    {"", false, ""},
	    {nullptr, false, ""},
	};
	for (const auto& c : cases) {
		VD_String name("stale");
		EXPECT_EQ(LayerCompFileName(c.name, name), c.accepted) << (c.name ? c.name : "null");
		EXPECT_STREQ(name.Buffer(), c.expected) << (c.name ? c.name : "null");
	}
}

// A 64 x 64 document with square layers rendering into a 64 x 64 target.
class RenderMgrTest : public ::testing::Test {
protected:
	static void SetUpTestSuite() { InitImageFiles(); }

	void SetUp() override
	{
		ASSERT_TRUE(folder.IsValid());
		document.SetDimensions(kSize, kSize);
		document.SetBackCol(rgb_color {255, 0, 0, 255});
		ASSERT_EQ(target.Allocate(kSize, kSize, 32), 0);
		settings.Reset();
		settings.outputFormat = ExportFormat::ParseKey("Image|PNG");
		settings.document = &document;
		settings.targetImage = &target;
		settings.startFrame = 1;
		settings.endFrame = 1;
		first = AddSquare("First");
	}

	FrameNotingLayer* AddSquare(const char* name)
	{
		auto owned = std::make_unique<FrameNotingLayer>();
		FrameNotingLayer* layer = owned.get();
		layer->SetName(name);
		document.AddLayer(std::move(owned));
		return layer;
	}

	int32_t Render()
	{
		KovoRenderMgr manager;
		EXPECT_EQ(manager.Begin(&settings), settings.startFrame);
		return RenderToEnd(manager);
	}

	uint32_t At(int32_t x, int32_t y) { return Pixel(*target.Buffer(), x, y); }

	static constexpr int32_t kSize = 64;
	TempFolder folder;
	KovoDoc document;
	VD_BaseImage target;
	ExportSettings settings;
	FrameNotingLayer* first = nullptr;
};

TEST_F(RenderMgrTest, WithoutSettingsNothingRenders)
{
	KovoRenderMgr manager;
	EXPECT_FALSE(manager.RenderNext());
	EXPECT_EQ(manager.WorkerCount(), 1);
	EXPECT_EQ(first->drawCount, 0);
}

TEST_F(RenderMgrTest, SingleFrameRangeRendersOnceAndEnds)
{
	settings.startFrame = settings.endFrame = 5;
	KovoRenderMgr manager;
	EXPECT_EQ(manager.Begin(&settings), 5);
	EXPECT_EQ(manager.CurrentFrame(), 5);
	RenderToEnd(manager);
	EXPECT_FALSE(manager.RenderNext());
	EXPECT_EQ(first->frames, std::vector<int32_t>({5}));
	EXPECT_EQ(document.CurFrame(), 5);
	EXPECT_EQ(Pixel(*target.Buffer(), 30, 30), SquareLayer::kStraight);
}

TEST_F(RenderMgrTest, RangeIsRenderedFrameByFrameIntoNumberedFiles)
{
	settings.startFrame = 2;
	settings.endFrame = 4;
	settings.savePath = VD_Path(folder.Path("render.png").c_str());
	KovoRenderMgr manager;
	manager.Begin(&settings);
	EXPECT_FLOAT_EQ(manager.RenderedFraction(0), 0.0f);
	RenderToEnd(manager);
	EXPECT_EQ(first->frames, std::vector<int32_t>({2, 3, 4}));
	EXPECT_EQ(folder.Names(),
	    std::vector<std::string>({"render_00002.png", "render_00003.png", "render_00004.png"}));
	// No movie or GIF: nothing counts as written to one.
	EXPECT_EQ(manager.WrittenFrame(), 2);
	EXPECT_FLOAT_EQ(manager.WrittenFraction(), 0.0f);

	VD_BaseImage read;
	ASSERT_EQ(ReadImageFile(folder.Path("render_00003.png").c_str(), &read), 0);
	ASSERT_EQ(read.Width(), kSize);
	EXPECT_EQ(Pixel(*read.Buffer(), 30, 30), SquareLayer::kStraight);
	EXPECT_EQ(Alpha(Pixel(*read.Buffer(), 2, 2)), 0u);
}

TEST_F(RenderMgrTest, PathWithoutExtensionGivesNamesWithoutExtension)
{
	// SVG frames are written whatever the name; images need the extension for their format.
	settings.outputFormat = ExportFormat::ParseKey("Movie|SVG");
	settings.savePath = VD_Path(folder.Path("render").c_str());
	Render();
	EXPECT_EQ(folder.Names(), std::vector<std::string>({"render_00001"}));
}

TEST_F(RenderMgrTest, HalfRateRendersEveryOtherFrameNumberedWithoutGaps)
{
	settings.halfFps = true;
	settings.endFrame = 10;
	settings.savePath = VD_Path(folder.Path("render.png").c_str());
	Render();
	EXPECT_EQ(first->frames, std::vector<int32_t>({1, 3, 5, 7, 9}));
	EXPECT_EQ(folder.Names(),
	    std::vector<std::string>({"render_00001.png", "render_00002.png", "render_00003.png",
	        "render_00004.png", "render_00005.png"}));
}

TEST_F(RenderMgrTest, DocumentIsSteppedThroughEveryFrameBeforeTheRange)
{
	FrameNotingLayer* hidden = AddSquare("Hidden");
	hidden->drawNothing = true;
	settings.startFrame = settings.endFrame = 4;
	Render();
	EXPECT_EQ(document.CurFrame(), 4);
	EXPECT_EQ(first->frames, std::vector<int32_t>({4}));
}

TEST_F(RenderMgrTest, DocumentPastTheFrameIsBroughtBackToIt)
{
	document.Refresh(8, false, false);
	first->frames.clear();
	settings.startFrame = settings.endFrame = 3;
	Render();
	EXPECT_EQ(first->frames, std::vector<int32_t>({3}));
	EXPECT_EQ(document.CurFrame(), 3);
}

TEST_F(RenderMgrTest, StepOfZeroStillMovesThroughTheRange)
{
	settings.frameInc = 0;
	settings.endFrame = 3;
	Render();
	EXPECT_EQ(first->frames, std::vector<int32_t>({1, 2, 3}));
}

TEST_F(RenderMgrTest, IndividualLayersInDrawModeGetAFileEach)
{
	AddSquare("Second");
	settings.useDrawMode = true;
	settings.shapeEffects = false;
	settings.layerEffects = false;
	settings.exportLayersIndividually = true;
	settings.savePath = VD_Path(folder.Path("base.png").c_str());
	Render();
	EXPECT_EQ(
	    folder.Names(), std::vector<std::string>({"base_001_00001.png", "base_002_00001.png"}));
}

TEST_F(RenderMgrTest, ClearGroundDependsOnWhetherTheFormatKeepsAlpha)
{
	first->translucentEdge = true;
	const struct {
		const char* format;
		bool straight;
	} cases[]
	    = {{"Image|PNG", true}, {"Image|Targa", true}, {"Image|TIFF", true}, {"Image|WebP", true},
	        {"Image|PSD", true}, {"Image|JPEG", false}, {"Image|BMP", false}, {"Image|EXR", false}};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.format);
		settings.outputFormat = ExportFormat::ParseKey(c.format);
		settings.dontPremultiply = !c.straight;
		Render();
		EXPECT_EQ(settings.dontPremultiply, c.straight);
		if (c.straight) {
			EXPECT_EQ(At(2, 2), 0u);
			// The half-covered edge holds its colour at full strength.
			const rgb_color edge = Colour(At(20, 30));
			EXPECT_EQ(edge.a, 0x80);
			EXPECT_NEAR(edge.r, 0x20, 1);
			EXPECT_NEAR(edge.g, 0x40, 1);
			EXPECT_NEAR(edge.b, 0xC0, 1);
		} else {
			// The background colour with alpha 0.
			EXPECT_EQ(At(2, 2), 0x00FF0000u);
			EXPECT_EQ(At(20, 30), 0x80102060u);
		}
		EXPECT_EQ(At(30, 30), SquareLayer::kStraight);
	}
}

TEST_F(RenderMgrTest, JpegFileShowsTheBackgroundAndPngFileIsClear)
{
	settings.outputFormat = ExportFormat::ParseKey("Image|JPEG");
	settings.savePath = VD_Path(folder.Path("render.jpg").c_str());
	Render();
	settings.outputFormat = ExportFormat::ParseKey("Image|PNG");
	settings.savePath = VD_Path(folder.Path("render.png").c_str());
	Render();
	VD_BaseImage jpeg, png;
	ASSERT_EQ(ReadImageFile(folder.Path("render_00001.jpg").c_str(), &jpeg), 0);
	ASSERT_EQ(ReadImageFile(folder.Path("render_00001.png").c_str(), &png), 0);
	const rgb_color ground = Colour(Pixel(*jpeg.Buffer(), 4, 4));
	EXPECT_NEAR(ground.r, 255, 3);
	EXPECT_NEAR(ground.g, 0, 3);
	EXPECT_NEAR(ground.b, 0, 3);
	EXPECT_EQ(Pixel(*png.Buffer(), 4, 4), 0u);
}

TEST_F(RenderMgrTest, OtherOutputsKeepTheCallersAlphaForm)
{
	settings.outputFormat = ExportFormat::ParseKey("Movie|SVG");
	settings.dontPremultiply = true;
	Render();
	EXPECT_TRUE(settings.dontPremultiply);
	// A frame rendered for a parent's movie keeps the caller's choice too.
	settings.outputFormat = ExportFormat::ParseKey("Image|PNG");
	settings.renderingForParentMovie = true;
	settings.dontPremultiply = false;
	Render();
	EXPECT_FALSE(settings.dontPremultiply);
	EXPECT_EQ(At(2, 2), 0x00FF0000u);
}

TEST_F(RenderMgrTest, BroadcastSafeColoursStayWithin16And235)
{
	settings.outputFormat = ExportFormat::ParseKey("Image|JPEG");
	settings.useNTSCColors = true;
	document.SetBackCol(rgb_color {255, 0, 128, 255});
	Render();
	// 255 -> 235, 0 -> 16, 128 -> round(125.93) = 126; alpha stays.
	EXPECT_EQ(At(2, 2), 0x00EB107Eu);
	// 0x20 -> 43, 0x40 -> 71, 0xC0 -> 181.
	EXPECT_EQ(At(30, 30), 0xFF2B47B5u);
}

TEST_F(RenderMgrTest, IndividualLayersGetAFileEachAndTheCounterRestartsPerFrame)
{
	FrameNotingLayer* second = AddSquare("Second");
	second->fTranslation.SetValue(0, VD_Vector3(22.0f, 0.0f, 0.0f));
	settings.exportLayersIndividually = true;
	settings.endFrame = 2;
	settings.savePath = VD_Path(folder.Path("base.png").c_str());
	Render();
	EXPECT_EQ(folder.Names(),
	    std::vector<std::string>({"base_001_00001.png", "base_001_00002.png", "base_002_00001.png",
	        "base_002_00002.png"}));
	EXPECT_EQ(first->frames, std::vector<int32_t>({1, 2}));
	EXPECT_EQ(second->frames, std::vector<int32_t>({1, 2}));

	// Every file shows its own layer only.
	VD_BaseImage one, two;
	ASSERT_EQ(ReadImageFile(folder.Path("base_001_00002.png").c_str(), &one), 0);
	ASSERT_EQ(ReadImageFile(folder.Path("base_002_00002.png").c_str(), &two), 0);
	EXPECT_EQ(Alpha(Pixel(*one.Buffer(), 25, 30)), 255u);
	EXPECT_EQ(Alpha(Pixel(*one.Buffer(), 55, 30)), 0u);
	EXPECT_EQ(Alpha(Pixel(*two.Buffer(), 25, 30)), 0u);
	EXPECT_EQ(Alpha(Pixel(*two.Buffer(), 55, 30)), 255u);
}

TEST_F(RenderMgrTest, IndividualLayersAreOffForLayeredFilesAndAnimations)
{
	settings.exportLayersIndividually = true;
	settings.outputFormat = ExportFormat::ParseKey("Image|PSD");
	settings.savePath = VD_Path(folder.Path("layers.psd").c_str());
	Render();
	EXPECT_FALSE(settings.exportLayersIndividually);
	EXPECT_EQ(folder.Names(), std::vector<std::string>({"layers_00001.psd"}));
}

TEST_F(RenderMgrTest, LayeredFileHasItsHeaderAndOneRecordPerLayer)
{
	FrameNotingLayer* glow = AddSquare("Glow");
	glow->SetBlendingMode(4);
	FrameNotingLayer* hidden = AddSquare("Hidden");
	hidden->SetVisible(false);
	settings.outputFormat = ExportFormat::ParseKey("Image|PSD");
	settings.savePath = VD_Path(folder.Path("layers.psd").c_str());
	Render();
	ASSERT_EQ(folder.Names(), std::vector<std::string>({"layers_00001.psd"}));
	const std::string bytes = ReadFileText(folder.Path("layers_00001.psd"));
	ASSERT_GT(bytes.size(), 44u);
	auto u16 = [&bytes](size_t at) {
		return (uint32_t(uint8_t(bytes[at])) << 8) | uint8_t(bytes[at + 1]);
	};
	auto u32 = [&](size_t at) { return (u16(at) << 16) | u16(at + 2); };
	EXPECT_EQ(bytes.substr(0, 4), "8BPS");
	EXPECT_EQ(u16(4), 1u);
	EXPECT_EQ(u16(12), 3u);
	EXPECT_EQ(u32(14), uint32_t(kSize));
	EXPECT_EQ(u32(18), uint32_t(kSize));
	EXPECT_EQ(u16(22), 8u);
	EXPECT_EQ(u16(24), 3u);
	EXPECT_EQ(u32(26), 0u);
	EXPECT_EQ(u32(30), 0u);
	EXPECT_NE(bytes.find("norm"), std::string::npos);
	EXPECT_NE(bytes.find("lddg"), std::string::npos);
	EXPECT_NE(bytes.find("First"), std::string::npos);
	EXPECT_NE(bytes.find("Glow"), std::string::npos);
	EXPECT_EQ(bytes.find("Hidden"), std::string::npos);
	// Only the finished file is left.
	EXPECT_EQ(settings.psdWriter, nullptr);
}

TEST_F(RenderMgrTest, StereoNeedsAModeAndASeparation)
{
	document.SetStereoMode(1);
	document.SetStereoSeparation(0.0f);
	settings.outputFormat = ExportFormat::ParseKey("Image|JPEG");
	Render();
	EXPECT_EQ(first->drawCount, 1);

	// Anaglyph: both eyes render, red from the left one, every pixel opaque.
	first->frames.clear();
	document.SetStereoSeparation(0.1f);
	Render();
	EXPECT_EQ(first->frames.size(), 2u);
	EXPECT_EQ(At(2, 2), 0xFFFF0000u);
	EXPECT_EQ(At(30, 30), SquareLayer::kStraight);
	EXPECT_EQ(document.StereoEye(), 0);
}

// A square seen by the left eye only.
class LeftEyeLayer : public FrameNotingLayer {
public:
	void DrawPass(KovoDoc* document, VD_Graphics& graphics, VD_PixelBuffer& target,
	    VD_BaseImage& scratch, int32_t pass, ExportSettings& settings) override
	{
		eyes.push_back(document->StereoEye());
		drawNothing = document->StereoEye() != 1;
		FrameNotingLayer::DrawPass(document, graphics, target, scratch, pass, settings);
	}

	std::vector<int32_t> eyes;
};

TEST_F(RenderMgrTest, SideBySideStereoPutsEachEyeOnItsHalf)
{
	first->SetVisible(false);
	auto owned = std::make_unique<LeftEyeLayer>();
	LeftEyeLayer* layer = owned.get();
	document.AddLayer(std::move(owned));
	document.SetStereoSeparation(0.1f);
	settings.outputFormat = ExportFormat::ParseKey("Image|JPEG");
	const struct {
		int32_t mode, leftEyeX, rightEyeX;
	} cases[] = {{2, 15, 47}, {3, 47, 15}};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.mode);
		layer->eyes.clear();
		document.SetStereoMode(c.mode);
		Render();
		EXPECT_EQ(layer->eyes, std::vector<int32_t>({1, 2}));
		// The left eye's square, halved in width, in the middle of its half.
		const rgb_color seen = Colour(At(c.leftEyeX, 30));
		EXPECT_EQ(seen.a, 255);
		EXPECT_NEAR(seen.b, 0xC0, 2);
		EXPECT_EQ(At(c.rightEyeX, 30), 0xFFFF0000u);
		EXPECT_EQ(At(30, 30), 0xFFFF0000u);
		EXPECT_EQ(document.StereoEye(), 0);
	}
}

TEST_F(RenderMgrTest, AnaglyphTakesRedFromTheLeftEyeAndTheRestFromTheRight)
{
	first->SetVisible(false);
	document.AddLayer(std::make_unique<LeftEyeLayer>());
	document.SetBackCol(rgb_color {0, 0, 0, 255});
	document.SetStereoMode(1);
	document.SetStereoSeparation(0.1f);
	settings.outputFormat = ExportFormat::ParseKey("Image|JPEG");
	Render();
	EXPECT_EQ(At(30, 30), 0xFF200000u);
	EXPECT_EQ(At(2, 2), 0xFF000000u);
}

TEST_F(RenderMgrTest, PixelationMakesEvenBlocks)
{
	document.SetPixelation(8);
	settings.outputFormat = ExportFormat::ParseKey("Image|JPEG");
	// Every column of the square differs before pixelation.
	first->gradient = true;
	Render();
	bool even = true;
	for (int32_t y = 0; y < kSize; y++) {
		for (int32_t x = 0; x < kSize; x++)
			even = even && At(x, y) == At(x / 8 * 8, y / 8 * 8);
	}
	EXPECT_TRUE(even);
	EXPECT_GT(Alpha(At(28, 28)), 0u);
	EXPECT_EQ(Alpha(At(4, 4)), 0u);
}

TEST_F(RenderMgrTest, LayeredFilesTurnStereoOff)
{
	document.SetStereoMode(1);
	document.SetStereoSeparation(0.1f);
	settings.outputFormat = ExportFormat::ParseKey("Image|PSD");
	settings.savePath = VD_Path(folder.Path("layers.psd").c_str());
	Render();
	EXPECT_EQ(document.StereoMode(), 0);
	EXPECT_LT(document.StereoSeparation(), 0.0f);
}

TEST_F(RenderMgrTest, TwoRendersOfOneFrameAreIdentical)
{
	document.SetNoiseGrain(40);
	first->gradient = true;
	settings.startFrame = settings.endFrame = 3;
	Render();
	VD_BaseImage once;
	once.CopyFrom(target);
	document.Refresh(0, false, false);
	Render();
	ASSERT_TRUE(once.HasPixels());
	const VD_PixelBuffer& a = *once.Buffer();
	const VD_PixelBuffer& b = *target.Buffer();
	ASSERT_EQ(a.width, b.width);
	bool same = true;
	bool grainy = false;
	for (int32_t y = 0; y < kSize; y++) {
		for (int32_t x = 0; x < kSize; x++) {
			same = same && Pixel(*once.Buffer(), x, y) == Pixel(*target.Buffer(), x, y);
			grainy = grainy || Pixel(*target.Buffer(), x, y) != Pixel(*target.Buffer(), 0, 0);
		}
	}
	EXPECT_TRUE(same);
	EXPECT_TRUE(grainy);
}

TEST_F(RenderMgrTest, SvgFramesAreWrittenByTheSceneExport)
{
	settings.outputFormat = ExportFormat::ParseKey("Movie|SVG");
	settings.startFrame = 2;
	settings.endFrame = 3;
	settings.savePath = VD_Path(folder.Path("frames.svg").c_str());
	Render();
	EXPECT_EQ(first->drawCount, 0);
	EXPECT_EQ(folder.Names(), std::vector<std::string>({"frames_00002.svg", "frames_00003.svg"}));
	const std::string svg = ReadFileText(folder.Path("frames_00003.svg"));
	EXPECT_NE(svg.find("id=\"Frame_3\""), std::string::npos);
	EXPECT_NE(svg.find("width=\"64px\" height=\"64px\""), std::string::npos);
	EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
}

TEST_F(RenderMgrTest, AnimatedGifTakesEveryFrameAndCountsThemWritten)
{
	VD_GifWriter writer;
	ASSERT_EQ(writer.Open(folder.Path("anim.gif").c_str()), 0);
	settings.gifWriter = &writer;
	settings.exportLayersIndividually = true;
	settings.endFrame = 3;
	settings.savePath = VD_Path(folder.Path("anim.gif").c_str());
	KovoRenderMgr manager;
	manager.Begin(&settings);
	RenderToEnd(manager);
	EXPECT_FALSE(settings.exportLayersIndividually);
	EXPECT_EQ(writer.FrameCount(), 3);
	EXPECT_EQ(manager.WrittenFrame(), 4);
	EXPECT_FLOAT_EQ(manager.WrittenFraction(), 1.0f);
	EXPECT_TRUE(writer.Close());
	EXPECT_EQ(folder.Names(), std::vector<std::string>({"anim.gif"}));
}

TEST_F(RenderMgrTest, MovieWriterGetsEveryFrameAndTheTargetStaysUpright)
{
	// Presets are written mirrored; the target is mirrored back after every write.
	settings.outputFormat = ExportFormat::ParseKey("Preset|MP4 (MPEG4-AAC)");
	settings.endFrame = 3;
	settings.savePath = VD_Path(folder.Path("movie.mp4").c_str());
	VD_MovieWriter writer;
	ASSERT_TRUE(
	    writer.Open(settings.savePath.Buffer(), 24.0f, 3, target, "MP4 (MPEG4-AAC)", nullptr));
	settings.movieWriter = &writer;
	KovoRenderMgr manager;
	manager.Begin(&settings);
	RenderToEnd(manager);
	EXPECT_TRUE(writer.Close());
	EXPECT_EQ(manager.WrittenFrame(), 4);
	EXPECT_EQ(first->frames, std::vector<int32_t>({1, 2, 3}));
	EXPECT_EQ(At(30, 20), SquareLayer::kStraight);
	EXPECT_EQ(Alpha(At(30, 42)), 0u);
	EXPECT_EQ(folder.Names(), std::vector<std::string>({"movie.mp4"}));
	EXPECT_GT(std::filesystem::file_size(folder.Path("movie.mp4")), 0u);
}

TEST_F(RenderMgrTest, FramesCountAsWrittenEvenWhenTheMovieHasNoBackEnd)
{
	settings.outputFormat = ExportFormat::ParseKey("Movie|AVI Movie");
	settings.endFrame = 2;
	VD_MovieWriter writer;
	settings.movieWriter = &writer;
	KovoRenderMgr manager;
	manager.Begin(&settings);
	RenderToEnd(manager);
	EXPECT_EQ(manager.WrittenFrame(), 3);
	EXPECT_EQ(At(30, 20), SquareLayer::kStraight);
	// Movie frames keep the document's background under their clear alpha.
	EXPECT_EQ(At(2, 2), 0x00FF0000u);
}

TEST_F(RenderMgrTest, DoneFlagsMarkTheFramesThisManagerCompleted)
{
	settings.halfFps = true;
	settings.endFrame = 4;
	settings.savePath = VD_Path(folder.Path("render.png").c_str());
	std::vector<uint8_t> done(4, 0);
	KovoRenderMgr manager;
	manager.Begin(&settings);
	manager.SetFrameDoneFlags(done.data(), 1);
	RenderToEnd(manager);
	EXPECT_EQ(done, std::vector<uint8_t>({1, 0, 1, 0}));
}

TEST_F(RenderMgrTest, AFrameFileThatCannotBeWrittenFailsTheRenderWithItsCause)
{
	// Files are written while the next frame draws, or before it when the manager writes
	// itself: a failure ends the render either way, the last frame's included.
	for (const int32_t run : {0, 1, 2, 3}) {
		const int32_t last = run % 2 == 0 ? 1 : 4;
		const bool background = run < 2;
		SCOPED_TRACE(testing::Message() << "last " << last << " background " << background);
		first->frames.clear();
		settings.startFrame = 1;
		settings.endFrame = last;
		settings.savePath = VD_Path(folder.Path("missing/render.png").c_str());
		std::vector<uint8_t> done(4, 0);
		KovoRenderMgr manager;
		manager.Begin(&settings);
		manager.SetFrameDoneFlags(done.data(), 1);
		manager.SetBackgroundWrites(background);
		RenderToEnd(manager);
		EXPECT_EQ(manager.FailureKind(), KovoRenderMgrBase::Failure::kWrite);
		EXPECT_EQ(manager.FailureText(),
		    "Unable to write the frame file: " + folder.Path("missing/render_00001.png")
		        + " (No such file or directory)");
		EXPECT_LE(first->frames.size(), 2u);
		EXPECT_EQ(done, std::vector<uint8_t>(4, 0));
		EXPECT_TRUE(folder.Names().empty());
	}
}

// Writes turned off between frames: the file in flight is completed and marked done, the frames
// after it are written on the rendering thread, and none is lost.
TEST_F(RenderMgrTest, WritesTurnedOffInTheRangeLoseNoFrame)
{
	settings.startFrame = 1;
	settings.endFrame = 3;
	settings.savePath = VD_Path(folder.Path("render.png").c_str());
	std::vector<uint8_t> done(3, 0);
	KovoRenderMgr manager;
	int32_t next = 1;
	manager.SetFrameSource([&]() {
		manager.SetBackgroundWrites(false);
		return ++next;
	});
	manager.Begin(&settings);
	manager.SetFrameDoneFlags(done.data(), 1);
	RenderToEnd(manager);
	EXPECT_FALSE(manager.Failed()) << manager.FailureText();
	EXPECT_EQ(done, std::vector<uint8_t>(3, 1));
	EXPECT_EQ(folder.Names(),
	    std::vector<std::string>({"render_00001.png", "render_00002.png", "render_00003.png"}));
	for (const char* name : {"render_00001.png", "render_00003.png"}) {
		VD_BaseImage read;
		ASSERT_EQ(ReadImageFile(folder.Path(name).c_str(), &read), 0) << name;
		EXPECT_EQ(Pixel(*read.Buffer(), 30, 30), SquareLayer::kStraight) << name;
	}
}

TEST_F(RenderMgrTest, SingleLayerIsRenderedAlone)
{
	FrameNotingLayer* second = AddSquare("Second");
	settings.layer = second;
	settings.outputFormat = ExportFormat::ParseKey("Image|JPEG");
	Render();
	EXPECT_EQ(first->drawCount, 0);
	EXPECT_EQ(second->drawCount, 1);
}

TEST_F(RenderMgrTest, DrawModeDrawsEveryLayerOnceStraightIntoTheTarget)
{
	FrameNotingLayer* second = AddSquare("Second");
	settings.useDrawMode = true;
	settings.shapeEffects = false;
	settings.layerEffects = false;
	settings.outputFormat = ExportFormat::ParseKey("Image|JPEG");
	Render();
	EXPECT_EQ(first->drawCount, 1);
	EXPECT_EQ(second->drawCount, 1);
	EXPECT_EQ(At(30, 30), SquareLayer::kStraight);
}

TEST_F(RenderMgrTest, AudioAndHiddenLayersAreSkipped)
{
	FrameNotingLayer* audio = AddSquare("Audio");
	audio->typeOverride = LT_AUDIO;
	FrameNotingLayer* hidden = AddSquare("Hidden");
	hidden->SetVisible(false);
	Render();
	EXPECT_EQ(first->drawCount, 1);
	EXPECT_EQ(audio->drawCount, 0);
	EXPECT_EQ(hidden->drawCount, 0);
}

TEST_F(RenderMgrTest, TargetWithoutPixelsEndsTheRender)
{
	VD_BaseImage empty;
	settings.targetImage = &empty;
	settings.savePath = VD_Path(folder.Path("render.png").c_str());
	EXPECT_EQ(Render(), 0);
	EXPECT_TRUE(folder.Names().empty());
}

// A camera-immune vector layer with a filled square over the middle quarter of the frame.
MeshLayer* AddVectorSquare(KovoDoc& document, const rgb_color& colour)
{
	auto owned = std::make_unique<MeshLayer>();
	MeshLayer* layer = owned.get();
	document.AddLayer(std::move(owned));
	layer->SetImmuneToCamera(true);
	K_Mesh& mesh = *layer->Mesh();
	const int32_t curve = AddMeshPolygon(
	    mesh, {{-0.25f, -0.25f}, {0.25f, -0.25f}, {0.25f, 0.25f}, {-0.25f, 0.25f}}, true);
	K_Shape* shape = AddMeshShape(mesh, curve, true);
	shape->fMyStyle.fFillCol.SetValue(0, colour);
	shape->fMyStyle.fFillCol.SetCurValue(AnimColor::FromRGB(colour));
	return layer;
}

class RenderMgrVectorTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		document.SetDimensions(64, 64);
		settings.Reset();
		settings.outputFormat = ExportFormat::ParseKey("Image|PNG");
		settings.document = &document;
		settings.targetImage = &target;
	}

	void Render(int32_t size)
	{
		ASSERT_EQ(target.Allocate(size, size, 32), 0);
		KovoRenderMgr manager;
		manager.Begin(&settings);
		RenderToEnd(manager);
	}

	uint32_t At(int32_t x, int32_t y) { return Pixel(*target.Buffer(), x, y); }

	KovoDoc document;
	VD_BaseImage target;
	ExportSettings settings;
};

// Full and half size show the same picture.
TEST_F(RenderMgrVectorTest, VectorLayerFillsTheSameShareOfAnyTargetSize)
{
	AddVectorSquare(document, rgb_color {255, 0, 0, 255});
	for (const int32_t size : {64, 32}) {
		SCOPED_TRACE(size);
		Render(size);
		EXPECT_EQ(At(size / 2, size / 2), 0xFFFF0000u);
		EXPECT_EQ(At(size * 7 / 16, size * 9 / 16), 0xFFFF0000u);
		EXPECT_EQ(At(1, 1), 0u);
		EXPECT_EQ(At(size / 4, size / 2), 0u);
		EXPECT_EQ(At(size / 2, size * 3 / 4), 0u);
	}
}

TEST_F(RenderMgrVectorTest, RendersOfOneFrameWithEffectsAreIdentical)
{
	MeshLayer* layer = AddVectorSquare(document, rgb_color {40, 160, 90, 255});
	layer->fBlur.SetValue(0, 0.02f);
	layer->fAlpha.SetValue(0, 0.7f);
	document.SetNoiseGrain(25);
	settings.startFrame = settings.endFrame = 2;
	Render(64);
	VD_BaseImage first;
	first.CopyFrom(target);
	Render(64);
	bool same = true;
	for (int32_t y = 0; y < 64; y++) {
		for (int32_t x = 0; x < 64; x++)
			same = same && Pixel(*first.Buffer(), x, y) == At(x, y);
	}
	EXPECT_TRUE(same);
	// The blurred, translucent square is there.
	EXPECT_GT(Alpha(At(32, 32)), 100u);
	EXPECT_LT(Alpha(At(32, 32)), 255u);
}

// Drawing buffers draw every frame of a square that moves and changes colour as a render of that
// frame alone does, clearing only what was drawn, and hold only the pages the frames drew, a
// small part of the padded buffer. The fading square composites through a layer buffer of its own, blurred or not.
TEST_F(RenderMgrVectorTest, DrawingBuffersHoldOnlyWhatFramesDrewAndDrawTheSameFrames)
{
	constexpr int32_t kSize = 512;
	constexpr int32_t kFrames = 3;
	MeshLayer* layer = AddVectorSquare(document, rgb_color {40, 160, 90, 255});
	layer->fTranslation.SetValue(1, VD_Vector3(-0.6f, 0.3f, 0.0f));
	layer->fTranslation.SetValue(kFrames, VD_Vector3(0.5f, -0.4f, 0.0f));
	layer->fAlpha.SetValue(1, 1.0f);
	layer->fAlpha.SetValue(kFrames, 0.6f);
	settings.layerEffects = true;
	const auto render = [&](int32_t first, int32_t last, int64_t& drawn) {
		std::vector<std::vector<uint32_t>> frames;
		settings.startFrame = first;
		settings.endFrame = last;
		EXPECT_EQ(target.Allocate(kSize, kSize, 32), 0);
		KovoRenderMgr manager;
		manager.SetFrameSink([&](VD_BaseImage& frame, int32_t, std::string&) {
			std::vector<uint32_t>& pixels = frames.emplace_back();
			for (int32_t y = 0; y < kSize; y++) {
				for (int32_t x = 0; x < kSize; x++)
					pixels.push_back(Pixel(*frame.Buffer(), x, y));
			}
			return true;
		});
		manager.Begin(&settings);
		RenderToEnd(manager);
		EXPECT_FALSE(manager.Failed()) << manager.FailureText();
		drawn = manager.DrawnBytes();
		return frames;
	};
	// The padded buffer of a frame with effects is far larger than the frame.
	const int64_t frameBytes = int64_t(kSize) * kSize * 4;
	for (const bool blurred : {false, true}) {
		layer->fBlur.SetValue(0, blurred ? 0.01f : 0.0f);
		std::vector<std::vector<uint32_t>> alone;
		for (int32_t frame = 1; frame <= kFrames; frame++) {
			int64_t ignored = 0;
			const auto one = render(frame, frame, ignored);
			ASSERT_EQ(one.size(), 1u);
			alone.push_back(one[0]);
		}
		EXPECT_FALSE(alone[0] == alone[kFrames - 1]) << "the square moves";
		int64_t drawn = 0;
		const auto frames = render(1, kFrames, drawn);
		ASSERT_EQ(frames.size(), size_t(kFrames));
		for (int32_t i = 0; i < kFrames; i++)
			EXPECT_TRUE(frames[size_t(i)] == alone[size_t(i)])
			    << "blurred " << blurred << " frame " << i + 1;
		EXPECT_LT(drawn, frameBytes / 2) << "blurred " << blurred;
	}
}

TEST_F(RenderMgrVectorTest, LayeredFileHoldsEveryLayersOwnPixels)
{
	TempFolder folder;
	ASSERT_TRUE(folder.IsValid());
	MeshLayer* red = AddVectorSquare(document, rgb_color {255, 0, 0, 255});
	red->SetName("Red");
	MeshLayer* blue = AddVectorSquare(document, rgb_color {0, 0, 255, 255});
	blue->SetName("Blue");
	blue->fTranslation.SetValue(0, VD_Vector3(0.5f, 0.0f, 0.0f));
	blue->fAlpha.SetValue(0, 0.5f);
	settings.outputFormat = ExportFormat::ParseKey("Image|PSD");
	settings.savePath = VD_Path(folder.Path("layers.psd").c_str());
	settings.startFrame = settings.endFrame = 1;
	// With layer effects off no layer asks for its own buffer; the layers still get theirs.
	for (const bool effects : {true, false}) {
		SCOPED_TRACE(effects);
		settings.layerEffects = effects;
		Render(64);
		VD_PsdReader reader;
		ASSERT_EQ(reader.Open(folder.Path("layers_00001.psd").c_str()), 0);
		ASSERT_EQ(reader.LayerCount(), 2);
		EXPECT_STREQ(reader.LayerName(0).Buffer(), "Red");
		EXPECT_STREQ(reader.LayerName(1).Buffer(), "Blue");
		EXPECT_EQ(reader.LayerOpacity(1), 128);
		VD_BaseImage pixels;
		ASSERT_EQ(reader.ReadLayerPixels(0, pixels, false), 0);
		EXPECT_EQ(Pixel(*pixels.Buffer(), 32, 32), 0xFFFF0000u);
		EXPECT_EQ(Alpha(Pixel(*pixels.Buffer(), 5, 5)), 0u);
		ASSERT_EQ(reader.ReadLayerPixels(1, pixels, false), 0);
		// The record's opacity is applied once, by whoever reads the file.
		EXPECT_EQ(Colour(Pixel(*pixels.Buffer(), 48, 32)).b, 255);
		EXPECT_EQ(Alpha(Pixel(*pixels.Buffer(), 48, 32)), 128u);
		EXPECT_EQ(Alpha(Pixel(*pixels.Buffer(), 20, 32)), 0u);
	}
}

TEST_F(RenderMgrVectorTest, BlendModeAddSumsTheLayers)
{
	AddVectorSquare(document, rgb_color {0x20, 0x40, 0xC0, 255});
	MeshLayer* upper = AddVectorSquare(document, rgb_color {0x20, 0x40, 0xC0, 255});
	upper->SetBlendingMode(4);
	Render(64);
	EXPECT_EQ(At(32, 32), 0xFF4080FFu);
	EXPECT_EQ(At(2, 2), 0u);
	// Without layer effects no layer composites, so the mode has no effect.
	settings.layerEffects = false;
	Render(64);
	EXPECT_EQ(At(32, 32), 0xFF2040C0u);
}

} // namespace
