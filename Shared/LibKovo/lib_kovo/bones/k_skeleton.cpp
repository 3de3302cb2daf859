#include "lib_kovo/bones/k_skeleton.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_bonegroup.h"
#include "lib_kovo/bones/k_skeleton_p.h"
#include "lib_kovo/document/kovodocreader.h"
#include "lib_kovo/document/kovodocwriter.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "vd_base/drawing/vd_colorops.h"
#include "vd_base/foundation/vd_iostreamerrors.h"
#include "vd_base/foundation/vd_iostream.h"
#include "vd_base/foundation/vd_matrix.h"
#include "vd_base/foundation/vd_objectgone.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_base/foundation/vd_vector2.h"
#include "vd_lua/lua/vd_console.h"

using namespace skeleton_p;

namespace {

constexpr const char* kSkeletonSourcePath = "Shared/LibKovo/lib_kovo/k_skeleton";

float _WrapPositive(float angle)
{
	while (angle > kTwoPi)
		angle -= kTwoPi;
	while (angle < 0.0f)
		angle += kTwoPi;
	return angle;
}

// A point carried by a matrix, divided by w with the guard the re-parenting needs.
VD_Vector2 _TransformGuarded(const VD_Matrix& m, const VD_Vector2& p)
{
	const float x = m.fM[0] * p.x + m.fM[4] * p.y + m.fM[12];
	const float y = m.fM[1] * p.x + m.fM[5] * p.y + m.fM[13];
	const float w = m.fM[3] * p.x + m.fM[7] * p.y + m.fM[15];
	const float inverse = w < 0.000001f ? 1000000.0f : 1.0f / w;
	return VD_Vector2(
	    std::clamp(x * inverse, -1e30f, 1e30f), std::clamp(y * inverse, -1e30f, 1e30f));
}

// Renumbers the keys of an index channel for a compacted slot.
void _ShiftIndexChannel(AnimVal& channel, int32_t slot)
{
	const bool flag = channel.LayerChannelFlag();
	for (int32_t i = 0; i < channel.CountKeys(); i++) {
		const int32_t v = Rounded(channel.GetValueByID(i));
		if (v > slot)
			channel.SetValueByID(i, static_cast<float>(v - 1));
		else if (v == slot)
			channel.SetValueByID(i, -1.0f);
	}
	channel.SetLayerChannelFlag(flag);
	channel.RefreshCurValue(channel.GetCurFrame());
}

void _ReportRange(const char* text)
{
	ConsolePrintError("%s", text);
}

// The base name of a repeated name: the text before its last underscore when a number above 0
// follows it.
VD_String _UniqueBase(const VD_String& name)
{
	const int32_t underscore = name.FindLastChar('_');
	if (underscore >= 0) {
		int32_t number = 0;
		if (std::sscanf(name.Buffer() + underscore + 1, "%d", &number) == 1 && number > 0)
			return name.Left(underscore);
	}
	return name;
}

// Renames later repeats of earlier names: name_2, name_3 ... A new name is checked against every
// other name, so that the result holds no repeats whatever order they stood in.
template <typename Items, typename GetName, typename SetName>
void _MakeUnique(Items& items, GetName getName, SetName setName)
{
	const int32_t count = static_cast<int32_t>(items.size());
	auto nameAt = [&](int32_t i) -> const char* {
		const auto& item = items[static_cast<size_t>(i)];
		return item != nullptr ? getName(*item) : nullptr;
	};
	auto countMatches = [&](const VD_String& text, int32_t skip, int32_t end) {
		int32_t matches = 0;
		for (int32_t i = 0; i < end; i++) {
			if (i != skip && nameAt(i) != nullptr && text.Equals(nameAt(i)))
				matches++;
		}
		return matches;
	};
	for (int32_t k = count - 1; k >= 1; k--) {
		if (nameAt(k) == nullptr)
			continue;
		const VD_String name(nameAt(k));
		if (name.IsEmpty())
			continue;
		int32_t m = 1 + countMatches(name, k, k);
		if (m <= 1)
			continue;
		const VD_String base = _UniqueBase(name);
		VD_String candidate("%s_%d", base.Buffer(), m);
		while (countMatches(candidate, k, count) > 0) {
			m++;
			candidate = VD_String("%s_%d", base.Buffer(), m);
		}
		setName(*items[static_cast<size_t>(k)], candidate.Buffer());
	}
}

} // namespace

K_Skeleton::K_Skeleton()
{
	fBones.reserve(static_cast<size_t>(fBoneCapacity));
	fGroups.reserve(static_cast<size_t>(fGroupCapacity));
}

