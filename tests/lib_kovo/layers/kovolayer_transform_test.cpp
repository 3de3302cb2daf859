#include "lib_kovo/layers/kovolayer.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_bonegroup.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/geometry/k_curve.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/vector/meshlayer.h"
#include "lib_kovo/layer_tree_test_util.h"
#include "lib_kovo/physics_fakes.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/particles/particlelayer.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/foundation/vd_vector2.h"
#include "vd_base/foundation/vd_vector3.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kEps = 1e-5f;

// Reaches the frame and timing state that the frame-update operations set.
class XformLayer : public KovoLayer {
public:
	void SetCurFrameValue(int32_t frame) { fCurFrame = frame; }
	void SetTimingOffsetValue(int32_t offset) { fTimingOffset = offset; }
	void SetPlacement(const VD_Matrix& matrix) { fPlacementMatrix.Set(matrix); }
	void SetPerspectiveShadowPass(bool on) { fDrawingPerspectiveShadow = on; }
	void Follow(const char* uuid, int32_t curveIndex)
	{
		fFollowingLayerUUID.Set(uuid);
		fFollowingCurveID = curveIndex;
	}
	int32_t FollowedCurveIndex() const { return fFollowingCurveID; }
	void SetBody(PhysicsBody* body) { fPhysicsBody = body; }
	bool HasBody() const { return fPhysicsBody != nullptr; }
	KovoPhysicsOptions& Physics() { return fPhysicsOptions; }
	const KovoLayer* FollowedLayer() const { return fFollowingLayer; }
	const K_Curve* FollowedCurve() const { return fFollowingCurve; }
};

VD_Vector3 Map(const VD_Matrix& m, float x, float y, float z = 0.0f)
{
	VD_Vector3 p(x, y, z);
	m.TransformPoint3(p);
	return p;
}

void ExpectPoint(const VD_Vector3& p, float x, float y, float z = 0.0f)
{
	EXPECT_NEAR(p.x, x, kEps);
	EXPECT_NEAR(p.y, y, kEps);
	EXPECT_NEAR(p.z, z, kEps);
}

VD_Matrix LayerMatrix(KovoLayer& layer, int32_t frame = 0)
{
	VD_Matrix m;
	m.Translate(9.0f, 9.0f, 9.0f); // overwritten
	layer.GetLayerTransform(frame, m, nullptr);
	return m;
}

class FBXPreviewGuard {
public:
	FBXPreviewGuard() { KovoLayer::SetFBXPreviewMode(true); }
	~FBXPreviewGuard() { KovoLayer::SetFBXPreviewMode(false); }
};

TEST(KovoLayerTransform, IdentityChannelsGiveIdentityWhateverTheOrigin)
{
	XformLayer layer;
	layer.SetOrigin(VD_Vector2(3.0f, -2.0f));
	const VD_Matrix m = LayerMatrix(layer);
	const VD_Matrix identity;
	for (int i = 0; i < 16; i++)
		EXPECT_NEAR(m.fM[i], identity.fM[i], kEps) << i;
}

TEST(KovoLayerTransform, RotationTurnsAboutTheOrigin)
{
	XformLayer layer;
	layer.SetOrigin(VD_Vector2(1.0f, 0.0f));
	layer.fRotationZ.SetValue(0, kPi / 2.0f);
	ExpectPoint(Map(LayerMatrix(layer), 2.0f, 0.0f), 1.0f, 1.0f);
}

TEST(KovoLayerTransform, FlipsMirrorAboutTheOrigin)
{
	XformLayer layer;
	layer.SetOrigin(VD_Vector2(0.5f, 0.0f));
	layer.fFlipH.SetValue(0, true);
	for (float x : {-1.0f, 0.0f, 0.25f, 2.0f})
		ExpectPoint(Map(LayerMatrix(layer), x, 0.7f), 1.0f - x, 0.7f);

	XformLayer vertical;
	vertical.SetOrigin(VD_Vector2(0.0f, 2.0f));
	vertical.fFlipV.SetValue(0, true);
	ExpectPoint(Map(LayerMatrix(vertical), 0.3f, 1.0f), 0.3f, 3.0f);
}

TEST(KovoLayerTransform, ScaleAboutOriginThenTranslate)
{
	XformLayer layer;
	layer.SetOrigin(VD_Vector2(1.0f, 1.0f));
	layer.fScale.SetValue(0, VD_Vector3(2.0f, 3.0f, 1.0f));
	layer.fTranslation.SetValue(0, VD_Vector3(10.0f, 20.0f, 0.5f));
	// (2, 2) is (1, 1) from the origin: scaled to (2, 3), then moved.
	ExpectPoint(Map(LayerMatrix(layer), 2.0f, 2.0f), 13.0f, 24.0f, 0.5f);
}

TEST(KovoLayerTransform, RotationOrderIsYThenXThenZOnThePoint)
{
	XformLayer layer;
	layer.fRotationZ.SetValue(0, kPi / 2.0f);
	layer.fRotationX.SetValue(0, kPi / 2.0f);
	// z first: (1, 0, 0) -> (0, 1, 0); then x: (0, 1, 0) -> (0, 0, 1).
	ExpectPoint(Map(LayerMatrix(layer), 1.0f, 0.0f), 0.0f, 0.0f, 1.0f);

	XformLayer yFirst;
	yFirst.fRotationY.SetValue(0, kPi / 2.0f);
	yFirst.fRotationX.SetValue(0, kPi / 2.0f);
	// x first: (0, 1, 0) -> (0, 0, 1); then y: (0, 0, 1) -> (1, 0, 0).
	ExpectPoint(Map(LayerMatrix(yFirst), 0.0f, 1.0f), 1.0f, 0.0f, 0.0f);
}

TEST(KovoLayerTransform, ShearsApplyInTheirOrderAndFBXPreviewLeavesThemOut)
{
	struct Case {
		VD_Vector3 shear;
		VD_Vector3 point;
		VD_Vector3 expected;
	};
	const Case cases[] = {
	    {VD_Vector3(0.5f, 0.0f, 0.0f), VD_Vector3(0.0f, 2.0f, 0.0f), VD_Vector3(1.0f, 2.0f, 0.0f)},
	    {VD_Vector3(0.0f, 0.5f, 0.0f), VD_Vector3(2.0f, 0.0f, 0.0f), VD_Vector3(2.0f, 1.0f, 0.0f)},
	    {VD_Vector3(0.0f, 0.0f, 0.5f), VD_Vector3(0.0f, 2.0f, 0.0f), VD_Vector3(0.0f, 2.0f, 1.0f)},
	    // y shear acts first, then x: (1, 0) -> (1, 1) -> (2, 1).
	    {VD_Vector3(1.0f, 1.0f, 0.0f), VD_Vector3(1.0f, 0.0f, 0.0f), VD_Vector3(2.0f, 1.0f, 0.0f)},
	};
	for (const Case& c : cases) {
		XformLayer layer;
		layer.fShear.SetValue(0, c.shear);
		const VD_Vector3 p = Map(LayerMatrix(layer), c.point.x, c.point.y, c.point.z);
		ExpectPoint(p, c.expected.x, c.expected.y, c.expected.z);
		FBXPreviewGuard preview;
		ExpectPoint(Map(LayerMatrix(layer), c.point.x, c.point.y, c.point.z), c.point.x, c.point.y,
		    c.point.z);
	}
}

