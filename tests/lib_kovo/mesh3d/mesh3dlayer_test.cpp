#include "lib_kovo/mesh3d/mesh3dlayer.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib_kovo/console_capture.h"
#include "lib_kovo/layer_io_test_util.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_material3d.h"
#include "lib_kovo/geometry/k_mesh3d.h"
#include "lib_kovo/layers/layerfactory.h"
#include "vd_base/foundation/vd_bbox.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_stringlist.h"
#include "vd_media/media/media_temp_dir.h"

namespace {

constexpr const char* kMesh3DLayerTriangle = "v 0 0 0\nv 2 0 0\nv 0 1 0\nf 1 2 3\n";

// A material with the given texture and opacity paths (either may be empty).
K_Material3D* Mesh3DLayerAddMaterial(Mesh3DLayer& layer, const char* texture, const char* opacity)
{
	K_Material3D* material = layer.Mesh()->CreateNewMaterial();
	material->SetTexturePath(texture);
	material->SetOpacityPath(opacity);
	return material;
}

} // namespace

TEST(Mesh3DLayerTest, ANewLayerHasItsOwnDefaults)
{
	Mesh3DLayer layer;
	EXPECT_EQ(layer.LayerType(), LT_3D);
	EXPECT_EQ(layer.QualityFlags() & LDQ_WIREFRAME, 0u);
	EXPECT_EQ(layer.LayerParentBone(), -3);
	EXPECT_FALSE(layer.HasScaleCompensation());
	EXPECT_FLOAT_EQ(layer.EdgeOffset(), 0.05f);
	EXPECT_EQ(layer.FaceLimit(), 20000);
	EXPECT_EQ(layer.PickedFace(), -1);
	EXPECT_EQ(layer.Mesh()->CountMaterials(), 1);
	EXPECT_FALSE(layer.ReloadChangedFiles(true));

	const std::string text = JsonOf(layer);
	EXPECT_EQ(text.rfind("{\"type\":\"Mesh3DLayer\",\"external_model_fileref\":", 0), 0u) << text;
	EXPECT_TRUE(Has(text,
	    "\"3d_options\":{\"type\":\"Mesh3DOptions\",\"3d_shading_mode\":1,"
	    "\"3d_shading_density\":50,\"3d_shading_color\":{\"r\":64,\"g\":64,\"b\":64,\"a\":255},"
	    "\"3d_silhouette_edges\":true,\"3d_material_edges\":true,\"3d_crease_edges\":true,"
	    "\"3d_crease_angle\":0.523599,\"3d_edge_extension\":0.0,\"3d_backface_removal\":true,"
	    "\"3d_reset_z\":false},\"edge_offset\":0.05,\"mesh\":{\"type\":\"Mesh3D\","))
	    << text;
	EXPECT_TRUE(Has(text, "\"external_model_path\":"));

	const std::string legacy = LegacyOf(layer);
	EXPECT_TRUE(Has(legacy,
	    "\t### mesh3d layer values\n\texternal_model \"\"\n\t3d_options \n\t[\n"
	    "\t\t3d_shading_mode 1\n\t\t3d_shading_density 50\n\t\t3d_shading_color 64 64 64 255\n"
	    "\t\t3d_silhouette_edges true\n\t\t3d_material_edges true\n\t\t3d_crease_edges true\n"
	    "\t\t3d_crease_angle 0.523599\n\t\t3d_edge_extension 0\n\t\t3d_backface_removal true\n"
	    "\t\t3d_reset_z false\n\t]\n\tedge_offset 0.05\n\tmesh\n\t[\n"))
	    << legacy;
	EXPECT_EQ(legacy.substr(legacy.size() - 2), "}\n");
}

