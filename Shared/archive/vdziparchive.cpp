#include "archive/vdziparchive.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "archive/archive_calls.h"
#include "archive/archiveread.h"
#include "archive/archivewrite.h"
#include "vd_base/foundation/vd_encoding.h"
#include "vd_base/foundation/vd_error.h"
#include "vd_base/foundation/vd_string.h"

namespace {

constexpr const char* kDomain = "VDZipArchiveError";
constexpr uint32_t kZipSignature = 0x04034B50;
// Extraction grows by this much at most beyond what was decoded: a small
// package may claim a huge item.
constexpr size_t kExtractChunk = size_t(4) << 20;

void Report(VD_Error** outError, const char* message, int32_t code = -1)
{
	if (outError != nullptr)
		*outError = NewError(code, VD_String(message), kDomain);
}

std::atomic<int64_t> sItemBudget {kDefaultZipItemBudget};

archive_read_handle* ReadHandle(const VDZipArchive& archive)
{
	const auto* read = dynamic_cast<const ArchiveRead*>(archive.Held());
	return read != nullptr ? read->Handle() : nullptr;
}

archive_write_handle* WriteHandle(const VDZipArchive& archive)
{
	const auto* write = dynamic_cast<const ArchiveWrite*>(archive.Held());
	return write != nullptr ? write->Handle() : nullptr;
}

} // namespace

VDZipArchive::VDZipArchive() = default;

VDZipArchive::~VDZipArchive()
{
	Close();
}

void VDZipArchive::Hold(std::unique_ptr<ArchiveAccess> archive)
{
	fArchive = std::move(archive);
}

bool VDZipArchive::Open(const char* path, VD_Error** outError)
{
	std::FILE* file = OpenFileUtf8(path, "r");
	if (file == nullptr) {
		Report(outError, "Failed to open zip archive", errno);
		return false;
	}
	const bool zip = IsZipFile(file);
	std::fclose(file);
	if (!zip) {
		Report(outError, "file is not an archive");
		return false;
	}
	auto read = std::make_unique<ArchiveRead>();
	const bool opened = read->Open(path);
	fArchive = std::move(read);
	if (!opened) {
		Report(outError, "archive failed to open");
		return false;
	}
	return true;
}

const archive_item* VDZipArchive::FindItem(const char* name, VD_Error** outError)
{
	archive_read_handle* handle = ReadHandle(*this);
	if (handle == nullptr) {
		Report(outError, "archive is not open");
		return nullptr;
	}
	if (!archive_rewind(handle))
		return nullptr;
	archive_item* item = nullptr;
	while (archive_next_item(handle, &item)) {
		if (EndsWith(item->name.c_str(), name))
			return item;
	}
	return nullptr;
}

