#include "vd_guibase/views/vd_layer.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/skip_missing.h"
#include "vd_guibase/shell/window_test_support.h"

#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_thread.h"
#include "vd_guibase/shell/vd_dc.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_platform/pump/vdp_messagepump.h"
#include "vd_platform/window/vdp_fakenativewindow.h"
#include "vd_platform/window/vdp_nativewindow.h"
#include "vd_platform/window/vdp_windowmessages.h"
#include "vd_platform/window/vdp_windowsystemfake.h"
#include "vd_platform/window/vdp_windowsystemsdl.h"

namespace {

constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kBlue = 0xFF0000FF;

// A layer whose content is one colour over its whole area.
class FilledLayer : public VD_Layer {
public:
	explicit FilledLayer(rgb_color color)
	    : VD_Layer(FOLLOW_LEFT | FOLLOW_TOP)
	    , fColor(color)
	{
	}

	void DrawViews() override
	{
		drawCount++;
		VD_Graphics* graphics = BeginDraw();
		if (graphics == nullptr)
			return;
		graphics->SetColor(fColor);
		const int32_t scale = Window() != nullptr ? Window()->GetPixelScale() : 1;
		graphics->FillRect(
		    VD_Rect(0, 0, Bounds().Width() * scale - 1, Bounds().Height() * scale - 1));
	}

	int32_t drawCount = 0;

private:
	rgb_color fColor;
};

class LayerTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		(void)RecordMainThread();
		auto fake = std::make_unique<vdp::FakeWindowSystem>();
		fFake = fake.get();
		ASSERT_TRUE(vdp::WindowSystem::Install(std::move(fake)));
		fWindow = new VD_Wnd("Layers", VD_Rect(100, 100, 199, 159), false, 0, nullptr);
		fNative = static_cast<vdp::FakeNativeWindow*>(fWindow->GetHWND());
	}

	void TearDown() override
	{
		if (vdp::NativeWindow::IsLive(fNative))
			fWindow->Close();
		Drain();
		(void)vdp::WindowSystem::Install(nullptr);
	}

	void Drain()
	{
		while (vdp::MessagePump::Shared().PumpOne(false)) { }
	}

	// Two layers: a blue one filling the window, a red one at (20, 10) of 30 x 20.
	void Build()
	{
		fBottom = new FilledLayer(rgb_color {0, 0, 255, 255});
		fBottom->SetSize(100, 60);
		fTop = new FilledLayer(rgb_color {255, 0, 0, 255});
		fTop->SetSize(30, 20);
		fTop->MoveTo(20, 10);
		fWindow->AddLayer(fBottom, false, false, false);
		fWindow->AddLayer(fTop, false, false, false);
	}

	vdp::FakeWindowSystem* fFake = nullptr;
	VD_Wnd* fWindow = nullptr;
	vdp::FakeNativeWindow* fNative = nullptr;
	FilledLayer* fBottom = nullptr;
	FilledLayer* fTop = nullptr;
};

TEST_F(LayerTest, NewLayerIsThirtyTwoSquareOfTheBackground)
{
	VD_Layer layer(VD_Layer::FOLLOW_RIGHT);
	EXPECT_EQ(layer.Bounds().right, 31);
	EXPECT_EQ(layer.Image().Width(), 32);
	EXPECT_EQ(layer.Image().Height(), 32);
	EXPECT_EQ(layer.Image().Depth(), 32);
	const uint8_t* pixel = layer.Image().PixelAddress(31, 31);
	EXPECT_EQ(pixel[2], VD_ThemeColors::WindowBackground.r);
	EXPECT_EQ(pixel[1], VD_ThemeColors::WindowBackground.g);
	EXPECT_EQ(pixel[0], VD_ThemeColors::WindowBackground.b);
	EXPECT_EQ(layer.Window(), nullptr);
	EXPECT_FALSE(layer.IsAttached());
	EXPECT_EQ(layer.NewDC(), nullptr);
	EXPECT_FALSE(layer.LockWindow(0));
	EXPECT_TRUE(layer.IsKindOf("VD_Layer"));
	EXPECT_TRUE(layer.IsKindOf("VD_Object"));
	EXPECT_FALSE(layer.IsKindOf("VD_Handler"));
}

