#include "lib_kovo/layers/layercomp.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/document/kovodocreader.h"
#include "lib_kovo/document/kovodocwriter.h"
#include "lib_kovo/layers/kovolayer.h"
#include "vd_base/foundation/vd_iostreamerrors.h"
#include "vd_base/foundation/vd_iostream.h"
#include "vd_base/foundation/vd_iostreamlines.h"
#include "vd_base/foundation/vd_objectgone.h"
#include "vd_base/foundation/vd_statics.h"
#include "vd_base/foundation/vd_stringlist.h"

namespace {

constexpr const char* kSourcePath = "Shared/LibKovo/lib_kovo/layercomp";
// Versions up to this one stored no composition uuid.
constexpr int32_t kLastVersionWithoutUUID = 46;

// Numbers of the failed checks of the older text reader, as the error texts give them.
enum : int32_t { kCheckNoWord = 237, kCheckLayerID = 249, kCheckName = 253, kCheckUUID = 256 };

} // namespace

LayerComp::LayerComp()
    : fUUID(NewUuidText())
{
}

LayerComp::LayerComp(const LayerComp& other) = default;

LayerComp& LayerComp::operator=(const LayerComp& other) = default;

LayerComp::~LayerComp()
{
	// Script objects that refer to it or its fields turn into script errors.
	NotifyObjectGone(this, sizeof(*this));
}

std::unique_ptr<LayerComp> LayerComp::Clone() const
{
	return std::make_unique<LayerComp>(*this);
}

const char* LayerComp::ClassName() const
{
	return "LayerComp";
}

bool LayerComp::IsKindOf(const char* name) const
{
	if (name == nullptr)
		return false;
	if (std::strcmp(name, "LayerComp") == 0)
		return true;
	return VD_Object::IsKindOf(name);
}

const char* LayerComp::Describe() const
{
	VD_String& description = _DescriptionCache();
	description.Set(
	    VD_String("%s (%p) \"%s\"", ClassName(), static_cast<const void*>(this), fName.Buffer()));
	return description.Buffer();
}

const char* LayerComp::LayerID(int32_t index) const
{
	if (index < 0 || index >= CountLayers())
		return nullptr;
	return fLayerIDs[index].c_str();
}

void LayerComp::AddLayer(const KovoLayer* layer)
{
	if (layer != nullptr)
		AddLayerID(layer->UUID());
}

void LayerComp::RemoveLayer(const KovoLayer* layer)
{
	if (layer != nullptr)
		RemoveLayerID(layer->UUID());
}

// std::string compares through char_traits<char>, which orders bytes as unsigned.
void LayerComp::AddLayerID(const char* uuid)
{
	if (uuid == nullptr)
		return;
	const auto at = std::lower_bound(fLayerIDs.begin(), fLayerIDs.end(), uuid);
	if (at == fLayerIDs.end() || *at != uuid)
		fLayerIDs.insert(at, uuid);
}

void LayerComp::RemoveLayerID(const char* uuid)
{
	if (uuid == nullptr)
		return;
	const auto at = std::lower_bound(fLayerIDs.begin(), fLayerIDs.end(), uuid);
	if (at != fLayerIDs.end() && *at == uuid)
		fLayerIDs.erase(at);
}

void LayerComp::RemoveLayerIDs(const VD_StringList& uuids)
{
	for (int32_t i = 0; i < uuids.Count(); i++)
		RemoveLayerID(uuids.StringAt(i));
}

bool LayerComp::ContainsLayerID(const char* uuid) const
{
	return uuid != nullptr && std::binary_search(fLayerIDs.begin(), fLayerIDs.end(), uuid);
}

bool LayerComp::ContainsLayer(const KovoLayer* layer) const
{
	return layer != nullptr && ContainsLayerID(layer->UUID());
}

