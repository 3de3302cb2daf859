#include "vd_base/drawing/vd_graphics_opengl_fixed.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "vd_base/drawing/drawing_test_util.h"
#include "vd_base/drawing/gltestcontext.h"
#include "vd_base/drawing/vd_glpixelscale.h"
#include "vd_base/drawing/vd_rasterpolygon.h"
#include "vd_base/drawing/vd_texturecache.h"
#include "vd_base/drawing/xgraphics.h"
#include "vd_base/foundation/vd_vector2.h"

namespace {

constexpr int32_t kStampView = 96;
constexpr int32_t kStampTip = 32;

// A round tip whose alpha falls off from the centre to nothing at its rim; its colour is the
// given one at the centre and shades towards blue at the rim, so that a tip keeping its own
// colours shows them.
std::unique_ptr<VD_BaseImage> SoftStampTip(uint32_t centre)
{
	auto tip = MakeImage32(kStampTip, kStampTip, 0);
	const float half = float(kStampTip) / 2.0f;
	for (int32_t y = 0; y < kStampTip; y++) {
		for (int32_t x = 0; x < kStampTip; x++) {
			const float dx = float(x) + 0.5f - half;
			const float dy = float(y) + 0.5f - half;
			const float r = std::min(1.0f, std::sqrt(dx * dx + dy * dy) / half);
			const uint32_t alpha = uint32_t(std::lround(255.0f * (1.0f - r)));
			const uint32_t red = uint32_t(std::lround(float((centre >> 16) & 0xFF) * (1.0f - r)));
			const uint32_t green = uint32_t(std::lround(float((centre >> 8) & 0xFF) * (1.0f - r)));
			const uint32_t blue = std::min<uint32_t>(
			    255, uint32_t(std::lround(float(centre & 0xFF) * (1.0f - r) + 255.0f * r)));
			Pixel32(*tip, x, y) = alpha << 24 | red << 16 | green << 8 | blue;
		}
	}
	return tip;
}

// The same stamps drawn by the software renderer into a buffer and by the OpenGL path into an
// off-screen context, both over white.
class OpenGLStampTest : public ::testing::Test {
protected:
	static void SetUpTestSuite() { sStampContext = new GLTestContext(kStampView, kStampView); }
	static void TearDownTestSuite()
	{
		delete sStampContext;
		sStampContext = nullptr;
	}

	void SetUp() override
	{
		ASSERT_TRUE(fContext.IsValid()) << "no off-screen OpenGL context";
		ASSERT_TRUE(fContext.MakeCurrent());
		glDisable(GL_STENCIL_TEST);
		glDisable(GL_TEXTURE_2D);
		glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
		glClearStencil(0);
		glClear(GL_STENCIL_BUFFER_BIT);
		GLPixelScale = 1;
		GLSetUpViewFrame(kStampView, kStampView);
		fSoftTarget = MakeImage32(kStampView, kStampView, 0xFFFFFFFF);
		fGLTarget = MakeImage32(kStampView, kStampView, 0);
		fSoft = std::make_unique<XGraphics>(fSoftTarget->Buffer());
		fGL = std::make_unique<XGraphics>(fGLTarget->Buffer());
		fGL->SetOpenGL(true);
		fSoft->BeginDraw();
		fGL->BeginDraw();
		fGL->Clear(255, 255, 255, 255);
	}

	void TearDown() override
	{
		if (fTexture != nullptr)
			GetGLTextureCache()->Release(fTexture);
		fTexture = nullptr;
		FreeGLTextureCache();
	}

	// A wavy Bezier across the view stamped by both renderers with the tip, seeded alike.
	// Recoloured stamps take the colour; the others keep the tip's colours.
	void StampBoth(VD_BaseImage& tip, rgb_color colour, bool recolour, float width)
	{
		const VD_Vector2 curve[4] = {{10.0f, 70.0f}, {35.0f, 5.0f}, {60.0f, 95.0f}, {86.0f, 30.0f}};
		fTexture = GetGLTextureCache()->Acquire(tip.Buffer(), true, false, false);
		ASSERT_NE(fTexture, nullptr);

		// The OpenGL stamps read the tiles of a strip from the texture's pixels too.
		fSoft->SetTexture(tip.Buffer());
		fGL->SetTexture(tip.Buffer());
		if (recolour)
			fSoft->SetTint(rgb_color {colour.r, colour.g, colour.b, 255});
		else
			fSoft->ClearTint();
		for (XGraphics* g : {fSoft.get(), fGL.get()}) {
			g->SetColor(colour);
			g->SeedRandom(7);
		}
		ASSERT_TRUE(fGL->BeginTexturedPolygons(fTexture, recolour));
		for (XGraphics* g : {fSoft.get(), fGL.get()}) {
			g->StampBezier(curve, width, width * 0.6f, true, 6.2831855f, 0.0f, 0.5f, false, 0.0f,
			    0.0f, 0.0f, 1.0f);
		}
		fGL->EndTexturedPolygons();
		fSoft->SetTexture(nullptr);
		fGL->SetTexture(nullptr);
		fSoft->ClearTint();
	}

