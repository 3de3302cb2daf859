#include "lib_kovo/layers/kovolayer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/render/exportsettings.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/render_test_layer.h"
#include "vd_base/drawing/vd_blendmode.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/vd_vector3.h"

namespace {

// Records every document frame it is brought to.
class FrameRecorder : public KovoLayer {
public:
	void SetCurFrame(int32_t docFrame, bool recordOnly, bool renderMuted) override
	{
		frames.push_back(docFrame);
		KovoLayer::SetCurFrame(docFrame, recordOnly, renderMuted);
	}
	std::vector<int32_t> frames;
};

class MotionBlurTest : public LayerRenderFixture {
protected:
	void SetUp() override
	{
		LayerRenderFixture::SetUp();
		layer->fMotionBlur.SetValue(0, true);
		layer->fMotionBlurRadius.SetValue(0, 0.0f);
	}

	// Keys the square's x shift at each frame of the list, the shift equal to the frame.
	void ShiftWithFrames(const std::vector<int32_t>& frames)
	{
		for (int32_t frame : frames)
			layer->fTranslation.SetValue(frame, VD_Vector3(float(frame), 0.0f, 0.0f));
	}

	// BeginRender at the document frame; what the caller then draws is left out.
	bool BeginAt(int32_t frame)
	{
		document.Refresh(frame, false, false);
		return layer->BeginRender(
		    &document, graphics, *target.Buffer(), scratch, offscreen, settings);
	}

	uint32_t TargetAt(int32_t x, int32_t y) { return Pixel(*target.Buffer(), x, y); }
};

TEST_F(MotionBlurTest, SubFramesAreCappedAt256Samples)
{
	layer->fMotionBlurFrames.SetValue(0, 20.0f);
	layer->fMotionBlurExtendedFrames.SetValue(0, 20.0f);
	EXPECT_FALSE(BeginAt(30));
	// 21 frames of 256 / 21 = 12 samples.
	EXPECT_EQ(layer->drawCount, 21 * 12);
	EXPECT_EQ(document.CurFrame(), 30);
	EXPECT_FALSE(layer->IsRenderingMotionBlur());
	EXPECT_FALSE(offscreen.HasPixels());
}

TEST_F(MotionBlurTest, SubFramesCoverTheFramePercentage)
{
	layer->fTranslation.SetValue(9, VD_Vector3(0.0f, 0.0f, 0.0f));
	layer->fTranslation.SetValue(10, VD_Vector3(8.0f, 0.0f, 0.0f));
	layer->fMotionBlurFrames.SetValue(0, 4.0f);
	layer->fMotionBlurFramePercentage.SetValue(0, 0.5f);
	BeginAt(10);
	EXPECT_EQ(layer->drawnShifts, (std::vector<float> {5.0f, 6.0f, 7.0f, 8.0f}));
	// The average of four squares at 25, 26, 27 and 28.
	EXPECT_EQ(Alpha(TargetAt(25, 30)), 64u);
	EXPECT_EQ(Alpha(TargetAt(26, 30)), 128u);
	EXPECT_EQ(TargetAt(30, 30), SquareLayer::kStraight);
	EXPECT_EQ(Alpha(TargetAt(47, 30)), 64u);
	EXPECT_EQ(Alpha(TargetAt(24, 30)), 0u);
	EXPECT_EQ(layer->fTranslation.CurValue().x, 8.0f);
}

TEST_F(MotionBlurTest, ExtendedFramesSampleWholeIntervals)
{
	layer->fTranslation.SetValue(8, VD_Vector3(0.0f, 0.0f, 0.0f));
	layer->fTranslation.SetValue(9, VD_Vector3(4.0f, 0.0f, 0.0f));
	layer->fTranslation.SetValue(10, VD_Vector3(8.0f, 0.0f, 0.0f));
	layer->fMotionBlurFrames.SetValue(0, 2.0f);
	layer->fMotionBlurExtendedFrames.SetValue(0, 1.0f);
	// Only without extended frames does the percentage narrow the interval.
	layer->fMotionBlurFramePercentage.SetValue(0, 0.5f);
	BeginAt(10);
	EXPECT_EQ(layer->drawnShifts, (std::vector<float> {2.0f, 4.0f, 6.0f, 8.0f}));
	EXPECT_EQ(document.CurFrame(), 10);
}

TEST_F(MotionBlurTest, SubFrameSamplesWithEffectsAverageAlike)
{
	// Samples that run the effect pass come out straight; the average must match.
	layer->fTranslation.SetValue(9, VD_Vector3(0.0f, 0.0f, 0.0f));
	layer->fTranslation.SetValue(10, VD_Vector3(8.0f, 0.0f, 0.0f));
	layer->fMotionBlurFrames.SetValue(0, 4.0f);
	layer->fMotionBlurFramePercentage.SetValue(0, 0.5f);
	layer->SetBlendingMode(BM_MULTIPLY);
	BeginAt(10);
	EXPECT_EQ(layer->drawCount, 4);
	EXPECT_EQ(Alpha(TargetAt(25, 30)), 64u);
	EXPECT_EQ(Alpha(TargetAt(30, 30)), 255u);
}

TEST_F(MotionBlurTest, NoFramesOrNoRoomForSamplesDrawNothing)
{
	const struct {
		float frames;
		float extended;
	} cases[] = {{0.0f, 0.0f}, {-3.0f, 0.0f}, {4.0f, 300.0f}};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.extended);
		layer->drawCount = 0;
		layer->fMotionBlurFrames.SetValue(0, c.frames);
		layer->fMotionBlurExtendedFrames.SetValue(0, c.extended);
		BeginAt(400);
		EXPECT_EQ(layer->drawCount, 0);
		EXPECT_TRUE(target.Buffer()->IsTransparent());
		EXPECT_EQ(document.CurFrame(), 400);
	}
}

