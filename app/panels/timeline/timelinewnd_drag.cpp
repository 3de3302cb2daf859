// The Timeline panel's key drags: moving the selected keys in time, stretching their timing
// around a fixed frame and lengthening their holds, each once per handled mouse step.
#include "panels/timeline/timelinewnd.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <vector>

#include "lib_kovo/channels/animchannel.h"
#include "lib_kovo/channels/animvec2.h"
#include "lib_kovo/channels/animvec3.h"
#include "lib_kovo/channels/interpsetting.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/layers/kovomodelstate.h"

namespace {

constexpr int32_t kTimelineDragRedrawAll = 1001;
constexpr int32_t kTimelineDragLayerUpdate = 1000;
constexpr int32_t kTimelineDragHiddenFrame = -999000;
constexpr double kTimelineDragEpsilon = 1e-6;

int32_t TimelineDragRound(double value)
{
	return int32_t(std::lround(value));
}

// The index of the channel's key exactly at the frame, -1 when none.
int32_t TimelineDragKeyAt(const AnimChannel& channel, int32_t frame)
{
	if (!channel.HasKey(frame))
		return -1;
	const int32_t index = channel.FindKeyIndex(frame);
	return index >= 0 && channel.GetKeyWhen(index) == frame ? index : -1;
}

} // namespace

void TimelineWnd::MakeRowKeysConsistent()
{
	if (fDocument == nullptr)
		return;
	for (int32_t r = 0; r < CountRows(); r++) {
		if (!IsRowShown(r))
			continue;
		TimelineChannelData& row = *fRows[size_t(r)];
		for (int32_t sub = 0; sub < row.info.subChannelCount; sub++) {
			if (AnimChannel* channel = row.Channel(sub, fDocument, true))
				channel->MakeKeyframesConsistent(true);
		}
	}
	fDocument->Refresh(fDocument->CurrentFrame(), true, true);
}

void TimelineWnd::SyncDimensionRow(const TimelineChannelData& row, int32_t subIndex)
{
	if (!row.isDimensionRow || row.layer == nullptr || fDocument == nullptr)
		return;
	AnimChannel* vector = row.layer->Channel(row.channelIndex, subIndex, fDocument, true);
	if (vector == nullptr)
		return;
	if (vector->ChannelType() == CHANNEL_VEC2)
		static_cast<AnimVec2*>(vector)->SyncSplitDimensionsBack();
	else if (vector->ChannelType() == CHANNEL_VEC3)
		static_cast<AnimVec3*>(vector)->SyncSplitDimensionsBack();
}

