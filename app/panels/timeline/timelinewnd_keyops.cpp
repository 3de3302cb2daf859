// The Timeline panel's key operations: the settings the selected keys share, their setters,
// moving and clearing the selection, keys made elsewhere, the selection-based rows and the
// current frame.
#include "panels/timeline/timelinewnd.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "lib_kovo/channels/animchannel.h"
#include "lib_kovo/channels/interpsetting.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "vd_base/foundation/vd_notificationcenter.h"
#include "vd_guibase/views/vd_layer.h"

namespace {

constexpr int32_t kTimelineKeyOpsFirstDocumentRow = 10130;
constexpr int32_t kTimelineKeyOpsLastDocumentRow = 10134;
constexpr int32_t kTimelineKeyOpsAllChannels = 10026;
constexpr int32_t kTimelineKeyOpsRedrawAll = 1001;
constexpr int32_t kTimelineKeyOpsLayerUpdate = 1000;
constexpr int32_t kTimelineKeyOpsLabelMask = 0x0F;
// Merged keys at or below this frame are the placeholder and the doubled-key marker.
constexpr int32_t kTimelineKeyOpsHiddenFrame = -999000;
constexpr float kTimelineKeyOpsEpsilon = 0.000001f;

// Keys made at the current frame in one channel also belong to its selection-based companion.
constexpr std::pair<int32_t, int32_t> kTimelineKeyOpsCompanions[] = {{10030, 10031},
    {10032, 10033}, {10034, 10035}, {10036, 10037}, {10038, 10039}, {10040, 10041},
    {10042, 10043}, {10044, 10045}, {10048, 10049}, {10050, 10051}, {10053, 10054},
    {10066, 10067}, {10079, 10080}, {10092, 10093}, {10094, 10095}, {10096, 10097},
    {10102, 10103}, {10104, 10105}, {10106, 10108}, {10121, 10122}};

int32_t TimelineKeyOpsRound(double value)
{
	return int32_t(std::lround(value));
}

bool TimelineKeyOpsShownKey(int32_t frame)
{
	return frame > kTimelineKeyOpsHiddenFrame;
}

} // namespace

int32_t TimelineWnd::RowChannelFrame(const TimelineChannelData& row, int32_t frame)
{
	return row.IsDocumentRow() ? frame : frame + row.frameOffset;
}

void TimelineWnd::_ChannelKeyRecord(const AnimChannel& channel, int32_t frame, InterpSetting& out)
{
	out = InterpSetting();
	if (channel.HasKey(frame)) {
		channel.GetKeyInterp(frame, out);
		return;
	}
	out.interpMode = InterpSetting::EffectiveDefaultInterp();
	out.val1 = 0.1f;
	out.val2 = 0.5f;
	out.interval = InterpSetting::DefaultKeyInterval();
	out.hold = 0;
	out.stagger = false;
	out.tags = 0;
}

void TimelineWnd::_SelectedKeys(std::vector<std::pair<int32_t, int32_t>>& keys) const
{
	keys.clear();
	if (fDocument == nullptr)
		return;
	for (int32_t r = 0; r < CountRows(); r++) {
		const AnimVal& merged = fRows[size_t(r)]->mergedKeys;
		for (int32_t k = 0; k < merged.CountKeys(); k++) {
			const int32_t frame = merged.GetKeyWhen(k);
			if (TimelineKeyOpsShownKey(frame) && merged.IsKeySelectedByID(k))
				keys.emplace_back(r, frame);
		}
	}
}

void TimelineWnd::_SendToPanelLayer(int32_t code)
{
	if (VD_Layer* layer = FindLayer())
		layer->SendMessage(code);
}

// #pragma mark - Queries

int32_t TimelineWnd::CountSelectedKeys() const
{
	std::vector<std::pair<int32_t, int32_t>> keys;
	_SelectedKeys(keys);
	return int32_t(keys.size());
}

