#include "vd_widgets/dialogs/vd_dialog.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_notificationcenter.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_screen.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_platform/pump/vdp_messagepump.h"
#include "vd_platform/pump/vdp_pumpwaiter.h"
#include "vd_platform/thread/vdp_beep.h"
#include "vd_platform/window/vdp_keyboard.h"
#include "vd_platform/window/vdp_nativewindow.h"
#include "vd_platform/window/vdp_windowloop.h"
#include "vd_platform/window/vdp_windowmessages.h"
#include "vd_platform/window/vdp_windowsystemfake.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/dialogs/vd_dialogwnd.h"
#include "vd_widgets/dialogs/vd_modelessdialogwnd.h"
#include "vd_widgets/menus/vd_popupdialog.h"
#include "vd_widgets/support/widget_fixture.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace {

constexpr int32_t kDialogReturnKey = -1;
constexpr int32_t kEscapeKey = -2;
constexpr int32_t kAlternateMessage = 4711;

// A view that wants Return for itself, as a multi-line field does.
class ReturnTaker : public VD_View {
public:
	ReturnTaker()
	    : VD_View(FOLLOW_LEFT | FOLLOW_TOP)
	{
		SetSize(40, 20);
	}
	bool AcceptsFocus() override { return true; }
	bool WantsReturnKey() override { return true; }
	void KeyDown(int32_t key, int32_t, int32_t) override { keys.push_back(key); }
	std::vector<int32_t> keys;
};

// A dialog that counts its hooks; validation answers what the test says.
class CountingDialog : public VD_Dialog {
public:
	explicit CountingDialog(VD_Wnd* owner, bool withButtons = true)
	    : VD_Dialog("Counting", owner)
	{
		layout = new VD_LayoutView(1, 8, VD_Point(8, 8), FOLLOW_LEFT | FOLLOW_TOP);
		layout->AddChild(new VD_View(FOLLOW_LEFT | FOLLOW_TOP));
		layout->ChildAt(0)->SetSize(120, 20);
		if (withButtons)
			AddOKCancelButtons(layout);
		AddView(layout);
	}

	void UpdateValues(bool store) override { (store ? stores : loads)++; }
	bool OnValidate() override
	{
		validations++;
		return valid;
	}
	void WillOpen() override { opens++; }
	void Ended(int32_t result) override { ended.push_back(result); }
	void WindowActivated() override { activations++; }

	// Opens the dialog's window in the modal state without a loop, as the progress dialog does.
	VD_DialogWnd* OpenForPumping()
	{
		Layout();
		const VD_Rect bounds = Bounds();
		auto* window = new VD_DialogWnd(this, "Pumped",
		    VD_Rect(64, 64, 64 + bounds.Width() - 1, 64 + bounds.Height() - 1), Owner());
		_SetWindow(window);
		window->BeginModal();
		return window;
	}

	VD_LayoutView* layout;
	bool valid = true;
	int32_t stores = 0;
	int32_t loads = 0;
	int32_t validations = 0;
	int32_t opens = 0;
	int32_t activations = 0;
	std::vector<int32_t> ended;
};

// Keeps the code of every message that climbs to the dialog.
class RecordingDialog : public CountingDialog {
public:
	using CountingDialog::CountingDialog;
	void HandleMessage(VD_Message* message) override
	{
		codes.push_back(message->fWhat);
		CountingDialog::HandleMessage(message);
	}
	std::vector<int32_t> codes;
};

// Records the codes and "Dialog" pointers of the notifications it observes.
class NoticeRecorder : public VD_Handler {
public:
	void HandleMessage(VD_Message* message) override
	{
		int64_t address = 0;
		if (message != nullptr && message->FindPointer("Dialog", address))
			dialogs.push_back(address);
	}
	std::vector<int64_t> dialogs;
};

class DialogTest : public WidgetFixture {
protected:
	// Runs the step inside the modal loop that is about to start, once the dialog's window
	// exists.
	void WhileOpen(std::function<void()> step) { fFake->InjectEvent(std::move(step)); }
	// A key through the dialog window's procedure.
	void KeyInDialog(VD_Dialog* dialog, int32_t virtualKey)
	{
		ASSERT_NE(dialog->DialogWindow(), nullptr);
		vdp::NativeWindow* native = dialog->DialogWindow()->GetHWND();
		fFake->InjectKeyDown(native, virtualKey);
		fFake->InjectKeyUp(native, virtualKey);
	}
};

// #pragma mark - Buttons and keys

