#pragma once

#include <cstdint>

#include "vd_base/foundation/vd_arraylist.h"

// Sorted set of object pointers under a comparison fixed at construction; it does not own its
// items.
class VD_Set : public VD_Object {
public:
	explicit VD_Set(VD_CompareFunc compare);
	VD_Set(const VD_Set&) = delete;
	VD_Set& operator=(const VD_Set&) = delete;
	~VD_Set() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;

	// False when an equal item is already held.
	bool Add(VD_Object* item);
	void Remove(const VD_Object* item);
	VD_Object* ItemAt(int32_t index) const { return fItems.ItemAt(index); }
	int32_t Count() const { return fItems.Count(); }

	void Sort();
	// Binary search with the set's comparison; -1 when absent.
	int32_t IndexOf(const VD_Object* item);
	bool Contains(const VD_Object* item) { return IndexOf(item) != -1; }
	// The index must lie inside the set.
	void RemoveAt(int32_t index);
	// Empties the set without deleting the items.
	void Clear();
	// Appends the item pointers to list.
	void Items(VD_ArrayList& list) const;
	// Removes every item that is also in list.
	void RemoveAll(const VD_ArrayList& list);

private:
	VD_ArrayList fItems;
	VD_CompareFunc fCompare;
};
