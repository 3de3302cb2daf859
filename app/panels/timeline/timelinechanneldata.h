#pragma once

#include <cstdint>
#include <string>

#include "lib_kovo/channels/animbool.h"
#include "lib_kovo/channels/animval.h"
#include "lib_kovo/channels/kovolayerchannel.h"
#include "vd_base/foundation/vd_rect.h"

class AnimChannel;
class KovoDoc;
class KovoLayer;

// One row of the Timeline panel: one entry of a layer's channel list (one dimension of a split
// vector entry), with the keys of all its channels merged into one track of row frames.
struct TimelineChannelData {
	// Where the merged keys start: one key at a frame no row ever shows.
	static constexpr int32_t kPlaceholderFrame = -1000000;

	TimelineChannelData();

	// The layer's channel behind the row and sub-channel; for a dimension row its component
	// channel. Null without a layer or entry.
	AnimChannel* Channel(int32_t subIndex, KovoDoc* document, bool forEditing) const;
	// Reads the entry's description again, with the " X", " Y" or " Z" of a dimension row.
	void RefreshInfo(KovoDoc* document, bool forEditing);
	// The first mode value of the merged key at the frame, rounded; 0 without a key there.
	int32_t KeyModeValue(int32_t frame) const;
	bool IsPoseKey(int32_t frame) const;
	bool IsCycleKey(int32_t frame) const;
	// The entry's channels are the document's own (markers and camera): document frames.
	bool IsDocumentRow() const;

	// Borrowed: the row is trusted only while the document still holds a layer at this
	// address with the identifier and kind it had when the row was made.
	KovoLayer* layer = nullptr;
	std::string layerUUID;
	int32_t layerType = -1;
	int32_t frameOffset = 0;
	AnimBool shownTrack;
	int32_t channelIndex = -1;
	KovoLayerChannel info;
	AnimVal mergedKeys;
	bool showInGraph = false;
	int8_t muteState = 0;
	bool isDimensionRow = false;
	int32_t dimension = 0;
	VD_Rect labelRect;
	int32_t spanEnd = 0;
};
