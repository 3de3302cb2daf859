#include "lib_kovo/channels/layerkeychannel.h"

LayerKeyChannel::LayerKeyChannel()
{
	RemoveAllKeys();
}

LayerKeyChannel::~LayerKeyChannel() = default;

void LayerKeyChannel::RemoveAllKeys()
{
	while (!fWhen.empty())
		_RemoveKeyAt(static_cast<int32_t>(fWhen.size()) - 1);
}