TEST_F(DialogTest, OKAndCancelButtonsFormARightAlignedRow)
{
	CountingDialog dialog(fWindow);
	VD_Button* ok = dialog.OKButton();
	VD_Button* cancel = dialog.CancelButton();
	ASSERT_NE(ok, nullptr);
	ASSERT_NE(cancel, nullptr);
	EXPECT_STREQ(ok->Label().Buffer(), "OK");
	EXPECT_STREQ(cancel->Label().Buffer(), "Cancel");
	EXPECT_EQ(ok->Message(), VD_Dialog::MSG_OK);
	EXPECT_EQ(cancel->Message(), VD_Dialog::MSG_CANCEL);
	EXPECT_TRUE(ok->IsDefault());
	EXPECT_FALSE(cancel->IsDefault());
	EXPECT_GE(ok->Width(), 64);
	EXPECT_GE(cancel->Width(), 64);
	EXPECT_EQ(ok->Parent(), cancel->Parent());
	EXPECT_EQ(ok->Parent()->Alignment(), VD_View::ALIGN_RIGHT);
	// The dialog keeps its base's class name.
	EXPECT_STREQ(dialog.ClassName(), "VD_Layer");
	EXPECT_TRUE(dialog.IsModal());
	EXPECT_FALSE(dialog.IsPopup());
	EXPECT_TRUE(dialog.TabMovesFocus());
	VD_Point minimum;
	VD_Point maximum;
	dialog.GetSizeLimits(minimum, maximum);
	EXPECT_EQ(minimum.x, 10);
	EXPECT_EQ(minimum.y, 10);
	EXPECT_EQ(maximum.x, 10000);
	EXPECT_EQ(maximum.y, 10000);
}

TEST_F(DialogTest, ReturnWithValidValuesStoresAndEndsWithOK)
{
	CountingDialog dialog(fWindow);
	WhileOpen([&] { KeyInDialog(&dialog, vdp::kVkReturn); });
	EXPECT_EQ(dialog.DoModal(), VD_Dialog::MSG_OK);
	EXPECT_EQ(dialog.opens, 1);
	EXPECT_EQ(dialog.loads, 1);
	EXPECT_EQ(dialog.stores, 1);
	EXPECT_EQ(dialog.ended, (std::vector<int32_t> {VD_Dialog::MSG_OK}));
	// The answer comes once the window has gone.
	EXPECT_EQ(dialog.DialogWindow(), nullptr);
	EXPECT_FALSE(dialog.IsAttached());
}

TEST_F(DialogTest, FailedValidationBeepsOnceAndStaysOpen)
{
	CountingDialog dialog(fWindow);
	dialog.valid = false;
	uint32_t beepsBefore = 0;
	WhileOpen([&] {
		beepsBefore = vdp::BeepCount();
		KeyInDialog(&dialog, vdp::kVkReturn);
		fFake->InjectEvent([&] {
			EXPECT_EQ(vdp::BeepCount(), beepsBefore + 1);
			EXPECT_NE(dialog.DialogWindow(), nullptr);
			EXPECT_EQ(dialog.stores, 0);
			EXPECT_TRUE(dialog.ended.empty());
			KeyInDialog(&dialog, vdp::kVkEscape);
		});
	});
	EXPECT_EQ(dialog.DoModal(), VD_Dialog::MSG_CANCEL);
	EXPECT_EQ(dialog.validations, 1);
	EXPECT_EQ(dialog.stores, 0);
	EXPECT_EQ(dialog.ended, (std::vector<int32_t> {VD_Dialog::MSG_CANCEL}));
	EXPECT_EQ(vdp::BeepCount(), beepsBefore + 1);
}

TEST_F(DialogTest, QuietValidationFailsWithoutABeep)
{
	CountingDialog dialog(fWindow);
	dialog.valid = false;
	dialog.SetQuietValidation(true);
	const uint32_t beepsBefore = vdp::BeepCount();
	WhileOpen([&] {
		auto* window = static_cast<VD_DialogWnd*>(dialog.DialogWindow());
		EXPECT_TRUE(window->quietValidation);
		dialog.OKButton()->SendMessage(VD_Dialog::MSG_OK);
		EXPECT_NE(dialog.DialogWindow(), nullptr);
		dialog.CancelButton()->SendMessage(VD_Dialog::MSG_CANCEL);
	});
	EXPECT_EQ(dialog.DoModal(), VD_Dialog::MSG_CANCEL);
	EXPECT_EQ(vdp::BeepCount(), beepsBefore);
}

