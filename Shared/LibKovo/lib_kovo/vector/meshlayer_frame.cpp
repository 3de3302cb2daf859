// The vector layer's frame update: its mesh's channels, bone binding, curve following and the
// layers distorted through it.
#include "lib_kovo/vector/meshlayer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/geometry/k_curve.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/channels/animstring.h"
#include "lib_kovo/document/kovodoc.h"
#include "vd_base/foundation/vd_matrix.h"
#include "vd_base/foundation/vd_vector2.h"
#include "vd_base/foundation/vd_vector3.h"

namespace {

// A matrix whose first three diagonal terms multiply below this mirrors the plane.
constexpr float kMirrorLimit = -1e-6f;
constexpr float kMinDivisor = 1e-6f;
constexpr float kCoordinateLimit = 1e30f;
// How far inside the curve a missing end tangent is taken, as a fraction of its length.
constexpr float kTangentStep = 0.001f;

bool Mirrors(const VD_Matrix& matrix)
{
	return matrix.fM[0] * matrix.fM[5] * matrix.fM[10] < kMirrorLimit;
}

// The 2D part of a transform, without perspective division.
VD_Vector2 Affine(const VD_Matrix& matrix, const VD_Vector2& point)
{
	VD_Vector3 p(point.x, point.y, 0.0f);
	matrix.TransformPoint3(p);
	return VD_Vector2(p.x, p.y);
}

// A transform with perspective division, guarded against tiny divisors and huge results.
VD_Vector2 Projective(const VD_Matrix& matrix, const VD_Vector2& point)
{
	float v[4] = {point.x, point.y, 0.0f, 1.0f};
	matrix.MultiplyVector4(v);
	const float w = std::fabs(v[3]) < kMinDivisor ? kMinDivisor : v[3];
	const float x = std::clamp(v[0] / w, -kCoordinateLimit, kCoordinateLimit);
	const float y = std::clamp(v[1] / w, -kCoordinateLimit, kCoordinateLimit);
	return VD_Vector2(x, y);
}

K_Skeleton* SkeletonOf(KovoLayer* layer)
{
	auto* boneLayer = dynamic_cast<BoneLayer*>(layer);
	return boneLayer != nullptr ? boneLayer->Skeleton() : nullptr;
}

void UpdatePointChannels(K_Point& point, int32_t frame, bool playing, bool playMuted)
{
	point.fAnimPos.SetCurFrame(frame, playing, playMuted);
	point.fWidth.SetCurFrame(frame, playing, playMuted);
	point.fColor.SetCurFrame(frame, playing, playMuted);
	point.fColorStrength.SetCurFrame(frame, playing, playMuted);
}

} // namespace

