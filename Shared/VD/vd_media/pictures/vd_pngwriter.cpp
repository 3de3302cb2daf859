// Rows are turned from BGRA to RGBA, filtered and streamed through zlib one at a time, so the
// encoder holds two rows, the filtered candidates and the compressed output, never a second copy
// of the frame. The adaptive choices score each candidate filter by the sum of its residuals
// taken as signed bytes (the usual minimum-sum heuristic); all five filters are kept for
// pictures unlike frames.
#include "vd_media/pictures/vd_pngwriter.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "vd_base/drawing/vd_pixelbuffer.h"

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
	uLong crc = crc32(0L, head + 4, 4);
	// zlib answers 0 for a null buffer, whatever the running value.
	if (length > 0)
		crc = crc32(crc, data, uInt(length));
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

struct DeflateStream {
	z_stream z {};
	bool open = false;
	~DeflateStream()
	{
		if (open)
			deflateEnd(&z);
	}
};

// Feeds n bytes (or finishes the stream when finish) and appends what comes out.
bool Feed(z_stream& z, const uint8_t* data, size_t n, bool finish, std::vector<uint8_t>& out)
{
	z.next_in = const_cast<Bytef*>(data);
	z.avail_in = uInt(n);
	uint8_t chunk[65536];
	for (;;) {
		z.next_out = chunk;
		z.avail_out = sizeof(chunk);
		const int status = deflate(&z, finish ? Z_FINISH : Z_NO_FLUSH);
		if (status == Z_STREAM_ERROR)
			return false;
		out.insert(out.end(), chunk, chunk + (sizeof(chunk) - z.avail_out));
		if (finish ? status == Z_STREAM_END : (z.avail_in == 0 && z.avail_out != 0))
			return true;
	}
}

} // namespace

bool EncodePng(const VD_PixelBuffer& buffer, std::vector<uint8_t>& out, const PngOptions& options)
{
	out.clear();
	if (buffer.data == nullptr || buffer.depth != 32 || buffer.width < 1 || buffer.height < 1
	    || buffer.width > kPngwriterMaxSide || buffer.height > kPngwriterMaxSide)
		return false;
	const size_t n = size_t(buffer.width) * kChannels;
	// A negative stride is a bottom-up buffer: data is the top row, the last one in memory.
	const ptrdiff_t stride = buffer.rowBytes != 0 ? ptrdiff_t(buffer.rowBytes) : ptrdiff_t(n);
	if (size_t(stride < 0 ? -stride : stride) < n)
		return false;

	DeflateStream stream;
	if (deflateInit2(&stream.z, std::clamp(options.level, 1, 9), Z_DEFLATED, 15, 8,
	        options.runsOnly ? Z_RLE : Z_DEFAULT_STRATEGY)
	    != Z_OK)
		return false;
	stream.open = true;

	std::vector<uint8_t> compressed;
	std::vector<uint8_t> rows(2 * n, 0);
	// One filter byte and the filtered row for each candidate filter.
	std::vector<uint8_t> filtered(5 * (n + 1));
	uint8_t* current = rows.data();
	uint8_t* above = rows.data() + n;
	std::memset(above, 0, n);
	for (int32_t y = 0; y < buffer.height; y++) {
		const uint8_t* source = buffer.data + ptrdiff_t(y) * stride;
		for (size_t i = 0; i < n; i += kChannels) {
			current[i] = source[i + 2];
			current[i + 1] = source[i + 1];
			current[i + 2] = source[i];
			current[i + 3] = source[i + 3];
		}
		const uint8_t* chosen = nullptr;
		if (options.filter == PngFilter::kAdaptive || options.filter == PngFilter::kAdaptiveRuns) {
			const int32_t candidates = options.filter == PngFilter::kAdaptive ? 5 : 3;
			uint64_t best = UINT64_MAX;
			for (int32_t f = 0; f < candidates; f++) {
				uint8_t* line = filtered.data() + size_t(f) * (n + 1);
				line[0] = uint8_t(f);
				FilterRow(PngFilter(f), current, above, n, line + 1);
				const uint64_t score = Score(line + 1, n);
				if (score < best) {
					best = score;
					chosen = line;
				}
			}
		} else {
			uint8_t* line = filtered.data();
			line[0] = uint8_t(options.filter);
			FilterRow(options.filter, current, above, n, line + 1);
			chosen = line;
		}
		if (!Feed(stream.z, chosen, n + 1, false, compressed))
			return false;
		std::swap(current, above);
	}
	if (!Feed(stream.z, nullptr, 0, true, compressed))
		return false;

	static constexpr std::array<uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
	out.reserve(compressed.size() + compressed.size() / kChunkBytes * 12 + 64);
	out.insert(out.end(), kSignature.begin(), kSignature.end());
	uint8_t header[13];
	PutU32(header, uint32_t(buffer.width));
	PutU32(header + 4, uint32_t(buffer.height));
	header[8] = 8; // bits per channel
	header[9] = 6; // RGBA
	header[10] = 0; // deflate
	header[11] = 0; // adaptive filtering
	header[12] = 0; // not interlaced
	AppendChunk(out, "IHDR", header, sizeof(header));
	for (size_t at = 0; at < compressed.size(); at += kChunkBytes)
		AppendChunk(out, "IDAT", compressed.data() + at, std::min(kChunkBytes, compressed.size() - at));
	AppendChunk(out, "IEND", nullptr, 0);
	return true;
}

namespace {

int32_t WriteBytes(const char* path, const std::vector<uint8_t>& bytes)
{
	std::FILE* file = std::fopen(path, "wb");
	if (file == nullptr)
		return -5;
	const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
	const bool closed = std::fclose(file) == 0;
	if (!written || !closed) {
		std::remove(path);
		return -5;
	}
	return 0;
}

} // namespace

int32_t WritePngFile(const char* path, const VD_PixelBuffer& buffer, const PngOptions& options)
{
	std::vector<uint8_t> bytes;
	if (!EncodePng(buffer, bytes, options))
		return -5;
	return WriteBytes(path, bytes);
}

bool EncodePngFile(const VD_PixelBuffer& buffer, std::vector<uint8_t>& bytes)
{
	if (!EncodePng(buffer, bytes))
		return false;
	const size_t raw = size_t(buffer.width) * size_t(buffer.height) * kChannels;
	if (bytes.size() > raw / 8) {
		PngOptions thorough;
		thorough.filter = PngFilter::kAdaptive;
		thorough.level = 6;
		thorough.runsOnly = false;
		std::vector<uint8_t> smaller;
		if (EncodePng(buffer, smaller, thorough) && smaller.size() < bytes.size())
			bytes.swap(smaller);
	}
	return true;
}

int32_t WritePngFile(const char* path, const VD_PixelBuffer& buffer)
{
	std::vector<uint8_t> bytes;
	if (!EncodePngFile(buffer, bytes))
		return -5;
	return WriteBytes(path, bytes);
}
