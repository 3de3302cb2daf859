#include "vd_media/media/gifreader.h"

#include <FreeImage.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/vd_encoding.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_media/media/vd_imagefiles.h"

namespace {

constexpr unsigned kRedMask = 0x00FF0000;
constexpr unsigned kGreenMask = 0x0000FF00;
constexpr unsigned kBlueMask = 0x000000FF;

// The value of an animation tag, when the page has one of the expected type; a file's tags are
// outside input.
const void* TagValue(FIBITMAP* page, const char* key, FREE_IMAGE_MDTYPE type, DWORD length)
{
	FITAG* tag = nullptr;
	if (!FreeImage_GetMetadata(FIMD_ANIMATION, page, key, &tag) || tag == nullptr)
		return nullptr;
	if (FreeImage_GetTagType(tag) != type || FreeImage_GetTagCount(tag) < 1
	    || FreeImage_GetTagLength(tag) < length)
		return nullptr;
	return FreeImage_GetTagValue(tag);
}

uint8_t DisposalOf(FIBITMAP* page)
{
	const void* value = TagValue(page, "DisposalMethod", FIDT_BYTE, 1);
	const uint8_t disposal = value != nullptr ? *static_cast<const uint8_t*>(value) : 1;
	return disposal >= GIFReader::kDisposalLeave && disposal <= GIFReader::kDisposalPrevious
	    ? disposal
	    : GIFReader::kDisposalLeave;
}

int32_t OffsetOf(FIBITMAP* page, const char* key)
{
	const void* value = TagValue(page, key, FIDT_SHORT, 2);
	if (value == nullptr)
		return 0;
	int16_t offset = 0;
	std::memcpy(&offset, value, sizeof(offset));
	return offset;
}

// Skips a run of data sub-blocks up to its empty terminator; false at the end of the file.
bool SkipSubBlocks(FILE* file)
{
	for (;;) {
		const int size = std::fgetc(file);
		if (size == EOF)
			return false;
		if (size == 0)
			return true;
		if (std::fseek(file, size, SEEK_CUR) != 0)
			return false;
	}
}

int64_t LittleEndian16(const uint8_t* bytes)
{
	return int64_t(bytes[0]) | (int64_t(bytes[1]) << 8);
}

// Why the GIF at path may not be opened, or empty: a file that is not regular, a logical screen
// or any one frame over the image size limit. Every frame descriptor is read before the image
// library allocates anything: a 1 x 1 screen may hold a 65535 x 65535 frame.
std::string GifRefusal(const char* path)
{
	errno = 0;
	std::unique_ptr<FILE, int (*)(FILE*)> file(OpenRegularFileForReading(path), std::fclose);
	if (!file)
		return FileOpenFailureReason(path, errno).Buffer();
	const auto tooLarge = [](const char* what, int64_t width, int64_t height) {
		return std::string(what) + " is " + std::to_string(width) + " x " + std::to_string(height)
		    + " pixels, more than the limit of " + std::to_string(kMaxImageFilePixels) + " pixels";
	};
	uint8_t header[13];
	if (std::fread(header, 1, sizeof(header), file.get()) != sizeof(header)
	    || std::memcmp(header, "GIF", 3) != 0)
		return "it is not a GIF file";
	const int64_t width = LittleEndian16(header + 6);
	const int64_t height = LittleEndian16(header + 8);
	if (width * height > kMaxImageFilePixels)
		return tooLarge("the logical screen", width, height);
	constexpr uint8_t kColorTableFlag = 0x80;
	const auto tableBytes = [](uint8_t flags) { return 3L << ((flags & 7) + 1); };
	if ((header[10] & kColorTableFlag) != 0
	    && std::fseek(file.get(), tableBytes(header[10]), SEEK_CUR) != 0)
		return {};
	// A damaged or cut stream ends the scan: the library's own reader judges what was read.
	for (int64_t frame = 1;;) {
		const int introducer = std::fgetc(file.get());
		if (introducer == 0x21) {
			if (std::fgetc(file.get()) == EOF || !SkipSubBlocks(file.get()))
				return {};
		} else if (introducer == 0x2C) {
			uint8_t descriptor[9];
			if (std::fread(descriptor, 1, sizeof(descriptor), file.get()) != sizeof(descriptor))
				return {};
			const int64_t frameWidth = LittleEndian16(descriptor + 4);
			const int64_t frameHeight = LittleEndian16(descriptor + 6);
			if (frameWidth * frameHeight > kMaxImageFilePixels)
				return tooLarge(
				    ("frame " + std::to_string(frame)).c_str(), frameWidth, frameHeight);
			frame++;
			if ((descriptor[8] & kColorTableFlag) != 0
			    && std::fseek(file.get(), tableBytes(descriptor[8]), SEEK_CUR) != 0)
				return {};
			// The code size byte, then the image data.
			if (std::fgetc(file.get()) == EOF || !SkipSubBlocks(file.get()))
				return {};
		} else {
			return {};
		}
	}
}

} // namespace

