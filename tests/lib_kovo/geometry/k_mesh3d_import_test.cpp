#include "lib_kovo/geometry/k_mesh3d.h"

#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "lib_kovo/geometry/k_material3d.h"
#include "vd_media/media/media_temp_dir.h"

namespace {

// Nine points, six texture points and nine normals ahead of the lines under test, so that
// every index the lines name is valid.
std::string ObjImportPrelude()
{
	std::string text;
	for (int32_t i = 0; i < 9; i++)
		text += "v " + std::to_string(i) + " " + std::to_string(i % 3) + " " + std::to_string(i / 3) + "\n";
	for (int32_t i = 0; i < 6; i++)
		text += "vt 0." + std::to_string(i) + " 0.5\n";
	for (int32_t i = 0; i < 9; i++)
		text += "vn 0 0 1\n";
	return text;
}

// Imports text as an OBJ file of the folder.
void ObjImportText(K_Mesh3D& mesh, const MediaTempDir& dir, const std::string& text)
{
	dir.Write("model.obj", text);
	mesh.ImportOBJ(dir.File("model.obj").c_str());
}

struct ObjFaceIndices {
	int32_t numP;
	int32_t p[4];
	int32_t t[4];
	int32_t n[4];
};

void ExpectObjFace(const K_Face3D& face, const ObjFaceIndices& want, const std::string& line)
{
	EXPECT_EQ(face.numP, want.numP) << line;
	for (int32_t k = 0; k < 4; k++) {
		EXPECT_EQ(face.P(k), want.p[k]) << line << " corner " << k;
		EXPECT_EQ(face.T(k), want.t[k]) << line << " corner " << k;
		EXPECT_EQ(face.N(k), want.n[k]) << line << " corner " << k;
	}
}

} // namespace

TEST(K_Mesh3DImportTest, ObjFaceLines)
{
	const struct {
		const char* line;
		std::vector<ObjFaceIndices> faces;
	} cases[] = {
	    {"f 1/4/7 2/5/8 3/6/9", {{3, {0, 1, 2, -2}, {3, 4, 5, -2}, {6, 7, 8, -2}}}},
	    {"f 1//7 2//8 3//9", {{3, {0, 1, 2, -2}, {-2, -2, -2, -2}, {6, 7, 8, -2}}}},
	    {"f 1 2 3", {{3, {0, 1, 2, -2}, {-2, -2, -2, -2}, {-2, -2, -2, -2}}}},
	    {"f 1/2 2/3 3/4 4/5", {{4, {0, 1, 2, 3}, {1, 2, 3, 4}, {-2, -2, -2, -2}}}},
	    {"f 1 2 3 4 5 6",
	        {{4, {0, 1, 2, 3}, {-2, -2, -2, -2}, {-2, -2, -2, -2}},
	            {4, {0, 3, 4, 5}, {-2, -2, -2, -2}, {-2, -2, -2, -2}}}},
	    {"f 1 2 3 4 5",
	        {{4, {0, 1, 2, 3}, {-2, -2, -2, -2}, {-2, -2, -2, -2}},
	            {3, {0, 3, 4, -2}, {-2, -2, -2, -2}, {-2, -2, -2, -2}}}},
	    // Relative indices count back from the last item read so far.
	    {"f -3/-1/-9 -2/-2/-8 -1/-3/-7", {{3, {6, 7, 8, -2}, {5, 4, 3, -2}, {0, 1, 2, -2}}}},
	    // A relative index reaching before the first item names nothing.
	    {"f 1 2 -40", {{3, {0, 1, -1, -2}, {-2, -2, -2, -2}, {-2, -2, -2, -2}}}},
	    {"f\t1\t2\t3", {{3, {0, 1, 2, -2}, {-2, -2, -2, -2}, {-2, -2, -2, -2}}}},
	    {"f 1 2", {}},
	    {"f 1 2 x 4", {}},
	    {"f", {}},
	};
	MediaTempDir dir;
	for (const auto& c : cases) {
		K_Mesh3D mesh;
		ObjImportText(mesh, dir, ObjImportPrelude() + c.line + "\n");
		ASSERT_EQ(mesh.CountFaces(), int32_t(c.faces.size())) << c.line;
		for (size_t f = 0; f < c.faces.size(); f++)
			ExpectObjFace(*mesh.Face(int32_t(f)), c.faces[f], c.line);
		EXPECT_EQ(mesh.CountPoints(), 9) << c.line;
		EXPECT_EQ(mesh.CountNormals(), 9) << "normals read are kept: " << c.line;
	}
}

