#include "lib_kovo/layers/kovolayer.h"

#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "lib_kovo/group/groupcontactlistener.h"
#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_bonegroup.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/geometry/k_curve.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/vector/meshlayer.h"
#include "lib_kovo/particles/particlelayer.h"
#include "lib_kovo/switch/switchlayer.h"
#include "lib_kovo/layer_tree_test_util.h"
#include "lib_kovo/physics_fakes.h"

namespace {

// Records every frame step and reaches the state that later parts of the layer set.
template <typename Base> class TimedLayer : public Base {
public:
	void SetCurFrame(int32_t docFrame, bool recordOnly, bool renderMuted) override
	{
		fCalls.push_back({docFrame, recordOnly, renderMuted});
		Base::SetCurFrame(docFrame, recordOnly, renderMuted);
	}

	void SetCurrentAction(const char* name) { this->fCurrentAction.Set(name); }
	void AttachBody(PhysicsBody* body, PhysicsJoint* joint)
	{
		this->fPhysicsBody = body;
		this->fPhysicsJoint = joint;
	}
	KovoPhysicsOptions& Physics() { return this->fPhysicsOptions; }
	void SetSpawn(float x, float y, int32_t lastRespawn)
	{
		this->_PhysicsState().spawnX = x;
		this->_PhysicsState().spawnY = y;
		this->_PhysicsState().lastRespawn = lastRespawn;
	}
	int32_t LastRespawn() const { return this->_PhysicsState().lastRespawn; }
	bool HasBody() const { return this->fPhysicsBody != nullptr || this->fPhysicsJoint != nullptr; }
	void SetOffsetValue(int32_t offset) { this->fTimingOffset = offset; }
	int32_t OffsetValue() const { return this->fTimingOffset; }
	void BendAlong(KovoLayer* layer, K_Curve* curve, int32_t curveID)
	{
		this->fFollowingLayer = layer;
		this->fFollowingCurve = curve;
		this->fFollowingCurveID = curveID;
		this->fFollowBending = true;
	}

	struct Call {
		int32_t docFrame;
		bool recordOnly;
		bool renderMuted;
	};
	std::vector<Call> fCalls;
};

using PlainLayer = TimedLayer<KovoLayer>;
using TimedGroup = TimedLayer<GroupLayer>;
using TimedParticles = TimedLayer<ParticleLayer>;
using TimedMesh = TimedLayer<MeshLayer>;

// Adopting brings a layer to its new parent's frame; the tests count the calls after that.
template <typename Layer> void ForgetAdoptionCalls(Layer* layer)
{
	if constexpr (requires { layer->fCalls; })
		layer->fCalls.clear();
}

// Adopts a child and hands back a pointer to it.
template <typename Layer> Layer* Adopt(GroupLayer& group, std::unique_ptr<Layer> child)
{
	Layer* raw = child.get();
	EXPECT_TRUE(group.AddLayer(std::move(child), false));
	ForgetAdoptionCalls(raw);
	return raw;
}

template <typename Layer> Layer* Adopt(KovoDoc& document, std::unique_ptr<Layer> layer)
{
	Layer* raw = layer.get();
	document.AddLayer(std::move(layer));
	ForgetAdoptionCalls(raw);
	return raw;
}

constexpr float kTimeTolerance = 1e-5f;

} // namespace

TEST(KovoLayerTimeTest, DocumentFrameZeroIsLayerFrameZero)
{
	TimedGroup group;
	group.SetOffsetValue(-2);
	auto* layer = Adopt(group, std::make_unique<PlainLayer>());
	layer->SetOffsetValue(5);

	EXPECT_EQ(layer->DocToLayerFrame(0), 0);
	EXPECT_EQ(layer->DocToLayerFrame(10), 13);
	EXPECT_EQ(layer->TotalTimingOffset(), 3);
	// No clamping: a negative offset gives negative layer frames.
	EXPECT_EQ(layer->DocToLayerFrame(-4), -1);
	EXPECT_EQ(group.DocToLayerFrame(10), 8);
}

TEST(KovoLayerTimeTest, ParticleAncestorStopsTheOffsetSum)
{
	TimedGroup outer;
	outer.SetOffsetValue(1000);
	auto* particles = Adopt(outer, std::make_unique<TimedParticles>());
	particles->SetOffsetValue(100);
	auto* inner = Adopt(*particles, std::make_unique<TimedGroup>());
	inner->SetOffsetValue(3);
	auto* layer = Adopt(*inner, std::make_unique<PlainLayer>());
	layer->SetOffsetValue(1);

	EXPECT_EQ(layer->TotalTimingOffset(), 4);
	EXPECT_EQ(layer->DocToLayerFrame(10), 14);
	// The particle layer itself counts its own offset and those above it.
	EXPECT_EQ(particles->TotalTimingOffset(), 1100);
}

