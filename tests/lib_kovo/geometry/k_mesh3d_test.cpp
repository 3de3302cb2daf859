#include "lib_kovo/geometry/k_mesh3d.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib_kovo/console_capture.h"
#include "lib_kovo/geometry/k_material3d.h"
#include "lib_kovo/layers/kovomodelstate.h"

namespace {

// A mesh of count points along the x axis.
void Mesh3DOpsAddPoints(K_Mesh3D& mesh, int32_t count)
{
	for (int32_t i = 0; i < count; i++)
		mesh.AddPoint(VD_Vector3(float(i), 0.0f, 0.0f));
}


// The edge list as it was first built: each side inserted into the sorted list by a scan from
// its end. The list's order must not change with a faster build.
std::vector<K_Edge3D> Mesh3DOpsInsertedEdges(const K_Mesh3D& mesh)
{
	std::vector<K_Edge3D> edges;
	for (int32_t f = 0; f < mesh.CountFaces(); f++) {
		const K_Face3D& face = *mesh.Face(f);
		if (!mesh.IsFaceUsable(face))
			continue;
		for (int32_t j = 0; j < face.numP; j++) {
			const int32_t lo = std::min(face.P(j), face.P((j + 1) % face.numP));
			const int32_t hi = std::max(face.P(j), face.P((j + 1) % face.numP));
			size_t insertAt = 0;
			bool same = false;
			for (size_t i = edges.size(); i-- > 0;) {
				if (edges[i].p1 > lo)
					continue;
				if (edges[i].p1 == lo) {
					if (edges[i].p2 == hi) {
						edges[i].f2 = f;
						same = true;
						break;
					}
					continue;
				}
				insertAt = i + 1;
				break;
			}
			if (!same)
				edges.insert(edges.begin() + std::ptrdiff_t(insertAt), K_Edge3D {lo, hi, f, -1});
		}
	}
	return edges;
}

std::string Mesh3DOpsEdgeText(const std::vector<K_Edge3D>& edges)
{
	std::string text;
	for (const K_Edge3D& e : edges) {
		text += "(" + std::to_string(e.p1) + "," + std::to_string(e.p2) + " f" + std::to_string(e.f1)
		    + "/" + std::to_string(e.f2) + ")";
	}
	return text;
}

std::vector<K_Edge3D> Mesh3DOpsBuiltEdges(K_Mesh3D& mesh)
{
	mesh.RebuildEdgeList();
	std::vector<K_Edge3D> edges;
	for (int32_t e = 0; e < mesh.CountEdges(); e++)
		edges.push_back(*mesh.Edge(e));
	return edges;
}

} // namespace

TEST(K_Mesh3DOpsTest, ANewMeshHasOneMaterialColouredLikeNewShapes)
{
	KovoModelState& state = KovoModelState::Instance();
	const rgb_color savedFill = state.fillCol;
	const float savedWidth = state.kovoLineWidth;
	state.fillCol = {10, 20, 30, 40};
	state.kovoLineWidth = 0.25f;
	K_Mesh3D mesh;
	state.fillCol = savedFill;
	state.kovoLineWidth = savedWidth;

	ASSERT_EQ(mesh.CountMaterials(), 1);
	const rgb_color color = mesh.DefaultColor();
	EXPECT_EQ(color.r, 10);
	EXPECT_EQ(color.b, 30);
	// Alpha is forced to opaque.
	EXPECT_EQ(color.a, 255);
	EXPECT_FLOAT_EQ(mesh.DefaultEdgeWidth(), 0.25f);
	EXPECT_EQ(mesh.CurMaterial(), -1);
	EXPECT_FALSE(mesh.Clockwise());
	EXPECT_STREQ(mesh.MaterialAt(0)->Name(), "");
}

