#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_guibase/views/vd_dockingview.h"
#include "vd_widgets/controls/vd_staticpicture.h"
#include "vd_widgets/tables/vd_tabledatasource.h"
#include "vd_widgets/tables/vd_tableuidelegate.h"

class KovoDoc;
class KovoLayer;
class LayerComp;
class LayerCompsOwner;
class VD_Button;
class VD_Dialog;
class VD_Menu;
class VD_PopupMenu;
class VD_Table;

// The Layer Comps panel: the current document's layer compositions as a table, one row per
// comp (its uuid text is the row's item), with buttons and menus that create, update, delete,
// show, hide and expose comps. The Layers panel, reached through LayerCompsOwner, carries out
// every action that touches layers; this panel decides which comp and which action.
class LayerCompsView : public VD_DockingView, public VD_TableDataSource, public VD_TableUIDelegate {
public:
	// Messages of the buttons, menus, cells and timer.
	static constexpr int32_t kAdd = 8000;
	static constexpr int32_t kDelete = 8001;
	static constexpr int32_t kUpdate = 8002;
	static constexpr int32_t kShow = 8003;
	static constexpr int32_t kHide = 8004;
	static constexpr int32_t kToggleVisibility = 8005;
	static constexpr int32_t kExposeVisibility = 8006;
	static constexpr int32_t kShowOnTimeline = 8007;
	static constexpr int32_t kTimelineOff = 8008;
	static constexpr int32_t kExposeTimeline = 8009;
	static constexpr int32_t kToggleTimeline = 8010;
	static constexpr int32_t kShowAlso = 8011;
	static constexpr int32_t kHideAlso = 8012;
	static constexpr int32_t kExposeCurrent = 8013;
	static constexpr int32_t kSelectedOnTimeline = 8014;
	static constexpr int32_t kSelectedTimelineOff = 8015;
	static constexpr int32_t kExposeTimelineCurrent = 8016;
	static constexpr int32_t kRebuildTimer = 8017;
	static constexpr int32_t kShowAllLayers = 8018;
	static constexpr int32_t kHideAllLayers = 8019;
	static constexpr int32_t kAddSelectedLayers = 8020;
	static constexpr int32_t kRemoveSelectedLayers = 8021;
	static constexpr int32_t kChildrenMenu = 8022;
	static constexpr int32_t kIncludeNone = 8023;
	static constexpr int32_t kIncludeSwitchChildren = 8024;
	static constexpr int32_t kIncludeGroupChildren = 8025;
	static constexpr int32_t kQuickSettings = 8026;
	static constexpr int32_t kCurrentDocChanged = -100999;
	static constexpr int32_t kControlsUpdated = -100995;
	// The buttons, in their row order.
	enum Control : int32_t {
		kAddButton,
		kUpdateButton,
		kDeleteButton,
		kExposeButton,
		kExposeTimelineButton,
		kShowAllButton,
		kHideAllButton,
		kGearButton,
		kControlCount
	};

	// The quick-settings pop-up of a comp, made on first use by the maker and handed the
	// document and comp before each opening.
	using QuickSettingsMaker = std::function<std::unique_ptr<VD_Dialog>()>;
	using QuickSettingsPrepare = std::function<void(VD_Dialog&, KovoDoc*, LayerComp*)>;

	// The owner receives the messages the panel does not handle.
	LayerCompsView(VD_Handler* owner, LayerCompsOwner& layers);
	~LayerCompsView() override;
	LayerCompsView(const LayerCompsView&) = delete;
	LayerCompsView& operator=(const LayerCompsView&) = delete;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	void HandleMessage(VD_Message* message) override;
	void AttachedToWindow() override;
	void DetachedFromWindow() override;
	void Draw() override;
	void FloatingWindowClosed() override;
	void GetSizeLimits(VD_Point& minimum, VD_Point& maximum) override;
	void Float() override;
	void Dock(VD_Layer* layer, int32_t followFlags) override;