TEST(Mesh3DLayerTest, SourceMeshChoosesTheImporterByExtension)
{
	MediaTempDir dir;
	dir.Write("X.OBJ", kMesh3DLayerTriangle);
	dir.Write("cube.off", "OFF\n3 1 0\n0 0 0\n1 0 0\n0 0 1\n3 0 1 2\n");
	dir.Write("scene.qf3", kMesh3DLayerTriangle);

	Mesh3DLayer layer;
	layer.SetSourceMesh(dir.File("X.OBJ").c_str(), false);
	EXPECT_EQ(layer.Mesh()->CountPoints(), 3);
	EXPECT_EQ(layer.Mesh()->CountFaces(), 1);
	EXPECT_EQ(std::string(layer.SourceMesh().Buffer()), dir.File("X.OBJ"));

	layer.SetSourceMesh(dir.File("scene.qf3").c_str(), false);
	EXPECT_EQ(std::string(layer.SourceMesh().Buffer()), dir.File("scene.qf3"));
	EXPECT_EQ(layer.Mesh()->CountPoints(), 3) << "a scene file keeps the mesh as it was";

	layer.SetSourceMesh(dir.File("cube.off").c_str(), true);
	EXPECT_EQ(layer.Mesh()->CountPoints(), 3);
	EXPECT_EQ(layer.Mesh()->Point(2).y, 1.0f);

	layer.SetSourceMesh(nullptr, false);
	EXPECT_TRUE(layer.SourceMesh().IsEmpty());
	EXPECT_EQ(layer.Mesh()->CountPoints(), 3);

	// A missing model sets the path all the same.
	layer.SetSourceMesh(dir.File("gone.obj").c_str(), false);
	EXPECT_EQ(std::string(layer.SourceMesh().Buffer()), dir.File("gone.obj"));
	EXPECT_EQ(layer.Mesh()->CountPoints(), 3);
}

TEST(Mesh3DLayerTest, BoundsCoverThePointsOrAreEmpty)
{
	Mesh3DLayer layer;
	VD_BBox bounds;
	layer.Bounds(bounds);
	EXPECT_TRUE(bounds.IsEmpty());
	EXPECT_EQ(bounds.fMin.x, 1000000.0f);
	EXPECT_EQ(bounds.fMax.z, -1000000.0f);
	layer.Mesh()->AddPoint(VD_Vector3(1.0f, -2.0f, 3.0f));
	layer.Mesh()->AddPoint(VD_Vector3(-1.0f, 2.0f, 0.0f));
	layer.Bounds(bounds);
	EXPECT_FALSE(bounds.IsEmpty());
	EXPECT_EQ(bounds.fMin.y, -2.0f);
	EXPECT_EQ(bounds.fMax.z, 3.0f);
}

TEST(Mesh3DLayerTest, PickedFaceByID)
{
	Mesh3DLayer layer;
	K_Mesh3D& mesh = *layer.Mesh();
	mesh.AddPoint(VD_Vector3(0.0f, 0.0f, 0.0f));
	for (int32_t i = 0; i < 5; i++)
		mesh.AddFace(0, 0, 0);
	ConsoleCapture console;
	EXPECT_EQ(layer.PickedFaceByID(5), nullptr);
	EXPECT_TRUE(console.Lines().empty());
	EXPECT_EQ(layer.PickedFaceByID(4), mesh.Face(4));
	EXPECT_EQ(layer.PickedFaceByID(-1), nullptr);
	EXPECT_TRUE(console.Saw("K_Mesh3D::Face - out of range"));
}

TEST(Mesh3DLayerTest, JsonRoundTripKeepsTheModelAndTheOptions)
{
	Mesh3DLayer layer;
	layer.SetName("Teapot");
	layer.Options().fShadingMode = 3;
	layer.Options().fResetZ = true;
	layer.SetEdgeOffset(0.25f);
	K_Mesh3D& mesh = *layer.Mesh();
	mesh.AddPoint(VD_Vector3(0.0f, 0.0f, 0.0f));
	mesh.AddPoint(VD_Vector3(1.0f, 0.0f, 0.0f));
	mesh.AddFace(0, 1, 1);
	Mesh3DLayerAddMaterial(layer, "/media/wood.png", "");
	std::unique_ptr<KovoLayer> read = LayerFromJson(JsonOf(layer));
	ASSERT_NE(read, nullptr);
	auto* back = dynamic_cast<Mesh3DLayer*>(read.get());
	ASSERT_NE(back, nullptr);
	EXPECT_STREQ(back->Name(), "Teapot");
	EXPECT_EQ(back->Options().fShadingMode, 3);
	EXPECT_TRUE(back->Options().fResetZ);
	EXPECT_FLOAT_EQ(back->EdgeOffset(), 0.25f);
	EXPECT_EQ(back->Mesh()->CountPoints(), 2);
	ASSERT_EQ(back->Mesh()->CountMaterials(), 2);
	EXPECT_STREQ(back->Mesh()->MaterialAt(1)->TexturePath(), "/media/wood.png");

	// Absent members keep what the layer had.
	Mesh3DLayer kept;
	kept.Options().fShadingDensity = 7;
	kept.Mesh()->AddPoint(VD_Vector3(0.0f, 0.0f, 0.0f));
	KovoDocReader reader;
	const std::string bare = "{\"type\":\"Mesh3DLayer\"}";
	ASSERT_TRUE(reader.Parse(bare.c_str(), bare.size(), nullptr));
	EXPECT_TRUE(kept.ReadJSON(reader));
	EXPECT_EQ(kept.Options().fShadingDensity, 7);
	EXPECT_EQ(kept.Mesh()->CountPoints(), 1);
}

