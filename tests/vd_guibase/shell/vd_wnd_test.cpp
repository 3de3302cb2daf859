#include "vd_guibase/shell/vd_wnd.h"

#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "vd_guibase/shell/window_test_support.h"

#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_fontlibrary.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_notificationcenter.h"
#include "vd_base/foundation/vd_thread.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/views/vd_layer.h"
#include "vd_platform/pump/vdp_messagepump.h"
#include "vd_platform/window/vdp_keyboard.h"
#include "vd_platform/window/vdp_nativewindow.h"
#include "vd_platform/window/vdp_windowmessages.h"
#include "vd_platform/window/vdp_windowsystemfake.h"

namespace {

struct Key {
	bool down;
	int32_t key;
	int32_t modifiers;
	bool operator==(const Key& other) const
	{
		return down == other.down && key == other.key && modifiers == other.modifiers;
	}
};

std::ostream& operator<<(std::ostream& out, const Key& key)
{
	return out << (key.down ? "down " : "up ") << key.key << " mods " << key.modifiers;
}

class TestWnd : public VD_Wnd {
public:
	TestWnd(int32_t kind = 0, VD_Wnd* owner = nullptr, bool* destroyed = nullptr)
	    : VD_Wnd("Test", VD_Rect(10, 20, 109, 69), false, kind, owner)
	    , fDestroyed(destroyed)
	{
	}
	~TestWnd() override
	{
		if (fDestroyed != nullptr)
			*fDestroyed = true;
	}

	void KeyDown(int32_t key, int32_t modifiers, int32_t) override
	{
		keys.push_back({true, key, modifiers});
		if (onKey)
			onKey();
	}
	void KeyUp(int32_t key, int32_t modifiers, int32_t) override
	{
		keys.push_back({false, key, modifiers});
	}
	void HandleCopyData(const void*, int32_t length) override { copyDataLengths.push_back(length); }
	void Resized(VD_Point oldSize, VD_Point newSize) override
	{
		sizes.emplace_back(oldSize, newSize);
	}
	void Moved(int32_t) override { moves++; }
	void HandleMessage(VD_Message* message) override { codes.push_back(message->fWhat); }
	bool CanClose() override { return acceptClose || VD_Wnd::CanClose(); }

	bool acceptClose = false;
	std::vector<Key> keys;
	std::vector<int32_t> copyDataLengths;
	std::vector<std::pair<VD_Point, VD_Point>> sizes;
	int32_t moves = 0;
	std::vector<int32_t> codes;
	std::function<void()> onKey;

private:
	bool* fDestroyed;
};

// Records what reaches it; lives as long as the test says.
class Recorder : public VD_Handler {
public:
	void HandleMessage(VD_Message* message) override
	{
		codes.push_back(message->fWhat);
		int64_t window = 0;
		if (message->FindPointer("Window", window))
			windows.push_back(window);
	}
	std::vector<int32_t> codes;
	std::vector<int64_t> windows;
};

class OwnedLayer : public VD_Layer {
public:
	OwnedLayer(bool external, bool* deleted)
	    : VD_Layer(3)
	    , fExternal(external)
	    , fDeleted(deleted)
	{
	}
	~OwnedLayer() override
	{
		if (fDeleted != nullptr)
			*fDeleted = true;
	}
	bool IsExternallyOwned() const override { return fExternal; }

private:
	bool fExternal;
	bool* fDeleted;
};

class WndTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		(void)RecordMainThread();
		vdp::Keyboard::ReleaseAll();
		auto fake = std::make_unique<vdp::FakeWindowSystem>();
		fFake = fake.get();
		ASSERT_TRUE(vdp::WindowSystem::Install(std::move(fake)));
	}

	void TearDown() override
	{
		for (vdp::NativeWindow* window : vdp::NativeWindow::LiveWindows())
			vdp::NativeWindow::Destroy(window);
		Drain();
		(void)vdp::WindowSystem::Install(nullptr);
		vdp::Keyboard::ReleaseAll();
	}

	void Drain()
	{
		while (vdp::MessagePump::Shared().PumpOne(false)) { }
	}

	vdp::FakeWindowSystem* fFake = nullptr;
};

