#include "vd_media/pictures/vd_imagefiles.h"

#include <FreeImage.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/vd_encoding.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_rect.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_media/pictures/vd_bmpreader.h"
#include "vd_media/pictures/vd_exrreader.h"
#include "vd_media/wall/vd_imagedecodewall.h"
#include "vd_media/pictures/vd_imagefiles_p.h"
#include "vd_media/pictures/vd_imagestatus.h"
#include "vd_media/pictures/vd_jpegreader.h"
#include "vd_media/pictures/vd_pngreader.h"
#include "vd_media/pictures/vd_pngwriter.h"
#include "vd_media/pictures/vd_psdlayerinfo.h"
#include "vd_media/pictures/vd_psdreader.h"
#include "vd_media/pictures/vd_stillreader.h"
#include "vd_media/pictures/vd_tgareader.h"
#include "vd_media/pictures/vd_tiffreader.h"
#include "vd_media/pictures/vd_tonemapper.h"
#include "vd_media/pictures/vd_webpreader.h"
#include "vd_media/media/vd_unloadablemedia.h"

namespace {

constexpr unsigned kRedMask = 0x00FF0000;
constexpr unsigned kGreenMask = 0x0000FF00;
constexpr unsigned kBlueMask = 0x000000FF;

constexpr int kJpegSaveFlags = JPEG_BASELINE | JPEG_OPTIMIZE | 96;

struct SaveFormat {
	const char* extension;
	const char* name;
};

constexpr SaveFormat kSaveFormats[] = {
    {"png", "PNG"},
    {"jpg", "JPEG"},
    {"bmp", "BMP"},
    {"tga", "Targa"},
    {"tif", "TIFF"},
    {"webp", "WebP"},
};

VD_String sPatternList;

constexpr const char* kNoKindRead = "its extension names no image kind this program reads";

// A file the image library writes through; failed records any short write or failed seek.
struct CheckedFile {
	FILE* stream;
	bool failed;
};

unsigned DLL_CALLCONV CheckedWrite(void* buffer, unsigned size, unsigned count, fi_handle handle)
{
	auto* file = static_cast<CheckedFile*>(handle);
	const size_t done = std::fwrite(buffer, size, count, file->stream);
	if (done != count)
		file->failed = true;
	return static_cast<unsigned>(done);
}

unsigned DLL_CALLCONV CheckedRead(void* buffer, unsigned size, unsigned count, fi_handle handle)
{
	return static_cast<unsigned>(
	    std::fread(buffer, size, count, static_cast<CheckedFile*>(handle)->stream));
}

int DLL_CALLCONV CheckedSeek(fi_handle handle, long offset, int origin)
{
	auto* file = static_cast<CheckedFile*>(handle);
	const int result = std::fseek(file->stream, offset, origin);
	if (result != 0)
		file->failed = true;
	return result;
}

long DLL_CALLCONV CheckedTell(fi_handle handle)
{
	return std::ftell(static_cast<CheckedFile*>(handle)->stream);
}

struct BitmapDeleter {
	void operator()(FIBITMAP* bitmap) const { FreeImage_Unload(bitmap); }
};
using BitmapPtr = std::unique_ptr<FIBITMAP, BitmapDeleter>;

int FormatForExtension(const VD_String& extension)
{
	struct Entry {
		const char* extension;
		FREE_IMAGE_FORMAT format;
	};
	static constexpr Entry kFormats[] = {
	    {"png", FIF_PNG},
	    {"jpg", FIF_JPEG},
	    {"jpeg", FIF_JPEG},
	    {"bmp", FIF_BMP},
	    {"tga", FIF_TARGA},
	    {"tif", FIF_TIFF},
	    {"tiff", FIF_TIFF},
	    {"webp", FIF_WEBP},
	    {"exr", FIF_EXR},
	    {"psd", FIF_PSD},
	};
	for (const Entry& entry : kFormats) {
		if (extension.Equals(entry.extension))
			return entry.format;
	}
	return FIF_UNKNOWN;
}

// The side scaled with the other: rounded half up and kept within 1 ... maxSize.
int32_t ScaledSide(int32_t maxSize, int32_t side, int32_t longSide)
{
	const float scaled
	    = static_cast<float>(maxSize) * static_cast<float>(side) / static_cast<float>(longSide);
	int32_t result = static_cast<int32_t>(scaled + 0.5f);
	if (result < 1)
		result = 1;
	if (result > maxSize)
		result = maxSize;
	return result;
}

bool Exceeds(const VD_PixelBuffer& pixels, int32_t maxSize)
{
	return maxSize > 0 && (pixels.width > maxSize || pixels.height > maxSize);
}

// The source scaled to fit maxSize into image, which may hold the source itself.
[[nodiscard]] VD_ImageStatus ScaleInto(VD_PixelBuffer& source, VD_BaseImage& image, int32_t maxSize)
{
	const int32_t width = source.width;
	const int32_t height = source.height;
	int32_t newWidth;
	int32_t newHeight;
	if (width > height) {
		newWidth = maxSize;
		newHeight = ScaledSide(maxSize, height, width);
	} else {
		newHeight = maxSize;
		newWidth = ScaledSide(maxSize, width, height);
	}

	VD_BaseImage scaled;
	if (scaled.Allocate(newWidth, newHeight, 32) != 0) {
		image.Free();
		return kImageMemoryShort;
	}
	source.BlitScaled(*scaled.Buffer(), 0, 0, newWidth, newHeight, true);
	if (image.Allocate(newWidth, newHeight, 32) != 0)
		return kImageMemoryShort;
	scaled.Buffer()->Blit(*image.Buffer(), 0, 0);
	return kImageRead;
}

[[nodiscard]] VD_ImageStatus ScaleDown(VD_BaseImage& image, int32_t maxSize)
{
	if (!Exceeds(*image.Buffer(), maxSize))
		return kImageRead;
	return ScaleInto(*image.Buffer(), image, maxSize);
}

void AttachCompanion(VD_BaseImage& image, const VD_Path& path, int32_t maxSize,
    bool bleedTransparent, const VD_ImageDecodeBounds& bounds)
{
	VD_String name(path.BeforeLast('.'));
	name.Append("@2x.");
	name.Append(path.Extension().Buffer());
	const VD_Path companionPath(name);
	if (!companionPath.IsFile())
		return;
	auto companion = std::make_unique<VD_BaseImage>();
	if (LoadImageFile(companionPath.Buffer(), companion.get(), maxSize * 2, bleedTransparent,
	        nullptr, true, bounds)
	    != kImageRead)
		return;
	image.SetHiResImage(companion.release());
}

using FilePtr = std::unique_ptr<FILE, int (*)(FILE*)>;

// How far into its file a decode has read, and the next mark at which that is progress.
thread_local long sFurthestRead = 0;
thread_local long sNextProgressMark = 0;
// Progress is told every this many bytes read further into the file.
constexpr long kProgressBytes = 1 << 20;

// A file as the image library reads it: JPEG colour-profile chunks lose their name. The program
// uses no profile, and the JPEG library passes on only its first warning: one of a profile's
// empty or disordered chunks, which changes no pixel, would hide the damage of the picture.
struct LibrarySource {
	FILE* file;
	// File offsets of the names hidden.
	std::vector<long> hidden;
};

unsigned ReadFromFile(void* buffer, unsigned size, unsigned count, fi_handle handle)
{
	auto* source = static_cast<LibrarySource*>(handle);
	FILE* file = source->file;
	const long from = std::ftell(file);
	const unsigned got = unsigned(std::fread(buffer, size, count, file));
	for (const long name : source->hidden) {
		if (from >= 0 && name >= from && name - from < long(size_t(got) * size))
			static_cast<char*>(buffer)[name - from] = 'X';
	}
	// Only bytes never read before count: a library that seeks back and reads again for ever
	// makes no progress.
	const long at = std::ftell(file);
	if (at > sFurthestRead) {
		sFurthestRead = at;
		if (at >= sNextProgressMark) {
			sNextProgressMark = at + kProgressBytes;
			VD_ImageDecodeWall::TellProgress();
		}
	}
	return got;
}

unsigned WriteNothing(void*, unsigned, unsigned, fi_handle)
{
	return 0;
}

int SeekInFile(fi_handle handle, long offset, int origin)
{
	return std::fseek(static_cast<LibrarySource*>(handle)->file, offset, origin);
}

long TellInFile(fi_handle handle)
{
	return std::ftell(static_cast<LibrarySource*>(handle)->file);
}

struct MemoryDeleter {
	void operator()(FIMEMORY* memory) const { FreeImage_CloseMemory(memory); }
};

// The file's header alone, checked against the size limit, then the whole image; null when the
// header cannot be read or declares too many pixels, with why said.
BitmapPtr LoadWithinLimit(FILE* file, const VD_LibraryDecode& decode, std::string& why)
{
	if (decode.beforeHeader != nullptr) {
		why = decode.beforeHeader(file);
		if (!why.empty())
			return nullptr;
	}
	const auto format = static_cast<FREE_IMAGE_FORMAT>(decode.format);
	LibrarySource source {file, decode.hidden};
	FreeImageIO io {&ReadFromFile, &WriteNothing, &SeekInFile, &TellInFile};
	if (!FreeImage_FIFSupportsNoPixels(format)) {
		why = "the image library cannot read its size before its pixels";
		return nullptr;
	}
	BitmapPtr header(FreeImage_LoadFromHandle(format, &io, &source, FIF_LOAD_NOPIXELS));
	if (!header) {
		why = "it is not an image of the kind its extension names";
		return nullptr;
	}
	const int64_t width = FreeImage_GetWidth(header.get());
	const int64_t height = FreeImage_GetHeight(header.get());
	if (!IsAllowedSize(width, height)) {
		why = TooManyPixels(width, height);
		return nullptr;
	}
	header.reset();
	if (decode.beforePixels != nullptr) {
		why = decode.beforePixels(file);
		if (!why.empty())
			return nullptr;
	}
	if (std::fseek(file, 0, SEEK_SET) != 0) {
		why = std::strerror(errno);
		return nullptr;
	}
	BitmapPtr bitmap(FreeImage_LoadFromHandle(format, &io, &source, decode.flags));
	if (!bitmap)
		why = "its image data is damaged";
	return bitmap;
}

// Every pixel of a 32-bit buffer made opaque, its colour kept.
void MakeOpaque(VD_PixelBuffer& buffer)
{
	for (int32_t y = 0; y < buffer.height; y++) {
		auto* row = reinterpret_cast<uint32_t*>(buffer.data + int64_t(y) * buffer.rowBytes);
		for (int32_t x = 0; x < buffer.width; x++)
			row[x] |= 0xFF000000u;
	}
}

// Why the latest read on this thread failed: the loader reports it with the file.
thread_local std::string sReadFailure;

int32_t ReadFailed(int32_t status, std::string why)
{
	sReadFailure = std::move(why);
	return status;
}

// Pixels a reader kept though part of their data could not be read: told as read in part.
void TellPartlyRead(const std::string& why)
{
	if (!why.empty())
		ReportPartlyReadMedia(why.c_str());
}

// The status of a Photoshop file the reader refused, with why when it is damaged rather than of
// a colour mode of its own.
int32_t PhotoshopFailed(int32_t status, const char* path)
{
	if (status == kImageRefused && sReadFailure.empty())
		return ReadFailed(status, PhotoshopDamage(path));
	return status;
}

} // namespace

