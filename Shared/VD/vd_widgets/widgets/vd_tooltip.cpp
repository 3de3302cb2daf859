#include "vd_widgets/widgets/vd_tooltip.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_rect.h"
#include "vd_guibase/shell/vd_shellservices.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_guibase/views/vd_layer.h"
#include "vd_guibase/views/vd_view.h"
#include "vd_platform/window/vdp_nativewindow.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

VD_ToolTip* CurrentToolTip = nullptr;

namespace {

// Below this wrapping width nothing is wrapped.
constexpr int32_t kMinWrapWidth = 32;
constexpr int32_t kHorizontalRoom = 16;
constexpr int32_t kVerticalRoom = 4;
constexpr int32_t kTextInset = 7;
constexpr int32_t kPointerGap = 20;
constexpr int32_t kAboveGap = 40;
constexpr int32_t kRightInset = 6;
// How far the pointer may stray before the bubble or its quiet period no longer hold.
constexpr int32_t kQuietDistance = 8;
constexpr int32_t kNearDistance = 10;
constexpr float kQuietSeconds = 1.0f;
const VD_Point kFarAway(-100, -100);

// Set while a press or a release on the bubble is passed on to the window beneath, so that one
// sent back to the bubble is not passed on again.
bool sPassingPress = false;
bool sPassingRelease = false;

bool _Near(VD_Point a, VD_Point b, int32_t distance)
{
	return std::abs(a.x - b.x) <= distance && std::abs(a.y - b.y) <= distance;
}

std::unique_ptr<VD_ToolTipBase> _MakeToolTip()
{
	return std::make_unique<VD_ToolTip>();
}

} // namespace

VD_ToolTip::VD_ToolTip()
    : fFont(WidgetFont())
{
}

VD_ToolTip::VD_ToolTip(const VD_ToolTip& source)
    : VD_ToolTipBase()
    , fFont(WidgetFont())
{
	Assign(source);
	_CopyFields(source);
}

VD_ToolTip& VD_ToolTip::operator=(const VD_ToolTip& source)
{
	if (&source == this)
		return *this;
	Hide(true);
	Assign(source);
	_CopyFields(source);
	return *this;
}

void VD_ToolTip::_CopyFields(const VD_ToolTip& source)
{
	fText = source.fText;
	fShowDelay = source.fShowDelay;
	fDisplayTime = source.fDisplayTime;
	fTwoLines = source.fTwoLines;
	fFirstLine = source.fFirstLine;
	fSecondLine = source.fSecondLine;
	fWrapped = source.fWrapped;
	fMaxWidth = source.fMaxWidth;
	fOverWindow = nullptr;
	fShowTimerId = fHideTimerId = 0;
	fShown = fSuppressed = false;
	fFont = WidgetFont();
}

VD_ToolTip::~VD_ToolTip()
{
	Hide(true);
	if (CurrentToolTip == this)
		CurrentToolTip = nullptr;
}

void VD_ToolTip::RegisterFactory()
{
	VD_ToolTipBase::SetFactory(&_MakeToolTip);
}

const char* VD_ToolTip::ClassName() const
{
	return "VD_ToolTip";
}

bool VD_ToolTip::IsKindOf(const char* name) const
{
	if (name == nullptr)
		return false;
	return strcmp(name, "VD_ToolTip") == 0 || strcmp(name, "VD_Layer") == 0
	    || strcmp(name, "VD_Object") == 0;
}

bool VD_ToolTip::CanClone() const
{
	return true;
}

std::unique_ptr<VD_Layer> VD_ToolTip::Clone() const
{
	return std::make_unique<VD_ToolTip>(*this);
}

std::unique_ptr<VD_ToolTipBase> VD_ToolTip::CloneToolTip() const
{
	return std::make_unique<VD_ToolTip>(*this);
}

bool VD_ToolTip::BlocksWindowClose() const
{
	return false;
}

bool VD_ToolTip::IsExternallyOwned() const
{
	return true;
}

// #pragma mark - Timers

bool VD_ToolTip::_OverWindowAlive() const
{
	if (fOverWindow == nullptr)
		return false;
	for (vdp::NativeWindow* native : vdp::NativeWindow::LiveWindows()) {
		if (VD_Wnd::FromHWND(native) == fOverWindow)
			return true;
	}
	return false;
}

void VD_ToolTip::_StopTimer(int32_t& id)
{
	if (id != 0 && _OverWindowAlive())
		fOverWindow->StopTimer(id);
	id = 0;
}

