#include "archive/zip/reader.h"

#include <gtest/gtest.h>

#include "archive/archive_test_support.h"
#include "archive/basic/exception.h"
#include "archive/generic/fork.h"
#include "archive/nio/filter_input.h"
#include "archive/zip/decoder_interface.h"
#include "archive/zip/end_header.h"
#include "archive/zip/item_header.h"
#include "archive/zip/records.h"
#include "archive/zip/zip_test_support.h"

namespace {

using archive_test::memory_input;
using zip_test::entry;
using zip_test::listed;

// Offsets of the fields of the first local header and of central headers.
constexpr size_t kLocalFlags = 6;
constexpr size_t kLocalMethod = 8;
constexpr size_t kCentralFlags = 8;
constexpr size_t kCentralMethod = 10;

void Poke16(std::string& bytes, size_t at, uint16_t value)
{
	bytes[at] = static_cast<char>(value);
	bytes[at + 1] = static_cast<char>(value >> 8);
}

size_t CentralAt(const std::string& archive, int index)
{
	size_t at = archive.find("PK\x01\x02");
	for (int i = 0; i < index; ++i)
		at = archive.find("PK\x01\x02", at + 4);
	return at;
}

std::string ListError(
    const std::string& archive, std::vector<listed>& out, const std::string& passphrase = {})
{
	memory_input in(archive);
	try {
		zip_test::list_archive(in, out, passphrase);
	} catch (const basic::exception& e) {
		return e.message();
	}
	return "no error";
}

std::string DecodeError(const std::string& archive, int64_t position, size_t readFirst = ~size_t(0))
{
	memory_input in(archive);
	zip::decoder_interface decoder(&in);
	try {
		nio::filter_input* item = decoder.open_item(static_cast<uint64_t>(position));
		std::string some(std::min<size_t>(readFirst, 1 << 20), '\0');
		item->read(some.data(), some.size());
		decoder.finish_item();
	} catch (const basic::exception& e) {
		return e.message();
	}
	return "no error";
}

TEST(ZipReaderTest, ListsFoldersFilesAndForks)
{
	const std::string archive = zip_test::archive_bytes(
	    {{"d", "", true}, {"d/f.txt", "abc"}, {"-", "dash"}, {"d/-", "x"}});
	memory_input in(archive);
	const auto items = zip_test::list_archive(in);
	ASSERT_EQ(items.size(), 7u);
	EXPECT_EQ(items[0].kind, generic::element::kDirectory);
	EXPECT_EQ(items[1].kind, generic::element::kFile);
	EXPECT_EQ(items[2].kind, generic::element::kFork);
	EXPECT_EQ(items[2].name, "d/f.txt");
	EXPECT_EQ(items[2].uncompressed_size, 3);
	EXPECT_EQ(items[2].checksum, 0x352441C2u);
	EXPECT_EQ(items[3].name, "file");
	EXPECT_EQ(items[4].name, "file");
	EXPECT_EQ(items[5].name, "d/-");
}

TEST(ZipReaderTest, PassphraseElementOnlyWithoutPassphrase)
{
	std::string archive = zip_test::archive_bytes({{"secret", "abc"}});
	const size_t central = CentralAt(archive, 0);
	Poke16(archive, central + kCentralFlags, 1);
	std::vector<listed> without;
	EXPECT_EQ(ListError(archive, without), "no error");
	ASSERT_EQ(without.size(), 3u);
	EXPECT_EQ(without[1].kind, generic::element::kPassphrase);
	std::vector<listed> with;
	EXPECT_EQ(ListError(archive, with, "pw"), "no error");
	ASSERT_EQ(with.size(), 2u);
	EXPECT_EQ(with[1].kind, generic::element::kFork);
}

TEST(ZipReaderTest, DirectoryClaimingMoreEntriesThanItHolds)
{
	std::string archive = zip_test::archive_bytes({{"a", "1"}, {"b", "2"}});
	const size_t end = archive.find("PK\x05\x06");
	Poke16(archive, end + 8, 3);
	Poke16(archive, end + 10, 3);
	std::vector<listed> got;
	EXPECT_EQ(ListError(archive, got), "bad zip item header");
	EXPECT_EQ(got.size(), 4u);
}

TEST(ZipReaderTest, NotAnArchive)
{
	std::vector<listed> got;
	EXPECT_EQ(ListError("just some text, no zip here at all", got),
	    "cannot locate the zip end header group");
	EXPECT_TRUE(got.empty());
}

TEST(ZipReaderTest, FinishWhileTheReaderWaits)
{
	const std::string archive = zip_test::archive_bytes({{"a", "1"}, {"b", "2"}});
	memory_input in(archive);
	zip::reader reader(&in);
	reader.start();
	ASSERT_NE(reader.next(), nullptr);
	EXPECT_NO_THROW(reader.finish());
}

TEST(ZipReaderTest, SequentialMode)
{
	const std::string data = archive_test::sample_bytes(100000, 8);
	const std::string archive
	    = zip_test::archive_bytes({{"d", "", true}, {"a", data}, {"b", "bee"}});
	memory_input in(archive);
	zip::reader reader(&in);
	reader.set_sequential(true);
	reader.start();
	std::vector<std::string> names;
	std::string read;
	while (generic::element* e = reader.next()) {
		names.push_back(e->name());
		if (generic::fork* f = e->as_fork()) {
			ASSERT_NE(f->stream(), nullptr);
			if (e->name() == "a") {
				char some[10];
				f->stream()->read(some, 10);
				read.assign(some, 10);
			}
		}
		reader.resume();
	}
	reader.finish();
	EXPECT_EQ(names, (std::vector<std::string> {"d", "a", "a", "b", "b"}));
	EXPECT_EQ(read, data.substr(0, 10));

	memory_input garbage("not a zip at all, long enough to read");
	zip::reader bad(&garbage);
	bad.set_sequential(true);
	bad.start();
	EXPECT_EQ(bad.next(), nullptr);
	try {
		bad.finish();
		FAIL();
	} catch (const basic::format_exception& e) {
		EXPECT_STREQ(e.message(), "bad zip header");
	}
}

TEST(ZipDecoderTest, PartialReadStillVerifiesTheWholeEntry)
{
	const std::string data = archive_test::sample_bytes(200000, 6);
	for (const int32_t method : {0, 8}) {
		zip_test::options o;
		o.method = method;
		std::string archive = zip_test::archive_bytes({{"a", data}}, o);
		EXPECT_EQ(DecodeError(archive, 0, 100), "no error");
		// Damage a stored byte near the end, or the deflated entry's CRC.
		if (method == 0)
			archive[30 + 1 + 150000] ^= 1;
		else
			archive[14] ^= 1;
		EXPECT_EQ(DecodeError(archive, 0, 100), "digest mismatch, data is invalid");
	}
}

TEST(ZipDecoderTest, UnsupportedMethods)
{
	std::string archive = zip_test::archive_bytes({{"a", "abc"}}, {0});
	for (const uint16_t method : {7, 11, 14, 19, 99}) {
		Poke16(archive, kLocalMethod, method);
		EXPECT_EQ(DecodeError(archive, 0), "unsupported zip compression method") << method;
	}
	// An encrypted entry opens only with a passphrase: none is built in.
	std::string encrypted = zip_test::archive_bytes({{"a", "abcdefghijklmnop"}}, {0});
	Poke16(encrypted, kLocalFlags, 1);
	EXPECT_EQ(DecodeError(encrypted, 0), "bad zip passphrase");
}

TEST(ZipDecoderTest, SizesAfterTheDataNeedDeflateOrAKnownSize)
{
	archive_test::stream_output out;
	zip_test::write_archive(out, {{"a", archive_test::sample_bytes(70000, 3)}});
	EXPECT_EQ(DecodeError(out.fData, 0), "no error");
	std::string bzip2 = out.fData;
	Poke16(bzip2, kLocalMethod, 12);
	Poke16(bzip2, CentralAt(bzip2, 0) + kCentralMethod, 12);
	// The central directory knows the sizes: the entry reaches its decoder,
	// which finds no bzip2 stream in deflate data.
	EXPECT_EQ(DecodeError(bzip2, 0), "digest mismatch, data is invalid");
	// Without them there is no telling where the data ends.
	Poke16(bzip2, CentralAt(bzip2, 0) + 42, 7);
	EXPECT_EQ(DecodeError(bzip2, 0), "compressed_size required for non-deflate zip expansion");
}

TEST(ZipDecoderTest, StoredEntryWithSizesAfterTheData)
{
	// As written by a streaming writer: zero sizes in the local header.
	archive_test::stream_output out;
	zip_test::options o;
	o.method = 0;
	const std::string data = archive_test::sample_bytes(5000, 12);
	zip_test::write_archive(out, {{"a", data}, {"b", ""}, {"c", "tail"}}, o);
	const auto got = zip_test::extract_all(out.fData);
	ASSERT_EQ(got.size(), 3u);
	EXPECT_EQ(got[0].data, data);
	EXPECT_EQ(got[1].data, "");
	EXPECT_EQ(got[2].data, "tail");
}

TEST(ZipDecoderTest, PositionOutsideTheArchive)
{
	const std::string archive = zip_test::archive_bytes({{"a", "abc"}});
	EXPECT_EQ(DecodeError(archive, 1 << 30), "zip decoder cannot seek within the archive");
	EXPECT_EQ(DecodeError(archive, 3), "bad zip item header");
}

TEST(ZipDecoderTest, UnseekableArchive)
{
	const std::string archive = zip_test::archive_bytes({{"a", "abc"}, {"b", "def"}});
	memory_input in(archive, false);
	zip::decoder_interface decoder(&in);
	nio::filter_input* first = decoder.open_item(0);
	char got[3];
	ASSERT_EQ(first->read(got, 3), 3u);
	decoder.finish_item();
	try {
		decoder.open_item(0);
		FAIL();
	} catch (const basic::format_exception& e) {
		EXPECT_STREQ(e.message(), "zip decoder cannot seek within the archive");
	}
}

} // namespace
