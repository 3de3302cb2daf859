// The bone layer's file forms: its JSON members and the older line-based block.
#include "lib_kovo/bones/bonelayer.h"

#include <cstring>

#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/document/kovodocreader.h"
#include "lib_kovo/document/kovodocwriter.h"
#include "vd_base/foundation/vd_iostream.h"
#include "vd_base/foundation/vd_iostreamerrors.h"
#include "vd_base/foundation/vd_iostreamlines.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_string.h"

namespace {

// Documents up to this format version store the layer order as child indices.
constexpr int32_t kLastIndexOrderVersion = 46;
// Before this version a group mask is applied again after reading.
constexpr int32_t kFirstStoredMaskVersion = 32;
// The source path the read-error texts name.
constexpr const char* kBoneIoSourcePath = "Shared/LibKovo/lib_kovo/bonelayer";
// The metadata parameter that carries the grandpa-bone flag in the line-based form.
constexpr const char* kGrandpaParameter = "VD_GrandpaBones";

// The number the bone layer's read-error checks count from.
constexpr int32_t kFirstCheck = 300;

// Numbers of the failed checks of the bone layer's own keywords.
enum : int32_t {
	kCheckSkeleton = 360,
	kCheckWindDirection = 371,
	kCheckWindStrength = 372,
	kCheckWindAmplitude = 373,
	kCheckWindFrequency = 374
};

// The wind channels with their keys in both file forms, in writing order.
struct WindEntry {
	const char* jsonKey;
	const char* legacyKeyword;
	int32_t check;
	AnimVal BoneLayer::*channel;
};

constexpr WindEntry kWindEntries[]
    = {{"direction", "wind_direction", kCheckWindDirection, &BoneLayer::fWindDirection},
        {"strength", "wind_strength", kCheckWindStrength, &BoneLayer::fWindStrength},
        {"turbulence_amplitude", "wind_turbulence_amplitude", kCheckWindAmplitude,
            &BoneLayer::fWindTurbulentAmplitude},
        {"turbulence_frequency", "wind_turbulence_frequency", kCheckWindFrequency,
            &BoneLayer::fWindTurbulentFrequency}};

} // namespace

void BoneLayer::WriteJSON(KovoDocWriter& writer)
{
	_WriteJSONSettings(writer);

	writer.Key("skeleton");
	fSkeleton->WriteJSON(writer);
	writer.WriteBool("grandpa_bone", fGrandpaBone);
	writer.StartObject("wind");
	for (const WindEntry& entry : kWindEntries)
		_WriteJSONChannel(writer, entry.jsonKey, this->*entry.channel);
	writer.EndObject();

	_WriteJSONChildren(writer);
}

bool BoneLayer::ReadJSON(KovoDocReader& reader)
{
	fSkeleton->Clear();
	(void)ReadJSONContent(reader);
	{
		FlagScope loading(fLoading);
		reader.ReadObject("skeleton", false, [&]() { (void)fSkeleton->ReadJSON(reader); });
		reader.GetBool("grandpa_bone", fGrandpaBone, false);
		reader.ReadObject("wind", false, [&]() {
			for (const WindEntry& entry : kWindEntries)
				_ReadJSONChannel(reader, entry.jsonKey, this->*entry.channel);
		});
		_ClearPhysicsSwitch();
	}
	RefreshFromPsd(true, false);
	// Inside a group being read, the outermost read gives the whole tree its frame once.
	if (!_ReadInsideGroupRead())
		SetCurFrame(0, false, false);
	return true;
}

void BoneLayer::WriteLegacy(VD_IoStream& stream)
{
	const LegacyOrderScope order(*this, stream.Version());
	fMetadata.Set(kGrandpaParameter, fGrandpaBone ? "TRUE" : "FALSE");

	WriteLine(stream, "{");
	stream.IncreaseIndent();
	WriteLegacyProperties(stream);
	stream.WriteNewline();
	WriteLine(stream, "### bone layer values");
	_WriteLegacySettings(stream);
	WriteLine(stream, "skeleton");
	fSkeleton->WriteLegacy(stream);
	for (const WindEntry& entry : kWindEntries) {
		WriteLine(stream, entry.legacyKeyword);
		(this->*entry.channel).WriteLegacy(stream, true, false);
	}
	_WriteLegacyChildren(stream);
	stream.DecreaseIndent();
	WriteLine(stream, "}");

	fMetadata.Remove(kGrandpaParameter);
}

bool BoneLayer::ReadLegacy(VD_IoStream& stream)
{
	fLoading = true;
	_ResetForRead();
	ClearActions();
	// After the reset, which empties the metadata: files without the parameter read as on.
	fMetadata.Set(kGrandpaParameter, "TRUE");
	if (!fChildrenNotWritten)
		DeleteAllLayers();
	fOrdered.clear();
	fSkeleton->Clear();

	const LegacyReadForm form = {kBoneIoSourcePath, kFirstCheck, false};
	int32_t groupMask = fGroupMask;
	bool groupMaskRead = false;
	if (!_ReadLegacyBlock(stream, form, groupMask, groupMaskRead)) {
		// The children read before the failure stay, drawn and at the group's frame.
		FullDepthSort(nullptr);
		fLoading = false;
		_SetChildFramesAfterRead();
		return false;
	}

	if (stream.Version() <= kLastIndexOrderVersion)
		LayerOrderToUUIDs();
	bool grandpa = false;
	if (!fMetadata.FindBool(kGrandpaParameter, grandpa))
		grandpa = false;
	fGrandpaBone = grandpa;
	fMetadata.Remove(kGrandpaParameter);
	if (fLayerOrder.CountKeys() > 1)
		fLayerOrdering = true;
	// Sorted once, with the layer order complete: sorting after each child was quadratic.
	FullDepthSort(nullptr);
	_ClearPhysicsSwitch();
	fLoading = false;
	if (stream.Version() < kFirstStoredMaskVersion && groupMaskRead && groupMask != 0)
		SetGroupMask(groupMask);
	// Inside a group being read, the outermost read gives the whole tree its frame once.
	if (!_ReadInsideGroupRead())
		SetCurFrame(0, false, false);
	RefreshFromPsd(true, false);
	return true;
}

BoneLayer::LegacyKeywordRead BoneLayer::_ReadLegacyKeyword(VD_IoStream& stream, const char* key)
{
	if (std::strcmp(key, "skeleton") == 0) {
		if (!fSkeleton->ReadLegacy(stream)) {
			(void)SetReadError(stream, kBoneIoSourcePath, kCheckSkeleton);
			return LegacyKeywordRead::kFailed;
		}
		return LegacyKeywordRead::kRead;
	}
	for (const WindEntry& entry : kWindEntries) {
		if (std::strcmp(key, entry.legacyKeyword) != 0)
			continue;
		if (!(this->*entry.channel).ReadLegacy(stream, true, false)) {
			(void)SetReadError(stream, kBoneIoSourcePath, entry.check);
			return LegacyKeywordRead::kFailed;
		}
		return LegacyKeywordRead::kRead;
	}
	return LegacyKeywordRead::kNotOwn;
}
