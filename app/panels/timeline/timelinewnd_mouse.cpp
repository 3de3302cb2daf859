// The Timeline panel's mouse: scrubbing and setting ranges in the ruler, onion frames, row
// selection in the name column, and in the channel area selecting, dragging, scaling and
// holding keys, double-click keys, the key menu, panning and the rubber band.
#include "panels/timeline/timelinewnd.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <memory>

#include "application/appprefs.h"
#include "lib_kovo/channels/animbool.h"
#include "lib_kovo/channels/animchannel.h"
#include "lib_kovo/channels/animstring.h"
#include "lib_kovo/channels/interpsetting.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "mainlayer/mainlayer.h"
#include "mainwindow/kovownd.h"
#include "panels/timeline/timelinetoolbarview.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_notificationcenter.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_shellservices.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_guibase/views/vd_layer.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/scrolling/vd_scrollbar.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace {

constexpr int32_t kTimelineMouseShift = 1;
constexpr int32_t kTimelineMouseControl = 2;
constexpr int32_t kTimelineMouseAlt = 4;
constexpr int32_t kTimelineMouseLeft = 1;
constexpr int32_t kTimelineMouseRight = 2;
constexpr int32_t kTimelineMouseLayerUpdate = 1000;
constexpr int32_t kTimelineMouseRedrawAll = 1001;
constexpr int32_t kTimelineMouseFrameChanged = 1004;
constexpr int32_t kTimelineMousePanelsUpdate = 1006;
constexpr int32_t kTimelineMouseStopPlayback = 1103;
constexpr int32_t kTimelineMouseMarkerDialog = 7015;
constexpr int32_t kTimelineMouseLayerMarkers = 10025;
constexpr int32_t kTimelineMouseDocumentMarkers = 10130;
constexpr int32_t kTimelineMouseMarkerLabel = 3;
// A right click is a press and release less than this far apart in x and y.
constexpr int32_t kTimelineMouseClickSlop = 16;
constexpr int32_t kTimelineMouseHiddenFrame = -999000;
constexpr int32_t kTimelineMouseFitValues = 7010;
// Text keys' tool tips wrap at this width; the name column's do not wrap.
constexpr int32_t kTimelineMouseTextTipWidth = 256;

// The key-menu items that need a key or a selection.
constexpr int32_t kTimelineMouseInterpItems[]
    = {7032, 7034, 7033, 7038, 7039, 7040, 7035, 7036, 7037, 7041, 7042};
// The interpolation item checked for each mode (index = mode; 0 for none).
constexpr int32_t kTimelineMouseModeItems[]
    = {7034, 7032, 7033, 7035, 7036, 7037, 0, 7038, 7039, 7040, 7041, 7042};

int32_t TimelineMouseModifiers(int32_t modifiers)
{
	return modifiers != 0 ? modifiers : GetModifierKeys();
}

bool TimelineMouseDoubleClick(const VD_Message* event)
{
	return event != nullptr && event->HasKey("doubleclick") && event->GetBool("doubleclick");
}

} // namespace

void TimelineWnd::_GoToFrame(int32_t frame)
{
	KovoModelState& state = KovoModelState::Instance();
	fDocument->fRunDynamics = bool(state.enableBoneDynamics);
	fDocument->Refresh(frame, true, false);
	fDocument->fRunDynamics = true;
	SendMessage(kTimelineMouseFrameChanged);
}

// #pragma mark - Press

void TimelineWnd::MouseDown(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event)
{
	VD_DockingView::MouseDown(point, button, modifiers, event);
	_HideHoverTip();
	if (fDocument == nullptr)
		return;
	ForgetGoneLayers();
	// Another view tracks the pointer until its release: the press is not the panel's.
	if (const VD_Layer* layer = FindLayer()) {
		const VD_View* holder = layer->MouseView();
		if (holder != nullptr && holder != this)
			return;
	}
	modifiers = TimelineMouseModifiers(modifiers);
	const bool doubleClick = TimelineMouseDoubleClick(event);
	mouseDown = true;
	pendingPanelUpdate = false;
	pressFrame = FrameAtPoint(point);
	dragKind = kDragPlain;
	for (const auto& row : fRows)
		row->RefreshInfo(fDocument, true);

	if (!NameColumnRect().Contains(point) || point.x >= ChannelAreaRect().left) {
		const VD_Rect ruler = RulerRect();
		const VD_Rect rulerAndOnion = RulerAndOnionRect();
		if (ruler.Contains(point)) {
			_RulerPress(point, button, modifiers);
		} else if (rulerAndOnion.Contains(point)) {
			_OnionPress(point);
		} else if (ChannelAreaRect().Contains(point)) {
			const bool started = _AreaPress(point, button, modifiers, doubleClick);
			if (!started && fViewMode == kChannelsMode
			    && (fFrameScrollBar == nullptr || point.y < fFrameScrollBar->Frame().top))
				_StartRubberBand(point, modifiers);
		}
	} else {
		_NamePress(point, button, modifiers, doubleClick);
	}

	if (scrubbing) {
		SendMessage(kTimelineMouseStopPlayback);
		if (VD_Layer* layer = FindLayer())
			layer->SetFocusView(nullptr);
		_GoToFrame(FrameAtPoint(point));
	}
}

