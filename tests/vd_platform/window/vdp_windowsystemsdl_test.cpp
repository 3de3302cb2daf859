#include "vd_platform/window/vdp_windowsystemsdl.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstddef>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gtest/gtest.h>

#include "support/skip_missing.h"
#include "vd_widgets/support/private_display.h"
#include "vd_platform/fs/scoped_environment.h"
#include "vd_platform/fs/vdp_savesinprogress.h"
#include "vd_platform/pump/vdp_messagepump.h"
#include "vd_platform/pump/vdp_pumpmessage.h"
#include "vd_platform/window/vdp_nativewindow.h"
#include "vd_platform/window/vdp_windowloop.h"

namespace {

class Count : public vdp::PumpMessage {
public:
	explicit Count(std::atomic<int>& count)
	    : fCount(count)
	{
	}
	void Deliver(vdp::PumpTarget) override { fCount++; }

private:
	std::atomic<int>& fCount;
};

const char kSdlTarget[] = "target";

// A worker's posts and synchronous send reach the loop sleeping in the back end's wait, and end
// it with a quit.
void ExpectWorkersWakeTheLoop(const vdp::SdlWindowSystem& sdl)
{
	constexpr int kMessages = 200;
	std::atomic<int> delivered {0};
	const int64_t handledBefore = sdl.EventsHandled();
	std::thread worker([&] {
		for (int i = 0; i < kMessages; i++) {
			vdp::MessagePump::Shared().Post(kSdlTarget, std::make_unique<Count>(delivered));
			if (i % 50 == 0)
				std::this_thread::yield();
		}
		// A synchronous send from a worker is delivered by the loop and answered.
		EXPECT_TRUE(
		    vdp::MessagePump::Shared().Send(kSdlTarget, std::make_unique<Count>(delivered)));
		vdp::PostQuit(5);
	});
	while (vdp::NextMessage()) { }
	worker.join();
	vdp::MessagePump::Shared().PumpOne(false);
	EXPECT_EQ(delivered.load(), kMessages + 1);
	EXPECT_EQ(vdp::QuitCode(), 5);
	// Wakes are coalesced: far fewer SDL events than messages, and the bounded SDL queue
	// never fills.
	EXPECT_LE(sdl.EventsHandled() - handledBefore, kMessages + 2);
}

// Headless: SDL's dummy video driver needs no display.
class SdlWindowSystemTest : public ::testing::Test {
protected:
	SdlWindowSystemTest()
	    : fDriver("SDL_VIDEODRIVER", "dummy")
	{
	}
	void SetUp() override
	{
		vdp::ClearQuit();
		auto sdl = std::make_unique<vdp::SdlWindowSystem>();
		fSdl = sdl.get();
		ASSERT_TRUE(vdp::WindowSystem::Install(std::move(sdl)));
	}
	void TearDown() override
	{
		(void)vdp::WindowSystem::Install(nullptr);
		vdp::ClearQuit();
	}

	ScopedEnvironment fDriver;
	vdp::SdlWindowSystem* fSdl = nullptr;
};

} // namespace

TEST_F(SdlWindowSystemTest, DescribesTheDummyDisplay)
{
	EXPECT_STREQ(vdp::WindowSystem::Current()->Name(), "sdl");
	ASSERT_GE(fSdl->DisplayCount(), 1);
	vdp::DisplayInfo info;
	ASSERT_TRUE(fSdl->GetDisplay(0, info));
	EXPECT_TRUE(info.primary);
	EXPECT_GT(info.right, info.left);
	EXPECT_GT(info.bottom, info.top);
	EXPECT_GE(info.workRight, info.workLeft);
	EXPECT_FALSE(fSdl->GetDisplay(fSdl->DisplayCount(), info));
	EXPECT_FALSE(fSdl->GetDisplay(-1, info));
	uint8_t rgba[4];
	{
		// Only an X display can be read.
		ScopedEnvironment noDisplay("DISPLAY", nullptr);
		EXPECT_FALSE(fSdl->ScreenPixel(0, 0, rgba));
	}
	// The headless driver reports no dpi, so the override decides.
	vdp::SetDpiOverride(192);
	EXPECT_EQ(vdp::ScreenDpi(), fSdl->ReportedDpi() > 0 ? fSdl->ReportedDpi() : 192);
	vdp::SetDpiOverride(0);
}