int32_t TimelineWnd::FirstSelectedKeyFrame(int32_t row) const
{
	std::vector<std::pair<int32_t, int32_t>> keys;
	_SelectedKeys(keys);
	for (const auto& [r, frame] : keys) {
		if (row < 0 || r == row)
			return frame;
	}
	return -1;
}

int32_t TimelineWnd::LastSelectedKeyFrame(int32_t row) const
{
	std::vector<std::pair<int32_t, int32_t>> keys;
	_SelectedKeys(keys);
	int32_t last = -1;
	for (const auto& [r, frame] : keys) {
		if (row < 0 || r == row)
			last = std::max(last, frame);
	}
	return last;
}

int32_t TimelineWnd::SelectedKeysInterpMode() const
{
	std::vector<std::pair<int32_t, int32_t>> keys;
	_SelectedKeys(keys);
	int32_t mode = -1;
	for (const auto& [r, frame] : keys) {
		const TimelineChannelData& row = *fRows[size_t(r)];
		const int32_t at = RowChannelFrame(row, frame);
		for (int32_t sub = 0; sub < row.info.subChannelCount; sub++) {
			const AnimChannel* channel = row.Channel(sub, fDocument, true);
			if (channel == nullptr || !channel->HasKey(at))
				continue;
			const int32_t own = channel->GetKeyInterpMode(at);
			if (mode >= 0 && own != mode)
				return -1;
			mode = own;
		}
	}
	return mode;
}

int32_t TimelineWnd::SelectedKeysInterval() const
{
	std::vector<std::pair<int32_t, int32_t>> keys;
	_SelectedKeys(keys);
	double sum = 0.0;
	int32_t count = 0;
	for (const auto& [r, frame] : keys) {
		const TimelineChannelData& row = *fRows[size_t(r)];
		const int32_t at = RowChannelFrame(row, frame);
		for (int32_t sub = 0; sub < row.info.subChannelCount; sub++) {
			const AnimChannel* channel = row.Channel(sub, fDocument, true);
			if (channel == nullptr)
				continue;
			InterpSetting record;
			_ChannelKeyRecord(*channel, at, record);
			sum += record.interval;
			count++;
		}
	}
	return count > 0 ? std::max(1, TimelineKeyOpsRound(sum / count)) : 1;
}

int32_t TimelineWnd::SelectedKeysHold() const
{
	std::vector<std::pair<int32_t, int32_t>> keys;
	_SelectedKeys(keys);
	double sum = 0.0;
	int32_t count = 0;
	for (const auto& [r, frame] : keys) {
		const TimelineChannelData& row = *fRows[size_t(r)];
		const int32_t at = RowChannelFrame(row, frame);
		for (int32_t sub = 0; sub < row.info.subChannelCount; sub++) {
			const AnimChannel* channel = row.Channel(sub, fDocument, true);
			if (channel == nullptr || !channel->HasKey(at))
				continue;
			InterpSetting record;
			channel->GetKeyInterp(at, record);
			if (record.hold > 0) {
				sum += record.hold;
				count++;
			}
		}
	}
	return count > 0 ? TimelineKeyOpsRound(sum / count) : 0;
}

bool TimelineWnd::AnySelectedKeyStaggered() const
{
	std::vector<std::pair<int32_t, int32_t>> keys;
	_SelectedKeys(keys);
	for (const auto& [r, frame] : keys) {
		const TimelineChannelData& row = *fRows[size_t(r)];
		const int32_t at = RowChannelFrame(row, frame);
		for (int32_t sub = 0; sub < row.info.subChannelCount; sub++) {
			const AnimChannel* channel = row.Channel(sub, fDocument, true);
			if (channel == nullptr || !channel->HasKey(at))
				continue;
			InterpSetting record;
			channel->GetKeyInterp(at, record);
			if (record.stagger)
				return true;
		}
	}
	return false;
}

