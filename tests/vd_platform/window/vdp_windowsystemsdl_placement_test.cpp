// Where a window shown under a window manager lands, on a display of the test's own with a
// manager the test runs itself: one that frames each window with a title bar and thin borders,
// puts the frame's corner where the window asks to be (as NorthWest gravity has it), and says
// how large its frame is when the test lets it, before the map (as openbox does) or a moment
// after (as fluxbox does). Each way the client area ends at the corner asked for, also when the
// window moves before the manager has said it.
#include "vd_platform/window/vdp_windowsystemsdl.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/skip_missing.h"
#include "vd_platform/fs/scoped_environment.h"
#include "vd_platform/window/vdp_nativewindow.h"
#include "vd_widgets/support/private_display.h"

// Xlib last: its macros would clash with names in the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "vd_widgets/support/x_test_util.h"
#include "vd_platform/window/sdl_display_pump.h"

namespace {

// The frame the test's manager draws: a title bar and one-pixel borders.
constexpr int kFrameLeft = 1;
constexpr int kFrameRight = 1;
constexpr int kFrameTop = 20;
constexpr int kFrameBottom = 1;

// A window manager on a connection and thread of its own. Clients are in its save-set, so they
// go back to the root, not away with their frames, when it ends.
class FramingManager {
public:
	explicit FramingManager(bool extentsAtOnce)
	    : fExtentsAtOnce(extentsAtOnce)
	{
	}

	~FramingManager()
	{
		fStop = true;
		if (fThread.joinable())
			fThread.join();
		if (fX != nullptr)
			XCloseDisplay(fX);
	}

	// Takes the root's redirection; false when the display does not answer.
	bool Start(const std::string& display)
	{
		fX = XOpenDisplay(display.c_str());
		if (fX == nullptr)
			return false;
		fExtents = XInternAtom(fX, "_NET_FRAME_EXTENTS", False);
		XSelectInput(fX, DefaultRootWindow(fX), SubstructureRedirectMask | SubstructureNotifyMask);
		XSync(fX, False);
		fThread = std::thread([this] { _Run(); });
		return true;
	}

	// From now on the manager says how large the frames are, of the windows it has framed too.
	void TellExtents() { fTell = true; }

	// How many windows the manager has framed and mapped.
	int Framed() const { return fFramedCount.load(); }

private:
	struct Client {
		::Window window;
		::Window frame;
		bool told;
	};

	void _Run()
	{
		while (!fStop) {
			while (XPending(fX) > 0) {
				XEvent event;
				XNextEvent(fX, &event);
				if (event.type == MapRequest)
					_Frame(event.xmaprequest.window);
				else if (event.type == ConfigureRequest)
					_Configure(event.xconfigurerequest);
			}
			if (fTell) {
				for (Client& client : fClients) {
					if (!client.told)
						_TellExtents(client);
				}
			}
			XFlush(fX);
			std::this_thread::sleep_for(std::chrono::milliseconds(2));
		}
	}

	void _Frame(::Window window)
	{
		XWindowAttributes attributes {};
		if (XGetWindowAttributes(fX, window, &attributes) == 0)
			return;
		const ::Window frame = XCreateSimpleWindow(fX, DefaultRootWindow(fX), attributes.x,
		    attributes.y, unsigned(attributes.width + kFrameLeft + kFrameRight),
		    unsigned(attributes.height + kFrameTop + kFrameBottom), 0, 0, 0);
		// The client's own requests come to the manager from inside the frame too.
		XSelectInput(fX, frame, SubstructureRedirectMask);
		XAddToSaveSet(fX, window);
		XReparentWindow(fX, window, frame, kFrameLeft, kFrameTop);
		fClients.push_back({window, frame, false});
		if (fExtentsAtOnce || fTell)
			_TellExtents(fClients.back());
		XMapWindow(fX, window);
		XMapWindow(fX, frame);
		XSync(fX, False);
		fFramedCount++;
	}

	void _TellExtents(Client& client)
	{
		const long extents[4] = {kFrameLeft, kFrameRight, kFrameTop, kFrameBottom};
		XChangeProperty(fX, client.window, fExtents, XA_CARDINAL, 32, PropModeReplace,
		    reinterpret_cast<const unsigned char*>(extents), 4);
		client.told = true;
	}

	// A framed client's move puts the frame's corner where it asks (NorthWest gravity); a size
	// sizes the frame around it.
	void _Configure(const XConfigureRequestEvent& request)
	{
		// Stacking is no matter here.
		if ((request.value_mask & (CWX | CWY | CWWidth | CWHeight)) == 0)
			return;
		Client* framed = nullptr;
		for (Client& client : fClients) {
			if (client.window == request.window)
				framed = &client;
		}
		if (framed == nullptr) {
			XWindowChanges changes {};
			changes.x = request.x;
			changes.y = request.y;
			changes.width = request.width;
			changes.height = request.height;
			XConfigureWindow(fX, request.window,
			    unsigned(request.value_mask & (CWX | CWY | CWWidth | CWHeight)), &changes);
			return;
		}
		XWindowAttributes frame {};
		XWindowAttributes client {};
		if (XGetWindowAttributes(fX, framed->frame, &frame) == 0
		    || XGetWindowAttributes(fX, framed->window, &client) == 0)
			return;
		const int x = (request.value_mask & CWX) != 0 ? request.x : frame.x;
		const int y = (request.value_mask & CWY) != 0 ? request.y : frame.y;
		const int width = (request.value_mask & CWWidth) != 0 ? request.width : client.width;
		const int height = (request.value_mask & CWHeight) != 0 ? request.height : client.height;
		XMoveResizeWindow(fX, framed->frame, x, y, unsigned(width + kFrameLeft + kFrameRight),
		    unsigned(height + kFrameTop + kFrameBottom));
		XResizeWindow(fX, framed->window, unsigned(width), unsigned(height));
		// The client hears where it now lies on the root.
		XEvent notify {};
		notify.type = ConfigureNotify;
		notify.xconfigure.event = framed->window;
		notify.xconfigure.window = framed->window;
		notify.xconfigure.x = x + kFrameLeft;
		notify.xconfigure.y = y + kFrameTop;
		notify.xconfigure.width = width;
		notify.xconfigure.height = height;
		XSendEvent(fX, framed->window, False, StructureNotifyMask, &notify);
	}

