#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app_test_util.h"
#include "charactergen/charactergenerator.h"
#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/vector/meshlayer.h"
#include "samplescene.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_media/pictures/vd_imagefiles.h"

namespace {

constexpr int32_t kWalkRenderWidth = 320;
constexpr int32_t kWalkRenderHeight = 240;
constexpr rgb_color kWalkRenderBack {255, 255, 255, 255};

// The Front view of the stock character as a stick figure: its skeleton in a bone layer, one
// bone quad per bone in a vector layer whose points follow that bone, and the walk.
std::unique_ptr<KovoDoc> WalkRenderDocument()
{
	auto document = std::make_unique<KovoDoc>();
	document->SetDimensions(kWalkRenderWidth, kWalkRenderHeight);
	document->SetFps(24.0f);
	document->SetStartFrame(1);
	document->SetEndFrame(30);
	document->SetBackCol(kWalkRenderBack);
	auto rigOwned = std::make_unique<BoneLayer>();
	BoneLayer* rig = rigOwned.get();
	rig->SetName("Front");
	document->AddLayer(std::move(rigOwned));
	auto figureOwned = std::make_unique<MeshLayer>();
	MeshLayer* figure = figureOwned.get();
	figure->SetName("Figure");
	rig->AddLayer(std::move(figureOwned), true);

	CharacterGenerator generator;
	generator.SkinColor = {40, 40, 40, 255};
	generator.PrepareBuildState(kWalkRenderHeight, 24.0f);
	generator.BuildSkeleton(rig->Skeleton());
	generator.SetRestPose(CharacterGenerator::kViewFront);
	rig->Skeleton()->UpdateBoneMatrix(-1);
	K_Mesh* mesh = figure->Mesh();
	for (int32_t bone = 0; bone < CharacterGenerator::kBoneCount; bone++) {
		const int32_t first = mesh->CountPoints();
		generator.BuildBoneSpan(figure, 0.02f, 0.015f, rig, bone, 0.0f);
		for (int32_t i = first; i < mesh->CountPoints(); i++)
			mesh->Point(i)->fParent = bone;
	}
	generator.BuildWalkCycle(CharacterGenerator::kViewFront);
	return document;
}

struct WalkRenderFigure {
	int32_t pixels = 0;
	int32_t top = kWalkRenderHeight;
	int32_t bottom = -1;
	int32_t left = kWalkRenderWidth;
	int32_t right = -1;
};

bool WalkRenderIsFigure(VD_BaseImage& image, int32_t x, int32_t y)
{
	// The frames are written with a clear background: the figure is what is opaque and dark.
	const uint8_t* p = image.PixelAddress(x, y);
	return p[3] > 128 && p[0] < 128 && p[1] < 128 && p[2] < 128;
}

WalkRenderFigure WalkRenderMeasure(VD_BaseImage& image)
{
	WalkRenderFigure figure;
	for (int32_t y = 0; y < image.Height(); y++) {
		for (int32_t x = 0; x < image.Width(); x++) {
			if (!WalkRenderIsFigure(image, x, y))
				continue;
			figure.pixels++;
			figure.top = std::min(figure.top, y);
			figure.bottom = std::max(figure.bottom, y);
			figure.left = std::min(figure.left, x);
			figure.right = std::max(figure.right, x);
		}
	}
	return figure;
}

}  // namespace

TEST(CharacterWalkRender, TwoFramesShowTwoPosesOfTheStickFigure)
{
	TempFolder folder;
	std::unique_ptr<KovoDoc> document = WalkRenderDocument();
	const std::string path = folder.File("walk.kovoproj");
	folder.Write("walk.kovoproj", SampleSceneJson(*document, path.c_str()));
	const std::string out = folder.File("out");
	std::filesystem::create_directories(out);
	const std::string command = ShellQuoted(KOVO_PROGRAM) + " -r " + ShellQuoted(path)
	    + " -format png -start 6 -end 12 -outfolder " + ShellQuoted(out) + " 2>&1; echo $?";
	const std::string output = ToolOutput(command);
	ASSERT_EQ(output.substr(output.size() - 2), "0\n") << output;
	InitImageFiles();
	VD_BaseImage first;
	VD_BaseImage second;
	ASSERT_EQ(ReadImageFile((out + "/walk_00006.png").c_str(), &first), 0);
	ASSERT_EQ(ReadImageFile((out + "/walk_00012.png").c_str(), &second), 0);
	ASSERT_EQ(first.Width(), kWalkRenderWidth);
	ASSERT_EQ(first.Height(), kWalkRenderHeight);
	// For a look by eye: keep the frames and the document under this path prefix.
	if (const char* keep = std::getenv("KOVO_WALK_RENDER_KEEP")) {
		std::filesystem::copy_file(out + "/walk_00006.png", std::string(keep) + "_6.png",
		    std::filesystem::copy_options::overwrite_existing);
		std::filesystem::copy_file(out + "/walk_00012.png", std::string(keep) + "_12.png",
		    std::filesystem::copy_options::overwrite_existing);
		std::filesystem::copy_file(path, std::string(keep) + ".kovoproj",
		    std::filesystem::copy_options::overwrite_existing);
	}
	int32_t differing = 0;
	for (VD_BaseImage* image : {&first, &second}) {
		const WalkRenderFigure figure = WalkRenderMeasure(*image);
		// A thin figure: present, but far from filling the frame.
		EXPECT_GT(figure.pixels, 500);
		EXPECT_LT(figure.pixels, kWalkRenderWidth * kWalkRenderHeight / 6);
		// Standing in the middle of the frame, head to feet inside it.
		EXPECT_GT(figure.top, kWalkRenderHeight / 20);
		EXPECT_LT(figure.bottom, kWalkRenderHeight - kWalkRenderHeight / 20);
		EXPECT_GT(figure.bottom - figure.top, kWalkRenderHeight / 3);
		EXPECT_GT(figure.left, kWalkRenderWidth / 5);
		EXPECT_LT(figure.right, kWalkRenderWidth - kWalkRenderWidth / 5);
	}
	for (int32_t y = 0; y < kWalkRenderHeight; y++)
		for (int32_t x = 0; x < kWalkRenderWidth; x++)
			if (WalkRenderIsFigure(first, x, y) != WalkRenderIsFigure(second, x, y))
				differing++;
	EXPECT_GT(differing, 100);
}