TEST(KovoLayerTransform, OtherFramesAreEvaluatedWithoutChangingCurrentValues)
{
	XformLayer layer;
	layer.fTranslation.SetValue(0, VD_Vector3(0.0f, 0.0f, 0.0f));
	layer.fTranslation.SetValue(10, VD_Vector3(10.0f, 0.0f, 0.0f));
	// The current value is what tools left there, not the keyed value.
	layer.fTranslation.SetCurValue(VD_Vector3(-4.0f, 0.0f, 0.0f));
	layer.SetCurFrameValue(3);

	ExpectPoint(Map(LayerMatrix(layer, 3), 0.0f, 0.0f), -4.0f, 0.0f);
	ExpectPoint(Map(LayerMatrix(layer, 5), 0.0f, 0.0f), 5.0f, 0.0f);
	ExpectPoint(layer.fTranslation.CurValue(), -4.0f, 0.0f);
}

TEST(KovoLayerTransform, TimingOffsetsOfAncestorsShiftTheLayerFrame)
{
	GroupLayer group;
	auto owned = std::make_unique<XformLayer>();
	XformLayer* layer = owned.get();
	group.AddLayer(std::move(owned), false);
	layer->fTranslation.SetValue(0, VD_Vector3(0.0f, 0.0f, 0.0f));
	layer->fTranslation.SetValue(20, VD_Vector3(20.0f, 0.0f, 0.0f));
	layer->SetTimingOffsetValue(3);
	group.fTranslation.SetValue(0, VD_Vector3(0.0f, 0.0f, 0.0f));
	layer->SetCurFrameValue(-1);

	VD_Matrix m;
	layer->GetLayerTransform(5, m, nullptr);
	ExpectPoint(Map(m, 0.0f, 0.0f), 8.0f, 0.0f);

	// Document frame 0 is layer frame 0 whatever the offsets.
	layer->GetLayerTransform(0, m, nullptr);
	ExpectPoint(Map(m, 0.0f, 0.0f), 0.0f, 0.0f);
}

TEST(KovoLayerTransform, ParticleAncestorStopsTheOffsetWalk)
{
	GroupLayer outer;
	outer.SetDocument(nullptr);
	auto particles = std::make_unique<ParticleLayer>();
	ParticleLayer* particleLayer = particles.get();
	outer.AddLayer(std::move(particles), false);
	auto owned = std::make_unique<XformLayer>();
	XformLayer* layer = owned.get();
	particleLayer->AddLayer(std::move(owned), false);
	layer->fTranslation.SetValue(0, VD_Vector3(0.0f, 0.0f, 0.0f));
	layer->fTranslation.SetValue(100, VD_Vector3(100.0f, 0.0f, 0.0f));
	layer->SetCurFrameValue(-1);
	layer->SetTimingOffsetValue(1);

	VD_Matrix m;
	layer->GetLayerTransform(10, m, nullptr);
	ExpectPoint(Map(m, 0.0f, 0.0f), 11.0f, 0.0f);
}

TEST(KovoLayerTransform, RotateToFollowTurnsAlongThePath)
{
	XformLayer layer;
	layer.SetRotateToFollow(true);
	layer.fTranslation.SetValue(0, VD_Vector3(0.0f, 0.0f, 0.0f));
	layer.fTranslation.SetValue(10, VD_Vector3(10.0f, 0.0f, 0.0f));
	layer.SetCurFrameValue(-1);
	// Moving along +x: the layer's y axis turns to point along the path.
	const VD_Matrix m = LayerMatrix(layer, 5);
	const VD_Vector3 o = Map(m, 0.0f, 0.0f);
	const VD_Vector3 up = Map(m, 0.0f, 1.0f) - o;
	ExpectPoint(up, 1.0f, 0.0f);

	FBXPreviewGuard preview;
	const VD_Matrix still = LayerMatrix(layer, 5);
	ExpectPoint(Map(still, 0.0f, 1.0f) - Map(still, 0.0f, 0.0f), 0.0f, 1.0f);
}

TEST(KovoLayerTransform, PerspectiveShadowFlattensOntoTheGround)
{
	XformLayer layer;
	layer.fPerspectiveScale.SetValue(0, 0.5f);
	layer.fPerspectiveShear.SetValue(0, 0.0f);
	layer.SetPerspectiveShadowPass(true);
	// Rotated down about x by a quarter turn after y is halved and z dropped.
	ExpectPoint(Map(LayerMatrix(layer), 1.0f, 2.0f, 5.0f), 1.0f, 0.0f, -1.0f);
}

TEST(KovoLayerTransform, ChainsThroughParentsAndParticlePlacement)
{
	GroupLayer group;
	group.fTranslation.SetValue(0, VD_Vector3(10.0f, 0.0f, 0.0f));
	group.fScale.SetValue(0, VD_Vector3(2.0f, 2.0f, 1.0f));
	auto owned = std::make_unique<XformLayer>();
	XformLayer* layer = owned.get();
	group.AddLayer(std::move(owned), false);
	layer->fTranslation.SetValue(0, VD_Vector3(1.0f, 0.0f, 0.0f));
	VD_Matrix placement;
	placement.Translate(0.0f, 3.0f, 0.0f);
	layer->SetPlacement(placement);

	VD_Matrix full;
	layer->GetFullTransform(0, full, nullptr);
	ExpectPoint(Map(full, 0.0f, 0.0f), 12.0f, 6.0f);

	VD_Matrix parent;
	layer->GetParentTransform(0, parent, nullptr);
	ExpectPoint(Map(parent, 1.0f, 1.0f), 12.0f, 2.0f);

	// Relative to a sibling the group's matrix is left out, the placement is not.
	auto sibling = std::make_unique<XformLayer>();
	const KovoLayer* reference = sibling.get();
	group.AddLayer(std::move(sibling), false);
	VD_Matrix relative;
	layer->GetTransformRelativeTo(0, relative, nullptr, reference);
	ExpectPoint(Map(relative, 0.0f, 0.0f), 1.0f, 3.0f);
	// Relative to an unrelated layer the whole chain counts.
	XformLayer stranger;
	layer->GetTransformRelativeTo(0, relative, nullptr, &stranger);
	ExpectPoint(Map(relative, 0.0f, 0.0f), 12.0f, 6.0f);
}

TEST(KovoLayerTransform, SetOriginKeepsContentInPlace)
{
	GroupLayer group;
	group.fRotationZ.SetValue(0, 0.3f);
	auto owned = std::make_unique<XformLayer>();
	XformLayer* layer = owned.get();
	group.AddLayer(std::move(owned), false);
	layer->SetTimingOffsetValue(2);
	layer->fTranslation.SetValue(0, VD_Vector3(1.0f, 2.0f, 0.0f));
	layer->fScale.SetValue(0, VD_Vector3(2.0f, 0.5f, 1.0f));
	layer->fRotationZ.SetValue(0, 0.7f);
	layer->fFlipH.SetValue(0, true);
	layer->SetOrigin(VD_Vector2(0.2f, -0.4f));
	layer->SetCurFrameValue(7);
	layer->fTranslation.SetCurFrame(7);
	layer->fScale.SetCurFrame(7);
	layer->fRotationZ.SetCurFrame(7);
	layer->fFlipH.SetCurFrame(7);

	const int32_t docFrame = 5;
	VD_Matrix before;
	layer->GetFullTransform(docFrame, before, nullptr);
	layer->SetOriginWithTransformCorrection(VD_Vector2(3.0f, 1.5f));
	EXPECT_NEAR(layer->Origin().x, 3.0f, kEps);
	VD_Matrix after;
	layer->GetFullTransform(docFrame, after, nullptr);
	for (const VD_Vector3& p : {VD_Vector3(0.0f, 0.0f, 0.0f), VD_Vector3(1.0f, -2.0f, 0.0f),
	         VD_Vector3(-3.0f, 0.5f, 0.0f)}) {
		const VD_Vector3 a = Map(before, p.x, p.y);
		const VD_Vector3 b = Map(after, p.x, p.y);
		ExpectPoint(b, a.x, a.y, a.z);
	}
	EXPECT_EQ(layer->fTranslation.CountKeys(), 2);
}

