#include "library/utility/bstring.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "library/utility/barray.h"
#include "library/utility/bintstr.h"

namespace {

int BStringTestFormat(BString& s, const char* format, ...)
{
	va_list arguments;
	va_start(arguments, format);
	int result = s.FormatV(format, arguments);
	va_end(arguments);
	return result;
}

} // namespace

TEST(BString, CopyOnTheOwnerThreadSharesTheBlockElsewhereCopies)
{
	BString a("tree");
	BString b(a);
	EXPECT_EQ(a.String(), b.String());
	EXPECT_EQ(a.RefCount(), 2);

	BString other;
	uint32_t otherOwner = 0;
	std::thread([&] {
		other = a;
		otherOwner = other.OwnerThread();
	}).join();
	EXPECT_NE(other.String(), a.String());
	EXPECT_EQ(other, "tree");
	EXPECT_NE(otherOwner, a.OwnerThread());
	EXPECT_EQ(a.RefCount(), 2);
}

TEST(BString, ABlockAtTheSharingLimitIsCopied)
{
	BString a("limit");
	a.SetRefCountForTesting(2147483646);
	BString b(a);
	EXPECT_NE(a.String(), b.String());
	EXPECT_EQ(b.RefCount(), 1);
	a.SetRefCountForTesting(1);
}

TEST(BString, EmptyTextsShareTheStaticEmptyText)
{
	BString a;
	BString b("");
	BString c(nullptr);
	EXPECT_EQ(a.RefCount(), -1);
	EXPECT_EQ(a.String(), b.String());
	EXPECT_EQ(a.String(), c.String());
	BString d("x");
	d.Assign("", 0);
	EXPECT_EQ(d.RefCount(), -1);
}

TEST(BString, WritersLeaveSharedCopiesAlone)
{
	BString a("abc");
	BString b(a);
	b.Append("def");
	EXPECT_EQ(a, "abc");
	EXPECT_EQ(b, "abcdef");
	EXPECT_EQ(a.RefCount(), 1);
	BString c(a);
	c.Truncate(1);
	EXPECT_EQ(a, "abc");
	EXPECT_EQ(c, "a");
	BString d(a);
	EXPECT_EQ(d.Replace("b", "x", true), 1);
	EXPECT_EQ(a, "abc");
	EXPECT_EQ(d, "axc");
}

TEST(BString, AppendGrowsInPlaceAndFromItsOwnText)
{
	BString a;
	for (int i = 0; i < 100; ++i)
		a.Append('x');
	EXPECT_EQ(a.Length(), 100u);
	EXPECT_EQ(a, std::string(100, 'x').c_str());
	a.Append(a.String(), a.Length());
	EXPECT_EQ(a, std::string(200, 'x').c_str());
}

TEST(BString, BlocksAreMadeWithRoundedCapacity)
{
	BString a;
	a.Reserve(40);
	EXPECT_EQ(a.Capacity(), 32u + 19u);
	EXPECT_EQ(a.Length(), 0u);
	BString b("0123456789abcdef0"); // 17 bytes
	EXPECT_EQ(b.Capacity(), 16u + 19u);
}

TEST(BString, MidLeftAndLengthConstruction)
{
	struct Case {
		uint64_t start;
		uint64_t n;
		const char* expected;
	};
	const BString text("abcdef");
	const Case cases[] = {
		{7, 2, ""}, {6, 2, ""}, {2, BString::kToEnd, "cdef"}, {4, 10, "ef"}, {1, 2, "bc"},
		{0, 0, ""},
	};
	for (const Case& c : cases)
		EXPECT_EQ(text.Mid(c.start, c.n), c.expected) << c.start << " " << c.n;
	EXPECT_EQ(text.Left(3), "abc");
	EXPECT_EQ(text.Left(100), "abcdef");
	EXPECT_EQ(BString("xyz", BString::kToEnd), "xyz");
	EXPECT_EQ(BString("xyz", 2), "xy");
	// kToEnd is a full 64-bit count, not -1.
	EXPECT_EQ(BString::kToEnd, 4294967195ULL);
}

TEST(BString, NumberConversions)
{
	struct Case {
		const char* text;
		bool ok;
		int32_t value;
	};
	const Case cases[] = {
		{"", false, 0}, {"12a", false, 12}, {"12 ", false, 12}, {" 12", true, 12},
		{"-7", true, -7}, {"12", true, 12},
	};
	for (const Case& c : cases) {
		int32_t value = 0;
		EXPECT_EQ(BString(c.text).ToInt32(value), c.ok) << "'" << c.text << "'";
		if (c.text[0] != '\0') {
			EXPECT_EQ(value, c.value) << "'" << c.text << "'";
		}
	}
	double d = 0;
	EXPECT_TRUE(BString("1e3").ToDouble(d));
	EXPECT_EQ(d, 1000.0);
	EXPECT_FALSE(BString("1e3x").ToDouble(d));
	uint32_t u = 0;
	EXPECT_TRUE(BString("4000000000").ToUInt32(u));
	EXPECT_EQ(u, 4000000000u);
}

