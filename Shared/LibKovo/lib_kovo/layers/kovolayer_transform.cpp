#include "lib_kovo/layers/kovolayer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "lib_kovo/bones/kovolayer_bones_p.h"
#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/geometry/k_curve.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/vector/meshlayer.h"
#include "lib_kovo/particles/particlelayer.h"
#include "lib_kovo/layers/physicsbody.h"
#include "lib_kovo/switch/switchlayer.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/foundation/vd_bbox.h"
#include "vd_base/foundation/vd_vector2.h"
#include "vd_base/foundation/vd_vector3.h"

struct KovoLayer::FrameValues {
	VD_Vector3 translation;
	VD_Vector3 scale;
	float rotationX = 0.0f;
	float rotationY = 0.0f;
	float rotationZ = 0.0f;
	bool flipH = false;
	bool flipV = false;
	VD_Vector3 shear;
	float following = 0.0f;
};

namespace {

using kovolayer_bones::CountBones;
using kovolayer_bones::IsBoneTool;
using kovolayer_bones::SkeletonOf;

constexpr float kFlatTolerance = 0.000001f;
constexpr float kSingular = 1e-12f;

// The tools that pose bones at frame 0, where bound layers otherwise rest.
// The search of ControllingBoneLayer; without stopAtBound a group bound to a bone does not end it.
KovoLayer* FindBoneLayer(const KovoLayer& layer, bool stopAtBound)
{
	for (KovoLayer* ancestor = layer.Parent(); ancestor; ancestor = ancestor->Parent()) {
		if (ancestor->LayerType() == LT_PARTICLE) {
			auto* particles = static_cast<ParticleLayer*>(ancestor);
			// Layer(0) reports on the console when the particle layer has no children.
			if (!particles->fUseBaseAsSource || particles->Layer(0) != &layer)
				return nullptr;
			continue;
		}
		if (CountBones(ancestor) > 0) {
			const auto* boneLayer = static_cast<const BoneLayer*>(ancestor);
			return ancestor == layer.Parent() || boneLayer->IsGrandpaBone() ? ancestor : nullptr;
		}
		if (stopAtBound && ancestor->LayerParentBone() != -1)
			return nullptr;
	}
	return nullptr;
}

// The subset's ids as the skeleton takes them.
std::vector<int32_t> SubsetList(const int32_t* ids, int32_t count)
{
	return ids ? std::vector<int32_t>(ids, ids + count) : std::vector<int32_t>();
}

// A group that re-sorts its children after smart-bone actions moved them.
void ResortAfterSmartBones(KovoLayer& layer)
{
	if (!layer.IsGroupType())
		return;
	auto* group = dynamic_cast<GroupLayer*>(&layer);
	if (group && (group->IsDepthSorted() || group->IsLayerOrdered()))
		group->DepthSort(nullptr);
}

using FrameValues = KovoLayer::FrameValues;

FrameValues CurrentValues(const KovoLayer& layer)
{
	return {layer.fTranslation.CurValue(), layer.fScale.CurValue(), layer.fRotationX.CurValue(),
	    layer.fRotationY.CurValue(), layer.fRotationZ.CurValue(), layer.fFlipH.CurValue(),
	    layer.fFlipV.CurValue(), layer.fShear.CurValue(), layer.fFollowing.CurValue()};
}

FrameValues ValuesAt(const KovoLayer& layer, int32_t frame)
{
	return {layer.fTranslation.GetValue(frame), layer.fScale.GetValue(frame),
	    layer.fRotationX.GetValue(frame), layer.fRotationY.GetValue(frame),
	    layer.fRotationZ.GetValue(frame), layer.fFlipH.GetValue(frame),
	    layer.fFlipV.GetValue(frame), layer.fShear.GetValue(frame),
	    layer.fFollowing.GetValue(frame)};
}

// The value at the frame: the current value at the channel's current frame.
template <typename Channel> auto ValueAt(const Channel& channel, int32_t frame, bool current)
{
	return current ? channel.CurValue() : channel.GetValue(frame);
}

VD_Vector3 Apply(const VD_Matrix& matrix, const VD_Vector3& point)
{
	VD_Vector3 p = point;
	matrix.TransformPoint3(p);
	return p;
}

// The camera of a document at a frame.
struct CameraValues {
	VD_Vector3 position {0.0f, 0.0f, 3.732051f};
	float roll = 0.0f;
	VD_Vector2 panTilt;
	float fieldOfView = 1.0471976f;
};

CameraValues CameraAt(KovoDoc& document, int32_t frame)
{
	CameraValues camera;
	float zoom = 1.0f;
	if (frame == document.CurFrame()) {
		if (frame == 0) {
			document.fCameraTrack.RefreshCurValue(0);
			document.fCameraZoom.RefreshCurValue(0);
			document.fCameraRoll.RefreshCurValue(0);
			document.fCameraPanTilt.RefreshCurValue(0);
		}
		camera.position = document.fCameraTrack.CurValue();
		zoom = document.fCameraZoom.CurValue();
		camera.roll = document.fCameraRoll.CurValue();
		camera.panTilt = document.fCameraPanTilt.CurValue();
	} else {
		camera.position = document.fCameraTrack.GetValue(frame);
		zoom = document.fCameraZoom.GetValue(frame);
		camera.roll = document.fCameraRoll.GetValue(frame);
		camera.panTilt = document.fCameraPanTilt.GetValue(frame);
	}
	camera.fieldOfView = std::clamp(1.0471976f / zoom, 0.004363323f, 2.792527f);
	return camera;
}

// The active view slot when it orbits, else null.
const KovoDoc::ViewSlot* OrbitSlot(const KovoDoc& document)
{
	const int32_t index = document.fActiveViewSlot;
	if (index < 0 || index >= 4 || !document.fViewSlots[index].orbit)
		return nullptr;
	return &document.fViewSlots[index];
}

VD_Vector3 OrbitEye(const KovoDoc::ViewSlot& slot)
{
	return slot.target
	    + VD_Vector3(slot.d * std::cos(slot.a) * std::sin(slot.b), -slot.d * std::sin(slot.a),
	        slot.d * std::cos(slot.a) * std::cos(slot.b));
}

// The view and projection of the camera, with the stereo eye; an orbiting view slot looks from
// its own eye instead.
void AppendCamera(VD_Matrix& matrix, const CameraValues& camera, const KovoDoc& document)
{
	if (const KovoDoc::ViewSlot* slot = OrbitSlot(document)) {
		matrix.Perspective(1.0471976f, 0.1f, 10000.0f, 1.0f);
		matrix.LookAt(OrbitEye(*slot), slot->target);
		return;
	}
	matrix.Perspective(camera.fieldOfView, 0.1f, 10000.0f, 1.0f);
	const float half = document.fEyeSeparation / 2.0f;
	if (document.fStereoEye == 1) {
		matrix.Rotate(1, std::atan2(half, 3.732051f));
		matrix.Translate(half, 0.0f, 0.0f);
	} else if (document.fStereoEye == 2) {
		matrix.Rotate(1, -std::atan2(half, 3.732051f));
		matrix.Translate(-half, 0.0f, 0.0f);
	}
	matrix.Rotate(2, camera.roll);
	matrix.Rotate(0, -camera.panTilt.x);
	matrix.Rotate(1, -camera.panTilt.y);
	matrix.Translate(-camera.position.x, -camera.position.y, -camera.position.z);
}

float ClampedAcos(float cosine)
{
	return std::acos(std::clamp(cosine, -1.0f, 1.0f));
}

VD_Vector3 Project(const VD_Vector3& v, const VD_Vector3& axis)
{
	return (v - axis * v.Dot(axis)).Norm();
}

// The turn about x that brings the layer's z axis towards the camera.
float FaceAboutX(
    const VD_Vector3& view, const VD_Vector3& x, const VD_Vector3& y, const VD_Vector3& z)
{
	const VD_Vector3 p = Project(view, x);
	const float angle = ClampedAcos(p.Dot(z));
	return p.Dot(y) > 0.0f ? -angle : angle;
}

float FaceAboutY(
    const VD_Vector3& view, const VD_Vector3& x, const VD_Vector3& y, const VD_Vector3& z)
{
	const VD_Vector3 p = Project(view, y);
	const float angle = ClampedAcos(p.Dot(z));
	return p.Dot(x) > 0.0f ? angle : -angle;
}

// Turns rx and ry so that the layer faces the camera as its mode asks; matrix holds the steps
// before the turn.
void FaceCamera(KovoLayer& layer, int32_t frame, const VD_Matrix& matrix,
    const VD_Matrix& placement, const VD_Vector3& cameraPos, const VD_Vector2& panTilt,
    const VD_Vector3& t, float& rx, float& ry)
{
	const int32_t mode = layer.FaceCameraMode();
	const VD_Vector2& origin = layer.Origin();
	if (!layer.Parent()) {
		const float h = cameraPos.z - t.z;
		const float v = cameraPos.y - (t.y + origin.y);
		if (mode == FC_CAMERA_X || mode == FC_CAMERA_FREE)
			rx -= std::atan2(v, h);
		if (mode == FC_CAMERA_Y || mode == FC_CAMERA_FREE)
			ry += std::atan2(cameraPos.x - (t.x + origin.x), h);
		if (mode == FC_PLANE_X || mode == FC_PLANE_FREE)
			rx += panTilt.x;
		if (mode == FC_PLANE_Y || mode == FC_PLANE_FREE)
			ry += panTilt.y;
		return;
	}
	VD_Matrix world;
	layer.Parent()->GetFullTransform(frame, world, nullptr);
	world.Multiply(matrix);
	world.Multiply(placement);
	const VD_Vector3 o = Apply(world, VD_Vector3(0.0f, 0.0f, 0.0f));
	const VD_Vector3 x = (Apply(world, VD_Vector3(1.0f, 0.0f, 0.0f)) - o).Norm();
	const VD_Vector3 y = (Apply(world, VD_Vector3(0.0f, 1.0f, 0.0f)) - o).Norm();
	const VD_Vector3 z = (Apply(world, VD_Vector3(0.0f, 0.0f, 1.0f)) - o).Norm();
	const VD_Vector3 view = (cameraPos - o).Norm();
	switch (mode) {
	case FC_CAMERA_X:
		rx += FaceAboutX(view, x, y, z);
		break;
	case FC_CAMERA_Y:
		ry += FaceAboutY(view, x, y, z);
		break;
	case FC_CAMERA_FREE: {
		const float g = FaceAboutX(view, x, y, z);
		rx += g;
		const VD_Vector3 turnedY(0.0f, std::cos(g), std::sin(g));
		const VD_Vector3 turnedZ(0.0f, -std::sin(g), std::cos(g));
		const VD_Vector3 y2 = (Apply(world, turnedY) - o).Norm();
		const VD_Vector3 z2 = (Apply(world, turnedZ) - o).Norm();
		ry += FaceAboutY(view, x, y2, z2);
		break;
	}
	case FC_PLANE_X:
		rx += std::atan2(z.y, z.z) + panTilt.x;
		break;
	case FC_PLANE_Y:
		ry += std::atan2(-z.x, z.z) + panTilt.y;
		break;
	case FC_PLANE_FREE:
		rx += std::atan2(z.y, z.z) + panTilt.x;
		ry += std::atan2(-z.x, z.z) + panTilt.y;
		break;
	default:
		break;
	}
}

// Top-level layers first, then inside the group-like ones.
KovoLayer* FindByUUID(const KovoDoc& document, const char* uuid)
{
	for (int32_t i = 0; i < document.CountLayers(); i++) {
		KovoLayer* layer = document.Layer(i);
		if (std::strcmp(layer->UUID(), uuid) == 0)
			return layer;
	}
	for (int32_t i = 0; i < document.CountLayers(); i++) {
		const KovoLayer* layer = document.Layer(i);
		if (!layer->IsGroupType())
			continue;
		if (KovoLayer* found = static_cast<const GroupLayer*>(layer)->FindLayerByUUID(uuid, true))
			return found;
	}
	return nullptr;
}

// A position along a closed curve wraps into 0 to 1.
float WrapOnClosedCurve(float u)
{
	if (u > 1.0f)
		return u - std::trunc(u);
	if (u < 0.0f)
		return u - (std::trunc(u) - 1.0f);
	return u;
}

// Moves the translation onto the followed curve at the position; with rotate-to-follow the
// z-rotation turns along it. The curve is found again by its index when the mesh lost it.
void FollowCurve(KovoLayer& layer, KovoLayer* followed, K_Curve*& curve, int32_t& curveIndex,
    int32_t frame, float position, VD_Vector3& t, float& rz)
{
	const K_Mesh* mesh = static_cast<MeshLayer*>(followed)->Mesh();
	if (!mesh)
		return;
	int32_t index = mesh->CurveID(curve);
	if (index < 0) {
		curve = nullptr;
		if (curveIndex >= 0 && curveIndex < mesh->CountCurves())
			curve = mesh->Curve(curveIndex);
		if (!curve)
			return;
		index = curveIndex;
	}
	curveIndex = index;

	const float u = curve->fClosed ? WrapOnClosedCurve(position) : position;
	VD_Matrix placement;
	if (layer.Parent() && followed->Parent() == layer.Parent())
		followed->GetLayerTransform(frame, placement, nullptr);
	else
		followed->GetTransformRelativeTo(frame, placement, nullptr, &layer);
	const VD_Vector2 location = curve->GetPercentLocation(u, false);
	const VD_Vector3 p = Apply(placement, VD_Vector3(location.x, location.y, 0.0f));
	t = VD_Vector3(t.x + p.x - layer.Origin().x, t.y + p.y - layer.Origin().y, t.z + p.z);
	if (layer.DoesRotateToFollow()) {
		const VD_Vector2 tangent = curve->GetPercentTangent(u, false);
		const VD_Vector3 q
		    = Apply(placement, VD_Vector3(location.x + tangent.x, location.y + tangent.y, 0.0f));
		rz += std::atan2(-(q.x - p.x), q.y - p.y);
	}
}

// The direction in camera space of a direction in the layer's parent space.
VD_Vector3 ToCamera(const VD_Matrix& toCamera, const VD_Vector3& at, const VD_Vector3& direction)
{
	return (Apply(toCamera, at + direction) - Apply(toCamera, at)).Norm();
}

// A direction of the layer's own space turned by the rotations y, x and z (applied z first).
VD_Vector3 Turned(float ry, float rx, float rz, const VD_Vector3& direction)
{
	VD_Matrix turn;
	turn.Rotate(1, ry);
	turn.Rotate(0, rx);
	turn.Rotate(2, rz);
	return Apply(turn, direction);
}

// The angle in steps of pi / 1000 over a full turn that gives the greatest score; ties keep
// the earlier angle.
template <typename Score> float BestAngle(Score score)
{
	constexpr int kSteps = 2000;
	float best = 0.0f;
	float bestScore = -1000000.0f;
	for (int i = 0; i < kSteps; i++) {
		const float angle = static_cast<float>(i) * 3.14159265f / 1000.0f;
		const float value = score(angle);
		if (value > bestScore) {
			bestScore = value;
			best = angle;
		}
	}
	return best;
}

// The document frame of the group's latest physics key at or before the document frame.
int32_t MostRecentPhysicsKey(const GroupLayer& group, int32_t docFrame)
{
	const int32_t offset = group.TotalTimingOffset();
	const int32_t index = group.fPhysicsSwitch.FindKeyIndex(docFrame + offset);
	return group.fPhysicsSwitch.GetKeyWhen(index) - offset;
}

// Carries the layer by its dynamic physics body (the body's move and turn since the spawn);
// translation and z-rotation freeze at the frame before the physics key.
void AppendPhysicsBody(const KovoLayer& layer, PhysicsBody& body, const VD_Matrix& spawnMatrix,
    float spawnX, float spawnY, int32_t frame, VD_Matrix& matrix, VD_Vector3& t, float& rz)
{
	int32_t start = frame;
	const KovoLayer* physicsParent = layer.PhysicsParent(frame);
	if (physicsParent && physicsParent->IsGroupType())
		start = MostRecentPhysicsKey(*static_cast<const GroupLayer*>(physicsParent), frame);
	start += layer.TotalTimingOffset();
	if (!layer.PhysicsOptions().fStaticBody) {
		VD_Matrix fromSpawn = spawnMatrix;
		fromSpawn.Invert();
		float bodyX = 0.0f;
		float bodyY = 0.0f;
		body.Position(bodyX, bodyY);
		const VD_Vector3 c = Apply(fromSpawn, VD_Vector3(bodyX / 5.0f, bodyY / 5.0f, 0.0f));
		const VD_Vector3 c0 = Apply(fromSpawn, VD_Vector3(spawnX / 5.0f, spawnY / 5.0f, 0.0f));
		matrix.Translate(c.x - c0.x, c.y - c0.y, c.z - c0.z);
		matrix.Translate(c0.x, c0.y, c0.z);
		matrix.Rotate(2, body.Angle());
		matrix.Translate(-c0.x, -c0.y, -c0.z);
	}
	// The layer's own motion stays frozen at the frame before the physics key.
	t = layer.fTranslation.GetValue(start - 1);
	rz = layer.fRotationZ.GetValue(start - 1);
}

} // namespace

