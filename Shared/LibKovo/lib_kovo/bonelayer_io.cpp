// The bone layer's file forms: its JSON members and the older line-based block.
#include "lib_kovo/bonelayer.h"

#include <cstring>
#include <string>

#include "lib_kovo/k_skeleton.h"
#include "lib_kovo/kovodocreader.h"
#include "lib_kovo/kovodocwriter.h"
#include "lib_kovo/layerfactory.h"
#include "vd_base/foundation/vd_iostream.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_string.h"

namespace {

// Documents up to this format version store the layer order as child indices.
constexpr int32_t kLastIndexOrderVersion = 46;
// Up to this version "enable_physics" is a plain boolean.
constexpr int32_t kLastPlainPhysicsVersion = 22;
// Before this version a group mask is applied again after reading.
constexpr int32_t kFirstStoredMaskVersion = 32;
// The source path the read-error texts name.
constexpr const char* kSourcePath = "Shared/LibKovo/lib_kovo/bonelayer";
// The metadata parameter that carries the grandpa-bone flag in the line-based form.
constexpr const char* kGrandpaParameter = "VD_GrandpaBones";

// Numbers of the failed checks in the read-error text, one per keyword.
enum : int32_t {
	kCheckNoWord = 310,
	kCheckExpanded = 322,
	kCheckGroupMask = 323,
	kCheckDepthSort = 324,
	kCheckDistanceSort = 325,
	kCheckAnimatedOrder = 326,
	kCheckLayerOrdering = 327,
	kCheckPlainPhysics = 335,
	kCheckPhysics = 341,
	kCheckGravity = 344,
	kCheckBakedPhysics = 345,
	kCheckLayerType = 353,
	kCheckChildBlock = 354,
	kCheckSkeleton = 360,
	kCheckWindDirection = 371,
	kCheckWindStrength = 372,
	kCheckWindAmplitude = 373,
	kCheckWindFrequency = 374
};

void WriteLine(VD_IoStream& stream, const char* text)
{
	stream.WriteIndent();
	stream.WriteText(text);
	stream.WriteNewline();
}

void WriteBoolLine(VD_IoStream& stream, const char* keyword, bool value)
{
	stream.WriteIndent();
	stream.WriteText(keyword);
	stream.WriteBool(value);
	stream.WriteNewline();
}

bool ReadError(VD_IoStream& stream, int32_t check)
{
	const std::string text = "Read error at line " + std::to_string(stream.CurrentLineNumber())
	    + ". In code file " + kSourcePath + ", line " + std::to_string(check) + ".";
	stream.SetErrorIfEmpty(text.c_str());
	return false;
}

void WriteChannel(KovoDocWriter& writer, const char* key, const AnimChannel& channel)
{
	writer.Key(key);
	channel.WriteJSON(writer, true, false);
}

void ReadChannel(KovoDocReader& reader, const char* key, AnimChannel& channel)
{
	reader.ReadObject(key, false, [&]() { (void)channel.ReadJSON(reader, false, false); });
}

// Keeps a flag set for the length of a scope, whichever way it is left.
class FlagScope {
public:
	explicit FlagScope(bool& flag)
	    : fFlag(flag)
	{
		fFlag = true;
	}
	~FlagScope() { fFlag = false; }
	FlagScope(const FlagScope&) = delete;
	FlagScope& operator=(const FlagScope&) = delete;

private:
	bool& fFlag;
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
	writer.WriteString("type", ClassName());
	writer.WriteBool("expanded", fExpanded);
	writer.WriteInt("group_mask", fGroupMask);
	writer.WriteBool("depth_sort", fDepthSorted);
	writer.WriteBool("distance_sort", fDistanceSorted);
	if (fLayerOrdering)
		writer.WriteBool("animated_layer_order", true);
	WriteChannel(writer, "layer_ordering", fLayerOrder);

