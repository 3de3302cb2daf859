#include "vd_base/foundation/vd_string.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <ftw.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "vd_base/foundation/vd_stringlist.h"

namespace {

std::string Text(const VD_String& s)
{
	return std::string(s.Buffer(), size_t(s.Length()));
}

std::vector<std::string> Items(const VD_StringList& list)
{
	std::vector<std::string> items;
	for (int32_t i = 0; i < list.Count(); i++)
		items.emplace_back(list.StringAt(i));
	return items;
}

// A derived string, as paths are.
class TestPath : public VD_String {
public:
	using VD_String::VD_String;
	const char* ClassName() const override { return "TestPath"; }
};

} // namespace

// #pragma mark - Construction and growth

TEST(VD_StringTest, ConstructionCapacities)
{
	VD_String empty;
	EXPECT_EQ(empty.Length(), 0);
	EXPECT_EQ(empty.Capacity(), 32);
	EXPECT_STREQ(empty.Buffer(), "");

	VD_String fromNull(static_cast<const char*>(nullptr));
	EXPECT_EQ(fromNull.Capacity(), 32);
	EXPECT_TRUE(fromNull.IsEmpty());

	VD_String hello("hello");
	EXPECT_EQ(hello.Length(), 5);
	EXPECT_EQ(hello.Capacity(), 6);

	hello.Reserve(100);
	VD_String copy(hello);
	EXPECT_EQ(Text(copy), "hello");
	EXPECT_EQ(copy.Capacity(), 6) << "a copy is sized to its text";
}

// Empty strings share one text until their first write: every kind of write on a new empty
// string, and on a copy of one, behaves as on a string with a buffer of its own, and none of
// them shows in another empty string.
TEST(VD_StringTest, EveryFirstWriteOfAnEmptyStringIsItsOwn)
{
	struct Case {
		const char* name;
		void (*write)(VD_String&);
		const char* text;
	};
	const Case cases[] = {
	    {"AppendChar", [](VD_String& s) { s.AppendChar('x'); }, "x"},
	    {"Append", [](VD_String& s) { s.Append("ab"); }, "ab"},
	    {"InsertChar", [](VD_String& s) { s.InsertChar(0, 'q'); }, "q"},
	    {"Set", [](VD_String& s) { s.Set("set"); }, "set"},
	    {"SetEmpty", [](VD_String& s) { s.Set(""); }, ""},
	    {"SetChar", [](VD_String& s) { s.SetChar('c'); }, "c"},
	    {"SetNarrowed", [](VD_String& s) { s.SetNarrowed(u"nw"); }, "nw"},
	    {"SetNarrowedEmpty", [](VD_String& s) { s.SetNarrowed(u""); }, ""},
	    {"SetInt", [](VD_String& s) { s.SetInt(12); }, "12"},
	    {"Reserve", [](VD_String& s) { s.Reserve(4); s.Append("r"); }, "r"},
	    {"AllocateEmpty",
	        [](VD_String& s) {
		        s.AllocateEmpty(3);
		        s.Set("ae");
	        },
	        "ae"},
	    {"RemoveLast", [](VD_String& s) { s.RemoveLast(1); }, ""},
	    {"RemoveChar", [](VD_String& s) { s.RemoveChar('a'); }, ""},
	    {"RemoveWhiteSpace", [](VD_String& s) { s.RemoveWhiteSpace(); }, ""},
	    {"TrimRight", [](VD_String& s) { s.TrimRight(); }, ""},
	    {"ToUpper", [](VD_String& s) { s.ToUpper(); }, ""},
	    {"ConvertLineEndings", [](VD_String& s) { s.ConvertLineEndings(false); }, ""},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		VD_String fresh;
		VD_String other;
		c.write(fresh);
		EXPECT_EQ(Text(fresh), c.text);
		EXPECT_EQ(fresh.Length(), int32_t(std::strlen(c.text)));
		EXPECT_STREQ(other.Buffer(), "");

		const VD_String empty;
		VD_String copy(empty);
		EXPECT_EQ(copy.Capacity(), 1);
		c.write(copy);
		EXPECT_EQ(Text(copy), c.text);
		EXPECT_STREQ(empty.Buffer(), "");
		VD_String assigned;
		assigned = copy;
		EXPECT_EQ(Text(assigned), c.text);
	}
	// Filling the capacity of a new string needs no other buffer.
	VD_String filled;
	for (int32_t i = 0; i < 31; i++)
		filled.AppendChar('f');
	EXPECT_EQ(filled.Capacity(), 32);
	EXPECT_EQ(Text(filled), std::string(31, 'f'));
}