VD_ImageStatus DecodeWithImageLibrary(
    FILE* file, const VD_LibraryDecode& decode, VD_BaseImage& image, std::string& why)
{
	sFurthestRead = 0;
	sNextProgressMark = kProgressBytes;
	BitmapPtr bitmap = LoadWithinLimit(file, decode, why);
	if (!bitmap)
		return kImageRefused;
	const int width = static_cast<int>(FreeImage_GetWidth(bitmap.get()));
	const int height = static_cast<int>(FreeImage_GetHeight(bitmap.get()));
	if (width < 1 || height < 1) {
		why = "the image has no pixels";
		return kImageRefused;
	}
	// Only floating-point pixels, whose range is open, are tone-mapped: OpenEXR's.
	const FREE_IMAGE_TYPE type = FreeImage_GetImageType(bitmap.get());
	if (type == FIT_RGBF || type == FIT_RGBAF) {
		if (image.Allocate(width, height, 32) != 0) {
			why = PixelsMemoryShort(width, height);
			return kImageMemoryShort;
		}
		ToneMapInPlace(bitmap.get(), *image.Buffer());
		return kImageRead;
	}
	if (FreeImage_GetBPP(bitmap.get()) > 32)
		bitmap.reset(FreeImage_ToneMapping(bitmap.get(), FITMO_REINHARD05, 0, 0));
	// 16-bit grey and the other non-standard types the raw conversion cannot read.
	if (bitmap && FreeImage_GetImageType(bitmap.get()) != FIT_BITMAP)
		bitmap.reset(FreeImage_ConvertToStandardType(bitmap.get(), TRUE));
	if (!bitmap) {
		why = "its pixels could not be converted";
		return kImageRefused;
	}
	if (image.Allocate(width, height, 32) != 0) {
		why = PixelsMemoryShort(width, height);
		return kImageMemoryShort;
	}
	VD_PixelBuffer* buffer = image.Buffer();
	FreeImage_ConvertToRawBits(
	    buffer->data, bitmap.get(), buffer->rowBytes, 32, kRedMask, kGreenMask, kBlueMask, TRUE);
	// 16-bit pixels (5-5-5 and 5-6-5) have no alpha, and come out with a zero alpha byte.
	if (FreeImage_GetBPP(bitmap.get()) == 16)
		MakeOpaque(*buffer);
	return kImageRead;
}

