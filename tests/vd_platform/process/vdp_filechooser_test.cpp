#include "vd_platform/process/vdp_filechooser.h"

#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "vd_platform/fs/scoped_environment.h"
#include "vd_platform/fs/scratch_folder.h"
#include "vd_platform/pump/vdp_messagepump.h"
#include "vd_platform/window/vdp_nativewindow.h"
#include "vd_platform/window/vdp_windowmessages.h"
#include "vd_platform/window/vdp_windowsystem.h"
#include "vd_platform/window/vdp_windowsystemsdl.h"

namespace {

int32_t sChooserTicks = 0;
int32_t sTicksWhileDisabled = 0;

intptr_t CountTicks(vdp::NativeWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
	if (message == vdp::kWmTimer) {
		sChooserTicks++;
		if (!window->IsEnabled())
			sTicksWhileDisabled++;
	}
	return vdp::NativeWindow::DefaultProcedure(window, message, wParam, lParam);
}

using Arguments = std::vector<std::string>;

TEST(FileChooserTest, ZenityArgumentsByKind)
{
	vdp::ChooserRequest request;
	request.title = "Pick";
	request.filters = {{"Images", {"*.png", "*.jpg"}}, {"All | Files", {"*.*"}}};
	EXPECT_EQ(vdp::ZenityChooserArguments(request),
	    (Arguments {"zenity", "--file-selection", "--title=Pick",
	        "--file-filter=Images | *.png *.jpg", "--file-filter=All / Files | *"}));

	request.kind = vdp::ChooserKind::kSave;
	request.folder = "/home/me";
	request.fileName = "-scene";
	request.filters.resize(1);
	// The proposed name always follows the folder, so it can never read as a switch.
	EXPECT_EQ(vdp::ZenityChooserArguments(request),
	    (Arguments {"zenity", "--file-selection", "--title=Pick", "--save", "--confirm-overwrite",
	        "--filename=/home/me/-scene", "--file-filter=Images | *.png *.jpg"}));

	request.kind = vdp::ChooserKind::kOpenMultiple;
	request.folder = "/home/me/";
	EXPECT_EQ(vdp::ZenityChooserArguments(request),
	    (Arguments {"zenity", "--file-selection", "--title=Pick", "--multiple", "--separator=\n",
	        "--filename=/home/me/", "--file-filter=Images | *.png *.jpg"}));

	request.kind = vdp::ChooserKind::kFolder;
	request.folder.clear();
	EXPECT_EQ(vdp::ZenityChooserArguments(request),
	    (Arguments {"zenity", "--file-selection", "--title=Pick", "--directory"}));
}

TEST(FileChooserTest, ZenityOutput)
{
	vdp::ChooserRequest request;
	EXPECT_FALSE(vdp::ParseZenityAnswer(request, "").has_value());
	EXPECT_FALSE(vdp::ParseZenityAnswer(request, "\n").has_value());
	auto one = vdp::ParseZenityAnswer(request, "/a/b c|d.png\n");
	ASSERT_TRUE(one.has_value());
	EXPECT_EQ(one->paths, Arguments {"/a/b c|d.png"});
	EXPECT_EQ(one->filterIndex, -1);

	request.kind = vdp::ChooserKind::kOpenMultiple;
	auto several = vdp::ParseZenityAnswer(request, "/a/1.png\n/a/2|x.png\n");
	ASSERT_TRUE(several.has_value());
	EXPECT_EQ(several->paths, (Arguments {"/a/1.png", "/a/2|x.png"}));
}

TEST(FileChooserTest, ReplacedChooser)
{
	std::vector<vdp::ChooserKind> seen;
	vdp::SetChooser([&seen](const vdp::ChooserRequest& request) {
		seen.push_back(request.kind);
		if (request.kind == vdp::ChooserKind::kFolder)
			return std::optional<vdp::ChooserAnswer>(vdp::ChooserAnswer {});
		return std::optional<vdp::ChooserAnswer>(vdp::ChooserAnswer {{"/x"}, 0});
	});
	vdp::ChooserRequest request;
	auto answer = vdp::RunChooser(request);
	ASSERT_TRUE(answer.has_value());
	EXPECT_EQ(answer->paths, Arguments {"/x"});
	// An answer without a path counts as a cancel.
	request.kind = vdp::ChooserKind::kFolder;
	EXPECT_FALSE(vdp::RunChooser(request).has_value());
	vdp::SetChooser({});
	EXPECT_EQ(seen.size(), 2u);
}

// A stand-in chooser program that takes a while to answer: the interface thread keeps turning
// the pump meanwhile (a window's timer ticks on real time, under SDL's dummy driver), its
// windows take no input, and the answer is the program's output.
TEST(FileChooserTest, TheLoopRunsWhileTheChooserIsOpen)
{
	ScratchFolder scratch;
	const std::string program = scratch / "chooser";
	WriteTextFile(program, "#!/bin/sh\nsleep 0.3\necho /chosen/scene.kovo\n");
	ASSERT_EQ(chmod(program.c_str(), 0755), 0);
	ScopedEnvironment driver("SDL_VIDEODRIVER", "dummy");
	ASSERT_TRUE(vdp::WindowSystem::Install(std::make_unique<vdp::SdlWindowSystem>()));
	vdp::WindowParams params;
	params.procedure = &CountTicks;
	vdp::NativeWindow* window = vdp::NativeWindow::Create(params);
	ASSERT_NE(window, nullptr);
	window->Show(true);
	ASSERT_TRUE(vdp::NativeWindow::SetTimer(window, 1, 10));
	sChooserTicks = 0;
	sTicksWhileDisabled = 0;

	vdp::SetChooserProgram(program);
	vdp::ChooserRequest request;
	request.kind = vdp::ChooserKind::kSave;
	const std::optional<vdp::ChooserAnswer> answer = vdp::RunChooser(request);
	vdp::SetChooserProgram("");

	ASSERT_TRUE(answer.has_value());
	EXPECT_EQ(answer->paths, Arguments {"/chosen/scene.kovo"});
	// About thirty periods passed; a loop that waited on the chooser would have ticked none.
	EXPECT_GE(sChooserTicks, 5);
	EXPECT_EQ(sTicksWhileDisabled, sChooserTicks);
	EXPECT_TRUE(window->IsEnabled());

	// A program that cannot be started is no answer, and the loop is not left waiting.
	vdp::SetChooserProgram(scratch / "missing");
	EXPECT_FALSE(vdp::RunChooser(request).has_value());
	vdp::SetChooserProgram("");
	vdp::NativeWindow::Destroy(window);
	(void)vdp::WindowSystem::Install(nullptr);
}

} // namespace