TEST(KovoLayerTimeTest, LayerRestsWhileTheDocumentEditsAnotherAction)
{
	KovoDoc document;
	auto* layer = Adopt(document, std::make_unique<PlainLayer>());
	layer->SetOffsetValue(2);
	EXPECT_EQ(layer->DocToLayerFrame(10), 12);

	document.SetEditingAction("walk");
	EXPECT_EQ(layer->DocToLayerFrame(10), 0);

	// Editing its own action: no offsets apply.
	layer->SetCurrentAction("walk");
	EXPECT_EQ(layer->DocToLayerFrame(10), 10);

	document.SetEditingAction("");
	EXPECT_EQ(layer->DocToLayerFrame(10), 0);
}

TEST(KovoLayerTimeTest, EditingAnActionHidesAndFreezesTheOffset)
{
	PlainLayer layer;
	layer.SetOffsetValue(6);
	layer.SetCurrentAction("blink");

	EXPECT_EQ(layer.TotalTimingOffset(), 0);
	EXPECT_EQ(layer.TimingOffset(), 0);
	layer.SetTimingOffset(9);
	EXPECT_EQ(layer.OffsetValue(), 6);
	EXPECT_TRUE(layer.fCalls.empty());

	layer.SetCurrentAction("");
	EXPECT_EQ(layer.TimingOffset(), 6);
}

TEST(KovoLayerTimeTest, SetTimingOffsetKeepsTheDocumentFrame)
{
	PlainLayer layer;
	layer.SetOffsetValue(2);
	layer.fTranslation.SetValue(14, VD_Vector3(1.0f, 2.0f, 3.0f));
	layer.SetCurFrame(10, false, false);
	ASSERT_EQ(layer.CurFrame(), 12);

	layer.fCalls.clear();
	layer.SetTimingOffset(4);
	EXPECT_EQ(layer.TimingOffset(), 4);
	EXPECT_EQ(layer.CurFrame(), 14);
	ASSERT_EQ(layer.fCalls.size(), 1u);
	EXPECT_EQ(layer.fCalls[0].docFrame, 10);
	EXPECT_FALSE(layer.fCalls[0].recordOnly);
	EXPECT_NEAR(layer.fTranslation.CurValue().y, 2.0f, kTimeTolerance);
}

TEST(KovoLayerTimeTest, UpdateCurFrameEvaluatesThePreviousFrameFirst)
{
	struct Case {
		int32_t offset;
		int32_t docFrame;
		bool alsoPrevious;
		std::vector<int32_t> evaluated;
	};
	const Case cases[] = {
	    {0, 0, true, {0}},
	    {3, 7, true, {6, 7}},
	    {3, 7, false, {7}},
	    {-2, 1, true, {0, 1}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.docFrame);
		PlainLayer layer;
		layer.SetOffsetValue(c.offset);
		layer.SetCurFrame(c.docFrame, true, false);
		layer.fCalls.clear();

		layer.UpdateCurFrame(c.alsoPrevious);
		std::vector<int32_t> frames;
		for (const auto& call : layer.fCalls) {
			frames.push_back(call.docFrame);
			EXPECT_FALSE(call.recordOnly);
			EXPECT_FALSE(call.renderMuted);
		}
		EXPECT_EQ(frames, c.evaluated);
		EXPECT_EQ(layer.CurFrame(), layer.DocToLayerFrame(c.docFrame));
	}
}

TEST(KovoLayerTimeTest, RecordOnlyChangesTheFrameAndNothingElse)
{
	KovoLayer layer;
	layer.fTranslation.SetValue(10, VD_Vector3(5.0f, 0.0f, 0.0f));
	layer.fAlpha.SetValue(10, 0.25f);

	layer.SetCurFrame(10, true, false);
	EXPECT_EQ(layer.CurFrame(), 10);
	EXPECT_NEAR(layer.fTranslation.CurValue().x, 0.0f, kTimeTolerance);
	EXPECT_NEAR(layer.fAlpha.CurValue(), 1.0f, kTimeTolerance);
	EXPECT_NE(layer.fTranslation.GetCurFrame(), 10);
}

