#include "archive/fs/filesystem.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "archive/fs/file.h"
#include "archive/fs/file_status.h"
#include "archive/fs/filesystem_exception.h"
#include "archive/archive_test_support.h"

namespace {

using archive_test::scratch_dir;
using archive_test::write_file;

TEST(FilesystemTest, SanitizePath)
{
	EXPECT_EQ(fs::sanitize_path("dir/a:b"), "dir/a[3a]b");
	EXPECT_EQ(fs::sanitize_path("x<>y"), "x[3c3e]y");
	EXPECT_EQ(fs::sanitize_path("C:/a|b/c "), "C:/a[7c]b/c");
	EXPECT_EQ(fs::sanitize_path("a\x01\\"), "a[015c]");
	EXPECT_EQ(fs::sanitize_path("//server/share"), "//server/share");
	EXPECT_EQ(fs::sanitize_path("fine/name.txt"), "fine/name.txt");
}

TEST(FilesystemTest, ExistenceAndFolders)
{
	scratch_dir dir;
	EXPECT_TRUE(fs::exists(dir.path()));
	EXPECT_TRUE(fs::is_directory(dir.path()));
	std::string folder = dir.file("p/q/r");
	EXPECT_FALSE(fs::create_directory(folder));
	EXPECT_TRUE(fs::is_directory(dir.file("p/q/r")));
	std::string empty;
	EXPECT_FALSE(fs::create_directory(empty));
	write_file(dir.file("f"), "x");
	EXPECT_TRUE(fs::exists(dir.file("f")));
	EXPECT_FALSE(fs::is_directory(dir.file("f")));
	EXPECT_FALSE(fs::exists(dir.file("nope")));
}

TEST(FilesystemTest, FullPath)
{
	EXPECT_EQ(fs::full_path("/a/./b/../c"), "/a/c");
	EXPECT_EQ(fs::full_path("rel").front(), '/');
}

TEST(FilesystemTest, TimesAndStatus)
{
	scratch_dir dir;
	const std::string path = dir.file("t");
	write_file(path, "x");
	// 2020-01-02 03:04:05 UTC.
	const int64_t when = (int64_t(1577934245) * 10000000) + 116444736000000000;
	EXPECT_TRUE(fs::set_times(path, 0, when));
	EXPECT_EQ(fs::get_times(path).second, when);
	EXPECT_FALSE(fs::set_times(dir.file("missing"), 0, when));
	EXPECT_THROW(fs::get_times(dir.file("missing")), fs::filesystem_exception);

	fs::file_status status = fs::read_status(path);
	EXPECT_EQ(status.modification.time, when);
	EXPECT_FALSE(status.read_only);
	EXPECT_EQ(status.attributes, fs::kAttributeArchive);
	EXPECT_EQ(status.permissions, 0640u);
	EXPECT_EQ(fs::read_status(dir.path()).permissions, 0750u);

	status.read_only = true;
	fs::apply_status(path, status);
	EXPECT_TRUE(fs::read_status(path).read_only);
	EXPECT_EQ(fs::read_status(path).permissions, 0440u);
	status.read_only = false;
	status.attributes = 0;
	fs::apply_status(path, status);
	EXPECT_FALSE(fs::read_status(path).read_only);
}

std::string AppleDouble(bool finderFirst, uint32_t version = 0x00020000)
{
	std::string d;
	const auto be32 = [&](uint32_t v) {
		for (int s = 24; s >= 0; s -= 8)
			d.push_back(static_cast<char>(v >> s));
	};
	be32(0x00051607);
	be32(version);
	d.append(16, '\0');
	d.push_back(0);
	d.push_back(2);
	const uint32_t infoAt = 26 + 24;
	if (finderFirst) {
		be32(9), be32(infoAt), be32(32);
		be32(2), be32(infoAt + 32), be32(0);
	} else {
		be32(2), be32(infoAt + 32), be32(0);
		be32(9), be32(infoAt), be32(32);
	}
	d += "TEXTttxt";
	d.append(24, '\x01');
	return d;
}

TEST(FilesystemTest, FinderInformationFromAppleDouble)
{
	archive_test::memory_input later(AppleDouble(false));
	ASSERT_TRUE(fs::find_finder_info(later));
	char type[4];
	later.read(type, 4);
	EXPECT_EQ(std::string(type, 4), "TEXT");
	archive_test::memory_input oldVersion(AppleDouble(true, 0x00010000));
	EXPECT_FALSE(fs::find_finder_info(oldVersion));
	archive_test::memory_input truncated(AppleDouble(true).substr(0, 30));
	EXPECT_FALSE(fs::find_finder_info(truncated));

	scratch_dir dir;
	write_file(dir.file("f.txt"), "data");
	write_file(dir.file("._f.txt"), AppleDouble(true));
	const fs::file_status status = fs::read_status(dir.file("f.txt"));
	EXPECT_EQ(std::string(reinterpret_cast<const char*>(status.finder_info), 8), "TEXTttxt");
}

TEST(FilesystemTest, MetadataLivesInCompanions)
{
	EXPECT_FALSE(fs::supports_streams("/tmp"));
	EXPECT_EQ(fs::metadata_path("/d/f.txt", false), "/d/._f.txt");
	EXPECT_EQ(fs::metadata_path("f.txt", true), "._f.txt");
}

TEST(FilesystemTest, NextVolume)
{
	scratch_dir dir;
	write_file(dir.file("set.part01.rar"), "1");
	write_file(dir.file("set.part02.rar"), "2");
	fs::file current(dir.file("set.part01.rar"), fs::open_mode::read);
	int counter = 2;
	ASSERT_TRUE(fs::next_volume(current, "set.part01.rar", ".part", 2, counter));
	EXPECT_EQ(current.path(), dir.file("set.part02.rar"));
	EXPECT_EQ(counter, 3);
	EXPECT_EQ(current.get(), '2');
	EXPECT_FALSE(fs::next_volume(current, "set.part01.rar", ".part", 2, counter));
}

TEST(FilesystemExceptionTest, CloneKeepsPathAndCode)
{
	const fs::filesystem_exception original("cannot read", "/x/y", 5);
	const auto clone = original.clone();
	try {
		clone->raise();
	} catch (const fs::filesystem_exception& e) {
		EXPECT_EQ(e.path(), "/x/y");
		EXPECT_EQ(e.code(), 5u);
		const std::string text = e.message();
		EXPECT_EQ(text.rfind("cannot read (/x/y) 5 ", 0), 0u);
		EXPECT_GT(text.size(), std::string("cannot read (/x/y) 5 ").size());
	}
}

} // namespace
