#include "lib_kovo/layers/kovolayer.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/particles/particlelayer.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/channels/kovolayerchannel.h"

namespace {

class ActionProbe : public KovoLayer {
public:
	void SetOffset(int32_t offset) { fTimingOffset = offset; }
};

class ActionGroupProbe : public GroupLayer {
public:
	void SetOffset(int32_t offset) { fTimingOffset = offset; }
};

// Makes a layer of the kind inside the group, which owns it.
template <typename T> T* AddChild(GroupLayer& group)
{
	auto owned = std::make_unique<T>();
	T* layer = owned.get();
	group.AddLayer(std::move(owned), false);
	return layer;
}

template <typename T> T* AddTopActionLayer(KovoDoc& document)
{
	auto owned = std::make_unique<T>();
	T* layer = owned.get();
	document.AddLayer(std::move(owned));
	return layer;
}

std::vector<std::string> Names(const KovoLayer& layer)
{
	std::vector<std::string> names;
	for (int32_t i = 0; i < layer.CountActions(); i++)
		names.emplace_back(layer.ActionName(i));
	return names;
}

// Records one action on the layer: the z rotation reaches value at frame 1 (a single-frame pose)
// or at frame length.
void RecordRotation(KovoLayer& layer, const char* action, float value, int32_t length = 1)
{
	layer.ActivateAction(action);
	layer.fRotationZ.SetValue(length, value);
	layer.ActivateAction(nullptr);
}

// A group holding two plain layers; the pointers borrow from the group.
struct Family {
	ActionGroupProbe group;
	ActionProbe* a = AddChild<ActionProbe>(group);
	ActionProbe* b = AddChild<ActionProbe>(group);
};

TEST(KovoLayerActions, ActivateOnGroupCreatesInChildrenAndSwitchesEveryChannel)
{
	Family family;
	family.group.ActivateAction("Walk", true);
	for (KovoLayer* layer : std::vector<KovoLayer*> {&family.group, family.a, family.b}) {
		EXPECT_STREQ(layer->CurrentAction(), "Walk");
		EXPECT_EQ(Names(*layer), std::vector<std::string> {"Walk"});
		EXPECT_STREQ(layer->fTranslation.CurrentAction(), "Walk");
		EXPECT_STREQ(layer->fLayerColor.CurrentAction(), "Walk");
	}

	family.group.ActivateAction(nullptr, true);
	for (KovoLayer* layer : std::vector<KovoLayer*> {&family.group, family.a, family.b}) {
		EXPECT_STREQ(layer->CurrentAction(), "");
		EXPECT_STREQ(layer->fTranslation.CurrentAction(), "");
		EXPECT_EQ(layer->CountActions(), 1);
	}
}

TEST(KovoLayerActions, ActivateWithoutCreateLeavesEverythingAlone)
{
	Family family;
	family.group.ActivateAction("Walk", false);
	EXPECT_EQ(family.group.CountActions(), 0);
	EXPECT_EQ(family.a->CountActions(), 0);
	EXPECT_STREQ(family.group.fTranslation.CurrentAction(), "");
}

TEST(KovoLayerActions, NewActionShowsNoMarkerAtFrameZero)
{
	ActionProbe layer;
	layer.ActivateAction("Blink");
	const AnimChannel* markers = layer.fTimelineMarkers.ActiveAction();
	ASSERT_NE(markers, nullptr);
	EXPECT_FALSE(markers->HasKey(0));
	EXPECT_TRUE(markers->HasKey(KovoLayer::kMarkerSentinelFrame));
	EXPECT_STREQ(layer.fTimelineMarkers.GetValue(KovoLayer::kMarkerSentinelFrame), "");
}

TEST(KovoLayerActions, ActivatingTheCurrentActionSwitchesNoChannelButStillRecurses)
{
	Family family;
	family.group.ActivateAction("Walk");
	// Moved off the action behind the layer's back: no change flag means no switch back.
	family.group.fAlpha.ActivateAction(nullptr);
	ActionProbe* third = AddChild<ActionProbe>(family.group);

	family.group.ActivateAction("Walk");
	EXPECT_STREQ(family.group.fAlpha.CurrentAction(), "");
	EXPECT_STREQ(third->CurrentAction(), "Walk");
	EXPECT_STREQ(third->fAlpha.CurrentAction(), "Walk");
}

TEST(KovoLayerActions, ActivateKeepsTheReferenceFlag)
{
	ActionProbe layer;
	layer.fBlur.SetLayerChannelFlag(true);
	layer.ActivateAction("Walk");
	EXPECT_TRUE(layer.fBlur.LayerChannelFlag());
	layer.ActivateAction(nullptr);
	EXPECT_TRUE(layer.fBlur.LayerChannelFlag());
}

TEST(KovoLayerActions, LookupsAreExactAndCaseSensitive)
{
	ActionProbe layer;
	layer.ActivateAction("Walk");
	layer.ActivateAction("Run");
	layer.ActivateAction(nullptr);
	EXPECT_TRUE(layer.HasAction("Run"));
	EXPECT_FALSE(layer.HasAction("run"));
	EXPECT_FALSE(layer.HasAction(nullptr));
	EXPECT_EQ(layer.ActionID("Run"), 1);
	EXPECT_EQ(layer.ActionID("Ru"), -1);
	EXPECT_EQ(layer.ActionName(2), nullptr);
}

TEST(KovoLayerActions, RenameTheCurrentActionKeepsItCurrent)
{
	Family family;
	RecordRotation(*family.a, "Wave", 2.0f);
	family.group.ActivateAction("Wave");
	family.group.RenameAction("Wave", "Greet");

	for (KovoLayer* layer : std::vector<KovoLayer*> {&family.group, family.a, family.b}) {
		EXPECT_STREQ(layer->CurrentAction(), "Greet");
		EXPECT_EQ(Names(*layer), std::vector<std::string> {"Greet"});
		EXPECT_STREQ(layer->fRotationZ.CurrentAction(), "Greet");
	}
	EXPECT_EQ(family.a->fRotationZ.ActionByName("Wave"), nullptr);
	ASSERT_NE(family.a->fRotationZ.ActionByName("Greet"), nullptr);
	EXPECT_FLOAT_EQ(family.a->fRotationZ.GetValue(1), 2.0f);
}

TEST(KovoLayerActions, RenameOfAnUnknownActionChangesNothing)
{
	Family family;
	family.a->ActivateAction("Wave");
	family.a->ActivateAction(nullptr);
	// The group lacks the action, so its children are not visited.
	family.group.RenameAction("Wave", "Greet");
	EXPECT_EQ(Names(*family.a), std::vector<std::string> {"Wave"});
}

TEST(KovoLayerActions, DeleteTheCurrentActionReturnsToTheMainTimeline)
{
	ActionProbe layer;
	layer.ActivateAction("A");
	layer.ActivateAction("B");
	layer.ActivateAction("C");
	layer.SetActionPoseValue(0, 'A');
	layer.SetActionPoseValue(1, 'B');
	layer.SetActionPoseValue(2, 'C');
	layer.ActivateAction("B");

	layer.DeleteAction("B");
	EXPECT_STREQ(layer.CurrentAction(), "");
	EXPECT_EQ(Names(layer), (std::vector<std::string> {"A", "C"}));
	EXPECT_EQ(layer.ActionPoseValue(0), 'A');
	EXPECT_EQ(layer.ActionPoseValue(1), 'C');
	EXPECT_STREQ(layer.fTranslation.CurrentAction(), "");
	EXPECT_EQ(layer.fTranslation.ActionByName("B"), nullptr);
	EXPECT_NE(layer.fTranslation.ActionByName("C"), nullptr);
}

TEST(KovoLayerActions, DeleteRemovesTheChannelActionsEvenWhenTheListLacksIt)
{
	ActionProbe layer;
	layer.fBlur.ActivateAction("Stray");
	layer.fBlur.ActivateAction(nullptr);
	layer.DeleteAction("Stray");
	EXPECT_EQ(layer.fBlur.CountActions(), 0);
}

TEST(KovoLayerActions, ReorderMovesNamesPosesAndCachedDurations)
{
	struct Case {
		const char* name;
		const char* after;
		std::vector<std::string> order;
	};
	const Case cases[] = {
	    {"C", nullptr, {"C", "A", "B", "D"}},
	    {"C", "", {"C", "A", "B", "D"}},
	    {"B", "B", {"A", "C", "B", "D"}},
	    {"A", "C", {"B", "C", "A", "D"}},
	    {"D", "A", {"A", "D", "B", "C"}},
	    {"D", "D", {"A", "B", "C", "D"}},
	    {"Z", nullptr, {"A", "B", "C", "D"}},
	    {"A", "Z", {"A", "B", "C", "D"}},
	};
	for (const Case& c : cases) {
		ActionProbe layer;
		const char* names[] = {"A", "B", "C", "D"};
		for (int32_t i = 0; i < 4; i++) {
			RecordRotation(layer, names[i], 1.0f, i + 1);
			layer.SetActionPoseValue(i, names[i][0]);
		}
		for (const char* name : names)
			(void)layer.ActionDuration(name);

		layer.ReorderAction(c.name, c.after);
		SCOPED_TRACE(std::string(c.name) + " after " + (c.after != nullptr ? c.after : "(none)"));
		ASSERT_EQ(Names(layer), c.order);
		for (int32_t i = 0; i < 4; i++) {
			EXPECT_EQ(layer.ActionPoseValue(i), c.order[i][0]);
			// Each action runs to the frame of its letter's place in the alphabet.
			EXPECT_EQ(layer.ActionDuration(c.order[i].c_str()), c.order[i][0] - 'A' + 1);
		}
	}
}

TEST(KovoLayerActions, ReorderPastThePoseTableStaysInsideIt)
{
	constexpr int32_t kCount = KovoLayer::kMaxActionPoses + 2;
	ActionProbe layer;
	layer.SetLabelColor(7);
	for (int32_t i = 0; i < kCount; i++) {
		layer.ActivateAction(VD_String("a%d", i).Buffer());
		layer.SetActionPoseValue(i, i + 1000);
	}
	layer.ActivateAction(nullptr);
	EXPECT_EQ(layer.ActionPoseValue(kCount - 1), 0);

	// An action without a pose value moves to the front: it has none there either.
	layer.ReorderAction("a129", nullptr);
	EXPECT_STREQ(layer.ActionName(0), "a129");
	EXPECT_EQ(layer.ActionPoseValue(0), 0);
	EXPECT_EQ(layer.ActionPoseValue(1), 1000);
	EXPECT_EQ(layer.ActionPoseValue(127), 1126);

	// The first action moves past the table: its value leaves it, a valueless one comes in.
	layer.ReorderAction("a129", "a128");
	EXPECT_STREQ(layer.ActionName(kCount - 1), "a129");
	EXPECT_EQ(layer.ActionPoseValue(0), 1000);
	EXPECT_EQ(layer.ActionPoseValue(126), 1126);
	EXPECT_EQ(layer.ActionPoseValue(127), 0);
	EXPECT_EQ(layer.CountActions(), kCount);
	// Nothing beyond the table was written.
	EXPECT_EQ(layer.LabelColor(), 7);
	EXPECT_EQ(layer.QualityFlags(), KovoLayer::kDefaultQualityFlags);
}

TEST(KovoLayerActions, DurationOfAGroupIsTheLongestAndIsRecomputedAfterEditing)
{
	Family family;
	family.group.ActivateAction("Walk");
	family.group.fAlpha.SetValue(3, 0.5f);
	family.b->fTranslation.SetValue(7, VD_Vector3(1.0f, 0.0f, 0.0f));
	family.group.ActivateAction(nullptr);
	EXPECT_EQ(family.group.ActionDuration("Walk"), 7);

	family.group.ActivateAction("Walk");
	family.group.fAlpha.SetValue(12, 0.1f);
	// While the layer is inside the action it answers from its own cache for other actions.
	family.group.ActivateAction(nullptr);
	EXPECT_EQ(family.group.ActionDuration("Walk"), 12);
	EXPECT_EQ(family.group.ActionDuration("Missing"), 0);
}

TEST(KovoLayerActions, InsertShiftsByTheTimingOffsetAndNeverIntoItself)
{
	ActionProbe layer;
	layer.SetOffset(5);
	RecordRotation(layer, "Nod", 3.0f, 2);
	layer.InsertAction("Nod", 10, false);
	EXPECT_TRUE(layer.fRotationZ.HasKey(16));
	EXPECT_FLOAT_EQ(layer.fRotationZ.GetValue(16), 3.0f);
	EXPECT_FALSE(layer.fRotationZ.HasKey(11));

	ActionProbe inside;
	RecordRotation(inside, "Nod", 3.0f, 2);
	inside.ActivateAction("Nod");
	const int32_t keys = inside.fRotationZ.ActiveAction()->CountKeys();
	inside.InsertAction("Nod", 10, false);
	EXPECT_EQ(inside.fRotationZ.ActiveAction()->CountKeys(), keys);
}

TEST(KovoLayerActions, InsertByReferenceLeavesAPoseKey)
{
	ActionProbe layer;
	RecordRotation(layer, "Nod", 3.0f, 2);
	layer.InsertAction("Nod", 20, true);
	EXPECT_EQ(layer.fRotationZ.GetKeyInterpMode(20), INTERP_POSE);
	EXPECT_FLOAT_EQ(layer.fRotationZ.GetValue(21), 3.0f);
}

TEST(KovoLayerActions, ClearForgetsNamesAndPosesButNotChannels)
{
	ActionProbe layer;
	RecordRotation(layer, "Nod", 3.0f);
	layer.SetActionPoseValue(0, 'N');
	layer.ActivateAction("Nod");
	layer.ClearActions();
	EXPECT_EQ(layer.CountActions(), 0);
	EXPECT_STREQ(layer.CurrentAction(), "");
	EXPECT_EQ(layer.ActionPoseValue(0), 0);
	EXPECT_NE(layer.fRotationZ.ActionByName("Nod"), nullptr);

	layer.CollectActionNames();
	EXPECT_EQ(Names(layer), std::vector<std::string> {"Nod"});
	EXPECT_EQ(layer.ActionPoseValue(0), 0);
}

TEST(KovoLayerActions, DurationsCachedBeforeClearingAreNotReused)
{
	ActionProbe layer;
	RecordRotation(layer, "A", 1.0f, 1);
	RecordRotation(layer, "B", 1.0f, 2);
	EXPECT_EQ(layer.ActionDuration("A"), 1);
	EXPECT_EQ(layer.ActionDuration("B"), 2);

	// As before a read: the list starts again and other names of the same count come in.
	layer.ClearActions();
	layer.DeleteAction("A");
	layer.fRotationZ.ActivateAction("C");
	layer.fRotationZ.SetValue(5, 1.0f);
	layer.fRotationZ.ActivateAction(nullptr);
	layer.CollectActionNames();
	ASSERT_EQ(Names(layer), (std::vector<std::string> {"B", "C"}));
	EXPECT_EQ(layer.ActionDuration("B"), 2);
	EXPECT_EQ(layer.ActionDuration("C"), 5);
}

// Key-mode blending of single-frame poses.
class BlendTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		RecordRotation(layer, "Smile", 10.0f);
		RecordRotation(layer, "Frown", 20.0f);
		// Runs over two frames: no pose for the key modes.
		RecordRotation(layer, "Walk", 30.0f, 2);
	}

	bool Blend(int32_t frame, int32_t mode, std::vector<const char*> names,
	    std::vector<float> weights, const int32_t* frames = nullptr)
	{
		return layer.BlendActions(
		    frame, mode, static_cast<int32_t>(names.size()), names.data(), weights.data(), frames);
	}

	ActionProbe layer;
};