namespace {

// The chooser program's own warnings stay out of our standard error unless it fails.
TEST(FileChooserTest, TheChoosersWarningsPassOnlyWithAFailure)
{
	ScratchFolder scratch;
	const std::string program = scratch / "chooser";
	vdp::ChooserRequest request;
	const struct {
		const char* script;
		bool answered;
		bool warningsShown;
	} cases[] = {{"#!/bin/sh\necho 'dconf warning' >&2\necho /chosen/a.kovo\n", true, false},
	    {"#!/bin/sh\necho 'dconf warning' >&2\nexit 1\n", false, false},
	    {"#!/bin/sh\necho 'cannot open display' >&2\nexit 5\n", false, true}};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.script);
		WriteTextFile(program, c.script);
		ASSERT_EQ(chmod(program.c_str(), 0755), 0);
		vdp::SetChooserProgram(program);
		testing::internal::CaptureStderr();
		const bool answered = vdp::RunChooser(request).has_value();
		const std::string errors = testing::internal::GetCapturedStderr();
		vdp::SetChooserProgram("");
		EXPECT_EQ(answered, c.answered);
		if (c.warningsShown)
			EXPECT_EQ(errors, "cannot open display\n");
		else
			EXPECT_EQ(errors, "");
	}
}

} // namespace
