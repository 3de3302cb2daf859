// The skeleton's bone dynamics saved to and restored from a memory stream, so that one bone layer
// shown by many particles carries each particle's own swinging.
#include "lib_kovo/bones/k_skeleton.h"

#include <cmath>
#include <iterator>

#include "lib_kovo/bones/k_bone.h"
#include "vd_base/foundation/vd_memstream.h"

namespace {

// Bones shorter than this never swing (as the bone layer's dynamics see it).
constexpr float kLeastDynamicLength = 1e-5f;

bool DynamicsInEffect(const K_Bone& bone)
{
	return bone.fBoneDynamics.CurValue() && std::fabs(bone.fLength) >= kLeastDynamicLength;
}

} // namespace

void K_Skeleton::SaveDynamicsState(VD_MemStream& stream) const
{
	if (!stream.IsOpen())
		(void)stream.OpenForWriting(0);
	stream.Rewind();
	stream.WriteInt(CountBones());
	stream.WriteNewline();
	for (int32_t id = 0; id < CountBones(); id++) {
		const K_Bone* bone = Bone(id);
		if (bone == nullptr || !DynamicsInEffect(*bone))
			continue;
		const float values[] = {bone->fDynBase.x, bone->fDynBase.y, bone->fDynTip.x,
		    bone->fDynTip.y, bone->fDynAngle, bone->fDynAcceleration, bone->fDynVelocity};
		for (size_t i = 0; i < std::size(values); i++) {
			if (i > 0)
				stream.WriteSpace();
			stream.WriteFloat(values[i]);
		}
		stream.WriteNewline();
		stream.WriteFloat(bone->fDynFlip);
		stream.WriteNewline();
	}
}

void K_Skeleton::RestoreDynamicsState(VD_MemStream& stream)
{
	if (!stream.IsOpen())
		return;
	stream.Rewind();
	int32_t count = 0;
	if (!stream.ReadLong(count) || count != CountBones())
		return;
	for (int32_t id = 0; id < CountBones(); id++) {
		K_Bone* bone = Bone(id);
		if (bone == nullptr || !DynamicsInEffect(*bone))
			continue;
		float values[8];
		for (float& value : values) {
			if (!stream.ReadFloat(value))
				return;
		}
		bone->fDynBase.x = values[0];
		bone->fDynBase.y = values[1];
		bone->fDynTip.x = values[2];
		bone->fDynTip.y = values[3];
		bone->fDynAngle = values[4];
		bone->fDynAcceleration = values[5];
		bone->fDynVelocity = values[6];
		bone->fDynFlip = values[7];
	}
}
