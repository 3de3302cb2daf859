#include "lib_kovo/render/kovorenderoutput.h"

#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib_kovo/render/exportformat.h"
#include "lib_kovo/render/exportsettings.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/vector/meshlayer.h"
#include "lib_kovo/meshlayer_test_util.h"
#include "lib_kovo/render_test_support.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/foundation/rgb_color.h"

namespace {

void Touch(const std::string& path)
{
	std::ofstream(path) << "x";
}

bool Exists(const std::string& path)
{
	return std::filesystem::exists(path);
}

class RenderOutputFilesTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_TRUE(folder.IsValid());
		settings.Reset();
		settings.outputFormat = ExportFormat::ParseKey("Image|PNG");
		settings.savePath = VD_Path(folder.Path("render.png").c_str());
		settings.startFrame = 1;
		settings.endFrame = 5;
		settings.frameInc = 1;
	}

	std::string Unique() { return UniqueOutputPath(settings).Buffer(); }

	TempFolder folder;
	ExportSettings settings;
};

TEST_F(RenderOutputFilesTest, UniquePathOfFramesLooksAtTheFirstFrameFile)
{
	// Nothing there yet: the first numbered variant is already free.
	EXPECT_EQ(Unique(), folder.Path("render_1.png"));
	Touch(folder.Path("render_00001.png"));
	EXPECT_EQ(Unique(), folder.Path("render_1.png"));
	Touch(folder.Path("render_1_00001.png"));
	EXPECT_EQ(Unique(), folder.Path("render_2.png"));
	// Other frames of a variant do not count.
	Touch(folder.Path("render_2_00002.png"));
	EXPECT_EQ(Unique(), folder.Path("render_2.png"));
}

TEST_F(RenderOutputFilesTest, UniquePathOfOneFileNumbersOnlyWhenTaken)
{
	settings.outputFormat = ExportFormat::ParseKey("Movie|Animated GIF");
	settings.savePath = VD_Path(folder.Path("anim.gif").c_str());
	EXPECT_EQ(Unique(), folder.Path("anim.gif"));
	Touch(folder.Path("anim.gif"));
	EXPECT_EQ(Unique(), folder.Path("anim_1.gif"));
}

TEST_F(RenderOutputFilesTest, ExistenceFollowsTheFramesTheRangeWrites)
{
	settings.frameInc = 2;
	EXPECT_FALSE(OutputFilesExist(settings));
	// Frames 2 and 4 are not written with this stepping.
	Touch(folder.Path("render_00002.png"));
	Touch(folder.Path("render_00004.png"));
	EXPECT_FALSE(OutputFilesExist(settings));
	Touch(folder.Path("render_00005.png"));
	EXPECT_TRUE(OutputFilesExist(settings));
}

TEST_F(RenderOutputFilesTest, FolderNamedLikeAFrameIsNoOutputFile)
{
	std::filesystem::create_directory(folder.Path("render_00001.png"));
	EXPECT_FALSE(OutputFilesExist(settings));
	// Neither deleted nor missing: the one frame of this range reports no success.
	settings.endFrame = 1;
	EXPECT_FALSE(DeleteOutputFiles(settings));
	EXPECT_TRUE(Exists(folder.Path("render_00001.png")));
}

TEST_F(RenderOutputFilesTest, HalfRateExistenceUsesTheGaplessNumbers)
{
	settings.halfFps = true;
	settings.endFrame = 10;
	// Frame 9 is the fifth frame written.
	Touch(folder.Path("render_00005.png"));
	EXPECT_TRUE(OutputFilesExist(settings));
	settings.endFrame = 8;
	EXPECT_FALSE(OutputFilesExist(settings));
}

TEST_F(RenderOutputFilesTest, DeletesTheFramesOfTheRangeOnly)
{
	settings.endFrame = 2;
	Touch(folder.Path("render_00001.png"));
	Touch(folder.Path("render_00003.png"));
	Touch(folder.Path("other.png"));
	EXPECT_TRUE(DeleteOutputFiles(settings));
	EXPECT_FALSE(Exists(folder.Path("render_00001.png")));
	EXPECT_TRUE(Exists(folder.Path("render_00003.png")));
	EXPECT_TRUE(Exists(folder.Path("other.png")));
}