K_Skeleton::K_Skeleton(const K_Skeleton& other)
    : fBindingMode(other.fBindingMode)
    , fLayerTimeOffset(other.fLayerTimeOffset)
    , fBoneCapacity(other.fBoneCapacity)
    , fGroupCapacity(other.fGroupCapacity)
    , fElbow(other.fElbow)
    , fSubsetCount(other.fSubsetCount)
    , fSingleSubsetBone(other.fSingleSubsetBone)
{
	fBones.reserve(static_cast<size_t>(fBoneCapacity));
	for (const std::unique_ptr<K_Bone>& bone : other.fBones) {
		if (bone == nullptr) {
			fBones.push_back(nullptr);
			continue;
		}
		auto copy = std::make_unique<K_Bone>(*bone);
		copy->SetSkeleton(this);
		fBones.push_back(std::move(copy));
	}
	fGroups.reserve(static_cast<size_t>(fGroupCapacity));
	for (const std::unique_ptr<K_BoneGroup>& group : other.fGroups) {
		auto copy = std::make_unique<K_BoneGroup>(*group);
		copy->SetSkeleton(this);
		fGroups.push_back(std::move(copy));
	}
}

K_Skeleton::~K_Skeleton()
{
	// Script objects that refer to it or its fields turn into script errors.
	NotifyObjectGone(this, sizeof(*this));
	Clear();
}

void K_Skeleton::Clear()
{
	fBones.clear();
	fGroups.clear();
	fElbowChild = nullptr;
	fElbowParent = nullptr;
	fElbow = false;
}

K_Bone* K_Skeleton::Bone(int32_t id) const
{
	if (id < 0 || id >= CountBones())
		return nullptr;
	return fBones[static_cast<size_t>(id)].get();
}

K_Bone* K_Skeleton::BoneByName(const char* name) const
{
	for (const std::unique_ptr<K_Bone>& bone : fBones) {
		if (bone != nullptr && std::strcmp(bone->Name(), name) == 0)
			return bone.get();
	}
	return nullptr;
}

int32_t K_Skeleton::BoneID(const K_Bone* bone) const
{
	if (bone == nullptr)
		return -1;
	for (int32_t i = 0; i < CountBones(); i++) {
		if (fBones[static_cast<size_t>(i)].get() == bone)
			return i;
	}
	return -1;
}

int32_t K_Skeleton::SelectedBoneID() const
{
	for (int32_t i = 0; i < CountBones(); i++) {
		if (Bone(i) != nullptr && Bone(i)->fSelected)
			return i;
	}
	return -1;
}

void K_Skeleton::_GrowBones(int32_t needed)
{
	while (fBoneCapacity < needed)
		fBoneCapacity *= 2;
	fBones.reserve(static_cast<size_t>(fBoneCapacity));
}

void K_Skeleton::_GrowGroups(int32_t needed)
{
	while (fGroupCapacity < needed)
		fGroupCapacity *= 2;
	fGroups.reserve(static_cast<size_t>(fGroupCapacity));
}

K_Bone* K_Skeleton::AddBone(int32_t frame)
{
	return AppendBone(std::make_unique<K_Bone>(frame));
}

K_Bone* K_Skeleton::AppendBone(std::unique_ptr<K_Bone> bone)
{
	assert(bone != nullptr);
	_GrowBones(CountBones() + 1);
	if (bone->fName.IsEmpty()) {
		for (int32_t n = CountBones() + 1;; n++) {
			const VD_String name("B%d", n);
			if (BoneByName(name.Buffer()) == nullptr) {
				bone->fName.Set(name);
				break;
			}
		}
	}
	bone->SetSkeleton(this);
	fBones.push_back(std::move(bone));
	return fBones.back().get();
}

void K_Skeleton::_NameUnnamedBones()
{
	for (const std::unique_ptr<K_Bone>& bone : fBones) {
		if (bone == nullptr || !bone->fName.IsEmpty())
			continue;
		for (int32_t n = 1;; n++) {
			const VD_String name("B%d", n);
			if (BoneByName(name.Buffer()) == nullptr) {
				bone->fName.Set(name);
				break;
			}
		}
	}
}

void K_Skeleton::DeleteBone(int32_t id, bool keepSlot)
{
	if (id < 0 || id >= CountBones()) {
		_ReportRange("K_Skeleton:DeleteBone - out of range");
		return;
	}
	K_Bone* deleted = Bone(id);
	if (deleted != nullptr) {
		for (int32_t g = CountGroups() - 1; g >= 0; g--) {
			if (g < CountGroups() && Group(g)->ContainsBoneID(id))
				Group(g)->RemoveBone(id);
		}
		const int32_t newParent = deleted->fParent;
		for (bool changed = true; changed;) {
			changed = false;
			for (const std::unique_ptr<K_Bone>& c : fBones) {
				if (c == nullptr || c.get() == deleted)
					continue;
				if (c->fAngleControlParent == id)
					c->fAngleControlParent = -1;
				if (c->fPosControlParent == id)
					c->fPosControlParent = -1;
				if (c->fScaleControlParent == id)
					c->fScaleControlParent = -1;
				if (c->fParent != id)
					continue;
				// The child keeps its rest pose in its new parent's frame.
				VD_Vector2 base = Apply(c->fRestMatrix, VD_Vector2(0.0f, 0.0f));
				VD_Vector2 tip = Apply(c->fRestMatrix, VD_Vector2(c->fLength, 0.0f));
				const K_Bone* parent = Bone(newParent);
				if (parent != nullptr) {
					VD_Matrix inverse;
					inverse.Set(parent->fRestMatrix);
					inverse.Invert();
					base = _TransformGuarded(inverse, base);
					tip = _TransformGuarded(inverse, tip);
				}
				c->fAnimPos.SetValue(0, base);
				c->fAnimAngle.SetValue(
				    0, _WrapPositive(std::atan2(tip.y - base.y, tip.x - base.x)));
				c->fParent = newParent;
				c->fAnimParent.SetValue(c->fAnimAngle.GetCurFrame(), static_cast<float>(newParent));
				UpdateBoneMatrix(-1);
				changed = true;
			}
		}
		if (fElbowChild == deleted || fElbowParent == deleted) {
			fElbowChild = nullptr;
			fElbowParent = nullptr;
			fElbow = false;
		}
		fBones[static_cast<size_t>(id)].reset();
	}
	if (keepSlot)
		return;
	_CompactBones();
}

