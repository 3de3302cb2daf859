// The Channels view of the Timeline panel: the keys of a row's channels merged into one track,
// the hit tests from points to rows and frames, and the drawing of the channel area's
// background, the rows and each key glyph.
#include "panels/timeline/timelinewnd.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "application/appprefs.h"
#include "lib_kovo/channels/animstring.h"
#include "lib_kovo/channels/interpsetting.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/switch/switchlayer.h"
#include "vd_base/drawing/vd_colorops.h"
#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_interfacefonts.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_guibase/views/vd_labelcolors.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

namespace {

constexpr int32_t kTimelineKeysLayerMarkers = 10025;
constexpr int32_t kTimelineKeysDocumentMarkers = 10130;
constexpr int32_t kTimelineKeysSwitch = 10113;
constexpr int32_t kTimelineKeysFirstColouredBoneAngle = 10055;
constexpr int32_t kTimelineKeysLastColouredBoneAngle = 10065;
constexpr int32_t kTimelineKeysFirstColouredBoneMove = 10068;
constexpr int32_t kTimelineKeysLastColouredBoneMove = 10078;
constexpr int32_t kTimelineKeysFirstColouredBoneScale = 10081;
constexpr int32_t kTimelineKeysLastColouredBoneScale = 10091;
// A second key at a channel's only key frame puts a key here, a frame never drawn.
constexpr int32_t kTimelineKeysDoubledKeyFrame = -999000;
// Absolute cycle targets are stored below this value.
constexpr float kTimelineKeysAbsoluteCycleBase = -10000.0f;
constexpr rgb_color kTimelineKeysGreenBar = {152, 203, 102, 255};

int32_t TimelineKeysRound(double value)
{
	return int32_t(std::lround(value));
}

rgb_color TimelineKeysAverage(rgb_color a, int32_t weightA, rgb_color b, int32_t weightB)
{
	const int32_t total = weightA + weightB;
	return rgb_color {uint8_t((a.r * weightA + b.r * weightB) / total),
	    uint8_t((a.g * weightA + b.g * weightB) / total),
	    uint8_t((a.b * weightA + b.b * weightB) / total), 255};
}

rgb_color TimelineKeysWithAlpha(rgb_color color, uint8_t alpha)
{
	color.a = alpha;
	return color;
}

// The label colour of a switch row's key without its own label: the child it names.
int32_t TimelineKeysSwitchChildLabel(const KovoLayer* layer, int32_t layerFrame)
{
	if (layer == nullptr || layer->LayerType() != LT_SWITCH)
		return 0;
	const auto* switchLayer = static_cast<const SwitchLayer*>(layer);
	const char* name = switchLayer->SwitchValues()->GetValue(layerFrame);
	if (name == nullptr)
		return 0;
	for (int32_t i = 0; i < switchLayer->CountLayers(); i++) {
		const KovoLayer* child = switchLayer->Layer(i);
		if (child != nullptr && std::strcmp(child->Name(), name) == 0)
			return child->LabelColor();
	}
	return 0;
}

bool TimelineKeysIsDiscrete(const TimelineChannelData& row)
{
	const int32_t id = row.info.channelID;
	if (id == 10052 || id == 10114)
		return true;
	if (id != kTimelineKeysSwitch || row.layer == nullptr || row.layer->LayerType() != LT_SWITCH)
		return false;
	return !static_cast<const SwitchLayer*>(row.layer)->InterpMode();
}

} // namespace

// #pragma mark - Merging