TEST(Mesh3DLayerTest, LegacyRoundTripAndOlderFiles)
{
	MediaTempDir dir;
	dir.Write("model.obj", kMesh3DLayerTriangle);
	Mesh3DLayer layer;
	layer.SetSourceMesh(dir.File("model.obj").c_str(), false);
	layer.Options().fCreaseEdges = false;
	layer.Mesh()->AddPoint(VD_Vector3(9.0f, 9.0f, 9.0f));
	const std::string text = LegacyOf(layer);
	Mesh3DLayer back;
	std::string error;
	ASSERT_TRUE(ReadLegacyText(back, text, error)) << error << text;
	EXPECT_FALSE(back.Options().fCreaseEdges);
	EXPECT_EQ(back.Mesh()->CountPoints(), 4) << "version 20 on keeps the stored mesh";
	EXPECT_EQ(std::string(back.SourceMesh().Buffer()), dir.File("model.obj"));

	// Version 19 kept no model: the OBJ file is imported again and scale compensation goes off.
	const std::string old = "{\n\texternal_model \"" + dir.File("model.obj")
	    + "\"\n\treset_z true\n\tedge_offset 0.5\n}\n";
	Mesh3DLayer older;
	older.SetScaleCompensation(true);
	ASSERT_TRUE(ReadLegacyText(older, old, error, 19)) << error;
	EXPECT_EQ(older.Mesh()->CountPoints(), 3);
	EXPECT_FALSE(older.HasScaleCompensation());
	EXPECT_FLOAT_EQ(older.EdgeOffset(), 0.5f);
}

TEST(Mesh3DLayerTest, LegacyErrorTexts)
{
	const struct {
		const char* text;
		const char* error;
	} cases[] = {
	    {"{\n\tedge_offset wide\n}\n",
	        "Read error at line 2. In code file Shared/LibKovo/lib_kovo/mesh3dlayer, line 1183."},
	    {"{\n\treset_z maybe\n}\n",
	        "Read error at line 2. In code file Shared/LibKovo/lib_kovo/mesh3dlayer, line 1184."},
	    {"{\n\t3d_options [\n\t3d_shading_density many\n]\n}\n",
	        "Read error at line 3. In code file Shared/LibKovo/lib_kovo/mesh3dlayer, line 503."},
	    {"{\n\t3d_options [\n\tcolour 1\n]\n}\n", "Unknown keyword: colour at line 3"},
	    {"{\n\tmesh [\n\tcolour 1\n]\n}\n", "Unknown keyword: colour at line 3"},
	    {"{\n\tno_such_thing 1\n}\n", "Unknown keyword: no_such_thing at line 2"},
	};
	for (const auto& c : cases) {
		Mesh3DLayer layer;
		std::string error;
		EXPECT_FALSE(ReadLegacyText(layer, c.text, error)) << c.text;
		EXPECT_EQ(error, c.error) << c.text;
	}
	// Blocks written with braces by earlier builds still read.
	Mesh3DLayer braces;
	std::string error;
	EXPECT_TRUE(ReadLegacyText(braces, "{\n\t3d_options {\n\t3d_shading_mode 2\n}\n}\n", error))
	    << error;
	EXPECT_EQ(braces.Options().fShadingMode, 2);
}