TEST_F(DialogTest, DrawsOnTheWindowBackground)
{
	CountingDialog dialog(fWindow);
	rgb_color corner {};
	WhileOpen([&] {
		dialog.DrawViews();
		VD_PixelBuffer* buffer = dialog.Image().Buffer();
		buffer->EnsureRowBytes();
		corner = rgb_color {buffer->data[2], buffer->data[1], buffer->data[0], buffer->data[3]};
		dialog.Close();
	});
	EXPECT_EQ(dialog.DoModal(), 0);
	EXPECT_TRUE(NearColor(corner, VD_ThemeColors::WindowBackground, 0)) << Describe(corner);
}

TEST_F(DialogTest, CloseEndsAModalRunWithZero)
{
	CountingDialog dialog(fWindow, false);
	WhileOpen([&] {
		// Without a Cancel button Escape does nothing.
		dialog.KeyDown(kEscapeKey, 0, 0);
		EXPECT_NE(dialog.DialogWindow(), nullptr);
		EXPECT_TRUE(dialog.DialogWindow()->IsModalLoopRunning());
		dialog.Close();
	});
	EXPECT_EQ(dialog.DoModal(), 0);
	EXPECT_TRUE(dialog.ended.empty());
	EXPECT_EQ(dialog.DialogWindow(), nullptr);
}

// A close of the window a dialog runs over, run from one of its messages as a menu command
// runs it, ends the dialog as its Cancel button would: the cancel climbs through the dialog's
// own handling, nothing is stored, and the window goes only once the command is done.
TEST_F(DialogTest, TheOwnersCloseDuringTheRunCancelsTheDialogFirst)
{
	auto* owner = new VD_Wnd("Owner", VD_Rect(0, 0, 299, 199), false, 0, nullptr);
	vdp::NativeWindow* native = owner->GetHWND();
	RecordingDialog dialog(owner);
	int32_t result = 0;
	bool ownerLivedAfterTheRun = false;
	vdp::MessagePump::Shared().PostCall(nullptr, [&] {
		WhileOpen([&] { fFake->InjectClose(native); });
		result = dialog.DoModal();
		ownerLivedAfterTheRun = vdp::NativeWindow::IsLive(native);
	});
	(void)vdp::MessagePump::Shared().PumpOne(false);
	EXPECT_EQ(result, VD_Dialog::MSG_CANCEL);
	EXPECT_EQ(dialog.codes, (std::vector<int32_t> {VD_Dialog::MSG_CANCEL}));
	EXPECT_EQ(dialog.stores, 0);
	EXPECT_EQ(dialog.ended, (std::vector<int32_t> {VD_Dialog::MSG_CANCEL}));
	EXPECT_TRUE(ownerLivedAfterTheRun);
	vdp::MessagePump::Shared().PostCall(nullptr, [] {});
	ASSERT_TRUE(vdp::NextMessage());
	EXPECT_FALSE(vdp::NativeWindow::IsLive(native));
}

TEST_F(DialogTest, KeyTable)
{
	struct Case {
		const char* name;
		int32_t key;
		int32_t modifiers;
		bool withAlternate;
		int32_t pressed;
	};
	const Case cases[] = {
	    {"Return", kDialogReturnKey, 0, false, VD_Dialog::MSG_OK},
	    {"Escape", kEscapeKey, 0, false, VD_Dialog::MSG_CANCEL},
	    {"Control+period", '.', 2, false, VD_Dialog::MSG_CANCEL},
	    {"period", '.', 0, false, 0},
	    {"Alt+a", 'a', 4, true, kAlternateMessage},
	    {"Alt+a without alternate", 'a', 4, false, 0},
	    {"Control+Alt+a", 'a', 6, true, 0},
	    {"Alt+Return", kDialogReturnKey, 4, true, kAlternateMessage},
	    // Alt must be the only modifier; Return then presses OK.
	    {"Shift+Alt+Return", kDialogReturnKey, 5, true, VD_Dialog::MSG_OK},
	    // Without an alternate button Alt+Return is Return.
	    {"Alt+Return alone", kDialogReturnKey, 4, false, VD_Dialog::MSG_OK},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		RecordingDialog dialog(fWindow);
		if (c.withAlternate) {
			auto* alternate = new VD_Button("Other", kAlternateMessage, 64, false);
			dialog.layout->AddChild(alternate);
			dialog.SetAlternateButton(alternate);
		}
		WhileOpen([&] {
			dialog.KeyDown(c.key, c.modifiers, 0);
			if (dialog.DialogWindow()->IsModalLoopRunning())
				dialog.Close();
		});
		(void)dialog.DoModal();
		if (c.pressed == 0)
			EXPECT_TRUE(dialog.codes.empty());
		else
			EXPECT_EQ(dialog.codes, (std::vector<int32_t> {c.pressed}));
	}
}

