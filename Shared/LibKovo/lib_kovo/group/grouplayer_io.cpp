// The group's file forms: the older line-based block and the JSON members.
#include "lib_kovo/group/grouplayer.h"

#include <cstring>
#include <string>

#include "lib_kovo/document/kovodocreader.h"
#include "lib_kovo/document/kovodocwriter.h"
#include "lib_kovo/layers/layerfactory.h"
#include "vd_base/foundation/vd_iostreamerrors.h"
#include "vd_base/foundation/vd_iostream.h"
#include "vd_base/foundation/vd_iostreamlines.h"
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

// The number the group's read-error checks count from.
constexpr int32_t kFirstCheck = 200;

// Numbers of the failed checks of the shared keywords, counted from the kind's first check.
enum : int32_t {
	kCheckNoWord = 10,
	kCheckExpanded = 22,
	kCheckGroupMask = 23,
	kCheckDepthSort = 24,
	kCheckDistanceSort = 25,
	kCheckAnimatedOrder = 26,
	kCheckLayerOrdering = 27,
	kCheckPlainPhysics = 35,
	kCheckPhysics = 41,
	kCheckGravity = 44,
	kCheckBakedPhysics = 45,
	kCheckLayerType = 53,
	kCheckChildBlock = 54
};

// Numbers of the failed checks of the group's own keywords.
enum : int32_t { kCheckCameraTrack = 247, kCheckCameraZoom = 248, kCheckCameraRoll = 249 };

} // namespace

void GroupLayer::WriteJSON(KovoDocWriter& writer)
{
	_WriteJSONSettings(writer);
	_WriteJSONChannel(writer, "enable_physics", fPhysicsSwitch);
	writer.WriteVector2("gravity", fGravity);
	writer.WriteBool("use_baked_physics", fUsingBakedPhysics);
	writer.WriteUInt("modification_date", fModificationDate);
	if (_HasCameraAnimation()) {
		_WriteJSONChannel(writer, "camera_track", fCameraTrack);
		_WriteJSONChannel(writer, "camera_zoom", fCameraZoom);
		_WriteJSONChannel(writer, "camera_roll", fCameraRoll);
	}
	_WriteJSONChildren(writer);
}

bool GroupLayer::ReadJSON(KovoDocReader& reader)
{
	ReadJSONContent(reader);
	// The content reader clears the flag on its way out; the camera is part of the read too.
	FlagScope loading(fLoading);
	_ReadJSONChannel(reader, "camera_track", fCameraTrack);
	_ReadJSONChannel(reader, "camera_zoom", fCameraZoom);
	_ReadJSONChannel(reader, "camera_roll", fCameraRoll);
	_SetChildFramesAfterRead();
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
	_ReadJSONChannel(reader, "layer_ordering", fLayerOrder);
	_ReadJSONChannel(reader, "enable_physics", fPhysicsSwitch);
	reader.GetUInt("modification_date", fModificationDate, false);
	reader.ReadVector2("gravity", fGravity);
	reader.GetBool("use_baked_physics", fUsingBakedPhysics, false);
	reader.ReadArray("layers", false, [&](uint32_t) {
		std::unique_ptr<KovoLayer> child = ReadLayerFromJSON(reader, Document(), this);
		if (child != nullptr)
			AddLayer(std::move(child), false);
	});
	if (fLayerOrder.CountKeys() > 1)
		fLayerOrdering = true;
	// Sorted once, with the layer order complete: sorting after each child was quadratic.
	FullDepthSort(nullptr);
	return true;
}

GroupLayer::FlagScope::FlagScope(bool& flag)
    : fFlag(flag)
{
	fFlag = true;
}

GroupLayer::FlagScope::~FlagScope()
{
	fFlag = false;
}

GroupLayer::LegacyOrderScope::LegacyOrderScope(GroupLayer& group, int32_t version)
    : fGroup(group)
    , fIndexOrder(version <= kLastIndexOrderVersion)
{
	if (fIndexOrder) {
		fSaved = group.fLayerOrder;
		group.LayerOrderToIndices();
	}
}

GroupLayer::LegacyOrderScope::~LegacyOrderScope()
{
	if (fIndexOrder)
		fGroup.fLayerOrder = fSaved;
}

void GroupLayer::_WriteJSONChannel(
    KovoDocWriter& writer, const char* key, const AnimChannel& channel)
{
	writer.Key(key);
	channel.WriteJSON(writer, true, false);
}

void GroupLayer::_ReadJSONChannel(KovoDocReader& reader, const char* key, AnimChannel& channel)
{
	reader.ReadObject(key, false, [&]() { (void)channel.ReadJSON(reader, false, false); });
}