void K_Skeleton::_CompactBones()
{
	for (;;) {
		const auto empty = std::find(fBones.begin(), fBones.end(), nullptr);
		if (empty == fBones.end())
			return;
		const int32_t s = static_cast<int32_t>(empty - fBones.begin());
		fBones.erase(empty);
		for (const std::unique_ptr<K_Bone>& bone : fBones) {
			if (bone == nullptr)
				continue;
			for (int32_t* index : {&bone->fParent, &bone->fAngleControlParent,
			         &bone->fPosControlParent, &bone->fScaleControlParent}) {
				if (*index > s)
					(*index)--;
			}
			_ShiftIndexChannel(bone->fTargetBone, s);
			_ShiftIndexChannel(bone->fAnimParent, s);
		}
		for (const std::unique_ptr<K_BoneGroup>& group : fGroups)
			group->ShiftMembersAbove(s);
	}
}

int32_t K_Skeleton::IndexAfterDeletingBone(int32_t deleted, int32_t id) const
{
	if (id < 0 || id >= CountBones())
		return -1;
	for (int32_t steps = CountBones(); id == deleted && steps > 0; steps--) {
		const K_Bone* bone = Bone(id);
		id = bone != nullptr ? bone->fParent : -1;
		if (id < 0)
			return -1;
	}
	if (id == deleted)
		return -1;
	return id > deleted ? id - 1 : id;
}

void K_Skeleton::MakeBoneNameUnique(int32_t id)
{
	if (id < 0 || id >= CountBones()) {
		_ReportRange("K_Skeleton:MakeBoneNameUnique - out of range");
		return;
	}
	K_Bone* bone = Bone(id);
	if (bone == nullptr)
		return;
	const VD_String base(bone->fName);
	int32_t n = 2;
	for (bool changed = true; changed;) {
		changed = false;
		for (int32_t i = 0; i < CountBones(); i++) {
			const K_Bone* other = Bone(i);
			if (i == id || other == nullptr || !other->fName.Equals(bone->fName))
				continue;
			bone->fName = VD_String("%s %d", base.Buffer(), n);
			n++;
			changed = true;
		}
	}
}

void K_Skeleton::MakeNamesUnique()
{
	_MakeUnique(
	    fBones, [](const K_Bone& bone) { return bone.Name(); },
	    [](K_Bone& bone, const char* name) { bone.fName.Set(name); });
	_MakeUnique(
	    fGroups, [](const K_BoneGroup& group) { return group.Name(); },
	    [](K_BoneGroup& group, const char* name) { group.SetName(name); });
}

void K_Skeleton::SetBoneCapacity(int32_t capacity)
{
	if (capacity == fBoneCapacity || capacity < CountBones())
		return;
	fBoneCapacity = capacity;
	fBones.reserve(static_cast<size_t>(capacity));
}

void K_Skeleton::SetGroupCapacity(int32_t capacity)
{
	if (capacity == fGroupCapacity || capacity < CountGroups())
		return;
	fGroupCapacity = capacity;
	fGroups.reserve(static_cast<size_t>(capacity));
}

void K_Skeleton::StoreParentsAtFrameZero()
{
	for (const std::unique_ptr<K_Bone>& bone : fBones) {
		if (bone != nullptr)
			bone->fAnimParent.SetValue(0, static_cast<float>(bone->fParent));
	}
}

bool K_Skeleton::_IsPlainChild(int32_t id) const
{
	const K_Bone* bone = Bone(id);
	return bone != nullptr && bone->fAngleControlParent < 0 && bone->fPosControlParent < 0
	    && bone->fScaleControlParent < 0 && !bone->fBoneDynamics.CurValue() && !bone->fIgnoredByIK;
}