bool TimelineWnd::_AreaPress(VD_Point point, int32_t button, int32_t modifiers, bool doubleClick)
{
	if (fViewMode == kMotionGraphMode)
		return _GraphMouseDown(point, button, modifiers, doubleClick ? 2 : 1);
	if (fViewMode == kSequencerMode) {
		if (button == kTimelineMouseRight) {
			// The sequencer has no key menu: its right click only pans.
			if (!panning && !fRightClickRepeat)
				_StartPan(point, modifiers);
			return true;
		}
		return _SequencerMouseDown(point, button, modifiers, doubleClick ? 2 : 1);
	}
	return _ChannelPress(point, button, modifiers, doubleClick);
}

void TimelineWnd::_StartPan(VD_Point point, int32_t modifiers)
{
	pressPoint = lastPoint = point;
	startValueRange = fGraphRange;
	if (fViewMode == kMotionGraphMode && (modifiers & kTimelineMouseShift) != 0)
		valueZoomDrag = true;
	else
		panning = true;
}

void TimelineWnd::_RulerPress(VD_Point point, int32_t button, int32_t modifiers)
{
	const int32_t f = FrameAtPoint(point);
	KovoModelState& model = KovoModelState::Instance();
	if ((modifiers & kTimelineMouseControl) != 0) {
		if (f <= 0)
			return;
		bool clearedStart = false;
		if (f == model.playStart) {
			model.playStart = -1;
			clearedStart = true;
		} else if (f == model.playEnd) {
			model.playEnd = -1;
		} else if (button == kTimelineMouseLeft) {
			model.playStart = f;
		} else if (button == kTimelineMouseRight) {
			model.playEnd = f;
		}
		if (!clearedStart && model.playStart > 0 && model.playEnd > 0
		    && model.playEnd < model.playStart) {
			if (f == model.playStart)
				model.playEnd = -1;
			else
				model.playStart = -1;
		}
		_RedrawToScreen();
		return;
	}
	if ((modifiers & kTimelineMouseAlt) == 0) {
		KovoLayer* current = fDocument->CurrentLayer();
		if (button == kTimelineMouseRight) {
			if (current != nullptr && current->CurrentAction()[0] == '\0') {
				dragLayer = current;
				fDocument->PrepUndo(current);
				fDocument->MarkModified();
				layerOffsetDrag = true;
			}
			return;
		}
		if (fOwner != nullptr && fOwner->GetMainLayer() != nullptr)
			fOwner->GetMainLayer()->BuildSoundtrack();
		scrubbing = true;
		return;
	}
	int32_t start = fDocument->StartFrame();
	int32_t end = fDocument->RawEndFrame();
	if (end < 1)
		end = fDocument->AnimDuration();
	if (button == kTimelineMouseLeft) {
		if (f > end)
			end = f;
		else
			start = f;
	} else if (button == kTimelineMouseRight) {
		if (f < start)
			start = f;
		else
			end = f;
	} else {
		return;
	}
	fDocument->PrepUndo(fDocument->CurrentLayer());
	fDocument->SetStartFrame(start);
	fDocument->SetEndFrame(end);
	fDocument->MarkModified();
	fEndFrame = end < 1 ? fDocument->AnimDuration() : end;
	_RedrawToScreen();
	if (fOwner != nullptr)
		fOwner->SendMessage(kTimelineMouseLayerUpdate);
}

void TimelineWnd::_OnionPress(VD_Point point)
{
	if (!fDocument->fOnionsEnabled)
		return;
	const int32_t f = FrameAtPoint(point);
	auto& frames = fDocument->fOnionFrames;
	int32_t slot = -1;
	for (int32_t i = 0; i < KovoDoc::kOnionFrameCount; i++) {
		if (frames[size_t(i)] == f) {
			frames[size_t(i)] = KovoDoc::kEmptyOnionFrame;
			slot = i;
			break;
		}
	}
	if (slot < 0) {
		for (int32_t i = 0; i < KovoDoc::kOnionFrameCount; i++) {
			if (frames[size_t(i)] < KovoDoc::kEmptyOnionLimit) {
				frames[size_t(i)] = f;
				slot = i;
				break;
			}
		}
	}
	if (slot >= 0) {
		onionSlot = slot;
		onionDrag = true;
	}
	_RedrawToScreen();
	if (VD_Wnd* window = GetWnd())
		window->SendMessage(kTimelineMouseRedrawAll);
}

bool TimelineWnd::_InMuteZone(int32_t index, VD_Point point) const
{
	const TimelineChannelData* row = Row(index);
	if (row == nullptr)
		return false;
	int32_t iconWidth = 16;
	if (row->info.icon != nullptr && row->info.icon->data != nullptr)
		iconWidth = row->info.icon->width;
	return point.x - NameColumnRect().left > iconWidth + 4;
}

void TimelineWnd::_NamePress(VD_Point point, int32_t button, int32_t modifiers, bool doubleClick)
{
	(void)modifiers;
	const int32_t r = RowAtPoint(point);
	if (r < 0 || fViewMode == kSequencerMode)
		return;
	TimelineChannelData& row = *fRows[size_t(r)];
	if (fViewMode == kMotionGraphMode && !row.info.graphable)
		return;
	if (button == kTimelineMouseRight) {
		OpenChannelMenu(r, point);
		return;
	}
	if (_InMuteZone(r, point)) {
		// Rows that cannot be muted are left alone by the setter.
		SetRowMuted(r, row.muteState == 0);
		fDocument->Refresh(fDocument->CurrentFrame(), true, false);
		// What renders changed and is saved with the document: closing must ask.
		fDocument->MarkModified();
		_SendToPanelLayer(kTimelineMousePanelsUpdate);
		_SendToPanelLayer(kTimelineMouseRedrawAll);
		return;
	}
	if (fViewMode == kMotionGraphMode) {
		_GraphNamePress(r, doubleClick);
		return;
	}
	const bool anySelected = LastSelectedKeyFrame(r) >= 0;
	for (int32_t k = 0; k < row.mergedKeys.CountKeys(); k++) {
		const int32_t when = row.mergedKeys.GetKeyWhen(k);
		if (when > kTimelineMouseHiddenFrame)
			SetRowKeySelected(r, when, !anySelected, true);
	}
	KovoModelState::Instance().timelineKeysSelected = true;
	VD_NotificationCenter::Get()->NotifyCode(kKeySelectionChanged);
	_RedrawToScreen();
}