TEST(K_Mesh3DImportTest, ObjValueLines)
{
	MediaTempDir dir;
	K_Mesh3D mesh;
	std::string text = "v 1 2\nv 1 2 3 0.5\nv\t4\t5\t6\r\nv 1e1 -2.5 +3\n# comment\no name\n"
	                   "vt 0.25 0.75\nvt 0.5\nvn 0 0 5\nvn 0 0 0\nvn 1 x 0\n";
	// A line far past any fixed buffer is read whole, and the lines after it too.
	text += "v 7 8 9" + std::string(300, ' ') + "\n# " + std::string(400, 'x') + "\nv 10 11 12";
	ObjImportText(mesh, dir, text);
	ASSERT_EQ(mesh.CountPoints(), 5);
	EXPECT_EQ(mesh.Point(0).z, 3.0f);
	EXPECT_EQ(mesh.Point(1).x, 4.0f);
	EXPECT_EQ(mesh.Point(1).z, 6.0f);
	EXPECT_EQ(mesh.Point(2).x, 10.0f);
	EXPECT_EQ(mesh.Point(2).y, -2.5f);
	EXPECT_EQ(mesh.Point(2).z, 3.0f);
	EXPECT_EQ(mesh.Point(3).z, 9.0f);
	EXPECT_EQ(mesh.Point(4).z, 12.0f) << "a last line without a line end counts";
	ASSERT_EQ(mesh.CountTexturePoints(), 1);
	EXPECT_FLOAT_EQ(mesh.TexturePoint(0).x, 0.25f);
	EXPECT_FLOAT_EQ(mesh.TexturePoint(0).y, 0.25f);
	ASSERT_EQ(mesh.CountNormals(), 2);
	EXPECT_FLOAT_EQ(mesh.Normal(0).z, 1.0f);
	EXPECT_FLOAT_EQ(mesh.Normal(1).z, 1.0f);
	EXPECT_EQ(mesh.Normal(1).x, 0.0f);
}