bool KovoLayer::FBXPreviewMode()
{
	return KovoModelState::Instance().fbxPreviewMode;
}

void KovoLayer::SetFBXPreviewMode(bool on)
{
	KovoModelState::Instance().fbxPreviewMode = on;
}

void KovoLayer::GetLayerTransform(int32_t frame, VD_Matrix& matrix, KovoDoc* document)
{
	const int32_t layerFrame = DocToLayerFrame(frame);
	DropStalePhysicsBody(frame);
	bool current = layerFrame == fCurFrame;
	if (current && frame == 0 && document) {
		fTranslation.RefreshCurValue(0);
		fScale.RefreshCurValue(0);
		fRotationX.RefreshCurValue(0);
		fRotationY.RefreshCurValue(0);
		fRotationZ.RefreshCurValue(0);
		fFlipH.RefreshCurValue(0);
		fFlipV.RefreshCurValue(0);
		fShear.RefreshCurValue(0);
		fAlpha.RefreshCurValue(0);
		fBlur.RefreshCurValue(0);
		fNoise.RefreshCurValue(0);
		fPixelation.RefreshCurValue(0);
		// Posing bones at frame 0 shows the smart-bone actions they drive.
		if ((IsBoneType() || ControllingBoneLayer()) && IsBoneTool(document)
		    && ApplySmartBoneActions(0, 6) == 1)
			ResortAfterSmartBones(*this);
	}
	FrameValues values;
	if (current)
		values = CurrentValues(*this);
	else if (IsBoneType() || NearestBoneLayer())
		values = _ValuesWithSmartBones(frame, layerFrame);
	else
		values = ValuesAt(*this, layerFrame);
	VD_Vector3 t = values.translation;
	const VD_Vector3 s = values.scale;
	float rx = values.rotationX;
	float ry = values.rotationY;
	float rz = values.rotationZ;
	const bool flipH = values.flipH;
	const bool flipV = values.flipV;
	const VD_Vector3 shear = values.shear;
	const bool preview = FBXPreviewMode();

	if (fRotateToFollow && !preview) {
		const VD_Vector3 next = fTranslation.GetValue(layerFrame + 1);
		rz += std::atan2(-(next.x - t.x), next.y - t.y);
	}

	ResolveFollowing();
	if (fDocument && fFollowingLayer && fFollowingCurve && !fFollowBending && !preview
	    && fDocument->IsLayerValid(fFollowingLayer) && fFollowingLayer->LayerType() == LT_VECTOR
	    && !IsMyChild(fFollowingLayer))
		FollowCurve(*this, fFollowingLayer, fFollowingCurve, fFollowingCurveID, frame,
		    values.following, t, rz);

	matrix.Identity();

	CameraValues camera;
	if (document)
		camera = CameraAt(*document, frame);
	if (document && !fImmuneToCamera && !fParent)
		AppendCamera(matrix, camera, *document);

	if (fDrawingPerspectiveShadow) {
		const VD_Vector3 start = fTranslation.GetValue(0);
		const float x0 = start.x + fOrigin.x;
		const float y0 = start.y + fOrigin.y;
		matrix.Translate(x0, y0, t.z);
		matrix.Rotate(0, -1.5707964f);
		VD_Matrix shadowShear;
		shadowShear.fM[4] = fPerspectiveShear.GetValue(layerFrame);
		matrix.Multiply(shadowShear);
		matrix.Scale(1.0f, fPerspectiveScale.GetValue(layerFrame), 0.0f);
		matrix.Translate(-x0, -y0, -t.z);
	}

	// Bound layers rest at frame 0 unless bones are being posed there.
	KovoLayer* boneLayer = frame > 0 || IsBoneTool(fDocument) ? ControllingBoneLayer() : nullptr;
	if (K_Skeleton* skeleton = SkeletonOf(boneLayer)) {
		// The way into the bone layer's space is found before the subset goes on: the parents'
		// own evaluation clears the skeleton's subset.
		VD_Matrix toBones;
		if (fParentBone != -1 && fParent != boneLayer)
			fParent->GetTransformToBoneLayer(frame, toBones, document);
		VD_Matrix fromBones = toBones;
		fromBones.Invert();
		const std::vector<int32_t> subset = SubsetList(fFlexiBones.get(), fFlexiCount);
		if (fFlexiCount > 0)
			skeleton->SetFlexiBoneSubset(&subset, fFlexiElbow);
		const K_Bone* bone = fParentBone >= 0 && fParentBone < skeleton->CountBones()
		    ? skeleton->Bone(fParentBone)
		    : nullptr;
		if (bone && !fPhysicsBody) {
			matrix.Multiply(fromBones);
			matrix.Multiply(bone->fPtMatrix);
			matrix.Multiply(toBones);
		} else if (fParentBone == -2 && !preview) {
			const VD_Vector3 q = Apply(toBones, VD_Vector3(fOrigin.x + t.x, fOrigin.y + t.y, 0.0f));
			VD_Matrix deform;
			skeleton->GetPointDeformMatrix(VD_Vector2(q.x, q.y), deform);
			matrix.Multiply(fromBones);
			matrix.Multiply(deform);
			matrix.Multiply(toBones);
		}
		skeleton->SetFlexiBoneSubset(nullptr, false);
	}

	if (fPhysicsBody && frame > 0)
		AppendPhysicsBody(
		    *this, *fPhysicsBody, _PhysicsState().matrix, _PhysicsState().spawnX,
		    _PhysicsState().spawnY, frame, matrix, t, rz);

	matrix.Translate(t.x, t.y, t.z);

	if (fFaceCamera && document)
		FaceCamera(
		    *this, frame, matrix, fPlacementMatrix, camera.position, camera.panTilt, t, rx, ry);

	matrix.Translate(fOrigin.x, fOrigin.y, 0.0f);
	matrix.Rotate(1, ry);
	matrix.Rotate(0, rx);
	matrix.Rotate(2, rz);
	matrix.Scale(s.x, s.y, s.z);
	if (!preview) {
		VD_Matrix shearZ;
		shearZ.fM[4 * 1 + 2] = shear.z;
		matrix.Multiply(shearZ);
		VD_Matrix shearX;
		shearX.fM[4 * 1 + 0] = shear.x;
		matrix.Multiply(shearX);
		VD_Matrix shearY;
		shearY.fM[4 * 0 + 1] = shear.y;
		matrix.Multiply(shearY);
	}
	if (flipH)
		matrix.Scale(-1.0f, 1.0f, 1.0f);
	if (flipV)
		matrix.Scale(1.0f, -1.0f, 1.0f);
	matrix.Translate(-fOrigin.x, -fOrigin.y, 0.0f);

	// A dynamic body drives the layer: its place is keyed so the timeline shows the motion.
	if (fPhysicsBody && !fPhysicsOptions.fStaticBody && frame > 0 && !fDrawingPerspectiveShadow) {
		const VD_Vector3 p0 = Apply(matrix, VD_Vector3(fOrigin.x, fOrigin.y, 0.0f));
		const VD_Vector3 p1 = Apply(matrix, VD_Vector3(fOrigin.x, fOrigin.y + 0.1f, 0.0f));
		fTranslation.SetValue(layerFrame, VD_Vector3(p0.x - fOrigin.x, p0.y - fOrigin.y, t.z));
		fRotationZ.SetValue(layerFrame, std::atan2(-(p1.x - p0.x), p1.y - p0.y));
	}
}