TEST(KovoLayerTimeTest, FrameStepBringsEveryChannelButTheMarkers)
{
	KovoLayer layer;
	layer.fTranslation.SetValue(20, VD_Vector3(2.0f, 4.0f, 0.0f));
	layer.fRotationZ.SetValue(20, 1.5f);
	layer.fFlipH.SetValue(20, true);
	layer.fPhysicsNudge.SetValue(20, VD_Vector2(0.5f, 0.0f));
	layer.fAlpha.SetValue(20, 0.5f);
	layer.fLayerColor.SetValue(20, VD_ColorVector(1.0f, 0.0f, 0.0f));
	layer.fMotionBlurExtendedFrames.SetValue(20, 7.0f);

	layer.SetCurFrame(10, false, false);
	EXPECT_EQ(layer.CurFrame(), 10);
	EXPECT_NEAR(layer.fTranslation.CurValue().x, 1.0f, kTimeTolerance);
	EXPECT_NEAR(layer.fRotationZ.CurValue(), 0.75f, kTimeTolerance);
	EXPECT_NEAR(layer.fAlpha.CurValue(), 0.75f, kTimeTolerance);
	EXPECT_EQ(layer.fShadowColor.GetCurFrame(), 10);
	EXPECT_EQ(layer.fPerspectiveThreshold.GetCurFrame(), 10);

	layer.SetCurFrame(20, false, false);
	EXPECT_TRUE(layer.fFlipH.CurValue());
	EXPECT_NEAR(layer.fPhysicsNudge.CurValue().x, 0.5f, kTimeTolerance);
	EXPECT_NEAR(layer.fLayerColor.CurValue().r, 1.0f, kTimeTolerance);
	EXPECT_NEAR(layer.fMotionBlurExtendedFrames.CurValue(), 7.0f, kTimeTolerance);

	const AnimChannel* brought[] = {&layer.fScale, &layer.fRotationX, &layer.fRotationY,
	    &layer.fFlipV, &layer.fShear, &layer.fFollowing, &layer.fVisibility, &layer.fBlur,
	    &layer.fThreshold, &layer.fShadingThreshold, &layer.fOutlineColor, &layer.fLayerColorOn};
	for (const AnimChannel* channel : brought)
		EXPECT_EQ(channel->GetCurFrame(), 20);
	EXPECT_NE(layer.fTimelineMarkers.GetCurFrame(), 20);
}

TEST(KovoLayerTimeTest, MutedChannelsStayAtFrameZeroUnlessRendered)
{
	KovoLayer layer;
	layer.fAlpha.SetValue(10, 0.5f);
	layer.fAlpha.Mute(true);

	layer.SetCurFrame(10, false, false);
	EXPECT_NEAR(layer.fAlpha.CurValue(), 1.0f, kTimeTolerance);

	layer.SetCurFrame(10, false, true);
	EXPECT_NEAR(layer.fAlpha.CurValue(), 0.5f, kTimeTolerance);
}

TEST(KovoLayerTimeTest, FrameStepUsesTheLayerFrame)
{
	KovoDoc document;
	auto* group = Adopt(document, std::make_unique<TimedGroup>());
	group->SetOffsetValue(-2);
	auto* layer = Adopt(*group, std::make_unique<PlainLayer>());
	layer->SetOffsetValue(5);
	layer->fRotationZ.SetValue(13, 2.0f);

	layer->SetCurFrame(10, false, false);
	EXPECT_EQ(layer->CurFrame(), 13);
	EXPECT_NEAR(layer->fRotationZ.CurValue(), 2.0f, kTimeTolerance);
}

TEST(KovoLayerTimeTest, UpdateToDocFrameSkipsALayerThatShowsTheFrame)
{
	KovoDoc document;
	document.SetRenderMutedChannels(true);
	auto* layer = Adopt(document, std::make_unique<PlainLayer>());
	layer->SetOffsetValue(1);

	document.SetCurFrame(4);
	layer->UpdateToDocFrame(document);
	ASSERT_EQ(layer->fCalls.size(), 1u);
	EXPECT_EQ(layer->fCalls[0].docFrame, 4);
	EXPECT_FALSE(layer->fCalls[0].recordOnly);
	EXPECT_TRUE(layer->fCalls[0].renderMuted);
	EXPECT_EQ(layer->CurFrame(), 5);

	layer->UpdateToDocFrame(document);
	EXPECT_EQ(layer->fCalls.size(), 1u);

	// Frame 0 shown already: only a particle layer is evaluated again.
	document.SetCurFrame(0);
	layer->UpdateToDocFrame(document);
	EXPECT_EQ(layer->fCalls.size(), 2u);
	layer->UpdateToDocFrame(document);
	EXPECT_EQ(layer->fCalls.size(), 2u);

	auto* particles = Adopt(document, std::make_unique<TimedParticles>());
	particles->UpdateToDocFrame(document);
	particles->UpdateToDocFrame(document);
	EXPECT_EQ(particles->fCalls.size(), 2u);
}

