#include "vd_media/pictures/vd_psdreader.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_imageops.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_encoding.h"
#include "vd_base/foundation/vd_rect.h"
#include "vd_media/pictures/vd_byteorder.h"
#include "vd_media/pictures/vd_imagefiles.h"
#include "vd_media/pictures/vd_imagefiles_p.h"
#include "vd_media/pictures/vd_imagestatus.h"
#include "vd_media/pictures/vd_psdlayerinfo.h"
#include "vd_media/pictures/vd_psdparser.h"

namespace {

// The largest layer read into memory at once: 2^28 pixels (1 GiB). Bigger rectangles come only
// from damaged files, and allocating them would exhaust memory before any pixel is checked.
constexpr int64_t kMaxLayerPixels = int64_t(1) << 28;
constexpr int64_t kMaxLayerSide = 300000;
// The layers of a file flattened in place of its merged image: at most this many pixels are
// decoded in all.
constexpr int64_t kMaxFlattenPixels = 4 * kMaxImageFilePixels;
// Layer flags: the layer is hidden.
constexpr uint8_t kHiddenFlag = 0x02;
// Section types of a layer record: a group's own record, open or closed, and its end marker.
constexpr uint32_t kOpenGroup = 1;
constexpr uint32_t kClosedGroup = 2;
constexpr uint32_t kGroupEndMarker = 3;

// Codes for the colour modes that the parser refuses.
VD_ImageStatus CodeOfColorMode(int32_t mode)
{
	switch (mode) {
	case 4:
		return kImageCmykMode;
	case 0:
		return kImageBitmapMode;
	case 1:
		return kImageGreyscaleMode;
	case 7:
		return kImageMultichannelMode;
	case 8:
		return kImageDuotoneMode;
	case 9:
		return kImageLabMode;
	default:
		return kImageRefused;
	}
}

// The index among matches nearest to hint, the lower one winning ties; the first without hint.
int32_t PickNearest(const std::vector<int32_t>& matches, int32_t hint)
{
	if (matches.empty())
		return -1;
	if (hint < 0)
		return matches.front();
	int32_t best = matches.front();
	for (const int32_t i : matches) {
		if (std::abs(int64_t(i) - hint) < std::abs(int64_t(best) - hint))
			best = i;
	}
	return best;
}

// Straight-alpha source over of layer onto canvas with its top-left pixel at (left, top); the
// canvas's own transparency counts, so colour under a clear pixel never shows.
void PlaceOver(const VD_PixelBuffer& layer, VD_PixelBuffer& canvas, int32_t left, int32_t top)
{
	// The part of the layer on the canvas, in the layer's own pixels.
	const int64_t x0 = std::max<int64_t>(0, -int64_t(left));
	const int64_t y0 = std::max<int64_t>(0, -int64_t(top));
	const int64_t x1 = std::min<int64_t>(layer.width, int64_t(canvas.width) - left);
	const int64_t y1 = std::min<int64_t>(layer.height, int64_t(canvas.height) - top);
	for (int64_t y = y0; y < y1; y++) {
		const auto* from
		    = reinterpret_cast<const uint32_t*>(layer.data + ptrdiff_t(y) * layer.rowBytes);
		auto* to = reinterpret_cast<uint32_t*>(canvas.data + ptrdiff_t(y + top) * canvas.rowBytes);
		for (int64_t x = x0; x < x1; x++) {
			const uint32_t s = from[x];
			uint32_t& d = to[x + left];
			const uint32_t sa = s >> 24;
			const uint32_t da = d >> 24;
			if (sa == 0)
				continue;
			if (sa == 255 || da == 0) {
				d = s;
				continue;
			}
			// Alpha and colour weights in units of 1/255^2.
			const uint32_t under = da * (255 - sa);
			const uint32_t total = sa * 255 + under;
			uint32_t out = (total + 127) / 255 << 24;
			for (int32_t shift = 0; shift < 24; shift += 8) {
				const uint32_t colour
				    = (((s >> shift) & 0xFF) * sa * 255 + ((d >> shift) & 0xFF) * under + total / 2)
				    / total;
				out |= colour << shift;
			}
			d = out;
		}
	}
}

VD_String CleanName(const char* stored)
{
	VD_String name(stored != nullptr ? stored : "");
	for (int32_t i = 0; i < name.Length(); i++) {
		const char c = name.CharAt(i);
		if (uint8_t(c) >= 0x80)
			name.SetCharAt(i, '?');
		else if (c == '|' || c == '/' || c == '~')
			name.SetCharAt(i, '-');
	}
	return name;
}

// The bytes of a Photoshop merged image after its compression code, read from file there: raw
// planes, or PackBits row lengths and their rows; -1 when the header's size is beyond any file
// or the compression unknown. Lengths are read only while the file holds them (within `left`).
int64_t PhotoshopMergedBytes(
    FILE* file, const uint8_t* header, bool large, uint8_t compression, int64_t left)
{
	const int64_t channels = int64_t(BigEndian(header + 12, 2));
	const int64_t rows = int64_t(BigEndian(header + 14, 4));
	const int64_t columns = int64_t(BigEndian(header + 18, 4));
	const int64_t depth = int64_t(BigEndian(header + 22, 2));
	constexpr int64_t kLargestSide = 300000;
	if (rows > kLargestSide || columns > kLargestSide || depth > 32)
		return -1;
	if (compression == 0)
		return channels * rows * ((columns * depth + 7) / 8);
	if (compression != 1)
		return -1;
	const int64_t countBytes = large ? 4 : 2;
	const int64_t table = channels * rows * countBytes;
	if (table > left)
		return table;
	int64_t total = table;
	uint8_t chunk[4096];
	for (int64_t done = 0; done < table;) {
		const size_t want = size_t(std::min<int64_t>(sizeof(chunk), table - done));
		if (std::fread(chunk, 1, want, file) != want)
			return -1;
		for (size_t i = 0; i + size_t(countBytes) <= want; i += size_t(countBytes)) {
			total += int64_t(BigEndian(chunk + i, int(countBytes)));
		}
		done += int64_t(want);
	}
	return total;
}

} // namespace

