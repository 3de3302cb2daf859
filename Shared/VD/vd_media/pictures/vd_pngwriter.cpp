// Rows are turned from BGRA to RGBA and filtered into one buffer, which libdeflate packs whole
// (it has no streaming interface): the encoder holds the filtered picture and its packed bytes
// while it runs. A picture already held as unfiltered scanlines is filtered where it lies, last
// row first, so that a frame kept for a writing thread costs that one copy and no more. The
// adaptive choices score each candidate filter by the sum of its residuals taken as signed bytes
// (the usual minimum-sum heuristic); all five filters are kept for pictures unlike frames.
#include "vd_media/pictures/vd_pngwriter.h"

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_media/pictures/vd_imagestatus.h"
#include "vd_platform/memory/vdp_memory.h"
#include "vd_platform/memory/vdp_sharedblock.h"

namespace {

constexpr int32_t kChannels = 4;
// The format stores sizes in 31 bits; rows longer than this would overflow zlib's 32-bit counts.
constexpr int32_t kPngwriterMaxSide = 1 << 24;
// IDAT chunks are cut at this size; any size up to 2^31 - 1 is valid.
constexpr size_t kChunkBytes = size_t(1) << 20;

void PutU32(uint8_t* at, uint32_t value)
{
	at[0] = uint8_t(value >> 24);
	at[1] = uint8_t(value >> 16);
	at[2] = uint8_t(value >> 8);
	at[3] = uint8_t(value);
}

void AppendChunk(std::vector<uint8_t>& out, const char type[4], const uint8_t* data, size_t length)
{
	uint8_t head[8];
	PutU32(head, uint32_t(length));
	std::memcpy(head + 4, type, 4);
	out.insert(out.end(), head, head + 8);
	out.insert(out.end(), data, data + length);
	uint32_t crc = libdeflate_crc32(0, head + 4, 4);
	if (length > 0)
		crc = libdeflate_crc32(crc, data, length);
	uint8_t tail[4];
	PutU32(tail, uint32_t(crc));
	out.insert(out.end(), tail, tail + 4);
}

inline uint8_t Paeth(int32_t a, int32_t b, int32_t c)
{
	const int32_t p = a + b - c;
	const int32_t pa = std::abs(p - a);
	const int32_t pb = std::abs(p - b);
	const int32_t pc = std::abs(p - c);
	if (pa <= pb && pa <= pc)
		return uint8_t(a);
	return uint8_t(pb <= pc ? b : c);
}

// row and above hold n bytes; above is all zeros for the first row.
void FilterRow(PngFilter filter, const uint8_t* row, const uint8_t* above, size_t n, uint8_t* out)
{
	switch (filter) {
	case PngFilter::kSub:
		for (size_t i = 0; i < kChannels; i++)
			out[i] = row[i];
		for (size_t i = kChannels; i < n; i++)
			out[i] = uint8_t(row[i] - row[i - kChannels]);
		break;
	case PngFilter::kUp:
		for (size_t i = 0; i < n; i++)
			out[i] = uint8_t(row[i] - above[i]);
		break;
	case PngFilter::kAverage:
		for (size_t i = 0; i < kChannels; i++)
			out[i] = uint8_t(row[i] - (above[i] >> 1));
		for (size_t i = kChannels; i < n; i++)
			out[i] = uint8_t(row[i] - ((row[i - kChannels] + above[i]) >> 1));
		break;
	case PngFilter::kPaeth:
		for (size_t i = 0; i < kChannels; i++)
			out[i] = uint8_t(row[i] - above[i]);
		for (size_t i = kChannels; i < n; i++)
			out[i] = uint8_t(row[i] - Paeth(row[i - kChannels], above[i], above[i - kChannels]));
		break;
	case PngFilter::kNone:
	case PngFilter::kAdaptive:
	case PngFilter::kAdaptiveRuns:
	case PngFilter::kPerFrame:
		std::memcpy(out, row, n);
		break;
	}
}

// The magnitude of a byte taken as signed is min(b, 256 - b); fixed-size blocks let the compiler
// turn the sum into vector code, which makes scoring three filters cost less than one deflate.
uint64_t Score(const uint8_t* filtered, size_t n)
{
	constexpr size_t kBlock = 64;
	uint64_t sum = 0;
	size_t i = 0;
	for (; i + kBlock <= n; i += kBlock) {
		uint32_t block = 0;
		for (size_t k = 0; k < kBlock; k++) {
			const uint8_t b = filtered[i + k];
			block += std::min(b, uint8_t(-b));
		}
		sum += block;
	}
	for (; i < n; i++)
		sum += uint32_t(std::abs(int32_t(int8_t(filtered[i]))));
	return sum;
}

// The scores of None, Sub and Up for one row, without writing the filtered bytes: the chosen
// filter alone is written afterwards. Sums as Score's over the same residuals.
void ScoreRuns(const uint8_t* row, const uint8_t* above, size_t n, uint64_t scores[3])
{
	constexpr size_t kBlock = 64;
	const auto magnitude = [](uint8_t b) { return uint32_t(std::min(b, uint8_t(-b))); };
	uint64_t sub = 0;
	uint64_t up = 0;
	size_t i = 0;
	for (; i < n && i < size_t(kChannels); i++) {
		sub += magnitude(row[i]);
		up += magnitude(uint8_t(row[i] - above[i]));
	}
	for (; i + kBlock <= n; i += kBlock) {
		uint32_t subBlock = 0;
		uint32_t upBlock = 0;
		for (size_t k = 0; k < kBlock; k++) {
			subBlock += magnitude(uint8_t(row[i + k] - row[i + k - kChannels]));
			upBlock += magnitude(uint8_t(row[i + k] - above[i + k]));
		}
		sub += subBlock;
		up += upBlock;
	}
	for (; i < n; i++) {
		sub += magnitude(uint8_t(row[i] - row[i - kChannels]));
		up += magnitude(uint8_t(row[i] - above[i]));
	}
	scores[0] = Score(row, n);
	scores[1] = sub;
	scores[2] = up;
}

// Raw picture bytes below this are filtered both ways whole rather than sampled.
constexpr size_t kSampleWholeBytes = size_t(1) << 18;
// The sample of a larger picture: this many bands of this many rows, spread evenly over it,
// about a sixteenth of a 1080-row frame. It judged the frames of the shape scenes and of the
// bundled sample as their whole pictures did.
constexpr int32_t kSampleBands = 8;
constexpr int32_t kSampleBandRows = 8;

// Whole pixels swap their red and blue bytes with shifts and masks, which the compiler turns
// into vector code; byte by byte it cannot.
inline void CopySwapped(const uint8_t* source, uint8_t* to)
{
	uint32_t pixel;
	std::memcpy(&pixel, source, 4);
	pixel = (pixel & 0xFF00FF00u) | ((pixel >> 16) & 0xFFu) | ((pixel & 0xFFu) << 16);
	std::memcpy(to, &pixel, 4);
}

void LoadSwapped(const uint8_t* __restrict source, size_t pixels, uint8_t* __restrict to)
{
	for (size_t i = 0; i < pixels; i++)
		CopySwapped(source + i * kChannels, to + i * kChannels);
}

// The picture's rows as RGBA bytes, read from a buffer's BGRA pixels or from unfiltered
// scanlines, which hold them already.
class SourceRows {
public:
	SourceRows(const VD_PixelBuffer& buffer, ptrdiff_t stride)
	    : fFirst(buffer.data)
	    , fStride(stride)
	    , fBytes(size_t(buffer.width) * kChannels)
	    , fHeight(buffer.height)
	    , fSwap(true)
	{
	}
	SourceRows(const uint8_t* scanlines, size_t bytes, int32_t height)
	    : fFirst(scanlines + 1)
	    , fStride(ptrdiff_t(bytes + 1))
	    , fBytes(bytes)
	    , fHeight(height)
	    , fSwap(false)
	{
	}
	size_t Bytes() const { return fBytes; }
	int32_t Height() const { return fHeight; }
	void Load(int32_t y, uint8_t* out) const
	{
		const uint8_t* source = fFirst + ptrdiff_t(y) * fStride;
		if (fSwap)
			LoadSwapped(source, fBytes / kChannels, out);
		else
			std::memcpy(out, source, fBytes);
	}

private:
	const uint8_t* fFirst;
	ptrdiff_t fStride;
	size_t fBytes;
	int32_t fHeight;
	bool fSwap;
};

// Filters one row into out, a filter byte and the filtered bytes, choosing the filter as
// `filter` says; candidates holds five filtered rows of scratch.
void FilterChosen(PngFilter filter, const uint8_t* current, const uint8_t* above, size_t n,
    uint8_t* candidates, uint8_t* out)
{
	if (filter == PngFilter::kAdaptiveRuns) {
		uint64_t scores[3];
		ScoreRuns(current, above, n, scores);
		int32_t chosen = 0;
		for (int32_t f = 1; f < 3; f++)
			chosen = scores[f] < scores[chosen] ? f : chosen;
		out[0] = uint8_t(chosen);
		FilterRow(PngFilter(chosen), current, above, n, out + 1);
	} else if (filter == PngFilter::kAdaptive) {
		const int32_t count = 5;
		uint64_t best = UINT64_MAX;
		int32_t chosen = 0;
		for (int32_t f = 0; f < count; f++) {
			uint8_t* line = candidates + size_t(f) * n;
			FilterRow(PngFilter(f), current, above, n, line);
			const uint64_t score = Score(line, n);
			if (score < best) {
				best = score;
				chosen = f;
			}
		}
		out[0] = uint8_t(chosen);
		std::memcpy(out + 1, candidates + size_t(chosen) * n, n);
	} else {
		out[0] = uint8_t(filter);
		FilterRow(filter, current, above, n, out + 1);
	}
}

// Filters unfiltered scanlines where they lie, last row first, so that the row above each is
// still unfiltered when it is read. zeros holds n zero bytes (the row above the first) and
// candidates six rows and a byte of scratch.
void FilterInPlace(uint8_t* scanlines, size_t n, int32_t height, PngFilter filter,
    const uint8_t* zeros, uint8_t* candidates)
{
	if (filter == PngFilter::kNone)
		return;
	uint8_t* aside = candidates + 5 * n;
	for (int32_t y = height - 1; y >= 0; y--) {
		uint8_t* line = scanlines + size_t(y) * (n + 1);
		const uint8_t* above = y > 0 ? line - n : zeros;
		// The filtered row goes aside first: the filters read the row it replaces.
		FilterChosen(filter, line + 1, above, n, candidates, aside);
		std::memcpy(line, aside, n + 1);
	}
}

// Takes scanlines filtered with None, Sub or Up back to their unfiltered bytes, first row first.
void UnfilterInPlace(uint8_t* scanlines, size_t n, int32_t height)
{
	for (int32_t y = 0; y < height; y++) {
		uint8_t* line = scanlines + size_t(y) * (n + 1);
		uint8_t* row = line + 1;
		const uint8_t* above = row - (n + 1);
		if (line[0] == uint8_t(PngFilter::kSub)) {
			for (size_t i = kChannels; i < n; i++)
				row[i] = uint8_t(row[i] + row[i - kChannels]);
		} else if (line[0] == uint8_t(PngFilter::kUp) && y > 0) {
			for (size_t i = 0; i < n; i++)
				row[i] = uint8_t(row[i] + above[i]);
		}
		line[0] = 0;
	}
}

// Filters rows first to last - 1 into out, each a filter byte and its filtered bytes; the row
// above the first is read from the picture, so a band filters as it does within the whole.
// rows holds two rows and candidates five filtered rows of scratch.
void FilterRows(const SourceRows& source, int32_t first, int32_t last, PngFilter filter,
    uint8_t* rows, uint8_t* candidates, uint8_t* out)
{
	const size_t n = source.Bytes();
	if (filter == PngFilter::kNone) {
		// Unfiltered rows need no row above: each is read straight into place.
		for (int32_t y = first; y < last; y++, out += n + 1) {
			out[0] = 0;
			source.Load(y, out + 1);
		}
		return;
	}
	uint8_t* current = rows;
	uint8_t* above = rows + n;
	if (first > 0)
		source.Load(first - 1, above);
	else
		std::memset(above, 0, n);
	for (int32_t y = first; y < last; y++, out += n + 1) {
		source.Load(y, current);
		FilterChosen(filter, current, above, n, candidates, out);
		std::swap(current, above);
	}
}

struct Compressor {
	libdeflate_compressor* c = nullptr;
	explicit Compressor(int32_t level)
	    : c(libdeflate_alloc_compressor(std::clamp(level, 1, 12)))
	{
	}
	~Compressor()
	{
		if (c != nullptr)
			libdeflate_free_compressor(c);
	}
	Compressor(const Compressor&) = delete;
	Compressor& operator=(const Compressor&) = delete;
};

// A byte buffer that may be too large to have: null then, rather than an exception. Its bytes
// are left as they are, so that memory the encoder never writes is never touched.
std::unique_ptr<uint8_t[]> Bytes(size_t size)
{
	return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[size]);
}