TEST_F(SdlWindowSystemTest, ReadsTheDisplaysAgainOnlyAfterADisplayEvent)
{
	ASSERT_GE(fSdl->DisplayCount(), 1);
	vdp::DisplayInfo first;
	ASSERT_TRUE(fSdl->GetDisplay(0, first));
	const int64_t reads = fSdl->DisplayReads();
	// Asked at every copy to the screen: answered from the last reading.
	for (int i = 0; i < 50; i++) {
		vdp::DisplayInfo again;
		ASSERT_TRUE(fSdl->GetDisplay(0, again));
		EXPECT_EQ(again.right, first.right);
		EXPECT_EQ(again.workBottom, first.workBottom);
		EXPECT_EQ(again.primary, first.primary);
	}
	EXPECT_LE(fSdl->DisplayReads(), reads + 1);
	vdp::DisplayInfo outside;
	EXPECT_FALSE(fSdl->GetDisplay(fSdl->DisplayCount(), outside));

	// A display change is read afresh at the next question.
	SDL_Event event {};
	event.type = SDL_DISPLAYEVENT;
	event.display.display = 0;
	ASSERT_EQ(SDL_PushEvent(&event), 1);
	while (vdp::MessagePump::Shared().PumpOne(false)) { }
	const int64_t before = fSdl->DisplayReads();
	vdp::DisplayInfo changed;
	ASSERT_TRUE(fSdl->GetDisplay(0, changed));
	EXPECT_EQ(fSdl->DisplayReads(), before + 1);
	EXPECT_EQ(changed.right, first.right);
}

TEST_F(SdlWindowSystemTest, WorkersWakeTheLoopSleepingInSdlsWait)
{
	ExpectWorkersWakeTheLoop(*fSdl);
}

TEST(XftDpi, ReadsTheResourceAmongOthers)
{
	struct Case {
		const char* resources;
		int32_t dpi;
	};
	const Case cases[] = {
	    {"Xft.dpi:\t96\n", 96},
	    {"Xcursor.size:\t24\nXft.antialias:\t1\nXft.dpi:\t143.8\nXft.hinting:\t1\n", 144},
	    {"Xft.dpi:\t192", 192},
	    {"Xcursor.size:\t24\n", 0},
	    {"Xft.dpi:\tlarge\n", 0},
	    {"Xft.dpi:\t99999\n", 0},
	    {"", 0},
	    {nullptr, 0},
	};
	for (const Case& c : cases)
		EXPECT_EQ(vdp::XftDpiFromResources(c.resources), c.dpi)
		    << (c.resources ? c.resources : "null");
}

TEST(XServerBusy, ConnectionsTurnedAwayAreTriedAgainAndAMissingServerIsNot)
{
	struct Case {
		const char* what;
		std::vector<int> failures; // errno of each failed attempt before one that succeeds
		bool succeeds;             // whether an attempt after the failures succeeds
		bool expected;
		size_t attempts;
	};
	const Case cases[] = {
	    {"first try", {}, true, true, 1},
	    {"queue full, then accepted", {EAGAIN, EAGAIN}, true, true, 3},
	    {"reset while busy, interrupted, then accepted", {ECONNRESET, EINTR}, true, true, 3},
	    {"no server", {ENOENT}, true, false, 1},
	    {"refused", {ECONNREFUSED}, true, false, 1},
	    {"busy to the end", {EAGAIN, EAGAIN, EAGAIN, EAGAIN, EAGAIN, EAGAIN, EAGAIN, EAGAIN},
	     true, false, 7},
	};
	for (const Case& c : cases) {
		size_t attempts = 0;
		const bool result = vdp::RetryWhileXServerBusy([&] {
			if (attempts < c.failures.size()) {
				errno = c.failures[attempts++];
				return false;
			}
			++attempts;
			return c.succeeds;
		});
		EXPECT_EQ(result, c.expected) << c.what;
		EXPECT_EQ(attempts, c.attempts) << c.what;
	}
}

