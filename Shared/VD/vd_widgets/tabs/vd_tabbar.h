#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "vd_base/foundation/vd_rect.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_guibase/views/vd_view.h"

class VD_Font;
class VD_Menu;
class VD_Spinner;
struct VD_PixelBuffer;

// A row of tabs, each with a label and a key chosen by the owner; one is active. Tabs that do
// not fit are reached through a chevron and its overflow menu. Tabs may be dragged into a new
// order, closed through a close box, show a pencil (editable label) or a busy spinner. The bar
// draws straight into its layer; it publishes the active index under kActiveTabKey and every
// reordering under kTabOrderChangedKey.
class VD_TabBar : public VD_View {
public:
	static constexpr const char* kActiveTabKey = "VD_TabBar_ActiveTabKey";
	static constexpr const char* kTabOrderChangedKey = "VD_TabBar_TabOrderChangedKey";
	static constexpr int32_t kOverflowChoiceMessage = -1000;
	static constexpr int32_t kInitialCapacity = 20;
	static constexpr int32_t kGrowth = 10;
	// Alignments given to DrawTab.
	static constexpr int32_t kAlignLeft = 0;
	static constexpr int32_t kAlignCentre = 4;

	VD_TabBar(int32_t message, int32_t followFlags, int32_t closeMessage, int32_t contextMessage,
	    bool editableLabels);
	~VD_TabBar() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	bool HasValueForKey(const char* key) const override;
	[[nodiscard]] VD_Message* ValueForKey(const char* key) const override;
	[[nodiscard]] VD_Message* PriorValueForKey(const char* key) const override;
	void HandleMessage(VD_Message* message) override;
	VD_Point PreferredSize() override;
	void Layout() override;
	void MouseDown(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override;
	void MouseMoved(VD_Point point, int32_t modifiers, VD_Message* event) override;
	void MouseUp(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override;
	void MouseExited() override;
	void Draw() override;

	// Virtual operations the bar adds, in slot order.
	virtual void AddTab(const char* label, int32_t key);
	virtual void SetTabLabel(int32_t index, const char* label);
	virtual bool IsOverflowMenuEnabled() const;
	virtual void SetOverflowMenuEnabled(bool enabled);
	virtual void MoveTab(int32_t from, int32_t to);
	virtual void SetTabEditable(int32_t key, bool editable);
	virtual void SetTabBusy(int32_t key, bool busy);
	// Called when a tab is pressed with the left button; nothing here.
	virtual void TabPressed(int32_t index);
	virtual int32_t TabOverlap() const;
	virtual void DrawTab(
	    const VD_Rect& rect, VD_Graphics* graphics, int32_t index, bool active, int32_t alignment);
	virtual void DrawCloseBox(const VD_Rect& rect, VD_Graphics* graphics);
	virtual void DrawTabImage(const VD_Rect& rect, VD_Graphics* graphics, int32_t index);
	virtual void DrawBaseLine(VD_Graphics* graphics, int32_t activeLeft, int32_t rightEnd);
	virtual void GrowTabs();

	// Announces the change of kActiveTabKey whether or not anybody observes it. With no tabs
	// the active tab becomes -1. Sends no message.
	void SetActiveTab(int32_t index);
	void SetActiveTabByKey(int32_t key, bool bringToFront);
	// Draws, then refreshes the whole layer.
	void Refresh();
	void RemoveTabAt(int32_t index);
	void RemoveTabWithKey(int32_t key);
	int32_t IndexOfKey(int32_t key) const;
	// 0 out of range.
	int32_t KeyAt(int32_t index) const;
	void SetKeyAt(int32_t key, int32_t index);
	int32_t ActiveTab() const { return fActiveTab; }
	// The key of the active tab; 0 when there is none, as for any index out of range.
	int32_t ActiveKey() const;
	int32_t TabCount() const { return int32_t(fTabs.size()); }

	// Settings of the owner.
	void SetReordering(bool allowed) { fReordering = allowed; }
	void SetTabOrderMessage(int32_t code) { fTabOrderMessage = code; }
	void SetShowAllTabs(bool all) { fShowAllTabs = all; }
	void SetFreshGraphicsPerTab(bool fresh) { fFreshGraphicsPerTab = fresh; }
	void SetRaisedTabs(bool raised) { fRaisedTabs = raised; }

	// State, for owners, subclasses and tests.
	const char* LabelAt(int32_t index) const;
	int32_t WidthAt(int32_t index) const;
	bool IsTabEditable(int32_t index) const;
	bool IsTabBusy(int32_t index) const;
	VD_Spinner* SpinnerAt(int32_t index) const;
	int32_t VisibleTabCount() const { return fVisibleCount; }
	int32_t Capacity() const { return fCapacity; }
	int32_t TabHeight() const { return fTabHeight; }
	int32_t Message() const { return fMessage; }
	int32_t HoverTab() const { return fHoverTab; }
	int32_t DraggedTab() const { return fDraggedTab; }
	int32_t PressedCloseBox() const { return fPressedCloseBox; }
	bool IsCloseBoxHot() const { return fCloseBoxHot; }
	VD_Menu* OverflowMenu() const { return fOverflowMenu.get(); }
	bool IsOverflowing() const { return fOverflowMenuEnabled && fOverflowing; }
	// Geometry: the extent X(i), the left end of tab i, and the hit areas.
	int32_t TabExtent(int32_t index) const;
	int32_t TabLeft(int32_t index) const;
	// Among the visible tabs; -1 for none.
	int32_t TabAt(VD_Point point) const;
	bool InCloseBox(int32_t index, VD_Point point) const;
	bool InChevron(VD_Point point) const;
	VD_Font* Font() const { return fFont; }

protected:
	struct Tab {
		VD_String label;
		int32_t key = 0;
		int32_t width = 0;
		bool editable = false;
		bool busy = false;
		VD_Spinner* spinner = nullptr;
	};

	int32_t _LabelWidth(const char* label) const;
	// The tab rectangle at a left end.
	VD_Rect _TabRect(int32_t left, int32_t index, bool active) const;
	// Where a drag would drop the dragged tab.
	int32_t _DropTarget() const;
	// The dragged tab's left end during a drag, kept between 0 and the visible tabs' right end.
	int32_t _DraggedLeft() const;
	int32_t _VisibleRightEnd() const;
	void _DropSpinner(Tab& tab);
	void _RedrawNow();

	int32_t fMessage;
	int32_t fActiveTab = 0;
	int32_t fVisibleCount = 0;
	int32_t fCapacity = kInitialCapacity;
	int32_t fPreviousActiveTab = 0;
	std::vector<Tab> fTabs;
	int32_t fTabHeight = 0;
	int32_t fCloseMessage;
	int32_t fHoverTab = -1;
	int32_t fDraggedTab = -1;
	int32_t fPressedCloseBox = -1;
	bool fHovering = false;
	bool fCloseBoxHot = false;
	bool fShowAllTabs = false;
	bool fOverflowMenuEnabled = true;
	bool fFreshGraphicsPerTab = false;
	bool fRaisedTabs = true;
	VD_PixelBuffer* fChevron = nullptr;
	std::unique_ptr<VD_Menu> fOverflowMenu;
	// The menu that delivered the last choice, kept until the next one: the choice arrives from
	// inside it, and the bar redraws (rebuilding its menu) while handling it.
	std::unique_ptr<VD_Menu> fDeliveringMenu;
	bool fOverflowing = false;
	bool fReordering = false;
	int32_t fTabOrderMessage = 0;
	int32_t fDragPosition = 0;
	int32_t fDragStart = 0;
	int32_t fGrabOffset = 0;
	int32_t fGrabReach = 0;
	int32_t fContextMessage;
	bool fEditableLabels;
	VD_PixelBuffer* fPencil = nullptr;
	VD_Font* fFont = nullptr;
};
