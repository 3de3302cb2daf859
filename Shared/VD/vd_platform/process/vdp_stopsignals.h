#pragma once

#include <memory>

// The signals a desktop session, a job runner or a terminal ends a program with: SIGTERM, SIGHUP
// when the terminal closes and SIGINT (Ctrl+C there). While a StopSignals lives each goes to its
// handler instead of ending the process; a signal found ignored stays ignored (a program started
// with nohup), and what each did before comes back when it goes.
namespace vdp {

class StopSignals {
public:
	// handler runs in the signal's context: async-signal-safe calls only.
	explicit StopSignals(void (*handler)(int signal));
	~StopSignals();
	StopSignals(const StopSignals&) = delete;
	StopSignals& operator=(const StopSignals&) = delete;

	// Puts back what each caught signal did before, until Catch takes them again.
	void Release();
	// Takes every one that is not ignored (again).
	void Catch();

	// SIGTERM, SIGHUP or SIGINT by name; null for another number.
	static const char* Name(int signal);

private:
	void (*fHandler)(int);
	// What each caught signal did before.
	struct Kept;
	std::unique_ptr<Kept> fKept;
};

} // namespace vdp