TEST_F(MotionBlurTest, TrailWithSkipZeroDrawsNothing)
{
	layer->fMotionBlurSubframes.SetValue(0, false);
	layer->fMotionBlurSkip.SetValue(0, 0.0f);
	BeginAt(10);
	EXPECT_EQ(layer->drawCount, 0);
	EXPECT_TRUE(target.Buffer()->IsTransparent());
	EXPECT_EQ(document.CurFrame(), 10);
}

TEST_F(MotionBlurTest, TrailFadesFromOldestToNewest)
{
	ShiftWithFrames({2, 3, 4, 5});
	layer->fMotionBlurSubframes.SetValue(0, false);
	layer->fMotionBlurFrames.SetValue(0, 3.0f);
	layer->fMotionBlurSkip.SetValue(0, 1.0f);
	layer->fMotionBlurAlphaStart.SetValue(0, 0.3f);
	layer->fMotionBlurAlphaEnd.SetValue(0, 0.1f);
	EXPECT_FALSE(BeginAt(5));
	EXPECT_EQ(layer->drawnShifts, (std::vector<float> {2.0f, 3.0f, 4.0f}));
	// Oldest (frame 2, columns 22..41) at 0.1, newest (frame 4, 24..43) at 0.3.
	EXPECT_EQ(Alpha(TargetAt(22, 30)), 26u);
	EXPECT_EQ(Alpha(TargetAt(43, 30)), 77u);
	EXPECT_EQ(Alpha(TargetAt(44, 30)), 0u);
	// Back at the frame itself, which the normal draw adds on top.
	EXPECT_EQ(document.CurFrame(), 5);
	EXPECT_EQ(layer->fTranslation.CurValue().x, 5.0f);
}

TEST_F(MotionBlurTest, TrailSkipsFramesBeforeOneButKeepsTheRamp)
{
	ShiftWithFrames({1, 2});
	layer->fMotionBlurSubframes.SetValue(0, false);
	layer->fMotionBlurFrames.SetValue(0, 3.0f);
	layer->fMotionBlurSkip.SetValue(0, 1.0f);
	layer->fMotionBlurAlphaStart.SetValue(0, 0.3f);
	layer->fMotionBlurAlphaEnd.SetValue(0, 0.1f);
	BeginAt(2);
	// Frames -1 and 0 are skipped; frame 1 is the newest image.
	EXPECT_EQ(layer->drawnShifts, (std::vector<float> {1.0f}));
	EXPECT_EQ(Alpha(TargetAt(21, 30)), 77u);
}