	writer.Key("skeleton");
	fSkeleton->WriteJSON(writer);
	writer.WriteBool("grandpa_bone", fGrandpaBone);
	writer.StartObject("wind");
	for (const WindEntry& entry : kWindEntries)
		WriteChannel(writer, entry.jsonKey, this->*entry.channel);
	writer.EndObject();

	if (fChildrenNotWritten)
		return;
	writer.StartArray("layers");
	for (const std::unique_ptr<KovoLayer>& child : fLayers)
		child->WriteJSONObject(writer);
	writer.EndArray();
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
				ReadChannel(reader, entry.jsonKey, this->*entry.channel);
		});
		_ClearPhysicsSwitch();
	}
	SetCurFrame(0, false, false);
	return true;
}

void BoneLayer::WriteLegacy(VD_IoStream& stream)
{
	// Old readers expect child indices; the keys in memory are put back exactly afterwards.
	const bool indexOrder = stream.Version() <= kLastIndexOrderVersion;
	AnimString savedOrder;
	if (indexOrder) {
		savedOrder = fLayerOrder;
		LayerOrderToIndices();
	}
	fMetadata.Set(kGrandpaParameter, fGrandpaBone ? "TRUE" : "FALSE");

	WriteLine(stream, "{");
	stream.IncreaseIndent();
	WriteLegacyProperties(stream);
	stream.WriteNewline();
	WriteLine(stream, "### bone layer values");
	WriteBoolLine(stream, "expanded ", fExpanded);
	stream.WriteIndent();
	stream.WriteText("group_mask ");
	stream.WriteInt(fGroupMask);
	stream.WriteNewline();
	WriteBoolLine(stream, "depth_sort ", fDepthSorted);
	WriteBoolLine(stream, "distance_sort ", fDistanceSorted);
	if (fLayerOrdering)
		WriteBoolLine(stream, "animated_layer_order ", true);
	WriteLine(stream, "layer_ordering");
	fLayerOrder.WriteLegacy(stream, true, false);
	WriteLine(stream, "skeleton");
	fSkeleton->WriteLegacy(stream);
	for (const WindEntry& entry : kWindEntries) {
		WriteLine(stream, entry.legacyKeyword);
		(this->*entry.channel).WriteLegacy(stream, true, false);
	}
	if (!fChildrenNotWritten) {
		stream.WriteNewline();
		WriteLine(stream, "### sub-layers");
		for (const std::unique_ptr<KovoLayer>& child : fLayers) {
			stream.WriteIndent();
			stream.WriteText("layer_type ");
			stream.WriteInt(child->LayerType());
			stream.WriteNewline();
			const int32_t before = stream.Tell();
			child->WriteLegacy(stream);
			if (stream.Tell() == before) {
				// A kind without a block of its own keeps its place and common lines.
				WriteLine(stream, "{");
				stream.IncreaseIndent();
				child->WriteLegacyProperties(stream);
				stream.DecreaseIndent();
				WriteLine(stream, "}");
			}
		}
	}
	stream.DecreaseIndent();
	WriteLine(stream, "}");

	fMetadata.Remove(kGrandpaParameter);
	if (indexOrder)
		fLayerOrder = savedOrder;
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

	int32_t groupMask = fGroupMask;
	bool groupMaskRead = false;
	if (!_ReadLegacyBlock(stream, groupMask, groupMaskRead)) {
		fLoading = false;
		return false;
	}

	if (stream.Version() <= kLastIndexOrderVersion)
		LayerOrderToUUIDs();
	bool grandpa = false;
	if (!fMetadata.FindBool(kGrandpaParameter, grandpa))
		grandpa = false;
	fGrandpaBone = grandpa;
	fMetadata.Remove(kGrandpaParameter);
	if (fChildrenNotWritten)
		FullDepthSort(nullptr);
	if (fLayerOrder.CountKeys() > 1)
		fLayerOrdering = true;
	// Children added before the layer order was complete were sorted without it.
	if (IsLayerOrdered())
		FullDepthSort(nullptr);
	_ClearPhysicsSwitch();
	fLoading = false;
	if (stream.Version() < kFirstStoredMaskVersion && groupMaskRead && groupMask != 0)
		SetGroupMask(groupMask);
	SetCurFrame(0, false, false);
	return true;
}