std::string PhotoshopDamage(const char* path)
{
	using FilePtr = std::unique_ptr<FILE, int (*)(FILE*)>;
	errno = 0;
	FilePtr file(OpenRegularFileForReading(path), std::fclose);
	if (!file)
		return FileOpenFailureReason(path, errno).Buffer();
	if (std::fseek(file.get(), 0, SEEK_END) != 0)
		return "it could not be read";
	const int64_t size = std::ftell(file.get());
	constexpr int64_t kHeaderBytes = 26;
	uint8_t header[kHeaderBytes] = {};
	if (std::fseek(file.get(), 0, SEEK_SET) != 0
	    || std::fread(header, 1, sizeof(header), file.get()) < 4
	    || std::memcmp(header, "8BPS", 4) != 0)
		return "it is not a Photoshop file";
	if (size < kHeaderBytes)
		return "the file ends inside its header";
	// The large document format keeps the layer section's length in 8 bytes.
	const bool large = header[4] == 0 && header[5] == 2;
	struct Section {
		const char* name;
		int lengthBytes;
	};
	const Section sections[] = {{"colour mode data", 4}, {"image resources", 4},
	    {"layer and mask information", large ? 8 : 4}};
	int64_t at = kHeaderBytes;
	for (const Section& section : sections) {
		uint8_t length[8] = {};
		if (at + section.lengthBytes > size || std::fseek(file.get(), long(at), SEEK_SET) != 0
		    || std::fread(length, 1, size_t(section.lengthBytes), file.get())
		        != size_t(section.lengthBytes))
			return std::string("the file ends before its ") + section.name;
		const int64_t bytes = int64_t(BigEndian(length, section.lengthBytes));
		at += section.lengthBytes;
		if (bytes < 0 || bytes > size - at)
			return std::string("the file ends ") + std::to_string(bytes - (size - at))
			    + " bytes short inside its " + section.name;
		at += bytes;
	}
	uint8_t compression[2] = {};
	if (at + 2 > size || std::fseek(file.get(), long(at), SEEK_SET) != 0
	    || std::fread(compression, 1, 2, file.get()) != 2)
		return "the file ends before its merged image";
	at += 2;
	const int64_t merged
	    = PhotoshopMergedBytes(file.get(), header, large, compression[1], size - at);
	if (compression[0] == 0 && merged > size - at)
		return "the file ends " + std::to_string(merged - (size - at))
		    + " bytes short inside its merged image";
	return "its data is damaged";
}

