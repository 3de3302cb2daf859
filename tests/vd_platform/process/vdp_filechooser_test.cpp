#include "vd_platform/process/vdp_filechooser.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "vd_platform/fs/scoped_environment.h"
#include "vd_platform/fs/scratch_folder.h"
#include "vd_platform/pump/vdp_messagepump.h"
#include "vd_platform/window/vdp_nativewindow.h"
#include "vd_platform/window/vdp_windowmessages.h"
#include "vd_platform/window/vdp_mouse.h"
#include "vd_platform/window/vdp_windowsystem.h"
#include "vd_platform/window/vdp_windowsystemfake.h"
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

TEST(FileChooserTest, ZenityIsAttachedToTheWindowItServes)
{
	vdp::ChooserRequest request;
	request.title = "Open";
	EXPECT_EQ(vdp::ZenityChooserArguments(request, 0x2a00007),
	    (Arguments {"zenity", "--file-selection", "--title=Open", "--attach=44040199"}));
	EXPECT_EQ(vdp::ZenityChooserArguments(request, 0),
	    (Arguments {"zenity", "--file-selection", "--title=Open"}));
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

namespace {

// The words a file holds, one a line; empty while it does not exist.
std::vector<std::string> ReadLines(const std::string& path)
{
	std::vector<std::string> lines;
	if (FILE* file = std::fopen(path.c_str(), "r")) {
		char line[512];
		while (std::fgets(line, sizeof(line), file) != nullptr) {
			std::string text(line);
			if (!text.empty() && text.back() == '\n')
				text.pop_back();
			lines.push_back(text);
		}
		std::fclose(file);
	}
	return lines;
}

// The chooser stays above the window it serves: zenity is attached to the window asked for,
// else to the one holding the keys, and while it is open a press on any of our windows (all
// blocked) brings its window to the front; once it has gone a press brings nothing forward.
TEST(FileChooserTest, TheChooserIsAttachedToItsWindowAndAPressBringsItForward)
{
	ScratchFolder scratch;
	const std::string program = scratch / "chooser";
	const std::string arguments = scratch / "arguments";
	const std::string go = scratch / "go";
	// Writes its arguments after its process id, then answers once the test lets it (at most
	// 30 s on).
	WriteTextFile(program,
	    "#!/bin/sh\n{ echo $$; printf '%s\\n' \"$@\"; } > '" + arguments + ".part'\nmv '" + arguments
	        + ".part' '" + arguments + "'\ni=0\nwhile [ ! -e '" + go
	        + "' ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i+1)); done\necho /chosen\n");
	ASSERT_EQ(chmod(program.c_str(), 0755), 0);
	auto fake = std::make_unique<vdp::FakeWindowSystem>();
	vdp::FakeWindowSystem* system = fake.get();
	ASSERT_TRUE(vdp::WindowSystem::Install(std::move(fake)));
	vdp::WindowParams params;
	vdp::NativeWindow* main = vdp::NativeWindow::Create(params);
	vdp::NativeWindow* palette = vdp::NativeWindow::Create(params);
	ASSERT_NE(main, nullptr);
	ASSERT_NE(palette, nullptr);
	palette->Show(false);
	main->Show(true);
	ASSERT_TRUE(main->IsActive());
	vdp::SetChooserProgram(program);

	const struct {
		const char* name;
		vdp::NativeWindow* owner;
	} cases[] = {{"asked for", main}, {"holding the keys", nullptr}};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		(void)unlink(arguments.c_str());
		(void)unlink(go.c_str());
		const size_t raisesBefore = system->ProgramRaises().size();
		// Once the chooser runs, a press on the palette, then the chooser's answer.
		std::thread person([&] {
			const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
			while (access(arguments.c_str(), F_OK) != 0 && std::chrono::steady_clock::now() < end)
				std::this_thread::sleep_for(std::chrono::milliseconds(10));
			system->InjectMouseDown(palette, vdp::Mouse::kLeft, 5, 5);
			system->InjectMouseUp(palette, vdp::Mouse::kLeft, 5, 5);
			system->InjectEvent([&] { WriteTextFile(go, ""); });
		});
		vdp::ChooserRequest request;
		request.owner = c.owner;
		const std::optional<vdp::ChooserAnswer> answer = vdp::RunChooser(request);
		person.join();
		ASSERT_TRUE(answer.has_value());
		const std::vector<std::string> words = ReadLines(arguments);
		ASSERT_FALSE(words.empty());
		EXPECT_NE(std::find(words.begin(), words.end(),
		              "--attach=" + std::to_string(system->ServerWindowId(main))),
		    words.end());
		ASSERT_EQ(system->ProgramRaises().size(), raisesBefore + 1);
		EXPECT_EQ(std::to_string(system->ProgramRaises().back()), words.front());
		EXPECT_TRUE(palette->IsEnabled());
	}

	// No chooser open: a press is the window's own.
	const size_t raises = system->ProgramRaises().size();
	palette->Enable(false);
	system->InjectMouseDown(palette, vdp::Mouse::kLeft, 5, 5);
	system->InjectMouseUp(palette, vdp::Mouse::kLeft, 5, 5);
	while (vdp::MessagePump::Shared().PumpOne(false)) { }
	EXPECT_EQ(system->ProgramRaises().size(), raises);

	vdp::SetChooserProgram("");
	vdp::NativeWindow::Destroy(palette);
	vdp::NativeWindow::Destroy(main);
	(void)vdp::WindowSystem::Install(nullptr);
}

} // namespace