void InitImageFiles()
{
	FreeImage_Initialise(TRUE);
	VD_ImageDecodeWall::Init();
	sPatternList.Set("*.png;*.jpg;*.jpeg;*.bmp;*.tga;*.webp;*.gif");
}

int32_t ImageFormatForPath(const char* path)
{
	return FormatForExtension(VD_Path(path).Extension());
}

bool ImageFormatIsPng(const char* path)
{
	return ImageFormatForPath(path) == FIF_PNG;
}

bool ImageFormatKeepsAlpha(const char* path)
{
	const VD_String extension = VD_Path(path).Extension();
	for (const char* kind : {"png", "tga", "tif", "tiff", "webp"}) {
		if (extension.Equals(kind))
			return true;
	}
	return false;
}

VD_String ImageFileFilter()
{
	return VD_String(sPatternList, ";*.tif;*.tiff;*.exr;*.psd");
}

int32_t SaveFormatCount()
{
	return static_cast<int32_t>(std::size(kSaveFormats));
}

const char* SaveFormatExtension(int32_t index)
{
	return kSaveFormats[index].extension;
}

const char* SaveFormatName(int32_t index)
{
	return kSaveFormats[index].name;
}

int32_t SaveImageFile(const char* path, VD_BaseImage* image)
{
	const int format = ImageFormatForPath(path);
	if (format == FIF_UNKNOWN)
		return kImageUnknownKind;

	int flags = 0;
	switch (format) {
	case FIF_BMP:
		flags = BMP_SAVE_RLE;
		break;
	case FIF_JPEG:
		flags = kJpegSaveFlags;
		break;
	case FIF_PNG:
		flags = PNG_Z_DEFAULT_COMPRESSION;
		break;
	case FIF_TARGA:
		flags = TARGA_SAVE_RLE;
		break;
	case FIF_TIFF:
		flags = TIFF_LZW;
		break;
	case FIF_EXR:
		flags = EXR_ZIP;
		break;
	default:
		break;
	}

	// FreeImage reads 32-bit words 0xAARRGGBB as they lie in memory: no channel swapping.
	VD_PixelBuffer* buffer = image->Buffer();
	if (!image->HasPixels() || (buffer->depth != 32 && buffer->depth != 24))
		return kImageRefused;
	buffer->EnsureRowBytes();
	// Rendered frames: our own writer is several times faster and its files no larger.
	if (format == FIF_PNG && buffer->depth == 32)
		return WritePngFile(path, *buffer);
	BitmapPtr bitmap(FreeImage_ConvertFromRawBits(buffer->data, buffer->width, buffer->height,
	    buffer->rowBytes, buffer->depth, kRedMask, kGreenMask, kBlueMask, TRUE));
	if (!bitmap)
		return kImageRefused;
	FreeImage_SetTransparent(bitmap.get(), TRUE);

	if (format == FIF_JPEG) {
		bitmap.reset(FreeImage_ConvertTo24Bits(bitmap.get()));
		if (!bitmap)
			return kImageRefused;
	} else if (format == FIF_EXR) {
		// Floating-point RGBA keeps the colours and the alpha (a single float channel would keep
		// only grey).
		bitmap.reset(FreeImage_ConvertToRGBAF(bitmap.get()));
		if (!bitmap)
			return kImageRefused;
	}

	// The library's own file writer ignores short writes and the closing flush, so a full disk
	// would pass as a saved file: every write goes through a checked stream instead.
	CheckedFile file {std::fopen(path, "wb"), false};
	if (file.stream == nullptr)
		return kImageRefused;
	FreeImageIO io {};
	io.write_proc = CheckedWrite;
	io.seek_proc = CheckedSeek;
	io.tell_proc = CheckedTell;
	io.read_proc = CheckedRead;
	const bool saved = FreeImage_SaveToHandle(
	    static_cast<FREE_IMAGE_FORMAT>(format), bitmap.get(), &io, &file, flags);
	bool written
	    = saved && !file.failed && std::fflush(file.stream) == 0 && std::ferror(file.stream) == 0;
	if (std::fclose(file.stream) != 0)
		written = false;
	if (!written) {
		// The caller reports why the write failed; removing the remains must not change that.
		const int cause = errno;
		std::remove(path);
		errno = cause;
		return kImageRefused;
	}
	return kImageRead;
}