	// The largest difference of a colour channel between a pixel of one drawing and the closest
	// pixel of the other within one pixel of it, both ways; and how many pixels the stamps
	// changed in software. The software spans place texels up to a pixel from where OpenGL
	// samples them, which the one-pixel reach allows for.
	int32_t LargestDifference(int32_t& stamped)
	{
		const auto channel
		    = [](uint32_t pixel, int32_t shift) { return int32_t((pixel >> shift) & 0xFF); };
		const auto soft = [&](int32_t x, int32_t y) { return Pixel32(*fSoftTarget, x, y); };
		const auto gl = [&](int32_t x, int32_t y) { return fContext.Pixel(x, y); };
		int32_t largest = 0;
		stamped = 0;
		for (int32_t y = 0; y < kStampView; y++) {
			for (int32_t x = 0; x < kStampView; x++) {
				if ((soft(x, y) & 0xFFFFFF) != 0xFFFFFF)
					stamped++;
				for (int32_t shift : {0, 8, 16}) {
					int32_t softToGL = 255;
					int32_t glToSoft = 255;
					for (int32_t ny = std::max(y - 1, 0); ny <= std::min(y + 1, kStampView - 1);
					     ny++) {
						for (int32_t nx = std::max(x - 1, 0); nx <= std::min(x + 1, kStampView - 1);
						     nx++) {
							softToGL = std::min(softToGL,
							    std::abs(channel(soft(x, y), shift) - channel(gl(nx, ny), shift)));
							glToSoft = std::min(glToSoft,
							    std::abs(channel(gl(x, y), shift) - channel(soft(nx, ny), shift)));
						}
					}
					largest = std::max({largest, softToGL, glToSoft});
				}
			}
		}
		return largest;
	}