	void SetDocument(KovoDoc* document);
	KovoDoc* Document() const { return fDoc; }
	// With rebuild the rows are made again from the document's comps (scroll kept).
	void Refresh(bool rebuild);
	// Called once, when the floating window closes (after the quick-settings pop-up closed) or
	// when the panel is deleted: the Layers panel forgets this panel.
	void SetClosedHook(std::function<void(LayerCompsView*)> hook) { fClosedHook = std::move(hook); }
	void SetQuickSettings(QuickSettingsMaker maker, QuickSettingsPrepare prepare);

	// ---- Data source and delegate ----
	int32_t NumberOfChildren(VD_Table* table, void* parent) override;
	void* ChildAt(VD_Table* table, int32_t index, void* parent) override;
	VD_Object* ValueForCell(VD_Table* table, VD_TableColumn* column, void* item) override;
	void SetValueForCell(
	    VD_Table* table, VD_TableColumn* column, void* item, VD_Message* value) override;
	int32_t CompareItems(VD_Table* table, void* a, void* b, const VD_ArrayList& keys) override;
	void SelectionDidChange(VD_Table* table, bool byUser) override;
	VD_String TextForTypeAhead(VD_Table* table, VD_TableColumn* column, void* item) override;
	VD_Menu* MenuForCell(VD_Table* table, void* item, VD_TableColumn* column) override;

	// ---- States ----
	// 0 none of the comp's layers has the flag (or it holds none), 1 some, 2 all.
	void CompStates(const LayerComp* comp, int32_t& visibility, int32_t& timeline) const;
	int32_t VisibilityState(const LayerComp* comp) const;
	int32_t TimelineState(const LayerComp* comp) const;
	// 2 group flag, else 1 switch flag, else 0.
	static int32_t IncludeChildrenValue(const LayerComp* comp);
	// How many times the states were walked (the cache's misses).
	int32_t StateWalks() const { return fStateWalks; }

	// ---- Rows ----
	void RebuildRows(bool keepScroll);
	void RebuildLayerIndex();
	// The comp of a row item; null for an item that is not a current row or names no comp.
	LayerComp* CompOfItem(const void* item) const;
	// The row item whose text is the uuid; null when none.
	void* RowOfUUID(const char* uuid) const;
	int32_t CountRows() const { return int32_t(fRows.size()); }
	void* RowAt(int32_t index) const;
	void ApplyVisibilityCommand(LayerComp* comp, int32_t code);
	void ApplyTimelineCommand(LayerComp* comp, int32_t code);
	void ShowChildrenMenu(VD_Point point, void* item);
	void UpdateControls();
	void CloseQuickSettings();

	VD_Table* Table() const { return fTable; }
	VD_View* ControlAt(int32_t index) const;
	VD_Menu* CompsMenu() const { return fCompsMenu.get(); }
	VD_Menu* GearMenu() const;
	VD_Menu* ChildrenMenu() const { return fChildrenMenu.get(); }
	LayerComp* ChildrenMenuComp() const { return fChildrenMenuComp; }
	bool Busy() const { return fBusy; }
	int32_t RebuildTimerID() const { return fTimer; }
	VD_Dialog* QuickSettingsPopup() const { return fQuickSettings.get(); }
	VD_PixelBuffer* VisibleIcon() const { return fVisibleIcon; }
	VD_PixelBuffer* SemiVisibleIcon() const { return fSemiVisibleIcon; }
	VD_PixelBuffer* BlankImage() const { return const_cast<VD_BaseImage&>(fBlank).Buffer(); }

private:
	void _BuildControls();
	void _BuildColumns();
	void _BuildCompsMenu();
	void _SaveSelection();
	void _RestoreSelection();
	void _StartRebuildTimer();
	void _StopRebuildTimer();
	// The comp of the row under the table's last press, of the current row, of every selected row.
	LayerComp* _ClickedComp() const;
	LayerComp* _CurrentComp() const;
	std::vector<LayerComp*> _SelectedComps() const;
	std::vector<VD_String> _SelectedUUIDs() const;
	KovoLayer* _FindLayer(const char* uuid) const;
	void _Add();
	void _Delete();
	void _Update();
	void _ChangeLayers(bool add);
	void _SetIncludeChildren(int32_t code);
	void _OpenQuickSettings();
	void _DrawToScreen();

