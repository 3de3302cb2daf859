// The switch layer's file forms: its JSON members and the older line-based block.
#include "lib_kovo/switch/switchlayer.h"

#include <cstring>

#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/document/kovodocreader.h"
#include "lib_kovo/document/kovodocwriter.h"
#include "vd_base/foundation/vd_iostream.h"
#include "vd_base/foundation/vd_iostreamerrors.h"
#include "vd_base/foundation/vd_iostreamlines.h"
#include "vd_base/foundation/vd_string.h"

namespace {

// Documents up to this format version store the layer order as child indices and have no
// frame-by-frame flag.
constexpr int32_t kLastIndexOrderVersion = 46;
// The source path the read-error texts name.
constexpr const char* kSourcePath = "Shared/LibKovo/lib_kovo/switchlayer";
// The number the switch layer's read-error checks count from.
constexpr int32_t kFirstCheck = 400;

// Numbers of the failed checks of the switch layer's own keywords.
enum : int32_t {
	kCheckFrameByFrame = 461,
	kCheckInterpolation = 462,
	kCheckSwitchData = 463,
	kCheckSwitchKeys = 464,
	kCheckSkeleton = 465
};

} // namespace

void SwitchLayer::WriteJSON(KovoDocWriter& writer)
{
	writer.WriteString("type", ClassName());
	writer.WriteBool("expanded", fExpanded);
	writer.WriteBool("frame_by_frame", fFrameByFrame);
	writer.WriteInt("previewAlignment", fPreviewAlignment);
	writer.WritePath("switch_data", fSwitchDataPath.Buffer());
	writer.WriteBool("switch_interpolation", fInterpolation);
	_WriteJSONChannel(writer, "switch_keys", fSwitchValues);
	writer.Key("skeleton");
	fSkeleton->WriteJSON(writer);
	_WriteJSONChildren(writer);
}

bool SwitchLayer::ReadJSON(KovoDocReader& reader)
{
	fSwitchDataPath = "";
	fActiveIndex = -1;
	if (!ReadJSONContent(reader))
		return false;
	{
		FlagScope loading(fLoading);
		fSkeleton->Clear();
		reader.ReadObject("skeleton", false, [&]() { (void)fSkeleton->ReadJSON(reader); });
		reader.GetBool("frame_by_frame", fFrameByFrame, false);
		VD_String path;
		if (reader.ReadRootedPathMember("switch_data", path))
			fSwitchDataPath = path;
		reader.GetBool("switch_interpolation", fInterpolation, false);
		_ReadJSONChannel(reader, "switch_keys", fSwitchValues);
		_ClearPhysicsSwitch();
	}
	RefreshFromPsd(true, false);
	fPreviewAlignment = 0;
	reader.GetInt("previewAlignment", fPreviewAlignment, false);
	// Inside a group being read, the outermost read gives the whole tree its frame once.
	if (!_ReadInsideGroupRead())
		SetCurFrame(0, false, false);
	return true;
}

void SwitchLayer::WriteLegacy(VD_IoStream& stream)
{
	const LegacyOrderScope order(*this, stream.Version());

	WriteLine(stream, "{");
	stream.IncreaseIndent();
	WriteLegacyProperties(stream);
	stream.WriteNewline();
	WriteLine(stream, "### switch layer values");
	WriteBoolLine(stream, "expanded", fExpanded);
	if (!order.IndexOrder())
		WriteBoolLine(stream, "frame_by_frame", fFrameByFrame);
	stream.WriteIndent();
	stream.WriteText("switch_data ");
	stream.WritePath(fSwitchDataPath.Buffer());
	stream.WriteNewline();
	WriteBoolLine(stream, "switch_interpolation", fInterpolation);
	WriteLine(stream, "switch_keys");
	fSwitchValues.WriteLegacy(stream, true, false);
	WriteLine(stream, "skeleton");
	fSkeleton->WriteLegacy(stream);
	_WriteLegacyChildren(stream);
	stream.DecreaseIndent();
	WriteLine(stream, "}");

}

bool SwitchLayer::ReadLegacy(VD_IoStream& stream)
{
	fLoading = true;
	_ResetForRead();
	fSwitchDataPath = "";
	fActiveIndex = -1;
	ClearActions();
	if (!fChildrenNotWritten)
		DeleteAllLayers();
	fOrdered.clear();
	fSkeleton->Clear();

	const LegacyReadForm form = {kSourcePath, kFirstCheck, true};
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
	// Sorted once when the children are in, not after each one.
	FullDepthSort(nullptr);
	_ClearPhysicsSwitch();
	fLoading = false;
	// Inside a group being read, the outermost read gives the whole tree its frame once.
	if (!_ReadInsideGroupRead())
		SetCurFrame(0, false, false);
	RefreshFromPsd(true, false);
	return true;
}

SwitchLayer::LegacyKeywordRead SwitchLayer::_ReadLegacyKeyword(
    VD_IoStream& stream, const char* key)
{
	const auto failed = [&](int32_t check) {
		(void)SetReadError(stream, kSourcePath, check);
		return LegacyKeywordRead::kFailed;
	};
	if (std::strcmp(key, "frame_by_frame") == 0) {
		if (!stream.ReadBool(fFrameByFrame))
			return failed(kCheckFrameByFrame);
	} else if (std::strcmp(key, "switch_interpolation") == 0) {
		if (!stream.ReadBool(fInterpolation))
			return failed(kCheckInterpolation);
	} else if (std::strcmp(key, "switch_data") == 0) {
		VD_String path;
		if (!stream.ReadPath(path))
			return failed(kCheckSwitchData);
		fSwitchDataPath = path;
	} else if (std::strcmp(key, "switch_keys") == 0) {
		if (!fSwitchValues.ReadLegacy(stream, true, false))
			return failed(kCheckSwitchKeys);
	} else if (std::strcmp(key, "skeleton") == 0) {
		if (!fSkeleton->ReadLegacy(stream))
			return failed(kCheckSkeleton);
	} else {
		return LegacyKeywordRead::kNotOwn;
	}
	return LegacyKeywordRead::kRead;
}
