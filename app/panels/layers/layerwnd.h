#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mainwindow/mainpanel.h"
#include "panels/layers/layercompsowner.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/foundation/vd_error.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_guibase/views/vd_dockingview.h"
#include "vd_widgets/controls/vd_staticpicture.h"
#include "vd_widgets/tables/vd_tabledatasource.h"
#include "vd_widgets/tables/vd_tableuidelegate.h"

class DragInfo;
class EditTagsPopup;
class GroupLayer;
class KovoDoc;
class KovoLayer;
class KovoWnd;
class LayerComp;
class LayerCompsView;
class LayerDlog;
class LayerPopup;
class SwitchLayer;
class VD_Button;
class VD_FileRef;
class VD_Menu;
class VD_Path;
class VD_PsdReader;
struct VD_PixelBuffer;
class VD_PopupMenu;
class VD_Table;
class VD_TableColumn;
class VD_TextControl;
class VD_View;
class VD_Wnd;

// The Layers panel: the current document's layer tree as a table of chosen columns. The panel is
// its own table's data source and delegate; it reorders and regroups layers by dragging rows,
// paints visibility down the eye column and renames layers in place.
class LayerWnd : public VD_DockingView,
                 public VD_TableDataSource,
                 public VD_TableUIDelegate,
                 public MainPanel,
                 public LayerCompsOwner {
public:
	// Messages of the panel's buttons, cells, menus and timers.
	static constexpr int32_t kLayerSettings = 5000;
	static constexpr int32_t kCloseLayerSettings = 5001;
	static constexpr int32_t kNewLayer = 5010;
	static constexpr int32_t kDuplicateLayer = 5011;
	static constexpr int32_t kReferenceLayer = 5012;
	static constexpr int32_t kDeleteLayer = 5013;
	static constexpr int32_t kLayerComps = 5016;
	static constexpr int32_t kVisibilityClick = 5073;
	static constexpr int32_t kVisibilityAltClick = 5074;
	static constexpr int32_t kSortButton = 5087;
	static constexpr int32_t kBoneGroupButton = 5088;
	static constexpr int32_t kColumnHeaderPress = 5109;
	static constexpr int32_t kFirstColumnToggle = 5110;
	static constexpr int32_t kLastColumnToggle = 5117;
	static constexpr int32_t kRenameRefresh = 5120;
	static constexpr int32_t kAddTags = 5124;
	static constexpr int32_t kRemoveTags = 5125;
	static constexpr int32_t kSetTags = 5126;
	static constexpr int32_t kSetComments = 5127;
	static constexpr int32_t kFirstSwitchChild = 5144;
	static constexpr int32_t kLastSwitchChild = 5343;
	// Notifications.
	static constexpr int32_t kLayerOrderChanged = -100998;
	static constexpr int32_t kDialogClosed = -100993;
	static constexpr int32_t kSelectionChanged = -100974;
	static constexpr int32_t kCompsAddedByScript = -100958;
	static constexpr int32_t kLayersRestored = -100956;
	// Refresh messages of the window.
	static constexpr int32_t kMainLayerUpdate = 1000;
	static constexpr int32_t kRedrawAll = 1001;
	static constexpr int32_t kCurrentLayerChanged = 1005;
	static constexpr int32_t kPanelsUpdate = 1006;
	static constexpr int32_t kFocusDocumentView = 1008;

	// The column identifiers, in their default order.
	static constexpr const char* kColumnIDs[8] = {"Visibility", "TimelineVisibility", "Name",
	    "Label", "QuickSettings", "Tags", "Comments", "Kind"};
	// The private drag type of the rows.
	static constexpr const char* kDragTypeName = "LayerWndDragDataType";

	// Move placements.
	static constexpr int32_t kPlaceAbove = 0;
	static constexpr int32_t kPlaceInto = 1;
	static constexpr int32_t kPlaceBelow = 2;

	// The icons the panel loads, in this order.
	enum Icon : int32_t {
		kVisibleIcon,
		kFollowPath,
		kRefBadge,
		kRefBadgeExternal,
		kRefBadgeOutdated,
		kMaskPlus,
		kMaskMinus,
		kMaskMasked,
		kMeshType,
		kMeshType3D,
		kMeshTypeWarp,
		kImageType,
		kGroupType,
		kGroupTypeMasked,
		kBoneType,
		kBoneTypeMasked,
		kSwitchType,
		kFBFType,
		kParticleType,
		kNoteType,
		kMesh3DType,
		kAudioType,
		kPatchType,
		kTextType,
		kQuickSettings,
		kMissingMediaBadge,
		kOrderingBadge,
		kVideoType,
		kOriginalLayerBadge,
		kImageSequenceType,
		kTagsIcon,
		kWithTagsIcon,
		kCommentsIcon,
		kWithCommentsIcon,
		kIconCount
	};
	static const char* const kIconNames[kIconCount];

	// Owner may be null (the panel then sends its window messages nowhere).
	LayerWnd(KovoWnd* owner, KovoDoc* document);
	~LayerWnd() override;
	LayerWnd(const LayerWnd&) = delete;
	LayerWnd& operator=(const LayerWnd&) = delete;

	// The maker the main window opens the panel with.
	static VD_DockingView* Make(KovoWnd& window, KovoDoc* document);
	// Registers the maker; called once by the program's start.
	static void RegisterMaker();

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	void HandleMessage(VD_Message* message) override;
	void AttachedToWindow() override;
	void DetachedFromWindow() override;
	void Resized(VD_Point oldSize, VD_Point newSize) override;
	void Draw() override;
	void FloatingWindowClosed() override;
	void GetSizeLimits(VD_Point& minimum, VD_Point& maximum) override;
	void Float() override;
	// Closes whichever transient pop-up of the panel is open: the quick-settings pop-ups of a
	// layer and of a comp and the tags pop-ups (reloaded, then closed as a click outside closes
	// them), the search-bar menus, then the columns menu.
	void ClosePopups() override;
	void Dock(VD_Layer* layer, int32_t followFlags) override;
	void DockingChanged() override;

	// MainPanel.
	void UpdateForDocument(KovoDoc* document) override;
	// The Layer Settings dialog is open.
	bool SettingsShown() const override;
	// The Layer Comps panel while it is open.
	VD_DockingView* HeldPanel() const override;
	void CloseHeldPanel() override;
	void EndRenameEditing() override;
	// The layer its list last made current (the anchor of its selection).
	bool ShownLayer(const KovoLayer*& layer) const override;
	// The sort-by-column toggle and sort column a document's view keeps (the Name column is
	// made the sort column when there is none), and given back.
	void StoreSortState(bool& sorted, VD_String& column);
	void RestoreSortState(bool sorted, const char* column);

	// ---- Document binding ----
	void SetDocument(KovoDoc* document);
	KovoDoc* Document() const { return fDoc; }
	VD_Table* Table() const { return fTable; }
	VD_Button* DeleteButton() const { return fDeleteButton; }
	// The new, duplicate, reference, delete, settings and layer comps buttons.
	VD_Button* DocumentButton(int32_t index) const;
	VD_Button* SortButton() const { return fSortButton; }
	VD_Button* BoneGroupButton() const { return fBoneGroupButton; }
	VD_Menu* NewLayerMenu() const { return fNewLayerMenu.get(); }
	VD_Menu* ColumnsMenu() const { return fColumnsMenu.get(); }
	// Process-wide, off at every start, never saved.
	static bool& HideBoneGroupsState();
	// Draws the source at the origin of a new 32-bit image of its size, then maps its alpha from
	// 0..255 onto 0..64.
	static void MakeFadedIcon(const VD_PixelBuffer& source, VD_BaseImage& target);
	VD_PixelBuffer* IconImage(int32_t icon) const;
	// The faded copy of a kind icon; null for an icon without one.
	VD_PixelBuffer* FadedIcon(const VD_PixelBuffer* icon) const;
	VD_PixelBuffer* BlankImage() const;

	// ---- Columns ----
	// Null for an unknown identifier or one its preference hides; defaulted tells that the
	// width preference was absent.
	VD_TableColumn* MakeColumn(const char* identifier, bool& defaulted);
	void BuildColumns();
	// The identifiers in the order BuildColumns adds them (before hiding).
	static std::vector<VD_String> MergedColumnOrder(const char* stored);
	static void LayerKindName(KovoLayer* layer, VD_String& text);
	void DecorateKindIcon(KovoLayer* layer, VD_PixelBuffer* kindIcon, VD_Message& cell);
	int32_t KindColumnWidth(GroupLayer* group);
	int32_t NameColumnWidth(GroupLayer* group, int32_t depth);
	void AutoSizeColumn(VD_TableColumn* column, bool redraw);
	void ShowColumn(const char* identifier, bool show);
	void SetSortingEnabled(bool on);

	// ---- Data source ----
	int32_t NumberOfChildren(VD_Table* table, void* parent) override;
	void* ChildAt(VD_Table* table, int32_t index, void* parent) override;
	VD_Object* ValueForCell(VD_Table* table, VD_TableColumn* column, void* item) override;
	bool IsExpandable(VD_Table* table, void* item) override;
	void SetValueForCell(
	    VD_Table* table, VD_TableColumn* column, void* item, VD_Message* value) override;
	bool CanDeleteItem(VD_Table* table, void* item) override;
	void DeleteItem(VD_Table* table, void* item) override;
	bool ShouldBeginDrag(VD_Table* table, int32_t modifiers, VD_Point point, int32_t button,
	    void* anchorItem) override;
	bool MakeDragData(VD_Table* table, VD_Point point, int32_t modifiers, const VD_ArrayList& items,
	    DragInfo** dragData) override;
	void DragEnded(VD_Table* table, VD_Point point, DragInfo* dragData, int32_t result) override;
	int32_t ValidateDrop(VD_Table* table, VD_Point point, int32_t keyState, void** parent,
	    void** item, bool* before, DragInfo* dragData) override;
	bool AcceptsDragEnter(VD_Table* table, VD_Point point, int32_t keyState, void** parent,
	    void** item, bool* before, DragInfo* dragData) override;
	bool AcceptDrop(VD_Table* table, VD_Point point, int32_t keyState, void* parent, void* item,
	    bool before, DragInfo* dragData) override;
	bool KeepsDropAtParentLevel(void* parent, void* item) override;
	bool ItemsAreObjects() const override { return true; }

	// The layer move of a drop; placement kPlaceAbove, kPlaceInto or kPlaceBelow. Whether a layer
	// moved or was re-ordered by key.
	bool MoveLayers(const std::vector<KovoLayer*>& layers, KovoLayer* target, int32_t placement,
	    bool undoPrepared);
	bool IsValidDropTarget(KovoLayer* layer) const;
	int32_t DropTargetRow() const { return fDropTargetRow; }
	const std::vector<int32_t>& DraggedRows() const { return fDraggedRows; }

	// ---- Delegate ----
	bool IsFilteredOut(VD_Table* table, void* item, const VD_String& filter) override;
	int32_t CompareItems(VD_Table* table, void* a, void* b, const VD_ArrayList& keys) override;
	VD_View* CellViewForItem(VD_Table* table, VD_TableColumn* column, void* item) override;
	void RowColor(VD_Table* table, void* item, uint32_t& color) override;
	void ItemWillChangeExpansion(VD_Table* table, void* item, bool expanded) override;
	void ItemDidChangeExpansion(VD_Table* table, void* item, bool expanded) override;
	void RowClicked(VD_Table* table, VD_Point point, int32_t row, int32_t modifiers) override;
	bool ShouldSelectItem(VD_Table* table, VD_Point point, int32_t button, void* item) override;
	bool ShouldEditCell(VD_Table* table, VD_Point point, void* item) override;
	void SelectionDidChange(VD_Table* table, bool byUser) override;
	void ColumnResized(VD_Table* table, VD_TableColumn* column) override;
	void AutosizeColumn(VD_Table* table, VD_TableColumn* column) override;
	void ColumnsReordered(VD_Table* table) override;
	VD_String TextForTypeAhead(VD_Table* table, VD_TableColumn* column, void* item) override;
	void ToolTipForCell(
	    VD_Table* table, void* item, VD_TableColumn* column, VD_String& toolTip) override;
	bool WantsToolTips() const;
	// The last selection handling's double-click flag (the table reports a double click as a
	// click of the same row while it is selected).
	void SetDoubleClickPending(bool on) { fDoubleClickPending = on; }

	// ---- Row editing ----
	// One step of a visibility paint over the layer's row.
	void PaintVisibility(KovoLayer* layer);
	int32_t PaintValue() const { return fPaintValue; }
	void ToggleColumn(int32_t message);
	void ShowColumnsMenu(VD_Message* message);
	void MakeUniqueLayerName(KovoLayer* layer, GroupLayer* group, VD_String& name) const;

	// ---- Upkeep ----
	void ReloadLayers();
	void ExpandOpenGroups(GroupLayer* group);
	void SyncTableSelection();
	void RevealLayerRow(KovoLayer* layer);
	// The panel's height that shows this many rows under its buttons, search bar and column
	// headers, with room for a horizontal scroll bar.
	int32_t HeightForRows(int32_t rows) const;
	void SetSwitchChild(SwitchLayer* switchLayer, int32_t index);
	// Opens the Layer Comps panel, docked or floating as it was last, or closes it when open.
	void ToggleLayerCompsView();
	LayerCompsView* CompsView() const { return fCompsView; }
	void OpenLayerSettings();

	// ---- Tag pop-ups, opened at the middle of the current layer's row ----
	void ShowSetCommentsPopup();
	void ShowSetTagsPopup();
	void ShowTagsPopup(bool remove);
	EditTagsPopup* TagsPopup() const { return fTagsPopup.get(); }
	EditTagsPopup* CommentsPopup() const { return fCommentsPopup.get(); }
	// The open Layer Settings dialog; null when none.
	LayerDlog* SettingsDialog() const { return fSettings.get(); }
	// The Layer Settings messages (open 5000, close 5001, a modeless dialog closed); whether the
	// message was one of them and was handled.
	bool HandleLayerSettingsMessage(VD_Message* message);
	// Closes an open Layer Settings dialog without applying and forgets it.
	void CloseLayerSettings();
	// Brings the open dialog forward, or makes one for the current layer and opens it modeless.
	void ShowLayerSettings();
	// A text layer whose font is not installed asks first; whether the user went on.
	static bool LayerSettingsFontAccepted(KovoLayer* layer);
	int32_t RenameTimer() const { return fRefreshTimer; }

	// ---- Search bar and layer comps ----
	// The layer comp commands of the "Layer Comps" menu and its submenus.
	static constexpr int32_t kRenameLayerComp = 5031;
	static constexpr int32_t kNewLayerComp = 5032;
	static constexpr int32_t kUpdateLayerComp = 5033;
	static constexpr int32_t kDeleteLayerComp = 5034;
	static constexpr int32_t kShowLayerComp = 5035;
	static constexpr int32_t kHideLayerComp = 5036;
	static constexpr int32_t kExposeLayerComp = 5037;
	static constexpr int32_t kShowCompOnTimeline = 5038;
	static constexpr int32_t kCompTimelineOff = 5039;
	static constexpr int32_t kExposeCompOnTimeline = 5040;
	static constexpr int32_t kShowAllLayers = 5041;
	static constexpr int32_t kHideAllLayers = 5042;
	// The search kinds (index = code - kSearchNoFilter), the field and the value pop-ups.
	static constexpr int32_t kSearchNoFilter = 5077;
	static constexpr int32_t kSearchName = 5078;
	static constexpr int32_t kSearchGroupName = 5079;
	static constexpr int32_t kSearchCompName = 5080;
	static constexpr int32_t kSearchKind = 5081;
	static constexpr int32_t kSearchLabel = 5082;
	static constexpr int32_t kSearchVisibility = 5083;
	static constexpr int32_t kSearchTimelineVisibility = 5084;
	static constexpr int32_t kSearchTags = 5085;
	static constexpr int32_t kSearchComments = 5086;
	static constexpr int32_t kSearchText = 5089;
	static constexpr int32_t kIsVisible = 5090;
	static constexpr int32_t kIsOrIsNotVisible = 5092;
	static constexpr int32_t kOnTimeline = 5093;
	static constexpr int32_t kOnOrOffTimeline = 5095;
	static constexpr int32_t kLabelPlain = 5096;
	static constexpr int32_t kAnyColor = 5108;
	// The comp submenus, in the order of the panel's fields.
	enum CompMenu : int32_t {
		kUpdateMenu,
		kRenameMenu,
		kDeleteMenu,
		kExposeMenu,
		kShowMenu,
		kHideMenu,
		kShowOnTimelineMenu,
		kTimelineOffMenu,
		kExposeOnTimelineMenu,
		kCompMenuCount
	};

	// Places the search bar's controls for the chosen kind; without quiet, redraws the panel
	// and reloads the rows when it is in a window.
	void LayoutSearchBar(bool quiet);
	// The chosen kind's code into the document's metadata; never marks the document modified.
	void SaveSearchContext();
	void RestoreSearchContext();
	// Index 0 to 9 (code - kSearchNoFilter); the kind's value controls are reset.
	void SetSearchContext(int32_t index);
	// The chosen kind's index, or -5078 when none is checked.
	int32_t GetSearchContext() const;
	void SetSearchContextValue(const char* value, bool asIndex);
	void GetSearchContextValue(VD_String& value, bool asIndex) const;
	// Parses the search text for a text kind, sets the table's filter and rebuilds its rows.
	void ApplySearchFilter(int32_t context);
	// The term groups of the last text kind applied: alternatives of terms that must all hold.
	const std::vector<std::vector<std::string>>& SearchTerms() const { return fSearchTerms; }
	VD_PopupMenu* SearchKindPopup() const { return fSearchKindPopup; }
	VD_TextControl* SearchField() const { return fSearchField; }
	VD_PopupMenu* LabelPopup() const { return fLabelPopup; }
	VD_PopupMenu* VisibilityPopup() const { return fVisibilityPopup; }
	VD_PopupMenu* TimelineVisibilityPopup() const { return fTimelineVisibilityPopup; }
	int32_t SearchKindWidth() const { return fSearchKindWidth; }
	// The search text a document's view keeps while the kind takes text (else empty), and
	// given back while the kind shown for the document takes text.
	void StoreSearchState(VD_String& text) const;
	void RestoreSearchState(const char* text);
	// Lets scripts reach the main window's panel; called once by the program's start.
	static void RegisterScriptSearch();

	// LayerCompsOwner.
	void ApplyCompCommand(LayerComp* comp, int32_t code) override;
	void SetSelectedLayersInComp(bool add, LayerComp* comp) override;
	void SetAllLayersVisible(bool visible) override;
	void RebuildLayerCompMenus() override;
	LayerComp* NewLayerComp(VD_Wnd* parent) override;
	void UpdateLayerComp(LayerComp* comp) override;
	void DeleteLayerComp(LayerComp* comp, VD_Wnd* parent) override;
	void ApplyCompCommandToLayer(LayerComp* comp, int32_t code, KovoLayer* layer);
	static void SetVisibleRecursive(KovoLayer* layer, bool visible);
	void RenameLayerComp(LayerComp* comp);
	// What choosing the item of that index in a comp submenu (by its code) does.
	void ChooseCompMenuItem(int32_t code, int32_t index);
	VD_Menu* LayerCompsMenu() const { return fLayerCompsMenu.get(); }
	VD_Menu* CompSubmenu(int32_t which) const;

private:
	// At a row reload: the Kind column fits its texts until the user sizes it.
	void _FitKindColumn();
	// At the first reload docked with a document, when no docked width was stored: the panel
	// (and so the right column) widens once to show its columns whole.
	void _FitFirstWidth();
	void _LoadIcons();
	void _BuildButtons();
	void _BuildNewLayerMenu();
	void _BindShortcuts();
	void _EnableDocumentButtons(bool enable);
	void _UpdateDeleteButton();
	void _SendToPanel(int32_t code);
	void _SendToMainWindow(int32_t code);
	void _SendToMainLayer(int32_t code);
	void _SendCurrentLayerChanged();
	void _NotifyLayerOrderChanged();
	void _StartRenameTimer();
	void _StopRefreshTimer();
	VD_TableColumn* _NewColumn(const char* identifier, VD_View* header, VD_View* cell,
	    int32_t width, int32_t flags, int32_t headerPlacement, int32_t cellPlacement);
	VD_View* _MakeNameCell(int32_t style) const;
	VD_View* _MakeKindCell(int32_t style) const;
	bool _IsOwnDrag(const DragInfo* info) const;
	void _ForgetDrag();
	void _StoreColumnOrder();
	void _FreeBadges();
	bool _IsVisibleNow(KovoLayer* layer) const;
	KovoLayer* _MoveTarget(KovoLayer* target) const;

	// Search bar and layer comps.
	bool _HandleSearchAndCompMessage(VD_Message* message);
	void _BuildSearchBar();
	void _BuildLayerCompsMenu();
	void _ResetSearchValues();
	int32_t _CheckedSearchKind() const;
	bool _IsFilteredOutBy(KovoLayer* layer, const VD_String& filter) const;
	bool _AnyTermGroupPasses(const std::string& text, bool compContext) const;
	void _HandleCompCommand(int32_t code);
	// Closes the Layer Comps menu and the search bar's pop-up menus, with their submenus.
	void _CloseSearchAndCompMenus();
	void _CloseSearchMenus();
	// The Insert Text dialog, then a text layer of its settings.
	void _NewTextLayer();

	std::unique_ptr<VD_Menu> fLayerCompsMenu;
	VD_Menu* fCompMenus[kCompMenuCount] = {};
	VD_PopupMenu* fSearchKindPopup = nullptr;
	VD_TextControl* fSearchField = nullptr;
	VD_PopupMenu* fLabelPopup = nullptr;
	VD_PopupMenu* fVisibilityPopup = nullptr;
	VD_PopupMenu* fTimelineVisibilityPopup = nullptr;
	int32_t fSearchKindWidth = 0;
	std::vector<std::vector<std::string>> fSearchTerms;
	// Each term ready for the match: whether it excludes (outside and inside the comp-name kind)
	// and the text searched for, in normalisation form D.
	struct SearchTerm {
		std::string raw;
		bool excludes = false;
		bool excludesInComps = false;
		std::string text;
		std::string textNFD;
		bool textNormalized = false;
		std::string compText;
		std::string compNFD;
		bool compNormalized = false;
	};
	std::vector<std::vector<SearchTerm>> fSearchMatchTerms;

	KovoWnd* fOwner;
	KovoDoc* fDoc = nullptr;
	std::unique_ptr<VD_Menu> fNewLayerMenu;
	std::unique_ptr<VD_Menu> fColumnsMenu;
	VD_Button* fNewButton = nullptr;
	VD_Button* fDuplicateButton = nullptr;
	VD_Button* fReferenceButton = nullptr;
	VD_Button* fDeleteButton = nullptr;
	VD_Button* fSettingsButton = nullptr;
	VD_Button* fLayerCompsButton = nullptr;
	VD_Button* fSortButton = nullptr;
	VD_Button* fBoneGroupButton = nullptr;
	VD_Table* fTable = nullptr;
	bool fSyncingSelection = false;

	VD_PixelBuffer* fIcons[kIconCount] = {};
	// The faded kind icons, then the blank image.
	static constexpr int32_t kFadedCount = 18;
	VD_BaseImage fFaded[kFadedCount + 1];
	VD_PixelBuffer* fFadedSources[kFadedCount] = {};
	// Name column: render-only, current, hidden; then the same of the Kind column.
	std::unique_ptr<VD_View> fCellTemplates[6];

	int32_t fPaintValue = -1;
	int32_t fPaintAnchorRow = -1;
	int32_t fRefreshTimer = 0;

	// The row drag: the description this panel made (the window owns it), the dragged rows and
	// the group row that would receive them.
	const DragInfo* fOwnDrag = nullptr;
	std::vector<int32_t> fDraggedRows;
	int32_t fDropTargetRow = -1;
	VD_BaseImage fDropTargetImage;
	uint32_t fDragFormat = 0;

	// The one message every cell request refills, and the badge records it names.
	VD_Message fCellMessage;
	std::vector<std::unique_ptr<VD_PictureBadge>> fBadges;

	int32_t fReloadSuspended = 0;
	// Until the first fit: the panel has no docked width of its own yet.
	bool fFirstWidthPending = false;
	bool fReloadPending = false;
	bool fLayerChange = false;
	bool fFiltering = false;
	bool fDoubleClickPending = false;
	bool fDragRegistered = false;

	// Made on first use, kept until the panel goes.
	// Open: a docked one belongs to its tab group, a floating one to its window.
	LayerCompsView* fCompsView = nullptr;
	// The Layer Comps panel's messages (5003 to 5006); whether the message was one of them.
	bool _HandleCompsViewMessage(VD_Message* message);
	LayerCompsView* _MakeCompsView();
	// Saves its shape and docking, tells the window it was open, and closes it.
	void _CloseCompsView(bool rememberOpen);
	std::unique_ptr<EditTagsPopup> fTagsPopup;
	std::unique_ptr<EditTagsPopup> fCommentsPopup;
	void _OpenTagsPopup(EditTagsPopup& popup);
	// The Layer Settings dialog while open; a closed one is kept until the next opening, as
	// its window still refers to it while it goes.
	std::unique_ptr<LayerDlog> fSettings;
	std::unique_ptr<LayerDlog> fClosedSettings;
	// ---- Commands, new layers, the row menu and quick settings ----
public:
	static constexpr int32_t kVectorLayer = 5017;
	static constexpr int32_t kImageLayer = 5018;
	static constexpr int32_t kGroupLayer = 5019;
	static constexpr int32_t kBoneLayer = 5020;
	static constexpr int32_t kSwitchLayer = 5021;
	static constexpr int32_t kFrameByFrameLayer = 5022;
	static constexpr int32_t kParticleLayer = 5023;
	static constexpr int32_t k3DLayer = 5024;
	static constexpr int32_t kNoteLayer = 5025;
	static constexpr int32_t kAudioLayer = 5026;
	static constexpr int32_t kPatchLayer = 5027;
	static constexpr int32_t kTextLayer = 5028;
	static constexpr int32_t kGroupWithSelection = 5029;
	static constexpr int32_t kToggleParticles = 5030;
	static constexpr int32_t kExportAudio = 5044;
	static constexpr int32_t kFirstGroupMask = 5045;
	static constexpr int32_t kFirstMaskingMode = 5048;
	static constexpr int32_t kFirstLabel = 5056;
	static constexpr int32_t kPreviousSwitchChild = 5071;
	static constexpr int32_t kNextSwitchChild = 5072;
	static constexpr int32_t kLabelCellClick = 5075;
	static constexpr int32_t kQuickSettingsCommand = 5076;
	static constexpr int32_t kToggleCompMembership = 5119;
	static constexpr int32_t kRevealUnfiltered = 5121;
	static constexpr int32_t kRevealSource = 5122;
	static constexpr int32_t kOpenSource = 5123;
	static constexpr int32_t kImageSequence = 5128;
	static constexpr int32_t kConvertToBone = 5014;
	static constexpr int32_t kConvertToSwitch = 5015;
	static constexpr int32_t kConvertToVector = 5043;
	static constexpr int32_t kLocateOriginalLayer = 5068;
	static constexpr int32_t kBreakLayerReference = 5069;
	static constexpr int32_t kResyncAllChannels = 5070;
	static constexpr int32_t kUpdateLayerReference = 5002;
	static constexpr int32_t kMakeActiveChild = 5129;
	static constexpr int32_t kRevealLayerScript = 5130;
	static constexpr int32_t kRevealHsvImage = 5131;
	static constexpr int32_t kFirstChildKind = 5132;
	static constexpr int32_t kLastChildKind = 5143;
	static constexpr int32_t kExternalFilesUnchanged = 1014;
	static constexpr int32_t kNewMediaLayers = -101000;
	static constexpr int32_t kTextLayersDuplicating = -100966;
	static constexpr int32_t kParticleRunningChannel = 10116;

	// Creates a layer of the kind a New Layer command names; path for files (may be null).
	void NewLayer(int32_t command, const char* path);
	void GroupSelectedLayers();
	void DuplicateSelectedLayers(bool asReference);
	// Whether the New Layer commands may create a layer at the document's frame.
	bool FrameGuardPasses() const;
	// Writes the layer's sound as a WAV file through a temporary file in the target's folder;
	// false (the old file kept) when it could not be written.
	bool ExportAudio(KovoLayer* layer, const char* path);
	// The proposed name of an exported sound: the layer's name with "/" and NUL replaced.
	static VD_String ExportAudioName(const char* layerName);
	// One picture or movie file as one layer; a layered Photoshop file asks (unless the batch's
	// remembered choice answers) whether to rebuild its layers, make one composite or hand it to
	// the main window's layer selection.
	bool ImportFile(const char* path, int32_t* remembered) override;
	// Photoshop groups nest at most this deep; deeper records go into the deepest group.
	static constexpr size_t kImportMaxGroupDepth = 256;
	// Lets the user pick the moved original file of the current reference layer and points it,
	// and the references nested in it, at that file; false when nothing was relinked.
	bool LocateReferenceSource();
	// The Reference Update Options dialog run modally for the layer in the panel's window: false
	// when it did not end with OK; the options are read and written.
	using ReferenceOptionsRunner
	    = std::function<bool(LayerWnd&, KovoLayer*, struct KovoLayerRefSyncOptions&)>;
	static void SetReferenceOptionsRunner(ReferenceOptionsRunner runner);
	// A regular file with a document extension: anything else (a FIFO, a device, a folder)
	// counts as missing and is never read.
	static bool IsUsableReferenceFile(const char* path);
	// Puts the new layer in the old one's place, selects it and deletes the old layer.
	void ReplaceLayer(KovoLayer* old, std::unique_ptr<KovoLayer> made);
	bool ImportAudioFile(const char* path) override;
	void ChooseImageSequence() override;
	// Cleared while a file's layers are imported one by one.
	void SetNewLayerFlags(bool align, bool refresh)
	{
		fAlignNewLayers = align;
		fRefreshAfterNewLayer = refresh;
	}

	// The row menu, or the label menu for the Visibility column.
	VD_Menu* MenuForCell(VD_Table* table, void* item, VD_TableColumn* column) override;
	VD_Menu* ContextMenuForRow(KovoLayer* layer, VD_TableColumn* column);
	// The row menu's chosen comp item adds the selected layers to its comp, or removes them when
	// all are members; the index is the chosen item's.
	void ToggleLayerCompMembership();
	void ToggleLayerCompMembershipAt(int32_t chosen);
	VD_Menu* LayerOptionsMenu() const { return fLayerOptionsMenu.get(); }
	VD_Menu* LabelColorMenu() const { return fLabelColorMenu.get(); }
	static void BuildLayerTypesMenu(VD_Menu& menu);
	void AddLayerCompItems(VD_Menu& menu);
	void SelectChildLayersOfKind(GroupLayer* group, int32_t kindMessage, bool* firstSelected);
	void RevealInUnfilteredList();
	void RevealSourceMedia();
	void OpenSourceMedia();
	// The source file of an image or audio layer; empty for any other layer.
	static void GetSourceMedia(
	    KovoLayer* layer, VD_Path& path, std::shared_ptr<VD_FileRef>* fileRef, VD_String& kindWord);
	// Opens a picture, movie or sound file with the desktop's program; any other file (or one
	// that is not a regular file) only has its folder revealed. True when the program opened.
	static bool OpenMediaFile(const char* path);

	void PrepareLabelColorMenu(KovoLayer* layer);
	static void SetLabelColorFromCommand(int32_t command, KovoLayer* layer);
	KovoLayer* LabelMenuLayer() const { return fLabelMenuLayer; }
	void ShowLayerPopup(VD_Point where);
	LayerPopup* QuickSettingsPopup() const { return fLayerPopup.get(); }

private:
	bool _HandleCommand(VD_Message* message);
	void _PassToOwner(VD_Message* message);
	void _PanelRefresh(VD_Message* message);
	void _VisibilityClick(VD_Message* message);
	void _CycleSwitchChild(int32_t code);
	void _DeleteLayers();
	void _ToggleParticles();
	void _SetGroupMask(int32_t code);
	void _SetMaskingMode(int32_t code);
	void _ApplyLabel(int32_t code);
	void _ShowNewLayerMenu();
	// Pops the Layer Comps menu up under its button.
	void _ShowLayerCompsMenu();
	// Reveals the current layer's source file in its folder, or opens it (media only).
	void _ActOnSourceMedia(bool open);
	void _QuickSettingsCommand(VD_Message* message);
	void _NewImageLayer(VD_Message* message);
	void _NewAudioLayer(VD_Message* message);
	void _NewImageSequence(VD_Message* message);
	// The panel's image command for the whole file, without a question.
	void _ImportComposite(const char* path);
	// Makes a layer through the panel's command; the layer made, null when none was.
	KovoLayer* _ImportNewLayer(int32_t command, const char* path);
	void _ImportIndividually(VD_PsdReader& reader);
	// Marks the document modified and records the conversion's undo step.
	void _PrepareConversion(KovoLayer* layer);
	void _ConvertGroupLayer(int32_t code);
	void _ConvertTextLayer();
	// An image layer showing a sequence of two images or more becomes a switch layer with one
	// image layer per image, keyed where the shown image changes.
	void _ConvertImageSequence();
	// The missing-original question; true when the user located the file.
	bool _AskToLocateOriginal();
	void _SendToMainWindow(VD_Message* message);
	void _LocateOriginalLayer();
	void _BreakLayerReference();
	void _ResyncAllChannels();
	void _UpdateLayerReference();
	void _ExportAudioCommand(VD_Message* message);
	void _RevealLayerFile(int32_t code);
	void _SelectChildLayers(int32_t code);
	void _SendToTimeline(int32_t code);
	void _InsertNewLayer(std::unique_ptr<KovoLayer> layer, GroupLayer* group, KovoLayer* reference);
	void _ApplyNewLayerDefaults(KovoLayer* layer);
	bool _SetUpMediaLayer(KovoLayer* layer, int32_t command, const char* path, int32_t frame);
	// Asks which vector sibling the new patch layer covers; Cancel takes the layer out again.
	void _ChoosePatchTarget(KovoLayer* patch, KovoLayer* previous);

	std::unique_ptr<VD_Menu> fLayerOptionsMenu;
	std::unique_ptr<VD_Menu> fLabelColorMenu;
	KovoLayer* fLabelMenuLayer = nullptr;
	bool fApplyLabelToSelection = false;
	std::unique_ptr<LayerPopup> fLayerPopup;
	bool fAlignNewLayers = true;
	bool fRefreshAfterNewLayer = true;
	// The caller took the undo step of the next NewLayer.
	bool fUndoPrepared = false;
};

// A modal warning with the text and an OK button over the window that shows view (none when the
// view is in no window). The error record, when given, goes with the call.
void ShowWarningAlert(VD_View* view, const char* text, std::unique_ptr<VD_Error> error = nullptr);