int32_t K_Skeleton::CountBoneChildren(int32_t id, bool plainOnly) const
{
	if (id < 0 || id >= CountBones()) {
		_ReportRange("K_Skeleton:CountBoneChildren - out of range");
		return 0;
	}
	int32_t count = 0;
	for (int32_t i = 0; i < CountBones(); i++) {
		if (Bone(i) != nullptr && Bone(i)->fParent == id && (!plainOnly || _IsPlainChild(i)))
			count++;
	}
	return count;
}

int32_t K_Skeleton::GetFirstChildBone(int32_t id, bool plainOnly) const
{
	if (id < 0 || id >= CountBones()) {
		_ReportRange("K_Skeleton:GetFirstChildBone - out of range");
		return -1;
	}
	for (int32_t i = 0; i < CountBones(); i++) {
		if (Bone(i) != nullptr && Bone(i)->fParent == id && (!plainOnly || _IsPlainChild(i)))
			return i;
	}
	return -1;
}

bool K_Skeleton::IsBoneChild(int32_t parent, int32_t child) const
{
	if (parent < 0 || child < 0)
		return false;
	int32_t c = child;
	for (int32_t steps = CountBones() + 1; c >= 0 && steps > 0; steps--) {
		if (c == parent)
			return true;
		const K_Bone* bone = Bone(c);
		c = bone != nullptr ? bone->fParent : -1;
	}
	return false;
}

bool K_Skeleton::IsBoneParent(int32_t child, int32_t parent) const
{
	return IsBoneChild(parent, child);
}

bool K_Skeleton::IsBoneIKChild(int32_t parent, int32_t child) const
{
	if (parent < 0)
		return false;
	int32_t c = child;
	for (int32_t steps = CountBones() + 1; steps > 0; steps--) {
		if (c == parent)
			return true;
		const K_Bone* bone = Bone(c);
		if (bone == nullptr || Bone(bone->fParent) == nullptr
		    || CountBoneChildren(bone->fParent, true) > 1)
			return false;
		c = bone->fParent;
	}
	return false;
}

bool K_Skeleton::IsAncestorSelected(int32_t id) const
{
	if (id < 0 || id >= CountBones()) {
		_ReportRange("K_Skeleton:IsAncestorSelected - out of range");
		return false;
	}
	const K_Bone* bone = Bone(id);
	for (int32_t steps = CountBones(); bone != nullptr && steps > 0; steps--) {
		bone = Bone(bone->fParent);
		if (bone != nullptr && bone->fSelected)
			return true;
	}
	return false;
}

int32_t K_Skeleton::_TargetAt(int32_t id, int32_t frame) const
{
	const K_Bone* bone = Bone(id);
	if (bone == nullptr)
		return -1;
	const AnimVal& channel = bone->fTargetBone;
	float value = 0.0f;
	if (frame == channel.GetCurFrame())
		value = channel.CurValue();
	else
		value = channel.GetValueByID(channel.FindKeyIndex(frame));
	const int32_t v = Rounded(value);
	return v >= 0 && v < CountBones() && v != id ? v : -1;
}

int32_t K_Skeleton::TargetOfBone(int32_t id, int32_t frame) const
{
	if (id < 0 || id >= CountBones()) {
		_ReportRange("K_Skeleton:TargetOfBone - out of range");
		return -1;
	}
	return _TargetAt(id, frame);
}

bool K_Skeleton::IsBoneATarget(int32_t id, int32_t frame) const
{
	if (id < 0 || id >= CountBones()) {
		_ReportRange("K_Skeleton:IsBoneATarget - out of range");
		return false;
	}
	for (int32_t i = 0; i < CountBones(); i++) {
		if (i != id && _TargetAt(i, frame) == id)
			return true;
	}
	return false;
}

int32_t K_Skeleton::TargetOfBoneChain(int32_t id, int32_t frame) const
{
	if (id < 0 || id >= CountBones()) {
		_ReportRange("K_Skeleton:TargetOfBoneChain - out of range");
		return -1;
	}
	int32_t c = id;
	for (int32_t steps = CountBones(); steps > 0; steps--) {
		const int32_t target = _TargetAt(c, frame);
		if (target >= 0)
			return target;
		if (CountBoneChildren(c, true) != 1)
			return -1;
		c = GetFirstChildBone(c, true);
	}
	return -1;
}

bool K_Skeleton::HasTargetedChildren(int32_t id) const
{
	if (id < 0 || id >= CountBones()) {
		_ReportRange("K_Skeleton:HasTargetedChildren - out of range");
		return false;
	}
	// A bone's descendants are visited once each, so a damaged parent chain cannot loop.
	std::vector<int32_t> pending {id};
	std::vector<bool> seen(static_cast<size_t>(CountBones()), false);
	while (!pending.empty()) {
		const int32_t b = pending.back();
		pending.pop_back();
		if (seen[static_cast<size_t>(b)])
			continue;
		seen[static_cast<size_t>(b)] = true;
		if (_TargetAt(b, 0) >= 0)
			return true;
		if (CountBoneChildren(b, true) == 0)
			continue;
		for (int32_t i = CountBones() - 1; i >= 0; i--) {
			if (Bone(i) != nullptr && Bone(i)->fParent == b)
				pending.push_back(i);
		}
	}
	return false;
}

