#pragma once

#include <cstdint>
#include <memory>

#include "scripting/script.h"
#include "vd_base/drawing/vd_baseimage.h"

class InputDeviceEvent;
class KeyEvent;
class MouseEvent;
class VD_Cursor;
class VD_Graphics;
class VD_LayoutView;

// A tool script: its label, behaviour flags, group, shortcut, icons and cursor, and the
// callbacks of a tool.
class ToolScript : public Script {
public:
	explicit ToolScript(ScriptManager* engine);
	~ToolScript() override;

	int32_t LoadInfo(const char* table) override;

	void DoLayout(ScriptInterface& si, VD_LayoutView* layout);
	bool SupportsGPUMode(ScriptInterface& si);
	// The view's graphics, when given, are unmasked first (mask mode 1) for a tool that draws.
	void DrawMe(ScriptInterface& si, KovoView* view, VD_Graphics* graphics = nullptr);
	// Silent lock test: nothing reaches the script on a locked current layer.
	void OnMouseDown(ScriptInterface& si, MouseEvent& event);
	void OnMouseMoved(ScriptInterface& si, MouseEvent& event);
	// Warning lock test: a locked current layer shows the locked-object alert (then beeps).
	void OnMouseUp(ScriptInterface& si, MouseEvent& event);
	void OnKeyDown(ScriptInterface& si, KeyEvent& event);
	// Whether the script handled the message; false on a locked current layer.
	bool OnInputDeviceEvent(ScriptInterface& si, InputDeviceEvent& event);

	// The icon "<script>.png", the cursor "<script>_cursor.png" (hot spot 1, 1) and the large
	// icon "<script>_large.png" (else the icon at twice its size), each from the user's
	// "Custom App Resources" override of an application tool when there is one. Missing files
	// leave the images empty.
	void LoadImages(const VD_Path& applicationScripts, const VD_Path& customResources);

	bool isSpacer = false;
	bool noMouseHandler = false;
	VD_String label {"<No Label>"};
	bool nonDragMouseMove = false;
	bool colorizeIcon = false;
	VD_String groupName;
	int32_t keyCode = 0;
	int32_t keyModifiers = 0;
	VD_BaseImage icon;
	VD_BaseImage largeIcon;
	std::unique_ptr<VD_Cursor> cursor;
	VD_String groupKey;
};