TEST_F(DialogTest, ReturnGoesToAFocusViewThatWantsIt)
{
	CountingDialog dialog(fWindow);
	auto* taker = new ReturnTaker();
	dialog.layout->AddChild(taker);
	dialog.SetInitialFocus(taker);
	WhileOpen([&] {
		EXPECT_TRUE(taker->HasFocus());
		dialog.KeyDown(kDialogReturnKey, 0, 0);
		EXPECT_TRUE(dialog.DialogWindow()->IsModalLoopRunning());
		// Escape still presses Cancel.
		dialog.KeyDown(kEscapeKey, 0, 0);
	});
	EXPECT_EQ(dialog.DoModal(), VD_Dialog::MSG_CANCEL);
	EXPECT_EQ(taker->keys, (std::vector<int32_t> {kDialogReturnKey, kEscapeKey}));
	EXPECT_EQ(dialog.stores, 0);
}

TEST_F(DialogTest, OverOwnerPlacement)
{
	struct Case {
		bool upperThird;
		int32_t divisor;
	};
	for (const Case& c : {Case {false, 2}, Case {true, 3}}) {
		CountingDialog dialog(fWindow);
		VD_Rect placed;
		VD_Point corner;
		WhileOpen([&] {
			placed = dialog.DialogWindow()->GetClientFrame();
			corner = dialog.DialogWindow()->GetPosition();
			dialog.Close();
		});
		EXPECT_EQ(dialog.DoModalOverOwner(c.upperThird), 0);
		// The owner's client area is 400 x 300 at (100, 100).
		EXPECT_EQ(corner.x, 100 + (400 - placed.Width()) / 2);
		EXPECT_EQ(corner.y, 100 + 301 / c.divisor - placed.Height() / 2);
	}
}

TEST_F(DialogTest, ANamedWindowOpensWhereItWasSaved)
{
	VD_App app("Kovo Test");
	app.GetPrefs().Set("Named Dialog_location", VD_Point(300, 200));
	CountingDialog dialog(fWindow);
	dialog.SetWindowName("Named Dialog");
	VD_Point corner;
	WhileOpen([&] {
		corner = dialog.DialogWindow()->GetPosition();
		dialog.DialogWindow()->MoveTo(320, 240);
		dialog.Close();
	});
	EXPECT_EQ(dialog.DoModal(), 0);
	EXPECT_EQ(corner.x, 300);
	EXPECT_EQ(corner.y, 200);
	// Saved again when the window went.
	EXPECT_STREQ(app.GetPrefs().GetString("Named Dialog_location").Buffer(), "320 240");
}

TEST_F(DialogTest, TheSameDialogRunsAgain)
{
	CountingDialog dialog(fWindow);
	WhileOpen([&] { dialog.Close(); });
	EXPECT_EQ(dialog.DoModal(), 0);
	WhileOpen([&] { KeyInDialog(&dialog, vdp::kVkReturn); });
	EXPECT_EQ(dialog.DoModal(), VD_Dialog::MSG_OK);
	EXPECT_EQ(dialog.opens, 2);
	EXPECT_EQ(dialog.loads, 2);
}

// #pragma mark - Single-step pump

// The pump's sleep, which tells another thread when the pump's thread has gone to sleep.
class DialogTestSleepSignal : public vdp::PumpWaiter {
public:
	bool Wait(int32_t timeoutMs) override
	{
		std::unique_lock lock(fLock);
		fAsleep = true;
		fChanged.notify_all();
		if (timeoutMs < 0)
			fChanged.wait(lock, [this] { return fWoken; });
		else
			fChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return fWoken; });
		return std::exchange(fWoken, false);
	}
	void Wake() override
	{
		std::lock_guard lock(fLock);
		fWoken = true;
		fChanged.notify_all();
	}
	// Gives up after long enough for any loaded machine: the test then fails instead of hanging.
	void WaitUntilAsleep()
	{
		std::unique_lock lock(fLock);
		fChanged.wait_for(lock, std::chrono::seconds(60), [this] { return fAsleep; });
	}

private:
	std::mutex fLock;
	std::condition_variable fChanged;
	bool fAsleep = false;
	bool fWoken = false;
};