TEST(VD_StringTest, Concatenations)
{
	VD_String a("ab");
	VD_String b("cd");
	EXPECT_EQ(Text(VD_String(a, "xy")), "abxy");
	EXPECT_EQ(Text(VD_String(a, b)), "abcd");
	EXPECT_EQ(Text(VD_String("xy", b)), "xycd");
	EXPECT_EQ(Text(VD_String(a, static_cast<const char*>(nullptr))), "ab");
	EXPECT_EQ(VD_String(a, b).Capacity(), 5);

	TestPath path("dir");
	EXPECT_EQ(Text(VD_String(path, "/file")), "dir/file");
}

TEST(VD_StringTest, FormattingIsNeverCut)
{
	const char* name = "value";
	VD_String formatted("%s=%d", name, 42);
	EXPECT_EQ(Text(formatted), "value=42");
	EXPECT_EQ(formatted.Capacity(), 9);

	std::string longText(5000, 'x');
	VD_String big("[%s]", longText.c_str());
	EXPECT_EQ(big.Length(), 5002);
	EXPECT_EQ(Text(big), "[" + longText + "]");

	// Exactly at the edge of the first formatting buffer.
	std::string edge(1023, 'e');
	EXPECT_EQ(VD_String("%s", edge.c_str()).Length(), 1023);
	edge += 'e';
	EXPECT_EQ(VD_String("%s", edge.c_str()).Length(), 1024);

	// A single C string is copied, never used as a format.
	EXPECT_EQ(Text(VD_String("100%")), "100%");
}

TEST(VD_StringTest, IntegerConstructor)
{
	EXPECT_EQ(Text(VD_String(int64_t(-42), false)), "-42");
	EXPECT_EQ(Text(VD_String(int64_t(255), true)), "00000000000000ff");
	EXPECT_EQ(Text(VD_String(int64_t(-1), true)), "ffffffffffffffff");
	EXPECT_EQ(Text(VD_String(INT64_MIN, false)), "-9223372036854775808");
}

TEST(VD_StringTest, SetKeepsALargeEnoughBuffer)
{
	VD_String s;
	std::string forty(40, 'a');
	s.Set(forty.c_str());
	EXPECT_EQ(s.Capacity(), 41);
	s.Set("0123456789");
	EXPECT_EQ(s.Capacity(), 41);
	EXPECT_EQ(Text(s), "0123456789");
	s.Set(static_cast<const char*>(nullptr));
	EXPECT_TRUE(s.IsEmpty());
	EXPECT_EQ(s.Capacity(), 41);

	// Assigning a part of the string to itself.
	s.Set("abcdef");
	s.Set(s.Buffer() + 2);
	EXPECT_EQ(Text(s), "cdef");
	s.Set(s);
	EXPECT_EQ(Text(s), "cdef");
}

TEST(VD_StringTest, GrowthIsExact)
{
	VD_String s;
	for (int i = 0; i < 31; i++)
		s.AppendChar('a');
	EXPECT_EQ(s.Capacity(), 32);
	s.AppendChar('b');
	EXPECT_EQ(s.Capacity(), 33);
	s.AppendChar('c');
	EXPECT_EQ(s.Capacity(), 34);

	s.Reserve(10);
	EXPECT_EQ(s.Capacity(), 34);
	s.Reserve(100);
	EXPECT_EQ(s.Capacity(), 101);
	EXPECT_EQ(s.Length(), 33);
	for (int i = 0; i < 67; i++)
		s.AppendChar('d');
	EXPECT_EQ(s.Capacity(), 101);

	s.AllocateEmpty(50);
	EXPECT_EQ(s.Capacity(), 101) << "small enough: nothing happens";
	EXPECT_EQ(s.Length(), 100);
	s.AllocateEmpty(200);
	EXPECT_EQ(s.Capacity(), 201);
	EXPECT_EQ(s.Length(), 0);
	EXPECT_STREQ(s.Buffer(), "");
}

TEST(VD_StringTest, BytesAndCharacters)
{
	VD_String s;
	s.SetBytes("a\0b", 3);
	EXPECT_EQ(s.Length(), 3);
	EXPECT_EQ(s.CharAt(1), '\0');
	EXPECT_EQ(s.CharAt(2), 'b');
	EXPECT_EQ(s.Buffer()[3], '\0');
	EXPECT_EQ(s.CharAt(3), 0);
	EXPECT_EQ(s.CharAt(-1), 0);

	s.SetBytes(nullptr, 5);
	EXPECT_TRUE(s.IsEmpty());

	s.SetChar('x');
	EXPECT_EQ(Text(s), "x");
	s.SetCharAt(0, 'y');
	s.SetCharAt(1, 'z');
	s.SetCharAt(-1, 'z');
	EXPECT_EQ(Text(s), "y");

	const char16_t wide[] = {u'A', 0x00E9, 0x4E2D, 0};
	s.SetNarrowed(wide);
	ASSERT_EQ(s.Length(), 3);
	EXPECT_EQ(static_cast<unsigned char>(s.CharAt(1)), 0xE9);
	EXPECT_EQ(static_cast<unsigned char>(s.CharAt(2)), 0x2D);
	s.SetNarrowed(nullptr);
	EXPECT_TRUE(s.IsEmpty());
}

