#include "vd_base/drawing/vd_graphics.h"

#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

#include "vd_base/drawing/graphics_test_util.h"
#include "vd_base/foundation/vd_matrix.h"
#include "vd_base/foundation/vd_vector3.h"

namespace {

constexpr float kPi = 3.14159265f;

VD_Vector2 Through(const VD_Graphics& g, float x, float y)
{
	VD_Matrix m;
	g.CurrentTransform(m);
	VD_Vector2 v(x, y);
	m.Transform(v);
	return v;
}

TEST(GraphicsState, ResetRestoresDefaults)
{
	Canvas canvas(20, 10);
	VD_Graphics& g = *canvas.graphics;
	g.SetColor(1, 2, 3, 4);
	g.SetPenWidth(5);
	g.SetSmoothing(true);
	g.SetBezierTolerance(2.0f);
	g.SetSegmentLimit(7);
	g.SetRoughEdges(3.0f, 4.0f, 5);
	g.SetClipRect(VD_Rect(2, 2, 5, 5));
	g.Reset();
	const rgb_color c = g.GetColor();
	EXPECT_EQ(c.r, 0);
	EXPECT_EQ(c.g, 0);
	EXPECT_EQ(c.b, 0);
	EXPECT_EQ(c.a, 255);
	EXPECT_EQ(g.PenWidth(), 1);
	EXPECT_FALSE(g.Smoothing());
	EXPECT_EQ(g.BezierTolerance(), 5.0f);
	EXPECT_EQ(g.SegmentLimit(), 128);
	EXPECT_FALSE(g.IsRoughEdges());
	EXPECT_EQ(g.MaskMode(), 1u);
	const VD_Rect clip = g.ClipRect();
	EXPECT_EQ(clip.left, 0);
	EXPECT_EQ(clip.top, 0);
	EXPECT_EQ(clip.right, 19);
	EXPECT_EQ(clip.bottom, 9);
}

TEST(GraphicsState, AttachBufferRejectsMissingPixels)
{
	VD_Graphics g;
	EXPECT_EQ(g.AttachBuffer(nullptr), -3);
	VD_PixelBuffer empty;
	EXPECT_EQ(g.AttachBuffer(&empty), -3);
	VD_PixelBuffer out;
	EXPECT_EQ(g.GetTargetBuffer(out), -4);
	EXPECT_EQ(g.TargetSubBuffer(out, VD_Rect(0, 0, 1, 1)), -4);

	Canvas canvas(8, 4);
	EXPECT_EQ(g.AttachBuffer(canvas.image->Buffer()), 0);
	EXPECT_EQ(g.GetTargetBuffer(out), 0);
	EXPECT_EQ(out.width, 8);
	EXPECT_EQ(g.TargetSubBuffer(out, VD_Rect(6, 2, 20, 20)), 0);
	EXPECT_EQ(out.width, 2);
	EXPECT_EQ(out.height, 2);
	EXPECT_EQ(g.TargetSubBuffer(out, VD_Rect(9, 0, 12, 3)), -3);
}

TEST(GraphicsState, ColorFormsFollowTheColor)
{
	Canvas canvas(4, 4);
	GraphicsProbe& g = *canvas.graphics;
	g.SetColor(255, 128, 64, 200);
	EXPECT_EQ(g.Color32(), 0xC8FF8040u);
	EXPECT_EQ(g.Color15(), 0x7E08);
	EXPECT_EQ(g.Color16(), 0xFC08);
	g.SetColor(rgb_color {0, 0, 0, 0});
	EXPECT_EQ(g.Color32(), 0u);
}

TEST(GraphicsState, SegmentLimitNeverBelowTwo)
{
	VD_Graphics g;
	g.SetSegmentLimit(1);
	EXPECT_EQ(g.SegmentLimit(), 2);
	g.SetSegmentLimit(40);
	EXPECT_EQ(g.SegmentLimit(), 40);
}

struct ViewCase {
	int32_t mode;
	int32_t scaling;
	float zoom;
	float offsetX;
	float offsetY;
	float worldX;
	float worldY;
	float pixelX;
	float pixelY;
};

class GraphicsView : public ::testing::TestWithParam<ViewCase> { };

TEST_P(GraphicsView, MapsWorldToPixels)
{
	const ViewCase& c = GetParam();
	Canvas canvas(200, 100);
	VD_Graphics& g = *canvas.graphics;
	g.SetViewMode(c.mode);
	g.SetViewPixelScaling(c.scaling);
	g.SetViewZoom(c.zoom);
	g.SetViewOffset(c.offsetX, c.offsetY);
	g.BeginDraw();
	const VD_Vector2 p = Through(g, c.worldX, c.worldY);
	EXPECT_NEAR(p.x, c.pixelX, 1e-4f);
	EXPECT_NEAR(p.y, c.pixelY, 1e-4f);
	EXPECT_TRUE(g.IsAxisAligned());
}

INSTANTIATE_TEST_SUITE_P(Cases, GraphicsView,
    ::testing::Values(ViewCase {2, 1, 1.0f, 0, 0, 0, 0, 100, 50},
        ViewCase {2, 1, 1.0f, 0, 0, 1, 1, 150, 0}, ViewCase {2, 1, 1.0f, 0, 0, -1, -1, 50, 100},
        ViewCase {2, 1, 2.0f, 0, 0, 0.5f, 0, 150, 50},
        ViewCase {2, 1, 1.0f, 0.5f, 0, 0, 0, 125, 50}, ViewCase {2, 2, 1.0f, 0, 0, 1, 1, 150, 0},
        ViewCase {1, 1, 1.0f, 0, 0, 10, 5, 10, 5}, ViewCase {1, 2, 1.0f, 0, 0, 10, 5, 20, 10},
        ViewCase {1, 2, 3.0f, 1, 2, 10, 5, 66, 42}));

TEST(GraphicsView, DivisorAloneMapsOntoAPartOfTheTarget)
{
	Canvas canvas(200, 100);
	VD_Graphics& g = *canvas.graphics;
	g.SetViewMode(VD_Graphics::VIEW_MODE_VECTOR);
	g.SetVectorScaleDivisor(2);
	g.BeginDraw();
	const VD_Vector2 p = Through(g, 1.0f, -1.0f);
	EXPECT_NEAR(p.x, 75.0f, 1e-4f);
	EXPECT_NEAR(p.y, 50.0f, 1e-4f);
}

TEST(GraphicsView, RotationClearsAxisAlignment)
{
	Canvas canvas(100, 100);
	VD_Graphics& g = *canvas.graphics;
	g.SetViewRotation(kPi / 2.0f);
	g.BeginDraw();
	EXPECT_FALSE(g.IsAxisAligned());
	const VD_Vector2 p = Through(g, 1.0f, 0.0f);
	EXPECT_NEAR(p.x, 0.0f, 1e-5f);
	EXPECT_NEAR(p.y, 1.0f, 1e-5f);
	g.EndDraw();
	EXPECT_TRUE(g.IsAxisAligned());
}

TEST(GraphicsView, WorldToScreenGivesInterfacePixels)
{
	Canvas canvas(100, 100);
	VD_Graphics& g = *canvas.graphics;
	g.SetViewPixelScaling(2);
	g.BeginDraw();
	VD_Point p;
	EXPECT_TRUE(g.WorldToScreen(VD_Vector2(10.0f, 5.0f), p));
	EXPECT_EQ(p.x, 10);
	EXPECT_EQ(p.y, 5);
	EXPECT_TRUE(g.WorldToPixel(VD_Vector2(10.0f, 5.0f), p, 1.0f, 2.0f, 2.0f));
	EXPECT_EQ(p.x, 21);
	EXPECT_EQ(p.y, 12);
	VD_Vector2 back;
	g.ScreenToWorld(VD_Point(10, 5), back);
	EXPECT_NEAR(back.x, 10.0f, 1e-4f);
	EXPECT_NEAR(back.y, 5.0f, 1e-4f);
	VD_Vector2 normalised;
	EXPECT_TRUE(g.WorldToScreen(VD_Vector2(25.0f, 25.0f), normalised));
	EXPECT_NEAR(normalised.x, 0.0f, 1e-5f);
	EXPECT_NEAR(normalised.y, 0.0f, 1e-5f);
}

TEST(GraphicsView, PointsBehindTheEyeReportFixedValues)
{
	Canvas canvas(100, 100);
	VD_Graphics& g = *canvas.graphics;
	VD_Matrix flip;
	flip.fM[15] = -1.0f;
	g.ApplyMatrix(flip);
	VD_Point p;
	EXPECT_FALSE(g.WorldToScreen(VD_Vector2(1.0f, 1.0f), p));
	EXPECT_EQ(p.x, -10);
	EXPECT_EQ(p.y, -10);
	VD_Vector2 v;
	EXPECT_FALSE(g.WorldToScreen(VD_Vector2(1.0f, 1.0f), v));
	EXPECT_EQ(v.x, -2.0f);
	EXPECT_EQ(v.y, 1.1f);
	EXPECT_FALSE(g.WorldToPixel(VD_Vector2(1.0f, 1.0f), p, 0.0f, 0.0f, 1.0f));
	EXPECT_EQ(p.x, -10);
}

TEST(GraphicsView, ScreenToWorldScalesWhenTheInverseLosesW)
{
	// The inverse maps (x, y) to (x + 1, y) with w = x, which is 0 at x = 0.
	VD_Matrix inverse;
	inverse.fM[3] = 1.0f;
	inverse.fM[15] = 0.0f;
	inverse.fM[12] = 1.0f;
	VD_Matrix forward;
	forward.Set(inverse);
	forward.Invert();
	Canvas canvas(100, 100);
	VD_Graphics& g = *canvas.graphics;
	g.ApplyMatrix(forward);
	VD_Vector2 out;
	g.ScreenToWorld(VD_Point(0, 5), out);
	EXPECT_NEAR(out.x, 1000000.0f, 1.0f);
	EXPECT_NEAR(out.y, 5000000.0f, 5.0f);
	VD_Vector3 raw;
	g.ScreenToWorld(VD_Point(0, 5), raw);
	EXPECT_NEAR(raw.x, 1.0f, 1e-5f);
	EXPECT_NEAR(raw.y, 5.0f, 1e-5f);
}

TEST(GraphicsView, CurrentScaleOfTheDefaultVectorView)
{
	Canvas canvas(300, 200);
	VD_Graphics& g = *canvas.graphics;
	g.SetViewMode(VD_Graphics::VIEW_MODE_VECTOR);
	g.BeginDraw();
	EXPECT_NEAR(g.CurrentScale(false, VD_Vector2(0.3f, 0.2f)), 1.0f, 1e-3f);
	g.SetViewZoom(2.0f);
	g.BeginDraw();
	EXPECT_NEAR(g.CurrentScale(false, VD_Vector2(0.0f, 0.0f)), 2.0f, 2e-3f);
	EXPECT_NEAR(g.CurrentScale(true, VD_Vector2(0.0f, 0.0f)), 1.0f, 1e-3f);
}

TEST(GraphicsStack, PushAndPopStopAtTheEnds)
{
	Canvas canvas(10, 10);
	VD_Graphics& g = *canvas.graphics;
	g.Translate(3.0f, 4.0f);
	for (int i = 0; i < 40; i++) {
		g.Push();
		g.Scale(2.0f, 2.0f);
	}
	EXPECT_EQ(g.MatrixTop(), 31);
	for (int i = 0; i < 40; i++)
		g.Pop();
	EXPECT_EQ(g.MatrixTop(), 0);
	const VD_Vector2 p = Through(g, 1.0f, 1.0f);
	EXPECT_EQ(p.x, 4.0f);
	EXPECT_EQ(p.y, 5.0f);
}

TEST(GraphicsStack, OperationsApplyLastFirst)
{
	Canvas canvas(10, 10);
	VD_Graphics& g = *canvas.graphics;
	g.Translate(10.0f, 0.0f);
	g.Scale(2.0f, 3.0f);
	const VD_Vector2 p = Through(g, 1.0f, 1.0f);
	EXPECT_EQ(p.x, 12.0f);
	EXPECT_EQ(p.y, 3.0f);
	g.LoadIdentity();
	EXPECT_EQ(Through(g, 1.0f, 1.0f).x, 1.0f);
}

TEST(GraphicsClip, SetClipRectTransformsAndClamps)
{
	Canvas canvas(50, 40);
	VD_Graphics& g = *canvas.graphics;
	g.Scale(2.0f, 2.0f);
	g.SetClipRect(VD_Rect(30, 10, 3, -5));
	VD_Rect clip = g.ClipRect();
	EXPECT_EQ(clip.left, 6);
	EXPECT_EQ(clip.top, 0);
	EXPECT_EQ(clip.right, 49);
	EXPECT_EQ(clip.bottom, 20);
	g.ResetClip();
	clip = g.ClipRect();
	EXPECT_EQ(clip.right, 49);
	EXPECT_EQ(clip.bottom, 39);
}

TEST(GraphicsClip, ClearIgnoresTheClip)
{
	Canvas canvas(6, 6);
	VD_Graphics& g = *canvas.graphics;
	g.SetClipRect(VD_Rect(1, 1, 2, 2));
	g.Clear(10, 20, 30, 40);
	EXPECT_EQ(canvas.CountNot(0x280A141Eu), 0);
}

TEST(GraphicsMask, ModeKeepsOnlyPlainBitsWithoutLevels)
{
	Canvas canvas(4, 4);
	VD_Graphics& g = *canvas.graphics;
	EXPECT_EQ(g.SetMaskMode(4), 1u);
	EXPECT_EQ(g.SetMaskMode(6), 2u);
	EXPECT_EQ(g.SetMaskMode(0), 1u);
	g.PushMask(true);
	EXPECT_EQ(g.SetMaskMode(20), 20u);
	g.PopMask();
	EXPECT_EQ(g.MaskMode(), 1u);
	g.PushMask(true);
	EXPECT_EQ(g.SetMaskMode(14), 14u);
	g.BeginDraw();
	EXPECT_EQ(g.MaskLevels(), 0);
	EXPECT_EQ(g.MaskMode(), 2u);
}

TEST(GraphicsMask, LevelsOwnOneBitEach)
{
	Canvas canvas(5, 3);
	GraphicsProbe& g = *canvas.graphics;
	g.PushMask(true);
	EXPECT_EQ(g.MaskByte(4, 2), 255);
	g.ClearMask();
	EXPECT_EQ(g.MaskByte(0, 0), 0);
	EXPECT_EQ(g.MaskByte(4, 2), 0);
	g.PopMask();

	g.PushMask(true);
	g.PushMask(false);
	EXPECT_EQ(g.MaskByte(2, 1), 253);
	g.PushMask(true);
	EXPECT_EQ(g.MaskByte(2, 1), 253);
	g.ClearMask();
	EXPECT_EQ(g.MaskByte(2, 1), 249);
	for (int i = 0; i < 10; i++)
		g.PushMask(false);
	EXPECT_EQ(g.MaskLevels(), 8);
	EXPECT_EQ(g.MaskByte(0, 0), 1);
	for (int i = 0; i < 10; i++)
		g.PopMask();
	EXPECT_EQ(g.MaskLevels(), 0);
}

TEST(GraphicsMask, AttachingAnotherTargetClosesTheLevels)
{
	Canvas first(4, 4);
	Canvas second(8, 8);
	GraphicsProbe& g = *first.graphics;
	g.PushMask(true);
	(void)g.SetMaskMode(12);
	EXPECT_EQ(g.AttachBuffer(second.image->Buffer()), 0);
	EXPECT_EQ(g.MaskLevels(), 0);
	EXPECT_EQ(g.MaskMode(), 1u);
	g.PushMask(false);
	EXPECT_EQ(g.MaskByte(7, 7), 0);
}

TEST(GraphicsTarget, PixelAddressScalesAndFallsBack)
{
	Canvas canvas(10, 10);
	VD_Graphics& g = *canvas.graphics;
	g.SetViewPixelScaling(2);
	EXPECT_EQ(g.PixelAddress(2, 3, false), canvas.image->PixelAddress(4, 6));
	EXPECT_EQ(g.PixelAddress(2, 3, true), canvas.image->PixelAddress(2, 3));
	EXPECT_EQ(g.PixelAddress(6, 1, false), canvas.image->PixelAddress(0, 0));
	VD_PixelBuffer out;
	EXPECT_EQ(g.TargetSubBufferScaled(out, VD_Rect(1, 1, 2, 2)), 0);
	EXPECT_EQ(out.width, 4);
	EXPECT_EQ(out.data, canvas.image->PixelAddress(2, 2));
}

} // namespace