namespace {

// Why the SDL back end cannot run on X here; empty when it can.
std::string SdlX11Missing()
{
	const char* name = std::getenv("DISPLAY");
	if (name == nullptr || name[0] == '\0')
		return "no X display";
	ScopedEnvironment driver("SDL_VIDEODRIVER", "x11");
	// A display that many test programs use at once may turn a connection away for a moment:
	// the driver is given a few tries before it counts as missing.
	for (int attempt = 0; attempt < 5; attempt++) {
		if (vdp::WindowSystem::Install(std::make_unique<vdp::SdlWindowSystem>())) {
			(void)vdp::WindowSystem::Install(nullptr);
			return std::string();
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(200));
	}
	return "SDL's X11 driver does not start";
}

// A request the server refuses, made on SDL's own connection.
enum class XRefusal {
	kVanishedRequester, // an answer sent to a clipboard requester that quit: BadWindow
	kFocusOnUnmapped,   // the keys given to a window not mapped yet: BadMatch
	kResizeToNothing,   // a window configured to no size: BadValue
	kResizedTwice,      // the same, twice
	kNoSizeFormat,      // a property changed with a format of no size: BadValue
	kGeometryOfGone,    // the geometry of a window gone: BadDrawable
	kUnknownAtom,       // the name of an atom that does not exist: BadAtom
};

// SDL's X connection, found through a window of the process; null without one.
Display* SdlXConnection()
{
	for (Uint32 id = 1; id < 1000; id++) {
		SDL_Window* window = SDL_GetWindowFromID(id);
		SDL_SysWMinfo info;
		SDL_VERSION(&info.version);
		if (window != nullptr && SDL_GetWindowWMInfo(window, &info) == SDL_TRUE
		    && info.subsystem == SDL_SYSWM_X11)
			return info.info.x11.display;
	}
	return nullptr;
}

// Under X11, in a child process: starts the SDL back end with a window shown, then lets the
// server refuse one request on SDL's own connection; with `exitInHandler` the refusal ends the
// process through exit() from inside the X call, as Xlib's own handler does. Ends with 0 when the
// process outlives the refusal (or, with `exitInHandler`, once exit() has run); an alarm ends it
// a minute later when it waits for ever.
[[noreturn]] void SdlProvokeXError(XRefusal refusal, bool exitInHandler = false)
{
	(void)alarm(60);
	ScopedEnvironment driver("SDL_VIDEODRIVER", "x11");
	if (!vdp::WindowSystem::Install(std::make_unique<vdp::SdlWindowSystem>()))
		std::exit(3);
	vdp::WindowParams params;
	params.width = 64;
	params.height = 48;
	vdp::NativeWindow* shown = vdp::NativeWindow::Create(params);
	if (shown == nullptr)
		std::exit(3);
	shown->Show(false);
	Display* display = SdlXConnection();
	if (display == nullptr)
		std::exit(3);
	if (exitInHandler)
		XSetErrorHandler([](Display*, XErrorEvent*) -> int { std::exit(0); });
	const ::Window window
	    = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 16, 16, 0, 0, 0);
	bool gone = false;
	switch (refusal) {
	case XRefusal::kVanishedRequester: {
		XDestroyWindow(display, window);
		gone = true;
		XEvent event {};
		event.xselection.type = SelectionNotify;
		event.xselection.requestor = window;
		XSendEvent(display, window, False, 0, &event);
		break;
	}
	case XRefusal::kFocusOnUnmapped:
		XSetInputFocus(display, window, RevertToParent, CurrentTime);
		break;
	case XRefusal::kResizeToNothing:
		XResizeWindow(display, window, 0, 0);
		break;
	case XRefusal::kResizedTwice:
		XResizeWindow(display, window, 0, 0);
		XSync(display, False);
		XResizeWindow(display, window, 0, 16);
		break;
	case XRefusal::kNoSizeFormat: {
		const unsigned char value[4] = {};
		XChangeProperty(display, window, XA_WM_NAME, XA_STRING, 7, PropModeReplace, value, 4);
		break;
	}
	case XRefusal::kGeometryOfGone: {
		XDestroyWindow(display, window);
		gone = true;
		::Window root = 0;
		int x = 0;
		int y = 0;
		unsigned int width = 0;
		unsigned int height = 0;
		unsigned int border = 0;
		unsigned int depth = 0;
		(void)XGetGeometry(display, window, &root, &x, &y, &width, &height, &border, &depth);
		break;
	}
	case XRefusal::kUnknownAtom:
		(void)XGetAtomName(display, Atom(0x7FFFFFF));
		break;
	}
	XSync(display, False);
	if (!gone)
		XDestroyWindow(display, window);
	vdp::NativeWindow::Destroy(shown);
	(void)vdp::WindowSystem::Install(nullptr);
	std::exit(exitInHandler ? 4 : 0);
}

