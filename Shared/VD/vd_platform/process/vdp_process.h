#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Starting other programs. A program is always given as an argument vector and started directly
// (StartChild), never through a shell, so no argument can become a command or a switch of
// something else. The first element names the program: a path when it holds a "/", else it is
// looked up in PATH. The child gets /dev/null as standard input and no descriptor of ours beyond
// standard output and error.
namespace vdp {

// Result of RunProgram for a program that could not be started at all; exit codes are 0 to 255.
inline constexpr int kProgramNotStarted = -5;

// Runs the program, waits for it to end and returns its exit code; a program ended by a signal
// gives 128 plus the signal number.
[[nodiscard]] int RunProgram(const std::vector<std::string>& argv);

// The same, collecting what the program writes to its standard output (at most maxOutput
// bytes are kept; the rest is read and dropped so the child never blocks).
[[nodiscard]] int RunProgramWithOutput(
    const std::vector<std::string>& argv, std::string& output, size_t maxOutput = 1 << 20);
// The same, its standard error collected apart (up to maxOutput bytes) instead of passed on.
[[nodiscard]] int RunProgramWithOutput(const std::vector<std::string>& argv, std::string& output,
    std::string& errors, size_t maxOutput = 1 << 20);
// The same, telling started the child's process id as soon as it runs (on the calling thread,
// before the output is read).
[[nodiscard]] int RunProgramWithOutput(const std::vector<std::string>& argv, std::string& output,
    std::string& errors, const std::function<void(int32_t pid)>& started,
    size_t maxOutput = 1 << 20);

// Result of RunProgramWithin for a program that did not end in time: it was killed and reaped.
inline constexpr int kProgramTimedOut = -6;

// Runs the program and waits at most the given milliseconds for it to end; a program still
// running then is killed (SIGKILL) and reaped, and the answer is kProgramTimedOut.
[[nodiscard]] int RunProgramWithin(const std::vector<std::string>& argv, int64_t milliseconds);

// Starts the program without waiting; a background thread reaps it when it ends. False when it
// could not be started. It is handed work of its own (the exporter, the desktop's opener) and
// goes on when this program ends; a program run and waited for below is ended with it.
[[nodiscard]] bool StartProgram(const std::vector<std::string>& argv);
// The same with the child's standard output and error going to /dev/null: for helpers such as
// the desktop's opener, whose own complaints are no message of ours.
[[nodiscard]] bool StartProgramQuietly(const std::vector<std::string>& argv);
// The same, telling ended the program's exit code (as RunProgram gives it) on the reaping thread
// once the program has ended. ended is not called when the program could not be started, nor
// when a replaced starter (SetProgramStarter) took the program.
[[nodiscard]] bool StartProgramQuietly(
    const std::vector<std::string>& argv, std::function<void(int exitCode)> ended);

// Replaces how StartProgram starts a program, for tests that must not start one; an empty
// function goes back to starting it.
using ProgramStarter = std::function<bool(const std::vector<std::string>& argv)>;
void SetProgramStarter(ProgramStarter starter);

} // namespace vdp
