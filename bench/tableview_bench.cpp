// Loading, sorting by two keys and filtering tables of 10,000 rows: one flat, one a tree of
// three levels shown fully expanded. Goal: each under 50 ms.

#include <memory>
#include <random>
#include <string>

#include <benchmark/benchmark.h>

#include "vd_base/drawing/vd_fontlibrary.h"
#include "vd_base/drawing/vd_interfacefonts.h"
#include "vd_widgets/tables/table_testmodel.h"
#include "vd_widgets/tables/vd_tablecolumn.h"
#include "vd_widgets/tables/vd_tableview.h"

namespace {

using tabletest::Model;
using tabletest::Node;

void _InitFonts()
{
	static bool done = false;
	if (!done) {
		(void)InitFontLibrary();
		CreateBuiltinInterfaceFonts();
		done = true;
	}
}

// 10,000 flat rows, or 20 x 20 x 25 rows in three levels (20 + 400 + 10,000... trimmed to
// 10,000 in all).
std::unique_ptr<Model> _MakeModel(bool tree)
{
	auto model = std::make_unique<Model>();
	std::mt19937 random(7);
	int32_t made = 0;
	auto add = [&](Node* parent) {
		made++;
		std::string name = std::to_string(random() % 100000);
		name.insert(name.begin(), 'n');
		return model->Add(name, int32_t(random() % 50), parent);
	};
	if (!tree) {
		while (made < 10000)
			add(nullptr);
		return model;
	}
	while (made < 10000) {
		Node* top = add(nullptr);
		for (int32_t i = 0; i < 20 && made < 10000; i++) {
			Node* child = add(top);
			for (int32_t j = 0; j < 24 && made < 10000; j++)
				add(child);
		}
	}
	return model;
}

std::unique_ptr<VD_Table> _MakeTable(Model& model, bool tree)
{
	auto table = std::make_unique<VD_Table>(VD_Point(400, 300), tree, true, 15);
	for (const char* id : {"name", "value"}) {
		auto* column = new VD_TableColumn();
		column->identifier.Set(id);
		column->SetSortKey(VD_TableSortKey(id, true));
		table->AddColumn(column);
	}
	table->SetDataSource(&model);
	table->SetUIDelegate(&model);
	table->SetSorted(false);
	table->SetLoadsAllChildren(tree);
	return table;
}

void _Load(VD_Table& table, Model& model, bool tree)
{
	table.ReloadData();
	if (tree) {
		for (Node* top : model.Top())
			table.SetItemExpanded(top, true, true);
	}
}

void BM_Load(benchmark::State& state)
{
	_InitFonts();
	const bool tree = state.range(0) != 0;
	auto model = _MakeModel(tree);
	auto table = _MakeTable(*model, tree);
	for (auto _ : state)
		_Load(*table, *model, tree);
	state.counters["rows"] = table->CountVisibleRows();
}
BENCHMARK(BM_Load)->Arg(0)->Arg(1)->ArgName("tree")->Unit(benchmark::kMillisecond);

// Sorting by value, then by name among equal values.
void BM_SortTwoKeys(benchmark::State& state)
{
	_InitFonts();
	const bool tree = state.range(0) != 0;
	auto model = _MakeModel(tree);
	auto table = _MakeTable(*model, tree);
	_Load(*table, *model, tree);
	table->SetSorted(true);
	table->SetSortColumn(table->ColumnAt(0));
	for (auto _ : state) {
		// SetSortColumn sorts with "value" first and "name" second.
		table->SetSortColumn(table->ColumnAt(1));
	}
	state.counters["keys"] = table->SortKeys().Count();
}
BENCHMARK(BM_SortTwoKeys)->Arg(0)->Arg(1)->ArgName("tree")->Unit(benchmark::kMillisecond);

// A filter matching about a tenth of the rows; in the tree their ancestors show as well.
void BM_FilterWithAncestors(benchmark::State& state)
{
	_InitFonts();
	const bool tree = state.range(0) != 0;
	auto model = _MakeModel(tree);
	auto table = _MakeTable(*model, tree);
	_Load(*table, *model, tree);
	bool on = false;
	for (auto _ : state) {
		on = !on;
		table->SetFilterText(on ? "7" : "77");
	}
	state.counters["rows"] = table->CountVisibleRows();
}
BENCHMARK(BM_FilterWithAncestors)->Arg(0)->Arg(1)->ArgName("tree")->Unit(benchmark::kMillisecond);

} // namespace