TEST_F(RenderOutputFilesTest, OneFileIsDeletedOrAlreadyGone)
{
	settings.outputFormat = ExportFormat::ParseKey("Movie|Animated GIF");
	settings.savePath = VD_Path(folder.Path("anim.gif").c_str());
	EXPECT_FALSE(OutputFilesExist(settings));
	EXPECT_TRUE(DeleteOutputFiles(settings));
	Touch(folder.Path("anim.gif"));
	EXPECT_TRUE(OutputFilesExist(settings));
	EXPECT_TRUE(DeleteOutputFiles(settings));
	EXPECT_FALSE(Exists(folder.Path("anim.gif")));
	// A folder in its place is kept and reported.
	std::filesystem::create_directory(folder.Path("anim.gif"));
	EXPECT_FALSE(OutputFilesExist(settings));
	EXPECT_FALSE(DeleteOutputFiles(settings));
	EXPECT_TRUE(Exists(folder.Path("anim.gif")));
}

TEST(RenderDocumentImageTest, LongerSideIsTheMaximumSize)
{
	const struct {
		int32_t width, height, maxSize, expectedWidth, expectedHeight;
	} cases[] = {
	    {1920, 1080, 256, 256, 144},
	    {1080, 1920, 256, 144, 256},
	    {500, 500, 64, 64, 64},
	    // 872 / 486 x 100 = 179.4; the height 55.7 rounds up.
	    {486, 872, 100, 56, 100},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
		KovoDoc document;
		document.SetDimensions(c.width, c.height);
		VD_BaseImage image;
		EXPECT_EQ(RenderDocumentImage(&document, 0, &image, c.maxSize), 0);
		EXPECT_EQ(image.Width(), c.expectedWidth);
		EXPECT_EQ(image.Height(), c.expectedHeight);
		EXPECT_EQ(image.Depth(), 32);
	}
}

TEST(RenderDocumentImageTest, RendersTheFrameWithTheBackgroundAndRestoresTheViewMode)
{
	KovoDoc document;
	document.SetDimensions(64, 64);
	document.SetBackCol(rgb_color {0, 0, 255, 255});
	auto owned = std::make_unique<FrameNotingLayer>();
	FrameNotingLayer* layer = owned.get();
	document.AddLayer(std::move(owned));
	KovoModelState::Instance().brvxViewMode = 3;
	VD_BaseImage image;
	ASSERT_EQ(RenderDocumentImage(&document, 6, &image, 64), 0);
	EXPECT_EQ(KovoModelState::Instance().brvxViewMode, 3);
	KovoModelState::Instance().brvxViewMode = 0;
	EXPECT_EQ(layer->frames, std::vector<int32_t>({6}));
	// JPEG output: the background colour stays under a clear alpha.
	EXPECT_EQ(Pixel(*image.Buffer(), 2, 2), 0x000000FFu);
	EXPECT_EQ(Pixel(*image.Buffer(), 30, 30), SquareLayer::kStraight);
}

TEST(RenderDocumentImageTest, RefusesAMissingImage)
{
	KovoDoc document;
	EXPECT_NE(RenderDocumentImage(&document, 0, nullptr, 64), 0);
}

class RenderLayerToImageTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		document.SetDimensions(64, 64);
		auto owned = std::make_unique<SquareLayer>();
		layer = owned.get();
		document.AddLayer(std::move(owned));
	}

	// A vector layer with a filled rectangle of the size about its origin.
	MeshLayer* AddRectangle(float width, float height)
	{
		auto owned = std::make_unique<MeshLayer>();
		MeshLayer* mesh = owned.get();
		document.AddLayer(std::move(owned));
		const float x = width / 2.0f, y = height / 2.0f;
		const int32_t curve
		    = AddMeshPolygon(*mesh->Mesh(), {{-x, -y}, {x, -y}, {x, y}, {-x, y}}, true);
		AddMeshShape(*mesh->Mesh(), curve, true);
		return mesh;
	}

	KovoDoc document;
	SquareLayer* layer = nullptr;
	VD_BaseImage image;
};

