#pragma once

#include <cstdint>
#include <memory>

#include "vd_guibase/views/vd_layer.h"

class VD_Point;
class VD_Wnd;

// The tool-tip layer as the views use it. The widget set's VD_ToolTip derives it and installs its
// factory at start-up (the widget set stands above the views, so the views cannot make one
// themselves); without a factory views keep their tool-tip text and show no bubble.
class VD_ToolTipBase : public VD_Layer {
public:
	using Factory = std::unique_ptr<VD_ToolTipBase> (*)();

	VD_ToolTipBase();
	~VD_ToolTipBase() override;

	static void SetFactory(Factory factory);
	// A new tool tip from the installed factory; null without one.
	static std::unique_ptr<VD_ToolTipBase> Make();

	virtual void SetShowDelay(float seconds) = 0;
	virtual void SetDisplayTime(float seconds) = 0;
	// Asks for the bubble with the UTF-8 text near a point of the window (client layout units);
	// maxWidth -1 for plain tips.
	virtual void Show(VD_Wnd* window, VD_Point where, const char* text, int32_t maxWidth) = 0;
	// Hides the bubble and stops its timers.
	virtual void Hide(bool noQuietTimer) = 0;
	// A copy of this tool tip (the copy constructor of the derived class).
	virtual std::unique_ptr<VD_ToolTipBase> CloneToolTip() const = 0;
};
