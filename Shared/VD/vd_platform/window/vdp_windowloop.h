#pragma once

#include <cstdint>
#include <functional>

// The interface thread's loops over the message pump: the main loop's "get the next message" and
// the nested loops of modal windows, menus and drags. A quit posted from any thread ends the loop
// that sees it; a nested loop that sees it posts it again once it has returned, so the loops
// around it end too.
namespace vdp {

// Asks the running loop to end with the code; from any thread.
void PostQuit(int32_t code);
bool QuitPending();
// The code of the last quit posted.
int32_t QuitCode();
// Drops a pending quit without ending a loop.
void ClearQuit();

// One turn of a loop on the pump's thread: false, taking the quit, when one is pending; else
// handles what is there, waiting for work first when nothing is, and answers true. A turn of the
// outermost loop first carries out the closes that waited for the modal runs (ModalRun).
bool NextMessage();

// Turns the pump until done answers true (asked before every turn) or a quit arrives. True when
// done ended it; after a quit, the quit is posted again and the answer is false.
bool RunNestedLoop(const std::function<bool()>& done);

} // namespace vdp
