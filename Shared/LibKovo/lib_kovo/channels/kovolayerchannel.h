#pragma once

#include <cstdint>

#include "vd_base/foundation/vd_string.h"

struct VD_PixelBuffer;

// One entry of a layer's channel list, as the timeline and scripts see it. The caller sets the
// two request flags; the other fields are filled by the layer.
struct KovoLayerChannel {
	int32_t channelID = 0;
	// A resource image; not owned.
	const VD_PixelBuffer* icon = nullptr;
	VD_String name;
	VD_String groupName;
	bool lastInGroup = false;
	int32_t subChannelCount = 0;
	bool selectionBased = false;
	bool switchedByBool = false;
	bool visibilityEntry = false;
	bool layerKeyed = true;
	bool graphable = false;
	bool angular = false;
	bool markerEntry = false;
	bool separableDimensions = false;
	bool skipSubChannelTotal = false;
	bool skipTexts = false;

	// Prepares the record for one entry: id 0, no icon or texts, one sub-channel, layerKeyed
	// and graphable on, the other flags off. The request flags stay as the caller set them.
	void Clear();
};
