#include "vd_base/drawing/vd_graphics.h"

#include <cstdint>
#include <memory>

#include <gtest/gtest.h>

#include "drawing_test_util.h"
#include "vd_base/foundation/vd_matrix.h"
#include "vd_base/foundation/vd_vector2.h"

namespace {

void ExpectMatrixNear(const VD_Matrix& actual, const VD_Matrix& expected)
{
	for (int32_t i = 0; i < 16; i++)
		EXPECT_NEAR(actual.fM[i], expected.fM[i], 1e-4f) << "element " << i;
}

class GraphicsViewTest : public testing::Test {
protected:
	void SetUp() override
	{
		target = MakeImage32(64, 48, 0);
		graphics = std::make_unique<VD_Graphics>(target->Buffer());
	}

	std::unique_ptr<VD_BaseImage> target;
	std::unique_ptr<VD_Graphics> graphics;
};

TEST_F(GraphicsViewTest, ViewMatrixTakesTheVectorViewOff)
{
	graphics->SetViewMode(VD_Graphics::VIEW_MODE_VECTOR);
	graphics->SetViewZoom(2.0f);
	graphics->SetViewOffset(0.1f, -0.2f);
	graphics->ApplyViewTransform();
	graphics->Push();
	graphics->Translate(1.0f, 2.0f);

	VD_Matrix expected;
	expected.Translate(1.0f, 2.0f, 0.0f);
	VD_Matrix out;
	graphics->ViewMatrix(out, true);
	ExpectMatrixNear(out, expected);

	// Without the flag the zoom and offset stay in.
	VD_Matrix withZoom;
	withZoom.Scale(2.0f, 2.0f, 1.0f);
	withZoom.Translate(0.1f, -0.2f, 0.0f);
	withZoom.Translate(1.0f, 2.0f, 0.0f);
	graphics->ViewMatrix(out, false);
	ExpectMatrixNear(out, withZoom);
}

TEST_F(GraphicsViewTest, TransformQuadMovesFourPointsByTheCurrentMatrix)
{
	graphics->LoadIdentity();
	graphics->Translate(10.0f, 5.0f);
	graphics->Scale(2.0f, 3.0f);
	VD_Vector2 quad[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
	graphics->TransformQuad(quad);
	const VD_Vector2 expected[4] = {{10, 5}, {12, 5}, {12, 8}, {10, 8}};
	for (int32_t i = 0; i < 4; i++) {
		EXPECT_FLOAT_EQ(quad[i].x, expected[i].x) << i;
		EXPECT_FLOAT_EQ(quad[i].y, expected[i].y) << i;
	}
}

TEST_F(GraphicsViewTest, AxisArrowsDrawTwoCrossingLinesWithHeads)
{
	graphics->LoadIdentity();
	graphics->Translate(32.0f, 24.0f);
	// 0.1 world units are 20 pixels; y upwards.
	graphics->Scale(200.0f, -200.0f);
	graphics->SetColor(255, 255, 255, 255);
	graphics->DrawAxisArrows(0.0f, 0.0f);
	const auto drawn = [&](int32_t x, int32_t y) { return Pixel32(*target, x, y) != 0; };
	EXPECT_TRUE(drawn(20, 24));
	EXPECT_TRUE(drawn(44, 24));
	EXPECT_TRUE(drawn(32, 10));
	EXPECT_TRUE(drawn(32, 38));
	// Heads: from (52, 24) back to (48, 20) and (48, 28); from (32, 4) to (28, 8) and (36, 8).
	EXPECT_TRUE(drawn(50, 22));
	EXPECT_TRUE(drawn(50, 26));
	EXPECT_TRUE(drawn(30, 6));
	EXPECT_TRUE(drawn(34, 6));
	EXPECT_FALSE(drawn(20, 10));
	EXPECT_FALSE(drawn(44, 38));
	EXPECT_FALSE(drawn(10, 24));
}

} // namespace