namespace {

// The reader of a format's files (the image library's format code); null for a format with
// none. The program's own readers take PNG, TIFF, BMP, Targa and Photoshop files: the image
// library reads PNG more slowly, reads shapes of TIFF, BMP and Targa wrongly, refuses them or
// faults on them, and is not safe on damaged Photoshop files. JPEG, WebP and OpenEXR files are
// checked by their readers before the library decodes them.
std::unique_ptr<VD_StillReader> NewStillReader(int format)
{
	switch (format) {
	case FIF_PNG:
		return std::make_unique<VD_PngReader>();
	case FIF_TIFF:
		return std::make_unique<VD_TiffReader>();
	case FIF_BMP:
		return std::make_unique<VD_BmpReader>();
	case FIF_TARGA:
		return std::make_unique<VD_TgaReader>();
	case FIF_PSD:
		return std::make_unique<VD_PsdReader>();
	case FIF_JPEG:
		return std::make_unique<VD_JpegReader>();
	case FIF_WEBP:
		return std::make_unique<VD_WebpReader>();
	case FIF_EXR:
		return std::make_unique<VD_ExrReader>();
	default:
		return nullptr;
	}
}

// The picture open as file, of the format given, through that format's reader.
VD_ImageStatus ReadWithReader(
    int format, FILE* file, const char* path, VD_BaseImage& image, std::string& why)
{
	const std::unique_ptr<VD_StillReader> reader = NewStillReader(format);
	if (!reader) {
		why = kNoKindRead;
		return kImageUnknownKind;
	}
	return reader->Read(file, path, image, why);
}

// What a decode behind the wall hands back besides its pixels: that it scaled them.
constexpr uint32_t kDecodeScaled = 1;

// The "Resources" folder beside the program, its links resolved; "" while there is none. Once
// found it is kept.
std::string ProgramResourcesFolder()
{
	static std::mutex sLock;
	static std::string sFolder;
	const std::lock_guard<std::mutex> hold(sLock);
	if (sFolder.empty()) {
		VD_Path resources = GetApplicationFolder();
		resources.Append("Resources");
		const std::unique_ptr<char, void (*)(void*)> real(
		    realpath(resources.Buffer(), nullptr), std::free);
		if (real)
			sFolder = std::string(real.get()) + "/";
	}
	return sFolder;
}

// Whether the open file is one of the program's own, in "Resources" beside it once its links and
// dots are resolved: a link there to a file elsewhere is not. The file as opened is asked, not
// its path, which could be changed in between.
bool IsProgramResource(FILE* file)
{
	const std::string folder = ProgramResourcesFolder();
	if (folder.empty())
		return false;
	const std::string opened = "/proc/self/fd/" + std::to_string(fileno(file));
	const std::unique_ptr<char, void (*)(void*)> real(realpath(opened.c_str(), nullptr), std::free);
	return real && std::strncmp(real.get(), folder.c_str(), folder.size()) == 0;
}

// ReadImageFile, scaling down to fit maxSize (when above 0) the pixels that are not first copied
// whole: `scaled` says whether it did. The outside libraries decode behind the wall, but for the
// program's own interface images, which it reads by the hundred as its windows open.
int32_t ReadImage(const char* path, VD_BaseImage* image, int32_t maxSize, bool& scaled,
    const VD_ImageDecodeBounds& bounds)
{
	scaled = false;
	sReadFailure.clear();
	// Anything but a regular file is refused before its kind is guessed: a FIFO would block.
	errno = 0;
	FilePtr file(OpenRegularFileForReading(path), std::fclose);
	if (!file)
		return ReadFailed(kImageRefused, FileOpenFailureReason(path, errno).Buffer());
	const int format = ImageFormatForPath(path);
	if (format == FIF_UNKNOWN)
		return ReadFailed(kImageUnknownKind, kNoKindRead);
	// Photoshop files go to the program's own reader here, not behind the wall (the image
	// library's is not safe on damaged files).
	if (format == FIF_PSD) {
		std::string why;
		const VD_ImageStatus status = ReadWithReader(format, file.get(), path, *image, why);
		if (status != kImageRead)
			return ReadFailed(status, why);
		TellPartlyRead(why);
		return kImageRead;
	}
	VD_DecodeRequest request;
	request.reader = VD_DecodeReader::kPictureFile;
	request.format = format;
	request.maxSize = maxSize;
	request.SetPath(path);
	const VD_ImageDecodeWall::Answer answer = IsProgramResource(file.get())
	    ? VD_ImageDecodeWall::RunHere(request, *image, file.get())
	    : VD_ImageDecodeWall::Run(request, *image, fileno(file.get()), bounds);
	file.reset();
	scaled = (answer.flags & kDecodeScaled) != 0;
	// A picture shown with something wrong keeps why, for the loader to tell.
	return ReadFailed(answer.status, answer.why);
}

} // namespace

