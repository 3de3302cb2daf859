// A document whose picture moved with it renders the picture; without the picture it renders
// the shape's own colour, and the run still succeeds.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app_test_util.h"
#include "samplescene.h"

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_curve.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/styles/k_style.h"
#include "lib_kovo/textures/ss_texture2.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_media/pictures/vd_imagefiles.h"

namespace {

constexpr int32_t kTexRunSize = 64;
const rgb_color kTexRunPicture = {40, 160, 220, 255};
const rgb_color kTexRunShape = {210, 20, 20, 255};

// A document filled by one square whose image texture names where the picture lay on the
// machine it was made on.
std::string TexRunDocument(const std::string& path)
{
	KovoDoc document;
	document.SetDimensions(kTexRunSize, kTexRunSize);
	document.SetStartFrame(1);
	document.SetEndFrame(1);
	document.SetBackCol(rgb_color {255, 255, 255, 255});
	auto layer = std::make_unique<MeshLayer>();
	K_Mesh& mesh = *layer->Mesh();
	auto curve = std::make_unique<K_Curve>(0);
	for (const VD_Vector2& corner : {VD_Vector2(-0.8f, -0.8f), VD_Vector2(0.8f, -0.8f),
	         VD_Vector2(0.8f, 0.8f), VD_Vector2(-0.8f, 0.8f)}) {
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
	shape->fMyStyle.fFillCol.SetValue(0, kTexRunShape);
	auto texture = std::make_unique<SS_Texture2>();
	texture->SetFilePath("/kovo-gone/Old/Show/Images/probe.png");
	shape->fMyStyle.SetFillEffect(std::move(texture));
	document.AddLayer(std::move(layer));
	std::ofstream(path, std::ios::binary) << SampleSceneJson(document, path.c_str());
	return path;
}

// The centre pixel of the rendered frame as red, green, blue; all -1 when it cannot be read.
rgb_color TexRunCentre(const std::string& path, bool& read)
{
	VD_BaseImage image;
	read = ReadImageFile(path.c_str(), &image) == 0 && image.Width() == kTexRunSize;
	if (!read)
		return rgb_color {0, 0, 0, 0};
	const uint8_t* p = image.PixelAddress(kTexRunSize / 2, kTexRunSize / 2);
	return rgb_color {p[2], p[1], p[0], p[3]};
}

::testing::AssertionResult TexRunNear(const rgb_color& actual, const rgb_color& expected)
{
	if (std::abs(actual.r - expected.r) > 3 || std::abs(actual.g - expected.g) > 3
	    || std::abs(actual.b - expected.b) > 3) {
		return ::testing::AssertionFailure() << int(actual.r) << "," << int(actual.g) << ","
		                                     << int(actual.b);
	}
	return ::testing::AssertionSuccess();
}

} // namespace

TEST(RenderTexture, APictureMovedWithTheDocumentIsFoundAndAMissingOneLeavesTheShape)
{
	TempFolder folder;
	std::filesystem::create_directories(folder.File("Show/Images"));
	const std::string picturePath = folder.File("Show/Images/probe.png");
	{
		InitImageFiles();
		VD_BaseImage picture;
		ASSERT_EQ(picture.Allocate(16, 16, 32), 0);
		picture.Fill(kTexRunPicture);
		ASSERT_EQ(SaveImageFile(picturePath.c_str(), &picture), 0);
	}
	const std::string document = TexRunDocument(folder.File("Show/Show.kovoproj"));

	for (const bool withPicture : {true, false}) {
		SCOPED_TRACE(withPicture ? "with the picture" : "picture deleted");
		if (!withPicture)
			std::filesystem::remove(picturePath);
		const std::string out = folder.File(withPicture ? "out-found" : "out-missing");
		std::filesystem::create_directories(out);
		const std::string command = ShellQuoted(KOVO_PROGRAM) + " -r " + ShellQuoted(document)
		    + " -format png -start 1 -end 1 -outfolder " + ShellQuoted(out)
		    + " >/dev/null 2>&1; echo $?";
		ASSERT_EQ(ToolOutput(command), "0\n");
		bool read = false;
		const rgb_color centre = TexRunCentre(out + "/Show_00001.png", read);
		ASSERT_TRUE(read);
		EXPECT_TRUE(TexRunNear(centre, withPicture ? kTexRunPicture : kTexRunShape));
	}
}