void KovoLayer::_PhysicsMatrices(int32_t frame, int32_t at, VD_Matrix& ancestors, VD_Matrix& full)
{
	ancestors.Identity();
	for (KovoLayer* layer = fParent; layer != nullptr; layer = layer->fParent) {
		if (layer->LayerType() == LT_GROUP
		    && static_cast<const GroupLayer*>(layer)->IsPhysicsEnabled(frame))
			break;
		VD_Matrix own;
		layer->GetLayerTransform(at, own, fDocument);
		own.Multiply(ancestors);
		ancestors = own;
	}
	VD_Matrix own;
	GetLayerTransform(at, own, fDocument);
	full = ancestors;
	full.Multiply(own);
}

uint16_t KovoLayer::_PhysicsCategory(int32_t groupNumber)
{
	// A shift by 16 or more leaves nothing of a 16-bit category (and by 32 or more is undefined).
	if (groupNumber < 0 || groupNumber >= 16)
		return 0;
	return static_cast<uint16_t>(uint32_t(1) << groupNumber);
}

void KovoLayer::ResolveFollowing()
{
	if (!fDocument || fDocument->IsRestoringSnapshot())
		return;
	if (fFollowingLayer && !fDocument->IsLayerValid(fFollowingLayer))
		fFollowingLayer = nullptr;
	if (!fFollowingLayer) {
		if (!fFollowingLayerUUID.IsEmpty())
			fFollowingLayer = FindByUUID(*fDocument, fFollowingLayerUUID.Buffer());
		else if (fFollowingLayerID >= 0)
			fFollowingLayer = fDocument->LayerByAbsoluteID(fFollowingLayerID);
		if (fFollowingLayer && fFollowingLayer->LayerType() == LT_VECTOR && fFollowingCurveID >= 0
		    && !fFollowingCurve) {
			const K_Mesh* mesh = static_cast<MeshLayer*>(fFollowingLayer)->Mesh();
			if (mesh && fFollowingCurveID < mesh->CountCurves())
				fFollowingCurve = mesh->Curve(fFollowingCurveID);
		}
	}
	const K_Mesh* mesh = fFollowingLayer && fFollowingLayer->LayerType() == LT_VECTOR
	    ? static_cast<MeshLayer*>(fFollowingLayer)->Mesh()
	    : nullptr;
	const bool outOfRange = mesh && fFollowingCurveID >= mesh->CountCurves();
	if (fFollowingLayer == this || (fFollowingCurveID >= 0 && outOfRange)) {
		fFollowingLayerID = -1;
		fFollowingCurveID = -1;
		fFollowingLayer = nullptr;
		fFollowingCurve = nullptr;
		fFollowing.Clear(0);
		return;
	}
	if (mesh && fFollowingCurveID >= 0)
		fFollowingCurve = mesh->Curve(fFollowingCurveID);
	else
		fFollowingCurve = nullptr;
}

