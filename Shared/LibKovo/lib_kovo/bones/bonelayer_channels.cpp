// The bone layer's channel list: markers, the channels of all bones, of the selected bones, the
// wind, and the bones of each colour tag, followed by the group layer's entries.
#include "lib_kovo/bones/bonelayer.h"

#include <iterator>
#include <string>

#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_bonegroup.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/channels/kovolayerchannel.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_resourceimages.h"

namespace {

constexpr int32_t kOwnEntries = 62;
// The group's list is taken from its third entry on.
constexpr int32_t kGroupShift = kOwnEntries - 2;
constexpr int32_t kFirstColourRow = 29;
constexpr int32_t kTagCount = BoneLayer::kBoneKindCount;

enum : uint32_t {
	kMarkers = 1u << 0,
	kGroupEnd = 1u << 1,
	kNotInGraph = 1u << 2,
	kNoDoubleClick = 1u << 3,
	kSelection = 1u << 4,
	kSeparable = 1u << 5,
	kAngles = 1u << 6,
	kOnOffBar = 1u << 7
};

enum class Subs {
	kOne,
	kGroupedBones,
	kBones,
	kBonesTimesThree,
	kGroups,
	kSelectedGroupedBones,
	kSelectedBones,
	kSelectedBonesTimesThree,
	kSelectedGrouped,
	kTwo
};

struct BoneEntry {
	int32_t id;
	const char* icon;
	const char* name;
	const char* group;
	Subs subs;
	uint32_t flags;
};

constexpr char kMarkersGroup[] = "/Animation/Channels/MarkersGroup=Markers";
constexpr char kBonesGroup[] = "/Animation/Channels/BonesGroup=Bones";
constexpr char kSelectedGroup[] = "/Animation/Channels/SelectedBonesGroup=Selected Bones";
constexpr char kColouredGroup[] = "/Animation/Channels/ColoredBonesGroup=Colored Bones";

const BoneEntry kBoneEntries[kFirstColourRow] = {
    {10130, "lib_kovo/channel_doc_markers", "/Animation/Channels/DocumentMarkers=Document Markers",
        kMarkersGroup, Subs::kOne, kMarkers},
    {10025, "lib_kovo/channel_layer_markers", "/Animation/Channels/LayerMarkers=Layer Markers",
        kMarkersGroup, Subs::kOne, kMarkers | kGroupEnd},
    {10107, "lib_kovo/channel_bone_group_parts",
        "/Animation/Channels/VitruvianBonesConsolidated=Vitruvian Bones Consolidated",
        kBonesGroup, Subs::kGroupedBones, kNoDoubleClick | kNotInGraph},
    {10053, "lib_kovo/channel_bone", "/Animation/Channels/BoneAngle=Bone Angle", kBonesGroup,
        Subs::kBones, kNotInGraph | kAngles},
    {10066, "lib_kovo/channel_bone_t", "/Animation/Channels/BoneTranslation=Bone Translation",
        kBonesGroup, Subs::kBones, kNotInGraph},
    {10079, "lib_kovo/channel_bone_s", "/Animation/Channels/BoneScale=Bone Scale", kBonesGroup,
        Subs::kBones, kNotInGraph},
    {10092, "lib_kovo/channel_bone_fliph", "/Animation/Channels/BoneEndFlip=Bone End Flip",
        kBonesGroup, Subs::kBones, kNotInGraph},
    {10094, "lib_kovo/channel_bone_flipv", "/Animation/Channels/BoneSideFlip=Bone Side Flip",
        kBonesGroup, Subs::kBones, kNotInGraph},
    {10096, "lib_kovo/channel_bone_lock", "/Animation/Channels/BoneLock=Bone Lock", kBonesGroup,
        Subs::kBonesTimesThree, kNotInGraph},
    {10098, "lib_kovo/channel_bone_target", "/Animation/Channels/BoneTarget=Bone Target",
        kBonesGroup, Subs::kBones, kNotInGraph},
    {10100, "lib_kovo/channel_bone_parent", "/Animation/Channels/BoneParent=Bone Parent",
        kBonesGroup, Subs::kBones, kNotInGraph},
    {10102, "lib_kovo/channel_bone_dynamics", "/Animation/Channels/BoneDynamics=Bone Dynamics",
        kBonesGroup, Subs::kBones, kNotInGraph},
    {10104, "lib_kovo/channel_physics", "/Animation/Channels/BoneMotorSpeed=Bone Motor Speed",
        kBonesGroup, Subs::kBones, 0},
    {10106, "lib_kovo/channel_bone_group", "/Animation/Channels/VitruvianBones=Vitruvian Bones",
        kBonesGroup, Subs::kGroups, kNotInGraph | kGroupEnd},
    {10109, "lib_kovo/channel_bone_sel_group_parts",
        "/Animation/Channels/SelectedVitruvianBonesConsolidated=Selected Vitruvian Bones "
        "Consolidated",
        kBonesGroup, Subs::kSelectedGroupedBones, kNoDoubleClick | kNotInGraph | kSelection},
    {10054, "lib_kovo/channel_bone_sel", "/Animation/Channels/SelectedBoneAngle=Selected Bone Angle",
        kSelectedGroup, Subs::kSelectedBones, kSelection | kAngles},
    {10067, "lib_kovo/channel_bone_sel_t",
        "/Animation/Channels/SelectedBoneTranslation=Selected Bone Translation", kSelectedGroup,
        Subs::kSelectedBones, kSelection | kSeparable},
    {10080, "lib_kovo/channel_bone_sel_s", "/Animation/Channels/SelectedBoneScale=Selected Bone Scale",
        kSelectedGroup, Subs::kSelectedBones, kSelection},
    {10093, "lib_kovo/channel_bone_sel_fliph",
        "/Animation/Channels/SelectedBoneEndFlip=Selected Bone End Flip", kSelectedGroup,
        Subs::kSelectedBones, kSelection},
    {10095, "lib_kovo/channel_bone_sel_flipv",
        "/Animation/Channels/SelectedBoneSideFlip=Selected Bone Side Flip", kSelectedGroup,
        Subs::kSelectedBones, kSelection},
    {10097, "lib_kovo/channel_bone_sel_lock", "/Animation/Channels/SelectedBoneLock=Selected Bone Lock",
        kSelectedGroup, Subs::kSelectedBonesTimesThree, kSelection | kOnOffBar | kNotInGraph},
    {10099, "lib_kovo/channel_bone_sel_target",
        "/Animation/Channels/SelectedBoneTarget=Selected Bone Target", kSelectedGroup,
        Subs::kSelectedBones, kSelection},
    {10101, "lib_kovo/channel_bone_sel_parent",
        "/Animation/Channels/SelectedBoneParent=Selected Bone Parent", kSelectedGroup,
        Subs::kSelectedBones, kSelection},
    {10103, "lib_kovo/channel_bone_sel_dynamics",
        "/Animation/Channels/SelectedBoneDynamics=Selected Bone Dynamics", kSelectedGroup,
        Subs::kSelectedBones, kSelection | kOnOffBar | kNotInGraph},
    {10105, "lib_kovo/channel_sel_physics",
        "/Animation/Channels/SelectedBoneMotorSpeed=Selected Bone Motor Speed", kSelectedGroup,
        Subs::kSelectedBones, kSelection},
    {10108, "lib_kovo/channel_bone_sel_group",
        "/Animation/Channels/SelectedVitruvianBones=Selected Vitruvian Bones", kBonesGroup,
        Subs::kSelectedGrouped, kSelection | kNotInGraph | kGroupEnd},
    {10110, "lib_kovo/channel_wind_dir", "/Animation/Channels/WindDirection=Wind Direction",
        kBonesGroup, Subs::kOne, kAngles},
    {10111, "lib_kovo/channel_wind_strength", "/Animation/Channels/WindStrength=Wind Strength",
        kBonesGroup, Subs::kOne, 0},
    {10112, "lib_kovo/channel_wind_turb", "/Animation/Channels/WindTurbulence=Wind Turbulence",
        kBonesGroup, Subs::kTwo, kNotInGraph | kGroupEnd}};

// Colour names of tags 1 to 11 as the keys spell them, and as the default texts do.
const char* const kTagKeys[kTagCount] = {"Red", "Orange", "Yellow", "Green", "Blue", "Purple",
    "Tan", "Pink", "Turquoise", "CadetBlue", "Coral"};
const char* const kTagTexts[kTagCount] = {"Red", "Orange", "Yellow", "Green", "Blue", "Purple",
    "Tan", "Pink", "Turquoise", "Cadet Blue", "Coral"};

rgb_color sSelectionTint = {255, 0, 0, 255};

const rgb_color* SelectionTint()
{
	const uint8_t* colour = KovoModelState::Instance().selectionColor;
	sSelectionTint = rgb_color {colour[0], colour[1], colour[2], colour[3]};
	return &sSelectionTint;
}

bool BoneShows(const K_Bone& bone)
{
	return !bone.fHidden && bone.IsGroupVisible(true);
}

bool BoneCounts(const K_Bone& bone, bool visibleOnly)
{
	return !visibleOnly || BoneShows(bone);
}

bool BoneSelected(const K_Bone& bone, bool visibleOnly)
{
	return bone.fSelected && BoneCounts(bone, visibleOnly);
}

// The channel of a grouped bone's consolidated block, by position 0 to 11.
AnimChannel* ConsolidatedChannel(K_Bone& bone, int32_t which)
{
	AnimChannel* const channels[] = {&bone.fAnimAngle, &bone.fAnimPos, &bone.fAnimScale,
	    &bone.fFlipH, &bone.fFlipV, &bone.fTargetBone, &bone.fAnimParent, &bone.fBoneDynamics,
	    &bone.fPhysicsMotorSpeed, &bone.fIKLock, &bone.fIKParentTarget, &bone.fIKGlobalAngle};
	return channels[which];
}

AnimChannel* LockChannel(K_Bone& bone, int32_t which)
{
	AnimChannel* const channels[] = {&bone.fIKLock, &bone.fIKParentTarget, &bone.fIKGlobalAngle};
	return channels[which];
}

// The per-bone channel of rows 3 to 12 (and 15 to 24 shifted down by 12), row 8 aside.
AnimChannel* PerBoneChannel(K_Bone& bone, int32_t row)
{
	switch (row) {
	case 3:
		return &bone.fAnimAngle;
	case 4:
		return &bone.fAnimPos;
	case 5:
		return &bone.fAnimScale;
	case 6:
		return &bone.fFlipH;
	case 7:
		return &bone.fFlipV;
	case 9:
		return &bone.fTargetBone;
	case 10:
		return &bone.fAnimParent;
	case 11:
		return &bone.fBoneDynamics;
	case 12:
		return &bone.fPhysicsMotorSpeed;
	default:
		return nullptr;
	}
}

} // namespace

