#include "vd_base/drawing/vd_graphics_opengl_fixed.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "vd_base/drawing/drawing_test_util.h"
#include "vd_base/drawing/gltestcontext.h"
#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_glpixelscale.h"
#include "vd_base/drawing/vd_rasterpolygon.h"
#include "vd_base/foundation/vd_vector2.h"

namespace {

constexpr int32_t kFixedSize = 64;
constexpr uint32_t kFixedWhite = 0xFFFFFFFF;
constexpr uint32_t kFixedRed = 0xFFFF0000;

// Shows the state the tests look at.
class OpenGLProbe : public VD_Graphics_OpenGL_Fixed {
public:
	using VD_Graphics_OpenGL_Fixed::VD_Graphics_OpenGL_Fixed;
	size_t VertexBlocks() const { return tessVertices.size(); }
	size_t CombinedVertices() const { return fCombined.size(); }
};

class GraphicsOpenGLTest : public ::testing::Test {
protected:
	static void SetUpTestSuite() { sContext = new GLTestContext(kFixedSize, kFixedSize); }
	static void TearDownTestSuite()
	{
		delete sContext;
		sContext = nullptr;
	}

	void SetUp() override
	{
		ASSERT_TRUE(fContext.IsValid()) << "no off-screen OpenGL context";
		// Each test starts from the view's frame state.
		glDisable(GL_STENCIL_TEST);
		glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
		glClearStencil(0);
		glClear(GL_STENCIL_BUFFER_BIT);
		glLineWidth(1.0f);
		GLPixelScale = 1;
		GLSetUpViewFrame(kFixedSize, kFixedSize);
		fTarget = MakeImage32(kFixedSize, kFixedSize, 0);
		fGraphics = std::make_unique<OpenGLProbe>(fTarget->Buffer());
		fGraphics->SetOpenGL(true);
		fGraphics->UseTessellator(true);
		fGraphics->BeginDraw();
		fGraphics->Clear(255, 255, 255, 255);
		fGraphics->SetColor(255, 0, 0, 255);
	}

	// Edges through the points, closed.
	void AddPolygon(std::initializer_list<VD_Vector2> points)
	{
		const VD_Vector2* p = points.begin();
		const size_t n = points.size();
		for (size_t i = 0; i < n; i++)
			fGraphics->AddEdge(p[i], p[(i + 1) % n], -1.0f, -1.0f);
	}

	void FillSquare(float left, float top, float right, float bottom)
	{
		fGraphics->BeginShape();
		AddPolygon({{left, top}, {right, top}, {right, bottom}, {left, bottom}});
		fGraphics->EndShape();
	}

	uint32_t Pixel(int32_t x, int32_t y) { return fContext.Pixel(x, y) | 0xFF000000; }