void TimelineWnd::_GraphNamePress(int32_t r, bool doubleClick)
{
	TimelineChannelData& row = *fRows[size_t(r)];
	if (doubleClick) {
		row.showInGraph = true;
		fSoloGraphRow = r;
		DeselectAllKeys();
		SendMessage(kTimelineMouseFitValues);
	} else {
		row.showInGraph = !row.showInGraph;
		if (!row.showInGraph && fSoloGraphRow == r)
			fSoloGraphRow = -1;
	}
	if (row.layer != nullptr)
		row.layer->Metadata().Set(VD_String("g_%i", row.info.channelID).Buffer(), row.showInGraph);
	_RedrawToScreen();
}

bool TimelineWnd::_ChannelPress(VD_Point point, int32_t button, int32_t modifiers, bool doubleClick)
{
	if (button == kTimelineMouseRight && !panning && !fRightClickRepeat) {
		_StartPan(point, modifiers);
		return true;
	}
	if (fMultiLayer) {
		const VD_Rect inWindow = ViewToWindow(VD_Rect(point.x, point.y, point.x, point.y));
		const VD_Point windowPoint(inWindow.left, inWindow.top);
		for (const auto& row : fRows) {
			if (row->labelRect.Width() > 0 && row->labelRect.Contains(windowPoint)) {
				if (row->layer != nullptr && row->layer != fDocument->CurrentLayer()) {
					fDocument->SetSelLayer(
					    row->layer, fDocument->IsLayerSelectedDeep(row->layer), false);
					for (int32_t code : {1005, 1006, 1001, 1000})
						_SendToPanelLayer(code);
				}
				return true;
			}
		}
	}
	const int32_t r = RowAtPoint(point);
	if (r < 0)
		return false;
	TimelineChannelData& row = *fRows[size_t(r)];
	int32_t v = FrameAtPoint(point);
	bool hit = false;
	const bool discrete = IsDiscreteRow(r);
	if (row.mergedKeys.HasKey(v)) {
		hit = true;
		if (discrete)
			dragKind = row.KeyModeValue(v) < 2 ? kDragOther : kDragLongBar;
	} else {
		dragKind = kDragOther;
		const int32_t before = row.mergedKeys.KeyBefore(v);
		if (before >= 0) {
			const int32_t k = row.mergedKeys.GetKeyWhen(before);
			if (k > kTimelineMouseHiddenFrame && k + row.KeyModeValue(k) >= v) {
				hit = true;
				const bool nextHasKey = row.mergedKeys.HasKey(v + 1);
				if (!discrete)
					dragKind = kDragPlain;
				else if (nextHasKey && row.KeyModeValue(k) >= 2)
					dragKind = kDragInsideBar;
				v = k;
			}
		}
	}
	if (!discrete)
		dragKind = kDragPlain;

	if (doubleClick && button == kTimelineMouseLeft) {
		_DoubleClickKeys(r, v);
		return true;
	}
	if (hit) {
		const bool selected = row.mergedKeys.IsKeySelected(v);
		if ((modifiers & (kTimelineMouseShift | kTimelineMouseControl)) == 0 && !selected)
			DeselectAllKeys();
		bool select = true;
		if ((modifiers & kTimelineMouseControl) != 0 && !row.IsCycleKey(v))
			select = !selected;
		SetRowKeySelected(r, v, select, false);
		KovoModelState::Instance().timelineKeysSelected = true;
		_RedrawToScreen();
		if (button == kTimelineMouseRight) {
			if (fRightClickRepeat) {
				menuRow = r;
				menuFrame = v;
				_OpenKeyMenu(point, true);
			} else {
				_StartPan(point, modifiers);
			}
			return true;
		}
		pressPoint = lastPoint = point;
		_StartKeyGesture(r, v, button, modifiers);
		return true;
	}
	if (button == kTimelineMouseRight) {
		if (fRightClickRepeat) {
			menuRow = r;
			menuFrame = v;
			_OpenKeyMenu(point, false);
		} else {
			_StartPan(point, modifiers);
		}
		return true;
	}
	return false;
}