TEST_F(WndTest, KindsAreStoredAsTheirCreatedForms)
{
	struct Case {
		int32_t kind;
		int32_t stored;
		bool systemMenu;
		bool destroyOnClose;
	};
	for (Case c : {Case {0, 0, true, true}, Case {1, 1, true, true}, Case {2, 2, false, true},
	         Case {4, 4, false, false}, Case {5, 5, false, false}, Case {6, 6, true, true},
	         Case {7, 6, false, true}, Case {8, 6, true, true}, Case {10, 10, false, false}}) {
		TestWnd window(c.kind);
		EXPECT_EQ(window.windowKind, c.stored) << c.kind;
		EXPECT_EQ(window.hasSystemMenu, c.systemMenu) << c.kind;
		EXPECT_EQ(window.destroyOnClose, c.destroyOnClose) << c.kind;
		EXPECT_EQ(VD_Wnd::FromHWND(window.GetHWND()), &window);
	}
}

// What each kind's caption offers the window manager: a dialog neither closes nor minimises from
// its caption, a tool window closes, a main window does everything; resizing (and maximising,
// where the kind has the box) only when made resizable.
TEST_F(WndTest, EachKindTellsTheWindowManagerWhatItsCaptionOffers)
{
	struct Case {
		int32_t kind;
		bool resizable;
		bool closable;
		bool minimizable;
		bool maximizable;
	};
	for (Case c : {Case {0, false, true, true, false}, Case {0, true, true, true, true},
	         Case {2, false, false, false, false}, Case {2, true, false, false, false},
	         Case {6, false, true, false, false}, Case {6, true, true, false, false},
	         Case {7, false, false, false, false}}) {
		SCOPED_TRACE(::testing::Message() << "kind " << c.kind << (c.resizable ? " resizable" : ""));
		VD_Wnd window("Test", VD_Rect(10, 20, 109, 69), c.resizable, c.kind, nullptr);
		const vdp::WindowParams& params = window.GetHWND()->Params();
		EXPECT_TRUE(params.decorated);
		EXPECT_EQ(params.resizable, c.resizable);
		EXPECT_EQ(params.closable, c.closable);
		EXPECT_EQ(params.minimizable, c.minimizable);
		EXPECT_EQ(params.maximizable, c.maximizable);
	}
}

TEST_F(WndTest, KindOneIsAnApplicationWindowOnceTheApplicationExists)
{
	VD_App app("Kovo Test");
	TestWnd window(1);
	EXPECT_EQ(window.windowKind, 0);
}

TEST_F(WndTest, NativeWindowHasTheClientFrameInPixels)
{
	TestWnd window;
	vdp::NativeWindow* native = window.GetHWND();
	ASSERT_NE(native, nullptr);
	EXPECT_EQ(native->X(), 10);
	EXPECT_EQ(native->Y(), 20);
	EXPECT_EQ(native->Width(), 100);
	EXPECT_EQ(native->Height(), 50);
	EXPECT_EQ(window.GetTitle(), VD_String("Test"));
	const VD_Rect frame = window.GetClientFrame();
	EXPECT_EQ(frame.right, 99);
	EXPECT_EQ(frame.bottom, 49);
	EXPECT_FALSE(native->IsVisible());
}