void KovoLayer::AlignWithCamera(int32_t frame, KovoDoc* document, bool centre)
{
	if (!document)
		return;
	const float zoom = document->fCameraZoom.CurValue();
	const float fieldOfView = std::clamp(1.0471976f / zoom, 0.004363323f, 2.792527f);
	const float distance = -1.0f / std::tan(fieldOfView / 2.0f);
	float x0 = 0.0f;
	float y0 = 0.0f;
	if (centre) {
		VD_BBox bounds;
		Bounds(bounds);
		const VD_Vector3 middle = bounds.Center();
		x0 = -middle.x;
		y0 = -middle.y;
	}

	// From the camera's space into the layer's parent space.
	VD_Matrix fromCamera;
	if (fParent) {
		fParent->GetFullTransform(frame, fromCamera, nullptr);
		fromCamera.Invert();
	}
	if (const KovoDoc::ViewSlot* slot = OrbitSlot(*document)) {
		VD_Matrix look;
		look.LookAt(OrbitEye(*slot), slot->target);
		look.Invert();
		fromCamera.Multiply(look);
	} else {
		const VD_Vector3 cameraPos = document->fCameraTrack.CurValue();
		const VD_Vector2 panTilt = document->fCameraPanTilt.CurValue();
		fromCamera.Translate(cameraPos.x, cameraPos.y, cameraPos.z);
		fromCamera.Rotate(1, panTilt.y);
		fromCamera.Rotate(0, panTilt.x);
	}

	const int32_t layerFrame = DocToLayerFrame(frame);
	const VD_Vector3 c = Apply(fromCamera, VD_Vector3(x0, y0, distance));
	if ((fTranslation.GetValue(layerFrame) - c).Mag() > kFlatTolerance)
		fTranslation.SetValue(layerFrame, c);

	VD_Matrix toCamera = fromCamera;
	toCamera.Invert();
	const VD_Vector3 normal = ToCamera(toCamera, c, VD_Vector3(0.0f, 0.0f, 1.0f));
	if (normal.z >= 0.999999f)
		return;
	const float a = BestAngle([&](float angle) {
		return ToCamera(toCamera, c, Turned(angle, 0.0f, 0.0f, VD_Vector3(0.0f, 0.0f, 1.0f))).z;
	});
	fRotationY.SetValue(layerFrame, a);
	const float b = BestAngle([&](float angle) {
		return ToCamera(toCamera, c, Turned(a, angle, 0.0f, VD_Vector3(0.0f, 0.0f, 1.0f))).z;
	});
	fRotationX.SetValue(layerFrame, b);
	// The roll follows the same condition as the facing turns.
	const float roll = BestAngle([&](float angle) {
		return ToCamera(toCamera, c, Turned(a, b, angle, VD_Vector3(0.0f, 1.0f, 0.0f))).y;
	});
	fRotationZ.SetValue(layerFrame, roll);
}

