#include "archive/archive_calls.h"

#include <chrono>
#include <new>

#include "archive/archive_calls_p.h"
#include "archive/basic/buffer.h"
#include "archive/basic/exception.h"
#include "archive/basic/utf8.h"
#include "archive/fs/filesystem.h"
#include "archive/generic/directory.h"
#include "archive/generic/file.h"
#include "archive/generic/fork.h"
#include "archive/nio/filter_input.h"
#include "archive/zip/decoder_interface.h"
#include "archive/zip/reader_interface.h"
#include "archive/zip/writer_interface.h"

archive_write_handle::archive_write_handle()
    : archive_handle_head(kArchiveWriteKind)
{
}

archive_write_handle::~archive_write_handle() = default;

archive_read_handle::archive_read_handle()
    : archive_handle_head(kArchiveReadKind)
{
}

archive_read_handle::~archive_read_handle() = default;

namespace {

constexpr const char* kNoPath = "no archive file is specified (zero pointer to string)";
constexpr const char* kWrongWriteUse = "inadmissible usage of archive handle obtained for writing";
constexpr const char* kWrongReadUse = "inadmissible usage of archive handle obtained for reading";

// The head lies at the start of either handle, so a handle of the wrong kind
// is still read correctly through it.
template <typename Handle> archive_handle_head* Head(Handle* handle)
{
	return reinterpret_cast<archive_handle_head*>(handle);
}

void SetError(archive_handle_head* head, const char* text) noexcept
{
	try {
		head->fError = text;
	} catch (...) {
		try {
			head->fError = "error message processing problem";
		} catch (...) {
		}
	}
}

// Runs work, turning any failure into the handle's error text and the fail value.
template <typename Result, typename Work>
Result Guarded(
    archive_handle_head* head, const char* otherText, Result failed, Work&& work) noexcept
{
	try {
		return work();
	} catch (const basic::exception& e) {
		SetError(head, e.message());
	} catch (...) {
		SetError(head, otherText);
	}
	return failed;
}

template <typename Handle> bool IsWriteHandle(Handle* handle)
{
	archive_handle_head* head = Head(handle);
	if (head->fKind == kArchiveWriteKind)
		return true;
	SetError(head, kWrongWriteUse);
	return false;
}

template <typename Handle> bool IsReadHandle(Handle* handle)
{
	archive_handle_head* head = Head(handle);
	if (head->fKind == kArchiveReadKind)
		return true;
	SetError(head, kWrongReadUse);
	return false;
}

std::string Utf8Path(const char16_t* path)
{
	if (path == nullptr)
		throw basic::exception(kNoPath);
	return basic::utf16_to_utf8(path);
}

// The current system time as 100-ns ticks since 1601-01-01 UTC.
int64_t FileTimeNow()
{
	constexpr int64_t kUnixEpoch = 116444736000000000;
	const auto since1970 = std::chrono::system_clock::now().time_since_epoch();
	return kUnixEpoch
	    + std::chrono::duration_cast<std::chrono::nanoseconds>(since1970).count() / 100;
}

// Stored names use "/" between folders; a "/" inside a caller's name is not a separator.
std::string StoredName(const char* name)
{
	std::string stored = name;
	if (!stored.empty() && stored.front() == '\\')
		stored.erase(0, 1);
	for (char& c : stored) {
		if (c == '/')
			c = '_';
		else if (c == '\\')
			c = '/';
	}
	return stored;
}

// A handle whose open or create failed has no engine objects behind it.
void RequireReader(const archive_read_handle* handle)
{
	if (!handle->fReader || !handle->fDecoder)
		throw basic::exception("cannot allocate memory for archive content reader");
}

void RequireWriter(const archive_write_handle* handle)
{
	if (!handle->fWriter)
		throw basic::exception("unexpected writer behavior");
}

void StartReader(archive_read_handle* handle)
{
	handle->fReader = std::make_unique<zip::reader_interface>(&handle->fReaderFile);
	handle->fReader->set_passphrase(handle->fPassphrase);
	handle->fReader->start();
}

} // namespace

