#include "archive/zip/decoder.h"

#include "archive/basic/exception.h"
#include "archive/zip/end_header.h"
#include "archive/zip/input.h"
#include "archive/zip/item_header.h"
#include "archive/zip/records.h"

namespace zip {

decoder::decoder(nio::input* archive)
    : generic::decoder(archive)
{
}

decoder::~decoder() = default;

const decoder::central_sizes* decoder::_CentralSizes(uint64_t position)
{
	if (!fCentralRead) {
		fCentralRead = true;
		end_header end;
		const uint64_t at = locate_end_header(fBuffer, end);
		if (at != 0 && end.directory_size != 0 && fBuffer.seek(end.directory_offset)) {
			for (uint64_t i = 0; i < end.total_entries; ++i) {
				item_header header;
				read_item_header(fBuffer, header);
				fCentral[header.local_offset]
				    = {header.crc, header.compressed_size, header.uncompressed_size};
			}
		}
	}
	const auto found = fCentral.find(position);
	return found == fCentral.end() ? nullptr : &found->second;
}

nio::filter_input* decoder::open_item(uint64_t position)
{
	// The previous entry's decoder may still read the archive buffer.
	fInput.reset();
	if (fBuffer.tell() != position && !fBuffer.seek(position))
		throw basic::format_exception("zip decoder cannot seek within the archive");
	item_header header;
	read_item_header(fBuffer, header);
	// Sizes that follow the data are known only to the central directory;
	// deflate finds its own end, other methods and encrypted data need them.
	const bool findsItsEnd = (header.method == kDeflate || header.method == kDeflate64)
	    && header.encryption == item_header::kNoEncryption;
	if ((header.flags & item_header::kDataDescriptor) && header.compressed_size == 0
	    && !findsItsEnd) {
		const uint64_t data = fBuffer.tell();
		if (const central_sizes* sizes = _CentralSizes(position)) {
			header.compressed_size = sizes->compressed_size;
			header.uncompressed_size = sizes->uncompressed_size;
		}
		if (!fBuffer.seek(data))
			throw basic::format_exception("zip decoder cannot seek within the archive");
	}
	fInput = std::make_unique<zip::input>(&fBuffer, header, fPassphrase);
	fInput->open();
	return fInput.get();
}

void decoder::finish_item()
{
	if (fInput)
		fInput->close();
}

} // namespace zip