TEST_F(WndTest, SeventeenthLayerAndPopupLayerAreRefused)
{
	TestWnd window;
	for (int32_t i = 0; i < VD_Wnd::kMaxLayers; i++)
		window.AddLayer(new VD_Layer(3), false, false, false);
	auto extra = std::make_unique<VD_Layer>(3);
	window.AddLayer(extra.get(), false, false, false);
	EXPECT_EQ(window.CountLayers(), 16);
	EXPECT_EQ(extra->Window(), nullptr);
	EXPECT_EQ(window.GetLayer(-1), nullptr);
	EXPECT_EQ(window.GetLayer(16), nullptr);
	EXPECT_NE(window.GetLayer(15), nullptr);

	std::vector<std::unique_ptr<VD_Layer>> popups;
	for (int32_t i = 0; i < VD_Wnd::kMaxLayers + 1; i++) {
		popups.push_back(std::make_unique<VD_Layer>(3));
		window.AddLayer(popups.back().get(), true, true, false);
	}
	EXPECT_EQ(window.CountPopupLayers(), 16);
	EXPECT_EQ(popups.back()->Window(), nullptr);
	EXPECT_FALSE(popups.back()->IsInOwnPopupWindow());
	// Pop-up layers are the caller's: take them out before they go.
	for (auto& popup : popups)
		window.RemoveLayer(popup.get());
	EXPECT_EQ(window.CountPopupLayers(), 0);
	Drain();
}

TEST_F(WndTest, PopupLayerLivesInAWindowOfItsOwnAtItsScreenPlace)
{
	TestWnd window;
	VD_Layer popup(3);
	popup.SetSize(30, 20);
	popup.MoveTo(5, 7);
	window.AddLayer(&popup, true, true, false);
	ASSERT_NE(popup.Window(), nullptr);
	ASSERT_NE(popup.Window(), &window);
	EXPECT_EQ(popup.ownerWindow, &window);
	EXPECT_EQ(popup.popupPosition.x, 5);
	EXPECT_EQ(popup.Window()->windowKind, 5);
	vdp::NativeWindow* native = popup.Window()->GetHWND();
	EXPECT_EQ(native->X(), 15);
	EXPECT_EQ(native->Y(), 27);
	EXPECT_EQ(native->Width(), 30);
	EXPECT_TRUE(native->IsVisible());
	EXPECT_EQ(popup.Bounds().left, 0);

	window.RemoveLayer(&popup);
	EXPECT_EQ(window.CountPopupLayers(), 0);
	EXPECT_EQ(popup.ownerWindow, nullptr);
	Drain();
	EXPECT_FALSE(vdp::NativeWindow::IsLive(native)) << "the pop-up window closes after it";
	EXPECT_EQ(popup.Window(), nullptr);
}

TEST_F(WndTest, ClosingAnOwnerTakesItsPopupWindowsAndTheirLayers)
{
	bool popupDeleted = false;
	bool menuDeleted = false;
	auto* owner = new TestWnd();
	auto* popup = new OwnedLayer(false, &popupDeleted);
	auto menu = std::make_unique<OwnedLayer>(true, &menuDeleted);
	owner->AddLayer(popup, true, true, false);
	owner->AddLayer(menu.get(), true, true, false);
	ASSERT_EQ(owner->CountPopupLayers(), 2);
	vdp::NativeWindow* popupWindow = popup->Window()->GetHWND();
	owner->Close();
	EXPECT_TRUE(popupDeleted);
	EXPECT_FALSE(menuDeleted);
	EXPECT_FALSE(vdp::NativeWindow::IsLive(popupWindow));
	EXPECT_EQ(menu->Window(), nullptr);
	EXPECT_EQ(menu->ownerWindow, nullptr);
	EXPECT_FALSE(menu->IsInOwnPopupWindow());
	EXPECT_TRUE(vdp::NativeWindow::LiveWindows().empty());
}

TEST_F(WndTest, DestructionDeletesOwnedLayersOnly)
{
	bool plainDeleted = false;
	bool menuDeleted = false;
	bool windowDeleted = false;
	auto* window = new TestWnd(0, nullptr, &windowDeleted);
	auto* plain = new OwnedLayer(false, &plainDeleted);
	auto menu = std::make_unique<OwnedLayer>(true, &menuDeleted);
	window->AddLayer(plain, false, false, false);
	window->AddLayer(menu.get(), false, false, false);
	window->Close();
	EXPECT_TRUE(windowDeleted);
	EXPECT_TRUE(plainDeleted);
	EXPECT_FALSE(menuDeleted);
	EXPECT_EQ(menu->Window(), nullptr);
	EXPECT_FALSE(menu->IsAttached());
}