void MeshLayer::SetCurFrame(int32_t docFrame, bool skipChannels, bool playMuted)
{
	K_Mesh& mesh = *fMesh;
	for (int32_t i = 0; i < mesh.CountCurves(); i++)
		mesh.Curve(i)->ForgetLength();

	const int32_t layerFrame = DocToLayerFrame(docFrame);
	const bool playing = fDocument != nullptr && fDocument->IsPlaying();
	KovoLayer::SetCurFrame(docFrame, skipChannels, playMuted);

	const bool fbxPreview = FBXPreviewMode();
	const int32_t frame = fbxPreview ? 0 : layerFrame;
	mesh.fShapeOrder->SetCurFrame(frame, playing, playMuted);
	if (!skipChannels) {
		for (int32_t i = 0; i < mesh.CountCurves(); i++)
			mesh.Curve(i)->SetCurFrame(frame, playing, playMuted);
		for (int32_t i = 0; i < mesh.CountShapes(); i++)
			mesh.Shape(i)->SetCurFrame(frame, playing, false);
	}
	fRestPoseAction = false;

	const auto updatePoints = [&]() {
		for (int32_t i = 0; i < mesh.CountPoints(); i++) {
			K_Point& point = *mesh.Point(i);
			if (!skipChannels)
				UpdatePointChannels(point, frame, playing, playMuted);
			point.fPos = point.fAnimPos.CurValue();
		}
	};

	if (docFrame == 0) {
		updatePoints();
		if (mesh.fAnimatedShapeOrder || frame == 0)
			mesh.ApplyShapeOrder();
	} else {
		KovoLayer* boneLayer = ControllingBoneLayer();
		VD_Matrix toBone;
		GetTransformToBoneLayer(frame - TotalTimingOffset(), toBone, fDocument);
		VD_Matrix fromBone = toBone;
		fromBone.Invert();
		K_Skeleton* skeleton = f3DMode == VECTOR3D_LATHE ? nullptr : SkeletonOf(boneLayer);

		updatePoints();

		if ((skeleton != nullptr || boneLayer != nullptr) && !fbxPreview && !skipChannels) {
			if (!playing)
				fSmartBoneCacheValue = -1;
			if (!(playing && fSmartBoneCacheValue == 0)) {
				const int32_t result = ApplySmartBoneActions(docFrame, 3);
				if (result == 0 || result == 1) {
					fSmartBoneCacheFrame = docFrame;
					fSmartBoneCacheValue = result;
					fRestPoseAction = result == 1;
				}
			}
			if (!playing)
				fSmartBoneCacheValue = -1;
		}

		if (skeleton != nullptr) {
			if (HasFlexiBoneSubset()) {
				std::vector<int32_t> subset;
				for (const int32_t* id = FlexiBoneSubset(); id != nullptr && *id >= 0; id++)
					subset.push_back(*id);
				skeleton->SetFlexiBoneSubset(&subset, IsFlexiBoneSubsetElbow());
			}
			if (fParentBone == -1)
				_DeformPoints(toBone, fromBone, skeleton, fbxPreview, false);
			skeleton->SetFlexiBoneSubset(nullptr, false);
		}

		UpdateCurveFollowing();
		if (mesh.fAnimatedShapeOrder)
			mesh.ApplyShapeOrder();
	}

	RunLayerScript(fDocument);
	ApplyDistortion(this);
	fDistortionApplied = false;

	if (fDistortionMesh && fDocument != nullptr)
		_UpdateDistortedLayers(docFrame, skipChannels, playMuted);
}

void MeshLayer::_DeformPoints(const VD_Matrix& toBone, const VD_Matrix& fromBone,
    K_Skeleton* skeleton, bool fbxPreview, bool useSavedRest)
{
	K_Mesh& mesh = *fMesh;
	if (fbxPreview) {
		bool anyBound = false;
		for (int32_t i = 0; i < mesh.CountPoints() && !anyBound; i++)
			anyBound = mesh.Point(i)->fParent >= 0 || mesh.Point(i)->fParent == -2;
		if (!anyBound)
			return;
	}
	for (int32_t i = 0; i < mesh.CountPoints(); i++) {
		K_Point& point = *mesh.Point(i);
		const int32_t bone = point.fParent;
		if (bone >= 0 && !fbxPreview) {
			VD_Vector2 moved = Affine(toBone, point.fPos);
			if (bone < skeleton->CountBones()) {
				const K_Bone* owner = skeleton->Bone(bone);
				if (owner != nullptr) {
					moved = Affine(owner->fPtMatrix, moved);
					if (Mirrors(owner->fPtMatrix))
						point.NegateHandleOffsets();
				}
			}
			point.fPos = Affine(fromBone, moved);
		} else if (bone == -2 || (fbxPreview && bone >= 0)) {
			const VD_Vector2 restLayer = useSavedRest ? point.fTempPos : point.fAnimPos.GetValue(0);
			const VD_Vector2 rest = Projective(toBone, restLayer);
			VD_Matrix deform;
			skeleton->GetPointDeformMatrix(rest, deform);
			VD_Vector2 moved = Affine(toBone, point.fPos);
			moved = Affine(deform, moved);
			point.fPos = Affine(fromBone, moved);
			if (Mirrors(deform))
				point.NegateHandleOffsets();
		}
	}
}