int32_t TimelineWnd::SelectedKeysLabelCommand() const
{
	std::vector<std::pair<int32_t, int32_t>> keys;
	_SelectedKeys(keys);
	int32_t command = kLabelMenuFirst;
	for (const auto& [r, frame] : keys) {
		const TimelineChannelData& row = *fRows[size_t(r)];
		const int32_t at = RowChannelFrame(row, frame);
		for (int32_t sub = 0; sub < row.info.subChannelCount; sub++) {
			const AnimChannel* channel = row.Channel(sub, fDocument, true);
			if (channel == nullptr)
				continue;
			InterpSetting record;
			_ChannelKeyRecord(*channel, at, record);
			const int32_t label = record.tags & kTimelineKeyOpsLabelMask;
			if (label > 0)
				command = kLabelMenuFirst + label;
		}
	}
	return command;
}

int32_t TimelineWnd::SelectedKeysLabel() const
{
	return SelectedKeysLabelCommand() - (kLabelMenuFirst + 1);
}

namespace {

struct TimelineKeyOpsModeRecord {
	InterpSetting record;
	const TimelineChannelData* row;
	int32_t frame;
};

// The records of every selected key in every channel of its row that has the mode at the key.
void TimelineKeyOpsCollect(
    const TimelineWnd& panel, int32_t mode, std::vector<TimelineKeyOpsModeRecord>& out)
{
	KovoDoc* document = panel.Document();
	if (document == nullptr)
		return;
	for (int32_t r = 0; r < panel.CountRows(); r++) {
		const TimelineChannelData& row = *panel.Row(r);
		const AnimVal& merged = row.mergedKeys;
		for (int32_t k = 0; k < merged.CountKeys(); k++) {
			const int32_t frame = merged.GetKeyWhen(k);
			if (!TimelineKeyOpsShownKey(frame) || !merged.IsKeySelectedByID(k))
				continue;
			const int32_t at = TimelineWnd::RowChannelFrame(row, frame);
			for (int32_t sub = 0; sub < row.info.subChannelCount; sub++) {
				const AnimChannel* channel = row.Channel(sub, document, true);
				if (channel == nullptr || !channel->HasKey(at)
				    || channel->GetKeyInterpMode(at) != mode)
					continue;
				TimelineKeyOpsModeRecord entry {InterpSetting(), &row, frame};
				channel->GetKeyInterp(at, entry.record);
				out.push_back(entry);
			}
		}
	}
}

} // namespace

void TimelineWnd::SelectedNoisySettings(float& amplitude, float& scale) const
{
	amplitude = 0.1f;
	scale = 2.0f;
	if (SelectedKeysInterpMode() != INTERP_NOISY)
		return;
	std::vector<TimelineKeyOpsModeRecord> records;
	TimelineKeyOpsCollect(*this, INTERP_NOISY, records);
	if (records.empty())
		return;
	double first = 0.0;
	double second = 0.0;
	for (const TimelineKeyOpsModeRecord& entry : records) {
		first += entry.record.val1;
		second += entry.record.val2;
	}
	amplitude = float(first / double(records.size()));
	if (second != 0.0)
		scale = float(double(records.size()) / second);
}

void TimelineWnd::SelectedBounceSettings(float& bounces, float& scale) const
{
	bounces = 3.0f;
	scale = 0.5f;
	if (SelectedKeysInterpMode() != INTERP_BOUNCE)
		return;
	std::vector<TimelineKeyOpsModeRecord> records;
	TimelineKeyOpsCollect(*this, INTERP_BOUNCE, records);
	if (records.empty())
		return;
	double first = 0.0;
	double second = 0.0;
	for (const TimelineKeyOpsModeRecord& entry : records) {
		first += entry.record.val1;
		second += entry.record.val2;
	}
	bounces = float(first / double(records.size()));
	scale = float(second / double(records.size()));
}

