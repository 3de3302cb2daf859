#include "lib_kovo/bones/bonelayer.h"

#include <gtest/gtest.h>

#include <string>

#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_bonegroup.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/channels/kovolayerchannel.h"

namespace {

// Rows of the bone layer's list used below.
constexpr int32_t kConsolidatedRow = 2;
constexpr int32_t kBoneAngleRow = 3;
constexpr int32_t kBoneLockRow = 8;
constexpr int32_t kGroupsRow = 13;
constexpr int32_t kSelectedConsolidatedRow = 14;
constexpr int32_t kSelectedAngleRow = 15;
constexpr int32_t kSelectedGroupedRow = 25;
// Colour rows run from tag 11 down to tag 1, three rows each.
constexpr int32_t ColourRow(int32_t tag, int32_t kind)
{
	return 29 + 3 * (11 - tag) + kind;
}

KovoLayerChannel BoneRowInfo(BoneLayer& layer, int32_t row, bool visibleOnly = false,
    bool noCounts = false, bool texts = false)
{
	KovoLayerChannel record;
	record.skipTexts = !texts;
	record.skipSubChannelTotal = noCounts;
	layer.GetChannelInfo(row, record, visibleOnly);
	return record;
}

TEST(BoneLayerChannels, EmptySkeletonRows)
{
	BoneLayer layer;
	ASSERT_EQ(layer.CountChannels(), 94);
	for (int32_t row = 3; row <= 12; row++)
		EXPECT_EQ(BoneRowInfo(layer, row).subChannelCount, 0) << row;
	EXPECT_EQ(BoneRowInfo(layer, 26).subChannelCount, 1);
	EXPECT_EQ(BoneRowInfo(layer, 27).subChannelCount, 1);
	EXPECT_EQ(BoneRowInfo(layer, 28).subChannelCount, 2);
	EXPECT_EQ(layer.Channel(26, 0, nullptr, false), &layer.fWindDirection);
	EXPECT_EQ(layer.Channel(28, 1, nullptr, false), &layer.fWindTurbulentFrequency);
	EXPECT_EQ(layer.Channel(28, 2, nullptr, false), nullptr);
}

TEST(BoneLayerChannels, GroupEntriesFollowTheOwnOnes)
{
	BoneLayer layer;
	EXPECT_EQ(BoneRowInfo(layer, 62).channelID, 10114);
	EXPECT_EQ(layer.Channel(62, 0, nullptr, false), layer.GetLayerOrdering());
	EXPECT_EQ(layer.Channel(63, 0, nullptr, false), &layer.fPhysicsSwitch);
	EXPECT_EQ(BoneRowInfo(layer, 64).channelID, 10000);
	EXPECT_EQ(layer.Channel(64, 0, nullptr, false), &layer.fTranslation);
	// The group's marker entries are not listed again.
	for (int32_t row = 2; row < layer.CountChannels(); row++) {
		const int32_t id = BoneRowInfo(layer, row).channelID;
		EXPECT_NE(id, 10130) << row;
		EXPECT_NE(id, 10025) << row;
	}
}

TEST(BoneLayerChannels, RowIdentitiesAndFlags)
{
	BoneLayer layer;
	const struct {
		int32_t row;
		int32_t id;
		bool selection;
		bool angles;
		bool groupEnd;
	} cases[] = {{0, 10130, false, false, false}, {kConsolidatedRow, 10107, false, false, false},
	    {kBoneAngleRow, 10053, false, true, false}, {kGroupsRow, 10106, false, false, true},
	    {kSelectedAngleRow, 10054, true, true, false}, {kSelectedGroupedRow, 10108, true, false, true},
	    {26, 10110, false, true, false}, {ColourRow(11, 0), 10065, false, true, false},
	    {ColourRow(1, 0), 10055, false, true, false}, {ColourRow(1, 1), 10068, false, false, false},
	    {ColourRow(1, 2), 10081, false, false, true}};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.row);
		const KovoLayerChannel record = BoneRowInfo(layer, c.row);
		EXPECT_EQ(record.channelID, c.id);
		EXPECT_EQ(record.selectionBased, c.selection);
		EXPECT_EQ(record.angular, c.angles);
		EXPECT_EQ(record.lastInGroup, c.groupEnd);
	}
	EXPECT_FALSE(BoneRowInfo(layer, kConsolidatedRow).layerKeyed);
	EXPECT_TRUE(BoneRowInfo(layer, 20).switchedByBool);
	EXPECT_TRUE(BoneRowInfo(layer, 12).graphable);

	const KovoLayerChannel red = BoneRowInfo(layer, ColourRow(1, 2), false, false, true);
	EXPECT_STREQ(red.name.Buffer(), "Red Bone Scale");
	EXPECT_STREQ(red.groupName.Buffer(), "Colored Bones");
	const KovoLayerChannel cadet = BoneRowInfo(layer, ColourRow(10, 0), false, false, true);
	EXPECT_STREQ(cadet.name.Buffer(), "Cadet Blue Bone Angle");
}