// Whether a child's standard error mentions a text so many times.
class Mentions : public ::testing::MatcherInterface<const std::string&> {
public:
	Mentions(std::string text, int times)
	    : fText(std::move(text))
	    , fTimes(times)
	{
	}
	bool MatchAndExplain(const std::string& said, ::testing::MatchResultListener*) const override
	{
		int times = 0;
		for (size_t at = said.find(fText); at != std::string::npos;
		     at = said.find(fText, at + fText.size()))
			times++;
		return times == fTimes;
	}
	void DescribeTo(std::ostream* out) const override
	{
		*out << "mentions \"" << fText << "\" " << fTimes << " times";
	}

private:
	std::string fText;
	int fTimes;
};

} // namespace

// No request the server refuses ends the program: those a window manager's timing or another
// program's going cause (a window gone, the keys given to a window the manager has not mapped
// yet) pass without a word; any other, a request built wrong, is told on the standard error
// once per request code, and the program goes on.
TEST(SdlWindowSystemOnX11, NoRefusedRequestEndsTheProgram)
{
	const std::string missing = SdlX11Missing();
	if (!missing.empty())
		KOVO_SKIP_MISSING() << missing;
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	struct Case {
		const char* what;
		XRefusal refusal;
		const char* told; // on the standard error; null for no word of it
	};
	const Case cases[] = {
	    {"a clipboard requester that quit", XRefusal::kVanishedRequester, nullptr},
	    {"the keys to a window not mapped yet", XRefusal::kFocusOnUnmapped, nullptr},
	    {"a window configured to no size", XRefusal::kResizeToNothing,
	        "the X server refused a request (BadValue"},
	    {"a window configured to no size twice", XRefusal::kResizedTwice,
	        "the X server refused a request (BadValue"},
	    {"a property of no format", XRefusal::kNoSizeFormat,
	        "the X server refused a request (BadValue"},
	    {"the geometry of a window gone", XRefusal::kGeometryOfGone, nullptr},
	    {"an atom that does not exist", XRefusal::kUnknownAtom,
	        "the X server refused a request (BadAtom"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		const ::testing::Matcher<const std::string&> told = c.told != nullptr
		    ? ::testing::MakeMatcher(new Mentions(c.told, 1))
		    : ::testing::MakeMatcher(new Mentions("refused a request", 0));
		EXPECT_EXIT(SdlProvokeXError(c.refusal), ::testing::ExitedWithCode(0), told);
	}
}

// The process ends through exit() from inside an X call on SDL's connection (Xlib's own handler
// of a refused request, anyone's fatal error) while a window shows: it ends at once, without a
// teardown over that connection, which would wait there for ever.
TEST(SdlWindowSystemOnX11, AnEndFromInsideAnXCallDoesNotWaitOnTheConnection)
{
	const std::string missing = SdlX11Missing();
	if (!missing.empty())
		KOVO_SKIP_MISSING() << missing;
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	EXPECT_EXIT(SdlProvokeXError(XRefusal::kFocusOnUnmapped, true), ::testing::ExitedWithCode(0),
	    "");
}

// Under X11, in a child process: starts the SDL back end, then writes to a connection whose
// peer has gone, as Xlib does to a server that went. Ends with 0 when the write fails and the
// process goes on.
[[noreturn]] void SdlWriteToAGoneConnection()
{
	ScopedEnvironment driver("SDL_VIDEODRIVER", "x11");
	if (!vdp::WindowSystem::Install(std::make_unique<vdp::SdlWindowSystem>()))
		std::exit(3);
	int ends[2];
	if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
		std::exit(3);
	close(ends[1]);
	const char byte = 0;
	const bool failed = write(ends[0], &byte, 1) < 0 && errno == EPIPE;
	std::_Exit(failed ? 0 : 4);
}

// A write to a server that has gone fails rather than ending the program by SIGPIPE with no
// word, so that the lost display is reported as one.
TEST(SdlWindowSystemOnX11, AWriteToAConnectionWhosePeerWentFailsInsteadOfEndingTheProgram)
{
	const char* name = std::getenv("DISPLAY");
	if (name == nullptr || name[0] == '\0')
		KOVO_SKIP_MISSING() << "no X display";
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	EXPECT_EXIT(SdlWriteToAGoneConnection(), ::testing::ExitedWithCode(0), "");
}

namespace {

// Under X11, in a child process: starts the SDL back end and a save on a worker, then loses its
// own connection to the server as a server that went would take it. The worker passes on what
// the process writes to its standard error and, when the save ends, ends it once the process
// has said why it ends; otherwise it never ends. The process is killed by an alarm when still
// there a minute later.
[[noreturn]] void SdlLoseTheDisplayWhileSaving(bool saveEnds)
{
	(void)alarm(60);
	ScopedEnvironment driver("SDL_VIDEODRIVER", "x11");
	if (!vdp::WindowSystem::Install(std::make_unique<vdp::SdlWindowSystem>()))
		std::exit(3);
	Display* display = vdp::OpenXDisplay(nullptr);
	const int errors = dup(STDERR_FILENO);
	int ends[2];
	if (display == nullptr || errors < 0 || pipe2(ends, O_CLOEXEC) != 0
	    || dup2(ends[1], STDERR_FILENO) != STDERR_FILENO)
		std::exit(3);
	std::mutex lock;
	std::condition_variable changed;
	bool saving = false;
	std::thread([&] {
		const vdp::SaveInProgress save;
		{
			const std::lock_guard<std::mutex> hold(lock);
			saving = true;
		}
		changed.notify_all();
		std::string said;
		char buffer[256];
		while (said.find("ending.\n") == std::string::npos) {
			const ssize_t got = read(ends[0], buffer, sizeof buffer);
			if (got <= 0)
				break;
			said.append(buffer, size_t(got));
		}
		(void)!write(errors, said.data(), said.size());
		if (!saveEnds) {
			for (;;)
				pause();
		}
		const char saved[] = "the save ended\n";
		(void)!write(errors, saved, sizeof saved - 1);
	}).detach();
	{
		std::unique_lock<std::mutex> hold(lock);
		changed.wait(hold, [&] { return saving; });
	}
	(void)shutdown(ConnectionNumber(display), SHUT_RDWR);
	XSync(display, False);
	std::_Exit(4);
}

} // namespace

// The display goes while a save writes on a worker: the save is let finish before the process
// ends, and a save that never ends holds the end back only for a while.
TEST(SdlWindowSystemOnX11, ALostDisplayLetsASaveInProgressFinishForAWhile)
{
	const std::string missing = SdlX11Missing();
	if (!missing.empty())
		KOVO_SKIP_MISSING() << missing;
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	EXPECT_EXIT(SdlLoseTheDisplayWhileSaving(true),
	    ::testing::ExitedWithCode(vdp::kDisplayLostExitStatus),
	    "lost the connection to the X display .*; ending.\n(.|\n)*the save ended\n");
	EXPECT_EXIT(SdlLoseTheDisplayWhileSaving(false),
	    ::testing::ExitedWithCode(vdp::kDisplayLostExitStatus),
	    "lost the connection to the X display .*; ending.\n");
}

namespace {

// A display of the test's own in front of the real one: it turns away as many connections as it
// is told to (closing them before the server's greeting, as a server too busy to take them may)
// and joins every other one to the real server, byte for byte.
class TurningAwayDisplay {
public:
	// On the real display named "N" (from ":N" or ":N.S").
	explicit TurningAwayDisplay(const std::string& real)
	    : fReal("/tmp/.X11-unix/X" + real)
	    , fStop(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
	{
		for (int number = 500; number < 1000 && fListener < 0; number++) {
			const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
			// Xlib looks for the abstract name first: nothing shows in the file system.
			sockaddr_un address {};
			address.sun_family = AF_UNIX;
			const std::string name = "/tmp/.X11-unix/X" + std::to_string(number);
			std::memcpy(address.sun_path + 1, name.data(), name.size());
			const socklen_t size = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
			if (fd >= 0 && access(name.c_str(), F_OK) != 0
			    && bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0
			    && listen(fd, 16) == 0) {
				fListener = fd;
				fName = ":" + std::to_string(number);
			} else if (fd >= 0) {
				close(fd);
			}
		}
		if (fListener >= 0 && fStop >= 0)
			fThread = std::thread([this] { _Run(); });
	}
	~TurningAwayDisplay()
	{
		if (fThread.joinable()) {
			const uint64_t one = 1;
			(void)!write(fStop, &one, sizeof one);
			fThread.join();
		}
		for (const auto& [client, server] : fPairs) {
			close(client);
			close(server);
		}
		if (fListener >= 0)
			close(fListener);
		if (fStop >= 0)
			close(fStop);
	}
	TurningAwayDisplay(const TurningAwayDisplay&) = delete;
	TurningAwayDisplay& operator=(const TurningAwayDisplay&) = delete;

	// ":N"; empty when no name was free.
	const std::string& Name() const { return fName; }
	void TurnAway(int count) { fToTurnAway = count; }
	int TurnedAway() const { return fTurnedAway; }

private:
	void _Run()
	{
		for (;;) {
			std::vector<pollfd> watched = {{fStop, POLLIN, 0}, {fListener, POLLIN, 0}};
			for (const auto& [client, server] : fPairs) {
				watched.push_back({client, POLLIN, 0});
				watched.push_back({server, POLLIN, 0});
			}
			if (poll(watched.data(), watched.size(), -1) < 0) {
				if (errno == EINTR)
					continue;
				return;
			}
			if (watched[0].revents != 0)
				return;
			if (watched[1].revents != 0)
				_Accept();
			for (size_t i = 2; i < watched.size(); i++) {
				if (watched[i].revents == 0)
					continue;
				const size_t pair = (i - 2) / 2;
				const bool fromClient = (i - 2) % 2 == 0;
				auto& [client, server] = fPairs[pair];
				char buffer[65536];
				const ssize_t got = read(fromClient ? client : server, buffer, sizeof buffer);
				if (got <= 0 || !_WriteAll(fromClient ? server : client, buffer, size_t(got))) {
					// Either end gone: both go; the next pass lists the pairs again.
					close(client);
					close(server);
					fPairs.erase(fPairs.begin() + std::ptrdiff_t(pair));
					break;
				}
			}
		}
	}

	void _Accept()
	{
		const int client = accept4(fListener, nullptr, nullptr, SOCK_CLOEXEC);
		if (client < 0)
			return;
		if (fToTurnAway > 0) {
			fToTurnAway--;
			fTurnedAway++;
			close(client);
			return;
		}
		const int server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
		sockaddr_un address {};
		address.sun_family = AF_UNIX;
		std::memcpy(address.sun_path, fReal.data(), std::min(fReal.size(), sizeof address.sun_path - 1));
		if (server < 0 || connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
			if (server >= 0)
				close(server);
			close(client);
			return;
		}
		fPairs.emplace_back(client, server);
	}

	static bool _WriteAll(int fd, const char* data, size_t size)
	{
		while (size > 0) {
			// A peer that has gone answers with an error, not SIGPIPE, which would end the test.
			const ssize_t written = send(fd, data, size, MSG_NOSIGNAL);
			if (written < 0 && errno == EINTR)
				continue;
			if (written <= 0)
				return false;
			data += written;
			size -= size_t(written);
		}
		return true;
	}

	std::string fReal;
	std::string fName;
	int fListener = -1;
	int fStop = -1;
	std::atomic<int> fToTurnAway {0};
	std::atomic<int> fTurnedAway {0};
	std::vector<std::pair<int, int>> fPairs;
	std::thread fThread;
};

} // namespace

// SDL takes an X server that turned its first connection away for none and starts without a
// screen; the window system asks it again while the display answers, and gets the display.
TEST(SdlWindowSystemOnX11, ADisplayThatTurnsAConnectionAwayIsStillTheDisplay)
{
	const char* name = std::getenv("DISPLAY");
	if (name == nullptr || name[0] == '\0')
		KOVO_SKIP_MISSING() << "no X display";
	if (name[0] != ':')
		GTEST_SKIP() << "no local X display";
	TurningAwayDisplay display(std::string(name + 1).substr(0, std::strcspn(name + 1, ".")));
	if (display.Name().empty())
		GTEST_SKIP() << "no free display name";
	ScopedEnvironment displayName("DISPLAY", display.Name().c_str());
	// Only SDL's own choice of driver is asked again.
	ScopedEnvironment driver("SDL_VIDEODRIVER", nullptr);
	if (Display* direct = vdp::OpenXDisplay(nullptr))
		XCloseDisplay(direct);
	else
		GTEST_SKIP() << "the display does not answer through a relay (it asks for a login)";

	display.TurnAway(1);
	ASSERT_TRUE(vdp::WindowSystem::Install(std::make_unique<vdp::SdlWindowSystem>()));
	EXPECT_EQ(display.TurnedAway(), 1);
	EXPECT_STREQ(SDL_GetCurrentVideoDriver(), "x11");
	EXPECT_TRUE(vdp::SdlWindowSystem::HasRealDisplay());
	(void)vdp::WindowSystem::Install(nullptr);

	// A display that turns every connection away leaves SDL's choice as it was.
	display.TurnAway(1000);
	ASSERT_TRUE(vdp::WindowSystem::Install(std::make_unique<vdp::SdlWindowSystem>()));
	EXPECT_FALSE(vdp::SdlWindowSystem::HasRealDisplay());
	(void)vdp::WindowSystem::Install(nullptr);
}

namespace {

constexpr char kX11WindowTitle[] = "SdlOnX11Test";

// SDL's X11 driver on the display of DISPLAY (skipped without one) with a shown window, and a
// connection of the test's own that reads what the server shows.
class SdlOnX11Test : public ::testing::Test {
protected:
	SdlOnX11Test()
	    : fDriver("SDL_VIDEODRIVER", "x11")
	{
	}
	// A display of its own: the pixels read back are the window's, never those of another
	// test's window laid over it on a shared display.
	void SetUp() override
	{
		const std::string failed = fScreen.Start(false);
		if (!failed.empty())
			KOVO_SKIP_MISSING() << failed;
		fDisplayName.emplace("DISPLAY", fScreen.Name());
		vdp::ClearQuit();
		auto sdl = std::make_unique<vdp::SdlWindowSystem>();
		fSdl = sdl.get();
		if (!vdp::WindowSystem::Install(std::move(sdl)))
			KOVO_SKIP_MISSING() << "SDL's X11 driver does not start";
		fX = vdp::OpenXDisplay(nullptr);
		ASSERT_NE(fX, nullptr);
		vdp::WindowParams params;
		params.title = kX11WindowTitle;
		params.width = 64;
		params.height = 48;
		fWindow = vdp::NativeWindow::Create(params);
		ASSERT_NE(fWindow, nullptr);
		fWindow->Show(false);
		fXWindow = _XWindowTitled(kX11WindowTitle);
		ASSERT_NE(fXWindow, ::Window(0));
		// Shown once the server maps it; a minute is far more than a loaded machine needs.
		const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
		XWindowAttributes attributes {};
		while (XGetWindowAttributes(fX, fXWindow, &attributes) != 0
		    && attributes.map_state != IsViewable && std::chrono::steady_clock::now() < deadline) {
			_Pump();
			std::this_thread::sleep_for(std::chrono::milliseconds(5));
		}
		ASSERT_EQ(attributes.map_state, IsViewable);
		_Pump();
	}
	void TearDown() override
	{
		for (vdp::NativeWindow* window : vdp::NativeWindow::LiveWindows())
			vdp::NativeWindow::Destroy(window);
		if (fX != nullptr)
			XCloseDisplay(fX);
		(void)vdp::WindowSystem::Install(nullptr);
		vdp::ClearQuit();
		fScreen.Stop();
	}

	// The colour the server shows at a pixel of the window, 0xRRGGBB.
	uint32_t ShownColor(int32_t x, int32_t y)
	{
		XImage* image = XGetImage(fX, fXWindow, x, y, 1, 1, AllPlanes, ZPixmap);
		if (image == nullptr)
			return 0xFFFFFFFFu;
		const uint32_t pixel = uint32_t(XGetPixel(image, 0, 0)) & 0xFFFFFFu;
		XDestroyImage(image);
		return pixel;
	}
	void Fill(uint32_t color)
	{
		std::fill(fWindow->Surface(), fWindow->Surface() + 64 * 48, color);
	}

	PrivateDisplay fScreen;
	std::optional<ScopedEnvironment> fDisplayName;
	ScopedEnvironment fDriver;
	vdp::SdlWindowSystem* fSdl = nullptr;
	Display* fX = nullptr;
	vdp::NativeWindow* fWindow = nullptr;
	::Window fXWindow = 0;

private:
	static void _Pump()
	{
		while (vdp::MessagePump::Shared().PumpOne(false)) { }
	}
	static ::Window _XWindowTitled(const char* title)
	{
		for (Uint32 id = 1; id < 1000; id++) {
			SDL_Window* window = SDL_GetWindowFromID(id);
			if (window == nullptr || std::strcmp(SDL_GetWindowTitle(window), title) != 0)
				continue;
			SDL_SysWMinfo info;
			SDL_VERSION(&info.version);
			if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11)
				return info.info.x11.window;
		}
		return 0;
	}
};

} // namespace

TEST_F(SdlOnX11Test, WorkersWakeTheLoopSleepingOnTheDisplayConnection)
{
	ExpectWorkersWakeTheLoop(*fSdl);
}

// The loop sleeps on the display connection itself: an event another client sends to the window
// ends the sleep, and SDL hands it on. A wake after half a minute only keeps a failing run from
// hanging.
TEST_F(SdlOnX11Test, AnEventFromTheDisplayEndsTheSleep)
{
	std::mutex lock;
	std::condition_variable changed;
	bool handled = false;
	bool rescued = false;
	const int64_t before = fSdl->EventsHandled();
	std::thread other([&] {
		Display* display = vdp::OpenXDisplay(nullptr);
		if (display != nullptr) {
			XEvent event {};
			event.xclient.type = ClientMessage;
			event.xclient.window = fXWindow;
			event.xclient.message_type = XInternAtom(display, "KOVO_TEST", False);
			event.xclient.format = 32;
			XSendEvent(display, fXWindow, False, NoEventMask, &event);
			XFlush(display);
		}
		std::unique_lock held(lock);
		if (!changed.wait_for(held, std::chrono::seconds(30), [&] { return handled; })) {
			rescued = true;
			vdp::MessagePump::Shared().Wake();
		}
		if (display != nullptr)
			XCloseDisplay(display);
	});
	while (fSdl->EventsHandled() == before)
		(void)vdp::MessagePump::Shared().PumpOne(true);
	{
		std::lock_guard held(lock);
		handled = true;
	}
	changed.notify_all();
	other.join();
	EXPECT_FALSE(rescued);
}

// Outside a batch a present shows at once; inside one, the window's areas reach the screen
// together at the batch's end.
TEST_F(SdlOnX11Test, PresentsInABatchReachTheScreenTogetherAtItsEnd)
{
	constexpr uint32_t kBlue = 0xFF0000FFu;
	constexpr uint32_t kRed = 0xFFFF0000u;
	Fill(kBlue);
	fWindow->Present({0, 0, 64, 48});
	EXPECT_EQ(ShownColor(10, 10), 0x0000FFu);
	Fill(kRed);
	{
		vdp::PresentBatch batch(fWindow);
		fWindow->Present({0, 0, 32, 48});
		{
			// Nested batches end with the outermost.
			vdp::PresentBatch inner(fWindow);
			fWindow->Present({32, 0, 64, 48});
		}
		EXPECT_EQ(ShownColor(10, 10), 0x0000FFu);
		EXPECT_EQ(ShownColor(50, 10), 0x0000FFu);
	}
	EXPECT_EQ(ShownColor(10, 10), 0xFF0000u);
	EXPECT_EQ(ShownColor(50, 10), 0xFF0000u);
}

