#include "vd_platform/process/vdp_filechooser.h"

#include <signal.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "vd_platform/process/vdp_process.h"
#include "vd_platform/pump/vdp_messagepump.h"
#include "vd_platform/pump/vdp_timertable.h"
#include "vd_platform/window/vdp_modalrun.h"
#include "vd_platform/window/vdp_mouse.h"
#include "vd_platform/window/vdp_nativewindow.h"
#include "vd_platform/window/vdp_windowsystem.h"

namespace vdp {

namespace {

std::mutex sChooserLock;
Chooser sChooser;
std::string sChooserProgram = "zenity";

// The process ids of the chooser programs running now, 0 in a free slot; more choosers than
// slots at once are not ended by EndRunningChoosers.
constexpr size_t kChooserSlots = 8;
std::atomic<int32_t> sRunningChoosers[kChooserSlots] {};

// Notes a chooser started; the slot it took, or -1.
int _NoteChooser(int32_t pid)
{
	for (size_t i = 0; i < kChooserSlots; i++) {
		int32_t expected = 0;
		if (sRunningChoosers[i].compare_exchange_strong(expected, pid))
			return static_cast<int>(i);
	}
	return -1;
}

// Runs the chooser program, noted as running from its start until it has been reaped.
int _RunNoted(const std::vector<std::string>& argv, std::string& output, std::string& errors,
    const std::function<void(int32_t)>& started = {})
{
	int slot = -1;
	const int code = RunProgramWithOutput(argv, output, errors, [&](int32_t pid) {
		slot = _NoteChooser(pid);
		if (started)
			started(pid);
	});
	if (slot >= 0)
		sRunningChoosers[slot].store(0);
	return code;
}

Chooser _CurrentChooser()
{
	std::lock_guard<std::mutex> lock(sChooserLock);
	return sChooser;
}

// zenity reads "Name | pattern pattern"; a "|" inside the name would split it.
std::string _FilterArgument(const ChooserFilter& filter)
{
	std::string name;
	for (char c : filter.name)
		name.push_back(c == '|' ? '/' : c);
	std::string argument = "--file-filter=" + name + " |";
	for (const std::string& pattern : filter.patterns)
		argument += " " + (pattern == "*.*" ? std::string("*") : pattern);
	return argument;
}

} // namespace

std::vector<std::string> ZenityChooserArguments(const ChooserRequest& request, uint64_t attachTo)
{
	std::vector<std::string> argv = {"zenity", "--file-selection", "--title=" + request.title};
	// zenity's dialogs become transients of that X window, which a window manager keeps above
	// it; its file chooser (3.44) does not, so the chooser's run attaches that window itself.
	if (attachTo != 0)
		argv.push_back("--attach=" + std::to_string(attachTo));
	switch (request.kind) {
	case ChooserKind::kOpen:
		break;
	case ChooserKind::kOpenMultiple:
		argv.push_back("--multiple");
		argv.push_back("--separator=\n");
		break;
	case ChooserKind::kSave:
		argv.insert(argv.end(), {"--save", "--confirm-overwrite"});
		break;
	case ChooserKind::kFolder:
		argv.push_back("--directory");
		break;
	}
	// zenity takes the starting folder as a file name ending in "/".
	std::string start = request.folder;
	if (!start.empty() && start.back() != '/')
		start.push_back('/');
	if (request.kind == ChooserKind::kSave)
		start += request.fileName;
	if (!start.empty())
		argv.push_back("--filename=" + start);
	if (request.kind != ChooserKind::kFolder) {
		for (const ChooserFilter& filter : request.filters)
			argv.push_back(_FilterArgument(filter));
	}
	return argv;
}

std::optional<ChooserAnswer> ParseZenityAnswer(const ChooserRequest& request, std::string output)
{
	while (!output.empty() && (output.back() == '\n' || output.back() == '\r'))
		output.pop_back();
	if (output.empty())
		return std::nullopt;
	ChooserAnswer answer;
	if (request.kind != ChooserKind::kOpenMultiple) {
		answer.paths.push_back(output);
		return answer;
	}
	size_t start = 0;
	while (start <= output.size()) {
		size_t end = output.find('\n', start);
		if (end == std::string::npos)
			end = output.size();
		if (end > start)
			answer.paths.push_back(output.substr(start, end - start));
		start = end + 1;
	}
	if (answer.paths.empty())
		return std::nullopt;
	return answer;
}

namespace {

// The window a chooser serves: the one asked for while it is shown, else the one holding the
// keys; null when there is neither. On the pump's thread only.
NativeWindow* _ChooserOwner(NativeWindow* asked)
{
	if (asked != nullptr && NativeWindow::IsLive(asked) && asked->IsVisible())
		return asked;
	for (NativeWindow* window : NativeWindow::LiveWindows()) {
		if (window->IsActive() && window->IsVisible())
			return window;
	}
	return nullptr;
}

// How often a chooser that shows no window yet is looked for.
constexpr uint32_t kChooserLookMs = 50;

// Runs the chooser program. On the pump's thread the program is read and awaited by a thread of
// its own while the pump keeps turning (repaints, timers, workers' sends); our windows take no
// input meanwhile, as under a modal chooser. Once the chooser's window shows it becomes the
// owner's transient, which a window manager keeps above the owner, and a press on one of our
// windows brings it to the front, as a press on a window a modal window blocks does. A quit
// arriving meanwhile stays pending for the loops around.
int _RunWatched(const std::vector<std::string>& argv, NativeWindow* owner, std::string& output,
    std::string& errors)
{
	MessagePump& pump = MessagePump::Shared();
	if (!pump.IsPumpThread())
		return _RunNoted(argv, output, errors);

	struct Run {
		std::string output;
		std::string errors;
		int code = kProgramNotStarted;
		std::atomic<int32_t> pid {0};
		std::atomic<bool> done {false};
		// Set on the pump's thread when the run was ended as a cancel would end it.
		bool cancelled = false;
		// A press on our windows came before the chooser's start was known: it is brought
		// forward once it is.
		bool pressedEarly = false;
	};
	auto run = std::make_shared<Run>();

	// The window holding the keys gets them back once the chooser has gone, as after any modal
	// run: the chooser's own window took them meanwhile.
	NativeWindow* holder = nullptr;
	std::vector<NativeWindow*> disabled;
	for (NativeWindow* window : NativeWindow::LiveWindows()) {
		if (window->IsActive())
			holder = window;
		if (window->IsEnabled()) {
			window->Enable(false);
			disabled.push_back(window);
		}
	}
	TimerTable& timers = pump.Timers();
	const void* const lookKey = run.get();
	if (owner != nullptr) {
		(void)timers.Set(lookKey, 1, kChooserLookMs, [run, owner, &timers, lookKey] {
			const int32_t pid = run->pid.load(std::memory_order_acquire);
			WindowSystem* system = WindowSystem::Current();
			if (!NativeWindow::IsLive(owner) || system == nullptr
			    || (pid > 0 && system->AttachProgramWindows(pid, owner)))
				(void)timers.Kill(lookKey, 1);
		});
	}
	Mouse::BlockedPressHook outer = Mouse::SetBlockedPressHook([run](NativeWindow*) {
		const int32_t pid = run->pid.load(std::memory_order_acquire);
		if (pid <= 0)
			run->pressedEarly = true;
		else if (WindowSystem* system = WindowSystem::Current(); system != nullptr)
			(void)system->RaiseProgramWindow(pid);
	});
	// Started once our windows take no input and a press on them is the chooser's: its window
	// may show at once.
	std::thread watcher;
	try {
		watcher = std::thread([run, argv, &pump] {
			run->code = _RunNoted(argv, run->output, run->errors, [&](int32_t pid) {
				run->pid.store(pid, std::memory_order_release);
				pump.Wake();
			});
			run->done.store(true, std::memory_order_release);
			pump.Wake();
		});
	} catch (const std::system_error&) {
		run->code = _RunNoted(argv, run->output, run->errors);
		run->done.store(true, std::memory_order_release);
	}
	{
		// A close of the program meanwhile ends the chooser as its Cancel would: the chooser is
		// our child, which goes on SIGTERM (once it has started: the start wakes the pump).
		const ModalRun modal([run] { run->cancelled = true; });
		bool ended = false;
		while (!run->done.load(std::memory_order_acquire)) {
			const int32_t pid = run->pid.load(std::memory_order_acquire);
			if (run->cancelled && !ended && pid > 0)
				ended = kill(pid, SIGTERM) == 0;
			if (run->pressedEarly && pid > 0) {
				run->pressedEarly = false;
				if (WindowSystem* system = WindowSystem::Current(); system != nullptr)
					(void)system->RaiseProgramWindow(pid);
			}
			(void)pump.PumpOne(true);
		}
	}
	(void)Mouse::SetBlockedPressHook(std::move(outer));
	(void)timers.Kill(lookKey, 1);
	if (watcher.joinable())
		watcher.join();
	for (NativeWindow* window : disabled) {
		if (NativeWindow::IsLive(window))
			window->Enable(true);
	}
	if (holder != nullptr && NativeWindow::IsLive(holder) && holder->IsVisible()
	    && holder->IsEnabled())
		holder->Activate();
	output = std::move(run->output);
	errors = std::move(run->errors);
	// zenity's own answer to a cancel.
	return run->cancelled ? 1 : run->code;
}

} // namespace

std::optional<ChooserAnswer> RunChooser(const ChooserRequest& request, std::string* notStarted)
{
	if (notStarted != nullptr)
		notStarted->clear();
	if (Chooser chooser = _CurrentChooser()) {
		std::optional<ChooserAnswer> answer = chooser(request);
		if (answer.has_value() && answer->paths.empty())
			return std::nullopt;
		return answer;
	}
	// Windows are looked at only on the pump's thread; a chooser asked for elsewhere is attached
	// to none.
	NativeWindow* owner = nullptr;
	uint64_t attachTo = 0;
	if (MessagePump::Shared().IsPumpThread()) {
		owner = _ChooserOwner(request.owner);
		if (WindowSystem* system = WindowSystem::Current(); system != nullptr && owner != nullptr)
			attachTo = system->ServerWindowId(owner);
	}
	std::vector<std::string> argv = ZenityChooserArguments(request, attachTo);
	{
		std::lock_guard<std::mutex> lock(sChooserLock);
		argv[0] = sChooserProgram;
	}
	std::string output;
	std::string errors;
	// zenity answers 0 with the choice; 1 is a cancel, anything else a failure to show. Its own
	// warnings (dconf, the session bus) are passed on only with a failure.
	const int code = _RunWatched(argv, owner, output, errors);
	if (code == kProgramNotStarted && notStarted != nullptr)
		*notStarted = argv[0];
	if (code != 0 && code != 1 && !errors.empty())
		std::fputs(errors.c_str(), stderr);
	if (code != 0)
		return std::nullopt;
	return ParseZenityAnswer(request, std::move(output));
}

void EndRunningChoosers()
{
	for (std::atomic<int32_t>& slot : sRunningChoosers) {
		const int32_t pid = slot.load();
		if (pid > 0)
			(void)kill(pid, SIGTERM);
	}
}

void SetChooserProgram(std::string program)
{
	std::lock_guard<std::mutex> lock(sChooserLock);
	sChooserProgram = program.empty() ? std::string("zenity") : std::move(program);
}

void SetChooser(Chooser chooser)
{
	std::lock_guard<std::mutex> lock(sChooserLock);
	sChooser = std::move(chooser);
}

} // namespace vdp