TEST_F(DialogTest, PumpWaitsForTheNextMessageBeforeHandlingIt)
{
	CountingDialog dialog(fWindow);
	VD_DialogWnd* window = dialog.OpenForPumping();
	Pump();
	// The message comes once the pump's thread sleeps, however late a loaded machine gets there.
	DialogTestSleepSignal sleep;
	vdp::MessagePump::Shared().SetWaiter(&sleep);
	bool handled = false;
	std::thread sender([&] {
		sleep.WaitUntilAsleep();
		fFake->InjectEvent([&] { handled = true; });
	});
	EXPECT_EQ(dialog.PumpOneMessage(), -1);
	sender.join();
	vdp::MessagePump::Shared().SetWaiter(nullptr);
	EXPECT_FALSE(handled);
	EXPECT_EQ(dialog.PumpOneMessage(), -1);
	EXPECT_TRUE(handled);
	EXPECT_EQ(dialog.DialogWindow(), window);
	dialog.EndModal();
	Pump();
	EXPECT_EQ(dialog.DialogWindow(), nullptr);
}

TEST_F(DialogTest, PumpAnswersTheResultOnTheStepThatEndsTheRun)
{
	CountingDialog dialog(fWindow);
	VD_DialogWnd* window = dialog.OpenForPumping();
	Pump();
	ASSERT_TRUE(VD_Wnd::PostUserMessage(
	    window, std::make_unique<VD_Message>(VD_Dialog::MSG_CANCEL), false));
	EXPECT_EQ(dialog.PumpOneMessage(), VD_Dialog::MSG_CANCEL);
	EXPECT_EQ(dialog.ended, (std::vector<int32_t> {VD_Dialog::MSG_CANCEL}));
	// Later steps answer at once while the window is still there.
	fFake->InjectEvent([] {});
	EXPECT_EQ(dialog.PumpOneMessage(), -1);
	EXPECT_EQ(dialog.PumpOneMessage(), -1);
	EXPECT_EQ(fFake->PendingEvents(), 1);
	EXPECT_EQ(dialog.DialogWindow(), window);
	dialog.EndModal();
	Pump();
	EXPECT_EQ(dialog.DialogWindow(), nullptr);
	EXPECT_EQ(dialog.PumpOneMessage(), -1);
}

TEST_F(DialogTest, PumpLeavesAQuitForTheLoopsAround)
{
	CountingDialog dialog(fWindow);
	dialog.OpenForPumping();
	Pump();
	vdp::PostQuit(3);
	EXPECT_EQ(dialog.PumpOneMessage(), -1);
	EXPECT_TRUE(vdp::QuitPending());
	EXPECT_EQ(vdp::QuitCode(), 3);
	// Work that is waiting is still handled before the quit.
	bool handled = false;
	fFake->InjectEvent([&] { handled = true; });
	EXPECT_EQ(dialog.PumpOneMessage(), -1);
	EXPECT_TRUE(handled);
	EXPECT_TRUE(vdp::QuitPending());
	vdp::ClearQuit();
	dialog.EndModal();
	Pump();
}

TEST_F(DialogTest, OKThroughThePumpStoresOnce)
{
	CountingDialog dialog(fWindow);
	VD_DialogWnd* window = dialog.OpenForPumping();
	Pump();
	dialog.valid = false;
	const uint32_t beepsBefore = vdp::BeepCount();
	ASSERT_TRUE(
	    VD_Wnd::PostUserMessage(window, std::make_unique<VD_Message>(VD_Dialog::MSG_OK), false));
	EXPECT_EQ(dialog.PumpOneMessage(), -1);
	EXPECT_EQ(vdp::BeepCount(), beepsBefore + 1);
	dialog.valid = true;
	ASSERT_TRUE(
	    VD_Wnd::PostUserMessage(window, std::make_unique<VD_Message>(VD_Dialog::MSG_OK), false));
	EXPECT_EQ(dialog.PumpOneMessage(), VD_Dialog::MSG_OK);
	EXPECT_EQ(dialog.stores, 1);
	dialog.EndModal();
	Pump();
}

// #pragma mark - Modeless

class ModelessDialogTest : public DialogTest {
protected:
	void SetUp() override
	{
		DialogTest::SetUp();
		VD_NotificationCenter::Get()->AddObserver(&fNotices, VD_Dialog::MSG_DIALOG_CLOSED);
	}
	void TearDown() override
	{
		VD_NotificationCenter::Get()->RemoveObserver(&fNotices);
		DialogTest::TearDown();
	}
	NoticeRecorder fNotices;
};

