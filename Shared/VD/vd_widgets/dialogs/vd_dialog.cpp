#include "vd_widgets/dialogs/vd_dialog.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_interfacefonts.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_screen.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_guibase/views/vd_view.h"
#include "vd_platform/pump/vdp_messagepump.h"
#include "vd_platform/thread/vdp_beep.h"
#include "vd_platform/window/vdp_windowloop.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/dialogs/vd_dialogwnd.h"
#include "vd_widgets/dialogs/vd_modelessdialogwnd.h"
#include "vd_widgets/dialogs/vd_progressindicatorwnd.h"
#include "vd_widgets/menus/vd_popupdialog.h"
#include "vd_widgets/scrolling/vd_scrollbar.h"
#include "vd_widgets/scrolling/vd_scrollingview.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace {

constexpr int32_t kControl = 2;
constexpr int32_t kAlt = 4;
constexpr int32_t kReturnKey = -1;
constexpr int32_t kEscapeKey = -2;
constexpr int32_t kFirstPosition = 64;
constexpr int32_t kButtonWidth = 64;
// What a window frame puts beside the title in its bar: the window's icon and its minimise,
// maximise and close buttons with their padding, in interface units.
constexpr int32_t kTitleBarRoom = 128;

// Number fields take the focus from Tab and clicks only; a dialog opening gives it to its first
// field as Tab would.
class FocusAsTab {
public:
	FocusAsTab()
	    : fWas(TabFocusCycling)
	{
		TabFocusCycling = true;
	}
	~FocusAsTab() { TabFocusCycling = fWas; }
	FocusAsTab(const FocusAsTab&) = delete;
	FocusAsTab& operator=(const FocusAsTab&) = delete;

private:
	bool fWas;
};

// The row of buttons of a dialog fitted to its screen, under the scrolling content: what its
// buttons send goes on through the content, as it did while the row was part of it.
class FittedButtonBar : public VD_View {
public:
	explicit FittedButtonBar(VD_View* content)
	    : VD_View(VD_View::FOLLOW_LEFT | VD_View::FOLLOW_RIGHT | VD_View::FOLLOW_BOTTOM)
	    , fContent(content)
	{
	}

	void HandleMessage(VD_Message* message) override
	{
		if (fContent != nullptr)
			fContent->HandleMessage(message);
		else
			VD_View::HandleMessage(message);
	}

private:
	VD_View* fContent;
};

// The room between the content's last control and the row, and under the row.
constexpr int32_t kFittedRowGap = 6;

} // namespace

VD_Dialog::VD_Dialog(const char* title, VD_Wnd* owner)
    : VD_Layer(FOLLOW_LEFT | FOLLOW_TOP)
    , fTitle(title != nullptr ? title : "")
    , fOwner(owner)
{
}

VD_Dialog::~VD_Dialog()
{
	_LeaveWindow();
	if (VD_Wnd* host = _HostWindow())
		host->RemoveLayer(this);
}

void VD_Dialog::_LeaveWindow()
{
	VD_Wnd* window = fWindow;
	if (window == nullptr)
		return;
	fWindow = nullptr;
	if (auto* modal = dynamic_cast<VD_DialogWnd*>(window))
		modal->ForgetDialog();
	else if (auto* modeless = dynamic_cast<VD_ModelessDialogWnd*>(window))
		modeless->ForgetDialog();
	window->RemoveLayer(this);
}

VD_Wnd* VD_Dialog::_HostWindow() const
{
	if (inOwnPopupWindow && ownerWindow != nullptr)
		return ownerWindow;
	return window;
}

// #pragma mark - Setters

void VD_Dialog::SetDefaultButtons(VD_Button* ok, VD_Button* cancel)
{
	fOKButton = ok;
	fCancelButton = cancel;
}

bool VD_Dialog::IsKindOf(const char* name) const
{
	return (name != nullptr && std::strcmp(name, "VD_Dialog") == 0) || VD_Layer::IsKindOf(name);
}

void VD_Dialog::SetWindowName(const char* name)
{
	fWindowName = name != nullptr ? name : "";
}

