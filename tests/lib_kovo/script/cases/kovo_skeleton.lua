-- Skeletons, bone groups and bones.
local rig = kovotest.layerOfKind(KOVO.LT_BONE, "BoneLayer")
local skeleton = rig:Skeleton()
expect_eq(skeleton:CountBones(), 0)
local first = skeleton:AddBone(0)
expect_eq(first:Name(), "B1", "a new bone is named after its place")
local second = skeleton:AddBone(0)
expect_eq(second:Name(), "B2")
local third = skeleton:AddBone(0)
expect_eq(skeleton:CountBones(), 3)
expect_eq(skeleton:Bone(-1), nil)
expect_eq(skeleton:Bone(3), nil)
expect_eq(skeleton:Bone(1), second)
expect_eq(skeleton:BoneID(third), 2)
expect_eq(skeleton:BoneByName("B2"), second)
expect_eq(skeleton:BoneByName(nil), nil)

-- Links are checked: no loops, no indices outside the list.
second.fParent = 0
third.fParent = 1
expect_eq(third.fParent, 1)
first.fParent = 2
expect_eq(first.fParent, -1, "a loop through the chain is refused")
first.fParent = 0
expect_eq(first.fParent, -1, "a bone is not its own parent")
first.fParent = 3
expect_eq(first.fParent, -1, "an index past the list is refused")
third.fParent = -2
expect_eq(third.fParent, 1, "below -1 is refused")
first.fAngleControlParent = 2
expect_eq(first.fAngleControlParent, 2, "control parents are their own chains")
third.fAngleControlParent = 0
expect_eq(third.fAngleControlParent, -1, "a loop of angle controls is refused")
third.fPosControlParent = 0
second.fPosControlParent = 2
first.fPosControlParent = 1
expect_eq(first.fPosControlParent, -1, "a longer loop is refused too")
second.fScaleControlParent = 9
expect_eq(second.fScaleControlParent, -1)
third.fParent = -1
expect_eq(third.fParent, -1, "-1 is always taken")
third.fParent = 1

-- Hierarchy questions.
expect_eq(skeleton:IsBoneChild(0, 2), true)
expect_eq(skeleton:IsBoneChild(2, 0), false)
expect_eq(skeleton:IsBoneParent(2, 0), true)
expect_eq(skeleton:IsBoneChild(7, 7), true, "a = b, even past the list")
expect_eq(skeleton:IsBoneChild(0, 7), false, "an index past the list is no child")
expect_eq(skeleton:IsBoneParent(7, 0), false)
expect_eq(skeleton:IsBoneIKChild(0, 9), false)
expect_eq(skeleton:IsBoneChild(-1, 0), false)

-- Zero length.
first.fLength = 0.000009
expect_eq(first:IsZeroLength(), true)
first.fLength = 0.00001
expect_eq(first:IsZeroLength(), false)
first.fLength = 0.5

-- Names and tags outside the key storage.
second:SetName('a"b"c')
expect_eq(second:Name(), "abc")
second:SetName(nil)
expect_eq(second:Name(), "")
second:SetTags(300)
expect_eq(second:Tags(), 300, "outside the key storage the whole value stays")
second:ShowLabel(true)
expect_eq(second:IsLabelShowing(), true)

-- Locking: a root bone keys nothing; a bone pointing straight down keys three half turns.
local before = first.fIKLock:CountKeys()
skeleton:LockBone(0, 5)
expect_eq(first.fIKLock:CountKeys(), before, "a root bone is not locked")
expect_console("K_Skeleton:LockBone - out of range")
skeleton:LockBone(3, 5)
-- The bone's moved matrix turns it to point straight down.
second.fMovedMatrix:Identity()
second.fMovedMatrix:Rotate(2, -math.pi / 2)
skeleton:LockBone(1, 5)
expect_eq(second.fIKLock:GetValue(5), true)
expect(math.abs(second.fIKGlobalAngle:GetValue(5) - 4.712389) < 1e-5,
  "straight down is 3 pi / 2, not - pi / 2: " .. second.fIKGlobalAngle:GetValue(5))
skeleton:UnlockBone(1, 5)
expect_eq(second.fIKLock:GetValue(5), false)

-- Groups.
expect_eq(skeleton:CountGroups(), 0)
expect_eq(skeleton:Group(0), nil)
local g1 = skeleton:AddGroup(7)
local g2 = skeleton:AddGroup()
local g3 = skeleton:AddGroup()
expect_eq(skeleton:CountGroups(), 3)
expect_eq(skeleton:Group(2), g3, "appended")
expect_eq(g3:Name(), "")
expect_eq(g3.fEnabled, true)
expect_eq(g3:CountBones(), 0)
expect_eq(g3.fActiveBone:GetValue(0), -1)
expect_eq(skeleton:Group(-1), nil)
expect_eq(skeleton:Group(3), nil)
skeleton:DeleteGroup(g2)
skeleton:DeleteGroup(g3)
for _ = 4, 8 do skeleton:AddBone(0) end
expect_eq(skeleton:CountBones(), 8)
g1:AddBone(5)
g1:AddBone(7)
g1:AddBone(5)
expect_eq(g1:CountBones(), 2, "no repeats")
g1.fActiveBone:SetValue(0, 1)
expect_eq(g1:ActiveBone(), skeleton:Bone(7))
expect_eq(skeleton:IsBoneActiveInAGroup(7), true)
expect_eq(skeleton:IsBoneActiveInAGroup(5), false)
g1.fActiveBone:SetValue(0, -1)
expect_eq(skeleton:IsBoneActiveInAGroup(5), true, "outside the list the first counts")
expect_eq(skeleton:IsBoneActiveInAGroup(6), false, "in no group")
expect_eq(skeleton:IsBoneInAGroup(7), true)
expect_eq(g1:Bone(2), nil)
g1:AddBone(9)
expect_eq(g1:Bone(2), nil, "an ID past the skeleton gives nil")
g1:RemoveBone(9)
expect_eq(g1:ContainsBoneID(9), false)

-- Deleting renumbers parents and groups.
local sixth = skeleton:Bone(6)
sixth.fParent = 5
skeleton:DeleteBone(2, 0)
expect_eq(skeleton:CountBones(), 7)
expect_eq(skeleton:BoneID(sixth), 5)
expect_eq(sixth.fParent, 4, "the parent index moved down")
expect_eq(g1:ContainsBoneID(6), true, "group IDs moved down")
expect_eq(g1:ContainsBoneID(4), true)
expect_eq(g1:ContainsBoneID(7), false)
-- Keeping the slot leaves an empty entry the members skip.
skeleton:DeleteBone(0, 1)
expect_eq(skeleton:CountBones(), 7)
expect_eq(skeleton:Bone(0), nil)
expect_eq(skeleton:IsBoneChild(0, 1), false)
skeleton:SelectAll()
expect_eq(skeleton:SelectedBoneID(), 1, "the empty slot is skipped")
skeleton:SelectNone()
expect_eq(skeleton:SelectedBoneID(), -1)
sixth.fParent = 0
expect_eq(sixth.fParent, 4, "an empty slot is no parent")
expect_eq(skeleton:BoneID(kovotest.layerOfKind(KOVO.LT_BONE, "BoneLayer"):Skeleton():AddBone(0)), -1)
skeleton.fBindingMode = KOVO.REGION_BINDING
expect_eq(skeleton.fBindingMode, 2)