TEST(VD_StringTest, DescribeShowsTheText)
{
	VD_String s("abc");
	char expected[96];
	snprintf(expected, sizeof(expected), "VD_String (%p) \"abc\"", (void*)&s);
	EXPECT_STREQ(s.Describe(), expected);
	s.Set("xyz");
	snprintf(expected, sizeof(expected), "VD_String (%p) \"xyz\"", (void*)&s);
	EXPECT_STREQ(s.Describe(), expected) << "rebuilt on every call";

	EXPECT_TRUE(s.IsKindOf("VD_String"));
	EXPECT_TRUE(s.IsKindOf("VD_Object"));
	EXPECT_FALSE(s.IsKindOf("VD_Path"));
	EXPECT_FALSE(s.IsMemberOf("VD_Object"));
}

// #pragma mark - Numbers

TEST(VD_StringTest, NumbersToText)
{
	VD_String s("keep");
	s.SetInt(-7);
	EXPECT_EQ(Text(s), "-7");
	s.AppendInt(12);
	EXPECT_EQ(Text(s), "-712");
	s.SetUInt(4000000000u);
	EXPECT_EQ(Text(s), "4000000000");
	s.SetInt64(-9000000000LL);
	EXPECT_EQ(Text(s), "-9000000000");
	s.SetUInt64(18446744073709551615ULL);
	EXPECT_EQ(Text(s), "18446744073709551615");
	s.SetFloat(1.5);
	EXPECT_EQ(Text(s), "1.500000");
	s.SetFloat(-0.0000004);
	EXPECT_EQ(Text(s), "-0.000000");
	s.SetFloat(1e300);
	EXPECT_EQ(s.Length(), 63) << "cut to the 64-byte buffer";
}

TEST(VD_StringTest, TextToNumbers)
{
	struct Case {
		const char* text;
		int32_t toInt;
		float toFloat;
		bool isNumber;
		bool isDigits;
	};
	const Case cases[] = {
	    {"12ab", 12, 12.0f, false, false},
	    {"  -5", -5, -5.0f, true, false},
	    {"1.5 ", 1, 1.5f, false, false},
	    {"1.5", 1, 1.5f, true, false},
	    {"abc", 0, 0.0f, false, false},
	    {"", 0, 0.0f, false, false},
	    {"0042", 42, 42.0f, true, true},
	    {"1e3", 1, 1000.0f, true, false},
	    {"+7", 7, 7.0f, true, false},
	    {" ", 0, 0.0f, false, false},
	    {"99999999999", INT32_MAX, 99999999999.0f, true, true},
	};
	for (const Case& c : cases) {
		VD_String s(c.text);
		SCOPED_TRACE(c.text);
		EXPECT_EQ(s.ToInt(), c.toInt);
		EXPECT_FLOAT_EQ(s.ToFloat(), c.toFloat);
		EXPECT_EQ(s.IsNumber(), c.isNumber);
		EXPECT_EQ(s.IsDigits(), c.isDigits);
		EXPECT_EQ(Text(s), c.text) << "never changed";
	}
}

TEST(VD_StringTest, Booleans)
{
	struct Case {
		const char* text;
		bool toBool;
		bool isBool;
	};
	const Case cases[] = {
	    {"TRUE", true, true},
	    {"true", true, true},
	    {"tRuE", true, true},
	    {"False", false, true},
	    {"1", false, false},
	    {"yes", false, false},
	    {"true ", false, false},
	    {"", false, false},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.text);
		EXPECT_EQ(VD_String(c.text).ToBool(), c.toBool);
		EXPECT_EQ(VD_String(c.text).IsBool(), c.isBool);
	}
}

// #pragma mark - Comparison and search

TEST(VD_StringTest, Comparison)
{
	VD_String a("abc");
	VD_String b("abd");
	VD_String high("\xC3\xA9");

	EXPECT_TRUE(a.Equals("abc"));
	EXPECT_TRUE(a == "abc");
	EXPECT_TRUE("abc" == a);
	EXPECT_TRUE(a != "abd");
	EXPECT_TRUE(a.NotEquals(b));
	EXPECT_FALSE(a.Equals(static_cast<const char*>(nullptr)));
	EXPECT_TRUE(VD_String().Equals(static_cast<const char*>(nullptr)));

	EXPECT_EQ(a.Compare("abc"), 0);
	EXPECT_EQ(a.Compare("abd"), -1);
	EXPECT_EQ(a.Compare("ab"), 1);
	EXPECT_EQ(a.Compare("\xC3"), -1) << "bytes compare unsigned";
	EXPECT_TRUE(a < b);
	EXPECT_TRUE(high > a);
	EXPECT_FALSE(a < a);

	VD_String withNul;
	withNul.SetBytes("abc\0x", 5);
	EXPECT_FALSE(withNul.Equals(a));
	EXPECT_FALSE(withNul.Equals("abc"));
}