void KovoLayer::ApplyParentTransforms(int32_t frame, VD_Graphics& graphics)
{
	if (!fImmuneToCamera)
		return;
	graphics.ApplyViewTransform();
	VD_Matrix ancestors;
	GetParentTransform(frame, ancestors, nullptr);
	graphics.ApplyMatrix(ancestors);
}

void KovoLayer::GetFullTransform(int32_t frame, VD_Matrix& matrix, KovoDoc* document)
{
	VD_Matrix parent;
	if (fParent)
		fParent->GetFullTransform(frame, parent, fImmuneToCamera ? nullptr : document);
	VD_Matrix own;
	GetLayerTransform(frame, own, document);
	parent.Multiply(fPlacementMatrix);
	parent.Multiply(own);
	matrix.Set(parent);
}

void KovoLayer::GetParentTransform(int32_t frame, VD_Matrix& matrix, KovoDoc* document)
{
	matrix.Identity();
	for (KovoLayer* up = fParent; up; up = up->Parent()) {
		VD_Matrix own;
		up->GetLayerTransform(frame, own, document);
		own.Multiply(matrix);
		matrix.Set(own);
	}
}

void KovoLayer::GetTransformRelativeTo(
    int32_t frame, VD_Matrix& matrix, KovoDoc* document, const KovoLayer* reference)
{
	VD_Matrix parent;
	if (fParent && !fParent->IsMyChild(reference)) {
		fParent->GetTransformRelativeTo(
		    frame, parent, fImmuneToCamera ? nullptr : document, reference);
	}
	VD_Matrix own;
	GetLayerTransform(frame, own, document);
	parent.Multiply(fPlacementMatrix);
	parent.Multiply(own);
	matrix.Set(parent);
}

