// The script interface's point keys: the positions a tool shows are keyed with the bones,
// smart-bone actions and distortion that moved them taken back out.
#include <algorithm>
#include <vector>

#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/channels/animvec2.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/vector/meshlayer.h"
#include "scripting/interface/scriptinterface.h"
#include "vd_base/foundation/vd_matrix.h"
#include "vd_base/foundation/vd_vector2.h"
#include "vd_base/foundation/vd_vector3.h"

namespace {

constexpr float kCoordinateLimit = 1e30f;

VD_Vector2 Through(const VD_Matrix& matrix, const VD_Vector2& point)
{
	VD_Vector3 p(point.x, point.y, 0.0f);
	matrix.TransformPoint3(p);
	return VD_Vector2(std::clamp(p.x, -kCoordinateLimit, kCoordinateLimit),
	    std::clamp(p.y, -kCoordinateLimit, kCoordinateLimit));
}

VD_Matrix Inverse(VD_Matrix matrix)
{
	matrix.Invert();
	return matrix;
}

// Takes a shown position back through the deformation that moves the point: into the bone
// layer's space, through the inverse of the point's deform matrix, and back.
class Undeform {
public:
	Undeform(K_Skeleton* skeleton, const VD_Matrix& toBone)
	    : fSkeleton(skeleton)
	    , fToBone(toBone)
	    , fFromBone(Inverse(toBone))
	{
	}

	VD_Vector2 operator()(const K_Point& point, const VD_Vector2& shown) const
	{
		if (fSkeleton == nullptr)
			return shown;
		VD_Matrix deform;
		if (point.fParent == -2) {
			const VD_Vector2 rest = Through(fToBone, point.fAnimPos.GetValue(0));
			fSkeleton->GetPointDeformMatrix(rest, deform);
		} else if (point.fParent >= 0 && point.fParent < fSkeleton->CountBones()
		    && fSkeleton->Bone(point.fParent) != nullptr) {
			deform = fSkeleton->Bone(point.fParent)->fPtMatrix;
		} else {
			return shown;
		}
		deform.Invert();
		return Through(fFromBone, Through(deform, Through(fToBone, shown)));
	}

private:
	K_Skeleton* fSkeleton;
	VD_Matrix fToBone;
	VD_Matrix fFromBone;
};

} // namespace