// Room for a zlib stream as large as libdeflate's bound, of which a frame fills a small part:
// large rooms are pages of their own, which hold memory only where written (the heap would hand
// out pages earlier frames' pictures filled).
class PackedBytes {
public:
	PackedBytes() = default;
	PackedBytes(const PackedBytes&) = delete;
	PackedBytes& operator=(const PackedBytes&) = delete;
	~PackedBytes() { _Release(); }
	bool Allocate(size_t size)
	{
		_Release();
		if (size >= kMappedBytes) {
			fMapped = vdp::MapZeroPages(size);
			if (fMapped != nullptr) {
				fSize = size;
				return true;
			}
		}
		fHeap = Bytes(size);
		fSize = fHeap != nullptr ? size : 0;
		return fHeap != nullptr;
	}
	uint8_t* Data() const { return fMapped != nullptr ? static_cast<uint8_t*>(fMapped) : fHeap.get(); }

private:
	// Below this the heap's own pages serve.
	static constexpr size_t kMappedBytes = size_t(1) << 20;
	void _Release()
	{
		vdp::SharedBlock::ReleaseMapping(fMapped, fSize);
		fMapped = nullptr;
		fHeap.reset();
		fSize = 0;
	}
	void* fMapped = nullptr;
	std::unique_ptr<uint8_t[]> fHeap;
	size_t fSize = 0;
};

