#include "lib_kovo/channels/kovolayerchannel.h"

void KovoLayerChannel::Clear()
{
	channelID = 0;
	icon = nullptr;
	name.Set("");
	groupName.Set("");
	lastInGroup = false;
	subChannelCount = 1;
	selectionBased = false;
	switchedByBool = false;
	visibilityEntry = false;
	layerKeyed = true;
	graphable = true;
	angular = false;
	markerEntry = false;
	separableDimensions = false;
}
