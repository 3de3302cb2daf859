#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "vd_base/drawing/vd_baseimage.h"

// A fresh private folder for one test, removed with everything in it.
class MediaTempDir {
public:
	MediaTempDir()
	{
		std::string pattern
		    = (std::filesystem::temp_directory_path() / "kovo_media_XXXXXX").string();
		if (mkdtemp(pattern.data()) != nullptr)
			fPath = pattern;
	}
	~MediaTempDir()
	{
		std::error_code error;
		if (!fPath.empty())
			std::filesystem::remove_all(fPath, error);
	}
	MediaTempDir(const MediaTempDir&) = delete;
	MediaTempDir& operator=(const MediaTempDir&) = delete;

	std::string File(const std::string& name) const { return fPath + "/" + name; }
	void Write(const std::string& name, const std::string& bytes) const
	{
		std::ofstream out(File(name), std::ios::binary);
		out << bytes;
	}

private:
	std::string fPath;
};

inline uint32_t PixelAt(VD_BaseImage& image, int32_t x, int32_t y)
{
	return *reinterpret_cast<const uint32_t*>(image.PixelAddress(x, y));
}

inline void SetPixel(VD_BaseImage& image, int32_t x, int32_t y, uint32_t argb)
{
	*reinterpret_cast<uint32_t*>(image.PixelAddress(x, y)) = argb;
}

// A 32-bit image filled with one 0xAARRGGBB colour.
inline void MakeSolid(VD_BaseImage& image, int32_t width, int32_t height, uint32_t argb)
{
	if (image.Allocate(width, height, 32) != 0)
		return;
	for (int32_t y = 0; y < height; y++)
		for (int32_t x = 0; x < width; x++)
			SetPixel(image, x, y, argb);
}
