#pragma once

// A table shown in the fixture's window, with a text column whose cells show the item names.

#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "vd_base/foundation/vd_string.h"
#include "vd_widgets/support/widget_fixture.h"
#include "vd_widgets/tables/table_testmodel.h"
#include "vd_widgets/tables/vd_tablecolumn.h"
#include "vd_widgets/tables/vd_tableitem.h"
#include "vd_widgets/tables/vd_tableview.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace tabletest {

// The test model with cell values (the names), type-ahead texts, tool tips and deletion.
class ShownModel : public Model {
public:
	VD_Object* ValueForCell(VD_Table*, VD_TableColumn*, void* item) override
	{
		auto* node = static_cast<Node*>(item);
		std::unique_ptr<VD_String>& value = values[node];
		if (value == nullptr)
			value = std::make_unique<VD_String>(node->name.c_str());
		return value.get();
	}
	VD_String TextForTypeAhead(VD_Table*, VD_TableColumn*, void* item) override
	{
		return VD_String(static_cast<Node*>(item)->name.c_str());
	}
	bool CanDeleteItem(VD_Table*, void* item) override
	{
		return undeletable.count(static_cast<Node*>(item)->name) == 0;
	}
	void DeleteItem(VD_Table*, void* item) override
	{
		deleted.push_back(static_cast<Node*>(item)->name);
		RemoveFromParent(static_cast<Node*>(item), Top());
	}

	std::map<Node*, std::unique_ptr<VD_String>> values;
	std::set<std::string> undeletable;
	std::vector<std::string> deleted;

private:
	static bool RemoveFromParent(Node* node, std::vector<Node*>& list)
	{
		for (size_t i = 0; i < list.size(); i++) {
			if (list[i] == node) {
				list.erase(list.begin() + ptrdiff_t(i));
				return true;
			}
			if (RemoveFromParent(node, list[i]->children))
				return true;
		}
		return false;
	}
};

class ShownTableTest : public WidgetFixture {
protected:
	static constexpr int32_t kLeft = 10;
	static constexpr int32_t kTop = 10;

	void TearDown() override
	{
		if (table != nullptr && table->Parent() != nullptr) {
			table->Parent()->RemoveChild(table);
			delete table;
		}
		table = nullptr;
		WidgetFixture::TearDown();
	}
	// Flat rows named "row0000", "row0001", ...
	void AddRows(int32_t count)
	{
		for (int32_t i = 0; i < count; i++) {
			char name[16];
			std::snprintf(name, sizeof name, "row%04d", i);
			model.Add(name, i);
		}
	}
	VD_Table* Show(bool hierarchical = false, bool header = false, bool scrollableColumns = false,
	    VD_Point size = VD_Point(200, 150))
	{
		table = new VD_Table(size, hierarchical, scrollableColumns, 15);
		auto* column = new VD_TableColumn();
		column->identifier.Set("name");
		column->width = 150;
		column->SetSortKey(VD_TableSortKey("name", true));
		VD_TextControlSettings settings;
		settings.bezel = false;
		column->SetItemViewTemplate(new VD_TextControl(
		    settings, VD_View::FOLLOW_LEFT | VD_View::FOLLOW_RIGHT | VD_View::FOLLOW_TOP));
		table->AddColumn(column);
		table->SetDataSource(&model);
		table->SetUIDelegate(&model);
		if (!header)
			table->ShowHeaderBar(false);
		table->SetShowsVerticalScrollBar(true);
		Add(table, kLeft, kTop);
		DrawAll();
		return table;
	}
	// A point inside visible row i, in client coordinates.
	VD_Point RowPoint(int32_t index, int32_t x = 20)
	{
		const VD_Rect rect = table->RowRect(index);
		return VD_Point(kLeft + x, kTop + (rect.top + rect.bottom) / 2);
	}
	std::string Name(int32_t visibleIndex) const
	{
		void* item = table->ItemAtVisibleRow(visibleIndex);
		return item != nullptr ? static_cast<Node*>(item)->name : "";
	}

	ShownModel model;
	VD_Table* table = nullptr;
};

} // namespace tabletest