TEST(VD_StringTest, CompareStringPointersSortsNullFirst)
{
	VD_String x("x");
	VD_String y("y");
	const VD_String* none = nullptr;
	const VD_String* px = &x;
	const VD_String* py = &y;
	EXPECT_LT(VD_String::CompareStringPointers(&none, &px), 0);
	EXPECT_GT(VD_String::CompareStringPointers(&px, &none), 0);
	EXPECT_EQ(VD_String::CompareStringPointers(&none, &none), 0);
	EXPECT_LT(VD_String::CompareStringPointers(&px, &py), 0);
	EXPECT_EQ(VD_String::CompareStringPointers(&px, &px), 0);

	const VD_String* items[] = {py, none, px};
	qsort(items, 3, sizeof(items[0]), VD_String::CompareStringPointers);
	EXPECT_EQ(items[0], nullptr);
	EXPECT_EQ(items[1], px);
	EXPECT_EQ(items[2], py);
}

TEST(VD_StringTest, Search)
{
	VD_String s("abcabc");
	EXPECT_EQ(s.Find("bc"), 1);
	EXPECT_EQ(s.FindLast("bc"), 4);
	EXPECT_EQ(s.Find(""), 0);
	EXPECT_EQ(s.FindLast(""), 6);
	EXPECT_EQ(s.Find(nullptr), -1);
	EXPECT_EQ(s.FindLast(nullptr), -1);
	EXPECT_EQ(s.Find("abcabcd"), -1);
	EXPECT_EQ(s.Find("x"), -1);
	EXPECT_EQ(s.FindChar('c'), 2);
	EXPECT_EQ(s.FindLastChar('a'), 3);
	EXPECT_EQ(s.FindChar('z'), -1);
	EXPECT_EQ(VD_String().FindChar('\0'), -1);
	EXPECT_EQ(VD_String().FindLastChar('a'), -1);
	EXPECT_EQ(s.CountChar('b'), 2);
	EXPECT_TRUE(s.Contains("cab"));
	EXPECT_FALSE(s.Contains(nullptr));

	EXPECT_TRUE(s.StartsWith("abc"));
	EXPECT_TRUE(s.StartsWith(""));
	EXPECT_FALSE(s.StartsWith(nullptr));
	EXPECT_FALSE(s.StartsWith("bc"));
	EXPECT_TRUE(s.EndsWith("cabc"));
	EXPECT_TRUE(s.EndsWith(""));
	EXPECT_FALSE(s.EndsWith(nullptr));
	EXPECT_FALSE(s.EndsWith("xabcabc"));
	EXPECT_FALSE(s.EndsWith("ab"));
}

TEST(VD_StringTest, ContainsIgnoringCase)
{
	// Precomposed e-acute against e followed by a combining acute accent.
	VD_String cafe("Caf\xC3\xA9");
	EXPECT_TRUE(cafe.ContainsIgnoringCase("cafe\xCC\x81"));
	EXPECT_TRUE(cafe.ContainsIgnoringCase("CAF"));
	EXPECT_TRUE(cafe.ContainsIgnoringCase("cafe")) << "the decomposed text starts with it";
	EXPECT_TRUE(VD_String("cafe\xCC\x81").ContainsIgnoringCase("CAF\xC3\xA9"));

	VD_String upper("CAF\xC3\x89");
	EXPECT_TRUE(upper.ContainsIgnoringCase("caf"));
	EXPECT_FALSE(upper.ContainsIgnoringCase("caf\xC3\xA9")) << "non-ASCII letters keep their case";

	EXPECT_FALSE(cafe.ContainsIgnoringCase(""));
	EXPECT_FALSE(cafe.ContainsIgnoringCase(nullptr));
	EXPECT_FALSE(VD_String().ContainsIgnoringCase("a"));

	// Malformed UTF-8 still compares byte by byte.
	VD_String broken("AB\xFF"
	                 "CD");
	EXPECT_TRUE(broken.ContainsIgnoringCase("\xFF"
	                                        "cd"));
}

// #pragma mark - Substrings

TEST(VD_StringTest, LeftRightSubstring)
{
	VD_String s("abcdef");
	EXPECT_EQ(Text(s.Left(-1)), "");
	EXPECT_EQ(Text(s.Left(0)), "");
	EXPECT_EQ(Text(s.Left(2)), "ab");
	EXPECT_EQ(Text(s.Left(100)), "abcdef");
	EXPECT_EQ(Text(s.Right(0)), "");
	EXPECT_EQ(Text(s.Right(2)), "ef");
	EXPECT_EQ(Text(s.Right(100)), "abcdef");
	EXPECT_EQ(s.Left(2).Capacity(), 3);
	EXPECT_EQ(s.Left(0).Capacity(), 1);

	struct Case {
		int32_t start;
		int32_t end;
		const char* expected;
	};
	const Case cases[] = {
	    {1, 3, "bc"},
	    {-5, 2, "ab"},
	    {2, -1, "cdef"},
	    {2, 100, "cdef"},
	    {3, 3, ""},
	    {4, 2, ""},
	    {10, -1, ""},
	    {10, 20, ""},
	    {1, -3, ""},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(testing::Message() << c.start << ".." << c.end);
		EXPECT_EQ(Text(s.Substring(c.start, c.end)), c.expected);
	}
}