// Bones 0 to 3 red (1 hidden), bone 4 red but in a group whose active bone is bone 5, bone 6
// a child of grouped bone 5.
class BoneRows : public ::testing::Test {
protected:
	void SetUp() override
	{
		K_Skeleton& skeleton = *layer.Skeleton();
		for (int32_t i = 0; i < 7; i++)
			skeleton.AddBone(0);
		for (int32_t i = 0; i < 5; i++)
			skeleton.Bone(i)->SetTags(1);
		skeleton.Bone(1)->fHidden = true;
		skeleton.Bone(6)->fParent = 5;
		K_BoneGroup* group = skeleton.AddGroup();
		group->AddBone(5);
		group->AddBone(4);
		group->fActiveBone.SetValue(0, 0.0f);
		group->fActiveBone.SetCurValue(0.0f);
		skeleton.MarkGroupVisibilityUnknown();
		ASSERT_FALSE(skeleton.Bone(4)->IsGroupVisible(true));
		ASSERT_TRUE(skeleton.Bone(5)->IsGroupVisible(true));
	}

	BoneLayer layer;
};

TEST_F(BoneRows, ColourRowsCountShownBonesOfTheirTag)
{
	// The colour rows read the counters that the angle row refreshes.
	(void)BoneRowInfo(layer, kBoneAngleRow);
	EXPECT_EQ(layer.VisibleBoneCount(1), 3);
	for (int32_t kind = 0; kind < 3; kind++)
		EXPECT_EQ(BoneRowInfo(layer, ColourRow(1, kind)).subChannelCount, 3) << kind;
	EXPECT_EQ(BoneRowInfo(layer, ColourRow(2, 0)).subChannelCount, 0);
	EXPECT_TRUE(layer.HasColoredBones());
	EXPECT_EQ(layer.Channel(ColourRow(1, 0), 1, nullptr, true),
	    &layer.Skeleton()->Bone(2)->fAnimAngle);
	EXPECT_EQ(layer.Channel(ColourRow(1, 1), 0, nullptr, true), &layer.Skeleton()->Bone(0)->fAnimPos);

	// A counter changes only when the angle row is asked again.
	layer.Skeleton()->Bone(3)->SetTags(0);
	EXPECT_EQ(BoneRowInfo(layer, ColourRow(1, 0)).subChannelCount, 3);
	(void)BoneRowInfo(layer, kBoneAngleRow);
	EXPECT_EQ(BoneRowInfo(layer, ColourRow(1, 0)).subChannelCount, 2);

	BoneLayer plain;
	plain.Skeleton()->AddBone(0);
	EXPECT_FALSE(plain.HasColoredBones());
}

