#include "lib_kovo/image/imagelayer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "lib_kovo/export_test_util.h"
#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/skeleton_test_util.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_arraylist.h"
#include "vd_base/foundation/vd_filestream.h"
#include "vd_base/foundation/vd_memstream.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_media/pictures/vd_imagefiles.h"
#include "vd_media/pictures/vd_pngwriter.h"
#include "vd_platform/fbx/vdp_fbx.h"

namespace fs = std::filesystem;

namespace {

// A picture of one colour; translucent puts one half-transparent pixel in its corner, and
// clearRight makes its right half fully transparent.
void ImgExportPicture(const std::string& path, int32_t width, int32_t height,
    bool translucent = false, bool clearRight = false)
{
	VD_BaseImage picture;
	ASSERT_EQ(picture.Allocate(width, height, 32), 0);
	picture.Fill(rgb_color {200, 40, 40, 255});
	VD_PixelBuffer* buffer = picture.Buffer();
	for (int32_t y = 0; y < height && clearRight; y++) {
		auto* row = reinterpret_cast<uint32_t*>(buffer->data + y * buffer->rowBytes);
		for (int32_t x = width / 2; x < width; x++)
			row[x] = 0;
	}
	if (translucent)
		reinterpret_cast<uint32_t*>(buffer->data)[0] = 0x80102030u;
	ASSERT_EQ(SaveImageFile(path.c_str(), &picture), 0);
}

// The pixel size of an image file, (-1, -1) when it does not read.
std::pair<int32_t, int32_t> ImgExportFileSize(const std::string& path)
{
	VD_BaseImage image;
	if (ReadImageFile(path.c_str(), &image) != 0)
		return {-1, -1};
	return {image.Width(), image.Height()};
}

// A 1920 x 1080 document in a scratch folder, whose "site" folder takes the web pages.
class ImageLayerExport : public testing::Test {
protected:
	static void SetUpTestSuite() { InitImageFiles(); }
	void SetUp() override
	{
		char pattern[] = "/tmp/imagelayer_export_XXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr);
		fFolder = pattern;
		fSite = fFolder + "/site";
		fs::create_directories(fSite);
		fDocument.SetDimensions(1920, 1080);
		fOptions.Set("htmlFolderPath", fSite.c_str());
	}
	void TearDown() override
	{
		std::error_code ignored;
		fs::permissions(fSite, fs::perms::owner_all, ignored);
		fs::remove_all(fFolder, ignored);
	}

	// A picture file and an image layer showing it, in the document.
	ImageLayer* Add(const char* name, const std::string& picture)
	{
		auto owned = std::make_unique<ImageLayer>();
		ImageLayer* layer = owned.get();
		fDocument.AddLayer(std::move(owned));
		layer->SetName(name);
		layer->SetSourceImage(picture.c_str());
		return layer;
	}
	std::string Picture(const char* name, int32_t width, int32_t height, bool translucent = false)
	{
		const std::string path = fFolder + "/" + name;
		ImgExportPicture(path, width, height, translucent);
		return path;
	}
	// The layer's web block, written through a file stream as a page export writes it.
	std::string WebBlock(ImageLayer* layer) { return ExportPassText(*layer, 3, fOptions, fFolder); }
	std::string Images() const { return fSite + "/images"; }

