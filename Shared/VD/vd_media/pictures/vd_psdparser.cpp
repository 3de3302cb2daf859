#include "vd_media/pictures/vd_psdparser.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>

#include <sys/stat.h>
#include <time.h>
#include <zlib.h>

#include "vd_base/drawing/vd_blendtables.h"
#include "vd_base/foundation/vd_encoding.h"
#include "vd_media/pictures/vd_byteorder.h"

namespace {

std::atomic<uint64_t> sLayerRecordParses {0};

// What a successful parse learned of a file, kept for the next parser of the same file: an
// import shows each layer through its own parser, and each would otherwise read every record.
struct ParsedPsd {
	std::string path;
	uint64_t stamp[5] = {};
	uint16_t version = 0, channels = 0, depth = 0, colorMode = 0;
	uint32_t height = 0, width = 0, colorDataLength = 0, layerInfoLength = 0, sectionLength = 0;
	int32_t layerCount = 0;
	bool mergedTransparent = false, mergedStored = true;
	VD_PsdLayerRecord merged;
	int64_t mergedDataOffset = 0;
	uint32_t palette[256] = {};
	std::shared_ptr<const std::vector<VD_PsdLayerRecord>> records;
};

// Time since a file's last change after which its stamp is trusted to show the next one: file
// times come from a clock that lags by up to a timer tick.
constexpr int64_t kSettledNanoseconds = 200000000;

int64_t Nanoseconds(const timespec& time)
{
	return int64_t(time.tv_sec) * 1000000000 + time.tv_nsec;
}
// A few files at once: a document may show several.
constexpr size_t kParsedKept = 4;
std::mutex sParsedLock;
std::vector<std::shared_ptr<const ParsedPsd>> sParsed;

const std::vector<VD_PsdLayerRecord> kNoRecords;

// The largest side of any Photoshop document (the large-document format); anything wider is
// damaged data, and refusing it keeps every pixel count well inside 64 bits.
constexpr int64_t kMaxSide = 300000;
// A user mask decoded into memory at once; larger masks are refused rather than allocated.
constexpr int64_t kMaxMaskBytes = int64_t(1) << 28;
// Byte offsets of the channels inside a decoded pixel before it is turned around: blue, green,
// red, alpha (the order of a little-endian 0xAARRGGBB word).
constexpr int32_t kBlueByte = 0;
constexpr int32_t kGreenByte = 1;
constexpr int32_t kRedByte = 2;
constexpr int32_t kAlphaByte = 3;

bool IsMaskChannel(int16_t id)
{
	return id == VD_PsdLayerRecord::kUserMaskId || id == VD_PsdLayerRecord::kRealUserMaskId;
}

// The mask channel in effect: the real user mask (the user mask and a vector mask together,
// with a rectangle of its own) where the record gives it, else the user mask.
int16_t MaskChannelOf(const VD_PsdLayerRecord& record)
{
	return record.realMask ? VD_PsdLayerRecord::kRealUserMaskId : VD_PsdLayerRecord::kUserMaskId;
}

// Colour, transparency and the mask in effect are read; any other channel is stepped over by its
// stored length.
bool IsReadChannel(const VD_PsdLayerRecord& record, int16_t id)
{
	return (id >= 0 && id <= VD_PsdLayerRecord::kTransparencyId) || id == MaskChannelOf(record);
}

// One row of big-endian samples as bytes, one every step bytes of out: 16-bit samples keep
// their high byte, as other 16-bit pictures are made 8-bit; 32-bit samples are floating point
// from 0 to 1, clamped and rounded.
void PutSamples(const uint8_t* in, int32_t width, int32_t sampleBytes, uint8_t* out, int32_t step)
{
	for (int32_t x = 0; x < width; x++, in += sampleBytes) {
		uint8_t value = in[0];
		if (sampleBytes == 4) {
			const auto bits = uint32_t(BigEndian(in, 4));
			float sample;
			std::memcpy(&sample, &bits, sizeof(sample));
			// NaN fails both tests and is taken as 0.
			value = sample >= 1.0f ? 255 : sample > 0.0f ? uint8_t(sample * 255.0f + 0.5f) : 0;
		}
		out[ptrdiff_t(x) * step] = value;
	}
}

// A row of ZIP data with prediction made whole again in place: each sample stored as the
// difference from the one before it, 16-bit samples as big-endian words; 32-bit samples as
// bytes, the row's first bytes of every sample, then their second bytes and so on, each byte
// the difference from the byte before. planes takes the row's bytes meanwhile.
void UndoPrediction(uint8_t* row, uint8_t* planes, int32_t width, int32_t sampleBytes)
{
	const size_t count = size_t(width);
	if (sampleBytes == 2) {
		uint16_t previous = 0;
		for (size_t x = 0; x < count; x++) {
			previous = uint16_t(previous + (row[2 * x] << 8 | row[2 * x + 1]));
			row[2 * x] = uint8_t(previous >> 8);
			row[2 * x + 1] = uint8_t(previous);
		}
		return;
	}
	const size_t bytes = count * size_t(sampleBytes);
	for (size_t i = 1; i < bytes; i++)
		row[i] = uint8_t(row[i] + row[i - 1]);
	if (sampleBytes != 4)
		return;
	std::memcpy(planes, row, bytes);
	for (size_t x = 0; x < count; x++) {
		for (size_t k = 0; k < 4; k++)
			row[4 * x + k] = planes[k * count + x];
	}
}

int32_t ByteOfChannel(int16_t id)
{
	switch (id) {
	case 0:
		return kRedByte;
	case 1:
		return kGreenByte;
	case VD_PsdLayerRecord::kTransparencyId:
		return kAlphaByte;
	default:
		return kBlueByte;
	}
}

} // namespace

