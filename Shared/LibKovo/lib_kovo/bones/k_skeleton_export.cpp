#include "lib_kovo/bones/k_skeleton.h"

#include <vector>

#include "lib_kovo/bones/k_bone.h"
#include "vd_base/foundation/vd_iostream.h"
#include "vd_base/foundation/vd_message.h"

void K_Skeleton::WriteWebAnimation(VD_IoStream& stream, const VD_Message& options)
{
	if (stream.IsReadMode())
		return;
	stream.WriteChar('{');
	stream.WriteName("_vdType_");
	stream.WriteEscapedQuotedString("K_Skeleton");
	stream.WriteText(",\\\n");
	stream.WriteName("bindingMode");
	stream.WriteInt(fBindingMode);
	stream.WriteText(",\\\n");
	stream.WriteText("\"bones\":[\\\n");
	std::vector<K_Bone*> bones;
	for (int32_t i = 0; i < CountBones(); i++) {
		if (K_Bone* bone = Bone(i))
			bones.push_back(bone);
	}
	for (size_t i = 0; i < bones.size(); i++) {
		bones[i]->WriteWebAnimation(stream, options);
		stream.WriteText(i + 1 < bones.size() ? ",\\\n" : "\\\n");
	}
	stream.WriteText("]\\\n}");
}