void TimelineWnd::MoveSelectedKeys(int32_t from, int32_t target, float valueDelta, int32_t kind)
{
	(void)valueDelta;
	if (fDocument == nullptr)
		return;
	const int32_t t = std::clamp(target, 1, kMaxFrame);
	const int32_t g = t - from;
	if (g == 0 && fViewMode != kMotionGraphMode)
		return;
	ScrollToFrame(t, false);
	if (g != 0 && CountSelectedKeys() >= 2)
		kind = 0;
	if (kind == 0)
		keyDragFrame = t;
	if (firstMovePending) {
		firstMovePending = false;
		fDocument->MarkModified();
		PrepareUndoForRows(true);
		_SendToPanelLayer(kTimelineDragLayerUpdate);
	}
	// The selected row frames, walked so that no key lands on one still to move.
	std::set<int32_t> frames;
	for (int32_t r = 0; r < CountRows(); r++) {
		if (!IsRowShown(r) || (fViewMode == kMotionGraphMode && r != fSoloGraphRow))
			continue;
		const AnimVal& merged = fRows[size_t(r)]->mergedKeys;
		for (int32_t k = 0; k < merged.CountKeys(); k++) {
			const int32_t when = merged.GetKeyWhen(k);
			if (when > kTimelineDragHiddenFrame && merged.IsKeySelectedByID(k))
				frames.insert(when);
		}
	}
	std::vector<int32_t> order(frames.begin(), frames.end());
	if (g > 0)
		std::reverse(order.begin(), order.end());
	for (const int32_t m : order) {
		for (int32_t r = 0; r < CountRows(); r++) {
			if (!IsRowShown(r) || (fViewMode == kMotionGraphMode && r != fSoloGraphRow))
				continue;
			TimelineChannelData& row = *fRows[size_t(r)];
			if (!row.mergedKeys.HasKey(m) || !row.mergedKeys.IsKeySelected(m))
				continue;
			const int32_t offset = row.IsDocumentRow() ? 0 : row.frameOffset;
			const int32_t at = m + offset;
			for (int32_t sub = 0; sub < row.info.subChannelCount; sub++) {
				AnimChannel* channel = row.Channel(sub, fDocument, true);
				if (channel == nullptr)
					continue;
				const int32_t id = TimelineDragKeyAt(*channel, at);
				if (id < 0 || !channel->IsKeySelectedByID(id) || m == 0)
					continue;
				const int32_t count = channel->CountKeys();
				if (kind == 1) {
					int32_t shift = g;
					if (g > 0 && id + 1 < count)
						shift = std::min(g, channel->GetKeyWhen(id + 1) - at - 1);
					else if (g < 0 && id > 0)
						shift = std::max(g, channel->GetKeyWhen(id - 1) - at + 1);
					channel->SetKeyWhenNoRestriction(id, at + shift);
					keyDragFrame = t;
				} else if (kind == 2) {
					int32_t shift = g;
					if (g < 0 && id + 1 < count)
						shift = std::max(g, at - channel->GetKeyWhen(id + 1) + 1);
					for (int32_t k = id + 1; k < count; k++)
						channel->SetKeyWhenNoRestriction(k, channel->GetKeyWhen(k) + shift);
					keyDragFrame = t;
				} else if (kind == kDragOther) {
					_MoveBar(*channel, id, g, from);
				} else {
					channel->SetKeyWhenNoRestriction(id, m + g + offset);
				}
				channel->MakeKeyframesConsistent(false);
				SyncDimensionRow(row, sub);
			}
		}
	}
	RefreshRowLayers();
	KovoModelState::Instance().timelineKeysSelected = true;
	RebuildRows(true);
	_RedrawToScreen();
	_SendToPanelLayer(kTimelineDragRedrawAll);
}

void TimelineWnd::_MoveBar(AnimChannel& channel, int32_t id, int32_t g, int32_t from)
{
	const int32_t count = channel.CountKeys();
	std::vector<int32_t> frames(static_cast<size_t>(count));
	for (int32_t k = 0; k < count; k++)
		frames[size_t(k)] = channel.GetKeyWhen(k);
	const int32_t p = frames[size_t(id)];
	int32_t t = p + g;
	int32_t current = p;
	bool swapped = false;
	if (g < 0) {
		if (id == 0 || id == count - 1)
			return;
		const int32_t length = frames[size_t(id + 1)] - p;
		for (int32_t k = id - 1; k >= 0 && frames[size_t(k)] >= t; k--) {
			current = frames[size_t(k)];
			const int32_t moved = k == 0 ? g : length;
			channel.SetKeyWhenNoRestriction(k, current + moved);
			t += 2 * moved;
			swapped = true;
		}
	} else {
		if (id == count - 1) {
			current = p + g;
			swapped = true;
		}
		for (int32_t k = id + 1; k < count && frames[size_t(k)] <= t; k++) {
			channel.SetKeyWhenNoRestriction(k, current);
			current = k == count - 1 ? p + g : current + frames[size_t(k + 1)] - frames[size_t(k)];
			swapped = true;
		}
	}
	if (!swapped)
		return;
	channel.SetKeyWhenNoRestriction(id, current);
	keyDragFrame = from + current - p;
}

