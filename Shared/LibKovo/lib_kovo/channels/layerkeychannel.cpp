#include "lib_kovo/channels/layerkeychannel.h"

LayerKeyChannel::LayerKeyChannel()
{
	RemoveAllKeys();
}

LayerKeyChannel::~LayerKeyChannel() = default;

void LayerKeyChannel::RemoveAllKeys()
{
	while (!_When().empty())
		_RemoveKeyAt(static_cast<int32_t>(_When().size()) - 1);
	_CompactKeys();
}