void KovoLayer::SetOriginWithTransformCorrection(const VD_Vector2& origin)
{
	// The document frame whose layer frame is the current one.
	const int32_t docFrame = fCurFrame - TotalTimingOffset();
	VD_Matrix before;
	GetFullTransform(docFrame, before, nullptr);
	const VD_Vector3 w0 = Apply(before, VD_Vector3(0.0f, 0.0f, 0.0f));
	fOrigin = origin;
	VD_Matrix after;
	GetFullTransform(docFrame, after, nullptr);
	const VD_Vector3 w1 = Apply(after, VD_Vector3(0.0f, 0.0f, 0.0f));
	// The translation lives in the space above the layer: a turned or scaled parent would move
	// the content by the world-space difference, so it is taken back into that space.
	VD_Matrix above;
	if (fParent)
		fParent->GetFullTransform(docFrame, above, nullptr);
	above.Multiply(fPlacementMatrix);
	VD_Vector3 delta = w0 - w1;
	if (std::fabs(above.Determinant()) > kSingular) {
		above.Invert();
		delta = Apply(above, w0) - Apply(above, w1);
	}
	const VD_Vector3 translation = fTranslation.CurValue();
	const VD_Vector3 moved = translation + delta;
	if ((moved - translation).Mag() > kFlatTolerance)
		fTranslation.SetValue(fCurFrame, moved);
}