void TimelineWnd::MergeChannelKeys(TimelineChannelData& row, AnimChannel& channel)
{
	if (channel.IsMuted())
		row.muteState = 1;
	const bool documentRow = row.IsDocumentRow();
	const int32_t offset = documentRow ? 0 : row.frameOffset;
	const bool discrete = TimelineKeysIsDiscrete(row);
	AnimVal& merged = row.mergedKeys;
	const int32_t count = channel.CountKeys();
	for (int32_t id = 0; id < count; id++) {
		const int32_t when = channel.GetKeyWhen(id);
		const int32_t g = when - offset;
		InterpSetting key;
		channel.GetKeyInterpByID(id, key);
		const bool added = !merged.HasKey(g);
		InterpSetting setting;
		if (added)
			merged.SetValue(g, 0.0f);
		else
			merged.GetKeyInterp(g, setting);

		if (keyDrag || keyScale) {
			if (key.IsSelected())
				setting.SetSelected(true);
		} else if (added) {
			setting.SetSelected(key.IsSelected());
		} else if (!key.IsSelected()) {
			setting.SetSelected(false);
		}

		if (added)
			setting.interpMode = key.interpMode;
		else if (setting.interpMode != key.interpMode)
			setting.interpMode = INTERP_SMOOTH;

		int32_t hold = std::max(0, key.hold);
		const bool hasNext = id + 1 < count;
		const int32_t next = hasNext ? channel.GetKeyWhen(id + 1) - offset : 0;
		if (hold > 0 && hasNext) {
			hold = std::min(hold, next - g - 1);
			if (hold > 0 && row.spanEnd < next)
				row.spanEnd = next;
		}
		hold = std::max(0, hold);
		int32_t bar = hold;
		if (hold < 1 && discrete) {
			bar = hasNext ? next - g - 1 : fLastVisibleFrame - fFirstVisibleFrame + 12;
		}
		if (added) {
			setting.hold = hold;
			setting.val1 = float(bar);
		} else {
			setting.hold = std::max(setting.hold, hold);
			setting.val1 = std::max(setting.val1, float(bar));
		}

		const int32_t label = key.tags & 0x0F;
		if (label != 0)
			setting.tags = (setting.tags & ~0x0F) | label;
		else if (row.info.channelID == kTimelineKeysSwitch && (setting.tags & 0x0F) == 0)
			setting.tags
			    = (setting.tags & ~0x0F) | (TimelineKeysSwitchChildLabel(row.layer, when) & 0x0F);
		if (key.stagger)
			setting.stagger = true;

		if (key.interpMode == INTERP_CYCLE) {
			setting.interpMode = INTERP_CYCLE;
			setting.val2 = key.val2 >= 0.0f
			    ? kTimelineKeysAbsoluteCycleBase - float(TimelineKeysRound(key.val2))
			    : float(g - TimelineKeysRound(key.val1));
		} else if (key.interpMode == INTERP_POSE) {
			setting.interpMode = INTERP_POSE;
			const AnimChannel* action = channel.Action(TimelineKeysRound(key.val1));
			setting.val2 = action != nullptr ? float(g - 1 + action->Duration()) : float(g);
		}
		merged.SetKeyInterp(g, setting);
	}
	if (count == 2 && channel.GetKeyWhen(0) == channel.GetKeyWhen(1) && merged.CountKeys() != 3
	    && !merged.HasKey(kTimelineKeysDoubledKeyFrame))
		merged.SetValue(kTimelineKeysDoubledKeyFrame, 0.0f);
}

void TimelineWnd::ClipRowBars(TimelineChannelData& row)
{
	if (row.info.subChannelCount < 2 || row.mergedKeys.CountKeys() < 2 || row.spanEnd <= 0)
		return;
	AnimVal& merged = row.mergedKeys;
	int32_t limit = fFrameCount;
	const int32_t start = std::min(row.spanEnd, fFrameCount - 1);
	for (int32_t id = merged.FindKeyIndex(start); id >= 0; id--) {
		const int32_t frame = merged.GetKeyWhen(id);
		if (frame > start)
			continue;
		InterpSetting setting;
		merged.GetKeyInterpByID(id, setting);
		if (setting.hold > 0 && frame + setting.hold >= limit) {
			setting.hold = std::max(0, limit - frame - 1);
			setting.val1 = float(setting.hold);
			merged.SetKeyInterpByID(id, setting);
		}
		limit = frame;
	}
}

// #pragma mark - Hit tests and row positions

