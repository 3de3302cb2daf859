#include "lib_kovo/meshlayer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <memory>
#include <vector>

#include "geometry_test_util.h"
#include "lib_kovo/exportsettings.h"
#include "lib_kovo/k_shape.h"
#include "lib_kovo/k_style.h"
#include "lib_kovo/kovodoc.h"
#include "lib_kovo/kovorenderstyle.h"
#include "render_test_layer.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/foundation/vd_bbox.h"
#include "vd_media/media/vd_imagefiles.h"

namespace {

void SetColour(AnimColor& channel, const rgb_color& colour)
{
	channel.SetValue(0, colour);
	channel.SetCurValue(AnimColor::FromRGB(colour));
}

// A 64 x 64 camera-immune document with one vector layer; one unit is the frame height.
class MeshLayerDraw : public ::testing::Test {
protected:
	void SetUp() override
	{
		document.SetDimensions(kSize, kSize);
		ASSERT_EQ(target.Allocate(kSize, kSize, 32), 0);
		ASSERT_EQ(working.Allocate(kSize, kSize, 32), 0);
		ASSERT_EQ(graphics.AttachBuffer(working.Buffer()), 0);
		graphics.SetViewMode(VD_Graphics::VIEW_MODE_VECTOR);
		graphics.ApplyViewTransform();
		auto owned = std::make_unique<MeshLayer>();
		layer = owned.get();
		document.AddLayer(std::move(owned));
		layer->SetImmuneToCamera(true);
	}

	// A closed square of the given half size about the origin, as a shape of every segment.
	K_Shape* Square(float half, bool fill, float lineWidth)
	{
		K_Mesh& mesh = *layer->Mesh();
		std::vector<int32_t> ids;
		const VD_Vector2 corners[] = {{-half, -half}, {half, -half}, {half, half}, {-half, half}};
		for (const VD_Vector2& c : corners) {
			auto point = std::make_unique<K_Point>(0);
			point->SetPos(c, 0);
			point->fPos = c;
			point->fTempPos = c;
			mesh.AddPointObject(std::move(point));
			ids.push_back(mesh.CountPoints() - 1);
		}
		auto curve = std::make_unique<K_Curve>(0);
		for (int32_t id : ids)
			curve->AppendPoint(id, 0, 0.0f);
		curve->fClosed = true;
		mesh.AddCurve(std::move(curve));
		mesh.RelinkPointsToCurves();
		const int32_t curveID = mesh.CountCurves() - 1;
		K_Shape* shape = mesh.AddShape(std::make_unique<K_Shape>(0));
		for (int32_t s = 0; s < 4; s++)
			shape->AddEdge(curveID, s);
		shape->fHasFill = fill;
		shape->fHasOutline = lineWidth > 0.0f;
		shape->fMyStyle.fLineWidth = lineWidth;
		SetColour(shape->fMyStyle.fFillCol, rgb_color {255, 0, 0, 255});
		SetColour(shape->fMyStyle.fLineCol, rgb_color {0, 0, 255, 255});
		return shape;
	}

	void DrawAll()
	{
		graphics.BeginDraw();
		for (int32_t i = 0; i < layer->CountDrawPasses(); i++)
			layer->DrawPass(&document, graphics, *target.Buffer(), scratch, i, settings);
		graphics.EndDraw();
	}

	uint32_t At(int32_t x, int32_t y) { return Pixel(*target.Buffer(), x, y); }
	// The pixel under a point of the layer at frame 0.
	uint32_t AtWorld(float x, float y)
	{
		graphics.Push();
		layer->ApplyParentTransforms(0, graphics);
		VD_Point pixel;
		const bool seen = graphics.WorldToScreen(VD_Vector2(x, y), pixel);
		graphics.Pop();
		EXPECT_TRUE(seen);
		return At(pixel.x, pixel.y);
	}

