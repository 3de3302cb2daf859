// A bone's object in the web-animation export, with the angle baked from the layer's frames
// when inverse kinematics or dynamics drive it.
#include "lib_kovo/bones/k_bone.h"

#include <cstring>

#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/document/kovodoc.h"
#include "vd_base/foundation/vd_iostream.h"
#include "vd_base/foundation/vd_message.h"

namespace {

constexpr char kBoneExportMemberEnd[] = ",\\\n";

bool DrivesAngle(const AnimBool& channel)
{
	return channel.GetValue(0) || channel.CountKeys() > 1;
}

// Whether the bone's angle comes from more than its own keys: an IK lock on it or down its
// chain of single children, or dynamics.
bool NeedsBaking(const K_Bone& bone, const K_Skeleton& skeleton)
{
	if (DrivesAngle(bone.fIKLock))
		return true;
	int32_t id = skeleton.BoneID(&bone);
	if (id >= 0 && skeleton.CountBoneChildren(id) == 1) {
		// The chain cannot be longer than the skeleton; the bound guards a looped one.
		for (int32_t guard = skeleton.CountBones(); guard > 0; guard--) {
			id = skeleton.GetFirstChildBone(id);
			const K_Bone* child = id >= 0 ? skeleton.Bone(id) : nullptr;
			if (child == nullptr)
				break;
			if (DrivesAngle(child->fIKLock))
				return true;
			if (skeleton.CountBoneChildren(id) != 1)
				break;
		}
	}
	return DrivesAngle(bone.fBoneDynamics);
}

void WriteIntMember(VD_IoStream& stream, const char* name, int32_t value)
{
	stream.WriteName(name);
	stream.WriteInt(value);
	stream.WriteText(kBoneExportMemberEnd);
}

void WriteFloatMember(VD_IoStream& stream, const char* name, float value)
{
	stream.WriteName(name);
	stream.WriteFloat(value);
	stream.WriteText(kBoneExportMemberEnd);
}

} // namespace

void K_Bone::WriteWebAnimation(VD_IoStream& stream, const VD_Message& options)
{
	if (stream.IsReadMode())
		return;
	void* pointer = nullptr;
	auto* layer = options.FindPointer("boneLayer", pointer) ? static_cast<BoneLayer*>(pointer)
	                                                         : nullptr;
	const bool bake = layer != nullptr && fSkeleton != nullptr && NeedsBaking(*this, *fSkeleton);
	// The angle channel is all that baking changes; the frame update changes the rest.
	AnimVal savedAngle(fAnimAngle);
	const int32_t restoreFrame = layer != nullptr ? layer->CurFrame() - layer->TotalTimingOffset() : 0;
	if (bake) {
		KovoDoc* document = layer->Document();
		const bool otherAction = document != nullptr
		    && std::strcmp(document->EditingAction(), layer->CurrentAction()) != 0;
		AnimVal scratch;
		scratch.SetValue(0, 0.0f);
		layer->SetCurFrame(0, false, false);
		const int32_t duration = layer->AnimDuration();
		for (int32_t j = 1; j < duration; j++) {
			layer->SetCurFrame(j, false, false);
			if (j % 2 == 1)
				scratch.SetValue(otherAction ? 0 : j + layer->TotalTimingOffset(), fAngle);
		}
		for (int32_t k = 1; k < scratch.CountKeys(); k++) {
			const int32_t when = scratch.GetKeyWhen(k);
			fAnimAngle.SetValue(when, scratch.GetValue(when));
		}
	}

	stream.WriteChar('{');
	stream.WriteName("_vdType_");
	stream.WriteEscapedQuotedString("K_Bone");
	stream.WriteText(kBoneExportMemberEnd);
	WriteIntMember(stream, "parent", fParent);
	WriteIntMember(stream, "angleControlParent", fAngleControlParent);
	WriteFloatMember(stream, "angleControlScale", fAngleControlScale);
	WriteIntMember(stream, "posControlParent", fPosControlParent);
	stream.WriteNamedVector2("posControlScale", fPosControlScale);
	WriteIntMember(stream, "scaleControlParent", fScaleControlParent);
	WriteFloatMember(stream, "scaleControlScale", fScaleControlScale);
	WriteFloatMember(stream, "length", fLength);
	WriteFloatMember(stream, "strength", fStrength);
	stream.WriteNamedVector2("offset", fOffset);
	stream.WriteName("constraints");
	stream.WriteBool(fConstraints);
	stream.WriteText(kBoneExportMemberEnd);
	WriteFloatMember(stream, "minConstraint", fMinConstraint);
	WriteFloatMember(stream, "maxConstraint", fMaxConstraint);
	stream.WriteText("\"animPos\":");
	fAnimPos.WriteWebAnimation(stream, options);
	stream.WriteText(kBoneExportMemberEnd);
	stream.WriteText("\"animAngle\":");
	fAnimAngle.WriteWebAnimation(stream, options);
	stream.WriteText(kBoneExportMemberEnd);
	stream.WriteText("\"animScale\":");
	fAnimScale.WriteWebAnimation(stream, options);
	stream.WriteText("\\\n}");

	if (bake) {
		fAnimAngle = savedAngle;
		layer->SetCurFrame(restoreFrame, false, false);
	}
}