	std::string fFolder;
	std::string fSite;
	KovoDoc fDocument;
	VD_Message fOptions;
};

// The sizes under test need pictures of millions of pixels: these two take a few seconds.
TEST_F(ImageLayerExport, ScaledPictureGetsReducedAndSmallCopies)
{
	ImageLayer* layer = Add("photo", Picture("big.png", 4000, 3000));
	fOptions.Set("scaleImages", true);
	const std::string block = WebBlock(layer);

	// r = 12000000 / (3 x 1280 x 720), the factor 2 / r.
	EXPECT_EQ(ImgExportFileSize(Images() + "/photo.jpg"), std::make_pair(1843, 1382));
	EXPECT_NE(block.find("\"pixelWidth\":1843,\\\n\"pixelHeight\":1382,\\\n"), std::string::npos)
	    << block;
	EXPECT_EQ(ImgExportFileSize(Images() + "/photo_half.jpg"), std::make_pair(921, 691));
	EXPECT_EQ(ImgExportFileSize(Images() + "/photo_quarter.jpg"), std::make_pair(460, 345));
	EXPECT_EQ(ImgExportFileSize(Images() + "/photo_eighth.jpg"), std::make_pair(230, 172));
	EXPECT_EQ(ImgExportFileSize(Images() + "/photo_small.jpg"), std::make_pair(1826, 1369));
	EXPECT_NE(block.find("\"scaledImages\":[{\"name\":\"images/photo_half.jpg\",\"width\":921,"
	                     "\"height\":691},{\"name\":\"images/photo_quarter.jpg\",\"width\":460,"
	                     "\"height\":345},{\"name\":\"images/photo_eighth.jpg\",\"width\":230,"
	                     "\"height\":172}]\\\n}"),
	    std::string::npos)
	    << block;
	EXPECT_EQ(block.find("_small"), std::string::npos) << "the small copy is not in the block";
	EXPECT_NE(block.find("\"imgSrc\":\"images/photo.jpg\""), std::string::npos) << block;
}

TEST_F(ImageLayerExport, UnscaledPictureKeepsItsSizeAndGetsASmallCopyOnly)
{
	ImageLayer* layer = Add("plain", Picture("wide.png", 2000, 1500));
	const std::string block = WebBlock(layer);
	EXPECT_EQ(ImgExportFileSize(Images() + "/plain.jpg"), std::make_pair(2000, 1500));
	EXPECT_EQ(ImgExportFileSize(Images() + "/plain_small.jpg"), std::make_pair(1826, 1369));
	EXPECT_EQ(block.find("scaledImages"), std::string::npos) << block;
	EXPECT_EQ(SortedListing(Images()), (std::vector<std::string> {"plain.jpg", "plain_small.jpg"}));
	EXPECT_EQ(block.substr(0, 27), "{\"_vdType_\":\"ImageLayer\",\\\n") << block;
	EXPECT_EQ(block.back(), '}');
}

TEST_F(ImageLayerExport, OpacityChoosesTheFormatAndNamesAreMadeSafe)
{
	const struct {
		const char* layerName;
		bool translucent;
		const char* file;
		const char* reference;
	} cases[] = {
	    {"Solid", false, "Solid.jpg", "images/Solid.jpg"},
	    {"Glass", true, "Glass.png", "images/Glass.png"},
	    {"Caf\xc3\xa9 1", false, "Caf 1.jpg", "images/Caf%201.jpg"},
	    {"\xc3\xa9\xc3\xa9", false, "image.jpg", "images/image.jpg"},
	    {"../x", false, ".._x.jpg", "images/.._x.jpg"},
	    {"..", false, "_.jpg", "images/_.jpg"},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.layerName);
		// A file of its own each time: the image cache knows a path it read.
		const std::string picture = std::string("p") + std::to_string(&c - cases) + ".png";
		ImageLayer* layer = Add(c.layerName, Picture(picture.c_str(), 32, 16, c.translucent));
		const std::string block = WebBlock(layer);
		EXPECT_TRUE(fs::is_regular_file(Images() + "/" + c.file));
		EXPECT_NE(block.find(std::string("\"imgSrc\":\"") + c.reference + "\""), std::string::npos)
		    << block;
		EXPECT_NE(block.find("\"pixelWidth\":32,\\\n\"pixelHeight\":16"), std::string::npos);
		// Nothing lands beside the images folder or outside the page's folder.
		EXPECT_EQ(SortedListing(fSite), std::vector<std::string> {"images"});
		fs::remove_all(Images());
	}
	EXPECT_FALSE(fs::exists(fFolder + "/x.jpg"));
}

TEST_F(ImageLayerExport, CounterNamesPicturesWithoutAFileAndMoviesTakeNoPart)
{
	std::vector<ImageLayer*> layers;
	for (const char* name : {"a", "b", "c"})
		layers.push_back(Add(name, Picture("p.png", 8, 8)));
	std::string third;
	for (ImageLayer* layer : layers) {
		VD_MemStream memory;
		ASSERT_EQ(memory.OpenForWriting(0), 0);
		layer->ExportPass(memory, 3, fOptions);
		third.assign(memory.Data(), size_t(memory.Size()));
	}
	EXPECT_EQ(fOptions.GetInt("imageID"), 3);
	EXPECT_NE(third.find("\"imgSrc\":\"images/image3\""), std::string::npos) << third;
	EXPECT_NE(third.find("\"pixelWidth\":0,\\\n\"pixelHeight\":0}"), std::string::npos) << third;
	EXPECT_FALSE(fs::exists(Images())) << "a memory stream writes no pictures";

	ImageLayer* movie = Add("clip", fFolder + "/clip.mp4");
	EXPECT_FALSE(movie->SupportsExportPass(3));
	EXPECT_FALSE(movie->SupportsExportPass(6));
	EXPECT_TRUE(movie->SupportsExportPass(7));
}

