#include "vd_media/pictures/vd_webpreader.h"

#include <FreeImage.h>
#include <webp/decode.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "vd_media/pictures/vd_byteorder.h"
#include "vd_media/pictures/vd_imagefiles_p.h"

namespace {

// Why the chunks of a WebP file cannot all be there, or empty.
std::string ChunkShortfall(FILE* file)
{
	if (std::fseek(file, 0, SEEK_END) != 0)
		return "it could not be read";
	const int64_t size = std::ftell(file);
	uint8_t header[12] = {};
	if (std::fseek(file, 0, SEEK_SET) != 0 || std::fread(header, 1, 12, file) != 12)
		return "the file ends inside its header";
	constexpr int64_t kRiffHeaderBytes = 8;
	const int64_t riffEnd = kRiffHeaderBytes + LittleEndian(header + 4, 4);
	if (riffEnd > size)
		return "it claims " + std::to_string(riffEnd) + " bytes and the file holds "
		    + std::to_string(size);
	bool image = false;
	for (int64_t at = 12; at + 8 <= riffEnd;) {
		uint8_t chunk[8];
		if (std::fseek(file, long(at), SEEK_SET) != 0 || std::fread(chunk, 1, 8, file) != 8)
			return "it could not be read";
		const int64_t bytes = LittleEndian(chunk + 4, 4);
		// Chunks are padded to an even length.
		const int64_t next = at + 8 + bytes + (bytes & 1);
		const std::string type(reinterpret_cast<const char*>(chunk), 4);
		if (at + 8 + bytes > riffEnd)
			return "its " + type + " chunk claims more bytes than the file holds";
		if (type == "VP8 " || type == "VP8L" || type == "ANMF")
			image = true;
		at = next;
	}
	if (!image)
		return "it holds no image data";
	return std::fseek(file, 0, SEEK_SET) == 0 ? std::string() : "it could not be read";
}

} // namespace

std::string WebpHeaderRefusal(FILE* file)
{
	std::string why = SignatureRefusal(file, "WebP", "RIFF", 4, 8, "WEBP");
	return why.empty() ? ChunkShortfall(file) : why;
}

// Its bitstream is decoded whole but scaled down to a few pixels, which costs a few rows of
// memory whatever size it declares.
std::string WebpDecodeRefusal(FILE* file)
{
	if (std::fseek(file, 0, SEEK_END) != 0)
		return "it could not be read";
	const long size = std::ftell(file);
	if (size <= 0 || std::fseek(file, 0, SEEK_SET) != 0)
		return "it could not be read";
	std::vector<uint8_t> bytes(static_cast<size_t>(size));
	if (std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size()
	    || std::fseek(file, 0, SEEK_SET) != 0)
		return "it could not be read";
	WebPDecoderConfig config;
	if (!WebPInitDecoderConfig(&config))
		return {};
	if (WebPGetFeatures(bytes.data(), bytes.size(), &config.input) != VP8_STATUS_OK)
		return "its header could not be read";
	if (config.input.has_animation)
		return {};
	constexpr int kTestSide = 16;
	config.options.use_scaling = 1;
	config.options.scaled_width = std::min(config.input.width, kTestSide);
	config.options.scaled_height = std::min(config.input.height, kTestSide);
	config.output.colorspace = MODE_RGBA;
	const VP8StatusCode status = WebPDecode(bytes.data(), bytes.size(), &config);
	WebPFreeDecBuffer(&config.output);
	switch (status) {
	case VP8_STATUS_OK:
		return {};
	case VP8_STATUS_NOT_ENOUGH_DATA:
		return "its image data ends before its pixels do";
	case VP8_STATUS_UNSUPPORTED_FEATURE:
		return {};
	default:
		return "its image data is damaged";
	}
}

VD_ImageStatus VD_WebpReader::Read(FILE* file, const char*, VD_BaseImage& image, std::string& why)
{
	VD_LibraryDecode decode;
	decode.format = FIF_WEBP;
	decode.beforeHeader = &WebpHeaderRefusal;
	decode.beforePixels = &WebpDecodeRefusal;
	return DecodeWithImageLibrary(file, decode, image, why);
}
