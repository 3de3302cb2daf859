#include "lib_kovo/document/kovodoc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/meshlayer_test_util.h"
#include "lib_kovo/styles/k_style.h"
#include "lib_kovo/textures/ss_texture2.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/foundation/vd_stringlist.h"

namespace fs = std::filesystem;

namespace {

class MediaDir {
public:
	MediaDir()
	{
		std::string pattern = (fs::temp_directory_path() / "kovo-media-XXXXXX").string();
		const char* made = mkdtemp(pattern.data());
		fRoot = made != nullptr ? made : "";
	}
	~MediaDir()
	{
		std::error_code error;
		fs::remove_all(fRoot, error);
	}
	std::string Path(const std::string& relative) const { return (fs::path(fRoot) / relative).string(); }
	std::string File(const std::string& relative, const std::string& content) const
	{
		const fs::path path = fs::path(fRoot) / relative;
		fs::create_directories(path.parent_path());
		std::ofstream(path) << content;
		return path.string();
	}
	static std::string Read(const std::string& path)
	{
		std::ifstream in(path);
		return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
	}

private:
	std::string fRoot;
};

// A vector layer with one triangle per texture path, each filled with an image texture.
MeshLayer* MediaAddTexturedLayer(KovoDoc& document, const std::vector<std::string>& paths)
{
	auto layer = std::make_unique<MeshLayer>();
	K_Mesh& mesh = *layer->Mesh();
	for (const std::string& path : paths) {
		auto texture = std::make_unique<SS_Texture2>();
		texture->SetFilePath(path.c_str());
		AddMeshShape(mesh, AddMeshPolygon(mesh, {{0, 0}, {1, 0}, {0, 1}}, true), true)
		    ->fMyStyle.SetFillEffect(std::move(texture));
	}
	MeshLayer* added = layer.get();
	document.AddLayer(std::move(layer));
	return added;
}

const char* MediaTexturePath(MeshLayer& layer, int32_t shape)
{
	auto* texture = dynamic_cast<SS_Texture2*>(layer.Mesh()->Shape(shape)->fMyStyle.FillEffect());
	return texture != nullptr ? texture->FilePath().Buffer() : "";
}

TEST(DocumentMedia, CollectingCopiesEachFileOnceUnderUniqueNames)
{
	MediaDir dir;
	const std::string sky = dir.File("a/sky.png", "first");
	const std::string otherSky = dir.File("b/sky.png", "second");
	const std::string movie = dir.File("a/clip.mp4", "movie");
	const std::string shared = dir.File("library/tree.png", "tree");
	const std::string out = dir.Path("Out");
	fs::create_directories(out);
	KovoDoc document;
	MeshLayer* layer = MediaAddTexturedLayer(
	    document, {sky, sky, otherSky, movie, shared, "/kovo-gone/lost.png"});
	auto style = std::make_unique<K_Style>();
	auto styleTexture = std::make_unique<SS_Texture2>();
	styleTexture->SetFilePath(sky.c_str());
	style->SetFillEffect(std::move(styleTexture));
	document.AddStyle(std::move(style));

	VD_StringList searchFolders;
	searchFolders.Append("");
	searchFolders.Append(dir.Path("library").c_str());
	document.CollectMediaFiles(out.c_str(), &searchFolders, true);

	EXPECT_STREQ(MediaTexturePath(*layer, 0), "Images/sky.png");
	EXPECT_STREQ(MediaTexturePath(*layer, 1), "Images/sky.png");
	EXPECT_STREQ(MediaTexturePath(*layer, 2), "Images/sky_1.png");
	EXPECT_STREQ(MediaTexturePath(*layer, 3), "Movies/clip.mp4");
	EXPECT_STREQ(MediaTexturePath(*layer, 4), shared.c_str());
	EXPECT_STREQ(MediaTexturePath(*layer, 5), "/kovo-gone/lost.png");
	EXPECT_EQ(MediaDir::Read(out + "/Images/sky.png"), "first");
	EXPECT_EQ(MediaDir::Read(out + "/Images/sky_1.png"), "second");
	EXPECT_EQ(MediaDir::Read(out + "/Movies/clip.mp4"), "movie");
	EXPECT_FALSE(fs::exists(out + "/Images/tree.png"));
	auto* fromStyle = dynamic_cast<SS_Texture2*>(document.StyleByID(0)->FillEffect());
	ASSERT_NE(fromStyle, nullptr);
	EXPECT_STREQ(fromStyle->FilePath().Buffer(), "Images/sky.png");

	// The names given during the collection are forgotten afterwards.
	EXPECT_STREQ(
	    document.MapExportedFile(sky.c_str(), (out + "/Images").c_str(), true).Buffer(), "sky_2.png");
}

TEST(DocumentMedia, AnotherSourceOfTheSameNameIsNumberedInItsFolder)
{
	MediaDir dir;
	const std::string images = dir.Path("Out/Images");
	dir.File("Out/Images/a.png", "older");
	// Without the flag a file already there is replaced, but no source replaces another's copy.
	KovoDoc plain;
	EXPECT_STREQ(plain.MapExportedFile("/one/a.png", images.c_str(), false).Buffer(), "a.png");
	EXPECT_STREQ(plain.MapExportedFile("/two/a.png", images.c_str(), false).Buffer(), "a_1.png");
	EXPECT_STREQ(plain.MapExportedFile("/one/a.png", images.c_str(), false).Buffer(), "a.png");
	EXPECT_STREQ(
	    plain.MapExportedFile("/three/a.png", dir.Path("Out/Other").c_str(), false).Buffer(),
	    "a.png");
	// With it the file already there is kept too.
	KovoDoc unique;
	EXPECT_STREQ(unique.MapExportedFile("/one/a.png", images.c_str(), true).Buffer(), "a_1.png");
	EXPECT_STREQ(unique.MapExportedFile("/two/a.png", images.c_str(), true).Buffer(), "a_2.png");
}

TEST(DocumentMedia, ListsEveryFileOnceWithTheActionDocuments)
{
	KovoDoc document;
	MediaAddTexturedLayer(document, {"/media/sky.png", "/media/tree.png", "/media/sky.png"});
	document.AddActionRef("/media/walk.kovoaction", "walk", "u-none", 1.0);
	document.AddActionRef("/media/sky.png", "odd", "u-none", 1.0);
	document.AddActionRef("/media/walk.kovoaction", "walk2", "u-none", 1.0);
	std::unique_ptr<VD_StringList> list = document.ListFiles();
	ASSERT_NE(list, nullptr);
	std::vector<std::string> files;
	for (int32_t i = 0; i < list->Count(); i++)
		files.emplace_back(list->StringAt(i));
	std::sort(files.begin(), files.end());
	const std::vector<std::string> expected
	    = {"/media/sky.png", "/media/tree.png", "/media/walk.kovoaction"};
	EXPECT_EQ(files, expected);
}

TEST(DocumentMedia, AnyLayerUsesFiles)
{
	KovoDoc document;
	MediaAddTexturedLayer(document, {"/media/sky.png"});
	VD_StringList paths;
	EXPECT_FALSE(document.AnyLayerUsesFiles(paths));
	paths.Append("/media/tree.png");
	EXPECT_FALSE(document.AnyLayerUsesFiles(paths));
	paths.Append("/media/sky.png");
	EXPECT_TRUE(document.AnyLayerUsesFiles(paths));
	EXPECT_FALSE(document.ReloadChangedMedia(false));
	document.OnFileChanged("/media/sky.png");
	document.FreeCachedImages();
}

TEST(DocumentMedia, ImportSVGAddsOneLayerWithTheShapes)
{
	MediaDir dir;
	const std::string two = dir.File("two.svg",
	    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\">"
	    "<rect x=\"10\" y=\"10\" width=\"30\" height=\"30\" fill=\"#ff0000\"/>"
	    "<circle cx=\"70\" cy=\"70\" r=\"20\" fill=\"#0000ff\"/></svg>");
	const std::string none = dir.File("none.svg",
	    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\"><g/></svg>");

	KovoDoc document;
	MediaAddTexturedLayer(document, {});
	document.SetCurrentLayer(document.Layer(0));
	document.ClearDirty();
	for (const std::string& path : {none, dir.Path("absent.svg")}) {
		document.ImportSVG(path.c_str());
		EXPECT_EQ(document.CountLayers(), 1) << path;
		EXPECT_FALSE(document.IsModified()) << path;
	}

	KovoModelState::Instance().autoScaleVectorImport = true;
	document.ImportSVG(two.c_str());
	KovoModelState::Instance().autoScaleVectorImport = false;
	ASSERT_EQ(document.CountLayers(), 2);
	EXPECT_TRUE(document.IsModified());
	auto* imported = dynamic_cast<MeshLayer*>(document.CurrentLayer());
	ASSERT_NE(imported, nullptr);
	EXPECT_STREQ(imported->Name(), "two.svg");
	EXPECT_EQ(imported->Mesh()->CountShapes(), 2);
	EXPECT_EQ(document.LayerID(imported), 1);
	// Fitted into a box of side 2 about the origin.
	float low = 1e9f;
	float high = -1e9f;
	for (int32_t i = 0; i < imported->Mesh()->CountPoints(); i++) {
		const VD_Vector2 p = imported->Mesh()->Point(i)->fAnimPos.GetValue(0);
		low = std::min({low, p.x, p.y});
		high = std::max({high, p.x, p.y});
	}
	EXPECT_NEAR(low, -1.0f, 1e-3f);
	EXPECT_NEAR(high, 1.0f, 1e-3f);
}

} // namespace