TEST(KovoLayerTimeTest, UpdateToDocFrameAlwaysEvaluatesACurveBentVectorLayer)
{
	KovoDoc document;
	auto* path = Adopt(document, std::make_unique<MeshLayer>());
	auto* bent = Adopt(document, std::make_unique<TimedMesh>());
	// The bend follows a curve of the path layer's own mesh.
	K_Mesh& pathMesh = *path->Mesh();
	pathMesh.AddPoint(VD_Vector2(0.0f, 0.0f), -1, 0);
	pathMesh.AddPoint(VD_Vector2(1.0f, 0.0f), 0, 0);
	ASSERT_EQ(pathMesh.CountCurves(), 1);
	document.SetCurFrame(3);
	bent->UpdateToDocFrame(document);
	bent->UpdateToDocFrame(document);
	EXPECT_EQ(bent->fCalls.size(), 1u);

	bent->BendAlong(path, pathMesh.Curve(0), 0);
	bent->UpdateToDocFrame(document);
	bent->UpdateToDocFrame(document);
	EXPECT_EQ(bent->fCalls.size(), 3u);
}

TEST(KovoLayerTimeTest, NudgeKeyAtTheLayerFrameGivesAnImpulse)
{
	struct Case {
		const char* name;
		int32_t keyFrame;
		VD_Vector2 nudge;
		int32_t docFrame;
		bool pushed;
	};
	const Case cases[] = {
	    {"key at the layer frame", 12, VD_Vector2(0.5f, -1.0f), 10, true},
	    {"zero vector", 12, VD_Vector2(0.0f, 0.0f), 10, false},
	    {"squared length under the limit", 12, VD_Vector2(0.0006f, 0.0007f), 10, false},
	    {"just over the limit", 12, VD_Vector2(0.0011f, 0.0f), 10, true},
	    {"key elsewhere", 13, VD_Vector2(0.5f, -1.0f), 10, false},
	    {"document frame 0", 0, VD_Vector2(0.5f, -1.0f), 0, false},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		FakeBody body;
		PlainLayer layer;
		layer.SetOffsetValue(2);
		layer.AttachBody(&body, nullptr);
		layer.fPhysicsNudge.SetValue(c.keyFrame, c.nudge);

		layer.SetCurFrame(c.docFrame, false, false);
		if (!c.pushed) {
			EXPECT_TRUE(body.fImpulses.empty());
			continue;
		}
		ASSERT_EQ(body.fImpulses.size(), 1u);
		EXPECT_NEAR(body.fImpulses[0].x, 5.0f * c.nudge.x, kTimeTolerance);
		EXPECT_NEAR(body.fImpulses[0].y, 5.0f * c.nudge.y, kTimeTolerance);
	}
}

TEST(KovoLayerTimeTest, RecordOnlyAppliesNoPhysics)
{
	FakeBody body;
	FakeJoint joint;
	PlainLayer layer;
	layer.AttachBody(&body, &joint);
	layer.Physics().fEnableMotor = true;
	layer.fPhysicsNudge.SetValue(4, VD_Vector2(1.0f, 0.0f));

	layer.SetCurFrame(4, true, false);
	EXPECT_TRUE(body.fImpulses.empty());
	EXPECT_TRUE(joint.fSpeeds.empty());
}

TEST(KovoLayerTimeTest, EnabledMotorTakesTheSpeedAtTheLayerFrame)
{
	FakeBody body;
	FakeJoint joint;
	TimedGroup group;
	group.fPhysicsSwitch.SetValue(0, true);
	auto& layer = *Adopt(group, std::make_unique<PlainLayer>());
	layer.SetOffsetValue(1);
	layer.AttachBody(&body, &joint);
	layer.Physics().fMotorSpeed.SetValue(6, 2.5f);

	layer.SetCurFrame(5, false, false);
	EXPECT_TRUE(joint.fSpeeds.empty());

	layer.Physics().fEnableMotor = true;
	layer.SetCurFrame(0, false, false);
	EXPECT_TRUE(joint.fSpeeds.empty());
	layer.SetCurFrame(5, false, false);
	ASSERT_EQ(joint.fSpeeds.size(), 1u);
	EXPECT_NEAR(joint.fSpeeds[0], 2.5f, kTimeTolerance);

	// Without a body the joint is left alone.
	layer.AttachBody(nullptr, &joint);
	layer.SetCurFrame(5, false, false);
	EXPECT_EQ(joint.fSpeeds.size(), 1u);
}

