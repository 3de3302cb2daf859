// The Timeline panel's rows: which layers are listed, one row per channel-list entry (per
// dimension of a split vector entry), the keys merged into each and which rows are shown.
#include "panels/timeline/timelinewnd.h"

#include <algorithm>

#include "application/appprefs.h"
#include "lib_kovo/audio/audiolayer.h"
#include "lib_kovo/channels/interpsetting.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/image/imagelayer.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/switch/switchlayer.h"
#include "panels/timeline/timelinetoolbarview.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_guibase/shell/vd_localize.h"

namespace {

constexpr int32_t kTimelineRowsLayerTranslation = 10000;
constexpr int32_t kTimelineRowsLayerScale = 10001;
constexpr int32_t kTimelineRowsLayerZRotation = 10002;
constexpr int32_t kTimelineRowsLayerMarkers = 10025;
constexpr int32_t kTimelineRowsAllChannels = 10026;
constexpr int32_t kTimelineRowsShapeOrder = 10052;
constexpr int32_t kTimelineRowsSelectedBoneAngle = 10054;
constexpr int32_t kTimelineRowsBoneGroup = 10107;
constexpr int32_t kTimelineRowsBoneGroupParts = 10109;
constexpr int32_t kTimelineRowsSwitch = 10113;
constexpr int32_t kTimelineRowsLayerOrdering = 10114;
constexpr int32_t kTimelineRowsAudioLevel = 10119;
constexpr int32_t kTimelineRowsRestartMedia = 10120;
constexpr int32_t kTimelineRowsDocumentMarkers = 10130;
constexpr int32_t kTimelineRowsLastCamera = 10134;
constexpr const char* kTimelineRowsTitle = "/Windows/Timeline/Title=Timeline";

// Process-wide: a rebuild asked for while one runs is ignored.
bool sTimelineRowsRebuilding = false;

struct TimelineRowsRebuildGuard {
	TimelineRowsRebuildGuard() { sTimelineRowsRebuilding = true; }
	~TimelineRowsRebuildGuard() { sTimelineRowsRebuilding = false; }
	TimelineRowsRebuildGuard(const TimelineRowsRebuildGuard&) = delete;
	TimelineRowsRebuildGuard& operator=(const TimelineRowsRebuildGuard&) = delete;
};

// Process-wide channel display modes, by channel id minus 10000.
std::array<int32_t, TimelineWnd::kChannelColorCount>& TimelineRowsDisplayModes()
{
	static std::array<int32_t, TimelineWnd::kChannelColorCount> modes = [] {
		std::array<int32_t, TimelineWnd::kChannelColorCount> initial {};
		initial.fill(TimelineWnd::kShowAuto);
		return initial;
	}();
	return modes;
}

bool TimelineRowsIsDocumentChannel(int32_t id)
{
	return id >= kTimelineRowsDocumentMarkers && id <= kTimelineRowsLastCamera;
}

bool TimelineRowsShowsAction(const KovoLayer* layer)
{
	return layer != nullptr && layer->CurrentAction()[0] != '\0';
}

AnimChannel* TimelineRowsFirstChannel(const TimelineChannelData& row, KovoDoc* document)
{
	return row.Channel(0, document, true);
}

} // namespace

int32_t TimelineWnd::ChannelDisplayMode(int32_t channelID)
{
	const int32_t index = channelID - kFirstChannelID;
	if (index < 0 || index >= kChannelColorCount)
		return kShowAuto;
	return TimelineRowsDisplayModes()[size_t(index)];
}

void TimelineWnd::SetChannelDisplayMode(int32_t channelID, int32_t mode)
{
	const int32_t index = channelID - kFirstChannelID;
	if (index >= 0 && index < kChannelColorCount)
		TimelineRowsDisplayModes()[size_t(index)] = mode;
}

TimelineChannelData* TimelineWnd::Row(int32_t index) const
{
	return index >= 0 && index < CountRows() ? fRows[size_t(index)].get() : nullptr;
}

int32_t TimelineWnd::RowOfLayer(const KovoLayer* layer) const
{
	for (int32_t i = 0; i < CountRows(); i++) {
		if (fRows[size_t(i)]->layer == layer)
			return i;
	}
	return -1;
}

bool TimelineWnd::IsDiscreteRow(int32_t index) const
{
	const TimelineChannelData* row = Row(index);
	if (row == nullptr)
		return false;
	const int32_t id = row->info.channelID;
	if (id == kTimelineRowsShapeOrder || id == kTimelineRowsLayerOrdering)
		return true;
	if (id != kTimelineRowsSwitch || row->layer == nullptr || row->layer->LayerType() != LT_SWITCH)
		return false;
	return !static_cast<const SwitchLayer*>(row->layer)->InterpMode();
}

bool TimelineWnd::CanMuteRow(int32_t index) const
{
	const TimelineChannelData* row = Row(index);
	return row != nullptr && row->info.channelID != kTimelineRowsBoneGroup
	    && row->info.channelID != kTimelineRowsBoneGroupParts;
}