// The zlib stream of the bytes: its first `packed` bytes; false when memory runs out.
bool Compress(Compressor& compressor, const uint8_t* data, size_t size, PackedBytes& out,
    size_t& packed)
{
	const size_t bound = libdeflate_zlib_compress_bound(compressor.c, size);
	if (!out.Allocate(bound))
		return false;
	packed = libdeflate_zlib_compress(compressor.c, data, size, out.Data(), bound);
	return packed > 0;
}

// The filter that packs the picture smaller, None or the per-row choice, judged on the whole of
// a small picture and on bands of rows spread over a larger one.
bool ChooseFrameFilter(const SourceRows& source, Compressor& compressor, uint8_t* rows,
    uint8_t* candidates, PngFilter& chosen)
{
	const size_t line = source.Bytes() + 1;
	const int32_t height = source.Height();
	const bool whole = line * size_t(height) <= kSampleWholeBytes
	    || height <= kSampleBands * kSampleBandRows * 2;
	const int32_t bands = whole ? 1 : kSampleBands;
	const int32_t bandRows = whole ? height : kSampleBandRows;
	std::unique_ptr<uint8_t[]> sample = Bytes(line * size_t(bands) * size_t(bandRows));
	if (sample == nullptr)
		return false;
	size_t sizes[2] = {0, 0};
	const PngFilter tried[2] = {PngFilter::kNone, PngFilter::kAdaptiveRuns};
	PackedBytes packed;
	for (int32_t t = 0; t < 2; t++) {
		uint8_t* out = sample.get();
		for (int32_t b = 0; b < bands; b++) {
			// Band b is centred in the b-th of `bands` equal parts of the picture.
			const int32_t first
			    = whole ? 0 : int32_t(int64_t(height) * (2 * b + 1) / (2 * bands)) - bandRows / 2;
			FilterRows(source, first, first + bandRows, tried[t], rows, candidates, out);
			out += line * size_t(bandRows);
		}
		if (!Compress(compressor, sample.get(), size_t(out - sample.get()), packed, sizes[t]))
			return false;
	}
	chosen = sizes[1] < sizes[0] ? PngFilter::kAdaptiveRuns : PngFilter::kNone;
	return true;
}