void MeshLayer::_UpdateDistortedLayers(int32_t docFrame, bool skipChannels, bool playMuted)
{
	for (int32_t i = 0; i < fMesh->CountShapes(); i++) {
		K_Shape* shape = fMesh->Shape(i);
		(void)shape->CountPoints();
		shape->RecordQuadCorners();
	}
	for (size_t i = 0; i < fDistortedLayers.size();) {
		KovoLayer* layer = fDistortedLayers[i];
		if (!fDocument->IsLayerValid(layer)) {
			fDistortedLayers.erase(fDistortedLayers.begin() + static_cast<std::ptrdiff_t>(i));
			continue;
		}
		i++;
		const bool isMesh
		    = layer->LayerType() == LT_VECTOR && static_cast<MeshLayer*>(layer)->fDistortionMesh;
		if (!isMesh && !layer->IsShownAt(fDocument, false, false, docFrame, false))
			continue;
		// A chain of distortion meshes that leads back to the layer would recurse forever.
		bool loops = false;
		KovoLayer* link = layer->GetDistortionMeshLayer();
		for (int32_t steps = 0; link != nullptr && steps < 10000; steps++) {
			if (link == layer) {
				loops = true;
				break;
			}
			link = link->GetDistortionMeshLayer();
		}
		if (!loops)
			layer->SetCurFrame(docFrame, skipChannels, playMuted);
	}
}

bool MeshLayer::PreviewBoneDeformationAtRest(KovoDoc* document, bool applyShapeOrder)
{
	if (document == nullptr || document->CurFrame() != 0 || f3DMode == VECTOR3D_LATHE)
		return false;
	KovoLayer* boneLayer = ControllingBoneLayer();
	K_Skeleton* skeleton = SkeletonOf(boneLayer);
	if (skeleton == nullptr)
		return false;
	const char* tool = document->CurrentTool();
	if (std::strcmp(tool, "VD_ManipulateBones") != 0 && std::strcmp(tool, "VD_OffsetBone") != 0
	    && std::strcmp(tool, "VD_BoneStrength") != 0) {
		return false;
	}
	VD_Matrix toBone;
	GetTransformToBoneLayer(fCurFrame - TotalTimingOffset(), toBone, document);
	VD_Matrix fromBone = toBone;
	fromBone.Invert();
	for (int32_t i = 0; i < fMesh->CountPoints(); i++)
		fMesh->Point(i)->fTempPos = fMesh->Point(i)->fPos;
	fRestPoseAction = ApplySmartBoneActions(0, 3) == 1;
	if (fParentBone == -1) {
		ApplyFlexiBoneSubset();
		_DeformPoints(toBone, fromBone, skeleton, false, true);
		skeleton->SetFlexiBoneSubset(nullptr, false);
	}
	if (applyShapeOrder && fMesh->fAnimatedShapeOrder)
		fMesh->ApplyShapeOrder();
	return true;
}

void MeshLayer::RestorePointPositions()
{
	for (int32_t i = 0; i < fMesh->CountPoints(); i++)
		fMesh->Point(i)->fPos = fMesh->Point(i)->fTempPos;
}

bool MeshLayer::UpdateCurveFollowing()
{
	fCurveFollowing = false;
	ResolveFollowing();
	fCurveFollowing = MeasureForCurveFollowing();
	if (fCurveFollowing && !FBXPreviewMode()) {
		for (int32_t i = 0; i < fMesh->CountPoints(); i++) {
			K_Point& point = *fMesh->Point(i);
			point.fPos = CurveFollowPosition(point.fPos);
		}
	}
	return fCurveFollowing;
}