struct VD_PsdLayerIndex {
	std::vector<std::string> names;
	// The innermost group holding each layer, -1 for none.
	std::vector<int32_t> groups;
	std::unordered_map<std::string, std::vector<int32_t>> byName;
	bool idsUnique = true;
};

namespace {

std::mutex sIndexLock;
// The index of the records parsed last, while any parser still holds them.
std::weak_ptr<const std::vector<VD_PsdLayerRecord>> sIndexedRecords;
std::shared_ptr<const VD_PsdLayerIndex> sIndex;

std::shared_ptr<const VD_PsdLayerIndex> MakeIndex(const std::vector<VD_PsdLayerRecord>& records)
{
	auto index = std::make_shared<VD_PsdLayerIndex>();
	const int32_t count = int32_t(records.size());
	index->names.resize(size_t(count));
	index->groups.assign(size_t(count), -1);
	// Groups lie above their members: a group's own record comes after them, its end marker
	// before them. Walking down from the top, a group record opens a group and an end marker
	// closes the innermost open one.
	std::vector<int32_t> open;
	std::set<int32_t> ids;
	for (int32_t i = count - 1; i >= 0; i--) {
		const VD_PsdLayerRecord& record = records[size_t(i)];
		index->names[size_t(i)] = CleanName(record.name.c_str()).Buffer();
		index->groups[size_t(i)] = open.empty() ? -1 : open.back();
		if (record.sectionType == 3) {
			if (!open.empty())
				open.pop_back();
		} else if (record.sectionType != 0) {
			open.push_back(i);
		}
		if (index->idsUnique && (record.layerId < 0 || !ids.insert(record.layerId).second))
			index->idsUnique = false;
	}
	for (int32_t i = 0; i < count; i++)
		index->byName[index->names[size_t(i)]].push_back(i);
	return index;
}

} // namespace

VD_PsdReader::VD_PsdReader()
    : fParser(std::make_unique<VD_PsdParser>())
{
}

VD_PsdReader::~VD_PsdReader()
{
	Close();
	fParser->Free();
}

VD_ImageStatus VD_PsdReader::Open(const char* path)
{
	Close();
	const int32_t result = fParser->Open(path);
	if (result != VD_PsdParser::kOk) {
		const VD_ImageStatus code = CodeOfColorMode(fParser->ColorMode());
		fParser->Close();
		return code;
	}
	fPath.Set(path);
	return kImageRead;
}

void VD_PsdReader::Close()
{
	fIdsUnique = -1;
	fIndex.reset();
	fParser->Close();
	fPath.Set("");
}

VD_Path VD_PsdReader::Path() const
{
	return fPath;
}

int32_t VD_PsdReader::LayerCount() const
{
	return fParser->LayerCount();
}

VD_Rect VD_PsdReader::DocumentRect() const
{
	uint32_t width = 0, height = 0;
	fParser->CanvasSize(width, height);
	return VD_Rect(0, 0, int32_t(std::min<uint32_t>(width, INT32_MAX)),
	    int32_t(std::min<uint32_t>(height, INT32_MAX)));
}

VD_String VD_PsdReader::LayerName(int32_t index) const
{
	return CleanName(fParser->LayerName(index));
}

VD_String VD_PsdReader::LayerGroupPath(int32_t index) const
{
	const VD_PsdLayerIndex& layers = _Index();
	if (index < 0 || size_t(index) >= layers.names.size())
		return LayerName(index);
	// The groups' names, outermost first; a group with an empty name adds no separator of its
	// own while nothing inside it has a name.
	std::string path;
	for (int32_t group = layers.groups[size_t(index)]; group >= 0;
	     group = layers.groups[size_t(group)])
		path = path.empty() ? layers.names[size_t(group)] : layers.names[size_t(group)] + "/" + path;
	if (!path.empty())
		path += "/";
	path += layers.names[size_t(index)];
	return VD_String(path.c_str());
}

const VD_PsdLayerIndex& VD_PsdReader::_Index() const
{
	if (fIndex != nullptr)
		return *fIndex;
	std::shared_ptr<const std::vector<VD_PsdLayerRecord>> records = fParser->SharedRecords();
	if (records == nullptr) {
		fIndex = std::make_shared<const VD_PsdLayerIndex>();
		return *fIndex;
	}
	const std::lock_guard<std::mutex> hold(sIndexLock);
	if (sIndex != nullptr && sIndexedRecords.lock() == records) {
		fIndex = sIndex;
	} else {
		fIndex = MakeIndex(*records);
		sIndex = fIndex;
		sIndexedRecords = records;
	}
	return *fIndex;
}