VDZipItemData VDZipArchive::ExtractItem(const archive_item* item, VD_Error** outError)
{
	archive_read_handle* handle = ReadHandle(*this);
	if (handle == nullptr) {
		Report(outError, "archive is not open");
		return {};
	}
	if (item == nullptr) {
		Report(outError, "item to extract is invalid");
		return {};
	}
	// Items are held whole with a 32-bit count; the package writer refuses larger projects.
	if (item->size < 0 || item->size > INT32_MAX) {
		Report(outError, "item is too large to extract");
		return {};
	}
	const int64_t budget = ZipItemBudget();
	if (item->size > budget) {
		Report(outError,
		    VD_String("the item %s inflates to %lld bytes, more than the limit of %lld MiB",
		        item->name.c_str(), static_cast<long long>(item->size),
		        static_cast<long long>(budget >> 20))
		        .Buffer());
		return {};
	}
	if (!archive_start_decoding(handle, item)) {
		Report(outError, "failed to open item");
		return {};
	}
	// Memory follows the bytes actually decoded, never the size the directory claims.
	const size_t declared = static_cast<size_t>(item->size);
	std::vector<std::unique_ptr<char[]>> pieces;
	size_t got = 0;
	bool failed = false;
	while (got < declared) {
		const size_t want = std::min(declared - got, kExtractChunk);
		std::unique_ptr<char[]> piece(new (std::nothrow) char[want]);
		if (!piece) {
			failed = true;
			break;
		}
		const int32_t n = archive_decode(handle, piece.get(), static_cast<uint32_t>(want));
		if (n < 0) {
			failed = true;
			break;
		}
		pieces.push_back(std::move(piece));
		got += static_cast<size_t>(n);
		if (static_cast<size_t>(n) < want)
			break;
	}
	// Decoding never goes past the declared size; one byte more tells a header that says less
	// than its data holds.
	char beyond = 0;
	const bool longer = !failed && got == declared && archive_decode(handle, &beyond, 1) > 0;
	// The end of decoding checks the item's CRC: bytes that fail it are no result.
	const bool verified = archive_finish_decoding(handle);
	if (longer) {
		Report(outError, "item holds more data than its declared size");
		return {};
	}
	if (failed || !verified) {
		Report(outError, "failed to open item");
		return {};
	}
	if (got < declared) {
		Report(outError, "item holds less data than its declared size");
		return {};
	}
	if (got == 0)
		return {nullptr, 0};
	if (pieces.size() == 1)
		return {pieces.front().release(), static_cast<int64_t>(got)};
	std::unique_ptr<char[]> data(new (std::nothrow) char[got]);
	if (!data) {
		Report(outError, "failed to open item");
		return {};
	}
	size_t at = 0;
	for (const auto& piece : pieces) {
		const size_t n = std::min(kExtractChunk, got - at);
		std::memcpy(data.get() + at, piece.get(), n);
		at += n;
	}
	return {data.release(), static_cast<int64_t>(got)};
}

void SetZipItemBudget(int64_t bytes)
{
	sItemBudget.store(bytes > 0 ? bytes : kDefaultZipItemBudget);
}

int64_t ZipItemBudget()
{
	return sItemBudget.load();
}

bool VDZipArchive::Close()
{
	std::unique_ptr<ArchiveAccess> held = std::move(fArchive);
	return held ? held->Close() : true;
}

VDZipItemData VDZipArchive::ReadPreview(const char* path)
{
	if (path == nullptr)
		return {};
	VDZipArchive archive;
	if (!archive.Open(path))
		return {};
	const archive_item* item = archive.FindItem("preview.jpg");
	if (item == nullptr)
		return {};
	return archive.ExtractItem(item);
}

bool IsZipFile(std::FILE* file)
{
	unsigned char bytes[4];
	const bool read = std::fread(bytes, 1, 4, file) == 4;
	std::rewind(file);
	if (!read)
		return false;
	const uint32_t value = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16
	    | uint32_t(bytes[3]) << 24;
	return value == kZipSignature;
}

bool EndsWith(const char* text, const char* suffix)
{
	const size_t length = std::strlen(text);
	const size_t suffixLength = std::strlen(suffix);
	return length >= suffixLength
	    && std::memcmp(text + length - suffixLength, suffix, suffixLength) == 0;
}

bool CreateZipArchive(VDZipArchive& archive, const char* path, VD_Error** outError)
{
	auto write = std::make_unique<ArchiveWrite>();
	const bool created = write->Open(path);
	archive.Hold(std::move(write));
	if (!created) {
		Report(outError, "failed to create an archive");
		return false;
	}
	return true;
}

bool AddFileToZipArchive(
    VDZipArchive& archive, const char* name, const void* data, uint32_t size, VD_Error** outError)
{
	archive_write_handle* handle = WriteHandle(archive);
	if (!archive_start_encoding(handle, name)) {
		Report(outError, "failed to create an file in archive");
		return false;
	}
	if (!archive_encode(handle, data, size)) {
		Report(outError, "failed to write file in archive");
		return false;
	}
	if (!archive_finish_encoding(handle)) {
		Report(outError, "failed to finish file in archive");
		return false;
	}
	return true;
}
