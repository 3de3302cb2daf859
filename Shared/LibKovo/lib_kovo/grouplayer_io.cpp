// The group's file forms: the older line-based block and the JSON members.
#include "lib_kovo/grouplayer.h"

#include <cstring>
#include <string>

#include "lib_kovo/kovodocreader.h"
#include "lib_kovo/kovodocwriter.h"
#include "lib_kovo/layerfactory.h"
#include "vd_base/foundation/vd_iostream.h"
#include "vd_base/foundation/vd_string.h"

namespace {

// Documents up to this format version store the layer order as child indices.
constexpr int32_t kLastIndexOrderVersion = 46;
// Up to this version "enable_physics" is a plain boolean.
constexpr int32_t kLastPlainPhysicsVersion = 22;
// Before this version a group mask is applied again after reading.
constexpr int32_t kFirstStoredMaskVersion = 32;
// The source path the read-error texts name.
constexpr const char* kSourcePath = "Shared/LibKovo/lib_kovo/grouplayer";

// Numbers of the failed checks in the read-error text.
enum : int32_t {
	kCheckNoWord = 210,
	kCheckExpanded = 222,
	kCheckGroupMask = 223,
	kCheckDepthSort = 224,
	kCheckDistanceSort = 225,
	kCheckAnimatedOrder = 226,
	kCheckLayerOrdering = 227,
	kCheckPlainPhysics = 235,
	kCheckPhysics = 241,
	kCheckGravity = 244,
	kCheckBakedPhysics = 245,
	kCheckCameraTrack = 247,
	kCheckCameraZoom = 248,
	kCheckCameraRoll = 249,
	kCheckLayerType = 253,
	kCheckChildBlock = 254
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

void WriteChannel(KovoDocWriter& writer, const char* key, const AnimChannel& channel)
{
	writer.Key(key);
	channel.WriteJSON(writer, true, false);
}

void ReadChannel(KovoDocReader& reader, const char* key, AnimChannel& channel)
{
	reader.ReadObject(key, false, [&]() { (void)channel.ReadJSON(reader, false, false); });
}

} // namespace

void GroupLayer::WriteJSON(KovoDocWriter& writer)
{
	writer.WriteString("type", ClassName());
	writer.WriteBool("expanded", fExpanded);
	writer.WriteInt("group_mask", fGroupMask);
	writer.WriteBool("depth_sort", fDepthSorted);
	writer.WriteBool("distance_sort", fDistanceSorted);
	if (fLayerOrdering)
		writer.WriteBool("animated_layer_order", true);
	WriteChannel(writer, "layer_ordering", fLayerOrder);
	WriteChannel(writer, "enable_physics", fPhysicsSwitch);
	writer.WriteVector2("gravity", fGravity);
	writer.WriteBool("use_baked_physics", fUsingBakedPhysics);
	writer.WriteUInt("modification_date", fModificationDate);
	if (_HasCameraAnimation()) {
		WriteChannel(writer, "camera_track", fCameraTrack);
		WriteChannel(writer, "camera_zoom", fCameraZoom);
		WriteChannel(writer, "camera_roll", fCameraRoll);
	}
	if (fChildrenNotWritten)
		return;
	writer.StartArray("layers");
	for (const std::unique_ptr<KovoLayer>& child : fLayers)
		child->WriteJSONObject(writer);
	writer.EndArray();
}

bool GroupLayer::ReadJSON(KovoDocReader& reader)
{
	ReadJSONContent(reader);
	// The content reader clears the flag on its way out; the camera is part of the read too.
	FlagScope loading(fLoading);
	ReadChannel(reader, "camera_track", fCameraTrack);
	ReadChannel(reader, "camera_zoom", fCameraZoom);
	ReadChannel(reader, "camera_roll", fCameraRoll);
	return true;
}

bool GroupLayer::ReadJSONContent(KovoDocReader& reader)
{
	FlagScope loading(fLoading);
	if (!fChildrenNotWritten)
		DeleteAllLayers();
	fOrdered.clear();
	reader.GetBool("expanded", fExpanded, false);
	reader.GetInt("group_mask", fGroupMask, false);
	reader.GetBool("depth_sort", fDepthSorted, false);
	reader.GetBool("distance_sort", fDistanceSorted, false);
	reader.GetBool("animated_layer_order", fLayerOrdering, false);
	ReadChannel(reader, "layer_ordering", fLayerOrder);
	ReadChannel(reader, "enable_physics", fPhysicsSwitch);
	reader.GetUInt("modification_date", fModificationDate, false);
	reader.ReadVector2("gravity", fGravity);
	reader.GetBool("use_baked_physics", fUsingBakedPhysics, false);
	reader.ReadArray("layers", false, [&](uint32_t) {
		std::unique_ptr<KovoLayer> child = ReadLayerFromJSON(reader, Document(), this);
		if (child != nullptr)
			AddLayer(std::move(child), true);
	});
	if (fLayerOrder.CountKeys() > 1)
		fLayerOrdering = true;
	// Children added before the layer order was complete were sorted without it.
	if (fChildrenNotWritten || IsLayerOrdered())
		FullDepthSort(nullptr);
	return true;
}

bool GroupLayer::_HasCameraAnimation() const
{
	return fCameraTrack.CountKeys() > 1 || fCameraZoom.CountKeys() > 1
	    || fCameraRoll.CountKeys() > 1;
}

void GroupLayer::WriteLegacy(VD_IoStream& stream)
{
	// Old readers expect child indices; the keys in memory are put back exactly afterwards.
	const bool indexOrder = stream.Version() <= kLastIndexOrderVersion;
	AnimString savedOrder;
	if (indexOrder) {
		savedOrder = fLayerOrder;
		LayerOrderToIndices();
	}

	WriteLine(stream, "{");
	stream.IncreaseIndent();
	WriteLegacyProperties(stream);
	stream.WriteNewline();
	WriteLine(stream, "### group layer values");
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
	WriteLine(stream, "enable_physics ");
	fPhysicsSwitch.WriteLegacy(stream, true, false);
	stream.WriteIndent();
	stream.WriteText("gravity ");
	stream.WriteFloat(fGravity.x);
	stream.WriteText(" ");
	stream.WriteFloat(fGravity.y);
	stream.WriteNewline();
	WriteBoolLine(stream, "use_baked_physics ", fUsingBakedPhysics);
	if (_HasCameraAnimation()) {
		stream.WriteNewline();
		WriteLine(stream, "### Brvx camera movement");
		WriteLine(stream, "camera_track");
		fCameraTrack.WriteLegacy(stream, true, false);
		WriteLine(stream, "camera_zoom");
		fCameraZoom.WriteLegacy(stream, true, false);
		WriteLine(stream, "camera_roll");
		fCameraRoll.WriteLegacy(stream, true, false);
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

	if (indexOrder)
		fLayerOrder = savedOrder;
}

bool GroupLayer::ReadLegacy(VD_IoStream& stream)
{
	fLoading = true;
	_ResetForRead();
	ClearActions();
	if (!fChildrenNotWritten)
		DeleteAllLayers();
	fOrdered.clear();

	int32_t groupMask = fGroupMask;
	bool groupMaskRead = false;
	const bool read = _ReadLegacyBlock(stream, groupMask, groupMaskRead);
	if (!read) {
		fLoading = false;
		return false;
	}

	if (stream.Version() <= kLastIndexOrderVersion)
		LayerOrderToUUIDs();
	if (fLayerOrder.CountKeys() > 1)
		fLayerOrdering = true;
	// Children added before the layer order was complete were sorted without it.
	if (fChildrenNotWritten || IsLayerOrdered())
		FullDepthSort(nullptr);
	fLoading = false;
	if (stream.Version() < kFirstStoredMaskVersion && groupMaskRead && groupMask != 0)
		SetGroupMask(groupMask);
	return true;
}

bool GroupLayer::_ReadLegacyBlock(VD_IoStream& stream, int32_t& groupMask, bool& groupMaskRead)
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
		} else if (std::strcmp(key, "use_baked_physics") == 0) {
			if (!stream.ReadBool(fUsingBakedPhysics))
				return ReadError(stream, kCheckBakedPhysics);
		} else if (std::strcmp(key, "layer_ordering") == 0) {
			if (!fLayerOrder.ReadLegacy(stream, true, false))
				return ReadError(stream, kCheckLayerOrdering);
		} else if (std::strcmp(key, "enable_physics") == 0) {
			if (stream.Version() <= kLastPlainPhysicsVersion) {
				fPhysicsSwitch.Clear(TotalTimingOffset());
				fPhysicsSwitch.SetValue(0, false);
				bool on = false;
				if (!stream.ReadBool(on))
					return ReadError(stream, kCheckPlainPhysics);
				fPhysicsSwitch.SetValue(0, on);
			} else if (!fPhysicsSwitch.ReadLegacy(stream, true, false)) {
				return ReadError(stream, kCheckPhysics);
			}
		} else if (std::strcmp(key, "gravity") == 0) {
			VD_Vector2 gravity;
			if (!stream.ReadFloat(gravity.x) || !stream.ReadFloat(gravity.y))
				return ReadError(stream, kCheckGravity);
			fGravity = gravity;
		} else if (std::strcmp(key, "camera_track") == 0) {
			if (!fCameraTrack.ReadLegacy(stream, true, false))
				return ReadError(stream, kCheckCameraTrack);
		} else if (std::strcmp(key, "camera_zoom") == 0) {
			if (!fCameraZoom.ReadLegacy(stream, true, false))
				return ReadError(stream, kCheckCameraZoom);
		} else if (std::strcmp(key, "camera_roll") == 0) {
			if (!fCameraRoll.ReadLegacy(stream, true, false))
				return ReadError(stream, kCheckCameraRoll);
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
		} else if (!ReadLegacyProperty(stream, word)) {
			// The common reader has set the unknown-keyword or read-error text.
			return false;
		}
	}
}