bool LayerComp::AutoAddChildLayers(const KovoDoc* document, const KovoLayer* layer)
{
	if (document == nullptr || (!fAutoAddSwitchChildren && !fAutoAddGroupChildren))
		return false;
	if (layer == nullptr) {
		bool added = false;
		for (int32_t i = 0; i < document->CountLayers(); i++) {
			const KovoLayer* top = document->Layer(i);
			if (top != nullptr && top->IsGroupType())
				added = AutoAddChildLayers(document, top) || added;
		}
		return added;
	}
	if (!layer->IsGroupType())
		return false;
	const auto* group = dynamic_cast<const GroupLayer*>(layer);
	if (group == nullptr)
		return false;

	const bool takesChildren
	    = ContainsLayer(layer) && (fAutoAddGroupChildren || layer->LayerType() == LT_SWITCH);
	bool added = false;
	for (int32_t i = 0; i < group->CountLayers(); i++) {
		const KovoLayer* child = group->Layer(i);
		if (child == nullptr)
			continue;
		if (takesChildren && !ContainsLayer(child)) {
			AddLayer(child);
			added = true;
		}
		if (child->IsGroupType())
			added = AutoAddChildLayers(document, child) || added;
	}
	return added;
}

void LayerComp::_Reset()
{
	fLayerIDs.clear();
	fName.Set("");
	fAutoAddSwitchChildren = false;
	fAutoAddGroupChildren = false;
}

void LayerComp::WriteJSON(KovoDocWriter& writer) const
{
	writer.StartObject();
	writer.WriteString("name", fName.Buffer());
	writer.WriteString("uuid", fUUID.Buffer());
	writer.WriteBool("layercomp_autoaddswitchchildren", fAutoAddSwitchChildren);
	writer.WriteBool("layercomp_autoaddsgroupchildren", fAutoAddGroupChildren);
	writer.WriteArray("layer_ids", [this](KovoDocWriter& array) {
		for (const std::string& uuid : fLayerIDs)
			array.WriteStringValue(uuid.c_str());
	});
	writer.EndObject();
}

bool LayerComp::ReadJSON(KovoDocReader& reader)
{
	_Reset();
	reader.GetString("name", fName);
	reader.GetString("uuid", fUUID);
	reader.GetBool("layercomp_autoaddswitchchildren", fAutoAddSwitchChildren, false);
	reader.GetBool("layercomp_autoaddsgroupchildren", fAutoAddGroupChildren, false);
	reader.ReadArray("layer_ids", false, [this, &reader](uint32_t) {
		const char* uuid = nullptr;
		if (reader.CurrentString(uuid))
			AddLayerID(uuid);
	});
	return true;
}

void LayerComp::WriteLegacy(VD_IoStream& stream) const
{
	WriteLine(stream, "### layer comp");
	WriteQuotedLine(stream, "name", fName.Buffer());
	if (stream.Version() > kLastVersionWithoutUUID)
		WriteQuotedLine(stream, "uuid", fUUID.Buffer());
	WriteLine(stream, "{");
	stream.IncreaseIndent();
	for (const std::string& uuid : fLayerIDs)
		WriteQuotedLine(stream, "layer_id", uuid.c_str());
	stream.DecreaseIndent();
	WriteLine(stream, "}");
}

bool LayerComp::ReadLegacy(VD_IoStream& stream)
{
	_Reset();
	VD_String word;
	VD_String text;
	for (;;) {
		if (!stream.ReadWordString(word))
			return SetReadError(stream, kSourcePath, kCheckNoWord);
		const char* keyword = word.Buffer();
		if (std::strcmp(keyword, "{") == 0)
			continue;
		if (keyword[0] == '\0' || std::strcmp(keyword, "}") == 0)
			return true;
		if (keyword[0] == '#') {
			stream.SkipLine();
			continue;
		}
		if (std::strcmp(keyword, "layer_id") == 0) {
			if (!stream.ReadString(text))
				return SetReadError(stream, kSourcePath, kCheckLayerID);
			AddLayerID(text.Buffer());
		} else if (std::strcmp(keyword, "name") == 0) {
			if (!stream.ReadString(fName))
				return SetReadError(stream, kSourcePath, kCheckName);
		} else if (std::strcmp(keyword, "uuid") == 0) {
			if (!stream.ReadString(fUUID))
				return SetReadError(stream, kSourcePath, kCheckUUID);
		} else {
			return SetUnknownKeywordError(stream, keyword);
		}
	}
}
