#include "lib_kovo/shapeeffects/ss_vertexgradient.h"

#include <gtest/gtest.h>

#include <memory>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/meshlayer_test_util.h"
#include "lib_kovo/styles/k_shapeeffectfactory.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/drawing/xgraphics.h"
#include "vd_base/foundation/vd_bbox.h"
#include "vd_base/foundation/vd_rect.h"

namespace {

constexpr int32_t kPointSize = 64;

// A square of the layer over view units -0.5 .. 0.5, whose points carry colours, and a target
// holding its coverage in one colour.
struct PointColourScene {
	KovoDoc document;
	MeshLayer layer;
	K_Shape* shape = nullptr;
	VD_BaseImage target;
	VD_BaseImage scratch;
	XGraphics graphics;

	PointColourScene()
	{
		document.SetDimensions(kPointSize, kPointSize);
		K_Mesh& mesh = *layer.Mesh();
		const int32_t curve = AddMeshPolygon(
		    mesh, {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}}, true);
		shape = AddMeshShape(mesh, curve, true);
		EXPECT_EQ(target.Allocate(kPointSize, kPointSize, 32), 0);
		EXPECT_EQ(scratch.Allocate(kPointSize, kPointSize, 32), 0);
		VD_PixelBuffer& pixels = *target.Buffer();
		pixels.Fill(rgb_color {0, 0, 0, 0});
		pixels.FillRect(VD_Rect(16, 16, 47, 47), rgb_color {200, 200, 200, 255});
		EXPECT_EQ(graphics.AttachBuffer(&pixels), 0);
		graphics.SetViewMode(VD_Graphics::VIEW_MODE_VECTOR);
		graphics.ApplyViewTransform();
	}
	void Colour(int32_t point, rgb_color colour)
	{
		K_Point* p = layer.Mesh()->Point(point);
		p->fColored = true;
		p->fColor.SetValue(0, colour);
		p->fColor.SetCurValue(AnimColor::FromRGB(colour));
		p->fColorStrength.SetValue(0, 1.0f);
		p->fColorStrength.SetCurValue(1.0f);
	}
	void Draw(SS_VertexGradient& effect, bool rendering, bool withShape = true)
	{
		VD_BBox bounds;
		bounds.fEmpty = false;
		bounds.fMin = VD_Vector3(-0.5f, -0.5f, 0.0f);
		bounds.fMax = VD_Vector3(0.5f, 0.5f, 0.0f);
		const VD_Rect area(12, 12, 51, 51);
		VD_PixelBuffer region;
		ASSERT_EQ(target.Buffer()->SubBuffer(area, region, true), 0);
		graphics.BeginDraw();
		effect.Draw(graphics, region, area, bounds, *scratch.Buffer(), &document, &layer, 1.0f,
		    withShape ? shape : nullptr, rendering, nullptr);
		graphics.EndDraw();
	}
	uint32_t At(int32_t x, int32_t y)
	{
		const VD_PixelBuffer& b = *target.Buffer();
		return reinterpret_cast<const uint32_t*>(b.data + y * b.rowBytes)[x];
	}
};

} // namespace

TEST(VertexGradient, FactoryAndSlots)
{
	std::unique_ptr<K_ShapeStyle> made(CreateShapeEffectByType(13));
	auto* gradient = dynamic_cast<SS_VertexGradient*>(made.get());
	ASSERT_NE(gradient, nullptr);
	EXPECT_FALSE(gradient->fCoarse);
	EXPECT_TRUE(made->IsPositionDependent());
	EXPECT_TRUE(made->ShowsInEditView());
	EXPECT_EQ(made->CountChannels(), 0);
}

TEST(VertexGradient, PointsOfOneColourFillWithIt)
{
	for (bool rendering : {true, false}) {
		PointColourScene scene;
		for (int32_t i = 0; i < 4; i++)
			scene.Colour(i, rgb_color {0, 0, 255, 255});
		SS_VertexGradient effect;
		scene.Draw(effect, rendering);
		for (int32_t y = 18; y < 46; y += 3) {
			for (int32_t x = 18; x < 46; x += 3) {
				const uint32_t pixel = scene.At(x, y);
				EXPECT_EQ(pixel >> 24, 255u) << x << "," << y;
				EXPECT_NEAR(int32_t(pixel & 0xFF), 255, 3) << x << "," << y << " " << rendering;
				EXPECT_LE((pixel >> 16) & 0xFF, 3u) << x << "," << y << " " << rendering;
			}
		}
		// Outside the shape's coverage nothing appears.
		EXPECT_EQ(scene.At(13, 13) >> 24, 0u);
	}
}

TEST(VertexGradient, EachCornerTakesItsPointsColour)
{
	PointColourScene scene;
	scene.Colour(0, rgb_color {255, 0, 0, 255});
	scene.Colour(2, rgb_color {0, 0, 255, 255});
	scene.Colour(1, rgb_color {255, 0, 0, 255});
	scene.Colour(3, rgb_color {0, 0, 255, 255});
	SS_VertexGradient effect;
	scene.Draw(effect, true);
	// Point 0 is at the bottom left (pixel y grows downwards), point 2 at the top right.
	const uint32_t nearRed = scene.At(17, 46);
	const uint32_t nearBlue = scene.At(46, 17);
	EXPECT_GT((nearRed >> 16) & 0xFF, 200u) << std::hex << nearRed;
	EXPECT_GT(nearBlue & 0xFF, 200u) << std::hex << nearBlue;
}

TEST(VertexGradient, NoShapeDrawsNothing)
{
	PointColourScene scene;
	SS_VertexGradient effect;
	const uint32_t before = scene.At(30, 30);
	scene.Draw(effect, true, false);
	EXPECT_EQ(scene.At(30, 30), before);
}
