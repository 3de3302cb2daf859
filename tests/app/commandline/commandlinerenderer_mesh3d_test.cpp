// The command-line render of a document whose 3D layer holds a model with broken faces: corners
// past the points, a one-corner face and a material index below zero. The document reads and
// every frame is written; a face whose corner count is not a number stops the load.

#include "commandline/commandlinerenderer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app_test_util.h"
#include "samplescene.h"

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_material3d.h"
#include "lib_kovo/geometry/k_mesh3d.h"
#include "lib_kovo/mesh3d/mesh3dlayer.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_media/pictures/vd_imagefiles.h"

namespace {

constexpr int32_t kModelFrames = 3;

std::string BrokenModelDocument(const TempFolder& folder)
{
	KovoDoc document;
	document.SetDimensions(64, 48);
	document.SetStartFrame(1);
	document.SetEndFrame(kModelFrames);
	document.SetBackCol(rgb_color {255, 255, 255, 255});
	auto owned = std::make_unique<Mesh3DLayer>();
	owned->SetName("Model");
	K_Mesh3D& mesh = *owned->Mesh();
	mesh.AddPoint(VD_Vector3(-0.5f, -0.5f, 0.0f));
	mesh.AddPoint(VD_Vector3(0.5f, -0.5f, 0.0f));
	mesh.AddPoint(VD_Vector3(0.0f, 0.5f, 0.0f));
	mesh.CreateNewMaterial("red")->fColor = rgb_color {255, 0, 0, 255};
	mesh.AddFace(0, 1, 2);
	K_Face3D outside;
	outside.numP = 4;
	outside.p1 = 0;
	outside.p2 = 7;
	outside.p3 = -40;
	outside.p4 = 2;
	outside.matID = 99;
	mesh.AppendFace(outside);
	K_Face3D lone;
	lone.numP = 1;
	lone.p1 = 2;
	lone.matID = -5;
	mesh.AppendFace(lone);
	K_Face3D odd;
	odd.numP = 3;
	odd.p1 = 0;
	odd.p2 = 1;
	odd.p3 = 2;
	odd.matID = -5;
	mesh.AppendFace(odd);
	mesh.RebuildNormals(true);
	mesh.RebuildEdgeList();
	document.AddLayer(std::move(owned));
	const std::string path = folder.File("model.kovoproj");
	return folder.Write("model.kovoproj", SampleSceneJson(document, path.c_str()));
}

std::string RenderModel(const TempFolder& folder, const std::string& document, const char* tag)
{
	const std::string out = folder.File(tag);
	std::filesystem::create_directories(out);
	return ToolOutput(ShellQuoted(KOVO_PROGRAM) + " -r " + ShellQuoted(document)
	    + " -format png -start 1 -end " + std::to_string(kModelFrames) + " -outfolder "
	    + ShellQuoted(out) + " 2>&1; echo $?");
}

// A 640 x 360 document whose 3D layer holds one red quad, corners at plus and minus 0.5,
// drawn unshaded and without edges.
std::string RedQuadDocument(const TempFolder& folder)
{
	KovoDoc document;
	document.SetDimensions(640, 360);
	document.SetStartFrame(1);
	document.SetEndFrame(1);
	document.SetBackCol(rgb_color {255, 255, 255, 255});
	auto owned = std::make_unique<Mesh3DLayer>();
	owned->SetName("Quad");
	Mesh3DOptions& options = owned->Options();
	options.fShadingMode = SHADING_NONE;
	K_Mesh3D& mesh = *owned->Mesh();
	mesh.CreateNewMaterial("red")->fColor = rgb_color {255, 0, 0, 255};
	mesh.AddPoint(VD_Vector3(-0.5f, -0.5f, 0.0f));
	mesh.AddPoint(VD_Vector3(0.5f, -0.5f, 0.0f));
	mesh.AddPoint(VD_Vector3(0.5f, 0.5f, 0.0f));
	mesh.AddPoint(VD_Vector3(-0.5f, 0.5f, 0.0f));
	mesh.AddFace(0, 1, 2, 3);
	mesh.RebuildEdgeList();
	document.AddLayer(std::move(owned));
	const std::string path = folder.File("quad.kovoproj");
	return folder.Write("quad.kovoproj", SampleSceneJson(document, path.c_str()));
}

bool QuadPixelNear(VD_BaseImage& image, int32_t x, int32_t y, const rgb_color& expected)
{
	const uint8_t* p = image.PixelAddress(x, y);
	return std::abs(p[2] - expected.r) <= 8 && std::abs(p[1] - expected.g) <= 8
	    && std::abs(p[0] - expected.b) <= 8 && std::abs(p[3] - expected.a) <= 8;
}

} // namespace

TEST(RenderMesh3D, ARedQuadRendersInTheMiddleOfTheFrame)
{
	TempFolder folder;
	const std::string document = RedQuadDocument(folder);
	const std::string out = folder.File("quad");
	std::filesystem::create_directories(out);
	const std::string output = ToolOutput(ShellQuoted(KOVO_PROGRAM) + " -r "
	    + ShellQuoted(document) + " -format png -start 1 -end 1 -outfolder " + ShellQuoted(out)
	    + " 2>&1; echo $?");
	ASSERT_EQ(output.substr(output.size() - 2), "0\n") << output;
	InitImageFiles();
	VD_BaseImage frame;
	ASSERT_EQ(ReadImageFile((out + "/quad_00001.png").c_str(), &frame), 0);
	ASSERT_EQ(frame.Width(), 640);
	ASSERT_EQ(frame.Height(), 360);
	EXPECT_TRUE(QuadPixelNear(frame, 320, 180, rgb_color {255, 0, 0, 255}));
	// Outside the quad a PNG frame is transparent.
	EXPECT_TRUE(QuadPixelNear(frame, 100, 180, rgb_color {0, 0, 0, 0}));
}

TEST(RenderMesh3D, BrokenFacesReadAndEveryFrameIsWritten)
{
	TempFolder folder;
	const std::string document = BrokenModelDocument(folder);
	const std::string output = RenderModel(folder, document, "out");
	EXPECT_EQ(output.substr(output.size() - 2), "0\n") << output;
	for (int32_t frame = 1; frame <= kModelFrames; frame++) {
		char name[64];
		std::snprintf(name, sizeof(name), "out/model_%05d.png", frame);
		EXPECT_TRUE(std::filesystem::exists(folder.File(name))) << name;
	}
}

TEST(RenderMesh3D, AFaceCornerCountThatIsNoNumberStopsTheLoad)
{
	TempFolder folder;
	std::string text = FileText(BrokenModelDocument(folder));
	// The first face's corner count, written with or without a space after the colon.
	const std::string key = "\"numP\":";
	size_t at = text.find(key);
	ASSERT_NE(at, std::string::npos);
	at += key.size();
	while (text[at] == ' ')
		at++;
	ASSERT_EQ(text[at], '3');
	text.replace(at, 1, "\"x\"");
	const std::string document = folder.Write("model.kovoproj", text);
	const std::string output = RenderModel(folder, document, "out");
	EXPECT_NE(output.substr(output.size() - 2), "0\n") << output;
	EXPECT_NE(output.find("numP"), std::string::npos) << output;
	EXPECT_FALSE(std::filesystem::exists(folder.File("out/model_00001.png")));
}
