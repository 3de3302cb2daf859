#include "lib_kovo/geometry/k_mesh3d.h"

#include <string>

#include <gtest/gtest.h>

#include "lib_kovo/document/kovodocreader.h"
#include "lib_kovo/document/kovodocwriter.h"
#include "lib_kovo/geometry/k_material3d.h"
#include "vd_base/foundation/vd_memstream.h"

namespace {

constexpr int32_t kMesh3DIoVersion = 56;

std::string Mesh3DIoJson(const K_Mesh3D& mesh)
{
	KovoDocWriter writer;
	mesh.WriteJSON(writer);
	return std::string(writer.OutputText(), writer.OutputLength());
}

void Mesh3DIoReadJson(K_Mesh3D& mesh, const std::string& text)
{
	KovoDocReader reader;
	ASSERT_TRUE(reader.Parse(text.c_str(), text.size(), nullptr)) << text;
	(void)mesh.ReadJSON(reader, "", nullptr);
}

std::string Mesh3DIoLegacy(const K_Mesh3D& mesh, int32_t version = kMesh3DIoVersion)
{
	VD_MemStream stream;
	(void)stream.OpenForWriting(0);
	stream.SetVersion(version);
	mesh.WriteLegacy(stream);
	return std::string(stream.Data(), stream.Size());
}

bool Mesh3DIoReadLegacy(
    K_Mesh3D& mesh, const std::string& text, std::string& error, int32_t version = kMesh3DIoVersion)
{
	VD_MemStream stream;
	EXPECT_EQ(stream.OpenForReading(text.data(), static_cast<int32_t>(text.size())), 0);
	stream.SetVersion(version);
	const bool read = mesh.ReadLegacy(stream, "", nullptr);
	error = stream.ErrorText();
	return read;
}

// A mesh with something in every list, a second material and faces of every kind, the
// unusable ones included.
void Mesh3DIoSample(K_Mesh3D& mesh)
{
	mesh.AddPoint(VD_Vector3(0.0f, 0.0f, 0.0f));
	mesh.AddPoint(VD_Vector3(1.5f, 0.0f, -2.0f));
	mesh.AddPoint(VD_Vector3(0.0f, 1.0f, 0.25f));
	mesh.AddPoint(VD_Vector3(1.0f, 1.0f, 0.0f));
	mesh.AddTexturePoint(VD_Vector2(0.5f, 0.75f));
	mesh.SetDefaultColor({10, 20, 30, 255});
	mesh.SetDefaultEdgeColor({1, 2, 3, 4});
	mesh.SetDefaultEdgeWidth(0.5f);
	mesh.SetClockwise(true);
	K_Material3D* wood = mesh.CreateNewMaterial("wood \"oak\"");
	wood->fColor = {200, 100, 50, 255};
	wood->fDrawEdges = false;
	wood->fSelected = true;
	wood->fEdgeWidth = 0.125f;
	wood->SetTexturePath("/media/wood.png");
	wood->SetOpacityPath("/media/mask.png");
	mesh.AddFaceWithTexture(0, 1, 2, 3);
	mesh.AddFace(0, 2, 3);
	K_Face3D odd;
	odd.numP = 2;
	odd.p1 = 40;
	odd.p2 = -9;
	odd.matID = -5;
	mesh.AppendFace(odd);
	mesh.RebuildNormals(true);
}

void ExpectSameMesh3D(const K_Mesh3D& a, const K_Mesh3D& b)
{
	ASSERT_EQ(a.CountPoints(), b.CountPoints());
	for (int32_t i = 0; i < a.CountPoints(); i++) {
		EXPECT_FLOAT_EQ(a.Point(i).x, b.Point(i).x);
		EXPECT_FLOAT_EQ(a.Point(i).y, b.Point(i).y);
		EXPECT_FLOAT_EQ(a.Point(i).z, b.Point(i).z);
	}
	ASSERT_EQ(a.CountNormals(), b.CountNormals());
	for (int32_t i = 0; i < a.CountNormals(); i++)
		EXPECT_NEAR(a.Normal(i).z, b.Normal(i).z, 1e-5f);
	ASSERT_EQ(a.CountTexturePoints(), b.CountTexturePoints());
	EXPECT_FLOAT_EQ(a.TexturePoint(0).y, b.TexturePoint(0).y);
	EXPECT_EQ(a.Clockwise(), b.Clockwise());
	ASSERT_EQ(a.CountFaces(), b.CountFaces());
	for (int32_t f = 0; f < a.CountFaces(); f++) {
		const K_Face3D& x = *a.Face(f);
		const K_Face3D& y = *b.Face(f);
		EXPECT_EQ(x.numP, y.numP);
		EXPECT_EQ(x.matID, y.matID);
		for (int32_t k = 0; k < 4; k++) {
			EXPECT_EQ(x.P(k), y.P(k));
			EXPECT_EQ(x.N(k), y.N(k));
			EXPECT_EQ(x.T(k), y.T(k));
		}
	}
	ASSERT_EQ(a.CountMaterials(), b.CountMaterials());
	for (int32_t i = 0; i < a.CountMaterials(); i++) {
		const K_Material3D& x = *a.MaterialAt(i);
		const K_Material3D& y = *b.MaterialAt(i);
		EXPECT_STREQ(x.Name(), y.Name());
		EXPECT_EQ(x.fSelected, y.fSelected);
		EXPECT_EQ(x.fColor.r, y.fColor.r);
		EXPECT_EQ(x.fColor.b, y.fColor.b);
		EXPECT_EQ(x.fDrawEdges, y.fDrawEdges);
		EXPECT_EQ(x.fEdgeColor.g, y.fEdgeColor.g);
		EXPECT_EQ(x.fEdgeColor.a, y.fEdgeColor.a);
		EXPECT_FLOAT_EQ(x.fEdgeWidth, y.fEdgeWidth);
		EXPECT_STREQ(x.TexturePath(), y.TexturePath());
		EXPECT_STREQ(x.OpacityPath(), y.OpacityPath());
	}
	EXPECT_EQ(a.CountEdges(), b.CountEdges());
}

} // namespace

