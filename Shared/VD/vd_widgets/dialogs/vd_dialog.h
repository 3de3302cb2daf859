#pragma once

#include <cstdint>

#include "vd_base/foundation/vd_point.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_guibase/views/vd_layer.h"

class VD_Button;
class VD_LayoutView;
class VD_PopupDialog;
class VD_ScrollingView;
class VD_TextControl;
class VD_View;
class VD_Wnd;

// The base of every dialog: a layer of controls that fills them from its model, lets the user
// edit, validates on OK and stores the controls back. The same object can run modally in a
// window of its own, modelessly in a tool window of its own, or as a pop-up layer over another
// window; Return and Escape act on its OK and Cancel buttons. The dialog belongs to its caller
// (a pop-up control owns its dialog); windows never delete it.
class VD_Dialog : public VD_Layer {
public:
	static constexpr int32_t MSG_OK = -1007;
	static constexpr int32_t MSG_CANCEL = -1008;
	// Sent through the notification centre when a modeless dialog's window goes, "Dialog" the
	// dialog's address.
	static constexpr int32_t MSG_DIALOG_CLOSED = -100993;

	VD_Dialog(const char* title, VD_Wnd* owner);
	~VD_Dialog() override;

	bool IsKindOf(const char* name) const override;

	// Buttons' messages climb here: a pop-up with closeOnlyOnCancel closes on Cancel; every
	// other message goes to the window.
	void HandleMessage(VD_Message* message) override;
	void AttachToWindow() override;
	void MouseDownOutside(
	    VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override;
	void KeyDown(int32_t key, int32_t modifiers, int32_t extra) override;
	void DrawViews() override;
	// A dialog taller than its screen's work area is laid out again at full height first, then
	// fitted to the screen once more (FitToScreen).
	void Layout() override;
	// A view taken out while the dialog is fitted to the screen comes out as it went in.
	void RemoveView(VD_View* view) override;
	bool TabMovesFocus() const override;
	bool IsExternallyOwned() const override;
	virtual bool IsModal() const { return fIsModal; }
	virtual bool IsPopup() const { return fIsPopup; }

	// Virtual operations added, in slot order.
	// A right-aligned row of OK (default) and Cancel pushed into the layout.
	virtual void AddOKCancelButtons(VD_LayoutView* layout);
	// MSG_OK, MSG_CANCEL, or 0 when Close ended the run.
	virtual int32_t DoModal();
	virtual int32_t DoModalOverOwner(bool upperThird);
	virtual void DoModeless(bool applyOnClose);
	// Nothing when the dialog is already in a window. where is in the window's client
	// coordinates.
	virtual void DoPopup(VD_Wnd* window, VD_Point where, bool closeOnlyOnCancel);
	// false fills the controls from the model; true stores them into it.
	virtual void UpdateValues(bool store);
	virtual bool OnValidate();
	virtual void WillOpen();
	virtual void Ended(int32_t result);
	virtual void WindowActivated();
	virtual void WindowDeactivated();
	virtual void FocusWindow();
	virtual void RelayoutWindow();
	virtual void Close();
	virtual void GetSizeLimits(VD_Point& minimum, VD_Point& maximum);
	virtual void SetIgnoresReturn(bool ignores);

	void SetDefaultButtons(VD_Button* ok, VD_Button* cancel);
	void SetAlternateButton(VD_Button* button) { fAlternateButton = button; }
	void SetInitialFocus(VD_View* view) { fInitialFocus = view; }
	void SetWindowName(const char* name);
	void SetQuietValidation(bool quiet);
	bool QuietValidation() const { return fQuietValidation; }
	// Ends the modal state of a window entered without a loop (the progress dialog's).
	void EndModal();
	// One step of the caller's loop while the dialog's window is modal without a loop of its
	// own: -1 once the run has ended; with nothing to do, waits for work and answers -1 without
	// handling it; else handles what is there and answers the result of the run if this step
	// ended it, else -1. A pending quit is left for the loops around the caller.
	int32_t PumpOneMessage();
	// The modal window's side of OK and Cancel, shared by every window that runs a dialog
	// modally: Cancel reports the end and ends the run; OK validates (beeping unless quiet when
	// that fails, and staying open), stores the values, reports and ends the run. False for
	// every other message.
	bool HandleModalWindowMessage(VD_Message* message, bool quietValidation);
	// The dialog's window grows where it is smaller than the laid-out dialog (a size stored from
	// an earlier opening), so no control lies outside it; a dialog that takes its content's size
	// also shrinks it to that size.
	void FitWindowToContent();
	// A laid-out dialog taller than the room its window has on the screen (the work area less the
	// window's frame) shows its content in a scrolling view of that height, with the row of its
	// OK and Cancel buttons kept under it, on the screen; a dialog that fits is left as it is.
	void FitToScreen();
	bool FitsScreenByScrolling() const { return fFitScroller != nullptr; }
	// The window takes the laid-out dialog's size at every opening, whatever size an earlier
	// opening stored: for a dialog whose content does not follow its window.
	void SetTakesContentSize(bool takes) { fTakesContentSize = takes; }
	// Called by a window of the dialog as it goes: the dialog forgets it.
	void ForgetWindow(VD_Wnd* window)
	{
		if (fWindow == window)
			fWindow = nullptr;
	}
	// The pop-up is taken out of its window; the pop-up control, when there is one, closes it
	// (validating and storing once more).
	void ClosePopup();
	// A shown pop-up closes as a click outside it does: when its values validate they are
	// stored and it leaves its window. reload first fills the controls from the model, so only
	// values already stored are validated and stored again.
	void CloseAsClickedOutside(bool reload);

	// Value checks for OnValidate: a value outside the range is replaced by the nearer bound
	// (redrawn and notified) and the answer is false.
	[[nodiscard]] static bool Validate(VD_TextControl* field, int32_t minimum, int32_t maximum);
	[[nodiscard]] static bool Validate(VD_TextControl* field, float minimum, float maximum);

	const VD_String& Title() const { return fTitle; }
	// The width a dialog's own window needs for the title in its frame to show whole: the
	// title in the interface font and the frame's buttons beside it. 0 without a title.
	static int32_t TitleBarWidth(const char* title);
	// Before the dialog is shown; a shown dialog's window keeps its title.
	void SetTitle(const char* title) { fTitle.Set(title != nullptr ? title : ""); }
	VD_Wnd* Owner() const { return fOwner; }
	// The dialog's own window while shown modally or modelessly.
	VD_Wnd* DialogWindow() const { return fWindow; }
	VD_Button* OKButton() const { return fOKButton; }
	VD_Button* CancelButton() const { return fCancelButton; }
	VD_Button* AlternateButton() const { return fAlternateButton; }
	VD_View* InitialFocus() const { return fInitialFocus; }
	const VD_String& WindowName() const { return fWindowName; }
	bool IgnoresReturn() const { return fIgnoresReturn; }
	bool ClosesOnlyOnCancel() const { return fCloseOnlyOnCancel; }

	// Set by the pop-up dialog control that shows the dialog.
	VD_View* ownerControl = nullptr;
	VD_PopupDialog* popupControl = nullptr;

protected:
	// Frees the window of its dialog pointer and takes the layer out of it.
	void _LeaveWindow();
	// The state flags of a modal run, for subclasses that open their own modal window.
	void _PrepareModal()
	{
		fIsModal = true;
		fIsPopup = false;
	}
	// For windows built by subclasses (the progress dialog's): the window showing the dialog,
	// its run not ended yet. Null when it goes.
	void _SetWindow(VD_Wnd* window);
	// The window's run ends with the result, once; PumpOneMessage answers it on the step that
	// ended it.
	void _EndRun(int32_t result);

private:
	static constexpr int32_t kPlaceOnScreen = 0;
	static constexpr int32_t kPlaceOverOwner = 1;

	// Widens a dialog narrower than its title's bar (TitleBarWidth).
	void _FitTitle();
	// The layer's size at (64, 64).
	VD_Rect _FirstFrame() const;
	int32_t _RunModal(int32_t placement, bool upperThird);
	// Fills the controls from the model and draws them with their values, the focused field's
	// whole text selected.
	void _LoadValues();
	// Sets the window's name when the dialog has one.
	void _NameWindow();
	// The focus view takes Return for itself (multi-line fields, composing input).
	bool _FocusTakesReturn();
	void _TellPopupControl();
	// The window showing the layer (the owner of its own pop-up window).
	VD_Wnd* _HostWindow() const;
	// Puts the content back as it was laid out before FitToScreen.
	void _UnfitScreen();

	bool fIsPopup = false;
	bool fCloseOnlyOnCancel = false;
	VD_String fTitle;
	VD_Wnd* fOwner;
	VD_Wnd* fWindow = nullptr;
	VD_Button* fOKButton = nullptr;
	VD_Button* fCancelButton = nullptr;
	VD_Button* fAlternateButton = nullptr;
	VD_View* fInitialFocus = nullptr;
	bool fIsModal = true;
	VD_String fWindowName;
	bool fIgnoresReturn = false;
	bool fQuietValidation = false;
	bool fTakesContentSize = false;
	bool fRunEnded = false;
	int32_t fRunResult = -1;
	// The last step found nothing to do and waited; the next one handles what came.
	bool fPumpWaited = false;
	// While fitted to the screen: the content, the row of buttons taken out of it, the
	// scrolling view holding the content and the bar holding the row (null when the whole
	// content scrolls).
	VD_View* fFitContent = nullptr;
	VD_View* fFitRow = nullptr;
	VD_ScrollingView* fFitScroller = nullptr;
	VD_View* fFitBar = nullptr;
};
