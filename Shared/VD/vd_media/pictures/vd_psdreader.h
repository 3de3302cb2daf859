#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vd_base/foundation/vd_path.h"
#include "vd_media/pictures/vd_stillreader.h"

class VD_BaseImage;
class VD_PsdLayerInfo;
struct VD_PsdLayerIndex;
class VD_PsdParser;
class VD_Rect;

// The layers of a Photoshop file as the program sees them: readable names, group paths, one
// layer's pixels at a time, and the layer a saved reference means after the file was edited.
//
// Status results are VD_ImageStatus: kImageRefused for a file that cannot be read or decoded, a
// colour-mode answer (kImageCmykMode ... kImageLabMode) for a mode that is not supported,
// kImageNoSuchLayer for a layer index past the file's.
// Why the reader refused a Photoshop file as damaged: it is no Photoshop file, or where the file
// ends before the sections its header and lengths promise; "its data is damaged" when neither.
std::string PhotoshopDamage(const char* path);

// As a still reader, the file's merged image (ReadMergedPixels) by its path, which must name a
// file on disk.
class VD_PsdReader final : public VD_StillReader {
public:
	VD_PsdReader();
	~VD_PsdReader() override;
	VD_PsdReader(const VD_PsdReader&) = delete;
	VD_PsdReader& operator=(const VD_PsdReader&) = delete;

	[[nodiscard]] VD_ImageStatus Open(const char* path);
	void Close();

	VD_Path Path() const;
	int32_t LayerCount() const;
	// (0, 0, canvas width, canvas height).
	VD_Rect DocumentRect() const;

	// The stored name in ASCII: bytes of 0x80 and above become "?", and "|", "/" and "~"
	// become "-".
	VD_String LayerName(int32_t index) const;
	// The names of the groups holding the layer, outermost first, and its own, joined by "/".
	VD_String LayerGroupPath(int32_t index) const;
	// -2 when the layer has no id or there is no such layer.
	int32_t LayerId(int32_t index) const;
	// 0 ... 256.
	int32_t LayerOpacity(int32_t index) const;
	const char* LayerBlendKey(int32_t index) const;
	int32_t LayerSectionType(int32_t index) const;
	uint8_t LayerFlags(int32_t index) const;
	// The layer's rectangle on the canvas (right and bottom exclusive); tight shrinks it to the
	// visible pixels with a margin.
	VD_Rect LayerBounds(int32_t index, bool tight);
	// The layer's pixels (32-bit, straight alpha, opacity applied) with one transparent column
	// and row added; trim keeps only the visible part with a margin.
	[[nodiscard]] VD_ImageStatus ReadLayerPixels(int32_t index, VD_BaseImage& image, bool trim);
	// The merged image the file stores, canvas-sized (32-bit, straight alpha); when the file
	// says it stores none but a blank stand-in, its visible layers flattened instead.
	[[nodiscard]] VD_ImageStatus ReadMergedPixels(VD_BaseImage& image);
	// Rows of the pixels read last whose compressed data ended before the row did: the picture
	// holds what they gave, the rest of each row left empty.
	int64_t ShortRows() const;
	// Whether the merged pixels read last are the blank stand-in of a file saved without its
	// merged image, whose layers could not be flattened in its place.
	bool StandInShown() const { return fStandInShown; }
	// What is wrong with the pixels read last though they show (short rows, the stand-in), ""
	// when nothing is.
	std::string PartlyReadWhy() const;

	// Opens path and reads its merged image, its size checked against kMaxImageFilePixels; a
	// damaged file is refused with why (PhotoshopDamage).
	[[nodiscard]] VD_ImageStatus Read(
	    FILE* file, const char* path, VD_BaseImage& image, std::string& why) override;

	void DescribeLayer(int32_t index, VD_PsdLayerInfo& info) const;
	// -1 when nothing matches; with several matches the one nearest to hint (the first when
	// hint is negative).
	int32_t FindLayerByPath(const char* text, int32_t hint) const;
	int32_t FindLayerByName(const char* text, int32_t hint) const;
	// -2 when no layer has the id.
	int32_t IndexOfLayerId(int32_t id) const;
	bool LayerIdsUnique();
	// The layer the reference means, by path, name, id and finally index; the reference takes
	// the layer's present id, path and name. -1 when none.
	int32_t FindLayer(VD_PsdLayerInfo& info);

private:
	// Names and group nesting of every layer, made once per parse and shared with every reader
	// of the same records.
	const VD_PsdLayerIndex& _Index() const;
	// The visible layers composited over the transparent canvas; false when no layer stores
	// pixels or one cannot be read.
	bool _FlattenLayers(VD_BaseImage& canvas);
	// Per layer, the opacity (0 ... 255) its enclosing groups give it: their opacities
	// multiplied, 0 under a hidden group.
	std::vector<int32_t> _GroupOpacities() const;

	std::unique_ptr<VD_PsdParser> fParser;
	mutable std::shared_ptr<const VD_PsdLayerIndex> fIndex;
	VD_Path fPath;
	int32_t fIdsUnique = -1;
	// Short rows of the layers flattened last, -1 when the last read was of one image.
	int64_t fFlattenShortRows = -1;
	bool fStandInShown = false;
};
