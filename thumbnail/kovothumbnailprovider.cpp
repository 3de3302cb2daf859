#include "kovothumbnailprovider.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include <FreeImage.h>
#include <fcntl.h>
#include <unistd.h>

#include "archive/basic/utf8.h"
#include "archive_read_calls.h"
#include "base64.h"
#include "thumbnailbitmap.h"
#include "thumbnailmodule.h"

namespace {

constexpr std::string_view kMimeType = "application/x-vnd.vd_kovodoc";
constexpr std::string_view kLegacyKey = "\"DocumentThumbnail\"\t\"";
constexpr std::string_view kJsonKey = "\"thumbnail\":";
constexpr std::string_view kProjectMember = "Project.kovoproj";
constexpr std::string_view kFormerProjectMember = "Project.zeltoproj";

// A package this size or larger is not unpacked (10 MiB).
constexpr size_t kPackageLimit = 0xA00000;
// The most bytes read from a stream or decoded from a package member: documents beyond it are
// not ones the program writes, and the handler runs inside the shell's process.
constexpr uint64_t kMaxReadBytes = uint64_t(256) << 20;

struct Bytes {
	std::unique_ptr<uint8_t[]> data;
	size_t length = 0;
};

HRESULT ReadWholeStream(IStream* stream, Bytes* out)
{
	HRESULT hr = stream->Seek(0, STREAM_SEEK_SET, nullptr);
	if (FAILED(hr))
		return hr;
	STATSTG stat {};
	hr = stream->Stat(&stat, STATFLAG_NONAME);
	if (FAILED(hr))
		return hr;
	if (stat.cbSize > kMaxReadBytes)
		return E_FAIL;
	const size_t size = static_cast<size_t>(stat.cbSize);
	std::unique_ptr<uint8_t[]> data(new (std::nothrow) uint8_t[size + 1]);
	if (!data)
		return E_OUTOFMEMORY;
	// A stream may hand out its bytes in pieces; a read that gives nothing ends it.
	size_t done = 0;
	while (done < size) {
		ULONG got = 0;
		hr = stream->Read(data.get() + done, static_cast<ULONG>(size - done), &got);
		if (FAILED(hr))
			return hr;
		if (got == 0 || got > size - done)
			break;
		done += got;
	}
	std::memset(data.get() + done, 0, size + 1 - done);
	out->data = std::move(data);
	out->length = done;
	return S_OK;
}

// Deletes the private folder and the file in it on every way out.
class TemporaryFile {
public:
	TemporaryFile() = default;
	TemporaryFile(const TemporaryFile&) = delete;
	TemporaryFile& operator=(const TemporaryFile&) = delete;
	~TemporaryFile()
	{
		if (!fFile.empty())
			unlink(fFile.c_str());
		if (!fFolder.empty())
			rmdir(fFolder.c_str());
	}

