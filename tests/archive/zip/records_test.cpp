#include "archive/zip/records.h"

#include <ctime>

#include <gtest/gtest.h>

#include "archive/archive_test_support.h"
#include "archive/basic/exception.h"
#include "archive/zip/data_descriptor.h"
#include "archive/zip/end_header.h"
#include "archive/zip/item_header.h"

namespace {

using archive_test::memory_input;
using archive_test::memory_output;

std::string Le16(uint16_t v)
{
	return {static_cast<char>(v), static_cast<char>(v >> 8)};
}

std::string Le32(uint32_t v)
{
	return Le16(static_cast<uint16_t>(v)) + Le16(static_cast<uint16_t>(v >> 16));
}

std::string Le64(uint64_t v)
{
	return Le32(static_cast<uint32_t>(v)) + Le32(static_cast<uint32_t>(v >> 32));
}

int64_t LocalTicks(int year, int month, int day, int hour, int minute, int second)
{
	std::tm t {};
	t.tm_year = year - 1900;
	t.tm_mon = month - 1;
	t.tm_mday = day;
	t.tm_hour = hour;
	t.tm_min = minute;
	t.tm_sec = second;
	t.tm_isdst = -1;
	return int64_t(mktime(&t)) * 10000000 + 116444736000000000;
}

// A central header with the given fields; sizes and offset as stored.
std::string Central(const std::string& name, const std::string& extra, uint8_t host = 0,
    uint32_t csize = 10, uint32_t usize = 20, uint32_t offset = 0, uint32_t external = 0,
    uint16_t flags = 0)
{
	std::string h = Le32(zip::kCentralSignature);
	h.push_back(20);
	h.push_back(static_cast<char>(host));
	h += Le16(20) + Le16(flags) + Le16(8) + Le16(0) + Le16(0x21) + Le32(0x12345678);
	h += Le32(csize) + Le32(usize) + Le16(static_cast<uint16_t>(name.size()))
	    + Le16(static_cast<uint16_t>(extra.size())) + Le16(0) + Le16(0) + Le16(0) + Le32(external)
	    + Le32(offset);
	return h + name + extra;
}

zip::item_header Read(const std::string& bytes)
{
	memory_input in(bytes);
	zip::item_header header;
	zip::read_item_header(in, header);
	return header;
}

std::string FormatError(const std::string& bytes)
{
	try {
		Read(bytes);
	} catch (const basic::exception& e) {
		return e.message();
	}
	return "no error";
}

TEST(DosTimeTest, OddSecondsRoundUp)
{
	const uint32_t dos = zip::dos_date_time(LocalTicks(2021, 6, 7, 13, 0, 59));
	const uint16_t time = static_cast<uint16_t>(dos);
	EXPECT_EQ(time >> 11, 13);
	EXPECT_EQ((time >> 5) & 0x3F, 1);
	EXPECT_EQ(time & 0x1F, 0);
	EXPECT_EQ(dos >> 16, uint32_t(7 | 6 << 5 | (2021 - 1980) << 9));
	EXPECT_EQ(zip::time_from_dos(static_cast<uint16_t>(dos >> 16), time),
	    LocalTicks(2021, 6, 7, 13, 1, 0));
}

TEST(DosTimeTest, YearsBefore1980HaveNoDate)
{
	const uint32_t dos = zip::dos_date_time(LocalTicks(1979, 12, 31, 10, 20, 30));
	EXPECT_EQ(dos >> 16, 0u);
	EXPECT_EQ((dos & 0xFFFF) >> 11, 10u);
}

TEST(ItemHeaderTest, LocalAndCentralRoundTrip)
{
	zip::item_header written;
	written.name = "dir/na\xC3\xAFve.txt";
	written.method = 8;
	written.crc = 0xDEADBEEF;
	written.compressed_size = 123;
	written.uncompressed_size = 456;
	written.local_offset = 789;
	written.external_attributes = 0x20;
	written.time = LocalTicks(2022, 2, 3, 4, 5, 6);
	written.comment = "note";
	memory_output out;
	zip::write_local_header(out, written);
	zip::write_central_header(out, written);

	memory_input in(out.fData);
	zip::item_header local;
	zip::read_item_header(in, local);
	EXPECT_FALSE(local.central);
	EXPECT_EQ(local.name, written.name);
	EXPECT_EQ(local.compressed_size, 123u);
	EXPECT_EQ(local.time, written.time);
	zip::item_header central;
	zip::read_item_header(in, central);
	EXPECT_TRUE(central.central);
	EXPECT_EQ(central.name, written.name);
	EXPECT_EQ(central.crc, 0xDEADBEEFu);
	EXPECT_EQ(central.local_offset, 789u);
	EXPECT_EQ(central.comment, "note");
	EXPECT_EQ(central.made_by, 20);
	// The OEM form of the name carries '_' for the missing character; the
	// Unicode name field restores it.
	EXPECT_NE(out.fData.find("dir/na\x8Bve.txt"), std::string::npos);
}

TEST(ItemHeaderTest, ExtraFieldsInAnyOrder)
{
	const std::string zip64 = Le16(1) + Le16(16) + Le64(0x100000000ull) + Le64(0x200000000ull);
	const std::string other = Le16(0x5455) + Le16(5) + std::string(5, 't');
	const std::string unicode
	    = Le16(0xA2A2) + Le16(9) + Le16('u' | '8' << 8) + Le16(5) + "\xC3\xA9t\xC3\xA9";
	zip::item_header a = Read(Central("x", other + zip64, 0, 0xFFFFFFFF, 0xFFFFFFFF));
	EXPECT_EQ(a.uncompressed_size, 0x100000000ull);
	EXPECT_EQ(a.compressed_size, 0x200000000ull);
	EXPECT_TRUE(a.zip64);
	zip::item_header b = Read(Central("x", zip64 + unicode, 0, 0xFFFFFFFF, 0xFFFFFFFF));
	EXPECT_EQ(b.compressed_size, 0x200000000ull);
	EXPECT_EQ(b.name, "\xC3\xA9t\xC3\xA9");
}

TEST(ItemHeaderTest, Zip64FieldHoldsOnlyTheValuesThatDoNotFit)
{
	// Only the offset is too large: the field holds the offset alone.
	const std::string field = Le16(1) + Le16(8) + Le64(0x123456789ull);
	const zip::item_header h = Read(Central("x", field, 0, 10, 20, 0xFFFFFFFF));
	EXPECT_EQ(h.local_offset, 0x123456789ull);
	EXPECT_EQ(h.uncompressed_size, 20u);
	// The positional form (every value at its place) is understood too.
	const std::string positional = Le16(1) + Le16(24) + Le64(1) + Le64(2) + Le64(0x987654321ull);
	EXPECT_EQ(Read(Central("x", positional, 0, 10, 20, 0xFFFFFFFF)).local_offset, 0x987654321ull);
}

TEST(ItemHeaderTest, UnicodeFieldWithoutUtf8RecordEmptiesTheName)
{
	const std::string field = Le16(0xA2A2) + Le16(6) + Le16(0x1234) + Le16(2) + "ab";
	EXPECT_EQ(Read(Central("name", field)).name, "");
	const std::string tooLong = Le16(0xA2A2) + Le16(6) + Le16(0x1234) + Le16(3) + "ab";
	EXPECT_EQ(FormatError(Central("name", tooLong)), "bad zip extra data");
	const std::string leftOver = Le16(0xA2A2) + Le16(3) + "abc";
	EXPECT_EQ(FormatError(Central("name", leftOver)), "zip extra data cannot be fully read");
}

TEST(ItemHeaderTest, MalformedRecords)
{
	EXPECT_EQ(FormatError("PK\x05\x06"), "bad zip item header");
	EXPECT_EQ(FormatError("PK"), "bad zip item header");
	EXPECT_EQ(
	    FormatError(Central("x", "").substr(0, 20)), "input is too short for zip item header");
	EXPECT_EQ(FormatError(Central("longname", "").substr(0, 48)),
	    "input stream is too short to complete a string");
	EXPECT_EQ(FormatError(Le32(zip::kSpanningSignature) + Central("x", "")), "bad zip item header");
	EXPECT_EQ(FormatError(Central("x", Le16(0x9901) + Le16(4) + "abcd")),
	    "zip extra data cannot be fully read");
	EXPECT_EQ(FormatError(Central("x", Le16(0x0017) + Le16(8) + Le16(3) + std::string(6, '\0'))),
	    "unknown zip strong encryption format");
	// A field claiming more than there is is not skipped: parsing goes on after its head.
	const std::string claim = Le16(0x7777) + Le16(200) + Le16(1) + Le16(8) + Le64(99);
	EXPECT_EQ(Read(Central("x", claim, 0, 10, 0xFFFFFFFF)).uncompressed_size, 99u);
}

TEST(ItemHeaderTest, SkipsSignatureRecordsAndMarkers)
{
	const std::string signature = Le32(zip::kDigitalSignature) + Le16(3) + "sig";
	EXPECT_EQ(Read(signature + Central("x", "")).name, "x");
	std::string local = Le32(zip::kLocalSignature) + Le16(20) + Le16(0) + Le16(0) + Le16(0)
	    + Le16(0x21) + Le32(0) + Le32(0) + Le32(0) + Le16(1) + Le16(0) + "y";
	const zip::item_header h = Read(Le32(zip::kDescriptorSignature) + local);
	EXPECT_TRUE(h.split_marker);
	EXPECT_TRUE(h.spanning_marker);
	EXPECT_EQ(h.name, "y");
}

TEST(ItemHeaderTest, NamesByHost)
{
	EXPECT_EQ(Read(Central("a\\b\\c.txt", "")).name, "a/b/c.txt");
	const zip::item_header dir = Read(Central("a\\b\\", ""));
	EXPECT_TRUE(dir.directory);
	EXPECT_EQ(dir.name, "a/b");
	// A Unix host keeps backslashes and its bytes are UTF-8.
	EXPECT_EQ(Read(Central("a\\b", "", 3)).name, "a\\b");
	EXPECT_EQ(Read(Central("\xC3\xA9", "", 3)).name, "\xC3\xA9");
	EXPECT_EQ(Read(Central("\x82", "", 0)).name, "\xC3\xA9");
	// The UTF-8 flag wins over the DOS host's code page.
	EXPECT_EQ(Read(Central("\xC3\xA9", "", 0, 10, 20, 0, 0, 0x0800)).name, "\xC3\xA9");
	EXPECT_TRUE(Read(Central("folder/", "")).directory);
	EXPECT_TRUE(Read(Central("a/folder", "", 0, 0, 0, 0, 0x10)).directory);
	EXPECT_EQ(Read(Central("folder//", "")).name, "folder");
}

TEST(ItemHeaderTest, NameAndExtraLimits)
{
	zip::item_header h;
	h.name = std::string(65535, 'n');
	memory_output out;
	EXPECT_NO_THROW(zip::write_local_header(out, h));
	h.directory = true;
	try {
		zip::write_local_header(out, h);
		FAIL();
	} catch (const basic::format_exception& e) {
		EXPECT_STREQ(e.message(), "zip item name is too long");
	}
	zip::item_header aes;
	aes.encryption = zip::item_header::kAes;
	aes.aes_key_length = 20;
	EXPECT_THROW(zip::write_local_header(out, aes), basic::format_exception);
	zip::item_header commented;
	commented.comment = std::string(65536, 'c');
	EXPECT_THROW(zip::write_central_header(out, commented), basic::format_exception);
}

TEST(ItemHeaderTest, Zip64FieldsWritten)
{
	zip::item_header h;
	h.name = "big";
	h.uncompressed_size = 0x100000000ull;
	h.compressed_size = 1000;
	h.local_offset = 0x200000000ull;
	memory_output out;
	zip::write_central_header(out, h);
	const zip::item_header back = Read(out.fData);
	EXPECT_EQ(back.uncompressed_size, 0x100000000ull);
	EXPECT_EQ(back.compressed_size, 1000u);
	EXPECT_EQ(back.local_offset, 0x200000000ull);
	EXPECT_EQ(out.fData[4], 45);
	EXPECT_EQ(back.version_needed, 45);
	// The field holds the two values that do not fit, in order.
	EXPECT_NE(out.fData.find(Le16(1) + Le16(16) + Le64(0x100000000ull) + Le64(0x200000000ull)),
	    std::string::npos);

	// A reserving local header keeps both sizes in its zip64 field from the start.
	zip::item_header local;
	local.name = "r";
	local.zip64 = true;
	const uint64_t first = zip::local_header_length(local);
	local.uncompressed_size = 0x1FFFFFFFFull;
	local.compressed_size = 0x100000010ull;
	EXPECT_EQ(zip::local_header_length(local), first);
	memory_output localOut;
	zip::write_local_header(localOut, local);
	const zip::item_header localBack = Read(localOut.fData);
	EXPECT_EQ(localBack.uncompressed_size, 0x1FFFFFFFFull);
	EXPECT_EQ(localBack.compressed_size, 0x100000010ull);
}

TEST(ItemHeaderTest, ReproducibleForm)
{
	zip::item_header h;
	h.name = "d";
	h.directory = true;
	h.reproducible = true;
	memory_output out;
	zip::write_central_header(out, h);
	EXPECT_EQ(out.fData.substr(4, 2), std::string(2, '\0'));
	EXPECT_EQ(out.fData.substr(38, 4), Le32(0x41FF0010));
	h.directory = false;
	memory_output file;
	zip::write_central_header(file, h);
	EXPECT_EQ(file.fData.substr(38, 4), Le32(0x81B60020));
}

std::string EndRecord(uint16_t entries, uint32_t size, uint32_t offset, const std::string& comment)
{
	return Le32(zip::kEndSignature) + Le16(0) + Le16(0) + Le16(entries) + Le16(entries) + Le32(size)
	    + Le32(offset) + Le16(static_cast<uint16_t>(comment.size())) + comment;
}

std::string LocateError(const std::string& bytes)
{
	memory_input in(bytes);
	zip::end_header end;
	try {
		zip::locate_end_header(in, end);
	} catch (const basic::exception& e) {
		return e.message();
	}
	return "no error";
}

TEST(EndHeaderTest, Locating)
{
	EXPECT_EQ(LocateError(std::string(21, '\0')), "cannot locate the zip end header group");
	{
		const std::string bytes
		    = std::string(100, 'x') + EndRecord(3, 40, 50, std::string(65535, 'c'));
		memory_input in(bytes);
		zip::end_header end;
		EXPECT_EQ(zip::locate_end_header(in, end), 100u);
		EXPECT_EQ(end.total_entries, 3u);
		EXPECT_EQ(end.comment.size(), 65535u);
	}
	EXPECT_EQ(LocateError(EndRecord(3, 40, 50, "") + std::string(65536, 'z')),
	    "cannot locate the zip end header group");
	{
		// The signature nearest the end wins, also inside a comment.
		const std::string inner = EndRecord(7, 0, 0, "");
		const std::string bytes = EndRecord(3, 40, 50, "") + inner + "tail";
		memory_input in(bytes);
		zip::end_header end;
		EXPECT_EQ(zip::locate_end_header(in, end), 22u);
		EXPECT_EQ(end.total_entries, 7u);
	}
}

TEST(EndHeaderTest, Zip64GroupRoundTrip)
{
	zip::end_header written;
	written.disk_entries = written.total_entries = 65535;
	written.directory_size = 1234;
	written.directory_offset = 5678;
	memory_output out;
	out.fData.assign(5678 + 1234, '\0');
	out.seek(out.fData.size());
	zip::write_end_headers(out, written);
	ASSERT_EQ(out.fData.size(), 5678u + 1234 + 56 + 20 + 22);
	memory_input in(out.fData);
	zip::end_header read;
	EXPECT_EQ(zip::locate_end_header(in, read), 5678u + 1234);
	EXPECT_EQ(read.total_entries, 65535u);
	EXPECT_EQ(read.directory_offset, 5678u);
	EXPECT_EQ(read.total_disks, 1u);

	zip::end_header small;
	small.total_entries = small.disk_entries = 65534;
	memory_output smallOut;
	zip::write_end_headers(smallOut, small);
	EXPECT_EQ(smallOut.fData.size(), 22u);
	zip::end_header commented;
	commented.comment = std::string(65536, 'c');
	EXPECT_THROW(zip::write_end_headers(smallOut, commented), basic::format_exception);
}

TEST(EndHeaderTest, AllOnesCountsWithoutALocatorStand)
{
	// 65,535 entries, written as other tools write them: no zip64 records at all.
	const std::string end = EndRecord(0xFFFF, 40, 30, "");
	const std::string bytes = std::string(70, 'x') + end;
	memory_input in(bytes);
	zip::end_header read;
	EXPECT_EQ(zip::locate_end_header(in, read), 70u);
	EXPECT_EQ(read.total_entries, 0xFFFFu);
	EXPECT_EQ(read.disk_entries, 0xFFFFu);
	EXPECT_EQ(read.directory_size, 40u);
	EXPECT_EQ(read.directory_offset, 30u);
	EXPECT_EQ(read.total_disks, 1u);
	// Fewer bytes before the end record than a locator takes.
	memory_input shortIn(std::string(3, 'x') + end);
	EXPECT_EQ(zip::locate_end_header(shortIn, read), 3u);
	EXPECT_EQ(read.total_entries, 0xFFFFu);
}

TEST(EndHeaderTest, BrokenZip64Records)
{
	const std::string end = EndRecord(0xFFFF, 0, 0, "");
	// A locator that points at no zip64 end record.
	const std::string locator = Le32(zip::kZip64LocatorSignature) + Le32(0) + Le64(0) + Le32(1);
	EXPECT_EQ(LocateError(std::string(30, 'x') + locator + end), "bad zip64 end header");
	const std::string far = Le32(zip::kZip64LocatorSignature) + Le32(0) + Le64(1u << 30) + Le32(1);
	EXPECT_EQ(LocateError(std::string(30, 'x') + far + end), "bad zip64 end header");
}

TEST(DataDescriptorTest, SignatureIsOptional)
{
	const std::string fields = Le32(0x11223344) + Le32(5) + Le32(6) + "next";
	for (const std::string& bytes : {Le32(zip::kDescriptorSignature) + fields, fields}) {
		memory_input in(bytes);
		zip::data_descriptor d;
		zip::read_data_descriptor(in, d, false);
		EXPECT_EQ(d.crc, 0x11223344u);
		EXPECT_EQ(d.compressed_size, 5u);
		EXPECT_EQ(d.uncompressed_size, 6u);
		EXPECT_EQ(in.get(), 'n');
	}
	memory_input zip64(Le32(1) + Le64(0x100000000ull) + Le64(2));
	zip::data_descriptor d;
	zip::read_data_descriptor(zip64, d, true);
	EXPECT_EQ(d.compressed_size, 0x100000000ull);
	memory_input cut("PK");
	try {
		zip::read_data_descriptor(cut, d, false);
		FAIL();
	} catch (const basic::format_exception& e) {
		EXPECT_STREQ(e.message(), "unexpected end of input in zip::read_data_descriptor");
	}
}

} // namespace