int32_t VD_PsdReader::LayerId(int32_t index) const
{
	const int32_t id = fParser->LayerId(index);
	return id < 0 ? -2 : id;
}

int32_t VD_PsdReader::LayerOpacity(int32_t index) const
{
	return fParser->LayerOpacity(index);
}

const char* VD_PsdReader::LayerBlendKey(int32_t index) const
{
	return fParser->BlendKey(index);
}

int32_t VD_PsdReader::LayerSectionType(int32_t index) const
{
	return int32_t(fParser->SectionType(index));
}

uint8_t VD_PsdReader::LayerFlags(int32_t index) const
{
	return fParser->LayerFlags(index);
}

VD_Rect VD_PsdReader::LayerBounds(int32_t index, bool tight)
{
	if (index < 0 || index >= LayerCount())
		return VD_Rect(0, 0, 0, 0);
	int32_t left, top, right, bottom;
	fParser->LayerRect(index, left, top, right, bottom);
	if (tight) {
		VD_BaseImage image;
		if (ReadLayerPixels(index, image, false) == kImageRead) {
			const VD_Rect r = OpaqueRect(*image.Buffer());
			if ((r.left != r.right || r.top != r.bottom)
			    && (int64_t(r.right) - r.left != int64_t(right) - left
			        || int64_t(r.bottom) - r.top != int64_t(bottom) - top))
				return VD_Rect(left + r.left, top + r.top, left + r.right, top + r.bottom);
		}
	}
	return VD_Rect(left, top, right, bottom);
}

VD_ImageStatus VD_PsdReader::ReadMergedPixels(VD_BaseImage& image)
{
	fFlattenShortRows = -1;
	fStandInShown = false;
	uint32_t width = 0;
	uint32_t height = 0;
	fParser->CanvasSize(width, height);
	if (width == 0 || height == 0 || width > kMaxLayerSide || height > kMaxLayerSide
	    || int64_t(width) * height > kMaxLayerPixels)
		return kImageRefused;
	if (image.Allocate(int32_t(width), int32_t(height), 32) != 0)
		return kImageRefused;
	image.Fill(rgb_color {0, 0, 0, 0});
	// A file saved without its composite keeps a blank stand-in: its layers are flattened
	// instead, when they can be.
	if (!fParser->MergedStored() && _FlattenLayers(image))
		return kImageRead;
	fStandInShown = !fParser->MergedStored();
	image.Fill(rgb_color {0, 0, 0, 0});
	VD_PixelBuffer& buffer = *image.Buffer();
	if (fParser->ReadLayer(-1, buffer.data, buffer.rowBytes) != VD_PsdParser::kOk)
		return kImageRefused;
	// The parser leaves alpha, red, green, blue in memory; the framework keeps 0xAARRGGBB words.
	// The merged image's translucent colours are stored blended over white: the white is taken
	// out again, as other readers do.
	for (int32_t y = 0; y < buffer.height; y++) {
		uint8_t* p = buffer.data + ptrdiff_t(y) * buffer.rowBytes;
		for (int32_t x = 0; x < buffer.width; x++, p += 4) {
			std::swap(p[0], p[3]);
			std::swap(p[1], p[2]);
			const int32_t alpha = p[3];
			if (alpha == 0 || alpha == 255)
				continue;
			for (int32_t c = 0; c < 3; c++) {
				const int32_t colour = (int32_t(p[c]) - (255 - alpha)) * 255;
				p[c] = uint8_t(std::clamp((colour + alpha / 2) / alpha, 0, 255));
			}
		}
	}
	return kImageRead;
}

std::vector<int32_t> VD_PsdReader::_GroupOpacities() const
{
	// Records run from the bottom of the stack up: a group's own record lies above its layers,
	// its end marker below them. Walked from the top, each group seen is open until its marker.
	std::vector<int32_t> opacities(size_t(std::max(LayerCount(), 0)), 255);
	std::vector<int32_t> open {255};
	for (int32_t i = LayerCount() - 1; i >= 0; i--) {
		const uint32_t section = fParser->SectionType(i);
		if (section == kGroupEndMarker) {
			if (open.size() > 1)
				open.pop_back();
			continue;
		}
		opacities[size_t(i)] = open.back();
		if (section == kOpenGroup || section == kClosedGroup) {
			const VD_PsdLayerRecord* record = fParser->Record(i);
			const int32_t own
			    = record == nullptr || (record->flags & kHiddenFlag) != 0 ? 0 : record->opacity;
			open.push_back((open.back() * own + 127) / 255);
		}
	}
	return opacities;
}