TEST_F(BlendTest, AddToRestPoseKeysHalfTheAction)
{
	EXPECT_TRUE(Blend(20, 1, {"Smile"}, {0.5f}));
	EXPECT_TRUE(layer.fRotationZ.HasKey(20));
	EXPECT_FLOAT_EQ(layer.fRotationZ.GetValue(20), 5.0f);
	// Channels whose action has no keys after frame 0 take no part.
	EXPECT_FALSE(layer.fAlpha.HasKey(20));
}

TEST_F(BlendTest, AddToPresentAnimationStartsFromTheValueAtTheFrame)
{
	layer.fRotationZ.SetValue(40, 8.0f);
	const float present = layer.fRotationZ.GetValue(20);
	EXPECT_TRUE(Blend(20, 2, {"Smile"}, {0.5f}));
	EXPECT_FLOAT_EQ(layer.fRotationZ.GetValue(20), present + 5.0f);
}

TEST_F(BlendTest, WeightedAverageFillsWithTheBaseOrDividesBySum)
{
	layer.fRotationZ.SetValue(0, 4.0f);
	EXPECT_TRUE(Blend(20, 0, {"Smile", "Frown"}, {0.3f, 0.2f}));
	EXPECT_NEAR(layer.fRotationZ.GetValue(20), 0.3f * 10.0f + 0.2f * 20.0f + 0.5f * 4.0f, 1e-4f);

	EXPECT_TRUE(Blend(30, 0, {"Smile", "Frown"}, {1.0f, 1.0f}));
	EXPECT_NEAR(layer.fRotationZ.GetValue(30), 15.0f, 1e-4f);
}