TEST_F(ImageLayerExport, PreviewsReuseTheirPictureAndExportsForgetIt)
{
	ImageLayer* layer = Add("photo", Picture("p.png", 16, 16));
	fOptions.Set("preview", true);
	WebBlock(layer);
	EXPECT_EQ(layer->ExportPath().FileName(), VD_String("photo.jpg"));
	const std::string again = WebBlock(layer);
	EXPECT_EQ(SortedListing(Images()), std::vector<std::string> {"photo.jpg"});
	EXPECT_NE(again.find("\"imgSrc\":\"images/photo.jpg\""), std::string::npos) << again;

	fOptions.Set("preview", false);
	WebBlock(layer);
	EXPECT_TRUE(layer->ExportPath().IsEmpty());
	EXPECT_EQ(SortedListing(Images()), (std::vector<std::string> {"photo.jpg", "photo_1.jpg"}));
}

TEST_F(ImageLayerExport, FailuresAreReportedAndNoBlockClaimsAMissingFile)
{
	// A file where the images folder should be: the folder cannot be made.
	{
		std::ofstream blocker(Images());
		blocker << "x";
	}
	ImageLayer* layer = Add("photo", Picture("p.png", 16, 16));
	std::string block = WebBlock(layer);
	EXPECT_EQ(fOptions.GetInt("exportFailures"), 1);
	EXPECT_EQ(block.find("\"imgSrc\""), std::string::npos) << block;
	EXPECT_NE(block.find("\"pixelWidth\":0,\\\n\"pixelHeight\":0}"), std::string::npos) << block;
	fs::remove(Images());

	// A name too long for the file system: the picture cannot be saved.
	layer->SetName(std::string(300, 'n').c_str());
	block = WebBlock(layer);
	EXPECT_EQ(fOptions.GetInt("exportFailures"), 2);
	EXPECT_EQ(block.find("\"imgSrc\""), std::string::npos) << block;
	EXPECT_TRUE(SortedListing(Images()).empty());

	if (geteuid() != 0) {
		fs::remove_all(Images());
		fs::permissions(fSite, fs::perms::owner_read | fs::perms::owner_exec);
		layer->SetName("photo");
		block = WebBlock(layer);
		EXPECT_EQ(fOptions.GetInt("exportFailures"), 3);
		EXPECT_EQ(block.find("\"imgSrc\""), std::string::npos) << block;
	}
}

TEST_F(ImageLayerExport, PicturesInsideAGroupAreWrittenToo)
{
	auto owned = std::make_unique<GroupLayer>();
	GroupLayer* group = owned.get();
	fDocument.AddLayer(std::move(owned));
	auto child = std::make_unique<ImageLayer>();
	child->SetName("inner");
	child->SetSourceImage(Picture("p.png", 16, 16).c_str());
	group->AddLayer(std::move(child), false);
	const std::string page = fFolder + "/page.txt";
	{
		VD_FileStream stream;
		ASSERT_EQ(stream.Open(page.c_str(), "w+"), 0);
		group->ExportPass(stream, 3, fOptions);
		ASSERT_TRUE(stream.Close());
	}
	std::ifstream in(page);
	std::stringstream text;
	text << in.rdbuf();
	EXPECT_TRUE(fs::is_regular_file(Images() + "/inner.jpg"));
	EXPECT_NE(text.str().find("\"imgSrc\":\"images/inner.jpg\""), std::string::npos) << text.str();
}