TEST_F(WndTest, CloseWhileHandlingAMessageWaitsForItsEnd)
{
	bool destroyed = false;
	auto* window = new TestWnd(0, nullptr, &destroyed);
	vdp::NativeWindow* native = window->GetHWND();
	bool stillThere = false;
	window->onKey = [&] {
		window->Close();
		stillThere = !destroyed && window->destroyPending;
	};
	fFake->InjectKeyDown(native, vdp::kVkF5);
	Drain();
	EXPECT_TRUE(stillThere);
	EXPECT_TRUE(destroyed);
	EXPECT_FALSE(vdp::NativeWindow::IsLive(native));
}

TEST_F(WndTest, NotificationsByKind)
{
	Recorder recorder;
	VD_NotificationCenter* centre = VD_NotificationCenter::Get();
	for (int32_t code :
	    {VD_Wnd::MSG_WINDOW_SHOWN, VD_Wnd::MSG_WINDOW_HIDDEN, VD_Wnd::MSG_WINDOW_RETITLED})
		centre->AddObserver(&recorder, code);
	{
		TestWnd dialog(2);
		dialog.Show();
		dialog.Hide();
		dialog.SetTitle("Renamed");
		EXPECT_EQ(dialog.GetTitle(), VD_String("Renamed"));
		EXPECT_EQ(recorder.codes, std::vector<int32_t> {VD_Wnd::MSG_WINDOW_RETITLED});
		ASSERT_EQ(recorder.windows.size(), 1u);
		EXPECT_EQ(recorder.windows[0], int64_t(reinterpret_cast<intptr_t>(&dialog)));
	}
	recorder.codes.clear();
	{
		TestWnd palette(7);
		palette.Show();
		palette.Hide();
	}
	EXPECT_EQ(recorder.codes,
	    (std::vector<int32_t> {
	        VD_Wnd::MSG_WINDOW_SHOWN, VD_Wnd::MSG_WINDOW_HIDDEN, VD_Wnd::MSG_WINDOW_HIDDEN}));
	centre->RemoveObserver(&recorder);
}

TEST_F(WndTest, SizeLimitsAreAskedWhenTheWindowAppears)
{
	VD_Wnd window("", VD_Rect(0, 0, 99, 99), true, 0, nullptr);
	window.Show();
	const vdp::MinMaxInfo& limits = window.GetHWND()->SizeLimits();
	EXPECT_EQ(limits.minWidth, 64);
	EXPECT_EQ(limits.minHeight, 8);
	EXPECT_EQ(limits.maxWidth, 8192);
	EXPECT_EQ(limits.maxHeight, 8192);
}

TEST_F(WndTest, PointerSlots)
{
	TestWnd window;
	for (int32_t i = 0; i < VD_Wnd::kPointerSlots; i++)
		EXPECT_EQ(window.TakePointerSlot(100 + i), i);
	EXPECT_EQ(window.TakePointerSlot(7), 20);
	EXPECT_EQ(window.CountPointerSlots(), 20);
	EXPECT_EQ(window.FreePointerSlot(105), 5);
	EXPECT_EQ(window.FreePointerSlot(105), 20);
	EXPECT_EQ(window.GetPointerSlot(5), -1);
	EXPECT_EQ(window.GetPointerSlot(6), 106);
	EXPECT_EQ(window.GetPointerSlot(20), -1);
	EXPECT_EQ(window.GetPointerSlot(-1), -1);
	EXPECT_EQ(window.TakePointerSlot(7), 5);
}

TEST_F(WndTest, MakeOpaque)
{
	const uint8_t source[4] = {1, 2, 3, 4};
	uint8_t target[4] = {9, 9, 9, 9};
	EXPECT_FALSE(VD_Wnd::MakeOpaque(nullptr, target));
	EXPECT_EQ(target[0], 9);
	EXPECT_TRUE(VD_Wnd::MakeOpaque(source, target));
	EXPECT_EQ(std::memcmp(target, "\x01\x02\x03\xFF", 4), 0);
}