TEST_F(LayerTest, DrawingReachesThePresentedImageWithTheFrontLayerOnTop)
{
	Build();
	fWindow->Show();
	Drain();
	EXPECT_EQ(fNative->PresentedPixel(5, 5), kBlue);
	EXPECT_EQ(fNative->PresentedPixel(20, 10), kRed);
	EXPECT_EQ(fNative->PresentedPixel(49, 29), kRed);
	EXPECT_EQ(fNative->PresentedPixel(50, 29), kBlue);
	EXPECT_EQ(fNative->PresentedPixel(49, 30), kBlue);
	EXPECT_EQ(fNative->PresentedPixel(99, 59), kBlue);

	// A repaint of the bottom layer alone leaves the front layer showing; outside a message it
	// reaches the screen at once.
	fNative->ClearPresents();
	fBottom->UpdateScreen();
	EXPECT_EQ(fNative->PresentCount(), 1);
	EXPECT_EQ(fNative->ScreenUpdates(), 1);
	EXPECT_EQ(fNative->PresentedPixel(25, 15), kRed);
}

TEST_F(LayerTest, UpdatesDuringAMessageAreDoneOnceWhenItEnds)
{
	Build();
	fWindow->Show();
	Drain();
	fNative->ClearPresents();
	int32_t pendingSeen = -1;
	int32_t presentsSeen = -1;
	// Any message will do: the update is asked from inside its handling.
	fWindow->messageDepth++;
	fTop->UpdateScreen();
	fTop->UpdateScreen();
	pendingSeen = fWindow->pendingRefreshes;
	presentsSeen = fNative->PresentCount();
	fWindow->messageDepth--;
	EXPECT_EQ(pendingSeen, 2);
	EXPECT_EQ(presentsSeen, 0);
	vdp::NativeWindow::Send(fNative, vdp::kWmEraseBackground, 0, 0);
	EXPECT_EQ(fWindow->pendingRefreshes, 0);
	EXPECT_GT(fNative->PresentCount(), 0);
	EXPECT_EQ(fNative->PresentedPixel(25, 15), kRed);
}

// Copies asked during a message reach the screen when it ends as copies of the asked areas
// alone, not of the whole window; overlapping asks become one copy, and the layer in front still
// shows where an asked area of the layer behind it lies under it.
TEST_F(LayerTest, UpdatesDuringAMessageCopyOnlyTheAskedAreasWhenItEnds)
{
	Build();
	fWindow->Show();
	Drain();
	fNative->ClearPresents();
	fWindow->messageDepth++;
	fBottom->UpdateScreen(VD_Rect(0, 0, 9, 9));
	fBottom->UpdateScreen(VD_Rect(5, 5, 14, 14));
	fBottom->UpdateScreen(VD_Rect(80, 40, 89, 49));
	// Under the front layer at (20, 10).
	fBottom->UpdateScreen(VD_Rect(25, 12, 27, 14));
	const std::vector<VD_Rect> pending = fWindow->PendingRefreshRects();
	fWindow->messageDepth--;
	const auto edges = [](const VD_Rect& r) {
		return std::vector<int32_t> {r.left, r.top, r.right, r.bottom};
	};
	ASSERT_EQ(pending.size(), 3u);
	EXPECT_EQ(edges(pending[0]), (std::vector<int32_t> {0, 0, 14, 14}));
	EXPECT_EQ(edges(pending[1]), (std::vector<int32_t> {80, 40, 89, 49}));
	EXPECT_EQ(edges(pending[2]), (std::vector<int32_t> {25, 12, 27, 14}));
	vdp::NativeWindow::Send(fNative, vdp::kWmEraseBackground, 0, 0);
	EXPECT_EQ(fWindow->PendingRefreshCount(), 0);
	EXPECT_TRUE(fWindow->PendingRefreshRects().empty());
	// The areas reach the screen together, in one update.
	EXPECT_GE(fNative->PresentCount(), 3);
	EXPECT_EQ(fNative->ScreenUpdates(), 1);
	int64_t copied = 0;
	for (const vdp::SurfaceRect& rect : fNative->Presents()) {
		copied += int64_t(rect.right - rect.left) * (rect.bottom - rect.top);
		EXPECT_TRUE(rect.right <= 15 || rect.left >= 25) << rect.left;
	}
	EXPECT_GT(copied, 0);
	EXPECT_LE(copied, 15 * 15 + 10 * 10 + 3 * 3);
	EXPECT_EQ(fNative->PresentedPixel(3, 3), kBlue);
	EXPECT_EQ(fNative->PresentedPixel(85, 45), kBlue);
	EXPECT_EQ(fNative->PresentedPixel(26, 13), kRed);
	// Many scattered areas are gathered into their bounds rather than kept one by one.
	fNative->ClearPresents();
	fWindow->messageDepth++;
	for (int32_t i = 0; i < 20; i++)
		fBottom->UpdateScreen(VD_Rect(i * 4, 50, i * 4 + 1, 51));
	EXPECT_LE(fWindow->PendingRefreshRects().size(), 16u);
	fWindow->messageDepth--;
	vdp::NativeWindow::Send(fNative, vdp::kWmEraseBackground, 0, 0);
	EXPECT_GT(fNative->PresentCount(), 0);
}

