#include "vd_base/foundation/vd_arraylist.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

class Item : public VD_Object {
public:
	explicit Item(int value, int* deletions = nullptr)
	    : fValue(value)
	    , fDeletions(deletions)
	{
	}
	~Item() override
	{
		if (fDeletions != nullptr)
			(*fDeletions)++;
	}

	const char* Describe() const override { return fValue == 1 ? "one" : "other"; }

	int fValue;
	int* fDeletions;
};

int CompareItems(const void* first, const void* second)
{
	const auto* a = *static_cast<Item* const*>(first);
	const auto* b = *static_cast<Item* const*>(second);
	return a->fValue - b->fValue;
}

// A small hierarchical row, ordered as a table orders its rows: siblings by value, a row before
// its descendants, rows of different branches by their ancestors on a common level.
struct Row : public VD_Object {
	Row(int value, Row* parent)
	    : fValue(value)
	    , fParent(parent)
	    , fDepth(parent == nullptr ? 0 : parent->fDepth + 1)
	{
	}
	int fValue;
	Row* fParent;
	int fDepth;
};

struct FakeTable {
	bool fDescending = false;
	int fComparisons = 0;
};

int CompareRows(const void* first, const void* second, void* context)
{
	auto* table = static_cast<FakeTable*>(context);
	table->fComparisons++;
	const Row* a = *static_cast<Row* const*>(first);
	const Row* b = *static_cast<Row* const*>(second);
	if (a == b)
		return 0;
	while (a->fDepth > b->fDepth) {
		a = a->fParent;
		if (a == b)
			return 1;
	}
	while (b->fDepth > a->fDepth) {
		b = b->fParent;
		if (a == b)
			return -1;
	}
	while (a->fParent != b->fParent) {
		a = a->fParent;
		b = b->fParent;
	}
	int order = a->fValue - b->fValue;
	return table->fDescending ? -order : order;
}

std::vector<int> Values(const VD_ArrayList& list)
{
	std::vector<int> values;
	for (int32_t i = 0; i < list.Count(); i++)
		values.push_back(static_cast<Item*>(list.ItemAt(i))->fValue);
	return values;
}

class VD_ArrayListTest : public testing::Test {
protected:
	void SetUp() override
	{
		for (int i = 0; i < 8; i++)
			fItems.emplace_back(i);
	}

	// A list holding the items with the given values, in that order.
	void Fill(VD_ArrayList& list, std::initializer_list<int> values)
	{
		for (int value : values)
			list.Append(&fItems[size_t(value)]);
	}

	Item* At(int value) { return &fItems[size_t(value)]; }

	std::vector<Item> fItems;
};

} // namespace

TEST_F(VD_ArrayListTest, GrowthAndSortedFlag)
{
	VD_ArrayList list;
	EXPECT_EQ(list.Count(), 0);
	EXPECT_EQ(list.Capacity(), 4);
	EXPECT_TRUE(list.IsSorted());
	EXPECT_EQ(list.CurrentIndex(), 0);

	list.Append(At(0));
	EXPECT_TRUE(list.IsSorted());
	list.Append(At(1));
	EXPECT_FALSE(list.IsSorted());
	list.Append(At(2));
	EXPECT_EQ(list.Capacity(), 4);
	list.Append(At(3));
	list.Append(At(4));
	EXPECT_EQ(list.Capacity(), 8);
	EXPECT_EQ(Values(list), (std::vector<int> {0, 1, 2, 3, 4}));
	EXPECT_EQ(list.ItemAt(5), nullptr);
	EXPECT_EQ(list.ItemAt(-1), nullptr);
}

TEST_F(VD_ArrayListTest, Insert)
{
	VD_ArrayList list;
	Fill(list, {0, 1, 2});
	list.SetCurrentIndex(1);
	EXPECT_EQ(list.Insert(At(7), 7), 3);
	EXPECT_EQ(list.Insert(At(6), -1), 4);
	EXPECT_EQ(list.Insert(At(5), 0), 0);
	EXPECT_EQ(Values(list), (std::vector<int> {5, 0, 1, 2, 7, 6}));
	EXPECT_EQ(list.CurrentIndex(), 1) << "Insert leaves the cursor";
}