VD_PsdParser::VD_PsdParser() = default;

VD_PsdParser::~VD_PsdParser()
{
	Free();
}

int32_t VD_PsdParser::Open(const char* path)
{
	Close();
	fColorModeRead = false;
	if (path == nullptr)
		return kCannotOpen;
	std::strncpy(fPath, path, sizeof(fPath) - 1);
	fPath[sizeof(fPath) - 1] = 0;
	// A FIFO or device named as a Photoshop file is refused, never waited on.
	fFile = OpenRegularFileForReading(path);
	if (fFile == nullptr)
		return kCannotOpen;
	if (fseeko(fFile, 0, SEEK_END) != 0 || (fFileSize = ftello(fFile)) < 0
	    || fseeko(fFile, 0, SEEK_SET) != 0)
		return kCannotOpen;
	// A file changed in the clock tick of its stamp may change again unseen under the same
	// stamp: what is read of a file changed a moment ago is not kept.
	timespec now {};
	(void)clock_gettime(CLOCK_REALTIME, &now);
	struct stat info {};
	bool keep = false;
	if (fstat(fileno(fFile), &info) == 0) {
		keep = Nanoseconds(info.st_mtim) + kSettledNanoseconds <= Nanoseconds(now)
		    && Nanoseconds(info.st_ctim) + kSettledNanoseconds <= Nanoseconds(now);
		fStamp[0] = uint64_t(info.st_dev);
		fStamp[1] = uint64_t(info.st_ino);
		fStamp[2] = uint64_t(info.st_size);
		fStamp[3] = uint64_t(Nanoseconds(info.st_mtim));
		fStamp[4] = uint64_t(Nanoseconds(info.st_ctim));
		if (keep && _ReuseParsed())
			return kOk;
	} else {
		std::fill(std::begin(fStamp), std::end(fStamp), 0);
	}
	const int32_t result = ReadHeader();
	if (result == kOk && keep)
		_KeepParsed();
	return result;
}

bool VD_PsdParser::_ReuseParsed()
{
	std::shared_ptr<const ParsedPsd> found;
	{
		const std::lock_guard<std::mutex> hold(sParsedLock);
		for (const std::shared_ptr<const ParsedPsd>& entry : sParsed) {
			if (entry->path == fPath && std::equal(std::begin(fStamp), std::end(fStamp), entry->stamp)) {
				found = entry;
				break;
			}
		}
	}
	if (found == nullptr)
		return false;
	fVersion = found->version;
	fChannels = found->channels;
	fDepth = found->depth;
	fHeight = found->height;
	fWidth = found->width;
	fColorMode = found->colorMode;
	fColorModeRead = true;
	fColorDataLength = found->colorDataLength;
	fLayerInfoLength = found->layerInfoLength;
	fSectionLength = found->sectionLength;
	fLayerCount = found->layerCount;
	fMergedTransparent = found->mergedTransparent;
	fMergedStored = found->mergedStored;
	fMerged = found->merged;
	fMergedDataOffset = found->mergedDataOffset;
	std::copy(std::begin(found->palette), std::end(found->palette), fPalette);
	fRecords = found->records;
	return true;
}

void VD_PsdParser::_KeepParsed() const
{
	auto entry = std::make_shared<ParsedPsd>();
	entry->path = fPath;
	std::copy(std::begin(fStamp), std::end(fStamp), entry->stamp);
	entry->version = fVersion;
	entry->channels = fChannels;
	entry->depth = fDepth;
	entry->height = fHeight;
	entry->width = fWidth;
	entry->colorMode = fColorMode;
	entry->colorDataLength = fColorDataLength;
	entry->layerInfoLength = fLayerInfoLength;
	entry->sectionLength = fSectionLength;
	entry->layerCount = fLayerCount;
	entry->mergedTransparent = fMergedTransparent;
	entry->mergedStored = fMergedStored;
	entry->merged = fMerged;
	entry->mergedDataOffset = fMergedDataOffset;
	std::copy(std::begin(fPalette), std::end(fPalette), entry->palette);
	entry->records = fRecords;
	const std::lock_guard<std::mutex> hold(sParsedLock);
	// A changed file replaces what was kept of it.
	std::erase_if(sParsed, [&](const std::shared_ptr<const ParsedPsd>& kept) {
		return kept->path == entry->path;
	});
	if (sParsed.size() >= kParsedKept)
		sParsed.erase(sParsed.begin());
	sParsed.push_back(std::move(entry));
}

const std::vector<VD_PsdLayerRecord>& VD_PsdParser::_Records() const
{
	return fRecords != nullptr ? *fRecords : kNoRecords;
}