void GroupLayer::_WriteJSONSettings(KovoDocWriter& writer)
{
	writer.WriteString("type", ClassName());
	writer.WriteBool("expanded", fExpanded);
	writer.WriteInt("group_mask", fGroupMask);
	writer.WriteBool("depth_sort", fDepthSorted);
	writer.WriteBool("distance_sort", fDistanceSorted);
	if (fLayerOrdering)
		writer.WriteBool("animated_layer_order", true);
	_WriteJSONChannel(writer, "layer_ordering", fLayerOrder);
}

void GroupLayer::_WriteJSONChildren(KovoDocWriter& writer)
{
	if (fChildrenNotWritten)
		return;
	writer.StartArray("layers");
	for (const std::unique_ptr<KovoLayer>& child : fLayers)
		child->WriteJSONObject(writer);
	writer.EndArray();
}

bool GroupLayer::_HasCameraAnimation() const
{
	return fCameraTrack.CountKeys() > 1 || fCameraZoom.CountKeys() > 1
	    || fCameraRoll.CountKeys() > 1;
}

void GroupLayer::WriteLegacy(VD_IoStream& stream)
{
	const LegacyOrderScope order(*this, stream.Version());

	WriteLine(stream, "{");
	stream.IncreaseIndent();
	WriteLegacyProperties(stream);
	stream.WriteNewline();
	WriteLine(stream, "### group layer values");
	_WriteLegacySettings(stream);
	WriteLine(stream, "enable_physics ");
	fPhysicsSwitch.WriteLegacy(stream, true, false);
	stream.WriteIndent();
	stream.WriteText("gravity ");
	stream.WriteFloat(fGravity.x);
	stream.WriteText(" ");
	stream.WriteFloat(fGravity.y);
	stream.WriteNewline();
	WriteBoolLine(stream, "use_baked_physics", fUsingBakedPhysics);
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
	_WriteLegacyChildren(stream);
	stream.DecreaseIndent();
	WriteLine(stream, "}");

}

bool GroupLayer::ReadLegacy(VD_IoStream& stream)
{
	fLoading = true;
	_ResetForRead();
	ClearActions();
	if (!fChildrenNotWritten)
		DeleteAllLayers();
	fOrdered.clear();

	const LegacyReadForm form = {kSourcePath, kFirstCheck, true};
	int32_t groupMask = fGroupMask;
	bool groupMaskRead = false;
	const bool read = _ReadLegacyBlock(stream, form, groupMask, groupMaskRead);
	if (!read) {
		// The children read before the failure stay, drawn and at the group's frame.
		FullDepthSort(nullptr);
		fLoading = false;
		_SetChildFramesAfterRead();
		return false;
	}

	if (stream.Version() <= kLastIndexOrderVersion)
		LayerOrderToUUIDs();
	if (fLayerOrder.CountKeys() > 1)
		fLayerOrdering = true;
	// Sorted once, with the layer order complete: sorting after each child was quadratic.
	FullDepthSort(nullptr);
	fLoading = false;
	_SetChildFramesAfterRead();
	if (stream.Version() < kFirstStoredMaskVersion && groupMaskRead && groupMask != 0)
		SetGroupMask(groupMask);
	RefreshFromPsd(true, false);
	return true;
}

void GroupLayer::_WriteLegacySettings(VD_IoStream& stream)
{
	WriteBoolLine(stream, "expanded", fExpanded);
	WriteIntLine(stream, "group_mask", fGroupMask);
	WriteBoolLine(stream, "depth_sort", fDepthSorted);
	WriteBoolLine(stream, "distance_sort", fDistanceSorted);
	if (fLayerOrdering)
		WriteBoolLine(stream, "animated_layer_order", true);
	WriteLine(stream, "layer_ordering");
	fLayerOrder.WriteLegacy(stream, true, false);
}

