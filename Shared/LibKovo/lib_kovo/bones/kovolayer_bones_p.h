#pragma once

// Small bone lookups shared by the layer's transform and action code.

#include <cstdint>
#include <cstring>

#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/document/kovodoc.h"

namespace kovolayer_bones {

// Whether the current tool poses bones, which changes how frame 0 is treated.
inline bool IsBoneTool(const KovoDoc* document)
{
	if (document == nullptr)
		return false;
	const char* tool = document->CurrentTool();
	return std::strcmp(tool, "VD_ManipulateBones") == 0 || std::strcmp(tool, "VD_OffsetBone") == 0
	    || std::strcmp(tool, "VD_BoneStrength") == 0;
}

inline K_Skeleton* SkeletonOf(const KovoLayer* layer)
{
	return layer != nullptr && layer->IsBoneType()
	    ? static_cast<const BoneLayer*>(layer)->Skeleton()
	    : nullptr;
}

inline int32_t CountBones(const KovoLayer* layer)
{
	const K_Skeleton* skeleton = SkeletonOf(layer);
	return skeleton != nullptr ? skeleton->CountBones() : 0;
}

} // namespace kovolayer_bones