int32_t VD_PsdParser::ReadHeader()
{
	if (fFile == nullptr)
		return kCannotOpen;
	fRecords.reset();
	fLayerCount = 0;
	fMergedTransparent = false;
	fMergedStored = true;
	for (const char c : {'8', 'B', 'P', 'S'}) {
		if (!ExpectByte(uint8_t(c)))
			return kBadData;
	}
	int32_t result = ReadBigEndian16(fVersion);
	if (result != kOk)
		return result;
	if (fVersion != 1)
		return kBadData;
	if ((result = _Skip(6)) != kOk || (result = ReadBigEndian16(fChannels)) != kOk
	    || (result = ReadBigEndian32(fHeight)) != kOk || (result = ReadBigEndian32(fWidth)) != kOk
	    || (result = ReadBigEndian16(fDepth)) != kOk
	    || (result = ReadBigEndian16(fColorMode)) != kOk)
		return result;
	fColorModeRead = true;
	if (fColorMode != kIndexedMode && fColorMode != kRgbMode)
		return kBadData;

	// Colour-mode data: nothing, or a 256-entry colour table stored plane by plane.
	if ((result = ReadBigEndian32(fColorDataLength)) != kOk)
		return result;
	if (fColorDataLength == 768) {
		uint8_t table[768];
		if ((result = _ReadBytes(table, sizeof(table))) != kOk)
			return result;
		for (int32_t i = 0; i < 256; i++) {
			fPalette[i] = 0xFF000000u | uint32_t(table[i]) << 16 | uint32_t(table[256 + i]) << 8
			    | table[512 + i];
		}
	} else if (fColorMode == kRgbMode) {
		// RGB documents of 32 bits keep their HDR toning settings here; nothing reads them.
		if ((result = _Skip(fColorDataLength)) != kOk)
			return result;
	} else if (fColorDataLength != 0 || fColorMode == kIndexedMode) {
		// An indexed picture without its colour table has no colours.
		return kBadData;
	}

	// Image resources are skipped block by block and must end exactly where their length says.
	if ((result = ReadBigEndian32(fSectionLength)) != kOk)
		return result;
	const int64_t resourcesEnd = _Tell() + fSectionLength;
	if (resourcesEnd > fFileSize)
		return kBadData;
	while (_Tell() < resourcesEnd) {
		if ((result = SkipImageResource()) != kOk)
			return result;
	}
	if (_Tell() != resourcesEnd)
		return kBadData;

	// Layer and mask information.
	if ((result = ReadBigEndian32(fSectionLength)) != kOk)
		return result;
	const int64_t sectionStart = _Tell();
	const int64_t sectionEnd = sectionStart + fSectionLength;
	if (sectionEnd > fFileSize)
		return kBadData;
	if (fSectionLength != 0) {
		if ((result = ReadBigEndian32(fLayerInfoLength)) != kOk)
			return result;
		// Without layer information there is no layer count either: the section holds only
		// the global mask.
		if (fLayerInfoLength != 0 && (result = ReadLayerInfo()) != kOk)
			return result;
		ReadSectionBlocks(sectionStart + 4 + int64_t(fLayerInfoLength), sectionEnd);
		if ((result = _Seek(sectionEnd)) != kOk)
			return result;
	}
	fMergedDataOffset = sectionEnd;

	fMerged = VD_PsdLayerRecord();
	fMerged.right = int32_t(std::min<int64_t>(fWidth, INT32_MAX));
	fMerged.bottom = int32_t(std::min<int64_t>(fHeight, INT32_MAX));
	fMerged.channelCount = fChannels;
	fMerged.channelIds.resize(fChannels);
	for (uint16_t i = 0; i < fChannels; i++)
		fMerged.channelIds[i] = int16_t(i);
	// An indexed picture's one colour channel holds the indices; a transparency follows it.
	if (fColorMode == kIndexedMode && fChannels > 1)
		fMerged.channelIds[1] = VD_PsdLayerRecord::kTransparencyId;
	fMerged.channelDataOffset = fMergedDataOffset;
	return kOk;
}

int32_t VD_PsdParser::ReadLayerInfo()
{
	uint16_t stored = 0;
	int32_t result = ReadBigEndian16(stored);
	if (result != kOk)
		return result;
	// Negative: the merged image's first alpha channel holds its transparency. A block before
	// the deeper documents' layer information may have said so already.
	fMergedTransparent = fMergedTransparent || int16_t(stored) < 0;
	const int32_t count = std::abs(int32_t(int16_t(stored)));
	auto records = std::make_shared<std::vector<VD_PsdLayerRecord>>();
	try {
		records->reserve(size_t(count));
	} catch (const std::bad_alloc&) {
		return kNoMemory;
	}
	for (int32_t i = 0; i < count; i++) {
		records->emplace_back();
		if ((result = ReadLayerRecord(records->back())) != kOk)
			return result;
	}
	for (VD_PsdLayerRecord& record : *records) {
		record.channelDataOffset = _Tell();
		if ((result = SkipChannelData(record)) != kOk)
			return result;
	}
	fRecords = std::move(records);
	fLayerCount = count;
	return kOk;
}

int32_t VD_PsdParser::SkipImageResource()
{
	for (const char c : {'8', 'B', 'I', 'M'}) {
		if (!ExpectByte(uint8_t(c)))
			return kBadData;
	}
	uint16_t id = 0;
	uint8_t nameLength = 0;
	uint32_t size = 0;
	int32_t result;
	if ((result = ReadBigEndian16(id)) != kOk || (result = _ReadBytes(&nameLength, 1)) != kOk)
		return result;
	// The length byte and the name together take an even number of bytes.
	if ((result = _Skip(nameLength | 1)) != kOk || (result = ReadBigEndian32(size)) != kOk)
		return result;
	const int64_t dataEnd = _Tell() + ((int64_t(size) + 1) & ~int64_t(1));
	// The version information says whether the merged image is the real composite; files saved
	// without it keep a blank stand-in.
	constexpr uint16_t kVersionInfoId = 0x0421;
	uint8_t version[5];
	if (id == kVersionInfoId && size >= sizeof(version)) {
		if ((result = _ReadBytes(version, sizeof(version))) != kOk)
			return result;
		fMergedStored = version[4] != 0;
	}
	return _Seek(dataEnd);
}