namespace {

// A layer with a body inside a group whose physics world is on.
class RespawnTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		fGroup.fPhysicsSwitch.SetValue(0, true);
		fLayer = Adopt(fGroup, std::make_unique<PlainLayer>());
		fLayer->AttachBody(&fBody, &fJoint);
		fLayer->Physics().fRespawnInterval = 10;
		fLayer->Physics().fInitialVelocity = VD_Vector2(1.0f, -2.0f);
		fLayer->SetSpawn(7.0f, 8.0f, 0);
		fBody.fX = 100.0f;
		fBody.fAngle = 1.0f;
		fBody.fSpin = 3.0f;
	}

	TimedGroup fGroup;
	PlainLayer* fLayer = nullptr;
	FakeBody fBody;
	FakeJoint fJoint;
};

} // namespace

TEST_F(RespawnTest, JumpRespawnsOncePerPassedInterval)
{
	fLayer->SetCurFrame(35, false, false);
	EXPECT_EQ(fBody.fTransforms, 3);
	EXPECT_EQ(fLayer->LastRespawn(), 30);
	EXPECT_NEAR(fBody.fX, 7.0f, kTimeTolerance);
	EXPECT_NEAR(fBody.fY, 8.0f, kTimeTolerance);
	EXPECT_NEAR(fBody.fAngle, 0.0f, kTimeTolerance);
	EXPECT_NEAR(fBody.fVelocityX, 5.0f, kTimeTolerance);
	EXPECT_NEAR(fBody.fVelocityY, -10.0f, kTimeTolerance);
	EXPECT_NEAR(fBody.fSpin, 0.0f, kTimeTolerance);
	EXPECT_TRUE(fBody.fAwake);

	// Not yet another interval since the last respawn.
	fLayer->SetCurFrame(39, false, false);
	EXPECT_EQ(fBody.fTransforms, 3);
	fLayer->SetCurFrame(40, false, false);
	EXPECT_EQ(fBody.fTransforms, 4);
	EXPECT_EQ(fLayer->LastRespawn(), 40);
}

TEST_F(RespawnTest, SleepingBodyIsPutToSleep)
{
	fLayer->Physics().fSleeping = true;
	fLayer->SetCurFrame(10, false, false);
	EXPECT_FALSE(fBody.fAwake);
}

TEST_F(RespawnTest, FrozenBodyStaysButTakesItsVelocities)
{
	fBody.fFrozen = true;
	fLayer->SetCurFrame(20, false, false);
	EXPECT_EQ(fBody.fTransforms, 0);
	EXPECT_NEAR(fBody.fX, 100.0f, kTimeTolerance);
	EXPECT_NEAR(fBody.fVelocityX, 5.0f, kTimeTolerance);
	EXPECT_NEAR(fBody.fSpin, 0.0f, kTimeTolerance);
	EXPECT_EQ(fLayer->LastRespawn(), 20);
}

TEST_F(RespawnTest, NoIntervalMeansNoRespawn)
{
	fLayer->Physics().fRespawnInterval = 0;
	fLayer->SetCurFrame(50, false, false);
	EXPECT_EQ(fBody.fTransforms, 0);
	EXPECT_EQ(fLayer->LastRespawn(), 0);
	EXPECT_TRUE(fLayer->HasBody());
}

TEST_F(RespawnTest, BodyIsForgottenWhenPhysicsNoLongerApplies)
{
	fLayer->Physics().fPhysicsEnabled = false;
	fLayer->SetCurFrame(35, false, false);
	EXPECT_FALSE(fLayer->HasBody());
	EXPECT_EQ(fBody.fTransforms, 0);

	// The group's world switched off from frame 20 on.
	fLayer->Physics().fPhysicsEnabled = true;
	fLayer->AttachBody(&fBody, &fJoint);
	fGroup.fPhysicsSwitch.SetValue(20, false);
	fLayer->SetCurFrame(15, false, false);
	EXPECT_TRUE(fLayer->HasBody());
	EXPECT_EQ(fBody.fTransforms, 1);
	fLayer->SetCurFrame(25, false, false);
	EXPECT_FALSE(fLayer->HasBody());
	EXPECT_EQ(fBody.fTransforms, 1);
}