void TimelineWnd::_RowSlots(std::vector<int32_t>& slots) const
{
	slots.assign(fRows.size(), -1);
	int32_t slot = 0;
	bool anyShown = false;
	bool gapAdded = false;
	for (int32_t i = 0; i < CountRows(); i++) {
		const TimelineChannelData& row = *fRows[size_t(i)];
		const bool shown = IsRowShown(i) && (fViewMode != kMotionGraphMode || row.info.graphable);
		if (shown) {
			slots[size_t(i)] = slot++;
			anyShown = true;
			gapAdded = false;
		}
		if (row.info.lastInGroup && anyShown && !gapAdded) {
			slot++;
			gapAdded = true;
		}
	}
}

int32_t TimelineWnd::RowCentreY(int32_t index) const
{
	std::vector<int32_t> slots;
	_RowSlots(slots);
	if (index < 0 || index >= int32_t(slots.size()) || slots[size_t(index)] < 0)
		return -1;
	return NameColumnRect().top + LayerIndent() + kRowHeight * slots[size_t(index)] - fRowScroll
	    + 8;
}

int32_t TimelineWnd::RowAtPoint(VD_Point point) const
{
	const int32_t offset = point.y + fRowScroll - LayerIndent() - NameColumnRect().top;
	if (offset < 0)
		return -1;
	const int32_t wanted = offset / kRowHeight;
	std::vector<int32_t> slots;
	_RowSlots(slots);
	for (int32_t i = 0; i < int32_t(slots.size()); i++) {
		if (slots[size_t(i)] == wanted)
			return IsRowShown(i) ? i : -1;
	}
	return -1;
}

// #pragma mark - Drawing

void TimelineWnd::DrawChannelBackground(VD_Graphics& graphics, bool partial)
{
	if (partial)
		return;
	const VD_Rect area = ChannelAreaRect();
	const VD_Rect names = NameColumnRect();
	graphics.SetClipRect(VD_Rect(names.left, area.top, area.right, area.bottom));
	const rgb_color background = VD_ThemeColors::WindowBackground;
	if (!fMultiLayer) {
		graphics.SetColor(background);
		graphics.FillRect(VD_Rect(names.left, area.top, area.right, area.bottom));
	} else {
		graphics.SetColor(background);
		graphics.FillRect(VD_Rect(names.left, area.top, area.right, names.top - 1));
		std::vector<int32_t> slots;
		_RowSlots(slots);
		const int32_t rowsTop = names.top + LayerIndent() - fRowScroll;
		int32_t filledTo = names.top - 1;
		const int32_t count = CountRows();
		int32_t i = 0;
		while (i < count) {
			KovoLayer* layer = fRows[size_t(i)]->layer;
			int32_t firstSlot = -1;
			int32_t lastSlot = -1;
			int32_t firstRow = i;
			for (; i < count && fRows[size_t(i)]->layer == layer; i++) {
				if (slots[size_t(i)] < 0)
					continue;
				if (firstSlot < 0)
					firstSlot = slots[size_t(i)];
				lastSlot = slots[size_t(i)];
			}
			if (firstSlot < 0)
				continue;
			const int32_t top = rowsTop + kRowHeight * (firstSlot - 1);
			const int32_t bottom = rowsTop + kRowHeight * (lastSlot + 1) - 1;
			filledTo = std::max(filledTo, bottom);
			if (bottom < area.top || top > area.bottom)
				continue;
			const int32_t label = layer != nullptr ? layer->LabelColor() : 0;
			graphics.SetColor(label > 0
			        ? VD_ColorOps::BlendColors(0.7f, LabelColors::Get().ColorOf(label), background)
			        : background);
			graphics.FillRect(VD_Rect(names.left, top, area.right, bottom));
			const TimelineChannelData& first = *fRows[size_t(firstRow)];
			const bool alwaysShown
			    = first.shownTrack.CountKeys() <= 1 && first.shownTrack.GetValue(0);
			if (!alwaysShown) {
				graphics.SetColor(
				    TimelineKeysAverage(background, 4, rgb_color {255, 0, 0, 255}, 1));
				const int32_t half = fFrameWidth / 2;
				for (int32_t f = fFirstVisibleFrame; f <= fLastVisibleFrame; f++) {
					if (first.shownTrack.GetValue(f))
						continue;
					const int32_t x = FrameX(f);
					graphics.FillRect(
					    VD_Rect(x - half + 1, top, std::min(x + half, area.right), bottom));
				}
			}
			if (i < count) {
				graphics.SetColor(VD_ThemeColors::WidgetHighlight);
				graphics.DrawHorizontalLine(float(area.left), float(area.right), float(bottom - 2));
				graphics.SetColor(VD_ThemeColors::WidgetMark);
				graphics.DrawHorizontalLine(float(area.left), float(area.right), float(bottom - 1));
				graphics.SetColor(VD_ThemeColors::WidgetShadow);
				graphics.DrawHorizontalLine(float(area.left), float(area.right), float(bottom));
			}
		}
		if (filledTo < area.bottom) {
			graphics.SetColor(background);
			graphics.FillRect(VD_Rect(names.left, filledTo + 1, area.right, area.bottom));
		}
	}
	graphics.SetColor(VD_ThemeColors::WidgetOutline);
	graphics.DrawVerticalLine(float(area.top), float(area.bottom), float(fLabelColumnWidth - 1));
	graphics.SetColor(VD_ThemeColors::WidgetShadow);
	graphics.DrawVerticalLine(float(area.top), float(area.bottom), float(fLabelColumnWidth - 2));
	graphics.ResetClip();
}