void VD_PsdParser::ReadSectionBlocks(int64_t infoEnd, int64_t sectionEnd)
{
	// Damaged or unknown data after the layer information ends the scan: none of it is needed
	// to read the layers or the merged image.
	uint32_t maskLength = 0;
	if (infoEnd + 4 > sectionEnd || _Seek(infoEnd) != kOk || ReadBigEndian32(maskLength) != kOk)
		return;
	int64_t at = _Tell() + int64_t(maskLength);
	constexpr int64_t kBlockHeader = 12;
	while (at + kBlockHeader <= sectionEnd && _Seek(at) == kOk) {
		char header[8];
		uint32_t length = 0;
		if (_ReadBytes(header, sizeof(header)) != kOk || ReadBigEndian32(length) != kOk
		    || (std::memcmp(header, "8BIM", 4) != 0 && std::memcmp(header, "8B64", 4) != 0))
			return;
		const char* key = header + 4;
		const int64_t dataEnd = _Tell() + int64_t(length);
		if (dataEnd > sectionEnd)
			return;
		// Documents of 16 and 32 bits keep their layer information here. Damaged, it leaves the
		// file without layers, as before it was read.
		if ((std::memcmp(key, "Lr16", 4) == 0 || std::memcmp(key, "Lr32", 4) == 0)
		    && fLayerInfoLength == 0 && fRecords == nullptr && length >= 2
		    && ReadLayerInfo() != kOk) {
			fRecords.reset();
			fLayerCount = 0;
		}
		// Blocks that say the merged image keeps its transparency.
		if (std::memcmp(key, "Mtrn", 4) == 0 || std::memcmp(key, "Mt16", 4) == 0
		    || std::memcmp(key, "Mt32", 4) == 0)
			fMergedTransparent = true;
		at = dataEnd;
	}
}

uint64_t VD_PsdParser::LayerRecordParses()
{
	return sLayerRecordParses.load();
}

int32_t VD_PsdParser::ReadLayerRecord(VD_PsdLayerRecord& record)
{
	sLayerRecordParses.fetch_add(1, std::memory_order_relaxed);
	uint32_t edges[4];
	int32_t result;
	for (uint32_t& edge : edges) {
		if ((result = ReadBigEndian32(edge)) != kOk)
			return result;
	}
	record.top = int32_t(edges[0]);
	record.left = int32_t(edges[1]);
	record.bottom = int32_t(edges[2]);
	record.right = int32_t(edges[3]);

	if ((result = ReadBigEndian16(record.channelCount)) != kOk)
		return result;
	// Six bytes a channel; checking the room first keeps a damaged count from sizing arrays.
	if (_Tell() + int64_t(record.channelCount) * 6 > fFileSize)
		return kBadData;
	record.channelIds.resize(record.channelCount);
	record.channelLengths.resize(record.channelCount);
	for (uint16_t i = 0; i < record.channelCount; i++) {
		uint16_t id = 0;
		if ((result = ReadBigEndian16(id)) != kOk
		    || (result = ReadBigEndian32(record.channelLengths[i])) != kOk)
			return result;
		record.channelIds[i] = int16_t(id) == -1 ? VD_PsdLayerRecord::kTransparencyId : int16_t(id);
	}

	for (const char c : {'8', 'B', 'I', 'M'}) {
		if (!ExpectByte(uint8_t(c)))
			return kBadData;
	}
	uint8_t fields[8];
	if ((result = _ReadBytes(fields, sizeof(fields))) != kOk)
		return result;
	std::memcpy(record.blendKey, fields, 4);
	record.blendKey[4] = 0;
	record.opacity = fields[4];
	record.clipping = fields[5];
	record.flags = fields[6];

	if ((result = ReadBigEndian32(record.extraLength)) != kOk)
		return result;
	const int64_t extraEnd = _Tell() + record.extraLength;
	if (extraEnd > fFileSize)
		return kBadData;
	// A record without extra data has no mask, no blending ranges and no name.
	if (record.extraLength == 0)
		return kOk;

	if ((result = ReadBigEndian32(record.maskLength)) != kOk)
		return result;
	// The user mask's rectangle, default colour and flags come first; longer records (28 to 56
	// bytes and more) add the real mask and mask parameters, which are stepped over.
	constexpr uint32_t kMaskFieldBytes = 18;
	if (record.maskLength != 0) {
		const int64_t maskEnd = _Tell() + record.maskLength;
		if (record.maskLength < kMaskFieldBytes || maskEnd > extraEnd)
			return kBadData;
		uint32_t mask[4];
		for (uint32_t& edge : mask) {
			if ((result = ReadBigEndian32(edge)) != kOk)
				return result;
		}
		record.maskTop = int32_t(mask[0]);
		record.maskLeft = int32_t(mask[1]);
		record.maskBottom = int32_t(mask[2]);
		record.maskRight = int32_t(mask[3]);
		uint8_t tail[2];
		if ((result = _ReadBytes(tail, sizeof(tail))) != kOk)
			return result;
		record.maskDefaultColor = tail[0];
		record.maskFlags = tail[1];
		// A record of 36 bytes or more goes on with the real user mask's flags, default colour
		// and rectangle; with its channel stored, that mask is the one in effect.
		constexpr uint32_t kRealMaskFieldBytes = 18;
		const bool realChannel = std::find(record.channelIds.begin(), record.channelIds.end(),
		                             VD_PsdLayerRecord::kRealUserMaskId)
		    != record.channelIds.end();
		if (realChannel && record.maskLength >= kMaskFieldBytes + kRealMaskFieldBytes) {
			uint8_t real[kRealMaskFieldBytes];
			if ((result = _ReadBytes(real, sizeof(real))) != kOk)
				return result;
			record.realMask = true;
			record.maskDefaultColor = real[1];
			record.maskTop = int32_t(BigEndian(real + 2, 4));
			record.maskLeft = int32_t(BigEndian(real + 6, 4));
			record.maskBottom = int32_t(BigEndian(real + 10, 4));
			record.maskRight = int32_t(BigEndian(real + 14, 4));
		}
		if ((result = _Seek(maskEnd)) != kOk)
			return result;
	}

	if ((result = ReadBigEndian32(record.blendRangesLength)) != kOk
	    || (result = _Skip(record.blendRangesLength)) != kOk)
		return result;

	// A length-prefixed name padded so that it takes a multiple of 4 bytes.
	uint8_t nameLength = 0;
	char name[256];
	if ((result = _ReadBytes(&nameLength, 1)) != kOk
	    || (result = _ReadBytes(name, nameLength | 3)) != kOk)
		return result;
	record.name.assign(name, strnlen(name, nameLength));

	if ((result = ReadAdditionalInfo(record, extraEnd)) != kOk)
		return result;
	return _Seek(extraEnd);
}

