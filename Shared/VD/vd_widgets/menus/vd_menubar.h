#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "vd_base/foundation/vd_rect.h"
#include "vd_base/foundation/vd_stopwatch.h"
#include "vd_guibase/shell/vd_menubarshortcuts.h"
#include "vd_widgets/widgets/vd_basewidget.h"

class VD_Menu;

// The control across the top of a window: the titles of its menus side by side. A press on a
// title opens that menu below it, sliding along the bar with a menu open switches menus, and
// shortcut keys go to the menus' items. The bar is the message target of its menus, so a chosen
// number climbs from the bar like any control's message.
class VD_MenuBar : public VD_BaseWidget, public VD_MenuBarShortcuts {
public:
	// A press this soon after a menu of the bar closed is the press that closed it.
	static constexpr float kReopenGuardSeconds = 0.25f;

	VD_MenuBar();
	~VD_MenuBar() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	void MouseDown(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override;
	void MouseMoved(VD_Point point, int32_t modifiers, VD_Message* event) override;
	void MouseUp(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override;
	void KeyDown(int32_t key, int32_t modifiers, int32_t extra) override;
	void DrawContent(VD_Graphics* graphics) override;

	// The bar takes the menu and becomes its message target.
	void AddMenu(VD_Menu* menu);
	VD_Menu* MenuAt(int32_t index) const;
	int32_t CountMenus() const override { return int32_t(fMenus.size()); }
	void SetEnabled(int32_t message, bool enabled);
	void SetChecked(int32_t message, bool checked);
	// Runs the layer's menu-update hook first.
	bool HasShortcut(char key, int32_t modifiers);
	bool MenuHasShortcut(int32_t menu, uint8_t key, int32_t modifiers) override;
	// Called by a menu of the bar when it closes; byPress when a press outside it closed it (the
	// press then reaching the bar is that press, not a new one).
	void MenuClosed(bool byPress = false);

	int32_t TitleAt(VD_Point point) const;
	VD_Rect TitleRect(int32_t index) const;

	int32_t OpenIndex() const { return fOpenIndex; }
	int32_t HotIndex() const { return fHotIndex; }
	int32_t LastClosed() const { return fLastClosed; }
	bool IsTracking() const { return fTracking; }
	bool SwallowedPress() const { return fSwallowedPress; }

private:
	void _MenuUpdateHook();
	// The layer's menu-closed hook.
	void _MenuClosedHook();
	void _Open(int32_t index);

	bool fTracking = false;
	bool fSwallowedPress = false;
	int32_t fOpenIndex = -1;
	int32_t fHotIndex = -1;
	std::vector<std::unique_ptr<VD_Menu>> fMenus;
	int32_t fLastClosed = -1;
	VD_Stopwatch fCloseClock;
};
