// The bone layer's part of updating a layer that references another layer.
#include "lib_kovo/bones/bonelayer.h"

#include <cstdio>
#include <cstring>

#include "lib_kovo/channels/animbool.h"
#include "lib_kovo/channels/animval.h"
#include "lib_kovo/channels/animvec2.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovolayerrefsyncoptions.h"
#include "lib_kovo/layers/referencesource.h"
#include "vd_base/foundation/vd_encoding.h"

namespace {

bool IsBoneOrSwitch(const KovoLayer* layer)
{
	return layer != nullptr && (layer->LayerType() == LT_BONE || layer->LayerType() == LT_SWITCH);
}

void FlagAsLayerChannels(K_Bone& bone)
{
	AnimChannel* const channels[] = {&bone.fPhysicsMotorSpeed, &bone.fAnimPos, &bone.fAnimAngle,
	    &bone.fAnimScale, &bone.fFlipH, &bone.fFlipV, &bone.fTargetBone, &bone.fAnimParent,
	    &bone.fIKLock, &bone.fIKParentTarget, &bone.fIKGlobalAngle, &bone.fBoneDynamics};
	for (AnimChannel* channel : channels)
		channel->SetLayerChannelFlag(true);
}

// Gives target every key of source (values and interpolation) when source is animated and
// target is not, or source was changed by hand.
template <typename T>
void MoveAnimation(AnimTypedChannel<T>& target, const AnimTypedChannel<T>& source)
{
	if (source.CountKeys() <= 1)
		return;
	if (target.CountKeys() >= 2 && source.LayerChannelFlag())
		return;
	target.Clear(0);
	for (int32_t id = 0; id < source.CountKeys(); id++) {
		const int32_t frame = source.GetKeyWhen(id);
		InterpSetting interp;
		source.GetKeyInterpByID(id, interp);
		target.SetValue(frame, source.GetValueByID(id));
		target.SetKeyInterp(frame, interp);
	}
}

void MoveBoneAnimation(K_Bone& target, const K_Bone& source)
{
	MoveAnimation(target.fPhysicsMotorSpeed, source.fPhysicsMotorSpeed);
	MoveAnimation(target.fAnimPos, source.fAnimPos);
	MoveAnimation(target.fAnimAngle, source.fAnimAngle);
	MoveAnimation(target.fAnimScale, source.fAnimScale);
	MoveAnimation(target.fTargetBone, source.fTargetBone);
	MoveAnimation(target.fAnimParent, source.fAnimParent);
	MoveAnimation(target.fIKLock, source.fIKLock);
	MoveAnimation(target.fIKParentTarget, source.fIKParentTarget);
	MoveAnimation(target.fIKGlobalAngle, source.fIKGlobalAngle);
	MoveAnimation(target.fBoneDynamics, source.fBoneDynamics);
}

} // namespace

bool BoneLayer::IsReferenceOutdated() const
{
	if (GroupLayer::IsReferenceOutdated())
		return true;
	if (!IsReferencedLayer() || !fLayerRef.fSameDoc || fDocument == nullptr)
		return false;
	const KovoLayer* source = fLayerRef.layer;
	if (source == nullptr || !fDocument->IsLayerValid(source))
		source = fDocument->LayerByUUID(fLayerRef.fLayerUUID.Buffer());
	if (source == nullptr || source == this || source->LayerType() != LT_BONE)
		return false;
	return static_cast<const BoneLayer*>(source)->Skeleton()->CountBones()
	    != fSkeleton->CountBones();
}

KovoLayer* BoneLayer::_FindReferencedLayer(std::unique_ptr<KovoDoc>& loaded)
{
	if (fLayerRef.fSameDoc) {
		if (fDocument == nullptr)
			return nullptr;
		if (fLayerRef.layer == nullptr || !fDocument->IsLayerValid(fLayerRef.layer)) {
			fLayerRef.layer = fDocument->LayerByUUID(fLayerRef.fLayerUUID.Buffer());
			fLayerRef.modificationDate = 0;
		}
		KovoLayer* source = fLayerRef.layer;
		if (source == nullptr || source == this || IsDescendantOf(source))
			return nullptr;
		return source;
	}
	if (fLayerRef.fDocPath.IsEmpty())
		return nullptr;
	FILE* file = OpenRegularFileForReading(fLayerRef.fDocPath.Buffer());
	if (file == nullptr)
		return nullptr;
	std::fclose(file);
	KovoDoc* sourceDoc = ReferenceSourceDocument(fLayerRef.fDocPath.Buffer(), loaded);
	if (sourceDoc == nullptr)
		return nullptr;
	return sourceDoc->LayerByUUID(fLayerRef.fLayerUUID.Buffer());
}

bool BoneLayer::UpdateReferencedLayer(const KovoLayerRefSyncOptions* options)
{
	bool result = GroupLayer::UpdateReferencedLayer(options);
	if (options == nullptr || !IsReferencedLayer() || !options->fReplaceMismatchedBones)
		return result;

	// A source document read for this update only; it outlives every use of the found layer.
	std::unique_ptr<KovoDoc> loaded;
	KovoLayer* found = _FindReferencedLayer(loaded);
	if (found == nullptr) {
		if (fLayerRef.fSameDoc && fLayerRef.layer != nullptr && IsDescendantOf(fLayerRef.layer))
			result = false;
		return result;
	}
	if (IsBoneOrSwitch(found)) {
		const K_Skeleton& theirs = *static_cast<BoneLayer*>(found)->Skeleton();
		if (theirs.CountBones() != fSkeleton->CountBones()) {
			std::unique_ptr<K_Skeleton> old = std::move(fSkeleton);
			fSkeleton = std::make_unique<K_Skeleton>(theirs);
			for (int32_t id = 0; id < fSkeleton->CountBones(); id++) {
				if (K_Bone* bone = fSkeleton->Bone(id))
					FlagAsLayerChannels(*bone);
			}
			for (int32_t id = 0; id < old->CountBones(); id++) {
				const K_Bone* before = old->Bone(id);
				if (before == nullptr || before->fName.IsEmpty())
					continue;
				if (K_Bone* now = fSkeleton->BoneByName(before->Name()))
					MoveBoneAnimation(*now, *before);
			}
		}
		fSkeleton->fBindingMode = theirs.fBindingMode;
		fGrandpaBone = static_cast<BoneLayer*>(found)->IsGrandpaBone();
	}
	if (fDocument != nullptr)
		SetCurFrame(fDocument->CurFrame(), false, false);
	return result;
}
