#include "vd_base/drawing/xgraphics.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "drawing_test_util.h"
#include "gltestcontext.h"
#include "vd_base/drawing/vd_curvequery.h"
#include "vd_base/drawing/vd_glpixelscale.h"
#include "vd_base/drawing/vd_raster.h"
#include "vd_base/drawing/vd_rasterpolygon.h"
#include "vd_base/foundation/vd_vector2.h"

namespace {

constexpr int32_t kSize = 64;
constexpr uint32_t kXglWhite = 0xFFFFFFFF;
constexpr uint32_t kXglRed = 0xFFFF0000;

// A circle of straight segments in pixels, as a document curve answers for it.
class CircleCurve : public VD_CurveQuery {
public:
	CircleCurve(float cx, float cy, float radius)
	    : fCx(cx)
	    , fCy(cy)
	    , fRadius(radius)
	{
	}

	float CurveLength() override { return float(kSegments) * Chord(); }
	VD_Vector2 GetPercentLocation(float t, bool) override
	{
		if (t < 0.000001f || t > 0.999999f)
			return Corner(0);
		const float at = t * float(kSegments);
		const int32_t i = int32_t(at);
		const float f = at - float(i);
		return Corner(i) + (Corner(i + 1) - Corner(i)) * f;
	}
	VD_Vector2 GetPercentTangent(float t, bool) override
	{
		const int32_t i = std::min(int32_t(std::max(t, 0.0f) * float(kSegments)), kSegments - 1);
		return (Corner(i + 1) - Corner(i)).Norm();
	}

private:
	static constexpr int32_t kSegments = 32;
	float Chord() const { return (Corner(1) - Corner(0)).Mag(); }
	VD_Vector2 Corner(int32_t i) const
	{
		const double a = 2.0 * 3.14159265358979 * double(i % kSegments) / kSegments;
		return VD_Vector2(fCx + fRadius * float(std::cos(a)), fCy + fRadius * float(std::sin(a)));
	}

	float fCx;
	float fCy;
	float fRadius;
};

class XGraphicsProbe : public XGraphics {
public:
	using XGraphics::XGraphics;
	bool Tessellating() const { return tessellate; }
};

class XGraphicsOpenGLTest : public ::testing::Test {
protected:
	static void SetUpTestSuite() { sContext = new GLTestContext(kSize, kSize); }
	static void TearDownTestSuite()
	{
		delete sContext;
		sContext = nullptr;
	}

	void SetUp() override
	{
		ASSERT_TRUE(fContext.IsValid()) << "no off-screen OpenGL context";
		ASSERT_TRUE(fContext.MakeCurrent());
		glDisable(GL_STENCIL_TEST);
		glDisable(GL_TEXTURE_2D);
		GLPixelScale = 1;
		GLSetUpViewFrame(kSize, kSize);
		fTarget = MakeImage32(kSize, kSize, 0);
		fGraphics = std::make_unique<XGraphicsProbe>(fTarget->Buffer());
		fGraphics->SetOpenGL(true);
		fGraphics->UseTessellator(true);
		fGraphics->BeginDraw();
		fGraphics->Clear(255, 255, 255, 255);
		fGraphics->SetColor(255, 0, 0, 255);
	}

	uint32_t Pixel(int32_t x, int32_t y) { return fContext.Pixel(x, y) | 0xFF000000; }
	bool TargetUntouched() const
	{
		for (int32_t y = 0; y < kSize; y++)
			for (int32_t x = 0; x < kSize; x++)
				if (Pixel32(*fTarget, x, y) != 0)
					return false;
		return true;
	}

	static inline GLTestContext* sContext = nullptr;
	GLTestContext& fContext = *sContext;
	std::unique_ptr<VD_BaseImage> fTarget;
	std::unique_ptr<XGraphicsProbe> fGraphics;
};

TEST_F(XGraphicsOpenGLTest, QuadsGoToOpenGLAndLargerPolygonsToTheBuffer)
{
	auto texture = MakeImage32(4, 4, 0xFF00FF00);
	fGraphics->SetTexture(texture->Buffer());
	VD_RasterPolygon polygon;
	polygon.Clear();
	polygon.kind = kRasterKeyedTexture;
	polygon.count = 4;
	const float corners[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
	for (int32_t i = 0; i < 4; i++) {
		polygon.vertices[i].x = corners[i][0];
		polygon.vertices[i].y = corners[i][1];
	}
	EXPECT_TRUE(fGraphics->DrawRasterPolygon(polygon, true));
	// No texture is bound here: OpenGL fills in the colour.
	EXPECT_EQ(Pixel(32, 32), kXglRed);
	EXPECT_EQ(Pixel(4, 4), kXglWhite);
	EXPECT_TRUE(TargetUntouched());

	polygon.count = 5;
	polygon.vertices[4].x = 0.0f;
	polygon.vertices[4].y = 0.7f;
	EXPECT_TRUE(fGraphics->DrawRasterPolygon(polygon, true));
	EXPECT_EQ(Pixel32(*fTarget, 32, 32), 0xFF00FF00u);
}

TEST_F(XGraphicsOpenGLTest, ShapesOfCurveStretchesAreTessellated)
{
	CircleCurve circle(32.0f, 32.0f, 20.0f);
	fGraphics->BeginShape();
	// The second half is given backwards: chaining turns it round.
	fGraphics->AddCurveToShape(&circle, nullptr, 1, 0.0f, 0.5f);
	fGraphics->AddCurveToShape(&circle, nullptr, 1, 1.0f, 0.5f);
	EXPECT_TRUE(fGraphics->EndShape());
	EXPECT_EQ(Pixel(32, 32), kXglRed);
	EXPECT_EQ(Pixel(32, 48), kXglRed);
	EXPECT_EQ(Pixel(32, 16), kXglRed);
	EXPECT_EQ(Pixel(4, 4), kXglWhite);
	EXPECT_TRUE(TargetUntouched());
}

TEST_F(XGraphicsOpenGLTest, StrokesTessellateAndRestoreTheSetting)
{
	fGraphics->UseTessellator(false);
	CircleCurve circle(32.0f, 32.0f, 20.0f);
	fGraphics->StrokeCurve(&circle, nullptr, 1, 0.0f, 1.0f, 6.0f, 6.0f, 0.0f, 1.0f);
	EXPECT_FALSE(fGraphics->Tessellating());
	// The ring is filled, its inside is not.
	EXPECT_EQ(Pixel(52, 32), kXglRed);
	EXPECT_EQ(Pixel(32, 12), kXglRed);
	EXPECT_EQ(Pixel(32, 32), kXglWhite);
	EXPECT_TRUE(TargetUntouched());
}

} // namespace
