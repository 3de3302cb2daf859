#include "lib_kovo/switch/switchlayer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/channels/interpsetting.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/vector/meshlayer.h"
#include "lib_kovo/render/exportsettings.h"
#include "lib_kovo/render_test_layer.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/foundation/vd_bbox.h"

namespace {

// A child that fills its whole target with one opaque colour.
class SolidLayer : public KovoLayer {
public:
	explicit SolidLayer(uint32_t colour)
	    : fColour(colour)
	{
	}
	std::unique_ptr<KovoLayer> Clone() const override { return std::make_unique<SolidLayer>(*this); }
	int32_t CountDrawPasses() const override { return 1; }
	void DrawPass(KovoDoc*, VD_Graphics&, VD_PixelBuffer& target, VD_BaseImage&, int32_t,
	    ExportSettings&) override
	{
		drawCount++;
		target.EnsureRowBytes();
		for (int32_t y = 0; y < target.height; y++) {
			for (int32_t x = 0; x < target.width; x++)
				reinterpret_cast<uint32_t*>(target.data + y * target.rowBytes)[x] = fColour;
		}
	}
	int32_t drawCount = 0;

private:
	uint32_t fColour;
};

constexpr uint32_t kRed = 0xFFC80000u;
constexpr uint32_t kBlue = 0xFF0000C8u;

// An 8 x 8 document with a switch of a red and a blue child: red from frame 0, blue from 30.
class SwitchLayerDraw : public ::testing::Test {
protected:
	void SetUp() override
	{
		document.SetDimensions(kSize, kSize);
		document.SetBackCol({255, 255, 255, 255});
		auto owned = std::make_unique<SwitchLayer>();
		layer = owned.get();
		document.AddLayer(std::move(owned));
		auto redChild = std::make_unique<SolidLayer>(kRed);
		redChild->SetName("red");
		red = redChild.get();
		layer->AddLayer(std::move(redChild), true);
		auto blueChild = std::make_unique<SolidLayer>(kBlue);
		blueChild->SetName("blue");
		blue = blueChild.get();
		layer->AddLayer(std::move(blueChild), true);
		layer->SwitchValues()->SetValue(0, "red");
		layer->SwitchValues()->SetValue(30, "blue");
	}

	void SetTransition(int32_t mode, int32_t hold)
	{
		InterpSetting interp;
		layer->SwitchValues()->GetKeyInterpByID(0, interp);
		interp.interpMode = mode;
		interp.hold = hold;
		layer->SwitchValues()->SetKeyInterpByID(0, interp);
	}

	// Draws the switch at the frame into a cleared target; bottom-up, its rows are stored last
	// first with a negative rowBytes, as in the editing window's image.
	void DrawAt(int32_t frame, bool bottomUp = false)
	{
		document.Refresh(frame, false, true);
		target.Free();
		ASSERT_EQ(target.Allocate(kSize, kSize, 32), 0);
		target.Buffer()->EnsureRowBytes();
		for (int32_t y = 0; y < kSize; y++)
			for (int32_t x = 0; x < kSize; x++)
				reinterpret_cast<uint32_t*>(target.Buffer()->data + y * target.Buffer()->rowBytes)[x] = 0;
		drawn = *target.Buffer();
		if (bottomUp) {
			drawn.data += ptrdiff_t(kSize - 1) * drawn.rowBytes;
			drawn.rowBytes = -drawn.rowBytes;
		}
		ASSERT_EQ(graphics.AttachBuffer(&drawn), 0);
		graphics.SetViewMode(VD_Graphics::VIEW_MODE_VECTOR);
		graphics.ApplyViewTransform();
		graphics.BeginDraw();
		for (int32_t i = 0; i < layer->CountDrawPasses(); i++)
			layer->DrawPass(&document, graphics, drawn, scratch, i, settings);
		graphics.EndDraw();
	}

	uint32_t At(int32_t x, int32_t y) { return Pixel(drawn, x, y); }

	static void ExpectNear(uint32_t pixel, uint32_t expected, const std::string& where)
	{
		for (int32_t shift : {16, 8, 0}) {
			const int32_t got = int32_t((pixel >> shift) & 0xFFu);
			const int32_t want = int32_t((expected >> shift) & 0xFFu);
			EXPECT_LE(std::abs(got - want), 2) << where << std::hex << " got " << pixel
			                                   << " want " << expected;
		}
	}

	static constexpr int32_t kSize = 8;
	KovoDoc document;
	VD_BaseImage target;
	// The target as the switch saw it.
	VD_PixelBuffer drawn;
	VD_BaseImage scratch;
	VD_Graphics graphics;
	ExportSettings settings;
	SwitchLayer* layer = nullptr;
	SolidLayer* red = nullptr;
	SolidLayer* blue = nullptr;
};

} // namespace

