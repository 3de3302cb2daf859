#pragma once

#include <cstdint>
#include <vector>

#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_rect.h"
#include "vd_widgets/tabs/vd_tabbar.h"

class VD_TableColumn;

// The header row of a table: one cell per column, drawn with the column's header view and a
// sort indicator on the sort column (the bar's active tab). The user drags cell edges to resize
// columns (a double click asks for automatic width), drags cells to reorder them and presses
// the sort column again to reverse its direction. Observers read what happened through the
// bar's operations after one of its notifications; the bar answers every key.
class VD_ColumnHeaderBar : public VD_TabBar {
public:
	static constexpr const char* kColumnResizedKey = "VD_ColumnHeaderBar_ColumnResizedKey";
	static constexpr const char* kSortDirectionChangedKey
	    = "VD_ColumnHeaderBar_SortDirectionChangedKey";
	static constexpr const char* kAutosizeColumnKey = "VD_ColumnHeaderBar_AutosizeColumnKey";

	explicit VD_ColumnHeaderBar(bool showAllTabs);
	~VD_ColumnHeaderBar() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	bool HasValueForKey(const char* key) const override;
	[[nodiscard]] VD_Message* ValueForKey(const char* key) const override;
	[[nodiscard]] VD_Message* PriorValueForKey(const char* key) const override;
	void SetSize(int32_t width, int32_t height) override;
	VD_Point PreferredSize() override;
	void Resized(VD_Point oldSize, VD_Point newSize) override;
	void MouseDown(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override;
	void MouseMoved(VD_Point point, int32_t modifiers, VD_Message* event) override;
	void MouseUp(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override;
	void KeyDown(int32_t key, int32_t modifiers, int32_t extra) override;
	void KeyUp(int32_t key, int32_t modifiers, int32_t extra) override;
	void Draw() override;

	void AddTab(const char* label, int32_t key) override;
	void SetTabLabel(int32_t index, const char* label) override;
	bool IsOverflowMenuEnabled() const override;
	void SetOverflowMenuEnabled(bool enabled) override;
	void MoveTab(int32_t from, int32_t to) override;
	void SetTabEditable(int32_t key, bool editable) override;
	void TabPressed(int32_t index) override;
	int32_t TabOverlap() const override;
	void DrawTab(const VD_Rect& rect, VD_Graphics* graphics, int32_t index, bool active,
	    int32_t alignment) override;
	void DrawCloseBox(const VD_Rect& rect, VD_Graphics* graphics) override;
	void DrawTabImage(const VD_Rect& rect, VD_Graphics* graphics, int32_t index) override;
	void DrawBaseLine(VD_Graphics* graphics, int32_t activeLeft, int32_t rightEnd) override;
	void GrowTabs() override;

	void AddColumn(VD_TableColumn* column);
	void InsertColumn(VD_TableColumn* column, int32_t position);
	void RemoveColumn(VD_TableColumn* column);
	void RemoveAllColumns(bool removeHeaderViews);
	int32_t IndexOfColumn(const VD_TableColumn* column) const;
	VD_TableColumn* ColumnAt(int32_t index) const;
	int32_t ColumnCount() const { return int32_t(fColumns.size()); }
	void SyncColumnWidths();
	int32_t MaxScrollOffset() const;
	void SetScrollOffset(int32_t x);
	int32_t ScrollOffset() const { return fScrollOffset; }
	void SetScrollBarRoom(bool on);
	int32_t ScrollBarRoom() const { return fScrollBarRoom; }
	bool CanResizeColumn(int32_t index, bool* canGrow, bool* canShrink) const;
	void ResizeStep(int32_t x);

	void SetSortMessage(int32_t message) { fSortMessage = message; }
	void SetResizeMessage(int32_t message) { fResizeMessage = message; }
	void SetContextMessage(int32_t message) { fContextMessage = message; }
	void SetSortColumnPressed(bool pressed) { fSortColumnPressed = pressed; }
	void SetCellColors(rgb_color top, rgb_color bottom, rgb_color frame);
	int32_t ResizingColumn() const { return fResizingColumn; }
	int32_t AutosizeColumn() const { return fAutosizeColumn; }
	int32_t PressedColumn() const { return fPressedColumn; }
	VD_View* HeaderContainer(int32_t index) const;

private:
	void _PlaceColumn(VD_TableColumn* column, int32_t position);
	int32_t _SumOfWidths() const;
	int32_t _ResizeZoneAt(VD_Point point) const;
	void _SetResizeCursor(int32_t index);

	int32_t fSortMessage = 0;
	int32_t fResizeMessage = 0;
	bool fSortColumnPressed = false;
	rgb_color fCellTop;
	rgb_color fCellBottom;
	rgb_color fCellFrame;
	// Parallel to the tabs: the columns and the containers of their header views (or null).
	std::vector<VD_TableColumn*> fColumns;
	std::vector<VD_View*> fContainers;
	int32_t fResizingColumn = -1;
	bool fCanGrow = false;
	bool fCanShrink = false;
	int32_t fResizePosition = 0;
	VD_Rect fFiller;
	int32_t fPressedColumn = -1;
	int32_t fScrollBarRoom = 0;
	int32_t fScrollOffset = 0;
	int32_t fAutosizeColumn = -1;
};
