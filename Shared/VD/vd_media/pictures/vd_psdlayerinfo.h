#pragma once

#include <cstdint>

#include "vd_base/foundation/vd_string.h"

// A saved reference to one layer of a Photoshop file, as documents store it: the text
// "<layerIndex>|<layerId>|<path>", e.g. "4|9|Face/Eyes".
class VD_PsdLayerInfo {
public:
	VD_PsdLayerInfo();
	~VD_PsdLayerInfo();

	[[nodiscard]] VD_String Encode() const;
	// Resets every field, then takes what the text holds; a null text leaves the initial values.
	void Decode(const char* text);

	// The "lyid" id of the layer; -2 when unknown.
	int32_t layerId = -2;
	// The cleaned layer name and its group path ending in it.
	VD_String name;
	VD_String path;
	// 0 is the bottom layer; -1 when unknown.
	int32_t layerIndex = -1;
};