void TimelineWnd::SelectedElasticSettings(float& first, float& second) const
{
	first = 4.0f;
	second = 0.5f;
	if (SelectedKeysInterpMode() != INTERP_ELASTIC)
		return;
	std::vector<TimelineKeyOpsModeRecord> records;
	TimelineKeyOpsCollect(*this, INTERP_ELASTIC, records);
	if (records.empty())
		return;
	const auto classOf = [](float value) { return value > 10000.0f ? 2 : value < 0.0f ? 0 : 1; };
	const int32_t wanted = classOf(records.front().record.val1);
	double sumFirst = 0.0;
	double sumSecond = 0.0;
	int32_t count = 0;
	for (const TimelineKeyOpsModeRecord& entry : records) {
		if (classOf(entry.record.val1) != wanted)
			continue;
		sumFirst += entry.record.val1;
		sumSecond += entry.record.val2;
		count++;
	}
	first = float(sumFirst / count);
	second = float(sumSecond / count);
}

void TimelineWnd::SelectedCycleSettings(int32_t& framesBack, int32_t& exactFrame) const
{
	framesBack = -1;
	exactFrame = 2;
	if (SelectedKeysInterpMode() != INTERP_CYCLE)
		return;
	std::vector<TimelineKeyOpsModeRecord> records;
	TimelineKeyOpsCollect(*this, INTERP_CYCLE, records);
	if (records.empty())
		return;
	int32_t back = 0;
	int32_t exact = 0;
	for (const TimelineKeyOpsModeRecord& entry : records) {
		back += TimelineKeyOpsRound(entry.record.val1);
		if (std::fabs(entry.record.val2 + 1.0f) <= kTimelineKeyOpsEpsilon)
			exact += -1;
		else if (entry.row->IsDocumentRow())
			exact += TimelineKeyOpsRound(entry.record.val2);
		else
			exact += TimelineKeyOpsRound(double(entry.record.val2) - entry.row->frameOffset);
	}
	const int32_t n = int32_t(records.size());
	if (exact > 0 || back > 0) {
		back = TimelineKeyOpsRound(double(back) / n);
		exact = TimelineKeyOpsRound(double(exact) / n);
	}
	framesBack = back;
	exactFrame = exact;
	if (framesBack <= 0 && exactFrame <= 0) {
		framesBack = -1;
		exactFrame = 2;
	}
}

// #pragma mark - Row operations

void TimelineWnd::SetRowKeySelected(int32_t index, int32_t frame, bool selected, bool quiet)
{
	TimelineChannelData* row = Row(index);
	if (row == nullptr || !row->mergedKeys.HasKey(frame))
		return;
	if (selected)
		KovoModelState::Instance().timelineKeysSelected = true;
	row->mergedKeys.SetKeySelected(frame, selected);
	const int32_t at = RowChannelFrame(*row, frame);
	for (int32_t sub = 0; sub < row->info.subChannelCount; sub++) {
		if (AnimChannel* channel = row->Channel(sub, fDocument, true))
			channel->SetKeySelected(at, selected);
	}
	if (!quiet)
		VD_NotificationCenter::Get()->NotifyCode(kKeySelectionChanged);
}

void TimelineWnd::PrepareUndoForRows(bool selectedOnly)
{
	if (fDocument == nullptr)
		return;
	std::vector<KovoLayer*> layers;
	for (const auto& row : fRows) {
		if (row->layer == nullptr
		    || std::find(layers.begin(), layers.end(), row->layer) != layers.end())
			continue;
		bool take = !selectedOnly;
		for (int32_t k = 0; !take && k < row->mergedKeys.CountKeys(); k++)
			take = TimelineKeyOpsShownKey(row->mergedKeys.GetKeyWhen(k))
			    && row->mergedKeys.IsKeySelectedByID(k);
		if (take)
			layers.push_back(row->layer);
	}
	if (!layers.empty())
		fDocument->PrepUndoForLayers(layers, false);
}

void TimelineWnd::RefreshRowLayers()
{
	if (fDocument == nullptr)
		return;
	if (mouseDown)
		fDocument->fRunDynamics = false;
	std::vector<KovoLayer*> done;
	for (const auto& row : fRows) {
		KovoLayer* layer = row->layer;
		if (layer == nullptr || std::find(done.begin(), done.end(), layer) != done.end())
			continue;
		done.push_back(layer);
		layer->SetCurFrame(0, false, false);
		layer->SetCurFrame(fDocument->CurrentFrame(), false, false);
	}
	fDocument->fRunDynamics = true;
}

