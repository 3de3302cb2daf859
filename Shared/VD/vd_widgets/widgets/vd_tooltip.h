#pragma once

#include <cstdint>
#include <memory>

#include "vd_base/foundation/vd_point.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_guibase/views/vd_tooltipbase.h"

class VD_Font;
class VD_Wnd;

// The help bubble of views and controls: asked for with Show while the pointer rests over a
// view, it comes up after the show delay in a pop-up window of its own (never activated) and
// goes after the display time, on a press, a key or when the pointer moves away. After it goes
// it keeps quiet for a second near the same place. At most one bubble is visible in the whole
// program (CurrentToolTip).
class VD_ToolTip : public VD_ToolTipBase {
public:
	static constexpr int32_t kShowTimerMessage = -1004;
	static constexpr int32_t kHideTimerMessage = -1005;

	VD_ToolTip();
	// The target is hidden first; text, times, split and wrap are copied; the copy is in no
	// window, has no timers and uses the widget font.
	VD_ToolTip(const VD_ToolTip& source);
	VD_ToolTip& operator=(const VD_ToolTip& source);
	~VD_ToolTip() override;

	// Makes VD_ToolTip the tool tip every view creates.
	static void RegisterFactory();

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	void HandleMessage(VD_Message* message) override;
	bool CanClone() const override;
	std::unique_ptr<VD_Layer> Clone() const override;
	void MouseDown(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override;
	void MouseMoved(VD_Point point, int32_t modifiers, VD_Message* event) override;
	void MouseUp(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override;
	void KeyDown(int32_t key, int32_t modifiers, int32_t extra) override;
	void DrawViews() override;
	// Never keeps its window from closing.
	bool BlocksWindowClose() const override;
	// Owned by its view, not by the window showing it.
	bool IsExternallyOwned() const override;

	void SetShowDelay(float seconds) override { fShowDelay = seconds; }
	void SetDisplayTime(float seconds) override { fDisplayTime = seconds; }
	void Show(VD_Wnd* window, VD_Point where, const char* text, int32_t maxWidth) override;
	void Hide(bool noQuietTimer) override;
	std::unique_ptr<VD_ToolTipBase> CloneToolTip() const override;

	const VD_String& Text() const { return fText; }
	VD_Point Anchor() const { return fAnchor; }
	VD_Wnd* ShownOver() const { return fOverWindow; }
	float ShowDelay() const { return fShowDelay; }
	float DisplayTime() const { return fDisplayTime; }
	bool IsShown() const { return fShown; }
	bool IsSuppressed() const { return fSuppressed; }
	bool IsTwoLines() const { return fTwoLines; }
	const VD_String& FirstLine() const { return fFirstLine; }
	const VD_String& SecondLine() const { return fSecondLine; }
	bool IsWrapped() const { return fWrapped; }
	int32_t ShowTimerId() const { return fShowTimerId; }
	int32_t HideTimerId() const { return fHideTimerId; }

private:
	// The bubble's size for a text: w x h, with the split and wrap decided.
	VD_Point _Size(const VD_String& text);
	// The bubble's top-left in the window's client area for a point and a size.
	VD_Point _Place(VD_Point where, VD_Point size) const;
	void _StopTimer(int32_t& id);
	// The window the tip was shown over still exists (it may go before the tip's view).
	bool _OverWindowAlive() const;
	void _CopyFields(const VD_ToolTip& source);

	VD_Point fAnchor;
	VD_String fText;
	VD_Wnd* fOverWindow = nullptr;
	float fShowDelay = 0.75f;
	float fDisplayTime = 3.0f;
	VD_Font* fFont;
	int32_t fShowTimerId = 0;
	int32_t fHideTimerId = 0;
	bool fShown = false;
	bool fTwoLines = false;
	VD_String fFirstLine;
	VD_String fSecondLine;
	bool fSuppressed = false;
	bool fWrapped = false;
	int32_t fMaxWidth = -1;
};

// The tool tip whose bubble is visible; null when none.
extern VD_ToolTip* CurrentToolTip;