// The PNG file of width x height pixels whose filtered scanlines these are, in out.
bool PackScanlines(Compressor& compressor, const uint8_t* filtered, size_t size, int32_t width,
    int32_t height, std::vector<uint8_t>& out)
{
	out.clear();
	PackedBytes compressed;
	size_t packed = 0;
	if (!Compress(compressor, filtered, size, compressed, packed))
		return false;

	static constexpr std::array<uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
	try {
		out.reserve(packed + packed / kChunkBytes * 12 + 64);
	} catch (const std::bad_alloc&) {
		return false;
	}
	out.insert(out.end(), kSignature.begin(), kSignature.end());
	uint8_t header[13];
	PutU32(header, uint32_t(width));
	PutU32(header + 4, uint32_t(height));
	header[8] = 8; // bits per channel
	header[9] = 6; // RGBA
	header[10] = 0; // deflate
	header[11] = 0; // adaptive filtering
	header[12] = 0; // not interlaced
	AppendChunk(out, "IHDR", header, sizeof(header));
	for (size_t at = 0; at < packed; at += kChunkBytes)
		AppendChunk(out, "IDAT", compressed.Data() + at, std::min(kChunkBytes, packed - at));
	AppendChunk(out, "IEND", nullptr, 0);
	return true;
}

bool SizeFits(int32_t width, int32_t height)
{
	return width >= 1 && height >= 1 && width <= kPngwriterMaxSide && height <= kPngwriterMaxSide;
}

