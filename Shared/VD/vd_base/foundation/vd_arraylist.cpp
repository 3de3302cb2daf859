#include "vd_base/foundation/vd_arraylist.h"

#include <cassert>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "vd_base/foundation/vd_string.h"

namespace {

constexpr int32_t kArraylistInitialCapacity = 4;

} // namespace

void SortWithContext(void** items, int32_t count, VD_ContextCompareFunc compare, void* context)
{
	if (items == nullptr || count < 2 || compare == nullptr)
		return;
	qsort_r(items, size_t(count), sizeof(void*), compare, context);
}

// #pragma mark - Construction

VD_ArrayList::VD_ArrayList()
    : fCount(0)
    , fCapacity(kArraylistInitialCapacity)
    , fItems(new VD_Object*[kArraylistInitialCapacity])
    , fSorted(true)
    , fDescribeItems(false)
    , fCurrentIndex(0)
{
}

VD_ArrayList::VD_ArrayList(const VD_ArrayList& other)
    : VD_ArrayList()
{
	Set(other);
}

VD_ArrayList& VD_ArrayList::operator=(const VD_ArrayList& other)
{
	if (this != &other) {
		VD_Object::operator=(other);
		Set(other);
	}
	return *this;
}

VD_ArrayList::~VD_ArrayList() = default;

const char* VD_ArrayList::ClassName() const
{
	return "VD_ArrayList";
}

bool VD_ArrayList::IsKindOf(const char* name) const
{
	if (name == nullptr)
		return false;
	if (strcmp(name, "VD_ArrayList") == 0)
		return true;
	return VD_Object::IsKindOf(name);
}

const char* VD_ArrayList::Describe() const
{
	VD_String text("%s (%p) {", ClassName(), (const void*)this);
	text.Append("\r\n");
	for (int32_t i = 0; i < fCount; i++) {
		if (i > 0)
			text.Append(",\r\n");
		text.Append("[ ");
		VD_Object* item = fItems[i];
		if (item != nullptr && fDescribeItems)
			text.Append(item->Describe());
		else
			text.Append(VD_String("%p", (const void*)item));
		text.Append(" ]");
	}
	text.Append("\r\n}");
	VD_String& description = _DescriptionCache();
	description.Set(text);
	return description.Buffer();
}

// #pragma mark - Adding

void VD_ArrayList::_Grow(int32_t needed)
{
	if (needed <= fCapacity)
		return;
	int32_t capacity = fCapacity > 0 ? fCapacity : kArraylistInitialCapacity;
	while (capacity < needed)
		capacity *= 2;
	SetCapacity(capacity);
}

void VD_ArrayList::_AfterAdd()
{
	fSorted = fCount < 2;
}

VD_Object* VD_ArrayList::ItemAt(int32_t index) const
{
	if (index < 0 || index >= fCount)
		return nullptr;
	return fItems[index];
}

void VD_ArrayList::Append(VD_Object* item)
{
	_Grow(fCount + 1);
	fItems[fCount++] = item;
	_AfterAdd();
}

void VD_ArrayList::AppendAndAdvance(VD_Object* item)
{
	bool wasEmpty = fCount == 0;
	Append(item);
	if (!wasEmpty)
		fCurrentIndex++;
}

void VD_ArrayList::AddUnique(VD_Object* item)
{
	if (IndexOf(item) == -1)
		Append(item);
}

void VD_ArrayList::AppendList(const VD_ArrayList& other)
{
	int32_t otherCount = other.fCount;
	_Grow(fCount + otherCount);
	// other may be this list; its items are read before the count changes.
	memcpy(fItems.get() + fCount, other.fItems.get(), sizeof(VD_Object*) * size_t(otherCount));
	fCount += otherCount;
	_AfterAdd();
}

int32_t VD_ArrayList::Insert(VD_Object* item, int32_t index)
{
	if (index < 0 || index >= fCount) {
		Append(item);
		return fCount - 1;
	}
	_Grow(fCount + 1);
	memmove(fItems.get() + index + 1, fItems.get() + index,
	    sizeof(VD_Object*) * size_t(fCount - index));
	fItems[index] = item;
	fCount++;
	_AfterAdd();
	return index;
}

