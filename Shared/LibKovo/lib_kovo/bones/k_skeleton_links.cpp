// Checked writes of the bone indices bones keep of one another, so that no walk up a chain of
// links can meet a loop, an empty slot or an index past the list.
#include <cstdint>

#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"

namespace {

int32_t& LinkField(K_Bone& bone, BoneLink kind)
{
	switch (kind) {
	case BoneLink::kAngleControl:
		return bone.fAngleControlParent;
	case BoneLink::kPosControl:
		return bone.fPosControlParent;
	case BoneLink::kScaleControl:
		return bone.fScaleControlParent;
	case BoneLink::kParent:
		break;
	}
	return bone.fParent;
}

} // namespace

int32_t K_Skeleton::BoneLinkOf(int32_t id, BoneLink kind) const
{
	K_Bone* bone = Bone(id);
	return bone != nullptr ? LinkField(*bone, kind) : -1;
}

bool K_Skeleton::SetBoneLink(int32_t id, BoneLink kind, int32_t link)
{
	K_Bone* bone = Bone(id);
	if (bone == nullptr || link < -1 || link >= CountBones() || link == id)
		return false;
	if (link >= 0) {
		if (Bone(link) == nullptr)
			return false;
		// The chain above the new link must not come back to the bone; the bound keeps a
		// chain that is already damaged from running on.
		int32_t c = link;
		for (int32_t steps = CountBones(); c >= 0 && steps > 0; steps--) {
			if (c == id)
				return false;
			K_Bone* above = Bone(c);
			c = above != nullptr ? LinkField(*above, kind) : -1;
		}
		if (c >= 0)
			return false;
	}
	LinkField(*bone, kind) = link;
	return true;
}