void K_Skeleton::SelectNone()
{
	for (const std::unique_ptr<K_Bone>& bone : fBones) {
		if (bone != nullptr)
			bone->fSelected = false;
	}
	KovoModelState::Instance().timelineKeysSelected = false;
}

void K_Skeleton::SelectAll()
{
	for (const std::unique_ptr<K_Bone>& bone : fBones) {
		if (bone != nullptr)
			bone->fSelected = true;
	}
	KovoModelState::Instance().timelineKeysSelected = false;
}

void K_Skeleton::SelectInverse()
{
	for (const std::unique_ptr<K_Bone>& bone : fBones) {
		if (bone != nullptr)
			bone->fSelected = !bone->fSelected;
	}
	KovoModelState::Instance().timelineKeysSelected = false;
}

void K_Skeleton::SelectConnected()
{
	for (bool changed = true; changed;) {
		changed = false;
		for (int32_t i = 0; i < CountBones(); i++) {
			const K_Bone* bone = Bone(i);
			K_Bone* parent = bone != nullptr ? Bone(bone->fParent) : nullptr;
			if (bone != nullptr && bone->fSelected && parent != nullptr && !parent->fSelected) {
				parent->fSelected = true;
				changed = true;
			}
		}
		for (int32_t j = 0; j < CountBones(); j++) {
			if (Bone(j) == nullptr || !Bone(j)->fSelected)
				continue;
			for (int32_t i = 0; i < CountBones(); i++) {
				if (Bone(i) != nullptr && !Bone(i)->fSelected && IsBoneChild(j, i)) {
					Bone(i)->fSelected = true;
					changed = true;
				}
			}
		}
	}
	KovoModelState::Instance().timelineKeysSelected = false;
}

void K_Skeleton::DeselectInvisibleBones()
{
	for (const std::unique_ptr<K_Bone>& bone : fBones) {
		if (bone == nullptr)
			continue;
		if (bone->fHidden || (bone->Skeleton() != nullptr && !bone->IsGroupVisible(false)))
			bone->fSelected = false;
	}
}

int32_t K_Skeleton::NearestBone(const VD_Vector2& p) const
{
	int32_t best = -1;
	float bestDistance = 1000000.0f;
	for (int32_t i = 0; i < CountBones(); i++) {
		const K_Bone* bone = Bone(i);
		if (bone == nullptr)
			continue;
		const VD_Vector2 base = bone->fBindBase;
		const VD_Vector2 tip = bone->fBindTip;
		float distance = 0.0f;
		if ((p - base).Dot(base - tip) >= 0.0f) {
			distance = (p - base).Mag();
		} else if ((p - tip).Dot(tip - base) >= 0.0f) {
			distance = (p - tip).Mag();
		} else {
			const VD_Vector2 direction = (tip - base).Norm();
			distance = std::fabs((p - base).x * direction.y - (p - base).y * direction.x);
		}
		if (distance < bestDistance) {
			bestDistance = distance;
			best = i;
		}
	}
	return best;
}

int32_t K_Skeleton::CountVisibleBones() const
{
	int32_t count = 0;
	for (const std::unique_ptr<K_Bone>& bone : fBones) {
		if (bone == nullptr || bone->fHidden)
			continue;
		if (bone->Skeleton() == nullptr || bone->IsGroupVisible(false))
			count++;
	}
	return count;
}

K_BoneGroup* K_Skeleton::Group(int32_t index) const
{
	if (index < 0 || index >= CountGroups())
		return nullptr;
	return fGroups[static_cast<size_t>(index)].get();
}

K_BoneGroup* K_Skeleton::AddGroup()
{
	_GrowGroups(CountGroups() + 1);
	auto group = std::make_unique<K_BoneGroup>();
	group->SetSkeleton(this);
	fGroups.push_back(std::move(group));
	return fGroups.back().get();
}

void K_Skeleton::DeleteGroup(K_BoneGroup* group)
{
	const auto found = std::find_if(fGroups.begin(), fGroups.end(),
	    [group](const std::unique_ptr<K_BoneGroup>& item) { return item.get() == group; });
	if (found != fGroups.end())
		fGroups.erase(found);
}

void K_Skeleton::DeleteGroupByID(int32_t index)
{
	if (index >= 0 && index < CountGroups())
		fGroups.erase(fGroups.begin() + index);
}

K_BoneGroup* K_Skeleton::GroupForBone(int32_t id, bool inherit) const
{
	for (int32_t steps = CountBones() + 1; id >= 0 && steps > 0; steps--) {
		for (const std::unique_ptr<K_BoneGroup>& group : fGroups) {
			if (group->ContainsBoneID(id))
				return group.get();
		}
		if (!inherit)
			return nullptr;
		const K_Bone* bone = Bone(id);
		id = bone != nullptr ? bone->fParent : -1;
	}
	return nullptr;
}