TEST(GroupContactListenerTest, ForceFieldPushesTheOtherBody)
{
	GroupLayer group;
	auto* field = Adopt(group, std::make_unique<PlainLayer>());
	field->Physics().fForceObject = true;
	field->Physics().fForceVector.SetValue(4, VD_Vector2(0.0f, 1.0f));
	field->Physics().fForceVector.SetValue(0, VD_Vector2(2.0f, 0.0f));
	field->SetCurFrame(4, false, false);
	auto* other = Adopt(group, std::make_unique<PlainLayer>());
	FakeBody fieldBody;
	FakeBody pushedBody;
	const GroupContactListener::Shape sensor {true, &fieldBody, field};
	const GroupContactListener::Shape solid {false, &pushedBody, other};
	GroupContactListener listener(group);

	listener.ContactPersisted(sensor, solid, 1.5f, -2.0f);
	listener.ContactPersisted(solid, sensor, 3.0f, 4.0f);
	ASSERT_EQ(pushedBody.fForces.size(), 2u);
	EXPECT_NEAR(pushedBody.fForces[0].first.x, 0.0f, kTimeTolerance);
	EXPECT_NEAR(pushedBody.fForces[0].first.y, 5.0f, kTimeTolerance);
	EXPECT_NEAR(pushedBody.fForces[0].second.x, 1.5f, kTimeTolerance);
	EXPECT_NEAR(pushedBody.fForces[0].second.y, -2.0f, kTimeTolerance);
	EXPECT_NEAR(pushedBody.fForces[1].second.y, 4.0f, kTimeTolerance);
	EXPECT_TRUE(fieldBody.fForces.empty());
}

TEST(GroupContactListenerTest, ContactsThatAreNotFieldAgainstBodyPushNothing)
{
	GroupLayer group;
	auto* field = Adopt(group, std::make_unique<PlainLayer>());
	auto* other = Adopt(group, std::make_unique<PlainLayer>());
	PlainLayer outsider;
	FakeBody first;
	FakeBody second;
	GroupContactListener listener(group);

	// Two force fields, two solid shapes, and a field whose layer is not in the group.
	listener.ContactPersisted({true, &first, field}, {true, &second, other}, 0.0f, 0.0f);
	listener.ContactPersisted({false, &first, field}, {false, &second, other}, 0.0f, 0.0f);
	listener.ContactPersisted({true, &first, &outsider}, {false, &second, other}, 0.0f, 0.0f);
	EXPECT_TRUE(first.fForces.empty());
	EXPECT_TRUE(second.fForces.empty());
}

TEST(KovoLayerTimeTest, GroupBringsItsChildrenToTheFrame)
{
	GroupLayer group;
	auto* inner = Adopt(group, std::make_unique<TimedGroup>());
	inner->SetOffsetValue(-2);
	auto* leaf = Adopt(*inner, std::make_unique<PlainLayer>());
	leaf->SetOffsetValue(5);

	group.SetCurFrame(10, false, true);
	EXPECT_EQ(group.CurFrame(), 10);
	EXPECT_EQ(inner->CurFrame(), 8);
	EXPECT_EQ(leaf->CurFrame(), 13);
	ASSERT_EQ(leaf->fCalls.size(), 1u);
	EXPECT_EQ(leaf->fCalls[0].docFrame, 10);
	EXPECT_TRUE(leaf->fCalls[0].renderMuted);

	group.SetCurFrame(4, true, false);
	EXPECT_EQ(leaf->CurFrame(), 7);
	EXPECT_TRUE(leaf->fCalls.back().recordOnly);
}

namespace {

class SmartBoneLayer : public KovoLayer {
public:
	int32_t SmartBoneState() const { return fSmartBoneCacheValue; }
	void SetSmartBoneState(int32_t state) { fSmartBoneCacheValue = state; }
};

// A bone layer whose bone Arm rests at angle 0 and a layer inside it; with the action "Arm"
// recorded, the arm at angle 1 turns the layer's z rotation to 10.
class FrameSmartBoneTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		bones = AddTopLayer<BoneLayer>(document);
		arm = bones->Skeleton()->AddBone(0);
		arm->SetName("Arm");
		arm->fAnimAngle.SetValue(0, 0.0f);
		arm->fAngle = 0.0f;
		layer = AddChildLayer<SmartBoneLayer>(*bones);
		document.SetCurFrame(3);
	}

	void RecordArmAction()
	{
		bones->ActivateAction("Arm");
		arm->fAnimAngle.ActivateAction("Arm");
		arm->fAnimAngle.SetValue(1, 1.0f);
		arm->fAnimAngle.ActivateAction(nullptr);
		layer->fRotationZ.SetValue(1, 10.0f);
		bones->ActivateAction(nullptr);
	}

	KovoDoc document;
	BoneLayer* bones = nullptr;
	K_Bone* arm = nullptr;
	SmartBoneLayer* layer = nullptr;
};

TEST_F(FrameSmartBoneTest, FrameStepAppliesTheSmartBoneActions)
{
	RecordArmAction();
	arm->fAngle = 0.5f;
	layer->SetCurFrame(3, false, false);
	EXPECT_FLOAT_EQ(layer->fRotationZ.CurValue(), 5.0f);
	EXPECT_FALSE(layer->fRotationZ.HasKey(3));
	EXPECT_EQ(layer->SmartBoneState(), -1) << "untrusted outside playback";

	layer->SetCurFrame(3, true, false);
	EXPECT_FLOAT_EQ(layer->fRotationZ.CurValue(), 5.0f) << "record only evaluates nothing";
}

