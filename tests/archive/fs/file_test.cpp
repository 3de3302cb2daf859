#include "archive/fs/file.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "archive/fs/filesystem.h"
#include "archive/fs/filesystem_exception.h"
#include "archive/archive_test_support.h"

namespace {

using archive_test::read_file;
using archive_test::scratch_dir;
using archive_test::write_file;

TEST(FileTest, CreateMakesMissingFolders)
{
	scratch_dir dir;
	fs::file f;
	f.set_path(dir.file("new/sub/a.zip"));
	EXPECT_FALSE(f.create());
	ASSERT_TRUE(f.is_open());
	f.write("hello", 5);
	f.close();
	EXPECT_TRUE(fs::is_directory(dir.file("new/sub")));
	EXPECT_EQ(read_file(dir.file("new/sub/a.zip")), "hello");
}

TEST(FileTest, CreateRepairsARefusedName)
{
	// A zero byte would cut the name short; the system refuses it, so the
	// name is repaired.
	scratch_dir dir;
	fs::file f;
	f.set_path(dir.file(std::string("bad\0na:me", 9)));
	EXPECT_TRUE(f.create());
	EXPECT_EQ(f.path(), dir.file("bad[00]na[3a]me"));
	f.write("x", 1);
	f.close();
	EXPECT_EQ(read_file(dir.file("bad[00]na[3a]me")), "x");
	EXPECT_FALSE(fs::exists(dir.file("bad")));
	std::string folder = dir.file(std::string("sub\0dir/f", 9));
	fs::file g;
	g.set_path(folder);
	EXPECT_TRUE(g.create());
	EXPECT_TRUE(fs::is_directory(dir.file("sub[00]dir")));
}

TEST(FileTest, CreatedFilesAndFoldersAreNotWritableByOthers)
{
	scratch_dir dir;
	// With no umask to narrow them, the modes given on creation are what the disk shows.
	const mode_t saved = umask(0);
	fs::file f;
	f.set_path(dir.file("made/a.txt"));
	f.create();
	f.close();
	std::string folder = dir.file("folder");
	fs::create_directory(folder);
	umask(saved);
	struct stat info;
	ASSERT_EQ(stat(dir.file("made/a.txt").c_str(), &info), 0);
	EXPECT_EQ(info.st_mode & 07777, 0644u);
	ASSERT_EQ(stat(dir.file("made").c_str(), &info), 0);
	EXPECT_EQ(info.st_mode & 07777, 0755u);
	ASSERT_EQ(stat(folder.c_str(), &info), 0);
	EXPECT_EQ(info.st_mode & 07777, 0755u);
}

TEST(FileTest, CreateReplacesAnExistingFile)
{
	scratch_dir dir;
	write_file(dir.file("a"), "old contents");
	fs::file f;
	f.set_path(dir.file("a"));
	f.create();
	f.write("new", 3);
	f.close();
	EXPECT_EQ(read_file(dir.file("a")), "new");
}

TEST(FileTest, OpeningAMissingFile)
{
	scratch_dir dir;
	fs::file f;
	f.set_path(dir.file("missing"));
	try {
		f.open(fs::open_mode::read);
		FAIL();
	} catch (const fs::filesystem_exception& e) {
		EXPECT_EQ(e.code(), 2u);
		const std::string text = e.message();
		EXPECT_EQ(text.rfind("cannot open file (" + dir.file("missing") + ") 2 ", 0), 0u) << text;
		EXPECT_NE(text.back(), '.');
	}
	EXPECT_FALSE(f.is_open());
	// The creating modes answer a refusal with a closed file.
	fs::file g;
	g.set_path(dir.file("no/such/folder/x"));
	EXPECT_NO_THROW(g.open(fs::open_mode::create_always));
	EXPECT_FALSE(g.is_open());
}

TEST(FileTest, OpenModes)
{
	scratch_dir dir;
	fs::file f;
	f.set_path(dir.file("x"));
	EXPECT_THROW(f.open(static_cast<fs::open_mode>(7)), nio::exception);
	f.open(fs::open_mode::none);
	EXPECT_FALSE(f.is_open());
	f.open(fs::open_mode::create_new);
	EXPECT_TRUE(f.is_open());
	f.open(fs::open_mode::create_new);
	EXPECT_FALSE(f.is_open());
	fs::file folder;
	folder.set_path(dir.path());
	EXPECT_THROW(folder.open(fs::open_mode::read), fs::filesystem_exception);
	EXPECT_NO_THROW(folder.open(fs::open_mode::read_backup));
	EXPECT_TRUE(folder.is_open());
}

TEST(FileTest, ChannelOperations)
{
	scratch_dir dir;
	fs::file f;
	f.set_path(dir.file("c"));
	f.create();
	EXPECT_EQ(f.raw_read(nullptr, 0), 0u);
	f.write("", 0);
	f.write("0123456789", 10);
	EXPECT_EQ(f.size(), 10u);
	EXPECT_EQ(f.tell(), 10u);
	ASSERT_TRUE(f.seek(4));
	char got[3];
	ASSERT_EQ(f.read(got, 3), 3u);
	EXPECT_EQ(std::string(got, 3), "456");
	// Below the position, the position moves to the new end.
	ASSERT_TRUE(f.resize(5));
	EXPECT_EQ(f.tell(), 5u);
	EXPECT_EQ(f.size(), 5u);
	ASSERT_TRUE(f.seek(1));
	ASSERT_TRUE(f.resize(8));
	EXPECT_EQ(f.tell(), 1u);
	f.close();
	EXPECT_EQ(f.tell(), nio::kUnknown);
	EXPECT_FALSE(f.seek(0));
	EXPECT_FALSE(f.resize(1));
	EXPECT_THROW(f.size(), fs::filesystem_exception);
}

TEST(FileTest, ResourceForkModeWritesItsLength)
{
	scratch_dir dir;
	fs::file f;
	f.set_path(dir.file("._icon"));
	f.create();
	f.write(std::string(82, '\0').data(), 82);
	f.use_resource_fork();
	f.seek(0);
	EXPECT_EQ(f.tell(), 0u);
	f.write(std::string(1000, 'r').data(), 1000);
	EXPECT_EQ(f.size(), 1000u);
	f.close();
	const std::string data = read_file(dir.file("._icon"));
	ASSERT_EQ(data.size(), 1082u);
	EXPECT_EQ(data.substr(46, 4), std::string("\x00\x00\x03\xE8", 4));
	EXPECT_EQ(data[82], 'r');
}

} // namespace
