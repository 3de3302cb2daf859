// The Timeline panel's options toolbar: the codes it sends and receives, and condensing and
// expanding it.
#include "panels/timeline/timelinewnd.h"

#include <algorithm>

#include "lib_kovo/channels/interpsetting.h"
#include "panels/timeline/timelinetoolbarview.h"
#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_interfacefonts.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/views/vd_layer.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/menus/vd_popupmenu.h"
#include "vd_widgets/scrolling/vd_scrollbar.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

namespace {

constexpr char kTimelineToolbarCondensedKey[] = "CondenseTimelineToolbar";

VD_Message* TimelineToolbarPrefs()
{
	return VD_App::Instance() != nullptr ? &VD_App::Instance()->GetPrefs() : nullptr;
}

int32_t TimelineToolbarStripHeight()
{
	VD_Font* font = WidgetFont() != nullptr ? WidgetFont() : CurrentRegularFont;
	const int32_t a = font != nullptr ? font->Ascent() : 12;
	return a + a / 2 + 6;
}

} // namespace

void TimelineWnd::_BuildToolbar()
{
	fToolbar = new TimeLineToolbarView(*this);
	if (!fToolbarCondensed)
		AddChild(fToolbar);
}

void TimelineWnd::_DestroyToolbar()
{
	CloseHeldPanel();
	if (fExpandToolbarPopup != nullptr && fExpandToolbarPopup->IsPopup()
	    && fExpandToolbarPopup->window != nullptr)
		fExpandToolbarPopup->ClosePopup();
	fExpandToolbarPopup.reset();
	fRetiredExpandPopup.reset();
	fRetiredToolbarPopup.reset();
	if (fToolbarPopup != nullptr) {
		(void)fToolbarPopup->ReleaseView();
		if (fToolbarPopup->window != nullptr)
			fToolbarPopup->ClosePopup();
		fToolbarPopup.reset();
	}
	if (fToolbar == nullptr)
		return;
	if (fToolbar->Parent() == this)
		RemoveChild(fToolbar);
	delete fToolbar;
	fToolbar = nullptr;
}

void TimelineWnd::SetViewMode(int32_t mode)
{
	if (mode == kChannelsMode || mode == kMotionGraphMode || mode == kSequencerMode)
		fViewMode = mode;
}

void TimelineWnd::SetGraphRange(float range)
{
	fGraphRange = std::clamp(range, 0.001f, 10000.0f);
}

void TimelineWnd::ModeChanged()
{
	int32_t minimum = 0;
	int32_t maximum = 0;
	fRowScrollBar->GetRange(minimum, maximum);
	RebuildRows(false);
	if (FindLayer() != nullptr)
		DrawTimeline(false);
	UpdateScrollBars();
	int32_t newMinimum = 0;
	int32_t newMaximum = 0;
	fRowScrollBar->GetRange(newMinimum, newMaximum);
	if ((newMinimum != minimum || newMaximum != maximum) && FindLayer() != nullptr)
		DrawTimeline(false);
	if (FindLayer() != nullptr)
		UpdateScreen();
}

void TimelineWnd::SendToMainWindow(int32_t code)
{
	VD_Message message(code);
	VD_DockingView::HandleMessage(&message);
}

bool TimelineWnd::OptionsShown() const
{
	return !fToolbarCondensed;
}

// #pragma mark - Messages

bool TimelineWnd::_HandleKeyframePanelMessage(VD_Message* message)
{
	const int32_t code = message->fWhat;
	switch (code) {
	case kShowTimelineOptions: {
		VD_Message next(fToolbarCondensed ? kExpandToolbar : kCondenseToolbar);
		HandleMessage(&next);
		return true;
	}
	case TimeLineToolbarView::kOnion:
	case TimeLineToolbarView::kAutoFreeze:
	case TimeLineToolbarView::kHold:
	case TimeLineToolbarView::kNoisy:
	case TimeLineToolbarView::kCycle:
	case TimeLineToolbarView::kBounce:
	case TimeLineToolbarView::kElastic:
	case TimeLineToolbarView::kCustomInterval:
		if (fToolbar != nullptr)
			fToolbar->HandleMessage(message);
		return true;
	case kExpandToolbar:
		_ExpandToolbar();
		return true;
	case kCondenseToolbar:
		_CondenseToolbar();
		return true;
	case kExpander:
		_PopUpToolbarOptions();
		return true;
	case kShowKeyframePanel:
		_ShowKeyframePanel();
		return true;
	case kToggleKeyframePanel:
		_ToggleKeyframePanel();
		return true;
	case kDockKeyframePanel:
		_ToggleKeyframeDocking();
		return true;
	default:
		break;
	}
	if (code >= TimeLineToolbarView::kFirstInterpolation
	    && code <= TimeLineToolbarView::kCopyPreviousKey) {
		_SetDefaultInterpolation(code);
		return true;
	}
	if (code >= TimeLineToolbarView::kFirstInterval && code <= TimeLineToolbarView::kLastInterval) {
		InterpSetting::SetDefaultKeyInterval(code - 7070);
		if (fToolbar != nullptr)
			fToolbar->SyncDefaults();
		return true;
	}
	return false;
}