TEST_F(ModelessDialogTest, OKStoresOnceAndAnnouncesTheClosing)
{
	CountingDialog dialog(fWindow);
	dialog.DoModeless(true);
	VD_Wnd* window = dialog.DialogWindow();
	ASSERT_NE(window, nullptr);
	EXPECT_TRUE(window->IsKindOf("VD_ModelessDialogWnd"));
	EXPECT_EQ(window->windowKind, VD_ModelessDialogWnd::kKind);
	EXPECT_TRUE(window->GetHWND()->IsVisible());
	EXPECT_FALSE(dialog.IsModal());
	EXPECT_EQ(dialog.loads, 1);
	dialog.OKButton()->Click(false);
	Pump();
	EXPECT_EQ(dialog.DialogWindow(), nullptr);
	EXPECT_EQ(dialog.stores, 1);
	EXPECT_EQ(dialog.ended, (std::vector<int32_t> {VD_Dialog::MSG_OK}));
	EXPECT_EQ(fNotices.dialogs, (std::vector<int64_t> {int64_t(intptr_t(&dialog))}));
}

TEST_F(ModelessDialogTest, CancelNeverCommitsAValueThatAppliesOnClose)
{
	CountingDialog dialog(fWindow);
	dialog.DoModeless(true);
	dialog.CancelButton()->SendMessage(VD_Dialog::MSG_CANCEL);
	Pump();
	EXPECT_EQ(dialog.DialogWindow(), nullptr);
	EXPECT_EQ(dialog.stores, 0);
	EXPECT_EQ(dialog.ended, (std::vector<int32_t> {VD_Dialog::MSG_CANCEL}));
	EXPECT_EQ(fNotices.dialogs.size(), 1u);
}

TEST_F(ModelessDialogTest, FailedValidationKeepsItOpen)
{
	CountingDialog dialog(fWindow);
	dialog.valid = false;
	dialog.DoModeless(true);
	VD_Wnd* window = dialog.DialogWindow();
	const uint32_t beepsBefore = vdp::BeepCount();
	dialog.OKButton()->SendMessage(VD_Dialog::MSG_OK);
	Pump();
	EXPECT_EQ(vdp::BeepCount(), beepsBefore + 1);
	// The close box asks the validation too.
	fFake->InjectClose(window->GetHWND());
	Pump();
	EXPECT_EQ(dialog.DialogWindow(), window);
	EXPECT_EQ(dialog.stores, 0);
	EXPECT_TRUE(dialog.ended.empty());
	dialog.valid = true;
	fFake->InjectClose(window->GetHWND());
	Pump();
	EXPECT_EQ(dialog.DialogWindow(), nullptr);
	EXPECT_EQ(dialog.stores, 1);
	EXPECT_EQ(dialog.ended, (std::vector<int32_t> {VD_Dialog::MSG_OK}));
	EXPECT_EQ(fNotices.dialogs.size(), 1u);
}

TEST_F(ModelessDialogTest, CloseWithoutApplyingReportsOKWithoutStoring)
{
	CountingDialog dialog(fWindow);
	dialog.valid = false;
	dialog.DoModeless(false);
	dialog.Close();
	Pump();
	EXPECT_EQ(dialog.DialogWindow(), nullptr);
	EXPECT_EQ(dialog.validations, 0);
	EXPECT_EQ(dialog.stores, 0);
	EXPECT_EQ(dialog.ended, (std::vector<int32_t> {VD_Dialog::MSG_OK}));
}

TEST_F(ModelessDialogTest, DeletingTheDialogFirstLeavesTheWindowHarmless)
{
	auto dialog = std::make_unique<CountingDialog>(fWindow);
	dialog->DoModeless(true);
	VD_Wnd* window = dialog->DialogWindow();
	dialog.reset();
	EXPECT_EQ(window->CountLayers(), 0);
	window->Close();
	Pump();
	EXPECT_TRUE(fNotices.dialogs.empty());
}

// #pragma mark - Pop-up

