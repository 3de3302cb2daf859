#pragma once

#include "vd_guibase/shell/vd_wnd.h"

class MainLayer;

// The program's main window in the full interface. It is made by the start, placed over the
// screen's work area, shown and made the application's main window; its final teardown stores
// its state and ends the message loop. Its content is the main layer; documents and the panels
// come into it as they are built.
class KovoWnd : public VD_Wnd {
public:
	// The window kind of a top-level window with a caption.
	static constexpr int32_t kMainWindowKind = 0;

	explicit KovoWnd(const char* firstDocumentPath);
	~KovoWnd() override;

	const char* ClassName() const override;
	// The closing check, then the final teardown when the window really closes.
	bool CanClose() override;

	// The final teardown: "LaunchInFullScreenMode" stored, the panels and secondary windows
	// closed, the window hidden, the application's main window cleared and the quit posted.
	void CloseRequested();

	// The frame the window opens with: the work area (inclusive edges).
	static VD_Rect InitialFrame(const VD_Rect& workArea);

	// The main layer: the window's content, made in the opening step and owned by the window.
	MainLayer* GetMainLayer() const { return fMainLayer; }

private:
	MainLayer* fMainLayer = nullptr;
};
