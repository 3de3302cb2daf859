// The Bone menu: binding points and layers to bones, flexi-binding subsets, hiding and showing
// bones, vitruvian bone groups, and freezing and resetting poses.
#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_bonegroup.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/vector/meshlayer.h"
#include "mainlayer/mainlayer.h"
#include "mainlayer/mainlayer_p.h"
#include "scripting/interface/scriptinterface.h"
#include "vd_base/foundation/vd_message.h"
#include "mainlayer/editcommands.h"

namespace {

using namespace editcommand;

// Bound to the whole flexi subset: an image layer's own binding.
constexpr int32_t kImageFlexiBinding = -3;

K_Skeleton* SkeletonOf(KovoLayer* layer)
{
	if (layer == nullptr || (layer->LayerType() != LT_BONE && layer->LayerType() != LT_SWITCH))
		return nullptr;
	return static_cast<BoneLayer*>(layer)->Skeleton();
}

void Hide(K_Bone* bone, bool hidden)
{
	bone->fHidden = hidden;
	if (hidden)
		bone->DeselectKeys();
}

// Hands each bone of the current bone or switch layer that passes the filters to the edit, with
// the layer's current frame; answers the layer, or null when there was nothing to do (no such
// layer, or frame 0).
template <class Edit>
KovoLayer* EditPose(KovoDoc* document, bool selectedOnly, bool visibleOnly, Edit edit)
{
	KovoLayer* layer = document != nullptr ? document->CurrentLayer() : nullptr;
	K_Skeleton* skeleton = SkeletonOf(layer);
	if (skeleton == nullptr)
		return nullptr;
	const int32_t frame = document->CurFrame() + layer->TotalTimingOffset();
	if (frame == 0)
		return nullptr;
	for (int32_t i = 0; i < skeleton->CountBones(); i++) {
		K_Bone* bone = skeleton->Bone(i);
		if ((visibleOnly && bone->fHidden) || (selectedOnly && !bone->fSelected))
			continue;
		edit(*bone, frame);
	}
	return layer;
}

} // namespace

bool MainLayer::_PrepareEdit(KovoLayer* layer, bool lockCheck, bool multi)
{
	if (lockCheck && ScriptInterface::CheckIfLocked(layer, true))
		return false;
	if (multi)
		fDoc->PrepMultiUndo(true);
	else
		fDoc->PrepUndo(layer, true);
	fDoc->MarkModified();
	return true;
}