TEST_F(SwitchLayerDraw, WithoutTransitionOnlyTheShownChildDraws)
{
	DrawAt(10);
	ExpectNear(At(3, 3), kRed, "frame 10");
	EXPECT_EQ(blue->drawCount, 0);
	DrawAt(30);
	ExpectNear(At(3, 3), kBlue, "frame 30");
	// A name that matches no child draws the last child.
	layer->SwitchValues()->SetValue(40, "nobody");
	DrawAt(40);
	ExpectNear(At(3, 3), kBlue, "unknown name");
}

TEST_F(SwitchLayerDraw, DissolveRunsOverTheHoldFrames)
{
	SetTransition(100, 6);
	DrawAt(23);
	ExpectNear(At(3, 3), kRed, "before the hold");
	for (int32_t k = 0; k < 6; k++) {
		DrawAt(24 + k);
		const uint32_t b = uint32_t(std::lround(k / 6.0 * 255.0)) * 0xC8u / 255u;
		const uint32_t r = 0xC8u - uint32_t(std::lround(k / 6.0 * 255.0)) * 0xC8u / 255u;
		ExpectNear(At(3, 3), 0xFF000000u | (r << 16) | b, "frame " + std::to_string(24 + k));
		EXPECT_EQ(document.CurFrame(), 24 + k);
		EXPECT_EQ(layer->CurFrame(), 24 + k);
	}
	DrawAt(30);
	ExpectNear(At(3, 3), kBlue, "at the next key");
}

TEST_F(SwitchLayerDraw, TransitionLeavesTheDocumentFrameAndARigPoseAsTheyWere)
{
	auto rigOwned = std::make_unique<BoneLayer>();
	BoneLayer* rig = rigOwned.get();
	document.AddLayer(std::move(rigOwned));
	K_Bone* bone = rig->Skeleton()->AddBone(0);
	bone->fAnimAngle.SetValue(0, 0.0f);
	bone->fAnimAngle.SetValue(30, 1.0f);
	SetTransition(100, 6);
	document.Refresh(27, false, true);
	const float angle = bone->fAngle;
	const VD_Vector2 position = bone->fPos;
	DrawAt(27);
	EXPECT_EQ(document.CurFrame(), 27);
	EXPECT_FLOAT_EQ(bone->fAngle, angle);
	EXPECT_FLOAT_EQ(bone->fPos.x, position.x);
	EXPECT_FLOAT_EQ(bone->fPos.y, position.y);
	EXPECT_EQ(blue->drawCount, 1);
}

TEST_F(SwitchLayerDraw, HoldZeroAndTheLastKeyDrawNoTransition)
{
	SetTransition(100, 0);
	DrawAt(29);
	ExpectNear(At(3, 3), kRed, "hold 0");
	EXPECT_EQ(blue->drawCount, 0);
	InterpSetting interp;
	layer->SwitchValues()->GetKeyInterpByID(1, interp);
	interp.interpMode = 100;
	interp.hold = 6;
	layer->SwitchValues()->SetKeyInterpByID(1, interp);
	red->drawCount = 0;
	DrawAt(60);
	ExpectNear(At(3, 3), kBlue, "last key");
	EXPECT_EQ(red->drawCount, 0);
}

// Every mode at two values of t: frame 25 (t = 1/6) and frame 28 (t = 4/6).
TEST_F(SwitchLayerDraw, TransitionModesTable)
{
	constexpr uint32_t kBlack = 0xFF000000u;
	struct Probe {
		int32_t mode;
		int32_t frame;
		int32_t x, y;
		uint32_t expected;
	};
	const Probe probes[] = {
	    {100, 25, 3, 3, 0xFFA60022u},
	    {100, 28, 3, 3, 0xFF430085u},
	    {101, 25, 3, 3, 0xFFAC0000u},
	    {101, 28, 3, 3, 0xFF000057u},
	    {102, 25, 3, 3, 0xFFE40000u},
	    {102, 28, 3, 3, 0xFF0000FFu},
	    {103, 25, 5, 3, kRed},
	    {103, 25, 6, 3, kBlue},
	    {103, 28, 1, 3, kRed},
	    {103, 28, 2, 3, kBlue},
	    {104, 25, 3, 5, kRed},
	    {104, 25, 3, 6, kBlue},
	    {104, 28, 3, 1, kRed},
	    {104, 28, 3, 2, kBlue},
	    {105, 25, 3, 3, kRed},
	    {105, 25, 0, 0, kBlack},
	    // At frame 28 the iris is under 1.5 pixels wide here, all anti-aliased edge: frame 29.
	    {105, 29, 3, 3, kBlue},
	    {105, 29, 0, 3, kBlack},
	    {106, 25, 3, 3, kRed},
	    {106, 28, 3, 3, kBlue},
	    {107, 28, 3, 3, kRed},
	};
	for (const bool bottomUp : {false, true}) {
		for (const Probe& p : probes) {
			SetTransition(p.mode, 6);
			DrawAt(p.frame, bottomUp);
			ExpectNear(At(p.x, p.y), p.expected,
			    std::string(bottomUp ? "bottom-up " : "") + "mode " + std::to_string(p.mode)
			        + " frame " + std::to_string(p.frame) + " at " + std::to_string(p.x) + ","
			        + std::to_string(p.y));
			EXPECT_EQ(Alpha(At(p.x, p.y)), 255u);
		}
	}
}

