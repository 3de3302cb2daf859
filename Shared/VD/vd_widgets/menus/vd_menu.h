#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/vd_point.h"
#include "vd_base/foundation/vd_rect.h"
#include "vd_base/foundation/vd_stopwatch.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_guibase/views/vd_layer.h"

class VD_Font;
class VD_Graphics;
class VD_Menu;
class VD_MenuBar;
class VD_PopupMenu;
class VD_StringList;
class VD_Wnd;

// One item of a menu, a plain record copied by value. The submenu belongs to the menu that holds
// the record; copies only borrow it.
struct VD_MenuItem {
	VD_String label;
	VD_String key;
	char shortcut = 0;
	int32_t message = 0;
	int32_t modifiers = 0;
	bool enabled = true;
	bool checked = false;
	VD_Menu* submenu = nullptr;
	VD_PixelBuffer* image = nullptr;
	// Indices of the item's inline options, in the order they were added; rebuilt from the
	// options' parentIndex whenever records move.
	std::vector<int32_t> options;
	bool isOption = false;
	int32_t parentIndex = -1;
	int32_t chooseMessage = 0;

	bool IsSeparator() const { return label.IsEmpty(); }
};

// The program's one menu class: a layer that draws its items into its own image and is shown in
// a pop-up window of its own at a point of a parent window. Popup returns at once; the choice
// arrives later, after a short blink and after the whole chain of open menus closed, as the
// chosen item's number sent to the message target.
class VD_Menu : public VD_Layer {
public:
	// Modifier bits of shortcuts.
	static constexpr int32_t kShift = 1;
	static constexpr int32_t kControl = 2;
	static constexpr int32_t kAlt = 4;
	// Timer codes of a choice: a blink tick, and delivery without blinking.
	static constexpr int32_t kBlinkMessage = -1004;
	static constexpr int32_t kChooseNowMessage = -1006;
	static constexpr int32_t kInitialCapacity = 8;
	static constexpr float kBlinkSeconds = 0.06f;
	// A release this soon after opening belongs to the press that opened the menu.
	static constexpr float kReleaseGuardSeconds = 0.5f;

	using BeforeShowHook
	    = std::function<void(VD_Menu* menu, VD_Wnd* window, VD_Point where, int32_t flipWidth)>;