TEST_F(VD_ArrayListTest, InsertListMovesTheCursor)
{
	VD_ArrayList list;
	Fill(list, {0, 1, 2, 3});
	VD_ArrayList other;
	Fill(other, {6, 7});

	list.SetCurrentIndex(2);
	list.InsertList(1, other);
	EXPECT_EQ(Values(list), (std::vector<int> {0, 6, 7, 1, 2, 3}));
	EXPECT_EQ(list.CurrentIndex(), 4);
	EXPECT_EQ(list.Capacity(), 8);

	list.InsertList(5, other);
	EXPECT_EQ(list.CurrentIndex(), 4) << "the cursor lay before the insertion";
	EXPECT_EQ(Values(list), (std::vector<int> {0, 6, 7, 1, 2, 6, 7, 3}));

	list.InsertList(100, other);
	EXPECT_EQ(list.Count(), 10);
	EXPECT_EQ(list.CurrentIndex(), 4);

	VD_ArrayList empty;
	list.InsertList(0, empty);
	EXPECT_EQ(list.Count(), 10);
	EXPECT_EQ(list.CurrentIndex(), 4);

	VD_ArrayList self;
	Fill(self, {0, 1});
	self.InsertList(1, self);
	EXPECT_EQ(Values(self), (std::vector<int> {0, 0, 1, 1}));
}

TEST_F(VD_ArrayListTest, AppendVariants)
{
	VD_ArrayList list;
	list.AppendAndAdvance(At(0));
	EXPECT_EQ(list.CurrentIndex(), 0) << "the first item does not advance";
	list.AppendAndAdvance(At(1));
	EXPECT_EQ(list.CurrentIndex(), 1);
	EXPECT_EQ(list.Current(), At(1));

	list.AddUnique(At(1));
	list.AddUnique(At(2));
	EXPECT_EQ(Values(list), (std::vector<int> {0, 1, 2}));

	list.AppendList(list);
	EXPECT_EQ(Values(list), (std::vector<int> {0, 1, 2, 0, 1, 2}));
}

TEST_F(VD_ArrayListTest, SortedAdditions)
{
	VD_ArrayList list;
	list.AppendSorted(At(5), CompareItems);
	list.AppendSorted(At(2), CompareItems);
	list.AppendSorted(At(7), CompareItems);
	EXPECT_EQ(Values(list), (std::vector<int> {2, 5, 7}));
	EXPECT_TRUE(list.IsSorted());
	list.AppendSorted(At(0), nullptr);
	EXPECT_EQ(Values(list), (std::vector<int> {2, 5, 7, 0}));

	VD_ArrayList unique;
	Item twin(5);
	EXPECT_TRUE(unique.AddUniqueSorted(At(5), CompareItems, true));
	EXPECT_TRUE(unique.AddUniqueSorted(At(3), CompareItems, true));
	EXPECT_FALSE(unique.AddUniqueSorted(&twin, CompareItems, true)) << "equal by comparison";
	EXPECT_TRUE(unique.AddUniqueSorted(At(1), CompareItems, false));
	EXPECT_EQ(Values(unique), (std::vector<int> {3, 5, 1}));
	EXPECT_EQ(unique.IndexOfSorted(At(1), CompareItems), 0) << "searching sorts first";
	EXPECT_EQ(Values(unique), (std::vector<int> {1, 3, 5}));
}

TEST_F(VD_ArrayListTest, BinarySearchSortsAnUnsortedList)
{
	VD_ArrayList list;
	Fill(list, {6, 1, 4, 3});
	EXPECT_FALSE(list.IsSorted());
	EXPECT_EQ(list.BinarySearch(At(4), 0, list.Count() - 1, nullptr), -1);
	EXPECT_FALSE(list.IsSorted());
	EXPECT_EQ(list.BinarySearch(At(4), 0, list.Count() - 1, CompareItems), 2);
	EXPECT_TRUE(list.IsSorted());
	EXPECT_EQ(Values(list), (std::vector<int> {1, 3, 4, 6}));
	EXPECT_EQ(list.BinarySearch(At(5), 0, 3, CompareItems), -1);
	EXPECT_EQ(list.BinarySearch(At(1), 1, 3, CompareItems), -1) << "outside the range";
	EXPECT_TRUE(list.ContainsSorted(At(6), CompareItems));
	EXPECT_FALSE(VD_ArrayList().ContainsSorted(At(6), CompareItems));
}

TEST_F(VD_ArrayListTest, ReorderingClearsTheSortedFlag)
{
	VD_ArrayList list;
	Fill(list, {0, 1, 2, 3});
	list.Sort(CompareItems);
	list.Move(0, 2);
	EXPECT_EQ(Values(list), (std::vector<int> {1, 2, 0, 3}));
	EXPECT_FALSE(list.IsSorted());
	list.Move(3, 0);
	EXPECT_EQ(Values(list), (std::vector<int> {3, 1, 2, 0}));

	list.Sort(CompareItems);
	list.Swap(1, 1);
	EXPECT_FALSE(list.IsSorted()) << "cleared in any case";
	list.Swap(0, 9);
	EXPECT_EQ(Values(list), (std::vector<int> {0, 1, 2, 3}));
	list.Swap(0, 3);
	EXPECT_EQ(Values(list), (std::vector<int> {3, 1, 2, 0}));

	list.Sort(CompareItems);
	list.SetAt(0, At(7));
	EXPECT_FALSE(list.IsSorted());

	list.Sort(nullptr);
	EXPECT_FALSE(list.IsSorted()) << "nothing without a comparison";
}

