#include "vd_media/pictures/vd_psdwriter.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_encoding.h"
#include "vd_media/pictures/vd_byteorder.h"
#include "vd_media/pictures/vd_imagestatus.h"

namespace {

constexpr int32_t kChannelIds[4] = {-1, 0, 1, 2};

// The byte of a channel inside a 0xAARRGGBB word as stored in memory.
int32_t ByteOfChannel(int32_t id)
{
	switch (id) {
	case -1:
		return 3;
	case 0:
		return 2;
	case 1:
		return 1;
	default:
		return 0;
	}
}

} // namespace

VD_PsdWriter::VD_PsdWriter()
{
	for (std::vector<int64_t>& table : fLengthPositions)
		table.reserve(256);
}

VD_PsdWriter::~VD_PsdWriter()
{
	(void)CloseFile();
}

int32_t VD_PsdWriter::Open(const char* path)
{
	(void)CloseFile();
	fWriteFailed = false;
	fFile = OpenFileUtf8(path, "wb");
	return fFile != nullptr ? kImageRead : kImageRefused;
}

void VD_PsdWriter::Begin(int32_t width, int32_t height)
{
	if (fFile == nullptr)
		return;
	fWidth = width;
	fHeight = height;
	fRecordCount = 0;
	fPixelsWritten = 0;
	for (std::vector<int64_t>& table : fLengthPositions)
		table.clear();
	_WriteBytes("8BPS", 4);
	WriteInt16(1);
	WriteInt32(0);
	WriteInt16(0);
	WriteInt16(3);
	WriteInt32(uint32_t(height));
	WriteInt32(uint32_t(width));
	WriteInt16(8);
	WriteInt16(3);
	WriteInt32(0); // colour-mode data
	WriteInt32(0); // image resources
	fLayerSectionPos = _Tell();
	WriteInt32(0);
	fLayerInfoPos = _Tell();
	WriteInt32(0);
	WriteInt16(0); // layer count
}

void VD_PsdWriter::WriteLayerRecord(
    const char* name, const char* blendKey, int32_t opacity, int32_t layerId, uint8_t flags,
    int32_t sectionType)
{
	if (fFile == nullptr || fRecordCount >= kMaxLayers)
		return;
	WriteInt32(0);
	WriteInt32(0);
	WriteInt32(uint32_t(fHeight));
	WriteInt32(uint32_t(fWidth));
	WriteInt16(4);
	for (int32_t c = 0; c < 4; c++) {
		WriteInt16(uint32_t(kChannelIds[c]) & 0xFFFF);
		fLengthPositions[c].push_back(_Tell());
		WriteInt32(uint32_t(fHeight) * uint32_t(fWidth) + 2);
	}
	_WriteBytes("8BIM", 4);
	// Short keys are padded with spaces, as in "div ".
	char key[4] = {'n', 'o', 'r', 'm'};
	if (blendKey != nullptr) {
		const size_t length = std::min<size_t>(std::strlen(blendKey), 4);
		std::memset(key, ' ', sizeof(key));
		std::memcpy(key, blendKey, length);
	}
	_WriteBytes(key, 4);
	WriteByte(uint32_t(std::clamp(opacity, 0, 255)));
	WriteByte(0); // clipping
	WriteByte(flags);
	WriteByte(0); // filler
	const int64_t extraPos = _Tell();
	WriteInt32(0);
	WriteInt32(0); // layer mask
	WriteInt32(0); // blending ranges
	WriteLayerName(name);
	if (layerId >= -1) {
		_WriteBytes("8BIMlyid", 8);
		WriteInt32(4);
		WriteInt32(uint32_t(layerId));
	}
	if (sectionType != 0) {
		_WriteBytes("8BIMlsct", 8);
		WriteInt32(4);
		WriteInt32(uint32_t(sectionType));
	}
	_Patch32(extraPos, uint32_t(_Tell() - extraPos - 4));
	fRecordCount++;
}

void VD_PsdWriter::WriteLayerPixels(VD_PixelBuffer& buffer)
{
	if (fFile == nullptr || fPixelsWritten >= fRecordCount)
		return;
	for (const int32_t id : kChannelIds)
		WriteChannel(buffer, id);
	fPixelsWritten++;
}

void VD_PsdWriter::WriteChannel(VD_PixelBuffer& buffer, int32_t channelId)
{
	if (fFile == nullptr || fPixelsWritten >= fRecordCount)
		return;
	assert(buffer.bytesPerPixel == 4 && buffer.width == fWidth && buffer.height == fHeight);
	buffer.EnsureRowBytes();
	const int32_t slot = channelId + 1;
	assert(slot >= 0 && slot < 4);
	const int32_t offset = ByteOfChannel(channelId);

	const int64_t start = _Tell();
	WriteInt16(1);
	const int64_t countsPos = _Tell();
	std::vector<uint8_t> counts(size_t(std::max(buffer.height, 0)) * 2, 0);
	_WriteBytes(counts.data(), counts.size());
	std::vector<uint8_t> row(size_t(std::max(buffer.width, 0)));
	for (int32_t y = 0; y < buffer.height; y++) {
		const uint8_t* p = buffer.data + ptrdiff_t(y) * buffer.rowBytes + offset;
		for (int32_t x = 0; x < buffer.width; x++)
			row[size_t(x)] = p[ptrdiff_t(x) * 4];
		const int64_t rowStart = _Tell();
		WritePackBitsRow(buffer.width, row.data());
		const int64_t length = _Tell() - rowStart;
		StoreBigEndian(counts.data() + size_t(y) * 2, uint64_t(length), 2);
	}
	const int64_t end = _Tell();
	_Seek(countsPos);
	_WriteBytes(counts.data(), counts.size());
	_Seek(end);
	_Patch32(fLengthPositions[slot][size_t(fPixelsWritten)], uint32_t(end - start));
}

