#include "vd_base/foundation/vd_set.h"

#include <vector>

#include <gtest/gtest.h>

namespace {

struct Value : public VD_Object {
	explicit Value(int value)
	    : fValue(value)
	{
	}
	int fValue;
};

int CompareValues(const void* first, const void* second)
{
	int a = (*static_cast<Value* const*>(first))->fValue;
	int b = (*static_cast<Value* const*>(second))->fValue;
	return a < b ? -1 : (a > b ? 1 : 0);
}

std::vector<int> SetValues(const VD_Set& set)
{
	std::vector<int> values;
	for (int32_t i = 0; i < set.Count(); i++)
		values.push_back(static_cast<Value*>(set.ItemAt(i))->fValue);
	return values;
}

} // namespace

TEST(VD_SetTest, AddKeepsOrderAndUniqueness)
{
	Value v5(5), v1(1), v3(3), other5(5);
	VD_Set set(CompareValues);
	EXPECT_TRUE(set.Add(&v5));
	EXPECT_TRUE(set.Add(&v1));
	EXPECT_TRUE(set.Add(&v3));
	EXPECT_FALSE(set.Add(&other5)) << "equal by comparison";
	EXPECT_EQ(SetValues(set), (std::vector<int> {1, 3, 5}));
	EXPECT_EQ(set.ItemAt(3), nullptr);
	EXPECT_EQ(set.ItemAt(-1), nullptr);

	EXPECT_EQ(set.IndexOf(&other5), 2);
	EXPECT_TRUE(set.Contains(&v1));
	Value v9(9);
	EXPECT_FALSE(set.Contains(&v9));

	set.Remove(&v9);
	EXPECT_EQ(set.Count(), 3);
	set.Remove(&other5);
	EXPECT_EQ(SetValues(set), (std::vector<int> {1, 3}));

	EXPECT_STREQ(set.ClassName(), "VD_Set");
	EXPECT_TRUE(set.IsKindOf("VD_Set"));
	EXPECT_TRUE(set.IsKindOf("VD_Object"));
	EXPECT_FALSE(set.IsKindOf("VD_ArrayList"));
}

TEST(VD_SetTest, WithoutComparison)
{
	Value a(1);
	VD_Set set(nullptr);
	EXPECT_TRUE(set.Add(&a));
	EXPECT_TRUE(set.Add(&a)) << "nothing to search with";
	EXPECT_EQ(set.IndexOf(&a), -1);
	EXPECT_EQ(set.Count(), 2);
}

TEST(VD_SetTest, ListOperations)
{
	Value v1(1), v2(2), v3(3), v4(4);
	VD_Set set(CompareValues);
	for (Value* v : {&v4, &v2, &v3, &v1})
		set.Add(v);

	VD_ArrayList items;
	set.Items(items);
	EXPECT_EQ(items.Count(), 4);
	EXPECT_EQ(items.ItemAt(0), &v1);

	VD_ArrayList gone;
	gone.Append(&v2);
	gone.Append(&v4);
	set.RemoveAll(gone);
	EXPECT_EQ(SetValues(set), (std::vector<int> {1, 3}));

	set.RemoveAt(0);
	EXPECT_EQ(SetValues(set), (std::vector<int> {3}));
	set.Clear();
	EXPECT_EQ(set.Count(), 0);
	EXPECT_TRUE(set.Add(&v2));
	set.Sort();
	EXPECT_EQ(SetValues(set), (std::vector<int> {2}));
}
