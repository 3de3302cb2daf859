#include <cstdint>

#include <gtest/gtest.h>

#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"

namespace {

// Bones 0 <- 1 <- 2 (each the parent of the next) and a free bone 3.
void BoneLinksChain(K_Skeleton& skeleton)
{
	for (int32_t i = 0; i < 4; i++)
		skeleton.AddBone(0);
	skeleton.Bone(1)->fParent = 0;
	skeleton.Bone(2)->fParent = 1;
}

struct BoneLinkCase {
	const char* what;
	BoneLink kind;
	int32_t id;
	int32_t link;
	bool taken;
};

TEST(KSkeletonLinks, SettersRefuseLoopsAndIndicesOutsideTheList)
{
	const BoneLinkCase cases[] = {
	    {"a free bone under the chain", BoneLink::kParent, 3, 2, true},
	    {"none", BoneLink::kParent, 2, -1, true},
	    {"a bone of its own", BoneLink::kParent, 1, 1, false},
	    {"the chain's root under its leaf", BoneLink::kParent, 0, 2, false},
	    {"the direct child", BoneLink::kParent, 1, 2, false},
	    {"past the list", BoneLink::kParent, 3, 4, false},
	    {"below -1", BoneLink::kParent, 3, -2, false},
	    {"a bone outside the list", BoneLink::kParent, 7, 0, false},
	    {"another chain's kind", BoneLink::kAngleControl, 0, 2, true},
	    {"an angle control of its own", BoneLink::kAngleControl, 2, 2, false},
	    {"a position control", BoneLink::kPosControl, 3, 0, true},
	    {"a scale control past the list", BoneLink::kScaleControl, 0, 9, false},
	};
	for (const BoneLinkCase& c : cases) {
		SCOPED_TRACE(c.what);
		K_Skeleton skeleton;
		BoneLinksChain(skeleton);
		const int32_t before = skeleton.BoneLinkOf(c.id, c.kind);
		EXPECT_EQ(skeleton.SetBoneLink(c.id, c.kind, c.link), c.taken);
		EXPECT_EQ(skeleton.BoneLinkOf(c.id, c.kind), c.taken ? c.link : before);
	}
}

TEST(KSkeletonLinks, ControlLoopsAreRefusedPerKind)
{
	K_Skeleton skeleton;
	BoneLinksChain(skeleton);
	ASSERT_TRUE(skeleton.SetBoneLink(0, BoneLink::kPosControl, 1));
	ASSERT_TRUE(skeleton.SetBoneLink(1, BoneLink::kPosControl, 3));
	EXPECT_FALSE(skeleton.SetBoneLink(3, BoneLink::kPosControl, 0)) << "0 -> 1 -> 3 -> 0";
	EXPECT_TRUE(skeleton.SetBoneLink(3, BoneLink::kScaleControl, 0)) << "a loop only per kind";
	EXPECT_EQ(skeleton.Bone(3)->fScaleControlParent, 0);
}

TEST(KSkeletonLinks, AnEmptySlotIsNeitherALinkNorLinked)
{
	K_Skeleton skeleton;
	BoneLinksChain(skeleton);
	skeleton.DeleteBone(1, true);
	ASSERT_EQ(skeleton.Bone(1), nullptr);
	EXPECT_FALSE(skeleton.SetBoneLink(3, BoneLink::kParent, 1));
	EXPECT_FALSE(skeleton.SetBoneLink(1, BoneLink::kParent, 0));
	EXPECT_EQ(skeleton.BoneLinkOf(1, BoneLink::kParent), -1);
	EXPECT_TRUE(skeleton.SetBoneLink(3, BoneLink::kParent, 2));
}

} // namespace
