#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "vd_media/pictures/vd_psdlayerrecord.h"

// Reader of layered Photoshop documents (version 1, RGB or indexed colour). Samples of 8, 16 and
// 32 bits are decoded to 8 bits, the layers' raw, PackBits or ZIP data (with prediction or
// none) and the merged image's raw or PackBits data.
//
// Opening reads the header, the colour table, the image resources and every layer record and
// notes where each layer's channel data begins, seeking over all pixel data; ReadLayer decodes
// one layer on request. Every read is checked against the file's length.
//
// Results: 0 success, 2 no path or the file cannot be opened, 3 bad or unsupported data, 4 out
// of memory, 5 layer index out of range.
class VD_PsdParser {
public:
	static constexpr int32_t kOk = 0;
	static constexpr int32_t kCannotOpen = 2;
	static constexpr int32_t kBadData = 3;
	static constexpr int32_t kNoMemory = 4;
	static constexpr int32_t kBadIndex = 5;
	// Colour modes of the header.
	static constexpr uint16_t kIndexedMode = 2;
	static constexpr uint16_t kRgbMode = 3;
	// Compression codes of channel data past raw (0) and PackBits (1).
	static constexpr uint16_t kZip = 2;
	static constexpr uint16_t kZipPredicted = 3;

	VD_PsdParser();
	~VD_PsdParser();
	VD_PsdParser(const VD_PsdParser&) = delete;
	VD_PsdParser& operator=(const VD_PsdParser&) = delete;

	[[nodiscard]] int32_t Open(const char* path);
	[[nodiscard]] int32_t ReadHeader();
	// Decodes layer index (-1: the merged image) into a zeroed 32-bit buffer of the layer's
	// size whose rows are stride bytes apart. Each pixel leaves as the bytes alpha, red, green,
	// blue in memory order.
	[[nodiscard]] int32_t ReadLayer(int32_t index, uint8_t* pixels, int32_t stride);
	bool HasUserMask(int32_t index) const;
	// Rows of the last ReadLayer whose PackBits data ended before the row did; what they held
	// was decoded and the rest left zero.
	int64_t ShortRows() const { return fShortRows; }
	void Close();
	void Free();

	int32_t LayerCount() const { return fLayerCount; }
	void CanvasSize(uint32_t& width, uint32_t& height) const;
	void LayerRect(int32_t i, int32_t& left, int32_t& top, int32_t& right, int32_t& bottom) const;
	void MaskRect(int32_t i, int32_t& left, int32_t& top, int32_t& right, int32_t& bottom) const;
	const char* LayerName(int32_t i) const;
	const char* BlendKey(int32_t i) const;
	uint8_t LayerFlags(int32_t i) const;
	// opacity * 256 / 255, 0 ... 256.
	int32_t LayerOpacity(int32_t i) const;
	int32_t LayerId(int32_t i) const;
	int32_t IndexOfLayerId(int32_t id) const;
	uint32_t SectionType(int32_t i) const;
	// The header's colour mode, kept when the mode was refused; -1 until the header was read
	// that far.
	int32_t ColorMode() const { return fColorModeRead ? fColorMode : -1; }
	const char* Path() const { return fPath; }
	const VD_PsdLayerRecord* Record(int32_t i) const;
	// The layer records, shared with other parsers of the same unchanged file; null when none
	// were read.
	std::shared_ptr<const std::vector<VD_PsdLayerRecord>> SharedRecords() const
	{
		return fRecords;
	}
	const uint32_t* Palette() const { return fPalette; }
	// Whether the merged image's first channel past its colour is its transparency: a negative
	// layer count or a merged-transparency block says so.
	bool MergedTransparent() const { return fMergedTransparent; }
	// False when the file says its merged image is not the composite of its layers (saved
	// without it, the file keeps a blank stand-in).
	bool MergedStored() const { return fMergedStored; }

	// How many layer records this process has read from files, for tests and benchmarks.
	static uint64_t LayerRecordParses();

private:
	[[nodiscard]] int32_t ReadBigEndian32(uint32_t& value);
	[[nodiscard]] int32_t ReadBigEndian16(uint16_t& value);
	[[nodiscard]] bool ExpectByte(uint8_t expected);
	[[nodiscard]] int32_t SkipImageResource();
	// The layer count, every layer record and where each layer's channel data starts, from the
	// count on.
	[[nodiscard]] int32_t ReadLayerInfo();
	// The global mask and the tagged blocks after the layer information, for what they say of
	// the merged image.
	void ReadSectionBlocks(int64_t infoEnd, int64_t sectionEnd);
	[[nodiscard]] int32_t ReadLayerRecord(VD_PsdLayerRecord& record);
	[[nodiscard]] int32_t ReadAdditionalInfo(VD_PsdLayerRecord& record, int64_t extraEnd);
	[[nodiscard]] int32_t SkipChannelData(const VD_PsdLayerRecord& record);
	[[nodiscard]] int32_t ReadRawRows(uint8_t* dest, int32_t width, int32_t rows, int32_t step,
	    int32_t rowStride, int32_t sampleBytes);
	[[nodiscard]] int32_t DecodePackBitsRows(uint8_t* dest, int32_t width, int32_t rows,
	    int32_t step, int32_t rowStride, int32_t sampleBytes, const uint16_t* rowCounts);
	// A channel's deflated rows, compressedBytes of them, with prediction or none; rows the data
	// does not fill are counted as short and keep zeros past what it gave.
	[[nodiscard]] int32_t DecodeZipRows(uint8_t* dest, int32_t width, int32_t rows, int32_t step,
	    int32_t rowStride, int32_t sampleBytes, int64_t compressedBytes, bool predicted);

	const std::vector<VD_PsdLayerRecord>& _Records() const;
	// Takes the header and layer records parsed before from this unchanged file; false when
	// there are none.
	bool _ReuseParsed();
	void _KeepParsed() const;

	int64_t _Tell() const;
	[[nodiscard]] int32_t _Seek(int64_t position);
	[[nodiscard]] int32_t _Skip(int64_t count);
	[[nodiscard]] int32_t _ReadBytes(void* bytes, int64_t count);

	uint16_t fVersion = 0;
	uint16_t fChannels = 0;
	// Bits per sample: 8 is decoded everywhere, 16 and 32 in the merged image.
	uint16_t fDepth = 0;
	int64_t fShortRows = 0;
	uint32_t fHeight = 0;
	uint32_t fWidth = 0;
	uint16_t fColorMode = 0;
	bool fColorModeRead = false;
	uint32_t fColorDataLength = 0;
	uint32_t fLayerInfoLength = 0;
	int32_t fLayerCount = 0;
	bool fMergedTransparent = false;
	bool fMergedStored = true;
	uint32_t fSectionLength = 0;
	VD_PsdLayerRecord fMerged;
	int64_t fMergedDataOffset = 0;
	uint32_t fPalette[256] = {};
	// Shared by every parser that opened the same unchanged file.
	std::shared_ptr<const std::vector<VD_PsdLayerRecord>> fRecords;
	char fPath[512] = {};
	FILE* fFile = nullptr;
	int64_t fFileSize = 0;
	// Device, inode, size, and modification and change times in nanoseconds, of the open file.
	uint64_t fStamp[5] = {};
};