	explicit VD_Menu(const char* title);
	// A menu opened from an image: empty title, the image description copied.
	explicit VD_Menu(const VD_PixelBuffer& titleImage);
	VD_Menu(const VD_Menu& source);
	~VD_Menu() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	void HandleMessage(VD_Message* message) override;
	bool CanClone() const override;
	std::unique_ptr<VD_Layer> Clone() const override;
	void AttachToWindow() override;
	void MouseDown(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override;
	void MouseDownOutside(
	    VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override;
	void MouseMoved(VD_Point point, int32_t modifiers, VD_Message* event) override;
	void MouseUp(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override;
	void KeyUp(int32_t key, int32_t modifiers, int32_t extra) override;
	void DrawViews() override;
	// An open menu never keeps its window from closing.
	bool BlocksWindowClose() const override;
	// The pop-up window does not delete the menu when it goes.
	bool IsExternallyOwned() const override;

	// Called when the user releases the button on an inline option; the base does nothing.
	virtual void OptionChosen(int32_t index, VD_MenuItem item);

	// Adding and removing items; a null label is an empty text.
	void AddItem(const char* label, char shortcut, int32_t message, int32_t modifiers = 0,
	    const char* key = nullptr);
	void AddItemAlphabetically(const char* label, char shortcut, int32_t message);
	void InsertItem(int32_t index, const char* label, char shortcut, int32_t message,
	    const char* key = nullptr);
	void AddSeparator();
	// The menu takes the submenu.
	void AddSubmenu(const char* label, VD_Menu* submenu);
	void AddSubmenuAlphabetically(const char* label, VD_Menu* submenu);
	void InsertSubmenu(int32_t index, const char* label, VD_Menu* submenu);
	void AddItems(const VD_StringList& texts);
	// A delete cell inside the row of the item at itemIndex; nothing when there is no item (or
	// only options) to put it in.
	void AddDeleteOption(int32_t itemIndex, int32_t message);
	// The same cell used as a remove button; its close feedback is kBlinkMessage until the
	// menu's OptionChosen sets another through SetItemChooseMessage.
	void AddRemoveButton(int32_t itemIndex, int32_t message) { AddDeleteOption(itemIndex, message); }
	void RemoveItem(int32_t index);
	void RemoveAllItems();

	// Lookups and flags by message number.
	void SetEnabled(int32_t message, bool enabled);
	bool IsEnabled(int32_t message) const;
	void SetChecked(int32_t message, bool checked);
	bool IsChecked(int32_t message) const;
	void SetCheckedLabel(const char* label, bool checked);
	void UncheckAll();
	int32_t FirstChecked() const;
	int32_t FirstCheckedMsg() const;
	VD_String FirstCheckedLabel() const;
	VD_String ItemLabel(int32_t message) const;
	void SetItemLabel(int32_t message, const char* label);
	int32_t FindItemIndex(int32_t message) const;
	bool IsOptionItem(int32_t message) const;
	bool ContainsMessage(int32_t message) const;
	VD_Menu* FindSubmenu(const char* label) const;
	int32_t CountItems() const { return int32_t(fItems.size()); }

	// Access by index.
	void SetItemMessage(int32_t index, int32_t message);
	int32_t ItemMessage(int32_t index) const;
	const VD_String& ItemLabelAt(int32_t index) const;
	const VD_String& ItemKey(int32_t index) const;
	VD_Menu* ItemSubmenu(int32_t index) const;
	void SetItemEnabledAt(int32_t index, bool enabled);
	bool IsItemCheckedAt(int32_t index) const;
	void CheckItemAt(int32_t index);
	void SetItemShortcut(int32_t index, char letter, int32_t modifiers);
	void SetItemImage(int32_t index, VD_PixelBuffer* image);
	VD_PixelBuffer* ItemImage(int32_t index) const;
	void SetItemChooseMessage(int32_t index, int32_t code);
	// The record; the index must be valid.
	const VD_MenuItem& ItemAtIndex(int32_t index) const;

	// Other settings.
	void SetImageColumnSize(int32_t width, int32_t height);
	void HideCheckMarks() { fShowsCheckMarks = false; }
	const VD_String& Title() const { return fTitle; }
	const VD_PixelBuffer& TitleImage() const { return fTitleImage; }
	void SetBeforeShow(BeforeShowHook hook) { fBeforeShow = std::move(hook); }
	void SetKeepsWidth(bool keeps) { fKeepsWidth = keeps; }
	void SetMessageTarget(VD_Handler* target) { fMessageTarget = target; }
	VD_Handler* MessageTarget() const { return fMessageTarget; }
	void SetFont(VD_Font* font) { fFont = font; }
	VD_Font* Font() const { return fFont; }
	void SetMenuBar(VD_MenuBar* bar) { fMenuBar = bar; }
	VD_MenuBar* MenuBar() const { return fMenuBar; }
	void SetPopupControl(VD_PopupMenu* control) { fPopupControl = control; }
	VD_PopupMenu* PopupControl() const { return fPopupControl; }
	VD_Menu* ParentMenu() const { return fParentMenu; }
	VD_Menu* OpenSubmenu() const { return fOpenSubmenu; }

	// Shortcuts: the key is upper-cased; the modifiers must be equal.
	bool HasShortcut(char key, int32_t modifiers) const;
	void HandleShortcut(char key, int32_t modifiers);

	// Showing and closing; where is in the window's client coordinates.
	void Popup(VD_Wnd* window, VD_Point where, int32_t flipWidth);
	void Close();
	void CloseWithSubmenus();
	bool IsShown() const { return window != nullptr; }

	int32_t ItemAt(VD_Point point) const;
	VD_Rect ItemRect(int32_t index) const;

	// Layout and state, for owners and tests.
	int32_t ItemHeight() const { return fItemHeight; }
	int32_t MaxImageHeight() const { return fMaxImageHeight; }
	int32_t Highlighted() const { return fHighlighted; }
	int32_t Columns() const { return fColumns; }
	int32_t ColumnWidth() const { return fColumnWidth; }
	int32_t RowsPerColumn() const { return fRowsPerColumn; }
	int32_t ColumnHeight() const { return fColumnHeight; }
	int32_t Capacity() const { return fCapacity; }
	int32_t ImageColumnWidth() const { return fImageColumnWidth; }
	int32_t ImageColumnHeight() const { return fImageColumnHeight; }
	bool IsChoosing() const { return fChoosing; }
	int32_t BlinkCount() const { return fBlinkCount; }
	int32_t PressedIndex() const { return fPressedIndex; }
	double ClosedAt() const { return fClosedAt; }
	bool ShowsCheckMarks() const { return fShowsCheckMarks; }
	bool KeepsWidth() const { return fKeepsWidth; }
	// The shortcut text of a modifier combination ("Ctrl+%c"...); null without a modifier bit.
	static const char* ShortcutFormat(int32_t modifiers);
	// The item's shortcut as the menu shows it ("Ctrl+Shift+F"); empty without one.
	static std::string ShortcutText(const VD_MenuItem& item);

	// Draws the items into the image (the layer's views are not drawn).
	void DrawItems();

private:
	void _Init();
	void _Grow();
	// Rebuilds every item's option list from the options' parentIndex.
	void _RebuildOptions();
	void _InsertRecord(int32_t index, VD_MenuItem item);
	int32_t _AlphabeticalIndex(const char* label) const;
	void _AdoptSubmenu(VD_Menu* submenu);
	VD_Rect _RowRect(int32_t index) const;
	// Takes an open submenu down without closing this menu.
	void _TakeDownSubmenu();
	void _StopTimer();
	void _Deliver();
	// The menu's target, else the outermost ancestor's.
	VD_Handler* _EffectiveTarget() const;
	// Offers a pointer position outside the menu (screen coordinates) to its relatives; true
	// when one took it.
	bool _OfferToParents(VD_Point screen, int32_t modifiers, VD_Message* event);
	bool _OfferToSubmenus(VD_Point screen, int32_t modifiers, VD_Message* event);
	bool _OfferToBar(VD_Point screen, int32_t modifiers, VD_Message* event);
	// The point of this menu's layer in screen coordinates, and back; false without a window.
	bool _ToScreen(VD_Point point, VD_Point& screen) const;
	bool _FromScreen(VD_Point screen, VD_Point& point) const;
	bool _HoldsScreenPoint(VD_Point screen) const;

	VD_Handler* fMessageTarget = nullptr;
	VD_MenuBar* fMenuBar = nullptr;
	VD_Menu* fParentMenu = nullptr;
	VD_PopupMenu* fPopupControl = nullptr;
	VD_String fTitle;
	VD_PixelBuffer fTitleImage;
	VD_Font* fFont = nullptr;
	int32_t fItemHeight = 0;
	int32_t fMaxImageHeight = 0;
	int32_t fHighlighted = -1;
	VD_Menu* fOpenSubmenu = nullptr;
	int32_t fColumns = 1;
	int32_t fColumnWidth = 0;
	int32_t fRowsPerColumn = 0;
	int32_t fColumnHeight = 0;
	VD_Stopwatch fOpenedClock;
	int32_t fTimerId = 0;
	int32_t fBlinkCount = -1;
	bool fChoosing = false;
	int32_t fPressedIndex = -1;
	int32_t fImageColumnWidth = 0;
	int32_t fImageColumnHeight = 0;
	int32_t fCapacity = kInitialCapacity;
	std::vector<VD_MenuItem> fItems;
	bool fShowsCheckMarks = true;
	double fClosedAt = 0;
	BeforeShowHook fBeforeShow;
	bool fKeepsWidth = false;
	// The number of the item chosen by the last release: an option's hook may remove records
	// before the blink ends.
	int32_t fChosenMessage = 0;
};
