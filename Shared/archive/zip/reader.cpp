#include "archive/zip/reader.h"

#include "archive/basic/exception.h"
#include "archive/zip/end_header.h"
#include "archive/zip/input.h"
#include "archive/zip/item_header.h"
#include "archive/zip/records.h"

namespace zip {

reader::reader(nio::input* archive)
    : generic::reader(archive)
{
}

reader::~reader()
{
	stop();
}

void reader::run()
{
	try {
		if (fSequential)
			_ListSequential();
		else
			_ListCentral();
		wait_to_proceed();
		produce(nullptr);
	} catch (...) {
		// Wakes a caller waiting in next(); finish() raises the failure.
		produce_failure();
		throw;
	}
}

void reader::_ListCentral()
{
	end_header end;
	const uint64_t at = locate_end_header(fBuffer, end);
	if (at == 0 || end.directory_size == 0)
		return;
	if (!fBuffer.seek(end.directory_offset))
		throw basic::format_exception("bad zip item header");
	for (uint64_t i = 0; i < end.total_entries; ++i) {
		item_header header;
		read_item_header(fBuffer, header);
		_Entry(header);
	}
}

void reader::_ListSequential()
{
	for (;;) {
		uint8_t signature[4];
		size_t got = 0;
		while (got < 4) {
			const size_t n = fBuffer.read(signature + got, 4 - got);
			if (n == 0)
				break;
			got += n;
		}
		if (got < 4 || signature[0] != 'P' || signature[1] != 'K')
			throw basic::format_exception("bad zip header");
		fBuffer.unread(signature, 4);
		const uint32_t value = uint32_t(signature[0]) | uint32_t(signature[1]) << 8
		    | uint32_t(signature[2]) << 16 | uint32_t(signature[3]) << 24;
		if (value != kLocalSignature)
			return;
		item_header header;
		read_item_header(fBuffer, header);
		_Entry(header);
	}
}

void reader::_Entry(item_header& header)
{
	if (header.directory) {
		wait_to_proceed();
		fDirectoryElement.set_name(header.name);
		fDirectoryElement.set_first_time(header.time);
		fDirectoryElement.set_modification_time(header.time);
		fDirectoryElement.set_attributes(header.external_attributes & kAttributeMask);
		produce(&fDirectoryElement);
		if (fSequential)
			fBuffer.skip(header.compressed_size);
		return;
	}

	if (header.name.empty() || header.name == "-")
		header.name = "file";
	wait_to_proceed();
	fFileElement.set_name(header.name);
	fFileElement.set_first_time(header.time);
	fFileElement.set_modification_time(header.time);
	fFileElement.set_attributes(header.external_attributes & kAttributeMask);
	produce(&fFileElement);

	if (fPassphrase.empty() && header.encryption != item_header::kNoEncryption) {
		wait_to_proceed();
		fPassphraseElement.set_name(header.name);
		produce(&fPassphraseElement);
	}

	wait_to_proceed();
	fForkElement.set_name(header.name);
	fForkElement.set_index(0);
	fForkElement.set_uncompressed_size(static_cast<int64_t>(header.uncompressed_size));
	fForkElement.set_compressed_size(static_cast<int64_t>(header.compressed_size));
	fForkElement.set_checksum(header.crc);
	fForkElement.set_stream(nullptr);
	if (!fSequential) {
		fForkElement.set_position(static_cast<int64_t>(header.local_offset));
		fForkElement.set_second_position(0);
		produce(&fForkElement);
		return;
	}

	const uint64_t data = fBuffer.tell();
	zip::input entry(&fBuffer, header, fPassphrase);
	fForkElement.set_stream(&entry);
	entry.open();
	produce(&fForkElement);
	wait_to_proceed();
	fForkElement.set_stream(nullptr);
	entry.close();
	const uint64_t end = data + header.compressed_size;
	if (fBuffer.tell() < end)
		fBuffer.skip(end - fBuffer.tell());
	// The caller has already resumed for this entry.
	fProceed.signal();
}

} // namespace zip