void TimelineWnd::_ChooseLayers(std::vector<KovoLayer*>& layers)
{
	layers.clear();
	const int32_t count = fDocument->CollectTimelineLayers(nullptr);
	if (count <= 1) {
		layers.push_back(fDocument->CurrentLayer());
		return;
	}
	fMultiLayer = true;
	AppPreferences& prefs = AppPrefs();
	if (prefs.maxTimelineLayers < 2)
		prefs.maxTimelineLayers = 2;
	const int32_t shown = std::min(count, prefs.maxTimelineLayers);
	for (int32_t i = 0; i < shown; i++)
		layers.push_back(fDocument->TimelineLayer(i));
}

void TimelineWnd::RebuildRows(bool keepTitle)
{
	if (sTimelineRowsRebuilding || fDocument == nullptr)
		return;
	TimelineRowsRebuildGuard guard;
	KovoLayer* current = fDocument->CurrentLayer();
	const bool showsAction = TimelineRowsShowsAction(current);
	const int32_t end = fDocument->RawEndFrame();
	fEndFrame = end >= 1 ? end : fDocument->AnimDuration();
	if (fToolbar != nullptr)
		fToolbar->UpdateStates(current, HasTrackingSourceBeside(*fDocument, current));

	if (!keepTitle) {
		VD_String title(Localize(kTimelineRowsTitle));
		if (showsAction)
			title = VD_String(VD_String(title, " : "), current->CurrentAction());
		SetTitle(title.Buffer());
	}

	fMultiLayer = false;
	fRows.clear();
	std::vector<KovoLayer*> layers;
	_ChooseLayers(layers);
	const KovoModelState& model = KovoModelState::Instance();

	for (KovoLayer* layer : layers) {
		if (layer == nullptr)
			continue;
		const bool layerInAction = TimelineRowsShowsAction(layer);
		const int32_t offset = layer->TotalTimingOffset();
		bool firstOfLayer = true;
		const int32_t entries = layer->CountChannels();
		for (int32_t index = 0; index < entries; index++) {
			KovoLayerChannel description;
			description.Clear();
			layer->GetChannelInfo(index, description, true);
			int32_t dimensions = 1;
			if (description.subChannelCount > 0) {
				if (AnimChannel* first = layer->Channel(index, 0, fDocument, true)) {
					if (first->ChannelType() == CHANNEL_VEC3)
						dimensions = 3;
					else if (first->ChannelType() == CHANNEL_VEC2)
						dimensions = 2;
				}
			}
			for (int32_t d = 0; d < dimensions; d++) {
				auto row = std::make_unique<TimelineChannelData>();
				row->layer = layer;
				row->layerUUID = layer->UUID();
				row->layerType = layer->LayerType();
				row->frameOffset = offset;
				row->channelIndex = index;
				row->dimension = d;
				row->RefreshInfo(fDocument, true);
				const int32_t id = row->info.channelID;
				row->showInGraph = id == kTimelineRowsLayerTranslation
				    || id == kTimelineRowsLayerScale || id == kTimelineRowsLayerZRotation
				    || id == kTimelineRowsSelectedBoneAngle;
				const VD_String graphKey("g_%i", id);
				if (layer->Metadata().HasKey(graphKey.Buffer()))
					row->showInGraph = layer->Metadata().GetBool(graphKey.Buffer());
				row->mergedKeys.Clear(TimelineChannelData::kPlaceholderFrame);
				TimelineChannelData& added = *row;
				fRows.push_back(std::move(row));
				if (firstOfLayer) {
					_FillShownTrack(added);
					firstOfLayer = false;
				}
				const bool skipAll = id == kTimelineRowsAllChannels && !model.useMasterAnimChannel
				    && !layer->AreChannelsConsolidated();
				const bool skipDocument = TimelineRowsIsDocumentChannel(id) && layerInAction;
				if (!skipAll && !skipDocument)
					_MergeRow(added);
				if (added.mergedKeys.CountKeys() > 1
				    && added.mergedKeys.HasKey(TimelineChannelData::kPlaceholderFrame))
					added.mergedKeys.DeleteKey(TimelineChannelData::kPlaceholderFrame);
				ClipRowBars(added);
				if (!added.isDimensionRow)
					break;
			}
		}
	}
	UpdateAudioLevels();
	UpdateScrollBars();
}