void VD_ToolTip::HandleMessage(VD_Message* message)
{
	const int32_t code = message != nullptr ? message->fWhat : 0;
	if (code == kShowTimerMessage) {
		if (fOverWindow == nullptr)
			return;
		_StopTimer(fShowTimerId);
		if (fSuppressed) {
			fSuppressed = false;
			return;
		}
		if (fShown)
			return;
		// Only over the active window.
		const bool active = fOverWindow == GetFocusWindow()
		    || (ActiveTextControl != nullptr && ActiveTextControl->GetWnd() == fOverWindow);
		if (!active)
			return;
		if (!_Near(fOverWindow->ToScreen(fOverWindow->GetLastMousePoint()), fAnchor, kNearDistance))
			return;
		if (CurrentToolTip != nullptr && CurrentToolTip != this)
			CurrentToolTip->MouseMoved(kFarAway, 0, nullptr);
		CurrentToolTip = this;
		DrawViews();
		fOverWindow->AddLayer(this, true, true, false);
		fShown = true;
		fHideTimerId = fOverWindow->StartTimer(fDisplayTime, this, kHideTimerMessage, nullptr);
		return;
	}
	if (code == kHideTimerMessage) {
		if (fOverWindow == nullptr)
			return;
		_StopTimer(fHideTimerId);
		if (fShown)
			Hide(false);
		return;
	}
	VD_ToolTipBase::HandleMessage(message);
}

// #pragma mark - Showing and hiding

VD_Point VD_ToolTip::_Size(const VD_String& text)
{
	const int32_t lineHeight = fFont != nullptr ? fFont->Height() : 12;
	int32_t w = fFont != nullptr ? fFont->MultilineWidth(text.Buffer()) : 0;
	int32_t h = lineHeight;
	fWrapped = false;
	if (fMaxWidth > kMinWrapWidth) {
		const bool keepsOneLine
		    = w <= fMaxWidth && text.FindChar('\n') < 0 && text.CharAt(0) == '\r';
		if (!keepsOneLine) {
			w = std::min(w, fMaxWidth);
			fWrapped = true;
			h = fFont != nullptr ? fFont->WrappedHeight(text.Buffer(), w + 2) : lineHeight;
		}
	}
	w += kHorizontalRoom;
	h += kVerticalRoom;

	fTwoLines = false;
	const VD_Rect client = fOverWindow != nullptr ? fOverWindow->GetClientFrame() : VD_Rect();
	const bool narrow = fOverWindow != nullptr && client.right - client.left + 1 < w;
	if (narrow && text.FindChar(' ') >= 0 && text.CharAt(0) != ' ') {
		const int32_t length = text.Length();
		int32_t split = -1;
		for (int32_t i = length / 2; i < length; i++) {
			if (text.CharAt(i) == ' ') {
				split = i;
				break;
			}
		}
		if (split < 0)
			split = text.FindChar(' ');
		fFirstLine = text.Left(split);
		fSecondLine = text.Substring(split + 1, -1);
		fTwoLines = true;
		const int32_t first = fFont != nullptr ? fFont->StringWidth(fFirstLine.Buffer()) : 0;
		const int32_t second = fFont != nullptr ? fFont->StringWidth(fSecondLine.Buffer()) : 0;
		w = std::max(first, second) + kHorizontalRoom;
		h += lineHeight;
	}
	return VD_Point(w, h);
}

VD_Point VD_ToolTip::_Place(VD_Point where, VD_Point size) const
{
	where.y += kPointerGap;
	VD_Point at = where;
	const VD_Rect client = fOverWindow->GetClientFrame();
	if (at.x + size.x - 1 > client.right)
		at.x = client.right - (size.x - 1) - kRightInset;
	at.x = std::max(at.x, 0);
	if (at.y + size.y - 1 > client.bottom)
		at.y = where.y - kAboveGap;
	return at;
}

void VD_ToolTip::Show(VD_Wnd* window, VD_Point where, const char* text, int32_t maxWidth)
{
	if (window == nullptr)
		return;
	const VD_String newText(text != nullptr ? text : "");
	if (fSuppressed) {
		if (_Near(window->ToScreen(where), fAnchor, kQuietDistance))
			return;
		if (fShowTimerId != 0 && window == fOverWindow) {
			VD_Message tick(kShowTimerMessage);
			HandleMessage(&tick);
		} else {
			// A quiet-period timer of another window ends with its window's timers.
			_StopTimer(fShowTimerId);
			fSuppressed = false;
		}
	}
	fMaxWidth = maxWidth;
	if (fOverWindow != window) {
		_StopTimer(fShowTimerId);
		_StopTimer(fHideTimerId);
	}
	fOverWindow = window;
	fAnchor = window->ToScreen(where);
	const VD_Point size = _Size(newText);

	if (fShown) {
		if (fText.Equals(newText))
			return;
		const VD_Rect before = Bounds();
		const bool ownWindow = IsInOwnPopupWindow();
		if (ownWindow)
			fOverWindow->RemoveLayer(this);
		fText = newText;
		_StopTimer(fHideTimerId);
		SetSize(size.x, size.y);
		const VD_Point at = _Place(where, size);
		VD_Layer::MoveTo(at.x, at.y);
		DrawViews();
		if (ownWindow || this->window == nullptr) {
			fOverWindow->AddLayer(this, true, true, false);
		} else {
			VD_Rect both = before;
			both.Union(Bounds());
			fOverWindow->RefreshRect(both);
		}
		fHideTimerId = fOverWindow->StartTimer(fDisplayTime, this, kHideTimerMessage, nullptr);
		return;
	}

	const VD_Point at = _Place(where, size);
	SetSize(size.x, size.y);
	if (fText.Equals(newText) && fShowTimerId != 0 && _Near(at, Bounds().LeftTop(), kNearDistance))
		return;
	fText = newText;
	VD_Layer::MoveTo(at.x, at.y);
	_StopTimer(fShowTimerId);
	fShowTimerId = fOverWindow->StartTimer(fShowDelay, this, kShowTimerMessage, nullptr);
}

