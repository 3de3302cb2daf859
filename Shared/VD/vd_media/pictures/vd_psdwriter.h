#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

struct VD_PixelBuffer;

// Writes a layered Photoshop file (version 1, 8-bit RGB) whose every layer covers the whole
// canvas and whose merged image is plain white. Use in this order: Open, Begin, WriteLayerRecord
// for every layer, WriteLayerPixels for every layer in the same order, Finish, CloseFile.
class VD_PsdWriter {
public:
	// The layer count field is a signed 16-bit number.
	static constexpr int32_t kMaxLayers = 32767;

	VD_PsdWriter();
	~VD_PsdWriter();
	VD_PsdWriter(const VD_PsdWriter&) = delete;
	VD_PsdWriter& operator=(const VD_PsdWriter&) = delete;

	// kImageRead, or kImageRefused when the file cannot be created.
	[[nodiscard]] int32_t Open(const char* path);
	void Begin(int32_t width, int32_t height);
	// opacity 0 ... 255; a layer id of -1 or more is stored in a "lyid" block; flags is the
	// record's flags byte (2 hides the layer); a section type other than 0 is stored in an "lsct"
	// block (1 open folder, 2 closed folder, 3 the divider that opens a group). Records beyond
	// kMaxLayers are dropped.
	void WriteLayerRecord(const char* name, const char* blendKey, int32_t opacity, int32_t layerId,
	    uint8_t flags = 0, int32_t sectionType = 0);
	// The channels of the next layer from a canvas-sized 32-bit buffer.
	void WriteLayerPixels(VD_PixelBuffer& buffer);
	// One channel (-1 alpha, 0 red, 1 green, 2 blue) of the next layer.
	void WriteChannel(VD_PixelBuffer& buffer, int32_t channelId);
	// Completes the file, which stays open.
	void Finish();
	// kImageRead, or kImageRefused when any write since Open failed or the file could not be
	// closed.
	int32_t CloseFile();

	void WriteInt32(uint32_t value);
	void WriteInt16(uint32_t value);
	void WriteByte(uint32_t value);
	void WriteLayerName(const char* name);
	void WritePackBitsRow(int32_t length, const uint8_t* bytes);

private:
	void _WriteBytes(const void* bytes, size_t count);
	int64_t _Tell() const;
	void _Seek(int64_t position);
	// Writes value at position and returns to the end of the file.
	void _Patch32(int64_t position, uint32_t value);
	void _WriteTransparentLayer();

	FILE* fFile = nullptr;
	int32_t fWidth = 0;
	int32_t fHeight = 0;
	int32_t fRecordCount = 0;
	int32_t fPixelsWritten = 0;
	int64_t fLayerSectionPos = 0;
	int64_t fLayerInfoPos = 0;
	// Per channel id -1, 0, 1, 2: the position of each layer record's length field.
	std::vector<int64_t> fLengthPositions[4];
	bool fWriteFailed = false;
};