TEST_F(WndTest, HighDpiScreenDoublesThePixels)
{
	UseTallScreen(*fFake, 144);
	{
		TestWnd window;
		EXPECT_EQ(window.GetPixelScale(), 2);
		EXPECT_EQ(HiResTextFlag, 1);
		EXPECT_EQ(window.GetHWND()->X(), 20);
		EXPECT_EQ(window.GetHWND()->Width(), 200);
		EXPECT_EQ(window.ToPixels(VD_Rect(1, 2, 3, 4)).bottom, 8);
		EXPECT_EQ(window.FromPixels(VD_Point(7, 9)).x, 3);
		EXPECT_EQ(window.GetClientFrame().right, 99);
		EXPECT_EQ(window.ToScreen(VD_Point(1, 1)).x, 11);
	}
	fFake->SetReportedDpi(120);
	TestWnd window;
	EXPECT_EQ(window.GetPixelScale(), 1);
	HiResTextFlag = 0;
}

// Text drawn at twice the pixels is measured at twice the pixels too, from the moment a window
// learns its scale.
TEST_F(WndTest, ADoubledWindowMakesTextMeasureAtItsScale)
{
	ASSERT_TRUE(InitFontLibrary());
	std::unique_ptr<VD_Font> font = CreateSystemFont("DejaVu Sans", 11, 0, true);
	ASSERT_TRUE(font && font->Variant());
	const char* text = "Layer 1 (Wm)";
	const int32_t own = font->StringWidth(text);
	const int32_t doubled = font->Variant()->StringWidth(text) / 2;
	ASSERT_NE(own, doubled) << "the sample tells the two measures apart";
	HiResTextFlag = 0;
	{
		TestWnd window;
		EXPECT_EQ(window.GetPixelScale(), 1);
		EXPECT_EQ(font->StringWidth(text), own);
	}
	UseTallScreen(*fFake, 192);
	TestWnd window;
	EXPECT_EQ(window.GetPixelScale(), 2);
	EXPECT_EQ(font->StringWidth(text), doubled);
	HiResTextFlag = 0;
}

// #pragma mark - Keys

class KeyTest : public WndTest {
protected:
	void SetUp() override
	{
		WndTest::SetUp();
		fWindow = new TestWnd();
		fNative = fWindow->GetHWND();
	}
	void TearDown() override
	{
		if (vdp::NativeWindow::IsLive(fNative))
			fWindow->Close();
		WndTest::TearDown();
	}

	void Press(std::initializer_list<int32_t> held, int32_t key, const char* text = nullptr)
	{
		for (int32_t k : held)
			fFake->InjectKeyDown(fNative, k);
		fFake->InjectKeyDown(fNative, key);
		if (text != nullptr)
			fFake->InjectText(fNative, text);
		fFake->InjectKeyUp(fNative, key);
		for (int32_t k : held)
			fFake->InjectKeyUp(fNative, k);
		Drain();
	}

	// The keys that are not the modifiers themselves.
	std::vector<Key> Keys() const
	{
		std::vector<Key> keys;
		for (const Key& key : fWindow->keys) {
			if (key.key != vdp::kVkShift && key.key != vdp::kVkControl && key.key != vdp::kVkMenu)
				keys.push_back(key);
		}
		return keys;
	}

	TestWnd* fWindow = nullptr;
	vdp::NativeWindow* fNative = nullptr;
};

TEST_F(KeyTest, TranslateVirtualKey)
{
	struct Case {
		int32_t virtualKey;
		int32_t key;
	};
	for (Case c : {Case {13, -1}, Case {27, -2}, Case {9, -3}, Case {8, -4}, Case {46, -5},
	         Case {36, -6}, Case {35, -7}, Case {33, -8}, Case {34, -9}, Case {37, -10},
	         Case {38, -11}, Case {39, -12}, Case {40, -13}, Case {112, -20}, Case {116, -24},
	         Case {131, -39}, Case {132, 0}, Case {65, 0}, Case {16, 0}, Case {45, 0}}) {
		EXPECT_EQ(TranslateVirtualKey(c.virtualKey), c.key) << c.virtualKey;
	}
}

