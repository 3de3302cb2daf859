// Groups built from a layered Photoshop file follow the file: layers that appear in it get an
// image layer, layers that vanish from it lose theirs, and what the artist kept is left alone.
#include "lib_kovo/group/grouplayer.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/image/imagelayer.h"
#include "vd_base/foundation/vd_stringlist.h"
#include "vd_base/foundation/vd_thread.h"
#include "vd_media/pictures/vd_psdlayerinfo.h"
#include "vd_media/pictures/vd_psdreader.h"

namespace {

constexpr char kPsdLayersKey[] = "psd_layers";
constexpr char kPhotoshopType[] = "image/x-photoshop";
// Flag bit of a layer record that hides the layer.
constexpr uint8_t kPsdHiddenFlag = 2;

const VD_Path::SettleClock* sPsdSettleClock = nullptr;

bool IsGroupLike(const KovoLayer& layer)
{
	const int32_t type = layer.LayerType();
	return type >= LT_GROUP && type <= LT_PARTICLE;
}

bool IsPsdImage(const KovoLayer& layer)
{
	return layer.LayerType() == LT_IMAGE
	    && static_cast<const ImageLayer&>(layer).SourceImage().MimeType().Equals(kPhotoshopType);
}

// Whether the text is a whole decimal integer, sign allowed.
bool IsInteger(const std::string& text)
{
	if (text.empty())
		return false;
	char* end = nullptr;
	(void)std::strtol(text.c_str(), &end, 10);
	return end != nullptr && *end == '\0';
}

std::vector<std::string> SplitAt(const char* text, char separator)
{
	std::vector<std::string> pieces;
	std::string piece;
	for (const char* c = text; *c != '\0'; c++) {
		if (*c == separator) {
			pieces.push_back(piece);
			piece.clear();
		} else {
			piece += *c;
		}
	}
	pieces.push_back(piece);
	return pieces;
}

// The saved descriptions of a "psd_layers" text. Entries of the current form are separated by
// "~" and each is an encoded description ("index|id|group path"); the older form separated bare
// layer ids by "|". A text without "~" is of the older form only when every entry is an
// integer: a single current entry has a group path, which is a number only for a layer named
// by one, and the refresh writes a single entry with a closing "~" so that its own lists never
// look like ids. Empty entries are skipped.
std::vector<VD_PsdLayerInfo> DecodeStoredLayers(const char* text)
{
	std::vector<VD_PsdLayerInfo> stored;
	const bool current = std::strchr(text, '~') != nullptr;
	std::vector<std::string> entries = SplitAt(text, current ? '~' : '|');
	bool olderForm = !current;
	if (olderForm) {
		for (const std::string& entry : entries) {
			if (!entry.empty() && !IsInteger(entry))
				olderForm = false;
		}
		if (!olderForm)
			entries = {std::string(text)};
	}
	for (const std::string& entry : entries) {
		if (entry.empty())
			continue;
		VD_PsdLayerInfo info;
		if (olderForm)
			info.layerId = static_cast<int32_t>(std::strtol(entry.c_str(), nullptr, 10));
		else
			info.Decode(entry.c_str());
		stored.push_back(info);
	}
	return stored;
}

// The file layer an image layer shows, resolved in the open file; -1 when it is gone.
int32_t ResolvedIndex(const ImageLayer& image, VD_PsdReader& reader)
{
	VD_PsdLayerInfo info;
	info.Decode(image.PsdLayerIdentifier().Buffer());
	return reader.FindLayer(info);
}

} // namespace

void GroupLayer::SetPsdSettleClock(const VD_Path::SettleClock* clock)
{
	sPsdSettleClock = clock;
}

bool GroupLayer::ReloadChangedFiles(bool force)
{
	bool reloaded = false;
	for (int32_t i = 0; i < CountLayers(); i++) {
		if (fLayers[i]->ReloadChangedFiles(force))
			reloaded = true;
	}
	const int32_t before = CountLayers();
	RefreshFromPsd(force, true);
	return reloaded || CountLayers() != before;
}

ImageLayer* GroupLayer::FindPsdImageLayer() const
{
	for (const std::unique_ptr<KovoLayer>& child : fLayers) {
		if (IsPsdImage(*child))
			return static_cast<ImageLayer*>(child.get());
		if (IsGroupLike(*child)) {
			if (ImageLayer* found = static_cast<const GroupLayer&>(*child).FindPsdImageLayer())
				return found;
		}
	}
	return nullptr;
}

ImageLayer* GroupLayer::FindPsdLayerChild(
    const char* path, VD_PsdReader& reader, int32_t index) const
{
	for (const std::unique_ptr<KovoLayer>& child : fLayers) {
		if (child->LayerType() == LT_IMAGE) {
			auto* image = static_cast<ImageLayer*>(child.get());
			if (image->SourceImage().Equals(path) && ResolvedIndex(*image, reader) == index)
				return image;
		} else if (IsGroupLike(*child)) {
			if (ImageLayer* found
			    = static_cast<const GroupLayer&>(*child).FindPsdLayerChild(path, reader, index))
				return found;
		}
	}
	return nullptr;
}