GIFReader::GIFReader() = default;

GIFReader::~GIFReader()
{
	Close();
}

bool GIFReader::Open(const char* path)
{
	Close();
	if (path == nullptr)
		return false;
	if (const std::string refusal = GifRefusal(path); !refusal.empty()) {
		SetError(kRefused, refusal.c_str());
		return false;
	}
	fBitmap = FreeImage_OpenMultiBitmap(FIF_GIF, path, FALSE, TRUE, FALSE, 0);
	if (fBitmap == nullptr) {
		SetError(kRefused, "its image data is damaged");
		return false;
	}
	fPageCount = FreeImage_GetPageCount(fBitmap);
	fFrameRate = kDefaultFrameRate;
	fLastDisposal = kDisposalLeave;
	fCurrentFrame = -1;
	FIBITMAP* page = FreeImage_LockPage(fBitmap, 0);
	if (page == nullptr) {
		SetError(kRefused, "its first frame could not be read");
		Close();
		return false;
	}
	const int32_t width = int32_t(FreeImage_GetWidth(page));
	const int32_t height = int32_t(FreeImage_GetHeight(page));
	if (fCanvas.Allocate(width, height, 32) != 0 || fFrameImage.Allocate(width, height, 32) != 0) {
		FreeImage_UnlockPage(fBitmap, page, FALSE);
		Close();
		return false;
	}
	// A delay of 0 says nothing about the rate; the default stands then.
	if (const void* value = TagValue(page, "FrameTime", FIDT_LONG, 4); value != nullptr) {
		uint32_t milliseconds = 0;
		std::memcpy(&milliseconds, value, sizeof(milliseconds));
		if (milliseconds > 0)
			fFrameRate = 1000.0f / float(milliseconds);
	}
	FreeImage_UnlockPage(fBitmap, page, FALSE);
	return true;
}

void GIFReader::Close()
{
	if (fBitmap != nullptr)
		FreeImage_CloseMultiBitmap(fBitmap, 0);
	fBitmap = nullptr;
}

void GIFReader::ReadFrame(int32_t frameNumber, VD_PixelBuffer& target)
{
	if (frameNumber == fCurrentFrame) {
		_CopyCanvas(target);
		return;
	}
	if (frameNumber == 0 || int64_t(frameNumber) == int64_t(fCurrentFrame) + 1) {
		RenderFrame(frameNumber, target);
		return;
	}
	int32_t start = frameNumber - 1;
	if (frameNumber - 1 > fCurrentFrame) {
		// A full-canvas frame that leaves its pixels in place hides everything before it.
		start = fCurrentFrame;
		// Pages past the last cannot be locked: no need to try them one by one.
		for (int32_t i = std::min(frameNumber - 1, fPageCount - 1); i > fCurrentFrame; i--) {
			FIBITMAP* page = fBitmap != nullptr ? FreeImage_LockPage(fBitmap, i) : nullptr;
			if (page == nullptr)
				continue;
			fLastDisposal = kDisposalLeave;
			const bool covers = DisposalOf(page) == kDisposalLeave
			    && int32_t(FreeImage_GetWidth(page)) == fCanvas.Width()
			    && int32_t(FreeImage_GetHeight(page)) == fCanvas.Height();
			FreeImage_UnlockPage(fBitmap, page, FALSE);
			if (covers) {
				start = i;
				break;
			}
		}
	}
	// Frames past the last page change nothing: only the final copy is wanted of them.
	const int32_t last = std::min(frameNumber, std::max(fPageCount - 1, start));
	for (int32_t k = std::max(start, 0); k <= last; k++)
		RenderFrame(k, target);
	if (last < frameNumber)
		RenderFrame(frameNumber, target);
}