TEST_F(RenderLayerToImageTest, EmptyBoundsGiveASmallClearImage)
{
	auto owned = std::make_unique<MeshLayer>();
	MeshLayer* empty = owned.get();
	document.AddLayer(std::move(owned));
	ASSERT_EQ(image.Allocate(20, 20, 32), 0);
	image.Fill(rgb_color {255, 255, 255, 255});
	ASSERT_EQ(RenderLayerToImage(empty, 0, &image, 128, -1.0f, false, 0), 0);
	EXPECT_EQ(image.Width(), 8);
	EXPECT_EQ(image.Height(), 8);
	EXPECT_EQ(Pixel(*image.Buffer(), 3, 3), 0u);
}

TEST_F(RenderLayerToImageTest, SizeFollowsTheGrownBounds)
{
	// Grown by 1/15 on each side the box is 2 x 1.
	const float grow = 2.0f / 15.0f;
	MeshLayer* rectangle = AddRectangle(2.0f - grow, 1.0f - grow);
	const struct {
		float aspect;
		int32_t minSize, expectedWidth, expectedHeight;
	} cases[] = {
	    {-1.0f, 0, 128, 64},
	    {-1.0f, 96, 192, 96},
	    {1.0f, 0, 128, 128},
	    {0.5f, 0, 64, 128},
	    {4.0f, 0, 128, 32},
	};
	for (const bool fastDraw : {true, false}) {
		for (const auto& c : cases) {
			SCOPED_TRACE(std::to_string(c.aspect) + " " + std::to_string(c.minSize));
			ASSERT_EQ(
			    RenderLayerToImage(rectangle, 0, &image, 128, c.aspect, fastDraw, c.minSize), 0);
			EXPECT_EQ(image.Width(), c.expectedWidth);
			EXPECT_EQ(image.Height(), c.expectedHeight);
		}
	}
}

TEST_F(RenderLayerToImageTest, LayerFillsThePictureOnAClearGround)
{
	MeshLayer* rectangle = AddRectangle(0.5f, 0.5f);
	rectangle->fTranslation.SetValue(0, VD_Vector3(3.0f, -2.0f, 0.0f));
	document.SetBackCol(rgb_color {0, 255, 0, 255});
	ASSERT_EQ(RenderLayerToImage(rectangle, 0, &image, 64, -1.0f, false, 0), 0);
	ASSERT_EQ(image.Width(), 64);
	// Framed on its own bounds wherever the layer stands; the ground is clear.
	EXPECT_EQ(Alpha(Pixel(*image.Buffer(), 32, 32)), 255u);
	EXPECT_EQ(Pixel(*image.Buffer(), 1, 1), 0u);
}

TEST_F(RenderLayerToImageTest, LeavesTheLayerAndItsDocumentAsTheyWere)
{
	layer->fTranslation.SetValue(0, VD_Vector3(0.5f, 0.0f, 0.0f));
	document.Refresh(2, false, false);
	const int32_t viewMode = KovoModelState::Instance().brvxViewMode;
	ASSERT_EQ(RenderLayerToImage(layer, 5, &image, 64, -1.0f, false, 0), 0);
	EXPECT_EQ(document.CountLayers(), 1);
	EXPECT_EQ(document.Layer(0), layer);
	EXPECT_EQ(layer->CurFrame(), 2);
	EXPECT_FLOAT_EQ(layer->fTranslation.GetValue(0).x, 0.5f);
	EXPECT_EQ(KovoModelState::Instance().brvxViewMode, viewMode);
	EXPECT_EQ(layer->drawCount, 0);
}

} // namespace

// The budget is the largest frame the Project Settings make, in pixels, whatever the shape.
TEST(RenderBudgetTest, FramesUpToNineThousandSquaredPixelsRender)
{
	const struct {
		int32_t width;
		int32_t height;
		bool renders;
	} cases[] = {
	    {1, 1, true},
	    {9000, 9000, true},
	    {9001, 9000, false},
	    {81000000, 1, true},
	    {81000001, 1, false},
	    {65536, 65536, false},
	    {INT32_MAX, INT32_MAX, false},
	    {0, 100, false},
	    {100, -1, false},
	};
	for (const auto& c : cases) {
		EXPECT_EQ(FrameWithinRenderBudget(c.width, c.height), c.renders)
		    << c.width << " x " << c.height;
	}
	EXPECT_STREQ(FrameTooLargeMessage("/a/b.kovo", 65536, 65536).Buffer(),
	    "/a/b.kovo cannot be rendered: its frame of 65536 x 65536 pixels is larger than the "
	    "largest frame the program renders (81000000 pixels, 9000 x 9000).");
}
