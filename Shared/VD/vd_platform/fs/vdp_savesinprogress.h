#pragma once

#include <chrono>

// Saves the process lets finish before it ends on its own, as it does when its display goes: a
// file written to a temporary name and not yet renamed into place would otherwise be lost, the
// temporary file left behind.
namespace vdp {

// Marks a save in progress on the calling thread for as long as it lives: from the first byte of
// the temporary file until it is in place or removed.
class SaveInProgress {
public:
	SaveInProgress();
	~SaveInProgress();
	SaveInProgress(const SaveInProgress&) = delete;
	SaveInProgress& operator=(const SaveInProgress&) = delete;
};

// Keeps a duplicate of the descriptor open until the calling thread's outermost save in progress
// ends, so that a lock taken on its file holds until the save's files are in place or removed,
// whichever of its writers closed the descriptor and renamed the file meanwhile. Nothing is
// kept when no save is in progress on the thread.
void HoldUntilSaveEnds(int descriptor);

// Waits until the saves in progress on other threads have ended, at most for the limit; true
// when none is left. The calling thread's own saves are not waited for: they cannot go on while
// it waits.
[[nodiscard]] bool WaitForSavesInProgress(std::chrono::milliseconds limit);

} // namespace vdp
