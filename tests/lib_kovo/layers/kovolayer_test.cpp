#include "lib_kovo/layers/kovolayer.h"

#include <cmath>
#include <cstring>
#include <memory>

#include <gtest/gtest.h>

#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/foundation/vd_bbox.h"
#include "vd_base/foundation/vd_colorvector.h"
#include "vd_base/foundation/vd_vector3.h"
#include "vd_base/foundation/vd_rand15.h"

namespace {

// Reaches the state that the operations of later parts of the layer set.
class ProbeLayer : public KovoLayer {
public:
	ProbeLayer() = default;
	ProbeLayer(const ProbeLayer& other) = default;
	ProbeLayer& operator=(const ProbeLayer& other) = default;

	void AddAction(const char* name, int32_t pose)
	{
		fActionPoses.Set(CountActions(), pose);
		fActions.emplace_back(name);
	}
	int32_t ActionPose(int32_t index) const { return fActionPoses.Get(index); }
	void SetNameText(const char* name) { fName.Set(name); }
	void SetCurrentAction(const char* name) { fCurrentAction.Set(name); }
	void SetCurFrameValue(int32_t frame) { fCurFrame = frame; }
	int32_t RandomNumber() const { return fRandomNumber; }
	void SetFollowing(KovoLayer* layer, const char* pendingUUID)
	{
		fFollowingLayer = layer;
		fFollowingLayerUUID.Set(pendingUUID);
	}
	void SetDistortion(KovoLayer* layer) { fDistortionLayer = layer; }
	const char* FollowingUUID() const { return fFollowingLayerUUID.Buffer(); }
	const char* DistortionUUID() const { return fDistortionLayerUUID.Buffer(); }
	KovoLayer* FollowingLayer() const { return fFollowingLayer; }
	void SetTimingOffsetValue(int32_t offset) { fTimingOffset = offset; }
	int32_t TimingOffsetValue() const { return fTimingOffset; }
	void AddLayerKey(int32_t frame) { fLayerKeys.SetValue(frame, 1.0f); }
	KovoPhysicsOptions& Physics() { return fPhysicsOptions; }
};

constexpr float kTolerance = 1e-6f;

} // namespace