// Whether the default encoding packed the picture so poorly that all five filters at a higher
// level are tried too.
bool PacksPoorly(size_t fileBytes, int32_t width, int32_t height)
{
	const size_t raw = size_t(width) * size_t(height) * kChannels;
	return fileBytes > raw / 8;
}

PngOptions ThoroughOptions()
{
	PngOptions thorough;
	thorough.filter = PngFilter::kAdaptive;
	thorough.level = 6;
	return thorough;
}

} // namespace

bool EncodePng(const VD_PixelBuffer& buffer, std::vector<uint8_t>& out, const PngOptions& options)
{
	out.clear();
	if (buffer.data == nullptr || buffer.depth != 32 || !SizeFits(buffer.width, buffer.height))
		return false;
	const size_t n = size_t(buffer.width) * kChannels;
	// A negative stride is a bottom-up buffer: data is the top row, the last one in memory.
	const ptrdiff_t stride = buffer.rowBytes != 0 ? ptrdiff_t(buffer.rowBytes) : ptrdiff_t(n);
	if (size_t(stride < 0 ? -stride : stride) < n)
		return false;

	const SourceRows source(buffer, stride);
	Compressor compressor(options.level);
	std::unique_ptr<uint8_t[]> rows = Bytes(2 * n);
	std::unique_ptr<uint8_t[]> candidates = Bytes(5 * n);
	const size_t filteredSize = (n + 1) * size_t(buffer.height);
	std::unique_ptr<uint8_t[]> filtered = Bytes(filteredSize);
	if (compressor.c == nullptr || rows == nullptr || candidates == nullptr || filtered == nullptr)
		return false;
	PngFilter filter = options.filter;
	if (filter == PngFilter::kPerFrame
	    && !ChooseFrameFilter(source, compressor, rows.get(), candidates.get(), filter))
		return false;
	FilterRows(source, 0, buffer.height, filter, rows.get(), candidates.get(), filtered.get());
	candidates.reset();
	return PackScanlines(compressor, filtered.get(), filteredSize, buffer.width, buffer.height, out);
}

bool PngScanlines::Load(const VD_PixelBuffer& buffer)
{
	fLoaded = false;
	if (buffer.data == nullptr || buffer.depth != 32 || !SizeFits(buffer.width, buffer.height))
		return false;
	const size_t n = size_t(buffer.width) * kChannels;
	const ptrdiff_t stride = buffer.rowBytes != 0 ? ptrdiff_t(buffer.rowBytes) : ptrdiff_t(n);
	if (size_t(stride < 0 ? -stride : stride) < n)
		return false;
	const size_t size = (n + 1) * size_t(buffer.height);
	if (fBytes == nullptr || fSize != size) {
		Free();
		fBytes = Bytes(size);
		if (fBytes == nullptr)
			return false;
		fSize = size;
	}
	fData = fBytes.get();
	const SourceRows source(buffer, stride);
	uint8_t* line = fData;
	for (int32_t y = 0; y < buffer.height; y++, line += n + 1) {
		line[0] = 0;
		source.Load(y, line + 1);
	}
	fWidth = buffer.width;
	fHeight = buffer.height;
	fLoaded = true;
	return true;
}