TEST(KovoLayerTransform, SetOriginWithoutMovementAddsNoKey)
{
	XformLayer layer;
	layer.SetOriginWithTransformCorrection(VD_Vector2(0.0f, 0.0f));
	EXPECT_EQ(layer.fTranslation.CountKeys(), 1);
}

TEST(KovoLayerTransform, IsFlatLooksUpTheChain)
{
	struct Case {
		const char* what;
		void (*change)(KovoLayer&);
		bool flat;
	};
	const Case cases[] = {
	    {"untouched", [](KovoLayer&) {}, true},
	    {"x rotation", [](KovoLayer& l) { l.fRotationX.SetValue(0, 0.1f); }, false},
	    {"tiny y rotation", [](KovoLayer& l) { l.fRotationY.SetValue(0, 1e-7f); }, true},
	    {"animated y rotation", [](KovoLayer& l) { l.fRotationY.SetValue(4, 0.0f); }, false},
	    {"shear", [](KovoLayer& l) { l.fShear.SetValue(0, VD_Vector3(0.0f, 0.0f, 0.2f)); }, false},
	    {"z rotation and scale",
	        [](KovoLayer& l) {
		        l.fRotationZ.SetValue(0, 1.0f);
		        l.fScale.SetValue(6, VD_Vector3(2.0f, 2.0f, 2.0f));
	        },
	        true},
	};
	for (const Case& c : cases) {
		XformLayer alone;
		c.change(alone);
		EXPECT_EQ(alone.IsFlat(), c.flat) << c.what;

		GroupLayer group;
		c.change(group);
		auto child = std::make_unique<XformLayer>();
		KovoLayer* inner = child.get();
		group.AddLayer(std::move(child), false);
		EXPECT_EQ(inner->IsFlat(), c.flat) << c.what << " on the parent";
	}
}

TEST(KovoLayerTransform, IsMirroredByAnOddNumberOfFlips)
{
	GroupLayer group;
	auto owned = std::make_unique<XformLayer>();
	XformLayer* layer = owned.get();
	group.AddLayer(std::move(owned), false);
	EXPECT_FALSE(layer->IsMirrored());
	layer->fFlipH.SetValue(0, true);
	EXPECT_TRUE(layer->IsMirrored());
	group.fFlipV.SetValue(0, true);
	EXPECT_FALSE(layer->IsMirrored());
	group.fScale.SetValue(0, VD_Vector3(-1.0f, 1.0f, 1.0f));
	EXPECT_TRUE(layer->IsMirrored());
}

TEST(KovoLayerTransform, ClearBoneBindingReachesNestedLayers)
{
	BoneLayer bones;
	auto group = std::make_unique<GroupLayer>();
	GroupLayer* inner = group.get();
	auto leaf = std::make_unique<XformLayer>();
	XformLayer* leafLayer = leaf.get();
	inner->AddLayer(std::move(leaf), false);
	bones.AddLayer(std::move(group), false);
	for (KovoLayer* l : {static_cast<KovoLayer*>(&bones), static_cast<KovoLayer*>(inner),
	         static_cast<KovoLayer*>(leafLayer)}) {
		l->SetLayerParentBone(2);
		l->AddToFlexiBoneSubset(1);
		l->MarkFlexiBoneSubsetAsElbow();
	}
	bones.ClearBoneBinding();
	for (KovoLayer* l : {static_cast<KovoLayer*>(&bones), static_cast<KovoLayer*>(inner),
	         static_cast<KovoLayer*>(leafLayer)}) {
		EXPECT_EQ(l->LayerParentBone(), -1);
		EXPECT_EQ(l->CountFlexiBoneSubset(), 0);
		EXPECT_FALSE(l->IsFlexiBoneSubsetElbow());
	}
}

// A document whose camera looks down -z from (0, 0, 3.732051) with zoom 1.
class TransformCameraTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		fDoc.fCameraTrack.SetValue(0, VD_Vector3(0.0f, 0.0f, 3.732051f));
		fDoc.fCameraZoom.SetValue(0, 1.0f);
	}

	// The point after the projective division.
	static VD_Vector3 Project(const VD_Matrix& m, float x, float y, float z = 0.0f)
	{
		VD_Vector3 p(x, y, z);
		m.Transform(p);
		return p;
	}

	KovoDoc fDoc;
};

TEST_F(TransformCameraTest, TopLevelLayerCarriesTheCameraUnlessImmune)
{
	XformLayer layer;
	VD_Matrix m;
	layer.GetLayerTransform(0, m, &fDoc);
	// The 60-degree view frames a unit of 2 * tan(30 deg) * 3.732051 = 4.3094 per screen.
	const VD_Vector3 edge = Project(m, 2.1547f, 0.0f);
	EXPECT_NEAR(edge.x, 1.0f, 1e-3f);
	ExpectPoint(Project(m, 0.0f, 0.0f), 0.0f, 0.0f, Project(m, 0.0f, 0.0f).z);

	// At the document's current frame the camera's current values count, elsewhere its keys;
	// frame 0 refreshes the current values from the keys first.
	fDoc.SetCurFrame(2);
	fDoc.fCameraTrack.SetCurValue(VD_Vector3(1.0f, 0.0f, 3.732051f));
	layer.GetLayerTransform(2, m, &fDoc);
	EXPECT_NEAR(Project(m, 1.0f, 0.0f).x, 0.0f, 1e-5f);
	layer.GetLayerTransform(3, m, &fDoc);
	EXPECT_NEAR(Project(m, 0.0f, 0.0f).x, 0.0f, 1e-5f);
	fDoc.SetCurFrame(0);
	layer.GetLayerTransform(0, m, &fDoc);
	EXPECT_NEAR(Project(m, 0.0f, 0.0f).x, 0.0f, 1e-5f);
	EXPECT_NEAR(fDoc.fCameraTrack.CurValue().x, 0.0f, kEps);

	layer.SetImmuneToCamera(true);
	layer.GetLayerTransform(0, m, &fDoc);
	ExpectPoint(Map(m, 0.3f, 0.4f), 0.3f, 0.4f);
}

TEST_F(TransformCameraTest, CameraEntersOnlyAtTheTopOfTheChain)
{
	GroupLayer group;
	auto owned = std::make_unique<XformLayer>();
	XformLayer* layer = owned.get();
	group.AddLayer(std::move(owned), false);
	VD_Matrix own;
	layer->GetLayerTransform(0, own, &fDoc);
	ExpectPoint(Map(own, 0.3f, 0.4f), 0.3f, 0.4f);

	VD_Matrix full;
	layer->GetFullTransform(0, full, &fDoc);
	VD_Matrix cameraOnly;
	group.GetLayerTransform(0, cameraOnly, &fDoc);
	for (int i = 0; i < 16; i++)
		EXPECT_NEAR(full.fM[i], cameraOnly.fM[i], kEps) << i;

	// A camera-immune layer hands no document to its parents.
	layer->SetImmuneToCamera(true);
	layer->GetFullTransform(0, full, &fDoc);
	ExpectPoint(Map(full, 0.3f, 0.4f), 0.3f, 0.4f);
}