void VD_PsdWriter::Finish()
{
	if (fFile == nullptr)
		return;
	if (fRecordCount == 0)
		WriteLayerRecord("Empty Layer", "norm", 255, -2);
	// Layers the caller left without pixels are written transparent, so the file stays whole.
	while (fPixelsWritten < fRecordCount)
		_WriteTransparentLayer();
	WriteInt32(0); // global layer-mask information
	const int64_t end = _Tell();
	_Patch32(fLayerSectionPos, uint32_t(end - fLayerSectionPos - 4));
	_Patch32(fLayerInfoPos, uint32_t(end - fLayerInfoPos - 4));
	_Seek(fLayerInfoPos + 4);
	WriteInt16(uint32_t(fRecordCount));
	_Seek(end);

	// The merged image: white.
	WriteInt16(1);
	const int64_t countsPos = _Tell();
	const size_t rows = size_t(std::max(fHeight, 0)) * 3;
	std::vector<uint8_t> counts(rows * 2, 0);
	_WriteBytes(counts.data(), counts.size());
	std::vector<uint8_t> white(size_t(std::max(fWidth, 0)), 255);
	for (size_t y = 0; y < rows; y++) {
		const int64_t rowStart = _Tell();
		WritePackBitsRow(fWidth, white.data());
		const int64_t length = _Tell() - rowStart;
		StoreBigEndian(counts.data() + y * 2, uint64_t(length), 2);
	}
	const int64_t fileEnd = _Tell();
	_Seek(countsPos);
	_WriteBytes(counts.data(), counts.size());
	_Seek(fileEnd);
}

int32_t VD_PsdWriter::CloseFile()
{
	if (fFile == nullptr)
		return kImageRead;
	const bool closed = fclose(fFile) == 0;
	fFile = nullptr;
	return closed && !fWriteFailed ? kImageRead : kImageRefused;
}

void VD_PsdWriter::WriteInt32(uint32_t value)
{
	uint8_t bytes[4];
	StoreBigEndian(bytes, value, 4);
	_WriteBytes(bytes, 4);
}

void VD_PsdWriter::WriteInt16(uint32_t value)
{
	uint8_t bytes[2];
	StoreBigEndian(bytes, value, 2);
	_WriteBytes(bytes, 2);
}

void VD_PsdWriter::WriteByte(uint32_t value)
{
	const uint8_t byte = uint8_t(value);
	_WriteBytes(&byte, 1);
}

void VD_PsdWriter::WriteLayerName(const char* name)
{
	const size_t length = name != nullptr ? std::min<size_t>(std::strlen(name), 255) : 0;
	WriteByte(uint32_t(length));
	_WriteBytes(name, length);
	for (size_t n = 1 + length; n % 4 != 0; n++)
		WriteByte(0);
}

void VD_PsdWriter::WritePackBitsRow(int32_t length, const uint8_t* bytes)
{
	int32_t i = 0;
	while (i < length) {
		if (i >= length - 3) {
			WriteByte(uint32_t(length - i - 1));
			_WriteBytes(bytes + i, size_t(length - i));
			return;
		}
		if (bytes[i] == bytes[i + 1] && bytes[i] == bytes[i + 2]) {
			int32_t run = 3;
			while (i + run < length && run < 128 && bytes[i + run] == bytes[i])
				run++;
			WriteByte(uint32_t(1 - run) & 0xFF);
			WriteByte(bytes[i]);
			i += run;
			continue;
		}
		// A literal ends just before the next three equal bytes.
		int32_t count = 1;
		while (i + count < length && count < 128) {
			const int32_t j = i + count;
			if (j + 2 < length && bytes[j] == bytes[j + 1] && bytes[j] == bytes[j + 2])
				break;
			count++;
		}
		WriteByte(uint32_t(count - 1));
		_WriteBytes(bytes + i, size_t(count));
		i += count;
	}
}

void VD_PsdWriter::_WriteTransparentLayer()
{
	VD_BaseImage image;
	VD_PixelBuffer empty;
	empty.width = fWidth;
	empty.height = fHeight;
	empty.depth = 32;
	empty.bytesPerPixel = 4;
	// An empty canvas has rows (or columns) of nothing to write.
	if (fWidth > 0 && fHeight > 0) {
		if (image.Allocate(fWidth, fHeight, 32) != 0) {
			fWriteFailed = true;
			fPixelsWritten++;
			return;
		}
		WriteLayerPixels(*image.Buffer());
		return;
	}
	WriteLayerPixels(empty);
}

void VD_PsdWriter::_WriteBytes(const void* bytes, size_t count)
{
	if (fFile == nullptr || count == 0)
		return;
	if (fwrite(bytes, 1, count, fFile) != count)
		fWriteFailed = true;
}

int64_t VD_PsdWriter::_Tell() const
{
	return fFile != nullptr ? int64_t(ftello(fFile)) : 0;
}

void VD_PsdWriter::_Seek(int64_t position)
{
	if (fFile != nullptr && fseeko(fFile, off_t(position), SEEK_SET) != 0)
		fWriteFailed = true;
}

void VD_PsdWriter::_Patch32(int64_t position, uint32_t value)
{
	const int64_t end = _Tell();
	_Seek(position);
	WriteInt32(value);
	_Seek(end);
}