bool PngScanlines::LoadInPlace(VD_PixelBuffer& buffer, size_t capacity)
{
	fLoaded = false;
	if (buffer.data == nullptr || buffer.depth != 32 || !SizeFits(buffer.width, buffer.height))
		return false;
	const size_t n = size_t(buffer.width) * kChannels;
	const size_t size = (n + 1) * size_t(buffer.height);
	if ((buffer.rowBytes != 0 && size_t(buffer.rowBytes) != n) || capacity < size)
		return false;
	Free();
	// Row y moves y + 1 bytes on, behind its filter byte: the last row first, and each row's
	// last pixel first, so that no pixel is written over before it is read.
	uint8_t* const data = buffer.data;
	const size_t pixels = n / kChannels;
	for (int32_t y = buffer.height - 1; y >= 0; y--) {
		const uint8_t* source = data + size_t(y) * n;
		uint8_t* line = data + size_t(y) * (n + 1);
		for (size_t i = pixels; i-- > 0;)
			CopySwapped(source + i * kChannels, line + 1 + i * kChannels);
		line[0] = 0;
	}
	fData = data;
	fSize = size;
	fWidth = buffer.width;
	fHeight = buffer.height;
	fLoaded = true;
	return true;
}

void PngScanlines::Free()
{
	fBytes.reset();
	fData = nullptr;
	fSize = 0;
	fLoaded = false;
}

bool PngScanlines::EncodeFile(std::vector<uint8_t>& out)
{
	out.clear();
	if (!fLoaded)
		return false;
	fLoaded = false;
	const size_t n = size_t(fWidth) * kChannels;
	const SourceRows source(fData, n, fHeight);
	const PngOptions options;
	Compressor compressor(options.level);
	std::unique_ptr<uint8_t[]> rows = Bytes(2 * n);
	std::unique_ptr<uint8_t[]> candidates = Bytes(6 * n + 1);
	std::unique_ptr<uint8_t[]> zeros(new (std::nothrow) uint8_t[n]());
	if (compressor.c == nullptr || rows == nullptr || candidates == nullptr || zeros == nullptr)
		return false;
	PngFilter filter = options.filter;
	if (!ChooseFrameFilter(source, compressor, rows.get(), candidates.get(), filter))
		return false;
	rows.reset();
	FilterInPlace(fData, n, fHeight, filter, zeros.get(), candidates.get());
	if (!PackScanlines(compressor, fData, fSize, fWidth, fHeight, out))
		return false;
	if (!PacksPoorly(out.size(), fWidth, fHeight))
		return true;
	// As EncodePngFile: the picture again, with every filter and more effort.
	UnfilterInPlace(fData, n, fHeight);
	const PngOptions thorough = ThoroughOptions();
	FilterInPlace(fData, n, fHeight, thorough.filter, zeros.get(), candidates.get());
	Compressor harder(thorough.level);
	std::vector<uint8_t> smaller;
	if (harder.c != nullptr && PackScanlines(harder, fData, fSize, fWidth, fHeight, smaller)
	    && smaller.size() < out.size())
		out.swap(smaller);
	return true;
}

namespace {

int32_t WriteBytes(const char* path, const std::vector<uint8_t>& bytes)
{
	std::FILE* file = std::fopen(path, "wb");
	if (file == nullptr)
		return kImageRefused;
	const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
	const bool closed = std::fclose(file) == 0;
	if (!written || !closed) {
		std::remove(path);
		return kImageRefused;
	}
	return kImageRead;
}

} // namespace

int32_t WritePngFile(const char* path, const VD_PixelBuffer& buffer, const PngOptions& options)
{
	std::vector<uint8_t> bytes;
	if (!EncodePng(buffer, bytes, options))
		return kImageRefused;
	return WriteBytes(path, bytes);
}

bool EncodePngFile(const VD_PixelBuffer& buffer, std::vector<uint8_t>& bytes)
{
	if (!EncodePng(buffer, bytes))
		return false;
	if (PacksPoorly(bytes.size(), buffer.width, buffer.height)) {
		std::vector<uint8_t> smaller;
		if (EncodePng(buffer, smaller, ThoroughOptions()) && smaller.size() < bytes.size())
			bytes.swap(smaller);
	}
	return true;
}

int32_t WritePngFile(const char* path, PngScanlines& scanlines)
{
	std::vector<uint8_t> bytes;
	if (!scanlines.EncodeFile(bytes))
		return kImageRefused;
	return WriteBytes(path, bytes);
}

int32_t WritePngFile(const char* path, const VD_PixelBuffer& buffer)
{
	std::vector<uint8_t> bytes;
	if (!EncodePngFile(buffer, bytes))
		return kImageRefused;
	return WriteBytes(path, bytes);
}