TEST(K_Mesh3DImportTest, ObjWithoutNormalsGetsThemAndItsEdges)
{
	MediaTempDir dir;
	K_Mesh3D mesh;
	ObjImportText(mesh, dir, "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
	ASSERT_EQ(mesh.CountNormals(), 3);
	EXPECT_NEAR(mesh.Normal(0).z, 1.0f, 1e-6f);
	EXPECT_EQ(mesh.Face(0)->n2, 1);
	EXPECT_EQ(mesh.CountEdges(), 3);
	EXPECT_EQ(mesh.Face(0)->matID, -1);
}

TEST(K_Mesh3DImportTest, MaterialsComeFromTheLibraryBesideTheModel)
{
	MediaTempDir dir;
	dir.Write("look.mtl",
	    "Kd 0 1 0\nnewmtl wood\nKd 1 0.5 0\nmap_Kd wood.png\nmap_D mask.png\nmap_d low.png\n"
	    "newmtl bright\nKd 2 -1 0.5\nKd 1 1\nKd\t0 0 0\n");
	dir.Write("wood.png", "");

	// A same-named file in the current folder must not win over the one beside the library.
	MediaTempDir elsewhere;
	elsewhere.Write("wood.png", "");
	elsewhere.Write("look.mtl", "newmtl impostor\n");
	char saved[4096];
	ASSERT_NE(getcwd(saved, sizeof(saved)), nullptr);
	ASSERT_EQ(chdir(elsewhere.File("").c_str()), 0);
	K_Mesh3D mesh;
	ObjImportText(mesh, dir,
	    "v 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl wood\nf 1 2 3\nmtllib look.mtl\nusemtl wood\n"
	    "f 1 2 3\nusemtl bright\nf 1 2 3\nusemtl nothing\nf 1 2 3\n");
	ASSERT_EQ(chdir(saved), 0);

	ASSERT_EQ(mesh.CountMaterials(), 3);
	const K_Material3D& wood = *mesh.MaterialAt(1);
	EXPECT_STREQ(wood.Name(), "wood");
	EXPECT_EQ(wood.fColor.r, 255);
	EXPECT_EQ(wood.fColor.g, 128);
	EXPECT_EQ(wood.fColor.b, 0);
	EXPECT_EQ(wood.fColor.a, 255);
	EXPECT_EQ(std::string(wood.TexturePath()), dir.File("wood.png"));
	EXPECT_EQ(std::string(wood.OpacityPath()), dir.File("mask.png"));
	// Values outside 0 to 1 are clamped; a short line and a keyword followed by a tab are
	// skipped.
	const K_Material3D& bright = *mesh.MaterialAt(2);
	EXPECT_EQ(bright.fColor.r, 255);
	EXPECT_EQ(bright.fColor.g, 0);
	EXPECT_EQ(bright.fColor.b, 128);
	EXPECT_EQ(mesh.MaterialAt(0)->fColor.g, 255) << "Kd before newmtl is ignored";

	ASSERT_EQ(mesh.CountFaces(), 4);
	EXPECT_EQ(mesh.Face(0)->matID, -1) << "usemtl before mtllib finds nothing";
	EXPECT_EQ(mesh.Face(1)->matID, 1);
	EXPECT_EQ(mesh.Face(2)->matID, 2);
	EXPECT_EQ(mesh.Face(3)->matID, -1);
}

TEST(K_Mesh3DImportTest, MtlAppendsToTheMaterialsThere)
{
	MediaTempDir dir;
	dir.Write("more.mtl", "newmtl a\r\nnewmtl b\r\n");
	K_Mesh3D mesh;
	mesh.AddPoint(VD_Vector3(0.0f, 0.0f, 0.0f));
	mesh.ImportMTL(dir.File("more.mtl").c_str());
	ASSERT_EQ(mesh.CountMaterials(), 3);
	EXPECT_STREQ(mesh.MaterialAt(2)->Name(), "b");
	EXPECT_EQ(mesh.CountPoints(), 1);
}

TEST(K_Mesh3DImportTest, OffVerticesTurnZUpAndFacesKeepTheirCorners)
{
	MediaTempDir dir;
	dir.Write("model.off",
	    "OFF\n# a comment\n6 6 0\n1 2 3\n-1 0 0\n.5 0 0\nskipped\n0 1 0\n0 0 1\n2\n"
	    "5 0 1 2 3 4\n3 0 1 2 255 0 0\n2 0 1\n0 1 2 3\n-3 0 1 2\n1 4\n4 0 1 2 3\n");
	K_Mesh3D mesh;
	mesh.ImportOFF(dir.File("model.off").c_str());
	ASSERT_EQ(mesh.CountPoints(), 6);
	EXPECT_EQ(mesh.Point(0).x, 1.0f);
	EXPECT_EQ(mesh.Point(0).y, 3.0f);
	EXPECT_EQ(mesh.Point(0).z, -2.0f);
	EXPECT_EQ(mesh.Point(2).x, 0.5f);
	// A vertex line with fewer numbers keeps the previous line's rest.
	EXPECT_EQ(mesh.Point(5).x, 2.0f);
	EXPECT_EQ(mesh.Point(5).y, 1.0f);

	// The file ends before the sixth face.
	ASSERT_EQ(mesh.CountFaces(), 5);
	const K_Face3D& quad = *mesh.Face(0);
	EXPECT_EQ(quad.numP, 4);
	EXPECT_EQ(quad.p4, 3);
	EXPECT_EQ(mesh.Face(1)->numP, 3);
	EXPECT_EQ(mesh.Face(1)->p4, -1) << "colours after the corners are not corners";
	EXPECT_EQ(mesh.Face(2)->numP, 2);
	EXPECT_EQ(mesh.Face(3)->numP, 1);
	EXPECT_EQ(mesh.Face(3)->p1, 4);
	EXPECT_EQ(mesh.Face(0)->matID, -1);
	EXPECT_EQ(mesh.Face(0)->n1, 0) << "normals are built from the points";
	ASSERT_EQ(mesh.CountNormals(), 6);
	for (int32_t e = 0; e < mesh.CountEdges(); e++) {
		const int32_t face = mesh.Edge(e)->f1;
		EXPECT_TRUE(face == 0 || face == 1 || face == 4) << "short faces add no edges";
	}
}

TEST(K_Mesh3DImportTest, UnopenableFilesLeaveTheMeshAndOddFilesReadSafely)
{
	MediaTempDir dir;
	K_Mesh3D mesh;
	mesh.AddPoint(VD_Vector3(1.0f, 1.0f, 1.0f));
	mesh.ImportOBJ(dir.File("none.obj").c_str());
	mesh.ImportOFF(dir.File("none.off").c_str());
	mesh.ImportMTL(dir.File("none.mtl").c_str());
	mesh.ImportOBJ(nullptr);
	EXPECT_EQ(mesh.CountPoints(), 1);
	EXPECT_EQ(mesh.CountMaterials(), 1);

	const std::string binary("\x00\xff\x01v 1 2 3\x00\nf 1 1 1\n\x80\x81", 22);
	for (const std::string& text : {std::string(), binary, std::string("OFF\n2000000000 2000000000 0\n1 2 3\n3 0 0 7\n"),
	         std::string("OFF\n-5 -5 0\n1 2 3\n"), std::string("f 99 -99 2147483647 -2147483648\n")}) {
		for (const char* name : {"odd.obj", "odd.off"}) {
			dir.Write(name, text);
			K_Mesh3D odd;
			if (name[5] == 'b')
				odd.ImportOBJ(dir.File(name).c_str());
			else
				odd.ImportOFF(dir.File(name).c_str());
			odd.RebuildNormals(true);
			odd.RebuildEdgeList();
			EXPECT_EQ(odd.CountMaterials(), 1);
			EXPECT_LE(odd.CountPoints(), 2);
		}
	}
}