bool archive_create(const char16_t* path, archive_write_handle** out)
{
	archive_write_handle* handle = new (std::nothrow) archive_write_handle;
	if (out != nullptr)
		*out = handle;
	if (handle == nullptr)
		return false;
	return Guarded(handle, "unidentified problem while creating an archive", false, [&] {
		const std::string utf8 = Utf8Path(path);
		if (utf8.empty())
			throw basic::exception(kNoPath);
		handle->fMethod = 8;
		handle->fLevel = 5;
		handle->fArchive.set_path(utf8);
		handle->fArchive.create();
		handle->fWriter = std::make_unique<zip::writer_interface>(&handle->fArchive);
		handle->fWriter->start();
		handle->fEncoding = false;
		return true;
	});
}

bool archive_open(const char16_t* path, archive_read_handle** out)
{
	archive_read_handle* handle = new (std::nothrow) archive_read_handle;
	if (out != nullptr)
		*out = handle;
	if (handle == nullptr)
		return false;
	return Guarded(handle, "unidentified problem while opening an archive", false, [&] {
		const std::string utf8 = Utf8Path(path);
		if (!fs::exists(utf8))
			throw basic::exception("the archive does not exist");
		handle->fReaderFile.set_path(utf8);
		handle->fReaderFile.open(fs::open_mode::read);
		StartReader(handle);
		if (!handle->fReader)
			throw basic::exception("cannot allocate memory for archive content reader");
		handle->fDecoderFile.set_path(utf8);
		handle->fDecoderFile.open(fs::open_mode::read);
		handle->fDecoder = std::make_unique<zip::decoder_interface>(&handle->fDecoderFile);
		handle->fDecoder->set_passphrase(handle->fPassphrase);
		handle->fDecoder->begin();
		return true;
	});
}

bool archive_next_item(archive_read_handle* handle, archive_item** out)
{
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
				if (out != nullptr) {
					record.kind = 0;
					record.name = d->name();
					record.first_time = d->first_time();
					record.modification_time = d->modification_time();
					record.attributes = d->attributes();
					record.mode = d->mode();
				}
				complete = true;
			} else if (const generic::file* f = e->as_file()) {
				if (out != nullptr) {
					record.first_time = f->first_time();
					record.modification_time = f->modification_time();
					record.attributes = f->attributes();
					record.mode = f->mode();
				}
				fileSeen = true;
				complete = forkSeen;
			} else if (const generic::fork* k = e->as_fork()) {
				if (k->index() != 0)
					throw basic::exception("unexpected reader fork type");
				if (out != nullptr) {
					record.kind = 1;
					record.name = k->name();
					record.position = k->position();
					record.second_position = k->second_position();
					const nio::block<1>& data = k->data();
					record.data.assign(data.data(), data.data() + data.count());
					record.compressed_size = k->compressed_size();
					record.size = k->uncompressed_size();
					record.checksum = k->checksum();
				}
				forkSeen = true;
				complete = fileSeen;
			}
			if (complete) {
				if (out != nullptr) {
					auto stored = handle->fItems.try_emplace(record.name, std::move(record));
					*out = &stored.first->second;
				}
				handle->fReader->resume();
				return true;
			}
			handle->fReader->resume();
		}
	});
}

bool archive_rewind(archive_read_handle* handle)
{
	if (handle == nullptr || !IsReadHandle(handle))
		return false;
	return Guarded(
	    handle, "unidentified problem while returning to the beginning of archive", false, [&] {
		    RequireReader(handle);
		    handle->fReader->finish();
		    handle->fReader.reset();
		    handle->fReaderFile.seek(0);
		    StartReader(handle);
		    return true;
	    });
}