void GroupLayer::_WriteLegacyChildren(VD_IoStream& stream)
{
	if (fChildrenNotWritten)
		return;
	stream.WriteNewline();
	WriteLine(stream, "### sub-layers");
	for (const std::unique_ptr<KovoLayer>& child : fLayers) {
		WriteIntLine(stream, "layer_type", child->LayerType());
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

bool GroupLayer::_ReadLegacyBlock(
    VD_IoStream& stream, const LegacyReadForm& form, int32_t& groupMask, bool& groupMaskRead)
{
	const auto readError = [&](int32_t check) {
		return SetReadError(stream, form.sourcePath, form.firstCheck + check);
	};
	VD_String word;
	for (;;) {
		if (!stream.ReadWordString(word))
			return readError(kCheckNoWord);
		const char* key = word.Buffer();
		if (std::strcmp(key, "{") == 0)
			continue;
		if (key[0] == '\0' || std::strcmp(key, "}") == 0)
			return true;
		if (key[0] == '#') {
			stream.SkipLine();
		} else if (std::strcmp(key, "expanded") == 0) {
			if (!stream.ReadBool(fExpanded))
				return readError(kCheckExpanded);
		} else if (std::strcmp(key, "group_mask") == 0) {
			if (!stream.ReadLong(groupMask))
				return readError(kCheckGroupMask);
			fGroupMask = groupMask;
			groupMaskRead = true;
		} else if (std::strcmp(key, "depth_sort") == 0) {
			if (!stream.ReadBool(fDepthSorted))
				return readError(kCheckDepthSort);
		} else if (std::strcmp(key, "distance_sort") == 0) {
			if (!stream.ReadBool(fDistanceSorted))
				return readError(kCheckDistanceSort);
		} else if (std::strcmp(key, "animated_layer_order") == 0) {
			if (!stream.ReadBool(fLayerOrdering))
				return readError(kCheckAnimatedOrder);
		} else if (std::strcmp(key, "use_baked_physics") == 0) {
			if (!stream.ReadBool(fUsingBakedPhysics))
				return readError(kCheckBakedPhysics);
		} else if (std::strcmp(key, "layer_ordering") == 0) {
			if (!fLayerOrder.ReadLegacy(stream, true, false))
				return readError(kCheckLayerOrdering);
		} else if (std::strcmp(key, "enable_physics") == 0) {
			if (stream.Version() <= kLastPlainPhysicsVersion) {
				if (form.keepsPhysics) {
					fPhysicsSwitch.Clear(TotalTimingOffset());
					fPhysicsSwitch.SetValue(0, false);
				}
				bool on = false;
				if (!stream.ReadBool(on))
					return readError(kCheckPlainPhysics);
				if (form.keepsPhysics)
					fPhysicsSwitch.SetValue(0, on);
			} else if (!fPhysicsSwitch.ReadLegacy(stream, true, false)) {
				return readError(kCheckPhysics);
			}
		} else if (std::strcmp(key, "gravity") == 0) {
			VD_Vector2 gravity;
			if (!stream.ReadFloat(gravity.x) || !stream.ReadFloat(gravity.y))
				return readError(kCheckGravity);
			fGravity = gravity;
		} else if (std::strcmp(key, "layer_type") == 0) {
			int32_t type = 0;
			if (!stream.ReadLong(type))
				return readError(kCheckLayerType);
			// Refused before the child is read, so that no nesting can exhaust the stack.
			if (_NestingLevel() >= kMaxLayerDepth) {
				stream.SetErrorIfEmpty(TooDeepText());
				return false;
			}
			std::unique_ptr<KovoLayer> child = CreateLayerByType(type);
			child->SetDocument(Document());
			child->SetParent(this);
			if (!child->ReadLegacy(stream)) {
				child.reset();
				return readError(kCheckChildBlock);
			}
			AddLayer(std::move(child), false);
		} else {
			const LegacyKeywordRead own = _ReadLegacyKeyword(stream, key);
			if (own == LegacyKeywordRead::kFailed)
				return false;
			// The common reader sets the unknown-keyword or read-error text.
			if (own == LegacyKeywordRead::kNotOwn && !ReadLegacyProperty(stream, word))
				return false;
		}
	}
}

int32_t GroupLayer::_NestingLevel() const
{
	int32_t level = 0;
	for (const KovoLayer* layer = this; layer != nullptr; layer = layer->Parent())
		level++;
	return level;
}

bool GroupLayer::_ReadInsideGroupRead() const
{
	const KovoLayer* parent = Parent();
	return parent != nullptr && parent->IsGroupType()
	    && static_cast<const GroupLayer*>(parent)->IsLoading();
}

void GroupLayer::_SetChildFramesAfterRead()
{
	if (_ReadInsideGroupRead())
		return;
	const int32_t docFrame = fCurFrame - TotalTimingOffset();
	for (const std::unique_ptr<KovoLayer>& child : fLayers)
		child->SetCurFrame(docFrame, false, false);
}

GroupLayer::LegacyKeywordRead GroupLayer::_ReadLegacyKeyword(VD_IoStream& stream, const char* key)
{
	AnimChannel* channel = nullptr;
	int32_t check = 0;
	if (std::strcmp(key, "camera_track") == 0) {
		channel = &fCameraTrack;
		check = kCheckCameraTrack;
	} else if (std::strcmp(key, "camera_zoom") == 0) {
		channel = &fCameraZoom;
		check = kCheckCameraZoom;
	} else if (std::strcmp(key, "camera_roll") == 0) {
		channel = &fCameraRoll;
		check = kCheckCameraRoll;
	} else {
		return LegacyKeywordRead::kNotOwn;
	}
	if (!channel->ReadLegacy(stream, true, false)) {
		(void)SetReadError(stream, kSourcePath, check);
		return LegacyKeywordRead::kFailed;
	}
	return LegacyKeywordRead::kRead;
}