TEST(VD_StringTest, Fields)
{
	VD_String name("name");
	EXPECT_EQ(Text(name.BeforeFirst('/')), "");
	EXPECT_EQ(Text(name.BeforeLast('/')), "name");
	EXPECT_EQ(Text(name.AfterFirst('/')), "");
	EXPECT_EQ(Text(name.AfterLast('/')), "");

	VD_String path("a/b/c");
	EXPECT_EQ(Text(path.BeforeFirst('/')), "a");
	EXPECT_EQ(Text(path.BeforeLast('/')), "a/b");
	EXPECT_EQ(Text(path.AfterFirst('/')), "b/c");
	EXPECT_EQ(Text(path.AfterLast('/')), "c");
	EXPECT_EQ(Text(VD_String("a/").AfterLast('/')), "");

	VD_String words("a b c");
	EXPECT_EQ(Text(words.NthField(0, ' ')), "a");
	EXPECT_EQ(Text(words.NthField(1, ' ')), "b");
	EXPECT_EQ(Text(words.NthField(2, ' ')), "c");
	EXPECT_EQ(Text(words.NthField(3, ' ')), "");
	EXPECT_EQ(Text(words.NthField(-1, ' ')), "");
	EXPECT_EQ(Text(name.NthField(0, ' ')), "name");
	EXPECT_EQ(Text(VD_String("a  b").NthField(1, ' ')), "");
	EXPECT_EQ(Text(VD_String("a  b").NthField(2, ' ')), "b");
}

TEST(VD_StringTest, Split)
{
	struct Case {
		const char* text;
		const char* separator;
		std::vector<std::string> expected;
	};
	const Case cases[] = {
	    {"a||b|", "|", {"a", "", "b", ""}},
	    {"|", "|", {"", ""}},
	    {"", "|", {""}},
	    {"abc", "", {"abc"}},
	    {"abc", nullptr, {"abc"}},
	    {"ab", "abc", {"ab"}},
	    {"a, b, c", ", ", {"a", "b", "c"}},
	    {"a::::b", "::", {"a", "", "b"}},
	    {"abc", "abc", {"", ""}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.text);
		std::unique_ptr<VD_StringList> list(VD_String(c.text).Split(c.separator));
		ASSERT_NE(list, nullptr);
		EXPECT_EQ(Items(*list), c.expected);
	}
}

// #pragma mark - Editing

TEST(VD_StringTest, AppendAndInsert)
{
	VD_String s("ab");
	s.Append(VD_String("cd"));
	s.Append(static_cast<const char*>(nullptr));
	s.Append("ef");
	s.AppendBytes("gh", 1);
	s.AppendBytes(nullptr, 4);
	s.AppendBytes("zz", 0);
	EXPECT_EQ(Text(s), "abcdefg");
	s.AppendSeparator();
	EXPECT_EQ(Text(s), "abcdefg - ");

	s.Set("abc");
	s.InsertChar(-3, '<');
	s.InsertChar(100, '>');
	s.InsertChar(2, '|');
	EXPECT_EQ(Text(s), "<a|bc>");
	s.InsertEllipsis(1);
	EXPECT_EQ(Text(s),
	    "<\xE2\x80\xA6"
	    "a|bc>");

	// Appending a string to itself.
	s.Set("xyz");
	s.Append(s);
	EXPECT_EQ(Text(s), "xyzxyz");
	s.Append(s.Buffer() + 3);
	EXPECT_EQ(Text(s), "xyzxyzxyz");
}

TEST(VD_StringTest, Removal)
{
	VD_String s("0123456789");
	s.Remove(8, 5);
	EXPECT_EQ(Text(s), "01234567");
	s.Remove(-2, 2);
	EXPECT_EQ(Text(s), "234567");
	s.Remove(100, 2);
	EXPECT_EQ(Text(s), "234567");
	s.Remove(1, 0);
	EXPECT_EQ(Text(s), "234567");
	s.RemoveLast(2);
	EXPECT_EQ(Text(s), "2345");
	s.RemoveLast(10);
	EXPECT_EQ(Text(s), "");
	s.Remove(0, 3);
	EXPECT_EQ(Text(s), "");

	s.Set("a-b-c");
	s.RemoveChar('-');
	EXPECT_EQ(Text(s), "abc");
	s.Set(" a\tb\nc\r\v\fd \xA0");
	s.RemoveWhiteSpace();
	EXPECT_EQ(Text(s), "abcd\xA0") << "bytes of 128 and above are never white space";
}