void VD_Dialog::SetQuietValidation(bool quiet)
{
	fQuietValidation = quiet;
	if (auto* modal = dynamic_cast<VD_DialogWnd*>(fWindow))
		modal->quietValidation = quiet;
	else if (auto* modeless = dynamic_cast<VD_ModelessDialogWnd*>(fWindow))
		modeless->quietValidation = quiet;
	else if (auto* progress = dynamic_cast<VD_ProgressIndicatorWnd*>(fWindow))
		progress->quietValidation = quiet;
}

void VD_Dialog::SetIgnoresReturn(bool ignores)
{
	fIgnoresReturn = ignores;
}

void VD_Dialog::_NameWindow()
{
	if (fWindow == nullptr || fWindowName.Length() == 0)
		return;
	fWindow->SetLocationName(fWindowName.Buffer());
	fWindow->SetShapeName(fWindowName.Buffer());
}

// #pragma mark - Hooks

void VD_Dialog::AddOKCancelButtons(VD_LayoutView* layout)
{
	if (layout == nullptr)
		return;
	layout->Push(0, VD_View::ALIGN_RIGHT, 8, VD_Point(0, 0));
	auto* ok = new VD_Button(Localize("/Strings/OK=OK"), MSG_OK, kButtonWidth, true);
	layout->AddChild(ok, VD_View::ALIGN_RIGHT, 0);
	auto* cancel
	    = new VD_Button(Localize("/Strings/Cancel=Cancel"), MSG_CANCEL, kButtonWidth, false);
	layout->AddChild(cancel, VD_View::ALIGN_RIGHT, 0);
	layout->Pop();
	fOKButton = ok;
	fCancelButton = cancel;
}

void VD_Dialog::UpdateValues(bool)
{
}

bool VD_Dialog::OnValidate()
{
	return true;
}

void VD_Dialog::WillOpen()
{
}

void VD_Dialog::Ended(int32_t)
{
}

void VD_Dialog::WindowActivated()
{
}

void VD_Dialog::WindowDeactivated()
{
}

void VD_Dialog::FocusWindow()
{
	if (fWindow != nullptr)
		fWindow->Focus();
}

void VD_Dialog::RelayoutWindow()
{
	if (fWindow == nullptr)
		return;
	const VD_Rect bounds = Bounds();
	fWindow->SetContentSize(bounds.Width(), bounds.Height());
	DrawViews();
	fWindow->Invalidate();
}

void VD_Dialog::FitWindowToContent()
{
	if (fWindow == nullptr)
		return;
	const VD_Rect client = fWindow->GetClientFrame();
	const VD_Rect content = Bounds();
	int32_t width = std::max(client.Width(), content.Width());
	int32_t height = std::max(client.Height(), content.Height());
	if (fTakesContentSize) {
		width = content.Width();
		height = content.Height();
	}
	// A size stored on a larger screen is no larger than the screen's room here, which the
	// content was fitted to.
	const VD_Rect room = fWindow->ClientRoom();
	if (room.bottom >= room.top)
		height = std::min(height, std::max(content.Height(), room.Height()));
	if (client.Width() != width || client.Height() != height)
		fWindow->SetContentSize(width, height);
	fWindow->KeepOnWorkArea();
}

void VD_Dialog::Layout()
{
	_UnfitScreen();
	VD_Layer::Layout();
	if (fWindow != nullptr)
		FitToScreen();
}

void VD_Dialog::RemoveView(VD_View* view)
{
	if (view != nullptr && view == fFitContent)
		_UnfitScreen();
	VD_Layer::RemoveView(view);
}