// Writes one opaque (or, with alpha 0, see-through) pixel of the colour into a layer's image.
void LayerTestPaint(VD_Layer& layer, int32_t x, int32_t y, uint32_t argb)
{
	uint8_t* pixel = layer.Image().PixelAddress(x, y);
	pixel[0] = uint8_t(argb);
	pixel[1] = uint8_t(argb >> 8);
	pixel[2] = uint8_t(argb >> 16);
	pixel[3] = uint8_t(argb >> 24);
}

// Only the pixels that differ from what the window shows reach the screen: nothing for an
// unchanged picture (however much of it is asked), the bounds of the changed pixels otherwise.
// Alpha alone is no change (the window shows every pixel opaque), and a change outside the
// window shows nowhere. Under a front layer the window shows that layer: counted as changed, and
// the copy leaves the front layer showing.
TEST_F(LayerTest, ChangedAreaHoldsOnlyThePixelsThatDifferFromTheWindows)
{
	Build();
	fWindow->Show();
	Drain();
	constexpr uint32_t kGreen = 0xFF00FF00;
	// The bottom layer's part below the front layer.
	const VD_Rect below(0, 30, 99, 59);
	const auto edges = [](const VD_Rect& r) {
		return std::vector<int32_t> {r.left, r.top, r.right, r.bottom};
	};
	VD_Rect changed;
	EXPECT_FALSE(fBottom->ChangedArea(below, changed));
	fNative->ClearPresents();
	fBottom->UpdateChangedScreenNow(below);
	EXPECT_EQ(fNative->PresentCount(), 0);

	ASSERT_TRUE(fBottom->ChangedArea(fBottom->LocalBounds(), changed));
	EXPECT_EQ(edges(changed), (std::vector<int32_t> {20, 10, 49, 29}));
	fBottom->UpdateChangedScreenNow(fBottom->LocalBounds());
	EXPECT_EQ(fNative->PresentedPixel(25, 15), kRed);

	// The pixel's alpha differs, its colour does not.
	LayerTestPaint(*fBottom, 70, 35, 0x000000FF);
	EXPECT_FALSE(fBottom->ChangedArea(below, changed));

	LayerTestPaint(*fBottom, 60, 40, kGreen);
	LayerTestPaint(*fBottom, 62, 41, kGreen);
	ASSERT_TRUE(fBottom->ChangedArea(below, changed));
	EXPECT_EQ(edges(changed), (std::vector<int32_t> {60, 40, 62, 41}));
	// A rectangle that misses the change finds none; one holding part of it, that part.
	EXPECT_FALSE(fBottom->ChangedArea(VD_Rect(0, 30, 59, 59), changed));
	ASSERT_TRUE(fBottom->ChangedArea(VD_Rect(61, 30, 99, 59), changed));
	EXPECT_EQ(edges(changed), (std::vector<int32_t> {62, 41, 62, 41}));

	// Changes far apart, one in the last column, come back as their bounds.
	LayerTestPaint(*fBottom, 99, 55, kGreen);
	LayerTestPaint(*fBottom, 3, 50, kGreen);
	ASSERT_TRUE(fBottom->ChangedArea(below, changed));
	EXPECT_EQ(edges(changed), (std::vector<int32_t> {3, 40, 99, 55}));

	fNative->ClearPresents();
	fBottom->UpdateChangedScreenNow(below);
	ASSERT_GT(fNative->PresentCount(), 0);
	for (const vdp::SurfaceRect& rect : fNative->Presents()) {
		EXPECT_GE(rect.left, 3);
		EXPECT_GE(rect.top, 40);
		EXPECT_LE(rect.right, 100);
		EXPECT_LE(rect.bottom, 56);
	}
	EXPECT_EQ(fNative->PresentedPixel(60, 40), kGreen);
	EXPECT_EQ(fNative->PresentedPixel(99, 55), kGreen);
	EXPECT_EQ(fNative->PresentedPixel(3, 50), kGreen);
	EXPECT_FALSE(fBottom->ChangedArea(below, changed));

	// The front layer hangs out of the window: its pixels out there show nowhere.
	fTop->MoveTo(80, 50);
	Drain();
	LayerTestPaint(*fTop, 25, 15, kGreen);
	EXPECT_FALSE(fTop->ChangedArea(fTop->LocalBounds(), changed));
	LayerTestPaint(*fTop, 5, 5, kGreen);
	ASSERT_TRUE(fTop->ChangedArea(fTop->LocalBounds(), changed));
	EXPECT_EQ(edges(changed), (std::vector<int32_t> {5, 5, 5, 5}));
}