int32_t VD_PsdParser::ReadAdditionalInfo(VD_PsdLayerRecord& record, int64_t extraEnd)
{
	// Damaged blocks end the scan; the caller then moves to the end of the extra data.
	while (_Tell() < extraEnd) {
		bool signature = true;
		for (const char c : {'8', 'B', 'I', 'M'}) {
			if (!ExpectByte(uint8_t(c))) {
				signature = false;
				break;
			}
		}
		if (!signature)
			break;
		char key[4];
		uint32_t length = 0;
		if (_ReadBytes(key, 4) != kOk || ReadBigEndian32(length) != kOk)
			break;
		const int64_t dataStart = _Tell();
		if (dataStart + length > extraEnd)
			break;

		if (std::memcmp(key, "luni", 4) == 0 && length >= 4) {
			uint32_t count = 0;
			if (ReadBigEndian32(count) != kOk || count > (length - 4) / 2)
				break;
			std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[size_t(count) * 2 + 1]);
			std::unique_ptr<char16_t[]> units(new (std::nothrow) char16_t[size_t(count) + 1]);
			if (!bytes || !units)
				return kNoMemory;
			if (_ReadBytes(bytes.get(), int64_t(count) * 2) != kOk)
				break;
			for (uint32_t i = 0; i < count; i++)
				units[i] = char16_t(BigEndian(bytes.get() + 2 * i, 2));
			char text[2048];
			const char16_t* from = units.get();
			char* to = text;
			// Converts what fits (cut at a character) and what is well formed.
			(void)ConvertUtf16ToUtf8(&from, units.get() + count, &to, text + sizeof(text) - 1);
			record.unicodeName.assign(text, size_t(to - text));
			const size_t end = record.unicodeName.find('\0');
			if (end != std::string::npos)
				record.unicodeName.resize(end);
		} else if (std::memcmp(key, "lsct", 4) == 0 && length >= 4) {
			if (ReadBigEndian32(record.sectionType) != kOk)
				break;
		} else if (std::memcmp(key, "lyid", 4) == 0 && length >= 4) {
			uint32_t id = 0;
			if (ReadBigEndian32(id) != kOk)
				break;
			record.layerId = int32_t(id);
		}
		if (_Seek(dataStart + length) != kOk)
			break;
	}
	return kOk;
}

int32_t VD_PsdParser::SkipChannelData(const VD_PsdLayerRecord& record)
{
	int32_t result;
	for (uint16_t c = 0; c < record.channelCount; c++) {
		if (!IsReadChannel(record, record.channelIds[c])) {
			if ((result = _Skip(record.channelLengths[c])) != kOk)
				return result;
			continue;
		}
		uint16_t compression = 0;
		if ((result = ReadBigEndian16(compression)) != kOk)
			return result;
		const bool mask = IsMaskChannel(record.channelIds[c]);
		// Photoshop gives a fill layer without pixels a rectangle turned inside out (its bottom
		// a row above its top): it holds no rows, as an empty one.
		const int64_t width = std::max<int64_t>(0, mask ? int64_t(record.maskRight) - record.maskLeft
		                                                : int64_t(record.right) - record.left);
		const int64_t rows = std::max<int64_t>(0, mask ? int64_t(record.maskBottom) - record.maskTop
		                                               : int64_t(record.bottom) - record.top);
		if (compression == 1) {
			if (_Tell() + rows * 2 > fFileSize)
				return kBadData;
			int64_t total = 0;
			for (int64_t y = 0; y < rows; y++) {
				uint16_t count = 0;
				if ((result = ReadBigEndian16(count)) != kOk)
					return result;
				total += count;
			}
			if ((result = _Skip(total)) != kOk)
				return result;
		} else if (compression == 0) {
			if (width > kMaxSide || rows > kMaxSide)
				return kBadData;
			const int64_t sampleBytes = fDepth == 16 ? 2 : fDepth == 32 ? 4 : 1;
			if ((result = _Skip(width * rows * sampleBytes)) != kOk)
				return result;
		} else if (record.channelLengths[c] >= 2) {
			// Deflated data is stepped over by its stored length, which counts the code read.
			if ((result = _Skip(int64_t(record.channelLengths[c]) - 2)) != kOk)
				return result;
		}
	}
	return kOk;
}