TEST_F(BlendTest, KeyModesIgnoreActionsLongerThanOneFrame)
{
	EXPECT_FALSE(Blend(20, 1, {"Walk"}, {1.0f}));
	EXPECT_FALSE(layer.fRotationZ.HasKey(20));
}

TEST_F(BlendTest, NothingHappensWithoutWeightOrForAnUnsuitedKind)
{
	EXPECT_FALSE(Blend(20, 1, {"Smile"}, {0.0000001f}));
	EXPECT_FALSE(Blend(20, 3, {"Smile"}, {1.0f}));
	EXPECT_FALSE(Blend(20, 4, {"Smile"}, {1.0f}));
	EXPECT_FALSE(layer.fRotationZ.HasKey(20));
}

TEST_F(BlendTest, DirectModesChangeCurrentValuesOnly)
{
	layer.ActivateAction("Smile");
	layer.fShadowAngle.SetValue(1, 2.0f);
	layer.ActivateAction(nullptr);
	const float shadowAngle = layer.fShadowAngle.CurValue();
	const int32_t frames[] = {2};

	EXPECT_TRUE(Blend(5, 6, {"Walk"}, {0.5f}, frames));
	EXPECT_FLOAT_EQ(layer.fRotationZ.CurValue(), 15.0f);
	EXPECT_FALSE(layer.fRotationZ.HasKey(5));

	EXPECT_TRUE(Blend(5, 6, {"Smile"}, {1.0f}));
	EXPECT_FLOAT_EQ(layer.fRotationZ.CurValue(), 10.0f);
	// Mode 6 takes the layer transforms, not the shadow.
	EXPECT_FLOAT_EQ(layer.fShadowAngle.CurValue(), shadowAngle);

	EXPECT_TRUE(Blend(5, 5, {"Smile"}, {1.0f}));
	EXPECT_FLOAT_EQ(layer.fShadowAngle.CurValue(), 2.0f);
	EXPECT_FALSE(layer.fShadowAngle.HasKey(5));
}