bool VD_PsdReader::_FlattenLayers(VD_BaseImage& canvas)
{
	// A hidden group hides its layers, and a group's opacity applies to each of them.
	const std::vector<int32_t> groupOpacities = _GroupOpacities();
	const auto shown = [this, &groupOpacities](int32_t i) {
		return (LayerFlags(i) & kHiddenFlag) == 0 && groupOpacities[size_t(i)] > 0;
	};
	// Only layers that store pixels take part; without any, the stored image is all there is.
	int64_t pixels = 0;
	bool any = false;
	for (int32_t i = 0; i < LayerCount(); i++) {
		int32_t left, top, right, bottom;
		fParser->LayerRect(i, left, top, right, bottom);
		const int64_t area = (int64_t(right) - left) * (int64_t(bottom) - top);
		if (right <= left || bottom <= top)
			continue;
		any = true;
		if (!shown(i))
			continue;
		// Every layer is decoded whole: the work is bounded, whatever the rectangles claim.
		pixels += area;
		if (area > kMaxImageFilePixels || pixels > kMaxFlattenPixels)
			return false;
	}
	if (!any)
		return false;
	int64_t shortRows = 0;
	for (int32_t i = 0; i < LayerCount(); i++) {
		const VD_Rect bounds = LayerBounds(i, false);
		if (bounds.right <= bounds.left || bounds.bottom <= bounds.top || !shown(i))
			continue;
		VD_BaseImage layer;
		if (ReadLayerPixels(i, layer, false) != kImageRead)
			return false;
		shortRows += fParser->ShortRows();
		if (groupOpacities[size_t(i)] < 255)
			layer.Buffer()->RemapAlpha(0, 255, groupOpacities[size_t(i)]);
		// Every blend mode is taken as normal: over the transparent canvas they agree, and the
		// program shows a flattened picture, not the document's look.
		PlaceOver(*layer.Buffer(), *canvas.Buffer(), bounds.left, bounds.top);
	}
	fFlattenShortRows = shortRows;
	return true;
}

int64_t VD_PsdReader::ShortRows() const
{
	return fFlattenShortRows >= 0 ? fFlattenShortRows : fParser->ShortRows();
}

std::string VD_PsdReader::PartlyReadWhy() const
{
	if (fStandInShown)
		return "it was saved without its merged picture and its layers could not be drawn in its "
		       "place, so it shows the blank picture it keeps instead";
	const int64_t rows = ShortRows();
	if (rows > 0)
		return "the compressed data of " + std::to_string(rows)
		    + " of its rows ends before the row does; the rest of each is left empty";
	return {};
}

VD_ImageStatus VD_PsdReader::Read(FILE*, const char* path, VD_BaseImage& image, std::string& why)
{
	why.clear();
	VD_ImageStatus status = Open(path);
	if (status == kImageRead) {
		const VD_Rect canvas = DocumentRect();
		const int64_t width = int64_t(canvas.right) - canvas.left;
		const int64_t height = int64_t(canvas.bottom) - canvas.top;
		if (!IsAllowedSize(width, height)) {
			why = TooManyPixels(width, height);
			return kImageRefused;
		}
		status = ReadMergedPixels(image);
	}
	if (status == kImageRead)
		why = PartlyReadWhy();
	else if (status == kImageRefused)
		why = PhotoshopDamage(path);
	return status;
}

