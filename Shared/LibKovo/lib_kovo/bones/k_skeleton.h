#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "vd_base/foundation/rgb_color.h"

class K_Bone;
class K_BoneGroup;
class KovoDocReader;
class KovoDocWriter;
class VD_IoStream;
class VD_Message;
class VD_Matrix;
class VD_Vector2;

// How vector-layer points follow the bones.
enum : int32_t { FLEXI_BINDING = 1, REGION_BINDING = 2 };

// The bone indices a bone keeps of other bones.
enum class BoneLink { kParent, kAngleControl, kPosControl, kScaleControl };

// The bones of one bone layer, with their groups, the binding mode and the active flexi-bone
// subset the point deformation uses. Bones refer to one another by index; every stored index is
// -1 or valid, and deleting a bone renumbers them all. The skeleton owns its bones and groups.
class K_Skeleton {
public:
	K_Skeleton();
	// Copies every bone and group; the elbow pair starts empty.
	K_Skeleton(const K_Skeleton& other);
	K_Skeleton& operator=(const K_Skeleton&) = delete;
	~K_Skeleton();

	// Deletes every bone and group.
	void Clear();

	// Bones
	int32_t CountBones() const { return static_cast<int32_t>(fBones.size()); }
	// Null out of range.
	K_Bone* Bone(int32_t id) const;
	K_Bone* BoneByName(const char* name) const;
	int32_t BoneID(const K_Bone* bone) const;
	int32_t SelectedBoneID() const;
	// A new bone keyed at frame, named "B<n>" with the first free n above the count.
	K_Bone* AddBone(int32_t frame);
	// Takes a bone made elsewhere; an unnamed one is named as AddBone names.
	K_Bone* AppendBone(std::unique_ptr<K_Bone> bone);
	// Removes the bone, re-parents its children keeping their rest pose and, unless keepSlot,
	// renumbers every stored bone index.
	void DeleteBone(int32_t id, bool keepSlot = false);
	// What a bone index becomes once deleted is deleted (asked before the deletion).
	int32_t IndexAfterDeletingBone(int32_t deleted, int32_t id) const;
	void MakeBoneNameUnique(int32_t id);
	void MakeNamesUnique();
	void SetBoneCapacity(int32_t capacity);
	void SetGroupCapacity(int32_t capacity);
	int32_t BoneCapacity() const { return fBoneCapacity; }
	int32_t GroupCapacity() const { return fGroupCapacity; }
	void StoreParentsAtFrameZero();
	// Stores link (-1 for none) as the bone's parent or control parent. Refused, answering
	// false, for a bone or link outside the list or in an empty slot, and for a link that
	// would close a loop of that kind of link.
	bool SetBoneLink(int32_t id, BoneLink kind, int32_t link);
	// The bone's stored link of that kind; -1 for a bone outside the list.
	int32_t BoneLinkOf(int32_t id, BoneLink kind) const;

	// Hierarchy and targets. A plain child has no control parent, no dynamics and takes part in
	// IK.
	int32_t CountBoneChildren(int32_t id, bool plainOnly = false) const;
	int32_t GetFirstChildBone(int32_t id, bool plainOnly = false) const;
	bool IsBoneChild(int32_t parent, int32_t child) const;
	bool IsBoneParent(int32_t child, int32_t parent) const;
	bool IsBoneIKChild(int32_t parent, int32_t child) const;
	bool IsAncestorSelected(int32_t id) const;
	int32_t TargetOfBone(int32_t id, int32_t frame = 0) const;
	bool IsBoneATarget(int32_t id, int32_t frame) const;
	int32_t TargetOfBoneChain(int32_t id, int32_t frame) const;
	bool HasTargetedChildren(int32_t id) const;

	// Selection and picking
	void SelectNone();
	void SelectAll();
	void SelectInverse();
	void SelectConnected();
	void DeselectInvisibleBones();
	// The bone whose frame-0 segment lies nearest, -1 when none.
	int32_t NearestBone(const VD_Vector2& point) const;
	int32_t CountVisibleBones() const;

	// Groups
	int32_t CountGroups() const { return static_cast<int32_t>(fGroups.size()); }
	K_BoneGroup* Group(int32_t index) const;
	K_BoneGroup* AddGroup();
	void DeleteGroup(K_BoneGroup* group);
	void DeleteGroupByID(int32_t index);
	// The first group holding the bone, or with inherit the first holding its nearest ancestor.
	K_BoneGroup* GroupForBone(int32_t id, bool inherit = true) const;
	K_BoneGroup* GroupForBone(const K_Bone* bone, bool inherit = true) const;
	bool IsBoneInAGroup(int32_t id) const;
	bool IsBoneActiveInAGroup(int32_t id) const;
	K_BoneGroup* FirstSelectedGroup() const;
	void MarkGroupVisibilityUnknown();