TEST(KovoLayerActionsBlend, PlaybackKeepsTheFirstMembershipAnswer)
{
	KovoDoc document;
	ActionProbe* layer = AddTopActionLayer<ActionProbe>(document);
	RecordRotation(*layer, "Smile", 10.0f);
	const char* names[] = {"Smile"};
	const float weights[] = {1.0f};

	document.SetPlaying(true);
	EXPECT_TRUE(layer->BlendActions(3, 6, 1, names, weights, nullptr));
	layer->fRotationZ.DeleteAction("Smile");
	EXPECT_TRUE(layer->BlendActions(3, 6, 1, names, weights, nullptr));
	document.SetPlaying(false);
	EXPECT_FALSE(layer->BlendActions(3, 6, 1, names, weights, nullptr));
}

TEST(KovoLayerActionsBlend, MutedChannelsTakeNoPartUnlessRenderedMuted)
{
	KovoDoc document;
	ActionProbe* layer = AddTopActionLayer<ActionProbe>(document);
	RecordRotation(*layer, "Smile", 10.0f);
	layer->fRotationZ.Mute(true);
	const char* names[] = {"Smile"};
	const float weights[] = {1.0f};

	document.SetRenderMutedChannels(false);
	EXPECT_FALSE(layer->BlendActions(3, 1, 1, names, weights, nullptr));
	document.SetRenderMutedChannels(true);
	EXPECT_TRUE(layer->BlendActions(3, 1, 1, names, weights, nullptr));
}

