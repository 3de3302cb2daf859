#include "archive/zip/writer.h"

#include "archive/basic/exception.h"
#include "archive/nio/input.h"
#include "archive/zip/end_header.h"
#include "archive/zip/output.h"
#include "archive/zip/records.h"

namespace zip {

writer::writer(nio::output* archive)
    : generic::writer(archive)
{
}

writer::~writer()
{
	stop();
}

void writer::run()
{
	try {
		_Write();
	} catch (...) {
		// The caller may be feeding a stream this worker no longer reads.
		if (fPublished)
			if (const generic::fork* f = fPublished->as_fork(); f && f->stream())
				f->stream()->abandon();
		publish_failure();
		throw;
	}
}

void writer::_Write()
{
	fProceed.wait();
	if (fCancelled)
		throw basic::cancel_exception("cancelled writer");
	fCentral.clear();
	const bool seekable = fBuffer.seek(fBuffer.tell());
	for (size_t i = 0; i < fItems.size(); ++i) {
		// A copy: the caller may put further items while this one is written.
		const generic::item item = fItems[i];
		item_header header;
		header.name = item.name();
		header.directory = item.kind() == generic::element::kDirectory;
		header.reproducible = fSettings.reproducible;
		header.local_offset = fBuffer.tell();
		header.time = item.modification_time();
		header.external_attributes = item.attributes() & kAttributeMask;
		header.host = item_header::kHostDos;
		header.method = kStored;
		if (header.directory) {
			write_local_header(fBuffer, header);
		} else {
			const auto found = fForks.find(fork_key(item.name(), 0));
			if (found == fForks.end())
				continue;
			_WriteFile(item, header, seekable);
		}
		fCentral.push_back(header);
	}

	const uint64_t directory = fBuffer.tell();
	for (item_header& header : fCentral)
		write_central_header(fBuffer, header);
	end_header end;
	end.total_disks = 1;
	end.disk_entries = end.total_entries = fCentral.size();
	end.directory_offset = directory;
	end.directory_size = fBuffer.tell() - directory;
	write_end_headers(fBuffer, end);
	fBuffer.flush();
	publish(nullptr);
}

void writer::_WriteFile(const generic::item& item, item_header& header, bool seekable)
{
	generic::fork& fork = fForks.find(fork_key(item.name(), 0))->second;
	if (!seekable)
		header.flags |= item_header::kDataDescriptor;
	const int32_t method = fSettings.method == -1 ? kDeflate : fSettings.method;
	header.method = fork.uncompressed_size() != 0 ? method : kStored;
	if (fSettings.encryption.count() > 1)
		throw basic::format_exception("multiple encryption is not available");
	if (fSettings.encryption.count() == 1) {
		header.encryption = fSettings.encryption[0].kind;
		if (header.encryption == item_header::kAes)
			header.aes_key_length = fSettings.encryption[0].key_length;
		header.flags |= item_header::kEncrypted;
	}
	header.zip64 = fork.uncompressed_size() < 0 || fork.uncompressed_size() >= kReserveZip64;
	write_local_header(fBuffer, header);
	const uint64_t headerLength = fBuffer.tell() - header.local_offset;

	publish(&fork);
	output entry(&fBuffer, header, fSettings.passphrase, fSettings.parameter, fSettings.level);
	entry.open();
	if (nio::input* data = fork.stream())
		data->copy_to(entry);
	entry.close();
	yield();

	if (seekable) {
		// The rewritten header must fit the place of the first one exactly.
		if (local_header_length(header) != headerLength)
			throw basic::format_exception("zip item size exceeds its reserved header");
		const uint64_t back = fBuffer.tell();
		if (!fBuffer.seek(header.local_offset))
			throw basic::format_exception("zip item size exceeds its reserved header");
		write_local_header(fBuffer, header);
		fBuffer.seek(back);
	}
}

} // namespace zip
