// The command-line render of a document whose particle layer sprays a small vector square: the
// same seed gives the same frame whether it is rendered in a run, alone or again.

#include "commandline/commandlinerenderer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "app_test_util.h"
#include "samplescene.h"

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_curve.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/particles/particlelayer.h"
#include "lib_kovo/vector/meshlayer.h"

namespace {

constexpr int32_t kSprayFrames = 12;
constexpr int32_t kSpraySize = 96;

// A small filled square for the particles to show.
std::unique_ptr<MeshLayer> SprayDrop()
{
	auto layer = std::make_unique<MeshLayer>();
	layer->SetName("Drop");
	K_Mesh& mesh = *layer->Mesh();
	auto curve = std::make_unique<K_Curve>(0);
	for (const VD_Vector2& corner : {VD_Vector2(-0.04f, -0.04f), VD_Vector2(0.04f, -0.04f),
	         VD_Vector2(0.04f, 0.04f), VD_Vector2(-0.04f, 0.04f)}) {
		auto point = std::make_unique<K_Point>(0);
		point->SetPos(corner, 0);
		point->fPos = corner;
		mesh.AddPointObject(std::move(point));
		curve->AppendPoint(mesh.CountPoints() - 1, 0, 0.0f);
	}
	curve->fClosed = true;
	mesh.AddCurve(std::move(curve));
	mesh.RelinkPointsToCurves();
	K_Shape* shape = mesh.AddShape(std::make_unique<K_Shape>(0));
	for (int32_t s = 0; s < 4; s++)
		shape->AddEdge(0, s);
	shape->fHasFill = true;
	shape->fMyStyle.fFillCol.SetValue(0, rgb_color {200, 30, 30, 255});
	return layer;
}

// The drop inside a particle layer (seed 7), or inside a plain group.
std::string SprayDocument(const TempFolder& folder, bool particles)
{
	KovoDoc document;
	document.SetDimensions(kSpraySize, kSpraySize);
	document.SetFps(24.0f);
	document.SetStartFrame(1);
	document.SetEndFrame(kSprayFrames);
	document.SetBackCol(rgb_color {236, 232, 220, 255});
	if (particles) {
		auto owned = std::make_unique<ParticleLayer>();
		ParticleLayer* layer = owned.get();
		layer->SetName("Spray");
		document.AddLayer(std::move(owned));
		layer->AddLayer(SprayDrop(), true);
		layer->SetRandomSeed(7);
		layer->SetNumParticles(40, 10);
		layer->SetLifetime(10);
		layer->SetSourceDimensions(VD_Vector3(0.4f, 0.1f, 0.0f));
		layer->SetVelocity(1.0f, 0.5f);
		layer->SetDirection(1.5707964f, 0.6f);
		layer->FinalizeSettings();
	} else {
		auto owned = std::make_unique<GroupLayer>();
		owned->SetName("Spray");
		GroupLayer* group = owned.get();
		document.AddLayer(std::move(owned));
		group->AddLayer(SprayDrop(), true);
	}
	const char* name = particles ? "spray.kovoproj" : "plain.kovoproj";
	const std::string path = folder.File(name);
	return folder.Write(name, SampleSceneJson(document, path.c_str()));
}

std::string RenderFrames(const TempFolder& folder, const std::string& document, const char* tag,
    int32_t start, int32_t end)
{
	const std::string out = folder.File(tag);
	std::filesystem::create_directories(out);
	const std::string command = ShellQuoted(KOVO_PROGRAM) + " -r " + ShellQuoted(document)
	    + " -format png -start " + std::to_string(start) + " -end " + std::to_string(end)
	    + " -outfolder " + ShellQuoted(out) + " >/dev/null 2>&1; echo $?";
	EXPECT_EQ(ToolOutput(command), "0\n");
	return out;
}

std::string FrameBytes(const std::string& folder, const std::string& stem, int32_t frame)
{
	char name[64];
	std::snprintf(name, sizeof(name), "/%s_%05d.png", stem.c_str(), frame);
	std::ifstream file(folder + name, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

} // namespace

TEST(RenderParticles, AFrameLooksTheSameInARunAloneAndAgain)
{
	TempFolder folder;
	const std::string spray = SprayDocument(folder, true);
	const std::string run = RenderFrames(folder, spray, "run", 1, kSprayFrames);
	const std::string again = RenderFrames(folder, spray, "again", 1, kSprayFrames);
	const std::string alone = RenderFrames(folder, spray, "alone", kSprayFrames, kSprayFrames);
	const std::string plain
	    = RenderFrames(folder, SprayDocument(folder, false), "plain", kSprayFrames, kSprayFrames);

	const std::string last = FrameBytes(run, "spray", kSprayFrames);
	ASSERT_FALSE(last.empty());
	EXPECT_EQ(FrameBytes(alone, "spray", kSprayFrames), last);
	EXPECT_EQ(FrameBytes(again, "spray", kSprayFrames), last);
	const std::string first = FrameBytes(run, "spray", 1);
	ASSERT_FALSE(first.empty());
	EXPECT_NE(first, last);
	const std::string group = FrameBytes(plain, "plain", kSprayFrames);
	ASSERT_FALSE(group.empty());
	EXPECT_NE(group, last);
}