void TimelineWnd::_ListScaleFrames()
{
	fScaleFrames.assign(size_t(CountRows()), {});
	for (int32_t r = 0; r < CountRows(); r++) {
		// The motion graph previews on a snapshot of the solo row's layer: only its keys scale.
		if (!IsRowShown(r) || (fViewMode == kMotionGraphMode && r != fSoloGraphRow))
			continue;
		const AnimVal& merged = fRows[size_t(r)]->mergedKeys;
		for (int32_t k = 0; k < merged.CountKeys(); k++) {
			const int32_t when = merged.GetKeyWhen(k);
			if (when > kTimelineDragHiddenFrame && merged.IsKeySelectedByID(k))
				fScaleFrames[size_t(r)].push_back(when);
		}
	}
}

void TimelineWnd::ScaleSelectedKeys(int32_t grip, int32_t target, int32_t pivot, bool apply)
{
	if (fDocument == nullptr || grip == pivot)
		return;
	const bool graph = fViewMode == kMotionGraphMode;
	if (firstMovePending) {
		firstMovePending = false;
		fDocument->MarkModified();
		if (graph) {
			// The graph previews on a snapshot taken back at every step and at the release.
			const TimelineChannelData* solo = Row(fSoloGraphRow);
			fDocument->PushTempState(solo != nullptr && solo->layer != nullptr
			        ? solo->layer
			        : fDocument->CurrentLayer());
		} else {
			PrepareUndoForRows(true);
		}
	}
	if (fScaleFrames.size() != size_t(CountRows()))
		_ListScaleFrames();
	if (graph && std::abs(lastPoint.y - pressPoint.y) > std::abs(lastPoint.x - pressPoint.x)) {
		// A mostly vertical drag scales the values about their mean instead.
		if (apply) {
			if (graphScaleFrames.empty() && Row(fSoloGraphRow) != nullptr)
				graphScaleFrames = fScaleFrames[size_t(fSoloGraphRow)];
			const VD_Rect area = ChannelAreaRect();
			const float height = float(std::max(1, area.bottom - area.top + 1));
			GraphScaleValues(1.0f - float(lastPoint.y - pressPoint.y) * 5.0f / height);
			RefreshRowLayers();
			KovoModelState::Instance().timelineKeysSelected = true;
			RebuildRows(true);
			_SendToPanelLayer(kTimelineDragRedrawAll);
		}
		_RedrawToScreen();
		return;
	}
	const double y = double(target - pivot) / double(grip - pivot);
	const auto scaled = [&](int32_t f) { return TimelineDragRound((f - pivot) * y + pivot); };
	const bool identity
	    = std::fabs(y) < kTimelineDragEpsilon || std::fabs(y - 1.0) < kTimelineDragEpsilon;
	std::set<AnimChannel*> done;
	for (int32_t r = 0; r < CountRows(); r++) {
		if (!IsRowShown(r))
			continue;
		TimelineChannelData& row = *fRows[size_t(r)];
		AnimVal& merged = row.mergedKeys;
		for (int32_t k = merged.CountKeys() - 1; k >= 0; k--) {
			if (merged.GetKeyWhen(k) > kTimelineDragHiddenFrame && merged.IsKeySelectedByID(k))
				merged.DeleteKeyByID(k);
		}
		const std::vector<int32_t>& listed = fScaleFrames[size_t(r)];
		if (!apply) {
			for (const int32_t f : listed) {
				const int32_t at = scaled(f);
				merged.SetValue(at, 0.0f);
				InterpSetting preview;
				merged.GetKeyInterp(at, preview);
				preview.interpMode = INTERP_SMOOTH;
				preview.hold = 0;
				preview.SetSelected(true);
				merged.SetKeyInterp(at, preview);
			}
			continue;
		}
		const int32_t offset = row.IsDocumentRow() ? 0 : row.frameOffset;
		for (int32_t sub = 0; sub < row.info.subChannelCount; sub++) {
			AnimChannel* channel = row.Channel(sub, fDocument, true);
			if (channel == nullptr || !done.insert(channel).second)
				continue;
			const int32_t n = int32_t(listed.size());
			for (int32_t step = 0; step < n; step++) {
				const int32_t i = target >= grip ? n - 1 - step : step;
				const int32_t f = listed[size_t(i)];
				const int32_t id = TimelineDragKeyAt(*channel, f + offset);
				if (id < 0)
					continue;
				const int32_t newFrame = scaled(f);
				InterpSetting record;
				channel->GetKeyInterpByID(id, record);
				if (record.interpMode == INTERP_CYCLE && record.val2 < -kTimelineDragEpsilon) {
					const int32_t cycleTarget = f - TimelineDragRound(record.val1);
					int32_t moved = scaled(cycleTarget);
					if (!channel->HasKey(cycleTarget + offset)) {
						if (channel->HasKey(cycleTarget - 1 + offset))
							moved = scaled(cycleTarget - 1) + 1;
						else if (channel->HasKey(cycleTarget + 1 + offset))
							moved = scaled(cycleTarget + 1) - 1;
					}
					record.val1 = float(std::max(1, newFrame - moved));
				}
				if (!identity) {
					for (int32_t d = 0; d < 3; d++) {
						record.SetBezierOutPercentage(
						    d, float(std::min(1.0, std::fabs(record.BezierOutPercentage(d) / y))));
						record.SetBezierInPercentage(
						    d, float(std::min(1.0, std::fabs(record.BezierInPercentage(d) / y))));
					}
				}
				if (record.hold > 0) {
					const bool last = i + 1 >= n;
					const int32_t next = last ? 0 : listed[size_t(i + 1)];
					if (last || f + record.hold < next - 1)
						record.hold = std::max(0, TimelineDragRound(record.hold * y));
					else
						record.hold = std::max(0, scaled(next) - newFrame - 1);
				}
				channel->SetKeyInterpByID(id, record);
				channel->SetKeyWhenNoRestriction(id, newFrame + offset);
			}
			channel->MakeKeyframesConsistent(false);
		}
	}
	if (apply) {
		RefreshRowLayers();
		KovoModelState::Instance().timelineKeysSelected = true;
		// The graph draws the solo row's keys from its rows while the drag goes on.
		if (graph)
			RebuildRows(true);
		_SendToPanelLayer(kTimelineDragRedrawAll);
	}
	_RedrawToScreen();
}

