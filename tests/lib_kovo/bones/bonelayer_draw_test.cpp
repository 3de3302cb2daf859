#include "lib_kovo/bones/bonelayer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <GL/gl.h>

#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/layer_view_test_util.h"
#include "lib_kovo/skeleton_test_util.h"
#include "vd_base/drawing/gltestcontext.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_glpixelscale.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/xgraphics.h"

namespace {

bool IsWhite(const rgb_color& c)
{
	return c.r == 255 && c.g == 255 && c.b == 255;
}

// A 256 x 256 white view onto a camera-immune bone layer that is the document's current layer.
class BoneOverlay : public LayerViewTest<BoneLayer, 256> {
protected:
	void SetUp() override
	{
		LayerViewTest::SetUp();
		if (!HasFatalFailure())
			document.SetCurrentLayer(layer);
	}

	// Whether some pixel within one pixel of the point is not white.
	bool MarkedNear(const VD_Vector2& world)
	{
		const VD_Point p = PixelOf(world);
		for (int32_t dy = -1; dy <= 1; dy++) {
			for (int32_t dx = -1; dx <= 1; dx++) {
				if (!IsWhite(LayerViewPixel(target, p.x + dx, p.y + dy)))
					return true;
			}
		}
		return false;
	}

	int32_t MarkedPixelsIn(const VD_Vector2& low, const VD_Vector2& high)
	{
		const VD_Point a = PixelOf(low);
		const VD_Point b = PixelOf(high);
		int32_t count = 0;
		for (int32_t y = std::min(a.y, b.y); y <= std::max(a.y, b.y); y++) {
			for (int32_t x = std::min(a.x, b.x); x <= std::max(a.x, b.x); x++)
				count += IsWhite(LayerViewPixel(target, x, y)) ? 0 : 1;
		}
		return count;
	}

	void Overlay()
	{
		int32_t mode = 2;
		int32_t viewState = 0;
		layer->DrawOverlay(&document, graphics, *target.Buffer(), mode, layer, viewState, nullptr);
	}

