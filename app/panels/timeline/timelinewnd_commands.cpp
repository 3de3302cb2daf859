// The Timeline panel's message handler: refreshes, key navigation, select all, the key menu's
// commands, the default interpolation and interval, zooms, toolbar condensing, and every code
// it does not handle passed on to the main window.
#include "panels/timeline/timelinewnd.h"

#include <algorithm>
#include <climits>

#include "lib_kovo/channels/interpsetting.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "mainlayer/mainlayer.h"
#include "mainwindow/kovownd.h"
#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_interfacefonts.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_notificationcenter.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/scrolling/vd_scrollbar.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

namespace {

constexpr int32_t kTimelineCommandsLayerUpdate = 1000;
constexpr int32_t kTimelineCommandsFrameChanged = 1004;
constexpr int32_t kTimelineCommandsSelectionRows = 1009;
constexpr int32_t kTimelineCommandsPreviousKey = 1100;
constexpr int32_t kTimelineCommandsNextKey = 1107;
constexpr int32_t kTimelineCommandsPreviousSelected = 1109;
constexpr int32_t kTimelineCommandsNextSelected = 1110;
constexpr int32_t kTimelineCommandsPreviousMarker = 1111;
constexpr int32_t kTimelineCommandsNextMarker = 1112;
constexpr int32_t kTimelineCommandsSelectAll = 3365;
constexpr int32_t kTimelineCommandsMarkerDialog = 7015;
constexpr int32_t kTimelineCommandsFitValues = 7010;
constexpr int32_t kTimelineCommandsAddKeyframe = 7028;
constexpr int32_t kTimelineCommandsStagger = 7029;
constexpr int32_t kTimelineCommandsKeysToRight = 7031;
constexpr int32_t kTimelineCommandsLayerMarkers = 10025;
constexpr int32_t kTimelineCommandsDocumentMarkers = 10130;
constexpr int32_t kTimelineCommandsFirstCamera = 10131;
constexpr int32_t kTimelineCommandsLastCamera = 10134;
constexpr int32_t kTimelineCommandsHiddenFrame = -999000;
constexpr float kTimelineCommandsMinRange = 0.001f;
constexpr float kTimelineCommandsMaxRange = 10000.0f;

struct TimelineCommandsInterp {
	int32_t code;
	int32_t mode;
};
constexpr TimelineCommandsInterp kTimelineCommandsInterpItems[]
    = {{7032, INTERP_SMOOTH}, {7033, INTERP_EASE}, {7034, INTERP_LINEAR}, {7035, INTERP_STEP},
        {7038, INTERP_EASE_IN}, {7039, INTERP_EASE_OUT}, {7040, INTERP_BEZIER}};
// The toolbar's default-interpolation menu, 7060 on; -1 is Copy Previous Key.
constexpr int32_t kTimelineCommandsDefaultModes[]
    = {INTERP_SMOOTH, INTERP_LINEAR, INTERP_EASE, INTERP_EASE_IN, INTERP_EASE_OUT, INTERP_BEZIER,
        INTERP_STEP, INTERP_NOISY, INTERP_BOUNCE, INTERP_ELASTIC, -1};

} // namespace