void BoneLayer::CountBonesByKind()
{
	for (int32_t& count : fVisibleBoneCounts)
		count = 0;
	for (int32_t i = fSkeleton->CountBones() - 1; i >= 0; i--) {
		const K_Bone* bone = fSkeleton->Bone(i);
		if (bone == nullptr || !BoneShows(*bone))
			continue;
		const int32_t tag = bone->Tags();
		if (tag >= 1 && tag <= kBoneKindCount)
			fVisibleBoneCounts[tag - 1]++;
	}
}

bool BoneLayer::HasColoredBones()
{
	CountBonesByKind();
	for (const int32_t count : fVisibleBoneCounts) {
		if (count > 0)
			return true;
	}
	return false;
}

int32_t BoneLayer::CountChannels() const
{
	return kOwnEntries + GroupLayer::CountChannels() - 2;
}

void BoneLayer::GetChannelInfo(int32_t index, KovoLayerChannel& record, bool selectedOnly)
{
	if (index >= kOwnEntries) {
		GroupLayer::GetChannelInfo(index - kGroupShift, record, selectedOnly);
		return;
	}
	record.Clear();
	if (index < 0)
		return;
	if (index == 3)
		CountBonesByKind();

	if (index >= kFirstColourRow) {
		const int32_t row = index - kFirstColourRow;
		const int32_t tag = kTagCount - row / 3;
		const int32_t kind = row % 3;
		static const char* const kSuffixes[] = {"", "_t", "_s"};
		static const char* const kWhat[] = {"BoneAngle", "BoneTranslation", "BoneScale"};
		static const char* const kWhatText[] = {" Bone Angle", " Bone Translation", " Bone Scale"};
		static const int32_t kBaseIDs[] = {10054, 10067, 10080};
		record.channelID = kBaseIDs[kind] + tag;
		record.graphable = false;
		record.angular = kind == 0;
		record.lastInGroup = index == kOwnEntries - 1;
		record.subChannelCount = fVisibleBoneCounts[tag - 1];
		if (!record.skipTexts) {
			const std::string icon
			    = "lib_kovo/channel_bone_" + std::to_string(tag) + kSuffixes[kind];
			const std::string name = std::string("/Animation/Channels/") + kTagKeys[tag - 1]
			    + kWhat[kind] + "=" + kTagTexts[tag - 1] + kWhatText[kind];
			record.icon = GetResourceImage(icon.c_str(), true);
			record.name.Set(Localize(name.c_str()));
			record.groupName.Set(Localize(kColouredGroup));
		}
		return;
	}

	const BoneEntry& entry = kBoneEntries[index];
	record.channelID = entry.id;
	record.lastInGroup = (entry.flags & kGroupEnd) != 0;
	record.markerEntry = (entry.flags & kMarkers) != 0;
	record.selectionBased = (entry.flags & kSelection) != 0;
	record.separableDimensions = (entry.flags & kSeparable) != 0;
	record.angular = (entry.flags & kAngles) != 0;
	record.switchedByBool = (entry.flags & kOnOffBar) != 0;
	record.graphable = (entry.flags & kNotInGraph) == 0;
	record.layerKeyed = (entry.flags & kNoDoubleClick) == 0;
	if (!record.skipTexts) {
		record.icon = record.selectionBased ? GetResourceImage(entry.icon, true, SelectionTint())
		                                    : GetResourceImage(entry.icon, true);
		record.name.Set(Localize(entry.name));
		record.groupName.Set(Localize(entry.group));
	}

	const bool walked = index == 2 || (index >= 14 && index <= 25);
	if (walked && record.skipSubChannelTotal) {
		record.subChannelCount = 0;
		return;
	}
	const K_Skeleton& skeleton = *fSkeleton;
	int32_t count = 0;
	switch (entry.subs) {
	case Subs::kOne:
		count = 1;
		break;
	case Subs::kTwo:
		count = 2;
		break;
	case Subs::kBones:
	case Subs::kBonesTimesThree:
		count = selectedOnly ? skeleton.CountVisibleBones() : skeleton.CountBones();
		if (entry.subs == Subs::kBonesTimesThree)
			count *= 3;
		break;
	case Subs::kGroups:
		count = skeleton.CountGroups();
		break;
	case Subs::kGroupedBones:
	case Subs::kSelectedGroupedBones:
		for (int32_t i = 0; i < skeleton.CountBones(); i++) {
			const K_BoneGroup* group = skeleton.GroupForBone(i, true);
			if (group != nullptr
			    && (entry.subs == Subs::kGroupedBones || group->HasSelectedBone()))
				count += 12;
		}
		break;
	case Subs::kSelectedBones:
	case Subs::kSelectedBonesTimesThree:
	case Subs::kSelectedGrouped:
		for (int32_t i = 0; i < skeleton.CountBones(); i++) {
			const K_Bone* bone = skeleton.Bone(i);
			if (bone == nullptr || !BoneSelected(*bone, selectedOnly))
				continue;
			if (entry.subs == Subs::kSelectedGrouped && skeleton.GroupForBone(i, true) == nullptr)
				continue;
			count += entry.subs == Subs::kSelectedBonesTimesThree ? 3 : 1;
		}
		break;
	}
	record.subChannelCount = count;
}