void TimelineWnd::ChangeSelectedHolds(int32_t from, int32_t target, bool firstStep)
{
	if (fDocument == nullptr)
		return;
	if (firstStep)
		PrepareUndoForRows(true);
	fDocument->MarkModified();
	const int32_t change = target - from;
	std::set<AnimChannel*> done;
	for (int32_t r = 0; r < CountRows(); r++) {
		TimelineChannelData& row = *fRows[size_t(r)];
		if (LastSelectedKeyFrame(r) < 0)
			continue;
		const int32_t offset = row.IsDocumentRow() ? 0 : row.frameOffset;
		for (int32_t sub = 0; sub < row.info.subChannelCount; sub++) {
			AnimChannel* channel = row.Channel(sub, fDocument, true);
			if (channel == nullptr || !done.insert(channel).second)
				continue;
			const int32_t count = channel->CountKeys();
			for (int32_t id = 0; id < count; id++) {
				if (!channel->IsKeySelectedByID(id))
					continue;
				InterpSetting record;
				channel->GetKeyInterpByID(id, record);
				int32_t hold = std::max(0, record.hold + change);
				const int32_t when = channel->GetKeyWhen(id);
				if (id + 1 < count)
					hold = std::min(hold, channel->GetKeyWhen(id + 1) - when - 1);
				record.hold = std::max(0, hold);
				channel->SetKeyInterpByID(id, record);
				const int32_t rowFrame = when - offset;
				if (row.mergedKeys.HasKey(rowFrame)) {
					InterpSetting merged;
					row.mergedKeys.GetKeyInterp(rowFrame, merged);
					merged.hold = record.hold;
					row.mergedKeys.SetKeyInterp(rowFrame, merged);
				}
			}
		}
	}
	RefreshRowLayers();
	KovoModelState::Instance().timelineKeysSelected = true;
	RebuildRows(true);
	_RedrawToScreen();
	_SendToPanelLayer(kTimelineDragRedrawAll);
	_SendToPanelLayer(kTimelineDragLayerUpdate);
}
