#include "archive/basic/path.h"

#include <gtest/gtest.h>

#include "archive/basic/probes.h"
#include "archive/basic/time_record.h"
#include "archive/archive_test_support.h"

namespace {

TEST(PathTest, NamesAndExtensions)
{
	EXPECT_EQ(basic::base_name("a/b/c.txt"), "c.txt");
	EXPECT_EQ(basic::base_name("a/b/"), "");
	EXPECT_EQ(basic::base_name("plain"), "plain");
	EXPECT_EQ(basic::base_name("a\\b", '\\'), "b");
	EXPECT_EQ(basic::folder_name("a/b/c.txt"), "a/b");
	EXPECT_EQ(basic::folder_name("plain"), "");
	EXPECT_EQ(basic::extension("dir.x/file.tar.gz"), ".gz");
	EXPECT_EQ(basic::extension("dir.x/file"), "");
	EXPECT_EQ(basic::stem("dir.x/file.tar.gz"), "file.tar");
	EXPECT_EQ(basic::stem("dir.x/file"), "file");
}

TEST(PathTest, NormalisingStrippingAndJoining)
{
	EXPECT_EQ(basic::normalized("\\dir\\a/b.txt"), "/dir/a_b.txt");
	EXPECT_EQ(basic::strip_trailing_separators("a/b//"), "a/b");
	EXPECT_EQ(basic::join_path("a", ""), "a");
	EXPECT_EQ(basic::join_path("a/", "b"), "a/b");
	EXPECT_EQ(basic::join_path("a", "b"), "a/b");
	EXPECT_EQ(basic::join_path("", "b"), "b");
}

TEST(ProbeTest, Bzip2Signature)
{
	const char good[] = "BZh91AY&SY";
	EXPECT_TRUE(basic::is_bzip2_signature(good, 10, false));
	EXPECT_FALSE(basic::is_bzip2_signature(good, 10, true));
	EXPECT_FALSE(basic::is_bzip2_signature(good, 9, false));
	EXPECT_FALSE(basic::is_bzip2_signature("BZh01AY&SY", 10, false));

	archive_test::memory_input in(std::string(good, 10) + "rest");
	EXPECT_TRUE(basic::is_bzip2_signature(in, false));
	EXPECT_EQ(in.tell(), 0u);
	EXPECT_EQ(in.get(), 'B');
	archive_test::memory_input shortInput("BZh9");
	EXPECT_FALSE(basic::is_bzip2_signature(shortInput, false));
	EXPECT_EQ(shortInput.get(), 'B');
}

TEST(ProbeTest, Prefix)
{
	EXPECT_TRUE(basic::has_prefix("ab", 2, "abc", 3));
	EXPECT_FALSE(basic::has_prefix("abcd", 4, "abc", 3));
	EXPECT_FALSE(basic::has_prefix("ax", 2, "abc", 3));
}

TEST(TimeRecordTest, NewRecord)
{
	const basic::time_record t(42);
	EXPECT_EQ(t.flag, 0);
	EXPECT_EQ(t.time, 42);
	EXPECT_EQ(t.second, 0);
}

} // namespace