	// A new folder only we can enter, named "kvo" and a random part, in the temporary folder.
	bool Write(const uint8_t* bytes, size_t length)
	{
		const char* base = std::getenv("TMPDIR");
		std::string folder = (base != nullptr && *base != '\0') ? base : "/tmp";
		if (folder.back() != '/')
			folder += '/';
		folder += "kvoXXXXXX";
		if (mkdtemp(folder.data()) == nullptr)
			return false;
		fFolder = folder;
		fFile = folder + "/package.kvo";
		const int fd = open(fFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
		if (fd < 0) {
			fFile.clear();
			return false;
		}
		size_t done = 0;
		while (done < length) {
			const ssize_t wrote = write(fd, bytes + done, length - done);
			if (wrote < 0 && errno == EINTR)
				continue;
			if (wrote <= 0)
				break;
			done += static_cast<size_t>(wrote);
		}
		return close(fd) == 0 && done == length;
	}

	const std::string& Path() const { return fFile; }

private:
	std::string fFolder;
	std::string fFile;
};

// The image decoders a preview may use: those that can tell an image's size before its pixels
// are allocated.
bool IsAllowedFormat(FREE_IMAGE_FORMAT format)
{
	switch (format) {
	case FIF_BMP:
	case FIF_ICO:
	case FIF_JPEG:
	case FIF_PNG:
	case FIF_TIFF:
		return FreeImage_FIFSupportsReading(format) && FreeImage_FIFSupportsNoPixels(format);
	default:
		return false;
	}
}

bool IsAllowedSize(FIBITMAP* image)
{
	const uint64_t bytes
	    = ThumbnailBitmap::ByteCount(FreeImage_GetWidth(image), FreeImage_GetHeight(image));
	return bytes != 0 && bytes <= ThumbnailBitmap::kMaxBytes;
}

struct ImageDeleter {
	void operator()(FIBITMAP* image) const { FreeImage_Unload(image); }
};
using ImagePtr = std::unique_ptr<FIBITMAP, ImageDeleter>;

struct MemoryDeleter {
	void operator()(FIMEMORY* memory) const { FreeImage_CloseMemory(memory); }
};

// The first frame as 32-bit BGRA, top row first.
HRESULT ConvertFrameToDib(FIBITMAP* frame, HBITMAP* bitmap)
{
	ImagePtr standard;
	if (FreeImage_GetImageType(frame) != FIT_BITMAP) {
		standard.reset(FreeImage_ConvertToStandardType(frame, TRUE));
		if (!standard)
			return E_FAIL;
		frame = standard.get();
	}
	ImagePtr converted(FreeImage_ConvertTo32Bits(frame));
	if (!converted)
		return E_FAIL;
	const int32_t width = static_cast<int32_t>(FreeImage_GetWidth(converted.get()));
	const int32_t height = static_cast<int32_t>(FreeImage_GetHeight(converted.get()));
	ThumbnailBitmap* result = ThumbnailBitmap::Create(width, height);
	if (result == nullptr)
		return E_OUTOFMEMORY;
	const size_t rowBytes = static_cast<size_t>(width) * 4;
	uint8_t* bits = result->MutableBits();
	for (int32_t y = 0; y < height; ++y) {
		// The library keeps the bottom row first.
		const BYTE* source = FreeImage_GetScanLine(converted.get(), height - 1 - y);
		if (source == nullptr) {
			result->Delete();
			return E_FAIL;
		}
		std::memcpy(bits + rowBytes * static_cast<size_t>(y), source, rowBytes);
	}
	*bitmap = result;
	return S_OK;
}

HRESULT DecodeImageStream(
    const uint8_t* bytes, size_t length, HBITMAP* bitmap, WTS_ALPHATYPE* alpha)
{
	if (length == 0 || length > UINT32_MAX)
		return E_FAIL;
	// Only read through the memory handle; the library wants it writable in its signature.
	std::unique_ptr<FIMEMORY, MemoryDeleter> memory(
	    FreeImage_OpenMemory(const_cast<BYTE*>(bytes), static_cast<DWORD>(length)));
	if (!memory)
		return E_OUTOFMEMORY;
	const FREE_IMAGE_FORMAT format = FreeImage_GetFileTypeFromMemory(memory.get(), 0);
	if (!IsAllowedFormat(format))
		return E_FAIL;
	// The size first, so a damaged header can't make the decoder allocate a huge image.
	FreeImage_SeekMemory(memory.get(), 0, SEEK_SET);
	ImagePtr header(FreeImage_LoadFromMemory(format, memory.get(), FIF_LOAD_NOPIXELS));
	if (!header || !IsAllowedSize(header.get()))
		return E_FAIL;
	header.reset();
	FreeImage_SeekMemory(memory.get(), 0, SEEK_SET);
	ImagePtr frame(FreeImage_LoadFromMemory(format, memory.get(), 0));
	if (!frame || !IsAllowedSize(frame.get()))
		return E_FAIL;
	const HRESULT hr = ConvertFrameToDib(frame.get(), bitmap);
	if (SUCCEEDED(hr))
		*alpha = WTSAT_ARGB;
	return hr;
}

HRESULT DecodeThumbnailText(const char* start, size_t count, HBITMAP* bitmap, WTS_ALPHATYPE* alpha)
{
	if (start == nullptr || count == 0)
		return E_FAIL;
	std::vector<uint8_t> bytes;
	if (!Base64Decode(std::string_view(start, count), &bytes) || bytes.empty())
		return E_FAIL;
	return DecodeImageStream(bytes.data(), bytes.size(), bitmap, alpha);
}

HRESULT ReadJsonThumbnail(std::string_view text, HBITMAP* bitmap, WTS_ALPHATYPE* alpha)
{
	const size_t key = text.find(kJsonKey);
	if (key == std::string_view::npos)
		return E_FAIL;
	const size_t open = text.find('"', key + kJsonKey.size());
	if (open == std::string_view::npos)
		return E_FAIL;
	const size_t close = text.find('"', open + 1);
	if (close == std::string_view::npos)
		return E_FAIL;
	return DecodeThumbnailText(text.data() + open + 1, close - open - 1, bitmap, alpha);
}

HRESULT ReadProjectMember(
    archive_read_handle* archive, const archive_item* item, HBITMAP* bitmap, WTS_ALPHATYPE* alpha)
{
	if (!archive_start_decoding(archive, item))
		return E_FAIL;
	HRESULT hr = E_FAIL;
	// The listed size is the archive's word, not the data's: it is only a bound.
	if (item->size > 0 && item->size <= kMaxReadBytes) {
		const size_t size = static_cast<size_t>(item->size);
		std::unique_ptr<uint8_t[]> member(new (std::nothrow) uint8_t[size]);
		if (member) {
			const int32_t got
			    = archive_decode_buffer(archive, member.get(), static_cast<uint32_t>(size));
			if (got > 0) {
				hr = ReadJsonThumbnail(std::string_view(reinterpret_cast<const char*>(member.get()),
				                           static_cast<size_t>(got)),
				    bitmap, alpha);
			}
		}
	}
	(void)archive_finish_decoding(archive);
	return hr;
}

HRESULT ReadPackagedProjectThumbnail(
    const uint8_t* bytes, size_t length, HBITMAP* bitmap, WTS_ALPHATYPE* alpha)
{
	// The archive engine reads archives from files.
	TemporaryFile file;
	if (!file.Write(bytes, length))
		return E_FAIL;
	archive_read_handle* archive = nullptr;
	const std::u16string path = basic::utf8_to_utf16(file.Path());
	if (!archive_open_read(path.c_str(), &archive)) {
		if (archive != nullptr)
			(void)archive_close_read(archive);
		return E_FAIL;
	}
	HRESULT hr = E_FAIL;
	archive_item* item = nullptr;
	while (archive_next_item(archive, &item)) {
		// The whole stored name, so a member in a folder doesn't count.
		if (item->kind == 1
		    && (item->name == kProjectMember || item->name == kFormerProjectMember)) {
			hr = ReadProjectMember(archive, item, bitmap, alpha);
			break;
		}
	}
	(void)archive_close_read(archive);
	return hr;
}

} // namespace

KovoThumbnailProvider::KovoThumbnailProvider()
{
	thumbnailmodule::Lock();
}

KovoThumbnailProvider::~KovoThumbnailProvider()
{
	if (fStream != nullptr)
		fStream->Release();
	thumbnailmodule::Unlock();
}

HRESULT KovoThumbnailProvider::QueryInterface(REFIID riid, void** object)
{
	if (object == nullptr)
		return E_POINTER;
	if (riid == IID_IThumbnailProvider || riid == IID_IUnknown) {
		*object = static_cast<IThumbnailProvider*>(this);
	} else if (riid == IID_IInitializeWithStream) {
		*object = static_cast<IInitializeWithStream*>(this);
	} else {
		*object = nullptr;
		return E_NOINTERFACE;
	}
	AddRef();
	return S_OK;
}

ULONG KovoThumbnailProvider::AddRef()
{
	return fRefCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

ULONG KovoThumbnailProvider::Release()
{
	const ULONG count = fRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
	if (count == 0)
		delete this;
	return count;
}

HRESULT KovoThumbnailProvider::Initialize(IStream* stream, DWORD mode)
{
	if (fInitialized)
		return HRESULT_FROM_WIN32(ERROR_ALREADY_INITIALIZED);
	if (stream == nullptr)
		return E_INVALIDARG;
	IStream* held = nullptr;
	const HRESULT hr = stream->QueryInterface(IID_IStream, reinterpret_cast<void**>(&held));
	if (SUCCEEDED(hr) && held != nullptr) {
		fStream = held;
		fInitialized = true;
	}
	return hr;
}

HRESULT KovoThumbnailProvider::GetThumbnail(UINT size, HBITMAP* bitmap, WTS_ALPHATYPE* alpha)
{
	if (bitmap == nullptr || alpha == nullptr)
		return E_POINTER;
	*bitmap = nullptr;
	*alpha = WTSAT_UNKNOWN;
	if (fStream == nullptr)
		return E_NOTIMPL;
	HBITMAP made = nullptr;
	WTS_ALPHATYPE madeAlpha = WTSAT_UNKNOWN;
	try {
		Bytes buffer;
		if (FAILED(ReadWholeStream(fStream, &buffer)))
			return E_NOTIMPL;
		// Each provider reads its stream once.
		fStream->Release();
		fStream = nullptr;
		if (buffer.length == 0)
			return E_NOTIMPL;

		const uint8_t* bytes = buffer.data.get();
		const size_t textLength = std::strlen(reinterpret_cast<const char*>(bytes));
		const std::string_view text(reinterpret_cast<const char*>(bytes), textLength);
		const size_t type = text.find(kMimeType);
		if (type == 0) {
			const size_t key = text.find(kLegacyKey);
			if (key != std::string_view::npos) {
				const size_t start = key + kLegacyKey.size();
				const size_t end = text.find('"', start);
				if (end != std::string_view::npos)
					(void)DecodeThumbnailText(text.data() + start, end - start, &made, &madeAlpha);
			}
		} else if (type != std::string_view::npos) {
			(void)ReadJsonThumbnail(text, &made, &madeAlpha);
		} else if (buffer.length < kPackageLimit && buffer.length >= 2 && bytes[0] == 'P'
		    && bytes[1] == 'K') {
			(void)ReadPackagedProjectThumbnail(bytes, buffer.length, &made, &madeAlpha);
		}
	} catch (...) {
		// Nothing may leave into the shell; a half-made bitmap is not handed out.
		DeleteObject(made);
		return E_NOTIMPL;
	}
	if (made == nullptr)
		return E_NOTIMPL;
	*bitmap = made;
	*alpha = madeAlpha;
	return S_OK;
}
