#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "vd_base/foundation/vd_string.h"
#include "vd_widgets/tables/vd_tabledatasource.h"
#include "vd_widgets/tables/vd_tableuidelegate.h"
#include "vd_widgets/widgets/vd_basewidget.h"

class VD_Table;

// The plain one-column list of texts: a widget that fills a private table with its strings and
// answers for it as data source and delegate. Single selection, filtering, alphabetical
// insertion and type-ahead; the message number goes out on every selection change. Indices are
// positions among the visible rows.
class VD_TextList : public VD_BaseWidget, public VD_TableDataSource, public VD_TableUIDelegate {
public:
	explicit VD_TextList(int32_t message);
	~VD_TextList() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	void Layout() override;
	bool AcceptsFocus() override;
	void DrawContent(VD_Graphics* graphics) override;
	// The table takes no focus of its own: the keys the list gets are its keys.
	void KeyDown(int32_t key, int32_t modifiers, int32_t extra) override;

	// Called before every selection change.
	virtual void SelectionAboutToChange();

	// Data source.
	int32_t NumberOfChildren(VD_Table* table, void* parent) override;
	void* ChildAt(VD_Table* table, int32_t index, void* parent) override;
	VD_Object* ValueForCell(VD_Table* table, VD_TableColumn* column, void* item) override;

	// Delegate.
	bool IsFilteredOut(VD_Table* table, void* item, const VD_String& filter) override;
	void SelectionWillChange(VD_Table* table) override;
	void SelectionDidChange(VD_Table* table, bool doubleClick) override;
	bool IsCellEnabled(VD_Table* table, VD_TableColumn* column, void* item) override;
	VD_String TextForTypeAhead(VD_Table* table, VD_TableColumn* column, void* item) override;
	bool TracksMouse(VD_Table* table) override;
	void ToolTipForCell(
	    VD_Table* table, void* item, VD_TableColumn* column, VD_String& toolTip) override;

	int32_t CountItems() const;
	// "" out of range.
	const char* GetItem(int32_t index) const;
	void AddItem(const char* text);
	// After every text that is not greater (byte order), then the table is reloaded.
	void AddItemAlphabetically(const char* text);
	void RemoveItem(int32_t index);
	void SetItemLabel(int32_t index, const char* text);
	// The anchor row, -1 when none.
	int32_t SelItem() const;
	const char* SelItemLabel() const;
	void SetSelItem(int32_t index);
	bool SetSelItem(const char* text);
	void ScrollItemIntoView(int32_t index);
	void SetFilterText(const char* text);
	// How the rows shorten a text wider than the list (VD_TextControlSettings::truncation); a
	// shortened row shows its whole text as its tool tip.
	void SetTruncation(int32_t truncation);

	VD_Table* Table() const { return fTable; }
	int32_t Message() const { return fMessage; }
	int32_t CountAllItems() const { return int32_t(fItems.size()); }

private:
	VD_String* _ItemAt(int32_t visibleIndex) const;

	int32_t fMessage;
	VD_Table* fTable = nullptr;
	std::vector<std::unique_ptr<VD_String>> fItems;
};