void TimelineWnd::_StartKeyGesture(int32_t r, int32_t v, int32_t button, int32_t modifiers)
{
	(void)button;
	TimelineChannelData& row = *fRows[size_t(r)];
	if ((modifiers & kTimelineMouseControl) != 0 && row.IsCycleKey(v)) {
		PrepareUndoForRows(true);
		fDocument->MarkModified();
		cycleDrag = true;
		cycleFrame = v;
		return;
	}
	keyDrag = true;
	firstMovePending = true;
	keyDragFrame = pressFrame;
	if ((modifiers & kTimelineMouseAlt) != 0) {
		_ListScaleFrames();
		int32_t lowest = INT32_MAX;
		int32_t highest = INT32_MIN;
		int32_t count = 0;
		bool allDiscrete = true;
		for (int32_t i = 0; i < int32_t(fScaleFrames.size()); i++) {
			for (const int32_t f : fScaleFrames[size_t(i)]) {
				lowest = std::min(lowest, f);
				highest = std::max(highest, f);
				count++;
				allDiscrete = allDiscrete && IsDiscreteRow(i);
			}
		}
		if (count >= 2 && lowest != highest) {
			keyDrag = false;
			keyScale = true;
			if (keyDragFrame == lowest || keyDragFrame == highest) {
				scaleFrom = keyDragFrame;
				scaleAnchor = keyDragFrame == lowest ? highest : lowest;
			} else {
				scaleFrom = highest;
				scaleAnchor = lowest;
			}
		} else if (count >= 1) {
			if (allDiscrete) {
				dragKind = kDragPlain;
			} else {
				keyDrag = false;
				holdDrag = true;
			}
		}
		return;
	}
	if (dragKind != kDragPlain) {
		if ((modifiers & kTimelineMouseControl) != 0)
			dragKind = kDragInsideBar;
		else if ((modifiers & kTimelineMouseShift) != 0)
			dragKind = kDragLongBar;
	}
}

void TimelineWnd::_DoubleClickKeys(int32_t r, int32_t v)
{
	TimelineChannelData& row = *fRows[size_t(r)];
	KovoLayer* layer = row.layer;
	if (layer == nullptr || bool(KovoModelState::Instance().useMasterAnimChannel)
	    || layer->AreChannelsConsolidated() || !row.info.layerKeyed)
		return;
	fDocument->PrepUndo(layer);
	fDocument->MarkModified();
	const int32_t id = row.info.channelID;
	const bool markerRow = id == kTimelineMouseLayerMarkers || id == kTimelineMouseDocumentMarkers;
	const int32_t at = RowChannelFrame(row, v);
	for (int32_t sub = 0; sub < row.info.subChannelCount; sub++) {
		AnimChannel* channel = row.Channel(sub, fDocument, true);
		if (channel == nullptr)
			continue;
		const bool hadKey = row.mergedKeys.HasKey(v);
		if (markerRow) {
			auto* markers = dynamic_cast<AnimString*>(channel);
			if (markers == nullptr)
				continue;
			if (markers->HasKey(at)) {
				auto post = std::make_unique<VD_Message>(kTimelineMouseMarkerDialog);
				post->Set("frame", VD_String("%d", at).Buffer());
				post->SetPtr("handler", static_cast<VD_Handler*>(this));
				post->Set("global_marker", id == kTimelineMouseDocumentMarkers);
				(void)VD_Wnd::PostUserMessage(GetWnd(), std::move(post), false);
				return;
			}
			markers->SetValue(at, "");
			if (id == kTimelineMouseDocumentMarkers) {
				InterpSetting record;
				markers->GetKeyInterp(at, record);
				record.tags = (record.tags & ~0x0F) | kTimelineMouseMarkerLabel;
				markers->SetKeyInterp(at, record);
			}
		} else if (channel->ChannelType() == CHANNEL_BOOL) {
			auto* flag = static_cast<AnimBool*>(channel);
			flag->SetValue(at, !flag->GetValue(at));
		} else {
			channel->AddKey(at);
		}
		row.mergedKeys.SetValue(v, 0.0f);
		if (channel->ChannelType() != CHANNEL_BOOL && !hadKey) {
			int32_t mode = InterpSetting::DefaultInterp();
			if (mode < 0) {
				mode = INTERP_SMOOTH;
				const int32_t before = row.mergedKeys.KeyBefore(v);
				if (before >= 0 && row.mergedKeys.GetKeyWhen(before) > kTimelineMouseHiddenFrame)
					mode = row.mergedKeys.GetKeyInterpModeByID(before);
			}
			InterpSetting record;
			row.mergedKeys.GetKeyInterp(v, record);
			record.interpMode = mode;
			record.val1 = 1.0f;
			record.val2 = 1.0f;
			row.mergedKeys.SetKeyInterp(v, record);
		}
	}
	if (row.info.visibilityEntry && layer->IsAudioType())
		UpdateAudioLevels();
	_RedrawToScreen();
	if (VD_Wnd* window = GetWnd()) {
		window->SendMessage(kTimelineMouseRedrawAll);
		window->SendMessage(kTimelineMouseLayerUpdate);
	}
}

