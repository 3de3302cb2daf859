#pragma once

#include <memory>

#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/styles/k_style.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/layercomp.h"
#include "lib_kovo/vector/meshlayer.h"

inline std::unique_ptr<GroupLayer> Group(const char* name, const char* uuid, bool visible = true)
{
	auto group = std::make_unique<GroupLayer>();
	group->SetName(name);
	group->SetUUID(uuid);
	group->SetVisible(visible);
	return group;
}

// The tree both document formats are tried on: nested groups holding a vector layer, a bone
// layer, a hidden group, one style and one composition holding the bone layer.
inline void AddSampleContent(KovoDoc& document)
{
	auto outer = Group("outer", "u-outer");
	outer->AddLayer(Group("inner", "u-inner"), true);
	document.AddLayer(std::move(outer));
	auto bones = std::make_unique<BoneLayer>();
	bones->SetName("bones");
	bones->SetUUID("u-bones");
	document.AddLayer(std::move(bones));
	auto vector = std::make_unique<MeshLayer>();
	vector->SetName("vector");
	vector->SetUUID("u-vector");
	static_cast<GroupLayer*>(document.Layer(0))->AddLayer(std::move(vector), true);
	document.AddLayer(Group("top", "u-top", false));

	auto style = std::make_unique<K_Style>();
	style->fName = "Style 1";
	style->fUUID = "u-style";
	document.AddStyle(std::move(style));
	document.AddLayerCompWithName("Comp")->AddLayerID("u-bones");
}
