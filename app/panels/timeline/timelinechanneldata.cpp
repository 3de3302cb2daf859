#include "panels/timeline/timelinechanneldata.h"

#include <cmath>

#include "lib_kovo/channels/animvec2.h"
#include "lib_kovo/channels/animvec3.h"
#include "lib_kovo/channels/interpsetting.h"
#include "lib_kovo/layers/kovolayer.h"

namespace {

constexpr int32_t kChannelDataFirstDocumentID = 10130;
constexpr int32_t kChannelDataLastDocumentID = 10134;
const char* const kChannelDataDimensionSuffixes[] = {" X", " Y", " Z"};

// The component channel of a split 2D or 3D vector channel, or null when the channel is not
// one or is not split.
AnimChannel* ChannelDataComponent(AnimChannel* channel, int32_t dimension)
{
	if (channel == nullptr || dimension < 0)
		return nullptr;
	if (channel->ChannelType() == CHANNEL_VEC2 && dimension < 2) {
		auto* vector = static_cast<AnimVec2*>(channel);
		return vector->AreDimensionsSplit() ? vector->DimensionChannel(dimension) : nullptr;
	}
	if (channel->ChannelType() == CHANNEL_VEC3 && dimension < 3) {
		auto* vector = static_cast<AnimVec3*>(channel);
		return vector->AreDimensionsSplit() ? vector->DimensionChannel(dimension) : nullptr;
	}
	return nullptr;
}

bool ChannelDataIsSplitVector(AnimChannel* channel)
{
	if (channel == nullptr)
		return false;
	if (channel->ChannelType() == CHANNEL_VEC2)
		return static_cast<AnimVec2*>(channel)->AreDimensionsSplit();
	if (channel->ChannelType() == CHANNEL_VEC3)
		return static_cast<AnimVec3*>(channel)->AreDimensionsSplit();
	return false;
}

} // namespace

TimelineChannelData::TimelineChannelData()
    : shownTrack(false)
    , mergedKeys(0.0f)
{
	info.Clear();
}

bool TimelineChannelData::IsDocumentRow() const
{
	return info.channelID >= kChannelDataFirstDocumentID
	    && info.channelID <= kChannelDataLastDocumentID;
}

AnimChannel* TimelineChannelData::Channel(
    int32_t subIndex, KovoDoc* document, bool forEditing) const
{
	if (layer == nullptr || channelIndex < 0)
		return nullptr;
	AnimChannel* channel = layer->Channel(channelIndex, subIndex, document, forEditing);
	if (!isDimensionRow)
		return channel;
	return ChannelDataComponent(channel, dimension);
}

void TimelineChannelData::RefreshInfo(KovoDoc* document, bool forEditing)
{
	if (layer == nullptr || channelIndex < 0)
		return;
	layer->GetChannelInfo(channelIndex, info, forEditing);
	isDimensionRow = false;
	if (info.subChannelCount < 1 || !info.separableDimensions)
		return;
	AnimChannel* first = layer->Channel(channelIndex, 0, document, forEditing);
	if (!ChannelDataIsSplitVector(first))
		return;
	const int32_t dimensions = first->ChannelType() == CHANNEL_VEC3 ? 3 : 2;
	if (dimension < 0 || dimension >= dimensions)
		return;
	isDimensionRow = true;
	info.name = VD_String(info.name, kChannelDataDimensionSuffixes[dimension]);
}

int32_t TimelineChannelData::KeyModeValue(int32_t frame) const
{
	if (!mergedKeys.HasKey(frame))
		return 0;
	InterpSetting setting;
	mergedKeys.GetKeyInterp(frame, setting);
	return int32_t(std::lround(setting.val1));
}

bool TimelineChannelData::IsPoseKey(int32_t frame) const
{
	return mergedKeys.HasKey(frame) && mergedKeys.GetKeyInterpMode(frame) == INTERP_POSE;
}

bool TimelineChannelData::IsCycleKey(int32_t frame) const
{
	return mergedKeys.HasKey(frame) && mergedKeys.GetKeyInterpMode(frame) == INTERP_CYCLE;
}
