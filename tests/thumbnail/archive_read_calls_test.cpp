#include "archive_read_calls.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "thumbnail/run_program.h"

namespace {

namespace stdfs = std::filesystem;

// A package made by python3's zipfile: a file, a folder and a file in it, in that order.
constexpr const char* kPackageScript = R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('first.txt', 'hello, hello, hello')
    z.writestr(zipfile.ZipInfo('folder/'), b'')
    z.writestr('folder/second.bin', bytes(range(256)) * 40)
)";

// The package is made once; each test gets a scratch folder of its own beside it.
class ArchiveReadCalls : public ::testing::Test {
protected:
	static void SetUpTestSuite()
	{
		std::string pattern = (stdfs::temp_directory_path() / "thumbzipXXXXXX").string();
		ASSERT_NE(mkdtemp(pattern.data()), nullptr);
		sFolder = pattern;
		sPackage = sFolder / "package.zip";
		std::string ignored;
		ASSERT_EQ(thumbnail_test::RunProgram(
		              {"python3", "-c", kPackageScript, sPackage.string()}, &ignored),
		    0);
	}
	static void TearDownTestSuite()
	{
		std::error_code ignored;
		stdfs::remove_all(sFolder, ignored);
	}

	archive_read_handle* Open(const stdfs::path& path)
	{
		archive_read_handle* handle = nullptr;
		EXPECT_TRUE(archive_open_read(path.u16string().c_str(), &handle));
		return handle;
	}

	static inline stdfs::path sFolder;
	static inline stdfs::path sPackage;
};

TEST_F(ArchiveReadCalls, ItemsInDirectoryOrderWithTheirData)
{
	archive_read_handle* handle = Open(sPackage);
	ASSERT_NE(handle, nullptr);
	std::vector<std::string> names;
	std::vector<uint64_t> sizes;
	archive_item* item = nullptr;
	std::string second;
	while (archive_next_item(handle, &item)) {
		names.push_back(item->name);
		sizes.push_back(item->size);
		if (item->name == "folder/second.bin") {
			ASSERT_TRUE(archive_start_decoding(handle, item));
			EXPECT_EQ(archive_decode_buffer(handle, nullptr, 0), 0);
			std::vector<char> data(item->size + 10);
			// A count beyond the item gives what there is.
			EXPECT_EQ(archive_decode_buffer(handle, data.data(), uint32_t(data.size())),
			    int32_t(item->size));
			second.assign(data.data(), item->size);
			EXPECT_TRUE(archive_finish_decoding(handle));
		}
	}
	EXPECT_EQ(item, nullptr);
	EXPECT_EQ(names, (std::vector<std::string> {"first.txt", "folder", "folder/second.bin"}));
	EXPECT_EQ(sizes, (std::vector<uint64_t> {19, 0, 10240}));
	ASSERT_EQ(second.size(), 10240u);
	for (size_t i = 0; i < second.size(); ++i)
		ASSERT_EQ(uint8_t(second[i]), uint8_t(i % 256)) << i;
	EXPECT_TRUE(archive_close_read(handle));
}

TEST_F(ArchiveReadCalls, DecodingOutOfTurnFails)
{
	archive_read_handle* handle = Open(sPackage);
	ASSERT_NE(handle, nullptr);
	char buffer[64];
	EXPECT_EQ(archive_decode_buffer(handle, buffer, sizeof buffer), -1);
	EXPECT_FALSE(archive_finish_decoding(handle));
	EXPECT_FALSE(archive_start_decoding(handle, nullptr));

	archive_item* item = nullptr;
	ASSERT_TRUE(archive_next_item(handle, &item));
	ASSERT_TRUE(archive_start_decoding(handle, item));
	EXPECT_FALSE(archive_start_decoding(handle, item));
	EXPECT_EQ(archive_decode_buffer(handle, nullptr, 4), -1);
	// In pieces.
	EXPECT_EQ(archive_decode_buffer(handle, buffer, 5), 5);
	EXPECT_EQ(archive_decode_buffer(handle, buffer + 5, sizeof buffer - 5), 14);
	EXPECT_EQ(std::string(buffer, 19), "hello, hello, hello");
	EXPECT_TRUE(archive_finish_decoding(handle));
	EXPECT_FALSE(archive_finish_decoding(handle));
	EXPECT_TRUE(archive_close_read(handle));
}

TEST_F(ArchiveReadCalls, OpeningFailures)
{
	EXPECT_FALSE(archive_open_read(sPackage.u16string().c_str(), nullptr));

	// Each failure still hands out a handle to close.
	std::ofstream(sFolder / "text.txt") << "not an archive at all";
	const std::u16string missing = (sFolder / "missing.zip").u16string();
	const std::u16string text = (sFolder / "text.txt").u16string();
	for (const char16_t* path : {static_cast<const char16_t*>(nullptr), u"", missing.c_str()}) {
		archive_read_handle* handle = nullptr;
		EXPECT_FALSE(archive_open_read(path, &handle));
		ASSERT_NE(handle, nullptr);
		EXPECT_TRUE(archive_close_read(handle));
	}
	archive_read_handle* handle = nullptr;
	const bool opened = archive_open_read(text.c_str(), &handle);
	ASSERT_NE(handle, nullptr);
	archive_item* item = nullptr;
	// A file that isn't a zip archive fails at the open or at the first item.
	EXPECT_FALSE(opened && archive_next_item(handle, &item));
	EXPECT_TRUE(archive_close_read(handle));
}

TEST(ArchiveReadCallsWithoutHandle, EveryCallFails)
{
	archive_item* item = reinterpret_cast<archive_item*>(1);
	EXPECT_FALSE(archive_next_item(nullptr, &item));
	EXPECT_EQ(item, nullptr);
	EXPECT_FALSE(archive_start_decoding(nullptr, nullptr));
	char buffer[4];
	EXPECT_EQ(archive_decode_buffer(nullptr, buffer, 4), -1);
	EXPECT_EQ(archive_decode_buffer(nullptr, buffer, 0), 0);
	EXPECT_FALSE(archive_finish_decoding(nullptr));
	EXPECT_FALSE(archive_close_read(nullptr));
}

} // namespace
