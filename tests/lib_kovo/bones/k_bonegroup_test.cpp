#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_bonegroup.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/document/kovodocreader.h"
#include "lib_kovo/document/kovodocwriter.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/skeleton_test_util.h"
#include "vd_base/foundation/vd_handler.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_notificationcenter.h"
#include "vd_base/foundation/vd_thread.h"

namespace {

std::vector<int32_t> Members(const K_BoneGroup& group)
{
	std::vector<int32_t> members;
	for (int32_t i = 0; i < group.CountBones(); i++)
		members.push_back(group.BoneIDAt(i));
	return members;
}

std::vector<float> KeyValues(const AnimVal& channel)
{
	std::vector<float> values;
	for (int32_t i = 0; i < channel.CountKeys(); i++)
		values.push_back(channel.GetValueByID(i));
	return values;
}

// A skeleton of ten bones with one group holding 4, 7 and 9.
class KBoneGroupTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		for (int32_t i = 0; i < 10; i++)
			skeleton.AddBone(0);
		group = skeleton.AddGroup();
		for (int32_t id : {4, 7, 9})
			group->AddBone(id);
	}

	void ShowPosition(float value)
	{
		group->fActiveBone.SetValue(0, value);
		group->fActiveBone.UpdateCurValue(0);
	}

	K_Skeleton skeleton;
	K_BoneGroup* group = nullptr;
};

class CountingHandler : public VD_Handler {
public:
	void HandleMessage(VD_Message* message) override
	{
		if (message != nullptr && message->fWhat == kBoneGroupChangedCode)
			count++;
	}
	int32_t count = 0;
};

} // namespace

TEST_F(KBoneGroupTest, ActiveBoneFollowsRoundedPosition)
{
	ShowPosition(1.4f);
	EXPECT_EQ(skeleton.Bone(7), group->ActiveBone(true));
	EXPECT_EQ(1, group->ActiveBoneIndex());
	for (float outside : {5.0f, -1.0f}) {
		ShowPosition(outside);
		EXPECT_EQ(skeleton.Bone(4), group->ActiveBone(true)) << outside;
		EXPECT_EQ(-1, group->ActiveBoneIndex());
	}
	K_BoneGroup empty;
	EXPECT_EQ(nullptr, empty.ActiveBone(true));
	EXPECT_EQ(nullptr, empty.Bone(0));
}

TEST_F(KBoneGroupTest, RemovingMemberRenumbersActiveKeys)
{
	group->fActiveBone.SetValue(0, 0.0f);
	group->fActiveBone.SetValue(5, 1.0f);
	group->fActiveBone.SetValue(10, 2.0f);
	group->fActiveBone.SetValue(15, 1.2f);
	group->RemoveBone(7);
	EXPECT_EQ((std::vector<int32_t> {4, 9}), Members(*group));
	EXPECT_EQ((std::vector<float> {0.0f, 1.0f}), KeyValues(group->fActiveBone));
	EXPECT_EQ(10, group->fActiveBone.GetKeyWhen(1));

	group->RemoveBone(3);
	EXPECT_EQ(2, group->CountBones());
	group->RemoveBone(4);
	EXPECT_EQ(1, skeleton.CountGroups());
	group->RemoveBone(9);
	EXPECT_EQ(0, skeleton.CountGroups());
}

TEST_F(KBoneGroupTest, AddingPresentMemberKeepsVisibilityCaches)
{
	ShowPosition(0.0f);
	EXPECT_FALSE(skeleton.Bone(7)->IsGroupVisible(true));
	group->fEnabled = false;
	group->AddBone(7);
	EXPECT_FALSE(skeleton.Bone(7)->IsGroupVisible(true));
	group->AddBone(2);
	EXPECT_TRUE(skeleton.Bone(7)->IsGroupVisible(true));
	EXPECT_EQ((std::vector<int32_t> {4, 7, 9, 2}), Members(*group));
}

TEST_F(KBoneGroupTest, SelectedMemberAndNames)
{
	EXPECT_FALSE(group->HasSelectedBone());
	skeleton.Bone(9)->fSelected = true;
	EXPECT_TRUE(group->HasSelectedBone());
	group->SetName("\"mouths\"");
	EXPECT_STREQ("\"mouths\"", group->Name());
	EXPECT_TRUE(group->ContainsBoneID(9));
	EXPECT_FALSE(group->ContainsBoneID(8));
}