TEST(BString, ReplaceWithoutExtensionTrimEndAndFind)
{
	BString all("a-b-c");
	EXPECT_EQ(all.Replace("-", "+", true), 2);
	EXPECT_EQ(all, "a+b+c");
	BString one("a-b-c");
	EXPECT_EQ(one.Replace("-", "+", false), 1);
	EXPECT_EQ(one, "a+b-c");
	BString none("abc");
	EXPECT_EQ(none.Replace("-", "+", true), 0);
	EXPECT_EQ(none, "abc");
	BString removed("a-b-c");
	EXPECT_EQ(removed.Replace("-", nullptr, true), 2);
	EXPECT_EQ(removed, "abc");
	BString quote("O'Neil");
	EXPECT_EQ(quote.Replace("'", "''", true), 1);
	EXPECT_EQ(quote, "O''Neil");

	EXPECT_EQ(BString("a.b.c").WithoutExtension(), "a.b");
	EXPECT_EQ(BString(".profile").WithoutExtension(), ".profile");
	EXPECT_EQ(BString("abc").WithoutExtension(), "abc");

	BString blanks("  \t ");
	blanks.TrimEnd();
	EXPECT_EQ(blanks, "");
	BString plain("abc");
	plain.TrimEnd();
	EXPECT_EQ(plain, "abc");
	BString trailing("ab \n");
	trailing.TrimEnd();
	EXPECT_EQ(trailing, "ab");

	BString text("banana");
	EXPECT_EQ(text.FindChar('a'), 1);
	EXPECT_EQ(text.FindChar('a', true), 5);
	EXPECT_EQ(text.FindChar('x'), -1);
	EXPECT_EQ(text.FindText("nan"), 2);
	EXPECT_EQ(text.FindText("xyz"), -1);
}

TEST(BString, FormatVAtAndBeyondTheStackBuffer)
{
	for (int size : {0, 5, 1023, 1024, 5000}) {
		std::string expected(size_t(size), 'q');
		BString s("old");
		int length = BStringTestFormat(s, "%s", expected.c_str());
		EXPECT_EQ(length, size);
		EXPECT_EQ(s.Length(), uint64_t(size));
		EXPECT_EQ(std::string(s.String()), expected);
		// The result ends in a block made for its length, whatever size formatting took.
		if (size > 0)
			EXPECT_EQ(s.Capacity(), (uint64_t(size) & ~uint64_t(15)) + 19) << size;
		else
			EXPECT_EQ(s.RefCount(), -1);
	}
	BString s;
	EXPECT_EQ(s.Format("%s_%d.db", "LibraryIndex", 1), 17);
	EXPECT_EQ(s, "LibraryIndex_1.db");
}

TEST(BString, LockAndUnlockBuffer)
{
	BString s;
	char* buffer = s.LockBuffer(10);
	EXPECT_EQ(s.RefCount(), 0);
	std::snprintf(buffer, 11, "%s", "abc");
	s.UnlockBuffer();
	EXPECT_EQ(s.RefCount(), 1);
	EXPECT_EQ(s.Length(), 3u);
	EXPECT_EQ(s, "abc");
	BString copy(s);
	EXPECT_EQ(copy.String(), s.String());
}

TEST(BString, SplitPathCases)
{
	struct Case {
		const char* path;
		const char* folder;
		const char* name;
		const char* extension;
	};
	const Case cases[] = {
		{"/dir/sub/file.txt", "/dir/sub", "file", "txt"},
		{"/file.txt", "/", "file", "txt"},
		{"file", "", "file", ""},
		{"C:\\dir\\sub\\file.txt", "C:\\dir\\sub", "file", "txt"},
		{"/a/.profile", "/a", "", "profile"},
		{"/a/b.c.d", "/a", "b.c", "d"},
	};
	for (const Case& c : cases) {
		BString folder, name, extension;
		SplitPath(c.path, &folder, &name, &extension);
		EXPECT_EQ(folder, c.folder) << c.path;
		EXPECT_EQ(name, c.name) << c.path;
		EXPECT_EQ(extension, c.extension) << c.path;
	}
	BString name;
	SplitPath("/x/y.z", nullptr, &name, nullptr);
	EXPECT_EQ(name, "y");
}