int32_t VD_PsdParser::ReadLayer(int32_t index, uint8_t* pixels, int32_t stride)
{
	if (index >= fLayerCount || index < -1 || (index >= 0 && size_t(index) >= _Records().size()))
		return kBadIndex;
	fShortRows = 0;
	const bool merged = index == -1;
	const int32_t sampleBytes = fDepth == 8 ? 1 : fDepth == 16 ? 2 : fDepth == 32 ? 4 : 0;
	if (fFile == nullptr || sampleBytes == 0)
		return kBadData;
	const VD_PsdLayerRecord& record = merged ? fMerged : _Records()[size_t(index)];
	int32_t result = _Seek(record.channelDataOffset);
	if (result != kOk)
		return result;

	const int64_t width64 = int64_t(record.right) - record.left;
	const int64_t height64 = int64_t(record.bottom) - record.top;
	if (width64 <= 0 || height64 <= 0 || width64 > kMaxSide || height64 > kMaxSide)
		return kBadData;
	const int32_t width = int32_t(width64);
	const int32_t height = int32_t(height64);
	const bool hasMask = !merged && HasUserMask(index);
	// Channels of the merged image past its colour are saved selections, but for the first when
	// the file says that holds the transparency.
	const uint16_t colours = fColorMode == kIndexedMode ? 1 : 3;
	const uint16_t channelCount = merged
	    ? std::min<uint16_t>(record.channelCount, fMergedTransparent ? colours + 1 : colours)
	    : record.channelCount;
	const auto firstChannels = record.channelIds.begin();
	if (std::find(firstChannels, firstChannels + channelCount, VD_PsdLayerRecord::kTransparencyId)
	    == firstChannels + channelCount) {
		// Without a transparency channel the layer is opaque.
		for (int32_t y = 0; y < height; y++) {
			uint8_t* row = pixels + ptrdiff_t(y) * stride;
			for (int32_t x = 0; x < width; x++)
				row[x * 4 + kAlphaByte] = 255;
		}
	}

	std::unique_ptr<uint8_t[]> mask;
	int32_t maskWidth = 0, maskHeight = 0;
	if (hasMask) {
		BuildBlendTables();
		const int64_t w = int64_t(record.maskRight) - record.maskLeft;
		const int64_t h = int64_t(record.maskBottom) - record.maskTop;
		if (w < 0 || h < 0 || w > kMaxSide || h > kMaxSide || w * h > kMaxMaskBytes)
			return kBadData;
		maskWidth = int32_t(w);
		maskHeight = int32_t(h);
		if (w * h > 0) {
			mask.reset(new (std::nothrow) uint8_t[size_t(w * h)]());
			if (!mask)
				return kNoMemory;
		}
	}

	// The merged image stores one compression and, for PackBits, every row count up front.
	std::vector<uint16_t> mergedCounts;
	uint16_t compression = 0;
	if (merged) {
		if ((result = ReadBigEndian16(compression)) != kOk)
			return result;
		if (compression == 1) {
			const int64_t total = int64_t(height) * record.channelCount;
			if (_Tell() + total * 2 > fFileSize)
				return kBadData;
			mergedCounts.resize(size_t(total));
			for (uint16_t& count : mergedCounts) {
				if ((result = ReadBigEndian16(count)) != kOk)
					return result;
			}
		}
	}

	std::vector<uint16_t> counts;
	for (uint16_t c = 0; c < channelCount; c++) {
		const int16_t id = record.channelIds[c];
		if (!merged && !IsReadChannel(record, id)) {
			if ((result = _Skip(record.channelLengths[c])) != kOk)
				return result;
			continue;
		}
		uint8_t* dest;
		int32_t step, rowStride, channelWidth, rows;
		if (IsMaskChannel(id)) {
			// An empty mask has no buffer: its rows are read and nothing is written.
			dest = mask.get();
			step = 1;
			rowStride = maskWidth;
			channelWidth = maskWidth;
			rows = maskHeight;
		} else {
			dest = pixels + ByteOfChannel(id);
			step = 4;
			rowStride = stride;
			channelWidth = width;
			rows = height;
		}
		if (!merged && (result = ReadBigEndian16(compression)) != kOk)
			return result;
		if (compression == 0) {
			result = ReadRawRows(dest, channelWidth, rows, step, rowStride, sampleBytes);
		} else if (compression == 1) {
			const uint16_t* rowCounts;
			if (merged) {
				rowCounts = mergedCounts.data() + size_t(c) * size_t(height);
			} else {
				if (_Tell() + int64_t(rows) * 2 > fFileSize)
					return kBadData;
				counts.resize(size_t(rows));
				for (uint16_t& count : counts) {
					if ((result = ReadBigEndian16(count)) != kOk)
						return result;
				}
				rowCounts = counts.data();
			}
			result = DecodePackBitsRows(
			    dest, channelWidth, rows, step, rowStride, sampleBytes, rowCounts);
		} else if (!merged && (compression == kZip || compression == kZipPredicted)
		    && record.channelLengths[c] >= 2) {
			result = DecodeZipRows(dest, channelWidth, rows, step, rowStride, sampleBytes,
			    int64_t(record.channelLengths[c]) - 2, compression == kZipPredicted);
		} else {
			return kBadData;
		}
		if (result != kOk)
			return result;
	}

	if (hasMask) {
		for (int32_t y = 0; y < height; y++) {
			uint8_t* row = pixels + ptrdiff_t(y) * stride;
			const int64_t canvasY = int64_t(record.top) + y;
			for (int32_t x = 0; x < width; x++) {
				uint8_t& alpha = row[x * 4 + kAlphaByte];
				if (alpha == 0)
					continue;
				const int64_t canvasX = int64_t(record.left) + x;
				uint8_t m = record.maskDefaultColor;
				if (mask && canvasX >= record.maskLeft && canvasX < record.maskRight
				    && canvasY >= record.maskTop && canvasY < record.maskBottom) {
					m = mask[size_t(canvasY - record.maskTop) * size_t(maskWidth)
					    + size_t(canvasX - record.maskLeft)];
				}
				alpha = gMultiplyTable[size_t(alpha) * 256 + m];
			}
		}
	}

	// An indexed picture's indices were read as red: each takes its colour from the table.
	if (fColorMode == kIndexedMode) {
		for (int32_t y = 0; y < height; y++) {
			uint8_t* p = pixels + ptrdiff_t(y) * stride;
			for (int32_t x = 0; x < width; x++, p += 4) {
				const uint32_t colour = fPalette[p[kRedByte]];
				p[kRedByte] = uint8_t(colour >> 16);
				p[kGreenByte] = uint8_t(colour >> 8);
				p[kBlueByte] = uint8_t(colour);
			}
		}
	}

	for (int32_t y = 0; y < height; y++) {
		uint8_t* p = pixels + ptrdiff_t(y) * stride;
		for (int32_t x = 0; x < width; x++, p += 4) {
			std::swap(p[0], p[3]);
			std::swap(p[1], p[2]);
		}
	}
	return kOk;
}