TEST_F(KBoneGroupTest, NotifiesOnceForEachChangeUnlessQuiet)
{
	RecordMainThread();
	CountingHandler handler;
	VD_NotificationCenter::Get()->AddObserver(&handler, kBoneGroupChangedCode);
	ShowPosition(1.0f);
	group->ActiveBone(false);
	group->ActiveBone(false);
	EXPECT_EQ(1, handler.count);
	ShowPosition(2.0f);
	group->ActiveBone(true);
	EXPECT_EQ(1, handler.count);
	ShowPosition(0.0f);
	KovoModelState::Instance().documentCopyCount = 1;
	group->ActiveBone(false);
	KovoModelState::Instance().documentCopyCount = 0;
	EXPECT_EQ(1, handler.count);
	ShowPosition(1.0f);
	group->ActiveBone(false);
	EXPECT_EQ(2, handler.count);
	VD_NotificationCenter::Get()->RemoveObserver(&handler);
}

TEST(KBoneGroupFiles, JsonDropsRepeatsAndShiftsMembersOnly)
{
	K_BoneGroup group;
	group.fEnabled = false;
	group.SetName("eyes");
	for (int32_t id : {2, 5})
		group.AddBone(id);
	group.fActiveBone.SetValue(0, 0.0f);
	group.fActiveBone.SetValue(4, 1.0f);
	std::string text = WrittenJson([&](KovoDocWriter& w) { group.WriteJSON(w); });
	EXPECT_NE(std::string::npos, text.find("\"type\":\"BoneGroup\"")) << text;
	const std::string list = "\"bones\":[2,5]";
	ASSERT_NE(std::string::npos, text.find(list)) << text;
	text.replace(text.find(list), list.size(), "\"bones\":[2,2,5]");

	K_BoneGroup read;
	KovoDocReader reader;
	ASSERT_TRUE(ParseInto(reader, text));
	EXPECT_TRUE(read.ReadJSON(reader, 3));
	EXPECT_EQ((std::vector<int32_t> {5, 8}), Members(read));
	EXPECT_FALSE(read.fEnabled);
	EXPECT_STREQ("eyes", read.Name());
	EXPECT_EQ((std::vector<float> {0.0f, 1.0f}), KeyValues(read.fActiveBone));

	K_BoneGroup bad;
	KovoDocReader badReader;
	ASSERT_TRUE(ParseInto(badReader, "{\"bones\":[1,2.5]}"));
	EXPECT_THROW(bad.ReadJSON(badReader, 0), VD_JSONReader::TypeMismatch);
}

TEST(KBoneGroupFiles, LineFormatKeepsRepeats)
{
	K_BoneGroup group;
	group.SetName("hands");
	for (int32_t id : {2, 5})
		group.AddBone(id);
	group.fActiveBone.SetValue(3, 1.0f);
	LegacyText buffer(56);
	group.WriteLegacy(buffer.Writer());
	std::string text = buffer.Text();
	const std::string list = "2 2 5 ";
	ASSERT_NE(std::string::npos, text.find("\"hands\" 2 2 5 ")) << text;
	text.replace(text.find("2 2 5 "), list.size(), "3 2 2 5 ");

	K_BoneGroup read;
	ASSERT_TRUE(read.ReadLegacy(buffer.Reader(&text), 3)) << text;
	EXPECT_EQ((std::vector<int32_t> {5, 5, 8}), Members(read));
	EXPECT_STREQ("hands", read.Name());
	EXPECT_FLOAT_EQ(1.0f, read.fActiveBone.GetValue(3));

	const std::string broken = "true \"x\" 2 1";
	K_BoneGroup partial;
	EXPECT_FALSE(partial.ReadLegacy(buffer.Reader(&broken), 0));
}

TEST(KBoneGroup, CopyKeepsMembersButNotSkeleton)
{
	K_Skeleton skeleton;
	skeleton.AddBone(0);
	K_BoneGroup* group = skeleton.AddGroup();
	group->AddBone(0);
	group->SetName("g");
	K_BoneGroup copy(*group);
	EXPECT_EQ(nullptr, copy.Skeleton());
	EXPECT_EQ(std::vector<int32_t> {0}, Members(copy));
	EXPECT_STREQ("g", copy.Name());
	EXPECT_FALSE(copy.fActiveBone.Interpolates());
}