void KovoLayer::ClearBoneBinding()
{
	ClearFlexiBoneSubset();
	fParentBone = -1;
	if (!IsGroupType())
		return;
	auto* group = dynamic_cast<GroupLayer*>(this);
	if (!group)
		return;
	for (int32_t i = group->CountLayers() - 1; i >= 0; i--)
		group->Layer(i)->ClearBoneBinding();
}

bool KovoLayer::IsFlat() const
{
	if (fDocument) {
		const AnimVec2& panTilt = fDocument->fCameraPanTilt;
		const VD_Vector2 start = panTilt.GetValue(0);
		if (panTilt.CountKeys() > 1 || std::fabs(start.x) > kFlatTolerance
		    || std::fabs(start.y) > kFlatTolerance)
			return false;
	}
	if (fParent && !fParent->IsFlat())
		return false;
	if (fRotationX.CountKeys() > 1 || std::fabs(fRotationX.GetValue(0)) > kFlatTolerance)
		return false;
	if (fRotationY.CountKeys() > 1 || std::fabs(fRotationY.GetValue(0)) > kFlatTolerance)
		return false;
	if (fShear.CountKeys() > 1)
		return false;
	const VD_Vector3 shear = fShear.GetValue(0);
	return std::fabs(shear.x) <= kFlatTolerance && std::fabs(shear.y) <= kFlatTolerance
	    && std::fabs(shear.z) <= kFlatTolerance;
}

bool KovoLayer::IsMirrored()
{
	VD_Matrix full;
	GetFullTransform(0, full, nullptr);
	const VD_Vector3 o = Apply(full, VD_Vector3(0.0f, 0.0f, 0.0f));
	const VD_Vector3 ex = Apply(full, VD_Vector3(1.0f, 0.0f, 0.0f)) - o;
	const VD_Vector3 ey = Apply(full, VD_Vector3(0.0f, 1.0f, 0.0f)) - o;
	return ex.x * ey.y - ex.y * ey.x < 0.0f;
}

KovoLayer::FrameValues KovoLayer::_ValuesWithSmartBones(int32_t docFrame, int32_t layerFrame)
{
	const bool renderMuted = fDocument && fDocument->RenderMutedChannels();
	const FrameValues saved = CurrentValues(*this);
	const float alpha = fAlpha.CurValue();
	const float blur = fBlur.CurValue();
	const float noise = fNoise.CurValue();
	const float pixelation = fPixelation.CurValue();
	const bool visibility = fVisibility.CurValue();
	AnimChannel* const channels[]
	    = {&fTranslation, &fScale, &fRotationX, &fRotationY, &fRotationZ, &fShear, &fFlipH, &fFlipV,
	        &fFollowing, &fAlpha, &fBlur, &fNoise, &fPixelation, &fVisibility};

	for (AnimChannel* channel : channels)
		channel->SetCurFrame(layerFrame, false, renderMuted);
	(void)_ApplySmartBoneStep(docFrame);
	const FrameValues values = CurrentValues(*this);

	for (AnimChannel* channel : channels)
		channel->SetCurFrame(fCurFrame, false, renderMuted);
	// The blend may have moved the child order or the shown child: back to the current frame.
	AnimString* other = nullptr;
	if (LayerType() == LT_SWITCH)
		other = static_cast<SwitchLayer*>(this)->SwitchValues();
	else if (IsGroupType())
		if (auto* group = dynamic_cast<GroupLayer*>(this))
			other = group->GetLayerOrdering();
	if (other) {
		const VD_String text(other->CurValue());
		other->SetCurFrame(fCurFrame, false, renderMuted);
		other->SetCurValue(text);
	}
	fTranslation.SetCurValue(saved.translation);
	fScale.SetCurValue(saved.scale);
	fRotationX.SetCurValue(saved.rotationX);
	fRotationY.SetCurValue(saved.rotationY);
	fRotationZ.SetCurValue(saved.rotationZ);
	fFlipH.SetCurValue(saved.flipH);
	fFlipV.SetCurValue(saved.flipV);
	fShear.SetCurValue(saved.shear);
	fFollowing.SetCurValue(saved.following);
	fAlpha.SetCurValue(alpha);
	fBlur.SetCurValue(blur);
	fNoise.SetCurValue(noise);
	fPixelation.SetCurValue(pixelation);
	fVisibility.SetCurValue(visibility);
	return values;
}

void KovoLayer::GetTransformToBoneLayer(int32_t frame, VD_Matrix& matrix, KovoDoc* document)
{
	GetLayerTransform(frame, matrix, document);
	const KovoLayer* boneLayer = ControllingBoneLayer();
	if (!boneLayer)
		return;
	for (KovoLayer* up = fParent; up && up != boneLayer; up = up->Parent()) {
		VD_Matrix own;
		up->GetLayerTransform(frame, own, document);
		own.Multiply(matrix);
		matrix.Set(own);
	}
}

