#include "lib_kovo/bones/k_skeleton.h"

#include <gtest/gtest.h>

#include <string>

#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/skeleton_test_util.h"
#include "vd_base/foundation/vd_memstream.h"

namespace {

// Three bones, the last two under dynamics, with their dynamics state set apart.
void DynamicSkeleton(K_Skeleton& skeleton)
{
	AddRestBone(skeleton, -1, VD_Vector2(0.0f, 0.0f), 0.0f, 1.0f);
	for (int32_t i = 1; i <= 2; i++) {
		K_Bone* bone = AddRestBone(skeleton, i - 1, VD_Vector2(float(i), 0.0f), 0.0f, 0.5f);
		bone->fBoneDynamics.SetValue(0, true);
		bone->fBoneDynamics.SetCurValue(true);
		bone->fDynBase = VD_Vector2(0.25f * float(i), -1.5f);
		bone->fDynTip = VD_Vector2(2.0f, 0.125f * float(i));
		bone->fDynAngle = 0.5f + float(i);
		bone->fDynAcceleration = -3.0f;
		bone->fDynVelocity = 0.75f * float(i);
		bone->fDynFlip = -1.0f;
	}
}

std::string StreamText(VD_MemStream& stream)
{
	return std::string(stream.Data(), size_t(stream.Size()));
}

} // namespace

TEST(SkeletonDynamicsState, SavesEightNumbersPerDynamicBone)
{
	K_Skeleton skeleton;
	DynamicSkeleton(skeleton);
	VD_MemStream stream;
	ASSERT_FALSE(stream.IsOpen());
	skeleton.SaveDynamicsState(stream);
	ASSERT_TRUE(stream.IsOpen());
	EXPECT_EQ(StreamText(stream),
	    "3\n0.25 -1.5 2 0.125 1.5 -3 0.75\n-1\n0.5 -1.5 2 0.25 2.5 -3 1.5\n-1\n");
}

TEST(SkeletonDynamicsState, RestoreBringsBackEachSavedState)
{
	K_Skeleton skeleton;
	DynamicSkeleton(skeleton);
	VD_MemStream saved;
	skeleton.SaveDynamicsState(saved);
	K_Bone& bone = *skeleton.Bone(2);
	bone.fDynAngle = 9.0f;
	bone.fDynBase = VD_Vector2(7.0f, 7.0f);
	bone.fDynFlip = 1.0f;
	skeleton.RestoreDynamicsState(saved);
	EXPECT_FLOAT_EQ(bone.fDynAngle, 2.5f);
	EXPECT_FLOAT_EQ(bone.fDynBase.x, 0.5f);
	EXPECT_FLOAT_EQ(bone.fDynFlip, -1.0f);
	// Saving again rewrites the stream from its start.
	skeleton.SaveDynamicsState(saved);
	skeleton.SaveDynamicsState(saved);
	EXPECT_EQ(StreamText(saved).rfind("3\n0.25 ", 0), 0u);
}

TEST(SkeletonDynamicsState, ClosedOrForeignStreamsChangeNothing)
{
	K_Skeleton skeleton;
	DynamicSkeleton(skeleton);
	VD_MemStream closed;
	skeleton.RestoreDynamicsState(closed);
	EXPECT_FLOAT_EQ(skeleton.Bone(1)->fDynAngle, 1.5f);

	// A state saved from another bone count is left alone.
	K_Skeleton other;
	DynamicSkeleton(other);
	AddRestBone(other, -1, VD_Vector2(0.0f, 0.0f), 0.0f, 1.0f);
	other.Bone(1)->fDynAngle = 40.0f;
	VD_MemStream foreign;
	other.SaveDynamicsState(foreign);
	skeleton.RestoreDynamicsState(foreign);
	EXPECT_FLOAT_EQ(skeleton.Bone(1)->fDynAngle, 1.5f);
}