TEST(KovoLayerTest, NewLayerHasTheDefaults)
{
	KovoLayer layer;
	EXPECT_EQ(layer.LayerType(), LT_UNKNOWN);
	EXPECT_STREQ(layer.ClassName(), "KovoLayer");
	EXPECT_STREQ(layer.Name(), "");

	const VD_Vector3 scale = layer.fScale.GetValue(0);
	EXPECT_FLOAT_EQ(scale.x, 1.0f);
	EXPECT_FLOAT_EQ(scale.y, 1.0f);
	EXPECT_FLOAT_EQ(scale.z, 1.0f);
	EXPECT_FLOAT_EQ(layer.fAlpha.GetValue(0), 1.0f);
	EXPECT_TRUE(layer.fVisibility.GetValue(0));
	EXPECT_FALSE(layer.fFlipH.GetValue(0));
	EXPECT_FLOAT_EQ(layer.fShadowNoiseScale.GetValue(0), 64.0f);
	EXPECT_FLOAT_EQ(layer.fShadingNoiseScale.GetValue(0), 64.0f);
	EXPECT_NEAR(layer.fShadowAngle.GetValue(0), 5.497787f, 1e-5f);
	EXPECT_NEAR(layer.fShadowOffset.GetValue(0), 1.0f / 30.0f, kTolerance);
	EXPECT_NEAR(layer.fShadowBlur.GetValue(0), 2.0f / 243.0f, kTolerance);
	EXPECT_NEAR(layer.fShadingBlur.GetValue(0), 4.0f / 243.0f, kTolerance);
	EXPECT_NEAR(layer.fPerspectiveBlur.GetValue(0), 3.0f / 243.0f, kTolerance);
	EXPECT_NEAR(layer.fOutlineWidth.GetValue(0), 1.0f / 243.0f, kTolerance);
	EXPECT_NEAR(layer.fMotionBlurRadius.GetValue(0), 1.0f / 120.0f, kTolerance);
	EXPECT_NEAR(layer.fShadowColor.GetValue(0).a, 128.0f / 255.0f, kTolerance);
	EXPECT_FLOAT_EQ(layer.fOutlineColor.GetValue(0).a, 1.0f);
	EXPECT_FLOAT_EQ(layer.fMotionBlurFrames.GetValue(0), 20.0f);
	EXPECT_TRUE(layer.fMotionBlurSubframes.GetValue(0));
	EXPECT_FLOAT_EQ(layer.fMotionBlurAlphaStart.GetValue(0), 0.3f);
	EXPECT_FLOAT_EQ(layer.fMotionBlurAlphaEnd.GetValue(0), 0.1f);
	EXPECT_FALSE(layer.fShadowClipToGroup);

	ASSERT_EQ(layer.fTimelineMarkers.CountKeys(), 1);
	EXPECT_EQ(layer.fTimelineMarkers.GetKeyWhen(0), KovoLayer::kMarkerSentinelFrame);

	EXPECT_EQ(layer.QualityFlags(), 4094u);
	EXPECT_EQ(layer.FaceCameraMode(), FC_CAMERA_Y);
	EXPECT_FALSE(layer.DoesFaceCamera());
	EXPECT_EQ(layer.LayerParentBone(), -1);
	EXPECT_TRUE(layer.IsVisible());
	EXPECT_TRUE(layer.HasScaleCompensation());
	EXPECT_FLOAT_EQ(layer.ScaleNormalization(), 1.0f);
	EXPECT_EQ(layer.MaskingMode(), MM_MASKED);
	EXPECT_EQ(layer.BlendingMode(), 0);
	EXPECT_FALSE(layer.IsLocked());
	EXPECT_EQ(layer.CurFrame(), 0);
	EXPECT_STREQ(layer.CurrentAction(), "");
	EXPECT_EQ(layer.CountActions(), 0);
	EXPECT_EQ(layer.Document(), nullptr);
	EXPECT_EQ(layer.Parent(), nullptr);
	EXPECT_FALSE(layer.HasFlexiBoneSubset());
	EXPECT_FALSE(layer.IsReferencedLayer());
	EXPECT_TRUE(layer.HsvImage().IsEmpty());
	EXPECT_TRUE(layer.LayerScript().IsEmpty());
	EXPECT_EQ(layer.LayerDuration(), -1);
	EXPECT_EQ(layer.CountDrawPasses(), 0);
	EXPECT_EQ(layer.GetLayerKeyWhen(0), -1);
}

TEST(KovoLayerTest, PhysicsOptionsDefaults)
{
	ProbeLayer layer;
	KovoPhysicsOptions& physics = layer.Physics();
	EXPECT_TRUE(physics.fPhysicsEnabled);
	EXPECT_FALSE(physics.fStaticBody);
	EXPECT_FLOAT_EQ(physics.fDensity, 1.0f);
	EXPECT_FLOAT_EQ(physics.fFriction, 0.3f);
	EXPECT_FLOAT_EQ(physics.fRestitution, 0.5f);
	EXPECT_FLOAT_EQ(physics.fMotorTorque, 10000.0f);
	EXPECT_NEAR(physics.fMotorSpeed.GetValue(0), 3.1415927f, kTolerance);
	const VD_Vector2 force = physics.fForceVector.GetValue(0);
	EXPECT_FLOAT_EQ(force.x, 0.0f);
	EXPECT_FLOAT_EQ(force.y, 1.0f);
}

TEST(KovoLayerTest, BaseBoundsAreTheUnitSquare)
{
	KovoLayer layer;
	VD_BBox bounds;
	layer.Bounds(bounds);
	EXPECT_FALSE(bounds.IsEmpty());
	EXPECT_FLOAT_EQ(bounds.fMin.x, -0.5f);
	EXPECT_FLOAT_EQ(bounds.fMin.y, -0.5f);
	EXPECT_FLOAT_EQ(bounds.fMax.x, 0.5f);
	EXPECT_FLOAT_EQ(bounds.fMax.y, 0.5f);
	EXPECT_FLOAT_EQ(bounds.fMin.z, 0.0f);
	EXPECT_FLOAT_EQ(bounds.fMax.z, 0.0f);
}

TEST(KovoLayerTest, EachLayerHasItsOwnUuidAndOneRandomNumber)
{
	SeedRand15(7);
	ProbeLayer first;
	ProbeLayer second;
	SeedRand15(7);
	const int expectedFirst = Rand15();
	const int expectedSecond = Rand15();

	EXPECT_EQ(first.RandomNumber(), expectedFirst);
	EXPECT_EQ(second.RandomNumber(), expectedSecond);
	EXPECT_EQ(strlen(first.UUID()), 36u);
	EXPECT_STRNE(first.UUID(), second.UUID());
}

