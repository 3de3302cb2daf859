#include "lib_kovo/document/kovodoc.h"
#include "support/skip_missing.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "lib_kovo/image/imagelayer.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_memstream.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_media/pictures/vd_imagefiles.h"
#include "vd_platform/process/vdp_process.h"

namespace fs = std::filesystem;

namespace {

// A document of two image layers over one picture and a third over another, exported as FBX
// into a folder that already holds a folder of the user's named like the old texture folder.
class DocFbxMedia : public testing::Test {
protected:
	static void SetUpTestSuite() { InitImageFiles(); }
	void SetUp() override
	{
		char pattern[] = "/tmp/kovodoc_fbxmedia_XXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr);
		fFolder = pattern;
		fUserFolder = fFolder + "/_fbx_export_temp_images_";
		fs::create_directories(fUserFolder);
		std::ofstream(fUserFolder + "/keep.txt") << "mine";
		fDocument.SetDimensions(320, 240);
		const std::string red = Picture("red.png", rgb_color {255, 0, 0, 255});
		const std::string clear = Picture("clear.png", rgb_color {0, 0, 255, 128});
		Add("Front", red);
		Add("Twin", red);
		Add("Glass", clear);
		fPath = fFolder + "/scene.fbx";
		fOptions.Set("path", fPath.c_str());
		fOptions.Set("htmlFolderPath", fFolder.c_str());
	}
	void TearDown() override { fs::remove_all(fFolder); }

	std::string Picture(const char* name, rgb_color colour)
	{
		VD_BaseImage picture;
		EXPECT_EQ(picture.Allocate(24, 12, 32), 0);
		picture.Fill(colour);
		const std::string path = fFolder + "/" + name;
		EXPECT_EQ(SaveImageFile(path.c_str(), &picture), 0);
		return path;
	}
	void Add(const char* name, const std::string& picture)
	{
		auto layer = std::make_unique<ImageLayer>();
		layer->SetName(name);
		layer->SetSourceImage(picture.c_str());
		fDocument.AddLayer(std::move(layer));
	}
	std::string Exported()
	{
		VD_MemStream unused;
		fDocument.ExportScene(unused, KovoDoc::kExportFBX, &fOptions);
		std::ifstream in(fPath);
		std::stringstream text;
		text << in.rdbuf();
		return text.str();
	}
	static int32_t Count(const std::string& text, const std::string& what)
	{
		int32_t count = 0;
		for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
			count++;
		return count;
	}

	std::string fFolder;
	std::string fUserFolder;
	std::string fPath;
	KovoDoc fDocument;
	VD_Message fOptions;
};

TEST_F(DocFbxMedia, TexturesAreEmbeddedAndOnlyThePrivateFolderGoes)
{
	const std::string text = Exported();
	ASSERT_FALSE(text.empty());
	// Two pictures: the twin shares the front layer's texture file.
	EXPECT_EQ(Count(text, "Video: "), 2) << "one clip per picture file";
	EXPECT_EQ(Count(text, "Texture: "), 3);
	EXPECT_EQ(Count(text, "Content: \"iVBOR"), 1) << "the translucent picture as PNG";
	EXPECT_EQ(Count(text, "Content: \"/9j/"), 1) << "the opaque picture as JPEG";
	const size_t name = text.find("FileName: \"");
	ASSERT_NE(name, std::string::npos);
	const std::string texture
	    = text.substr(name + 11, text.find('"', name + 11) - (name + 11));
	EXPECT_FALSE(fs::exists(texture)) << "the private folder is gone: " << texture;
	EXPECT_FALSE(fs::exists(fs::path(texture).parent_path()));
	EXPECT_EQ(texture.rfind(fFolder, 0), std::string::npos) << "nothing beside the FBX file";
	EXPECT_TRUE(fs::is_regular_file(fUserFolder + "/keep.txt")) << "the user's folder stays";
	for (const char* key : {"FBX_TextureFolder", "imageSourceList", "imageDestinationList"})
		EXPECT_FALSE(fOptions.HasKey(key)) << key;
	EXPECT_FALSE(fOptions.HasKey("exportFailures"));
	EXPECT_NE(text.find("\"Model::Front|0\""), std::string::npos);
	EXPECT_NE(text.find("\"Model::Glass|2\""), std::string::npos);
}

TEST_F(DocFbxMedia, AnIndependentReaderLoadsTheTexturedMeshes)
{
	std::string output;
	if (vdp::RunProgramWithOutput({"assimp", "version"}, output) != 0)
		KOVO_SKIP_MISSING() << "assimp (Debian assimp-utils) is not installed";
	ASSERT_FALSE(Exported().empty());
	ASSERT_EQ(vdp::RunProgramWithOutput({"assimp", "info", fPath}, output), 0) << output;
	// The reader joins the two identical quads into one mesh; the nodes stay three.
	for (const char* node : {"Front|0 (mesh", "Twin|1 (mesh", "Glass|2 (mesh"})
		EXPECT_NE(output.find(node), std::string::npos) << node << "\n" << output;
	EXPECT_NE(output.find("(Glass): [4 / 0 / 2 | triangle]"), std::string::npos) << output;
	EXPECT_NE(output.find("Textures (embed.):  2"), std::string::npos) << output;
	EXPECT_NE(output.find("| Diffuse]"), std::string::npos) << output;
}

} // namespace