bool MeshLayer::MeasureForCurveFollowing()
{
	if (fDocument == nullptr || fFollowingLayer == nullptr || !fFollowBending)
		return false;
	if (!fDocument->IsLayerValid(fFollowingLayer) || fFollowingLayer->LayerType() != LT_VECTOR)
		return false;
	K_Mesh* theirs = static_cast<MeshLayer*>(fFollowingLayer)->Mesh();
	int32_t index = fFollowingCurve != nullptr ? theirs->CurveID(fFollowingCurve) : -1;
	if (index < 0) {
		if (fFollowingCurveID < 0 || fFollowingCurveID >= theirs->CountCurves())
			return false;
		index = fFollowingCurveID;
		fFollowingCurve = theirs->Curve(index);
	}
	if (fFollow == nullptr)
		fFollow = std::make_unique<CurveFollow>();
	CurveFollow& follow = *fFollow;
	const int32_t frame = fDocument->CurFrame();
	if (fParent != nullptr && fFollowingLayer->Parent() == fParent)
		fFollowingLayer->GetLayerTransform(frame, follow.curveMatrix, fDocument);
	else
		fFollowingLayer->GetFullTransform(frame, follow.curveMatrix, fDocument);
	GetLayerTransform(frame, follow.layerMatrix, fDocument);
	follow.layerInverse = follow.layerMatrix;
	follow.layerInverse.Invert();

	for (int32_t i = 0; i < fMesh->CountPoints(); i++) {
		VD_Vector3 p(fMesh->Point(i)->fPos.x, fMesh->Point(i)->fPos.y, 0.0f);
		(void)follow.layerMatrix.Transform(p);
		const float values[3] = {p.x, p.y, p.z};
		for (int32_t axis = 0; axis < 3; axis++) {
			follow.min[axis] = std::min(follow.min[axis], values[axis]);
			follow.max[axis] = std::max(follow.max[axis], values[axis]);
		}
		follow.boxEmpty = false;
	}
	follow.width = follow.max[0] - follow.min[0];
	const float length = fFollowingCurve->CurveLength();
	if (follow.width > length) {
		follow.slack = 0.0f;
		follow.stretch = 1.0f;
	} else {
		follow.stretch = length > 0.0f ? follow.width / length : 0.0f;
		follow.slack = fFollowingCurve->fClosed ? 1.0f : (length - follow.width) / length;
	}
	follow.centerY = (follow.min[1] + follow.max[1]) / 2.0f;
	fFollowingCurveID = index;
	return true;
}

VD_Vector2 MeshLayer::CurveFollowPosition(const VD_Vector2& position) const
{
	if (fFollowingCurve == nullptr)
		return position;
	static const CurveFollow kNotMeasured;
	const CurveFollow& follow = fFollow != nullptr ? *fFollow : kNotMeasured;
	VD_Vector3 q(position.x, position.y, 0.0f);
	(void)follow.layerMatrix.Transform(q);
	float a = follow.width > 0.0f ? (q.x - follow.min[0]) * follow.stretch / follow.width : 0.0f;
	a += follow.slack * fFollowing.CurValue();
	if (fFollowingCurve->fClosed) {
		if (a > 1.0f)
			a -= std::trunc(a);
		else if (a < 0.0f)
			a = a - std::trunc(a) + 1.0f;
	}
	const VD_Vector2 location = fFollowingCurve->GetPercentLocation(a, false);
	VD_Vector2 tangent = fFollowingCurve->GetPercentTangent(a, false);
	// A handle lying on its end point gives no direction there; just inside the curve it does.
	if (std::fabs(tangent.x) + std::fabs(tangent.y) < kMinDivisor)
		tangent = fFollowingCurve->GetPercentTangent(
		    a < 0.5f ? a + kTangentStep : a - kTangentStep, false);
	VD_Vector3 l(location.x, location.y, 0.0f);
	VD_Vector3 lt(location.x + tangent.x, location.y + tangent.y, 0.0f);
	(void)follow.curveMatrix.Transform(l);
	(void)follow.curveMatrix.Transform(lt);
	float nx = -(lt.y - l.y);
	float ny = lt.x - l.x;
	const float norm = std::sqrt(nx * nx + ny * ny);
	if (norm > 0.0f) {
		nx /= norm;
		ny /= norm;
	}
	const float offset = q.y - follow.centerY;
	VD_Vector3 r(l.x + nx * offset, l.y + ny * offset, q.z);
	(void)follow.layerInverse.Transform(r);
	return VD_Vector2(r.x, r.y);
}
