#include "lib_kovo/layers/kovolayer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "lib_kovo/render/exportsettings.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/render/kovorenderstyle.h"
#include "lib_kovo/vector/meshlayer.h"
#include "lib_kovo/render_test_layer.h"
#include "vd_base/drawing/vd_blendmode.h"
#include "vd_base/drawing/vd_colorops.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/vd_rect.h"

namespace {

constexpr float kPi = 3.14159265f;

class LayerRenderTest : public LayerRenderFixture {
protected:
	void ShadowOn(float offset, float angle, rgb_color color)
	{
		layer->fLayerShadow.SetValue(0, true);
		layer->fShadowOffset.SetValue(0, offset);
		layer->fShadowAngle.SetValue(0, angle);
		layer->fShadowColor.SetValue(0, color);
	}
};

TEST(BlendModeFromPSDKeyTest, MapsEveryKeyAndFallsBackToNormal)
{
	const struct {
		const char* key;
		int32_t mode;
	} cases[] = {{"norm", BM_NORMAL}, {"mul ", BM_MULTIPLY}, {"scrn", BM_SCREEN},
	    {"over", BM_OVERLAY}, {"lddg", BM_ADD}, {"diff", BM_DIFFERENCE}, {"hue ", BM_HUE},
	    {"sat ", BM_SATURATION}, {"colr", BM_COLOR}, {"lum ", BM_LUMINOSITY},
	    {"sLit", BM_SOFT_LIGHT}, {"div ", BM_COLOR_DODGE}, {"abcd", BM_NORMAL}, {"mul", BM_NORMAL},
	    {"", BM_NORMAL}, {nullptr, BM_NORMAL}};
	for (const auto& c : cases)
		EXPECT_EQ(KovoLayer::BlendModeFromPSDKey(c.key), c.mode) << (c.key ? c.key : "null");
}

TEST_F(LayerRenderTest, PlainLayerIsDrawnStraightIntoTheTarget)
{
	EXPECT_FALSE(Render());
	EXPECT_FALSE(offscreen.HasPixels());
}

TEST_F(LayerRenderTest, OpacityJustBelowOneAsksForNoPass)
{
	layer->fAlpha.SetValue(0, 0.999f);
	EXPECT_FALSE(Render());
}

TEST_F(LayerRenderTest, OpacityThatRoundsBelow255ScalesAlpha)
{
	layer->fAlpha.SetValue(0, 0.998f);
	ASSERT_TRUE(Render());
	EXPECT_EQ(offscreen.Width(), kSize);
	EXPECT_EQ(offscreen.Height(), kSize);
	EXPECT_EQ(Alpha(At(30, 30)), 254u);
	EXPECT_EQ(Alpha(At(2, 2)), 0u);
}

TEST_F(LayerRenderTest, OpacityThatRoundsTo255ScalesNothingWhenThePassRunsAnyway)
{
	layer->fAlpha.SetValue(0, 0.999f);
	layer->SetBlendingMode(BM_MULTIPLY);
	ASSERT_TRUE(Render());
	EXPECT_EQ(At(30, 30), SquareLayer::kStraight);
}

TEST_F(LayerRenderTest, EffectsOffNeverAsksForThePass)
{
	layer->fAlpha.SetValue(0, 0.5f);
	layer->fLayerShadow.SetValue(0, true);
	settings.layerEffects = false;
	EXPECT_FALSE(Render());
}

TEST_F(LayerRenderTest, OtherReasonsForThePass)
{
	SCOPED_TRACE("blend mode");
	layer->SetBlendingMode(BM_SOFT_LIGHT);
	EXPECT_TRUE(Render());
	layer->SetBlendingMode(BM_NORMAL);
	EXPECT_FALSE(Render());
	layer->fNoise.SetValue(0, 0.5f);
	EXPECT_FALSE(Render());
	layer->fNoise.SetValue(0, 0.6f);
	EXPECT_TRUE(Render());
	layer->fNoise.SetValue(0, 0.0f);
	layer->fPixelation.SetValue(0, 1.4f);
	EXPECT_FALSE(Render());
	layer->fPixelation.SetValue(0, 1.5f);
	EXPECT_TRUE(Render());
}

TEST_F(LayerRenderTest, GroupsAndThreeDimensionalVectorsAskForThePass)
{
	const auto begin = [this](KovoLayer& l) {
		return l.BeginRender(&document, graphics, *target.Buffer(), scratch, offscreen, settings);
	};
	GroupLayer group;
	EXPECT_FALSE(begin(group));
	group.SetGroupMask(GROUP_MASK_SHOW_ALL);
	EXPECT_TRUE(begin(group));

	GroupLayer clipping;
	auto child = std::make_unique<SquareLayer>();
	child->fShadowClipToGroup = true;
	SquareLayer* square = child.get();
	clipping.AddLayer(std::move(child), false);
	EXPECT_FALSE(begin(clipping));
	square->fLayerShadow.SetValue(0, true);
	square->SetCurFrame(0, false, false);
	EXPECT_TRUE(begin(clipping));

	MeshLayer mesh;
	EXPECT_FALSE(begin(mesh));
	mesh.f3DMode = VECTOR3D_NONE + 1;
	EXPECT_TRUE(begin(mesh));
}

TEST_F(LayerRenderTest, PassClearsAnOldOffscreenImage)
{
	layer->SetBlendingMode(BM_MULTIPLY);
	ASSERT_EQ(offscreen.Allocate(kSize, kSize, 32), 0);
	offscreen.Buffer()->Fill(rgb_color {10, 20, 30, 255});
	ASSERT_TRUE(
	    layer->BeginRender(&document, graphics, *target.Buffer(), scratch, offscreen, settings));
	EXPECT_TRUE(offscreen.Buffer()->IsTransparent());
}

TEST_F(LayerRenderTest, TransparentLayerGetsNoEffectAtAll)
{
	layer->drawNothing = true;
	layer->fLayerShadow.SetValue(0, true);
	layer->fPerspectiveShadow.SetValue(0, true);
	layer->fLayerOutline.SetValue(0, true);
	layer->fBlur.SetValue(0, 0.05f);
	layer->fLayerColorOn.SetValue(0, true);
	document.fDepthOfField = true;
	ASSERT_TRUE(Render());
	EXPECT_TRUE(offscreen.Buffer()->IsTransparent());
	EXPECT_EQ(layer->perspectivePasses, 0);
}

TEST_F(LayerRenderTest, ShadowFallsAlongItsAngle)
{
	// 0.1 of the frame height is 6 pixels here.
	ShadowOn(0.1f, 0.0f, rgb_color {0, 0, 255, 255});
	ASSERT_TRUE(Render());
	// Square 20..39; shadow 26..45 to the right.
	EXPECT_EQ(At(44, 30), 0xFF0000FFu);
	EXPECT_EQ(At(46, 30), 0u);
	EXPECT_EQ(At(19, 30), 0u);
	EXPECT_EQ(At(30, 30), SquareLayer::kStraight);

	layer->fShadowAngle.SetValue(0, kPi / 2.0f);
	ASSERT_TRUE(Render());
	// Up the image: rows 14..33.
	EXPECT_EQ(At(30, 15), 0xFF0000FFu);
	EXPECT_EQ(At(30, 13), 0u);
	EXPECT_EQ(At(30, 41), 0u);
}

TEST_F(LayerRenderTest, ShadowColourAlphaAndExpansion)
{
	ShadowOn(0.0f, 0.0f, rgb_color {255, 0, 0, 128});
	layer->fShadowExpansion.SetValue(0, 3.0f / kSize);
	ASSERT_TRUE(Render());
	// Three pixels of red shadow at half strength around the square, none beyond.
	EXPECT_EQ(At(17, 30), 0x80FF0000u);
	EXPECT_EQ(At(16, 30), 0u);
	EXPECT_EQ(At(42, 30), 0x80FF0000u);
}

TEST_F(LayerRenderTest, ShadowClippedToGroupFallsOnlyOnDrawnTargetPixels)
{
	ShadowOn(0.1f, 0.0f, rgb_color {0, 0, 0, 255});
	layer->fShadowClipToGroup = true;
	// The target has coverage on its right half only.
	VD_PixelBuffer right;
	ASSERT_EQ(target.Buffer()->SubBuffer(VD_Rect(43, 0, kSize - 1, kSize - 1), right, true), 0);
	right.Fill(rgb_color {255, 255, 255, 255});
	ASSERT_TRUE(Render());
	EXPECT_EQ(Alpha(At(44, 30)), 255u);
	EXPECT_EQ(Alpha(At(41, 30)), 0u);
}

TEST_F(LayerRenderTest, ShadingMovesItsCopyTheOtherWay)
{
	layer->fLayerShading.SetValue(0, true);
	layer->fShadingOffset.SetValue(0, 0.1f);
	layer->fShadingAngle.SetValue(0, 0.0f);
	layer->fShadingColor.SetValue(0, rgb_color {0, 255, 0, 255});
	ASSERT_TRUE(Render());
	// The copy moves left, so the shading shows on the right strip of the layer only.
	EXPECT_EQ(At(38, 30), 0xFF00FF00u);
	EXPECT_EQ(At(34, 30), 0xFF00FF00u);
	EXPECT_EQ(At(33, 30), SquareLayer::kStraight);
	EXPECT_EQ(At(21, 30), SquareLayer::kStraight);
	EXPECT_EQ(At(41, 30), 0u);
}

TEST_F(LayerRenderTest, NegativeShadingOffsetShadesTheSameSide)
{
	layer->fLayerShading.SetValue(0, true);
	layer->fShadingOffset.SetValue(0, -0.1f);
	layer->fShadingAngle.SetValue(0, 0.0f);
	layer->fShadingColor.SetValue(0, rgb_color {0, 255, 0, 255});
	ASSERT_TRUE(Render());
	// The copy moves left by 6 (the offset is negative), and its alpha is inverted: only
	// where the copy covers does the shading show.
	EXPECT_EQ(At(21, 30), 0xFF00FF00u);
	EXPECT_EQ(At(38, 30), SquareLayer::kStraight);
}

TEST_F(LayerRenderTest, OutlineWidths)
{
	layer->fLayerOutline.SetValue(0, true);
	layer->fOutlineColor.SetValue(0, rgb_color {255, 0, 0, 255});

	// 3 pixels of outline.
	layer->fOutlineWidth.SetValue(0, 3.0f / kSize);
	ASSERT_TRUE(Render());
	EXPECT_EQ(At(17, 30), 0xFFFF0000u);
	EXPECT_EQ(At(16, 30), 0u);
	EXPECT_EQ(At(30, 30), SquareLayer::kStraight);

	// Under 0.5 pixels: only under translucent pixels of the layer.
	layer->fOutlineWidth.SetValue(0, 0.2f / kSize);
	ASSERT_TRUE(Render());
	EXPECT_EQ(At(19, 30), 0u);
	EXPECT_EQ(At(30, 30), SquareLayer::kStraight);

	// Below -0.1 pixels the layer is eroded instead.
	layer->fOutlineWidth.SetValue(0, -2.0f / kSize);
	ASSERT_TRUE(Render());
	EXPECT_EQ(Alpha(At(20, 30)), 0u);
	EXPECT_EQ(Alpha(At(21, 30)), 0u);
	EXPECT_EQ(At(22, 30), SquareLayer::kStraight);
}

TEST_F(LayerRenderTest, OutlineShowsUnderTranslucentPixels)
{
	layer->translucentEdge = true;
	layer->fLayerOutline.SetValue(0, true);
	layer->fOutlineColor.SetValue(0, rgb_color {255, 0, 0, 255});
	layer->fOutlineWidth.SetValue(0, 0.2f / kSize);
	ASSERT_TRUE(Render());
	// The half-covered edge column gets red underneath; the outside stays clear.
	const uint32_t edge = At(20, 30);
	EXPECT_GT(Alpha(edge), 128u);
	EXPECT_LT(Alpha(edge), 255u);
	EXPECT_EQ(At(19, 30), 0u);
	EXPECT_GT((edge >> 16) & 0xFF, 100u);
	EXPECT_GT(edge & 0xFF, 100u);
}

TEST_F(LayerRenderTest, WideOutlineDilatesAtMostThirtyPixels)
{
	layer->smallSquare = true;
	layer->fLayerOutline.SetValue(0, true);
	layer->fOutlineColor.SetValue(0, rgb_color {255, 0, 0, 255});
	// 40 pixels: the square (30..33) grows by 30 on each side, clamped to the image.
	layer->fOutlineWidth.SetValue(0, 40.0f / kSize);
	ASSERT_TRUE(Render());
	EXPECT_EQ(At(63, 31), 0xFFFF0000u);
	EXPECT_EQ(At(0, 31), 0xFFFF0000u);
	EXPECT_EQ(At(0, 0), 0u);
}

TEST_F(LayerRenderTest, ThresholdIsASoftStep)
{
	layer->gradient = true;
	layer->fThreshold.SetValue(0, 0.5f);
	ASSERT_TRUE(Render());
	// Column x holds alpha 100 + x; the step runs from 120 to 136 around 128.
	EXPECT_EQ(Alpha(At(19, 30)), 0u);
	EXPECT_EQ(Alpha(At(20, 30)), 0u);
	EXPECT_EQ(Alpha(At(28, 30)), 128u);
	EXPECT_EQ(Alpha(At(36, 30)), 255u);
	EXPECT_EQ(Alpha(At(37, 30)), 255u);
}

TEST_F(LayerRenderTest, BlurSpreadsTheLayer)
{
	layer->fBlur.SetValue(0, 2.0f / kSize);
	ASSERT_TRUE(Render());
	EXPECT_GT(Alpha(At(18, 30)), 0u);
	EXPECT_LT(Alpha(At(20, 30)), 255u);
	EXPECT_EQ(Alpha(At(30, 30)), 255u);
}

TEST_F(LayerRenderTest, DepthOfFieldBlursALayerOutOfFocus)
{
	layer->fAlpha.SetValue(0, 1.0f);
	layer->typeOverride = LT_IMAGE;
	layer->SetImmuneToCamera(false);
	document.fDepthOfField = true;
	document.fFocusDistance = 1000.0f;
	document.fFocusRange = 1.0f;
	document.fFocusBlur = 2.0f / kSize;
	ASSERT_TRUE(Render());
	EXPECT_GT(Alpha(At(18, 30)), 0u);

	layer->SetImmuneToDof(true);
	EXPECT_FALSE(Render());
	layer->SetImmuneToDof(false);
	layer->typeOverride = LT_NOTE;
	EXPECT_FALSE(Render());
}

TEST_F(LayerRenderTest, LayerColourKeepsTheShape)
{
	layer->fLayerColorOn.SetValue(0, true);
	layer->fLayerColor.SetValue(0, rgb_color {0, 255, 0, 128});
	ASSERT_TRUE(Render());
	EXPECT_EQ(At(30, 30), 0x8000FF00u);
	EXPECT_EQ(At(10, 10), 0u);
}

TEST_F(LayerRenderTest, Pixelation)
{
	layer->gradient = true;
	layer->fPixelation.SetValue(0, 4.0f);
	ASSERT_TRUE(Render());
	// Blocks of 4 columns share one alpha.
	EXPECT_EQ(Alpha(At(24, 30)), Alpha(At(27, 30)));
	EXPECT_NE(Alpha(At(27, 30)), Alpha(At(28, 30)));

	// 80 / 50 is 1: nothing.
	SquareLayer wide;
	wide.gradient = true;
	wide.fPixelation.SetValue(0, 50.0f);
	VD_BaseImage wideTarget, wideScratch, wideOff;
	ASSERT_EQ(wideTarget.Allocate(80, 80, 32), 0);
	VD_Graphics wideGraphics;
	ASSERT_EQ(wideGraphics.AttachBuffer(wideTarget.Buffer()), 0);
	wideGraphics.SetViewMode(VD_Graphics::VIEW_MODE_VECTOR);
	wideGraphics.ApplyViewTransform();
	ASSERT_TRUE(wide.BeginRender(
	    nullptr, wideGraphics, *wideTarget.Buffer(), wideScratch, wideOff, settings));
	wide.DrawPass(nullptr, wideGraphics, *wideOff.Buffer(), wideScratch, 0, settings);
	wide.FinishRender(nullptr, wideGraphics, *wideTarget.Buffer(), wideOff, wideScratch, settings);
	EXPECT_EQ(Alpha(Pixel(*wideOff.Buffer(), 28, 30)), 128u);
	EXPECT_EQ(Alpha(Pixel(*wideOff.Buffer(), 29, 30)), 129u);
}

TEST_F(LayerRenderTest, NoiseRepeatsFromTheLayersSeed)
{
	layer->fNoise.SetValue(0, 60.0f);
	ASSERT_TRUE(Render());
	std::vector<uint32_t> first;
	for (int32_t x = 20; x < 40; x++)
		first.push_back(At(x, 30));
	ASSERT_TRUE(Render());
	bool varied = false;
	for (int32_t x = 20; x < 40; x++) {
		EXPECT_EQ(At(x, 30), first[size_t(x - 20)]);
		varied = varied || At(x, 30) != SquareLayer::kStraight;
	}
	EXPECT_TRUE(varied);
}

TEST_F(LayerRenderTest, TopLevelOpacityIsLeftToTheLayeredPhotoshopWriter)
{
	int dummy = 0;
	settings.psdWriter = reinterpret_cast<VD_PsdWriter*>(&dummy);
	layer->fAlpha.SetValue(0, 0.5f);
	ASSERT_TRUE(Render());
	EXPECT_EQ(Alpha(At(30, 30)), 255u);

	// Inside a group its alpha is halved.
	GroupLayer group;
	layer->SetParent(&group);
	ASSERT_TRUE(Render());
	EXPECT_EQ(Alpha(At(30, 30)), 128u);
	layer->SetParent(nullptr);
}

TEST_F(LayerRenderTest, HeavyOutlineStyle)
{
	KovoRenderStyle style;
	style.fLayerStyle = RS_LAYER_HEAVY_OUTLINE;
	settings.renderStyle = &style;
	ASSERT_TRUE(Render());
	// 2/243 of 64 pixels rounds to 1 pixel of black.
	EXPECT_EQ(At(19, 30), 0xFF000000u);
	EXPECT_EQ(At(18, 30), 0u);
}

TEST_F(LayerRenderTest, CutoutStyleOutlinesWithTheBackground)
{
	KovoRenderStyle style;
	style.fLayerStyle = RS_LAYER_CUTOUT;
	style.fFillStyle = RS_FILL_BACKGROUND;
	settings.renderStyle = &style;
	document.fBackCol = rgb_color {10, 200, 30, 255};
	ASSERT_TRUE(Render());
	EXPECT_EQ(At(19, 30), 0xFF0AC81Eu);
	// A soft half-black shadow around the outline, barely offset at this size.
	EXPECT_GT(Alpha(At(18, 30)), 0u);
	EXPECT_LT(Alpha(At(18, 30)), 128u);
	EXPECT_EQ(Alpha(At(10, 30)), 0u);
}

TEST_F(LayerRenderTest, PerspectiveShadowGoesBehindTheLayer)
{
	layer->fPerspectiveShadow.SetValue(0, true);
	layer->fPerspectiveColor.SetValue(0, rgb_color {0, 0, 0, 128});
	ASSERT_TRUE(Render());
	EXPECT_EQ(layer->perspectivePasses, 1);
	EXPECT_FALSE(layer->IsDrawingPerspectiveShadow());
	EXPECT_FALSE(settings.excludePatchLayers);
	EXPECT_TRUE(layer->sawExcludedPatches);
	// The redraw is shifted 8 pixels down: its lower strip shows, the layer covers the rest.
	EXPECT_EQ(At(30, 45), 0x80000000u);
	EXPECT_EQ(At(30, 48), 0u);
	EXPECT_EQ(At(30, 30), SquareLayer::kStraight);
}

TEST_F(LayerRenderTest, HsvImageShiftsHueSaturationAndValue)
{
	// One pixel, tiled: hue +10, saturation -20, value +30.
	VD_BaseImage& hsv = layer->LoadedHsvImage();
	ASSERT_EQ(hsv.Allocate(1, 1, 32), 0);
	hsv.Buffer()->Fill(rgb_color {138, 108, 158, 255});
	ASSERT_TRUE(Render());
	hsv_color shifted = VD_ColorOps::Rgb2Hsv(rgb_color {0x20, 0x40, 0xC0, 255});
	shifted.h = uint8_t(shifted.h + 10);
	shifted.s = uint8_t(shifted.s - 20);
	shifted.v = uint8_t(std::min(shifted.v + 30, 255));
	const rgb_color expected = VD_ColorOps::Hsv2Rgb(shifted);
	EXPECT_EQ(At(30, 30),
	    0xFF000000u | (uint32_t(expected.r) << 16) | (uint32_t(expected.g) << 8) | expected.b);
	// Clear pixels gain no colour.
	EXPECT_EQ(At(5, 5), 0u);
}

TEST_F(LayerRenderTest, AmbientOcclusionDarkensAroundClearPixels)
{
	// Darkening comes from clear pixels inside the layer's rectangle: the hole.
	layer->hole = true;
	layer->fAmbientOcclusionRadius.SetValue(0, 2.0f / kSize);
	ASSERT_TRUE(Render());
	const uint32_t nearHole = At(27, 30);
	EXPECT_EQ(Alpha(nearHole), 255u);
	EXPECT_LT(nearHole & 0xFF, SquareLayer::kStraight & 0xFF);
	EXPECT_EQ(At(22, 22), SquareLayer::kStraight);
	EXPECT_EQ(Alpha(At(29, 30)), 0u);
	EXPECT_EQ(At(18, 30), 0u);
}

TEST_F(LayerRenderTest, SetHsvImageKeepsThePath)
{
	layer->SetHsvImage("/tmp/tint.png");
	EXPECT_STREQ(layer->HsvImage().Buffer(), "/tmp/tint.png");
	layer->SetHsvImage(nullptr);
	EXPECT_TRUE(layer->HsvImage().IsEmpty());
}

TEST_F(LayerRenderTest, DistortionMeshLayerTakesOnlyAnotherVectorLayer)
{
	auto meshOwned = std::make_unique<MeshLayer>();
	MeshLayer* mesh = meshOwned.get();
	document.AddLayer(std::move(meshOwned));
	SquareLayer image;
	image.typeOverride = LT_IMAGE;

	layer->SetDistortionMeshLayer(&image);
	EXPECT_EQ(layer->GetDistortionMeshLayer(), nullptr);
	layer->SetDistortionMeshLayer(layer);
	EXPECT_EQ(layer->GetDistortionMeshLayer(), nullptr);
	layer->SetDistortionMeshLayer(mesh);
	EXPECT_EQ(layer->GetDistortionMeshLayer(), mesh);

	// A layer already distorted by this one is refused.
	layer->typeOverride = LT_VECTOR;
	mesh->SetDistortionMeshLayer(layer);
	EXPECT_EQ(mesh->GetDistortionMeshLayer(), nullptr);

	layer->SetDistortionMeshLayer(nullptr);
	EXPECT_EQ(layer->GetDistortionMeshLayer(), nullptr);
}

TEST_F(LayerRenderTest, DeletedDistortionMeshLayerIsDropped)
{
	auto meshOwned = std::make_unique<MeshLayer>();
	MeshLayer* mesh = meshOwned.get();
	document.AddLayer(std::move(meshOwned));
	layer->SetDistortionMeshLayer(mesh);
	ASSERT_EQ(layer->GetDistortionMeshLayer(), mesh);
	document.RemoveLayer(mesh).reset();
	EXPECT_EQ(layer->GetDistortionMeshLayer(), nullptr);
}

TEST_F(LayerRenderTest, DistortionMeshLayerOutsideTheDocumentIsDropped)
{
	MeshLayer outside;
	layer->SetDistortionMeshLayer(&outside);
	EXPECT_EQ(layer->GetDistortionMeshLayer(), nullptr);
	EXPECT_EQ(layer->DistortionLayer(), nullptr);
}

} // namespace
