#include "lib_kovo/document/kovodoc.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/channels/animval.h"
#include "lib_kovo/channels/interpsetting.h"
#include "lib_kovo/group/grouplayer.h"

namespace {

constexpr int32_t kBakeEnd = 12;

// A bone at the origin along x, and a second root bone it reaches for by inverse kinematics,
// moving from above it to its left over the range.
BoneLayer* AddReachingRig(KovoDoc& document)
{
	auto owned = std::make_unique<BoneLayer>();
	BoneLayer* layer = owned.get();
	layer->SetName("Rig");
	K_Skeleton& skeleton = *layer->Skeleton();
	K_Bone* arm = skeleton.AddBone(0);
	arm->SetName("Arm");
	arm->fLength = 1.0f;
	arm->fAnimPos.SetValue(0, VD_Vector2(0.0f, 0.0f));
	arm->fAnimAngle.SetValue(0, 0.0f);
	arm->fTargetBone.SetValue(0, 1.0f);
	K_Bone* target = skeleton.AddBone(0);
	target->SetName("Target");
	target->fLength = 0.1f;
	target->fAnimPos.SetValue(0, VD_Vector2(0.0f, 2.0f));
	target->fAnimPos.SetValue(1, VD_Vector2(0.0f, 2.0f));
	target->fAnimPos.SetValue(kBakeEnd, VD_Vector2(-2.0f, 0.5f));
	target->fAnimPos.SetKeyInterp(1, INTERP_LINEAR, 0.1f, 0.5f);
	target->fAnimAngle.SetValue(0, 0.0f);
	document.AddLayer(std::move(owned));
	return layer;
}

std::vector<int32_t> KeyFrames(const AnimChannel& channel)
{
	std::vector<int32_t> frames;
	for (int32_t id = 0; id < channel.CountKeys(); id++)
		frames.push_back(channel.GetKeyWhen(id));
	return frames;
}

std::vector<int32_t> FramesFrom(int32_t first, int32_t last)
{
	std::vector<int32_t> frames;
	for (int32_t f = first; f <= last; f++)
		frames.push_back(f);
	return frames;
}

} // namespace

TEST(DocumentBake, ABoneDrivenByIKGetsStepKeysOnEveryFrameOfACopy)
{
	KovoDoc document;
	document.SetEndFrame(kBakeEnd);
	BoneLayer* rig = AddReachingRig(document);
	const std::vector<int32_t> keysBefore = KeyFrames(rig->Skeleton()->Bone(0)->fAnimAngle);

	KovoDoc copy(&document, true);
	copy.BakeAllActions();

	auto* bakedRig = dynamic_cast<BoneLayer*>(copy.Layer(0));
	ASSERT_NE(bakedRig, nullptr);
	const K_Bone& arm = *bakedRig->Skeleton()->Bone(0);
	std::vector<int32_t> expected {0};
	for (int32_t f : FramesFrom(1, kBakeEnd))
		expected.push_back(f);
	EXPECT_EQ(KeyFrames(arm.fAnimAngle), expected);
	for (int32_t f = 1; f <= kBakeEnd; f++)
		EXPECT_EQ(arm.fAnimAngle.GetKeyInterpMode(f), INTERP_STEP) << "frame " << f;
	// The keys hold the solved pose: the arm points at the target at either end.
	EXPECT_NEAR(arm.fAnimAngle.GetValue(1), 1.5707964f, 1e-2f);
	EXPECT_NEAR(arm.fAnimAngle.GetValue(kBakeEnd), std::atan2(0.5f, -2.0f), 1e-2f);
	EXPECT_EQ(arm.fAnimAngle.ActionByName("_VD_Temp_Bake_"), nullptr);
	EXPECT_STREQ(copy.CurrentDocAction(), "");

	// The open document keeps its keys.
	EXPECT_EQ(KeyFrames(rig->Skeleton()->Bone(0)->fAnimAngle), keysBefore);
}

TEST(DocumentBake, ChannelsThatFollowTheirKeysGetNothingNew)
{
	KovoDoc document;
	document.SetEndFrame(kBakeEnd);
	auto owned = std::make_unique<GroupLayer>();
	GroupLayer* group = owned.get();
	document.AddLayer(std::move(owned));
	for (int32_t f = 0; f <= kBakeEnd; f++) {
		group->fTranslation.SetValue(f, VD_Vector3(0.1f * f, 0.0f, 0.0f));
		group->fTranslation.SetKeyInterp(f, INTERP_LINEAR, 0.1f, 0.5f);
	}
	document.BakeAllActions();
	EXPECT_EQ(KeyFrames(group->fTranslation), FramesFrom(0, kBakeEnd));
	for (int32_t f = 0; f <= kBakeEnd; f++)
		EXPECT_EQ(group->fTranslation.GetKeyInterpMode(f), INTERP_LINEAR) << "frame " << f;
	// A channel with a single key and nothing moving it stays single.
	EXPECT_EQ(group->fScale.CountKeys(), 1);
}

TEST(DocumentBake, ARecordingStepKeepsWhatTheChannelShows)
{
	KovoDoc document;
	document.SetEndFrame(kBakeEnd);
	auto owned = std::make_unique<GroupLayer>();
	GroupLayer* group = owned.get();
	document.AddLayer(std::move(owned));
	document.Refresh(5, false, false);
	// A tool moved the layer without keying it.
	group->fTranslation.SetCurValue(VD_Vector3(0.5f, 0.25f, 0.0f));
	document.BakeLayer(group, true);
	EXPECT_EQ(group->fTranslation.CurValue().x, 0.5f);
	EXPECT_EQ(group->fTranslation.CountKeys(), 1);
	ASSERT_NE(group->fTranslation.ActionByName("_VD_Temp_Bake_"), nullptr);

	document.BakeLayer(group, false);
	EXPECT_EQ(group->fTranslation.ActionByName("_VD_Temp_Bake_"), nullptr);
	EXPECT_EQ(KeyFrames(group->fTranslation), (std::vector<int32_t> {0, 5}));
	EXPECT_NEAR(group->fTranslation.GetValue(5).x, 0.5f, 1e-6f);
	EXPECT_EQ(group->fTranslation.GetKeyInterpMode(5), INTERP_STEP);
}
