#include "lib_kovo/document/absoluteidcache.h"

#include <mutex>
#include <unordered_map>

#include "lib_kovo/group/grouplayer.h"
#include "vd_base/foundation/vd_arraylist.h"

struct AbsoluteIDCache::Table {
	std::mutex lock;
	bool built = false;
	const GroupLayer* root = nullptr;
	uint64_t treeVersion = 0;
	// The tree and version of the last ask the table could not answer.
	const GroupLayer* seenRoot = nullptr;
	uint64_t seenVersion = 0;
	std::unordered_map<const KovoLayer*, int32_t> ids;
};

AbsoluteIDCache::AbsoluteIDCache()
    : fTable(std::make_unique<Table>())
{
}

AbsoluteIDCache::~AbsoluteIDCache() = default;

int32_t AbsoluteIDCache::Find(const GroupLayer& root, const KovoLayer* layer)
{
	Table& table = *fTable;
	const std::lock_guard<std::mutex> guard(table.lock);
	// Read before the walk: a change during it leaves the table to be built again.
	const uint64_t version = GroupLayer::TreeVersion();
	if (!table.built || table.root != &root || table.treeVersion != version) {
		if (table.seenRoot != &root || table.seenVersion != version) {
			// Changed since the last ask: trees may still be changing (any tree's change,
			// another document's being built on another thread too, moves the version), and
			// one walk answers this ask for less than building the table.
			table.seenRoot = &root;
			table.seenVersion = version;
			int32_t counter = -1;
			return root.LayerAbsoluteID(layer, counter);
		}
		VD_ArrayList layers;
		root.CollectLayers(layers);
		table.ids.clear();
		table.ids.reserve(size_t(layers.Count()));
		for (int32_t i = 0; i < layers.Count(); i++)
			table.ids.emplace(static_cast<const KovoLayer*>(layers.ItemAt(i)), i);
		table.built = true;
		table.root = &root;
		table.treeVersion = version;
	}
	const auto found = table.ids.find(layer);
	return found != table.ids.end() ? found->second : -1;
}