TEST_F(SwitchLayerDraw, EmptySwitchDrawsNothingAndHasNoBounds)
{
	SwitchLayer empty;
	VD_BBox box;
	empty.Bounds(box);
	EXPECT_TRUE(box.IsEmpty());
	ASSERT_EQ(target.Allocate(kSize, kSize, 32), 0);
	target.Buffer()->EnsureRowBytes();
	std::memset(target.Buffer()->data, 0, size_t(target.Buffer()->rowBytes) * kSize);
	empty.DrawPass(&document, graphics, *target.Buffer(), scratch, 0, settings);
	EXPECT_EQ(Pixel(*target.Buffer(), 3, 3), 0u);
}

namespace {

// A 128 x 128 white editing view onto a camera-immune switch with a bone from (-0.4, 0.3) to
// (0.4, 0.3) and two vector children, "open" shown.
class SwitchOverlay : public ::testing::Test {
protected:
	void SetUp() override
	{
		document.SetDimensions(kViewSize, kViewSize);
		auto owned = std::make_unique<SwitchLayer>();
		layer = owned.get();
		document.AddLayer(std::move(owned));
		layer->SetImmuneToCamera(true);
		K_Bone* bone = layer->Skeleton()->AddBone(0);
		bone->fAnimPos.SetValue(0, VD_Vector2(-0.4f, 0.3f));
		bone->fPos = VD_Vector2(-0.4f, 0.3f);
		bone->fAnimAngle.SetValue(0, 0.0f);
		bone->fAngle = 0.0f;
		bone->fLength = 0.8f;
		for (const char* name : {"open", "closed"}) {
			auto child = std::make_unique<MeshLayer>();
			child->SetName(name);
			(name[0] == 'o' ? open : closed) = child.get();
			layer->AddLayer(std::move(child), true);
		}
		layer->SwitchValues()->SetValue(0, "open");
		ASSERT_EQ(target.Allocate(kViewSize, kViewSize, 32), 0);
		ASSERT_EQ(graphics.AttachBuffer(target.Buffer()), 0);
		graphics.SetViewMode(VD_Graphics::VIEW_MODE_VECTOR);
		graphics.ApplyViewTransform();
	}

	void Overlay(KovoLayer* current)
	{
		graphics.Clear(255, 255, 255, 255);
		document.SetCurrentLayer(current);
		int32_t mode = 2;
		int32_t viewState = 0;
		layer->DrawOverlay(&document, graphics, *target.Buffer(), mode, current, viewState, nullptr);
		EXPECT_EQ(mode, 2);
	}

	// Pixels off white along the bone's axis, away from the origin's arrows.
	int32_t BonePixels()
	{
		int32_t count = 0;
		for (float x = -0.35f; x <= 0.35f; x += 0.01f) {
			graphics.Push();
			layer->ApplyParentTransforms(0, graphics);
			VD_Point p;
			const bool seen = graphics.WorldToScreen(VD_Vector2(x, 0.3f), p);
			graphics.Pop();
			for (int32_t dy = -3; seen && dy <= 3; dy++)
				count += (Pixel(*target.Buffer(), p.x, p.y + dy) & 0xFFFFFFu) != 0xFFFFFFu ? 1 : 0;
		}
		return count;
	}

	static constexpr int32_t kViewSize = 128;
	KovoDoc document;
	VD_BaseImage target;
	VD_Graphics graphics;
	SwitchLayer* layer = nullptr;
	MeshLayer* open = nullptr;
	MeshLayer* closed = nullptr;
};

TEST_F(SwitchOverlay, BonesShowOverTheChildBeingEdited)
{
	Overlay(nullptr);
	EXPECT_EQ(BonePixels(), 0);
	Overlay(open);
	EXPECT_GT(BonePixels(), 20);
	// The switch itself being edited shows its bones too.
	Overlay(layer);
	EXPECT_GT(BonePixels(), 20);

	// Without the wireframe flag the bones stay hidden.
	const uint32_t flags = KovoModelState::Instance().displayQualityFlags;
	KovoModelState::Instance().displayQualityFlags = flags & ~uint32_t(LDQ_WIREFRAME);
	Overlay(open);
	EXPECT_EQ(BonePixels(), 0);
	KovoModelState::Instance().displayQualityFlags = flags;
}

TEST_F(SwitchOverlay, BindLayerSelectsTheChildsBone)
{
	layer->Skeleton()->AddBone(0)->fSelected = true;
	document.SetCurrentTool("VD_BindLayer");
	open->SetLayerParentBone(0);
	Overlay(open);
	EXPECT_TRUE(layer->Skeleton()->Bone(0)->fSelected);
	EXPECT_FALSE(layer->Skeleton()->Bone(1)->fSelected);
	open->SetLayerParentBone(-1);
	Overlay(open);
	EXPECT_FALSE(layer->Skeleton()->Bone(0)->fSelected);
}

} // namespace