void MainLayer::_BoneCommand(int32_t code, const CommandContext& context)
{
	KovoDoc* document = context.document;
	KovoLayer* layer = context.layer;
	if (document == nullptr || layer == nullptr)
		return;
	switch (code) {
	case kReleasePoints:
	case kFlexiBindPoints: {
		K_Mesh* mesh = context.mesh;
		if (mesh == nullptr || context.controllingSkeleton == nullptr
		    || !_PrepareEdit(context.drawingLayer, true, false))
			return;
		for (int32_t i = 0; i < mesh->CountPoints(); i++) {
			if (mesh->Point(i)->fSelected)
				mesh->Point(i)->fParent = code == kReleasePoints ? -1 : -2;
		}
		context.controllingSkeleton->SelectNone();
		RedrawViewports();
		return;
	}
	case kReleaseLayer:
	case kFlexiBindLayer:
	case kReleaseLayerAndPoints:
	case kSelectedBonesForFlexi:
	case kSmoothJoint:
	case kAllBonesForFlexi:
	case kResetRigging: {
		const bool needsBones = code == kSelectedBonesForFlexi || code == kSmoothJoint;
		if ((needsBones && context.controllingSkeleton == nullptr)
		    || !_PrepareEdit(layer, true, true))
			return;
		const int32_t count = document->CountSelectedLayers();
		for (int32_t i = 0; i < count; i++) {
			KovoLayer* selected = document->GetSelectedLayer(i);
			if (selected == nullptr)
				continue;
			switch (code) {
			case kReleaseLayer:
			case kReleaseLayerAndPoints:
				selected->SetLayerParentBone(-1);
				if (code == kReleaseLayerAndPoints && selected->LayerType() == LT_VECTOR) {
					K_Mesh* mesh = static_cast<MeshLayer*>(selected)->Mesh();
					for (int32_t p = 0; p < mesh->CountPoints(); p++)
						mesh->Point(p)->fParent = -1;
				}
				break;
			case kFlexiBindLayer:
				selected->SetLayerParentBone(-2);
				break;
			case kResetRigging:
				selected->ClearBoneBinding();
				break;
			default:
				selected->ClearFlexiBoneSubset();
				if (needsBones) {
					K_Skeleton* bones = context.controllingSkeleton;
					for (int32_t b = 0; b < bones->CountBones(); b++) {
						if (bones->Bone(b)->fSelected && !selected->IsIncludedInFlexiBoneSubset(b))
							selected->AddToFlexiBoneSubset(b);
					}
				}
				if (code == kSmoothJoint)
					selected->MarkFlexiBoneSubsetAsElbow();
				if (selected->LayerType() == LT_IMAGE)
					selected->SetLayerParentBone(kImageFlexiBinding);
				break;
			}
		}
		RedrawViewports();
		SendMessage(kUpdatePanelsAndFocus);
		return;
	}
	case kHideControlledBones: {
		bool& hide = KovoModelState::Instance().hideControlledBones;
		hide = !hide;
		K_Skeleton* skeleton = context.skeleton;
		if (skeleton == nullptr || !_PrepareEdit(layer, true, false))
			return;
		for (int32_t i = skeleton->CountBones() - 1; i >= 0; i--) {
			K_Bone* bone = skeleton->Bone(i);
			if (bone->fAngleControlParent < 0 && bone->fPosControlParent < 0)
				continue;
			bone->fSelected = false;
			Hide(bone, hide);
		}
		SendMessage(kPanelsUpdate);
		RedrawViewports();
		return;
	}
	case kHideSelectedBones:
	case kShowAllBones:
	case kShyBones: {
		KovoLayer* source = layer;
		K_Skeleton* skeleton = context.skeleton;
		if (skeleton == nullptr) {
			source = layer->ControllingBoneLayer();
			skeleton = SkeletonOf(source);
		}
		if (skeleton == nullptr || !_PrepareEdit(source, true, false))
			return;
		bool first = true;
		bool hidden = false;
		for (int32_t i = skeleton->CountBones() - 1; i >= 0; i--) {
			K_Bone* bone = skeleton->Bone(i);
			if (code == kShowAllBones) {
				bone->fHidden = false;
			} else if (code == kHideSelectedBones) {
				if (!bone->fSelected)
					continue;
				bone->fSelected = false;
				Hide(bone, true);
			} else if (bone->fShy) {
				// The first shy bone met flips; the others follow it.
				if (first)
					hidden = !bone->fHidden;
				first = false;
				Hide(bone, hidden);
			}
		}
		_EndBoneCommand();
		return;
	}
	case kFreezePose:
	case kFreezeSelectedBones:
	case kFreezeVisibleBones: {
		bool undo = true;
		if (code == kFreezePose && context.message != nullptr)
			context.message->FindBool("undo", undo);
		if (ScriptInterface::CheckIfLocked(layer, true))
			return;
		if (undo)
			document->PrepUndo(layer, true);
		document->MarkModified();
		FreezePose(code == kFreezeSelectedBones, code != kFreezePose);
		_EndBoneCommand();
		return;
	}
	case kResetBone:
	case kResetAllBones:
		if (!_PrepareEdit(layer, true, false))
			return;
		ResetBones(code == kResetBone);
		_EndBoneCommand();
		return;
	case kEnableVitruvian:
	case kDisableVitruvian: {
		K_Skeleton* skeleton = context.skeleton;
		if (skeleton == nullptr || !_PrepareEdit(layer, false, false))
			return;
		for (int32_t g = 0; g < skeleton->CountGroups(); g++)
			skeleton->Group(g)->fEnabled = code == kEnableVitruvian;
		_EndBoneCommand();
		return;
	}
	default:
		return;
	}
}

void MainLayer::_EndBoneCommand()
{
	RedrawViewports();
	SendMessage(kPanelsUpdate);
}

void MainLayer::FreezePose(bool selectedOnly, bool visibleOnly)
{
	KovoLayer* layer = EditPose(fDoc, selectedOnly, visibleOnly, [](K_Bone& bone, int32_t frame) {
		// An angle that a control parent or dynamics drive keeps no key of its own.
		if (bone.fAngleControlParent < 0 && !bone.fBoneDynamics.GetValue(frame))
			KeyAtFrame(bone.fAnimAngle, frame);
		KeyAtFrame(bone.fAnimPos, frame);
		KeyAtFrame(bone.fAnimScale, frame);
	});
	if (layer == nullptr)
		return;
	_ReturnLayerToFrame(layer);
	SendMessage(kPanelsUpdate);
}

void MainLayer::ResetBones(bool selectedOnly)
{
	KovoLayer* layer = EditPose(fDoc, selectedOnly, false, [](K_Bone& bone, int32_t frame) {
		if (bone.fAnimPos.CountKeys() > 1)
			bone.fAnimPos.SetValue(frame, bone.fAnimPos.GetValue(0));
		bone.fAnimAngle.SetValue(frame, bone.fAnimAngle.GetValue(0));
		if (bone.fAnimScale.CountKeys() > 1)
			bone.fAnimScale.SetValue(frame, bone.fAnimScale.GetValue(0));
	});
	if (layer == nullptr)
		return;
	_ReturnLayerToFrame(layer);
	SendMessage(kPanelsUpdate);
}