TEST(KovoLayerActionsBlend, KeyModesGoOnIntoTheChildren)
{
	Family family;
	RecordRotation(*family.a, "Smile", 10.0f);
	const char* names[] = {"Smile"};
	const float weights[] = {1.0f};
	EXPECT_TRUE(family.group.BlendActions(4, 1, 1, names, weights, nullptr));
	EXPECT_FLOAT_EQ(family.a->fRotationZ.GetValue(4), 10.0f);

	EXPECT_FALSE(family.group.BlendActions(6, 6, 1, names, weights, nullptr));
	EXPECT_FLOAT_EQ(family.a->fRotationZ.CurValue(), 0.0f);
}

TEST(KovoLayerActionsWeights, BakesTheMixIntoFrameZero)
{
	struct Case {
		const char* text;
		float frameZero;
	};
	const Case cases[] = {
	    {"Smile\t50\t", 5.0f},
	    {"Other\t10\tSmile\t-20\t", -2.0f},
	    {"Smile\t0\t", 0.0f},
	    {"Smile\t50", 0.0f},
	    {"", 0.0f},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.text);
		ActionProbe layer;
		RecordRotation(layer, "Smile", 10.0f);
		layer.ApplyActionWeights(c.text);
		EXPECT_NEAR(layer.fRotationZ.GetValue(0), c.frameZero, 1e-5f);
		EXPECT_FALSE(layer.fRotationZ.HasKey(10000));
	}
}

// A bone layer with one bone, Arm, resting at angle 0, and a plain layer inside it.
class SmartBoneTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		bones = AddTopActionLayer<BoneLayer>(document);
		arm = bones->Skeleton()->AddBone(0);
		arm->SetName("Arm");
		arm->fAnimAngle.SetValue(0, 0.0f);
		arm->fAngle = 0.0f;
		child = AddChild<ActionProbe>(*bones);
		document.SetCurFrame(3);
	}

	// An action of the bone layer: the bone's angle and the child's z rotation keyed at frames.
	void Record(const char* action, std::vector<std::pair<int32_t, float>> angles,
	    std::vector<std::pair<int32_t, float>> rotations)
	{
		bones->ActivateAction(action);
		arm->fAnimAngle.ActivateAction(action);
		for (const auto& [frame, value] : angles)
			arm->fAnimAngle.SetValue(frame, value);
		arm->fAnimAngle.ActivateAction(nullptr);
		for (const auto& [frame, value] : rotations)
			child->fRotationZ.SetValue(frame, value);
		bones->ActivateAction(nullptr);
	}

	KovoDoc document;
	BoneLayer* bones = nullptr;
	K_Bone* arm = nullptr;
	ActionProbe* child = nullptr;
};