TEST(K_Mesh3DFileTest, JsonRoundTrip)
{
	K_Mesh3D mesh;
	Mesh3DIoSample(mesh);
	mesh.RebuildEdgeList();
	const std::string text = Mesh3DIoJson(mesh);
	EXPECT_EQ(text.rfind("{\"type\":\"Mesh3D\",\"default_color\":{\"r\":10,\"g\":20,\"b\":30,\"a\":255},"
	                     "\"edge_color\":{\"r\":1,\"g\":2,\"b\":3,\"a\":4},\"edge_width\":0.5,"
	                     "\"clockwise\":true,\"points\":[{\"x\":0",
	              0),
	    0u)
	    << text;
	EXPECT_NE(text.find("{\"type\":\"Face3D\",\"numP\":2,\"p1\":40,\"p2\":-9,\"p3\":-1,\"p4\":-1,"
	                    "\"n1\":40,\"n2\":-9,\"n3\":-1,\"n4\":-1,\"t1\":-1,\"t2\":-1,\"t3\":-1,\"t4\":-1,"
	                    "\"matID\":-5}"),
	    std::string::npos)
	    << text;
	EXPECT_NE(text.find("{\"type\":\"Material3D\",\"name\":\"wood \\\"oak\\\"\",\"selected\":true,"),
	    std::string::npos)
	    << text;
	K_Mesh3D back;
	Mesh3DIoReadJson(back, text);
	ExpectSameMesh3D(mesh, back);
}