TEST(K_Mesh3DOpsTest, AddFaceClampsCornersAndTakesTheCurrentMaterial)
{
	K_Mesh3D mesh;
	mesh.AddFace(0, 1, 2);
	EXPECT_EQ(mesh.CountFaces(), 0) << "no face without points";

	Mesh3DOpsAddPoints(mesh, 10);
	mesh.AddFace(-5, 2, 99);
	ASSERT_EQ(mesh.CountFaces(), 1);
	const K_Face3D& face = *mesh.Face(0);
	EXPECT_EQ(face.numP, 3);
	EXPECT_EQ(face.p1, 0);
	EXPECT_EQ(face.p2, 2);
	EXPECT_EQ(face.p3, 9);
	EXPECT_LT(face.p4, 0);
	EXPECT_EQ(face.n1, -1);
	EXPECT_EQ(face.t1, -1);
	EXPECT_EQ(face.matID, -1);

	mesh.AddFaceWithTexture(1, 2, 3, 40);
	const K_Face3D& quad = *mesh.Face(1);
	EXPECT_EQ(quad.numP, 4);
	EXPECT_EQ(quad.p4, 9);
	EXPECT_EQ(quad.t4, 9);
	EXPECT_EQ(quad.t2, 2);
}

TEST(K_Mesh3DOpsTest, AddUniquePointMatchesWithinAMillionthPerAxis)
{
	K_Mesh3D mesh;
	mesh.AddPoint(VD_Vector3(1.0f, 2.0f, 3.0f));
	mesh.AddPoint(VD_Vector3(5.0f, 5.0f, 5.0f));
	EXPECT_EQ(mesh.AddUniquePoint(VD_Vector3(1.0000005f, 2.0000005f, 3.0000005f)), 0);
	EXPECT_EQ(mesh.CountPoints(), 2);
	EXPECT_EQ(mesh.AddUniquePoint(VD_Vector3(1.0f, 2.000002f, 3.0f)), 2);
	EXPECT_EQ(mesh.CountPoints(), 3);
	// The latest equal point wins.
	EXPECT_EQ(mesh.AddUniquePoint(VD_Vector3(1.0f, 2.0f, 3.0f)), 0);
	mesh.AddPoint(VD_Vector3(1.0f, 2.0f, 3.0f));
	EXPECT_EQ(mesh.AddUniquePoint(VD_Vector3(1.0f, 2.0f, 3.0f)), 3);
}

TEST(K_Mesh3DOpsTest, EdgeListSharesSidesAndSortsByFirstPoint)
{
	K_Mesh3D mesh;
	Mesh3DOpsAddPoints(mesh, 10);
	mesh.AddFace(7, 3, 1);
	mesh.AddFace(3, 7, 8);
	mesh.RebuildEdgeList();
	ASSERT_EQ(mesh.CountEdges(), 5);
	int32_t shared = 0;
	for (int32_t e = 0; e < mesh.CountEdges(); e++) {
		const K_Edge3D& edge = *mesh.Edge(e);
		EXPECT_LT(edge.p1, edge.p2);
		if (e > 0) {
			EXPECT_LE(mesh.Edge(e - 1)->p1, edge.p1);
		}
		if (edge.p1 == 3 && edge.p2 == 7) {
			shared++;
			EXPECT_EQ(edge.f1, 0);
			EXPECT_EQ(edge.f2, 1);
		}
	}
	EXPECT_EQ(shared, 1);

	K_Mesh3D lone;
	Mesh3DOpsAddPoints(lone, 3);
	lone.AddFace(0, 1, 2);
	lone.RebuildEdgeList();
	ASSERT_EQ(lone.CountEdges(), 3);
	for (int32_t e = 0; e < 3; e++) {
		EXPECT_EQ(lone.Edge(e)->f1, 0);
		EXPECT_EQ(lone.Edge(e)->f2, -1);
	}
	// Among equal first indices the newest stands first: (0, 1) then (0, 2) were met.
	EXPECT_EQ(lone.Edge(0)->p2, 2);
	EXPECT_EQ(lone.Edge(1)->p2, 1);
}

