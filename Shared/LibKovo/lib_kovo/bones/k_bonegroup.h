#pragma once

#include <cstdint>
#include <vector>

#include "lib_kovo/channels/animval.h"
#include "vd_base/foundation/vd_string.h"

class K_Bone;
class K_Skeleton;
class KovoDocReader;
class KovoDocWriter;
class VD_IoStream;

// The notification sent when a bone group's active bone changes.
constexpr int32_t kBoneGroupChangedCode = -100955;

// A named set of bones of one skeleton that works like a switch: while enabled, only the
// member at the position its active-bone channel names is shown. Members are skeleton indices;
// the channel holds positions in the member list, not bone indices.
class K_BoneGroup {
public:
	K_BoneGroup();
	// Copies the channel, the switch, the name and the members; the copy belongs to no skeleton.
	K_BoneGroup(const K_BoneGroup& other);
	K_BoneGroup& operator=(const K_BoneGroup&) = delete;
	~K_BoneGroup();

	void Reset();

	const char* Name() const { return fName.Buffer(); }
	// Stored as given.
	void SetName(const char* name) { fName.Set(name); }

	int32_t CountBones() const { return static_cast<int32_t>(fMembers.size()); }
	// The skeleton index stored at a member position; -1 outside the list.
	int32_t BoneIDAt(int32_t position) const;
	// Null outside the list, for an index outside the skeleton or without a skeleton.
	K_Bone* Bone(int32_t position) const;
	// The shown member; may notify the interface of a change unless quiet.
	K_Bone* ActiveBone(bool quiet = false);
	// The rounded current active-bone value, -1 when it is no member position.
	int32_t ActiveBoneIndex() const;
	bool ContainsBoneID(int32_t boneID) const;
	// Repeats are kept out; the index is not checked.
	void AddBone(int32_t boneID);
	// May delete this group (through its skeleton) when the last member goes.
	void RemoveBone(int32_t boneID);
	bool HasSelectedBone() const;

	// Renumbers members for a compacted bone slot: members above it move down by one.
	void ShiftMembersAbove(int32_t slot);

	K_Skeleton* Skeleton() const { return fSkeleton; }
	void SetSkeleton(K_Skeleton* skeleton) { fSkeleton = skeleton; }

	void WriteJSON(KovoDocWriter& writer) const;
	bool ReadJSON(KovoDocReader& reader, int32_t boneOffset);
	void WriteLegacy(VD_IoStream& stream) const;
	[[nodiscard]] bool ReadLegacy(VD_IoStream& stream, int32_t boneOffset);

	AnimVal fActiveBone;
	bool fEnabled = true;

private:
	VD_String fName;
	std::vector<int32_t> fMembers;
	K_Skeleton* fSkeleton = nullptr;
	K_Bone* fLastActiveBone = nullptr;
};