TEST(K_Mesh3DFileTest, JsonDefaultsAndMaterialZero)
{
	K_Mesh3D bare;
	bare.SetCurMaterial(0);
	Mesh3DIoReadJson(bare, "{\"type\":\"Mesh3D\"}");
	EXPECT_EQ(bare.CountPoints(), 0);
	ASSERT_EQ(bare.CountMaterials(), 1);
	EXPECT_EQ(bare.DefaultColor().r, 255);
	EXPECT_EQ(bare.DefaultEdgeColor().r, 0);
	EXPECT_EQ(bare.DefaultEdgeColor().a, 255);
	EXPECT_FLOAT_EQ(bare.DefaultEdgeWidth(), 0.004115226f);
	EXPECT_FALSE(bare.Clockwise());
	EXPECT_EQ(bare.CurMaterial(), 0) << "the current material is kept";

	K_Mesh3D red;
	Mesh3DIoReadJson(red,
	    "{\"default_color\":{\"r\":255,\"g\":0,\"b\":0,\"a\":255},\"edge_color\":{\"r\":9,\"g\":8},"
	    "\"materials\":[{\"color\":{\"r\":0,\"g\":0,\"b\":255,\"a\":255}},{\"name\":\"x\"}],"
	    "\"points\":[{\"x\":1.0,\"y\":2.0},{\"x\":1.0,\"y\":2.0,\"z\":3.0}],\"normals\":[{\"x\":0.0}],"
	    "\"faces\":[{\"numP\":3,\"p1\":0,\"p2\":1,\"p3\":1}]}");
	ASSERT_EQ(red.CountMaterials(), 2);
	EXPECT_EQ(red.DefaultColor().r, 255);
	EXPECT_EQ(red.DefaultColor().b, 0);
	// A colour object missing members keeps the rest of the held value.
	EXPECT_EQ(red.DefaultEdgeColor().r, 9);
	EXPECT_EQ(red.DefaultEdgeColor().g, 8);
	EXPECT_EQ(red.DefaultEdgeColor().b, 0);
	EXPECT_EQ(red.DefaultEdgeColor().a, 255);
	ASSERT_EQ(red.CountPoints(), 2);
	EXPECT_EQ(red.Point(0).x, 0.0f) << "an incomplete vector is the zero vector";
	EXPECT_EQ(red.Point(1).z, 3.0f);
	EXPECT_EQ(red.Normal(0).z, 1.0f);
	EXPECT_EQ(red.Face(0)->n1, -1) << "a face without normal indices keeps none";
	EXPECT_EQ(red.CountEdges(), 2);
}

TEST(K_Mesh3DFileTest, JsonTypeErrorsRaise)
{
	K_Mesh3D mesh;
	EXPECT_ANY_THROW(Mesh3DIoReadJson(mesh, "{\"faces\":[{\"numP\":\"x\"}]}"));
	K_Mesh3D other;
	EXPECT_ANY_THROW(Mesh3DIoReadJson(other, "{\"edge_width\":\"wide\"}"));
}

TEST(K_Mesh3DFileTest, LegacyRoundTripAndLayout)
{
	K_Mesh3D mesh;
	Mesh3DIoSample(mesh);
	mesh.RebuildEdgeList();
	const std::string text = Mesh3DIoLegacy(mesh);
	EXPECT_EQ(text.rfind("[\n\tdefault_color 10 20 30 255\n\tedge_color 1 2 3 4\n\tedge_width 0.5\n"
	                     "\tclockwise true\n\tpoints 4\n\t\t0 0 0\n\t\t1.5 0 -2\n",
	              0),
	    0u)
	    << text;
	EXPECT_NE(text.find("\tfaces 3\n\t\t4 0 1 2 3 0 1 2 3 0 1 2 3 1\n"), std::string::npos) << text;
	EXPECT_NE(text.find("\t\t2 40 -9 -1 -1 40 -9 -1 -1 -1 -1 -1 -1 -5\n]\n"), std::string::npos)
	    << text;
	EXPECT_NE(text.find(" true 200 100 50 255 false "), std::string::npos) << text;
	// Material 0 has no files: its two empty paths, then the two bookmark places from 38 on.
	EXPECT_NE(text.find("\"\" \"\" \"\" \"\" \n"), std::string::npos) << text;
	K_Mesh3D back;
	std::string error;
	ASSERT_TRUE(Mesh3DIoReadLegacy(back, text, error)) << error;
	ExpectSameMesh3D(mesh, back);

	// Version 37 has no bookmark places.
	const std::string older = Mesh3DIoLegacy(mesh, 37);
	EXPECT_EQ(older.find("\"\" \"\" \"\""), std::string::npos) << older;
	K_Mesh3D olderBack;
	ASSERT_TRUE(Mesh3DIoReadLegacy(olderBack, older, error, 37)) << error;
	ExpectSameMesh3D(mesh, olderBack);
}