TEST_F(VD_ArrayListTest, RemovalsFollowTheCursor)
{
	VD_ArrayList list;
	Fill(list, {0, 1, 2, 3, 4, 5, 6});
	list.SetCurrentIndex(2);
	EXPECT_EQ(list.RemoveAt(0), At(0));
	EXPECT_EQ(list.CurrentIndex(), 1);
	EXPECT_EQ(list.RemoveAt(5), At(6));
	EXPECT_EQ(list.CurrentIndex(), 1);
	EXPECT_EQ(list.Current(), At(2)) << "the cursor stays on its item";

	list.RemoveRange(0, 3);
	EXPECT_EQ(list.CurrentIndex(), 0) << "moved back by one only";
	EXPECT_EQ(Values(list), (std::vector<int> {4, 5}));

	list.RemoveLast();
	list.RemoveLast();
	list.RemoveLast();
	EXPECT_EQ(list.Count(), 0);
}

TEST_F(VD_ArrayListTest, RemoveByPointerAndByComparison)
{
	VD_ArrayList list;
	Fill(list, {3, 1, 2});
	list.Remove(At(7));
	EXPECT_EQ(list.Count(), 3);
	list.Remove(At(1));
	EXPECT_EQ(Values(list), (std::vector<int> {3, 2}));

	Item twin(3);
	list.Remove(&twin, CompareItems);
	EXPECT_EQ(Values(list), (std::vector<int> {2}));

	VD_ArrayList more;
	Fill(more, {0, 1, 0, 2, 3});
	VD_ArrayList removed;
	Fill(removed, {0, 3, 7});
	more.SetCurrentIndex(4);
	more.RemoveList(removed);
	EXPECT_EQ(Values(more), (std::vector<int> {1, 0, 2}));
	EXPECT_EQ(more.CurrentIndex(), 2);
	more.RemoveList(more);
	EXPECT_EQ(more.Count(), 0);
}

TEST_F(VD_ArrayListTest, RemoveAllAndDeleteAll)
{
	int deletions = 0;
	VD_ArrayList list;
	list.Append(new Item(1, &deletions));
	list.Append(nullptr);
	list.Append(new Item(2, &deletions));
	list.Next();
	list.DeleteAll();
	EXPECT_EQ(deletions, 2);
	EXPECT_EQ(list.Count(), 0);
	EXPECT_TRUE(list.IsSorted());
	EXPECT_EQ(list.CurrentIndex(), 0);

	Item kept(3, &deletions);
	list.Append(&kept);
	list.RemoveAll();
	EXPECT_EQ(deletions, 2) << "RemoveAll deletes nothing";
}

TEST_F(VD_ArrayListTest, Cursor)
{
	VD_ArrayList list;
	EXPECT_EQ(list.SetCurrentIndex(3), 0);
	EXPECT_EQ(list.Current(), nullptr);
	EXPECT_EQ(list.Next(), nullptr);
	EXPECT_EQ(list.Previous(), nullptr);

	Fill(list, {0, 1, 2});
	EXPECT_EQ(list.SetCurrentIndex(10), 2);
	EXPECT_EQ(list.Next(), nullptr);
	EXPECT_EQ(list.CurrentIndex(), 2);
	EXPECT_EQ(list.Previous(), At(1));
	EXPECT_EQ(list.Previous(), At(0));
	EXPECT_EQ(list.Previous(), nullptr);
	EXPECT_EQ(list.CurrentIndex(), 0);
	EXPECT_EQ(list.SetCurrentIndex(-4), 0);
	EXPECT_EQ(list.Next(), At(1));

	// Removing the item under the cursor while walking forward visits every other item.
	std::vector<int> visited;
	list.SetCurrentIndex(0);
	for (VD_Object* item = list.Current(); item != nullptr; item = list.Next()) {
		visited.push_back(static_cast<Item*>(item)->fValue);
		if (static_cast<Item*>(item)->fValue == 0)
			list.RemoveAt(list.CurrentIndex());
	}
	EXPECT_EQ(visited, (std::vector<int> {0, 1, 2}));
}