TEST_F(SmartBoneTest, PoseActionBlendsByTheBonesAngle)
{
	Record("Arm", {{1, 1.0f}}, {{1, 10.0f}});
	arm->fAngle = 0.5f;
	EXPECT_EQ(child->ApplySmartBoneActions(3, 6), 1);
	EXPECT_FLOAT_EQ(child->fRotationZ.CurValue(), 5.0f);
	EXPECT_FALSE(child->fRotationZ.HasKey(3));

	arm->fAngle = 2.0f;
	EXPECT_EQ(child->ApplySmartBoneActions(3, 6), 1);
	EXPECT_FLOAT_EQ(child->fRotationZ.CurValue(), 10.0f);
}

TEST_F(SmartBoneTest, TurningTheOtherWayNeedsTheSecondAction)
{
	Record("Arm", {{1, 1.0f}}, {{1, 10.0f}});
	arm->fAngle = -0.5f;
	EXPECT_EQ(child->ApplySmartBoneActions(3, 6), -1);
	EXPECT_FLOAT_EQ(child->fRotationZ.CurValue(), 0.0f);

	Record("Arm 2", {{1, -1.0f}}, {{1, -20.0f}});
	EXPECT_EQ(child->ApplySmartBoneActions(3, 6), 1);
	EXPECT_FLOAT_EQ(child->fRotationZ.CurValue(), -10.0f);
}

TEST_F(SmartBoneTest, RunningActionIsSampledAtTheNearestAngle)
{
	Record("Arm", {{1, -30.0f}, {10, 0.0f}, {20, 30.0f}}, {{1, 1.0f}, {10, 7.0f}, {20, 20.0f}});
	// At rest, the two-way action still applies.
	EXPECT_EQ(child->ApplySmartBoneActions(3, 6), 1);
	EXPECT_FLOAT_EQ(child->fRotationZ.CurValue(), 7.0f);

	arm->fAngle = 30.0f;
	EXPECT_EQ(child->ApplySmartBoneActions(3, 6), 1);
	EXPECT_FLOAT_EQ(child->fRotationZ.CurValue(), 20.0f);
}

TEST_F(SmartBoneTest, OneWayActionAtRestDoesNotApply)
{
	Record("Arm", {{1, 0.0f}, {20, 30.0f}}, {{20, 9.0f}});
	EXPECT_EQ(child->ApplySmartBoneActions(3, 6), -1);
	EXPECT_FLOAT_EQ(child->fRotationZ.CurValue(), 0.0f);
}

TEST_F(SmartBoneTest, FrameZeroAppliesOnlyWithABoneTool)
{
	Record("Arm", {{1, 1.0f}}, {{1, 10.0f}});
	arm->fAngle = 1.0f;
	document.SetCurFrame(0);
	document.SetCurrentTool("VD_SelectPoints");
	EXPECT_EQ(child->ApplySmartBoneActions(0, 6), -1);
	EXPECT_FLOAT_EQ(child->fRotationZ.CurValue(), 0.0f);

	document.SetCurrentTool("VD_ManipulateBones");
	EXPECT_EQ(child->ApplySmartBoneActions(0, 6), 1);
	EXPECT_FLOAT_EQ(child->fRotationZ.CurValue(), 10.0f);

	// Leaving the bone tool brings frame 0 back once.
	document.SetCurrentTool("VD_SelectPoints");
	EXPECT_EQ(child->ApplySmartBoneActions(0, 6), -1);
	EXPECT_FLOAT_EQ(child->fRotationZ.CurValue(), 0.0f);
}

TEST_F(SmartBoneTest, EditedActionIsNotAppliedToItself)
{
	Record("Arm", {{1, 1.0f}}, {{1, 10.0f}});
	arm->fAngle = 0.5f;
	child->ActivateAction("Arm");
	EXPECT_EQ(child->ApplySmartBoneActions(3, 6), 0);
}

TEST_F(SmartBoneTest, ModesWithoutASkeletonAnswerZero)
{
	Record("Arm", {{1, 1.0f}}, {{1, 10.0f}});
	arm->fAngle = 0.5f;
	EXPECT_EQ(child->ApplySmartBoneActions(3, 2), 0);
	EXPECT_EQ(child->ApplySmartBoneActions(3, 4), 0);
	ActionProbe alone;
	EXPECT_EQ(alone.ApplySmartBoneActions(3, 6), 0);
}