void VD_ArrayList::InsertList(int32_t index, const VD_ArrayList& other)
{
	if (index < 0 || index >= fCount) {
		AppendList(other);
		return;
	}
	int32_t otherCount = other.fCount;
	if (otherCount == 0)
		return;
	// Copied first: other may be this list.
	std::vector<VD_Object*> inserted(other.fItems.get(), other.fItems.get() + otherCount);
	if (fCount + otherCount > fCapacity) {
		int32_t capacity = fCapacity * 2;
		SetCapacity(capacity > fCount + otherCount ? capacity : fCount + otherCount);
	}
	memmove(fItems.get() + index + otherCount, fItems.get() + index,
	    sizeof(VD_Object*) * size_t(fCount - index));
	memcpy(fItems.get() + index, inserted.data(), sizeof(VD_Object*) * size_t(otherCount));
	fCount += otherCount;
	if (fCurrentIndex >= index)
		fCurrentIndex += otherCount;
	_AfterAdd();
}

void VD_ArrayList::AppendSorted(VD_Object* item, VD_CompareFunc compare)
{
	Append(item);
	if (compare != nullptr)
		Sort(compare);
}

bool VD_ArrayList::AddUniqueSorted(VD_Object* item, VD_CompareFunc compare, bool sortNow)
{
	if (BinarySearch(item, 0, fCount - 1, compare) != -1)
		return false;
	Append(item);
	if (sortNow && compare != nullptr)
		Sort(compare);
	return true;
}

// #pragma mark - Changing and removing

void VD_ArrayList::SetAt(int32_t index, VD_Object* item)
{
	assert(index >= 0 && index < fCount);
	fItems[index] = item;
	fSorted = false;
}

void VD_ArrayList::Move(int32_t from, int32_t to)
{
	assert(from >= 0 && from < fCount && to >= 0 && to < fCount);
	VD_Object* item = fItems[from];
	if (from < to)
		memmove(
		    fItems.get() + from, fItems.get() + from + 1, sizeof(VD_Object*) * size_t(to - from));
	else if (from > to)
		memmove(fItems.get() + to + 1, fItems.get() + to, sizeof(VD_Object*) * size_t(from - to));
	fItems[to] = item;
	fSorted = false;
}

void VD_ArrayList::Swap(int32_t first, int32_t second)
{
	if (first != second && first >= 0 && first < fCount && second >= 0 && second < fCount) {
		VD_Object* item = fItems[first];
		fItems[first] = fItems[second];
		fItems[second] = item;
	}
	fSorted = false;
}

VD_Object* VD_ArrayList::RemoveAt(int32_t index)
{
	assert(index >= 0 && index < fCount);
	VD_Object* item = fItems[index];
	memmove(fItems.get() + index, fItems.get() + index + 1,
	    sizeof(VD_Object*) * size_t(fCount - index - 1));
	fCount--;
	if (fCurrentIndex >= index)
		fCurrentIndex--;
	return item;
}

void VD_ArrayList::RemoveLast()
{
	if (fCount > 0)
		RemoveAt(fCount - 1);
}

void VD_ArrayList::Remove(const VD_Object* item, VD_CompareFunc compare)
{
	int32_t index = compare != nullptr ? BinarySearch(item, 0, fCount - 1, compare) : IndexOf(item);
	if (index != -1)
		RemoveAt(index);
}

void VD_ArrayList::RemoveRange(int32_t start, int32_t count)
{
	assert(start >= 0 && count >= 0 && start + count <= fCount);
	if (count == 0)
		return;
	memmove(fItems.get() + start, fItems.get() + start + count,
	    sizeof(VD_Object*) * size_t(fCount - start - count));
	fCount -= count;
	if (fCurrentIndex >= start)
		fCurrentIndex--;
}