	const bool fExtentsAtOnce;
	Display* fX = nullptr;
	Atom fExtents = None;
	std::thread fThread;
	std::atomic<bool> fStop {false};
	std::atomic<bool> fTell {false};
	std::atomic<int> fFramedCount {0};
	std::vector<Client> fClients;
};

struct PlacementCase {
	const char* name;
	// The manager says how large the frame is before it maps the window.
	bool extentsAtOnce;
	// The window moves after it is shown, before the manager has said it.
	bool movedMeanwhile;
};

class SdlPlacementTest : public ::testing::TestWithParam<PlacementCase> {
protected:
	void SetUp() override
	{
		const std::string failed = fScreen.Start(TestWindowManager::kNone);
		if (!failed.empty())
			KOVO_SKIP_MISSING() << failed;
		fDisplayName.emplace("DISPLAY", fScreen.Name());
		fX = vdp::OpenXDisplay(fScreen.Name().c_str());
		ASSERT_NE(fX, nullptr);
		fManager = std::make_unique<FramingManager>(GetParam().extentsAtOnce);
		ASSERT_TRUE(fManager->Start(fScreen.Name()));
		if (!vdp::WindowSystem::Install(std::make_unique<vdp::SdlWindowSystem>()))
			KOVO_SKIP_MISSING() << "SDL's X11 driver does not start";
		fInstalled = true;
	}

	void TearDown() override
	{
		// The manager first: its frames go, the windows go back to the root.
		fManager.reset();
		if (fInstalled)
			sdltest::UninstallWindowSystem();
		if (fX != nullptr)
			XCloseDisplay(fX);
		fScreen.Stop();
	}

	bool PumpUntil(const std::function<bool()>& condition,
	    std::chrono::seconds limit = std::chrono::seconds(30))
	{
		return sdltest::PumpUntil(fX, condition, limit);
	}

	// The client area's corner on the root, as the server has it.
	std::pair<int, int> ClientCorner(const vdp::NativeWindow& window) const
	{
		std::pair<int, int> corner {-1, -1};
		const auto id = ::Window(vdp::WindowSystem::Current()->ServerWindowId(&window));
		if (!xtest::ClientCorner(fX, id, corner.first, corner.second))
			return {-1, -1};
		return corner;
	}

	PrivateDisplay fScreen;
	std::optional<ScopedEnvironment> fDisplayName;
	ScopedEnvironment fDriver {"SDL_VIDEODRIVER", "x11"};
	Display* fX = nullptr;
	std::unique_ptr<FramingManager> fManager;
	bool fInstalled = false;
};

TEST_P(SdlPlacementTest, TheClientAreaEndsWhereTheWindowWasAskedToBe)
{
	vdp::WindowParams params;
	params.title = "Kovo placed";
	params.x = 300;
	params.y = 200;
	params.width = 400;
	params.height = 300;
	params.procedure = &vdp::NativeWindow::DefaultProcedure;
	vdp::NativeWindow* window = vdp::NativeWindow::Create(params);
	ASSERT_NE(window, nullptr);
	window->Show(true);
	ASSERT_TRUE(PumpUntil([&] { return fManager->Framed() == 1; })) << "the window was not framed";
	const std::pair<int, int> framedAt {params.x + kFrameLeft, params.y + kFrameTop};
	std::pair<int, int> asked {params.x, params.y};
	if (GetParam().movedMeanwhile) {
		asked = {360, 240};
		window->SetFrame(asked.first, asked.second, params.width, params.height);
		// The manager has heard of the move and put the frame's corner there (SDL, which knows
		// no frame yet, may ask for its corner once more).
		ASSERT_TRUE(PumpUntil([&] { return ClientCorner(*window) != framedAt; }))
		    << "the manager did not move the frame";
	}
	fManager->TellExtents();
	EXPECT_TRUE(PumpUntil([&] {
		return ClientCorner(*window) == asked && window->X() == asked.first
		    && window->Y() == asked.second;
	})) << "the client area lies at "
	    << ClientCorner(*window).first << ", " << ClientCorner(*window).second
	    << " (the window says " << window->X() << ", " << window->Y() << "), not at " << asked.first
	    << ", " << asked.second;
}

INSTANTIATE_TEST_SUITE_P(Managers, SdlPlacementTest,
    ::testing::Values(PlacementCase {"ExtentsBeforeTheMap", true, false},
        PlacementCase {"ExtentsAfterTheMap", false, false},
        PlacementCase {"ExtentsAfterTheMapAndAMove", false, true}),
    [](const ::testing::TestParamInfo<PlacementCase>& info) { return info.param.name; });

} // namespace