TEST_F(ImageLayerExport, TexturesAreSharedThroughTheListsAndStayInTheirFolder)
{
	const std::string textures = fFolder + "/textures";
	fs::create_directories(textures);
	fOptions.Set("FBX_TextureFolder", textures.c_str());
	VD_ArrayList sources;
	VD_ArrayList destinations;
	fOptions.SetPtr("imageSourceList", &sources);
	fOptions.SetPtr("imageDestinationList", &destinations);
	const std::string picture = Picture("p.png", 16, 16, true);
	ImageLayer* first = Add("../up.one", picture);
	ImageLayer* second = Add("other", picture);
	(void)first->LoadImage(32, &fDocument);
	(void)second->LoadImage(32, &fDocument);

	VD_Path firstPath;
	VD_Path secondPath;
	first->ExportFBXTexture(fOptions, firstPath);
	second->ExportFBXTexture(fOptions, secondPath);
	EXPECT_EQ(std::string(firstPath.Buffer()), textures + "/.._up.png");
	EXPECT_EQ(std::string(secondPath.Buffer()), std::string(firstPath.Buffer()));
	EXPECT_EQ(SortedListing(textures), std::vector<std::string> {".._up.png"});
	ASSERT_EQ(sources.Count(), 1);
	EXPECT_EQ(std::string(static_cast<VD_Path*>(sources.ItemAt(0))->Buffer()), picture);
	EXPECT_EQ(SortedListing(fSite), std::vector<std::string> {});
	for (VD_ArrayList* list : {&sources, &destinations}) {
		for (int32_t i = 0; i < list->Count(); i++)
			delete list->ItemAt(i);
	}
}

// FBX meshes: a scene of the test's own, the layer under a bone layer when bound.
class ImageLayerFbx : public ImageLayerExport {
protected:
	void SetUp() override
	{
		ImageLayerExport::SetUp();
		const std::string textures = fFolder + "/textures";
		fs::create_directories(textures);
		fOptions.Set("FBX_TextureFolder", textures.c_str());
		fOptions.SetPtr("FBX_Scene", fScene);
	}
	vdp::FbxNode* NodeNamed(const std::string& name) const
	{
		for (const auto& object : fScene->Objects()) {
			auto* node = dynamic_cast<vdp::FbxNode*>(object.get());
			if (node != nullptr && node->GetName() == name)
				return node;
		}
		return nullptr;
	}
	vdp::FbxMesh* MeshNamed(const std::string& name) const
	{
		vdp::FbxNode* node = NodeNamed(name);
		return node != nullptr ? dynamic_cast<vdp::FbxMesh*>(node->GetNodeAttribute()) : nullptr;
	}
	// A bone layer in the document with the given bones (length, strength) and their nodes.
	BoneLayer* Rig(const std::vector<std::pair<float, float>>& bones)
	{
		auto owned = std::make_unique<BoneLayer>();
		BoneLayer* rig = owned.get();
		fDocument.AddLayer(std::move(owned));
		K_Skeleton& skeleton = *rig->Skeleton();
		for (size_t b = 0; b < bones.size(); b++) {
			K_Bone* bone = AddRestBone(skeleton, -1, VD_Vector2(-1.0f + float(b), 0.0f), 0.0f,
			    bones[b].first);
			bone->fStrength = bones[b].second;
			vdp::FbxNode* node = vdp::FbxNode::Create(fScene, ("bone" + std::to_string(b)).c_str());
			fScene->GetRootNode()->AddChild(node);
			bone->fFbxNode = node;
		}
		skeleton.UpdateBoneMatrix(-1);
		rig->SetCurFrame(0, false, false);
		return rig;
	}
	ImageLayer* AddTo(BoneLayer* rig, const char* name, const std::string& picture)
	{
		auto owned = std::make_unique<ImageLayer>();
		ImageLayer* layer = owned.get();
		rig->AddLayer(std::move(owned), false);
		layer->SetName(name);
		layer->SetSourceImage(picture.c_str());
		return layer;
	}

	std::unique_ptr<vdp::FbxManager> fManager = vdp::FbxManager::Create();
	vdp::FbxScene* fScene = vdp::FbxScene::Create(fManager.get(), "scene");
	VD_MemStream fUnused;
};