TEST_F(KeyTest, PlainLetterDownAsCharacterUpAsVirtualKey)
{
	Press({}, 'A', "a");
	EXPECT_EQ(Keys(), (std::vector<Key> {{true, 97, 0}, {false, 65, 0}}));
}

TEST_F(KeyTest, ControlCIsTheLetterNotTheControlCharacter)
{
	Press({vdp::kVkControl}, 'C', "c");
	EXPECT_EQ(Keys(), (std::vector<Key> {{true, 99, 2}, {false, 67, 2}}));
}

TEST_F(KeyTest, ControlDigitComesFromTheKeyDown)
{
	Press({vdp::kVkControl}, '5', "5");
	EXPECT_EQ(Keys(), (std::vector<Key> {{true, 53, 2}, {false, 53, 2}}));
}

TEST_F(KeyTest, ControlPunctuationComesFromTheKeyDown)
{
	// Control with "." types nothing: the key itself reaches the window, once.
	Press({vdp::kVkControl}, vdp::kVkOemPeriod, ".");
	EXPECT_EQ(
	    Keys(), (std::vector<Key> {{true, vdp::kVkOemPeriod, 2}, {false, vdp::kVkOemPeriod, 2}}));
	// "[" comes as the control character it types, turned back into the bracket.
	fWindow->keys.clear();
	Press({vdp::kVkControl}, vdp::kVkOem4, "[");
	EXPECT_EQ(Keys(), (std::vector<Key> {{true, '[', 2}, {false, vdp::kVkOem4, 2}}));
}

TEST_F(KeyTest, ControlBackspaceStaysBackspace)
{
	Press({vdp::kVkControl}, vdp::kVkBack);
	EXPECT_EQ(Keys(), (std::vector<Key> {{true, -4, 2}, {true, 8, 2}, {false, -4, 2}}));
}

TEST_F(KeyTest, ControlAltOnALetterComesFromTheKeyDown)
{
	Press({vdp::kVkControl, vdp::kVkMenu}, 'K');
	EXPECT_EQ(Keys(), (std::vector<Key> {{true, 75, 6}, {false, 75, 6}}));
}

TEST_F(KeyTest, AltReturnGivesNoKeyAndNoBeep)
{
	Press({vdp::kVkMenu}, vdp::kVkReturn);
	EXPECT_TRUE(Keys().empty());
	EXPECT_EQ(fNative->Beeps(), 0);
}

TEST_F(KeyTest, AltLetterIsASystemCharacterThatBeepsWhenUnconsumed)
{
	Press({vdp::kVkMenu}, 'F', "f");
	EXPECT_EQ(Keys(), (std::vector<Key> {{true, 102, 4}, {false, 70, 4}}));
	EXPECT_EQ(fNative->Beeps(), 1);
}

TEST_F(KeyTest, FunctionKeyDownAndUp)
{
	Press({}, vdp::kVkF5);
	EXPECT_EQ(Keys(), (std::vector<Key> {{true, -24, 0}, {false, -24, 0}}));
}

TEST_F(KeyTest, ShiftTabAndEscape)
{
	Press({vdp::kVkShift}, vdp::kVkTab);
	Press({}, vdp::kVkEscape);
	EXPECT_EQ(Keys(),
	    (std::vector<Key> {{true, -3, 1}, {true, 9, 1}, {false, -3, 1}, {true, -2, 0},
	        {true, 27, 0}, {false, -2, 0}}));
}

class HookApp : public VD_App {
public:
	HookApp()
	    : VD_App("Kovo Test")
	{
	}
	bool KeyDownHook(int32_t key, int32_t) override
	{
		hooked.push_back(key);
		return key == 'q';
	}
	bool KeyUpHook(int32_t key, int32_t) override { return key == 'Q'; }
	VD_Wnd* FrontWindow() override { return front; }
	void OnQuit() override { quits++; }

	std::vector<int32_t> hooked;
	VD_Wnd* front = nullptr;
	int32_t quits = 0;
};