void TimelineWnd::SelectKeysAfter(int32_t index, int32_t frame)
{
	TimelineChannelData* row = Row(index);
	if (row == nullptr || fDocument == nullptr)
		return;
	for (int32_t k = 0; k < row->mergedKeys.CountKeys(); k++) {
		const int32_t when = row->mergedKeys.GetKeyWhen(k);
		if (when > frame)
			SetRowKeySelected(index, when, true, true);
	}
	KovoModelState::Instance().timelineKeysSelected = true;
	VD_NotificationCenter::Get()->NotifyCode(kKeySelectionChanged);
	_RedrawToScreen();
}

void TimelineWnd::AddKeyframeAtFrame(int32_t index, int32_t frame)
{
	TimelineChannelData* row = Row(index);
	if (row == nullptr || fDocument == nullptr || row->layer == nullptr)
		return;
	fDocument->PrepUndo(row->layer);
	fDocument->MarkModified();
	const int32_t at = RowChannelFrame(*row, frame);
	for (int32_t sub = 0; sub < row->info.subChannelCount; sub++) {
		if (AnimChannel* channel = row->Channel(sub, fDocument, true))
			channel->AddKey(at);
	}
	row->layer->SetCurFrame(0, false, false);
	row->layer->SetCurFrame(fDocument->CurrentFrame(), false, false);
	RebuildRows(false);
	_RedrawToScreen();
	_SendToPanelLayer(kTimelineKeyOpsRedrawAll);
	_SendToPanelLayer(kTimelineKeyOpsLayerUpdate);
}

// #pragma mark - Setters

void TimelineWnd::_FinishKeyChange(bool refreshLayers)
{
	if (refreshLayers)
		RefreshRowLayers();
	KovoModelState::Instance().timelineKeysSelected = true;
	RebuildRows(false);
	if (FindLayer() != nullptr) {
		Draw();
		UpdateScreen();
	}
	_SendToPanelLayer(kTimelineKeyOpsRedrawAll);
	_SendToPanelLayer(kTimelineKeyOpsLayerUpdate);
}

void TimelineWnd::SetSelectedKeysInterp(int32_t mode, float first, float second)
{
	if (fDocument == nullptr || CountSelectedKeys() == 0)
		return;
	PrepareUndoForRows(true);
	fDocument->MarkModified();
	std::vector<std::pair<int32_t, int32_t>> keys;
	_SelectedKeys(keys);
	for (const auto& [r, frame] : keys) {
		TimelineChannelData& row = *fRows[size_t(r)];
		const int32_t at = RowChannelFrame(row, frame);
		float v1 = first;
		float v2 = second;
		if (mode == INTERP_CYCLE && !row.IsDocumentRow() && second > kTimelineKeyOpsEpsilon) {
			// An absolute target in document frames, moved into the channel's time.
			v2 = second + float(row.frameOffset);
			if (v2 < 0.0f) {
				v1 = float(frame) - second;
				v2 = -1.0f;
			}
		}
		for (int32_t sub = 0; sub < row.info.subChannelCount; sub++) {
			AnimChannel* channel = row.Channel(sub, fDocument, true);
			if (channel != nullptr && channel->HasKey(at))
				channel->SetKeyInterp(at, mode, v1, v2);
		}
		InterpSetting merged;
		row.mergedKeys.GetKeyInterp(frame, merged);
		merged.interpMode = mode;
		row.mergedKeys.SetKeyInterp(frame, merged);
	}
	_FinishKeyChange(true);
}

