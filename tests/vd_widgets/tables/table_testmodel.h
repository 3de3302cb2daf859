#pragma once

// A tree of named items with a data source and a delegate over it, shared by the table tests
// and the table benchmark.

#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "vd_base/foundation/vd_arraylist.h"
#include "vd_base/foundation/vd_object.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_widgets/tables/vd_tabledatasource.h"
#include "vd_widgets/tables/vd_tableitem.h"
#include "vd_widgets/tables/vd_tablesortkey.h"
#include "vd_widgets/tables/vd_tableuidelegate.h"
#include "vd_widgets/tables/vd_tableview.h"

namespace tabletest {

struct Node : public VD_Object {
	Node(std::string n, int32_t v)
	    : name(std::move(n))
	    , value(v)
	{
	}
	const char* Describe() const override { return name.c_str(); }

	std::string name;
	int32_t value;
	bool expandable = false; // claims children even when it has none
	std::vector<Node*> children;
};

class Model : public VD_TableDataSource, public VD_TableUIDelegate {
public:
	Node* Add(const std::string& name, int32_t value, Node* parent = nullptr)
	{
		fNodes.push_back(std::make_unique<Node>(name, value));
		Node* node = fNodes.back().get();
		(parent != nullptr ? parent->children : fTop).push_back(node);
		return node;
	}
	// Inserts at a place among the parent's children (the top level for null).
	Node* InsertAt(size_t index, const std::string& name, int32_t value, Node* parent = nullptr)
	{
		fNodes.push_back(std::make_unique<Node>(name, value));
		Node* node = fNodes.back().get();
		std::vector<Node*>& list = parent != nullptr ? parent->children : fTop;
		list.insert(list.begin() + ptrdiff_t(std::min(index, list.size())), node);
		return node;
	}
	Node* Find(const std::string& name) const
	{
		for (const std::unique_ptr<Node>& node : fNodes) {
			if (node->name == name)
				return node.get();
		}
		return nullptr;
	}
	std::vector<Node*>& Top() { return fTop; }

	// Data source.
	int32_t NumberOfChildren(VD_Table*, void* parent) override
	{
		return int32_t(Children(parent).size());
	}
	void* ChildAt(VD_Table*, int32_t index, void* parent) override
	{
		std::vector<Node*>& list = Children(parent);
		if (index < 0 || size_t(index) >= list.size())
			return nullptr;
		return list[size_t(index)];
	}
	VD_Object* ValueForCell(VD_Table*, VD_TableColumn*, void*) override { return nullptr; }
	bool IsExpandable(VD_Table*, void* item) override
	{
		auto* node = static_cast<Node*>(item);
		return node->expandable || !node->children.empty();
	}
	bool ItemsAreObjects() const override { return itemsAreObjects; }

	// Delegate.
	bool IsFilteredOut(VD_Table*, void* item, const VD_String& filter) override
	{
		return static_cast<Node*>(item)->name.find(filter.Buffer()) == std::string::npos;
	}
	int32_t CompareItems(VD_Table*, void* a, void* b, const VD_ArrayList& keys) override
	{
		compareCalls++;
		auto* x = static_cast<Node*>(a);
		auto* y = static_cast<Node*>(b);
		for (int32_t i = 0; i < keys.Count(); i++) {
			auto* key = static_cast<VD_TableSortKey*>(keys.ItemAt(i));
			int32_t result = 0;
			if (key->Equals("name"))
				result = x->name.compare(y->name);
			else if (key->Equals("value"))
				result = x->value < y->value ? -1 : (x->value > y->value ? 1 : 0);
			else if (key->Equals("random"))
				result = int32_t(nextRandom() % 3) - 1;
			if (result != 0)
				return key->ascending ? result : -result;
		}
		return 0;
	}
	int32_t RowHeightForItem(VD_Table*, void* item) override
	{
		return static_cast<Node*>(item)->name == ownHeightName ? ownHeight : -1;
	}
	bool ShouldSelectItem(VD_Table*, VD_Point, int32_t, void* item) override
	{
		return refused.count(static_cast<Node*>(item)->name) == 0;
	}
	void SelectionWillChange(VD_Table*) override { willChange++; }
	void SelectionDidChange(VD_Table*, bool byUser) override
	{
		didChange++;
		lastByUser = byUser;
	}
	void ItemWillChangeExpansion(VD_Table*, void* item, bool expanded) override
	{
		events.push_back(std::string(expanded ? "will expand " : "will collapse ")
		    + static_cast<Node*>(item)->name);
	}
	void ItemDidChangeExpansion(VD_Table*, void* item, bool expanded) override
	{
		events.push_back(std::string(expanded ? "did expand " : "did collapse ")
		    + static_cast<Node*>(item)->name);
	}

	uint32_t nextRandom()
	{
		randomState = randomState * 1103515245u + 12345u;
		return randomState >> 16;
	}

	bool itemsAreObjects = false;
	std::set<std::string> refused;
	std::string ownHeightName;
	int32_t ownHeight = -1;
	int32_t willChange = 0;
	int32_t didChange = 0;
	bool lastByUser = false;
	int64_t compareCalls = 0;
	uint32_t randomState = 1;
	std::vector<std::string> events;

private:
	std::vector<Node*>& Children(void* parent)
	{
		return parent != nullptr ? static_cast<Node*>(parent)->children : fTop;
	}

	std::vector<std::unique_ptr<Node>> fNodes;
	std::vector<Node*> fTop;
};

// The names of the visible rows, in display order, joined by blanks.
inline std::string VisibleNames(const VD_Table& table)
{
	std::string text;
	for (int32_t i = 0; i < table.CountVisibleRows(); i++) {
		if (!text.empty())
			text += ' ';
		text += static_cast<Node*>(table.ItemAtVisibleRow(i))->name;
	}
	return text;
}

// The names of the selected rows, in display order.
inline std::string SelectedNames(const VD_Table& table)
{
	std::string text;
	for (int32_t i = 0; i < table.CountSelectedRows(); i++) {
		if (!text.empty())
			text += ' ';
		text += static_cast<Node*>(table.SelectedRowAt(i)->item)->name;
	}
	return text;
}

} // namespace tabletest