TEST_F(KeyTest, ApplicationHooksSeeKeysFirstAndMayConsumeThem)
{
	HookApp app;
	Press({}, 'Q', "q");
	Press({}, 'W', "w");
	EXPECT_EQ(app.hooked, (std::vector<int32_t> {'q', 'w'}));
	EXPECT_EQ(Keys(), (std::vector<Key> {{true, 'w', 0}, {false, 'W', 0}}));
}

// #pragma mark - Other messages

TEST_F(KeyTest, CopyDataMustBeLongerThanThirtySixBytes)
{
	char bytes[40] = {};
	for (int32_t length : {36, 37}) {
		VD_CopyData payload {bytes, length};
		vdp::NativeWindow::Send(fNative, vdp::kWmCopyData, 0, reinterpret_cast<intptr_t>(&payload));
	}
	EXPECT_EQ(fWindow->copyDataLengths, std::vector<int32_t> {37});
}

TEST_F(KeyTest, SystemResizeAndMoveReachTheWindowInLayoutUnits)
{
	fNative->SetFrame(fNative->X() + 5, fNative->Y(), 120, 60);
	EXPECT_EQ(fWindow->moves, 1);
	ASSERT_EQ(fWindow->sizes.size(), 1u);
	EXPECT_EQ(fWindow->sizes[0].first.x, 100);
	EXPECT_EQ(fWindow->sizes[0].first.y, 50);
	EXPECT_EQ(fWindow->sizes[0].second.x, 120);
	EXPECT_EQ(fWindow->sizes[0].second.y, 60);
	EXPECT_EQ(fWindow->clientFrame.right, 119);
	EXPECT_EQ(fWindow->messageDepth, 0);
}

TEST_F(KeyTest, CloseDuringAModalRunEndsItOnce)
{
	fWindow->inModal = true;
	fWindow->modalResult = -1;
	// The base refuses to close while modal: the run goes on.
	fFake->InjectClose(fNative);
	Drain();
	EXPECT_FALSE(fWindow->modalDone);
	EXPECT_EQ(fWindow->modalResult, -1);

	fWindow->acceptClose = true;
	fFake->InjectClose(fNative);
	Drain();
	EXPECT_TRUE(vdp::NativeWindow::IsLive(fNative));
	EXPECT_EQ(fWindow->modalResult, VD_Wnd::MSG_CANCEL);
	EXPECT_TRUE(fWindow->modalDone);
	EXPECT_TRUE(fWindow->closeAfterModal);
	fWindow->modalResult = 5;
	fFake->InjectClose(fNative);
	Drain();
	EXPECT_EQ(fWindow->modalResult, 5);
	fWindow->inModal = false;
}

TEST_F(KeyTest, CloseRefusedByAnUpperLayer)
{
	fWindow->AddLayer(new VD_Layer(3), false, false, false);
	fWindow->AddLayer(new VD_Layer(3), false, false, false);
	fFake->InjectClose(fNative);
	Drain();
	EXPECT_TRUE(vdp::NativeWindow::IsLive(fNative));
	// A removed layer is the caller's again.
	std::unique_ptr<VD_Layer> removed(fWindow->GetLayer(1));
	fWindow->RemoveLayer(removed.get());
	EXPECT_EQ(fWindow->CountLayers(), 1);
}

TEST_F(KeyTest, SessionEnd)
{
	HookApp app;
	// A critical end is accepted without asking anybody.
	EXPECT_EQ(vdp::NativeWindow::Send(fNative, vdp::kWmQueryEndSession, 0,
	              vdp::kEndSessionCritical | vdp::kEndSessionLogoff),
	    1);
	EXPECT_EQ(app.quits, 0);
	// No front window: accepted.
	EXPECT_EQ(
	    vdp::NativeWindow::Send(fNative, vdp::kWmQueryEndSession, 0, vdp::kEndSessionLogoff), 1);

	app.front = fWindow;
	fWindow->inModal = true;
	EXPECT_EQ(
	    vdp::NativeWindow::Send(fNative, vdp::kWmQueryEndSession, 0, vdp::kEndSessionLogoff), 0);
	EXPECT_EQ(app.quits, 0);
	EXPECT_EQ(fWindow->messageDepth, 0);
	EXPECT_TRUE(fWindow->Lock(0)) << "the refusal leaves the window mutex free";
	EXPECT_TRUE(fWindow->Unlock());
	fWindow->inModal = false;
	EXPECT_EQ(
	    vdp::NativeWindow::Send(fNative, vdp::kWmQueryEndSession, 0, vdp::kEndSessionLogoff), 1);
	EXPECT_EQ(app.quits, 1);
}