TEST(KovoLayerTest, SetFaceCamera)
{
	struct Case {
		bool on;
		int32_t mode;
		bool facing;
		int32_t storedMode;
	};
	const Case cases[] = {
	    {true, FC_NONE, false, FC_CAMERA_Y},
	    {true, FC_PLANE_X, true, FC_PLANE_X},
	    {false, FC_PLANE_X, false, FC_CAMERA_Y},
	    {true, FC_CAMERA_Y, true, FC_CAMERA_Y},
	    {true, FC_PLANE_FREE, true, FC_PLANE_FREE},
	};
	for (const Case& c : cases) {
		KovoLayer layer;
		layer.SetFaceCamera(true, FC_CAMERA_FREE);
		layer.SetFaceCamera(c.on, c.mode);
		EXPECT_EQ(layer.DoesFaceCamera(), c.facing) << c.on << " " << c.mode;
		EXPECT_EQ(layer.FaceCameraMode(), c.storedMode) << c.on << " " << c.mode;
	}
}

TEST(KovoLayerTest, ConstructionCurvesAreTheWireframeBit)
{
	KovoLayer layer;
	layer.ShowConstructionCurves(false);
	EXPECT_EQ(layer.QualityFlags(), 4094u & ~2u);
	layer.ShowConstructionCurves(true);
	EXPECT_EQ(layer.QualityFlags(), 4094u);
}

TEST(KovoLayerTest, ActionNameOutsideTheListIsNull)
{
	ProbeLayer layer;
	EXPECT_EQ(layer.ActionName(0), nullptr);
	layer.AddAction("walk", 3);
	EXPECT_STREQ(layer.ActionName(0), "walk");
	EXPECT_EQ(layer.ActionName(-1), nullptr);
	EXPECT_EQ(layer.ActionName(1), nullptr);
}

TEST(KovoLayerTest, FlexiBoneSubsetKeepsItsSentinel)
{
	KovoLayer layer;
	for (int32_t id : {4, 9, 2, 9, 7, 11})
		layer.AddToFlexiBoneSubset(id);
	ASSERT_EQ(layer.CountFlexiBoneSubset(), 5);
	const int32_t expected[] = {4, 9, 2, 7, 11, -1};
	for (int32_t i = 0; i < 6; i++)
		EXPECT_EQ(layer.FlexiBoneSubset()[i], expected[i]) << i;
	EXPECT_TRUE(layer.IsIncludedInFlexiBoneSubset(7));
	EXPECT_FALSE(layer.IsIncludedInFlexiBoneSubset(-1));

	layer.MarkFlexiBoneSubsetAsElbow();
	EXPECT_EQ(layer.RemoveFromFlexiBoneSubset(99), 5);
	EXPECT_TRUE(layer.IsFlexiBoneSubsetElbow());
	EXPECT_EQ(layer.RemoveFromFlexiBoneSubset(4), 4);
	EXPECT_FALSE(layer.IsFlexiBoneSubsetElbow());
	EXPECT_EQ(layer.FlexiBoneSubset()[0], 9);
	EXPECT_EQ(layer.FlexiBoneSubset()[4], -1);

	layer.MarkFlexiBoneSubsetAsElbow();
	layer.ClearFlexiBoneSubset();
	EXPECT_FALSE(layer.HasFlexiBoneSubset());
	EXPECT_FALSE(layer.IsFlexiBoneSubsetElbow());
	EXPECT_EQ(layer.FlexiBoneSubset()[0], -1);
}

