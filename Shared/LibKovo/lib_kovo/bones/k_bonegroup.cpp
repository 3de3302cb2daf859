#include "lib_kovo/bones/k_bonegroup.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/bones/k_skeleton_p.h"
#include "lib_kovo/document/kovodocreader.h"
#include "lib_kovo/document/kovodocwriter.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "vd_base/foundation/vd_iostream.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_notificationcenter.h"
#include "vd_base/foundation/vd_objectgone.h"
#include "vd_base/foundation/vd_thread.h"

using skeleton_p::Rounded;

K_BoneGroup::K_BoneGroup()
    : fActiveBone(-1.0f)
{
	Reset();
}

K_BoneGroup::K_BoneGroup(const K_BoneGroup& other)
    : fActiveBone(other.fActiveBone)
    , fEnabled(other.fEnabled)
    , fName(other.fName)
    , fMembers(other.fMembers)
{
	fActiveBone.SetInterpolation(false);
}

K_BoneGroup::~K_BoneGroup()
{
	// Script objects that refer to it or its fields turn into script errors.
	NotifyObjectGone(this, sizeof(*this));
}

void K_BoneGroup::Reset()
{
	fActiveBone.SetInterpolation(false);
	fActiveBone.SetValue(0, -1.0f);
	fEnabled = true;
	fName.Set("");
	fMembers.clear();
	fSkeleton = nullptr;
	fLastActiveBone = nullptr;
}

int32_t K_BoneGroup::BoneIDAt(int32_t position) const
{
	if (position < 0 || position >= CountBones())
		return -1;
	return fMembers[static_cast<size_t>(position)];
}

K_Bone* K_BoneGroup::Bone(int32_t position) const
{
	if (fSkeleton == nullptr)
		return nullptr;
	return fSkeleton->Bone(BoneIDAt(position));
}

int32_t K_BoneGroup::ActiveBoneIndex() const
{
	const int32_t position = Rounded(fActiveBone.CurValue());
	return position >= 0 && position < CountBones() ? position : -1;
}

K_Bone* K_BoneGroup::ActiveBone(bool quiet)
{
	const int32_t position = Rounded(fActiveBone.CurValue());
	if (position < 0 || position >= CountBones()) {
		fLastActiveBone = Bone(0);
		return fLastActiveBone;
	}
	K_Bone* result = Bone(position);
	if (result != fLastActiveBone) {
		fLastActiveBone = result;
		if (!quiet && IsMainThread() && KovoModelState::Instance().documentCopyCount == 0) {
			VD_NotificationCenter::NotifyAndDelete(
			    std::make_unique<VD_Message>(kBoneGroupChangedCode));
		}
	}
	return result;
}

bool K_BoneGroup::ContainsBoneID(int32_t boneID) const
{
	return std::find(fMembers.begin(), fMembers.end(), boneID) != fMembers.end();
}

void K_BoneGroup::AddBone(int32_t boneID)
{
	if (ContainsBoneID(boneID))
		return;
	fMembers.push_back(boneID);
	if (fSkeleton != nullptr)
		fSkeleton->MarkGroupVisibilityUnknown();
}

void K_BoneGroup::RemoveBone(int32_t boneID)
{
	const auto found = std::find(fMembers.begin(), fMembers.end(), boneID);
	if (found == fMembers.end())
		return;
	const int32_t removed = static_cast<int32_t>(found - fMembers.begin());
	if (fSkeleton != nullptr && fSkeleton->Bone(boneID) != nullptr)
		fSkeleton->Bone(boneID)->MarkGroupVisibilityUnknown();
	std::erase(fMembers, boneID);
	for (int32_t i = fActiveBone.CountKeys() - 1; i >= 0; i--) {
		const int32_t v = Rounded(fActiveBone.GetValueByID(i));
		if (v == removed)
			fActiveBone.DeleteKeyByID(i);
		else if (v > removed)
			fActiveBone.SetValueByID(i, static_cast<float>(v - 1));
	}
	fActiveBone.RefreshCurValue(fActiveBone.GetCurFrame());
	if (fSkeleton != nullptr) {
		fSkeleton->MarkGroupVisibilityUnknown();
		if (fMembers.empty())
			fSkeleton->DeleteGroup(this);
	}
}

bool K_BoneGroup::HasSelectedBone() const
{
	for (int32_t i = 0; i < CountBones(); i++) {
		const K_Bone* bone = Bone(i);
		if (bone != nullptr && bone->fSelected)
			return true;
	}
	return false;
}

void K_BoneGroup::ShiftMembersAbove(int32_t slot)
{
	for (int32_t& member : fMembers) {
		if (member > slot)
			member--;
	}
}

void K_BoneGroup::WriteJSON(KovoDocWriter& writer) const
{
	writer.StartObject();
	writer.WriteString("type", "BoneGroup");
	writer.WriteBool("enabled", fEnabled);
	writer.WriteString("name", fName.Buffer());
	writer.StartArray("bones");
	for (int32_t member : fMembers)
		writer.WriteIntValue(member);
	writer.EndArray();
	writer.Key("active_bone");
	fActiveBone.WriteJSON(writer, true, false);
	writer.EndObject();
}

bool K_BoneGroup::ReadJSON(KovoDocReader& reader, int32_t boneOffset)
{
	reader.GetBool("enabled", fEnabled, false);
	reader.GetString("name", fName);
	fMembers.clear();
	reader.ReadArray("bones", false, [&](uint32_t) {
		int32_t member = 0;
		reader.CurrentInt(member);
		AddBone(member + boneOffset);
	});
	reader.WithObjectMember(
	    "active_bone", [&] { return fActiveBone.ReadJSON(reader, false, false); });
	fActiveBone.RefreshCurValue(fActiveBone.GetCurFrame());
	return true;
}

void K_BoneGroup::WriteLegacy(VD_IoStream& stream) const
{
	stream.WriteIndent();
	stream.WriteBool(fEnabled);
	stream.WriteSpace();
	stream.WriteQuotedString(fName.Buffer());
	stream.WriteSpace();
	stream.WriteInt(CountBones());
	stream.WriteSpace();
	for (int32_t member : fMembers) {
		stream.WriteInt(member);
		stream.WriteSpace();
	}
	fActiveBone.WriteLegacy(stream, true, false);
}

bool K_BoneGroup::ReadLegacy(VD_IoStream& stream, int32_t boneOffset)
{
	int32_t count = 0;
	if (!stream.ReadBool(fEnabled) || !stream.ReadString(fName) || !stream.ReadLong(count)
	    || count < 0)
		return false;
	for (int32_t i = 0; i < count; i++) {
		int32_t member = 0;
		if (!stream.ReadLong(member))
			return false;
		fMembers.push_back(member + boneOffset);
	}
	if (!fActiveBone.ReadLegacy(stream, true, false))
		return false;
	fActiveBone.RefreshCurValue(fActiveBone.GetCurFrame());
	return true;
}