TEST_F(TransformCameraTest, FaceCameraWithoutParentTurnsTowardsTheCamera)
{
	fDoc.fCameraTrack.SetValue(0, VD_Vector3(2.0f, 3.0f, 4.0f));
	fDoc.fCameraPanTilt.SetValue(0, VD_Vector2(0.2f, -0.3f));
	struct Case {
		int32_t mode;
		float rx;
		float ry;
	};
	const float h = 4.0f;
	const Case cases[] = {
	    {FC_NONE, 0.0f, 0.0f},
	    {FC_CAMERA_X, -std::atan2(3.0f, h), 0.0f},
	    {FC_CAMERA_Y, 0.0f, std::atan2(2.0f, h)},
	    {FC_CAMERA_Z, 0.0f, 0.0f},
	    {FC_CAMERA_FREE, -std::atan2(3.0f, h), std::atan2(2.0f, h)},
	    {FC_PLANE_X, 0.2f, 0.0f},
	    {FC_PLANE_Y, 0.0f, -0.3f},
	    {FC_PLANE_Z, 0.0f, 0.0f},
	    {FC_PLANE_FREE, 0.2f, -0.3f},
	};
	for (const Case& c : cases) {
		XformLayer layer;
		layer.SetFaceCamera(true, c.mode);
		layer.SetImmuneToCamera(true); // keeps the projection out of the comparison
		XformLayer expected;
		expected.fRotationX.SetValue(0, c.rx);
		expected.fRotationY.SetValue(0, c.ry);
		VD_Matrix m;
		layer.GetLayerTransform(0, m, &fDoc);
		const VD_Matrix want = LayerMatrix(expected);
		for (int i = 0; i < 16; i++)
			EXPECT_NEAR(m.fM[i], want.fM[i], 1e-5f) << "mode " << c.mode << " entry " << i;
		// Without a document there is no turn.
		const VD_Matrix plain = LayerMatrix(layer);
		EXPECT_NEAR(plain.fM[10], 1.0f, kEps);
	}
}

TEST_F(TransformCameraTest, FaceCameraUnderAPlainParentMatchesTheTopLevelTurn)
{
	fDoc.fCameraTrack.SetValue(0, VD_Vector3(2.0f, 3.0f, 4.0f));
	for (int32_t mode : {FC_CAMERA_X, FC_CAMERA_Y}) {
		XformLayer alone;
		alone.SetFaceCamera(true, mode);
		alone.SetImmuneToCamera(true);
		VD_Matrix want;
		alone.GetLayerTransform(0, want, &fDoc);

		GroupLayer group;
		auto owned = std::make_unique<XformLayer>();
		XformLayer* layer = owned.get();
		group.AddLayer(std::move(owned), false);
		layer->SetFaceCamera(true, mode);
		VD_Matrix m;
		layer->GetLayerTransform(0, m, &fDoc);
		for (int i = 0; i < 16; i++)
			EXPECT_NEAR(m.fM[i], want.fM[i], 1e-5f) << "mode " << mode << " entry " << i;
	}
}

TEST_F(TransformCameraTest, FaceCameraFreeUnderAParentTurnsZTowardsTheCamera)
{
	struct Case {
		VD_Vector3 camera;
		float parentRotation;
		// Exact when the camera lies in one of the layer's planes through its pivot.
		bool exact;
	};
	const Case cases[] = {
	    {VD_Vector3(2.5f, -1.0f, 4.0f), 0.0f, true},
	    {VD_Vector3(0.5f, 2.0f, 4.0f), 0.0f, true},
	    {VD_Vector3(2.0f, 3.0f, 4.0f), 0.4f, false},
	};
	for (const Case& c : cases) {
		fDoc.fCameraTrack.SetValue(0, c.camera);
		GroupLayer group;
		group.fTranslation.SetValue(0, VD_Vector3(0.5f, -1.0f, 0.0f));
		group.fRotationZ.SetValue(0, c.parentRotation);
		auto owned = std::make_unique<XformLayer>();
		XformLayer* layer = owned.get();
		group.AddLayer(std::move(owned), false);
		layer->SetFaceCamera(true, FC_CAMERA_FREE);
		layer->SetImmuneToCamera(true);
		VD_Matrix full;
		layer->GetFullTransform(0, full, &fDoc);
		const VD_Vector3 o = Map(full, 0.0f, 0.0f);
		const VD_Vector3 normal = (Map(full, 0.0f, 0.0f, 1.0f) - o).Norm();
		const VD_Vector3 view = (c.camera - o).Norm();
		if (c.exact)
			EXPECT_NEAR(normal.Dot(view), 1.0f, 1e-4f);
		else
			EXPECT_GT(normal.Dot(view), std::max(view.z, 0.98f));
	}
}

TEST_F(TransformCameraTest, IsFlatAsksTheCameraPanAndTilt)
{
	auto owned = std::make_unique<XformLayer>();
	KovoLayer* layer = owned.get();
	fDoc.AddLayer(std::move(owned));
	EXPECT_TRUE(layer->IsFlat());
	fDoc.fCameraPanTilt.SetValue(0, VD_Vector2(0.0f, 0.1f));
	EXPECT_FALSE(layer->IsFlat());
	fDoc.fCameraPanTilt.SetValue(0, VD_Vector2(0.0f, 0.0f));
	fDoc.fCameraPanTilt.SetValue(8, VD_Vector2(0.0f, 0.0f));
	EXPECT_FALSE(layer->IsFlat());
}

TEST_F(TransformCameraTest, StereoEyesLookFromEitherSide)
{
	XformLayer layer;
	fDoc.fEyeSeparation = 0.2f;
	VD_Matrix left;
	fDoc.fStereoEye = 1;
	layer.GetLayerTransform(0, left, &fDoc);
	VD_Matrix right;
	fDoc.fStereoEye = 2;
	layer.GetLayerTransform(0, right, &fDoc);
	// Both eyes converge on the point at the camera's distance, straddling it.
	EXPECT_NEAR(Project(left, 0.0f, 0.0f).x, 0.0f, 1e-4f);
	EXPECT_NEAR(Project(right, 0.0f, 0.0f).x, 0.0f, 1e-4f);
	// The left eye sits left of the centre line, so farther points drift left for it.
	EXPECT_LT(Project(left, 0.0f, 0.0f, -5.0f).x, 0.0f);
	EXPECT_GT(Project(right, 0.0f, 0.0f, -5.0f).x, 0.0f);
}

// A document with a vector layer holding one curve and a layer that follows it.
class TransformFollowTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		auto mesh = std::make_unique<MeshLayer>();
		fPath = mesh.get();
		fPath->Mesh()->AddLonePoint(VD_Vector2(0.0f, 0.0f));
		fPath->Mesh()->AddPoint(VD_Vector2(4.0f, 0.0f), 0, 0);
		fPath->Mesh()->AddPoint(VD_Vector2(4.0f, 4.0f), 1, 0);
		fPath->fTranslation.SetValue(0, VD_Vector3(1.0f, 2.0f, 0.0f));
		fDoc.AddLayer(std::move(mesh));
		auto follower = std::make_unique<XformLayer>();
		fLayer = follower.get();
		fDoc.AddLayer(std::move(follower));
		fLayer->SetOrigin(VD_Vector2(0.5f, 0.5f));
		fLayer->Follow(fPath->UUID(), 0);
	}

	K_Curve* Curve() const { return fPath->Mesh()->Curve(0); }

	// Where the layer's pivot lands at the following position.
	VD_Vector3 PivotAt(float position)
	{
		fLayer->fFollowing.SetValue(0, position);
		fLayer->fFollowing.SetCurFrame(0);
		VD_Matrix m;
		fLayer->GetLayerTransform(0, m, nullptr);
		return Map(m, fLayer->Origin().x, fLayer->Origin().y);
	}

	VD_Vector3 CurvePointAt(float position) const
	{
		const VD_Vector2 p = Curve()->GetPercentLocation(position, false);
		return VD_Vector3(p.x + 1.0f, p.y + 2.0f, 0.0f);
	}

	KovoDoc fDoc;
	MeshLayer* fPath = nullptr;
	XformLayer* fLayer = nullptr;
};

