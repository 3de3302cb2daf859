// The command-line render of a document whose group runs a live physics world: a square falls
// onto a floor, on one thread and with several alike.

#include "commandline/commandlinerenderer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app_test_util.h"
#include "samplescene.h"

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_curve.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_media/pictures/vd_imagefiles.h"

namespace {

constexpr int32_t kFallFrames = 48;
constexpr int32_t kFallSize = 64;

// A layer of the group holding one filled rectangle of the colour.
MeshLayer* FallBox(
    GroupLayer& group, const char* name, float x0, float y0, float x1, float y1, rgb_color fill)
{
	auto owned = std::make_unique<MeshLayer>();
	MeshLayer* layer = owned.get();
	layer->SetName(name);
	group.AddLayer(std::move(owned), true);
	K_Mesh& mesh = *layer->Mesh();
	auto curve = std::make_unique<K_Curve>(0);
	for (const VD_Vector2& corner :
	    {VD_Vector2(x0, y0), VD_Vector2(x1, y0), VD_Vector2(x1, y1), VD_Vector2(x0, y1)}) {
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
		shape->AddEdge(mesh.CountCurves() - 1, s);
	shape->fHasFill = true;
	shape->fMyStyle.fFillCol.SetValue(0, fill);
	return layer;
}

// The falling square over the floor, physics on from frame 1.
std::string FallDocument(const TempFolder& folder)
{
	KovoDoc document;
	document.SetDimensions(kFallSize, kFallSize);
	document.SetFps(24.0f);
	document.SetStartFrame(1);
	document.SetEndFrame(kFallFrames);
	document.SetBackCol(rgb_color {236, 232, 220, 255});
	auto owned = std::make_unique<GroupLayer>();
	GroupLayer* group = owned.get();
	group->SetName("World");
	document.AddLayer(std::move(owned));
	group->fPhysicsSwitch.SetValue(1, true);
	MeshLayer* floor
	    = FallBox(*group, "Floor", -1.0f, -0.8f, 1.0f, -0.6f, rgb_color {90, 90, 90, 255});
	floor->PhysicsOptions().fStaticBody = true;
	MeshLayer* square
	    = FallBox(*group, "Square", -0.2f, 0.4f, 0.2f, 0.8f, rgb_color {210, 20, 20, 255});
	square->PhysicsOptions().fRestitution = 0.0f;
	const std::string path = folder.File("fall.kovoproj");
	return folder.Write("fall.kovoproj", SampleSceneJson(document, path.c_str()));
}

// The middle row of the square's pixels in the image's middle column; -1 when none is there.
float FallSquareRow(const std::string& path)
{
	VD_BaseImage image;
	if (ReadImageFile(path.c_str(), &image) != 0 || image.Width() != kFallSize)
		return -1.0f;
	const int32_t x = image.Width() / 2;
	int32_t first = -1;
	int32_t last = -1;
	for (int32_t y = 0; y < image.Height(); y++) {
		const uint8_t* p = image.PixelAddress(x, y);
		// Red in either channel order: one strong outer channel and a weak green.
		if (p[1] < 80 && (p[0] > 150 || p[2] > 150)) {
			if (first < 0)
				first = y;
			last = y;
		}
	}
	return first < 0 ? -1.0f : (float(first) + float(last)) / 2.0f;
}

} // namespace

TEST(RenderPhysics, FallingSquareSettlesOnTheFloorInEveryMode)
{
	TempFolder folder;
	const std::string document = FallDocument(folder);
	std::vector<float> rows[2];
	int32_t mode = 0;
	for (const char* multithread : {"no", "yes"}) {
		SCOPED_TRACE(multithread);
		const std::string out = folder.File(std::string("out-") + multithread);
		std::filesystem::create_directories(out);
		const std::string command = ShellQuoted(KOVO_PROGRAM) + " -r " + ShellQuoted(document)
		    + " -format png -start 1 -end " + std::to_string(kFallFrames) + " -multithread "
		    + multithread + " -outfolder " + ShellQuoted(out) + " >/dev/null 2>&1; echo $?";
		ASSERT_EQ(ToolOutput(command), "0\n");
		for (int32_t frame = 1; frame <= kFallFrames; frame++) {
			char name[32];
			std::snprintf(name, sizeof(name), "/fall_%05d.png", frame);
			rows[mode].push_back(FallSquareRow(out + name));
			ASSERT_GE(rows[mode].back(), 0.0f) << frame;
		}
		const std::vector<float>& row = rows[mode];
		// Image rows grow downwards: the square falls over the first frames...
		for (int32_t frame = 2; frame <= 6; frame++)
			EXPECT_GT(row[frame - 1], row[frame - 2]) << frame;
		EXPECT_GT(row[20], row[0] + 10.0f);
		// ...and rests on the floor over the last ones.
		for (int32_t frame = 31; frame <= kFallFrames; frame++)
			EXPECT_EQ(row[frame - 1], row[29]) << frame;
		mode++;
	}
	EXPECT_EQ(rows[0], rows[1]);
}
