#pragma once

#include <cstdint>
#include <memory>

#include "vd_guibase/views/vd_layer.h"

class VD_ProgressBar;
class VD_StaticText;
class VD_Wnd;

// A message and a progress bar laid over the middle of a window while a long operation runs on
// the interface thread. The operation reports through Update, a plain function; the panel that
// is current takes itself out of its window and deletes itself when the operation is done.
// While a panel is current, Update's pump delivers paints, timers and messages from other
// threads only: input waits until the panel ends, and a quit met meanwhile is posted again then.
class GenericProgress : public VD_Layer {
public:
	static constexpr int32_t kWidth = 400;
	static constexpr int32_t kHeight = 72;

	// Centred in the window's client area as it is now and made current; the caller adds it to
	// the window at once (AddLayer without a window of its own).
	GenericProgress(const char* message, VD_Wnd* window);
	~GenericProgress() override;
	GenericProgress(const GenericProgress&) = delete;
	GenericProgress& operator=(const GenericProgress&) = delete;

	// Builds the panel and adds it to the window; null (nothing left behind) when the window
	// is missing or has no room for another layer.
	static GenericProgress* Show(const char* message, VD_Wnd* window);

	// The progress callback of long operations: moves the current panel's bar; done ends the
	// panel. Then pumps once without waiting. Nothing at all without a current panel.
	static void Update(bool done, float fraction);
	// Update's change of the panel alone; the panel must be in a window.
	void SetProgress(bool done, float fraction);

	// The current panel; null without one.
	static GenericProgress* Current();

	void DrawViews() override;

	VD_StaticText* MessageView() const { return fMessage; }
	VD_ProgressBar* Bar() const { return fBar; }

private:
	VD_StaticText* fMessage = nullptr;
	VD_ProgressBar* fBar = nullptr;
};