AnimChannel* BoneLayer::Channel(
    int32_t index, int32_t subIndex, KovoDoc* document, bool selectedOnly)
{
	if (index >= kOwnEntries)
		return GroupLayer::Channel(index - kGroupShift, subIndex, document, selectedOnly);
	if (index < 0 || subIndex < 0)
		return nullptr;
	const K_Skeleton& skeleton = *fSkeleton;

	// The n-th bone for which the test holds, in bone order.
	auto nthBone = [&skeleton](int32_t n, auto&& test) -> K_Bone* {
		for (int32_t i = 0; i < skeleton.CountBones(); i++) {
			K_Bone* bone = skeleton.Bone(i);
			if (bone != nullptr && test(i, *bone) && n-- == 0)
				return bone;
		}
		return nullptr;
	};
	auto counting = [selectedOnly](int32_t, const K_Bone& bone) {
		return BoneCounts(bone, selectedOnly);
	};
	auto selected = [selectedOnly](int32_t, const K_Bone& bone) {
		return BoneSelected(bone, selectedOnly);
	};

	if (index >= kFirstColourRow) {
		const int32_t row = index - kFirstColourRow;
		const int32_t tag = kTagCount - row / 3;
		K_Bone* bone = nthBone(subIndex, [&](int32_t, const K_Bone& b) {
			return b.Tags() == tag && BoneCounts(b, selectedOnly);
		});
		if (bone == nullptr)
			return nullptr;
		AnimChannel* const channels[] = {&bone->fAnimAngle, &bone->fAnimPos, &bone->fAnimScale};
		return channels[row % 3];
	}

	switch (index) {
	case 0:
	case 1:
		return subIndex == 0 ? GroupLayer::Channel(index, 0, document, false) : nullptr;
	case 2:
	case 14: {
		const bool needsSelection = index == 14;
		K_Bone* bone = nthBone(subIndex / 12, [&](int32_t i, const K_Bone&) {
			const K_BoneGroup* group = skeleton.GroupForBone(i, true);
			return group != nullptr && (!needsSelection || group->HasSelectedBone());
		});
		return bone != nullptr ? ConsolidatedChannel(*bone, subIndex % 12) : nullptr;
	}
	case 8: {
		K_Bone* bone = nthBone(subIndex / 3, counting);
		return bone != nullptr ? LockChannel(*bone, subIndex % 3) : nullptr;
	}
	case 13: {
		K_BoneGroup* group = skeleton.Group(subIndex);
		return group != nullptr ? &group->fActiveBone : nullptr;
	}
	case 20: {
		K_Bone* bone = nthBone(subIndex / 3, selected);
		return bone != nullptr ? LockChannel(*bone, subIndex % 3) : nullptr;
	}
	case 25: {
		int32_t id = -1;
		K_Bone* bone = nthBone(subIndex, [&](int32_t i, const K_Bone& b) {
			if (!BoneSelected(b, selectedOnly) || skeleton.GroupForBone(i, true) == nullptr)
				return false;
			id = i;
			return true;
		});
		return bone != nullptr ? &skeleton.GroupForBone(id, true)->fActiveBone : nullptr;
	}
	case 26:
		return subIndex == 0 ? &fWindDirection : nullptr;
	case 27:
		return subIndex == 0 ? &fWindStrength : nullptr;
	case 28:
		if (subIndex > 1)
			return nullptr;
		return subIndex == 0 ? &fWindTurbulentAmplitude : &fWindTurbulentFrequency;
	default:
		break;
	}
	if (index >= 3 && index <= 12) {
		K_Bone* bone = nthBone(subIndex, counting);
		return bone != nullptr ? PerBoneChannel(*bone, index) : nullptr;
	}
	if (index >= 15 && index <= 24) {
		K_Bone* bone = nthBone(subIndex, selected);
		return bone != nullptr ? PerBoneChannel(*bone, index - 12) : nullptr;
	}
	return nullptr;
}