void TimelineWnd::_OpenKeyMenu(VD_Point point, bool onKey)
{
	VD_Menu& menu = *fKeyframesMenu;
	menu.UncheckAll();
	fIntervalMenu->UncheckAll();
	menu.SetEnabled(7028, true);
	menu.SetEnabled(3252, onKey);
	menu.SetEnabled(3253, onKey);
	menu.SetEnabled(3254, HasCopiedKeys());
	const TimelineChannelData* row = Row(menuRow);
	AnimChannel* only = nullptr;
	if (row != nullptr && row->info.subChannelCount == 1)
		only = row->Channel(0, fDocument, true);
	const bool onOff = only != nullptr && only->ChannelType() == CHANNEL_BOOL;
	const bool text = only != nullptr && only->ChannelType() == CHANNEL_STRING;
	for (int32_t code : kTimelineMouseInterpItems)
		menu.SetEnabled(code, onKey);
	for (int32_t code = 7080; code <= 7086; code++)
		fIntervalMenu->SetEnabled(code, onKey);
	for (int32_t code = kLabelMenuFirst; code <= kLabelMenuFirst + 11; code++)
		fLabelMenu->SetEnabled(code, onKey);
	menu.SetEnabled(7029, onKey);
	menu.SetEnabled(7030, onKey);
	menu.SetEnabled(7031, onKey);
	if (onKey && (onOff || text)) {
		const bool switchRow = row->info.channelID == 10113;
		menu.SetEnabled(7032, switchRow);
		menu.SetEnabled(7034, switchRow);
		for (int32_t code : {7033, 7038, 7039, 7040, 7036, 7041, 7042})
			menu.SetEnabled(code, false);
		menu.SetEnabled(7029, text);
		menu.SetEnabled(7030, text);
		for (int32_t code = 7080; code <= 7086; code++)
			fIntervalMenu->SetEnabled(code, text);
	} else if (onKey) {
		menu.SetChecked(7029, AnySelectedKeyStaggered());
		const int32_t mode = SelectedKeysInterpMode();
		if (mode >= 0 && mode < int32_t(std::size(kTimelineMouseModeItems))
		    && kTimelineMouseModeItems[mode] != 0)
			menu.SetChecked(kTimelineMouseModeItems[mode], true);
	}
	if (onKey && (!onOff || text)) {
		const int32_t interval = SelectedKeysInterval();
		fIntervalMenu->SetChecked(interval >= 7 ? 7086 : 7079 + interval, true);
	}
	if (onKey)
		fLabelMenu->SetChecked(SelectedKeysLabelCommand(), true);
	VD_Wnd* window = GetWnd();
	if (window == nullptr)
		return;
	const VD_Rect at = ViewToWindow(VD_Rect(point.x, point.y, point.x, point.y));
	menu.Popup(window, VD_Point(at.left, at.top), 0);
}

void TimelineWnd::_StartRubberBand(VD_Point point, int32_t modifiers)
{
	if ((modifiers & kTimelineMouseShift) == 0)
		DeselectAllKeys();
	pressPoint = lastPoint = point;
	_RedrawToScreen();
	rubberBandDrag = true;
	_DrawBand(point, point);
}

void TimelineWnd::_DrawBand(VD_Point from, VD_Point to)
{
	VD_Rect band(std::min(from.x, to.x), std::min(from.y, to.y), std::max(from.x, to.x),
	    std::max(from.y, to.y));
	VD_Graphics* graphics = GetGraphics();
	if (graphics == nullptr)
		return;
	graphics->SelectionRect(band, true);
	band.Inset(-1, -1);
	UpdateScreen(band);
}

// #pragma mark - Move

void TimelineWnd::MouseMoved(VD_Point point, int32_t modifiers, VD_Message* event)
{
	VD_DockingView::MouseMoved(point, modifiers, event);
	if (fDocument == nullptr)
		return;
	ForgetGoneLayers();
	const int32_t oldHover = hoverFrame;
	const int32_t oldDrag = dragFrame;
	const int32_t f = FrameAtPoint(point);
	if (fDocument->IsPlaying()) {
		hoverFrame = dragFrame = -1000;
	} else if (mouseDown && hoverFrame >= -10) {
		dragFrame = f;
	} else if (ChannelAreaRect().Contains(point)) {
		hoverFrame = f;
		dragFrame = -1000;
	} else {
		hoverFrame = dragFrame = -1000;
	}
	if (!mouseDown)
		_TrackHoverTip(point);
	bool changed = false;
	if (scrubbing) {
		hoverFrame = dragFrame = -1000;
		if (f != fDocument->CurrentFrame())
			_GoToFrame(f);
		changed = true;
	}
	if (layerOffsetDrag && dragLayer != nullptr) {
		if (f != pressFrame) {
			dragLayer->SetTimingOffset(dragLayer->TimingOffset() + pressFrame - f);
			pressFrame = f;
			RebuildRows(true);
			_RedrawToScreen();
			if (VD_Wnd* window = GetWnd())
				window->SendMessage(kTimelineMouseRedrawAll);
		}
		changed = true;
	}
	if (onionDrag) {
		auto& frames = fDocument->fOnionFrames;
		const bool emptied = frames[size_t(onionSlot)] < KovoDoc::kEmptyOnionLimit;
		if (!(emptied && f == pressFrame))
			frames[size_t(onionSlot)] = f;
		const int32_t shown = frames[size_t(onionSlot)];
		ScrollToFrame(shown < KovoDoc::kEmptyOnionLimit ? fDocument->CurrentFrame() : shown, false);
		_RedrawToScreen();
		if (VD_Wnd* window = GetWnd())
			window->SendMessage(kTimelineMouseRedrawAll);
		changed = true;
	}
	if (rubberBandDrag) {
		_DrawBand(pressPoint, lastPoint);
		_DrawBand(pressPoint, point);
		lastPoint = point;
		changed = true;
	}
	if (fViewMode == kMotionGraphMode) {
		_GraphMouseMoved(point);
	} else if (fViewMode == kSequencerMode) {
		_SequencerMouseMoved(point);
	}
	if (keyDrag && fViewMode != kMotionGraphMode) {
		MoveSelectedKeys(keyDragFrame, f, 0.0f, dragKind);
		changed = true;
	}
	if (panning || valueZoomDrag) {
		_PanStep(point);
		changed = true;
	}
	if (keyScale) {
		lastPoint = point;
		const bool graph = fViewMode == kMotionGraphMode;
		if (graph && !firstMovePending) {
			// Each step scales the keys as they were at the press.
			fDocument->RestoreTempState(false);
			RebuildRows(true);
			const TimelineChannelData* solo = Row(fSoloGraphRow);
			fDocument->PushTempState(solo != nullptr ? solo->layer : fDocument->CurrentLayer());
		}
		ScaleSelectedKeys(scaleFrom, f, scaleAnchor, graph);
		changed = true;
	}
	if (holdDrag) {
		ChangeSelectedHolds(keyDragFrame, f, firstMovePending);
		keyDragFrame = f;
		firstMovePending = false;
		changed = true;
	}
	if (cycleDrag) {
		_DragCycles(f);
		changed = true;
	}
	if (!changed && !fDocument->IsPlaying() && (hoverFrame != oldHover || dragFrame != oldDrag))
		_RedrawToScreen();
}

