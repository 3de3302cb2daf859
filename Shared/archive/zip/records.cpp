#include "archive/zip/records.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>

#include "archive/basic/code_page.h"
#include "archive/basic/exception.h"
#include "archive/basic/time_record.h"
#include "archive/nio/infinite_output.h"
#include "archive/nio/input.h"
#include "archive/nio/output.h"
#include "archive/zip/data_descriptor.h"
#include "archive/zip/end_header.h"
#include "archive/zip/item_header.h"

namespace zip {

namespace {

constexpr uint32_t kMax16 = 0xFFFF;
// Fixed parts after the signature.
constexpr size_t kLocalFixed = 26;
constexpr size_t kCentralFixed = 42;
constexpr size_t kEndFixed = 18;
constexpr size_t kZip64EndFixed = 52;
constexpr size_t kLocatorFixed = 16;
// End record plus the longest comment.
constexpr uint64_t kEndRecord = 22;
constexpr uint64_t kEndSearch = kEndRecord + 65535;
constexpr uint64_t kZip64RecordRest = 44;
constexpr uint16_t kZip64Version = 45;
constexpr uint16_t kDeflate64Version = 21;
constexpr uint16_t kBaseVersion = 20;
constexpr int32_t kAesMethod = 99;
constexpr uint32_t kDosDirectory = 0x10;
// The reproducible form's external attributes: Unix 040777 with the folder
// bit, Unix 0100666 with the archive bit.
constexpr uint32_t kReproducibleDirectory = 0x41FF0010;
constexpr uint32_t kReproducibleFile = 0x81B60020;
constexpr uint16_t kUnicodeTag = 'u' | '8' << 8;

size_t ReadFully(nio::input& source, void* destination, size_t n)
{
	size_t done = 0;
	while (done < n) {
		const size_t got = source.read(static_cast<char*>(destination) + done, n - done);
		if (got == 0)
			break;
		done += got;
	}
	return done;
}

uint16_t Le16(const uint8_t* p)
{
	return static_cast<uint16_t>(p[0] | p[1] << 8);
}

uint32_t Le32(const uint8_t* p)
{
	return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint64_t Le64(const uint8_t* p)
{
	return uint64_t(Le32(p)) | uint64_t(Le32(p + 4)) << 32;
}

void Put16(std::string& out, uint16_t v)
{
	out.push_back(static_cast<char>(v));
	out.push_back(static_cast<char>(v >> 8));
}

void Put32(std::string& out, uint32_t v)
{
	Put16(out, static_cast<uint16_t>(v));
	Put16(out, static_cast<uint16_t>(v >> 16));
}

void Put64(std::string& out, uint64_t v)
{
	Put32(out, static_cast<uint32_t>(v));
	Put32(out, static_cast<uint32_t>(v >> 32));
}

uint32_t Cap32(uint64_t v)
{
	return v >= kMax32 ? 0xFFFFFFFFu : static_cast<uint32_t>(v);
}

bool HasHighByte(std::string_view text)
{
	return std::any_of(text.begin(), text.end(), [](char c) { return (c & 0x80) != 0; });
}

uint32_t ReadSignature(nio::input& source, size_t& got)
{
	uint8_t b[4] = {};
	got = ReadFully(source, b, 4);
	return Le32(b);
}

// The name as stored: in the OEM code page unless the host is Unix, a
// directory with one trailing '/'.
std::string StoredName(const item_header& header)
{
	std::string stored = header.host == item_header::kHostUnix
	    ? header.name
	    : basic::utf8_to_code_page(header.name, basic::kOemCodePage);
	if (header.directory)
		stored.push_back('/');
	return stored;
}

// The zip64 field of a local header holds both sizes; a central one holds the
// values that do not fit their fields, in order.
void AppendZip64(std::string& extra, const item_header& header, bool local)
{
	std::string data;
	if (local) {
		if (!(header.zip64 || header.uncompressed_size >= kMax32
		        || header.compressed_size >= kMax32))
			return;
		Put64(data, header.uncompressed_size);
		Put64(data, header.compressed_size);
	} else {
		if (header.uncompressed_size >= kMax32)
			Put64(data, header.uncompressed_size);
		if (header.compressed_size >= kMax32)
			Put64(data, header.compressed_size);
		if (header.local_offset >= kMax32)
			Put64(data, header.local_offset);
		if (header.disk_start >= kMax16)
			Put32(data, header.disk_start);
		if (data.empty())
			return;
	}
	Put16(extra, kZip64Field);
	Put16(extra, static_cast<uint16_t>(data.size()));
	extra += data;
}

void AppendUnicodeName(std::string& extra, const item_header& header)
{
	if (header.host == item_header::kHostUnix || !HasHighByte(header.name))
		return;
	const size_t length = header.name.size();
	if (length + 4 > kMax16)
		throw basic::format_exception("zip extra data is too long");
	Put16(extra, kUnicodeNameField);
	Put16(extra, static_cast<uint16_t>(length + 4));
	Put16(extra, kUnicodeTag);
	Put16(extra, static_cast<uint16_t>(length));
	extra += header.name;
}

void AppendAes(std::string& extra, const item_header& header)
{
	if (header.encryption != item_header::kAes)
		return;
	const int64_t key = header.aes_key_length;
	if (key != 16 && key != 24 && key != 32)
		throw basic::format_exception("bad AES key size");
	Put16(extra, kAesField);
	Put16(extra, 7);
	Put16(extra, 2);
	Put16(extra, 0x4541);
	extra.push_back(static_cast<char>(key / 8 - 1));
	Put16(extra, static_cast<uint16_t>(header.method));
}

void ReadZip64Field(const uint8_t* data, size_t size, item_header& header)
{
	const bool wantU = header.uncompressed_size == kMax32;
	const bool wantC = header.compressed_size == kMax32;
	const bool wantO = header.local_offset == kMax32;
	const bool wantD = header.disk_start == kMax16;
	const size_t sequential = 8 * (wantU + wantC + wantO) + 4 * wantD;
	const size_t positional = wantD ? 28 : wantO ? 24 : wantC ? 16 : wantU ? 8 : 0;
	header.zip64 = true;
	if (size >= positional && positional > sequential) {
		// Every value at its own place, as older writers of this format put them.
		if (wantU)
			header.uncompressed_size = Le64(data);
		if (wantC)
			header.compressed_size = Le64(data + 8);
		if (wantO)
			header.local_offset = Le64(data + 16);
		if (wantD)
			header.disk_start = Le32(data + 24);
		return;
	}
	size_t at = 0;
	if (wantU && size >= at + 8) {
		header.uncompressed_size = Le64(data + at);
		at += 8;
	}
	if (wantC && size >= at + 8) {
		header.compressed_size = Le64(data + at);
		at += 8;
	}
	if (wantO && size >= at + 8) {
		header.local_offset = Le64(data + at);
		at += 8;
	}
	if (wantD && size >= at + 4)
		header.disk_start = Le32(data + at);
}

void ReadUnicodeName(const uint8_t* data, size_t size, item_header& header)
{
	std::string name;
	size_t at = 0;
	while (size - at >= 4) {
		const uint16_t tag = Le16(data + at);
		const uint16_t length = Le16(data + at + 2);
		at += 4;
		if (length > size - at)
			throw basic::format_exception("bad zip extra data");
		if (tag == kUnicodeTag)
			name.assign(reinterpret_cast<const char*>(data + at), length);
		at += length;
	}
	if (at != size)
		throw basic::format_exception("zip extra data cannot be fully read");
	header.name = std::move(name);
}

} // namespace

uint32_t dos_date_time(int64_t time)
{
	int64_t seconds = time == 0 ? 0 : (time - basic::kUnixEpochTicks) / basic::kTicksPerSecond;
	if (seconds & 1)
		++seconds;
	std::tm local {};
	if (!basic::local_time(seconds, local))
		return uint32_t(0x0021) << 16;
	const uint32_t dosTime
	    = static_cast<uint32_t>(local.tm_sec / 2 | local.tm_min << 5 | local.tm_hour << 11);
	const int year = local.tm_year + 1900;
	uint32_t dosDate = 0;
	if (year >= 1980)
		dosDate
		    = static_cast<uint32_t>(local.tm_mday | (local.tm_mon + 1) << 5 | (year - 1980) << 9)
		    & 0xFFFF;
	return dosDate << 16 | (dosTime & 0xFFFF);
}

int64_t time_from_dos(uint16_t date, uint16_t time)
{
	std::tm local {};
	local.tm_sec = (time & 0x1F) * 2;
	local.tm_min = (time >> 5) & 0x3F;
	local.tm_hour = time >> 11;
	local.tm_mday = date & 0x1F;
	local.tm_mon = ((date >> 5) & 0x0F) - 1;
	local.tm_year = 1980 + (date >> 9) - 1900;
	const int64_t seconds = basic::make_local_time(local);
	return seconds * basic::kTicksPerSecond + basic::kUnixEpochTicks;
}

void read_item_header(nio::input& source, item_header& header)
{
	size_t got;
	uint32_t signature = ReadSignature(source, got);
	if (got == 4 && signature == kDescriptorSignature)
		header.split_marker = true;
	bool spanning = header.split_marker;
	if (!header.split_marker) {
		if (got < 4)
			throw basic::format_exception("bad zip item header");
		spanning = signature == kSpanningSignature;
	}
	if (spanning) {
		header.spanning_marker = true;
		signature = ReadSignature(source, got);
		if (got < 4)
			throw basic::format_exception("bad zip item header");
	}
	if (signature == kDigitalSignature) {
		uint8_t size[2] = {};
		ReadFully(source, size, 2);
		source.skip(Le16(size));
		signature = ReadSignature(source, got);
		if (got < 4)
			throw basic::format_exception("bad zip item header");
	}
	if (signature == kCentralSignature) {
		if (header.spanning_marker)
			throw basic::format_exception("bad zip item header");
		header.central = true;
	} else if (signature == kLocalSignature) {
		header.central = false;
	} else {
		throw basic::format_exception("bad zip item header");
	}

	uint8_t fixed[kCentralFixed];
	const size_t want = header.central ? kCentralFixed : kLocalFixed;
	if (ReadFully(source, fixed, want) != want)
		throw basic::format_exception("input is too short for zip item header");
	const uint8_t* p = fixed;
	if (header.central) {
		header.made_by = p[0];
		header.host = p[1];
		p += 2;
	} else {
		header.host = item_header::kHostDos;
	}
	header.version_needed = Le16(p);
	header.flags = Le16(p + 2);
	header.method = Le16(p + 4);
	if (header.flags & item_header::kEncrypted)
		header.encryption
		    = header.method == kAesMethod ? item_header::kAes : item_header::kTraditional;
	else
		header.encryption = item_header::kNoEncryption;
	const uint16_t dosTime = Le16(p + 6);
	const uint16_t dosDate = Le16(p + 8);
	header.time = time_from_dos(dosDate, dosTime);
	header.check_byte = static_cast<uint8_t>(dosTime >> 8);
	if (const uint32_t crc = Le32(p + 10))
		header.crc = crc;
	header.compressed_size = Le32(p + 14);
	header.uncompressed_size = Le32(p + 18);
	const uint16_t nameLength = Le16(p + 22);
	const uint16_t extraLength = Le16(p + 24);
	uint16_t commentLength = 0;
	if (header.central) {
		commentLength = Le16(p + 26);
		header.disk_start = Le16(p + 28);
		header.internal_attributes = Le16(p + 30);
		header.external_attributes = Le32(p + 32);
		header.local_offset = Le32(p + 36);
	}
	read_item_name(source, header, nameLength);
	read_item_extra(source, header, extraLength);
	if (commentLength)
		header.comment = basic::read_text(source, basic::kUtf8CodePage, commentLength);
}

void read_item_name(nio::input& source, item_header& header, uint32_t length)
{
	const std::string bytes = basic::read_text(source, basic::kUtf8CodePage, length);
	// Names flagged as UTF-8 are UTF-8 whatever host wrote them.
	const bool utf8
	    = header.host == item_header::kHostUnix || (header.flags & item_header::kUtf8Name);
	std::string name = utf8 ? bytes : basic::code_page_to_utf8(bytes, basic::kOemCodePage);
	header.directory = (!name.empty() && name.back() == '/')
	    || (header.host == item_header::kHostDos && (header.external_attributes & kDosDirectory));
	if (header.host != item_header::kHostUnix && name.find('/') == std::string::npos) {
		header.directory = !name.empty() && name.back() == '\\';
		std::replace(name.begin(), name.end(), '\\', '/');
	}
	while (!name.empty() && name.back() == '/')
		name.pop_back();
	header.name = std::move(name);
}

void read_item_extra(nio::input& source, item_header& header, uint32_t length)
{
	std::string extra(length, '\0');
	if (ReadFully(source, extra.data(), length) != length)
		throw basic::format_exception("input is too short for zip item header");
	header.extra = extra;
	const auto* bytes = reinterpret_cast<const uint8_t*>(header.extra.data());
	size_t at = 0;
	while (length - at >= 4) {
		const uint16_t id = Le16(bytes + at);
		const uint16_t size = Le16(bytes + at + 2);
		at += 4;
		// A field that claims more than is left is not skipped.
		if (size > length - at)
			continue;
		const uint8_t* data = bytes + at;
		switch (id) {
		case kZip64Field:
			ReadZip64Field(data, size, header);
			break;
		case kStrongEncryptionField: {
			if (size < 2)
				throw basic::format_exception("zip extra data cannot be fully read");
			if (Le16(data) != 2)
				throw basic::format_exception("unknown zip strong encryption format");
			if (size < 8)
				throw basic::format_exception("zip extra data cannot be fully read");
			if (Le16(data + 6) & 1)
				header.encryption = Le16(data + 2);
			break;
		}
		case kAesField:
			if (size < 7)
				throw basic::format_exception("zip extra data cannot be fully read");
			header.aes_version = Le16(data);
			header.method = Le16(data + 5);
			header.aes_key_length = data[4] * 8 + 8;
			break;
		case kUnicodeNameField:
			ReadUnicodeName(data, size, header);
			break;
		default:
			break;
		}
		at += size;
	}
}

void write_item_fields(nio::output& target, item_header& header, bool local)
{
	const std::string stored = StoredName(header);
	if (stored.size() > kMax16)
		throw basic::format_exception("zip item name is too long");
	std::string extra;
	AppendZip64(extra, header, local);
	const bool zip64 = !extra.empty();
	AppendUnicodeName(extra, header);
	AppendAes(extra, header);
	if (extra.size() > kMax16)
		throw basic::format_exception("zip extra data is too long");
	header.extra = extra;

	const uint16_t needed = zip64 || header.zip64 ? kZip64Version
	    : header.method == kDeflate64             ? kDeflate64Version
	                                              : kBaseVersion;
	const uint32_t dos = dos_date_time(header.time);
	header.check_byte = static_cast<uint8_t>((dos & 0xFFFF) >> 8);
	// A local header with a zip64 field keeps its sizes there alone.
	const bool sizesAside = local && zip64;
	target.write_le16(needed);
	target.write_le16(header.flags);
	target.write_le16(
	    static_cast<uint16_t>(header.encryption == item_header::kAes ? kAesMethod : header.method));
	target.write_le16(static_cast<uint16_t>(dos));
	target.write_le16(static_cast<uint16_t>(dos >> 16));
	target.write_le32(header.crc);
	target.write_le32(sizesAside ? 0xFFFFFFFFu : Cap32(header.compressed_size));
	target.write_le32(sizesAside ? 0xFFFFFFFFu : Cap32(header.uncompressed_size));
	target.write_le16(static_cast<uint16_t>(stored.size()));
	target.write_le16(static_cast<uint16_t>(header.extra.size()));
}

void write_item_name(nio::output& target, const item_header& header)
{
	const std::string stored = StoredName(header);
	target.write(stored.data(), stored.size());
}

void write_local_header(nio::output& target, item_header& header)
{
	target.write_le32(kLocalSignature);
	write_item_fields(target, header, true);
	write_item_name(target, header);
	target.write(header.extra.data(), header.extra.size());
}

void write_central_header(nio::output& target, item_header& header)
{
	if (header.comment.size() > kMax16)
		throw basic::format_exception("zip item comment is too long");
	target.write_le32(kCentralSignature);
	uint8_t madeBy = 0;
	uint8_t host = 0;
	if (!header.reproducible) {
		const bool large = header.uncompressed_size >= kMax32 || header.compressed_size >= kMax32
		    || header.local_offset >= kMax32 || header.disk_start >= kMax16;
		madeBy = large                    ? kZip64Version
		    : header.method == kDeflate64 ? kDeflate64Version
		                                  : kBaseVersion;
		host = header.host;
	}
	const uint8_t madeByBytes[2] = {madeBy, host};
	target.write(madeByBytes, 2);
	write_item_fields(target, header, false);
	target.write_le16(static_cast<uint16_t>(header.comment.size()));
	target.write_le16(static_cast<uint16_t>(std::min<uint32_t>(header.disk_start, kMax16)));
	target.write_le16(static_cast<uint16_t>(header.internal_attributes));
	uint32_t external = header.external_attributes;
	if (header.reproducible)
		external = header.directory ? kReproducibleDirectory : kReproducibleFile;
	target.write_le32(external);
	target.write_le32(Cap32(header.local_offset));
	write_item_name(target, header);
	target.write(header.extra.data(), header.extra.size());
	target.write(header.comment.data(), header.comment.size());
}

uint64_t local_header_length(const item_header& header)
{
	item_header copy = header;
	nio::infinite_output counter;
	write_local_header(counter, copy);
	return counter.size();
}

void read_end_header(nio::input& source, end_header& end)
{
	uint8_t fixed[4 + kEndFixed];
	if (ReadFully(source, fixed, sizeof(fixed)) != sizeof(fixed) || Le32(fixed) != kEndSignature)
		throw basic::format_exception("bad zip end header");
	const uint8_t* p = fixed + 4;
	end.this_disk = Le16(p);
	end.directory_disk = Le16(p + 2);
	end.disk_entries = Le16(p + 4);
	end.total_entries = Le16(p + 6);
	end.directory_size = Le32(p + 8);
	end.directory_offset = Le32(p + 12);
	const uint16_t commentLength = Le16(p + 16);
	end.comment.assign(commentLength, '\0');
	end.comment.resize(ReadFully(source, end.comment.data(), commentLength));
}

uint64_t read_zip64_end_locator(nio::input& source, end_header& end)
{
	uint8_t fixed[4 + kLocatorFixed];
	if (ReadFully(source, fixed, sizeof(fixed)) != sizeof(fixed)
	    || Le32(fixed) != kZip64LocatorSignature)
		throw basic::format_exception("bad zip64 end locator");
	end.zip64_disk = Le32(fixed + 4);
	end.total_disks = Le32(fixed + 16);
	return Le64(fixed + 8);
}

void read_zip64_end_header(nio::input& source, end_header& end)
{
	uint8_t fixed[4 + kZip64EndFixed];
	if (ReadFully(source, fixed, sizeof(fixed)) != sizeof(fixed)
	    || Le32(fixed) != kZip64EndSignature)
		throw basic::format_exception("bad zip64 end header");
	const uint64_t rest = Le64(fixed + 4);
	const uint8_t* p = fixed + 16;
	if (end.this_disk == kMax16)
		end.this_disk = Le32(p);
	if (end.directory_disk == kMax16)
		end.directory_disk = Le32(p + 4);
	if (end.disk_entries == kMax16)
		end.disk_entries = Le64(p + 8);
	if (end.total_entries == kMax16)
		end.total_entries = Le64(p + 16);
	if (end.directory_size == kMax32)
		end.directory_size = Le64(p + 24);
	if (end.directory_offset == kMax32)
		end.directory_offset = Le64(p + 32);
	if (rest > kZip64RecordRest)
		source.skip(rest - kZip64RecordRest);
}

uint64_t locate_end_header(nio::input& source, end_header& end)
{
	const uint64_t length = source.size();
	if (length == nio::kUnknown || length < kEndRecord)
		throw basic::format_exception("cannot locate the zip end header group");
	uint64_t position = length - kEndRecord;
	uint8_t signature[4] = {};
	if (!source.seek(position) || ReadFully(source, signature, 4) != 4
	    || Le32(signature) != kEndSignature) {
		const uint64_t window = std::min(length, kEndSearch);
		std::string tail(static_cast<size_t>(window), '\0');
		if (!source.seek(length - window)
		    || ReadFully(source, tail.data(), tail.size()) != tail.size())
			throw basic::format_exception("cannot locate the zip end header group");
		const auto* bytes = reinterpret_cast<const uint8_t*>(tail.data());
		size_t at = static_cast<size_t>(window - kEndRecord);
		for (;;) {
			if (Le32(bytes + at) == kEndSignature)
				break;
			if (at == 0)
				throw basic::format_exception("cannot locate the zip end header group");
			--at;
		}
		position = length - window + at;
	}
	if (!source.seek(position))
		throw basic::format_exception("cannot locate the zip end header group");
	read_end_header(source, end);
	end.total_disks = 1;
	end.zip64_disk = 0;
	const bool zip64 = end.this_disk == kMax16 || end.directory_disk == kMax16
	    || end.disk_entries == kMax16 || end.total_entries == kMax16 || end.directory_size == kMax32
	    || end.directory_offset == kMax32;
	if (!zip64)
		return position;
	// An all-ones count is also a true count of 65,535, which writers store without zip64
	// records: only a locator in its place makes the record's values the ones that hold.
	uint8_t locator[4] = {};
	if (position < 4 + kLocatorFixed || !source.seek(position - (4 + kLocatorFixed))
	    || ReadFully(source, locator, 4) != 4 || Le32(locator) != kZip64LocatorSignature
	    || !source.seek(position - (4 + kLocatorFixed)))
		return position;
	const uint64_t record = read_zip64_end_locator(source, end);
	if (!source.seek(record))
		throw basic::format_exception("bad zip64 end header");
	read_zip64_end_header(source, end);
	return record;
}

void write_end_headers(nio::output& target, const end_header& end)
{
	if (end.comment.size() > kMax16)
		throw basic::format_exception("zip file comment is too long");
	const bool zip64 = end.this_disk > 0xFFFE || end.directory_disk > 0xFFFE
	    || end.disk_entries > 0xFFFE || end.total_entries > 0xFFFE
	    || end.directory_size > 0xFFFFFFFE || end.directory_offset > 0xFFFFFFFE;
	if (zip64) {
		const uint64_t record = target.tell();
		target.write_le32(kZip64EndSignature);
		target.write_le64(kZip64RecordRest);
		target.write_le16(kZip64Version);
		target.write_le16(kZip64Version);
		target.write_le32(0);
		target.write_le32(0);
		target.write_le64(end.disk_entries);
		target.write_le64(end.total_entries);
		target.write_le64(end.directory_size);
		target.write_le64(end.directory_offset);
		target.write_le32(kZip64LocatorSignature);
		target.write_le32(0);
		target.write_le64(record);
		target.write_le32(end.total_disks);
	}
	const auto count = [](uint64_t v) { return static_cast<uint16_t>(v <= 0xFFFE ? v : 0xFFFF); };
	target.write_le32(kEndSignature);
	target.write_le16(0);
	target.write_le16(0);
	target.write_le16(count(end.disk_entries));
	target.write_le16(count(end.total_entries));
	target.write_le32(Cap32(end.directory_size));
	target.write_le32(Cap32(end.directory_offset));
	target.write_le16(static_cast<uint16_t>(end.comment.size()));
	target.write(end.comment.data(), end.comment.size());
}

void read_data_descriptor(nio::input& source, data_descriptor& descriptor, bool zip64)
{
	uint8_t signature[4];
	if (ReadFully(source, signature, 4) != 4)
		throw basic::format_exception("unexpected end of input in zip::read_data_descriptor");
	if (Le32(signature) != kDescriptorSignature)
		source.unread(signature, 4);
	uint8_t fields[20];
	const size_t want = zip64 ? 20 : 12;
	if (ReadFully(source, fields, want) != want)
		throw basic::format_exception("unexpected end of input in zip::read_data_descriptor");
	descriptor.crc = Le32(fields);
	descriptor.compressed_size = zip64 ? Le64(fields + 4) : Le32(fields + 4);
	descriptor.uncompressed_size = zip64 ? Le64(fields + 12) : Le32(fields + 8);
}

void write_data_descriptor(nio::output& target, const data_descriptor& descriptor, bool zip64)
{
	target.write_le32(kDescriptorSignature);
	target.write_le32(descriptor.crc);
	if (zip64) {
		target.write_le64(descriptor.compressed_size);
		target.write_le64(descriptor.uncompressed_size);
	} else {
		target.write_le32(static_cast<uint32_t>(descriptor.compressed_size));
		target.write_le32(static_cast<uint32_t>(descriptor.uncompressed_size));
	}
}

} // namespace zip
