#include "archive_read_calls.h"

#include <map>
#include <memory>
#include <new>

#include "archive/basic/exception.h"
#include "archive/basic/utf8.h"
#include "archive/fs/file.h"
#include "archive/fs/filesystem.h"
#include "archive/generic/directory.h"
#include "archive/generic/file.h"
#include "archive/generic/fork.h"
#include "archive/nio/filter_input.h"
#include "archive/zip/decoder_interface.h"
#include "archive/zip/reader_interface.h"

namespace {

constexpr uint32_t kReadKind = 0x30303030;
constexpr const char* kNoPath = "no archive file is specified (zero pointer to string)";
constexpr const char* kWrongUse = "inadmissible usage of archive handle obtained for reading";

} // namespace

struct archive_read_handle {
	uint32_t fKind = kReadKind;
	// "OK" until a call fails; then the failure's message.
	std::string fError = "OK";
	fs::file fReaderFile;
	fs::file fDecoderFile;
	std::unique_ptr<zip::reader_interface> fReader;
	std::unique_ptr<zip::decoder_interface> fDecoder;
	nio::filter_input* fCurrent = nullptr;
	// Keyed by name: a name stored twice hands out its first entry.
	std::map<std::string, archive_item> fItems;
};

namespace {

void SetError(archive_read_handle* handle, const char* text) noexcept
{
	try {
		handle->fError = text;
	} catch (...) {
	}
}

bool IsReadHandle(archive_read_handle* handle)
{
	if (handle->fKind == kReadKind)
		return true;
	SetError(handle, kWrongUse);
	return false;
}

// Runs work, turning any failure into the handle's error text and the fail value.
template <typename Result, typename Work>
Result Guarded(
    archive_read_handle* handle, const char* otherText, Result failed, Work&& work) noexcept
{
	try {
		return work();
	} catch (const basic::exception& e) {
		SetError(handle, e.message());
	} catch (...) {
		SetError(handle, otherText);
	}
	return failed;
}

void RequireReader(const archive_read_handle* handle)
{
	if (!handle->fReader || !handle->fDecoder)
		throw basic::exception("cannot allocate memory for archive content reader");
}

} // namespace

bool archive_open_read(const char16_t* path, archive_read_handle** out)
{
	if (out == nullptr)
		return false;
	archive_read_handle* handle = new (std::nothrow) archive_read_handle;
	*out = handle;
	if (handle == nullptr)
		return false;
	return Guarded(handle, "unidentified problem while opening an archive", false, [&] {
		if (path == nullptr)
			throw basic::exception(kNoPath);
		const std::string utf8 = basic::utf16_to_utf8(path);
		if (utf8.empty())
			throw basic::exception(kNoPath);
		if (!fs::exists(utf8))
			throw basic::exception("the archive does not exist");
		handle->fReaderFile.set_path(utf8);
		handle->fReaderFile.open(fs::open_mode::read);
		handle->fReader = std::make_unique<zip::reader_interface>(&handle->fReaderFile);
		handle->fReader->set_passphrase(std::string());
		handle->fReader->start();
		handle->fDecoderFile.set_path(utf8);
		handle->fDecoderFile.open(fs::open_mode::read);
		handle->fDecoder = std::make_unique<zip::decoder_interface>(&handle->fDecoderFile);
		// No passphrase: an encrypted entry is refused, never tried.
		handle->fDecoder->set_passphrase(std::string());
		handle->fDecoder->begin();
		return true;
	});
}

bool archive_next_item(archive_read_handle* handle, archive_item** out)
{
	if (out != nullptr)
		*out = nullptr;
	if (handle == nullptr || !IsReadHandle(handle))
		return false;
	return Guarded(handle, "unidentified problem while obtaining the next item handle", false, [&] {
		RequireReader(handle);
		archive_item record;
		bool forkSeen = false;
		bool fileSeen = false;
		for (;;) {
			generic::element* e = handle->fReader->next();
			if (e == nullptr)
				return false;
			bool complete = false;
			if (const generic::directory* d = e->as_directory()) {
				record.kind = 0;
				record.name = d->name();
				complete = true;
			} else if (e->as_file() != nullptr) {
				fileSeen = true;
				complete = forkSeen;
			} else if (const generic::fork* k = e->as_fork()) {
				if (k->index() != 0)
					throw basic::exception("unexpected reader fork type");
				record.kind = 1;
				record.name = k->name();
				record.position = k->position();
				record.size = static_cast<uint64_t>(k->uncompressed_size());
				forkSeen = true;
				complete = fileSeen;
			}
			handle->fReader->resume();
			if (complete) {
				auto stored = handle->fItems.try_emplace(record.name, std::move(record));
				if (out != nullptr)
					*out = &stored.first->second;
				return true;
			}
		}
	});
}

bool archive_start_decoding(archive_read_handle* handle, const archive_item* item)
{
	if (handle == nullptr || !IsReadHandle(handle))
		return false;
	return Guarded(handle, "unidentified problem while opening file in archive", false, [&] {
		if (handle->fCurrent != nullptr)
			throw basic::exception(
			    "cannot start file decoding while previous file decoding is in progress");
		if (item == nullptr)
			throw basic::exception("zero file pointer is specified");
		RequireReader(handle);
		handle->fCurrent = handle->fDecoder->open_item(static_cast<uint64_t>(item->position));
		return true;
	});
}

int32_t archive_decode_buffer(archive_read_handle* handle, void* destination, uint32_t count)
{
	if (count == 0)
		return 0;
	if (handle == nullptr || !IsReadHandle(handle))
		return -1;
	return Guarded(handle, "unidentified problem while reading file in archive", int32_t(-1), [&] {
		if (handle->fCurrent == nullptr)
			throw basic::exception("cannot decode buffer - decoding is not started");
		if (destination == nullptr)
			throw basic::exception("no place to read the data - zero pointer to output buffer");
		// The result must stay a non-negative 32-bit count.
		const size_t wanted = count > 0x7FFFFFFFu ? 0x7FFFFFFFu : count;
		char* target = static_cast<char*>(destination);
		size_t done = 0;
		while (done < wanted) {
			const size_t got = handle->fCurrent->read(target + done, wanted - done);
			if (got == 0)
				break;
			done += got;
		}
		return static_cast<int32_t>(done);
	});
}

bool archive_finish_decoding(archive_read_handle* handle)
{
	if (handle == nullptr || !IsReadHandle(handle))
		return false;
	return Guarded(handle, "unidentified problem while closing file in archive", false, [&] {
		if (handle->fCurrent == nullptr)
			throw basic::exception("cannot finish file decoding - it is not started");
		handle->fCurrent = nullptr;
		handle->fDecoder->finish_item();
		return true;
	});
}

bool archive_close_read(archive_read_handle* handle)
{
	if (handle == nullptr || !IsReadHandle(handle))
		return false;
	try {
		if (handle->fError == "OK") {
			if (handle->fReader)
				handle->fReader->finish();
			if (handle->fDecoder)
				handle->fDecoder->end();
		}
	} catch (...) {
		// Closing frees the handle whatever the engine reports.
	}
	handle->fCurrent = nullptr;
	handle->fReader.reset();
	handle->fDecoder.reset();
	delete handle;
	return true;
}