// Scattered changes in the bottom layer's part below the front layer come back as exactly their
// bounds, wherever the widest of them lies: in the first changed row, the last, or between.
TEST_F(LayerTest, ChangedAreaIsTheBoundsOfScatteredChanges)
{
	Build();
	fWindow->Show();
	Drain();
	const VD_Rect below(0, 30, 99, 59);
	const uint32_t seed = uint32_t(std::random_device {}());
	SCOPED_TRACE("seed " + std::to_string(seed));
	std::mt19937 random(seed);
	for (int32_t round = 0; round < 200; round++) {
		SCOPED_TRACE(round);
		const int32_t count = 1 + int32_t(random() % 5);
		VD_Rect expected(1000, 1000, -1, -1);
		for (int32_t i = 0; i < count; i++) {
			const int32_t x = int32_t(random() % 100);
			const int32_t y = 30 + int32_t(random() % 30);
			// Colours no pixel held before: the round and the change in the low bits.
			LayerTestPaint(*fBottom, x, y, 0xFF000000u | uint32_t(round * 8 + i + 1));
			expected.Set(std::min(expected.left, x), std::min(expected.top, y),
			    std::max(expected.right, x), std::max(expected.bottom, y));
		}
		VD_Rect changed;
		ASSERT_TRUE(fBottom->ChangedArea(below, changed));
		EXPECT_EQ(std::vector<int32_t>({changed.left, changed.top, changed.right, changed.bottom}),
		    std::vector<int32_t>({expected.left, expected.top, expected.right, expected.bottom}));
		fBottom->UpdateChangedScreenNow(below);
		EXPECT_FALSE(fBottom->ChangedArea(below, changed));
	}
}

TEST_F(LayerTest, SetSizeWithTheSameSizeDoesNothing)
{
	Build();
	fWindow->Show();
	Drain();
	fNative->ClearPresents();
	const int32_t draws = fTop->drawCount;
	fTop->SetSize(30, 20);
	EXPECT_EQ(fNative->PresentCount(), 0);
	EXPECT_EQ(fTop->drawCount, draws);

	fTop->SetSize(40, 20);
	EXPECT_EQ(fTop->Bounds().right, 59);
	EXPECT_EQ(fTop->Image().Width(), 40);
	EXPECT_GT(fNative->PresentCount(), 0);
}

TEST_F(LayerTest, MovingRepaintsWhatTheLayerUncovered)
{
	Build();
	fWindow->Show();
	Drain();
	fTop->MoveTo(60, 30);
	EXPECT_EQ(fNative->PresentedPixel(25, 15), kBlue);
	EXPECT_EQ(fNative->PresentedPixel(65, 35), kRed);
	EXPECT_EQ(fTop->Origin().x, 60);
	EXPECT_EQ(fTop->LayerToWindow(VD_Point(1, 2)).y, 32);
	EXPECT_EQ(fTop->WindowToLayer(VD_Point(61, 32)).x, 1);
}

