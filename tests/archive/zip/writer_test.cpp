#include "archive/zip/writer.h"

#include <gtest/gtest.h>

#include "archive/archive_test_support.h"
#include "archive/basic/exception.h"
#include "archive/generic/directory.h"
#include "archive/generic/file.h"
#include "archive/generic/fork.h"
#include "archive/nio/pipe.h"
#include "archive/zip/end_header.h"
#include "archive/zip/item_header.h"
#include "archive/zip/records.h"
#include "archive/zip/writer_interface.h"
#include "archive/zip/zip_test_support.h"

namespace {

using archive_test::memory_input;
using archive_test::memory_output;
using archive_test::stream_output;
using zip_test::entry;

std::vector<zip::item_header> Centrals(const std::string& archive)
{
	memory_input in(archive);
	zip::end_header end;
	zip::locate_end_header(in, end);
	in.seek(end.directory_offset);
	std::vector<zip::item_header> result(end.total_entries);
	for (zip::item_header& h : result)
		zip::read_item_header(in, h);
	return result;
}

TEST(ZipWriterTest, EmptyArchiveIsOnlyTheEndRecord)
{
	memory_output out;
	out.write("prefix", 6);
	zip_test::write_archive(out, {});
	ASSERT_EQ(out.fData.size(), 6u + 22);
	memory_input in(out.fData);
	zip::end_header end;
	EXPECT_EQ(zip::locate_end_header(in, end), 6u);
	EXPECT_EQ(end.total_entries, 0u);
	EXPECT_EQ(end.directory_size, 0u);
	EXPECT_EQ(end.directory_offset, 6u);
}

TEST(ZipWriterTest, WritesFilesAndFoldersThatReadBack)
{
	const std::string big = archive_test::sample_bytes(300000, 1);
	const std::vector<entry> entries = {
	    {"docs", "", true},
	    {"docs/readme.txt", "hello"},
	    {"big.json", big},
	    {"empty", ""},
	    {"caf\xC3\xA9.txt", "accent"},
	};
	for (const int32_t method : {0, 8, 9}) {
		zip_test::options o;
		o.method = method;
		const std::string archive = zip_test::archive_bytes(entries, o);
		const auto got = zip_test::extract_all(archive);
		ASSERT_EQ(got.size(), entries.size());
		for (size_t i = 0; i < entries.size(); ++i) {
			EXPECT_EQ(got[i].name, entries[i].name);
			EXPECT_EQ(got[i].directory, entries[i].directory);
			EXPECT_EQ(got[i].data, entries[i].data) << entries[i].name;
		}
		const auto central = Centrals(archive);
		EXPECT_EQ(central[2].method, method);
		// An empty fork is stored whatever the method.
		EXPECT_EQ(central[3].method, 0);
		EXPECT_EQ(central[3].compressed_size, 0u);
		if (method == 9) {
			EXPECT_EQ(central[2].version_needed, 21);
		}
	}
}

TEST(ZipWriterTest, FileWithoutForkLeavesNoTrace)
{
	memory_output out;
	{
		zip::writer_interface writer(&out);
		writer.start();
		writer.put(generic::file("lonely"));
		writer.put(generic::file("kept"));
		writer.put(generic::fork("kept"));
		generic::element* published = writer.step();
		ASSERT_TRUE(published && published->as_fork());
		EXPECT_EQ(published->name(), "kept");
		memory_input data("abc");
		published->as_fork()->set_stream(&data);
		writer.proceed();
		writer.wait_done();
		EXPECT_EQ(writer.step(), nullptr);
		writer.finish();
	}
	const auto central = Centrals(out.fData);
	ASSERT_EQ(central.size(), 1u);
	EXPECT_EQ(central[0].name, "kept");
	EXPECT_EQ(central[0].local_offset, 0u);
}

TEST(ZipWriterTest, UnseekableOutputUsesDataDescriptors)
{
	stream_output out;
	zip_test::write_archive(out, {{"a.txt", archive_test::sample_bytes(5000, 2)}, {"b", "x"}});
	memory_input in(out.fData);
	zip::item_header local;
	zip::read_item_header(in, local);
	EXPECT_TRUE(local.flags & zip::item_header::kDataDescriptor);
	EXPECT_EQ(local.crc, 0u);
	EXPECT_EQ(local.compressed_size, 0u);
	EXPECT_EQ(local.uncompressed_size, 0u);
	const auto central = Centrals(out.fData);
	ASSERT_EQ(central.size(), 2u);
	EXPECT_TRUE(central[1].flags & zip::item_header::kDataDescriptor);
	EXPECT_EQ(central[1].uncompressed_size, 1u);
	const auto got = zip_test::extract_all(out.fData);
	ASSERT_EQ(got.size(), 2u);
	EXPECT_EQ(got[1].data, "x");
}

TEST(ZipWriterTest, SeekableOutputRewritesTheLocalHeader)
{
	const std::string archive = zip_test::archive_bytes({{"a", "some data"}});
	memory_input in(archive);
	zip::item_header local;
	zip::read_item_header(in, local);
	EXPECT_FALSE(local.flags & zip::item_header::kDataDescriptor);
	EXPECT_EQ(local.uncompressed_size, 9u);
	EXPECT_NE(local.crc, 0u);
}

TEST(ZipWriterTest, EntriesOfUnknownSizeReserveTheirZip64Field)
{
	for (const bool seekable : {true, false}) {
		std::unique_ptr<memory_output> out
		    = seekable ? std::make_unique<memory_output>() : std::make_unique<stream_output>();
		zip_test::write_archive(*out, {{"unknown", "abc", false, -1}, {"known", "abc"}});
		memory_input in(out->fData);
		zip::item_header first;
		zip::read_item_header(in, first);
		EXPECT_TRUE(first.zip64);
		EXPECT_EQ(first.version_needed, 45);
		const auto central = Centrals(out->fData);
		EXPECT_FALSE(central[1].zip64);
		if (!seekable) {
			// Its descriptor carries 8-byte sizes.
			const size_t at = out->fData.find("PK\x07\x08");
			ASSERT_NE(at, std::string::npos);
			EXPECT_EQ(out->fData.substr(at + 24, 4), std::string("PK\x03\x04"));
		} else {
			EXPECT_EQ(first.uncompressed_size, 3u);
		}
		const auto got = zip_test::extract_all(out->fData);
		ASSERT_EQ(got.size(), 2u);
		EXPECT_EQ(got[0].data, "abc");
		EXPECT_EQ(got[1].data, "abc");
	}
}

TEST(ZipWriterTest, ReproducibleForm)
{
	zip_test::options o;
	o.reproducible = true;
	const std::vector<entry> entries
	    = {{"d", "", true}, {"f", "data", false, zip_test::entry::kFromData, 0, 0x01}};
	const std::string a = zip_test::archive_bytes(entries, o);
	const std::string b = zip_test::archive_bytes(entries, o);
	EXPECT_EQ(a, b);
	const auto central = Centrals(a);
	EXPECT_EQ(central[0].made_by, 0);
	EXPECT_EQ(central[0].external_attributes, 0x41FF0010u);
	EXPECT_EQ(central[1].external_attributes, 0x81B60020u);
}

TEST(ZipWriterTest, AttributesAndTimesAreStored)
{
	const int64_t when = (int64_t(1600000000) * 10000000) + 116444736000000000;
	const std::string archive = zip_test::archive_bytes(
	    {{"f", "x", false, zip_test::entry::kFromData, when, 0x21 | 0x40}});
	archive_test::memory_input in(archive);
	const auto listed = zip_test::list_archive(in);
	ASSERT_EQ(listed.size(), 2u);
	EXPECT_EQ(listed[0].attributes, 0x21u);
	EXPECT_EQ(listed[0].time, when);
}

TEST(ZipWriterTest, FailuresReachFinish)
{
	memory_output out;
	zip::writer_interface writer(&out);
	writer.set_compression({}, 14, -1, 5);
	writer.start();
	writer.put(generic::file("f"));
	writer.put(generic::fork("f"));
	generic::element* published = writer.step();
	ASSERT_TRUE(published && published->as_fork());
	memory_input data("abc");
	published->as_fork()->set_stream(&data);
	writer.proceed();
	writer.wait_done();
	EXPECT_EQ(writer.step(), nullptr);
	try {
		writer.finish();
		FAIL();
	} catch (const basic::format_exception& e) {
		EXPECT_STREQ(e.message(), "unsupported zip compression method");
	}
}

TEST(ZipWriterTest, MultipleEncryptionIsRefused)
{
	memory_output out;
	zip::writer_interface writer(&out);
	basic::buffer<generic::writer_settings::encryption_entry> two(2);
	two[0] = {1, 0};
	two[1] = {2, 32};
	writer.set_encryption(0, "secret", two);
	writer.start();
	writer.put(generic::file("f"));
	writer.put(generic::fork("f"));
	EXPECT_EQ(writer.step(), nullptr);
	try {
		writer.finish();
		FAIL();
	} catch (const basic::format_exception& e) {
		EXPECT_STREQ(e.message(), "multiple encryption is not available");
	}
}

TEST(ZipWriterTest, StreamingThroughAPipeLikeTheCallInterface)
{
	memory_output out;
	const std::string data = archive_test::sample_bytes(500000, 4);
	{
		zip::writer_interface writer(&out);
		writer.start();
		nio::pipe items;
		writer.put(generic::file("streamed"));
		generic::fork fork("streamed");
		fork.set_uncompressed_size(1);
		writer.put(fork);
		generic::element* published = writer.step();
		ASSERT_TRUE(published && published->as_fork());
		published->as_fork()->set_stream(&items);
		items.open();
		writer.proceed();
		for (size_t at = 0; at < data.size(); at += 10000)
			items.write(data.data() + at, std::min<size_t>(10000, data.size() - at));
		items.finish();
		writer.wait_done();
		EXPECT_EQ(writer.step(), nullptr);
		writer.finish();
	}
	const auto got = zip_test::extract_all(out.fData);
	ASSERT_EQ(got.size(), 1u);
	EXPECT_EQ(got[0].data, data);
}

TEST(ZipWriterTest, DestroyingAWriterThatWaitsForDataStopsIt)
{
	memory_output out;
	nio::pipe items;
	{
		zip::writer_interface writer(&out);
		writer.start();
		writer.put(generic::file("f"));
		writer.put(generic::fork("f"));
		generic::element* published = writer.step();
		ASSERT_TRUE(published && published->as_fork());
		published->as_fork()->set_stream(&items);
		items.open();
		writer.proceed();
		items.write("abc", 3);
	}
	SUCCEED();
}

} // namespace
