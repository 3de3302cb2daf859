#pragma once

#include <memory>

#include "vd_base/foundation/vd_point.h"
#include "vd_widgets/support/widget_fixture.h"
#include "vd_widgets/tables/table_testmodel.h"
#include "vd_widgets/tables/vd_tablecolumn.h"
#include "vd_widgets/tables/vd_tableitem.h"
#include "vd_widgets/tables/vd_tableview.h"

namespace tabletest {

// A table over the test model, outside any window (the fixture still loads the interface
// fonts that row heights come from). The tree:
//   A (A1, A2 (A2a, A2b)), B (B1), C
class TableTest : public WidgetFixture {
protected:
	void SetUp() override
	{
		WidgetFixture::SetUp();
		a = model.Add("A", 3);
		a1 = model.Add("A1", 2, a);
		a2 = model.Add("A2", 1, a);
		a2a = model.Add("A2a", 5, a2);
		a2b = model.Add("A2b", 4, a2);
		b = model.Add("B", 1);
		b1 = model.Add("B1", 1, b);
		c = model.Add("C", 2);
	}
	void TearDown() override
	{
		table.reset();
		WidgetFixture::TearDown();
	}

	VD_Table* MakeTable(bool hierarchical = true, bool withColumn = true)
	{
		table = std::make_unique<VD_Table>(VD_Point(200, 150), hierarchical, false, 15);
		if (withColumn) {
			auto* column = new VD_TableColumn();
			column->identifier.Set("name");
			column->SetSortKey(VD_TableSortKey("name", true));
			table->AddColumn(column);
		}
		table->SetDataSource(&model);
		table->SetUIDelegate(&model);
		return table.get();
	}
	VD_TableItem* Row(Node* node) { return table->RowForItem(node); }

	Model model;
	std::unique_ptr<VD_Table> table;
	Node* a = nullptr;
	Node* a1 = nullptr;
	Node* a2 = nullptr;
	Node* a2a = nullptr;
	Node* a2b = nullptr;
	Node* b = nullptr;
	Node* b1 = nullptr;
	Node* c = nullptr;
};

} // namespace tabletest