TEST_F(LayerTest, RemovingAPlainLayerRepaintsBeneathIt)
{
	Build();
	fWindow->Show();
	Drain();
	fWindow->RemoveLayer(fTop);
	EXPECT_EQ(fTop->Window(), nullptr);
	EXPECT_FALSE(fTop->IsAttached());
	EXPECT_EQ(fNative->PresentedPixel(25, 15), kBlue);
	delete fTop;
}

TEST_F(LayerTest, LayeredPopupPushesTheWholeImageEvenDuringAMessage)
{
	VD_Layer popup(3);
	popup.SetSize(10, 10);
	fWindow->AddLayer(&popup, true, true, true);
	VD_Wnd* window = popup.Window();
	ASSERT_NE(window, nullptr);
	EXPECT_EQ(window->windowKind, 10);
	uint8_t* pixel = popup.Image().PixelAddress(9, 9);
	pixel[0] = 0;
	pixel[1] = 0;
	pixel[2] = 255;
	pixel[3] = 128;
	auto* native = static_cast<vdp::FakeNativeWindow*>(window->GetHWND());
	native->ClearPresents();
	window->messageDepth = 1;
	popup.UpdateScreen(VD_Rect(0, 0, 1, 1));
	window->messageDepth = 0;
	EXPECT_EQ(native->PresentCount(), 1);
	EXPECT_EQ(native->LastPresent().right, 10);
	EXPECT_EQ(native->PresentedPixel(9, 9), 0x80FF0000u) << "its own alpha";
	EXPECT_EQ(window->pendingRefreshes, 0);
	fWindow->RemoveLayer(&popup);
	Drain();
}

TEST_F(LayerTest, PaintMessageRefreshesTheInvalidPart)
{
	Build();
	fWindow->Show();
	Drain();
	std::fill(fNative->Surface(), fNative->Surface() + 100 * 60, 0xFF000000u);
	fNative->Invalidate({0, 0, 100, 60});
	Drain();
	EXPECT_EQ(fNative->PresentedPixel(0, 0), kBlue);
	EXPECT_EQ(fNative->PresentedPixel(30, 20), kRed);
}

TEST_F(LayerTest, NewScaleRebuildsEveryLayerImageOnce)
{
	Build();
	fWindow->Show();
	Drain();
	const int32_t draws = fTop->drawCount;
	UseTallScreen(*fFake, 192);
	fWindow->RefreshRect(VD_Rect(0, 0, 5, 5));
	EXPECT_EQ(fWindow->layerScale, 2);
	EXPECT_EQ(fTop->Image().Width(), 60);
	EXPECT_EQ(fTop->drawCount, draws + 1);
	fWindow->RefreshRect(VD_Rect(0, 0, 5, 5));
	EXPECT_EQ(fTop->drawCount, draws + 1);
	HiResTextFlag = 0;
}

TEST_F(LayerTest, BeginDrawSetsTheWindowScale)
{
	VD_Layer layer(3);
	VD_Graphics* graphics = layer.BeginDraw();
	ASSERT_NE(graphics, nullptr);
	EXPECT_EQ(graphics->ViewPixelScaling(), 1);
	VD_Graphics other;
	layer.BeginDrawWith(&other);
	EXPECT_EQ(other.ViewPixelScaling(), 1);
}

TEST_F(LayerTest, LockWindowTakesTheWindowMutex)
{
	VD_Layer* layer = new VD_Layer(3);
	fWindow->AddLayer(layer, false, false, false);
	EXPECT_TRUE(layer->LockWindow(0));
	layer->UnlockWindow();
}