	void DrawRegions()
	{
		layer->Skeleton()->UpdateBoneMatrix(-1);
		graphics.Push();
		layer->ApplyParentTransforms(0, graphics);
		layer->DrawBoneStrengthRegions(&document, graphics, true);
		graphics.Pop();
	}
};

TEST_F(BoneOverlay, DiamondRunsFromBaseToTip)
{
	AddRestBone(*layer->Skeleton(), -1, VD_Vector2(-0.35f, 0.2f), 0.0f, 0.7f);
	Overlay();
	EXPECT_TRUE(MarkedNear(VD_Vector2(-0.35f, 0.2f)));
	EXPECT_TRUE(MarkedNear(VD_Vector2(0.35f, 0.2f)));
	// An untagged bone is outlined only.
	const K_Bone& bone = *layer->Skeleton()->Bone(0);
	const float w = bone.DisplayWidth(float(kSize) * graphics.CurrentScale(false, VD_Vector2()));
	EXPECT_TRUE(IsWhite(At(VD_Vector2(-0.35f + 2.0f * w, 0.2f))));
	// The element colour, and nothing far off the bone.
	EXPECT_EQ(MarkedPixelsIn(VD_Vector2(-0.3f, -0.2f), VD_Vector2(0.3f, -0.4f)), 0);
}

TEST_F(BoneOverlay, TaggedBonesAreFilledAtHalfOpacity)
{
	K_Bone* bone = AddRestBone(*layer->Skeleton(), -1, VD_Vector2(-0.35f, 0.0f), 0.0f, 0.7f);
	bone->SetTags(1);
	Overlay();
	const float w = bone->DisplayWidth(float(kSize) * graphics.CurrentScale(false, VD_Vector2()));
	const rgb_color inside = At(VD_Vector2(-0.35f + 1.5f * w, 0.0f));
	// (220, 64, 64) at alpha 128 over white.
	EXPECT_NEAR(inside.r, 237, 3);
	EXPECT_NEAR(inside.g, 159, 3);
	EXPECT_NEAR(inside.b, 159, 3);
}

TEST_F(BoneOverlay, SelectedBoneIsDrawnInTheSelectionColour)
{
	AddRestBone(*layer->Skeleton(), -1, VD_Vector2(-0.35f, 0.0f), 0.0f, 0.7f)->fSelected = true;
	Overlay();
	const VD_Point tip = PixelOf(VD_Vector2(0.35f, 0.0f));
	bool red = false;
	for (int32_t dx = -2; dx <= 0; dx++) {
		const rgb_color c = LayerViewPixel(target, tip.x + dx, tip.y);
		red = red || (c.r > 200 && c.g < 140 && c.b < 140);
	}
	EXPECT_TRUE(red);
}

TEST_F(BoneOverlay, ZeroLengthBoneIsACircle)
{
	AddRestBone(*layer->Skeleton(), -1, VD_Vector2(0.0f, 0.0f), 0.0f, 0.0f);
	layer->SetOrigin(VD_Vector2(0.5f, 0.5f));
	Overlay();
	const K_Bone& bone = *layer->Skeleton()->Bone(0);
	const float w = bone.DisplayWidth(float(kSize) * graphics.CurrentScale(false, VD_Vector2()));
	ASSERT_GT(w * float(kSize) / 2.0f, 5.0f);
	// The frame passes through the direction point and the side point, at the display width.
	EXPECT_TRUE(MarkedNear(VD_Vector2(-w, 0.0f)));
	EXPECT_TRUE(MarkedNear(VD_Vector2(0.0f, w)));
	EXPECT_TRUE(MarkedNear(VD_Vector2(w, 0.0f)));
	// Inside, away from the two direction lines, it is not filled.
	EXPECT_TRUE(IsWhite(At(VD_Vector2(-0.45f * w, 0.45f * w))));
	// The lines run from the base out of the circle: B + (B - T) lies at (w, 0).
	EXPECT_TRUE(MarkedNear(VD_Vector2(0.5f * w, 0.0f)));
	EXPECT_TRUE(MarkedNear(VD_Vector2(0.0f, -0.5f * w)));
}

TEST_F(BoneOverlay, HideControlledBonesPastFrameZero)
{
	LayerViewStateScope state;
	AddRestBone(*layer->Skeleton(), -1, VD_Vector2(-0.35f, 0.0f), 0.0f, 0.3f);
	K_Bone* controlled = AddRestBone(*layer->Skeleton(), -1, VD_Vector2(0.0f, 0.4f), 0.0f, 0.3f);
	controlled->fAngleControlParent = 0;
	KovoModelState::Instance().hideControlledBones = true;
	const VD_Vector2 low(-0.05f, 0.3f), high(0.4f, 0.5f);

	Overlay();
	EXPECT_GT(MarkedPixelsIn(low, high), 0);
	graphics.Clear(255, 255, 255, 255);
	document.SetCurFrame(1);
	Overlay();
	EXPECT_EQ(MarkedPixelsIn(low, high), 0);
	EXPECT_TRUE(MarkedNear(VD_Vector2(-0.35f, 0.0f)));

	KovoModelState::Instance().hideControlledBones = false;
	Overlay();
	EXPECT_GT(MarkedPixelsIn(low, high), 0);
}

TEST_F(BoneOverlay, StrengthRegionsFollowTheBindingMode)
{
	K_Bone* bone = AddRestBone(*layer->Skeleton(), -1, VD_Vector2(-0.3f, 0.0f), 0.0f, 0.6f);
	bone->fStrength = 1.0f;
	const struct {
		int32_t mode;
		float halfWidth;
	} cases[] = {{REGION_BINDING, 0.5f * 0.6f}, {FLEXI_BINDING, std::pow(0.004f * 0.6f, 0.25f)}};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.mode);
		layer->Skeleton()->fBindingMode = c.mode;
		graphics.Clear(255, 255, 255, 255);
		DrawRegions();
		// Covered within the half-width of the bone's axis and past its ends by the same.
		EXPECT_FALSE(IsWhite(At(VD_Vector2(0.0f, c.halfWidth - 0.02f))));
		EXPECT_FALSE(IsWhite(At(VD_Vector2(0.0f, -(c.halfWidth - 0.02f)))));
		EXPECT_FALSE(IsWhite(At(VD_Vector2(0.3f + c.halfWidth - 0.02f, 0.0f))));
		EXPECT_TRUE(IsWhite(At(VD_Vector2(0.0f, c.halfWidth + 0.02f))));
		EXPECT_TRUE(IsWhite(At(VD_Vector2(-0.3f - c.halfWidth - 0.02f, 0.0f))));
		// The element colour at an alpha of 32.
		const rgb_color inside = At(VD_Vector2(0.0f, 0.5f * c.halfWidth));
		EXPECT_NEAR(inside.r, 255 - (255 - 35) * 32 / 255, 2);
	}
}