void TimelineWnd::_DrawEnableBar(
    VD_Graphics& graphics, TimelineChannelData& row, int32_t y, rgb_color color)
{
	AnimChannel* flag = nullptr;
	for (int32_t sub = 0; sub < row.info.subChannelCount && flag == nullptr; sub++) {
		AnimChannel* channel = row.Channel(sub, fDocument, true);
		if (channel != nullptr && channel->ChannelType() == CHANNEL_BOOL)
			flag = channel;
	}
	if (flag == nullptr)
		return;
	auto* bools = static_cast<AnimBool*>(flag);
	const VD_Rect area = ChannelAreaRect();
	const int32_t offset = row.IsDocumentRow() ? 0 : row.frameOffset;
	const int32_t start = fFirstVisibleFrame == 0 ? 1 : fFirstVisibleFrame;
	const auto drawRun = [&](int32_t from, int32_t to) {
		graphics.SetColor(VD_ThemeColors::WindowBackground);
		graphics.DrawHorizontalLine(float(from), float(to), float(y - 1));
		graphics.DrawHorizontalLine(float(from), float(to), float(y + 2));
		graphics.SetColor(color);
		graphics.DrawHorizontalLine(float(from), float(to), float(y));
		graphics.DrawHorizontalLine(float(from), float(to), float(y + 1));
	};
	int32_t runStart = INT32_MIN;
	for (int32_t f = start; f <= fLastVisibleFrame; f++) {
		const bool on = bools->GetValue(f + offset);
		if (on && runStart == INT32_MIN)
			runStart = f == start && fFirstVisibleFrame > 1 ? area.left : FrameX(f);
		else if (!on && runStart != INT32_MIN) {
			drawRun(runStart, FrameX(f));
			runStart = INT32_MIN;
		}
	}
	if (runStart != INT32_MIN)
		drawRun(runStart, FrameX(fLastVisibleFrame));
}