TEST(K_Mesh3DOpsTest, TheEdgeListKeepsTheOrderOfInsertingEachSide)
{
	// Faces as corner lists; a corner outside the 12 points makes the face unusable.
	const struct {
		const char* what;
		std::vector<std::vector<int32_t>> faces;
	} cases[] = {
	    {"one triangle", {{0, 1, 2}}},
	    {"rising strip", {{0, 1, 2}, {1, 2, 3}, {2, 3, 4}, {3, 4, 5}}},
	    {"falling strip", {{5, 4, 3}, {4, 3, 2}, {3, 2, 1}, {2, 1, 0}}},
	    {"a fan around its last point", {{11, 0, 1}, {11, 1, 2}, {11, 2, 3}, {11, 3, 0}}},
	    {"a side shared by three faces", {{0, 1, 2}, {1, 0, 3}, {0, 4, 1}}},
	    {"quads and triangles", {{0, 1, 5, 4}, {1, 2, 6, 5}, {4, 5, 9}, {2, 3, 7, 6}}},
	    {"repeated corners", {{3, 3, 3}, {2, 7, 2, 7}, {7, 2, 9}}},
	    {"unusable faces between", {{0, 1, 2}, {1, 40, 2}, {2, 1, 3}, {-1, 2, 3}}},
	    {"one first point, many seconds", {{0, 9, 8}, {0, 7, 6}, {0, 5, 4}, {0, 8, 7}}},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.what);
		K_Mesh3D mesh;
		Mesh3DOpsAddPoints(mesh, 12);
		for (const std::vector<int32_t>& corners : c.faces) {
			K_Face3D face;
			face.numP = int32_t(corners.size());
			for (size_t k = 0; k < corners.size(); k++)
				face.P(int32_t(k)) = corners[k];
			mesh.AppendFace(face);
		}
		const std::vector<K_Edge3D> expected = Mesh3DOpsInsertedEdges(mesh);
		EXPECT_EQ(Mesh3DOpsEdgeText(Mesh3DOpsBuiltEdges(mesh)), Mesh3DOpsEdgeText(expected));
	}

	// Random meshes of few points, so that sides repeat often.
	const uint32_t seed = std::random_device {}();
	SCOPED_TRACE(testing::Message() << "seed " << seed);
	std::mt19937 random(seed);
	for (int32_t round = 0; round < 50; round++) {
		K_Mesh3D mesh;
		const int32_t points = 3 + int32_t(random() % 20);
		Mesh3DOpsAddPoints(mesh, points);
		const int32_t faces = int32_t(random() % 60);
		for (int32_t f = 0; f < faces; f++) {
			const int32_t a = int32_t(random() % uint32_t(points));
			const int32_t b = int32_t(random() % uint32_t(points));
			const int32_t c = int32_t(random() % uint32_t(points));
			if (random() % 2 == 0)
				mesh.AddFace(a, b, c);
			else
				mesh.AddFace(a, b, c, int32_t(random() % uint32_t(points)));
		}
		const std::vector<K_Edge3D> expected = Mesh3DOpsInsertedEdges(mesh);
		ASSERT_EQ(Mesh3DOpsEdgeText(Mesh3DOpsBuiltEdges(mesh)), Mesh3DOpsEdgeText(expected))
		    << "round " << round;
	}
}

TEST(K_Mesh3DOpsTest, FacesWithoutThreeValidPointsStayButAddNoEdgesOrNormals)
{
	K_Mesh3D mesh;
	Mesh3DOpsAddPoints(mesh, 3);
	mesh.AddPoint(VD_Vector3(0.0f, 1.0f, 0.0f));
	K_Face3D outside;
	outside.numP = 3;
	outside.p1 = 0;
	outside.p2 = 1;
	outside.p3 = 50;
	K_Face3D twoCorners;
	twoCorners.numP = 2;
	twoCorners.p1 = 0;
	twoCorners.p2 = 1;
	K_Face3D negative;
	negative.numP = 4;
	negative.p1 = 0;
	negative.p2 = -7;
	negative.p3 = 2;
	negative.p4 = 3;
	for (const K_Face3D* face : {&outside, &twoCorners, &negative})
		mesh.AppendFace(*face);
	mesh.AddFace(0, 1, 3);

	mesh.RebuildEdgeList();
	mesh.RebuildNormals(true);
	EXPECT_EQ(mesh.CountFaces(), 4);
	EXPECT_EQ(mesh.CountEdges(), 3);
	ASSERT_EQ(mesh.CountNormals(), 4);
	EXPECT_NEAR(mesh.Normal(3).z, 1.0f, 1e-6f);
	// The point no usable face touches keeps the (0, 0, 1) of a zero sum.
	EXPECT_NEAR(mesh.Normal(2).z, 1.0f, 1e-6f);
	EXPECT_EQ(mesh.Face(0)->p3, 50) << "stored values are kept";
	EXPECT_FALSE(mesh.IsFaceUsable(*mesh.Face(0)));
	EXPECT_FALSE(mesh.IsFaceUsable(*mesh.Face(1)));
	EXPECT_FALSE(mesh.IsFaceUsable(*mesh.Face(2)));
	EXPECT_TRUE(mesh.IsFaceUsable(*mesh.Face(3)));
}