	static inline GLTestContext* sStampContext = nullptr;
	GLTestContext& fContext = *sStampContext;
	std::unique_ptr<VD_BaseImage> fSoftTarget;
	std::unique_ptr<VD_BaseImage> fGLTarget;
	std::unique_ptr<XGraphics> fSoft;
	std::unique_ptr<XGraphics> fGL;
	VD_TextureCacheEntry* fTexture = nullptr;
};

// Nearest texels in software against filtered ones in OpenGL: a soft tip keeps the difference
// small.
constexpr int32_t kStampTolerance = 20;

TEST_F(OpenGLStampTest, RecolouredStampsMatchTheSoftwareTint)
{
	// A grey tip: the tint ignores the tip's own colour, and so must OpenGL.
	auto tip = SoftStampTip(0xFF808080);
	struct Case {
		rgb_color colour;
		float width;
	};
	const Case cases[] = {
	    {{200, 40, 20, 255}, 30.0f},
	    {{20, 90, 220, 120}, 36.0f},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(testing::Message() << "alpha " << int32_t(c.colour.a) << " width " << c.width);
		SetUp();
		StampBoth(*tip, c.colour, true, c.width);
		int32_t stamped = 0;
		EXPECT_LE(LargestDifference(stamped), kStampTolerance);
		EXPECT_GT(stamped, 500);
		TearDown();
	}
}

TEST_F(OpenGLStampTest, StampsKeepingTheirColoursMatchSoftware)
{
	auto tip = SoftStampTip(0xFFF0C000);
	StampBoth(*tip, rgb_color {0, 0, 0, 200}, false, 32.0f);
	int32_t stamped = 0;
	EXPECT_LE(LargestDifference(stamped), kStampTolerance);
	EXPECT_GT(stamped, 500);
	// The tip's own orange shows at the curve's start, not the drawing colour's black.
	const uint32_t start = fContext.Pixel(10, 70);
	EXPECT_GT(int32_t((start >> 16) & 0xFF), 180);
	EXPECT_GT(int32_t((start >> 8) & 0xFF), 120);
}

// A strip of four tips of their own colours: stamps take the tips in turn, in OpenGL as in
// software.
TEST_F(OpenGLStampTest, StripsOfTipsAreTakenInTurn)
{
	const uint32_t colours[4] = {0xFFE00000, 0xFF00B000, 0xFF0000E0, 0xFFE0E000};
	auto strip = MakeImage32(kStampTip, kStampTip * 4, 0);
	for (int32_t tile = 0; tile < 4; tile++) {
		auto tip = SoftStampTip(colours[tile]);
		for (int32_t y = 0; y < kStampTip; y++)
			for (int32_t x = 0; x < kStampTip; x++)
				Pixel32(*strip, x, tile * kStampTip + y) = Pixel32(*tip, x, y);
	}
	StampBoth(*strip, rgb_color {0, 0, 0, 255}, false, 34.0f);
	int32_t stamped = 0;
	EXPECT_LE(LargestDifference(stamped), kStampTolerance);
	EXPECT_GT(stamped, 500);
	// The first stamp, at the curve's start, is the red tip.
	const uint32_t start = fContext.Pixel(10, 70);
	EXPECT_GT(int32_t((start >> 16) & 0xFF), 150);
	EXPECT_LT(int32_t((start >> 8) & 0xFF), 100);
}

TEST_F(OpenGLStampTest, NothingIsBoundWithoutTheOpenGLPathOrATexture)
{
	auto tip = SoftStampTip(0xFFFFFFFF);
	fTexture = GetGLTextureCache()->Acquire(tip->Buffer(), true, false, false);
	ASSERT_NE(fTexture, nullptr);
	EXPECT_FALSE(fSoft->BeginTexturedPolygons(fTexture, true));
	EXPECT_FALSE(fGL->BeginTexturedPolygons(nullptr, true));
	EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
	// Ending what was never begun changes nothing.
	fGL->EndTexturedPolygons();
	EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
}

TEST_F(OpenGLStampTest, EndingLeavesPlainUntexturedDrawing)
{
	auto tip = SoftStampTip(0xFFFFFFFF);
	fTexture = GetGLTextureCache()->Acquire(tip->Buffer(), true, false, false);
	ASSERT_NE(fTexture, nullptr);
	fGL->SetColor(0, 160, 0, 255);
	ASSERT_TRUE(fGL->BeginTexturedPolygons(fTexture, true));
	EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
	fGL->EndTexturedPolygons();
	EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
	GLint mode = 0;
	glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
	EXPECT_EQ(mode, GL_MODULATE);
	// A square filled afterwards is solid in the drawing colour, not shaded by the tip.
	VD_RasterPolygon polygon;
	polygon.Clear();
	polygon.kind = kRasterFilteredTexture;
	polygon.count = 4;
	const float corners[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
	for (int32_t i = 0; i < 4; i++) {
		polygon.vertices[i].x = corners[i][0];
		polygon.vertices[i].y = corners[i][1];
		polygon.vertices[i].u = 0.0f;
		polygon.vertices[i].v = 0.0f;
	}
	EXPECT_TRUE(fGL->DrawRasterPolygon(polygon, true));
	EXPECT_EQ(fContext.Pixel(kStampView / 2, kStampView / 2) & 0xFFFFFF, 0x00A000u);
}

// A stamp that only adds to the mask adds where its tip is solid, as the software mask spans
// do, rather than its whole square.
TEST_F(OpenGLStampTest, MaskOnlyStampsMarkTheSolidPartOfTheTip)
{
	auto tip = SoftStampTip(0xFFFFFFFF);
	fTexture = GetGLTextureCache()->Acquire(tip->Buffer(), true, false, false);
	ASSERT_NE(fTexture, nullptr);
	fGL->PushMask(false);
	(void)fGL->SetMaskMode(VD_Graphics::kMaskAdd);
	fGL->SetColor(0, 0, 0, 255);
	ASSERT_TRUE(fGL->BeginTexturedPolygons(fTexture, true));
	// One stamp 48 pixels wide at the centre (stamps are 1.25 widths wide).
	const VD_Vector2 dot[4] = {{48.0f, 48.0f}, {48.3f, 48.0f}, {48.6f, 48.0f}, {49.0f, 48.0f}};
	fGL->StampBezier(dot, 38.4f, 38.4f, false, 0.0f, 0.0f, 100.0f, false, 0.0f, 0.0f, 0.0f, 1.0f);
	fGL->EndTexturedPolygons();
	(void)fGL->SetMaskMode(1);
	EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
	EXPECT_EQ(fContext.Stencil(48, 48), 1);
	// Half the alpha is reached half-way to the rim: 12 pixels out; the square's corner is not.
	EXPECT_EQ(fContext.Stencil(48 + 6, 48), 1);
	EXPECT_EQ(fContext.Stencil(48 + 18, 48), 0);
	EXPECT_EQ(fContext.Stencil(48 - 22, 48 - 22), 0);
	// The colour was left alone.
	EXPECT_EQ(fContext.Pixel(48, 48) & 0xFFFFFF, 0xFFFFFFu);
	fGL->PopMask();
}

} // namespace