void VD_ArrayList::RemoveList(const VD_ArrayList& other)
{
	// Copied first: other may be this list.
	std::vector<VD_Object*> removed(other.fItems.get(), other.fItems.get() + other.fCount);
	for (VD_Object* item : removed) {
		int32_t index = IndexOf(item);
		if (index != -1)
			RemoveAt(index);
	}
}

void VD_ArrayList::RemoveAll()
{
	fCount = 0;
	fSorted = true;
	fCurrentIndex = 0;
}

void VD_ArrayList::DeleteAll()
{
	for (int32_t i = 0; i < fCount; i++)
		delete fItems[i];
	RemoveAll();
}

// #pragma mark - Searching and sorting

int32_t VD_ArrayList::IndexOf(const VD_Object* item) const
{
	for (int32_t i = 0; i < fCount; i++) {
		if (fItems[i] == item)
			return i;
	}
	return -1;
}

int32_t VD_ArrayList::BinarySearch(
    const VD_Object* key, int32_t low, int32_t high, VD_CompareFunc compare)
{
	if (compare == nullptr)
		return -1;
	if (!fSorted)
		Sort(compare);
	while (low <= high) {
		int32_t mid = low + (high - low) / 2;
		int c = compare(&fItems[mid], &key);
		if (c == 0)
			return mid;
		if (c < 0)
			low = mid + 1;
		else
			high = mid - 1;
	}
	return -1;
}

int32_t VD_ArrayList::IndexOfSorted(const VD_Object* key, VD_CompareFunc compare)
{
	return BinarySearch(key, 0, fCount - 1, compare);
}

bool VD_ArrayList::ContainsSorted(const VD_Object* key, VD_CompareFunc compare)
{
	return IndexOfSorted(key, compare) != -1;
}

void VD_ArrayList::Sort(VD_CompareFunc compare)
{
	if (compare == nullptr)
		return;
	if (fCount > 1)
		qsort(fItems.get(), size_t(fCount), sizeof(VD_Object*), compare);
	fSorted = true;
}

void VD_ArrayList::SortTableRows(VD_ContextCompareFunc compareRows, void* table)
{
	if (compareRows == nullptr)
		return;
	SortWithContext(reinterpret_cast<void**>(fItems.get()), fCount, compareRows, table);
	fSorted = true;
}

// #pragma mark - Cursor

int32_t VD_ArrayList::SetCurrentIndex(int32_t index)
{
	if (index >= fCount)
		index = fCount - 1;
	if (index < 0)
		index = 0;
	fCurrentIndex = index;
	return index;
}

VD_Object* VD_ArrayList::Current() const
{
	return ItemAt(fCurrentIndex);
}

VD_Object* VD_ArrayList::Next()
{
	if (fCurrentIndex + 1 >= fCount)
		return nullptr;
	fCurrentIndex++;
	return ItemAt(fCurrentIndex);
}

VD_Object* VD_ArrayList::Previous()
{
	// A cursor before the first item (after removing it) stays put as well.
	if (fCurrentIndex <= 0)
		return nullptr;
	fCurrentIndex--;
	return ItemAt(fCurrentIndex);
}

// #pragma mark - Storage

void VD_ArrayList::SetCapacity(int32_t capacity)
{
	assert(capacity >= fCount);
	std::unique_ptr<VD_Object*[]> items(new VD_Object*[size_t(capacity)]);
	if (fCount > 0)
		memcpy(items.get(), fItems.get(), sizeof(VD_Object*) * size_t(fCount));
	fItems = std::move(items);
	fCapacity = capacity;
}

void VD_ArrayList::Set(const VD_ArrayList& other)
{
	if (this == &other)
		return;
	fCount = 0;
	_Grow(other.fCount);
	if (other.fCount > 0)
		memcpy(fItems.get(), other.fItems.get(), sizeof(VD_Object*) * size_t(other.fCount));
	fCount = other.fCount;
	fSorted = other.fSorted;
	fDescribeItems = other.fDescribeItems;
	fCurrentIndex = other.fCurrentIndex;
}