TEST_F(BoneRows, HiddenBonesCountOnlyWithoutVisibleOnly)
{
	EXPECT_EQ(BoneRowInfo(layer, kBoneAngleRow).subChannelCount, 7);
	EXPECT_EQ(BoneRowInfo(layer, kBoneAngleRow, true).subChannelCount, 5);
	EXPECT_EQ(BoneRowInfo(layer, kBoneLockRow, true).subChannelCount, 15);
	EXPECT_EQ(layer.Channel(kBoneAngleRow, 1, nullptr, true), &layer.Skeleton()->Bone(2)->fAnimAngle);
	EXPECT_EQ(layer.Channel(kBoneAngleRow, 1, nullptr, false), &layer.Skeleton()->Bone(1)->fAnimAngle);
	EXPECT_EQ(layer.Channel(kBoneLockRow, 4, nullptr, false),
	    &layer.Skeleton()->Bone(1)->fIKParentTarget);
}

TEST_F(BoneRows, GroupedBonesAndTheirSelection)
{
	// Bones 4 and 5 are members, bone 6 inherits its parent's group.
	EXPECT_EQ(BoneRowInfo(layer, kConsolidatedRow).subChannelCount, 36);
	EXPECT_EQ(layer.Channel(kConsolidatedRow, 24, nullptr, false),
	    &layer.Skeleton()->Bone(6)->fAnimAngle);
	EXPECT_EQ(layer.Channel(kConsolidatedRow, 35, nullptr, false),
	    &layer.Skeleton()->Bone(6)->fIKGlobalAngle);
	EXPECT_EQ(BoneRowInfo(layer, kGroupsRow).subChannelCount, 1);
	EXPECT_EQ(BoneRowInfo(layer, kSelectedConsolidatedRow).subChannelCount, 0);

	layer.Skeleton()->Bone(5)->fSelected = true;
	layer.Skeleton()->Bone(0)->fSelected = true;
	EXPECT_EQ(BoneRowInfo(layer, kSelectedConsolidatedRow).subChannelCount, 36);
	EXPECT_EQ(BoneRowInfo(layer, kSelectedAngleRow).subChannelCount, 2);
	EXPECT_EQ(BoneRowInfo(layer, kSelectedGroupedRow).subChannelCount, 1);
	EXPECT_EQ(layer.Channel(kSelectedGroupedRow, 0, nullptr, false),
	    &layer.Skeleton()->Group(0)->fActiveBone);
	EXPECT_EQ(layer.Channel(kSelectedAngleRow, 1, nullptr, false),
	    &layer.Skeleton()->Bone(5)->fAnimAngle);
	// Counts that walk the bones are left out when none are asked for.
	for (const int32_t row : {kConsolidatedRow, kSelectedConsolidatedRow, kSelectedAngleRow, 20,
	         kSelectedGroupedRow})
		EXPECT_EQ(BoneRowInfo(layer, row, false, true).subChannelCount, 0) << row;
	EXPECT_EQ(BoneRowInfo(layer, kBoneAngleRow, false, true).subChannelCount, 7);
}

} // namespace

// A tagged bone's angle is listed under its colour row as well: an additive blend must still add
// the action once, as it does for an untagged bone with the same keys.
TEST(BoneLayerChannels, AdditiveBlendCountsATaggedBonesAngleOnce)
{
	BoneLayer layer;
	K_Bone* tagged = layer.Skeleton()->AddBone(0);
	K_Bone* plain = layer.Skeleton()->AddBone(0);
	tagged->SetTags(1);
	layer.ActivateAction("Smile");
	for (K_Bone* bone : {tagged, plain})
		bone->fAnimAngle.SetValue(1, 10.0f);
	layer.ActivateAction(nullptr);
	for (K_Bone* bone : {tagged, plain})
		bone->fAnimAngle.SetValue(40, 8.0f);
	(void)BoneRowInfo(layer, kBoneAngleRow);
	ASSERT_EQ(layer.Channel(ColourRow(1, 0), 0, nullptr, true), &tagged->fAnimAngle);

	const char* names[] = {"Smile"};
	const float weights[] = {0.5f};
	ASSERT_TRUE(layer.BlendActions(20, 2, 1, names, weights, nullptr));
	ASSERT_TRUE(plain->fAnimAngle.HasKey(20));
	EXPECT_FLOAT_EQ(tagged->fAnimAngle.GetValue(20), plain->fAnimAngle.GetValue(20));
}