	// Editing
	void FlipBone(int32_t id, bool flipSelf = false);
	void LockBone(int32_t id, int32_t frame);
	void UnlockBone(int32_t id, int32_t frame);

	// Deformation. Without a list every group-visible bone is in the subset; a list is read up
	// to its first negative entry.
	void SetFlexiBoneSubset(const std::vector<int32_t>* list, bool elbowMode);
	bool IsElbow() const { return fElbow; }
	int32_t SubsetCount() const { return fSubsetCount; }
	int32_t SingleSubsetBone() const { return fSingleSubsetBone; }
	K_Bone* ElbowChild() const { return fElbowChild; }
	K_Bone* ElbowParent() const { return fElbowParent; }
	rgb_color BindingColor(int32_t id) const;

	// Matrices of one bone (and its ancestors that need it) or of every bone (-1).
	void UpdateBoneMatrix(int32_t boneID);
	void UpdateFixedAngles();
	void DeformPoint(const VD_Vector2& point, VD_Vector2& result) const;
	void DeformPointInPlace(VD_Vector2& point) const;
	float BoneInfluence(int32_t boneID, const VD_Vector2& point) const;
	void GetPointDeformMatrix(const VD_Vector2& point, VD_Matrix& matrix) const;

	// Turns the chain above boneID so that its tip reaches target (layer coordinates).
	void IKAngleSolver(
	    int32_t boneID, const VD_Vector2& target, int32_t iterations, bool twoBone, bool stretch);

	// The owning layer's summed timing offset; copied, never stored.
	int32_t LayerTimeOffset() const { return fLayerTimeOffset; }
	void SetLayerTimeOffset(int32_t offset) { fLayerTimeOffset = offset; }

	// File forms; both readers append to what the skeleton holds.
	void WriteJSON(KovoDocWriter& writer);
	bool ReadJSON(KovoDocReader& reader);
	void WriteLegacy(VD_IoStream& stream);
	// The skeleton's web-animation object: binding mode and bones.
	void WriteWebAnimation(VD_IoStream& stream, const VD_Message& options);
	[[nodiscard]] bool ReadLegacy(VD_IoStream& stream);

	// Bone dynamics kept per particle of a particle layer, as text in a memory stream: the bone
	// count, then eight numbers per bone whose dynamics are in effect. Saving opens a closed
	// stream afresh; restoring leaves the dynamics alone for a closed stream or another count.
	void SaveDynamicsState(class VD_MemStream& stream) const;
	void RestoreDynamicsState(class VD_MemStream& stream);

	int32_t fBindingMode = FLEXI_BINDING;

private:
	// Builds one bone's matrices after its ancestors'.
	void _UpdateOneBone(int32_t id, int32_t depth);
	void _ApplyControlParents();
	bool _IsPlainChild(int32_t id) const;
	bool _IsIKCapable(int32_t id) const;
	// The target a bone names at a frame, without range report.
	int32_t _TargetAt(int32_t id, int32_t frame) const;
	void _NameUnnamedBones();
	void _SanitizeIndices(int32_t firstBone);
	// Takes over what a reader read, then tidies indices and names.
	void _AdoptRead(std::vector<std::unique_ptr<K_Bone>>& bones,
	    std::vector<std::unique_ptr<K_BoneGroup>>& groups, int32_t firstBone);
	void _CompactBones();
	void _GrowBones(int32_t needed);
	void _GrowGroups(int32_t needed);
	// The closed form for two bones; false when a constraint stopped it.
	bool _SolveTwoBones(const std::vector<int32_t>& chain, const VD_Vector2& target, bool stretch);
	// Sweeps the chain round from the far side; false when the target is out of reach.
	bool _SolveArc(int32_t boneID, const std::vector<int32_t>& chain, const VD_Vector2& target,
	    int32_t iterations, bool stretch);
	void _SolveIterative(const std::vector<int32_t>& chain, const VD_Vector2& target,
	    int32_t iterations, bool stretch);

	int32_t fLayerTimeOffset = 0;
	std::vector<std::unique_ptr<K_Bone>> fBones;
	int32_t fBoneCapacity = 2;
	std::vector<std::unique_ptr<K_BoneGroup>> fGroups;
	int32_t fGroupCapacity = 2;
	bool fElbow = false;
	K_Bone* fElbowChild = nullptr;
	K_Bone* fElbowParent = nullptr;
	int32_t fSubsetCount = -1;
	int32_t fSingleSubsetBone = -1;
	bool fInArcSolve = false;
	// A target that is not a finite point has been reported once already.
	bool fReportedBadIKTarget = false;
};
