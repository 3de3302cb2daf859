#pragma once

// The program rendering a document from the command line in a child process, watched for how it
// ends and what memory it took.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app_test_util.h"
#include "support/child_wait.h"

struct HostileRun {
	bool ran = false;
	int status = -1;
	// Kilobytes, as the kernel counts the child's peak resident size.
	long peakKilobytes = 0;
	std::string output;
};

// The program's words for a render of frames 1 to lastFrame of the document as PNG into out.
inline std::vector<std::string> HostileRenderWords(
    const std::string& document, const std::string& out, int32_t lastFrame)
{
	return {KOVO_PROGRAM, "-r", document, "-format", "png", "-start", "1", "-end",
	    std::to_string(lastFrame), "-outfolder", out};
}

// Waits for a render's process, whose output went to the log.
inline HostileRun WaitForHostileRender(pid_t child, const std::string& log)
{
	HostileRun run;
	int status = 0;
	rusage usage {};
	// Far beyond any of these runs on a busy machine; a run still going then never ends.
	if (!WaitForChildUntil(
	        child, std::chrono::steady_clock::now() + std::chrono::minutes(5), status, usage)) {
		run.output = "still running after 5 minutes: " + FileText(log);
		return run;
	}
	run.ran = true;
	run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
	run.peakKilobytes = usage.ru_maxrss;
	run.output = FileText(log);
	return run;
}

// Runs the program's words (the program first) with nothing to read and its output in the log,
// and waits for it.
inline HostileRun RunRender(std::vector<std::string> words, const std::string& log)
{
	std::vector<char*> argv;
	for (std::string& word : words)
		argv.push_back(word.data());
	argv.push_back(nullptr);
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
	posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
	posix_spawn_file_actions_adddup2(&actions, 1, 2);
	pid_t child = 0;
	const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
	posix_spawn_file_actions_destroy(&actions);
	if (spawned != 0)
		return HostileRun();
	return WaitForHostileRender(child, log);
}

// Renders frames 1 to lastFrame of the document as PNG into the folder's "frames", with the
// program's output in a file; by the program, or the copy of it given.
inline HostileRun RenderHostile(const std::string& document, const TempFolder& folder,
    int32_t lastFrame = 1, const std::string& program = KOVO_PROGRAM)
{
	const std::string out = folder.File("frames");
	std::filesystem::create_directories(out);
	std::vector<std::string> words = HostileRenderWords(document, out, lastFrame);
	words[0] = program;
	return RunRender(std::move(words), folder.File("render.log"));
}

// Renders the "scene.kovoproj" of each folder, all at once: files that spin wait out their bound
// side by side.
inline std::vector<HostileRun> RenderHostileSideBySide(
    const std::vector<std::unique_ptr<TempFolder>>& folders)
{
	std::vector<HostileRun> runs(folders.size());
	std::vector<std::thread> threads;
	for (size_t i = 0; i < folders.size(); i++) {
		threads.emplace_back([&runs, &folders, i] {
			runs[i] = RenderHostile(folders[i]->File("scene.kovoproj"), *folders[i]);
		});
	}
	for (std::thread& thread : threads)
		thread.join();
	return runs;
}