int32_t VD_PsdParser::ReadRawRows(uint8_t* dest, int32_t width, int32_t rows, int32_t step,
    int32_t rowStride, int32_t sampleBytes)
{
	if (rows <= 0 || width <= 0)
		return kOk;
	const int64_t rowBytes = int64_t(width) * sampleBytes;
	if (_Tell() + rowBytes * rows > fFileSize)
		return kBadData;
	std::unique_ptr<uint8_t[]> row(new (std::nothrow) uint8_t[size_t(rowBytes)]);
	if (!row)
		return kNoMemory;
	for (int32_t y = 0; y < rows; y++) {
		const int32_t result = _ReadBytes(row.get(), rowBytes);
		if (result != kOk)
			return result;
		PutSamples(row.get(), width, sampleBytes, dest + ptrdiff_t(y) * rowStride, step);
	}
	return kOk;
}

int32_t VD_PsdParser::DecodeZipRows(uint8_t* dest, int32_t width, int32_t rows, int32_t step,
    int32_t rowStride, int32_t sampleBytes, int64_t compressedBytes, bool predicted)
{
	const int64_t start = _Tell();
	if (compressedBytes < 0 || start + compressedBytes > fFileSize)
		return kBadData;
	if (rows <= 0 || width <= 0)
		return _Skip(compressedBytes);
	const size_t rowBytes = size_t(width) * size_t(sampleBytes);
	std::unique_ptr<uint8_t[]> row(new (std::nothrow) uint8_t[rowBytes]);
	std::unique_ptr<uint8_t[]> planes(new (std::nothrow) uint8_t[rowBytes]);
	constexpr size_t kInputBytes = 65536;
	std::unique_ptr<uint8_t[]> input(new (std::nothrow) uint8_t[kInputBytes]);
	if (!row || !planes || !input)
		return kNoMemory;
	z_stream stream {};
	if (inflateInit(&stream) != Z_OK)
		return kNoMemory;
	// inflateEnd on every way out.
	const std::unique_ptr<z_stream, int (*)(z_stream*)> ending(&stream, inflateEnd);
	int64_t left = compressedBytes;
	bool ended = false;
	for (int32_t y = 0; y < rows; y++) {
		stream.next_out = row.get();
		stream.avail_out = uInt(rowBytes);
		while (stream.avail_out > 0 && !ended) {
			if (stream.avail_in == 0 && left > 0) {
				const int64_t take = std::min<int64_t>(left, int64_t(kInputBytes));
				if (_ReadBytes(input.get(), take) != kOk)
					return kBadData;
				left -= take;
				stream.next_in = input.get();
				stream.avail_in = uInt(take);
			}
			const int status = inflate(&stream, Z_NO_FLUSH);
			// The end of the stream, damage, or input used up: the rows from here keep zeros.
			if (status == Z_STREAM_END || (status != Z_OK && status != Z_BUF_ERROR)
			    || (status == Z_BUF_ERROR && left == 0 && stream.avail_in == 0))
				ended = true;
		}
		if (stream.avail_out > 0) {
			std::memset(stream.next_out, 0, stream.avail_out);
			fShortRows++;
		}
		if (predicted)
			UndoPrediction(row.get(), planes.get(), width, sampleBytes);
		if (dest != nullptr)
			PutSamples(row.get(), width, sampleBytes, dest + ptrdiff_t(y) * rowStride, step);
	}
	return _Seek(start + compressedBytes);
}

int32_t VD_PsdParser::DecodePackBitsRows(uint8_t* dest, int32_t width, int32_t rows, int32_t step,
    int32_t rowStride, int32_t sampleBytes, const uint16_t* rowCounts)
{
	if (rows <= 0)
		return kOk;
	const uint16_t largest = *std::max_element(rowCounts, rowCounts + rows);
	std::unique_ptr<uint8_t[]> input(new (std::nothrow) uint8_t[size_t(largest) + 1]);
	// Bytes of one row; a row whose data ends early keeps zeros past it.
	const int32_t rowBytes = width * sampleBytes;
	std::unique_ptr<uint8_t[]> row(new (std::nothrow) uint8_t[size_t(std::max(rowBytes, 1))]);
	if (!input || !row)
		return kNoMemory;
	for (int32_t y = 0; y < rows; y++) {
		const int32_t count = rowCounts[y];
		const int32_t result = _ReadBytes(input.get(), count);
		if (result != kOk)
			return result;
		std::memset(row.get(), 0, size_t(std::max(rowBytes, 1)));
		int32_t x = 0;
		int32_t i = 0;
		while (i < count) {
			const int32_t n = int8_t(input[size_t(i++)]);
			if (n >= 0) {
				const int32_t length = n + 1;
				if (i + length > count)
					return kBadData;
				for (int32_t k = 0; k < length && x < rowBytes; k++, x++)
					row[size_t(x)] = input[size_t(i + k)];
				i += length;
			} else if (n != -128) {
				if (i >= count)
					return kBadData;
				const uint8_t value = input[size_t(i++)];
				for (int32_t k = 0; k < 1 - n && x < rowBytes; k++, x++)
					row[size_t(x)] = value;
			}
		}
		if (x < rowBytes)
			fShortRows++;
		// An empty mask has no buffer: its rows are read and nothing is written.
		if (dest != nullptr && width > 0)
			PutSamples(row.get(), width, sampleBytes, dest + ptrdiff_t(y) * rowStride, step);
	}
	return kOk;
}