int32_t ReadImageFile(const char* path, VD_BaseImage* image, const VD_ImageDecodeBounds& bounds)
{
	bool scaled = false;
	return ReadImage(path, image, 0, scaled, bounds);
}

namespace {

// A file that is there but that this build cannot decode, or that memory could not hold, is told
// to the application, with why.
int32_t UnloadableStatus(int32_t status, const VD_Path& file)
{
	if ((status == kImageRefused || status == kImageUnknownKind
	        || (status == kImageMemoryShort && !sReadFailure.empty()))
	    && file.IsFile())
		ReportUnloadableMedia(file.Buffer(),
		    !sReadFailure.empty() ? sReadFailure.c_str() : "the file could not be decoded");
	return status;
}

} // namespace

int32_t LoadImageFile(const char* path, VD_BaseImage* image, int32_t maxSize, bool bleedTransparent,
    VD_String* layerRef, bool trim, const VD_ImageDecodeBounds& bounds)
{
	VD_Path filePath(path);
	const bool layerPath = filePath.Length() > 0 && filePath.Buffer()[filePath.Length() - 1] == '*';
	if (!filePath.IsFile() && !layerPath)
		return kImageMissing;

	sReadFailure.clear();
	VD_PsdLayerInfo layer;
	if (layerPath) {
		// "file*index*": a trailing number is the selector, so a file name may hold "*" itself;
		// any other selector follows the first "*".
		const VD_String body = filePath.Left(filePath.Length() - 1);
		int32_t star = body.FindLastChar('*');
		bool digits = star >= 0 && star + 1 < body.Length();
		for (int32_t i = star + 1; digits && i < body.Length(); i++)
			digits = body.Buffer()[i] >= '0' && body.Buffer()[i] <= '9';
		if (!digits)
			star = filePath.Find("*");
		const VD_String rest(filePath.Buffer() + star + 1);
		const VD_String reference = rest.Left(rest.Find("*"));
		if (!reference.IsEmpty())
			layer.Decode(reference.Buffer());
		filePath = VD_String(filePath.Left(star));
	}
	if (layerRef != nullptr)
		layer.Decode(layerRef->Buffer());

	const bool photoshop = filePath.MimeType().Equals("image/x-photoshop");
	if (photoshop) {
		// Refused before the reader opens it: a FIFO would block, and the reader's code would
		// not say why.
		errno = 0;
		FilePtr probe(OpenRegularFileForReading(filePath.Buffer()), std::fclose);
		if (!probe) {
			const VD_String why = FileOpenFailureReason(filePath.Buffer(), errno);
			return UnloadableStatus(ReadFailed(kImageRefused, why.Buffer()), filePath);
		}
		probe.reset();
		VD_PsdReader reader;
		const int32_t status = reader.Open(filePath.Buffer());
		if (status != kImageRead)
			return UnloadableStatus(PhotoshopFailed(status, filePath.Buffer()), filePath);
		const int32_t index = reader.FindLayer(layer);
		if (index >= 0)
			layer.layerIndex = index;
		if (layerRef != nullptr)
			layerRef->Set(layer.Encode());
	}

	bool readScaled = false;
	if (photoshop && layer.layerIndex >= 0) {
		VD_PsdReader reader;
		int32_t status = reader.Open(filePath.Buffer());
		if (status == kImageRead) {
			const VD_Rect bounds = reader.LayerBounds(layer.layerIndex, false);
			const int64_t width = int64_t(bounds.right) - bounds.left;
			const int64_t height = int64_t(bounds.bottom) - bounds.top;
			if (width * height > kMaxImageFilePixels)
				status = ReadFailed(kImageRefused, TooManyPixels(width, height));
		}
		if (status == kImageRead)
			status = reader.ReadLayerPixels(layer.layerIndex, *image, trim);
		if (status == kImageRead)
			TellPartlyRead(reader.PartlyReadWhy());
		if (status != kImageRead)
			return UnloadableStatus(PhotoshopFailed(status, filePath.Buffer()), filePath);
	} else {
		const int32_t status = ReadImage(filePath.Buffer(), image, maxSize, readScaled, bounds);
		if (status != kImageRead)
			return UnloadableStatus(status, filePath);
		// Shown, but read only in part: the loader tells it, and the cache keeps it for every
		// later layer given the picture.
		TellPartlyRead(sReadFailure);
	}

	// A scaled image keeps no companion.
	if (!readScaled)
		AttachCompanion(*image, filePath, maxSize, bleedTransparent, bounds);

	if (maxSize > 0 && image->HasPixels() && ScaleDown(*image, maxSize) != kImageRead)
		return kImageMemoryShort;
	// Every fully transparent pixel takes the rounded average colour of its visible neighbours,
	// so that filtering across the edge of a shape does not pull in black. Done on the pixels
	// kept: the smoothed scale-down never takes a transparent pixel's colour into a visible one,
	// and a tall, mostly clear file is far larger before it than after.
	if (bleedTransparent && image->HasPixels() && image->BytesPerPixel() == 4)
		image->Buffer()->BleedIntoTransparent();
	return kImageRead;
}

