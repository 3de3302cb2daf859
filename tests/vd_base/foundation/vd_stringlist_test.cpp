#include "vd_base/foundation/vd_stringlist.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vd_base/foundation/vd_argumentlist.h"
#include "vd_base/foundation/vd_pathlist.h"
#include "vd_base/foundation/vd_string.h"

namespace {

using Strings = std::vector<std::string>;

Strings ListItems(const VD_StringList& list)
{
	Strings items;
	for (int32_t i = 0; i < list.Count(); i++)
		items.emplace_back(list.StringAt(i));
	return items;
}

void Fill(VD_StringList& list, const Strings& items)
{
	for (const std::string& item : items)
		list.Append(item.c_str());
}

} // namespace

TEST(VD_StringListTest, NewListAndGrowth)
{
	VD_StringList list;
	EXPECT_EQ(list.Count(), 0);
	EXPECT_EQ(list.Capacity(), 4);
	EXPECT_TRUE(list.IsSorted());

	Fill(list, {"a", "b", "c", "d"});
	EXPECT_EQ(list.Capacity(), 4);
	list.Append(nullptr);
	EXPECT_EQ(list.Capacity(), 8);
	EXPECT_EQ(ListItems(list), (Strings {"a", "b", "c", "d", ""}));

	list.Prepend("z");
	EXPECT_EQ(ListItems(list), (Strings {"z", "a", "b", "c", "d", ""}));
	list.Prepend(list.StringAt(3));
	EXPECT_EQ(list.StringAt(0), std::string("c"));
}

TEST(VD_StringListTest, AppendsKeepTheSortedFlagHonest)
{
	VD_StringList list;
	list.Append("b");
	EXPECT_TRUE(list.IsSorted());
	list.Append("a");
	EXPECT_FALSE(list.IsSorted()) << "two items in any order";
	EXPECT_EQ(list.IndexOf("a"), 1);
	EXPECT_TRUE(list.Contains("b"));

	list.Sort();
	EXPECT_TRUE(list.IsSorted());
	EXPECT_EQ(ListItems(list), (Strings {"a", "b"}));
	EXPECT_EQ(list.IndexOf("b"), 1);
	EXPECT_EQ(list.IndexOf("c"), -1);
}

TEST(VD_StringListTest, AddUnique)
{
	VD_StringList list;
	EXPECT_TRUE(list.AddUnique("x"));
	EXPECT_FALSE(list.IsSorted()) << "cleared even for the first item";
	EXPECT_FALSE(list.AddUnique("x"));
	EXPECT_EQ(list.Count(), 1);
	EXPECT_TRUE(list.AddUnique("y"));
	EXPECT_EQ(ListItems(list), (Strings {"x", "y"}));
}

TEST(VD_StringListTest, SetAtAndRemoval)
{
	VD_StringList list;
	Fill(list, {"a", "b", "c", "d", "e"});
	list.Sort();
	list.SetAt(0, "q");
	EXPECT_FALSE(list.IsSorted());
	EXPECT_EQ(list.IndexOf("q"), 0);

	list.RemoveAt(1);
	EXPECT_EQ(ListItems(list), (Strings {"q", "c", "d", "e"}));
	list.RemoveRange(1, 2);
	EXPECT_EQ(ListItems(list), (Strings {"q", "e"}));
	list.RemoveRange(0, 0);
	EXPECT_EQ(list.Count(), 2);
	list.RemoveAll();
	EXPECT_EQ(list.Count(), 0);
	EXPECT_TRUE(list.IsSorted());

	VD_StringList single;
	single.Append("b");
	single.SetAt(0, "a");
	EXPECT_TRUE(single.IsSorted());
}

TEST(VD_StringListTest, BinarySearchNarrowsWithoutSorting)
{
	VD_StringList list;
	Fill(list, {"c", "a", "b"});
	EXPECT_EQ(list.BinarySearch("c", 0, 2), -1) << "not sorted first";
	list.Sort();
	EXPECT_EQ(list.BinarySearch("c", 0, 2), 2);
	EXPECT_EQ(list.BinarySearch("a", 1, 2), -1);
	EXPECT_EQ(list.BinarySearch("\xC3\xA9", 0, 2), -1);
}

TEST(VD_StringListTest, SortUsesUnsignedBytes)
{
	VD_StringList list;
	Fill(list, {"\xC3\xA9", "b", "B", "a"});
	list.Sort();
	EXPECT_EQ(ListItems(list), (Strings {"B", "a", "b", "\xC3\xA9"}));
	EXPECT_EQ(list.IndexOf("\xC3\xA9"), 3);
}

TEST(VD_StringListTest, SortUnique)
{
	VD_StringList list;
	Fill(list, {"b", "a", "b"});
	list.SortUnique();
	EXPECT_EQ(ListItems(list), (Strings {"a", "b"}));

	VD_StringList many;
	Fill(many, {"x", "x", "x", "y", "x"});
	many.SortUnique();
	EXPECT_EQ(ListItems(many), (Strings {"x", "y"}));
}