void TimelineWnd::SetSelectedKeysInterval(int32_t interval)
{
	if (fDocument == nullptr)
		return;
	PrepareUndoForRows(true);
	fDocument->MarkModified();
	std::vector<std::pair<int32_t, int32_t>> keys;
	_SelectedKeys(keys);
	for (const auto& [r, frame] : keys) {
		TimelineChannelData& row = *fRows[size_t(r)];
		const int32_t at = RowChannelFrame(row, frame);
		for (int32_t sub = 0; sub < row.info.subChannelCount; sub++) {
			AnimChannel* channel = row.Channel(sub, fDocument, true);
			if (channel == nullptr || !channel->HasKey(at))
				continue;
			InterpSetting record;
			channel->GetKeyInterp(at, record);
			record.interval = interval;
			channel->SetKeyInterp(at, record);
		}
	}
	_FinishKeyChange(true);
}

void TimelineWnd::SetSelectedKeysHold(int32_t hold)
{
	if (fDocument == nullptr)
		return;
	PrepareUndoForRows(true);
	fDocument->MarkModified();
	const int32_t wanted = std::max(0, hold);
	std::vector<std::pair<int32_t, int32_t>> keys;
	_SelectedKeys(keys);
	for (const auto& [r, frame] : keys) {
		TimelineChannelData& row = *fRows[size_t(r)];
		InterpSetting merged;
		row.mergedKeys.GetKeyInterp(frame, merged);
		merged.hold = wanted;
		const int32_t nextMerged = row.mergedKeys.KeyAfter(frame);
		if (nextMerged >= 0)
			merged.hold = std::min(merged.hold, row.mergedKeys.GetKeyWhen(nextMerged) - frame);
		row.mergedKeys.SetKeyInterp(frame, merged);
		const int32_t at = RowChannelFrame(row, frame);
		for (int32_t sub = 0; sub < row.info.subChannelCount; sub++) {
			AnimChannel* channel = row.Channel(sub, fDocument, true);
			if (channel == nullptr || !channel->HasKey(at))
				continue;
			InterpSetting record;
			channel->GetKeyInterp(at, record);
			record.hold = wanted;
			const int32_t next = channel->KeyAfter(at);
			if (next >= 0)
				record.hold = std::max(0, std::min(record.hold, channel->GetKeyWhen(next) - at));
			channel->SetKeyInterp(at, record);
		}
	}
	_FinishKeyChange(true);
}

void TimelineWnd::SetSelectedKeysStagger(bool on)
{
	if (fDocument == nullptr)
		return;
	PrepareUndoForRows(true);
	fDocument->MarkModified();
	std::vector<std::pair<int32_t, int32_t>> keys;
	_SelectedKeys(keys);
	for (const auto& [r, frame] : keys) {
		TimelineChannelData& row = *fRows[size_t(r)];
		const int32_t at = RowChannelFrame(row, frame);
		for (int32_t sub = 0; sub < row.info.subChannelCount; sub++) {
			AnimChannel* channel = row.Channel(sub, fDocument, true);
			if (channel == nullptr || !channel->HasKey(at))
				continue;
			InterpSetting record;
			channel->GetKeyInterp(at, record);
			record.stagger = on;
			channel->SetKeyInterp(at, record);
		}
	}
	_FinishKeyChange(true);
}

void TimelineWnd::SetSelectedKeysLabel(int32_t value, bool isIndex)
{
	if (fDocument == nullptr)
		return;
	const int32_t command = isIndex ? value + kLabelMenuFirst + 1 : value;
	const int32_t label = std::clamp(command - kLabelMenuFirst, 0, kTimelineKeyOpsLabelMask);
	PrepareUndoForRows(true);
	fDocument->MarkModified();
	std::vector<std::pair<int32_t, int32_t>> keys;
	_SelectedKeys(keys);
	for (const auto& [r, frame] : keys) {
		TimelineChannelData& row = *fRows[size_t(r)];
		const int32_t at = RowChannelFrame(row, frame);
		for (int32_t sub = 0; sub < row.info.subChannelCount; sub++) {
			AnimChannel* channel = row.Channel(sub, fDocument, true);
			if (channel == nullptr || !channel->HasKey(at))
				continue;
			InterpSetting record;
			channel->GetKeyInterp(at, record);
			record.tags = (record.tags & ~kTimelineKeyOpsLabelMask) | label;
			channel->SetKeyInterp(at, record);
		}
		InterpSetting merged;
		row.mergedKeys.GetKeyInterp(frame, merged);
		merged.tags = (merged.tags & ~kTimelineKeyOpsLabelMask) | label;
		row.mergedKeys.SetKeyInterp(frame, merged);
	}
	_FinishKeyChange(false);
}

