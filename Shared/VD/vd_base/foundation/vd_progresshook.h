#pragma once

#include <cstdint>

class VD_Handler;
class VD_ProgressWnd;

// The progress window belongs to the widget layer, which sits above this one; it registers its
// functions here at start-up. Until then (and in headless runs) there is no progress window: the
// open function answers null and the others do nothing with it.
struct VD_ProgressWindowFunctions {
	// (title, message code the Cancel button sends, Cancel button label, handler that receives
	// it) -> a modeless progress window, centred and shown; null when none can be made.
	VD_ProgressWnd* (*open)(
	    const char* title, int32_t cancelCode, const char* cancelLabel, VD_Handler* handler);
	// Sets the window's bar to the fraction (0 to 1) and draws it at once.
	void (*setValue)(VD_ProgressWnd* window, float fraction);
	// Closes the window; it is destroyed once nothing refers to it any more.
	void (*close)(VD_ProgressWnd* window);
};

// The functions must stay valid while registered; null removes them.
void SetProgressWindowHook(const VD_ProgressWindowFunctions* functions);
const VD_ProgressWindowFunctions* ProgressWindowHook();

// Through the registered functions, on the interface thread only; a worker never shows a window.
VD_ProgressWnd* OpenProgressWindow(
    const char* title, int32_t cancelCode, const char* cancelLabel, VD_Handler* handler);
void SetProgressWindowValue(VD_ProgressWnd* window, float fraction);
void CloseProgressWindow(VD_ProgressWnd* window);