TEST(VD_StringListTest, AppendListAndCapacity)
{
	VD_StringList list;
	Fill(list, {"a", "b"});
	VD_StringList other;
	Fill(other, {"c", "d", "e"});
	list.AppendList(other);
	EXPECT_EQ(ListItems(list), (Strings {"a", "b", "c", "d", "e"}));
	EXPECT_EQ(list.Capacity(), 11) << "the other's count plus twice the capacity";

	list.AppendList(list);
	EXPECT_EQ(list.Count(), 10);
	EXPECT_EQ(list.StringAt(9), std::string("e"));

	list.SetCapacity(10);
	EXPECT_EQ(list.Capacity(), 10);
	EXPECT_EQ(list.StringAt(5), std::string("a"));
}

TEST(VD_StringListTest, CopyAndAssignment)
{
	VD_StringList list;
	Fill(list, {"b", "a"});
	VD_StringList copy(list);
	EXPECT_EQ(ListItems(copy), ListItems(list));
	EXPECT_EQ(copy.Capacity(), list.Capacity());
	EXPECT_EQ(copy.IsSorted(), list.IsSorted());

	VD_StringList other;
	Fill(other, {"x", "y", "z", "w", "v"});
	other = list;
	EXPECT_EQ(ListItems(other), (Strings {"b", "a"}));
	VD_StringList& same = other;
	other = same;
	EXPECT_EQ(ListItems(other), (Strings {"b", "a"}));
	list.Append("c");
	EXPECT_EQ(other.Count(), 2) << "copies are independent";
}

TEST(VD_StringListTest, JoinAndSetJoined)
{
	VD_StringList list;
	Fill(list, {"a", "", "c"});
	EXPECT_STREQ(list.Join().Buffer(), "a||c");
	std::unique_ptr<VD_String> joined(list.JoinNew());
	EXPECT_STREQ(joined->Buffer(), "a||c");

	VD_StringList back;
	back.SetJoined("a||c");
	EXPECT_EQ(ListItems(back), (Strings {"a", "", "c"}));
	back.SetJoined("a||c|");
	EXPECT_EQ(ListItems(back), (Strings {"a", "", "c", ""}));
	back.SetJoined("");
	EXPECT_EQ(ListItems(back), (Strings {""}));
	back.SetJoined(nullptr);
	EXPECT_EQ(ListItems(back), (Strings {""}));

	EXPECT_STREQ(VD_StringList().Join().Buffer(), "");
}

TEST(VD_StringListTest, Describe)
{
	VD_StringList empty;
	char header[64];
	snprintf(header, sizeof(header), "VD_StringList (%p) {", (void*)&empty);
	EXPECT_EQ(std::string(empty.Describe()), std::string(header) + "\r\n\r\n}");

	VD_StringList list;
	Fill(list, {"a", "b c"});
	snprintf(header, sizeof(header), "VD_StringList (%p) {", (void*)&list);
	EXPECT_EQ(
	    std::string(list.Describe()), std::string(header) + "\r\n[ \"a\" ],\r\n[ \"b c\" ]\r\n}");
}

TEST(VD_StringListTest, NamedKindsAnswerAsStringLists)
{
	VD_PathList paths;
	VD_ArgumentList arguments;
	for (const VD_StringList* list : {static_cast<const VD_StringList*>(&paths),
	         static_cast<const VD_StringList*>(&arguments)}) {
		EXPECT_STREQ(list->ClassName(), "VD_StringList");
		EXPECT_TRUE(list->IsKindOf("VD_StringList"));
		EXPECT_TRUE(list->IsKindOf("VD_Object"));
		EXPECT_FALSE(list->IsKindOf("VD_PathList"));
	}
	paths.Append("/a");
	VD_PathList copy(paths);
	EXPECT_EQ(ListItems(copy), (Strings {"/a"}));
}

TEST(VD_StringListTest, IsPathListText)
{
	EXPECT_TRUE(IsPathListText("a.wav|b.wav"));
	EXPECT_FALSE(IsPathListText("pic.psd|*"));
	EXPECT_FALSE(IsPathListText("PIC.PSD|*"));
	EXPECT_TRUE(IsPathListText("pic.psd|b.wav"));
	EXPECT_TRUE(IsPathListText("a.wav|*"));
	EXPECT_FALSE(IsPathListText("a.wav"));
	EXPECT_FALSE(IsPathListText(""));
	EXPECT_FALSE(IsPathListText(nullptr));
}

TEST(VD_ArgumentListTest, CommandLineTextQuotesOnlyWhatNeedsIt)
{
	VD_ArgumentList arguments;
	EXPECT_STREQ(arguments.CommandLineText().Buffer(), "");

	arguments.Append("-render");
	arguments.Append("/home/me/My Docs/a.kovo");
	arguments.Append("\"/already quoted\"");
	arguments.AppendQuoted("x");
	EXPECT_STREQ(arguments.StringAt(3), "\"x\"");
	EXPECT_STREQ(arguments.CommandLineText().Buffer(),
	    "-render \"/home/me/My Docs/a.kovo\" \"/already quoted\" \"x\" ");
}