TEST(VD_StringTest, Replace)
{
	VD_String s("aaa");
	s.Replace("a", "aa");
	EXPECT_EQ(Text(s), "aaaaaa");
	s.Set("one two one");
	s.Replace("one", "1");
	EXPECT_EQ(Text(s), "1 two 1");
	s.Replace("", "x");
	s.Replace(nullptr, "x");
	s.Replace("1", nullptr);
	EXPECT_EQ(Text(s), "1 two 1");
	s.Replace("two", "");
	EXPECT_EQ(Text(s), "1  1");
	s.Set("abab");
	s.Replace("aba", "X");
	EXPECT_EQ(Text(s), "Xb");

	s.Set("a.b.c");
	EXPECT_EQ(s.ReplaceChar('.', '/'), 5);
	EXPECT_EQ(Text(s), "a/b/c");
}

TEST(VD_StringTest, TrimAndCase)
{
	VD_String s(" \t hi there \r\n");
	s.TrimLeft();
	EXPECT_EQ(Text(s), "hi there \r\n");
	s.TrimRight();
	EXPECT_EQ(Text(s), "hi there");
	s.Set(" \t\n ");
	s.TrimRight();
	EXPECT_EQ(Text(s), "");
	s.Set(" \t\n ");
	s.TrimLeft();
	EXPECT_EQ(Text(s), "");

	s.Set("MiXeD \xC3\x89t\xC3\xA9");
	s.ToLower();
	EXPECT_EQ(Text(s), "mixed \xC3\x89t\xC3\xA9");
	s.ToUpper();
	EXPECT_EQ(Text(s), "MIXED \xC3\x89T\xC3\xA9");
}

TEST(VD_StringTest, LineEndings)
{
	struct Case {
		const char* text;
		bool toLF;
		const char* expected;
	};
	const Case cases[] = {
	    {"a\r\nb\rc\nd", true, "a\nb\nc\nd"},
	    {"\r\r\n", true, "\n\n"},
	    {"a\nb\r\nc\rd", false, "a\r\nb\r\nc\rd"},
	    {"\n\n", false, "\r\n\r\n"},
	    {"", false, ""},
	};
	for (const Case& c : cases) {
		VD_String s(c.text);
		s.ConvertLineEndings(c.toLF);
		EXPECT_EQ(Text(s), c.expected);
	}
}

TEST(VD_StringTest, AsciiAndFileNames)
{
	VD_String s("caf\xC3\xA9!");
	EXPECT_EQ(s.ReplaceNonAscii(), 6);
	EXPECT_EQ(Text(s),
	    "caf?"
	    "?!");

	s.Set("a<b>c:d\"e/f\\g|h?i*j^k.txt");
	s.SafeFileName();
	EXPECT_EQ(Text(s), "a_b_c_d_e_f_g_h_i_j_k.txt");
}

// #pragma mark - Characters

TEST(VD_StringTest, CharCount)
{
	EXPECT_EQ(VD_String("").CharCount(), 0);
	EXPECT_EQ(VD_String("abc").CharCount(), 3);
	EXPECT_EQ(VD_String("a\xC3\xA9\xE2\x80\xA6\xF0\x9F\x98\x80").CharCount(), 4);
	// Stray continuation bytes and C0/C1/F5 count one each; a cut sequence counts once.
	EXPECT_EQ(VD_String("\x80\xC0\xC1\xF5").CharCount(), 4);
	EXPECT_EQ(VD_String("a\xE2\x80").CharCount(), 2);
}