bool VD_PsdParser::HasUserMask(int32_t index) const
{
	const VD_PsdLayerRecord* record = Record(index);
	if (record == nullptr)
		return false;
	return std::find(record->channelIds.begin(), record->channelIds.end(), MaskChannelOf(*record))
	    != record->channelIds.end();
}

void VD_PsdParser::Close()
{
	if (fFile != nullptr) {
		fclose(fFile);
		fFile = nullptr;
	}
	fFileSize = 0;
	fSectionLength = 0;
	fLayerCount = 0;
	fRecords.reset();
}

void VD_PsdParser::Free()
{
	Close();
	fMerged.channelIds.clear();
	fMerged.channelIds.shrink_to_fit();
}

void VD_PsdParser::CanvasSize(uint32_t& width, uint32_t& height) const
{
	width = fWidth;
	height = fHeight;
}

const VD_PsdLayerRecord* VD_PsdParser::Record(int32_t i) const
{
	if (i < 0 || i >= fLayerCount || size_t(i) >= _Records().size())
		return nullptr;
	return &_Records()[size_t(i)];
}

void VD_PsdParser::LayerRect(
    int32_t i, int32_t& left, int32_t& top, int32_t& right, int32_t& bottom) const
{
	const VD_PsdLayerRecord* record = Record(i);
	left = record != nullptr ? record->left : 0;
	top = record != nullptr ? record->top : 0;
	right = record != nullptr ? record->right : 0;
	bottom = record != nullptr ? record->bottom : 0;
}

void VD_PsdParser::MaskRect(
    int32_t i, int32_t& left, int32_t& top, int32_t& right, int32_t& bottom) const
{
	const VD_PsdLayerRecord* record = Record(i);
	left = record != nullptr ? record->maskLeft : 0;
	top = record != nullptr ? record->maskTop : 0;
	right = record != nullptr ? record->maskRight : 0;
	bottom = record != nullptr ? record->maskBottom : 0;
}

const char* VD_PsdParser::LayerName(int32_t i) const
{
	const VD_PsdLayerRecord* record = Record(i);
	return record != nullptr ? record->name.c_str() : nullptr;
}

const char* VD_PsdParser::BlendKey(int32_t i) const
{
	const VD_PsdLayerRecord* record = Record(i);
	return record != nullptr ? record->blendKey : nullptr;
}

uint8_t VD_PsdParser::LayerFlags(int32_t i) const
{
	const VD_PsdLayerRecord* record = Record(i);
	return record != nullptr ? record->flags : 0;
}

int32_t VD_PsdParser::LayerOpacity(int32_t i) const
{
	const VD_PsdLayerRecord* record = Record(i);
	return record != nullptr ? record->opacity * 256 / 255 : 0;
}

int32_t VD_PsdParser::LayerId(int32_t i) const
{
	const VD_PsdLayerRecord* record = Record(i);
	return record != nullptr ? record->layerId : -2;
}

int32_t VD_PsdParser::IndexOfLayerId(int32_t id) const
{
	for (int32_t i = 0; i < fLayerCount && size_t(i) < _Records().size(); i++) {
		if (_Records()[size_t(i)].layerId == id)
			return i;
	}
	return -2;
}

uint32_t VD_PsdParser::SectionType(int32_t i) const
{
	const VD_PsdLayerRecord* record = Record(i);
	return record != nullptr ? record->sectionType : 0;
}

int32_t VD_PsdParser::ReadBigEndian32(uint32_t& value)
{
	uint8_t bytes[4];
	if (_ReadBytes(bytes, 4) != kOk)
		return kBadData;
	value = uint32_t(BigEndian(bytes, 4));
	return kOk;
}

int32_t VD_PsdParser::ReadBigEndian16(uint16_t& value)
{
	uint8_t bytes[2];
	if (_ReadBytes(bytes, 2) != kOk)
		return kBadData;
	value = uint16_t(BigEndian(bytes, 2));
	return kOk;
}

bool VD_PsdParser::ExpectByte(uint8_t expected)
{
	const int c = fgetc(fFile);
	if (c == EOF)
		return false;
	if (c != expected) {
		ungetc(c, fFile);
		return false;
	}
	return true;
}

int64_t VD_PsdParser::_Tell() const
{
	return fFile != nullptr ? int64_t(ftello(fFile)) : 0;
}

int32_t VD_PsdParser::_Seek(int64_t position)
{
	if (fFile == nullptr || position < 0 || position > fFileSize)
		return kBadData;
	return fseeko(fFile, off_t(position), SEEK_SET) == 0 ? kOk : kBadData;
}

int32_t VD_PsdParser::_Skip(int64_t count)
{
	if (count < 0)
		return kBadData;
	return _Seek(_Tell() + count);
}

int32_t VD_PsdParser::_ReadBytes(void* bytes, int64_t count)
{
	if (count == 0)
		return kOk;
	if (fFile == nullptr || count < 0 || _Tell() + count > fFileSize)
		return kBadData;
	return fread(bytes, 1, size_t(count), fFile) == size_t(count) ? kOk : kBadData;
}