void VD_Dialog::FitToScreen()
{
	if (fFitScroller != nullptr || fIsPopup || CountViews() != 1)
		return;
	VD_Wnd* reference = fWindow != nullptr ? fWindow : fOwner;
	if (reference == nullptr && VD_App::Instance() != nullptr)
		reference = VD_App::Instance()->MainWindow();
	if (reference == nullptr)
		return;
	const VD_Rect room = reference->ClientRoom();
	const int32_t height = room.Height();
	if (height <= 0 || Bounds().Height() <= height)
		return;
	VD_View* content = ViewAt(0);
	const int32_t width = Bounds().Width();
	// The row holding the buttons, when it is the content's last child: it stays on the screen.
	VD_View* row = fOKButton != nullptr ? fOKButton : fCancelButton;
	while (row != nullptr && row->Parent() != content)
		row = row->Parent();
	if (row != nullptr && content->ChildAt(content->CountChildren() - 1) != row)
		row = nullptr;
	const int32_t barHeight = row != nullptr ? row->Height() + 2 * kFittedRowGap : 0;
	if (height - barHeight < 4 * VD_ScrollingView::kLineStep)
		return;
	const VD_Rect rowFrame = row != nullptr ? row->Frame() : VD_Rect();
	VD_Layer::RemoveView(content);
	if (row != nullptr) {
		content->RemoveChild(row);
		// Laid out without the row, as wide as before.
		content->Layout();
		if (content->Width() < width) {
			content->SetSize(width, content->Height());
			content->Relayout();
			content->Relayout();
		}
	}
	content->MoveTo(0, 0);
	const int32_t fullWidth
	    = width + 2 * VD_ScrollingView::Margin() + GetScrollBarThickness();
	auto* scroller = new VD_ScrollingView(fullWidth, height - barHeight,
	    VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP | VD_View::FOLLOW_RIGHT | VD_View::FOLLOW_BOTTOM,
	    VD_ScrollingView::kVerticalBar);
	scroller->SetFrameless();
	scroller->SetDocumentView(content, false);
	scroller->UpdateScrollBars();
	SetSize(fullWidth, height);
	AddView(scroller);
	fFitScroller = scroller;
	fFitContent = content;
	if (row != nullptr) {
		auto* bar = new FittedButtonBar(content);
		bar->SetSize(fullWidth, barHeight);
		bar->MoveTo(0, height - barHeight);
		// Where it stood from the right edge.
		row->MoveTo(fullWidth - (width - rowFrame.left), kFittedRowGap);
		bar->AddChild(row);
		AddView(bar);
		fFitBar = bar;
		fFitRow = row;
	}
}

void VD_Dialog::_UnfitScreen()
{
	if (fFitScroller == nullptr)
		return;
	VD_ScrollingView* scroller = fFitScroller;
	VD_View* bar = fFitBar;
	VD_View* content = fFitContent;
	VD_View* row = fFitRow;
	fFitScroller = nullptr;
	fFitBar = nullptr;
	fFitContent = nullptr;
	fFitRow = nullptr;
	VD_Layer::RemoveView(scroller);
	scroller->RemoveDocumentView();
	if (bar != nullptr) {
		VD_Layer::RemoveView(bar);
		bar->RemoveChild(row);
		// Back at the content's end, where it was.
		content->VD_View::AddChild(row);
		delete bar;
	}
	delete scroller;
	content->MoveTo(0, 0);
	AddView(content);
}

void VD_Dialog::GetSizeLimits(VD_Point& minimum, VD_Point& maximum)
{
	minimum.Set(10, 10);
	maximum.Set(10000, 10000);
}

bool VD_Dialog::TabMovesFocus() const
{
	return true;
}

bool VD_Dialog::IsExternallyOwned() const
{
	return true;
}

// #pragma mark - Modal and modeless runs

int32_t VD_Dialog::TitleBarWidth(const char* title)
{
	if (title == nullptr || title[0] == '\0' || CurrentRegularFont == nullptr)
		return 0;
	return CurrentRegularFont->StringWidth(title) + kTitleBarRoom;
}

void VD_Dialog::_FitTitle()
{
	const int32_t needed = TitleBarWidth(fTitle.Buffer());
	if (Bounds().Width() >= needed || CountViews() != 1)
		return;
	// The content widens with the dialog and realigns its rows: right-aligned buttons stay right.
	// A realign aligns the children before its own rows have their new widths: the second pass
	// realigns inside the rows that were widened.
	VD_View* content = ViewAt(0);
	content->SetSize(needed, content->Height());
	content->Relayout();
	content->Relayout();
	SetSize(needed, Bounds().Height());
}