void TimelineWnd::DrawChannelRows(VD_Graphics& graphics)
{
	const VD_Rect area = ChannelAreaRect();
	const VD_Rect names = NameColumnRect();
	const rgb_color background = VD_ThemeColors::WindowBackground;
	const rgb_color plain = TimelineKeysAverage(VD_ThemeColors::Text, 1, background, 3);
	const KovoModelState& model = KovoModelState::Instance();
	const rgb_color selectionColor
	    = {model.selectionColor[0], model.selectionColor[1], model.selectionColor[2], 255};
	const rgb_color selectionTrack = TimelineKeysAverage(selectionColor, 1, background, 3);
	const int32_t trackStart = fFirstVisibleFrame <= 1 ? FrameX(1) : area.left;
	std::vector<int32_t> slots;
	_RowSlots(slots);
	graphics.SetClipRect(VD_Rect(area.left, names.top, area.right, area.bottom));
	const KovoLayer* previousLayer = nullptr;
	const KovoLayer* current = fDocument != nullptr ? fDocument->CurrentLayer() : nullptr;
	for (int32_t i = 0; i < CountRows(); i++) {
		if (slots[size_t(i)] < 0)
			continue;
		TimelineChannelData& row = *fRows[size_t(i)];
		const int32_t y
		    = names.top + LayerIndent() + kRowHeight * slots[size_t(i)] - fRowScroll + 8;
		// Rows scrolled out of the area draw nothing there, their label above them included.
		if (y + kRowHeight < names.top || y - kRowHeight > area.bottom) {
			previousLayer = row.layer;
			continue;
		}
		if (fMultiLayer && row.layer != previousLayer && row.layer != nullptr) {
			const char* name = row.layer->Name();
			VD_Font* large = LargeItalicFont != nullptr ? LargeItalicFont.get() : CurrentItalicFont;
			VD_Font* control = WidgetFont() != nullptr ? WidgetFont() : CurrentRegularFont;
			const int32_t textX = area.left + 24;
			const int32_t textY = y - 10;
			int32_t textWidth = 0;
			int32_t textHeight = 0;
			if (large != nullptr) {
				textWidth = large->StringWidth(name);
				textHeight = large->Height();
			}
			const VD_Rect label(textX - 3, textY - textHeight, textX + textWidth + 3, textY + 6);
			const bool isCurrent = row.layer == current;
			if (isCurrent) {
				graphics.SetColor(VD_ThemeColors::Selection);
				graphics.FillRect(label);
				graphics.SetColor(VD_ThemeColors::SelectedText);
				graphics.SetFont(large);
			} else {
				graphics.SetColor(VD_ThemeColors::Text);
				graphics.SetFont(control);
			}
			graphics.MoveTo(float(textX), float(textY));
			graphics.DrawText(name, 1, 0);
			VD_Rect moved = label;
			moved.Offset(0, 8);
			row.labelRect = ViewToWindow(moved);
		}
		previousLayer = row.layer;
		const int32_t id = row.info.channelID;
		if (id != kTimelineKeysLayerMarkers && id != kTimelineKeysDocumentMarkers) {
			if (row.info.switchedByBool) {
				_DrawEnableBar(
				    graphics, row, y, row.info.visibilityEntry ? kTimelineKeysGreenBar : plain);
			} else {
				rgb_color color = plain;
				if (row.info.selectionBased) {
					color = selectionTrack;
				} else if ((id >= kTimelineKeysFirstColouredBoneAngle
				               && id <= kTimelineKeysLastColouredBoneAngle)
				    || (id >= kTimelineKeysFirstColouredBoneMove
				        && id <= kTimelineKeysLastColouredBoneMove)
				    || (id >= kTimelineKeysFirstColouredBoneScale
				        && id <= kTimelineKeysLastColouredBoneScale)) {
					const int32_t base = id <= kTimelineKeysLastColouredBoneAngle
					    ? kTimelineKeysFirstColouredBoneAngle
					    : id <= kTimelineKeysLastColouredBoneMove
					    ? kTimelineKeysFirstColouredBoneMove
					    : kTimelineKeysFirstColouredBoneScale;
					const int32_t label = id - base + 1;
					color = VD_ColorOps::BlendColors(
					    0.5f, LabelColors::Get().ColorOf(label), background);
				}
				graphics.SetColor(background);
				graphics.DrawHorizontalLine(float(trackStart), float(area.right), float(y - 1));
				graphics.DrawHorizontalLine(float(trackStart), float(area.right), float(y + 2));
				graphics.SetColor(color);
				graphics.DrawHorizontalLine(float(trackStart), float(area.right), float(y));
				graphics.DrawHorizontalLine(float(trackStart), float(area.right), float(y + 1));
			}
		}
		AnimVal& keys = row.mergedKeys;
		if (keys.CountKeys() == 0)
			continue;
		int32_t id0 = keys.FindKeyIndex(fFirstVisibleFrame);
		for (int32_t k = std::max(id0, 0); k < keys.CountKeys(); k++) {
			const int32_t frame = keys.GetKeyWhen(k);
			if (frame > fLastVisibleFrame)
				break;
			if (frame <= TimelineChannelData::kPlaceholderFrame
			    || frame == kTimelineKeysDoubledKeyFrame)
				continue;
			DrawKey(
			    graphics, FrameX(frame), y, row, frame, row.IsDocumentRow() ? 0 : row.frameOffset);
		}
	}
	graphics.ResetClip();
}