K_BoneGroup* K_Skeleton::GroupForBone(const K_Bone* bone, bool inherit) const
{
	return GroupForBone(BoneID(bone), inherit);
}

bool K_Skeleton::IsBoneInAGroup(int32_t id) const
{
	return std::any_of(fGroups.begin(), fGroups.end(),
	    [id](const std::unique_ptr<K_BoneGroup>& group) { return group->ContainsBoneID(id); });
}

bool K_Skeleton::IsBoneActiveInAGroup(int32_t id) const
{
	const K_BoneGroup* group = GroupForBone(id, false);
	if (group == nullptr)
		return false;
	const int32_t position = group->ActiveBoneIndex();
	return position >= 0 && group->BoneIDAt(position) == id;
}

K_BoneGroup* K_Skeleton::FirstSelectedGroup() const
{
	K_BoneGroup* candidate = nullptr;
	int32_t selected = 0;
	for (int32_t i = 0; i < CountBones(); i++) {
		const K_Bone* bone = Bone(i);
		if (bone == nullptr || !bone->fSelected)
			continue;
		selected++;
		K_BoneGroup* group = GroupForBone(i, true);
		if (group == nullptr)
			continue;
		if (candidate == nullptr && selected == 1) {
			candidate = group;
			continue;
		}
		if (group != candidate)
			return nullptr;
		if (GroupForBone(i, false) != group)
			return nullptr;
		candidate = group;
	}
	return candidate;
}

void K_Skeleton::MarkGroupVisibilityUnknown()
{
	for (const std::unique_ptr<K_Bone>& bone : fBones) {
		if (bone != nullptr)
			bone->MarkGroupVisibilityUnknown();
	}
}

void K_Skeleton::FlipBone(int32_t id, bool flipSelf)
{
	if (id < 0 || id >= CountBones()) {
		_ReportRange("FlipBone - out of range");
		return;
	}
	if (flipSelf && Bone(id) != nullptr) {
		AnimVal& angle = Bone(id)->fAnimAngle;
		angle.SetValue(0, _WrapPositive(angle.GetValue(0) + kPi));
	}
	for (int32_t i = 0; i < CountBones(); i++) {
		K_Bone* bone = Bone(i);
		if (i == id || bone == nullptr)
			continue;
		if (bone->fParent == id) {
			for (int32_t k = 0; k < bone->fAnimPos.CountKeys(); k++) {
				const VD_Vector2 value = bone->fAnimPos.GetValueByID(k);
				bone->fAnimPos.SetValueByID(k, VD_Vector2(value.x, -value.y));
			}
			bone->fAnimPos.RefreshCurValue(bone->fAnimPos.GetCurFrame());
		}
		if (!IsBoneChild(id, bone->fParent))
			continue;
		float reference = 0.0f;
		for (int32_t k = 0; k < bone->fAnimAngle.CountKeys(); k++) {
			float value = -bone->fAnimAngle.GetValueByID(k);
			if (bone->fAnimAngle.GetKeyWhen(k) == 0) {
				value = _WrapPositive(value);
				reference = value;
			} else {
				while (value - reference > kPi)
					value -= kTwoPi;
				while (value - reference < -kPi)
					value += kTwoPi;
			}
			bone->fAnimAngle.SetValueByID(k, value);
		}
		bone->fAnimAngle.RefreshCurValue(bone->fAnimAngle.GetCurFrame());
	}
}

void K_Skeleton::LockBone(int32_t id, int32_t frame)
{
	if (id < 0 || id >= CountBones()) {
		_ReportRange("K_Skeleton:LockBone - out of range");
		return;
	}
	K_Bone* bone = Bone(id);
	const K_Bone* parent = bone != nullptr ? Bone(bone->fParent) : nullptr;
	if (parent == nullptr)
		return;
	bone->fIKLock.SetValue(frame, true);
	bone->fIKParentTarget.SetValue(
	    frame, Apply(parent->fMovedMatrix, VD_Vector2(parent->fLength, 0.0f)));
	const VD_Vector2 base = Apply(bone->fMovedMatrix, VD_Vector2(0.0f, 0.0f));
	const VD_Vector2 tip = Apply(bone->fMovedMatrix, VD_Vector2(bone->fLength, 0.0f));
	bone->fIKGlobalAngle.SetValue(frame, _WrapPositive(std::atan2(tip.y - base.y, tip.x - base.x)));
}

void K_Skeleton::UnlockBone(int32_t id, int32_t frame)
{
	if (id < 0 || id >= CountBones()) {
		_ReportRange("K_Skeleton:UnlockBone - out of range");
		return;
	}
	K_Bone* bone = Bone(id);
	if (bone == nullptr)
		return;
	bone->fIKLock.SetValue(frame, false);
	bone->fIKParentTarget.SetValue(frame, bone->fIKParentTarget.GetValue(frame));
	bone->fIKGlobalAngle.SetValue(frame, bone->fIKGlobalAngle.GetValue(frame));
}