TEST_F(TransformFollowTest, PivotRidesOnTheFollowedCurve)
{
	ASSERT_EQ(fPath->Mesh()->CountCurves(), 1);
	for (float u : {0.0f, 0.3f, 0.5f, 1.0f}) {
		const VD_Vector3 want = CurvePointAt(u);
		const VD_Vector3 got = PivotAt(u);
		ExpectPoint(got, want.x, want.y);
	}
	EXPECT_EQ(fLayer->FollowedLayer(), fPath);
	EXPECT_EQ(fLayer->FollowedCurve(), Curve());

	KovoLayer::SetFBXPreviewMode(true);
	const VD_Vector3 still = PivotAt(0.5f);
	KovoLayer::SetFBXPreviewMode(false);
	ExpectPoint(still, 0.5f, 0.5f);
}

TEST_F(TransformFollowTest, ClosedCurvesWrapOpenCurvesDoNot)
{
	const VD_Vector3 end = CurvePointAt(1.0f);
	ExpectPoint(PivotAt(1.25f), end.x, end.y);

	Curve()->fClosed = true;
	Curve()->ForgetLength();
	const struct {
		float given;
		float wrapped;
	} cases[] = {{1.25f, 0.25f}, {-0.25f, 0.75f}, {-1.25f, 0.75f}, {2.5f, 0.5f}};
	for (const auto& c : cases) {
		const VD_Vector3 want = CurvePointAt(c.wrapped);
		const VD_Vector3 got = PivotAt(c.given);
		EXPECT_NEAR(got.x, want.x, 1e-4f) << c.given;
		EXPECT_NEAR(got.y, want.y, 1e-4f) << c.given;
	}
}

TEST_F(TransformFollowTest, RotateToFollowTurnsAlongTheTangent)
{
	fLayer->SetRotateToFollow(true);
	fLayer->fFollowing.SetValue(0, 0.1f);
	fLayer->fFollowing.SetCurFrame(0);
	VD_Matrix m;
	fLayer->GetLayerTransform(0, m, nullptr);
	const VD_Vector2 tangent = Curve()->GetPercentTangent(0.1f, false);
	const VD_Vector3 up = (Map(m, 0.5f, 1.5f) - Map(m, 0.5f, 0.5f)).Norm();
	const VD_Vector3 along = VD_Vector3(tangent.x, tangent.y, 0.0f).Norm();
	EXPECT_NEAR(up.Dot(along), 1.0f, 1e-4f);
}

TEST_F(TransformFollowTest, BrokenFollowingDegradesQuietly)
{
	// A curve index past the mesh's curves clears the following.
	fLayer->Follow(fPath->UUID(), 5);
	fLayer->fFollowing.SetValue(10, 0.5f);
	fLayer->ResolveFollowing();
	EXPECT_EQ(fLayer->FollowedLayer(), nullptr);
	EXPECT_EQ(fLayer->FollowedCurveIndex(), -1);
	EXPECT_EQ(fLayer->fFollowing.CountKeys(), 1);

	// Following itself.
	fLayer->Follow(fLayer->UUID(), 0);
	fLayer->fFollowing.SetValue(10, 0.5f);
	fLayer->ResolveFollowing();
	EXPECT_EQ(fLayer->FollowedLayer(), nullptr);
	EXPECT_EQ(fLayer->FollowedCurveIndex(), -1);
	EXPECT_EQ(fLayer->fFollowing.CountKeys(), 1);

	// An unknown uuid follows nothing and leaves the layer where it is.
	fLayer->Follow("no-such-layer", 0);
	ExpectPoint(PivotAt(0.5f), 0.5f, 0.5f);
}

TEST_F(TransformCameraTest, AlignWithCameraPlacesTheLayerInFrontFacingIt)
{
	struct Case {
		VD_Vector2 panTilt;
		bool parentTurned;
	};
	const Case cases[] = {
	    {VD_Vector2(0.0f, 0.0f), false},
	    {VD_Vector2(0.3f, -0.4f), false},
	    {VD_Vector2(-0.5f, 0.9f), true},
	};
	const VD_Vector3 cameraPos(1.0f, 2.0f, 5.0f);
	for (const Case& c : cases) {
		fDoc.fCameraTrack.SetCurValue(cameraPos);
		fDoc.fCameraPanTilt.SetCurValue(c.panTilt);
		GroupLayer group;
		if (c.parentTurned) {
			group.fRotationZ.SetValue(0, 0.6f);
			group.fTranslation.SetValue(0, VD_Vector3(-1.0f, 0.5f, 0.2f));
		}
		auto owned = std::make_unique<XformLayer>();
		XformLayer* layer = owned.get();
		group.AddLayer(std::move(owned), false);
		layer->AlignWithCamera(0, &fDoc, false);

		VD_Matrix view;
		view.Rotate(0, -c.panTilt.x);
		view.Rotate(1, -c.panTilt.y);
		view.Translate(-cameraPos.x, -cameraPos.y, -cameraPos.z);
		VD_Matrix full;
		layer->GetFullTransform(0, full, nullptr);
		view.Multiply(full);
		const VD_Vector3 o = Map(view, 0.0f, 0.0f);
		ExpectPoint(o, 0.0f, 0.0f, -1.0f / std::tan(1.0471976f / 2.0f));
		const VD_Vector3 normal = (Map(view, 0.0f, 0.0f, 1.0f) - o).Norm();
		const VD_Vector3 up = (Map(view, 0.0f, 1.0f) - o).Norm();
		EXPECT_GT(normal.z, 0.99999f) << c.panTilt.x;
		EXPECT_GT(up.y, 0.99999f) << c.panTilt.x;
		if (c.panTilt.x == 0.0f && c.panTilt.y == 0.0f) {
			EXPECT_EQ(layer->fRotationY.CountKeys(), 1) << "already facing: no turn keyed";
		}
	}
}

// A layer in a group whose physics switches on at frame 5, carried by a body that has moved to
// (2, 1) in layer units and turned a quarter.
class TransformPhysicsTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		fGroup.fPhysicsSwitch.SetValue(0, false);
		fGroup.fPhysicsSwitch.SetValue(5, true);
		auto owned = std::make_unique<XformLayer>();
		fLayer = owned.get();
		fGroup.AddLayer(std::move(owned), false);
		fLayer->fTranslation.SetValue(0, VD_Vector3(0.0f, 0.0f, 0.0f));
		fLayer->fTranslation.SetValue(10, VD_Vector3(10.0f, 0.0f, 0.0f));
		fLayer->SetCurFrameValue(-1);
		fBody.fX = 10.0f;
		fBody.fY = 5.0f;
		fBody.fAngle = kPi / 2.0f;
		fLayer->SetBody(&fBody);
	}

	GroupLayer fGroup;
	XformLayer* fLayer = nullptr;
	FakeBody fBody;
};

