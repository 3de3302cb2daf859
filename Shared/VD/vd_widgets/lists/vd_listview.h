#pragma once

#include <cstdint>
#include <vector>

#include "vd_base/foundation/vd_point.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_widgets/scrolling/vd_scrollingview.h"

class VD_Graphics;
class VD_ListView;

// One row of a VD_ListView: a horizontal layout view the owner fills with any widgets. It
// paints the selection colour under its children while selected.
class VD_ListEntry : public VD_LayoutView {
public:
	VD_ListEntry(VD_ListView* list, VD_Point margins);
	~VD_ListEntry() override;

	VD_Point PreferredSize() override;
	void Draw() override;

	virtual bool IsSelected() const { return fSelected; }
	virtual void DrawSelection(VD_Graphics* graphics);

	VD_ListView* ListView() const { return fListView; }
	void SetListView(VD_ListView* list) { fListView = list; }
	// The entry's widgets are highlighted with it, so their texts take the selection's colour.
	void SetSelected(bool selected);
	bool IsSelectable() const { return fSelectable; }
	void SetSelectable(bool selectable) { fSelectable = selectable; }
	// A fresh UUID in its 36-character text form; empty when none could be made.
	const VD_String& Identifier() const { return fIdentifier; }
	const VD_String& SearchText() const { return fSearchText; }
	void SetSearchText(const char* text) { fSearchText.Set(text != nullptr ? text : ""); }

private:
	VD_ListView* fListView;
	bool fSelected = false;
	bool fSelectable = true;
	VD_String fIdentifier;
	VD_String fSearchText;
};

// A scrolling list whose rows are whole views (VD_ListEntry). Keeps a single or multiple
// selection of the entries, filters them by a search text, moves the selection with the Up and
// Down keys, selects by clicking and dragging over the rows, and sends its message number when
// the user changes the selection. Indices are positions among the visible entries.
//
// The selection always agrees with the entries' selected flags: an entry leaves the selection
// exactly when its flag is cleared, and moves, swaps and filtering keep each selected entry
// selected at its new position.
class VD_ListView : public VD_ScrollingView {
public:
	static constexpr int32_t kShiftKey = 1;
	static constexpr int32_t kControlKey = 2;

	// The title is not shown.
	VD_ListView(int32_t message, int32_t width, int32_t height, int32_t followFlags,
	    const char* title, int32_t scrollBarKind);
	~VD_ListView() override;

	void HandleMessage(VD_Message* message) override;
	void Layout() override;
	void KeyDown(int32_t key, int32_t modifiers, int32_t extra) override;
	void DispatchMouseDown(
	    VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override;
	void DispatchMouseMoved(VD_Point point, int32_t modifiers, VD_Message* event) override;
	void DispatchMouseUp(
	    VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override;

	virtual void SelectEntry(VD_ListEntry* entry);
	virtual void SetEntrySelected(int32_t index, bool on, bool redraw);
	virtual void SelectOnly(int32_t index);
	virtual void SetRangeSelected(int32_t first, int32_t count, bool on, bool redraw);
	// Called after an entry's selected flag changed.
	virtual void EntrySelectionChanged(VD_ListEntry* entry, bool selected);
	virtual void DeselectAll();
	virtual void ClickEntry(int32_t index, int32_t modifiers);

	// The list owns the entry from here on; the owner calls Layout afterwards.
	void AddEntry(VD_ListEntry* entry);
	// An index below 0 or past the end appends.
	void InsertEntry(VD_ListEntry* entry, int32_t index);
	void RemoveEntry(int32_t index, bool relayout);
	void RemoveEntries(int32_t count);
	// To the place before occupies (just before it moving forward, just after it moving
	// back); a null before moves to the end. Nothing is relaid out.
	void MoveEntry(VD_ListEntry* entry, VD_ListEntry* before);
	void MoveEntry(int32_t index, int32_t beforeIndex);
	void SwapEntries(int32_t a, int32_t b);
	VD_ListEntry* EntryAt(int32_t index) const;
	int32_t IndexOfEntry(const VD_ListEntry* entry) const;
	VD_ListEntry* EntryByID(const char* identifier) const;
	int32_t CountEntries() const;
	int32_t FirstSelectedIndex() const;
	void ScrollEntryIntoView(int32_t index, bool alignTop);
	void SetFilterText(const char* text);
	void SetAllowsEmptySelection(bool allow);
	void EnableSelection(bool enable) { fSelectionEnabled = enable; }
	void SetAllowsMultipleSelection(bool allow) { fMultipleSelection = allow; }

	bool AllowsEmptySelection() const { return fAllowsEmptySelection; }
	bool AllowsMultipleSelection() const { return fMultipleSelection; }
	bool IsSelectionEnabled() const { return fSelectionEnabled; }
	bool IsTracking() const { return fTracking; }
	int32_t Message() const { return fMessage; }
	int32_t Orientation() const { return fOrientation; }
	void SetOrientation(int32_t orientation) { fOrientation = orientation != 0 ? 1 : 0; }
	const VD_String& FilterText() const { return fFilterText; }
	// Visible indices of the selected entries, ascending.
	const std::vector<int32_t>& Selection() const { return fSelection; }
	VD_LayoutView* EntriesContainer() const { return fContainer; }
	int32_t CountAllEntries() const { return int32_t(fEntries.size()); }

private:
	void _ApplyFilter();
	// The selection taken again from the flags of the visible entries.
	void _SyncSelection();
	void _RebuildContainer();
	void _SelectFirstIfRequired(VD_ListEntry* entry);
	void _Select(int32_t index, bool on);
	void _RedrawList();
	// The visible index of the selectable entry under a point of the list, -1 when none.
	int32_t _EntryAtPoint(VD_Point point) const;
	int32_t _NextSelectable(int32_t from, int32_t step) const;
	void _ArrowKey(bool down, int32_t modifiers);

	std::vector<VD_ListEntry*> fEntries;
	std::vector<int32_t> fSelection;
	bool fMultipleSelection = false;
	bool fAllowsEmptySelection = false;
	bool fSelectionEnabled = true;
	bool fTracking = false;
	int32_t fLastKeyDirection = 0;
	int32_t fMessage;
	int32_t fOrientation = 1;
	VD_String fFilterText;
	std::vector<VD_ListEntry*> fVisible;
	VD_LayoutView* fContainer = nullptr;
};

// How the application describes the rows it puts into its list views.
struct VD_ListViewItem {
	VD_ListViewItem() = default;
	~VD_ListViewItem();
	VD_ListViewItem(const VD_ListViewItem&) = delete;
	VD_ListViewItem& operator=(const VD_ListViewItem&) = delete;

	int32_t kind = 0;
	VD_String text;
	// Owned; freed with free().
	void* userData = nullptr;
};