TEST(K_Mesh3DOpsTest, RebuildNormalsKeepsReadNormalsUnlessForced)
{
	K_Mesh3D mesh;
	mesh.AddPoint(VD_Vector3(0.0f, 0.0f, 0.0f));
	mesh.AddPoint(VD_Vector3(1.0f, 0.0f, 0.0f));
	mesh.AddPoint(VD_Vector3(0.0f, 1.0f, 0.0f));
	mesh.AddFace(0, 1, 2);
	mesh.AddNormal(VD_Vector3(0.0f, 3.0f, 0.0f));
	EXPECT_NEAR(mesh.Normal(0).y, 1.0f, 1e-6f) << "added normals are made unit length";
	mesh.RebuildNormals(false);
	EXPECT_EQ(mesh.CountNormals(), 1);
	mesh.RebuildNormals(true);
	ASSERT_EQ(mesh.CountNormals(), 3);
	EXPECT_NEAR(mesh.Normal(1).z, 1.0f, 1e-6f);
	EXPECT_EQ(mesh.Face(0)->n2, 1);

	// A degenerate triangle gets (0, 0, 1).
	K_Mesh3D flat;
	for (int32_t i = 0; i < 3; i++)
		flat.AddPoint(VD_Vector3(2.0f, 2.0f, 2.0f));
	flat.AddFace(0, 1, 2);
	flat.RebuildNormals(true);
	EXPECT_NEAR(flat.Face(0)->normal.z, 1.0f, 1e-6f);
}

TEST(K_Mesh3DOpsTest, RemovalsRenumberTheFaces)
{
	K_Mesh3D mesh;
	Mesh3DOpsAddPoints(mesh, 6);
	mesh.AddFace(1, 2, 3);
	mesh.AddFace(3, 4, 5);
	mesh.RemovePoint(2);
	EXPECT_EQ(mesh.CountPoints(), 5);
	EXPECT_EQ(mesh.Face(0)->p1, 1);
	EXPECT_EQ(mesh.Face(0)->p2, -1);
	EXPECT_EQ(mesh.Face(0)->p3, 2);
	EXPECT_EQ(mesh.Face(1)->p1, 2);
	EXPECT_EQ(mesh.Face(1)->p3, 4);
	mesh.RemovePoint(40);
	EXPECT_EQ(mesh.CountPoints(), 5);

	mesh.CreateNewMaterial("one");
	mesh.AddFace(0, 1, 2);
	mesh.CreateNewMaterial("two");
	mesh.AddFace(0, 1, 2);
	mesh.RemoveMaterial(1);
	EXPECT_EQ(mesh.CountMaterials(), 2);
	EXPECT_EQ(mesh.Face(2)->matID, -1);
	EXPECT_EQ(mesh.Face(3)->matID, 1);
	EXPECT_STREQ(mesh.MaterialAt(1)->Name(), "two");

	mesh.AddTexturePoint(VD_Vector2(0.0f, 0.0f));
	mesh.AddTexturePoint(VD_Vector2(1.0f, 0.0f));
	mesh.AddFaceWithTexture(0, 1, 1);
	mesh.RemoveTexturePoint(0);
	EXPECT_EQ(mesh.Face(4)->t1, -1);
	EXPECT_EQ(mesh.Face(4)->t2, 0);
	mesh.RebuildNormals(true);
	mesh.RemoveNormal(1);
	EXPECT_EQ(mesh.Face(4)->n2, -1);
	EXPECT_EQ(mesh.Face(4)->n3, -1);
}