TEST_F(VD_ArrayListTest, CopyAndCapacity)
{
	VD_ArrayList list;
	Fill(list, {4, 5, 6});
	list.SetDescribeItems(true);
	list.SetCurrentIndex(1);

	VD_ArrayList copy(list);
	EXPECT_EQ(Values(copy), (std::vector<int> {4, 5, 6}));
	EXPECT_TRUE(copy.DescribesItems());
	EXPECT_EQ(copy.CurrentIndex(), 1);
	EXPECT_FALSE(copy.IsSorted());

	VD_ArrayList other;
	Fill(other, {0});
	other = list;
	EXPECT_EQ(Values(other), (std::vector<int> {4, 5, 6}));
	other.Set(other);
	EXPECT_EQ(other.Count(), 3);

	list.SetCapacity(3);
	EXPECT_EQ(list.Capacity(), 3);
	list.Append(At(7));
	EXPECT_EQ(list.Capacity(), 6);
	EXPECT_EQ(Values(list), (std::vector<int> {4, 5, 6, 7}));
}

TEST_F(VD_ArrayListTest, Describe)
{
	VD_ArrayList empty;
	char header[64];
	snprintf(header, sizeof(header), "VD_ArrayList (%p) {", (void*)&empty);
	EXPECT_EQ(std::string(empty.Describe()), std::string(header) + "\r\n\r\n}");

	Item one(1);
	VD_ArrayList list;
	list.Append(&one);
	list.Append(nullptr);
	snprintf(header, sizeof(header), "VD_ArrayList (%p) {", (void*)&list);
	char addresses[64];
	snprintf(addresses, sizeof(addresses), "[ %p ],\r\n[ %p ]", (void*)&one, (void*)nullptr);
	EXPECT_EQ(std::string(list.Describe()), std::string(header) + "\r\n" + addresses + "\r\n}");

	list.SetDescribeItems(true);
	snprintf(addresses, sizeof(addresses), "[ one ],\r\n[ %p ]", (void*)nullptr);
	EXPECT_EQ(std::string(list.Describe()), std::string(header) + "\r\n" + addresses + "\r\n}");
}

TEST(VD_ArrayListTableTest, SortTableRowsOrdersAHierarchy)
{
	// b(2) { b1(1), b2(3) { x(0) } }, a(1) { a1(5) }, c(3)
	Row b(2, nullptr), a(1, nullptr), c(3, nullptr);
	Row b1(1, &b), b2(3, &b), x(0, &b2), a1(5, &a);
	std::vector<Row*> expected = {&a, &a1, &b, &b1, &b2, &x, &c};

	std::vector<Row*> shuffled = expected;
	unsigned seed = std::random_device()();
	SCOPED_TRACE(testing::Message() << "seed " << seed);
	std::mt19937 random(seed);
	for (int round = 0; round < 20; round++) {
		std::shuffle(shuffled.begin(), shuffled.end(), random);
		VD_ArrayList list;
		for (Row* row : shuffled)
			list.Append(row);
		FakeTable table;
		list.SortTableRows(CompareRows, &table);
		EXPECT_TRUE(list.IsSorted());
		EXPECT_GT(table.fComparisons, 0) << "the context reaches the comparison";
		for (size_t i = 0; i < expected.size(); i++)
			EXPECT_EQ(list.ItemAt(int32_t(i)), expected[i]) << i;
	}

	VD_ArrayList list;
	for (Row* row : expected)
		list.Append(row);
	FakeTable descending;
	descending.fDescending = true;
	list.SortTableRows(CompareRows, &descending);
	std::vector<Row*> reversed = {&c, &b, &b2, &x, &b1, &a, &a1};
	for (size_t i = 0; i < reversed.size(); i++)
		EXPECT_EQ(list.ItemAt(int32_t(i)), reversed[i]) << i;
}

TEST(VD_ArrayListTableTest, SortWithContextOnPlainPointers)
{
	int values[] = {3, 1, 2};
	void* items[] = {&values[0], &values[1], &values[2]};
	int calls = 0;
	SortWithContext(
	    items, 3,
	    [](const void* first, const void* second, void* context) {
		    (*static_cast<int*>(context))++;
		    int a = **static_cast<int* const*>(first);
		    int b = **static_cast<int* const*>(second);
		    return a - b;
	    },
	    &calls);
	EXPECT_EQ(items[0], &values[1]);
	EXPECT_EQ(items[1], &values[2]);
	EXPECT_EQ(items[2], &values[0]);
	EXPECT_GT(calls, 0);
	SortWithContext(nullptr, 0, nullptr, nullptr);
}