TEST_F(LayerTest, CopyTakesBoundsAndImageButNoWindow)
{
	Build();
	VD_Layer copy(*fTop);
	EXPECT_EQ(copy.Window(), nullptr);
	EXPECT_FALSE(copy.IsAttached());
	EXPECT_EQ(copy.Bounds().left, 20);
	EXPECT_EQ(copy.Bounds().right, 49);
	EXPECT_EQ(copy.FollowFlags(), VD_Layer::FOLLOW_LEFT | VD_Layer::FOLLOW_TOP);
	ASSERT_TRUE(copy.Image().HasBitmap());
	EXPECT_EQ(copy.Image().PixelAddress(3, 3)[2], 255);
	EXPECT_FALSE(copy.CanClone());
	EXPECT_EQ(copy.Clone(), nullptr);
}

// #pragma mark - On a real screen

// Sets an environment variable for one test and restores it afterwards.
class ScopedVariable {
public:
	ScopedVariable(const char* name, const char* value)
	    : fName(name)
	{
		if (const char* old = std::getenv(name)) {
			fOld = old;
			fHadOld = true;
		}
		setenv(name, value, 1);
	}
	~ScopedVariable()
	{
		if (fHadOld)
			setenv(fName.c_str(), fOld.c_str(), 1);
		else
			unsetenv(fName.c_str());
	}

private:
	std::string fName;
	std::string fOld;
	bool fHadOld = false;
};

bool ScreenIs(int32_t x, int32_t y, uint8_t red, uint8_t green, uint8_t blue)
{
	uint8_t rgba[4] = {};
	if (!vdp::WindowSystem::Current()->ScreenPixel(x, y, rgba))
		return false;
	return rgba[0] == red && rgba[1] == green && rgba[2] == blue;
}

// Under an X display (the test script starts Xvfb when it is installed): the SDL back end shows
// the window, and a screenshot finds the front layer's red rectangle where it belongs.
TEST(LayerOnScreenTest, RedRectangleOfTheFrontLayerIsOnTheScreen)
{
	const char* display = std::getenv("DISPLAY");
	if (display == nullptr || *display == '\0')
		KOVO_SKIP_MISSING() << "no X display: the test script runs this under Xvfb when it is installed";
	(void)RecordMainThread();
	ScopedVariable driver("SDL_VIDEODRIVER", "x11");
	if (!vdp::WindowSystem::Install(std::make_unique<vdp::SdlWindowSystem>()))
		KOVO_SKIP_MISSING() << "SDL cannot open the X display " << display;

	// Away from the corner where other programs' windows open on a shared display.
	constexpr int32_t kLeft = 731;
	constexpr int32_t kTop = 517;
	// Borderless, so the client area starts at the window's own corner with or without a
	// window manager.
	auto* window
	    = new VD_Wnd("Screen", VD_Rect(kLeft, kTop, kLeft + 159, kTop + 119), false, 4, nullptr);
	auto* bottom = new FilledLayer(rgb_color {0, 0, 255, 255});
	bottom->SetSize(160, 120);
	auto* top = new FilledLayer(rgb_color {255, 0, 0, 255});
	top->SetSize(40, 30);
	top->MoveTo(20, 10);
	window->AddLayer(bottom, false, false, false);
	window->AddLayer(top, false, false, false);
	window->Show();

	const int32_t redX = kLeft + 20 + 20;
	const int32_t redY = kTop + 10 + 15;
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
	while (!ScreenIs(redX, redY, 255, 0, 0) && std::chrono::steady_clock::now() < deadline) {
		while (vdp::MessagePump::Shared().PumpOne(false)) { }
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
	}
	EXPECT_TRUE(ScreenIs(redX, redY, 255, 0, 0));
	EXPECT_TRUE(ScreenIs(kLeft + 20, kTop + 10, 255, 0, 0));
	EXPECT_TRUE(ScreenIs(kLeft + 59, kTop + 39, 255, 0, 0));
	EXPECT_TRUE(ScreenIs(kLeft + 60, kTop + 39, 0, 0, 255));
	EXPECT_TRUE(ScreenIs(kLeft + 59, kTop + 40, 0, 0, 255));
	EXPECT_TRUE(ScreenIs(kLeft + 5, kTop + 5, 0, 0, 255));
	EXPECT_TRUE(ScreenIs(kLeft + 159, kTop + 119, 0, 0, 255));

	window->Close();
	while (vdp::MessagePump::Shared().PumpOne(false)) { }
	(void)vdp::WindowSystem::Install(nullptr);
}

} // namespace