VD_Rect VD_Dialog::_FirstFrame() const
{
	const VD_Rect bounds = Bounds();
	return VD_Rect(kFirstPosition, kFirstPosition, kFirstPosition + bounds.Width() - 1,
	    kFirstPosition + bounds.Height() - 1);
}

int32_t VD_Dialog::DoModal()
{
	return _RunModal(kPlaceOnScreen, false);
}

int32_t VD_Dialog::DoModalOverOwner(bool upperThird)
{
	return _RunModal(kPlaceOverOwner, upperThird);
}

int32_t VD_Dialog::_RunModal(int32_t placement, bool upperThird)
{
	fIsModal = true;
	fIsPopup = false;
	WillOpen();
	Layout();
	_FitTitle();
	FitToScreen();
	auto* window = new VD_DialogWnd(this, fTitle.Buffer(), _FirstFrame(), fOwner);
	window->quietValidation = fQuietValidation;
	_SetWindow(window);
	if (placement == kPlaceOverOwner && fOwner != nullptr) {
		const VD_Point corner = fOwner->GetPosition();
		const VD_Rect owner = fOwner->GetClientFrame();
		const VD_Rect own = window->GetClientFrame();
		const int32_t divisor = upperThird ? 3 : 2;
		const int32_t x = corner.x + (owner.Width() - own.Width()) / 2;
		const int32_t y = corner.y + (owner.Height() + 1) / divisor - own.Height() / 2;
		window->MoveTo(x, y);
	} else {
		window->CenterOnScreen(placement == kPlaceOverOwner && upperThird);
	}
	window->KeepOnWorkArea();
	_LoadValues();
	const int32_t result = window->DoModal();
	// The window closes itself once its loop has ended; the answer waits until it has gone.
	if (fWindow == window)
		(void)vdp::RunNestedLoop([this, window] { return fWindow != window; });
	return result;
}

void VD_Dialog::DoModeless(bool applyOnClose)
{
	fIsModal = false;
	fIsPopup = false;
	WillOpen();
	Layout();
	_FitTitle();
	FitToScreen();
	auto* window
	    = new VD_ModelessDialogWnd(this, fTitle.Buffer(), _FirstFrame(), fOwner, applyOnClose);
	window->quietValidation = fQuietValidation;
	_SetWindow(window);
	window->CenterOnScreen(false);
	window->KeepOnWorkArea();
	_LoadValues();
	window->Show();
	if (VD_TextControl* editing = NativeEditingControl()) {
		if (VD_Wnd* editingWindow = editing->GetWnd())
			editingWindow->Focus();
		editing->SelectAllAndFocus();
	}
}

void VD_Dialog::_LoadValues()
{
	UpdateValues(false);
	// The field holding the keys takes what is typed at once: its whole text goes.
	if (FocusView() == nullptr && fInitialFocus != nullptr && fInitialFocus->FindLayer() == this) {
		const FocusAsTab asTab;
		fInitialFocus->SetFocus(true);
	}
	if (auto* field = dynamic_cast<VD_TextControl*>(FocusView()))
		field->SelectAllAndFocus();
	// The window drew the controls when the layer came into it, before their values: they are
	// drawn again, so nothing shows a value the dialog does not hold.
	if (window == nullptr)
		return;
	DrawViews();
	window->Invalidate();
}

void VD_Dialog::EndModal()
{
	if (fWindow != nullptr)
		fWindow->EndModal();
}

void VD_Dialog::_SetWindow(VD_Wnd* window)
{
	fWindow = window;
	fRunEnded = false;
	fRunResult = -1;
	fPumpWaited = false;
	_NameWindow();
}

bool VD_Dialog::HandleModalWindowMessage(VD_Message* message, bool quietValidation)
{
	if (message == nullptr)
		return false;
	switch (message->fWhat) {
	case MSG_CANCEL:
		Ended(MSG_CANCEL);
		_EndRun(MSG_CANCEL);
		return true;
	case MSG_OK:
		if (!OnValidate()) {
			if (!quietValidation)
				vdp::Beep(0);
			return true;
		}
		UpdateValues(true);
		Ended(MSG_OK);
		_EndRun(MSG_OK);
		return true;
	default:
		return false;
	}
}