void TimelineWnd::_PanStep(VD_Point point)
{
	hoverFrame = dragFrame = -1000;
	const VD_Rect area = ChannelAreaRect();
	const float height = float(std::max(1, area.bottom - area.top + 1));
	if (valueZoomDrag) {
		const float dy = float(point.y - pressPoint.y);
		const float factor = dy > 0.0f ? dy * 3.0f / height + 1.0f : dy * 1.5f / height + 1.0f;
		_SetToolbarField(TimeLineToolbarView::kScale, startValueRange * factor);
		return;
	}
	const int32_t n = (point.x - lastPoint.x) / std::max(1, fFrameWidth);
	if (n != 0 && fFrameScrollBar != nullptr) {
		int32_t low = 0;
		int32_t high = 0;
		fFrameScrollBar->GetRange(low, high);
		fFrameScrollBar->SetValue(
		    std::clamp(fFrameScrollBar->GetValue() - n, low, high), true, true);
		SendMessage(kFrameScrolled);
		lastPoint.x = point.x;
	}
	if (point.y == lastPoint.y)
		return;
	if (fViewMode == kMotionGraphMode) {
		const float dy = float(point.y - lastPoint.y);
		_SetToolbarField(TimeLineToolbarView::kCentre, -(fGraphCentre - dy * fGraphRange / height));
		lastPoint.y = point.y;
	} else if (fRowScrollBar != nullptr) {
		int32_t low = 0;
		int32_t high = 0;
		fRowScrollBar->GetRange(low, high);
		fRowScrollBar->SetValue(
		    std::clamp(fRowScrollBar->GetValue() + lastPoint.y - point.y, low, high), true, true);
		SendMessage(kRowsScrolled);
		lastPoint.y = point.y;
	}
}

void TimelineWnd::_SetToolbarField(int32_t code, float value)
{
	if (fToolbar == nullptr) {
		if (code == TimeLineToolbarView::kScale)
			SetGraphRange(value);
		else
			SetGraphCentre(-value);
		_RedrawToScreen();
		return;
	}
	VD_TextControl* field
	    = code == TimeLineToolbarView::kScale ? fToolbar->ScaleField() : fToolbar->CentreField();
	if (field != nullptr)
		field->SetValue(value, true, false);
	VD_Message message(code);
	fToolbar->HandleMessage(&message);
}

void TimelineWnd::_TrackHoverTip(VD_Point point)
{
	VD_String text;
	int32_t width = -1;
	const int32_t r = RowAtPoint(point);
	const TimelineChannelData* row = Row(r);
	if (row != nullptr && fViewMode != kSequencerMode && NameColumnRect().Contains(point)
	    && point.x < ChannelAreaRect().left) {
		if (_InMuteZone(r, point) && CanMuteRow(r)) {
			text = Localize(row->muteState != 0 ? "/Windows/Timeline/UnmuteChannel=Un-Mute Channel"
			                                    : "/Windows/Timeline/MuteChannel=Mute Channel");
		} else {
			text = row->info.name;
			if (row->layer != nullptr && fDocument->CollectTimelineLayers(nullptr) >= 2) {
				text.Append("    (");
				text.Append(row->layer->Name());
				text.Append(")");
			}
			if (row->layer != nullptr && row->layer->IsReferencedLayer() && !row->IsDocumentRow()) {
				const AnimChannel* first = row->Channel(0, fDocument, false);
				text.Append(" ");
				text.Append(Localize(first != nullptr && first->LayerChannelFlag()
				        ? "/Windows/Timeline/ReferencedChannel=(referenced)"
				        : "/Windows/Timeline/UnreferencedChannel=(not referenced)"));
			}
		}
	} else if (row != nullptr && ChannelAreaRect().Contains(point)) {
		const int32_t v = FrameAtPoint(point);
		const auto* strings = dynamic_cast<const AnimString*>(row->Channel(0, fDocument, false));
		if (strings != nullptr && row->mergedKeys.HasKey(v)) {
			text = strings->GetValue(RowChannelFrame(*row, v));
			width = kTimelineMouseTextTipWidth;
		}
	}
	if (text.Length() == 0) {
		_HideHoverTip();
		return;
	}
	if (fHoverTip == nullptr)
		fHoverTip = VD_ToolTipBase::Make();
	VD_Wnd* window = GetWnd();
	if (fHoverTip == nullptr || window == nullptr)
		return;
	fHoverTipText = text;
	fHoverTip->Show(window, ViewToWindow(point), text.Buffer(), width);
}

void TimelineWnd::_HideHoverTip()
{
	if (fHoverTip == nullptr || fHoverTipText.Length() == 0)
		return;
	fHoverTipText.Set("");
	fHoverTip->Hide(false);
}

