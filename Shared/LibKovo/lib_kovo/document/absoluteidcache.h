#pragma once

#include <cstdint>
#include <memory>

class GroupLayer;
class KovoLayer;

// The absolute ids of a tree's layers (their places in a walk of the whole tree, each group
// before its children), built in one walk once two asks find the trees unchanged, and kept until
// a group anywhere changes its children; while they change, each ask walks the tree. Looking
// each layer up by walking the tree made drawing every layer of a wide document quadratic.
// Safe to use from several threads.
class AbsoluteIDCache {
public:
	AbsoluteIDCache();
	~AbsoluteIDCache();
	AbsoluteIDCache(const AbsoluteIDCache&) = delete;
	AbsoluteIDCache& operator=(const AbsoluteIDCache&) = delete;

	// The layer's id under root, from 0; -1 for a layer that is not in the tree below it.
	int32_t Find(const GroupLayer& root, const KovoLayer* layer);

private:
	struct Table;
	std::unique_ptr<Table> fTable;
};