bool archive_describe_item(const archive_item* item, archive_item_description* out)
{
	if (item == nullptr || out == nullptr)
		return false;
	out->kind = item->kind;
	out->name = item->name.c_str();
	out->compressed_size = item->compressed_size;
	out->size = item->size;
	out->first_time = item->first_time;
	out->modification_time = item->modification_time;
	out->attributes = item->attributes;
	out->checksum = static_cast<uint32_t>(item->checksum);
	return true;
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

int32_t archive_decode(archive_read_handle* handle, void* buffer, uint32_t count)
{
	if (count == 0)
		return 0;
	if (handle == nullptr || !IsReadHandle(handle))
		return -1;
	return Guarded(handle, "unidentified problem while reading file in archive", int32_t(-1), [&] {
		if (handle->fCurrent == nullptr)
			throw basic::exception("cannot decode buffer - decoding is not started");
		if (buffer == nullptr)
			throw basic::exception("no place to read the data - zero pointer to output buffer");
		// The result must stay a non-negative 32-bit count.
		const size_t wanted = count > 0x7FFFFFFFu ? 0x7FFFFFFFu : count;
		char* target = static_cast<char*>(buffer);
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
		handle->fDecoder->finish_item();
		handle->fCurrent = nullptr;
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

bool archive_start_encoding(archive_write_handle* handle, const char* name)
{
	if (handle == nullptr || !IsWriteHandle(handle))
		return false;
	return Guarded(handle, "unidentified problem while creating file in archive", false, [&] {
		if (handle->fEncoding)
			throw basic::exception(
			    "cannot start file encoding while previous file encoding is in progress");
		if (name == nullptr || *name == '\0')
			throw basic::exception("name of the file to create is missing or empty");
		RequireWriter(handle);
		zip::writer_interface& writer = *handle->fWriter;
		writer.set_compression({}, handle->fMethod, -1, handle->fLevel);
		writer.set_encryption(
		    0, std::string(), basic::buffer<generic::writer_settings::encryption_entry>());
		const std::string stored = StoredName(name);
		const int64_t now = FileTimeNow();
		generic::file file(stored);
		file.set_first_time(now);
		file.set_modification_time(now);
		file.set_attributes(0);
		file.set_mode(0640);
		writer.put(file);
		generic::fork fork(stored);
		fork.set_index(0);
		// 0 would mark an empty fork, which the writer stores without compressing.
		fork.set_uncompressed_size(1);
		writer.put(fork);
		generic::element* published = writer.step();
		if (published == nullptr)
			throw basic::exception("unexpected writer behavior");
		generic::fork* target = published->as_fork();
		if (target == nullptr)
			throw basic::exception("unexpected writer element");
		if (target->index() != 0)
			throw basic::exception("unexpected writer fork type");
		target->set_stream(&handle->fPipe);
		handle->fPipe.open();
		writer.proceed();
		handle->fEncoding = true;
		return true;
	});
}

bool archive_encode(archive_write_handle* handle, const void* data, uint32_t count)
{
	if (handle == nullptr || !IsWriteHandle(handle))
		return false;
	return Guarded(handle, "unidentified problem during file encoding", false, [&] {
		if (!handle->fEncoding)
			throw basic::exception("cannot encode buffer - encoding is not started");
		if (count == 0)
			return true;
		if (data == nullptr)
			throw basic::exception("cannot encode data - zero pointer to input buffer");
		handle->fPipe.write(data, count);
		return true;
	});
}

bool archive_finish_encoding(archive_write_handle* handle)
{
	if (handle == nullptr || !IsWriteHandle(handle))
		return false;
	return Guarded(handle, "unidentified problem during file encoding", false, [&] {
		if (!handle->fEncoding)
			throw basic::exception("cannot finish file encoding - it is not started");
		handle->fPipe.finish();
		handle->fWriter->wait_done();
		handle->fEncoding = false;
		return true;
	});
}

bool archive_close_write(archive_write_handle* handle, uint64_t* size)
{
	if (size != nullptr)
		*size = 0;
	if (handle == nullptr || !IsWriteHandle(handle))
		return false;
	if (!handle->fWriter) {
		// Creation failed before the writer existed: nothing was written.
		delete handle;
		return true;
	}
	bool result = false;
	try {
		if (handle->fError != "OK") {
			// A write that failed leaves the archive incomplete whatever follows.
			// An item still open is ended first: the worker waits for its data.
			if (handle->fEncoding) {
				handle->fPipe.finish();
				handle->fEncoding = false;
				handle->fWriter->wait_done();
			}
			if (handle->fWriter->step() == nullptr)
				handle->fWriter->finish();
		} else {
			result = true;
			if (handle->fEncoding) {
				handle->fPipe.finish();
				handle->fWriter->wait_done();
				handle->fEncoding = false;
				result = false;
			}
			if (handle->fWriter->step() != nullptr) {
				result = false;
			} else {
				handle->fWriter->finish();
				handle->fArchive.flush();
				if (size != nullptr)
					*size = handle->fArchive.size();
			}
		}
		handle->fWriter.reset();
	} catch (...) {
		result = false;
	}
	delete handle;
	return result;
}