TEST_F(TransformPhysicsTest, DynamicBodyCarriesTheLayerAndKeysItsPlace)
{
	VD_Matrix m;
	fLayer->GetLayerTransform(8, m, nullptr);
	// The own motion froze at frame 4, (4, 0); the body turns it and moves it by (2, 1).
	ExpectPoint(Map(m, 0.0f, 0.0f), 2.0f, 5.0f);
	ExpectPoint(fLayer->fTranslation.GetValue(8), 2.0f, 5.0f);
	EXPECT_NEAR(fLayer->fRotationZ.GetValue(8), kPi / 2.0f, 1e-5f);
	EXPECT_TRUE(fLayer->HasBody());
}

TEST_F(TransformPhysicsTest, StaticBodyOnlyFreezesTheOwnMotion)
{
	fLayer->Physics().fStaticBody = true;
	VD_Matrix m;
	fLayer->GetLayerTransform(8, m, nullptr);
	ExpectPoint(Map(m, 0.0f, 0.0f), 4.0f, 0.0f);
	EXPECT_EQ(fLayer->fTranslation.CountKeys(), 2);
}

TEST_F(TransformPhysicsTest, FrameZeroAndShadowPassWriteNothing)
{
	VD_Matrix m;
	fLayer->GetLayerTransform(0, m, nullptr);
	ExpectPoint(Map(m, 0.0f, 0.0f), 0.0f, 0.0f);
	fLayer->SetPerspectiveShadowPass(true);
	fLayer->GetLayerTransform(8, m, nullptr);
	EXPECT_EQ(fLayer->fTranslation.CountKeys(), 2);
	EXPECT_EQ(fLayer->fRotationZ.CountKeys(), 1);
}

TEST_F(TransformPhysicsTest, BodyWithoutAWorldIsDropped)
{
	fLayer->Physics().fPhysicsEnabled = false;
	VD_Matrix m;
	fLayer->GetLayerTransform(8, m, nullptr);
	EXPECT_FALSE(fLayer->HasBody());
	ExpectPoint(Map(m, 0.0f, 0.0f), 8.0f, 0.0f);
}

TEST(KovoLayerTransform, ApplyParentTransformsOnlyForCameraImmuneLayers)
{
	GroupLayer group;
	group.fTranslation.SetValue(0, VD_Vector3(2.0f, 0.0f, 0.0f));
	auto owned = std::make_unique<XformLayer>();
	XformLayer* layer = owned.get();
	group.AddLayer(std::move(owned), false);
	layer->fTranslation.SetValue(0, VD_Vector3(5.0f, 5.0f, 0.0f));

	VD_Graphics graphics;
	VD_Matrix before;
	graphics.CurrentTransform(before);
	layer->ApplyParentTransforms(0, graphics);
	EXPECT_TRUE(graphics.IsAxisAligned());

	layer->SetImmuneToCamera(true);
	layer->ApplyParentTransforms(0, graphics);
	EXPECT_FALSE(graphics.IsAxisAligned());
	VD_Matrix view;
	{
		VD_Graphics fresh;
		fresh.ApplyViewTransform();
		fresh.CurrentTransform(view);
	}
	VD_Matrix after;
	graphics.CurrentTransform(after);
	// The view, then the group's own matrix; not the layer's own.
	const VD_Vector3 want = Map(view, 3.0f, 0.0f);
	ExpectPoint(Map(after, 1.0f, 0.0f), want.x, want.y, want.z);
}

TEST_F(TransformCameraTest, OrbitingViewSlotLooksAtItsTarget)
{
	KovoDoc::ViewSlot& slot = fDoc.fViewSlots[2];
	slot.orbit = true;
	slot.a = 0.3f;
	slot.b = -0.5f;
	slot.d = 6.0f;
	slot.target = VD_Vector3(1.0f, 1.0f, 0.0f);
	fDoc.fActiveViewSlot = 2;
	XformLayer layer;
	VD_Matrix m;
	layer.GetLayerTransform(0, m, &fDoc);
	// The target sits in the middle of the view.
	const VD_Vector3 middle = Project(m, 1.0f, 1.0f);
	EXPECT_NEAR(middle.x, 0.0f, 1e-4f);
	EXPECT_NEAR(middle.y, 0.0f, 1e-4f);

	// Aligned with the orbiting view: the layer sits in front of the eye, facing it.
	layer.AlignWithCamera(0, &fDoc, false);
	layer.GetLayerTransform(0, m, &fDoc);
	const VD_Vector3 centre = Project(m, 0.0f, 0.0f);
	EXPECT_NEAR(centre.x, 0.0f, 1e-4f);
	EXPECT_NEAR(centre.y, 0.0f, 1e-4f);
	VD_Matrix look;
	look.LookAt(VD_Vector3(1.0f + 6.0f * std::cos(0.3f) * std::sin(-0.5f),
	                1.0f - 6.0f * std::sin(0.3f), 6.0f * std::cos(0.3f) * std::cos(-0.5f)),
	    VD_Vector3(1.0f, 1.0f, 0.0f));
	VD_Matrix own = LayerMatrix(layer);
	look.Multiply(own);
	const VD_Vector3 o = Map(look, 0.0f, 0.0f);
	EXPECT_GT((Map(look, 0.0f, 0.0f, 1.0f) - o).Norm().z, 0.99999f);
}

} // namespace

namespace {

// A bone layer in a document with two bones: the arm, posed a quarter turn about the origin,
// and the forearm below it, posed two units along x. The layer under test sits in the bone
// layer; the document rests at frame 0.
class BoneBindingTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		bones = AddTopLayer<BoneLayer>(document);
		skeleton = bones->Skeleton();
		arm = skeleton->AddBone(0);
		forearm = skeleton->AddBone(0);
		forearm->fParent = 0;
		Pose();
		layer = AddChildLayer<XformLayer>(*bones);
	}

	void Pose()
	{
		arm->fPtMatrix.Identity();
		arm->fPtMatrix.Rotate(2, kPi / 2.0f);
		forearm->fPtMatrix.Identity();
		forearm->fPtMatrix.Translate(2.0f, 0.0f, 0.0f);
	}

	KovoDoc document;
	BoneLayer* bones = nullptr;
	K_Skeleton* skeleton = nullptr;
	K_Bone* arm = nullptr;
	K_Bone* forearm = nullptr;
	XformLayer* layer = nullptr;
};

TEST_F(BoneBindingTest, RigidBindingCarriesTheLayerWithItsBone)
{
	layer->SetLayerParentBone(0);
	ExpectPoint(Map(LayerMatrix(*layer, 1), 1.0f, 0.0f), 0.0f, 1.0f);
	layer->SetLayerParentBone(1);
	ExpectPoint(Map(LayerMatrix(*layer, 1), 1.0f, 0.0f), 3.0f, 0.0f);
}

TEST_F(BoneBindingTest, BoundLayerRestsAtFrameZeroUnlessABoneToolPoses)
{
	layer->SetLayerParentBone(0);
	ExpectPoint(Map(LayerMatrix(*layer, 0), 1.0f, 0.0f), 1.0f, 0.0f);
	for (const char* tool : {"VD_ManipulateBones", "VD_OffsetBone", "VD_BoneStrength"}) {
		document.SetCurrentTool(tool);
		ExpectPoint(Map(LayerMatrix(*layer, 0), 1.0f, 0.0f), 0.0f, 1.0f);
	}
	document.SetCurrentTool("VD_TransformLayer");
	ExpectPoint(Map(LayerMatrix(*layer, 0), 1.0f, 0.0f), 1.0f, 0.0f);
}