void KovoLayer::GetParentBoneTransform(int32_t frame, VD_Matrix& matrix, KovoDoc* document)
{
	matrix.Identity();
	const int32_t layerFrame = DocToLayerFrame(frame);
	const VD_Vector3 t = ValueAt(fTranslation, layerFrame, layerFrame == fCurFrame);
	if (frame <= 0 && !IsBoneTool(document))
		return;
	K_Skeleton* skeleton = SkeletonOf(ControllingBoneLayer());
	if (!skeleton)
		return;
	const std::vector<int32_t> subset = SubsetList(fFlexiBones.get(), fFlexiCount);
	if (fFlexiCount > 0)
		skeleton->SetFlexiBoneSubset(&subset, fFlexiElbow);
	if (fParentBone == -2) {
		VD_Matrix deform;
		skeleton->GetPointDeformMatrix(VD_Vector2(t.x + fOrigin.x, t.y + fOrigin.y), deform);
		matrix.Multiply(deform);
	} else if (fParentBone >= 0 && fParentBone < skeleton->CountBones()) {
		if (const K_Bone* bone = skeleton->Bone(fParentBone))
			matrix.Multiply(bone->fPtMatrix);
	}
	skeleton->SetFlexiBoneSubset(nullptr, false);
}

namespace {

// A channel counts as still at zero with at most one key, its value within 1e-6 of zero.
constexpr float kFlatLimit = 1e-6f;

bool StaysAtZero(const AnimVal& channel)
{
	return channel.CountKeys() <= 1 && std::fabs(channel.GetValue(0)) <= kFlatLimit;
}

bool StaysAtZero(const AnimVec2& channel)
{
	const VD_Vector2 value = channel.GetValue(0);
	return channel.CountKeys() <= 1 && std::fabs(value.x) <= kFlatLimit
	    && std::fabs(value.y) <= kFlatLimit;
}

bool StaysAtZero(const AnimVec3& channel)
{
	const VD_Vector3 value = channel.GetValue(0);
	return channel.CountKeys() <= 1 && std::fabs(value.x) <= kFlatLimit
	    && std::fabs(value.y) <= kFlatLimit && std::fabs(value.z) <= kFlatLimit;
}

} // namespace

bool KovoLayer::IsFlatToView() const
{
	for (const KovoLayer* layer = this; layer != nullptr; layer = layer->Parent()) {
		if (!StaysAtZero(layer->fRotationX) || !StaysAtZero(layer->fRotationY)
		    || !StaysAtZero(layer->fShear))
			return false;
	}
	return fDocument == nullptr || StaysAtZero(fDocument->fCameraPanTilt);
}

KovoLayer* KovoLayer::ControllingBoneLayer() const
{
	return FindBoneLayer(*this, true);
}

KovoLayer* KovoLayer::NearestBoneLayer() const
{
	return FindBoneLayer(*this, false);
}

void KovoLayer::ApplyFlexiBoneSubset()
{
	if (fFlexiCount <= 0)
		return;
	if (K_Skeleton* skeleton = SkeletonOf(ControllingBoneLayer())) {
		const std::vector<int32_t> subset = SubsetList(fFlexiBones.get(), fFlexiCount);
		skeleton->SetFlexiBoneSubset(&subset, fFlexiElbow);
	}
}

void KovoLayer::ReleaseFlexiBoneSubset()
{
	if (K_Skeleton* skeleton = SkeletonOf(ControllingBoneLayer()))
		skeleton->SetFlexiBoneSubset(nullptr, false);
}

bool KovoLayer::IsFlexiElbowActive() const
{
	const K_Skeleton* skeleton = SkeletonOf(ControllingBoneLayer());
	return skeleton && skeleton->IsElbow();
}

void KovoLayer::DeleteParentBone(int32_t boneID)
{
	const K_Skeleton* skeleton = SkeletonOf(ControllingBoneLayer());
	if (!skeleton)
		return;
	if (fParentBone >= 0)
		fParentBone = skeleton->IndexAfterDeletingBone(boneID, fParentBone);
	if (fFlexiCount <= 0)
		return;
	RemoveFromFlexiBoneSubset(boneID);
	for (int32_t i = 0; i < fFlexiCount; i++)
		fFlexiBones[i] = skeleton->IndexAfterDeletingBone(boneID, fFlexiBones[i]);
}

bool KovoLayer::AreBindingBonesHidden(bool flag) const
{
	const K_Skeleton* skeleton = SkeletonOf(ControllingBoneLayer());
	if (!skeleton)
		return false;
	if (fParentBone >= 0) {
		const K_Bone* bone = skeleton->Bone(fParentBone);
		return bone && !bone->IsGroupVisible(false);
	}
	if (fFlexiCount <= 0 || fFlexiBones[0] < 0 || (IsGroupType() && fParentBone == -1))
		return false;
	bool anyBone = false;
	for (int32_t i = 0; i < fFlexiCount; i++) {
		const int32_t id = fFlexiBones[i];
		const K_Bone* bone = id >= 0 && id < skeleton->CountBones() ? skeleton->Bone(id) : nullptr;
		if (!bone)
			continue;
		if (bone->IsGroupVisible(flag))
			return false;
		anyBone = true;
	}
	return anyBone;
}

bool KovoLayer::UsesBoneDynamics() const
{
	if (const K_Skeleton* skeleton = SkeletonOf(this)) {
		for (int32_t id = 0; id < skeleton->CountBones(); id++) {
			const K_Bone* bone = skeleton->Bone(id);
			if (bone && bone->fBoneDynamics.CurValue())
				return true;
		}
	}
	if (!IsGroupType())
		return false;
	const auto* group = dynamic_cast<const GroupLayer*>(this);
	if (!group)
		return false;
	for (int32_t i = group->CountLayers() - 1; i >= 0; i--) {
		if (group->Layer(i)->UsesBoneDynamics())
			return true;
	}
	return false;
}