TEST_F(FrameSmartBoneTest, PlaybackSkipsALayerKnownToHaveNoSmartBoneAction)
{
	document.SetPlaying(true);
	layer->SetCurFrame(3, false, false);
	EXPECT_EQ(layer->SmartBoneState(), 0);

	RecordArmAction();
	arm->fAngle = 0.5f;
	layer->SetCurFrame(4, false, false);
	EXPECT_FLOAT_EQ(layer->fRotationZ.CurValue(), 0.0f) << "skipped during playback";

	document.SetPlaying(false);
	layer->SetCurFrame(4, false, false);
	EXPECT_FLOAT_EQ(layer->fRotationZ.CurValue(), 5.0f);

	document.SetPlaying(true);
	layer->SetCurFrame(5, false, false);
	EXPECT_EQ(layer->SmartBoneState(), 1);
	EXPECT_FLOAT_EQ(layer->fRotationZ.CurValue(), 5.0f);
}

TEST(KovoLayerTimeTest, AssignmentForgetsTheCachedActionDurations)
{
	const auto withWalk = [](KovoLayer& layer, int32_t lastKey) {
		layer.ActivateAction("Walk");
		layer.fRotationZ.SetValue(1, 1.0f);
		layer.fRotationZ.SetValue(lastKey, 2.0f);
		layer.ActivateAction(nullptr);
	};
	KovoLayer shortWalk;
	withWalk(shortWalk, 10);
	KovoLayer longWalk;
	withWalk(longWalk, 20);
	const int32_t longDuration = longWalk.ActionDuration("Walk");
	ASSERT_NE(shortWalk.ActionDuration("Walk"), longDuration);

	shortWalk = longWalk;
	EXPECT_EQ(shortWalk.ActionDuration("Walk"), longDuration);
}

// A switch layer in a document showing child "A" up to frame 9 and "B" from frame 10; B holds
// a group with a leaf.
class ShownAtTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		switchLayer = AddTopLayer<SwitchLayer>(document);
		childA = AddChildLayer<KovoLayer>(*switchLayer);
		childA->SetName("A");
		groupB = AddChildLayer<GroupLayer>(*switchLayer);
		groupB->SetName("B");
		leaf = AddChildLayer<KovoLayer>(*groupB);
		switchLayer->SwitchValues()->SetValue(0, "A");
		switchLayer->SwitchValues()->SetValue(10, "B");
	}

	KovoDoc document;
	SwitchLayer* switchLayer = nullptr;
	KovoLayer* childA = nullptr;
	GroupLayer* groupB = nullptr;
	KovoLayer* leaf = nullptr;
};

TEST_F(ShownAtTest, RenderOnlyAndEditOnlyLayers)
{
	KovoLayer* top = AddTopLayer<KovoLayer>(document);
	EXPECT_TRUE(top->IsShownAt(&document, false, false, 3, false));
	top->SetRenderOnly(true);
	EXPECT_FALSE(top->IsShownAt(&document, false, false, 3, false));
	EXPECT_TRUE(top->IsShownAt(&document, true, false, 3, false));
	top->SetRenderOnly(false);
	top->SetEditOnly(true);
	EXPECT_TRUE(top->IsShownAt(&document, false, false, 3, false));
	EXPECT_FALSE(top->IsShownAt(&document, true, false, 3, false));
	top->SetEditOnly(false);
	top->SetVisible(false);
	EXPECT_FALSE(top->IsShownAt(&document, true, false, 3, false));
}

TEST_F(ShownAtTest, OpacityAndVisibilityAtTheFrame)
{
	KovoLayer* top = AddTopLayer<KovoLayer>(document);
	top->fAlpha.SetValue(5, 0.0000005f);
	top->fAlpha.SetValue(8, 1.0f);
	EXPECT_FALSE(top->IsShownAt(&document, false, false, 5, false));
	EXPECT_TRUE(top->IsShownAt(&document, false, false, 8, false));
	top->fVisibility.SetValue(8, false);
	EXPECT_FALSE(top->IsShownAt(&document, false, false, 8, true));
	EXPECT_FALSE(top->IsShownAt(&document, false, false, 8, false));

	// The layer at the requested frame answers from its current values.
	top->SetCurFrame(5, false, false);
	EXPECT_FALSE(top->IsShownAt(&document, false, false, 5, false));
	top->fAlpha.SetCurValue(1.0f);
	EXPECT_TRUE(top->IsShownAt(&document, false, false, 5, false));

	// A negative frame means the document's current frame.
	document.SetCurFrame(8);
	EXPECT_FALSE(top->IsShownAt(&document, false, false, -1, false));
	document.SetCurFrame(5);
	EXPECT_TRUE(top->IsShownAt(&document, false, false, -1, false));
}

