// A PNG writer for test images: RGBA rows in stored (uncompressed) deflate blocks, so that it
// needs no compression library. The files are larger than they need be, and that is all.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_widgets/support/widget_fixture.h"

namespace {

uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0)
{
	static uint32_t table[256];
	static bool built = false;
	if (!built) {
		for (uint32_t n = 0; n < 256; n++) {
			uint32_t c = n;
			for (int k = 0; k < 8; k++)
				c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
			table[n] = c;
		}
		built = true;
	}
	crc = ~crc;
	for (size_t i = 0; i < size; i++)
		crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
	return ~crc;
}

void Put32(std::vector<uint8_t>& out, uint32_t value)
{
	out.push_back(uint8_t(value >> 24));
	out.push_back(uint8_t(value >> 16));
	out.push_back(uint8_t(value >> 8));
	out.push_back(uint8_t(value));
}

void Chunk(std::vector<uint8_t>& file, const char type[4], const std::vector<uint8_t>& data)
{
	Put32(file, uint32_t(data.size()));
	std::vector<uint8_t> body(type, type + 4);
	body.insert(body.end(), data.begin(), data.end());
	file.insert(file.end(), body.begin(), body.end());
	Put32(file, Crc32(body.data(), body.size()));
}

} // namespace

bool WritePng(const VD_PixelBuffer& source, const std::string& path)
{
	VD_PixelBuffer buffer = source;
	if (buffer.data == nullptr || buffer.depth != 32 || buffer.width <= 0 || buffer.height <= 0)
		return false;
	buffer.EnsureRowBytes();
	std::vector<uint8_t> raw;
	raw.reserve(size_t(buffer.height) * (size_t(buffer.width) * 4 + 1));
	for (int32_t y = 0; y < buffer.height; y++) {
		raw.push_back(0);
		const uint8_t* row = buffer.data + ptrdiff_t(y) * buffer.rowBytes;
		for (int32_t x = 0; x < buffer.width; x++) {
			const uint8_t* pixel = row + x * 4;
			raw.push_back(pixel[2]);
			raw.push_back(pixel[1]);
			raw.push_back(pixel[0]);
			raw.push_back(pixel[3]);
		}
	}
	std::vector<uint8_t> zlib = {0x78, 0x01};
	uint32_t a = 1;
	uint32_t b = 0;
	for (uint8_t byte : raw) {
		a = (a + byte) % 65521;
		b = (b + a) % 65521;
	}
	size_t at = 0;
	do {
		const size_t length = std::min<size_t>(raw.size() - at, 65535);
		const bool last = at + length == raw.size();
		zlib.push_back(last ? 1 : 0);
		zlib.push_back(uint8_t(length));
		zlib.push_back(uint8_t(length >> 8));
		zlib.push_back(uint8_t(~length));
		zlib.push_back(uint8_t(~length >> 8));
		zlib.insert(zlib.end(), raw.begin() + ptrdiff_t(at), raw.begin() + ptrdiff_t(at + length));
		at += length;
	} while (at < raw.size());
	Put32(zlib, (b << 16) | a);

	std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
	std::vector<uint8_t> header;
	Put32(header, uint32_t(buffer.width));
	Put32(header, uint32_t(buffer.height));
	header.insert(header.end(), {8, 6, 0, 0, 0});
	Chunk(file, "IHDR", header);
	Chunk(file, "IDAT", zlib);
	Chunk(file, "IEND", {});

	FILE* out = fopen(path.c_str(), "wb");
	if (out == nullptr)
		return false;
	const bool written = fwrite(file.data(), 1, file.size(), out) == file.size();
	return fclose(out) == 0 && written;
}