TEST(Mesh3DLayerTest, CollectFilesSortsTexturesAndMoviesAndKeepsWhatFails)
{
	MediaTempDir dir;
	dir.Write("wood.png", "png");
	dir.Write("clip.mp4", "mp4");
	std::filesystem::create_directory(dir.File("project"));
	KovoDoc doc;
	auto owned = std::make_unique<Mesh3DLayer>();
	Mesh3DLayer& layer = *owned;
	doc.AddLayer(std::move(owned));
	K_Material3D* first = Mesh3DLayerAddMaterial(
	    layer, dir.File("wood.png").c_str(), dir.File("clip.mp4").c_str());
	K_Material3D* gone = Mesh3DLayerAddMaterial(layer, dir.File("gone.png").c_str(), "");
	ConsoleCapture console;
	layer.CollectFiles(dir.File("project").c_str(), nullptr, true);
	EXPECT_STREQ(first->TexturePath(), "Images/wood.png");
	EXPECT_STREQ(first->OpacityPath(), "Movies/clip.mp4");
	EXPECT_TRUE(std::filesystem::is_regular_file(dir.File("project/Images/wood.png")));
	EXPECT_TRUE(std::filesystem::is_regular_file(dir.File("project/Movies/clip.mp4")));
	// A file that cannot be copied keeps its path, and the console says so.
	EXPECT_EQ(std::string(gone->TexturePath()), dir.File("gone.png"));
	ASSERT_EQ(console.Lines().size(), 1u);
	EXPECT_TRUE(Has(console.Lines()[0], dir.File("gone.png").c_str()));

	// Kept prefixes stay.
	Mesh3DLayer kept;
	K_Material3D* stays = Mesh3DLayerAddMaterial(kept, dir.File("wood.png").c_str(), "");
	VD_StringList prefixes;
	prefixes.Append(dir.File("").c_str());
	kept.CollectFiles(dir.File("project").c_str(), &prefixes, true);
	EXPECT_EQ(std::string(stays->TexturePath()), dir.File("wood.png"));
}

TEST(Mesh3DLayerTest, FileListsTreeAndReferences)
{
	MediaTempDir dir;
	dir.Write("b.png", "png");
	Mesh3DLayer layer;
	layer.SetName("Model");
	layer.SetSourceMesh(dir.File("scene.qfz").c_str(), false);
	Mesh3DLayerAddMaterial(layer, dir.File("b.png").c_str(), dir.File("a.png").c_str());
	Mesh3DLayerAddMaterial(layer, dir.File("b.png").c_str(), "");

	VD_StringList files;
	layer.ListFiles(files);
	ASSERT_EQ(files.Count(), 2);
	EXPECT_EQ(std::string(files.StringAt(0)), dir.File("a.png"));
	EXPECT_EQ(std::string(files.StringAt(1)), dir.File("b.png"));

	EXPECT_TRUE(layer.HasMissingFiles());
	VD_StringList missing;
	layer.ListMissingFiles(missing);
	ASSERT_EQ(missing.Count(), 1);
	EXPECT_STREQ(missing.StringAt(0), "a.png");

	std::vector<std::unique_ptr<VD_Message>> tree;
	layer.AddToLayerTree(tree);
	ASSERT_GE(tree.size(), 6u);
	EXPECT_STREQ(tree.front()->GetString("NodeType").Buffer(), "LStart");
	EXPECT_STREQ(tree.front()->GetString("LayerType").Buffer(), "8");
	EXPECT_STREQ(tree.front()->GetString("BranchName").Buffer(), "Model");
	EXPECT_STREQ(tree.back()->GetString("NodeType").Buffer(), "LEnd");
	std::vector<std::string> leaves;
	for (const auto& node : tree) {
		if (std::string(node->GetString("NodeType").Buffer()) == "Leaf")
			leaves.emplace_back(node->GetString("FilePath").Buffer());
	}
	const std::vector<std::string> expected
	    = {dir.File("scene.qfz"), dir.File("b.png"), dir.File("a.png"), dir.File("b.png")};
	EXPECT_EQ(leaves, expected);

	EXPECT_TRUE(layer.RefersToFile("scene.qfz"));
	EXPECT_TRUE(layer.RefersToFile("a.png"));
	EXPECT_FALSE(layer.RefersToFile("c.png"));

	// A clone is an ordinary 3D layer with its own copy of the model.
	layer.SetOwnerLayer(&layer);
	std::unique_ptr<KovoLayer> clone = layer.Clone();
	auto* copy = dynamic_cast<Mesh3DLayer*>(clone.get());
	ASSERT_NE(copy, nullptr);
	EXPECT_EQ(copy->OwnerLayer(), nullptr);
	EXPECT_EQ(copy->Mesh()->CountMaterials(), 3);
	EXPECT_NE(copy->Mesh(), layer.Mesh());
}