	KovoDoc* fDoc = nullptr;
	LayerCompsOwner& fLayers;
	VD_Table* fTable = nullptr;
	VD_BaseImage fBlank;
	VD_PixelBuffer* fVisibleIcon = nullptr;
	VD_PixelBuffer* fSemiVisibleIcon = nullptr;
	VD_PixelBuffer* fSwitchIcon = nullptr;
	VD_PixelBuffer* fGroupIcon = nullptr;
	VD_PixelBuffer* fNoIncludeIcon = nullptr;
	VD_View* fControls[kControlCount] = {};
	VD_PopupMenu* fGearButton = nullptr;
	std::vector<std::unique_ptr<VD_String>> fRows;
	VD_Message fCellMessage;
	std::vector<VD_String> fSavedSelection;
	std::unique_ptr<VD_Menu> fCompsMenu;
	std::unique_ptr<VD_Menu> fChildrenMenu;
	LayerComp* fChildrenMenuComp = nullptr;
	bool fBusy = false;
	int32_t fTimer = 0;
	std::vector<KovoLayer*> fLayerIndex;
	mutable const void* fCacheItem = nullptr;
	mutable uint32_t fCacheTime = 0;
	mutable int32_t fCacheVisibility = 0;
	mutable int32_t fCacheTimeline = 0;
	mutable int32_t fStateWalks = 0;
	std::unique_ptr<VD_Dialog> fQuickSettings;
	QuickSettingsMaker fQuickSettingsMaker;
	QuickSettingsPrepare fQuickSettingsPrepare;
	std::function<void(LayerCompsView*)> fClosedHook;
	void _TellClosed();
};

// The visibility cell of a comp row: the visible icon when all the comp's layers are visible,
// the semi-visible one when some are, else the blank image, in a rounded box of the row's
// colour. A press sends 8006 with Alt, else 8005, for the row under the press.
class _LayerCompVisibilityControl : public VD_StaticPicture {
public:
	_LayerCompVisibilityControl(VD_Table* table, VD_PixelBuffer* visible,
	    VD_PixelBuffer* semiVisible, VD_PixelBuffer* blank);
	_LayerCompVisibilityControl(const _LayerCompVisibilityControl& source);

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	std::unique_ptr<VD_View> Clone() const override;
	bool WantsCellPresses() const override { return true; }
	void MouseDown(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override;
	void SetValueFromObject(VD_Object* object, bool redraw, bool notify) override;
	void DrawContent(VD_Graphics* graphics) override;

	void* Item() const { return fItem; }
	int32_t State() const { return fState; }

private:
	void* fItem = nullptr;
	int32_t fState = 0;
	VD_PixelBuffer* fVisible;
	VD_PixelBuffer* fSemiVisible;
	VD_PixelBuffer* fBlank;
	VD_Table* fTable;
};

// The include-children cell: the switch icon (switch children), the group icon (group
// children) or the no-auto-include icon. A press and release inside sends 8022 with "mouse" and
// "CompUUID".
class _IncludeChildLayersControl : public VD_StaticPicture {
public:
	_IncludeChildLayersControl(VD_Table* table, VD_PixelBuffer* switchIcon,
	    VD_PixelBuffer* groupIcon, VD_PixelBuffer* noneIcon);
	_IncludeChildLayersControl(const _IncludeChildLayersControl& source);

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	std::unique_ptr<VD_View> Clone() const override;
	bool WantsCellPresses() const override { return true; }
	void MouseDown(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override;
	void MouseUp(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override;
	void SetValueFromObject(VD_Object* object, bool redraw, bool notify) override;

	void* Item() const { return fItem; }
	int32_t Value() const { return fValue; }

private:
	void* fItem = nullptr;
	int32_t fValue = 0;
	VD_PixelBuffer* fSwitchIcon;
	VD_PixelBuffer* fGroupIcon;
	VD_PixelBuffer* fNoneIcon;
	VD_Table* fTable;
	bool fPressedInside = false;
};