TEST_F(BoneBindingTest, BindingsThatTakeNoBoneAddNothing)
{
	layer->fTranslation.SetValue(0, VD_Vector3(0.5f, 0.0f, 0.0f));
	// None, flexible binding (the kind deforms its own content), a bone past the skeleton.
	for (int32_t parentBone : {-1, -3, 2, 7}) {
		layer->SetLayerParentBone(parentBone);
		ExpectPoint(Map(LayerMatrix(*layer, 1), 1.0f, 0.0f), 1.5f, 0.0f);
	}
}

TEST_F(BoneBindingTest, LayerOutsideABoneLayerIsNotBound)
{
	XformLayer* loose = AddTopLayer<XformLayer>(document);
	loose->SetLayerParentBone(0);
	ExpectPoint(Map(LayerMatrix(*loose, 1), 1.0f, 0.0f), 1.0f, 0.0f);
}

TEST_F(BoneBindingTest, BindingThroughAGroupWorksInTheBoneLayersSpace)
{
	GroupLayer* group = AddChildLayer<GroupLayer>(*bones);
	group->fTranslation.SetValue(0, VD_Vector3(1.0f, 0.0f, 0.0f));
	XformLayer* leaf = AddChildLayer<XformLayer>(*group);
	leaf->SetLayerParentBone(0);
	// The leaf's origin lies at (1, 0) in the bone layer; the arm turns it to (0, 1).
	VD_Matrix full;
	leaf->GetFullTransform(1, full, nullptr);
	ExpectPoint(Map(full, 0.0f, 0.0f), 0.0f, 1.0f);
	ExpectPoint(Map(full, 1.0f, 0.0f), 0.0f, 2.0f);
}

TEST_F(BoneBindingTest, GroupBoundToABoneEndsTheSearchForItsChildren)
{
	GroupLayer* group = AddChildLayer<GroupLayer>(*bones);
	group->SetLayerParentBone(1);
	XformLayer* leaf = AddChildLayer<XformLayer>(*group);
	leaf->SetLayerParentBone(0);
	EXPECT_EQ(leaf->ControllingBoneLayer(), nullptr);
	EXPECT_EQ(leaf->NearestBoneLayer(), bones);
	ExpectPoint(Map(LayerMatrix(*leaf, 1), 1.0f, 0.0f), 1.0f, 0.0f);
}

TEST_F(BoneBindingTest, PointBindingFollowsTheDeformationAtTheOrigin)
{
	layer->SetLayerParentBone(-2);
	layer->SetOrigin(VD_Vector2(0.25f, 0.0f));
	layer->fTranslation.SetValue(0, VD_Vector3(1.5f, 0.5f, 0.0f));
	skeleton->SetFlexiBoneSubset(nullptr, false);
	VD_Matrix deform;
	skeleton->GetPointDeformMatrix(VD_Vector2(1.75f, 0.5f), deform);
	const VD_Matrix m = LayerMatrix(*layer, 1);
	for (const VD_Vector2& p : {VD_Vector2(0.0f, 0.0f), VD_Vector2(1.0f, -2.0f)}) {
		const VD_Vector3 expected = Map(deform, p.x + 1.5f, p.y + 0.5f);
		ExpectPoint(Map(m, p.x, p.y), expected.x, expected.y, expected.z);
	}
	FBXPreviewGuard preview;
	ExpectPoint(Map(LayerMatrix(*layer, 1), 0.0f, 0.0f), 1.5f, 0.5f);
}

TEST_F(BoneBindingTest, PointBindingInsideAGroupDeformsWithTheSubset)
{
	GroupLayer* group = AddChildLayer<GroupLayer>(*bones);
	group->fTranslation.SetValue(0, VD_Vector3(1.0f, 0.5f, 0.0f));
	XformLayer* leaf = AddChildLayer<XformLayer>(*group);
	leaf->SetLayerParentBone(-2);
	leaf->AddToFlexiBoneSubset(1);
	// The group's own evaluation must not drop the leaf's subset on the way.
	const std::vector<int32_t> onlyForearm = {1};
	skeleton->SetFlexiBoneSubset(&onlyForearm, false);
	VD_Matrix deform;
	skeleton->GetPointDeformMatrix(VD_Vector2(1.0f, 0.5f), deform);
	skeleton->SetFlexiBoneSubset(nullptr, false);
	VD_Matrix allBones;
	skeleton->GetPointDeformMatrix(VD_Vector2(1.0f, 0.5f), allBones);
	ASSERT_GT((Map(deform, 1.0f, 0.5f) - Map(allBones, 1.0f, 0.5f)).Mag(), 0.01f);

	VD_Matrix full;
	leaf->GetFullTransform(1, full, nullptr);
	const VD_Vector3 expected = Map(deform, 1.0f, 0.5f);
	ExpectPoint(Map(full, 0.0f, 0.0f), expected.x, expected.y, expected.z);
}

TEST_F(BoneBindingTest, SubsetIsReleasedAfterEveryEvaluation)
{
	// An elbow pair: the skeleton's elbow would stay on if the subset were kept.
	layer->AddToFlexiBoneSubset(0);
	layer->AddToFlexiBoneSubset(1);
	layer->MarkFlexiBoneSubsetAsElbow();
	for (int32_t parentBone : {0, -2, -1}) {
		layer->SetLayerParentBone(parentBone);
		LayerMatrix(*layer, 1);
		EXPECT_FALSE(skeleton->IsElbow()) << parentBone;
		EXPECT_TRUE(arm->fInFlexiSubset) << parentBone;
		EXPECT_TRUE(forearm->fInFlexiSubset) << parentBone;
	}
	VD_Matrix bone;
	layer->GetParentBoneTransform(1, bone, nullptr);
	EXPECT_FALSE(skeleton->IsElbow());
	EXPECT_TRUE(arm->fInFlexiSubset);
}

TEST_F(BoneBindingTest, FlexiSubsetIsAppliedAndReleasedOnTheControllingSkeleton)
{
	EXPECT_FALSE(layer->IsFlexiElbowActive());
	layer->ApplyFlexiBoneSubset();
	EXPECT_FALSE(skeleton->IsElbow()) << "an empty subset activates nothing";

	layer->AddToFlexiBoneSubset(1);
	layer->ApplyFlexiBoneSubset();
	EXPECT_TRUE(forearm->fInFlexiSubset);
	EXPECT_FALSE(arm->fInFlexiSubset);

	layer->AddToFlexiBoneSubset(0);
	layer->MarkFlexiBoneSubsetAsElbow();
	layer->ApplyFlexiBoneSubset();
	EXPECT_TRUE(layer->IsFlexiElbowActive());
	layer->ReleaseFlexiBoneSubset();
	EXPECT_FALSE(layer->IsFlexiElbowActive());
	EXPECT_TRUE(arm->fInFlexiSubset);

	XformLayer loose;
	loose.AddToFlexiBoneSubset(0);
	loose.MarkFlexiBoneSubsetAsElbow();
	loose.ApplyFlexiBoneSubset();
	EXPECT_FALSE(loose.IsFlexiElbowActive());
}