// #pragma mark - Selection

void TimelineWnd::SelectNextKeys()
{
	if (fDocument == nullptr)
		return;
	bool changed = false;
	for (int32_t r = 0; r < CountRows(); r++) {
		const int32_t last = LastSelectedKeyFrame(r);
		if (last < 0)
			continue;
		const AnimVal& merged = fRows[size_t(r)]->mergedKeys;
		const int32_t next = merged.KeyAfter(last);
		if (next < 0 || merged.GetKeyWhen(next) >= fFrameCount)
			continue;
		const int32_t nextFrame = merged.GetKeyWhen(next);
		for (int32_t k = 0; k < merged.CountKeys(); k++) {
			const int32_t when = merged.GetKeyWhen(k);
			if (when >= 0 && when <= last)
				SetRowKeySelected(r, when, false, true);
		}
		SetRowKeySelected(r, nextFrame, true, true);
		changed = true;
	}
	if (!changed)
		return;
	_RedrawToScreen();
	VD_NotificationCenter::Get()->NotifyCode(kKeySelectionChanged);
}

void TimelineWnd::SelectPreviousKeys()
{
	if (fDocument == nullptr)
		return;
	bool changed = false;
	for (int32_t r = 0; r < CountRows(); r++) {
		const int32_t first = FirstSelectedKeyFrame(r);
		if (first < 0)
			continue;
		const AnimVal& merged = fRows[size_t(r)]->mergedKeys;
		const int32_t previous = merged.KeyBefore(first);
		if (previous < 0 || !TimelineKeyOpsShownKey(merged.GetKeyWhen(previous)))
			continue;
		const int32_t previousFrame = merged.GetKeyWhen(previous);
		for (int32_t k = 0; k < merged.CountKeys(); k++) {
			const int32_t when = merged.GetKeyWhen(k);
			if (when >= first && when < fFrameCount)
				SetRowKeySelected(r, when, false, true);
		}
		SetRowKeySelected(r, previousFrame, true, true);
		changed = true;
	}
	if (!changed)
		return;
	_RedrawToScreen();
	VD_NotificationCenter::Get()->NotifyCode(kKeySelectionChanged);
}

void TimelineWnd::DeselectAllKeys()
{
	ForgetGoneLayers();
	if (fDocument != nullptr) {
		for (const auto& row : fRows) {
			AnimVal& merged = row->mergedKeys;
			for (int32_t k = 0; k < merged.CountKeys(); k++) {
				const int32_t frame = merged.GetKeyWhen(k);
				merged.SetKeySelectedByID(k, false);
				const int32_t at = RowChannelFrame(*row, frame);
				for (int32_t sub = 0; sub < row->info.subChannelCount; sub++) {
					if (AnimChannel* channel = row->Channel(sub, fDocument, true))
						channel->SetKeySelected(at, false);
				}
			}
		}
	}
	KovoModelState::Instance().timelineKeysSelected = false;
	VD_NotificationCenter::Get()->NotifyCode(kKeySelectionChanged);
}

// #pragma mark - Keys made elsewhere