TEST_F(DialogTest, PopupStaysInsideTheWorkArea)
{
	CountingDialog dialog(fWindow);
	dialog.Layout();
	const VD_Rect size = dialog.Bounds();
	// The fake display's work area is 1920 x 1040; the window's client area starts at (100, 100).
	dialog.DoPopup(fWindow, VD_Point(1900 - 100, 1030 - 100), false);
	ASSERT_TRUE(dialog.IsPopup());
	ASSERT_NE(dialog.Window(), nullptr);
	EXPECT_EQ(fWindow->CountPopupLayers(), 1);
	const VD_Rect frame = dialog.Window()->GetClientFrame();
	const VD_Point corner = dialog.Window()->GetPosition();
	EXPECT_EQ(frame.Width(), size.Width());
	EXPECT_EQ(corner.x + frame.Width(), 1920);
	EXPECT_EQ(corner.y + frame.Height(), 1040);
	EXPECT_EQ(dialog.loads, 1);
	// A second DoPopup while shown does nothing.
	dialog.DoPopup(fWindow, VD_Point(0, 0), false);
	EXPECT_EQ(dialog.opens, 1);
	dialog.KeyDown(kEscapeKey, 0, 0);
	EXPECT_EQ(fWindow->CountPopupLayers(), 0);
	EXPECT_EQ(dialog.Window(), nullptr);
}

TEST_F(DialogTest, PopupClosingOnlyOnCancel)
{
	CountingDialog dialog(fWindow);
	dialog.DoPopup(fWindow, VD_Point(10, 10), true);
	dialog.KeyDown(kDialogReturnKey, 0, 0);
	EXPECT_EQ(fWindow->CountPopupLayers(), 1);
	EXPECT_EQ(dialog.stores, 1);
	dialog.MouseDownOutside(VD_Point(-5, -5), 1, 0, nullptr);
	EXPECT_EQ(fWindow->CountPopupLayers(), 1);
	EXPECT_EQ(dialog.stores, 2);
	dialog.HandleMessage(std::make_unique<VD_Message>(VD_Dialog::MSG_CANCEL).get());
	EXPECT_EQ(fWindow->CountPopupLayers(), 0);
	EXPECT_EQ(dialog.stores, 2);
}

TEST_F(DialogTest, PopupEndings)
{
	{
		SCOPED_TRACE("press outside");
		CountingDialog dialog(fWindow);
		dialog.DoPopup(fWindow, VD_Point(10, 10), false);
		dialog.valid = false;
		const uint32_t beepsBefore = vdp::BeepCount();
		dialog.MouseDownOutside(VD_Point(-5, -5), 1, 0, nullptr);
		EXPECT_EQ(fWindow->CountPopupLayers(), 1);
		EXPECT_EQ(vdp::BeepCount(), beepsBefore);
		dialog.valid = true;
		dialog.MouseDownOutside(VD_Point(-5, -5), 1, 0, nullptr);
		EXPECT_EQ(fWindow->CountPopupLayers(), 0);
		EXPECT_EQ(dialog.stores, 1);
	}
	{
		SCOPED_TRACE("Return");
		CountingDialog dialog(fWindow);
		dialog.DoPopup(fWindow, VD_Point(10, 10), false);
		dialog.SetIgnoresReturn(true);
		dialog.KeyDown(kDialogReturnKey, 0, 0);
		EXPECT_EQ(fWindow->CountPopupLayers(), 1);
		dialog.SetIgnoresReturn(false);
		dialog.KeyDown(kDialogReturnKey, 0, 0);
		EXPECT_EQ(fWindow->CountPopupLayers(), 0);
		EXPECT_EQ(dialog.stores, 1);
	}
	{
		SCOPED_TRACE("Close");
		CountingDialog dialog(fWindow);
		dialog.DoPopup(fWindow, VD_Point(10, 10), true);
		dialog.valid = false;
		dialog.Close();
		EXPECT_EQ(fWindow->CountPopupLayers(), 1);
		dialog.valid = true;
		dialog.Close();
		EXPECT_EQ(fWindow->CountPopupLayers(), 0);
		EXPECT_EQ(dialog.stores, 1);
	}
}

TEST_F(DialogTest, PopupControlHearsTheClosing)
{
	constexpr int32_t kControlMessage = 555;
	auto* control = Add(new VD_PopupDialog("Options", false, kControlMessage,
	                        VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP),
	    10, 10);
	auto* dialog = new CountingDialog(fWindow);
	control->SetDialog(dialog);
	EXPECT_EQ(dialog->popupControl, control);
	DrawAll();
	Click(VD_Point(15, 15));
	ASSERT_TRUE(control->IsOpen());
	ASSERT_TRUE(dialog->IsPopup());
	EXPECT_EQ(fWindow->CountPopupLayers(), 1);
	EXPECT_EQ(fRoot->Count(kControlMessage), 1);
	dialog->KeyDown(kEscapeKey, 0, 0);
	EXPECT_EQ(fWindow->CountPopupLayers(), 0);
	EXPECT_FALSE(control->IsOpen());
	EXPECT_EQ(fRoot->Count(kControlMessage), 2);
	// The control's Close stores the values once more.
	EXPECT_EQ(dialog->stores, 1);
}