TEST(K_Mesh3DOpsTest, MaterialAccessAndNewMaterials)
{
	K_Mesh3D mesh;
	mesh.SetDefaultColor({1, 2, 3, 255});
	mesh.MaterialAt(0)->fDrawEdges = true;
	K_Material3D* first = mesh.Material(-3);
	ASSERT_EQ(first, mesh.MaterialAt(0));
	EXPECT_FALSE(first->fDrawEdges) << "material 0 fetched by Material draws no edges";
	{
		ConsoleCapture console;
		EXPECT_EQ(mesh.Material(1), nullptr);
		EXPECT_TRUE(console.Saw("K_Mesh3D::Material - out of range"));
	}

	K_Material3D* created = mesh.CreateNewMaterial();
	ASSERT_NE(created, nullptr);
	EXPECT_STREQ(created->Name(), "1");
	EXPECT_EQ(created->fColor.b, 3);
	EXPECT_EQ(mesh.CurMaterial(), 1);
	mesh.AddPoint(VD_Vector3(0.0f, 0.0f, 0.0f));
	mesh.AddFace(0, 0, 0);
	EXPECT_EQ(mesh.Face(0)->matID, 1);
	EXPECT_STREQ(mesh.CreateNewMaterial()->Name(), "2");

	mesh.SetCurMaterial(7);
	EXPECT_EQ(mesh.CurMaterial(), 2);
	mesh.SetCurMaterial(0);
	EXPECT_EQ(mesh.CurMaterial(), 0);
	// The current material survives a clearing.
	mesh.Clear(false);
	EXPECT_EQ(mesh.CountMaterials(), 1);
	EXPECT_EQ(mesh.CurMaterial(), 0);
}

TEST(K_Mesh3DOpsTest, WithoutAnyMaterialDefaultsAreWhiteBlackAndTheStoredWidth)
{
	K_Mesh3D mesh;
	mesh.RemoveMaterial(0);
	ASSERT_EQ(mesh.CountMaterials(), 0);
	EXPECT_FLOAT_EQ(mesh.DefaultEdgeWidth(), 0.004115226f);
	EXPECT_EQ(mesh.DefaultColor().g, 255);
	EXPECT_EQ(mesh.DefaultEdgeColor().g, 0);
	EXPECT_EQ(mesh.DefaultEdgeColor().a, 255);
	mesh.SetDefaultColor({1, 1, 1, 1});
	mesh.SetDefaultEdgeWidth(3.0f);
	K_Material3D* created = mesh.CreateNewMaterial();
	ASSERT_NE(created, nullptr);
	EXPECT_STREQ(created->Name(), "0");
	EXPECT_EQ(created->fColor.r, 255);
	EXPECT_EQ(created->fEdgeColor.r, 0);
	EXPECT_FLOAT_EQ(created->fEdgeWidth, 0.004115226f);
	{
		ConsoleCapture console;
		EXPECT_EQ(mesh.Edge(0), nullptr);
		EXPECT_EQ(mesh.Face(0), nullptr);
		EXPECT_TRUE(console.Saw("K_Mesh3D::Edge - out of range"));
		EXPECT_TRUE(console.Saw("K_Mesh3D::Face - out of range"));
	}
}

TEST(K_Mesh3DOpsTest, RangeReportsOfPointAndSilenceOfNormal)
{
	K_Mesh3D mesh;
	Mesh3DOpsAddPoints(mesh, 10);
	mesh.RebuildNormals(true);
	ConsoleCapture console;
	const VD_Vector3 normal = mesh.Normal(100);
	EXPECT_EQ(normal.z, 0.0f);
	EXPECT_EQ(mesh.TexturePoint(3).x, 0.0f);
	EXPECT_TRUE(console.Lines().empty());
	const VD_Vector3 point = mesh.Point(100);
	EXPECT_EQ(point.x, 0.0f);
	EXPECT_TRUE(console.Saw("K_Mesh3D::Point - out of range"));
	mesh.SetPoint(-1, VD_Vector3(1.0f, 1.0f, 1.0f));
	mesh.SetNormal(10, VD_Vector3(1.0f, 1.0f, 1.0f));
	EXPECT_TRUE(console.Saw("K_Mesh3D::SetPoint - out of range"));
	EXPECT_TRUE(console.Saw("K_Mesh3D::SetNormal - out of range"));
	mesh.SetNormal(0, VD_Vector3(0.0f, 2.0f, 0.0f));
	EXPECT_EQ(mesh.Normal(0).y, 2.0f) << "SetNormal does not normalise";
}