void TimelineWnd::AddKeyframeToChannels(int32_t channelID)
{
	if (fDocument == nullptr)
		return;
	ForgetGoneLayers();
	const KovoLayer* current = fDocument->CurrentLayer();
	const int32_t frame = fDocument->CurrentFrame();
	int32_t companion = -1;
	for (const auto& [id, selectionBased] : kTimelineKeyOpsCompanions) {
		if (id == channelID)
			companion = selectionBased;
	}
	const int32_t defaultMode = InterpSetting::DefaultInterp();
	for (const auto& row : fRows) {
		const int32_t id = row->info.channelID;
		if (row->layer != current
		    || (id != channelID && id != kTimelineKeyOpsAllChannels && id != companion))
			continue;
		AnimVal& merged = row->mergedKeys;
		int32_t mode = defaultMode;
		if (mode < 0) {
			mode = INTERP_SMOOTH;
			const int32_t before = merged.KeyBefore(frame);
			if (before >= 0 && TimelineKeyOpsShownKey(merged.GetKeyWhen(before)))
				mode = merged.GetKeyInterpModeByID(before);
		}
		merged.SetValue(frame, 0.0f);
		InterpSetting record;
		merged.GetKeyInterp(frame, record);
		record.interpMode = mode;
		record.val1 = 0.0f;
		record.val2 = 0.0f;
		merged.SetKeyInterp(frame, record);
	}
	_RedrawToScreen();
}

void TimelineWnd::UpdateSelectedChannels()
{
	ForgetGoneLayers();
	bool rebuilt = false;
	if (fDocument != nullptr) {
		for (const auto& row : fRows) {
			if (!row->info.selectionBased)
				continue;
			if (row->info.separableDimensions) {
				const bool wasDimension = row->isDimensionRow;
				row->RefreshInfo(fDocument, false);
				if (row->isDimensionRow != wasDimension) {
					RebuildRows(false);
					rebuilt = true;
					break;
				}
			} else {
				row->mergedKeys.Clear(TimelineChannelData::kPlaceholderFrame);
			}
		}
		if (!rebuilt) {
			for (const auto& row : fRows) {
				if (!row->info.selectionBased)
					continue;
				row->spanEnd = 0;
				row->RefreshInfo(fDocument, true);
				for (int32_t sub = 0; sub < row->info.subChannelCount; sub++) {
					if (AnimChannel* channel = row->Channel(sub, fDocument, true))
						MergeChannelKeys(*row, *channel);
				}
				AnimVal& merged = row->mergedKeys;
				if (merged.CountKeys() > 1 && merged.HasKey(TimelineChannelData::kPlaceholderFrame))
					merged.DeleteKey(TimelineChannelData::kPlaceholderFrame);
				ClipRowBars(*row);
			}
		}
	}
	_RedrawToScreen();
	KovoModelState::Instance().timelineKeysSelected = false;
}

bool TimelineWnd::Dragging() const
{
	return mouseDown;
}

// #pragma mark - Current frame

void TimelineWnd::ShowCurrentFrame(int32_t frame, bool playing)
{
	fPreviousShownFrame = fShownFrame;
	frame = std::clamp(frame, 0, kMaxFrame);
	if (fDocument == nullptr || frame == fShownFrame)
		return;
	ForgetGoneLayers();
	if (frame > fFrameCount)
		SetFrameCount(frame + kFrameGrowth);
	fShownFrame = frame;
	if (fDocument->CurrentFrame() != frame)
		fDocument->Refresh(frame, true, false);
	const int32_t firstBefore = fFirstVisibleFrame;
	ScrollToFrame(fDocument->CurrentFrame(), playing);
	if (FindLayer() == nullptr)
		return;
	// A scroll either way moves every column (backwards too when the playhead comes from
	// before the visible frames).
	if (playing && fFirstVisibleFrame != firstBefore) {
		DrawTimeline(false);
		UpdateScreen();
		return;
	}
	// Asked before the draw, which moves the saved column along.
	const bool stepForward = playing && _PlayheadStepsForward();
	DrawTimeline(playing);
	if (!stepForward) {
		UpdateScreen();
		return;
	}
	const VD_Rect strip = _PlayheadStrip();
	if (strip.right < strip.left)
		UpdateScreen();
	else
		UpdateScreen(strip);
}