void GroupLayer::RemoveVanishedPsdLayers(VD_PsdReader& reader)
{
	const VD_Path path = reader.Path();
	for (int32_t i = CountLayers() - 1; i >= 0; i--) {
		KovoLayer* child = fLayers[i].get();
		if (IsGroupLike(*child)) {
			static_cast<GroupLayer*>(child)->RemoveVanishedPsdLayers(reader);
			continue;
		}
		if (child->LayerType() != LT_IMAGE)
			continue;
		const auto* image = static_cast<const ImageLayer*>(child);
		if (image->SourceImage().Equals(path) && ResolvedIndex(*image, reader) < 0)
			(void)RemoveLayer(child, true);
	}
}

void GroupLayer::RefreshFromPsd(bool force, bool markDirty)
{
	if (fDocument == nullptr || IsReferenceExternal())
		return;
	// The document of a worker's render is never refreshed; a document being read is.
	if (!IsMainThread() && !fDocument->IsLoading())
		return;

	VD_String storedText;
	if (!fApplicationData.FindString(kPsdLayersKey, storedText) || storedText.IsEmpty())
		return;
	const std::vector<VD_PsdLayerInfo> stored = DecodeStoredLayers(storedText.Buffer());

	const ImageLayer* shown = nullptr;
	for (const std::unique_ptr<KovoLayer>& child : fLayers) {
		if (IsPsdImage(*child)) {
			shown = static_cast<const ImageLayer*>(child.get());
			break;
		}
	}
	if (shown == nullptr)
		shown = FindPsdImageLayer();
	if (shown == nullptr)
		return;
	const VD_Path file(shown->SourceImage());

	if (!force) {
		const uint32_t modified = sPsdSettleClock != nullptr
		    ? file.WaitUntilUnchangedSince(fModificationDate, *sPsdSettleClock)
		    : file.WaitUntilUnchangedSince(fModificationDate);
		if (modified == fModificationDate)
			return;
	}
	VD_PsdReader reader;
	if (reader.Open(file.Buffer()) != 0)
		return;
	fModificationDate = file.ModificationTime();

	VD_String list;
	for (int32_t i = 0; i < reader.LayerCount(); i++) {
		if (reader.LayerSectionType(i) != 0)
			continue;
		VD_PsdLayerInfo description;
		bool known = false;
		for (const VD_PsdLayerInfo& entry : stored) {
			VD_PsdLayerInfo candidate = entry;
			if (reader.FindLayer(candidate) == i) {
				description = candidate;
				known = true;
				break;
			}
		}
		if (!known) {
			const int32_t id = reader.LayerId(i);
			description.layerId = id < 0 ? -2 : id;
			description.path = reader.LayerGroupPath(i);
			description.name = reader.LayerName(i);
			description.layerIndex = i;
		}
		if (!list.IsEmpty())
			list.Append("~");
		list.Append(description.Encode());
		// A kept image layer stays as the artist left it, and a deleted one stays deleted.
		if (!known)
			_AddPsdImageLayer(file, reader, i, description, markDirty);
	}
	// One entry gets a closing "~", so that it is never read as the older list of ids.
	if (!list.IsEmpty() && list.FindChar('~') < 0)
		list.Append("~");
	fApplicationData.Set(kPsdLayersKey, list.Buffer());
	RemoveVanishedPsdLayers(reader);
}

void GroupLayer::_AddPsdImageLayer(const VD_Path& file, VD_PsdReader& reader, int32_t index,
    const VD_PsdLayerInfo& description, bool markDirty)
{
	if (markDirty)
		fDocument->SetDirty();
	auto image = std::make_unique<ImageLayer>();
	image->SetBlendingMode(BlendModeFromPSDKey(reader.LayerBlendKey(index)));
	image->SetDocument(fDocument);
	image->SetName("");
	// The selector is the layer's description, so that the layer is found again after the file
	// was edited.
	std::string source = file.Buffer();
	source += "*";
	source += description.Encode().Buffer();
	source += "*";
	// The size is unset before the source: the source's load sizes and places the layer from
	// the file, and a load of a picture already there would leave an unset size as it is.
	image->SetImageSize(-1.0f, -1.0f);
	image->SetSourceImage(source.c_str());
	image->LoadImage(32, fDocument);
	if ((reader.LayerFlags(index) & kPsdHiddenFlag) != 0)
		image->SetVisible(false);

	if (index == reader.LayerCount() - 1 || CountLayers() == 0) {
		(void)AddLayer(std::move(image), true);
		return;
	}
	if (index > 0) {
		ImageLayer* below = FindPsdLayerChild(file.Buffer(), reader, index - 1);
		KovoLayer* parent = below != nullptr ? below->Parent() : nullptr;
		if (parent != nullptr && parent->IsGroupType())
			static_cast<GroupLayer*>(parent)->InsertLayer(std::move(image), below, true, true);
		else
			(void)AddLayer(std::move(image), true);
		return;
	}
	InsertLayer(std::move(image), fLayers.front().get(), false, true);
}