void TimelineWnd::ForgetGoneLayers()
{
	// The rows being built come from the document just now.
	if (sTimelineRowsRebuilding)
		return;
	if (fDocument == nullptr) {
		fRows.clear();
		dragLayer = nullptr;
		sequencerDragLayer = nullptr;
		return;
	}
	// A freed layer's address can be handed to a new layer: the identifier and kind tell
	// them apart. Rows of one layer follow each other, so each layer is looked up once.
	const auto live = [this](const KovoLayer* layer, const std::string& uuid, int32_t type) {
		return (layer == fDocument->CurrentLayer() || fDocument->IsLayerValid(layer))
		    && uuid == layer->UUID() && type == layer->LayerType();
	};
	bool gone = false;
	const KovoLayer* checked = nullptr;
	for (const auto& row : fRows) {
		if (row->layer == checked)
			continue;
		checked = row->layer;
		if (row->layer != nullptr && !live(row->layer, row->layerUUID, row->layerType)) {
			gone = true;
			break;
		}
	}
	if (dragLayer != nullptr && !fDocument->IsLayerValid(dragLayer))
		dragLayer = nullptr;
	if (sequencerDragLayer != nullptr && !fDocument->IsLayerValid(sequencerDragLayer))
		sequencerDragLayer = nullptr;
	if (!gone)
		return;
	// Dropped first: a rebuild already running elsewhere leaves no stale row behind.
	fRows.clear();
	RebuildRows(false);
}

void TimelineWnd::_MergeRow(TimelineChannelData& row)
{
	bool someMuted = false;
	bool someNot = false;
	for (int32_t sub = 0; sub < row.info.subChannelCount; sub++) {
		AnimChannel* channel = row.Channel(sub, fDocument, true);
		if (channel == nullptr)
			continue;
		(channel->IsMuted() ? someMuted : someNot) = true;
		MergeChannelKeys(row, *channel);
	}
	if (someMuted && someNot && row.info.channelID != kTimelineRowsBoneGroup
	    && row.info.channelID != kTimelineRowsBoneGroupParts)
		row.muteState = -1;
}

void TimelineWnd::_FillShownTrack(TimelineChannelData& row)
{
	KovoLayer* layer = row.layer;
	// The edit-only flag does not hide a layer from the timeline.
	const bool editOnly = layer->IsEditOnly();
	layer->SetEditOnly(false);
	row.shownTrack.Clear(0);
	bool previous = layer->IsShownAt(fDocument, false, true, 0, true);
	row.shownTrack.SetValue(0, previous);
	for (int32_t f = 1; f < fFrameCount; f++) {
		const bool shown = layer->IsShownAt(fDocument, false, true, f, true);
		if (shown != previous) {
			row.shownTrack.SetValue(f, shown);
			previous = shown;
		}
	}
	layer->SetEditOnly(editOnly);
}

bool TimelineWnd::IsRowShown(int32_t index) const
{
	const TimelineChannelData* row = Row(index);
	if (row == nullptr || fDocument == nullptr)
		return false;
	const int32_t id = row->info.channelID;
	const KovoLayer* layer = row->layer;
	if (KovoModelState::Instance().useMasterAnimChannel)
		return id == kTimelineRowsAllChannels;
	if (layer != nullptr && layer->AreChannelsConsolidated()) {
		if (id == kTimelineRowsAllChannels)
			return true;
		if (!TimelineRowsIsDocumentChannel(id))
			return false;
	} else if (id == kTimelineRowsAllChannels) {
		return false;
	}
	const int32_t mode = ChannelDisplayMode(id);
	if (mode == kShowOn)
		return true;
	if (mode == kShowOff)
		return false;

	if (fMultiLayer) {
		if (id == kTimelineRowsDocumentMarkers && layer != fRows.front()->layer)
			return false;
		if (id > kTimelineRowsDocumentMarkers && id <= kTimelineRowsLastCamera
		    && layer != fRows.back()->layer)
			return false;
	}
	if (row->info.subChannelCount < 1)
		return false;
	if (id == kTimelineRowsAudioLevel) {
		const auto* audio = dynamic_cast<const AudioLayer*>(layer);
		if (audio != nullptr && audio->SoundClip() != nullptr)
			return true;
	}
	if (id == kTimelineRowsRestartMedia && layer != nullptr && layer->LayerType() == LT_AUDIO)
		return true;

	const AnimVal& keys = row->mergedKeys;
	const int32_t count = keys.CountKeys();
	if (id == kTimelineRowsLayerMarkers || id == kTimelineRowsDocumentMarkers) {
		if (count == 0)
			return false;
		const int32_t placeholder = id == kTimelineRowsLayerMarkers
		    ? TimelineChannelData::kPlaceholderFrame - row->frameOffset
		    : TimelineChannelData::kPlaceholderFrame;
		if (count == 1
		    && (keys.GetKeyWhen(0) == TimelineChannelData::kPlaceholderFrame
		        || keys.GetKeyWhen(0) == placeholder))
			return false;
		return true;
	}
	if (count >= 2)
		return true;
	if (count == 0) {
		// Reports the range error on the script console, as reading the one key would.
		(void)keys.GetKeyInterpModeByID(0);
		return false;
	}
	if (layer != nullptr && layer->IsReferencedLayer() && !TimelineRowsShowsAction(layer)
	    && !TimelineRowsIsDocumentChannel(id)) {
		AnimChannel* first = TimelineRowsFirstChannel(*row, fDocument);
		if (first != nullptr && !first->LayerChannelFlag())
			return true;
	}
	return keys.GetKeyInterpModeByID(0) == INTERP_NOISY;
}