TEST_F(SmartBoneTest, SmartBoneActionNamesFollowTheBones)
{
	Record("Arm", {{1, 1.0f}}, {{1, 10.0f}});
	Record("Arm 2", {{1, -1.0f}}, {{1, -10.0f}});
	bones->ActivateAction("Arm2");
	bones->ActivateAction("Leg");
	bones->ActivateAction(nullptr);
	for (KovoLayer* layer : std::vector<KovoLayer*> {bones, child}) {
		EXPECT_TRUE(layer->IsSmartBoneAction("Arm"));
		EXPECT_TRUE(layer->IsSmartBoneAction("Arm 2"));
		EXPECT_FALSE(layer->IsSmartBoneAction("Arm2"));
		EXPECT_FALSE(layer->IsSmartBoneAction("Leg"));
		EXPECT_FALSE(layer->IsSmartBoneAction("Hand"));
		EXPECT_FALSE(layer->IsSmartBoneAction(""));
	}
}

TEST(KovoLayerBoneSearch, ControllingAndNearestBoneLayers)
{
	BoneLayer bones;
	bones.Skeleton()->AddBone(0);
	GroupLayer* group = AddChild<GroupLayer>(bones);
	ActionProbe* direct = AddChild<ActionProbe>(bones);
	ActionProbe* nested = AddChild<ActionProbe>(*group);

	EXPECT_EQ(direct->ControllingBoneLayer(), &bones);
	EXPECT_EQ(nested->ControllingBoneLayer(), &bones);
	bones.SetGrandpaBone(false);
	EXPECT_EQ(direct->ControllingBoneLayer(), &bones);
	EXPECT_EQ(nested->ControllingBoneLayer(), nullptr);
	bones.SetGrandpaBone(true);

	group->SetLayerParentBone(0);
	EXPECT_EQ(nested->ControllingBoneLayer(), nullptr);
	EXPECT_EQ(nested->NearestBoneLayer(), &bones);

	BoneLayer empty;
	ActionProbe* lone = AddChild<ActionProbe>(empty);
	EXPECT_EQ(lone->ControllingBoneLayer(), nullptr);
}

TEST(KovoLayerBoneSearch, CopiesKeepTheSearchSettingsAndOwnTheirBones)
{
	BoneLayer bones;
	bones.Skeleton()->AddBone(0)->SetName("Arm");
	bones.SetGrandpaBone(false);
	std::unique_ptr<KovoLayer> copy = bones.Clone();
	auto* boneCopy = static_cast<BoneLayer*>(copy.get());
	ASSERT_NE(boneCopy->Skeleton(), bones.Skeleton());
	ASSERT_EQ(boneCopy->Skeleton()->CountBones(), 1);
	EXPECT_STREQ(boneCopy->Skeleton()->Bone(0)->Name(), "Arm");
	EXPECT_FALSE(boneCopy->IsGrandpaBone());

	ParticleLayer particles;
	particles.fUseBaseAsSource = true;
	std::unique_ptr<KovoLayer> particleCopy = particles.Clone();
	EXPECT_TRUE(static_cast<ParticleLayer*>(particleCopy.get())->fUseBaseAsSource);
}

TEST(KovoLayerBoneSearch, ParticleLayersPassOnlyTheirBaseSource)
{
	BoneLayer bones;
	bones.Skeleton()->AddBone(0);
	ParticleLayer* particles = AddChild<ParticleLayer>(bones);
	ActionProbe* first = AddChild<ActionProbe>(*particles);
	ActionProbe* second = AddChild<ActionProbe>(*particles);

	EXPECT_EQ(first->ControllingBoneLayer(), nullptr);
	particles->fUseBaseAsSource = true;
	EXPECT_EQ(first->ControllingBoneLayer(), &bones);
	EXPECT_EQ(second->ControllingBoneLayer(), nullptr);
}

// A bone layer whose channel list ends with the bones' angle and parent entries, one sub-channel
// per bone.
class PosableBones : public BoneLayer {
public:
	int32_t CountChannels() const override { return BoneLayer::CountChannels() + 2; }
	void GetChannelInfo(int32_t index, KovoLayerChannel& record, bool selectedOnly) override
	{
		const int32_t extra = index - BoneLayer::CountChannels();
		if (extra < 0) {
			BoneLayer::GetChannelInfo(index, record, selectedOnly);
			return;
		}
		record.Clear();
		record.channelID = extra == 0 ? 10053 : 10100;
		record.subChannelCount = Skeleton()->CountBones();
	}
	AnimChannel* Channel(int32_t index, int32_t sub, KovoDoc* document, bool selectedOnly) override
	{
		const int32_t extra = index - BoneLayer::CountChannels();
		if (extra < 0)
			return BoneLayer::Channel(index, sub, document, selectedOnly);
		K_Bone* bone = Skeleton()->Bone(sub);
		if (bone == nullptr)
			return nullptr;
		return extra == 0 ? static_cast<AnimChannel*>(&bone->fAnimAngle) : &bone->fAnimParent;
	}
};

class BoneModeTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		bones = AddTopActionLayer<PosableBones>(document);
		document.SetCurFrame(3);
		arm = AddBone("Arm");
		hand = AddBone("Hand");
		// The arm's own action moves the arm and the hand.
		bones->ActivateAction("Arm");
		arm->fAnimAngle.SetValue(1, 1.0f);
		hand->fAnimAngle.SetValue(1, 2.0f);
		bones->ActivateAction(nullptr);
	}

	K_Bone* AddBone(const char* name)
	{
		K_Bone* bone = bones->Skeleton()->AddBone(0);
		bone->SetName(name);
		bone->fAnimAngle.SetValue(0, 0.0f);
		bone->fAngle = 0.0f;
		return bone;
	}

	KovoDoc document;
	PosableBones* bones = nullptr;
	K_Bone* arm = nullptr;
	K_Bone* hand = nullptr;
};

TEST_F(BoneModeTest, ArmActionTurnsTheHandButNotTheArmItself)
{
	arm->fAngle = 0.5f;
	EXPECT_EQ(bones->ApplySmartBoneActions(3, 4), 1);
	EXPECT_FLOAT_EQ(hand->fAngle, 1.0f);
	EXPECT_FLOAT_EQ(hand->fAnimAngle.CurValue(), 1.0f);
	EXPECT_FALSE(hand->fAnimAngle.HasKey(3));
	EXPECT_FLOAT_EQ(arm->fAngle, 0.5f);
}

TEST_F(BoneModeTest, ConstraintsLimitTheBlendedAngle)
{
	hand->fConstraints = true;
	hand->fMinConstraint = -0.2f;
	hand->fMaxConstraint = 0.6f;
	arm->fAngle = 0.5f;
	EXPECT_EQ(bones->ApplySmartBoneActions(3, 4), 1);
	EXPECT_FLOAT_EQ(hand->fAngle, 0.6f);

	const char* names[] = {"Arm"};
	const float weights[] = {-1.0f};
	EXPECT_TRUE(bones->BlendActions(3, 4, 1, names, weights, nullptr));
	EXPECT_FLOAT_EQ(hand->fAngle, -0.2f);
}

TEST_F(BoneModeTest, PosingAtFrameZeroKeepsTheChannelAtRest)
{
	document.SetCurFrame(0);
	document.SetCurrentTool("VD_ManipulateBones");
	arm->fAngle = 0.5f;
	EXPECT_EQ(bones->ApplySmartBoneActions(0, 4), 1);
	EXPECT_FLOAT_EQ(hand->fAngle, 1.0f);
	EXPECT_FLOAT_EQ(hand->fAnimAngle.CurValue(), 0.0f);
}

TEST_F(BoneModeTest, BlendedParentMustNameAnotherBone)
{
	bones->ActivateAction("Rig");
	hand->fAnimParent.SetValue(1, 0.0f);
	arm->fAnimParent.SetValue(1, 5.0f);
	bones->ActivateAction(nullptr);
	const char* names[] = {"Rig"};
	const float weights[] = {1.0f};
	EXPECT_TRUE(bones->BlendActions(3, 4, 1, names, weights, nullptr));
	EXPECT_EQ(hand->fParent, 0);
	EXPECT_EQ(arm->fParent, -1);

	// Half of the way from -1 to 0 rounds away from zero, to -1 again.
	const float half[] = {0.5f};
	EXPECT_TRUE(bones->BlendActions(3, 4, 1, names, half, nullptr));
	EXPECT_EQ(hand->fParent, -1);
}

TEST_F(BoneModeTest, ControllingSkeletonPosesANestedBoneLayer)
{
	PosableBones* inner = AddChild<PosableBones>(*bones);
	K_Bone* finger = inner->Skeleton()->AddBone(0);
	finger->fAnimAngle.SetValue(0, 0.0f);
	finger->fAngle = 0.0f;
	bones->ActivateAction("Arm");
	finger->fAnimAngle.SetValue(1, 4.0f);
	bones->ActivateAction(nullptr);

	arm->fAngle = 0.25f;
	EXPECT_EQ(inner->ApplySmartBoneActions(3, 5), 1);
	EXPECT_FLOAT_EQ(finger->fAngle, 1.0f);
}

TEST_F(BoneModeTest, OnlyBoneLayersTakeTheBoneMode)
{
	ActionProbe plain;
	plain.ActivateAction("Arm");
	const char* names[] = {"Arm"};
	const float weights[] = {1.0f};
	EXPECT_FALSE(plain.BlendActions(3, 4, 1, names, weights, nullptr));
	EXPECT_TRUE(bones->BlendActions(3, 4, 1, names, weights, nullptr));
}

} // namespace