void GIFReader::RenderFrame(int32_t frameNumber, VD_PixelBuffer& target)
{
	FIBITMAP* page = fBitmap != nullptr && frameNumber >= 0 && frameNumber < fPageCount
	    ? FreeImage_LockPage(fBitmap, frameNumber)
	    : nullptr;
	if (page != nullptr) {
		const int32_t w = int32_t(FreeImage_GetWidth(page));
		const int32_t h = int32_t(FreeImage_GetHeight(page));
		if (w > fCanvas.Width() || h > fCanvas.Height()) {
			FreeImage_UnlockPage(fBitmap, page, FALSE);
			page = nullptr;
		} else {
			VD_PixelBuffer region;
			if (frameNumber > 0 && fLastDisposal == kDisposalBackground
			    && fCanvas.SubBuffer(region, fLastRect) == 0) {
				for (int32_t y = 0; y < region.height; y++)
					std::memset(
					    region.data + ptrdiff_t(y) * region.rowBytes, 0, size_t(region.width) * 4);
			}
			const int32_t left = OffsetOf(page, "FrameLeft");
			const int32_t top = OffsetOf(page, "FrameTop");
			fLastDisposal = DisposalOf(page);
			fLastRect.Set(left, top, left + w - 1, top + h - 1);
			if (frameNumber == 0) {
				FreeImage_ConvertToRawBits(fCanvas.Pixels(), page, fCanvas.RowBytes(), 32, kRedMask,
				    kGreenMask, kBlueMask, TRUE);
			} else if (left >= 0 && top >= 0 && left + w <= fFrameImage.Width()
			    && top + h <= fFrameImage.Height()
			    && fFrameImage.SubBuffer(region, fLastRect) == 0) {
				// Only a region wholly inside the image: the conversion writes w x h pixels.
				FreeImage_ConvertToRawBits(
				    region.data, page, region.rowBytes, 32, kRedMask, kGreenMask, kBlueMask, TRUE);
				region.CompositeOnto(*fCanvas.Buffer(), left, top, true);
			}
			FreeImage_UnlockPage(fBitmap, page, FALSE);
		}
	}
	fCurrentFrame = frameNumber;
	_CopyCanvas(target);
}

void GIFReader::_CopyCanvas(VD_PixelBuffer& target)
{
	VD_PixelBuffer& canvas = *fCanvas.Buffer();
	canvas.EnsureRowBytes();
	if (canvas.data == nullptr || target.data == nullptr || canvas.width <= 0 || canvas.height <= 0
	    || target.width <= 0 || target.height <= 0)
		return;
	target.EnsureRowBytes();
	// Rows are copied as bytes: a target of another depth would be overrun.
	if (target.bytesPerPixel != canvas.bytesPerPixel)
		return;
	const int32_t rows = std::min(canvas.height, target.height);
	const size_t bytes = size_t(std::min(canvas.width, target.width)) * canvas.bytesPerPixel;
	for (int32_t y = 0; y < rows; y++)
		std::memcpy(target.data + ptrdiff_t(y) * target.rowBytes,
		    canvas.data + ptrdiff_t(y) * canvas.rowBytes, bytes);
}
