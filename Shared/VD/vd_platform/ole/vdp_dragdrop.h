#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "vd_platform/ole/vdp_com.h"

// Drag and drop between the program's own windows, in the shape of the system's: windows
// register a drop target, and DoDragDrop runs a nested loop on the pump that takes every mouse
// and key message of every window (the window procedure hands them over first, see
// DragDropTakesInput), asks the drop source whether to go on, and tells the target under the
// pointer. The pump's thread only; one drag at a time.
namespace vdp {

class NativeWindow;

// The target holds a reference while registered. DRAGDROP_E_INVALIDHWND for a window that is
// not live, DRAGDROP_E_ALREADYREGISTERED when it has one, E_INVALIDARG without a target.
HRESULT RegisterDragDrop(NativeWindow* window, IDropTarget* target);
// DRAGDROP_E_NOTREGISTERED when the window has none.
HRESULT RevokeDragDrop(NativeWindow* window);
// The registered target of the window, not referenced; null when none.
IDropTarget* RegisteredDropTarget(NativeWindow* window);

// A picture that follows the pointer during a drag, as the system's drag-image helper shows
// one: premultiplied 0xAARRGGBB words, rows of width, its top-left offset (device pixels) from
// the pointer.
struct DragImage {
	int32_t width = 0;
	int32_t height = 0;
	int32_t offsetX = 0;
	int32_t offsetY = 0;
	std::vector<uint32_t> pixels;
};

// Runs the drag until the source answers drop or cancel; the drag starts at the client point
// (device pixels) of the window. A drag image is shown over whichever of the program's windows
// holds the pointer, and is gone when the drag ends. DRAGDROP_S_DROP with the target's effect
// (limited to the allowed ones) when a target took the drop; DRAGDROP_S_CANCEL with DROPEFFECT_NONE
// when the drag was cancelled, dropped where no target wanted it, or ended by a quit; E_INVALIDARG
// without data, source or effect; E_UNEXPECTED while another drag runs.
HRESULT DoDragDrop(IDataObject* data, IDropSource* source, uint32_t allowedEffects,
    uint32_t* effect, NativeWindow* window, int32_t x, int32_t y, const DragImage* image = nullptr);
bool IsDragRunning();

// The window procedure offers every message here first: while a drag runs, mouse and key
// input of any window belongs to it (true: the message was taken).
bool DragDropTakesInput(NativeWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// The pointer's screen position: the drag's own record while one runs, else the window
// system's; false when neither knows it.
bool DragCursorPosition(int32_t& x, int32_t& y);

// Data dropped on a window from outside the program (files or text a back end reports): the
// window's registered target is entered at the client point (device pixels) with the key state
// of the moment and copy, move and link allowed, then dropped on when it answers an effect, else
// left. The data object offers the one format as a global block; every GetData hands out a copy
// the receiver frees. True when the target took the drop.
bool DropFromOutside(
    NativeWindow* window, uint32_t format, const std::vector<uint8_t>& block, int32_t x, int32_t y);
// A drag from another program over one of the windows, as a back end that sees it on its way
// reports it: entered at a client point (device pixels) offering data of one format, moved,
// left. The window's registered target gets DragEnter, DragOver and DragLeave with a data
// object that names the format but hands out no data: that comes with the drop, which the back
// end reports through DropFromOutside after leaving. One such drag at a time: entering leaves
// the one before. Enter answers false when the window has no drop target or a drag of our own
// runs; a move or leave after the window or its target went does nothing.
bool OutsideDragEnter(NativeWindow* window, uint32_t format, int32_t x, int32_t y);
void OutsideDragMove(int32_t x, int32_t y);
void OutsideDragLeave();
// The window the drag from outside is over; null when none is.
NativeWindow* OutsideDragWindow();
// The CF_HDROP block of UTF-8 paths dropped at a client point: the 20-byte header (list offset,
// point, not in the non-client area, wide characters), each path in UTF-16 with its 0, and one
// more 0. Paths that are empty or not well-formed UTF-8 are left out.
std::vector<uint8_t> FileDropBlock(const std::vector<std::string>& paths, int32_t x, int32_t y);
// The CF_UNICODETEXT block of a UTF-8 text, ending with a 0 character; the text is cut at the
// first byte that is not well-formed UTF-8.
std::vector<uint8_t> UnicodeTextBlock(const char* utf8);

} // namespace vdp