void TimelineWnd::HandleMessage(VD_Message* message)
{
	if (message == nullptr)
		return;
	ForgetGoneLayers();
	if (_HandleKeyClipboardMessage(message))
		return;
	if (_HandleKeyframePanelMessage(message))
		return;
	const int32_t code = message->fWhat;
	if (code >= 7045 && code <= 7056) {
		SetSelectedKeysLabel(code, false);
		return;
	}
	if (code >= 7060 && code <= 7070) {
		InterpSetting::SetDefaultInterp(kTimelineCommandsDefaultModes[code - 7060]);
		return;
	}
	if (code >= 7071 && code <= 7076) {
		InterpSetting::SetDefaultKeyInterval(code - 7070);
		return;
	}
	if (code >= 7080 && code <= 7085) {
		SetSelectedKeysInterval(code - 7079);
		return;
	}
	for (const TimelineCommandsInterp& item : kTimelineCommandsInterpItems) {
		if (item.code == code) {
			SetSelectedKeysInterp(item.mode, -1.0f, -1.0f);
			return;
		}
	}
	switch (code) {
	case kPanelsUpdate:
	case kDocumentRestored:
		_PanelUpdate(message);
		return;
	case kFullUpdate:
		RebuildRows(true);
		if (FindLayer() != nullptr) {
			Draw();
			UpdateScreen();
		}
		_RefreshKeyframePanel();
		return;
	case kTimelineCommandsSelectionRows:
		UpdateSelectedChannels();
		return;
	case kTimelineCommandsPreviousKey:
	case kTimelineCommandsPreviousSelected:
	case kTimelineCommandsPreviousMarker:
	case kTimelineCommandsNextKey:
	case kTimelineCommandsNextSelected:
	case kTimelineCommandsNextMarker:
		_NavigateKeys(code);
		return;
	case kTimelineCommandsSelectAll:
		_SelectAllKeys();
		return;
	case 3383:
	case 3389:
	case 3390:
		if (fOwner != nullptr && fOwner->GetMainLayer() != nullptr)
			fOwner->GetMainLayer()->HandleMessage(message);
		return;
	case kTimelineCommandsMarkerDialog:
		_MarkerDialog(message);
		return;
	case kFrameScrolled:
		_RedrawToScreen();
		return;
	case kRowsScrolled:
		fRowScroll = fRowScrollBar->GetValue();
		_RedrawToScreen();
		return;
	case kZoomInFrames:
	case kZoomOutFrames:
		ZoomFrames(code == kZoomInFrames);
		_RedrawToScreen();
		return;
	case kTimelineCommandsAddKeyframe:
		AddKeyframeAtFrame(menuRow, menuFrame);
		return;
	case kTimelineCommandsStagger:
		if (CountSelectedKeys() > 0)
			SetSelectedKeysStagger(!AnySelectedKeyStaggered());
		return;
	case kTimelineCommandsKeysToRight:
		SelectKeysAfter(menuRow, menuFrame);
		return;
	case kPanUp:
	case kPanDown:
	case kZoomInValues:
	case kZoomOutValues:
		if (fViewMode != kMotionGraphMode || fDocument == nullptr)
			return;
		if (code == kPanUp)
			fGraphCentre += fGraphRange / 8.0f;
		else if (code == kPanDown)
			fGraphCentre -= fGraphRange / 8.0f;
		else if (code == kZoomInValues)
			fGraphRange = std::max(fGraphRange * 2.0f / 3.0f, kTimelineCommandsMinRange);
		else
			fGraphRange = std::min(fGraphRange * 1.5f, kTimelineCommandsMaxRange);
		_RedrawToScreen();
		return;
	case kTimelineCommandsFitValues:
	case kAutoZoom:
		if (fViewMode != kMotionGraphMode || fDocument == nullptr)
			return;
		AutoZoomValues();
		_RedrawToScreen();
		return;
	case kRowsChanged:
		RebuildRows(false);
		_RedrawToScreen();
		return;
	default:
		VD_DockingView::HandleMessage(message);
		return;
	}
}

void TimelineWnd::_NavigateKeys(int32_t code)
{
	if (fDocument == nullptr || fRows.empty())
		return;
	const bool previous = code == kTimelineCommandsPreviousKey
	    || code == kTimelineCommandsPreviousSelected || code == kTimelineCommandsPreviousMarker;
	const bool selectedOnly
	    = code == kTimelineCommandsPreviousSelected || code == kTimelineCommandsNextSelected;
	const bool markersOnly
	    = code == kTimelineCommandsPreviousMarker || code == kTimelineCommandsNextMarker;
	const int32_t c = fDocument->CurrentFrame();
	int32_t found = previous ? INT32_MIN : INT32_MAX;
	for (const auto& row : fRows) {
		const int32_t id = row->info.channelID;
		if (markersOnly && id != kTimelineCommandsLayerMarkers
		    && id != kTimelineCommandsDocumentMarkers)
			continue;
		const AnimVal& keys = row->mergedKeys;
		for (int32_t k = 0; k < keys.CountKeys(); k++) {
			const int32_t when = keys.GetKeyWhen(k);
			if (when <= kTimelineCommandsHiddenFrame
			    || (selectedOnly && !keys.IsKeySelectedByID(k)))
				continue;
			if (previous && when < c)
				found = std::max(found, when);
			else if (!previous && when > c)
				found = std::min(found, when);
		}
	}
	if (previous ? found == INT32_MIN : found >= kMaxFrame)
		return;
	fDocument->Refresh(found, true, false);
	SendMessage(kTimelineCommandsFrameChanged);
	SendMessage(kTimelineCommandsLayerUpdate);
}

void TimelineWnd::_SelectAllKeys()
{
	for (int32_t r = 0; r < CountRows(); r++) {
		TimelineChannelData& row = *fRows[size_t(r)];
		const int32_t id = row.info.channelID;
		if (id >= kTimelineCommandsFirstCamera && id <= kTimelineCommandsLastCamera)
			continue;
		if (fViewMode == kMotionGraphMode && r != fSoloGraphRow)
			continue;
		for (int32_t k = 0; k < row.mergedKeys.CountKeys(); k++) {
			const int32_t when = row.mergedKeys.GetKeyWhen(k);
			if (when > kTimelineCommandsHiddenFrame)
				SetRowKeySelected(r, when, true, true);
		}
		KovoModelState::Instance().timelineKeysSelected = true;
	}
	VD_NotificationCenter::Get()->NotifyCode(kKeySelectionChanged);
	_RedrawToScreen();
}