void VD_ToolTip::Hide(bool noQuietTimer)
{
	const bool alive = _OverWindowAlive();
	if (!alive)
		fOverWindow = nullptr;
	if (fOverWindow != nullptr) {
		fSuppressed = true;
		_StopTimer(fShowTimerId);
		_StopTimer(fHideTimerId);
	}
	if (IsInOwnPopupWindow() && ownerWindow != nullptr)
		ownerWindow->RemoveLayer(this);
	else if (this->window != nullptr)
		this->window->RemoveLayer(this);
	fShown = false;
	if (CurrentToolTip == this)
		CurrentToolTip = nullptr;
	if (!noQuietTimer && fOverWindow != nullptr)
		fShowTimerId = fOverWindow->StartTimer(kQuietSeconds, this, kShowTimerMessage, nullptr);
}

// #pragma mark - Pointer and keys on the bubble

void VD_ToolTip::MouseMoved(VD_Point point, int32_t, VD_Message*)
{
	VD_Wnd* shownIn = this->window;
	if (shownIn != nullptr
	    && _Near(shownIn->ToScreen(LayerToWindow(point)), fAnchor, kNearDistance))
		return;
	Hide(false);
}

void VD_ToolTip::MouseDown(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event)
{
	if (sPassingPress)
		return;
	VD_Wnd* shownIn = this->window;
	VD_Wnd* target = ownerWindow != nullptr ? ownerWindow : shownIn;
	if (target == nullptr || shownIn == nullptr)
		return;
	const VD_Point inTarget = target->FromScreen(shownIn->ToScreen(LayerToWindow(point)));
	VD_Message empty;
	sPassingPress = true;
	target->DispatchMouseDown(inTarget, button, modifiers, event != nullptr ? event : &empty);
	sPassingPress = false;
}

void VD_ToolTip::MouseUp(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event)
{
	if (sPassingRelease)
		return;
	VD_Wnd* shownIn = this->window;
	VD_Wnd* target = ownerWindow != nullptr ? ownerWindow : shownIn;
	if (target != nullptr && shownIn != nullptr) {
		const VD_Point inTarget = target->FromScreen(shownIn->ToScreen(LayerToWindow(point)));
		VD_Message empty;
		sPassingRelease = true;
		target->DispatchMouseUp(inTarget, button, modifiers, event != nullptr ? event : &empty);
		sPassingRelease = false;
	}
	Hide(false);
}

void VD_ToolTip::KeyDown(int32_t key, int32_t modifiers, int32_t extra)
{
	VD_Wnd* target = IsInOwnPopupWindow() ? fOverWindow : this->window;
	Hide(false);
	if (target != nullptr)
		target->KeyDown(key, modifiers, extra);
}

// #pragma mark - Drawing

void VD_ToolTip::DrawViews()
{
	VD_Graphics* graphics = BeginDraw();
	if (graphics == nullptr)
		return;
	const VD_Rect bounds = LocalBounds();
	const int32_t W = bounds.Width();
	const int32_t H = bounds.Height();
	graphics->Clear(VD_ThemeColors::ToolTipBackground);
	graphics->SetColor(VD_ThemeColors::EditableText);
	graphics->SetFont(fFont);
	const int32_t lineHeight = fFont != nullptr ? fFont->Height() : 12;
	if (fTwoLines) {
		const VD_Rect first(kTextInset, 2, W - 1 - kTextInset, 2 + lineHeight - 1);
		graphics->DrawTextInRect(fFirstLine.Buffer(), first, 0, 4);
		VD_Rect second = first;
		second.Offset(0, lineHeight);
		graphics->DrawTextInRect(fSecondLine.Buffer(), second, 0, 4);
	} else if (fWrapped) {
		graphics->DrawTextInRect(
		    fText.Buffer(), VD_Rect(kTextInset, 2, W - 1 - kTextInset, H - 1 - 2), 5, 4);
	} else {
		graphics->DrawTextInRect(fText.Buffer(), VD_Rect(0, 0, W - 1, H - 1), 4, 4);
	}
	graphics->SetColor(VD_ThemeColors::WidgetOutline);
	graphics->FrameRect(VD_Rect(0, 0, W - 1, H - 1));
	VD_ToolTipBase::DrawViews();
}