TEST(KovoLayerTest, LayerReference)
{
	KovoLayer layer;
	KovoLayer target;
	KovoLayerRef ref;
	ref.fLayerUUID.Set("abc");
	ref.fDocPath.Set("/tmp/other.kovo");
	ref.layer = &target;
	ref.modificationDate = 1234;
	layer.SetLayerRefInfo(ref);
	EXPECT_TRUE(layer.IsReferencedLayer());
	EXPECT_TRUE(layer.IsReferenceExternal());

	KovoLayerRef out;
	layer.GetLayerRefInfo(out);
	EXPECT_STREQ(out.fDocPath.Buffer(), "/tmp/other.kovo");
	EXPECT_EQ(out.layer, &target);
	EXPECT_EQ(out.modificationDate, 1234);

	KovoLayer copy(layer);
	copy.GetLayerRefInfo(out);
	EXPECT_STREQ(out.fLayerUUID.Buffer(), "abc");
	EXPECT_EQ(out.modificationDate, 1234);
	EXPECT_EQ(out.layer, nullptr);

	layer.MarkReferenceOutdated();
	layer.GetLayerRefInfo(out);
	EXPECT_EQ(out.modificationDate, 0);

	ref.fSameDoc = true;
	layer.SetLayerRefInfo(ref);
	EXPECT_TRUE(layer.IsReferencedLayer());
	EXPECT_FALSE(layer.IsReferenceExternal());
}

TEST(KovoLayerTest, TimingOffsetIsZeroInsideAnAction)
{
	ProbeLayer layer;
	layer.SetTimingOffsetValue(12);
	EXPECT_EQ(layer.TimingOffset(), 12);
	layer.SetCurrentAction("wave");
	EXPECT_EQ(layer.TimingOffset(), 0);
	layer.SetCurrentAction("");
	EXPECT_EQ(layer.TimingOffset(), 12);
}

TEST(KovoLayerTest, LayerKeysStartEmptyAndClear)
{
	ProbeLayer layer;
	layer.AddLayerKey(5);
	layer.AddLayerKey(12);
	EXPECT_EQ(layer.GetLayerKeyWhen(0), 5);
	EXPECT_EQ(layer.GetLayerKeyWhen(1), 12);
	EXPECT_EQ(layer.GetLayerKeyWhen(2), -1);
	layer.ClearLayerKeyCount();
	EXPECT_EQ(layer.GetLayerKeyWhen(0), -1);
}

// A source with something in every kind of copied state.
class KovoLayerCopyTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		fSource.SetNameText("Arm");
		fSource.SetLabelColor(3);
		fSource.SetBlendingMode(4);
		fSource.SetFaceCamera(true, FC_PLANE_Y);
		fSource.SetOrigin(VD_Vector2(0.25f, -0.5f));
		fSource.fAlpha.SetValue(10, 0.5f);
		fSource.fTranslation.SetValue(6, VD_Vector3(1.0f, 2.0f, 3.0f));
		fSource.fRotationZ.ActivateAction("wave");
		fSource.fRotationZ.SetValue(3, 1.5f);
		fSource.fRotationZ.ActivateAction(nullptr);
		fSource.fTimelineMarkers.SetValue(24, "beat");
		fSource.AddAction("wave", 7);
		fSource.AddAction("jump", 9);
		fSource.SetCurrentAction("wave");
		fSource.SetCurFrameValue(17);
		fSource.Metadata().Set("author", "me");
		fSource.AddToFlexiBoneSubset(2);
		fSource.AddToFlexiBoneSubset(5);
		fSource.MarkFlexiBoneSubsetAsElbow();
		fSource.SetTimingOffsetValue(-4);
		fSource.Physics().fFriction = 0.9f;
		fSource.Physics().fMotorSpeed.SetValue(8, 2.0f);
	}

	void ExpectCopied(const ProbeLayer& copy) const
	{
		EXPECT_STREQ(copy.UUID(), fSource.UUID());
		EXPECT_STREQ(copy.Name(), "Arm");
		EXPECT_EQ(copy.LabelColor(), 3);
		EXPECT_EQ(copy.BlendingMode(), 4);
		EXPECT_TRUE(copy.DoesFaceCamera());
		EXPECT_EQ(copy.FaceCameraMode(), FC_PLANE_Y);
		EXPECT_FLOAT_EQ(copy.Origin().x, 0.25f);
		EXPECT_EQ(copy.fAlpha.CountKeys(), 2);
		EXPECT_FLOAT_EQ(copy.fAlpha.GetValue(10), 0.5f);
		EXPECT_FLOAT_EQ(copy.fTranslation.GetValue(6).z, 3.0f);
		ASSERT_EQ(copy.fRotationZ.CountActions(), 1);
		EXPECT_STREQ(copy.fRotationZ.ActionName(0), "wave");
		EXPECT_EQ(copy.fTimelineMarkers.CountKeys(), 2);
		ASSERT_EQ(copy.CountActions(), 2);
		EXPECT_STREQ(copy.ActionName(0), "wave");
		EXPECT_STREQ(copy.ActionName(1), "jump");
		EXPECT_EQ(copy.ActionPose(0), 7);
		EXPECT_EQ(copy.ActionPose(1), 9);
		EXPECT_STREQ(copy.CurrentAction(), "");
		EXPECT_EQ(copy.CurFrame(), 0);
		EXPECT_EQ(copy.Document(), nullptr);
		EXPECT_EQ(copy.Parent(), nullptr);
		EXPECT_EQ(copy.TimingOffsetValue(), -4);
		EXPECT_EQ(copy.RandomNumber(), fSource.RandomNumber());
		VD_String author;
		EXPECT_TRUE(const_cast<ProbeLayer&>(copy).Metadata().FindString("author", author));
		EXPECT_STREQ(author.Buffer(), "me");
		ASSERT_EQ(copy.CountFlexiBoneSubset(), 2);
		EXPECT_NE(copy.FlexiBoneSubset(), fSource.FlexiBoneSubset());
		EXPECT_EQ(copy.FlexiBoneSubset()[1], 5);
		EXPECT_EQ(copy.FlexiBoneSubset()[2], -1);
		EXPECT_TRUE(copy.IsFlexiBoneSubsetElbow());
		ProbeLayer& mutableCopy = const_cast<ProbeLayer&>(copy);
		EXPECT_FLOAT_EQ(mutableCopy.Physics().fFriction, 0.9f);
		EXPECT_FLOAT_EQ(mutableCopy.Physics().fMotorSpeed.GetValue(8), 2.0f);
	}

	void ExpectSourceIntact() const
	{
		EXPECT_EQ(fSource.fAlpha.CountKeys(), 2);
		ASSERT_EQ(fSource.fRotationZ.CountActions(), 1);
		EXPECT_FLOAT_EQ(fSource.fRotationZ.Action(0)->CountKeys(), 2);
		ASSERT_EQ(fSource.CountActions(), 2);
		EXPECT_STREQ(fSource.ActionName(1), "jump");
		ASSERT_EQ(fSource.CountFlexiBoneSubset(), 2);
		EXPECT_EQ(fSource.FlexiBoneSubset()[0], 2);
		VD_String author;
		EXPECT_TRUE(const_cast<ProbeLayer&>(fSource).Metadata().FindString("author", author));
		EXPECT_STREQ(fSource.CurrentAction(), "wave");
	}

	ProbeLayer fSource;
};