TEST_F(MotionBlurTest, TrailImagesAreBoxBlurred)
{
	layer->fMotionBlurSubframes.SetValue(0, false);
	layer->fMotionBlurFrames.SetValue(0, 1.0f);
	layer->fMotionBlurSkip.SetValue(0, 1.0f);
	layer->fMotionBlurAlphaStart.SetValue(0, 1.0f);
	BeginAt(5);
	EXPECT_EQ(Alpha(TargetAt(19, 30)), 0u);
	EXPECT_EQ(Alpha(TargetAt(20, 30)), 255u);

	// 4 pixels: the box blur softens the edge.
	target.Buffer()->Fill(rgb_color {0, 0, 0, 0});
	layer->fMotionBlurRadius.SetValue(0, 4.0f / kSize);
	BeginAt(5);
	EXPECT_GT(Alpha(TargetAt(19, 30)), 0u);
	EXPECT_LT(Alpha(TargetAt(20, 30)), 255u);
	EXPECT_EQ(Alpha(TargetAt(10, 30)), 0u);
}

TEST_F(MotionBlurTest, TrailOfOneFrameUsesTheStartOpacity)
{
	layer->fMotionBlurSubframes.SetValue(0, false);
	layer->fMotionBlurFrames.SetValue(0, 1.0f);
	layer->fMotionBlurSkip.SetValue(0, 2.0f);
	layer->fMotionBlurAlphaStart.SetValue(0, 0.5f);
	layer->fMotionBlurAlphaEnd.SetValue(0, 0.1f);
	BeginAt(5);
	EXPECT_EQ(layer->drawCount, 1);
	EXPECT_EQ(Alpha(TargetAt(30, 30)), 128u);
}

TEST_F(MotionBlurTest, TrailCompositesInTheLayersBlendMode)
{
	layer->fMotionBlurSubframes.SetValue(0, false);
	layer->fMotionBlurFrames.SetValue(0, 1.0f);
	layer->fMotionBlurSkip.SetValue(0, 1.0f);
	layer->fMotionBlurAlphaStart.SetValue(0, 0.5f);
	layer->SetBlendingMode(BM_SOFT_LIGHT);
	const rgb_color grey {128, 128, 128, 255};
	target.Buffer()->Fill(grey);
	BeginAt(5);

	// The same image laid on the same background by the soft-light operation.
	VD_BaseImage expected, sample;
	ASSERT_EQ(expected.Allocate(kSize, kSize, 32), 0);
	expected.Buffer()->Fill(grey);
	ASSERT_EQ(sample.Allocate(kSize, kSize, 32), 0);
	sample.Buffer()->Fill(rgb_color {0x20, 0x40, 0xC0, 128});
	sample.Buffer()->CompositeSoftLight(*expected.Buffer(), 0, 0, true);
	EXPECT_EQ(TargetAt(30, 30), Pixel(*expected.Buffer(), 30, 30));
	EXPECT_NE(TargetAt(30, 30), TargetAt(5, 5));
}

TEST_F(MotionBlurTest, BoneDynamicsAreSteppedThroughEveryFrame)
{
	auto bonesOwned = std::make_unique<BoneLayer>();
	BoneLayer* bones = bonesOwned.get();
	auto recorderOwned = std::make_unique<FrameRecorder>();
	FrameRecorder* recorder = recorderOwned.get();
	document.AddLayer(std::move(recorderOwned));
	document.AddLayer(std::move(bonesOwned));
	bones->fMotionBlur.SetValue(0, true);
	bones->fMotionBlurSubframes.SetValue(0, false);
	bones->fMotionBlurFrames.SetValue(0, 2.0f);
	bones->fMotionBlurSkip.SetValue(0, 1.0f);
	const auto trail = [&]() {
		document.Refresh(5, false, false);
		recorder->frames.clear();
		(void)bones->BeginRender(
		    &document, graphics, *target.Buffer(), scratch, offscreen, settings);
		return recorder->frames;
	};
	// Without dynamics the trail frames are reached directly.
	EXPECT_EQ(trail(), (std::vector<int32_t> {3, 4, 5}));

	ASSERT_NE(bones->Skeleton(), nullptr);
	K_Bone* bone = bones->Skeleton()->AddBone(0);
	ASSERT_NE(bone, nullptr);
	bone->fBoneDynamics.SetValue(0, true);
	bone->fBoneDynamics.SetCurValue(true);
	EXPECT_EQ(trail(), (std::vector<int32_t> {0, 1, 2, 3, 4, 5}));
}