void TimelineWnd::_SetDefaultInterpolation(int32_t message)
{
	const int32_t mode = TimeLineToolbarView::InterpolationOfItem(message);
	if (mode < -1)
		return;
	InterpSetting::SetDefaultInterp(mode);
	if (fToolbar == nullptr)
		return;
	fToolbar->IntervalMenu()->Enable(mode != -1);
	fToolbar->IntervalMenu()->Redraw(true);
}

// #pragma mark - Condense and expand

void TimelineWnd::_PlaceAfterToolbarChange(int32_t oldToolbarHeight)
{
	const VD_Rect bar = fRowScrollBar->Frame();
	fRowScrollBar->SetSize(
	    bar.Width(), std::max(1, bar.Height() + oldToolbarHeight - fToolbarHeight));
	fRowScrollBar->MoveTo(bar.left, fToolbarHeight);
	UpdateScrollBars();
	const VD_Rect expander = ExpanderButtonRect();
	fExpanderButton->MoveTo(expander.left, expander.top);
	if (FindLayer() != nullptr) {
		Draw();
		UpdateScreen();
	}
}

void TimelineWnd::_CondenseToolbar()
{
	if (fExpandToolbarPopup != nullptr) {
		if (fExpandToolbarPopup->window != nullptr)
			fExpandToolbarPopup->ClosePopup();
		// Its check box may be what asked: it goes at the next use, not under its own handler.
		fRetiredExpandPopup = std::move(fExpandToolbarPopup);
	}
	if (fToolbarCondensed || fToolbar == nullptr)
		return;
	if (fToolbar->Parent() == this)
		RemoveChild(fToolbar);
	fToolbar->LayoutAsPanel();
	if (fToolbarPopup != nullptr)
		fToolbarPopup->HoldView(fToolbar);
	fToolbarCondensed = true;
	if (VD_Message* prefs = TimelineToolbarPrefs())
		prefs->Set(kTimelineToolbarCondensedKey, true);
	const int32_t old = fToolbarHeight;
	fToolbarHeight = 0;
	_PlaceAfterToolbarChange(old);
}

void TimelineWnd::_ExpandToolbar()
{
	if (!fToolbarCondensed || fToolbar == nullptr)
		return;
	if (fToolbarPopup != nullptr) {
		(void)fToolbarPopup->ReleaseView();
		if (fToolbarPopup->window != nullptr)
			fToolbarPopup->ClosePopup();
		fRetiredToolbarPopup = std::move(fToolbarPopup);
	}
	fToolbarCondensed = false;
	if (VD_Message* prefs = TimelineToolbarPrefs())
		prefs->Set(kTimelineToolbarCondensedKey, false);
	const int32_t old = fToolbarHeight;
	fToolbarHeight = TimelineToolbarStripHeight();
	fToolbar->LayoutAsRow();
	AddChild(fToolbar);
	_PlaceAfterToolbarChange(old);
}

void TimelineWnd::_PopUpToolbarOptions()
{
	VD_Wnd* window = GetWnd();
	if (window == nullptr || fToolbar == nullptr)
		return;
	fRetiredExpandPopup.reset();
	fRetiredToolbarPopup.reset();
	const VD_Rect expander = ExpanderButtonRect();
	const VD_Point where = ViewToWindow(VD_Point(expander.left, expander.top));
	if (fToolbarHeight != 0) {
		if (fExpandToolbarPopup == nullptr)
			fExpandToolbarPopup = std::make_unique<ExpandToolbarDlog>(*this, window);
		if (fExpandToolbarPopup->window != nullptr)
			return;
		fExpandToolbarPopup->HideCheck()->SetValue(false, false, false);
		fExpandToolbarPopup->DoPopup(window, where, false);
		return;
	}
	if (fToolbarPopup == nullptr)
		fToolbarPopup = std::make_unique<TimeLineToolbarDlog>(fToolbar, window);
	else
		fToolbarPopup->HoldView(fToolbar);
	if (fToolbarPopup->window == nullptr)
		fToolbarPopup->DoPopup(window, where, false);
}