void ScriptInterface::AddPointKeyframe(int32_t atFrame, KovoLayer* target, bool propagate)
{
	MeshLayer* vector = LayerAsVector(target != nullptr ? target : drawingLayer);
	if (vector == nullptr)
		return;
	K_Mesh& mesh = *vector->Mesh();
	const int32_t count = mesh.CountPoints();
	const int32_t layerFrame = vector->DocToLayerFrame(atFrame);
	const int32_t shownFrame = vector->CurFrame();

	KovoLayer* boneLayer = vector->ControllingBoneLayer();
	BoneLayer* bones = LayerAsBone(boneLayer);
	K_Skeleton* skeleton = bones != nullptr && atFrame > 0 ? bones->Skeleton() : nullptr;
	if (skeleton != nullptr)
		skeleton->UpdateBoneMatrix(-1);
	VD_Matrix toBone;
	vector->GetTransformToBoneLayer(atFrame, toBone, document);

	// The editing offset a distortion layer showed is taken back to the undistorted position.
	KovoLayer* distortion = vector->GetDistortionMeshLayer();
	if (distortion != nullptr && distortion->LayerType() == LT_VECTOR && atFrame != 0) {
		std::vector<VD_Vector2> shown(static_cast<size_t>(count));
		for (int32_t i = 0; i < count; i++) {
			K_Point& point = *mesh.Point(i);
			shown[static_cast<size_t>(i)] = point.fPos;
			point.fPos = point.fUndistortedPos;
		}
		vector->ApplyDistortion(vector);
		for (int32_t i = 0; i < count; i++) {
			K_Point& point = *mesh.Point(i);
			const VD_Vector2 offset = shown[static_cast<size_t>(i)] - point.fPos;
			point.fPos = point.fUndistortedPos + offset;
		}
	}

	// What the smart-bone actions add to each point, to be taken off the keyed value.
	std::vector<VD_Vector2> actionOffsets;
	if (skeleton != nullptr && vector->ControllingBoneLayer()->CountActions() > 0) {
		actionOffsets.resize(static_cast<size_t>(count));
		std::vector<VD_Vector2> saved(static_cast<size_t>(count));
		for (int32_t i = 0; i < count; i++) {
			K_Point& point = *mesh.Point(i);
			saved[static_cast<size_t>(i)] = point.fPos;
			point.fPos = point.fAnimPos.GetValue(layerFrame);
		}
		(void)vector->ApplySmartBoneActions(atFrame, 3);
		for (int32_t i = 0; i < count; i++) {
			K_Point& point = *mesh.Point(i);
			actionOffsets[static_cast<size_t>(i)]
			    = point.fPos - point.fAnimPos.GetValue(layerFrame);
			point.fPos = saved[static_cast<size_t>(i)];
		}
		if (vector->HasFlexiBoneSubset()) {
			std::vector<int32_t> subset;
			for (const int32_t* id = vector->FlexiBoneSubset(); id != nullptr && *id >= 0; id++)
				subset.push_back(*id);
			skeleton->SetFlexiBoneSubset(&subset, vector->IsFlexiBoneSubsetElbow());
		}
	}

	const Undeform undeform(vector->LayerParentBone() == -1 ? skeleton : nullptr, toBone);
	const bool keepRestKey
	    = skeleton != nullptr && skeleton->CountBones() > 0 && vector->LayerParentBone() == -1;
	bool keyed = false;
	for (int32_t i = 0; i < count; i++) {
		K_Point& point = *mesh.Point(i);
		if (!point.fSelected)
			continue;
		VD_Vector2 value = undeform(point, point.fPos);
		VD_Vector2 started = undeform(point, point.fTempPos);
		if (!actionOffsets.empty()) {
			value = value - actionOffsets[static_cast<size_t>(i)];
			started = started - actionOffsets[static_cast<size_t>(i)];
		}
		point.fAnimPos.SetValue(layerFrame, value);
		keyed = true;
		if (!propagate)
			continue;
		const VD_Vector2 moved = value - started;
		for (int32_t id = point.fAnimPos.CountKeys() - 1; id >= 0; id--) {
			const int32_t when = point.fAnimPos.GetKeyWhen(id);
			if (!point.fAnimPos.IsKeySelectedByID(id) || when == layerFrame)
				continue;
			if (when == 0 && keepRestKey && point.fParent != -1)
				continue;
			point.fAnimPos.SetValueByID(id, point.fAnimPos.GetValueByID(id) + moved);
		}
	}

	if (skeleton != nullptr) {
		skeleton->SetFlexiBoneSubset(nullptr, false);
		for (int32_t b = 0; b < skeleton->CountBones(); b++) {
			if (const K_Bone* bone = skeleton->Bone(b); bone != nullptr) {
				bone->MarkGroupVisibilityUnknown();
				(void)bone->IsGroupVisible(true);
			}
		}
		skeleton->UpdateBoneMatrix(-1);
	}
	if (keyed) {
		vector->SetCurFrame(0, false, false);
		if (shownFrame != 0)
			vector->SetCurFrame(shownFrame, false, false);
	}
	vector->SetNeedsWarpMeshUpdate();
}

void ScriptInterface::UpdateBonePointSelection()
{
	MeshLayer* vector = LayerAsVector(drawingLayer);
	BoneLayer* bones = layer != nullptr ? LayerAsBone(layer->ControllingBoneLayer()) : nullptr;
	K_Skeleton* skeleton = bones != nullptr ? bones->Skeleton() : nullptr;
	if (vector == nullptr || skeleton == nullptr)
		return;
	K_Mesh& mesh = *vector->Mesh();
	int32_t selectedBone = -1;
	for (int32_t b = 0; b < skeleton->CountBones() && selectedBone < 0; b++) {
		if (const K_Bone* bone = skeleton->Bone(b); bone != nullptr && bone->fSelected)
			selectedBone = b;
	}
	if (selectedBone < 0) {
		mesh.SelectNone();
		return;
	}
	for (int32_t i = 0; i < mesh.CountPoints(); i++)
		mesh.Point(i)->fSelected = mesh.Point(i)->fParent == selectedBone;
}