TEST_F(MotionBlurTest, SamplesAreDrawnInsideTheirAncestors)
{
	// Half a unit to the right is 16 pixels: the square (20 wide) centres on x = 48.
	auto groupOwned = std::make_unique<GroupLayer>();
	GroupLayer* group = groupOwned.get();
	auto child = std::make_unique<SquareLayer>();
	SquareLayer* square = child.get();
	group->AddLayer(std::move(child), false);
	document.AddLayer(std::move(groupOwned));
	group->fTranslation.SetValue(0, VD_Vector3(0.5f, 0.0f, 0.0f));
	square->followTransform = true;
	square->fMotionBlur.SetValue(0, true);
	square->fMotionBlurSubframes.SetValue(0, false);
	square->fMotionBlurFrames.SetValue(0, 1.0f);
	square->fMotionBlurSkip.SetValue(0, 1.0f);
	square->fMotionBlurRadius.SetValue(0, 0.0f);
	for (bool immune : {false, true}) {
		SCOPED_TRACE(immune);
		square->SetImmuneToCamera(immune);
		target.Buffer()->Fill(rgb_color {0, 0, 0, 0});
		document.Refresh(5, false, false);
		(void)square->BeginRender(
		    &document, graphics, *target.Buffer(), scratch, offscreen, settings);
		EXPECT_GT(Alpha(TargetAt(39, 32)), 0u);
		EXPECT_EQ(Alpha(TargetAt(59, 32)), 0u);
	}
}

TEST_F(MotionBlurTest, HostileCountsFinishWithoutVisitingFrames)
{
	auto recorderOwned = std::make_unique<FrameRecorder>();
	FrameRecorder* recorder = recorderOwned.get();
	document.AddLayer(std::move(recorderOwned));
	const float nan = std::nanf("");
	const float inf = std::numeric_limits<float>::infinity();
	const struct {
		const char* name;
		bool subframes;
		float frames, extended, skip;
		int32_t draws;
	} cases[] = {
	    // So many extended frames that no frame gets a sample: nothing is visited.
	    {"extended 1e5", true, 20.0f, 1.0e5f, 1.0f, 0},
	    {"extended 2e9", true, 20.0f, 2.0e9f, 1.0f, 0},
	    {"extended 3e9", true, 4.0f, 3.0e9f, 1.0f, 0},
	    {"extended infinite", true, 4.0f, inf, 1.0f, 0},
	    {"extended not a number", true, 4.0f, nan, 1.0f, 4},
	    {"frames 1e9", true, 1.0e9f, 0.0f, 1.0f, 256},
	    {"frames not a number", true, nan, 0.0f, 1.0f, 0},
	    // A trail reaching far before frame 1: only frames 1 to 9 are drawn.
	    {"trail 1e9 frames", false, 1.0e9f, 0.0f, 1.0f, 9},
	    {"trail huge frames and skip", false, 3.0e9f, 0.0f, 3.0e9f, 0},
	    {"trail infinite", false, inf, 0.0f, inf, 0},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		layer->drawCount = 0;
		layer->fMotionBlurSubframes.SetValue(0, c.subframes);
		layer->fMotionBlurFrames.SetValue(0, c.frames);
		layer->fMotionBlurExtendedFrames.SetValue(0, c.extended);
		layer->fMotionBlurSkip.SetValue(0, c.skip);
		document.Refresh(10, false, false);
		recorder->frames.clear();
		(void)layer->BeginRender(
		    &document, graphics, *target.Buffer(), scratch, offscreen, settings);
		EXPECT_EQ(layer->drawCount, c.draws);
		// Two visits per sampled frame at most, and the way back.
		EXPECT_LE(recorder->frames.size(), size_t(2 * std::max(c.draws, 1) + 2));
		EXPECT_EQ(document.CurFrame(), 10);
		EXPECT_FALSE(layer->IsRenderingMotionBlur());
	}
}

TEST_F(MotionBlurTest, NothingWithoutLayerEffects)
{
	settings.layerEffects = false;
	BeginAt(10);
	EXPECT_EQ(layer->drawCount, 0);
	layer->fMotionBlur.SetValue(0, false);
	settings.layerEffects = true;
	BeginAt(10);
	EXPECT_EQ(layer->drawCount, 0);
}

} // namespace
