#include "lib_kovo/vector/filledgeindex.h"

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/meshlayer_test_util.h"
#include "vd_base/foundation/vd_vector2.h"

namespace {

// Every question the seam strokes can ask, inside and outside the mesh's curves and segments,
// gets the plain search's answer.
void ExpectSameAnswers(const K_Mesh& mesh)
{
	FillEdgeIndex index;
	index.Build(mesh);
	for (int32_t item = 0; item <= mesh.CountShapes() + 1; item++) {
		for (int32_t curve = -1; curve <= mesh.CountCurves(); curve++) {
			for (int32_t segment = -1; segment <= 9; segment++) {
				ASSERT_EQ(index.SharedWithEarlierFill(mesh, item, curve, segment),
				    SharedWithEarlierFillScan(mesh, item, curve, segment))
				    << "item " << item << " curve " << curve << " segment " << segment;
			}
		}
	}
}

TEST(FillEdgeIndexTest, AnswersAsThePlainSearchOnRandomMeshes)
{
	const uint32_t seed = std::random_device {}();
	SCOPED_TRACE(testing::Message() << "seed " << seed);
	std::mt19937 random(seed);
	for (int32_t round = 0; round < 20; round++) {
		K_Mesh mesh;
		const int32_t curves = 1 + int32_t(random() % 5);
		for (int32_t c = 0; c < curves; c++) {
			std::vector<VD_Vector2> corners;
			const int32_t points = 2 + int32_t(random() % 6);
			for (int32_t p = 0; p < points; p++)
				corners.emplace_back(float(random() % 100), float(random() % 100));
			(void)AddMeshPolygon(mesh, corners, random() % 2 == 0);
		}
		const int32_t shapes = int32_t(random() % 8);
		for (int32_t s = 0; s < shapes; s++) {
			auto shape = std::make_unique<K_Shape>(0);
			const int32_t edges = int32_t(random() % 6);
			for (int32_t e = 0; e < edges; e++) {
				// Some edges name curves or segments the mesh does not have.
				shape->AddEdge(int32_t(random() % (curves + 2)) - 1, int32_t(random() % 10) - 1);
			}
			shape->fHasFill = random() % 3 != 0;
			mesh.AddShape(std::move(shape));
		}
		ExpectSameAnswers(mesh);
	}
}

TEST(FillEdgeIndexTest, OnlyEarlierFilledShapesCount)
{
	K_Mesh mesh;
	const int32_t curve = AddMeshPolygon(
	    mesh, {VD_Vector2(0, 0), VD_Vector2(1, 0), VD_Vector2(1, 1), VD_Vector2(0, 1)}, true);
	AddMeshShape(mesh, curve, false);
	AddMeshShape(mesh, curve, true);
	AddMeshShape(mesh, curve, true);
	FillEdgeIndex index;
	index.Build(mesh);
	// The outline-only first shape holds the segments but fills nothing.
	EXPECT_FALSE(index.SharedWithEarlierFill(mesh, 1, curve, 2));
	EXPECT_TRUE(index.SharedWithEarlierFill(mesh, 2, curve, 2));
	EXPECT_FALSE(index.SharedWithEarlierFill(mesh, 2, curve, 4));
	ExpectSameAnswers(mesh);
}

} // namespace