void VD_Dialog::_EndRun(int32_t result)
{
	if (fWindow == nullptr || fWindow->modalDone)
		return;
	fRunEnded = true;
	fRunResult = result;
	fWindow->EndModalLoop(result, true);
}

int32_t VD_Dialog::PumpOneMessage()
{
	if (fWindow == nullptr || fWindow->modalDone)
		return -1;
	vdp::MessagePump& pump = vdp::MessagePump::Shared();
	const bool work = fPumpWaited || pump.HasWork();
	fPumpWaited = false;
	if (!work) {
		// A quit stays pending for the loops around the caller's.
		if (vdp::QuitPending())
			return -1;
		pump.WaitForWork();
		fPumpWaited = true;
		return fWindow->modalResult;
	}
	VD_Wnd* window = fWindow;
	fRunEnded = false;
	(void)pump.PumpOne(false);
	if (fRunEnded)
		return fRunResult;
	if (fWindow == window && window->modalDone)
		return window->modalResult;
	return -1;
}

// #pragma mark - Pop-up

void VD_Dialog::DoPopup(VD_Wnd* window, VD_Point where, bool closeOnlyOnCancel)
{
	if (window == nullptr || this->window != nullptr || fWindow != nullptr)
		return;
	fIsModal = false;
	fIsPopup = true;
	fCloseOnlyOnCancel = closeOnlyOnCancel;
	WillOpen();
	Layout();
	const VD_Rect bounds = Bounds();
	const VD_Point screen = window->ToScreen(where);
	const int32_t count = GetMonitorCount();
	for (int32_t i = 0; i < count; i++) {
		MonitorInfo monitor;
		if (!GetMonitorFrame(i, monitor) || !monitor.frame.Contains(screen))
			continue;
		// The work area's right and bottom lie one beyond its last unit.
		const int32_t overRight = screen.x + bounds.Width() - monitor.workArea.right;
		if (overRight > 0)
			where.x -= overRight;
		const int32_t overBottom = screen.y + bounds.Height() - monitor.workArea.bottom;
		if (overBottom > 0)
			where.y -= overBottom;
		break;
	}
	MoveTo(where.x, where.y);
	window->AddLayer(this, true, false, false);
	_LoadValues();
}

void VD_Dialog::ClosePopup()
{
	if (VD_Wnd* host = _HostWindow())
		host->RemoveLayer(this);
	if (popupControl != nullptr)
		Close();
}

void VD_Dialog::CloseAsClickedOutside(bool reload)
{
	if (!fIsPopup || window == nullptr)
		return;
	if (reload)
		UpdateValues(false);
	MouseDownOutside(VD_Point(-1, -1), 1, 0, nullptr);
}

void VD_Dialog::_TellPopupControl()
{
	if (popupControl != nullptr)
		popupControl->DialogClosed();
}

void VD_Dialog::MouseDownOutside(
    VD_Point point, int32_t button, int32_t modifiers, VD_Message* event)
{
	if (!fIsPopup) {
		VD_Layer::MouseDownOutside(point, button, modifiers, event);
		return;
	}
	if (!OnValidate())
		return;
	UpdateValues(true);
	if (fCloseOnlyOnCancel)
		return;
	if (VD_Wnd* host = _HostWindow())
		host->RemoveLayer(this);
	_TellPopupControl();
}

void VD_Dialog::Close()
{
	SetFocusView(nullptr);
	if (fIsPopup) {
		if (!OnValidate())
			return;
		UpdateValues(true);
		if (VD_Wnd* host = _HostWindow())
			host->RemoveLayer(this);
		_TellPopupControl();
		return;
	}
	if (fWindow == nullptr)
		return;
	if (IsModal())
		_EndRun(0);
	else
		fWindow->Close();
}

// #pragma mark - Layer