TEST(K_Mesh3DFileTest, LegacyVersion18FacesCountTheDefaultMaterial)
{
	const std::string text = "[\n points 3\n 0 0 0\n 1 0 0\n 0 1 0\n materials 1\n"
	                         " \"m\" 255 0 0 255 \"\"\n faces 1\n 3 0 1 2 -1 -1 -1 -1 -1 0\n]\n";
	K_Mesh3D mesh;
	std::string error;
	ASSERT_TRUE(Mesh3DIoReadLegacy(mesh, text, error, 18)) << error;
	ASSERT_EQ(mesh.CountFaces(), 1);
	const K_Face3D& face = *mesh.Face(0);
	EXPECT_EQ(face.p3, 2);
	EXPECT_EQ(face.t1, -1);
	EXPECT_EQ(face.matID, 1);
	EXPECT_EQ(mesh.CountNormals(), 3) << "normals are rebuilt for old files";
	EXPECT_EQ(face.n2, 1);
	EXPECT_EQ(mesh.DefaultColor().r, 255) << "material 0 takes the held defaults";
	EXPECT_EQ(mesh.DefaultColor().g, 255);
}

TEST(K_Mesh3DFileTest, LegacyErrorsNameTheirCheck)
{
	const struct {
		const char* text;
		const char* error;
	} cases[] = {
	    {"[\n points 3\n 0 0 0\n 1 1 1\n]\n",
	        "Read error at line 5. In code file Shared/LibKovo/lib_kovo/k_mesh3d, line 811."},
	    {"[\n colour 1 2 3 4\n]\n", "Unknown keyword: colour at line 2"},
	    {"[\n points -2\n]\n",
	        "Read error at line 2. In code file Shared/LibKovo/lib_kovo/k_mesh3d, line 807."},
	    {"[\n faces 2000000000\n 3 0 1 2 -1 -1 -1 -1 -1 -1 -1 -1 0\n]\n",
	        "Read error at line 4. In code file Shared/LibKovo/lib_kovo/k_mesh3d, line 863."},
	    {"[\n normals 1\n 0 x 0\n]\n",
	        "Read error at line 3. In code file Shared/LibKovo/lib_kovo/k_mesh3d, line 823."},
	    {"[\n edge_width wide\n]\n",
	        "Read error at line 2. In code file Shared/LibKovo/lib_kovo/k_mesh3d, line 802."},
	    {"[\n materials 1\n \"m\" true\n]\n",
	        "Read error at line 4. In code file Shared/LibKovo/lib_kovo/k_mesh3d, line 850."},
	};
	for (const auto& c : cases) {
		K_Mesh3D mesh;
		std::string error;
		EXPECT_FALSE(Mesh3DIoReadLegacy(mesh, c.text, error)) << c.text;
		EXPECT_EQ(error, c.error) << c.text;
		EXPECT_GE(mesh.CountMaterials(), 1) << c.text;
	}
	// What was read before the failure stays.
	K_Mesh3D partial;
	std::string error;
	EXPECT_FALSE(Mesh3DIoReadLegacy(partial, "[\n points 3\n 0 0 0\n 1 1 1\n]\n", error));
	EXPECT_EQ(partial.CountPoints(), 2);
	// An empty block and a comment read.
	K_Mesh3D empty;
	EXPECT_TRUE(Mesh3DIoReadLegacy(empty, "[\n# nothing here\n]\n", error)) << error;
	EXPECT_EQ(empty.CountMaterials(), 1);
}