void TimelineWnd::_DragCycles(int32_t frame)
{
	const int32_t delta = cycleFrame - frame;
	if (delta == 0)
		return;
	for (const auto& row : fRows) {
		AnimVal& merged = row->mergedKeys;
		for (int32_t k = 0; k < merged.CountKeys(); k++) {
			const int32_t when = merged.GetKeyWhen(k);
			if (when <= kTimelineMouseHiddenFrame || !merged.IsKeySelectedByID(k)
			    || !row->IsCycleKey(when))
				continue;
			const int32_t at = RowChannelFrame(*row, when);
			for (int32_t sub = 0; sub < row->info.subChannelCount; sub++) {
				AnimChannel* channel = row->Channel(sub, fDocument, true);
				if (channel == nullptr || !channel->HasKey(at)
				    || channel->GetKeyInterpMode(at) != INTERP_CYCLE)
					continue;
				InterpSetting record;
				channel->GetKeyInterp(at, record);
				InterpSetting shown;
				merged.GetKeyInterp(when, shown);
				if (record.val2 >= 0.0f) {
					record.val2 = std::max(0.0f, record.val2 - float(delta));
					shown.val2 = -10000.0f - float(std::lround(record.val2));
				} else if (record.val1 >= 0.0f) {
					record.val1 = std::max(1.0f, record.val1 + float(delta));
					shown.val2 = float(when - std::lround(record.val1));
				}
				channel->SetKeyInterp(at, record);
				merged.SetKeyInterp(when, shown);
			}
		}
	}
	cycleFrame = frame;
	_RedrawToScreen();
	if (VD_Wnd* window = GetWnd())
		window->SendMessage(kTimelineMouseRedrawAll);
}

// #pragma mark - Release

void TimelineWnd::MouseUp(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event)
{
	mouseDown = false;
	VD_DockingView::MouseUp(point, button, modifiers, event);
	if (fDocument == nullptr)
		return;
	ForgetGoneLayers();
	hoverFrame = FrameAtPoint(point);
	dragFrame = -1000;
	const int32_t f = FrameAtPoint(point);
	if (panning && std::abs(point.x - pressPoint.x) < kTimelineMouseClickSlop
	    && std::abs(point.y - pressPoint.y) < kTimelineMouseClickSlop) {
		fRightClickRepeat = true;
		(void)_AreaPress(pressPoint, button, TimelineMouseModifiers(modifiers), false);
		fRightClickRepeat = false;
	}
	if (scrubbing) {
		SendMessage(kTimelineMouseStopPlayback);
		scrubbing = false;
		_SendToPanelLayer(kTimelineMouseLayerUpdate);
	}
	if (layerOffsetDrag) {
		layerOffsetDrag = false;
		_RedrawToScreen();
	}
	if (onionDrag) {
		auto& frames = fDocument->fOnionFrames;
		for (size_t i = 0; i < frames.size(); i++) {
			for (size_t j = 0; j < i; j++) {
				if (frames[i] >= KovoDoc::kEmptyOnionLimit && frames[j] == frames[i]) {
					frames[i] = KovoDoc::kEmptyOnionFrame;
					break;
				}
			}
		}
		std::sort(frames.begin(), frames.end());
		_RedrawToScreen();
	}
	onionDrag = false;
	cycleDrag = false;
	if (fViewMode == kMotionGraphMode)
		_GraphMouseUp(point);
	else if (fViewMode == kSequencerMode)
		_SequencerMouseUp(point);
	if (rubberBandDrag) {
		rubberBandDrag = false;
		if (fViewMode == kMotionGraphMode)
			_EndGraphRubberBand(point);
		else
			_EndRubberBand(point);
	}
	if (keyDrag) {
		keyDrag = false;
		MakeRowKeysConsistent();
		RebuildRows(true);
		_RedrawToScreen();
		_SendToPanelLayer(kTimelineMouseLayerUpdate);
	}
	panning = false;
	valueZoomDrag = false;
	if (keyScale) {
		if (fViewMode != kMotionGraphMode) {
			ScaleSelectedKeys(scaleFrom, f, scaleAnchor, true);
		} else if (!firstMovePending) {
			// The undo step is taken from the document as it was at the press.
			fDocument->RestoreTempState(false);
			RebuildRows(true);
			PrepareUndoForRows(true);
			ScaleSelectedKeys(scaleFrom, f, scaleAnchor, true);
		}
		keyScale = false;
		graphScaleFrames.clear();
		fScaleFrames.clear();
		MakeRowKeysConsistent();
		RebuildRows(true);
		_RedrawToScreen();
		_SendToPanelLayer(kTimelineMouseLayerUpdate);
	}
	if (holdDrag) {
		holdDrag = false;
		RebuildRows(true);
		_RedrawToScreen();
		_SendToPanelLayer(kTimelineMouseLayerUpdate);
	}
	firstMovePending = false;
	if (VD_Wnd* window = GetWnd())
		window->SendMessage(kTimelineMouseRedrawAll);
	if (pendingPanelUpdate) {
		pendingPanelUpdate = false;
		SendMessage(kTimelineMousePanelsUpdate);
	}
}

