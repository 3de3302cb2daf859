#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Hand-built Photoshop files for the parser and reader tests. Strings hold raw bytes.

inline void PutU8(std::string& out, uint32_t value)
{
	out.push_back(char(value & 0xFF));
}

inline void PutU16(std::string& out, uint32_t value)
{
	PutU8(out, value >> 8);
	PutU8(out, value);
}

inline void PutU32(std::string& out, uint32_t value)
{
	PutU16(out, value >> 16);
	PutU16(out, value);
}

struct PsdTestChannel {
	int16_t id = 0;
	uint16_t compression = 0;
	// Everything after the compression field: raw rows, or row counts and PackBits rows.
	std::string data;
};

// A channel stored raw.
inline PsdTestChannel RawChannel(int16_t id, const std::string& bytes)
{
	return {id, 0, bytes};
}

// A channel stored as PackBits rows, each given already encoded.
inline PsdTestChannel PackBitsChannel(int16_t id, const std::vector<std::string>& rows)
{
	PsdTestChannel channel {id, 1, {}};
	for (const std::string& row : rows)
		PutU16(channel.data, uint32_t(row.size()));
	for (const std::string& row : rows)
		channel.data += row;
	return channel;
}

// One additional-information block.
inline std::string InfoBlock(const char* key, const std::string& data)
{
	std::string out = "8BIM";
	out += std::string(key, 4);
	PutU32(out, uint32_t(data.size()));
	return out + data;
}

inline std::string U32Bytes(uint32_t value)
{
	std::string out;
	PutU32(out, value);
	return out;
}

inline std::string LuniBlock(const std::u16string& text)
{
	std::string data;
	PutU32(data, uint32_t(text.size()));
	for (const char16_t unit : text)
		PutU16(data, unit);
	return InfoBlock("luni", data);
}

struct PsdTestLayer {
	int32_t top = 0, left = 0, bottom = 0, right = 0;
	std::vector<PsdTestChannel> channels;
	std::string blendKey = "norm";
	uint8_t opacity = 255;
	uint8_t flags = 0;
	// The layer-mask data after its length field (0, 20 or other lengths for damage).
	std::string mask;
	std::string name;
	// Additional-information blocks.
	std::string extra;
	// Overrides the extra-data length when not -1.
	int64_t extraLengthOverride = -1;
	// The record ends with an extra-data length of 0: no mask, blending ranges or name.
	bool noExtra = false;
};

// Mask data of 20 bytes.
inline std::string MaskData(int32_t top, int32_t left, int32_t bottom, int32_t right, uint8_t fill)
{
	std::string out;
	PutU32(out, uint32_t(top));
	PutU32(out, uint32_t(left));
	PutU32(out, uint32_t(bottom));
	PutU32(out, uint32_t(right));
	PutU8(out, fill);
	PutU8(out, 0);
	PutU16(out, 0);
	return out;
}

inline std::string LayerRecordBytes(const PsdTestLayer& layer)
{
	std::string out;
	PutU32(out, uint32_t(layer.top));
	PutU32(out, uint32_t(layer.left));
	PutU32(out, uint32_t(layer.bottom));
	PutU32(out, uint32_t(layer.right));
	PutU16(out, uint32_t(layer.channels.size()));
	for (const PsdTestChannel& channel : layer.channels) {
		PutU16(out, uint32_t(channel.id == 3 ? -1 : channel.id) & 0xFFFF);
		PutU32(out, uint32_t(channel.data.size() + 2));
	}
	out += "8BIM";
	out += layer.blendKey.substr(0, 4);
	PutU8(out, layer.opacity);
	PutU8(out, 0);
	PutU8(out, layer.flags);
	PutU8(out, 0);
	if (layer.noExtra) {
		PutU32(out, 0);
		return out;
	}
	std::string extra;
	PutU32(extra, uint32_t(layer.mask.size()));
	extra += layer.mask;
	PutU32(extra, 0);
	std::string name;
	PutU8(name, uint32_t(layer.name.size()));
	name += layer.name;
	while (name.size() % 4 != 0)
		name.push_back(0);
	extra += name + layer.extra;
	PutU32(out,
	    layer.extraLengthOverride >= 0 ? uint32_t(layer.extraLengthOverride)
	                                   : uint32_t(extra.size()));
	return out + extra;
}

// The version-information image resource, saying whether the merged image is the real composite.
inline std::string VersionInfoResource(bool realMergedImage)
{
	std::string out = "8BIM";
	PutU16(out, 0x0421);
	PutU16(out, 0); // empty name, padded
	std::string data;
	PutU32(data, 1);
	PutU8(data, realMergedImage ? 1 : 0);
	PutU32(data, 0); // writer name
	PutU32(data, 0); // reader name
	PutU32(data, 1); // file version
	PutU32(out, uint32_t(data.size()));
	out += data;
	if (data.size() % 2 != 0)
		out.push_back(0);
	return out;
}

struct PsdTestFile {
	uint32_t width = 4, height = 4;
	uint16_t channels = 3;
	uint16_t colorMode = 3;
	std::string colorData;
	std::string resources;
	std::vector<PsdTestLayer> layers;
	// The layer count is stored negative: the merged image's first alpha channel is its
	// transparency.
	bool negativeLayerCount = false;
	// Tagged blocks after the global mask (InfoBlock).
	std::string sectionBlocks;
	// Everything after the compression field of the merged image.
	uint16_t mergedCompression = 0;
	std::string mergedData;
};

inline std::string BuildPsd(const PsdTestFile& file)
{
	std::string out = "8BPS";
	PutU16(out, 1);
	out.append(6, '\0');
	PutU16(out, file.channels);
	PutU32(out, file.height);
	PutU32(out, file.width);
	PutU16(out, 8);
	PutU16(out, file.colorMode);
	PutU32(out, uint32_t(file.colorData.size()));
	out += file.colorData;
	PutU32(out, uint32_t(file.resources.size()));
	out += file.resources;
	std::string info;
	if (!file.layers.empty()) {
		const int32_t count = int32_t(file.layers.size());
		PutU16(info, uint32_t(file.negativeLayerCount ? -count : count) & 0xFFFF);
		for (const PsdTestLayer& layer : file.layers)
			info += LayerRecordBytes(layer);
		for (const PsdTestLayer& layer : file.layers) {
			for (const PsdTestChannel& channel : layer.channels) {
				PutU16(info, channel.compression);
				info += channel.data;
			}
		}
	}
	std::string section;
	PutU32(section, uint32_t(info.size()));
	section += info;
	PutU32(section, 0);
	section += file.sectionBlocks;
	PutU32(out, uint32_t(section.size()));
	out += section;
	PutU16(out, file.mergedCompression);
	out += file.mergedData;
	return out;
}