	static constexpr int32_t kSize = 64;
	KovoDoc document;
	VD_BaseImage target;
	VD_BaseImage working;
	VD_BaseImage scratch;
	VD_Graphics graphics;
	ExportSettings settings;
	MeshLayer* layer = nullptr;
};

TEST_F(MeshLayerDraw, ItemsAreShapes)
{
	EXPECT_EQ(layer->CountDrawPasses(), 0);
	Square(0.25f, true, 0.0f);
	Square(0.1f, true, 0.0f);
	EXPECT_EQ(layer->CountDrawPasses(), 2);
}

TEST_F(MeshLayerDraw, FilledSquareCoversInsideOnly)
{
	Square(0.25f, true, 0.0f);
	DrawAll();
	EXPECT_EQ(At(32, 32), 0xFFFF0000u);
	EXPECT_EQ(Alpha(At(2, 2)), 0u);
	EXPECT_EQ(Alpha(At(61, 61)), 0u);
	EXPECT_EQ(AtWorld(-0.22f, 0.22f), 0xFFFF0000u);
	EXPECT_EQ(Alpha(AtWorld(-0.3f, 0.3f)), 0u);
	EXPECT_FALSE(layer->IsDrawing());
}

TEST_F(MeshLayerDraw, FillAlphaScalesCoverage)
{
	K_Shape* shape = Square(0.25f, true, 0.0f);
	SetColour(shape->fMyStyle.fFillCol, rgb_color {255, 0, 0, 128});
	DrawAll();
	EXPECT_NEAR(static_cast<int>(Alpha(At(32, 32))), 128, 2);
}

TEST_F(MeshLayerDraw, NoFillAndNoLineLeavesTargetUnchanged)
{
	Square(0.25f, false, 0.0f);
	target.Buffer()->EnsureRowBytes();
	reinterpret_cast<uint32_t*>(target.Buffer()->data + 32 * target.Buffer()->rowBytes)[32]
	    = 0x80102030u;
	DrawAll();
	EXPECT_EQ(At(32, 32), 0x80102030u);
	EXPECT_EQ(At(10, 10), 0u);
}

TEST_F(MeshLayerDraw, OutlineOnlyLeavesTheInsideEmpty)
{
	Square(0.25f, false, 0.05f);
	DrawAll();
	EXPECT_EQ(Alpha(At(32, 32)), 0u);
	// The left edge runs at x = 16.
	EXPECT_GT(Alpha(AtWorld(-0.25f, 0.0f)), 200u);
	EXPECT_EQ(AtWorld(-0.25f, 0.0f) & 0x00FFFFFFu, 0x000000FFu);
}

TEST_F(MeshLayerDraw, LaterShapesCoverEarlierOnes)
{
	Square(0.25f, true, 0.0f);
	K_Shape* inner = Square(0.1f, true, 0.0f);
	SetColour(inner->fMyStyle.fFillCol, rgb_color {0, 255, 0, 255});
	DrawAll();
	EXPECT_EQ(At(32, 32), 0xFF00FF00u);
	EXPECT_EQ(AtWorld(-0.2f, -0.2f), 0xFFFF0000u);
}

TEST_F(MeshLayerDraw, ExcludeFillsDrawsOnlyTheOutline)
{
	Square(0.25f, true, 0.05f);
	settings.excludeFills = true;
	DrawAll();
	EXPECT_EQ(Alpha(At(32, 32)), 0u);
	EXPECT_GT(Alpha(AtWorld(-0.25f, 0.0f)), 200u);
}

TEST_F(MeshLayerDraw, ExcludeLinesCutsTheOutlineOut)
{
	Square(0.25f, false, 0.05f);
	target.Buffer()->EnsureRowBytes();
	for (int32_t y = 0; y < kSize; y++) {
		for (int32_t x = 0; x < kSize; x++)
			reinterpret_cast<uint32_t*>(target.Buffer()->data + y * target.Buffer()->rowBytes)[x]
			    = 0xFF808080u;
	}
	settings.excludeLines = true;
	DrawAll();
	EXPECT_LT(Alpha(AtWorld(-0.25f, 0.0f)), 50u);
	EXPECT_EQ(Alpha(At(32, 32)), 255u);
}

TEST_F(MeshLayerDraw, InheritedStylesOverrideOnlyWhatTheShapeLeavesOpen)
{
	K_Style first(0);
	K_Style second(0);
	SetColour(first.fFillCol, rgb_color {0, 0, 255, 255});
	SetColour(second.fFillCol, rgb_color {0, 255, 0, 255});
	struct Case {
		bool ownDefines;
		bool useSecond;
		uint32_t expected;
	};
	const Case cases[] = {
	    {true, true, 0xFFFF0000u},
	    {false, false, 0xFF0000FFu},
	    {false, true, 0xFF00FF00u},
	};
	for (const Case& c : cases) {
		layer->Mesh()->Clear();
		K_Shape* shape = Square(0.25f, true, 0.0f);
		shape->fMyStyle.fDefineFillCol = c.ownDefines;
		shape->fInheritedStyle = &first;
		shape->fInheritedStyle2 = c.useSecond ? &second : nullptr;
		graphics.AttachBuffer(target.Buffer());
		graphics.Clear(0, 0, 0, 0);
		graphics.AttachBuffer(working.Buffer());
		DrawAll();
		EXPECT_EQ(At(32, 32), c.expected) << c.ownDefines << c.useSecond;
		shape->fInheritedStyle = nullptr;
		shape->fInheritedStyle2 = nullptr;
	}
}

TEST_F(MeshLayerDraw, RenderStyleChangesThePaint)
{
	KovoRenderStyle style;
	settings.renderStyle = &style;
	document.SetBackCol(rgb_color {10, 20, 30, 255});
	struct Case {
		int32_t fill;
		int32_t line;
		uint32_t centre;
		bool outline;
	};
	const Case cases[] = {
	    {RS_FILL_NONE, RS_LINE_NORMAL, 0u, true},
	    {RS_FILL_BACKGROUND, RS_LINE_NORMAL, 0xFF0A141Eu, true},
	    {RS_FILL_NORMAL, 1, 0xFFFF0000u, false},
	};
	for (const Case& c : cases) {
		layer->Mesh()->Clear();
		Square(0.25f, true, 0.05f);
		style.fFillStyle = c.fill;
		style.fLineStyle = c.line;
		graphics.AttachBuffer(target.Buffer());
		graphics.Clear(0, 0, 0, 0);
		graphics.AttachBuffer(working.Buffer());
		DrawAll();
		EXPECT_EQ(At(32, 32), c.centre) << c.fill << " " << c.line;
		EXPECT_EQ(Alpha(AtWorld(-0.25f, 0.0f)) > 200u, c.outline) << c.fill << " " << c.line;
		EXPECT_EQ(Alpha(AtWorld(-0.27f, 0.0f)) > 0u, c.outline) << c.fill << " " << c.line;
	}
}

TEST_F(MeshLayerDraw, DrawsIntoItsOwnBufferWhenTheRendererTargetsTheTarget)
{
	Square(0.25f, true, 0.0f);
	ASSERT_EQ(graphics.AttachBuffer(target.Buffer()), 0);
	DrawAll();
	EXPECT_EQ(At(32, 32), 0xFFFF0000u);
	EXPECT_EQ(graphics.TargetBuffer()->data, target.Buffer()->data);
}

TEST_F(MeshLayerDraw, BoundsCoverVisiblePointsGrownByTheWidestLine)
{
	Square(0.25f, false, 0.02f);
	VD_BBox box;
	layer->Bounds(box);
	EXPECT_FALSE(box.IsEmpty());
	EXPECT_NEAR(box.fMin.x, -0.27f, 1e-5f);
	EXPECT_NEAR(box.fMax.y, 0.27f, 1e-5f);
	EXPECT_EQ(box.fMax.z, 0.0f);
	for (int32_t i = 0; i < layer->Mesh()->CountPoints(); i++)
		layer->Mesh()->Point(i)->fHidden = true;
	layer->Bounds(box);
	EXPECT_TRUE(box.IsEmpty());
	EXPECT_NEAR(box.fMin.x, 1e6f - 0.02f, 1.0f);
	EXPECT_NEAR(box.fMax.x, -1e6f + 0.02f, 1.0f);
}

TEST_F(MeshLayerDraw, ShapeWithoutBonesHasNoBoundPoints)
{
	K_Shape* shape = Square(0.25f, true, 0.0f);
	layer->Mesh()->Point(0)->fParent = 0;
	// No controlling bone layer above it.
	EXPECT_FALSE(layer->ShapeHasBoundPoints(shape));
	EXPECT_FALSE(layer->ShapeHasBoundPoints(nullptr));
}

TEST_F(MeshLayerDraw, EqualExposureEndsDrawNoOutline)
{
	Square(0.25f, false, 0.05f);
	K_Curve* curve = layer->Mesh()->Curve(0);
	curve->fStartPercent->SetValue(0, 0.5f);
	curve->fStartPercent->SetCurValue(0.5f);
	curve->fEndPercent->SetValue(0, 0.5f);
	curve->fEndPercent->SetCurValue(0.5f);
	DrawAll();
	EXPECT_EQ(Alpha(AtWorld(-0.25f, 0.0f)), 0u);
	EXPECT_EQ(Alpha(AtWorld(0.25f, 0.0f)), 0u);
}

TEST_F(MeshLayerDraw, ChalkAndPenStrokesRecolourTheOutline)
{
	KovoRenderStyle style;
	settings.renderStyle = &style;
	style.fLineStyle = RS_LINE_CHALK;
	Square(0.25f, false, 0.05f);
	DrawAll();
	// White at alpha 220, premultiplied in the target.
	const uint32_t chalk = AtWorld(-0.25f, 0.0f);
	EXPECT_NEAR(static_cast<int>(Alpha(chalk)), 220, 3);
	EXPECT_EQ((chalk >> 16) & 0xFFu, Alpha(chalk));
	EXPECT_EQ(chalk & 0xFFu, Alpha(chalk));
}

TEST_F(MeshLayerDraw, CrayonStrokeRemembersTheLineColourOfEarlierShapes)
{
	KovoRenderStyle style;
	settings.renderStyle = &style;
	style.fLineStyle = 4;
	// Item 0 restarts from black and derives its line colour from its red fill (value lowered
	// by 10); item 1, black-outlined without fill, keeps that colour.
	Square(0.3f, true, 0.05f);
	SetColour(Square(0.1f, false, 0.05f)->fMyStyle.fLineCol, rgb_color {0, 0, 0, 255});
	layer->fCrayonLineColor = rgb_color {1, 2, 3, 255};
	DrawAll();
	EXPECT_EQ(layer->fCrayonLineColor.r, 245u);
	EXPECT_EQ(layer->fCrayonLineColor.g, 0u);
	EXPECT_EQ(layer->fCrayonLineColor.b, 0u);

	// A lone black outline at item 0 finds only the reset colour.
	layer->Mesh()->Clear();
	SetColour(Square(0.1f, false, 0.05f)->fMyStyle.fLineCol, rgb_color {0, 0, 0, 255});
	layer->fCrayonLineColor = rgb_color {1, 2, 3, 255};
	DrawAll();
	EXPECT_EQ(layer->fCrayonLineColor.r, 0u);
	EXPECT_EQ(layer->fCrayonLineColor.b, 0u);
}

TEST_F(MeshLayerDraw, OpaquePlainShapesGoStraightToTheDirectTarget)
{
	VD_BaseImage directImage;
	ASSERT_EQ(directImage.Allocate(kSize, kSize, 32), 0);
	VD_Graphics directGraphics;
	ASSERT_EQ(directGraphics.AttachBuffer(directImage.Buffer()), 0);
	directGraphics.SetViewMode(VD_Graphics::VIEW_MODE_VECTOR);
	directGraphics.ApplyViewTransform();
	settings.auxRenderer = &directGraphics;
	Square(0.25f, true, 0.0f);
	K_Shape* translucent = Square(0.1f, true, 0.0f);
	SetColour(translucent->fMyStyle.fFillCol, rgb_color {0, 255, 0, 128});
	directGraphics.BeginDraw();
	DrawAll();
	directGraphics.EndDraw();
	// The opaque square lands in the direct target only, the translucent one in the target.
	EXPECT_EQ(Alpha(Pixel(*directImage.Buffer(), 32, 32)), 255u);
	EXPECT_EQ(Pixel(*directImage.Buffer(), 32, 32) & 0x00FFFFFFu, 0x00FF0000u);
	EXPECT_NEAR(static_cast<int>(Alpha(At(32, 32))), 128, 2);
	EXPECT_EQ(Alpha(AtWorld(-0.2f, -0.2f)), 0u);
}

TEST_F(MeshLayerDraw, NoisyEdgesWobbleTheSameWayEveryTime)
{
	Square(0.25f, true, 0.02f);
	auto snapshot = [&]() {
		graphics.AttachBuffer(target.Buffer());
		graphics.Clear(0, 0, 0, 0);
		graphics.AttachBuffer(working.Buffer());
		DrawAll();
		std::vector<uint32_t> pixels;
		for (int32_t y = 0; y < kSize; y++) {
			for (int32_t x = 0; x < kSize; x++)
				pixels.push_back(At(x, y));
		}
		return pixels;
	};
	const std::vector<uint32_t> plain = snapshot();
	layer->fNoisyShapes = true;
	layer->fNoisyLines = true;
	layer->fNoiseAmp = 0.05f;
	const std::vector<uint32_t> noisy = snapshot();
	EXPECT_NE(noisy, plain);
	EXPECT_EQ(snapshot(), noisy);
}

TEST_F(MeshLayerDraw, FillTextureMultipliesTheCoverage)
{
	char folder[] = "/tmp/kovo_texture_XXXXXX";
	ASSERT_NE(mkdtemp(folder), nullptr);
	const std::string path = std::string(folder) + "/black.png";
	VD_BaseImage black;
	ASSERT_EQ(black.Allocate(8, 8, 32), 0);
	black.Buffer()->EnsureRowBytes();
	for (int32_t y = 0; y < 8; y++) {
		for (int32_t x = 0; x < 8; x++)
			reinterpret_cast<uint32_t*>(black.Buffer()->data + y * black.Buffer()->rowBytes)[x]
			    = 0xFF000000u;
	}
	ASSERT_EQ(SaveImageFile(path.c_str(), &black), 0);

	Square(0.25f, true, 0.0f);
	layer->SetFillTexture(path.c_str());
	// Textures belong to the shape effects: off, the fill draws plain.
	DrawAll();
	EXPECT_EQ(Alpha(At(32, 32)), 255u);
	graphics.AttachBuffer(target.Buffer());
	graphics.Clear(0, 0, 0, 0);
	graphics.AttachBuffer(working.Buffer());
	settings.shapeEffects = true;
	DrawAll();
	EXPECT_EQ(Alpha(At(32, 32)), 0u);
	EXPECT_TRUE(layer->FillTextureImage().HasPixels());

	// A texture that cannot be read leaves the coverage as it is.
	layer->SetFillTexture((std::string(folder) + "/missing.png").c_str());
	graphics.AttachBuffer(target.Buffer());
	graphics.Clear(0, 0, 0, 0);
	graphics.AttachBuffer(working.Buffer());
	DrawAll();
	EXPECT_EQ(Alpha(At(32, 32)), 255u);
	std::remove(path.c_str());
	rmdir(folder);
}

TEST_F(MeshLayerDraw, SketchyStrokesNeedALineToRestyle)
{
	KovoRenderStyle style;
	settings.renderStyle = &style;
	style.fLineStyle = 3;
	Square(0.25f, false, 0.0f);
	K_Shape* lined = Square(0.1f, false, 0.05f);
	SetColour(lined->fMyStyle.fLineCol, rgb_color {0, 0, 255, 255});
	DrawAll();
	// No outline appears where the line width is 0; the other outline turns black.
	EXPECT_EQ(Alpha(AtWorld(-0.25f, 0.0f)), 0u);
	uint32_t darkest = 0;
	for (float x = -0.12f; x <= -0.08f; x += 0.005f) {
		const uint32_t p = AtWorld(x, 0.0f);
		if (Alpha(p) > Alpha(darkest))
			darkest = p;
	}
	EXPECT_GT(Alpha(darkest), 0u);
	EXPECT_EQ(darkest & 0x00FFFFFFu, 0u);
}

} // namespace