// #pragma mark - Validate

TEST_F(DialogTest, ValidateReplacesOutOfRangeValuesByTheNearerBound)
{
	struct IntCase {
		const char* text;
		int32_t minimum;
		int32_t maximum;
		bool valid;
		int32_t after;
	};
	for (const IntCase& c : {IntCase {"150", 0, 100, false, 100}, IntCase {"50", 0, 100, true, 50},
	         IntCase {"-7", 0, 100, false, 0}, IntCase {"100", 0, 100, true, 100}}) {
		SCOPED_TRACE(c.text);
		auto* field = Add(new VD_TextControl(80, c.text, 0, FIELD_INT), 10, 10);
		EXPECT_EQ(VD_Dialog::Validate(field, c.minimum, c.maximum), c.valid);
		EXPECT_EQ(field->IntValue(), c.after);
		if (c.valid) {
			EXPECT_STREQ(field->Value(), c.text);
		}
		fRoot->RemoveChild(field);
		delete field;
	}
	struct FloatCase {
		const char* text;
		float minimum;
		float maximum;
		bool valid;
		float after;
	};
	for (const FloatCase& c :
	    {FloatCase {"1.5", 0.0f, 1.0f, false, 1.0f}, FloatCase {"0.25", 0.0f, 1.0f, true, 0.25f},
	        FloatCase {"-2", -1.0f, 1.0f, false, -1.0f}}) {
		SCOPED_TRACE(c.text);
		auto* field = Add(new VD_TextControl(80, c.text, 0, FIELD_FLOAT), 10, 10);
		EXPECT_EQ(VD_Dialog::Validate(field, c.minimum, c.maximum), c.valid);
		EXPECT_FLOAT_EQ(field->FloatValue(), c.after);
		fRoot->RemoveChild(field);
		delete field;
	}
}

} // namespace

// #pragma mark - Fitting the screen

// A dialog taller than the room its window has on the screen: the content scrolls in a window
// that fits, the row of OK and Cancel stays under it on the screen and still works, and a layout
// again or the content taken out gives the content back whole.
TEST_F(ModelessDialogTest, ADialogTallerThanTheScreenScrollsWithItsButtonsOnIt)
{
	for (const int32_t tall : {400, 1500}) {
		SCOPED_TRACE(tall);
		RecordingDialog dialog(fWindow);
		dialog.layout->ChildAt(0)->SetSize(120, tall);
		dialog.layout->ChildAt(0)->SetPreferredSize(120, tall);
		dialog.DoModeless(true);
		VD_Wnd* window = dialog.DialogWindow();
		ASSERT_NE(window, nullptr);
		const VD_Rect room = window->ClientRoom();
		const VD_Rect client = window->GetClientFrame();
		const VD_Point corner = window->GetPosition();
		EXPECT_GE(corner.y, room.top);
		EXPECT_LE(corner.y + client.Height() - 1, room.bottom);
		EXPECT_EQ(dialog.FitsScreenByScrolling(), tall > room.Height());
		// The buttons whole inside the client area.
		for (VD_Button* button : {dialog.OKButton(), dialog.CancelButton()}) {
			const VD_Rect shown = button->ViewToLayer(button->LocalBounds());
			EXPECT_GE(shown.top, 0);
			EXPECT_LT(shown.bottom, client.Height());
			EXPECT_LT(shown.right, client.Width());
		}
		if (dialog.FitsScreenByScrolling()) {
			// Laid out again, still fitted; the content's own layout held the row.
			dialog.Layout();
			EXPECT_TRUE(dialog.FitsScreenByScrolling());
			EXPECT_EQ(dialog.Bounds().Height(), client.Height());
			dialog.RemoveView(dialog.layout);
			EXPECT_FALSE(dialog.FitsScreenByScrolling());
			EXPECT_EQ(dialog.OKButton()->Parent()->Parent(), dialog.layout);
			dialog.AddView(dialog.layout);
			dialog.Layout();
			EXPECT_TRUE(dialog.FitsScreenByScrolling());
		}
		dialog.OKButton()->Click(false);
		Pump();
		EXPECT_EQ(dialog.DialogWindow(), nullptr);
		EXPECT_EQ(dialog.stores, 1);
		EXPECT_EQ(dialog.ended, (std::vector<int32_t> {VD_Dialog::MSG_OK}));
	}
}