namespace {

// ReadImageData's decode, behind the wall: the bytes as a memory file, through the same
// readers as a file's, so a picture reads alike wherever it is kept.
VD_ImageStatus DecodeImageData(
    const void* bytes, int64_t length, VD_BaseImage& image, int32_t maxSize)
{
	const std::unique_ptr<FIMEMORY, MemoryDeleter> memory(FreeImage_OpenMemory(
	    static_cast<BYTE*>(const_cast<void*>(bytes)), static_cast<DWORD>(length)));
	if (!memory)
		return kImageRefused;
	const FREE_IMAGE_FORMAT format = FreeImage_GetFileTypeFromMemory(memory.get(), 0);
	if (format != FIF_JPEG && format != FIF_PNG)
		return kImageRefused;
	const FilePtr file(fmemopen(const_cast<void*>(bytes), size_t(length), "rb"), std::fclose);
	if (!file)
		return kImageRefused;
	std::string why;
	const VD_ImageStatus status = ReadWithReader(format, file.get(), "", image, why);
	if (status != kImageRead)
		return status;
	return maxSize > 0 ? ScaleDown(image, maxSize) : kImageRead;
}

} // namespace

int32_t ReadImageData(const void* bytes, int64_t length, VD_BaseImage* image, int32_t maxSize)
{
	if (bytes == nullptr || image == nullptr || length <= 0 || length > int64_t(0x7FFFFFFF))
		return kImageRefused;
	VD_DecodeRequest request;
	request.reader = VD_DecodeReader::kPictureInMemory;
	request.maxSize = maxSize;
	return VD_ImageDecodeWall::RunOnBytes(request, bytes, length, *image).status;
}

VD_ImageDecodeWall::Answer DecodePicture(const VD_DecodeRequest& request, FILE* file,
    const void* bytes, int64_t length, VD_BaseImage& image)
{
	VD_ImageDecodeWall::Answer told;
	if (request.reader == VD_DecodeReader::kPictureInMemory) {
		told.status = DecodeImageData(bytes, length, image, request.maxSize);
		return told;
	}
	told.status = ReadWithReader(request.format, file, request.path, image, told.why);
	return told;
}
