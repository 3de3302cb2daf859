#pragma once

#include "lib_kovo/channels/animval.h"

// The frames at which any channel of a layer has a key, kept for the timeline. Unlike other
// channels it may be empty, and starts so.
class LayerKeyChannel : public AnimVal {
public:
	LayerKeyChannel();
	~LayerKeyChannel() override;

	void RemoveAllKeys();
};