TEST_F(KeyTest, UserMessagesReachTheNamedHandlerAndAreDeleted)
{
	Recorder other;
	auto toOther = std::make_unique<VD_Message>(41);
	toOther->SetPtr("handler", &other);
	EXPECT_TRUE(VD_Wnd::PostUserMessage(fWindow, std::move(toOther), false));
	EXPECT_TRUE(VD_Wnd::PostUserMessage(fWindow, std::make_unique<VD_Message>(42), false));
	Drain();
	EXPECT_EQ(other.codes, std::vector<int32_t> {41});
	EXPECT_EQ(fWindow->codes, std::vector<int32_t> {42});
	// Synchronous on the interface thread: delivered before the answer.
	EXPECT_TRUE(VD_Wnd::PostUserMessage(fWindow, std::make_unique<VD_Message>(43), true));
	EXPECT_EQ(fWindow->codes, (std::vector<int32_t> {42, 43}));
}

TEST_F(KeyTest, UserMessagesOfAGoneHandlerArePurgedAndTheirSenderWoken)
{
	auto other = std::make_unique<Recorder>();
	auto message = std::make_unique<VD_Message>(41);
	message->SetPtr("handler", other.get());
	EXPECT_TRUE(VD_Wnd::PostUserMessage(fWindow, std::move(message), false));
	EXPECT_EQ(vdp::MessagePump::Shared().PendingCount(), 1);
	other.reset();
	EXPECT_EQ(vdp::MessagePump::Shared().PendingCount(), 0);

	// A worker waiting on a window that goes is told the message was not delivered.
	bool answer = true;
	std::thread worker(
	    [&] { answer = VD_Wnd::PostUserMessage(fWindow, std::make_unique<VD_Message>(44), true); });
	while (vdp::MessagePump::Shared().PendingCount() == 0)
		std::this_thread::yield();
	fWindow->Close();
	worker.join();
	EXPECT_FALSE(answer);
	EXPECT_FALSE(vdp::NativeWindow::IsLive(fNative));
}

TEST_F(KeyTest, WorkerSendIsDeliveredOnTheInterfaceThread)
{
	bool answer = false;
	std::thread worker(
	    [&] { answer = VD_Wnd::PostUserMessage(fWindow, std::make_unique<VD_Message>(45), true); });
	while (vdp::MessagePump::Shared().PendingCount() == 0)
		std::this_thread::yield();
	Drain();
	worker.join();
	EXPECT_TRUE(answer);
	EXPECT_EQ(fWindow->codes, std::vector<int32_t> {45});
}

TEST_F(KeyTest, ActivationPostsCaptionStatesToEveryWindow)
{
	TestWnd other;
	fWindow->mouseLayer = reinterpret_cast<VD_Layer*>(1);
	fWindow->leftDown = true;
	fWindow->Show();
	EXPECT_EQ(fWindow->mouseLayer, nullptr);
	EXPECT_FALSE(fWindow->leftDown);
	EXPECT_GE(vdp::MessagePump::Shared().PendingCount(), 2);
	Drain();
}

TEST_F(KeyTest, EventTimeIsStampedOnEveryMessage)
{
	CurrentEventTime = 0;
	Press({}, vdp::kVkF5);
	// After 2001 and before 2100.
	EXPECT_GT(CurrentEventTime, 7.0e8);
	EXPECT_LT(CurrentEventTime, 3.2e9);
}

} // namespace