TEST_F(ImageLayerFbx, BoundPictureBecomesASkinnedGridWithoutClearCells)
{
	BoneLayer* rig = Rig({{1.0f, 1.0f}, {0.0f, 1.0f}, {1.0f, 0.0f}, {0.5f, 1.0f}});
	const std::string path = fFolder + "/half.png";
	ImgExportPicture(path, 64, 16, false, true);
	ImageLayer* layer = AddTo(rig, "Sign", path);
	layer->SetImageSize(400.0f, 100.0f);
	ASSERT_EQ(layer->LayerParentBone(), -3);
	layer->ExportPass(fUnused, 6, fOptions);

	vdp::FbxMesh* mesh = MeshNamed("Sign|0");
	ASSERT_NE(mesh, nullptr);
	EXPECT_EQ(mesh->GetName(), "Sign");
	// 20 columns, 100 x 20 / 400 = 5 rows.
	ASSERT_EQ(mesh->GetControlPointsCount(), 21 * 6);
	EXPECT_GT(mesh->GetPolygonCount(), 0);
	EXPECT_LT(mesh->GetPolygonCount(), 20 * 5 * 2);
	const auto& uv = mesh->GetElementUV()->GetDirectArray();
	for (const auto& triangle : mesh->Triangles()) {
		const double u = std::min({uv[size_t(triangle[0])][0], uv[size_t(triangle[1])][0],
		    uv[size_t(triangle[2])][0]});
		EXPECT_LE(u, 0.5 + 1.0 / 20) << "a triangle over the clear half";
	}
	// Corners of the grid: top left first, rows from the top.
	EXPECT_DOUBLE_EQ(mesh->ControlPoints()[0][0], -200.0);
	EXPECT_DOUBLE_EQ(mesh->ControlPoints()[0][1], 50.0);
	EXPECT_DOUBLE_EQ(mesh->ControlPoints()[125][0], 200.0);
	EXPECT_DOUBLE_EQ(mesh->ControlPoints()[125][1], -50.0);

	// Bones of zero length or strength get no cluster.
	ASSERT_EQ(mesh->GetDeformerCount(), 1);
	auto* skin = dynamic_cast<vdp::FbxSkin*>(mesh->GetDeformer(0));
	ASSERT_NE(skin, nullptr);
	ASSERT_EQ(skin->GetClusterCount(), 2);
	EXPECT_EQ(skin->GetCluster(0)->GetLink(), NodeNamed("bone0"));
	EXPECT_EQ(skin->GetCluster(1)->GetLink(), NodeNamed("bone3"));
	EXPECT_EQ(skin->GetCluster(0)->Weights().size(), size_t(126));
	EXPECT_EQ(skin->GetName(), "");
	ASSERT_EQ(fScene->GetPoseCount(), 1);
	EXPECT_TRUE(fScene->GetPose(0)->IsBindPose());
}

TEST_F(ImageLayerFbx, CroppedQuadCornersMaterialAndTexture)
{
	ImageLayer* layer = Add("Crop", Picture("p.png", 16, 16));
	layer->SetImageSize(4.0f, 2.0f);
	layer->SetLayerParentBone(-1);
	VD_BBox box;
	box.fMin = VD_Vector3(0.25f, 0.25f, 0.0f);
	box.fMax = VD_Vector3(0.75f, 0.75f, 0.0f);
	layer->SetCropping(true, box);
	fOptions.Set("FBX_GlobalScale", "100");
	fOptions.Set("FBX_Z", "0.5");
	layer->ExportPass(fUnused, 6, fOptions);

	vdp::FbxMesh* mesh = MeshNamed("Crop|0");
	ASSERT_NE(mesh, nullptr);
	ASSERT_EQ(mesh->GetControlPointsCount(), 4);
	const double expected[4][2] = {{-1, 0.5}, {1, 0.5}, {1, -0.5}, {-1, -0.5}};
	const double coordinates[4][2] = {{0.25, 0.75}, {0.75, 0.75}, {0.75, 0.25}, {0.25, 0.25}};
	const auto& uv = mesh->GetElementUV()->GetDirectArray();
	for (int32_t i = 0; i < 4; i++) {
		EXPECT_NEAR(mesh->ControlPoints()[size_t(i)][0], expected[i][0] * 100, 1e-9) << i;
		EXPECT_NEAR(mesh->ControlPoints()[size_t(i)][1], expected[i][1] * 100, 1e-9) << i;
		EXPECT_NEAR(mesh->ControlPoints()[size_t(i)][2], 50.0, 1e-9) << i;
		EXPECT_NEAR(uv[size_t(i)][0], coordinates[i][0], 1e-9) << i;
		EXPECT_NEAR(uv[size_t(i)][1], coordinates[i][1], 1e-9) << i;
	}
	EXPECT_EQ(mesh->Triangles(), (std::vector<std::array<int32_t, 3>> {{0, 3, 2}, {0, 2, 1}}));
	EXPECT_EQ(mesh->GetElementUV()->GetName(), "DiffuseUV");
	EXPECT_EQ(mesh->GetDeformerCount(), 0);
	EXPECT_EQ(fOptions.GetString("FBX_Z"), VD_String("0.500000"));
	EXPECT_EQ(fOptions.GetInt("FBX_RenderOrder"), 1);

	vdp::FbxNode* node = NodeNamed("Crop|0");
	ASSERT_EQ(node->GetMaterialCount(), 1);
	auto* material = dynamic_cast<vdp::FbxSurfaceLambert*>(node->GetMaterial(0));
	ASSERT_NE(material, nullptr);
	EXPECT_EQ(material->GetName(), "");
	EXPECT_EQ(material->Ambient().Get(), (vdp::FbxDouble3 {1, 1, 1}));
	EXPECT_EQ(material->TransparencyFactor().Component(0), 0.0);
	EXPECT_EQ(node->GetShadingMode(), vdp::FbxNode::eTextureShading);
	std::vector<std::string> properties;
	vdp::FbxFileTexture* texture = nullptr;
	for (const vdp::FbxConnection& c : fScene->Connections()) {
		if (c.destination == material) {
			texture = dynamic_cast<vdp::FbxFileTexture*>(c.source);
			properties.push_back(c.property);
		}
	}
	EXPECT_EQ(properties, (std::vector<std::string> {"DiffuseColor", "TransparentColor"}));
	ASSERT_NE(texture, nullptr);
	EXPECT_EQ(texture->GetUVSet(), "DiffuseUV");
	EXPECT_EQ(texture->GetAlphaSource(), vdp::FbxFileTexture::eBlack);
	EXPECT_EQ(texture->GetFileName(), fFolder + "/textures/Crop.jpg");
}