void TimelineWnd::DrawKey(VD_Graphics& graphics, int32_t x, int32_t y, TimelineChannelData& row,
    int32_t frame, int32_t frameOffset)
{
	InterpSetting setting;
	row.mergedKeys.GetKeyInterp(frame, setting);
	const int32_t s = fKeyIconSize;
	const int32_t h = s / 2;
	const rgb_color highlight = VD_ThemeColors::HighlightColor;
	const rgb_color background = VD_ThemeColors::WindowBackground;
	const int32_t id = row.info.channelID;
	const bool markerRow = id == kTimelineKeysLayerMarkers || id == kTimelineKeysDocumentMarkers;

	if (setting.interpMode == INTERP_CYCLE) {
		const int32_t n = setting.val2 <= kTimelineKeysAbsoluteCycleBase
		    ? frame + frameOffset - TimelineKeysRound(kTimelineKeysAbsoluteCycleBase - setting.val2)
		    : frame - TimelineKeysRound(setting.val2);
		const int32_t b = x - 1 - fFrameWidth * n;
		graphics.SetColor(b < x - 1 ? highlight : TimelineKeysAverage(highlight, 1, background, 3));
		graphics.DrawHorizontalLine(float(b), float(x), float(y - 5));
		graphics.DrawHorizontalLine(float(b), float(x), float(y - 6));
		graphics.DrawVerticalLine(float(y - 4), float(y), float(x - 1));
		graphics.DrawVerticalLine(float(y - 4), float(y), float(x));
		graphics.DrawVerticalLine(float(y - 4), float(y + 1), float(b));
		graphics.DrawVerticalLine(float(y - 4), float(y + 1), float(b + 1));
		graphics.DrawHorizontalLine(float(b - 1), float(b + 2), float(y));
		graphics.DrawHorizontalLine(float(b - 2), float(b + 3), float(y - 1));
		graphics.DrawHorizontalLine(float(b - 3), float(b + 4), float(y - 2));
	}
	if (frame > fLastVisibleFrame)
		return;
	if (setting.stagger) {
		graphics.SetColor(highlight);
		graphics.MoveTo(float(x - 1), float(y));
		for (int32_t i = 0; i < 10; i++)
			graphics.LineTo(float(x - 1 + 2 * i), float(i % 2 == 0 ? y - 2 : y + 2));
	}
	if (setting.interpMode == INTERP_POSE) {
		const int32_t end = TimelineKeysRound(setting.val2);
		const int32_t right = x - 2 + (end - frame) * fFrameWidth;
		const VD_Rect bar(x, y - 5, right, y + 6);
		graphics.SetColor(TimelineKeysWithAlpha(highlight, 64));
		graphics.FillRect(bar);
		graphics.SetColor(highlight);
		graphics.FrameRect(VD_Rect(bar.left - 1, bar.top - 1, bar.right + 1, bar.bottom + 1));
		for (int32_t sub = 0; sub < row.info.subChannelCount; sub++) {
			AnimChannel* channel = row.Channel(sub, fDocument, true);
			if (channel == nullptr || channel->GetKeyInterpMode(frame + frameOffset) != INTERP_POSE
			    || !channel->HasKey(frame + frameOffset))
				continue;
			InterpSetting pose;
			channel->GetKeyInterp(frame + frameOffset, pose);
			const char* name = channel->ActionName(TimelineKeysRound(pose.val1));
			if (name != nullptr && CurrentItalicFont != nullptr) {
				graphics.SetClipRect(bar);
				graphics.SetFont(CurrentItalicFont);
				graphics.DrawTextInRect(
				    name, VD_Rect(bar.left + fFrameWidth, bar.top, bar.right, bar.bottom), 0, 4);
				graphics.SetClipRect(VD_Rect(ChannelAreaRect().left, NameColumnRect().top,
				    ChannelAreaRect().right, ChannelAreaRect().bottom));
			}
			break;
		}
		if (end > frame) {
			graphics.SetColor(highlight);
			for (int32_t i = 0; i < 5; i++)
				graphics.DrawVerticalLine(float(y - i), float(y + 1 + i), float(right - i));
		}
	}
	if (markerRow && row.layer != nullptr && fDocument != nullptr) {
		const AnimString* markers = nullptr;
		int32_t markerFrame = frame;
		if (id == kTimelineKeysDocumentMarkers) {
			markers = &fDocument->fTimelineMarkers;
		} else {
			markers = dynamic_cast<const AnimString*>(row.Channel(0, fDocument, true));
			markerFrame = frame + frameOffset;
		}
		if (markers != nullptr && CurrentItalicFont != nullptr) {
			std::string text
			    = markers->GetValue(markerFrame) != nullptr ? markers->GetValue(markerFrame) : "";
			const size_t lineEnd = text.find('\n');
			if (lineEnd != std::string::npos)
				text.resize(lineEnd);
			const int32_t nextKey = row.mergedKeys.KeyAfter(frame);
			const int32_t right
			    = nextKey >= 0 ? FrameX(row.mergedKeys.GetKeyWhen(nextKey)) - 1 : x - 1 + 1000;
			const VD_Rect clip(x - 1, y - 7, right, y + 7);
			graphics.SetClipRect(clip);
			graphics.SetColor(VD_ThemeColors::Text);
			graphics.SetFont(CurrentItalicFont);
			graphics.DrawTextInRect(
			    text.c_str(), VD_Rect(x - 1 + fFrameWidth, y - 7, right, y + 7), 0, 4);
			graphics.SetClipRect(VD_Rect(ChannelAreaRect().left, NameColumnRect().top,
			    ChannelAreaRect().right, ChannelAreaRect().bottom));
		}
		if (setting.hold > 0 && (setting.tags & 0x0F) == 0) {
			const VD_Rect bar(x, y - 7, x - 2 + setting.hold * fFrameWidth, y + 8);
			graphics.SetColor(
			    setting.IsSelected() ? rgb_color {255, 0, 0, 64} : rgb_color {154, 175, 194, 128});
			graphics.FillRect(bar);
			graphics.SetColor(rgb_color {23, 47, 90, 255});
			graphics.FrameRect(VD_Rect(bar.left - 1, bar.top - 1, bar.right + 1, bar.bottom + 1));
		}
	}

	const int32_t length = TimelineKeysRound(setting.val1);
	const bool selected = setting.IsSelected();
	const int32_t passes = selected ? 2 : 1;
	for (int32_t pass = 0; pass < passes; pass++) {
		InterpSetting drawn = setting;
		drawn.SetSelected(pass == 1);
		if (markerRow) {
			drawn.interpMode = kMarkerKeyKind;
			if (VD_PixelBuffer* icon = KeyIconFor(drawn))
				graphics.CompositeImage(icon, float(x - h), float(y - h), false);
			continue;
		}
		VD_PixelBuffer* icon = KeyIconFor(drawn);
		if (setting.interpMode == INTERP_CYCLE || setting.interpMode == INTERP_POSE || length < 1) {
			if (icon != nullptr)
				graphics.CompositeImage(icon, float(x - h), float(y - h + 1), false);
			continue;
		}
		if (icon != nullptr) {
			graphics.CompositeImage(icon, float(x - h), float(y - h + 1), false);
			graphics.CompositeImage(
			    icon, float(x - h + length * fFrameWidth), float(y - h + 1), false);
		}
		if (pass == passes - 1) {
			const int32_t right = x - 1 + length * fFrameWidth;
			graphics.SetColor(KeyIconColor(setting.tags & 0x0F, false));
			graphics.FillRect(VD_Rect(x, y - h + 1, right, y + h));
			const int32_t lines = s / 8 + (selected ? 1 : 0);
			graphics.SetColor(selected ? KeyIconColor(0, true) : rgb_color {0, 0, 0, 255});
			for (int32_t i = 0; i < lines; i++) {
				graphics.DrawHorizontalLine(float(x), float(right), float(y - h + 1 + i));
				graphics.DrawHorizontalLine(float(x), float(right), float(y + h - i));
			}
		}
	}
}
