#include "archive/archive_calls.h"
#include "support/skip_missing.h"

#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "archive/archive_calls_p.h"
#include "archive/archive_test_support.h"
#include "archive/basic/utf8.h"

namespace {

using archive_test::scratch_dir;

std::u16string Wide(const std::string& path)
{
	return basic::utf8_to_utf16(path);
}

struct Member {
	std::string name;
	std::string data;
};

// Writes the members through the call interface; the close result goes to closed.
bool WriteArchive(const std::string& path, const std::vector<Member>& members, uint64_t* size)
{
	archive_write_handle* handle = nullptr;
	bool ok = archive_create(Wide(path).c_str(), &handle);
	for (const Member& m : members) {
		ok = ok && archive_start_encoding(handle, m.name.c_str());
		ok = ok && archive_encode(handle, m.data.data(), uint32_t(m.data.size()));
		ok = ok && archive_finish_encoding(handle);
	}
	const bool closed = archive_close_write(handle, size);
	return ok && closed;
}

std::string Decode(archive_read_handle* handle, const archive_item* item)
{
	EXPECT_TRUE(archive_start_decoding(handle, item));
	std::string data(size_t(item->size) + 16, '\0');
	const int32_t got = archive_decode(handle, data.data(), uint32_t(data.size()));
	EXPECT_GE(got, 0);
	data.resize(got < 0 ? 0 : size_t(got));
	EXPECT_TRUE(archive_finish_decoding(handle));
	return data;
}

std::vector<Member> ReadArchive(const std::string& path)
{
	std::vector<Member> result;
	archive_read_handle* handle = nullptr;
	EXPECT_TRUE(archive_open(Wide(path).c_str(), &handle));
	archive_item* item = nullptr;
	while (archive_next_item(handle, &item))
		result.push_back({item->name, Decode(handle, item)});
	EXPECT_EQ(handle->fError, "OK");
	EXPECT_TRUE(archive_close_read(handle));
	return result;
}

class ArchiveCallsTest : public ::testing::Test {
protected:
	scratch_dir fDir;
};

TEST_F(ArchiveCallsTest, WritesItemsThatReadBackAndUnzipAccepts)
{
	const std::string path = fDir.file("out/package.zip");
	const std::vector<Member> members = {
	    {"project.json", "{\"a\": 1}"},
	    {"big.bin", archive_test::sample_bytes(200000, 7)},
	    {"empty", ""},
	    {"\\dir\\a/b.txt", "named"},
	};
	uint64_t size = 0;
	ASSERT_TRUE(WriteArchive(path, members, &size));
	EXPECT_EQ(size, archive_test::read_file(path).size());

	const std::vector<Member> got = ReadArchive(path);
	ASSERT_EQ(got.size(), members.size());
	for (size_t i = 0; i < 3; ++i) {
		EXPECT_EQ(got[i].name, members[i].name);
		EXPECT_EQ(got[i].data, members[i].data) << members[i].name;
	}
	EXPECT_EQ(got[3].name, "dir/a_b.txt");
	EXPECT_EQ(got[3].data, "named");

	if (archive_test::have_tool("unzip")) {
		std::string test;
		EXPECT_EQ(archive_test::run_tool({"unzip", "-t", path}, &test), 0) << test;
		std::string listing;
		EXPECT_EQ(archive_test::run_tool({"unzip", "-Z1", path}, &listing), 0);
		EXPECT_EQ(listing, "project.json\nbig.bin\nempty\ndir/a_b.txt\n");
	}
}

TEST_F(ArchiveCallsTest, ItemRecordsAndDescription)
{
	const std::string path = fDir.file("a.zip");
	ASSERT_TRUE(WriteArchive(path, {{"x.txt", "hello"}}, nullptr));
	archive_read_handle* handle = nullptr;
	ASSERT_TRUE(archive_open(Wide(path).c_str(), &handle));
	archive_item* item = nullptr;
	ASSERT_TRUE(archive_next_item(handle, &item));
	archive_item_description d {};
	ASSERT_TRUE(archive_describe_item(item, &d));
	EXPECT_EQ(d.kind, 1);
	EXPECT_STREQ(d.name, "x.txt");
	EXPECT_EQ(d.size, 5);
	EXPECT_EQ(d.checksum, 0x3610A686u);
	EXPECT_GT(d.modification_time, 116444736000000000);
	EXPECT_EQ(d.attributes, 0u);
	EXPECT_EQ(item->mode, 0640u);
	EXPECT_FALSE(archive_describe_item(nullptr, &d));
	EXPECT_FALSE(archive_describe_item(item, nullptr));
	EXPECT_TRUE(archive_close_read(handle));
}

TEST_F(ArchiveCallsTest, ListingSkipsRewindsAndSharesRecordsOfEqualNames)
{
	const std::string path = fDir.file("three.zip");
	ASSERT_TRUE(WriteArchive(path, {{"same", "1"}, {"other", "2"}, {"same", "3"}}, nullptr));
	archive_read_handle* handle = nullptr;
	ASSERT_TRUE(archive_open(Wide(path).c_str(), &handle));
	for (int i = 0; i < 3; ++i)
		EXPECT_TRUE(archive_next_item(handle, nullptr)) << i;
	EXPECT_FALSE(archive_next_item(handle, nullptr));

	ASSERT_TRUE(archive_rewind(handle));
	archive_item* first = nullptr;
	archive_item* second = nullptr;
	archive_item* third = nullptr;
	ASSERT_TRUE(archive_next_item(handle, &first));
	ASSERT_TRUE(archive_next_item(handle, &second));
	ASSERT_TRUE(archive_next_item(handle, &third));
	EXPECT_EQ(first, third);
	EXPECT_NE(first, second);
	EXPECT_EQ(Decode(handle, first), "1");
	EXPECT_FALSE(archive_next_item(handle, &first));
	EXPECT_TRUE(archive_close_read(handle));
}

TEST_F(ArchiveCallsTest, MissingArchiveAndEmptyPath)
{
	archive_read_handle* reader = nullptr;
	EXPECT_FALSE(archive_open(Wide(fDir.file("missing.zip")).c_str(), &reader));
	ASSERT_NE(reader, nullptr);
	EXPECT_EQ(reader->fError, "the archive does not exist");
	EXPECT_TRUE(archive_close_read(reader));

	for (const char16_t* path : {u"", static_cast<const char16_t*>(nullptr)}) {
		archive_write_handle* writer = nullptr;
		EXPECT_FALSE(archive_create(path, &writer));
		ASSERT_NE(writer, nullptr);
		EXPECT_EQ(writer->fError, "no archive file is specified (zero pointer to string)");
		EXPECT_TRUE(archive_close_write(writer, nullptr));
	}
}

TEST_F(ArchiveCallsTest, PathsBeyondTheBasicPlaneReachTheirFiles)
{
	// Surrogate pairs become one four-byte character, for reading and for writing.
	const std::string name = fDir.file("\xF0\x9F\x98\x80.zip");
	ASSERT_TRUE(WriteArchive(fDir.file("plain.zip"), {{"a", "b"}}, nullptr));
	archive_test::write_file(name, archive_test::read_file(fDir.file("plain.zip")));
	std::u16string wide = Wide(fDir.file(""));
	wide += u"\U0001F600.zip";
	archive_read_handle* reader = nullptr;
	ASSERT_TRUE(archive_open(wide.c_str(), &reader));
	archive_item* item = nullptr;
	ASSERT_TRUE(archive_next_item(reader, &item));
	EXPECT_EQ(item->name, "a");
	EXPECT_TRUE(archive_close_read(reader));

	std::u16string created = Wide(fDir.file(""));
	created += u"\U0002000B.zip";
	archive_write_handle* writer = nullptr;
	ASSERT_TRUE(archive_create(created.c_str(), &writer));
	EXPECT_TRUE(archive_close_write(writer, nullptr));
	EXPECT_EQ(access(fDir.file("\xF0\xA0\x80\x8B.zip").c_str(), F_OK), 0);
}

TEST_F(ArchiveCallsTest, WrongKindAndNullHandles)
{
	const std::string path = fDir.file("k.zip");
	ASSERT_TRUE(WriteArchive(path, {{"a", "b"}}, nullptr));
	archive_read_handle* reader = nullptr;
	ASSERT_TRUE(archive_open(Wide(path).c_str(), &reader));
	auto* asWriter = reinterpret_cast<archive_write_handle*>(reader);
	EXPECT_FALSE(archive_encode(asWriter, "x", 1));
	EXPECT_EQ(reader->fError, "inadmissible usage of archive handle obtained for writing");
	// Not freed: the handle is still a working read handle.
	EXPECT_FALSE(archive_close_write(asWriter, nullptr));
	EXPECT_TRUE(archive_next_item(reader, nullptr));

	archive_write_handle* writer = nullptr;
	ASSERT_TRUE(archive_create(Wide(fDir.file("w.zip")).c_str(), &writer));
	auto* asReader = reinterpret_cast<archive_read_handle*>(writer);
	EXPECT_EQ(archive_decode(asReader, nullptr, 4), -1);
	EXPECT_EQ(writer->fError, "inadmissible usage of archive handle obtained for reading");
	EXPECT_FALSE(archive_close_read(asReader));
	// Any earlier failure on a handle makes its close report failure.
	EXPECT_FALSE(archive_close_write(writer, nullptr));
	EXPECT_TRUE(archive_close_read(reader));

	char byte;
	EXPECT_EQ(archive_decode(nullptr, &byte, 0), 0);
	EXPECT_EQ(archive_decode(asReader, nullptr, 0), 0);
	EXPECT_EQ(archive_decode(nullptr, &byte, 1), -1);
	EXPECT_FALSE(archive_next_item(nullptr, nullptr));
	EXPECT_FALSE(archive_rewind(nullptr));
	EXPECT_FALSE(archive_start_encoding(nullptr, "a"));
	EXPECT_FALSE(archive_close_read(nullptr));
	EXPECT_FALSE(archive_close_write(nullptr, nullptr));
}

TEST_F(ArchiveCallsTest, DecodingOutOfOrderFails)
{
	const std::string path = fDir.file("d.zip");
	ASSERT_TRUE(WriteArchive(path, {{"a", "abc"}}, nullptr));
	archive_read_handle* handle = nullptr;
	ASSERT_TRUE(archive_open(Wide(path).c_str(), &handle));
	char buffer[8];
	EXPECT_EQ(archive_decode(handle, buffer, sizeof(buffer)), -1);
	EXPECT_EQ(handle->fError, "cannot decode buffer - decoding is not started");
	EXPECT_FALSE(archive_finish_decoding(handle));
	EXPECT_EQ(handle->fError, "cannot finish file decoding - it is not started");
	EXPECT_FALSE(archive_start_decoding(handle, nullptr));
	EXPECT_EQ(handle->fError, "zero file pointer is specified");

	archive_item* item = nullptr;
	ASSERT_TRUE(archive_next_item(handle, &item));
	ASSERT_TRUE(archive_start_decoding(handle, item));
	EXPECT_FALSE(archive_start_decoding(handle, item));
	EXPECT_EQ(
	    handle->fError, "cannot start file decoding while previous file decoding is in progress");
	EXPECT_EQ(archive_decode(handle, nullptr, 3), -1);
	EXPECT_EQ(handle->fError, "no place to read the data - zero pointer to output buffer");
	EXPECT_EQ(archive_decode(handle, buffer, sizeof(buffer)), 3);
	EXPECT_EQ(std::string(buffer, 3), "abc");
	EXPECT_TRUE(archive_finish_decoding(handle));
	EXPECT_TRUE(archive_close_read(handle));
}

TEST_F(ArchiveCallsTest, DamagedItemFailsAtTheEndOfDecoding)
{
	const std::string path = fDir.file("crc.zip");
	const std::string data = archive_test::sample_bytes(5000, 3);
	ASSERT_TRUE(WriteArchive(path, {{"a", data}}, nullptr));
	std::string bytes = archive_test::read_file(path);
	// The stored CRC-32 of the local header.
	bytes[14] = char(bytes[14] ^ 0x55);
	archive_test::write_file(path, bytes);
	archive_read_handle* handle = nullptr;
	ASSERT_TRUE(archive_open(Wide(path).c_str(), &handle));
	archive_item* item = nullptr;
	ASSERT_TRUE(archive_next_item(handle, &item));
	ASSERT_TRUE(archive_start_decoding(handle, item));
	std::string out(data.size(), '\0');
	archive_decode(handle, out.data(), uint32_t(out.size()));
	EXPECT_FALSE(archive_finish_decoding(handle));
	EXPECT_NE(handle->fError, "OK");
	// The item stays open.
	EXPECT_FALSE(archive_start_decoding(handle, item));
	EXPECT_TRUE(archive_close_read(handle));
}

TEST_F(ArchiveCallsTest, EncryptedItemWithoutPassphraseIsRefused)
{
	if (!archive_test::have_tool("zip"))
		KOVO_SKIP_MISSING() << "zip is not installed";
	archive_test::write_file(fDir.file("secret.txt"), "top secret text");
	ASSERT_EQ(archive_test::run_tool(
	              {"zip", "-q", "-P", "abc", "enc.zip", "secret.txt"}, nullptr, fDir.path()),
	    0);
	archive_read_handle* handle = nullptr;
	ASSERT_TRUE(archive_open(Wide(fDir.file("enc.zip")).c_str(), &handle));
	archive_item* item = nullptr;
	ASSERT_TRUE(archive_next_item(handle, &item));
	EXPECT_FALSE(archive_start_decoding(handle, item));
	EXPECT_EQ(handle->fError, "bad zip passphrase");
	EXPECT_TRUE(archive_close_read(handle));
}

TEST_F(ArchiveCallsTest, EncodingStatesAndCloseResults)
{
	archive_write_handle* handle = nullptr;
	ASSERT_TRUE(archive_create(Wide(fDir.file("s.zip")).c_str(), &handle));
	EXPECT_FALSE(archive_finish_encoding(handle));
	EXPECT_EQ(handle->fError, "cannot finish file encoding - it is not started");
	EXPECT_FALSE(archive_start_encoding(handle, ""));
	EXPECT_EQ(handle->fError, "name of the file to create is missing or empty");
	EXPECT_FALSE(archive_close_write(handle, nullptr)) << "an earlier failure is reported";

	ASSERT_TRUE(archive_create(Wide(fDir.file("t.zip")).c_str(), &handle));
	ASSERT_TRUE(archive_start_encoding(handle, "a"));
	EXPECT_FALSE(archive_start_encoding(handle, "b"));
	EXPECT_EQ(
	    handle->fError, "cannot start file encoding while previous file encoding is in progress");
	EXPECT_FALSE(archive_encode(handle, nullptr, 3));
	EXPECT_EQ(handle->fError, "cannot encode data - zero pointer to input buffer");
	EXPECT_TRUE(archive_encode(handle, nullptr, 0));
	EXPECT_FALSE(archive_close_write(handle, nullptr));

	// An item left open is closed, and the close reports it.
	ASSERT_TRUE(archive_create(Wide(fDir.file("u.zip")).c_str(), &handle));
	ASSERT_TRUE(archive_start_encoding(handle, "a"));
	ASSERT_TRUE(archive_encode(handle, "abc", 3));
	uint64_t size = 0;
	EXPECT_FALSE(archive_close_write(handle, &size));
	EXPECT_EQ(size, archive_test::read_file(fDir.file("u.zip")).size());
	const std::vector<Member> got = ReadArchive(fDir.file("u.zip"));
	ASSERT_EQ(got.size(), 1u);
	EXPECT_EQ(got[0].data, "abc");
}

TEST_F(ArchiveCallsTest, WriteFailureIsReportedAtTheLatestByTheClose)
{
	const std::string data = archive_test::sample_bytes(400000, 9);
	rlimit old;
	ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
	rlimit limited = old;
	limited.rlim_cur = 4096;
	sighandler_t previous = signal(SIGXFSZ, SIG_IGN);
	ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
	uint64_t size = 1;
	const bool written = WriteArchive(fDir.file("big.zip"), {{"big", data}}, &size);
	setrlimit(RLIMIT_FSIZE, &old);
	signal(SIGXFSZ, previous);
	EXPECT_FALSE(written);
	EXPECT_EQ(size, 0u);
}

} // namespace
