#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "media_temp_dir.h"

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_media/pictures/vd_imagefiles.h"
#include "vd_media/media/vd_unloadablemedia.h"

// Appends value as `bytes` little-endian bytes.
inline void PutLittle(std::string& out, uint32_t value, int bytes)
{
	for (int i = 0; i < bytes; i++)
		out += char((value >> (8 * i)) & 0xFF);
}

// What the program's image door made of a file: its status, its 0xAARRGGBB pixels row by row,
// and the reason it gave: why it refused the file, or what is wrong with a picture it shows.
struct PictureRead {
	int32_t status = 0;
	std::vector<uint32_t> pixels;
	std::string why;
};

// The image's 0xAARRGGBB pixels row by row.
inline std::vector<uint32_t> PixelsOf(VD_BaseImage& image)
{
	std::vector<uint32_t> pixels;
	const VD_PixelBuffer& buffer = *image.Buffer();
	for (int32_t y = 0; y < buffer.height; y++) {
		const auto* row
		    = reinterpret_cast<const uint32_t*>(buffer.data + ptrdiff_t(y) * buffer.rowBytes);
		pixels.insert(pixels.end(), row, row + buffer.width);
	}
	return pixels;
}

// The bytes written as a file of the name given and loaded as an image layer loads it.
inline PictureRead ReadPictureBytes(const std::string& bytes, const std::string& name)
{
	MediaTempDir folder;
	folder.Write(name, bytes);
	VD_BaseImage image;
	PictureRead result;
	ClearLastUnloadableMediaReason();
	ClearLastPartlyReadMediaReason();
	result.status = LoadImageFile(folder.File(name).c_str(), &image, 0, false, nullptr, false);
	result.why = result.status == 0 ? LastPartlyReadMediaReason() : LastUnloadableMediaReason();
	if (result.status == 0)
		result.pixels = PixelsOf(image);
	return result;
}
