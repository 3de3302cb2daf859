#pragma once

#include <cstdint>
#include <memory>

#include "vd_base/foundation/vd_object.h"

// Comparisons follow the C library's sort convention: first and second point at array elements
// (for pointer lists, at the item pointers) and the result is negative, 0 or positive.
using VD_CompareFunc = int (*)(const void* first, const void* second);
using VD_ContextCompareFunc = int (*)(const void* first, const void* second, void* context);

// Sorts an array of pointers with compare(first, second, context); equal items may change order.
void SortWithContext(void** items, int32_t count, VD_ContextCompareFunc compare, void* context);

// Growable array of object pointers it does not own. A cursor (the current index) walks the
// list and follows removals.
class VD_ArrayList : public VD_Object {
public:
	VD_ArrayList();
	VD_ArrayList(const VD_ArrayList& other);
	VD_ArrayList& operator=(const VD_ArrayList& other);
	// Releases the pointer array only; owners call DeleteAll first.
	~VD_ArrayList() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	// Lists the items (their own descriptions when describe-items is on); rebuilt on each call.
	const char* Describe() const override;

	int32_t Count() const { return fCount; }
	int32_t Capacity() const { return fCapacity; }
	bool IsSorted() const { return fSorted; }
	bool DescribesItems() const { return fDescribeItems; }
	void SetDescribeItems(bool describeItems) { fDescribeItems = describeItems; }
	int32_t CurrentIndex() const { return fCurrentIndex; }
	// Null when the index lies outside the list.
	VD_Object* ItemAt(int32_t index) const;

	void Append(VD_Object* item);
	void AppendAndAdvance(VD_Object* item);
	void AddUnique(VD_Object* item);
	void AppendList(const VD_ArrayList& other);
	// Inserts at index when it lies inside the list, else appends; returns the index used.
	int32_t Insert(VD_Object* item, int32_t index);
	void InsertList(int32_t index, const VD_ArrayList& other);
	void AppendSorted(VD_Object* item, VD_CompareFunc compare);
	// False when an equal item is already held.
	bool AddUniqueSorted(VD_Object* item, VD_CompareFunc compare, bool sortNow);

	// The index-taking operations below need indices inside the list.
	void SetAt(int32_t index, VD_Object* item);
	void Move(int32_t from, int32_t to);
	void Swap(int32_t first, int32_t second);
	VD_Object* RemoveAt(int32_t index);
	void RemoveLast();
	void Remove(const VD_Object* item, VD_CompareFunc compare = nullptr);
	void RemoveRange(int32_t start, int32_t count);
	void RemoveList(const VD_ArrayList& other);
	void RemoveAll();
	// Deletes every item, then empties the list.
	void DeleteAll();

	int32_t IndexOf(const VD_Object* item) const;
	bool Contains(const VD_Object* item) const { return IndexOf(item) != -1; }
	// Sorts the list first when it is not known to be sorted; -1 without a comparison.
	int32_t BinarySearch(const VD_Object* key, int32_t low, int32_t high, VD_CompareFunc compare);
	int32_t IndexOfSorted(const VD_Object* key, VD_CompareFunc compare);
	bool ContainsSorted(const VD_Object* key, VD_CompareFunc compare);
	void Sort(VD_CompareFunc compare);
	// Orders the rows of a hierarchical table by the table's row comparison, the table being
	// the context.
	void SortTableRows(VD_ContextCompareFunc compareRows, void* table);

	int32_t SetCurrentIndex(int32_t index);
	VD_Object* Current() const;
	VD_Object* Next();
	VD_Object* Previous();

	void SetCapacity(int32_t capacity);
	void Set(const VD_ArrayList& other);

private:
	void _Grow(int32_t needed);
	void _AfterAdd();

	int32_t fCount;
	int32_t fCapacity;
	std::unique_ptr<VD_Object*[]> fItems;
	bool fSorted;
	bool fDescribeItems;
	int32_t fCurrentIndex;
};
