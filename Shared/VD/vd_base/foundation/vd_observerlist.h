#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "vd_base/foundation/vd_object.h"

struct VD_KeyValueObserver;

// The value observers of one object, in registration order. Callbacks may add and remove
// observers of the same object while a pass over the list runs: a pass visits the observers
// registered when it began that are still registered when their turn comes, so removing one
// never makes the pass skip another or reach a freed record.
class VD_ObserverList {
public:
	VD_ObserverList();
	~VD_ObserverList();
	VD_ObserverList(const VD_ObserverList&) = delete;
	VD_ObserverList& operator=(const VD_ObserverList&) = delete;

	int32_t Count() const { return static_cast<int32_t>(fObservers.size()); }
	bool HasKey(const char* key) const;

	VD_KeyValueObserver& Add(std::unique_ptr<VD_KeyValueObserver> observer);
	// Removes every observer whose callback is the given one and whose key and context equal
	// the given ones where these are not null.
	void Remove(VD_ValueObserverFunc callback, const char* key, const void* context);
	void ForEach(const std::function<void(const VD_KeyValueObserver& observer)>& visit);

private:
	bool _Contains(const VD_KeyValueObserver* observer) const;

	std::vector<std::unique_ptr<VD_KeyValueObserver>> fObservers;
	// Records removed while a pass runs, freed when the outermost pass ends, so that no
	// address in a pass's snapshot is reused meanwhile.
	std::vector<std::unique_ptr<VD_KeyValueObserver>> fRemoved;
	int32_t fPassDepth;
};