TEST(BStringList, SortedAddFindsItsPlace)
{
	BStringList list;
	list.SetSorted(true);
	EXPECT_EQ(list.Add(BString("c")), 0);
	EXPECT_EQ(list.Add(BString("b")), 0);
	EXPECT_EQ(list.Add(BString("a")), 0);
	EXPECT_EQ(list.Add(BString("b")), 1);
	ASSERT_EQ(list.Count(), 4);
	EXPECT_STREQ(list.ItemAt(0), "a");
	EXPECT_STREQ(list.ItemAt(1), "b");
	EXPECT_STREQ(list.ItemAt(2), "b");
	EXPECT_STREQ(list.ItemAt(3), "c");
	// Byte order: high bytes sort after ASCII.
	EXPECT_EQ(list.Add(BString("\xc3\xa9")), 4);
}

TEST(BStringList, GrowthSharingAndSort)
{
	BStringList list;
	BString s("item");
	for (int i = 0; i < 17; ++i)
		list.Add(s);
	EXPECT_EQ(list.Capacity(), 24);
	EXPECT_EQ(s.RefCount(), 18);
	BStringList copy(list);
	EXPECT_EQ(copy.Count(), 17);
	EXPECT_EQ(s.RefCount(), 35);
	copy.MakeEmpty();
	list.Reset(4);
	EXPECT_EQ(s.RefCount(), 1);
	EXPECT_EQ(list.Count(), 0);

	BStringList words;
	for (const char* w : {"pear", "apple", "fig"})
		words.Add(BString(w));
	words.Sort([](const char* a, const char* b) { return std::strcmp(b, a); });
	EXPECT_STREQ(words.ItemAt(0), "pear");
	EXPECT_STREQ(words.ItemAt(2), "apple");
	EXPECT_FALSE(words.IsSorted());
	words.Insert(BString("kiwi"), 1);
	EXPECT_STREQ(words.ItemAt(1), "kiwi");
}

TEST(BStringList, ListMovedToAnotherThreadReleasesSafely)
{
	// The list takes references without the owner test; with atomic counts the worker's
	// releases and this thread's copies cannot lose a count.
	BString shared("shared text");
	for (int round = 0; round < 20; ++round) {
		auto* list = new BStringList();
		for (int i = 0; i < 200; ++i)
			list->Add(shared);
		std::thread worker([list] { delete list; });
		for (int i = 0; i < 200; ++i) {
			BString local(shared);
			(void)local;
		}
		worker.join();
		EXPECT_EQ(shared.RefCount(), 1);
	}
}

TEST(BArray, GrowthAssignmentAndCapacity)
{
	BArray<BString> array;
	EXPECT_EQ(array.Capacity(), 8);
	for (int i = 0; i < 9; ++i)
		EXPECT_TRUE(array.Add(BString(std::to_string(i).c_str())));
	EXPECT_EQ(array.Capacity(), 13);
	EXPECT_EQ(array.Count(), 9);
	EXPECT_EQ(array[8], "8");
	BArray<BString> copy;
	copy = array;
	EXPECT_EQ(copy.Count(), 9);
	EXPECT_EQ(copy[3], "3");
	array.SetCapacity(4);
	EXPECT_EQ(array.Count(), 4);
	EXPECT_TRUE(array.MakeEmpty());
	EXPECT_EQ(array.Count(), 0);
	EXPECT_EQ(array.Capacity(), 0);
	EXPECT_TRUE(array.Add(BString("again")));
	EXPECT_EQ(array.Count(), 1);
	EXPECT_EQ(copy[8], "8");
}

TEST(BIntStr, ConversionsBothWaysAndMalformedInput)
{
	BSysStr wide("Gr\xc3\xbc\xc3\x9f \xf0\x9f\x8c\xb2");
	ASSERT_NE(wide.Buffer(), nullptr);
	EXPECT_EQ(std::u16string(wide.Buffer()), u"Grüß 🌲");
	BIntStr narrow(wide.Buffer());
	ASSERT_NE(narrow.Buffer(), nullptr);
	EXPECT_STREQ(narrow.Buffer(), "Gr\xc3\xbc\xc3\x9f \xf0\x9f\x8c\xb2");
	EXPECT_EQ(BSysStr("\xff\xfe").Buffer(), nullptr);
	const char16_t lone[] = {u'a', char16_t(0xD800), 0};
	EXPECT_EQ(BIntStr(lone).Buffer(), nullptr);
	EXPECT_EQ(BSysStr(nullptr).Buffer(), nullptr);
	BIntStr copy;
	copy.SetTo("plain");
	EXPECT_STREQ(copy.Buffer(), "plain");
	EXPECT_EQ(BFileOpen(nullptr, "rb"), nullptr);
	EXPECT_EQ(BFileOpen("/nonexistent/kovo/file", "rb"), nullptr);
}