TEST_F(ShownAtTest, HiddenParentHidesTheChild)
{
	EXPECT_TRUE(leaf->IsShownAt(&document, true, true, 12, false));
	groupB->SetVisible(false);
	EXPECT_FALSE(leaf->IsShownAt(&document, true, true, 12, false));
	groupB->SetVisible(true);
	groupB->fAlpha.SetValue(0, 0.0f);
	EXPECT_FALSE(leaf->IsShownAt(&document, true, true, 12, false));
}

TEST_F(ShownAtTest, StrictSwitchingShowsOnlyTheSelectedBranch)
{
	EXPECT_TRUE(childA->IsShownAt(&document, true, true, 4, false));
	EXPECT_FALSE(groupB->IsShownAt(&document, true, true, 4, false));
	EXPECT_FALSE(leaf->IsShownAt(&document, true, true, 4, false));
	EXPECT_FALSE(childA->IsShownAt(&document, true, true, 12, false));
	EXPECT_TRUE(groupB->IsShownAt(&document, true, true, 12, false));
	EXPECT_TRUE(leaf->IsShownAt(&document, true, true, 12, false));

	// A name that matches no child shows the last child, as the switch draws it.
	switchLayer->SwitchValues()->SetValue(20, "missing");
	EXPECT_TRUE(groupB->IsShownAt(&document, true, true, 22, false));
	EXPECT_FALSE(childA->IsShownAt(&document, true, true, 22, false));
}

TEST_F(ShownAtTest, LooseSwitchingFiltersOnlyTheDirectChildren)
{
	EXPECT_FALSE(groupB->IsShownAt(&document, false, false, 4, false));
	// The leaf lies inside its own branch; its parent B is still filtered.
	EXPECT_FALSE(leaf->IsShownAt(&document, false, false, 4, false));
	groupB->SetVisible(true);

	// The current layer, and every layer above it, is shown whatever the switch says.
	document.SetCurrentLayer(leaf);
	EXPECT_TRUE(groupB->IsShownAt(&document, false, false, 4, false));
	EXPECT_TRUE(leaf->IsShownAt(&document, false, false, 4, false));
	document.SetCurrentLayer(groupB);
	EXPECT_TRUE(groupB->IsShownAt(&document, false, false, 4, false));

	// Without a document the loose test is not applied.
	document.SetCurrentLayer(nullptr);
	EXPECT_TRUE(groupB->IsShownAt(nullptr, false, false, 4, false));
}

TEST_F(FrameSmartBoneTest, SmartBoneActionCanRevealAHiddenLayer)
{
	layer->fAlpha.SetValue(0, 0.0f);
	bones->ActivateAction("Arm");
	arm->fAnimAngle.ActivateAction("Arm");
	arm->fAnimAngle.SetValue(1, 1.0f);
	arm->fAnimAngle.ActivateAction(nullptr);
	layer->fAlpha.SetValue(1, 1.0f);
	bones->ActivateAction(nullptr);

	EXPECT_FALSE(layer->IsShownAt(&document, true, false, 3, false));
	arm->fAngle = 1.0f;
	EXPECT_FALSE(layer->IsShownAt(&document, true, false, 3, true)) << "hidden early";
	EXPECT_TRUE(layer->IsShownAt(&document, true, false, 3, false));
	EXPECT_EQ(layer->SmartBoneState(), -1);
}

TEST_F(FrameSmartBoneTest, LayerBoundToAHiddenBoneIsNotShown)
{
	K_Bone* other = bones->Skeleton()->AddBone(0);
	K_BoneGroup* group = bones->Skeleton()->AddGroup();
	group->AddBone(0);
	group->AddBone(1);
	const K_Bone* shown = group->ActiveBone(true);
	ASSERT_NE(shown, nullptr);
	const int32_t hiddenID = shown == arm ? 1 : 0;
	(void)other;
	layer->SetLayerParentBone(hiddenID);
	EXPECT_FALSE(layer->IsShownAt(&document, true, false, 3, false));
	layer->SetLayerParentBone(1 - hiddenID);
	EXPECT_TRUE(layer->IsShownAt(&document, true, false, 3, false));

	// Without a document the bone groups are not asked.
	SmartBoneLayer loose;
	loose.SetLayerParentBone(hiddenID);
	EXPECT_TRUE(loose.IsShownAt(nullptr, true, false, 3, false));
}

} // namespace