void VD_Dialog::HandleMessage(VD_Message* message)
{
	if (message != nullptr && message->fWhat == MSG_CANCEL && fIsPopup && fCloseOnlyOnCancel) {
		ClosePopup();
		return;
	}
	if (window != nullptr)
		window->HandleMessage(message);
}

void VD_Dialog::AttachToWindow()
{
	VD_Layer::AttachToWindow();
	if (fIsPopup && window != nullptr) {
		const VD_Rect client = window->GetClientFrame();
		const VD_Rect frame = Bounds();
		int32_t x = frame.left;
		int32_t y = frame.top;
		if (frame.right > client.Width() - 1)
			x -= frame.right - (client.Width() - 1);
		if (frame.bottom > client.Height() - 1)
			y -= frame.bottom - (client.Height() - 1);
		if (x != frame.left || y != frame.top)
			MoveTo(x, y);
	}
	if (fInitialFocus != nullptr)
		fInitialFocus->SetFocus(true);
}

void VD_Dialog::DrawViews()
{
	if (VD_Graphics* graphics = BeginDraw()) {
		if (fIsPopup) {
			const VD_Rect bounds = LocalBounds();
			graphics->SetColor(VD_ThemeColors::WindowBackground);
			graphics->FillRect(bounds);
			graphics->SetColor(VD_ThemeColors::WidgetOutline);
			graphics->FrameRect(bounds);
		} else {
			graphics->Clear(VD_ThemeColors::WindowBackground);
		}
	}
	VD_Layer::DrawViews();
}

bool VD_Dialog::_FocusTakesReturn()
{
	VD_View* focus = FocusView();
	return focus != nullptr && (focus->WantsReturnKey() || focus->WantsReturnForComposition());
}

void VD_Dialog::KeyDown(int32_t key, int32_t modifiers, int32_t extra)
{
	VD_Layer::KeyDown(key, modifiers, extra);
	// The key may have taken the dialog out of its window.
	if (window != nullptr && !window->HasLayer(this))
		return;
	if (fIsPopup) {
		if (key == kReturnKey) {
			if (fIgnoresReturn || _FocusTakesReturn())
				return;
			if (fAlternateButton != nullptr && (modifiers & kAlt) != 0) {
				fAlternateButton->Click(true);
				return;
			}
			if (fOKButton != nullptr)
				fOKButton->Click(true);
			if (OnValidate()) {
				UpdateValues(true);
				if (!fCloseOnlyOnCancel)
					ClosePopup();
			}
		} else if (key == kEscapeKey) {
			if (fCancelButton != nullptr)
				fCancelButton->Click(true);
			ClosePopup();
		}
		return;
	}
	if ((key == kReturnKey || key == 'a') && fAlternateButton != nullptr && modifiers == kAlt) {
		if (!_FocusTakesReturn())
			fAlternateButton->Click(false);
	} else if (key == kReturnKey && fOKButton != nullptr) {
		if (!_FocusTakesReturn())
			fOKButton->Click(false);
	} else if (key == kEscapeKey && fCancelButton != nullptr) {
		fCancelButton->Click(false);
	} else if (key == '.' && modifiers == kControl && fCancelButton != nullptr) {
		fCancelButton->Click(false);
	}
}

// #pragma mark - Validation

bool VD_Dialog::Validate(VD_TextControl* field, int32_t minimum, int32_t maximum)
{
	if (field == nullptr)
		return true;
	const int32_t value = field->IntValue();
	if (value < minimum) {
		field->SetValue(minimum, true, true);
		return false;
	}
	if (value > maximum) {
		field->SetValue(maximum, true, true);
		return false;
	}
	return true;
}

bool VD_Dialog::Validate(VD_TextControl* field, float minimum, float maximum)
{
	if (field == nullptr)
		return true;
	const float value = field->FloatValue();
	if (std::isnan(value))
		return true;
	if (value < minimum) {
		field->SetValue(minimum, true, true);
		return false;
	}
	if (value > maximum) {
		field->SetValue(maximum, true, true);
		return false;
	}
	return true;
}