void K_Skeleton::SetFlexiBoneSubset(const std::vector<int32_t>* list, bool elbowMode)
{
	fElbowChild = nullptr;
	fElbowParent = nullptr;
	fElbow = elbowMode;
	fSubsetCount = -1;
	fSingleSubsetBone = -1;
	if (list == nullptr) {
		for (const std::unique_ptr<K_Bone>& bone : fBones) {
			if (bone != nullptr)
				bone->fInFlexiSubset = bone->IsGroupVisible(false);
		}
		fElbow = false;
		return;
	}
	for (const std::unique_ptr<K_Bone>& bone : fBones) {
		if (bone != nullptr)
			bone->fInFlexiSubset = false;
	}
	int32_t n = 0;
	const size_t limit = std::min(list->size(), static_cast<size_t>(2 * CountBones()));
	for (size_t i = 0; i < limit; i++) {
		const int32_t id = (*list)[i];
		if (id < 0)
			break;
		K_Bone* bone = Bone(id);
		if (bone == nullptr || std::fabs(bone->fStrength) <= 0.000001f
		    || !bone->IsGroupVisible(false))
			continue;
		bone->fInFlexiSubset = true;
		n++;
		fSingleSubsetBone = id;
	}
	if (n > 0)
		fSubsetCount = n;
	if (n != 1)
		fSingleSubsetBone = -1;
	fElbow = false;
	if (elbowMode && n == 2) {
		for (const std::unique_ptr<K_Bone>& bone : fBones) {
			K_Bone* parent = bone != nullptr ? Bone(bone->fParent) : nullptr;
			if (bone != nullptr && bone->fInFlexiSubset && parent != nullptr
			    && parent->fInFlexiSubset) {
				fElbowChild = bone.get();
				fElbowParent = parent;
				fElbow = true;
				break;
			}
		}
	}
}

rgb_color K_Skeleton::BindingColor(int32_t id) const
{
	const int32_t hue = ((47 * id + 47) % 256 + 256) % 256;
	return VD_ColorOps::Hsv2Rgb(HsvColor(static_cast<uint8_t>(hue), 255, 255, 255));
}

// Keeps every stored bone index inside the skeleton and every parent chain free of loops, so
// that damaged files cannot send the walks astray.
void K_Skeleton::_SanitizeIndices(int32_t firstBone)
{
	const int32_t count = CountBones();
	auto check = [count](int32_t& index) {
		if (index < -1 || index >= count)
			index = -1;
	};
	for (int32_t i = firstBone; i < count; i++) {
		K_Bone* bone = Bone(i);
		if (bone == nullptr)
			continue;
		check(bone->fParent);
		check(bone->fAngleControlParent);
		check(bone->fPosControlParent);
		check(bone->fScaleControlParent);
		for (AnimVal* channel : {&bone->fTargetBone, &bone->fAnimParent}) {
			const bool flag = channel->LayerChannelFlag();
			for (int32_t k = 0; k < channel->CountKeys(); k++) {
				const int32_t v = Rounded(channel->GetValueByID(k));
				if (v < -1 || v >= count)
					channel->SetValueByID(k, -1.0f);
			}
			channel->SetLayerChannelFlag(flag);
			channel->RefreshCurValue(channel->GetCurFrame());
		}
	}
	for (int32_t i = 0; i < count; i++) {
		K_Bone* bone = Bone(i);
		if (bone == nullptr)
			continue;
		int32_t c = bone->fParent;
		for (int32_t steps = 0; c >= 0; steps++) {
			if (c == i || steps > count) {
				bone->fParent = -1;
				bone->fAnimParent.SetValue(0, -1.0f);
				break;
			}
			c = Bone(c) != nullptr ? Bone(c)->fParent : -1;
		}
	}
}

void K_Skeleton::_AdoptRead(std::vector<std::unique_ptr<K_Bone>>& bones,
    std::vector<std::unique_ptr<K_BoneGroup>>& groups, int32_t firstBone)
{
	for (std::unique_ptr<K_Bone>& bone : bones)
		fBones.push_back(std::move(bone));
	for (std::unique_ptr<K_BoneGroup>& group : groups)
		fGroups.push_back(std::move(group));
	_SanitizeIndices(firstBone);
	MakeNamesUnique();
	_NameUnnamedBones();
}

void K_Skeleton::WriteJSON(KovoDocWriter& writer)
{
	writer.StartObject();
	writer.WriteString("type", "Skeleton");
	writer.WriteInt("binding_mode", fBindingMode);
	writer.StartArray("bones");
	for (const std::unique_ptr<K_Bone>& bone : fBones) {
		if (bone != nullptr)
			bone->WriteJSON(writer);
	}
	writer.EndArray();
	writer.StartArray("bones_groups");
	for (const std::unique_ptr<K_BoneGroup>& group : fGroups)
		group->WriteJSON(writer);
	writer.EndArray();
	writer.EndObject();
}