TEST(BonePhysicsRegions, DrawnOnlyInsideAGroupWithPhysics)
{
	constexpr int32_t kPhysicsSize = 128;
	KovoDoc document;
	document.SetDimensions(kPhysicsSize, kPhysicsSize);
	auto groupOwned = std::make_unique<GroupLayer>();
	GroupLayer* group = groupOwned.get();
	document.AddLayer(std::move(groupOwned));
	auto rigOwned = std::make_unique<BoneLayer>();
	BoneLayer* rig = rigOwned.get();
	group->AddLayer(std::move(rigOwned), true);
	group->SetImmuneToCamera(true);
	rig->SetImmuneToCamera(true);
	K_Bone* bone = AddRestBone(*rig->Skeleton(), -1, VD_Vector2(-0.3f, 0.0f), 0.0f, 0.6f);
	bone->fPhysicsRadius = 0.15f;
	rig->Skeleton()->UpdateBoneMatrix(-1);

	VD_BaseImage target;
	ASSERT_EQ(target.Allocate(kPhysicsSize, kPhysicsSize, 32), 0);
	VD_Graphics graphics;
	ASSERT_EQ(graphics.AttachBuffer(target.Buffer()), 0);
	graphics.SetViewMode(VD_Graphics::VIEW_MODE_VECTOR);
	graphics.ApplyViewTransform();
	auto coveredAt = [&](const VD_Vector2& world) {
		graphics.Push();
		rig->ApplyParentTransforms(0, graphics);
		VD_Point p;
		EXPECT_TRUE(graphics.WorldToScreen(world, p));
		graphics.Pop();
		return !IsWhite(LayerViewPixel(target, p.x, p.y));
	};
	for (const bool physics : {false, true}) {
		SCOPED_TRACE(physics);
		group->fPhysicsSwitch.SetValue(0, physics);
		graphics.Clear(255, 255, 255, 255);
		graphics.Push();
		rig->ApplyParentTransforms(0, graphics);
		rig->DrawBonePhysicsRegions(&document, graphics, 2);
		graphics.Pop();
		EXPECT_EQ(coveredAt(VD_Vector2(0.0f, 0.12f)), physics);
		EXPECT_FALSE(coveredAt(VD_Vector2(0.0f, 0.2f)));
	}
}

// Records the font each label of the bones is drawn in, and the point it is drawn at.
class BoneLabelRecorder : public VD_Graphics {
public:
	struct Label {
		std::string text;
		VD_Font* font;
		VD_Vector2 at;
	};

	void DrawText(const char* text, int32_t horizontal, int32_t vertical) override
	{
		labels.push_back(Label {text, Font(), CurrentPoint()});
		VD_Graphics::DrawText(text, horizontal, vertical);
	}

	std::vector<Label> labels;
};

