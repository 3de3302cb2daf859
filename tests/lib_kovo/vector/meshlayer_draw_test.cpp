#include "lib_kovo/vector/meshlayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <memory>
#include <vector>

#include "lib_kovo/geometry_test_util.h"
#include "lib_kovo/geometry/brush.h"
#include "lib_kovo/render/exportformat.h"
#include "lib_kovo/render/exportsettings.h"
#include "lib_kovo/render/kovorendermgr.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/styles/k_shapestyle.h"
#include "lib_kovo/styles/k_style.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/meshlayer_test_util.h"
#include "lib_kovo/shapeeffects/ss_gradient.h"
#include "lib_kovo/vector/meshlayer_draw_p.h"
#include "lib_kovo/render/kovorenderstyle.h"
#include "lib_kovo/render_test_layer.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_blendmode.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/xgraphics.h"
#include "vd_base/foundation/vd_bbox.h"
#include "vd_base/foundation/vd_matrix.h"
#include "vd_media/pictures/vd_imagefiles.h"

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
	XGraphics graphics;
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

// A square whose edges lie on whole pixels (24 and 40): the plain fill samples columns at their
// left edges, so row 30 is filled from column 25 to 40; the area-coverage fill of high quality
// covers exactly columns 24 to 39.
TEST_F(MeshLayerDraw, WholePixelSquareColumnsFollowTheFill)
{
	Square(0.25f, true, 0.0f);
	for (const bool highQuality : {false, true}) {
		SCOPED_TRACE(highQuality);
		graphics.SetHighQuality(highQuality);
		target.Buffer()->Fill(rgb_color {0, 0, 0, 0});
		DrawAll();
		const int32_t first = highQuality ? 24 : 25;
		for (int32_t x = 20; x < 44; x++) {
			const bool inside = x >= first && x < first + 16;
			EXPECT_EQ(At(x, 30), inside ? 0xFFFF0000u : 0u) << x;
		}
	}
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

// An open curve has one segment fewer than points: a stale edge past its end would close it.
// The render strokes the curve's two segments and no closing line, and leaves the renderer
// unmarked once done.
TEST_F(MeshLayerDraw, StaleEdgePastAnOpenCurvesEndDrawsNothing)
{
	K_Mesh& mesh = *layer->Mesh();
	const VD_Vector2 corners[] = {{-0.4f, -0.2f}, {0.0f, 0.3f}, {0.4f, -0.2f}};
	auto curve = std::make_unique<K_Curve>(0);
	for (const VD_Vector2& c : corners) {
		auto point = std::make_unique<K_Point>(0);
		point->SetPos(c, 0);
		point->fPos = c;
		point->fTempPos = c;
		mesh.AddPointObject(std::move(point));
		curve->AppendPoint(mesh.CountPoints() - 1, 0, 0.0f);
	}
	mesh.AddCurve(std::move(curve));
	mesh.RelinkPointsToCurves();
	K_Shape* shape = mesh.AddShape(std::make_unique<K_Shape>(0));
	for (int32_t s = 0; s < 3; s++)
		shape->AddEdge(0, s);
	shape->fHasFill = false;
	shape->fHasOutline = true;
	shape->fMyStyle.fLineWidth = 0.03f;
	SetColour(shape->fMyStyle.fLineCol, rgb_color {0, 0, 255, 255});
	DrawAll();
	EXPECT_GT(Alpha(AtWorld(-0.2f, 0.05f)), 200u);
	EXPECT_EQ(Alpha(AtWorld(0.0f, -0.2f)), 0u);
	EXPECT_FALSE(graphics.VectorLayerMark());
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

TEST_F(MeshLayerDraw, HostileTexturesAreLeftOutPromptly)
{
	char folder[] = "/tmp/kovo_texture_XXXXXX";
	ASSERT_NE(mkdtemp(folder), nullptr);
	// A Photoshop header cut at 40 bytes, claiming a canvas of 30000 x 30000 pixels.
	const std::string psd = std::string(folder) + "/cut.psd";
	{
		std::string bytes("8BPS\x00\x01\x00\x00\x00\x00\x00\x00\x00\x03", 14);
		bytes += std::string("\x00\x00\x75\x30\x00\x00\x75\x30\x00\x08\x00\x03", 12);
		bytes.resize(40, '\xFF');
		std::FILE* file = std::fopen(psd.c_str(), "wb");
		ASSERT_NE(file, nullptr);
		ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
		ASSERT_EQ(std::fclose(file), 0);
	}
	// A FIFO no one writes to: opening it for reading would wait for good.
	const std::string fifo = std::string(folder) + "/pipe.png";
	ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

	Square(0.25f, true, 0.0f);
	settings.shapeEffects = true;
	for (const std::string& path : {psd, fifo}) {
		SCOPED_TRACE(path);
		layer->SetFillTexture(path.c_str());
		graphics.AttachBuffer(target.Buffer());
		graphics.Clear(0, 0, 0, 0);
		graphics.AttachBuffer(working.Buffer());
		DrawAll();
		EXPECT_EQ(Alpha(At(32, 32)), 255u);
		EXPECT_FALSE(layer->FillTextureImage().HasPixels());
	}
	std::remove(psd.c_str());
	std::remove(fifo.c_str());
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

// Brush tips made as image files in a scratch folder and loaded as brushes named after them.
class MeshLayerBrush : public MeshLayerDraw {
protected:
	void SetUp() override
	{
		MeshLayerDraw::SetUp();
		ASSERT_NE(mkdtemp(folder), nullptr);
		settings.shapeEffects = true;
	}

	void TearDown() override
	{
		ClearLoadedBrushes();
		for (const std::string& file : files)
			std::remove(file.c_str());
		rmdir(folder);
	}

	// A 16 x 16 tip of one pixel value, or with only its top-left quadrant set.
	void AddTip(const char* name, uint32_t pixel, bool quadrant = false)
	{
		VD_BaseImage tip;
		ASSERT_EQ(tip.Allocate(16, 16, 32), 0);
		tip.Buffer()->EnsureRowBytes();
		for (int32_t y = 0; y < 16; y++) {
			for (int32_t x = 0; x < 16; x++)
				reinterpret_cast<uint32_t*>(tip.Buffer()->data + y * tip.Buffer()->rowBytes)[x]
				    = !quadrant || (x < 8 && y < 8) ? pixel : 0u;
		}
		const std::string path = std::string(folder) + "/" + name;
		ASSERT_EQ(SaveImageFile(path.c_str(), &tip), 0);
		files.push_back(path);
		auto brush = std::make_unique<Brush>();
		ASSERT_TRUE(brush->Load(path.c_str()));
		AddLoadedBrush(std::move(brush));
	}

	// An outline-only square whose line is stamped with the named brush, without jitter.
	K_Shape* BrushedSquare(const char* brushName)
	{
		K_Shape* shape = Square(0.25f, false, 0.1f);
		shape->fMyStyle.fBrushName = brushName;
		shape->fMyStyle.fBrushJitter = 0.0f;
		return shape;
	}

	void ClearTarget()
	{
		graphics.AttachBuffer(target.Buffer());
		graphics.Clear(0, 0, 0, 0);
		graphics.AttachBuffer(working.Buffer());
	}

	std::vector<uint32_t> Snapshot()
	{
		ClearTarget();
		DrawAll();
		std::vector<uint32_t> pixels;
		for (int32_t y = 0; y < kSize; y++) {
			for (int32_t x = 0; x < kSize; x++)
				pixels.push_back(At(x, y));
		}
		return pixels;
	}

	char folder[32] = "/tmp/kovo_brush_XXXXXX";
	std::vector<std::string> files;
};

TEST_F(MeshLayerBrush, OutlineIsStampedWithTheBrushTip)
{
	AddTip("clear.png", 0u);
	AddTip("solid.png", 0xFFFFFFFFu);
	struct Case {
		const char* brush;
		bool shapeEffects;
		bool outline;
	};
	// A transparent tip stamps nothing; without shape effects, or with a brush that is not
	// loaded, the plain stroke is drawn.
	const Case cases[] = {
	    {"clear.png", true, false},
	    {"solid.png", true, true},
	    {"clear.png", false, true},
	    {"missing.png", true, true},
	};
	for (const Case& c : cases) {
		layer->Mesh()->Clear();
		BrushedSquare(c.brush);
		settings.shapeEffects = c.shapeEffects;
		ClearTarget();
		DrawAll();
		const uint32_t edge = AtWorld(-0.25f, 0.0f);
		EXPECT_EQ(Alpha(edge) > 200u, c.outline) << c.brush << " " << c.shapeEffects;
		if (c.outline) {
			EXPECT_EQ(edge & 0x00FFFFFFu, 0x000000FFu) << c.brush;
		}
		EXPECT_EQ(Alpha(At(32, 32)), 0u) << c.brush;
	}
}

TEST_F(MeshLayerBrush, InheritedStyleSuppliesTheBrushTheShapeLacks)
{
	AddTip("clear.png", 0u);
	AddTip("solid.png", 0xFFFFFFFFu);
	K_Style inherited(0);
	inherited.fBrushName = "clear.png";
	inherited.fDefineLineWidth = false;
	inherited.fDefineLineCol = false;
	K_Shape* shape = Square(0.25f, false, 0.1f);
	shape->fInheritedStyle = &inherited;
	DrawAll();
	EXPECT_EQ(Alpha(AtWorld(-0.25f, 0.0f)), 0u);

	// The shape's own brush wins.
	shape->fMyStyle.fBrushName = "solid.png";
	shape->fMyStyle.fBrushJitter = 0.0f;
	ClearTarget();
	DrawAll();
	EXPECT_GT(Alpha(AtWorld(-0.25f, 0.0f)), 200u);
	shape->fInheritedStyle = nullptr;
}

TEST_F(MeshLayerBrush, OverlappingStampsBuildUpTheLineAlphaUnlessMerged)
{
	AddTip("solid.png", 0xFFFFFFFFu);
	K_Shape* shape = BrushedSquare("solid.png");
	SetColour(shape->fMyStyle.fLineCol, rgb_color {0, 0, 255, 100});
	shape->fMyStyle.fBrushSpacing = 0.1f;
	DrawAll();
	EXPECT_GT(Alpha(AtWorld(-0.25f, 0.0f)), 200u);

	shape->fMyStyle.fBrushMergedAlpha = true;
	ClearTarget();
	DrawAll();
	EXPECT_NEAR(static_cast<int>(Alpha(AtWorld(-0.25f, 0.0f))), 100, 3);
}

TEST_F(MeshLayerBrush, ColourBrushKeepsItsColoursUnlessTinted)
{
	AddTip("green.png", 0xFF00FF00u);
	K_Shape* shape = BrushedSquare("green.png");
	shape->fMyStyle.fBrushTint = false;
	DrawAll();
	EXPECT_TRUE(shape->fMyStyle.fBrushIsColor);
	uint32_t edge = AtWorld(-0.25f, 0.0f);
	EXPECT_GT(Alpha(edge), 200u);
	EXPECT_EQ(edge & 0x00FFFFFFu, 0x0000FF00u);

	shape->fMyStyle.fBrushTint = true;
	ClearTarget();
	DrawAll();
	edge = AtWorld(-0.25f, 0.0f);
	EXPECT_GT(Alpha(edge), 200u);
	EXPECT_EQ(edge & 0x00FFFFFFu, 0x000000FFu);
}

TEST_F(MeshLayerBrush, UnrandomisedStampsRepeatFromFrameToFrame)
{
	AddTip("corner.png", 0xFFFFFFFFu, true);
	K_Shape* shape = BrushedSquare("corner.png");
	shape->fMyStyle.fBrushJitter = 6.2831855f;
	shape->fMyStyle.fBrushSpacing = 1.0f;
	shape->fMyStyle.fBrushRandomize = false;
	const std::vector<uint32_t> first = Snapshot();
	document.SetCurFrame(5);
	EXPECT_EQ(Snapshot(), first);

	shape->fMyStyle.fBrushRandomize = true;
	document.SetCurFrame(0);
	const std::vector<uint32_t> random = Snapshot();
	EXPECT_EQ(Snapshot(), random);
	document.SetCurFrame(5);
	EXPECT_NE(Snapshot(), random);
}

TEST_F(MeshLayerBrush, CrayonStrokeStampsTheCrayonBrushWhenLoaded)
{
	KovoRenderStyle style;
	settings.renderStyle = &style;
	style.fLineStyle = 4;
	Square(0.25f, false, 0.1f);
	DrawAll();
	EXPECT_GT(Alpha(AtWorld(-0.25f, 0.0f)), 100u);

	// A transparent crayon tip leaves no line.
	AddTip("Brush502.png", 0u);
	ClearTarget();
	DrawAll();
	EXPECT_EQ(Alpha(AtWorld(-0.25f, 0.0f)), 0u);
}

// Records each call in a shared log; can answer another type id and clear its region.
class RecordingEffect : public K_ShapeStyle {
public:
	struct Call {
		std::string tag;
		VD_BBox box;
		KovoLayer* layer;
		K_Shape* shape;
		float pixelFactor;
		bool rendering;
		VD_BaseImage* spare;
		// The work buffer is as large as the renderer's target.
		int32_t scratchWidth;
		int32_t scratchHeight;
		int32_t targetWidth;
		int32_t targetHeight;
		VD_Rect area;
	};

	RecordingEffect(const char* tag, std::vector<Call>* log, int32_t type = 0, bool erase = false)
	    : fTag(tag)
	    , fLog(log)
	    , fType(type)
	    , fErase(erase)
	{
	}

	K_ShapeStyle* Clone() const override { return new RecordingEffect(*this); }
	int32_t StyleType() const override { return fType; }
	void Draw(VD_Graphics& graphics, VD_PixelBuffer& region, VD_Rect area,
	    const VD_BBox& worldBox, VD_PixelBuffer& scratch, KovoDoc*, MeshLayer* layer,
	    float pixelFactor, K_Shape* shape, bool rendering, VD_BaseImage* spare) override
	{
		fLog->push_back(Call {fTag, worldBox, layer, shape, pixelFactor, rendering, spare,
		    scratch.width, scratch.height, graphics.Width(), graphics.Height(), area});
		for (int32_t y = 0; fErase && y < region.height; y++)
			std::memset(region.data + y * region.rowBytes, 0, size_t(region.width) * 4);
	}

private:
	std::string fTag;
	std::vector<Call>* fLog;
	int32_t fType;
	bool fErase;
};

class MeshLayerEffects : public MeshLayerDraw {
protected:
	void SetUp() override
	{
		MeshLayerDraw::SetUp();
		settings.shapeEffects = true;
		for (K_Style* style : {&first, &second}) {
			style->fDefineFillCol = false;
			style->fDefineLineWidth = false;
			style->fDefineLineCol = false;
		}
	}

	void TearDown() override
	{
		for (int32_t i = 0; i < layer->Mesh()->CountShapes(); i++) {
			layer->Mesh()->Shape(i)->fInheritedStyle = nullptr;
			layer->Mesh()->Shape(i)->fInheritedStyle2 = nullptr;
		}
	}

	std::unique_ptr<K_ShapeStyle> Effect(const char* tag, int32_t type = 0, bool erase = false)
	{
		return std::make_unique<RecordingEffect>(tag, &log, type, erase);
	}

	// A filled, outlined square with effects in every slot of its three styles.
	K_Shape* FullyStyledSquare()
	{
		K_Shape* shape = Square(0.25f, true, 0.05f);
		shape->fInheritedStyle = &first;
		shape->fInheritedStyle2 = &second;
		first.SetFillEffect(Effect("first fill"));
		first.SetLineEffect(Effect("first line"));
		second.SetFillEffect2(Effect("second fill 2"));
		shape->fMyStyle.SetFillEffect(Effect("own fill"));
		shape->fMyStyle.SetFillEffect2(Effect("own fill 2"));
		shape->fMyStyle.SetLineEffect(Effect("own line"));
		return shape;
	}

	std::vector<std::string> Tags() const
	{
		std::vector<std::string> tags;
		for (const RecordingEffect::Call& call : log)
			tags.push_back(call.tag);
		return tags;
	}

	K_Style first {0};
	K_Style second {0};
	std::vector<RecordingEffect::Call> log;
};

TEST_F(MeshLayerEffects, FillThenLineEffectsRunInStyleOrder)
{
	K_Shape* shape = FullyStyledSquare();
	DrawAll();
	const std::vector<std::string> expected
	    = {"first fill", "second fill 2", "own fill", "own fill 2", "first line", "own line"};
	EXPECT_EQ(Tags(), expected);
	ASSERT_FALSE(log.empty());
	const RecordingEffect::Call& fill = log[0];
	EXPECT_EQ(fill.layer, layer);
	EXPECT_EQ(fill.shape, shape);
	EXPECT_TRUE(fill.rendering);
	EXPECT_GT(fill.pixelFactor, 0.0f);
	EXPECT_EQ(fill.spare, nullptr);
	EXPECT_EQ(fill.scratchWidth, fill.targetWidth);
	EXPECT_EQ(fill.scratchHeight, fill.targetHeight);
	EXPECT_LE(fill.area.left, fill.area.right);
	EXPECT_NEAR(fill.box.fMin.x, -0.25f, 1e-5f);
	EXPECT_NEAR(fill.box.fMax.y, 0.25f, 1e-5f);
	// The outline's box is grown by the line width.
	EXPECT_NEAR(log.back().box.fMax.x, 0.3f, 1e-5f);

	log.clear();
	settings.extraImageQuality = true;
	DrawAll();
	ASSERT_FALSE(log.empty());
	EXPECT_NE(log[0].spare, nullptr);
}

TEST_F(MeshLayerEffects, NoEffectsRunWithoutShapeEffectsOrUnderARenderStyle)
{
	FullyStyledSquare();
	settings.shapeEffects = false;
	DrawAll();
	EXPECT_TRUE(log.empty());

	settings.shapeEffects = true;
	KovoRenderStyle style;
	settings.renderStyle = &style;
	struct Case {
		int32_t fill;
		int32_t line;
		std::vector<std::string> tags;
	};
	const Case cases[] = {
	    {RS_FILL_BACKGROUND, RS_LINE_NORMAL, {"first line", "own line"}},
	    {RS_FILL_NORMAL, 2, {"first fill", "second fill 2", "own fill", "own fill 2"}},
	    {RS_FILL_NORMAL, RS_LINE_NORMAL,
	        {"first fill", "second fill 2", "own fill", "own fill 2", "first line", "own line"}},
	};
	for (const Case& c : cases) {
		style.fFillStyle = c.fill;
		style.fLineStyle = c.line;
		log.clear();
		DrawAll();
		EXPECT_EQ(Tags(), c.tags) << c.fill << " " << c.line;
	}
}

TEST_F(MeshLayerEffects, EffectsWorkOnTheCoverageBeforeCompositing)
{
	K_Shape* shape = Square(0.25f, true, 0.05f);
	shape->fMyStyle.SetFillEffect(Effect("eraser", 0, true));
	DrawAll();
	EXPECT_EQ(Alpha(At(32, 32)), 0u);
	EXPECT_GT(Alpha(AtWorld(-0.25f, 0.0f)), 200u);
}

TEST_F(MeshLayerEffects, GradientsGetARoomierBox)
{
	K_Shape* shape = Square(0.25f, true, 0.0f);
	shape->fMyStyle.SetFillEffect(Effect("gradient", 9));
	DrawAll();
	ASSERT_EQ(log.size(), 1u);
	EXPECT_NEAR(log[0].box.fMax.x, 0.3125f, 1e-5f);
	EXPECT_NEAR(log[0].box.fMin.y, -0.3125f, 1e-5f);
}

// A recording effect that says it paints a margin beyond the outline.
class MarginRecordingEffect : public RecordingEffect {
public:
	MarginRecordingEffect(const char* tag, std::vector<Call>* log, float margin)
	    : RecordingEffect(tag, log)
	    , fMargin(margin)
	{
	}
	K_ShapeStyle* Clone() const override { return new MarginRecordingEffect(*this); }
	float Margin() const override { return fMargin; }

private:
	float fMargin;
};

TEST_F(MeshLayerEffects, EffectMarginsWidenThePassArea)
{
	// A small square in the middle: neither area reaches the target's edges.
	K_Shape* shape = Square(0.05f, true, 0.0f);
	shape->fMyStyle.SetFillEffect(Effect("plain"));
	DrawAll();
	ASSERT_EQ(log.size(), 1u);
	const VD_Rect narrow = log[0].area;
	const float pixelsPerUnit = float(kSize) * log[0].pixelFactor;
	// Margins below 4 pixels keep the 4 pixels every pass has.
	shape->fMyStyle.SetFillEffect(
	    std::make_unique<MarginRecordingEffect>("small", &log, 1.0f / pixelsPerUnit));
	log.clear();
	DrawAll();
	ASSERT_EQ(log.size(), 1u);
	EXPECT_EQ(log[0].area.left, narrow.left);
	EXPECT_EQ(log[0].area.right, narrow.right);
	// Two effects of 3 and 4 pixels: 7 pixels instead of 4 on every side.
	shape->fMyStyle.SetFillEffect(
	    std::make_unique<MarginRecordingEffect>("three", &log, 3.0f / pixelsPerUnit));
	shape->fMyStyle.SetFillEffect2(
	    std::make_unique<MarginRecordingEffect>("four", &log, 4.0f / pixelsPerUnit));
	log.clear();
	DrawAll();
	ASSERT_EQ(log.size(), 2u);
	EXPECT_EQ(log[0].area.left, narrow.left - 3);
	EXPECT_EQ(log[0].area.top, narrow.top - 3);
	EXPECT_EQ(log[0].area.right, narrow.right + 3);
	EXPECT_EQ(log[0].area.bottom, narrow.bottom + 3);
}

// Outlines and fills along a profile curve: the square's curve repeats an open pattern curve of
// the same mesh once per side.
class MeshLayerProfile : public MeshLayerDraw {
protected:
	// An open curve through the points, not part of any shape.
	K_Curve* Pattern(std::initializer_list<VD_Vector2> points)
	{
		K_Mesh& mesh = *layer->Mesh();
		auto curve = std::make_unique<K_Curve>(0);
		for (const VD_Vector2& at : points) {
			auto point = std::make_unique<K_Point>(0);
			point->SetPos(at, 0);
			point->fPos = at;
			point->fTempPos = at;
			mesh.AddPointObject(std::move(point));
			curve->AppendPoint(mesh.CountPoints() - 1, 0, 0.0f);
		}
		mesh.AddCurve(std::move(curve));
		mesh.RelinkPointsToCurves();
		return mesh.Curve(mesh.CountCurves() - 1);
	}

	// A square with straight sides whose curve follows the pattern four times.
	K_Shape* PatternedSquare(bool fill, float lineWidth, std::initializer_list<VD_Vector2> pattern)
	{
		K_Shape* shape = Square(0.25f, fill, lineWidth);
		K_Curve* square = layer->Mesh()->Curve(0);
		for (int32_t i = 0; i < square->CountPoints(); i++)
			square->SetCurvature(i, 0.0f, 0);
		K_Curve* profile = Pattern(pattern);
		square->SetProfileCurve(nullptr, profile);
		square->fProfileRepeat = 4;
		return shape;
	}

	// Pixels of the row through the centre covered by more than half.
	int32_t CoveredInRow()
	{
		int32_t covered = 0;
		for (int32_t x = 0; x < kSize; x++)
			covered += Alpha(At(x, kSize / 2)) > 127u ? 1 : 0;
		return covered;
	}
};

// Each side's tent pattern bends it 0.1 inwards at its middle.
TEST_F(MeshLayerProfile, FillFollowsThePattern)
{
	PatternedSquare(true, 0.0f, {{0.0f, 0.0f}, {0.5f, 0.2f}, {1.0f, 0.0f}});
	DrawAll();
	EXPECT_EQ(At(32, 32), 0xFFFF0000u);
	EXPECT_EQ(Alpha(AtWorld(-0.2f, 0.0f)), 0u);
	EXPECT_EQ(Alpha(AtWorld(0.0f, 0.2f)), 0u);
	EXPECT_EQ(AtWorld(-0.1f, 0.0f), 0xFFFF0000u);
}

TEST_F(MeshLayerProfile, OutlineFollowsThePatternWithinItsExposure)
{
	PatternedSquare(false, 0.03f, {{0.0f, 0.0f}, {0.5f, 0.2f}, {1.0f, 0.0f}});
	DrawAll();
	EXPECT_EQ(Alpha(AtWorld(-0.25f, 0.0f)), 0u);
	EXPECT_GT(Alpha(AtWorld(-0.15f, 0.0f)), 200u);
	EXPECT_GT(Alpha(AtWorld(0.0f, -0.15f)), 200u);

	// Exposed over the first half of its length: the bottom and right sides only.
	K_Curve* curve = layer->Mesh()->Curve(0);
	curve->fEndPercent->SetValue(0, 0.5f);
	curve->fEndPercent->SetCurValue(0.5f);
	graphics.AttachBuffer(target.Buffer());
	graphics.Clear(0, 0, 0, 0);
	graphics.AttachBuffer(working.Buffer());
	DrawAll();
	EXPECT_GT(Alpha(AtWorld(0.0f, -0.15f)), 200u);
	EXPECT_GT(Alpha(AtWorld(0.15f, 0.0f)), 200u);
	EXPECT_EQ(Alpha(AtWorld(-0.15f, 0.0f)), 0u);
	EXPECT_EQ(Alpha(AtWorld(0.0f, 0.15f)), 0u);
}

TEST_F(MeshLayerProfile, FlatPatternStrokesAsWideAsAPlainLine)
{
	Square(0.25f, false, 0.08f);
	DrawAll();
	const int32_t plain = CoveredInRow();
	ASSERT_GT(plain, 6);

	layer->Mesh()->Clear();
	PatternedSquare(false, 0.08f, {{0.0f, 0.0f}, {1.0f, 0.0f}});
	graphics.AttachBuffer(target.Buffer());
	graphics.Clear(0, 0, 0, 0);
	graphics.AttachBuffer(working.Buffer());
	DrawAll();
	EXPECT_NEAR(CoveredInRow(), plain, 2);
}

TEST_F(MeshLayerDraw, ScaleCompensationWidensLinesWithTheLayer)
{
	Square(0.125f, false, 0.05f);
	layer->fScale.SetValue(0, VD_Vector3(2.0f, 2.0f, 1.0f));
	auto covered = [&]() {
		graphics.AttachBuffer(target.Buffer());
		graphics.Clear(0, 0, 0, 0);
		graphics.AttachBuffer(working.Buffer());
		DrawAll();
		int32_t count = 0;
		for (int32_t x = 0; x < kSize / 2; x++)
			count += Alpha(At(x, kSize / 2)) > 127u ? 1 : 0;
		return count;
	};
	layer->SetScaleCompensation(false);
	const int32_t fixed = covered();
	layer->SetScaleCompensation(true);
	const int32_t scaled = covered();
	EXPECT_NEAR(fixed, 3, 1);
	EXPECT_NEAR(scaled, 2 * fixed, 1);
}

TEST_F(MeshLayerDraw, ScaleCompensatedWidthsFollowPerspectiveAlongTheSegment)
{
	// The view divides by 1 + 2x, so the right of the square lies farther away.
	VD_Matrix perspective;
	perspective.Identity();
	perspective.fM[3] = 2.0f;
	Square(0.15f, false, 0.1f);
	layer->SetScaleCompensation(true);
	// Camera-immune layers start again from the view transform.
	layer->SetImmuneToCamera(false);
	auto covered = [&](int32_t from, int32_t to) {
		int32_t count = 0;
		for (int32_t x = from; x < to; x++)
			count += Alpha(At(x, kSize / 2)) > 127u ? 1 : 0;
		return count;
	};
	graphics.BeginDraw();
	graphics.ApplyMatrix(perspective);
	layer->DrawPass(&document, graphics, *target.Buffer(), scratch, 0, settings);
	graphics.EndDraw();
	const int32_t near = covered(0, kSize / 2);
	const int32_t far = covered(kSize / 2, kSize);

	EXPECT_GT(far, 0);
	EXPECT_GT(near, far + 2);
}

} // namespace

namespace {

// Two filled squares side by side, left red and right blue, sharing the edge x = 0 (one
// segment of its own curve that both shapes name).
class SeamStroke : public MeshLayerDraw {
protected:
	void SetUp() override
	{
		MeshLayerDraw::SetUp();
		graphics.SetSmoothing(true);
		graphics.SetHighQuality(true);
		K_Mesh& mesh = *layer->Mesh();
		const auto point = [&mesh](float x, float y) {
			auto p = std::make_unique<K_Point>(0);
			p->SetPos(VD_Vector2(x, y), 0);
			p->fPos = VD_Vector2(x, y);
			p->fTempPos = p->fPos;
			mesh.AddPointObject(std::move(p));
			return mesh.CountPoints() - 1;
		};
		const int32_t bottom = point(0.0f, -0.5f);
		const int32_t top = point(0.0f, 0.5f);
		const auto curve = [&mesh](const std::vector<int32_t>& ids) {
			auto c = std::make_unique<K_Curve>(0);
			for (int32_t id : ids)
				c->AppendPoint(id, 0, 0.0f);
			mesh.AddCurve(std::move(c));
			return mesh.CountCurves() - 1;
		};
		const int32_t shared = curve({bottom, top});
		const int32_t left = curve({top, point(-0.5f, 0.5f), point(-0.5f, -0.5f), bottom});
		const int32_t right = curve({bottom, point(0.5f, -0.5f), point(0.5f, 0.5f), top});
		mesh.RelinkPointsToCurves();
		const struct {
			int32_t outer;
			rgb_color colour;
		} sides[] = {{left, {255, 0, 0, 255}}, {right, {0, 0, 255, 255}}};
		for (const auto& side : sides) {
			K_Shape* shape = mesh.AddShape(std::make_unique<K_Shape>(0));
			shape->AddEdge(shared, 0);
			for (int32_t s = 0; s < 3; s++)
				shape->AddEdge(side.outer, s);
			shape->fHasFill = true;
			shape->fHasOutline = false;
			shape->fMyStyle.fLineWidth = 0.0f;
			SetColour(shape->fMyStyle.fFillCol, side.colour);
		}
	}
};

TEST_F(SeamStroke, TheSecondFillCoversTheSharedEdgeAndTheFirstDoesNot)
{
	DrawAll();
	// The pixel columns either side of the shared edge and the one beyond (a unit is half the
	// frame height; a whole pixel's world position falls on that pixel's left side).
	const float pixel = 2.0f / kSize;
	const uint32_t farLeft = AtWorld(-2.0f * pixel, 0.0f);
	const uint32_t nearLeft = AtWorld(-pixel, 0.0f);
	const uint32_t nearRight = AtWorld(0.0f, 0.0f);
	// Outside the seam both fills are pure.
	EXPECT_EQ(farLeft, 0xFFFF0000u);
	// The 1.75-pixel seam stroke reaches 0.875 pixels over the edge into the first square.
	EXPECT_EQ(Alpha(nearLeft), 255u);
	EXPECT_GT(nearLeft & 0xFFu, 150u);
	EXPECT_LT((nearLeft >> 16) & 0xFFu, 110u);
	// The first square leaves the second one's side alone: no red there.
	EXPECT_EQ(nearRight, 0xFF0000FFu);
	// No gap along the edge: every pixel of the row is opaque.
	for (float x = -0.45f; x <= 0.45f; x += pixel)
		EXPECT_EQ(Alpha(AtWorld(x, 0.0f)), 255u) << x;
}

} // namespace

namespace {

// The layer's filled square of half size 0.25 distorted through a warp layer holding one filled
// quad, the square (-0.5, -0.5) to (0.5, 0.5), whose corner (0.5, 0.5) is keyed to (1.5, 1.5) at
// frame 1. The warp layer itself is not drawn.
class QuadDistortionDraw : public MeshLayerDraw {
protected:
	void SetUp() override
	{
		MeshLayerDraw::SetUp();
		graphics.SetSmoothing(true);
		Square(0.25f, true, 0.0f);
		auto owned = std::make_unique<MeshLayer>();
		warp = owned.get();
		document.AddLayer(std::move(owned));
		warp->SetImmuneToCamera(true);
		K_Mesh& mesh = *warp->Mesh();
		auto curve = std::make_unique<K_Curve>(0);
		for (const VD_Vector2& corner : {VD_Vector2(-0.5f, -0.5f), VD_Vector2(0.5f, -0.5f),
		         VD_Vector2(0.5f, 0.5f), VD_Vector2(-0.5f, 0.5f)})
			curve->AppendPoint(AddWarpPoint(corner), 0, 0.0f);
		curve->fClosed = true;
		mesh.AddCurve(std::move(curve));
		mesh.RelinkPointsToCurves();
		K_Shape* quad = mesh.AddShape(std::make_unique<K_Shape>(0));
		for (int32_t s = 0; s < 4; s++)
			quad->AddEdge(0, s);
		quad->fHasFill = true;
		mesh.Point(2)->SetPos(VD_Vector2(1.5f, 1.5f), 1);
		layer->SetDistortionMeshLayer(warp);
	}

	int32_t AddWarpPoint(const VD_Vector2& at)
	{
		auto point = std::make_unique<K_Point>(0);
		point->SetPos(at, 0);
		point->fPos = at;
		warp->Mesh()->AddPointObject(std::move(point));
		return warp->Mesh()->CountPoints() - 1;
	}

	// Frame 1 as the document reaches it: the layer joins the warp layer's distorted layers,
	// the warp layer records its quad and brings the layer along.
	void GoToFrameOne()
	{
		document.SetCurFrame(1);
		layer->SetCurFrame(1, false, false);
		warp->SetCurFrame(1, false, false);
	}

	MeshLayer* warp = nullptr;
};

TEST_F(QuadDistortionDraw, TheSquareIsDrawnWhereTheQuadMapsIt)
{
	// Worked by hand, in the warp quad's unit coordinates (u, v) = (x + 0.5, y + 0.5):
	// projective: the corner (1, 1) at (2, 2) gives g = h = -1/3 and (u, v) -> (2u, 2v) /
	// (3 - u - v); the square's corners go to (-0.3, -0.3), (0.25, -0.25), (0.5, 0.5) and
	// (-0.25, 0.25).
	// With that corner also on a second curve, the four triangles round the centre: the centre
	// moves from (0, 0) to the mean of the moved corners, (0.25, 0.25); each corner of the square
	// lies halfway between the centre and a quad corner, so it goes halfway between the moved
	// ones: (-0.125, -0.125), (0.375, -0.125), (0.875, 0.875), (-0.125, 0.375).
	// Each probe lies at least 2.5 pixels from every edge of both quads.
	const struct {
		float x, y;
		bool projective, triangles;
	} probes[] = {
	    {0.0f, 0.0f, true, true},
	    // Outside the undistorted square by three pixels, inside both quads.
	    {0.35f, 0.35f, true, true},
	    // Beyond the projective quad's moved corner, inside the triangles' one.
	    {0.65f, 0.65f, false, true},
	    // Inside the projective quad's grown corner, outside the triangles' shifted one.
	    {-0.21f, -0.21f, true, false},
	    {0.0f, -0.6f, false, false},
	    {-0.6f, 0.6f, false, false},
	};
	for (const bool sharedCorner : {false, true}) {
		SCOPED_TRACE(sharedCorner ? "triangles round the centre" : "projective");
		if (sharedCorner) {
			auto spur = std::make_unique<K_Curve>(0);
			spur->AppendPoint(2, 0, 0.0f);
			spur->AppendPoint(AddWarpPoint({2.0f, 2.0f}), 0, 0.0f);
			warp->Mesh()->AddCurve(std::move(spur));
			warp->Mesh()->RelinkPointsToCurves();
		}
		GoToFrameOne();
		ASSERT_TRUE(warp->Mesh()->Shape(0)->QuadTransformValid());
		ASSERT_EQ(warp->Mesh()->Shape(0)->QuadCornersShared(), sharedCorner);
		target.Buffer()->Fill(rgb_color {0, 0, 0, 0});
		DrawAll();
		for (const auto& probe : probes) {
			const bool inside = sharedCorner ? probe.triangles : probe.projective;
			const uint32_t pixel = AtWorld(probe.x, probe.y);
			if (inside) {
				EXPECT_EQ(pixel, 0xFFFF0000u) << probe.x << ", " << probe.y;
			} else {
				EXPECT_EQ(Alpha(pixel), 0u) << probe.x << ", " << probe.y;
			}
		}
	}
}

} // namespace

TEST_F(MeshLayerDraw, CrayonFillStyleDrawsStrokesInsteadOfTheFill)
{
	Square(0.25f, true, 0.0f);
	settings.shapeEffects = true;
	DrawAll();
	int32_t plain = 0;
	for (int32_t y = 0; y < kSize; y++)
		for (int32_t x = 0; x < kSize; x++)
			plain += Alpha(At(x, y)) > 0;
	ASSERT_GT(plain, 100);

	KovoRenderStyle style;
	style.fFillStyle = RS_FILL_CRAYON;
	settings.renderStyle = &style;
	const auto crayonFrame = [&] {
		graphics.AttachBuffer(target.Buffer());
		graphics.Clear(0, 0, 0, 0);
		graphics.AttachBuffer(working.Buffer());
		DrawAll();
		std::vector<uint32_t> pixels;
		for (int32_t y = 0; y < kSize; y++)
			for (int32_t x = 0; x < kSize; x++)
				pixels.push_back(At(x, y));
		return pixels;
	};
	const std::vector<uint32_t> first = crayonFrame();
	int32_t strokes = 0;
	for (uint32_t pixel : first) {
		if (Alpha(pixel) == 0)
			continue;
		strokes++;
		// The fill's saturation is scaled by 0.75: red becomes (255, 64, 64).
		EXPECT_NEAR(int32_t((pixel >> 8) & 0xFF), 64 * int32_t(Alpha(pixel)) / 255, 3)
		    << std::hex << pixel;
	}
	EXPECT_GT(strokes, 10);
	EXPECT_LT(strokes, plain * 95 / 100);
	// Minimised randomness repeats the strokes.
	EXPECT_EQ(crayonFrame(), first);
}

TEST_F(MeshLayerDraw, PointColoursShowNearTheirPoints)
{
	K_Shape* shape = Square(0.25f, true, 0.0f);
	settings.shapeEffects = true;
	const rgb_color colours[4] = {{255, 0, 0, 255}, {255, 0, 0, 255}, {0, 0, 255, 255},
	    {0, 0, 255, 255}};
	for (int32_t i = 0; i < 4; i++) {
		K_Point* point = layer->Mesh()->Point(i);
		point->fColored = true;
		SetColour(point->fColor, colours[i]);
		point->fColorStrength.SetValue(0, 1.0f);
		point->fColorStrength.SetCurValue(1.0f);
	}
	ASSERT_TRUE(shape->HasPointColors());
	DrawAll();
	// Points 0 and 1 lie at the bottom, 2 and 3 at the top: each probe shows the shape's own
	// colour for its place, red near the red points and blue near the blue ones.
	const VD_Vector2 probes[2] = {{-0.23f, -0.23f}, {0.23f, 0.23f}};
	for (int32_t i = 0; i < 2; i++) {
		const uint32_t pixel = AtWorld(probes[i].x, probes[i].y);
		// The rasteriser samples at pixel edges: the colour may be that of a place up to a
		// pixel away (a pixel is 1/32 of a unit here).
		int32_t best = 1000;
		for (int32_t dy = -1; dy <= 1; dy++) {
			for (int32_t dx = -1; dx <= 1; dx++) {
				const rgb_color expected = shape->ColorAtPoint(VD_Vector2(
				    probes[i].x + float(dx) / 32.0f, probes[i].y + float(dy) / 32.0f));
				const int32_t worst = std::max({std::abs(int32_t((pixel >> 16) & 0xFF) - expected.r),
				    std::abs(int32_t((pixel >> 8) & 0xFF) - expected.g),
				    std::abs(int32_t(pixel & 0xFF) - expected.b)});
				best = std::min(best, worst);
			}
		}
		EXPECT_LE(best, 10) << std::hex << pixel;
		EXPECT_GT(i == 0 ? (pixel >> 16) & 0xFF : pixel & 0xFF, 225u) << std::hex << pixel;
	}
	EXPECT_EQ(Alpha(AtWorld(0.0f, 0.0f)), 255u);
}

namespace {

// Documents of vector layers over other content, each rendered as the command line renders one
// frame, with fills painted straight onto the frame and through the coverage buffer: every pixel
// must come out the same.
constexpr int32_t kSceneWidth = 120;
constexpr int32_t kSceneHeight = 80;

struct Scene {
	const char* name;
	std::function<void(KovoDoc&)> build;
	std::function<void(ExportSettings&)> options = {};
};

MeshLayer* AddVectorLayer(KovoDoc& document, GroupLayer* group = nullptr)
{
	auto owned = std::make_unique<MeshLayer>();
	MeshLayer* layer = owned.get();
	if (group != nullptr)
		group->AddLayer(std::move(owned), true);
	else
		document.AddLayer(std::move(owned));
	return layer;
}

// A closed polygon of n corners about (cx, cy), turned by turn radians; a star alternates the
// radius. A line width of 0 leaves the outline off, a fill alpha of 0 the fill.
K_Shape* AddPolygon(MeshLayer& layer, VD_Vector2 centre, float radius, int32_t n, float turn,
    rgb_color fill, rgb_color line, float lineWidth, bool star = false)
{
	std::vector<VD_Vector2> corners;
	for (int32_t i = 0; i < n; i++) {
		const float angle = turn + 6.2831853f * float(i) / float(n);
		const float r = star && (i & 1) != 0 ? radius * 0.4f : radius;
		corners.emplace_back(centre.x + r * std::cos(angle), centre.y + r * std::sin(angle));
	}
	K_Mesh& mesh = *layer.Mesh();
	K_Shape* shape = AddMeshShape(mesh, AddMeshPolygon(mesh, corners, true), fill.a > 0);
	shape->fHasOutline = lineWidth > 0.0f;
	shape->fMyStyle.fLineWidth = lineWidth;
	SetColour(shape->fMyStyle.fFillCol, fill);
	SetColour(shape->fMyStyle.fLineCol, line);
	return shape;
}

// Overlapping opaque shapes, outlined and not, some reaching past the frame's edges.
void AddCrowd(MeshLayer& layer, uint8_t alpha = 255)
{
	for (int32_t i = 0; i < 9; i++) {
		const VD_Vector2 centre(-1.4f + 0.36f * float(i), 0.7f * std::sin(float(i)));
		const rgb_color fill {
		    uint8_t(40 + 23 * i), uint8_t(200 - 17 * i), uint8_t(90 + 11 * i), alpha};
		const rgb_color line {uint8_t(20 * i), 30, uint8_t(250 - 20 * i), alpha};
		AddPolygon(layer, centre, 0.3f + 0.05f * float(i % 3), 5 + i % 4, 0.3f * float(i), fill,
		    line, i % 3 == 0 ? 0.0f : 0.02f + 0.01f * float(i % 2), i % 4 == 1);
	}
}

// An opaque image-like square underneath, drawn straight into the frame.
void AddSquareBelow(KovoDoc& document)
{
	document.AddLayer(std::make_unique<SquareLayer>());
}

std::vector<Scene> Scenes(const std::string& texturePath)
{
	static KovoRenderStyle hatched;
	hatched.fFillStyle = RS_FILL_HATCHED;
	static KovoRenderStyle crayon;
	crayon.fFillStyle = RS_FILL_CRAYON;
	crayon.fLineStyle = 5;
	std::vector<Scene> scenes = {
	    {"opaque shapes over other content",
	        [](KovoDoc& d) {
		        AddSquareBelow(d);
		        AddCrowd(*AddVectorLayer(d));
	        }},
	    {"partly transparent colours",
	        [](KovoDoc& d) {
		        AddSquareBelow(d);
		        AddCrowd(*AddVectorLayer(d), 140);
	        }},
	    {"fills only, then lines only",
	        [](KovoDoc& d) {
		        MeshLayer& layer = *AddVectorLayer(d);
		        AddCrowd(layer);
		        for (int32_t s = 0; s < layer.Mesh()->CountShapes(); s++) {
			        K_Shape* shape = layer.Mesh()->Shape(s);
			        shape->fHasOutline = s % 2 == 0 && shape->fMyStyle.fLineWidth > 0.0f;
			        shape->fHasFill = s % 2 != 0;
		        }
	        }},
	    {"shared edges",
	        [](KovoDoc& d) {
		        MeshLayer& layer = *AddVectorLayer(d);
		        K_Mesh& mesh = *layer.Mesh();
		        const int32_t shared = AddMeshPolygon(mesh, {{0.05f, -0.6f}, {-0.1f, 0.7f}}, false);
		        const int32_t left = AddMeshPolygon(
		            mesh, {{-0.1f, 0.7f}, {-0.9f, 0.5f}, {-0.7f, -0.6f}, {0.05f, -0.6f}}, false);
		        const int32_t right = AddMeshPolygon(
		            mesh, {{0.05f, -0.6f}, {0.8f, -0.4f}, {0.6f, 0.6f}, {-0.1f, 0.7f}}, false);
		        const rgb_color colours[] = {{200, 30, 30, 255}, {30, 30, 200, 255}};
		        for (int32_t side = 0; side < 2; side++) {
			        K_Shape* shape = mesh.AddShape(std::make_unique<K_Shape>(0));
			        shape->AddEdge(shared, 0);
			        for (int32_t e = 0; e < 3; e++)
				        shape->AddEdge(side == 0 ? left : right, e);
			        shape->fHasFill = true;
			        shape->fHasOutline = side == 1;
			        shape->fMyStyle.fLineWidth = 0.015f;
			        SetColour(shape->fMyStyle.fFillCol, colours[side]);
			        SetColour(shape->fMyStyle.fLineCol, rgb_color {0, 0, 0, 255});
		        }
	        }},
	    {"layer opacity",
	        [](KovoDoc& d) {
		        AddSquareBelow(d);
		        MeshLayer& layer = *AddVectorLayer(d);
		        AddCrowd(layer);
		        layer.fAlpha.SetValue(0, 0.6f);
	        }},
	    {"turned layer",
	        [](KovoDoc& d) {
		        MeshLayer& layer = *AddVectorLayer(d);
		        AddCrowd(layer);
		        layer.fRotationZ.SetValue(0, 0.37f);
		        layer.fScale.SetValue(0, VD_Vector3(1.3f, 0.8f, 1.0f));
	        }},
	    {"tilted in depth",
	        [](KovoDoc& d) {
		        MeshLayer& layer = *AddVectorLayer(d);
		        AddCrowd(layer);
		        layer.fRotationX.SetValue(0, 1.2f);
		        layer.fTranslation.SetValue(0, VD_Vector3(0.0f, 0.0f, 1.5f));
	        }},
	    {"layer blur, shadow and shading",
	        [](KovoDoc& d) {
		        AddSquareBelow(d);
		        MeshLayer& layer = *AddVectorLayer(d);
		        AddCrowd(layer);
		        layer.fBlur.SetValue(0, 2.0f);
		        layer.fLayerShadow.SetValue(0, true);
		        layer.fLayerShading.SetValue(0, true);
	        }},
	    {"gradient fill and line effects",
	        [](KovoDoc& d) {
		        MeshLayer& layer = *AddVectorLayer(d);
		        AddCrowd(layer);
		        for (int32_t s = 0; s < layer.Mesh()->CountShapes(); s += 2)
			        layer.Mesh()->Shape(s)->fMyStyle.SetFillEffect(std::make_unique<SS_Gradient>());
		        layer.Mesh()->Shape(1)->fMyStyle.SetLineEffect(std::make_unique<SS_Gradient>());
	        }},
	    {"point colours",
	        [](KovoDoc& d) {
		        MeshLayer& layer = *AddVectorLayer(d);
		        AddCrowd(layer);
		        for (int32_t i = 0; i < layer.Mesh()->CountPoints(); i += 3) {
			        K_Point* point = layer.Mesh()->Point(i);
			        point->fColored = true;
			        SetColour(point->fColor, rgb_color {250, 250, 0, 255});
			        point->fColorStrength.SetValue(0, 1.0f);
		        }
	        }},
	    {"noisy edges",
	        [](KovoDoc& d) {
		        MeshLayer& layer = *AddVectorLayer(d);
		        AddCrowd(layer);
		        layer.fNoisyShapes = true;
		        layer.fNoisyLines = true;
		        layer.fNoiseAmp = 0.02f;
	        }},
	    {"fill texture",
	        [texturePath](KovoDoc& d) {
		        MeshLayer& layer = *AddVectorLayer(d);
		        AddCrowd(layer);
		        layer.SetFillTexture(texturePath.c_str());
	        }},
	    {"no anti-aliasing", [](KovoDoc& d) { AddCrowd(*AddVectorLayer(d)); },
	        [](ExportSettings& s) { s.antialiasing = false; }},
	    {"draw mode", [](KovoDoc& d) { AddCrowd(*AddVectorLayer(d)); },
	        [](ExportSettings& s) {
		        s.useDrawMode = true;
		        s.shapeEffects = false;
		        s.layerEffects = false;
	        }},
	    {"lines cut out",
	        [](KovoDoc& d) {
		        AddSquareBelow(d);
		        AddCrowd(*AddVectorLayer(d));
	        },
	        [](ExportSettings& s) { s.excludeLines = true; }},
	    {"hatched render style", [](KovoDoc& d) { AddCrowd(*AddVectorLayer(d)); },
	        [](ExportSettings& s) { s.renderStyle = &hatched; }},
	    {"crayon render style", [](KovoDoc& d) { AddCrowd(*AddVectorLayer(d)); },
	        [](ExportSettings& s) { s.renderStyle = &crayon; }},
	    {"not premultiplied", [](KovoDoc& d) { AddCrowd(*AddVectorLayer(d), 200); },
	        [](ExportSettings& s) { s.dontPremultiply = true; }},
	};
	for (const int32_t mode : {BM_MULTIPLY, BM_SCREEN, BM_ADD, BM_DIFFERENCE, BM_OVERLAY}) {
		scenes.push_back({"blend mode", [mode](KovoDoc& d) {
			                  AddSquareBelow(d);
			                  MeshLayer& layer = *AddVectorLayer(d);
			                  AddCrowd(layer);
			                  layer.SetBlendingMode(mode);
		                  }});
	}
	for (const int32_t groupMask : {GROUP_MASK_HIDE_ALL, GROUP_MASK_SHOW_ALL}) {
		scenes.push_back({"masked group", [groupMask](KovoDoc& d) {
			                  auto owned = std::make_unique<GroupLayer>();
			                  GroupLayer* group = owned.get();
			                  d.AddLayer(std::move(owned));
			                  group->SetGroupMask(groupMask);
			                  MeshLayer& mask = *AddVectorLayer(d, group);
			                  AddPolygon(mask, VD_Vector2(0.2f, 0.1f), 0.7f, 7, 0.2f,
			                      rgb_color {255, 255, 255, 255}, rgb_color {0, 0, 0, 255}, 0.0f);
			                  mask.SetMaskingMode(
			                      groupMask == GROUP_MASK_HIDE_ALL ? MM_ADD_MASK : MM_SUB_MASK);
			                  MeshLayer& masked = *AddVectorLayer(d, group);
			                  AddCrowd(masked);
			                  masked.SetMaskingMode(MM_MASKED);
			                  MeshLayer& unmasked = *AddVectorLayer(d, group);
			                  AddCrowd(unmasked);
			                  unmasked.SetMaskingMode(MM_NOTMASKED);
		                  }});
	}
	return scenes;
}

class FillsThrough : public ::testing::Test {
protected:
	static void SetUpTestSuite() { InitImageFiles(); }

	void SetUp() override
	{
		ASSERT_NE(mkdtemp(folder), nullptr);
		texturePath = std::string(folder) + "/grain.png";
		VD_BaseImage grain;
		ASSERT_EQ(grain.Allocate(8, 8, 32), 0);
		VD_PixelBuffer& pixels = *grain.Buffer();
		pixels.EnsureRowBytes();
		for (int32_t y = 0; y < 8; y++) {
			for (int32_t x = 0; x < 8; x++) {
				reinterpret_cast<uint32_t*>(pixels.data + y * pixels.rowBytes)[x]
				    = 0xFF000000u | uint32_t((x * 37 + y * 91) % 256) * 0x010101u;
			}
		}
		ASSERT_EQ(SaveImageFile(texturePath.c_str(), &grain), 0);
	}

	void TearDown() override
	{
		meshlayer_draw::SetFillsThrough(true);
		meshlayer_draw::SetCoverageInStore(true);
		std::remove(texturePath.c_str());
		rmdir(folder);
	}

	// Frame 1 of the scene's document, rendered into memory as the command line renders; drawn
	// takes the bytes of the padded drawing buffer the frame wrote.
	static std::vector<uint32_t> Render(
	    const Scene& scene, bool through, bool inStore = true, int64_t* drawn = nullptr)
	{
		meshlayer_draw::SetFillsThrough(through);
		meshlayer_draw::SetCoverageInStore(inStore);
		KovoDoc document;
		document.SetDimensions(kSceneWidth, kSceneHeight);
		document.SetBackCol(rgb_color {250, 240, 200, 255});
		document.SetStartFrame(1);
		document.SetEndFrame(1);
		scene.build(document);
		VD_BaseImage target;
		EXPECT_EQ(target.Allocate(kSceneWidth, kSceneHeight, 32), 0);
		ExportSettings settings;
		settings.Reset();
		settings.document = &document;
		settings.targetImage = &target;
		settings.outputFormat = ExportFormat::ParseKey("Image|PNG");
		settings.startFrame = 1;
		settings.endFrame = 1;
		if (scene.options)
			scene.options(settings);
		KovoRenderMgr manager;
		manager.Begin(&settings);
		while (manager.RenderNext()) { }
		if (drawn != nullptr)
			*drawn = manager.DrawnBytes();
		std::vector<uint32_t> pixels;
		VD_PixelBuffer& frame = *target.Buffer();
		frame.EnsureRowBytes();
		for (int32_t y = 0; y < frame.height; y++) {
			const auto* row = reinterpret_cast<const uint32_t*>(frame.data + y * frame.rowBytes);
			pixels.insert(pixels.end(), row, row + frame.width);
		}
		return pixels;
	}

	// Every pixel of the other render is the buffered one's, and the scene shows something
	// beyond the background.
	static void ExpectSameFrames(const std::vector<uint32_t>& buffered,
	    const std::vector<uint32_t>& other, const char* otherName)
	{
		ASSERT_EQ(buffered.size(), size_t(kSceneWidth) * kSceneHeight);
		ASSERT_EQ(other.size(), buffered.size());
		int32_t differing = 0;
		size_t first = 0;
		for (size_t i = 0; i < buffered.size(); i++) {
			if (buffered[i] != other[i] && differing++ == 0)
				first = i;
		}
		EXPECT_EQ(differing, 0) << "first at (" << first % kSceneWidth << ", "
		                        << first / kSceneWidth << "): " << std::hex << buffered[first]
		                        << " buffered, " << other[first] << " " << otherName;
		EXPECT_NE(std::count(buffered.begin(), buffered.end(), buffered[0]),
		    std::ptrdiff_t(buffered.size()));
	}

	char folder[32] = "/tmp/kovo_through_XXXXXX";
	std::string texturePath;
};

TEST_F(FillsThrough, EveryPixelIsTheOneTheCoverageBufferGives)
{
	for (const Scene& scene : Scenes(texturePath)) {
		SCOPED_TRACE(scene.name);
		ExpectSameFrames(Render(scene, false), Render(scene, true), "through");
	}
}

} // namespace

namespace {

// An outline along the corners (smooth where the curvature is above 0) of the width, colour and
// caps given.
K_Shape* AddOutline(MeshLayer& layer, const std::vector<VD_Vector2>& corners, bool closed,
    float curvature, float width, rgb_color line, int32_t caps = 1)
{
	K_Mesh& mesh = *layer.Mesh();
	auto curve = std::make_unique<K_Curve>(0);
	for (const VD_Vector2& corner : corners)
		curve->AppendPoint(AddMeshPoint(mesh, corner.x, corner.y), 0, curvature);
	curve->fClosed = closed;
	mesh.AddCurve(std::move(curve));
	mesh.RelinkPointsToCurves();
	K_Shape* shape = AddMeshShape(mesh, mesh.CountCurves() - 1, false);
	shape->fMyStyle.fLineWidth = width;
	shape->fMyStyle.fLineCaps = caps;
	SetColour(shape->fMyStyle.fLineCol, line);
	return shape;
}

// Closed and open outlines of widths from a hairline to a wide band, smooth and cornered.
void AddOutlineWidths(MeshLayer& layer)
{
	const float widths[] = {0.0015f, 0.004f, 0.011f, 0.03f, 0.09f, 0.2f};
	for (int32_t i = 0; i < 6; i++) {
		const float x = -1.2f + 0.48f * float(i);
		const rgb_color line {uint8_t(30 * i), uint8_t(220 - 30 * i), 90, 255};
		AddOutline(layer, {{x, -0.7f}, {x + 0.3f, -0.2f}, {x - 0.1f, 0.1f}}, true,
		    i % 2 == 0 ? 0.3f : 0.0f, widths[i], line);
		AddOutline(layer, {{x - 0.15f, 0.3f}, {x + 0.2f, 0.45f}, {x, 0.75f}}, false,
		    i % 2 == 0 ? 0.0f : 0.3f, widths[i], line, i % 3 == 0 ? 0 : 1);
	}
}

// Outlines that no plain stroke draws alike: the kinds of line and the renders that change
// how coverage is drawn.
std::vector<Scene> OutlineScenes(const std::string& brushPath)
{
	std::vector<Scene> scenes = {
	    {"outlines of several widths, closed and open",
	        [](KovoDoc& d) { AddOutlineWidths(*AddVectorLayer(d)); }},
	    {"outlines crossing the frame's edges and the padding's",
	        [](KovoDoc& d) {
		        MeshLayer& layer = *AddVectorLayer(d);
		        AddOutline(layer, {{-4.0f, -0.9f}, {0.0f, 3.5f}, {4.0f, 0.2f}, {0.5f, -3.0f}}, true,
		            0.3f, 0.05f, rgb_color {200, 20, 20, 255});
		        AddOutline(layer, {{1.3f, -0.5f}, {1.9f, 0.0f}, {1.3f, 0.5f}}, false, 0.3f, 0.03f,
		            rgb_color {20, 20, 200, 255});
		        AddOutline(layer, {{-0.2f, 0.9f}, {0.0f, 1.2f}, {0.3f, 0.9f}}, false, 0.0f, 0.02f,
		            rgb_color {20, 160, 20, 255});
	        }},
	    {"translucent outlines of varying width",
	        [](KovoDoc& d) {
		        MeshLayer& layer = *AddVectorLayer(d);
		        AddOutlineWidths(layer);
		        for (int32_t s = 0; s < layer.Mesh()->CountShapes(); s++)
			        SetColour(layer.Mesh()->Shape(s)->fMyStyle.fLineCol,
			            rgb_color {uint8_t(40 * (s % 6)), 90, 200, uint8_t(60 + 30 * (s % 6))});
		        for (int32_t i = 0; i < layer.Mesh()->CountPoints(); i++)
			        layer.Mesh()->Point(i)->fWidth.SetValue(0, 0.3f + 0.4f * float(i % 4));
	        }},
	    {"outlines cut by their exposure",
	        [](KovoDoc& d) {
		        MeshLayer& layer = *AddVectorLayer(d);
		        AddOutlineWidths(layer);
		        for (int32_t c = 0; c < layer.Mesh()->CountCurves(); c++) {
			        K_Curve* curve = layer.Mesh()->Curve(c);
			        curve->fStartPercent->SetValue(0, 0.15f + 0.05f * float(c % 3));
			        curve->fEndPercent->SetValue(0, 0.8f - 0.1f * float(c % 2));
		        }
	        }},
	    {"sketchy outlines",
	        [](KovoDoc& d) {
		        MeshLayer& layer = *AddVectorLayer(d);
		        AddOutlineWidths(layer);
		        layer.fNoisyLines = true;
		        layer.fExtraSketchy = true;
		        layer.fExtraLines = 2;
		        layer.fNoiseAmp = 0.01f;
	        }},
	    {"outlines reaching behind the eye",
	        [](KovoDoc& d) {
		        MeshLayer& layer = *AddVectorLayer(d);
		        AddCrowd(layer);
		        AddOutlineWidths(layer);
		        layer.fRotationX.SetValue(0, 1.45f);
		        layer.fTranslation.SetValue(0, VD_Vector3(0.0f, 0.0f, 3.0f));
	        }},
	    {"outlines without anti-aliasing", [](KovoDoc& d) { AddOutlineWidths(*AddVectorLayer(d)); },
	        [](ExportSettings& s) { s.antialiasing = false; }},
	    {"outline effects",
	        [](KovoDoc& d) {
		        MeshLayer& layer = *AddVectorLayer(d);
		        AddOutlineWidths(layer);
		        for (int32_t s = 0; s < layer.Mesh()->CountShapes(); s += 3)
			        layer.Mesh()->Shape(s)->fMyStyle.SetLineEffect(std::make_unique<SS_Gradient>());
	        }},
	    {"brush strokes",
	        [brushPath](KovoDoc& d) {
		        auto brush = std::make_unique<Brush>();
		        ASSERT_TRUE(brush->Load(brushPath.c_str()));
		        AddLoadedBrush(std::move(brush));
		        MeshLayer& layer = *AddVectorLayer(d);
		        AddOutlineWidths(layer);
		        for (int32_t s = 0; s < layer.Mesh()->CountShapes(); s += 2) {
			        K_Shape* shape = layer.Mesh()->Shape(s);
			        shape->fMyStyle.fBrushName = "grain.png";
			        shape->fMyStyle.fBrushJitter = 0.0f;
		        }
	        }},
	};
	return scenes;
}

// The coverage of passes drawn into the renderer's small store of their region.
class CoverageInStore : public FillsThrough {
protected:
	void TearDown() override
	{
		ClearLoadedBrushes();
		FillsThrough::TearDown();
	}
};

TEST_F(CoverageInStore, EveryPixelIsTheOneTheDrawingBufferGives)
{
	std::vector<Scene> scenes = Scenes(texturePath);
	for (Scene& scene : OutlineScenes(texturePath))
		scenes.push_back(std::move(scene));
	for (const Scene& scene : scenes) {
		SCOPED_TRACE(scene.name);
		const std::vector<uint32_t> buffered = Render(scene, true, false);
		ClearLoadedBrushes();
		const std::vector<uint32_t> stored = Render(scene, true, true);
		ClearLoadedBrushes();
		ExpectSameFrames(buffered, stored, "stored");
	}
}

TEST_F(CoverageInStore, PlainShapesNeverTouchThePaddedDrawingBuffer)
{
	const std::vector<Scene> all = OutlineScenes(texturePath);
	const Scene scenes[]
	    = {{"opaque and translucent shapes", [](KovoDoc& d) { AddCrowd(*AddVectorLayer(d), 140); }},
	        all[0], all[1], all[2], all[3], all[4], all[6]};
	for (const Scene& scene : scenes) {
		SCOPED_TRACE(scene.name);
		int64_t buffered = -1;
		int64_t stored = -1;
		(void)Render(scene, true, false, &buffered);
		(void)Render(scene, true, true, &stored);
		// The outlines reach the padding, which the drawing buffer's pages show.
		EXPECT_GT(buffered, 0);
		EXPECT_EQ(stored, 0);
	}
}

} // namespace