void TimelineWnd::_EndRubberBand(VD_Point point)
{
	VD_Rect band(std::min(pressPoint.x, point.x), std::min(pressPoint.y, point.y),
	    std::max(pressPoint.x, point.x), std::max(pressPoint.y, point.y));
	int32_t first = -1;
	for (int32_t y = band.top; first < 0 && y <= Height(); y++)
		first = RowAtPoint(VD_Point(band.left, y));
	int32_t last = -1;
	for (int32_t y = band.bottom; last < 0 && y >= 0; y--)
		last = RowAtPoint(VD_Point(band.left, y));
	if (first >= 0 && last >= 0 && first <= last) {
		const int32_t start
		    = std::clamp(FrameAtPoint(VD_Point(band.left, band.top)), 0, fFrameCount);
		const int32_t end
		    = std::clamp(FrameAtPoint(VD_Point(band.right, band.top)), 0, fFrameCount);
		for (int32_t r = first; r <= std::min(last, CountRows() - 1); r++) {
			if (!IsRowShown(r))
				continue;
			TimelineChannelData& row = *fRows[size_t(r)];
			int32_t from = start;
			const int32_t before = row.mergedKeys.KeyBefore(start);
			if (before >= 0) {
				const int32_t k = row.mergedKeys.GetKeyWhen(before);
				if (k > kTimelineMouseHiddenFrame && k + row.KeyModeValue(k) >= start)
					from = k;
			}
			for (int32_t k = 0; k < row.mergedKeys.CountKeys(); k++) {
				const int32_t when = row.mergedKeys.GetKeyWhen(k);
				if (when >= from && when <= end)
					SetRowKeySelected(r, when, !row.mergedKeys.IsKeySelectedByID(k), true);
			}
		}
		VD_NotificationCenter::Get()->NotifyCode(kKeySelectionChanged);
	}
	if (FindLayer() != nullptr) {
		Draw();
		UpdateScreen();
	}
	_SendToPanelLayer(kTimelineMouseLayerUpdate);
}

void TimelineWnd::_EndGraphRubberBand(VD_Point point)
{
	const VD_Rect band(std::min(pressPoint.x, point.x), std::min(pressPoint.y, point.y),
	    std::max(pressPoint.x, point.x), std::max(pressPoint.y, point.y));
	TimelineChannelData* row = Row(fSoloGraphRow);
	AnimChannel* channel = row != nullptr ? row->Channel(0, fDocument, true) : nullptr;
	if (channel != nullptr) {
		const int32_t start
		    = std::clamp(FrameAtPoint(VD_Point(band.left, band.top)), 0, fFrameCount);
		const int32_t end
		    = std::clamp(FrameAtPoint(VD_Point(band.right, band.top)), 0, fFrameCount);
		const float low = GraphValueAt(band.bottom);
		const float high = GraphValueAt(band.top);
		int32_t from = start;
		const int32_t before = row->mergedKeys.KeyBefore(start);
		if (before >= 0) {
			const int32_t k = row->mergedKeys.GetKeyWhen(before);
			if (k > kTimelineMouseHiddenFrame && k + row->KeyModeValue(k) >= start)
				from = k;
		}
		const int32_t type = channel->ChannelType();
		const int32_t dimensions = type == CHANNEL_VEC3   ? 3
		    : type == CHANNEL_VEC2                        ? 2
		    : type == CHANNEL_VAL || type == CHANNEL_BOOL ? 1
		                                                  : 0;
		std::vector<int32_t> toggled;
		for (int32_t k = 0; k < row->mergedKeys.CountKeys(); k++) {
			const int32_t when = row->mergedKeys.GetKeyWhen(k);
			if (when < from || when > end)
				continue;
			const int32_t at = RowChannelFrame(*row, when);
			for (int32_t d = 0; d < dimensions; d++) {
				const float value = GraphValueOf(fSoloGraphRow, channel, at, d);
				if (value >= low && value <= high) {
					toggled.push_back(when);
					break;
				}
			}
		}
		for (const int32_t when : toggled)
			SetRowKeySelected(fSoloGraphRow, when, !row->mergedKeys.IsKeySelected(when), true);
		VD_NotificationCenter::Get()->NotifyCode(kKeySelectionChanged);
	}
	if (FindLayer() != nullptr) {
		Draw();
		UpdateScreen();
	}
	_SendToPanelLayer(kTimelineMouseLayerUpdate);
}

// #pragma mark - Wheel

void TimelineWnd::MouseWheel(float distance, VD_Point point, int32_t modifiers, VD_Message* event)
{
	if (fDocument == nullptr
	    || (event != nullptr && event->HasKey("HandledMouseWheel")
	        && event->GetBool("HandledMouseWheel")))
		return;
	ForgetGoneLayers();
	(void)point;
	modifiers = TimelineMouseModifiers(modifiers);
	const bool invert = AppPrefs().invertWheelZoom;
	if (fViewMode == kMotionGraphMode) {
		const float amount = invert ? -distance : distance;
		_SetToolbarField(TimeLineToolbarView::kScale, (amount * 0.2f + 1.0f) * fGraphRange);
		return;
	}
	if ((modifiers & kTimelineMouseAlt) != 0) {
		if (distance == 0.0f)
			return;
		SendMessage(kTimelineMouseStopPlayback);
		if (VD_Layer* layer = FindLayer())
			layer->SetFocusView(nullptr);
		const int32_t old = fDocument->CurrentFrame();
		const int32_t next = std::max(0, old + (distance > 0.0f ? -1 : 1));
		if (next != old) {
			_GoToFrame(next);
			if (old == 0 || next == 0)
				SendMessage(kTimelineMouseLayerUpdate);
		}
		return;
	}
	if ((modifiers & kTimelineMouseControl) != 0) {
		const float amount = invert ? -distance : distance;
		if (amount > 1.0f)
			SendMessage(kZoomInFrames);
		else if (amount < -1.0f)
			SendMessage(kZoomOutFrames);
		return;
	}
	if (fRowScrollBar == nullptr || !fRowScrollBar->IsEnabled())
		return;
	int32_t low = 0;
	int32_t high = 0;
	fRowScrollBar->GetRange(low, high);
	const int32_t step = fSequencerRowHeight / 2;
	fRowScroll = std::clamp(fRowScroll + (distance > 0.0f ? -step : step), low, high);
	fRowScrollBar->SetValue(fRowScroll, true, true);
	SendMessage(kRowsScrolled);
}
