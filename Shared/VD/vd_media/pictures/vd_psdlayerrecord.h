#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One layer record of a Photoshop file as the parser reads it. The rectangle's right and bottom
// are exclusive, as in the file.
struct VD_PsdLayerRecord {
	// Channel ids as stored: 0 red, 1 green, 2 blue, 3 transparency (-1 in the file), -2 user
	// mask, -3 real user mask.
	static constexpr int16_t kTransparencyId = 3;
	static constexpr int16_t kUserMaskId = -2;
	static constexpr int16_t kRealUserMaskId = -3;

	int32_t left = 0;
	int32_t top = 0;
	int32_t right = 0;
	int32_t bottom = 0;
	uint16_t channelCount = 0;
	std::vector<int16_t> channelIds;
	std::vector<uint32_t> channelLengths;
	char blendKey[5] = {};
	uint8_t opacity = 0;
	uint8_t clipping = 0;
	uint8_t flags = 0;
	uint32_t extraLength = 0;
	uint32_t maskLength = 0;
	int32_t maskTop = 0;
	int32_t maskLeft = 0;
	int32_t maskBottom = 0;
	int32_t maskRight = 0;
	uint8_t maskDefaultColor = 0;
	uint8_t maskFlags = 0;
	// The mask rectangle and default colour are the real user mask's (a user mask and a vector
	// mask together), whose channel is the one in effect.
	bool realMask = false;
	uint32_t blendRangesLength = 0;
	// At most 255 bytes, as stored.
	std::string name;
	// The "luni" name in UTF-8, at most 2047 bytes.
	std::string unicodeName;
	// Compression code of the channel being read.
	uint16_t compression = 0;
	int32_t layerId = -1;
	// 0 ordinary layer, 1 open group, 2 closed group, 3 end-of-group marker.
	uint32_t sectionType = 0;
	int64_t channelDataOffset = 0;
};