TEST_F(KovoLayerCopyTest, CopyConstructorCopiesDeep)
{
	auto copy = std::make_unique<ProbeLayer>(fSource);
	ExpectCopied(*copy);

	copy->fAlpha.SetValue(20, 0.1f);
	copy->fRotationZ.DeleteAllActions();
	copy->Metadata().ClearKeys();
	copy->RemoveFromFlexiBoneSubset(2);
	copy.reset();
	ExpectSourceIntact();
}

TEST_F(KovoLayerCopyTest, CloneKeepsTheKindAndUuid)
{
	std::unique_ptr<KovoLayer> clone = static_cast<const KovoLayer&>(fSource).Clone();
	EXPECT_STREQ(clone->ClassName(), "KovoLayer");
	EXPECT_STREQ(clone->UUID(), fSource.UUID());
	EXPECT_EQ(clone->CountActions(), 2);
	clone.reset();
	ExpectSourceIntact();
}

TEST_F(KovoLayerCopyTest, AssignmentReplacesTheActionList)
{
	ProbeLayer target;
	target.AddAction("old", 1);
	target.AddAction("older", 2);
	target.AddToFlexiBoneSubset(40);
	target = fSource;
	ExpectCopied(target);
	ExpectSourceIntact();
}

TEST_F(KovoLayerCopyTest, SelfAssignmentKeepsEverything)
{
	ProbeLayer& alias = fSource;
	fSource = alias;
	ASSERT_EQ(fSource.CountActions(), 2);
	EXPECT_STREQ(fSource.ActionName(0), "wave");
	EXPECT_EQ(fSource.CountFlexiBoneSubset(), 2);
}