	static inline GLTestContext* sContext = nullptr;
	GLTestContext& fContext = *sContext;
	std::unique_ptr<VD_BaseImage> fTarget;
	std::unique_ptr<OpenGLProbe> fGraphics;
};

TEST_F(GraphicsOpenGLTest, TheViewsFrameSetUpScalesTheViewport)
{
	glEnable(GL_STENCIL_TEST);
	GLPixelScale = 2;
	GLSetUpViewFrame(20, 10);
	GLint viewport[4] = {};
	glGetIntegerv(GL_VIEWPORT, viewport);
	EXPECT_EQ(viewport[2], 40);
	EXPECT_EQ(viewport[3], 20);
	EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
	EXPECT_TRUE(glIsEnabled(GL_BLEND));
	EXPECT_TRUE(glIsEnabled(GL_LINE_SMOOTH));
	GLPixelScale = 1;
	GLSetUpViewFrame(kFixedSize, kFixedSize);
	// Layout units map one to one with the origin at the top left.
	FillSquare(0, 0, 8, 4);
	EXPECT_EQ(Pixel(7, 3), kFixedRed);
	EXPECT_EQ(Pixel(7, 4), kFixedWhite);
	EXPECT_EQ(Pixel(8, 0), kFixedWhite);
}

TEST_F(GraphicsOpenGLTest, AShapeWithAHoleLeavesTheHoleOpenWhateverTheOrientation)
{
	for (bool reversed : {false, true}) {
		fGraphics->Clear(255, 255, 255, 255);
		fGraphics->BeginShape();
		AddPolygon({{10, 10}, {54, 10}, {54, 54}, {10, 54}});
		if (reversed)
			AddPolygon({{24, 24}, {24, 40}, {40, 40}, {40, 24}});
		else
			AddPolygon({{24, 24}, {40, 24}, {40, 40}, {24, 40}});
		EXPECT_TRUE(fGraphics->EndShape());
		EXPECT_EQ(Pixel(15, 15), kFixedRed) << reversed;
		EXPECT_EQ(Pixel(50, 45), kFixedRed) << reversed;
		EXPECT_EQ(Pixel(32, 32), kFixedWhite) << reversed;
		EXPECT_EQ(Pixel(5, 5), kFixedWhite) << reversed;
		EXPECT_EQ(Pixel(58, 32), kFixedWhite) << reversed;
	}
}

TEST_F(GraphicsOpenGLTest, ASelfCrossingStarIsFilledEvenOdd)
{
	// A pentagram: its inner pentagon is crossed twice and stays open.
	const float cx = 32.0f;
	const float cy = 32.0f;
	const float r = 28.0f;
	VD_Vector2 tips[5];
	for (int i = 0; i < 5; i++) {
		const double angle = -M_PI / 2 + i * 4 * M_PI / 5;
		tips[i] = VD_Vector2(cx + r * float(std::cos(angle)), cy + r * float(std::sin(angle)));
	}
	fGraphics->BeginShape();
	AddPolygon({tips[0], tips[1], tips[2], tips[3], tips[4]});
	fGraphics->EndShape();
	EXPECT_EQ(Pixel(32, 32), kFixedWhite);
	EXPECT_EQ(Pixel(32, 10), kFixedRed) << "the top point";
	EXPECT_EQ(Pixel(2, 2), kFixedWhite);
	EXPECT_EQ(fGraphics->CombinedVertices(), 0u) << "combine vertices go with the shape";
}

TEST_F(GraphicsOpenGLTest, CurvesOfARingAreChainedIntoContours)
{
	fGraphics->BeginShape();
	fGraphics->AddCircle(VD_Vector2(32, 32), 25);
	fGraphics->AddCircle(VD_Vector2(32, 32), 10);
	fGraphics->EndShape();
	EXPECT_EQ(Pixel(32, 32), kFixedWhite);
	EXPECT_EQ(Pixel(32, 12), kFixedRed);
	EXPECT_EQ(Pixel(50, 32), kFixedRed);
	EXPECT_EQ(Pixel(2, 2), kFixedWhite);
}

// The store once wrapped to its start after 16,384 vertices while the tessellator still held
// the earlier ones.
TEST_F(GraphicsOpenGLTest, ShapesBeyondOneVertexBlockKeepTheirVertices)
{
	const int32_t n = VD_Graphics_OpenGL_Fixed::kBlockVertices + 4000;
	fGraphics->BeginShape();
	VD_Vector2 previous(32 + 26, 32);
	for (int32_t i = 1; i <= n; i++) {
		const double angle = 2 * M_PI * i / n;
		const VD_Vector2 next(32 + 26 * float(std::cos(angle)), 32 + 26 * float(std::sin(angle)));
		fGraphics->AddEdge(previous, next, -1.0f, -1.0f);
		previous = next;
	}
	fGraphics->EndShape();
	EXPECT_EQ(fGraphics->VertexBlocks(), 2u);
	EXPECT_EQ(Pixel(32, 32), kFixedRed);
	EXPECT_EQ(Pixel(32, 10), kFixedRed);
	EXPECT_EQ(Pixel(10, 32), kFixedRed);
	EXPECT_EQ(Pixel(2, 2), kFixedWhite);
	EXPECT_EQ(Pixel(61, 61), kFixedWhite);
}

TEST_F(GraphicsOpenGLTest, AFilledMaskDrawsEverywhereAnEmptyOneNothing)
{
	fGraphics->PushMask(true);
	EXPECT_EQ(fGraphics->SetMaskMode(4), 4u);
	FillSquare(0, 0, 64, 64);
	EXPECT_EQ(Pixel(5, 5), kFixedRed);
	fGraphics->PopMask();

	fGraphics->Clear(255, 255, 255, 255);
	fGraphics->PushMask(false);
	fGraphics->SetMaskMode(4);
	FillSquare(0, 0, 64, 64);
	EXPECT_EQ(Pixel(5, 5), kFixedWhite);

	fGraphics->SetMaskMode(8);
	FillSquare(0, 0, 32, 64);
	EXPECT_EQ(Pixel(5, 5), kFixedWhite) << "adding to the mask draws nothing";
	EXPECT_EQ(fContext.Stencil(5, 5), 1);
	EXPECT_EQ(fContext.Stencil(40, 5), 0);
	fGraphics->SetMaskMode(4);
	FillSquare(0, 0, 64, 64);
	EXPECT_EQ(Pixel(5, 5), kFixedRed);
	EXPECT_EQ(Pixel(40, 5), kFixedWhite);
	fGraphics->PopMask();
}

TEST_F(GraphicsOpenGLTest, MaskModesFollowTheStencilTable)
{
	struct Case {
		uint32_t mode;
		bool draws;
		uint8_t stencilAfter;
	};
	// The stencil starts at 1 on the left half and 0 on the right; each case fills the square
	// (16..48, 16..48) and looks at one pixel of each half.
	const Case cases[] = {
	    {4, true, 1},
	    {8, false, 1},
	    {12, true, 1},
	    {16, false, 0},
	    {17, true, 0},
	    {20, true, 0},
	    {1, true, 1},
	    {2, true, 1},
	};
	for (const Case& c : cases) {
		fGraphics->Clear(255, 255, 255, 255);
		fGraphics->PushMask(false);
		fGraphics->SetMaskMode(8);
		FillSquare(0, 0, 32, 64);
		EXPECT_EQ(fGraphics->SetMaskMode(c.mode), c.mode);
		FillSquare(16, 16, 48, 48);
		fGraphics->SetMaskMode(1);
		// Left half: inside the mask before the fill.
		EXPECT_EQ(Pixel(20, 20) == kFixedRed, c.draws) << c.mode;
		EXPECT_EQ(fContext.Stencil(20, 20), c.stencilAfter) << c.mode;
		// Right half: outside; only the inside mode keeps the colour away.
		const bool drawsOutside = c.draws && c.mode != 4;
		if (c.mode != 2) {
			EXPECT_EQ(Pixel(40, 20) == kFixedRed, drawsOutside) << c.mode;
		}
		const uint8_t outside = (c.mode == 8 || c.mode == 12) ? 1 : 0;
		EXPECT_EQ(fContext.Stencil(40, 20), outside) << c.mode;
		fGraphics->PopMask();
	}
}

TEST_F(GraphicsOpenGLTest, NestedLevelsKeepTheStencilAndTheLastCloseClearsIt)
{
	fGraphics->PushMask(true);
	fGraphics->PushMask(false);
	EXPECT_EQ(fGraphics->MaskLevels(), 2);
	EXPECT_EQ(fContext.Stencil(5, 5), 1) << "an inner level leaves the stencil";
	fGraphics->PopMask();
	EXPECT_EQ(fContext.Stencil(5, 5), 1);
	fGraphics->PopMask();
	EXPECT_EQ(fContext.Stencil(5, 5), 0);
	EXPECT_EQ(fGraphics->MaskMode(), 1u);

	fGraphics->PushMask(true);
	fGraphics->ClearMask();
	EXPECT_EQ(fContext.Stencil(5, 5), 0);
	fGraphics->PopMask();
}

TEST_F(GraphicsOpenGLTest, MaskModesWithoutALevelDrawPlainly)
{
	EXPECT_EQ(fGraphics->SetMaskMode(4), 1u);
	EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
	FillSquare(0, 0, 64, 64);
	EXPECT_EQ(Pixel(5, 5), kFixedRed);
}

TEST_F(GraphicsOpenGLTest, ClearLeavesAlphaZeroAndTheStencilAlone)
{
	fGraphics->PushMask(true);
	fGraphics->Clear(10, 20, 30, 255);
	EXPECT_EQ(fContext.Pixel(3, 3), 0x000A141Eu);
	EXPECT_EQ(fContext.Stencil(3, 3), 1);
	fGraphics->PopMask();
}

TEST_F(GraphicsOpenGLTest, LineWidthsScaleWithTheViewsPixelScale)
{
	GLPixelScale = 2;
	fGraphics->SetPenWidth(2);
	GLfloat width = 0;
	glGetFloatv(GL_LINE_WIDTH, &width);
	EXPECT_EQ(width, 4.0f);
	EXPECT_EQ(fGraphics->PenWidth(), 2);
	GLPixelScale = 1;
}

TEST_F(GraphicsOpenGLTest, TheHatchBitDimsThroughACheckerboard)
{
	EXPECT_EQ(fGraphics->SetMaskMode(2), 2u);
	FillSquare(0, 0, 64, 64);
	int32_t red = 0;
	for (int32_t x = 16; x < 24; x++)
		red += Pixel(x, 16) == kFixedRed ? 1 : 0;
	EXPECT_EQ(red, 4) << "half of a row of the checkerboard";
	EXPECT_NE(Pixel(16, 16), Pixel(16, 20)) << "rows of 4 alternate";
	EXPECT_FALSE(glIsEnabled(GL_POLYGON_STIPPLE)) << "stippling ends with the shape";
}

TEST_F(GraphicsOpenGLTest, RasterPolygonsOfThreeOrFourCornersOnly)
{
	VD_RasterPolygon polygon;
	polygon.Clear();
	polygon.count = 5;
	EXPECT_FALSE(fGraphics->DrawRasterPolygon(polygon, true));
	EXPECT_EQ(Pixel(32, 32), kFixedWhite);

	// A triangle over the centre in normalised view units.
	polygon.Clear();
	polygon.count = 3;
	polygon.vertices[0].x = -0.5f;
	polygon.vertices[0].y = -0.5f;
	polygon.vertices[1].x = 0.5f;
	polygon.vertices[1].y = -0.5f;
	polygon.vertices[2].x = 0.0f;
	polygon.vertices[2].y = 0.5f;
	EXPECT_TRUE(fGraphics->DrawRasterPolygon(polygon, true));
	EXPECT_EQ(Pixel(32, 36), kFixedRed);
	EXPECT_EQ(Pixel(2, 2), kFixedWhite);
}

TEST_F(GraphicsOpenGLTest, ImagesReplaceOrBlendAndRestoreBlending)
{
	auto image = MakeImage32(4, 2, 0x800000FF);
	reinterpret_cast<uint32_t*>(image->RowAddress(1))[0] = 0xFF00FF00;
	fGraphics->DrawImage(image->Buffer(), 10, 10);
	EXPECT_EQ(fContext.Pixel(10, 10), 0x800000FFu) << "drawing replaces, alpha included";
	EXPECT_EQ(fContext.Pixel(10, 11), 0xFF00FF00u) << "the first row is the top one";
	EXPECT_EQ(Pixel(14, 10), kFixedWhite);
	EXPECT_TRUE(glIsEnabled(GL_BLEND));

	fGraphics->CompositeImage(image->Buffer(), 30, 10, false);
	const uint32_t blended = Pixel(30, 10);
	EXPECT_NEAR(int((blended >> 16) & 0xFF), 127, 2) << "composited over white at half alpha";
	EXPECT_EQ(blended & 0xFF, 0xFFu);

	fGraphics->DrawImageInRect(image->Buffer(), 40, 40, 8, 4, false);
	EXPECT_EQ(fContext.Pixel(47, 41), 0x800000FFu);
	EXPECT_EQ(fContext.Pixel(40, 43), 0xFF00FF00u);
	EXPECT_EQ(Pixel(48, 40), kFixedWhite);
}

TEST_F(GraphicsOpenGLTest, WithThePathOffItDrawsIntoItsBuffer)
{
	fGraphics->SetOpenGL(false);
	fGraphics->UseTessellator(true);
	fGraphics->BeginDraw();
	fGraphics->Clear(255, 255, 255, 255);
	fGraphics->SetColor(255, 0, 0, 255);
	FillSquare(10, 10, 20, 20);
	EXPECT_EQ(*reinterpret_cast<uint32_t*>(fTarget->PixelAddress(15, 15)), kFixedRed);
	EXPECT_EQ(Pixel(15, 15), kFixedWhite) << "the context is not touched";
}

TEST_F(GraphicsOpenGLTest, StrokesCoverTheirWidth)
{
	const VD_Vector2 line[4] = {{8, 32}, {24, 32}, {40, 32}, {56, 32}};
	fGraphics->FillBezierStroke(line, 9.0f, 9.0f, -1.0f, 2.0f);
	EXPECT_EQ(Pixel(32, 32), kFixedRed);
	EXPECT_EQ(Pixel(32, 29), kFixedRed) << "half width 4";
	EXPECT_EQ(Pixel(32, 26), kFixedWhite);
	EXPECT_EQ(Pixel(4, 32), kFixedWhite);

	fGraphics->Clear(255, 255, 255, 255);
	fGraphics->FillBezierStroke(line, 9.0f, 9.0f, 0.25f, 0.75f);
	EXPECT_EQ(Pixel(32, 32), kFixedRed);
	EXPECT_EQ(Pixel(12, 32), kFixedWhite) << "before the start parameter";
	EXPECT_EQ(Pixel(52, 32), kFixedWhite) << "after the end parameter";

	fGraphics->Clear(255, 255, 255, 255);
	fGraphics->SetStrokeOptions(false, false, true, true);
	fGraphics->FillBezierStroke(line, 9.0f, 9.0f, -1.0f, 2.0f);
	EXPECT_EQ(Pixel(5, 32), kFixedRed) << "the round cap reaches past the end";
	EXPECT_EQ(Pixel(59, 32), kFixedRed);
	EXPECT_EQ(Pixel(5, 28), kFixedWhite) << "but is round";
	fGraphics->SetStrokeOptions(false, false, false, false);

	// Lines run along pixel edges here; without smoothing one of the two rows takes them.
	fGraphics->Clear(255, 255, 255, 255);
	fGraphics->SetSmoothing(false);
	EXPECT_FALSE(glIsEnabled(GL_LINE_SMOOTH));
	fGraphics->StrokeBezier(line);
	EXPECT_TRUE(Pixel(32, 32) == kFixedRed || Pixel(32, 31) == kFixedRed);
	EXPECT_EQ(Pixel(32, 28), kFixedWhite);
}

TEST_F(GraphicsOpenGLTest, FatLinesAreFilledShapes)
{
	const VD_Vector2 line[4] = {{8.5f, 32.5f}, {24, 32.5f}, {40, 32.5f}, {56.5f, 32.5f}};
	fGraphics->DrawFatLine(line, 11.0f, 11.0f, -1.0f, 2.0f);
	EXPECT_EQ(Pixel(32, 32), kFixedRed);
	EXPECT_EQ(Pixel(32, 29), kFixedRed);
	EXPECT_EQ(Pixel(32, 24), kFixedWhite);
	EXPECT_EQ(Pixel(2, 32), kFixedWhite);
}

TEST_F(GraphicsOpenGLTest, MarkersAndSpans)
{
	fGraphics->DrawMarker(20, 20);
	EXPECT_EQ(Pixel(20, 20), kFixedRed);
	EXPECT_EQ(Pixel(21, 21), kFixedRed);
	EXPECT_EQ(Pixel(24, 20), kFixedWhite);

	fGraphics->DrawFatMarker(40, 40, 3);
	EXPECT_EQ(Pixel(37, 37), kFixedRed);
	EXPECT_EQ(Pixel(39, 39), kFixedRed);
	EXPECT_EQ(Pixel(43, 40), kFixedWhite);

	fGraphics->SetSmoothing(false);
	fGraphics->FillSpan(-10, -2, 10);
	fGraphics->FillSpan(5, 30, 50);
	EXPECT_TRUE(Pixel(15, 50) == kFixedRed || Pixel(15, 49) == kFixedRed);
	EXPECT_EQ(Pixel(15, 52), kFixedWhite);
	fGraphics->FillVerticalSpan(5, 30, 60);
	EXPECT_TRUE(Pixel(60, 15) == kFixedRed || Pixel(59, 15) == kFixedRed);

	fGraphics->DimRect(VD_Rect(2, 2, 5, 5));
	EXPECT_EQ(Pixel(2, 2), kFixedRed);
	EXPECT_EQ(Pixel(5, 5), kFixedRed);
	EXPECT_EQ(Pixel(6, 6), kFixedWhite);
}

TEST_F(GraphicsOpenGLTest, SelectionRectangleIsTranslucentBlack)
{
	fGraphics->SelectionRect(VD_Rect(10, 10, 40, 40), false);
	const uint32_t inside = Pixel(25, 25);
	EXPECT_NEAR(int(inside & 0xFF), 191, 2) << "black at alpha 64 over white";
	EXPECT_EQ(Pixel(50, 50), kFixedWhite);
	EXPECT_EQ(fGraphics->GetColor().r, 255) << "the colour comes back";
	EXPECT_EQ(fGraphics->PenWidth(), 1);
}

TEST_F(GraphicsOpenGLTest, TextTakesTheGlyphsCoverageAsAlpha)
{
	std::unique_ptr<VD_Font> font = CreateBuiltinFont(0);
	ASSERT_NE(font, nullptr);
	fGraphics->SetFont(font.get());
	fGraphics->SetColor(0, 0, 0, 128);
	fGraphics->MoveTo(4, 30);
	fGraphics->DrawText("HHHH", 1, 0);
	int32_t inked = 0;
	int32_t darkest = 255;
	for (int32_t y = 10; y < 34; y++) {
		for (int32_t x = 4; x < 40; x++) {
			const int32_t blue = int32_t(Pixel(x, y) & 0xFF);
			inked += blue < 200 ? 1 : 0;
			darkest = std::min(darkest, blue);
		}
	}
	EXPECT_GT(inked, 20);
	EXPECT_LT(darkest, 16) << "full glyph coverage draws fully, whatever the colour's alpha";
	EXPECT_EQ(Pixel(60, 60), kFixedWhite);
	EXPECT_EQ(Pixel(4, 2), kFixedWhite);
}

// The same scene drawn by the software renderer and through OpenGL.
TEST_F(GraphicsOpenGLTest, TheSameSceneMatchesTheSoftwareRenderer)
{
	const auto drawScene = [](VD_Graphics& g) {
		g.Clear(255, 255, 255, 255);
		g.SetColor(0, 0, 200, 255);
		g.FillRect(VD_Rect(4, 4, 59, 20));
		g.SetColor(200, 0, 0, 255);
		g.BeginShape();
		g.AddCircle(VD_Vector2(32, 38), 22);
		g.AddCircle(VD_Vector2(32, 38), 9);
		g.EndShape();
		g.SetColor(0, 150, 0, 255);
		g.BeginShape();
		g.AddLine(8, 60, 30, 30);
		g.AddLine(30, 30, 52, 60);
		g.AddLine(52, 60, 8, 60);
		g.EndShape();
	};
	auto softwareTarget = MakeImage32(kFixedSize, kFixedSize, 0);
	VD_Graphics software(softwareTarget->Buffer());
	software.BeginDraw();
	drawScene(software);
	drawScene(*fGraphics);

	int32_t differing = 0;
	for (int32_t y = 0; y < kFixedSize; y++) {
		for (int32_t x = 0; x < kFixedSize; x++) {
			const uint32_t a = *reinterpret_cast<uint32_t*>(softwareTarget->PixelAddress(x, y));
			const uint32_t b = Pixel(x, y);
			for (int shift = 0; shift < 24; shift += 8) {
				if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 8) {
					differing++;
					break;
				}
			}
		}
	}
	// Only pixels along the edges may fall differently.
	EXPECT_LT(differing, kFixedSize * kFixedSize * 4 / 100) << differing << " pixels differ";
}

} // namespace