bool K_Skeleton::ReadJSON(KovoDocReader& reader)
{
	const int32_t b0 = CountBones();
	const int32_t g0 = CountGroups();
	reader.GetInt("binding_mode", fBindingMode, false);
	const int32_t nb = static_cast<int32_t>(reader.ArraySize("bones"));
	if (b0 + nb >= fBoneCapacity)
		SetBoneCapacity(2 * (b0 + nb));
	std::vector<std::unique_ptr<K_Bone>> bones;
	reader.ReadArray("bones", false, [&](uint32_t) {
		auto bone = std::make_unique<K_Bone>(0);
		bone->SetSkeleton(this);
		reader.ReadCurrentObject([&] { bone->ReadJSON(reader, b0); });
		bones.push_back(std::move(bone));
	});
	const int32_t ng = static_cast<int32_t>(reader.ArraySize("bones_groups"));
	if (g0 + ng >= fGroupCapacity)
		SetGroupCapacity(2 * (g0 + ng));
	std::vector<std::unique_ptr<K_BoneGroup>> groups;
	reader.ReadArray("bones_groups", false, [&](uint32_t) {
		auto group = std::make_unique<K_BoneGroup>();
		group->SetSkeleton(this);
		reader.ReadCurrentObject([&] { group->ReadJSON(reader, b0); });
		groups.push_back(std::move(group));
	});
	_AdoptRead(bones, groups, b0);
	return true;
}

void K_Skeleton::WriteLegacy(VD_IoStream& stream)
{
	auto line = [&stream](const char* text) {
		stream.WriteIndent();
		stream.WriteText(text);
	};
	line("[");
	stream.WriteNewline();
	stream.IncreaseIndent();
	line("binding_mode ");
	stream.WriteInt(fBindingMode);
	stream.WriteNewline();
	line("bones ");
	int32_t count = 0;
	for (const std::unique_ptr<K_Bone>& bone : fBones)
		count += bone != nullptr ? 1 : 0;
	stream.WriteInt(count);
	stream.WriteNewline();
	stream.IncreaseIndent();
	for (const std::unique_ptr<K_Bone>& bone : fBones) {
		if (bone != nullptr)
			bone->WriteLegacy(stream);
	}
	stream.DecreaseIndent();
	line("groups ");
	stream.WriteInt(CountGroups());
	stream.WriteNewline();
	stream.IncreaseIndent();
	for (const std::unique_ptr<K_BoneGroup>& group : fGroups)
		group->WriteLegacy(stream);
	stream.DecreaseIndent();
	stream.DecreaseIndent();
	line("]");
	stream.WriteNewline();
}

bool K_Skeleton::ReadLegacy(VD_IoStream& stream)
{
	const int32_t b0 = CountBones();
	const int32_t g0 = CountGroups();
	std::vector<std::unique_ptr<K_Bone>> bones;
	std::vector<std::unique_ptr<K_BoneGroup>> groups;
	auto fail = [&stream](int32_t step) { return SetReadError(stream, kSkeletonSourcePath, step); };
	VD_String word;
	for (;;) {
		if (!stream.ReadWordString(word)) {
			if (stream.AtEnd())
				break;
			return fail(148);
		}
		if (word.IsEmpty() || word.Equals("]"))
			break;
		if (word.Equals("["))
			continue;
		if (word.CharAt(0) == '#') {
			stream.SkipLine();
			continue;
		}
		if (word.Equals("binding_mode")) {
			if (!stream.ReadLong(fBindingMode))
				return fail(160);
		} else if (word.Equals("bones")) {
			int32_t n = 0;
			if (!stream.ReadLong(n) || n < 0)
				return fail(164);
			const int32_t total = b0 + static_cast<int32_t>(bones.size()) + n;
			if (total >= fBoneCapacity)
				SetBoneCapacity(2 * total);
			for (int32_t k = 0; k < n; k++) {
				auto bone = std::make_unique<K_Bone>(0);
				bone->SetSkeleton(this);
				if (!bone->ReadLegacy(stream, b0))
					return fail(174);
				bones.push_back(std::move(bone));
			}
		} else if (word.Equals("groups")) {
			int32_t n = 0;
			if (!stream.ReadLong(n) || n < 0)
				return fail(181);
			const int32_t total = g0 + static_cast<int32_t>(groups.size()) + n;
			if (total >= fGroupCapacity)
				SetGroupCapacity(2 * total);
			for (int32_t k = 0; k < n; k++) {
				auto group = std::make_unique<K_BoneGroup>();
				group->SetSkeleton(this);
				if (!group->ReadLegacy(stream, b0))
					return fail(191);
				groups.push_back(std::move(group));
			}
		} else {
			return SetUnknownKeywordError(stream, word.Buffer());
		}
	}
	_AdoptRead(bones, groups, b0);
	return true;
}
