#pragma once

#include <cstdint>
#include <memory>

#include "vd_base/foundation/vd_string.h"
#include "vd_widgets/widgets/vd_basewidget.h"

class VD_Menu;
struct VD_PixelBuffer;

// A button that opens its menu below itself. It shows the label of the menu's checked item (or
// the menu's title, or an image) and, when an item is chosen, checks that item alone and passes
// its number on to its parent.
class VD_PopupMenu : public VD_BaseWidget {
public:
	// Notifications, "VD_PopupMenu" the control's address.
	static constexpr int32_t MSG_MENU_OPENED = -100954;
	static constexpr int32_t MSG_MENU_CLOSED = -100953;
	// How FitLabel shortens a label.
	static constexpr int32_t ELIDE_NONE = 0;
	static constexpr int32_t ELIDE_AFTER_FIRST = 1;
	static constexpr int32_t ELIDE_MIDDLE = 2;
	static constexpr int32_t ELIDE_END = 3;

	VD_PopupMenu(int32_t width, bool showsCheckedItem, int32_t followFlags);
	// Sized to the image; the image is not owned.
	VD_PopupMenu(VD_PixelBuffer* image, bool showsCheckedItem, int32_t followFlags);
	VD_PopupMenu(const VD_PopupMenu& source);
	~VD_PopupMenu() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	void HandleMessage(VD_Message* message) override;
	std::unique_ptr<VD_View> Clone() const override;
	void DetachedFromWindow() override;
	void MouseDown(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override;
	void MouseMoved(VD_Point point, int32_t modifiers, VD_Message* event) override;
	void MouseUp(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override;
	void DrawContent(VD_Graphics* graphics) override;

	// The control takes the menu and becomes its message target.
	void SetMenu(VD_Menu* menu);
	VD_Menu* Menu() const { return fMenu.get(); }
	void FitToImage();
	// Shortens text in place to fit maxWidth in the widget font, by the elide mode.
	void FitLabel(VD_String& text, int32_t maxWidth) const;
	// Called by the menu when it closes.
	void MenuClosed();

	void SetShowsTitleWhenNoneChecked(bool shows) { fShowsTitleWhenNoneChecked = shows; }
	void SetEndImage(VD_PixelBuffer* image) { fEndImage = image; }
	void SetMenuFollowsPointer(bool follows) { fMenuFollowsPointer = follows; }
	void SetElideMode(int32_t mode) { fElideMode = mode; }
	int32_t ElideMode() const { return fElideMode; }
	void SetLabelInset(int32_t inset) { fLabelInset = inset; }
	// The text field of the combo box holding the control: it takes the focus after the menu
	// closes.
	void SetComboField(VD_View* field) { fComboField = field; }
	bool IsPressed() const { return fPressed; }
	bool ShowsCheckedItem() const { return fShowsCheckedItem; }
	// The label the control shows now (before shortening).
	VD_String CurrentLabel() const;
	// The control's width that shows the label whole beside the pop-up mark, and the one that
	// shows so the current label and every item that can be chosen.
	int32_t WidthForLabel(const char* label) const;
	int32_t WidthForItems() const;

private:
	void _Notify(int32_t code);
	void _DrawImages(VD_Graphics* graphics, const VD_Rect& rect);
	bool _ButtonHeld() const;
	bool _PressedLook() const;

	bool fPressed = false;
	bool fShowsCheckedItem;
	bool fShowsTitleWhenNoneChecked = false;
	std::unique_ptr<VD_Menu> fMenu;
	VD_PixelBuffer* fImage = nullptr;
	VD_PixelBuffer* fEndImage = nullptr;
	bool fMenuFollowsPointer = true;
	int32_t fElideMode = ELIDE_END;
	VD_View* fComboField = nullptr;
	int32_t fLabelInset = 0;
};