TEST_F(BoneBindingTest, TransformToBoneLayerStopsBelowTheBoneLayer)
{
	bones->fTranslation.SetValue(0, VD_Vector3(5.0f, 0.0f, 0.0f));
	GroupLayer* group = AddChildLayer<GroupLayer>(*bones);
	group->fTranslation.SetValue(0, VD_Vector3(1.0f, 0.0f, 0.0f));
	XformLayer* leaf = AddChildLayer<XformLayer>(*group);
	leaf->fTranslation.SetValue(0, VD_Vector3(0.0f, 2.0f, 0.0f));
	VD_Matrix m;
	leaf->GetTransformToBoneLayer(1, m, nullptr);
	ExpectPoint(Map(m, 0.0f, 0.0f), 1.0f, 2.0f);

	// Without a controlling bone layer only the own matrix counts.
	group->SetLayerParentBone(0);
	leaf->GetTransformToBoneLayer(1, m, nullptr);
	ExpectPoint(Map(m, 0.0f, 0.0f), 0.0f, 2.0f);
}

TEST_F(BoneBindingTest, ParentBoneTransformHoldsOnlyTheBone)
{
	layer->SetLayerParentBone(0);
	layer->fTranslation.SetValue(0, VD_Vector3(3.0f, 0.0f, 0.0f));
	VD_Matrix m;
	layer->GetParentBoneTransform(1, m, nullptr);
	ExpectPoint(Map(m, 1.0f, 0.0f), 0.0f, 1.0f);

	layer->GetParentBoneTransform(0, m, nullptr);
	ExpectPoint(Map(m, 1.0f, 0.0f), 1.0f, 0.0f);
	document.SetCurrentTool("VD_OffsetBone");
	layer->GetParentBoneTransform(0, m, &document);
	ExpectPoint(Map(m, 1.0f, 0.0f), 0.0f, 1.0f);

	layer->SetLayerParentBone(-2);
	skeleton->SetFlexiBoneSubset(nullptr, false);
	VD_Matrix deform;
	skeleton->GetPointDeformMatrix(VD_Vector2(3.0f, 0.0f), deform);
	layer->GetParentBoneTransform(1, m, nullptr);
	const VD_Vector3 expected = Map(deform, 1.0f, 1.0f);
	ExpectPoint(Map(m, 1.0f, 1.0f), expected.x, expected.y, expected.z);
}

TEST_F(BoneBindingTest, DeletingABoneRemapsTheBinding)
{
	K_Bone* hand = skeleton->AddBone(0);
	hand->fParent = 1;
	layer->SetLayerParentBone(1);
	layer->AddToFlexiBoneSubset(1);
	layer->AddToFlexiBoneSubset(2);
	layer->MarkFlexiBoneSubsetAsElbow();
	layer->DeleteParentBone(1);
	EXPECT_EQ(layer->LayerParentBone(), 0) << "the deleted bone's parent takes over";
	ASSERT_EQ(layer->CountFlexiBoneSubset(), 1);
	EXPECT_EQ(layer->FlexiBoneSubset()[0], 1) << "the hand moves down one place";
	EXPECT_EQ(layer->FlexiBoneSubset()[1], -1);
	EXPECT_FALSE(layer->IsFlexiBoneSubsetElbow());

	layer->SetLayerParentBone(2);
	layer->DeleteParentBone(0);
	EXPECT_EQ(layer->LayerParentBone(), 1);

	XformLayer loose;
	loose.SetLayerParentBone(2);
	loose.DeleteParentBone(0);
	EXPECT_EQ(loose.LayerParentBone(), 2);
}

TEST_F(BoneBindingTest, BindingBonesHiddenByTheirBoneGroup)
{
	K_BoneGroup* group = skeleton->AddGroup();
	group->AddBone(0);
	group->AddBone(1);
	const K_Bone* shown = group->ActiveBone(true);
	ASSERT_NE(shown, nullptr);
	const int32_t shownID = shown == arm ? 0 : 1;
	const int32_t hiddenID = 1 - shownID;
	ASSERT_FALSE(skeleton->Bone(hiddenID)->IsGroupVisible(true));

	layer->SetLayerParentBone(hiddenID);
	EXPECT_TRUE(layer->AreBindingBonesHidden(true));
	layer->SetLayerParentBone(shownID);
	EXPECT_FALSE(layer->AreBindingBonesHidden(true));

	layer->SetLayerParentBone(-3);
	EXPECT_FALSE(layer->AreBindingBonesHidden(true)) << "no subset";
	layer->AddToFlexiBoneSubset(hiddenID);
	EXPECT_TRUE(layer->AreBindingBonesHidden(true));
	layer->AddToFlexiBoneSubset(shownID);
	EXPECT_FALSE(layer->AreBindingBonesHidden(true));

	group->fEnabled = false;
	skeleton->Bone(hiddenID)->MarkGroupVisibilityUnknown();
	layer->RemoveFromFlexiBoneSubset(shownID);
	EXPECT_FALSE(layer->AreBindingBonesHidden(true)) << "a disabled group hides nothing";
}

TEST_F(BoneBindingTest, BoneDynamicsAnywhereInsideCounts)
{
	GroupLayer* outer = AddTopLayer<GroupLayer>(document);
	BoneLayer* rig = AddChildLayer<BoneLayer>(*outer);
	K_Bone* tail = rig->Skeleton()->AddBone(0);
	AddChildLayer<XformLayer>(*outer);

	EXPECT_FALSE(outer->UsesBoneDynamics());
	EXPECT_FALSE(layer->UsesBoneDynamics());
	tail->fBoneDynamics.SetCurValue(true);
	EXPECT_TRUE(rig->UsesBoneDynamics());
	EXPECT_TRUE(outer->UsesBoneDynamics());
	EXPECT_FALSE(bones->UsesBoneDynamics());
}

// The arm's action "Arm" turns the layer's z rotation to 10 at action frame 1, where the arm
// stands at angle 1.
class SmartBoneTransformTest : public BoneBindingTest {
protected:
	void SetUp() override
	{
		BoneBindingTest::SetUp();
		arm->SetName("Arm");
		arm->fAnimAngle.SetValue(0, 0.0f);
		arm->fAngle = 0.0f;
		bones->ActivateAction("Arm");
		arm->fAnimAngle.ActivateAction("Arm");
		arm->fAnimAngle.SetValue(1, 1.0f);
		arm->fAnimAngle.ActivateAction(nullptr);
		layer->fRotationZ.SetValue(1, 10.0f);
		bones->ActivateAction(nullptr);
		document.SetCurFrame(3);
	}
};

TEST_F(SmartBoneTransformTest, OtherFrameShowsTheSmartBonePoseAndKeepsTheCurrentValues)
{
	arm->fAngle = 0.1f;
	const VD_Matrix m = LayerMatrix(*layer, 4);
	ExpectPoint(Map(m, 1.0f, 0.0f), std::cos(1.0f), std::sin(1.0f));
	EXPECT_FLOAT_EQ(layer->fRotationZ.CurValue(), 0.0f);
	EXPECT_FALSE(layer->fRotationZ.HasKey(4));
}

TEST_F(SmartBoneTransformTest, BoneToolAtFrameZeroAppliesTheSmartBonePose)
{
	document.SetCurFrame(0);
	arm->fAngle = 0.5f;
	VD_Matrix m;
	layer->GetLayerTransform(0, m, &document);
	ExpectPoint(Map(m, 1.0f, 0.0f), 1.0f, 0.0f);
	document.SetCurrentTool("VD_ManipulateBones");
	layer->GetLayerTransform(0, m, &document);
	ExpectPoint(Map(m, 1.0f, 0.0f), std::cos(5.0f), std::sin(5.0f));
}

} // namespace
