#include "vd_widgets/menus/vd_popupdialog.h"

#include <cstring>

#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_widgets/controls/vd_controlhelpers_p.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_widgets/dialogs/vd_dialog.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

VD_PopupDialog::VD_PopupDialog(
    const char* label, bool closeOnlyOnCancel, int32_t message, int32_t followFlags)
    : VD_BaseWidget(true, followFlags)
    , fLabel(label != nullptr ? label : "")
    , fCloseOnlyOnCancel(closeOnlyOnCancel)
    , fMessage(message)
{
	SetFont(WidgetFont());
	const int32_t h = StandardWidgetHeight();
	SetSize(_TextWidth(fLabel.Buffer()) + h + (3 * h) / 4, h);
}

VD_PopupDialog::~VD_PopupDialog()
{
	if (fDialog != nullptr) {
		fDialog->popupControl = nullptr;
		if (fDialog->Window() != nullptr) {
			VD_Wnd* host = fDialog->IsInOwnPopupWindow() && fDialog->ownerWindow != nullptr
			    ? fDialog->ownerWindow
			    : fDialog->Window();
			host->RemoveLayer(fDialog.get());
		}
	}
}

const char* VD_PopupDialog::ClassName() const
{
	return "VD_PopupDialog";
}

bool VD_PopupDialog::IsKindOf(const char* name) const
{
	if (name == nullptr)
		return false;
	return strcmp(name, "VD_PopupDialog") == 0 || VD_BaseWidget::IsKindOf(name);
}

void VD_PopupDialog::SetDialog(VD_Dialog* dialog)
{
	if (fDialog.get() == dialog)
		return;
	if (fDialog != nullptr)
		fDialog->popupControl = nullptr;
	fDialog.reset(dialog);
	if (dialog != nullptr)
		dialog->popupControl = this;
}

void VD_PopupDialog::DialogClosed()
{
	fOpen = false;
	Redraw(true);
	SendMessage(fMessage);
	fReopenClock.Start();
}

void VD_PopupDialog::CloseDialog()
{
	if (fDialog != nullptr)
		fDialog->Close();
}

void VD_PopupDialog::DetachedFromWindow()
{
	VD_Wnd* wnd = GetWnd();
	if (fDialog != nullptr && wnd != nullptr && fDialog->Window() != nullptr) {
		VD_Wnd* host = fDialog->IsInOwnPopupWindow() && fDialog->ownerWindow != nullptr
		    ? fDialog->ownerWindow
		    : wnd;
		host->RemoveLayer(fDialog.get());
	}
	VD_BaseWidget::DetachedFromWindow();
}

void VD_PopupDialog::MouseDown(VD_Point, int32_t, int32_t, VD_Message*)
{
	if (!IsEnabled())
		return;
	if (fReopenClock.IsRunning() && fReopenClock.ElapsedSeconds() < kReopenGuardSeconds)
		return;
	if (fOpen || fDialog == nullptr) {
		fOpen = false;
		Redraw(true);
		if (fCloseOnlyOnCancel && fDialog != nullptr && fDialog->Window() != nullptr)
			fDialog->Close();
		return;
	}
	SendMessage(fMessage);
	fOpen = true;
	Redraw(true);
	const VD_Point at = ViewToWindow(VD_Point(0, Height() - 1));
	fDialog->DoPopup(GetWnd(), at, fCloseOnlyOnCancel);
}

void VD_PopupDialog::DrawContent(VD_Graphics* graphics)
{
	const int32_t W = Width() - 1;
	const int32_t H = Height() - 1;
	const VD_Rect r(0, 0, W, H);
	const int32_t c = GetWidgetSpacing();
	graphics->SetSmoothing(true);
	if (fOpen)
		graphics->FillGradientRect(r, float(2 * c), true, VD_ThemeColors::ButtonGradient2,
		    VD_ThemeColors::ButtonGradient1);
	else
		graphics->FillGradientRect(r, float(2 * c), true, VD_ThemeColors::ButtonGradient1,
		    VD_ThemeColors::ButtonGradient2);
	if (IsEnabled()) {
		graphics->SetColor(VD_ThemeColors::WidgetOutline);
		graphics->FrameRoundRect(r, float(2 * c));
	}
	VD_ControlHelpers::DrawPopupMark(graphics, W, H, fOpen, IsEnabled());

	VD_Rect t(4 * c, 0, W - H - 1, H);
	graphics->SetClipRect(t);
	if (fOpen)
		t.Offset(1, 1);
	graphics->SetColor(IsEnabled() ? VD_ThemeColors::Text : VD_ThemeColors::DisabledText);
	const int32_t width = _TextWidth(fLabel.Buffer());
	const bool fits = width <= t.right - t.left + 1;
	graphics->DrawTextInRect(fLabel.Buffer(), t, fits ? 4 : 0, 4);
	graphics->ResetClip();
}