VD_ImageStatus VD_PsdReader::ReadLayerPixels(int32_t index, VD_BaseImage& image, bool trim)
{
	fFlattenShortRows = -1;
	if (index < 0 || index >= LayerCount())
		return kImageNoSuchLayer;
	int32_t left, top, right, bottom;
	fParser->LayerRect(index, left, top, right, bottom);
	const int64_t width = int64_t(right) - left;
	const int64_t height = int64_t(bottom) - top;
	if (width <= 0 || height <= 0) {
		// Group records and other empty layers give a small transparent image.
		if (image.Allocate(32, 32, 32) != 0)
			return kImageRefused;
		image.Fill(rgb_color {0, 0, 0, 0});
		return kImageRead;
	}
	if (width > kMaxLayerSide || height > kMaxLayerSide || width * height > kMaxLayerPixels)
		return kImageRefused;
	if (image.Allocate(int32_t(width) + 1, int32_t(height) + 1, 32) != 0)
		return kImageRefused;
	VD_PixelBuffer& buffer = *image.Buffer();
	if (fParser->ReadLayer(index, buffer.data, buffer.rowBytes) != VD_PsdParser::kOk)
		return kImageRefused;

	// The parser leaves alpha, red, green, blue in memory; the framework keeps 0xAARRGGBB words.
	for (int32_t y = 0; y < buffer.height; y++) {
		uint8_t* p = buffer.data + ptrdiff_t(y) * buffer.rowBytes;
		for (int32_t x = 0; x < buffer.width; x++, p += 4) {
			std::swap(p[0], p[3]);
			std::swap(p[1], p[2]);
		}
	}
	const int32_t opacity = LayerOpacity(index);
	if (opacity < 255)
		buffer.RemapAlpha(0, 255, opacity);

	if (trim) {
		const VD_Rect r = OpaqueRect(buffer);
		if (r.left != r.right || r.top != r.bottom) {
			VD_BaseImage copy;
			copy.CopyFrom(image);
			if (!copy.HasPixels())
				return kImageRefused;
			if (image.Allocate(r.right - r.left + 1, r.bottom - r.top + 1, 32) != 0)
				return kImageRefused;
			copy.Buffer()->Blit(*image.Buffer(), -r.left, -r.top);
		}
	}
	return kImageRead;
}

void VD_PsdReader::DescribeLayer(int32_t index, VD_PsdLayerInfo& info) const
{
	info.layerId = LayerId(index);
	info.path = LayerGroupPath(index);
	info.name = LayerName(index);
	info.layerIndex = index;
}

int32_t VD_PsdReader::FindLayerByPath(const char* text, int32_t hint) const
{
	// A name holds no "/", so the last part of the path is the layer's own name.
	const std::string wanted(text != nullptr ? text : "");
	const size_t slash = wanted.rfind('/');
	const std::string name = slash == std::string::npos ? wanted : wanted.substr(slash + 1);
	const VD_PsdLayerIndex& layers = _Index();
	const auto found = layers.byName.find(name);
	if (found == layers.byName.end())
		return -1;
	std::vector<int32_t> matches;
	for (const int32_t i : found->second) {
		if (i < LayerCount() && LayerGroupPath(i).Equals(wanted.c_str()))
			matches.push_back(i);
	}
	return PickNearest(matches, hint);
}

int32_t VD_PsdReader::FindLayerByName(const char* text, int32_t hint) const
{
	const VD_PsdLayerIndex& layers = _Index();
	const auto found = layers.byName.find(text != nullptr ? text : "");
	if (found == layers.byName.end())
		return -1;
	std::vector<int32_t> matches;
	for (const int32_t i : found->second) {
		if (i < LayerCount())
			matches.push_back(i);
	}
	return PickNearest(matches, hint);
}

int32_t VD_PsdReader::IndexOfLayerId(int32_t id) const
{
	return fParser->IndexOfLayerId(id);
}

bool VD_PsdReader::LayerIdsUnique()
{
	if (fIdsUnique == -1)
		fIdsUnique = _Index().idsUnique ? 1 : 0;
	return fIdsUnique == 1;
}

int32_t VD_PsdReader::FindLayer(VD_PsdLayerInfo& info)
{
	// A reference naming nothing means no layer: it would otherwise match any unnamed layer
	// at the top level.
	if (info.path.IsEmpty() && info.name.IsEmpty() && info.layerId <= -2 && info.layerIndex < 0)
		return -1;
	int32_t r = FindLayerByPath(info.path.Buffer(), info.layerIndex);
	if (r < 0)
		r = FindLayerByName(info.name.Buffer(), info.layerIndex);
	if (r < 0 && LayerIdsUnique()) {
		const int32_t found = fParser->IndexOfLayerId(info.layerId);
		if (found >= 0)
			r = found;
	}
	if (r < 0 && info.layerId <= -2 && info.path.IsEmpty() && info.layerIndex >= 0
	    && info.layerIndex < LayerCount())
		r = info.layerIndex;
	if (r < 0)
		return -1;
	DescribeLayer(r, info);
	return r;
}