TEST(K_Mesh3DOpsTest, ScaleToRadiusCentresAndFits)
{
	K_Mesh3D mesh;
	mesh.AddPoint(VD_Vector3(0.0f, 0.0f, 0.0f));
	mesh.AddPoint(VD_Vector3(4.0f, 2.0f, 2.0f));
	mesh.ScaleToRadius(1.0f);
	EXPECT_NEAR(mesh.Point(0).x, -1.0f, 1e-6f);
	EXPECT_NEAR(mesh.Point(0).y, -0.5f, 1e-6f);
	EXPECT_NEAR(mesh.Point(0).z, -0.5f, 1e-6f);
	EXPECT_NEAR(mesh.Point(1).x, 1.0f, 1e-6f);
	EXPECT_NEAR(mesh.Point(1).y, 0.5f, 1e-6f);
	EXPECT_NEAR(mesh.Point(1).z, 0.5f, 1e-6f);

	// Coincident points have no extent: they stay as they are, finite.
	K_Mesh3D same;
	same.AddPoint(VD_Vector3(3.0f, 3.0f, 3.0f));
	same.AddPoint(VD_Vector3(3.0f, 3.0f, 3.0f));
	same.ScaleToRadius(1.0f);
	EXPECT_EQ(same.Point(1).x, 3.0f);
	EXPECT_TRUE(std::isfinite(same.Point(0).y));

	K_Mesh3D empty;
	empty.ScaleToRadius(2.0f);
	EXPECT_EQ(empty.CountPoints(), 0);
}

TEST(K_Mesh3DOpsTest, CopiesCarryEverythingButImages)
{
	K_Mesh3D mesh;
	Mesh3DOpsAddPoints(mesh, 4);
	mesh.AddTexturePoint(VD_Vector2(0.5f, 0.5f));
	mesh.CreateNewMaterial("wood")->SetTexturePath("/tmp/wood.png");
	mesh.AddFace(0, 1, 2, 3);
	mesh.Face(0)->groupTag = 1;
	mesh.SetClockwise(true);
	mesh.RebuildNormals(true);
	mesh.RebuildEdgeList();
	const K_Mesh3D copy(mesh);
	EXPECT_EQ(copy.CountPoints(), 4);
	EXPECT_EQ(copy.CountNormals(), 4);
	EXPECT_EQ(copy.CountTexturePoints(), 1);
	EXPECT_EQ(copy.CountEdges(), 4);
	EXPECT_EQ(copy.CurMaterial(), 1);
	EXPECT_TRUE(copy.Clockwise());
	EXPECT_EQ(copy.Face(0)->groupTag, 1);
	ASSERT_EQ(copy.CountMaterials(), 2);
	EXPECT_NE(copy.MaterialAt(1), mesh.MaterialAt(1));
	EXPECT_STREQ(copy.MaterialAt(1)->TexturePath(), "/tmp/wood.png");
	EXPECT_EQ(copy.MaterialAt(1)->TextureImage(), nullptr);
}

TEST(K_Mesh3DOpsTest, TheCurrentMaterialStaysInsideTheList)
{
	K_Mesh3D mesh;
	mesh.CreateNewMaterial("a");
	mesh.CreateNewMaterial("b");
	ASSERT_EQ(mesh.CurMaterial(), 2);
	mesh.RemoveMaterial(2);
	EXPECT_EQ(mesh.CurMaterial(), 1) << "the removed current material gives way to the last";
	mesh.RemoveMaterial(0);
	EXPECT_EQ(mesh.CurMaterial(), 0);
	mesh.AddPoint(VD_Vector3(0.0f, 0.0f, 0.0f));
	mesh.AddFace(0, 0, 0);
	EXPECT_EQ(mesh.Face(0)->matID, 0) << "new faces name a material of the list";
	mesh.CreateNewMaterial("c");
	mesh.CreateNewMaterial("d");
	ASSERT_EQ(mesh.CurMaterial(), 2);
	mesh.Clear(false);
	EXPECT_EQ(mesh.CountMaterials(), 1);
	EXPECT_EQ(mesh.CurMaterial(), 0) << "cleared: the one material left";
	mesh.Clear(true);
	EXPECT_EQ(mesh.CurMaterial(), 0);
	K_Mesh3D fresh;
	fresh.Clear(false);
	EXPECT_EQ(fresh.CurMaterial(), -1) << "no current material stays none";
}