bool BoneLayer::_ReadLegacyBlock(VD_IoStream& stream, int32_t& groupMask, bool& groupMaskRead)
{
	VD_String word;
	for (;;) {
		if (!stream.ReadWordString(word))
			return ReadError(stream, kCheckNoWord);
		const char* key = word.Buffer();
		if (std::strcmp(key, "{") == 0)
			continue;
		if (key[0] == '\0' || std::strcmp(key, "}") == 0)
			return true;
		if (key[0] == '#') {
			stream.SkipLine();
		} else if (std::strcmp(key, "expanded") == 0) {
			if (!stream.ReadBool(fExpanded))
				return ReadError(stream, kCheckExpanded);
		} else if (std::strcmp(key, "group_mask") == 0) {
			if (!stream.ReadLong(groupMask))
				return ReadError(stream, kCheckGroupMask);
			fGroupMask = groupMask;
			groupMaskRead = true;
		} else if (std::strcmp(key, "depth_sort") == 0) {
			if (!stream.ReadBool(fDepthSorted))
				return ReadError(stream, kCheckDepthSort);
		} else if (std::strcmp(key, "distance_sort") == 0) {
			if (!stream.ReadBool(fDistanceSorted))
				return ReadError(stream, kCheckDistanceSort);
		} else if (std::strcmp(key, "animated_layer_order") == 0) {
			if (!stream.ReadBool(fLayerOrdering))
				return ReadError(stream, kCheckAnimatedOrder);
		} else if (std::strcmp(key, "layer_ordering") == 0) {
			if (!fLayerOrder.ReadLegacy(stream, true, false))
				return ReadError(stream, kCheckLayerOrdering);
		} else if (std::strcmp(key, "enable_physics") == 0) {
			// Read to stay in step with the file; a bone layer keeps physics off.
			if (stream.Version() <= kLastPlainPhysicsVersion) {
				bool on = false;
				if (!stream.ReadBool(on))
					return ReadError(stream, kCheckPlainPhysics);
			} else if (!fPhysicsSwitch.ReadLegacy(stream, true, false)) {
				return ReadError(stream, kCheckPhysics);
			}
		} else if (std::strcmp(key, "gravity") == 0) {
			VD_Vector2 gravity;
			if (!stream.ReadFloat(gravity.x) || !stream.ReadFloat(gravity.y))
				return ReadError(stream, kCheckGravity);
			fGravity = gravity;
		} else if (std::strcmp(key, "use_baked_physics") == 0) {
			if (!stream.ReadBool(fUsingBakedPhysics))
				return ReadError(stream, kCheckBakedPhysics);
		} else if (std::strcmp(key, "layer_type") == 0) {
			int32_t type = 0;
			if (!stream.ReadLong(type))
				return ReadError(stream, kCheckLayerType);
			std::unique_ptr<KovoLayer> child = CreateLayerByType(type);
			child->SetDocument(Document());
			child->SetParent(this);
			if (!child->ReadLegacy(stream)) {
				child.reset();
				return ReadError(stream, kCheckChildBlock);
			}
			AddLayer(std::move(child), true);
		} else if (std::strcmp(key, "skeleton") == 0) {
			if (!fSkeleton->ReadLegacy(stream))
				return ReadError(stream, kCheckSkeleton);
		} else {
			bool wind = false;
			for (const WindEntry& entry : kWindEntries) {
				if (std::strcmp(key, entry.legacyKeyword) != 0)
					continue;
				if (!(this->*entry.channel).ReadLegacy(stream, true, false))
					return ReadError(stream, entry.check);
				wind = true;
				break;
			}
			if (!wind && !ReadLegacyProperty(stream, word))
				return false;
		}
	}
}
