#include "MediaPlugins/Common/mpstring.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(MPStringTest, SplitsAroundACharacter)
{
	const MPString path("a/b/c.mov");
	const MPString plain("plain");
	EXPECT_STREQ(path.AfterLast('/').CStr(), "c.mov");
	EXPECT_STREQ(path.AfterFirst('/').CStr(), "b/c.mov");
	EXPECT_STREQ(path.BeforeFirst('/').CStr(), "a");
	EXPECT_STREQ(path.BeforeLast('/').CStr(), "a/b");
	// A missing character gives empty text after it and the whole text before it.
	EXPECT_STREQ(plain.AfterLast('/').CStr(), "");
	EXPECT_STREQ(plain.AfterFirst('/').CStr(), "");
	EXPECT_STREQ(plain.BeforeFirst('/').CStr(), "plain");
	EXPECT_STREQ(plain.BeforeLast('/').CStr(), "plain");
	EXPECT_STREQ(MPString("end.").AfterLast('.').CStr(), "");
}

TEST(MPStringTest, LeftAndRightStopAtTheEnds)
{
	const MPString text("128kbps");
	EXPECT_STREQ(text.Left(3).CStr(), "128");
	EXPECT_STREQ(text.Right(4).CStr(), "kbps");
	EXPECT_STREQ(text.Left(0).CStr(), "");
	EXPECT_STREQ(text.Left(99).CStr(), "128kbps");
	EXPECT_STREQ(text.Right(99).CStr(), "128kbps");
}

TEST(MPStringTest, CompareNoCase)
{
	const MPString name("Name");
	EXPECT_EQ(name.CompareNoCase("name"), 0);
	EXPECT_EQ(name.CompareNoCase("NAME"), 0);
	EXPECT_NE(name.CompareNoCase("nam"), 0);
	EXPECT_NE(name.CompareNoCase("nbme"), 0);
	EXPECT_EQ(name.CompareNoCase(nullptr), -1);
	EXPECT_EQ(name.CompareNoCase(""), -1);
	EXPECT_EQ(name.CompareNoCase("names"), -1);
}

TEST(MPStringTest, FindIgnoresCaseAndReachesTheEnd)
{
	const MPString text("H264 Main Profile");
	EXPECT_EQ(text.Find("h264"), 0);
	EXPECT_EQ(text.Find("MAIN"), 5);
	EXPECT_EQ(text.Find("profile"), 10);
	EXPECT_EQ(text.Find("h264 main profile"), 0);
	EXPECT_EQ(text.Find("baseline"), -1);
	EXPECT_EQ(text.Find(""), -1);
	EXPECT_EQ(text.Find(nullptr), -1);
	EXPECT_EQ(text.Find("H264 Main Profile+"), -1);
}

TEST(MPStringTest, NumbersMustFillTheWholeText)
{
	const struct {
		const char* text;
		bool isUnsigned;
		uint32_t unsignedValue;
		bool isDouble;
		double doubleValue;
	} cases[] = {
	    {"1280", true, 1280, true, 1280},
	    {"4294967295", true, 4294967295u, true, 4294967295.0},
	    {"4294967296", false, 0, true, 4294967296.0},
	    {"29.97", false, 0, true, 29.97},
	    {"12a", false, 0, false, 0},
	    {"-1", false, 0, true, -1},
	    {" 1", false, 0, false, 0},
	    {"", false, 0, false, 0},
	    {"kbps", false, 0, false, 0},
	};
	for (const auto& c : cases) {
		uint32_t u = 7;
		EXPECT_EQ(MPString(c.text).ToUnsigned(&u), c.isUnsigned) << c.text;
		EXPECT_EQ(u, c.isUnsigned ? c.unsignedValue : 7u) << c.text;
		double d = 7;
		EXPECT_EQ(MPString(c.text).ToDouble(&d), c.isDouble) << c.text;
		EXPECT_DOUBLE_EQ(d, c.isDouble ? c.doubleValue : 7) << c.text;
	}
}

TEST(MPStringTest, WideFollowsChanges)
{
	MPString text("caf\xC3\xA9");
	EXPECT_EQ(std::u16string(text.Wide()), u"caf\u00E9");
	text.Append(MPString("s"));
	EXPECT_EQ(std::u16string(text.Wide()), u"caf\u00E9s");
	EXPECT_EQ(text.Length(), 6u);
	EXPECT_EQ(std::u16string(MPString("bad\xC3").Wide()), u"");
}

TEST(MPStringTest, EqualityAndOrdering)
{
	MPString text("abc");
	EXPECT_TRUE(text.Equals("abc"));
	EXPECT_FALSE(text.Equals("ABC"));
	EXPECT_FALSE(text.Equals("ab"));
	EXPECT_EQ(text.Compare("abc"), 0);
	EXPECT_NE(text.Compare("abd"), 0);
	EXPECT_TRUE(text.LessThan("abd"));
	EXPECT_TRUE(text.LessThan("abcd"));
	EXPECT_FALSE(text.LessThan("ab"));
	EXPECT_FALSE(text.LessThan("abc"));

	text.Assign(text);
	EXPECT_STREQ(text.CStr(), "abc");
	MPString copy;
	copy.Assign(text);
	EXPECT_TRUE(copy.Equals("abc"));
	EXPECT_TRUE(MPString(nullptr).IsEmpty());
}

} // namespace
