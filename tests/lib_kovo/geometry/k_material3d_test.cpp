#include "lib_kovo/geometry/k_material3d.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "lib_kovo/layers/kovomodelstate.h"
#include "vd_media/media/media_temp_dir.h"
#include "vd_media/media/movie_test_util.h"
#include "vd_media/pictures/vd_cachedimage.h"
#include "vd_media/pictures/vd_imagefiles.h"

namespace {

// A 32-bit image file of one colour.
std::string Material3DTestImage(const MediaTempDir& dir, const char* name, int32_t width,
    int32_t height, uint32_t argb)
{
	InitImageFiles();
	VD_BaseImage image;
	MakeSolid(image, width, height, argb);
	const std::string path = dir.File(name);
	EXPECT_EQ(SaveImageFile(path.c_str(), &image), 0);
	return path;
}

} // namespace

TEST(K_Material3DTest, DefaultIsOpaqueWhiteWithBlackEdgesAsWideAsNewShapeLines)
{
	KovoModelState& state = KovoModelState::Instance();
	const float saved = state.kovoLineWidth;
	state.kovoLineWidth = 0.125f;
	const K_Material3D material;
	state.kovoLineWidth = saved;
	EXPECT_EQ(material.fColor.r, 255);
	EXPECT_EQ(material.fColor.a, 255);
	EXPECT_TRUE(material.fDrawEdges);
	EXPECT_EQ(material.fEdgeColor.r, 0);
	EXPECT_EQ(material.fEdgeColor.a, 255);
	EXPECT_FLOAT_EQ(material.fEdgeWidth, 0.125f);
	EXPECT_FALSE(material.fSelected);
	EXPECT_STREQ(material.Name(), "");
}

TEST(K_Material3DTest, PathSettersAndTheScriptFields)
{
	K_Material3D material;
	material.SetTexturePath("/media/wood.png");
	std::shared_ptr<VD_FileRef> ref;
	EXPECT_STREQ(material.GetTexturePath(&ref).Buffer(), "/media/wood.png");
	EXPECT_EQ(ref, nullptr);
	material.SetOpacityPath("/media/mask.png");
	material.SetOpacityPath(nullptr);
	EXPECT_STREQ(material.OpacityPath(), "");
	material.SetTexturePathText("/media/oak.png");
	EXPECT_STREQ(material.TexturePath(), "/media/oak.png");
	material.SetTexturePathText(nullptr);
	EXPECT_STREQ(material.TexturePath(), "");
}

TEST(K_Material3DTest, RefersToFileLooksInBothPaths)
{
	K_Material3D material;
	EXPECT_FALSE(material.RefersToFile("wood"));
	material.SetOpacityPath("/media/mask.png");
	EXPECT_TRUE(material.RefersToFile("mask"));
	EXPECT_FALSE(material.RefersToFile("wood"));
	EXPECT_FALSE(material.RefersToFile(""));
	material.SetTexturePath("/media/wood.png");
	EXPECT_TRUE(material.RefersToFile("/media/wood.png"));
	EXPECT_FALSE(material.RefersToFile("/other"));
}

TEST(K_Material3DTest, StillImagesLoadAtMost1024PixelsAndFollowTheDepth)
{
	MediaTempDir dir;
	const std::string wide = Material3DTestImage(dir, "wide.png", 2048, 16, 0xFF102030);
	K_Material3D material;
	material.SetTexturePath(wide.c_str());
	material.UpdateImages(0, 32);
	ASSERT_NE(material.TextureImage(), nullptr);
	ASSERT_TRUE(material.TextureImage()->HasPixels());
	EXPECT_LE(material.TextureImage()->Width(), 1024);
	EXPECT_EQ(material.OpacityImage(), nullptr);

	// A file that is not there leaves the image empty, and the next call tries again.
	K_Material3D missing;
	missing.SetTexturePath(dir.File("gone.png").c_str());
	missing.UpdateImages(0, 32);
	ASSERT_NE(missing.TextureImage(), nullptr);
	EXPECT_FALSE(missing.TextureImage()->HasPixels());
	Material3DTestImage(dir, "gone.png", 4, 4, 0xFF000000);
	missing.UpdateImages(0, 32);
	EXPECT_TRUE(missing.TextureImage()->HasPixels());
}

TEST(K_Material3DTest, AnOpacityImageAloneGetsATextureOfTheMaterialColour)
{
	MediaTempDir dir;
	const std::string mask = Material3DTestImage(dir, "mask.png", 8, 6, 0xFF808080);
	for (const bool transparent : {false, true}) {
		K_Material3D material;
		material.fColor = transparent ? rgb_color {200, 0, 0, 0} : rgb_color {0, 0, 200, 255};
		material.SetOpacityPath(mask.c_str());
		material.UpdateImages(0, 32);
		ASSERT_NE(material.TextureImage(), nullptr);
		VD_CachedImage& texture = *material.TextureImage();
		ASSERT_TRUE(texture.HasPixels()) << transparent;
		EXPECT_EQ(texture.Width(), 8);
		EXPECT_EQ(texture.Height(), 6);
		const uint32_t pixel = PixelAt(texture, 3, 3);
		EXPECT_EQ(pixel, transparent ? 0xFF000000u : 0xFF0000C8u) << transparent;
	}
}

TEST(K_Material3DTest, TextureMoviesClampTheFrame)
{
	MediaTempDir dir;
	const std::string movie = dir.File("clip.mp4");
	ASSERT_TRUE(RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
	    "color=c=red:s=16x16:d=0.2:r=25", "-pix_fmt", "yuv420p", movie}));
	K_Material3D material;
	material.SetTexturePath(movie.c_str());
	for (const int32_t frame : {-5, 0, 1000}) {
		material.UpdateImages(frame, 32);
		ASSERT_NE(material.TextureImage(), nullptr);
		ASSERT_TRUE(material.TextureImage()->HasPixels()) << frame;
		EXPECT_EQ(material.TextureImage()->Width(), 16);
	}
}

TEST(K_Material3DTest, CopiesTakeAttributesAndPathsButNoImages)
{
	MediaTempDir dir;
	const std::string path = Material3DTestImage(dir, "copy.png", 4, 4, 0xFF000000);
	K_Material3D material;
	material.SetName("skin");
	material.fSelected = true;
	material.fColor = {1, 2, 3, 4};
	material.fDrawEdges = false;
	material.fEdgeWidth = 0.5f;
	material.SetTexturePath(path.c_str());
	material.UpdateImages(0, 32);
	const K_Material3D copy(material);
	EXPECT_STREQ(copy.Name(), "skin");
	EXPECT_TRUE(copy.fSelected);
	EXPECT_EQ(copy.fColor.b, 3);
	EXPECT_FALSE(copy.fDrawEdges);
	EXPECT_FLOAT_EQ(copy.fEdgeWidth, 0.5f);
	EXPECT_STREQ(copy.TexturePath(), path.c_str());
	EXPECT_EQ(copy.TextureImage(), nullptr);
}