TEST(VD_StringTest, Truncate)
{
	struct Case {
		const char* text;
		int32_t n;
		bool ellipsis;
		int32_t kind;
		const char* expected;
	};
	const Case cases[] = {
	    {"abcdefghij", 5, true, 3, "abcd\xE2\x80\xA6"},
	    {"abcdefghij", 5, false, 3, "abcde"},
	    {"abcdefghij", 5, true, 1, "a\xE2\x80\xA6hij"},
	    {"abcdefghij", 6, true, 2, "abcd\xE2\x80\xA6j"},
	    {"abcdefghij", 5, false, 2, "abcdj"},
	    {"abcdefghij", 10, true, 3, "abcdefghi\xE2\x80\xA6"},
	    {"abcdefghij", 10, false, 3, "abcdefghij"},
	    {"abcdefghij", 11, true, 3, "abcdefghij"},
	    {"abcdefghij", 9, true, 3, "abcdefgh\xE2\x80\xA6"},
	    {"abcdefghij", 1, true, 3, "a"},
	    {"abcdefghij", 5, true, 0, "abcdefghij"},
	    {"", 5, true, 3, ""},
	    // Multi-byte characters are removed whole.
	    {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 3, true, 3, "\xC3\xA9\xC3\xA9\xE2\x80\xA6"},
	    {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 2, false, 1, "\xC3\xA9\xC3\xA9"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(testing::Message() << c.text << " n=" << c.n << " kind=" << c.kind);
		VD_String s(c.text);
		s.Truncate(c.n, c.ellipsis, c.kind);
		EXPECT_EQ(Text(s), c.expected);
	}

	VD_String middle("abcdefghij");
	middle.TruncateMiddle(6);
	EXPECT_EQ(Text(middle), "abcd\xE2\x80\xA6j");
	EXPECT_EQ(middle.CharCount(), 6);
}

TEST(VD_StringTest, UnscrambleUndoesTheRotation)
{
	std::string plain;
	for (int c = 1; c < 256; c++)
		plain += char(c);
	std::string scrambled = plain;
	constexpr int range = kScrambleLast - kScrambleFirst + 1;
	for (char& c : scrambled) {
		int v = static_cast<unsigned char>(c);
		if (v >= kScrambleFirst && v <= kScrambleLast)
			c = char(kScrambleFirst + (v - kScrambleFirst + kScrambleShift) % range);
	}
	ASSERT_NE(scrambled, plain);
	VD_String s;
	s.SetBytes(scrambled.data(), int32_t(scrambled.size()));
	s.Unscramble();
	EXPECT_EQ(Text(s), plain);
}

// #pragma mark - Encodings

TEST(VD_StringTest, Urls)
{
	VD_String s("a b\"#%<>\\c\xC3\xA9/");
	VD_String encoded = s.EncodeUrl();
	EXPECT_EQ(Text(encoded), "a%20b%22%23%25%3C%3E/c\xC3\xA9/");
	EXPECT_EQ(Text(encoded.DecodeUrl()), "a b\"#%<>/c\xC3\xA9/");
	EXPECT_EQ(Text(VD_String("%3c%3C").DecodeUrl()), "%3c<") << "upper case codes only";
	EXPECT_EQ(Text(VD_String("%2520").DecodeUrl()), "%20") << "one code after the other";
}

TEST(VD_StringTest, Escaped)
{
	VD_String s("\\\"/\b\f\n\r\tx");
	EXPECT_EQ(Text(s.Escaped()), "\\\\\\\"\\/\\b\\f\\n\\r\\tx");
	EXPECT_EQ(Text(VD_String().Escaped()), "");
}

TEST(VD_StringTest, JsonEscapedEscapesQuotesAndSlashes)
{
	const VD_String s("a \"b\"/c\\");
	EXPECT_EQ(Text(s.JsonEscaped()), "a \\\"b\\\"\\/c\\\\");
	EXPECT_EQ(Text(VD_String("").JsonEscaped()), "");
}

TEST(VD_StringTest, Base64RoundTrip)
{
	struct Case {
		std::string bytes;
		const char* text;
	};
	const Case cases[] = {
	    {"", ""},
	    {"A", "QQ=="},
	    {"AB", "QUI="},
	    {"ABC", "QUJD"},
	    {"foobar", "Zm9vYmFy"},
	    {std::string("\0\xFF\x10", 3), "AP8Q"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.text);
		VD_String encoded = VD_String::EncodeBase64(c.bytes.data(), int32_t(c.bytes.size()));
		EXPECT_EQ(Text(encoded), c.text);
		if (c.bytes.empty())
			continue;
		uint8_t* out = nullptr;
		int32_t size = 0;
		EXPECT_TRUE(encoded.DecodeBase64(&out, &size));
		ASSERT_NE(out, nullptr);
		EXPECT_EQ(std::string(reinterpret_cast<char*>(out), size_t(size)), c.bytes);
		free(out);
	}
	EXPECT_TRUE(VD_String::EncodeBase64(nullptr, 3).IsEmpty());
	EXPECT_TRUE(VD_String::EncodeBase64("abc", -1).IsEmpty());
}

TEST(VD_StringTest, Base64Decoding)
{
	struct Case {
		const char* text;
		bool ok;
		std::string bytes;
	};
	const Case cases[] = {
	    {"QQ", true, "A"},
	    {"QQ==", true, "A"},
	    {"QU\nJ D", true, "ABC"},
	    {"QUJ", true, "AB"},
	    {"QUJDQ", false, ""},
	    {"QU*JD", false, ""},
	    {"QUJD\xC3\xA9", false, ""},
	    {"", false, ""},
	    {"====", true, ""},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.text);
		uint8_t* out = reinterpret_cast<uint8_t*>(1);
		int32_t size = 99;
		bool ok = VD_String(c.text).DecodeBase64(&out, &size);
		EXPECT_EQ(ok, c.ok);
		if (c.ok) {
			EXPECT_EQ(std::string(reinterpret_cast<char*>(out), size_t(size)), c.bytes);
		} else {
			EXPECT_EQ(out, nullptr);
			EXPECT_EQ(size, 0);
		}
		free(out);
	}

	int32_t size = 5;
	EXPECT_FALSE(VD_String("QQ").DecodeBase64(nullptr, &size));
	EXPECT_EQ(size, 0);
}