// Channels make their key data with their first key: a copy taken before that and the original
// change apart afterwards, either way and through an action, and a copy of the keyed layer is
// its own again.
TEST(KovoLayerTest, ChannelsKeyedFirstAfterACopyChangeApart)
{
	MeshLayer source;
	std::unique_ptr<KovoLayer> copy = source.Clone();
	source.fBlur.SetValue(10, 4.0f);
	copy->fAlpha.SetValue(6, 0.25f);
	copy->fTranslation.ActivateAction("wave");
	copy->fTranslation.SetValue(3, VD_Vector3(1.0f, 2.0f, 3.0f));
	copy->fLayerColor.PrevSnapshot() = VD_ColorVector(0.25f, 0.5f, 0.5f, 1.0f);

	EXPECT_EQ(copy->fBlur.CountKeys(), 1);
	EXPECT_FLOAT_EQ(copy->fBlur.GetValue(10), copy->fBlur.GetValue(0));
	EXPECT_EQ(source.fAlpha.CountKeys(), 1);
	EXPECT_FLOAT_EQ(source.fAlpha.GetValue(6), source.fAlpha.GetValue(0));
	EXPECT_EQ(source.fTranslation.CountActions(), 0);
	EXPECT_NE(source.fLayerColor.PrevSnapshot().r, 0.25f);

	std::unique_ptr<KovoLayer> second = copy->Clone();
	copy->fAlpha.DeleteKey(6);
	copy->fTranslation.DeleteAllActions();
	EXPECT_EQ(copy->fAlpha.CountKeys(), 1);
	ASSERT_EQ(second->fAlpha.CountKeys(), 2);
	EXPECT_FLOAT_EQ(second->fAlpha.GetValue(6), 0.25f);
	ASSERT_EQ(second->fTranslation.CountActions(), 1);
	EXPECT_FLOAT_EQ(
	    static_cast<AnimVec3*>(second->fTranslation.Action(0))->GetValue(3).x, 1.0f);
	EXPECT_EQ(source.fBlur.CountKeys(), 2);
	EXPECT_FLOAT_EQ(source.fBlur.GetValue(10), 4.0f);
}

TEST(KovoLayerLinkTest, CopyTakesTheFollowedLayersUuidWhileItIsInTheDocument)
{
	KovoDoc document;
	auto followedOwner = std::make_unique<MeshLayer>();
	KovoLayer* followed = followedOwner.get();
	document.AddLayer(std::move(followedOwner));
	auto sourceOwner = std::make_unique<ProbeLayer>();
	ProbeLayer* source = sourceOwner.get();
	document.AddLayer(std::move(sourceOwner));

	source->SetFollowing(followed, "stale");
	source->SetDistortion(followed);
	ProbeLayer copy(*source);
	EXPECT_STREQ(copy.FollowingUUID(), followed->UUID());
	EXPECT_STREQ(copy.DistortionUUID(), followed->UUID());
	EXPECT_EQ(copy.FollowingLayer(), nullptr);

	// A followed layer outside the document leaves the unresolved uuid as it was.
	MeshLayer stray;
	source->SetFollowing(&stray, "pending");
	source->SetDistortion(nullptr);
	ProbeLayer second(*source);
	EXPECT_STREQ(second.FollowingUUID(), "pending");
	EXPECT_STREQ(second.DistortionUUID(), "");
}

TEST(KovoLayerTreeTest, DocumentReachesNestedLayers)
{
	KovoDoc document;
	auto group = std::make_unique<GroupLayer>();
	auto inner = std::make_unique<GroupLayer>();
	auto leafOwner = std::make_unique<MeshLayer>();
	KovoLayer* leaf = leafOwner.get();
	inner->AddLayer(std::move(leafOwner), false);
	GroupLayer* innerPtr = inner.get();
	group->AddLayer(std::move(inner), false);
	GroupLayer* groupPtr = group.get();
	document.AddLayer(std::move(group));

	EXPECT_EQ(leaf->Document(), &document);
	EXPECT_EQ(leaf->Parent(), innerPtr);
	EXPECT_EQ(innerPtr->Parent(), groupPtr);
	EXPECT_EQ(groupPtr->Parent(), nullptr);
	EXPECT_TRUE(document.IsLayerValid(leaf));
	EXPECT_TRUE(groupPtr->IsMyChild(leaf));
	EXPECT_FALSE(innerPtr->IsMyChild(groupPtr));
	MeshLayer stray;
	EXPECT_FALSE(document.IsLayerValid(&stray));
	EXPECT_FALSE(document.IsLayerValid(nullptr));
}
