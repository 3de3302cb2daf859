#include "vd_platform/window/vdp_modalrun.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vd_platform/pump/vdp_messagepump.h"
#include "vd_platform/window/vdp_nativewindow.h"
#include "vd_platform/window/vdp_windowloop.h"
#include "vd_platform/window/vdp_windowmessages.h"
#include "vd_platform/window/vdp_windowsystem.h"
#include "vd_platform/window/vdp_windowsystemfake.h"

namespace {

std::vector<std::string> sModalRunJournal;

intptr_t NoteModalRunClose(vdp::NativeWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
	if (message == vdp::kWmClose) {
		sModalRunJournal.push_back("close");
		return 0;
	}
	return vdp::NativeWindow::DefaultProcedure(window, message, wParam, lParam);
}

class ModalRunTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		sModalRunJournal.clear();
		vdp::ClearQuit();
		ASSERT_TRUE(vdp::WindowSystem::Install(std::make_unique<vdp::FakeWindowSystem>()));
		vdp::MessagePump::Shared().BindToCurrentThread();
		vdp::WindowParams params;
		params.title = "main";
		params.width = 40;
		params.height = 30;
		params.procedure = &NoteModalRunClose;
		fWindow = vdp::NativeWindow::Create(params);
		ASSERT_NE(fWindow, nullptr);
	}
	void TearDown() override
	{
		vdp::NativeWindow::Destroy(fWindow);
		// Nothing waits into the next test.
		vdp::ModalRun::CarryOutWaiting();
		(void)vdp::WindowSystem::Install(nullptr);
		vdp::ClearQuit();
	}

	// A turn of the outermost loop, with work for it so that it does not sleep.
	static void OuterTurn()
	{
		vdp::MessagePump::Shared().PostCall(nullptr, [] {});
		ASSERT_TRUE(vdp::NextMessage());
	}
	// A turn of a loop nested in a message's handling, as a modal run's caller may run after
	// the run (waiting for its window to go).
	static void NestedTurn()
	{
		vdp::MessagePump::Shared().PostCall(nullptr, [] { OuterTurn(); });
		(void)vdp::MessagePump::Shared().PumpOne(false);
	}
	static std::function<void()> Note(std::string text)
	{
		return [text] { sModalRunJournal.push_back(text); };
	}

	vdp::NativeWindow* fWindow = nullptr;
};

} // namespace

// A close of a window the runs block ends the innermost run as its Cancel would, the run around
// it once it has ended, and reaches the window only at a turn of the outermost loop after both:
// never inside a run, nor in a loop the run's caller turns afterwards.
TEST_F(ModalRunTest, ABlockedWindowsCloseEndsTheRunsFromTheInnermostThenCloses)
{
	std::optional<vdp::ModalRun> outer(std::in_place, Note("cancel outer"));
	std::optional<vdp::ModalRun> inner(std::in_place, Note("cancel inner"));
	fWindow->Enable(false);
	vdp::NativeWindow::RequestClose(fWindow);
	EXPECT_EQ(sModalRunJournal, std::vector<std::string>({"cancel inner"}));
	// A second click on the close box is the same request: nothing is asked twice.
	vdp::NativeWindow::RequestClose(fWindow);
	NestedTurn();
	EXPECT_EQ(sModalRunJournal, std::vector<std::string>({"cancel inner"}));

	inner.reset();
	NestedTurn();
	EXPECT_EQ(sModalRunJournal, std::vector<std::string>({"cancel inner", "cancel outer"}));
	OuterTurn();
	EXPECT_EQ(sModalRunJournal.size(), 2u) << "closed inside the outer run";

	outer.reset();
	fWindow->Enable(true);
	NestedTurn();
	EXPECT_EQ(sModalRunJournal.size(), 2u) << "closed inside a loop of the run's caller";
	OuterTurn();
	EXPECT_EQ(sModalRunJournal, std::vector<std::string>({"cancel inner", "cancel outer", "close"}));
	OuterTurn();
	EXPECT_EQ(sModalRunJournal.size(), 3u) << "carried out once";
}

// Without a run, or for a window no run blocks, the close is carried out at once; a run that
// cannot be cancelled (a progress window's) is waited for.
TEST_F(ModalRunTest, ACloseWaitsOnlyForARunThatBlocksTheWindow)
{
	const struct {
		const char* name;
		bool running;
		bool cancellable;
		bool enabled;
		std::vector<std::string> atOnce;
	} cases[] = {
	    {"no run", false, false, false, {"close"}},
	    {"a window the run does not block", true, true, true, {"close"}},
	    {"a run that can be cancelled", true, true, false, {"cancel"}},
	    {"a run that cannot", true, false, false, {}},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		sModalRunJournal.clear();
		std::optional<vdp::ModalRun> run;
		if (c.running)
			run.emplace(c.cancellable ? Note("cancel") : std::function<void()>());
		fWindow->Enable(c.enabled);
		vdp::NativeWindow::RequestClose(fWindow);
		EXPECT_EQ(sModalRunJournal, c.atOnce);
		run.reset();
		fWindow->Enable(true);
		OuterTurn();
		EXPECT_EQ(std::count(sModalRunJournal.begin(), sModalRunJournal.end(), "close"), 1);
	}
}
