#include "vd_platform/fbx/vdp_fbx.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "vd_platform/fbx/fbx_test_reader.h"

namespace {

using namespace vdp;

// Three textures: two over one file, one over a file that is not there.
class FbxMediaEmbed : public testing::Test {
protected:
	void SetUp() override
	{
		char folder[] = "/tmp/vdp_fbxmedia_XXXXXX";
		ASSERT_NE(mkdtemp(folder), nullptr);
		fFolder = folder;
		fFile = fFolder + "/tex.png";
		std::ofstream(fFile, std::ios::binary) << std::string("\x89PNG\r\n\x1a\nabc", 11);
		for (const char* name : {"a", "b", "c"}) {
			FbxFileTexture* texture = FbxFileTexture::Create(fScene, name);
			texture->SetFileName(name[0] == 'c' ? (fFolder + "/missing.png").c_str() : fFile.c_str());
		}
	}
	void TearDown() override
	{
		std::remove(fFile.c_str());
		rmdir(fFolder.c_str());
	}

	std::unique_ptr<FbxManager> fManager = FbxManager::Create();
	FbxScene* fScene = FbxScene::Create(fManager.get(), "scene");
	std::string fFolder;
	std::string fFile;
};

TEST_F(FbxMediaEmbed, OneClipPerFileConnectedToEachTexture)
{
	EXPECT_EQ(FbxEmbedMedia(*fScene), 1) << "the missing file";
	FbxTestFile file;
	ASSERT_TRUE(file.Parse(FbxAsciiText(*fScene)));
	const auto clips = file.ObjectsOf("Video");
	ASSERT_EQ(clips.size(), 1u);
	const FbxTestElement* clip = clips[0];
	EXPECT_EQ(clip->values.back(), "Clip");
	ASSERT_NE(clip->Child("Content"), nullptr);
	// Base64 of the eleven bytes.
	EXPECT_EQ(clip->Child("Content")->values[0], "iVBORw0KGgphYmM=");
	ASSERT_NE(clip->Child("RelativeFilename"), nullptr);
	EXPECT_EQ(clip->Child("RelativeFilename")->values[0], "tex.png");
	EXPECT_EQ(clip->Property("Path").back(), fFile);
	for (const char* name : {"a", "b"}) {
		const FbxTestElement* texture = file.ObjectNamed("Texture", name);
		ASSERT_NE(texture, nullptr);
		EXPECT_EQ(file.Sources(texture->ID(), "Video").size(), 1u) << name;
	}
	const FbxTestElement* missing = file.ObjectNamed("Texture", "c");
	ASSERT_NE(missing, nullptr);
	EXPECT_TRUE(file.Sources(missing->ID(), "Video").empty());
}

} // namespace