TEST_F(ImageLayerFbx, RenderOrderNamesTheNodes)
{
	for (const char* name : {"A", "B", "C"})
		Add(name, Picture("p.png", 8, 8))->ExportPass(fUnused, 6, fOptions);
	EXPECT_NE(NodeNamed("A|0"), nullptr);
	EXPECT_NE(NodeNamed("B|1"), nullptr);
	EXPECT_NE(NodeNamed("C|2"), nullptr);
	EXPECT_EQ(fOptions.GetInt("FBX_RenderOrder"), 3);
}

// SVG: the picture embedded as the PNG the image files would hold, placed by its corners.
TEST_F(ImageLayerExport, SvgImageCarriesThePictureAndItsPlacement)
{
	fDocument.SetDimensions(640, 480);
	const std::string path = Picture("p.png", 200, 100);
	ImageLayer* layer = Add("Pic", path);
	const std::vector<std::string> tempBefore = SortedListing(GetTempFolder().Buffer());
	VD_MemStream memory;
	ASSERT_EQ(memory.OpenForWriting(0), 0);
	layer->ExportPass(memory, 7, fOptions);
	const std::string text(memory.Data(), size_t(memory.Size()));
	EXPECT_EQ(SortedListing(GetTempFolder().Buffer()), tempBefore);

	const float w = layer->ImageWidth();
	const float h = layer->ImageHeight();
	ASSERT_GT(w, 0.0f);
	// The top-left corner projected: half the document's height is one unit.
	double x = 0, y = 0, sx = 0, sy = 0;
	char rotate[32] = {};
	ASSERT_EQ(std::sscanf(text.c_str(),
	              "<image transform=\"translate(%lf, %lf) rotate(%31[^)]) scale(%lf, %lf)\"", &x, &y,
	              rotate, &sx, &sy),
	    5)
	    << text;
	EXPECT_NEAR(x, 320.0 - w / 2 * 240.0, 1e-3);
	EXPECT_NEAR(y, 240.0 - h / 2 * 240.0, 1e-3);
	EXPECT_STREQ(rotate, "0.000000");
	EXPECT_NEAR(sx, w * 240.0 / 200, 1e-5);
	EXPECT_NEAR(sy, h * 240.0 / 100, 1e-5);
	const std::string head = "\" width=\"200\" height=\"100\" xlink:href=\"data:image/png;base64,";
	const size_t at = text.find(head);
	ASSERT_NE(at, std::string::npos) << text;
	ASSERT_GE(text.size(), 4u);
	EXPECT_EQ(text.substr(text.size() - 4), "\"/>\n");

	const size_t start = at + head.size();
	const VD_String base64(text.substr(start, text.size() - 4 - start).c_str());
	uint8_t* bytes = nullptr;
	int32_t count = 0;
	ASSERT_TRUE(base64.DecodeBase64(&bytes, &count));
	std::vector<uint8_t> decoded(bytes, bytes + count);
	std::free(bytes);
	VD_BaseImage picture;
	ASSERT_EQ(ReadImageFile(path.c_str(), &picture), 0);
	std::vector<uint8_t> png;
	ASSERT_TRUE(EncodePngFile(*picture.Buffer(), png));
	EXPECT_EQ(decoded, png);
}

} // namespace