TEST(BoneLabels, DrawnInTheLabelFontsSmartBonesInTheSecond)
{
	constexpr int32_t kLabelSize = 128;
	LayerViewStateScope state;
	KovoModelState::Instance().displayQualityFlags |= LDQ_LABELS;
	KovoDoc document;
	document.SetDimensions(kLabelSize, kLabelSize);
	auto owned = std::make_unique<BoneLayer>();
	BoneLayer* rig = owned.get();
	document.AddLayer(std::move(owned));
	rig->SetImmuneToCamera(true);
	rig->SetQualityFlags(rig->QualityFlags() | LDQ_LABELS);
	document.SetCurrentLayer(rig);
	K_Bone* arm = AddRestBone(*rig->Skeleton(), -1, VD_Vector2(-0.3f, 0.2f), 0.0f, 0.6f);
	arm->SetName("arm");
	arm->ShowLabel(true);
	K_Bone* leg = AddRestBone(*rig->Skeleton(), -1, VD_Vector2(-0.3f, -0.2f), 0.0f, 0.6f);
	leg->SetName("leg");
	leg->ShowLabel(true);
	AddRestBone(*rig->Skeleton(), -1, VD_Vector2(-0.3f, 0.0f), 0.0f, 0.6f)->SetName("quiet");
	rig->ActivateAction("arm", true);
	rig->ActivateAction(nullptr);
	ASSERT_TRUE(rig->HasSmartBoneAction(arm));
	ASSERT_FALSE(rig->HasSmartBoneAction(leg));

	VD_BaseImage target;
	ASSERT_EQ(target.Allocate(kLabelSize, kLabelSize, 32), 0);
	BoneLabelRecorder graphics;
	ASSERT_EQ(graphics.AttachBuffer(target.Buffer()), 0);
	graphics.SetViewMode(VD_Graphics::VIEW_MODE_VECTOR);
	graphics.ApplyViewTransform();
	const std::unique_ptr<VD_Font> first = CreateBuiltinFont(0);
	const std::unique_ptr<VD_Font> second = CreateBuiltinFont(1);
	auto overlay = [&](int32_t viewState) {
		graphics.labels.clear();
		graphics.Clear(255, 255, 255, 255);
		int32_t mode = 2;
		rig->DrawOverlay(&document, graphics, *target.Buffer(), mode, rig, viewState, nullptr);
	};

	// A renderer without label fonts draws no labels.
	overlay(0);
	EXPECT_TRUE(graphics.labels.empty());

	graphics.SetLabelFonts(first.get(), second.get());
	overlay(0);
	ASSERT_EQ(graphics.labels.size(), 2u);
	EXPECT_EQ(graphics.labels[0].text, "arm");
	EXPECT_EQ(graphics.labels[0].font, second.get());
	EXPECT_EQ(graphics.labels[1].text, "leg");
	EXPECT_EQ(graphics.labels[1].font, first.get());
	// Each at its bone's base.
	EXPECT_NEAR(graphics.labels[0].at.x, -0.3f, 1e-4f);
	EXPECT_NEAR(graphics.labels[0].at.y, 0.2f, 1e-4f);
	EXPECT_NEAR(graphics.labels[1].at.x, -0.3f, 1e-4f);
	EXPECT_NEAR(graphics.labels[1].at.y, -0.2f, 1e-4f);
	// The renderer's own font is put back.
	EXPECT_EQ(graphics.Font(), nullptr);

	// The reduced view shows no labels.
	overlay(2);
	EXPECT_TRUE(graphics.labels.empty());
}

// In an OpenGL view the regions blend over what lies under them, in the renderer's overlay
// state, even where the frame drew without blending; the state is left as found.
TEST(BoneRegionsOpenGL, RegionsBlendInTheOverlayState)
{
	constexpr int32_t kGLSize = 64;
	GLTestContext context(kGLSize, kGLSize);
	ASSERT_TRUE(context.IsValid()) << "no off-screen OpenGL context";
	GLPixelScale = 1;
	GLSetUpViewFrame(kGLSize, kGLSize);
	KovoDoc document;
	document.SetDimensions(kGLSize, kGLSize);
	auto owned = std::make_unique<BoneLayer>();
	BoneLayer* rig = owned.get();
	document.AddLayer(std::move(owned));
	rig->SetImmuneToCamera(true);
	AddRestBone(*rig->Skeleton(), -1, VD_Vector2(-0.3f, 0.0f), 0.0f, 0.6f);
	rig->Skeleton()->UpdateBoneMatrix(-1);

	VD_BaseImage target;
	ASSERT_EQ(target.Allocate(kGLSize, kGLSize, 32), 0);
	XGraphics renderer(target.Buffer());
	renderer.SetViewMode(VD_Graphics::VIEW_MODE_VECTOR);
	renderer.ApplyViewTransform();
	renderer.SetOpenGL(true);
	renderer.UseTessellator(true);
	renderer.BeginDraw();
	renderer.Clear(255, 255, 255, 255);
	glDisable(GL_BLEND);
	renderer.Push();
	rig->ApplyParentTransforms(0, renderer);
	rig->DrawBoneStrengthRegions(&document, renderer, true);
	VD_Point middle;
	EXPECT_TRUE(renderer.WorldToScreen(VD_Vector2(0.0f, 0.0f), middle));
	renderer.Pop();
	// The element colour (35, 199, 187) at alpha 32 over white.
	const uint32_t pixel = context.Pixel(middle.x, middle.y);
	EXPECT_NEAR(int32_t((pixel >> 16) & 0xFFu), 227, 3);
	EXPECT_NEAR(int32_t((pixel >> 8) & 0xFFu), 248, 3);
	EXPECT_FALSE(renderer.OverlayState());
	EXPECT_EQ(glIsEnabled(GL_BLEND), GL_FALSE);
}

} // namespace