// #pragma mark - UTF-8 helpers

TEST(VD_StringTest, Utf8Stepping)
{
	const char* text = "a\xC3\xA9\xE2\x80\xA6\xF0\x9F\x98\x80\x80z";
	EXPECT_EQ(Utf8NextCharStart(text, 0), 1);
	EXPECT_EQ(Utf8NextCharStart(text, 1), 3);
	EXPECT_EQ(Utf8NextCharStart(text, 3), 6);
	EXPECT_EQ(Utf8NextCharStart(text, 6), 10);
	EXPECT_EQ(Utf8NextCharStart(text, 10), 11) << "a stray continuation byte is one character";
	EXPECT_EQ(Utf8NextCharStart(text, 12), 12) << "never past the terminator";
	EXPECT_EQ(Utf8NextCharStart("\xE2\x80", 0), 2) << "a cut sequence stops at the terminator";

	EXPECT_EQ(Utf8PreviousCharStart(text, 12), 11);
	EXPECT_EQ(Utf8PreviousCharStart(text, 11), 6);
	EXPECT_EQ(Utf8PreviousCharStart(text, 6), 3);
	EXPECT_EQ(Utf8PreviousCharStart(text, 3), 1);
	EXPECT_EQ(Utf8PreviousCharStart(text, 1), 0);
	EXPECT_EQ(Utf8PreviousCharStart(text, 0), 0);
	EXPECT_EQ(Utf8PreviousCharStart("\x80\x80", 2), 0);

	EXPECT_STREQ(LineEndText(), "\r\n");
}

// #pragma mark - Files

class VD_StringFileTest : public testing::Test {
protected:
	void SetUp() override
	{
		char pattern[] = "/tmp/vd_string_test.XXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr);
		fFolder = pattern;
	}

	void TearDown() override
	{
		nftw(
		    fFolder.c_str(),
		    [](const char* path, const struct stat*, int, struct FTW*) { return remove(path); }, 8,
		    FTW_DEPTH | FTW_PHYS);
	}

	std::string PathOf(const char* name) const { return fFolder + "/" + name; }

	std::string ReadRaw(const std::string& path) const
	{
		std::string bytes;
		FILE* file = fopen(path.c_str(), "rb");
		if (file == nullptr)
			return "<missing>";
		char buffer[256];
		size_t n;
		while ((n = fread(buffer, 1, sizeof(buffer), file)) > 0)
			bytes.append(buffer, n);
		fclose(file);
		return bytes;
	}

	std::string fFolder;
};

TEST_F(VD_StringFileTest, SaveAndLoad)
{
	std::string path = PathOf("text.txt");
	VD_String s("a\nb");
	EXPECT_TRUE(s.SaveToFile(path.c_str()));
	EXPECT_EQ(ReadRaw(path), "a\nb");

	VD_String loaded("old");
	EXPECT_TRUE(loaded.LoadFromFile(path.c_str()));
	EXPECT_EQ(Text(loaded), "a\nb");

	// Binary content, NUL bytes included, comes back whole.
	std::string binary("x\0y\r\n\xFF", 6);
	VD_String bytes;
	bytes.SetBytes(binary.data(), int32_t(binary.size()));
	EXPECT_TRUE(bytes.SaveToFile(path.c_str()));
	EXPECT_TRUE(loaded.LoadFromFile(path.c_str()));
	EXPECT_EQ(Text(loaded), binary);
}

TEST_F(VD_StringFileTest, Failures)
{
	std::string path = PathOf("empty.txt");
	VD_String empty;
	EXPECT_FALSE(empty.SaveToFile(path.c_str()));
	EXPECT_EQ(ReadRaw(path), "") << "the file is made, but empty";

	VD_String loaded("old");
	EXPECT_FALSE(loaded.LoadFromFile(path.c_str()));
	EXPECT_EQ(Text(loaded), "") << "an empty file leaves the empty text";

	loaded.Set("old");
	EXPECT_FALSE(loaded.LoadFromFile(PathOf("missing.txt").c_str()));
	EXPECT_EQ(Text(loaded), "old") << "an unopened file leaves the text";
	EXPECT_FALSE(loaded.LoadFromFile(nullptr));
	EXPECT_EQ(Text(loaded), "old");

	VD_String text("x");
	EXPECT_FALSE(text.SaveToFile(nullptr));
	EXPECT_FALSE(text.SaveToFile(PathOf("no/such/folder.txt").c_str()));
	EXPECT_FALSE(loaded.LoadFromFile(fFolder.c_str())) << "a folder is not a file";
	EXPECT_EQ(Text(loaded), "old");
}
