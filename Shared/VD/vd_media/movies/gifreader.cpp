#include "vd_media/movies/gifreader.h"

#include <FreeImage.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/vd_encoding.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_media/pictures/vd_imagefiles.h"

namespace {

constexpr unsigned kRedMask = 0x00FF0000;
constexpr unsigned kGreenMask = 0x0000FF00;
constexpr unsigned kBlueMask = 0x000000FF;
// The most bytes of a damaged GIF's good frames read into memory to be shown.
constexpr int64_t kMostPartBytes = int64_t(256) << 20;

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

// Skips a run of data sub-blocks up to its empty terminator, adding the bytes they hold (as far
// as the file goes) to bytes; false at the end of the file.
bool SkipSubBlocks(FILE* file, int64_t fileSize, int64_t& bytes)
{
	for (;;) {
		const int size = std::fgetc(file);
		if (size == EOF)
			return false;
		if (size == 0)
			return true;
		bytes += std::max<int64_t>(0, std::min<int64_t>(size, fileSize - std::ftell(file)));
		if (std::fseek(file, size, SEEK_CUR) != 0)
			return false;
	}
}

// Walks a frame's LZW codes as a decoder would, keeping only each table entry's length: what the
// codes cover of the frame's area, and whether every code was in the table when it came. The
// image library allocates the whole frame before it decodes a code and fills what bad data
// leaves with the background, so a frame's data is judged here first.
class LzwWalk {
public:
	LzwWalk(int minimumCodeSize, int64_t area)
	    : fArea(area)
	    , fRootCount(1 << minimumCodeSize)
	    , fMinimumCodeSize(minimumCodeSize)
	{
		_Clear();
	}

	// Feeds the next bytes of data; false once the walk has ended, at the end code, a bad code
	// or a covered area.
	bool Feed(const uint8_t* bytes, size_t count)
	{
		for (size_t i = 0; i < count && !fEnded; i++) {
			fBits |= uint32_t(bytes[i]) << fBitCount;
			fBitCount += 8;
			while (!fEnded && fBitCount >= fCodeSize) {
				const uint32_t code = fBits & ((1u << fCodeSize) - 1);
				fBits >>= fCodeSize;
				fBitCount -= fCodeSize;
				_Code(code);
			}
		}
		return !fEnded;
	}

	int64_t Covered() const { return fCovered; }
	bool BadCode() const { return fBadCode; }

private:
	static constexpr int kMaxCodeBits = 12;
	static constexpr uint32_t kTableSize = 1u << kMaxCodeBits;

	void _Clear()
	{
		fCodeSize = fMinimumCodeSize + 1;
		fNext = fRootCount + 2;
		fPrevious = -1;
	}

	void _Code(uint32_t code)
	{
		if (code == fRootCount) {
			_Clear();
			return;
		}
		if (code == fRootCount + 1) {
			fEnded = true;
			return;
		}
		uint32_t length = 0;
		if (fPrevious < 0) {
			// After a clear only a single pixel may come.
			if (code >= fRootCount) {
				fBadCode = true;
				fEnded = true;
				return;
			}
			length = 1;
		} else if (code < fNext || (code == fNext && fNext < kTableSize)) {
			const uint32_t previous = _Length(uint32_t(fPrevious));
			// A code one past the table is the previous string and its own first pixel.
			length = code == fNext ? previous + 1 : _Length(code);
			if (fNext < kTableSize) {
				fLengths[fNext] = uint16_t(std::min<uint32_t>(previous + 1, kTableSize));
				fNext++;
				if (fNext == (1u << fCodeSize) && fCodeSize < kMaxCodeBits)
					fCodeSize++;
			}
		} else {
			fBadCode = true;
			fEnded = true;
			return;
		}
		fPrevious = int32_t(code);
		fCovered += length;
		if (fCovered >= fArea)
			fEnded = true;
	}

	uint32_t _Length(uint32_t code) const { return code < fRootCount ? 1 : fLengths[code]; }

	const int64_t fArea;
	const uint32_t fRootCount;
	const int fMinimumCodeSize;
	uint16_t fLengths[kTableSize] = {};
	uint32_t fBits = 0;
	int fBitCount = 0;
	int fCodeSize = 0;
	uint32_t fNext = 0;
	int32_t fPrevious = -1;
	int64_t fCovered = 0;
	bool fEnded = false;
	bool fBadCode = false;
};

// Reads a frame's image data sub-blocks up to their terminator through the walk, adding the
// bytes they hold to bytes; false at the end of the file.
bool WalkImageData(FILE* file, LzwWalk& walk, int64_t& bytes)
{
	uint8_t block[255];
	bool walking = true;
	for (;;) {
		const int size = std::fgetc(file);
		if (size == EOF)
			return false;
		if (size == 0)
			return true;
		const size_t got = std::fread(block, 1, size_t(size), file);
		bytes += int64_t(got);
		if (walking)
			walking = walk.Feed(block, got);
		if (got < size_t(size))
			return false;
	}
}

// The fewest bytes of LZW data that can encode a frame of the area. A code is at most 12 bits
// wide, and a code w bits wide names a table entry below 2^w; each entry is an earlier entry's
// string plus one pixel, so its string is at most 2^w pixels long. No code then yields more than
// 4096 pixels for 12 bits (2048 for 11, fewer still below), so every bit of data stands for at
// most 4096 / 12 pixels. Clear and end codes and the sub-block lengths only add bytes.
int64_t LeastLzwBytes(int64_t pixels)
{
	constexpr int64_t kMaxCodeBits = 12;
	constexpr int64_t kMaxStringPixels = int64_t(1) << kMaxCodeBits;
	return (pixels * kMaxCodeBits + kMaxStringPixels * 8 - 1) / (kMaxStringPixels * 8);
}

int64_t LittleEndian16(const uint8_t* bytes)
{
	return int64_t(bytes[0]) | (int64_t(bytes[1]) << 8);
}

// What a scan of a GIF's blocks found: why it may not be opened at all (a file that is not
// regular, a logical screen or a frame over the image size limit, a first frame that cannot be
// decoded), else the frames that can be, and why the rest cannot.
struct GifScan {
	std::string refusal;
	// -1: every frame the image library finds.
	int32_t goodFrames = -1;
	// Where the data of the last good frame ends, with its goodFrames.
	int64_t goodBytes = 0;
	std::string damage;
	// Of a GIF whose blocks break off or go on in a way no GIF does after whole frames, those
	// frames and where they end, for when the image library reads none of it; 0 otherwise.
	int32_t wholeFrames = 0;
	int64_t wholeBytes = 0;
};

// Why the GIF at path may not be opened, or empty: a file that is not regular, a logical screen
// or any one frame over the image size limit. Every frame descriptor is read before the image
// library allocates anything: a 1 x 1 screen may hold a 65535 x 65535 frame. A frame whose data
// is damaged or cut is refused too (the number of the frame is given); the scan ends there.
std::string GifRefusal(
    const char* path, int64_t& damagedFrame, int64_t& goodBytes, int64_t& wholeFrames, bool& ended)
{
	damagedFrame = 0;
	goodBytes = 0;
	wholeFrames = 0;
	ended = false;
	errno = 0;
	std::unique_ptr<FILE, int (*)(FILE*)> file(OpenRegularFileForReading(path), std::fclose);
	if (!file)
		return FileOpenFailureReason(path, errno).Buffer();
	const auto tooLarge = [](const char* what, int64_t width, int64_t height) {
		return std::string(what) + " is " + std::to_string(width) + " x " + std::to_string(height)
		    + " pixels, more than the limit of " + std::to_string(kMaxImageFilePixels) + " pixels";
	};
	if (std::fseek(file.get(), 0, SEEK_END) != 0)
		return "it could not be read";
	const int64_t fileSize = std::ftell(file.get());
	std::rewind(file.get());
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
	// A damaged or cut stream ends the scan: the library's own reader judges what was read, but
	// for a frame whose data, cut or not, is too short for its area.
	for (int64_t frame = 1;;) {
		const int introducer = std::fgetc(file.get());
		if (introducer == 0x21) {
			int64_t extensionBytes = 0;
			if (std::fgetc(file.get()) == EOF
			    || !SkipSubBlocks(file.get(), fileSize, extensionBytes))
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
			if ((descriptor[8] & kColorTableFlag) != 0
			    && std::fseek(file.get(), tableBytes(descriptor[8]), SEEK_CUR) != 0)
				return {};
			// The code size byte, then the image data.
			const int64_t area = frameWidth * frameHeight;
			const int codeSize = std::fgetc(file.get());
			constexpr int kLeastCodeSize = 1;
			constexpr int kMostCodeSize = 8;
			const bool knownCodeSize = codeSize >= kLeastCodeSize && codeSize <= kMostCodeSize;
			LzwWalk walk(knownCodeSize ? codeSize : kMostCodeSize, area);
			int64_t dataBytes = 0;
			const bool ended = codeSize != EOF && WalkImageData(file.get(), walk, dataBytes);
			damagedFrame = frame;
			if (const int64_t least = LeastLzwBytes(area); dataBytes < least)
				return "frame " + std::to_string(frame) + " holds " + std::to_string(dataBytes)
				    + " bytes of image data, fewer than the " + std::to_string(least)
				    + " bytes its " + std::to_string(frameWidth) + " x "
				    + std::to_string(frameHeight) + " pixels need at least";
			const std::string pixels = std::to_string(frameWidth) + " x "
			    + std::to_string(frameHeight) + " pixels";
			if (codeSize != EOF && !knownCodeSize)
				return "frame " + std::to_string(frame) + " gives a code size of "
				    + std::to_string(codeSize) + " bits, which no GIF uses";
			if (walk.BadCode())
				return "the image data of frame " + std::to_string(frame)
				    + " holds a code that is not in its table, after "
				    + std::to_string(walk.Covered()) + " of its " + pixels;
			if (walk.Covered() < area)
				return "the image data of frame " + std::to_string(frame) + " ends after "
				    + std::to_string(walk.Covered()) + " of its " + pixels;
			damagedFrame = 0;
			if (!ended)
				return {};
			goodBytes = std::ftell(file.get());
			wholeFrames = frame;
			frame++;
		} else {
			ended = introducer == 0x3B;
			return {};
		}
	}
}

GifScan ScanGif(const char* path)
{
	GifScan scan;
	int64_t damagedFrame = 0;
	int64_t goodBytes = 0;
	int64_t wholeFrames = 0;
	bool ended = false;
	std::string why = GifRefusal(path, damagedFrame, goodBytes, wholeFrames, ended);
	if (why.empty() && !ended && wholeFrames > 0 && goodBytes > 0) {
		scan.wholeFrames = int32_t(std::min<int64_t>(wholeFrames, INT32_MAX));
		scan.wholeBytes = goodBytes;
	}
	// Frames before a damaged one are whole: they are shown. Those after it are not, even when
	// their own data is good: each is drawn over the picture the damaged one left.
	if (!why.empty() && damagedFrame > 1 && goodBytes > 0) {
		scan.goodFrames = int32_t(std::min<int64_t>(damagedFrame - 1, INT32_MAX));
		scan.goodBytes = goodBytes;
		scan.damage = why + "; the frames from there on cannot be decoded";
		why.clear();
	}
	scan.refusal = why;
	return scan;
}

// Composes the page onto the canvas with its top-left pixel at (left, top), a row at a time, each
// row converted to 32 bits as the image library's raw conversion converts it: a frame as large
// as the canvas needs no second canvas-sized copy.
void ComposePage(FIBITMAP* page, VD_PixelBuffer& canvas, int32_t left, int32_t top)
{
	const int32_t width = int32_t(FreeImage_GetWidth(page));
	const int32_t height = int32_t(FreeImage_GetHeight(page));
	const unsigned bpp = FreeImage_GetBPP(page);
	RGBQUAD* palette = FreeImage_GetPalette(page);
	if (width <= 0 || (bpp <= 8 && palette == nullptr))
		return;
	std::vector<uint32_t> pixels(size_t(width), 0);
	VD_PixelBuffer row;
	row.data = reinterpret_cast<uint8_t*>(pixels.data());
	row.width = width;
	row.height = 1;
	row.depth = 32;
	row.bytesPerPixel = 4;
	row.rowBytes = width * 4;
	// Palette pages by their depth; the frame's transparent colour gives alpha 0.
	using PaletteLine = void(DLL_CALLCONV*)(BYTE*, BYTE*, int, RGBQUAD*);
	using MappedLine = void(DLL_CALLCONV*)(BYTE*, BYTE*, int, RGBQUAD*, BYTE*, int);
	PaletteLine paletteLine = nullptr;
	MappedLine mappedLine = nullptr;
	if (bpp == 1) {
		paletteLine = FreeImage_ConvertLine1To32;
		mappedLine = FreeImage_ConvertLine1To32MapTransparency;
	} else if (bpp == 4) {
		paletteLine = FreeImage_ConvertLine4To32;
		mappedLine = FreeImage_ConvertLine4To32MapTransparency;
	} else if (bpp == 8) {
		paletteLine = FreeImage_ConvertLine8To32;
		mappedLine = FreeImage_ConvertLine8To32MapTransparency;
	} else if (bpp != 24 && bpp != 32) {
		return;
	}
	BYTE* table = FreeImage_IsTransparent(page) ? FreeImage_GetTransparencyTable(page) : nullptr;
	const int count = table != nullptr ? int(FreeImage_GetTransparencyCount(page)) : 0;
	for (int32_t y = 0; y < height; y++) {
		BYTE* line = FreeImage_GetScanLine(page, height - 1 - y);
		if (bpp == 24)
			FreeImage_ConvertLine24To32(row.data, line, width);
		else if (bpp == 32)
			std::memcpy(row.data, line, size_t(width) * 4);
		else if (table != nullptr)
			mappedLine(row.data, line, width, palette, table, count);
		else
			paletteLine(row.data, line, width, palette);
		row.CompositeOnto(canvas, left, top + y, true);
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
	fPartlyRead.clear();
	const GifScan scan = ScanGif(path);
	if (!scan.refusal.empty()) {
		SetError(kRefused, scan.refusal.c_str());
		return false;
	}
	int32_t frames = -1;
	if (scan.goodFrames > 0) {
		// The image library gives no page of a file whose blocks break off: it is handed the
		// good frames and the GIF's end.
		if (!_OpenPart(path, scan.goodBytes))
			return false;
		frames = scan.goodFrames;
		fPartlyRead = scan.damage;
	} else {
		fBitmap = FreeImage_OpenMultiBitmap(FIF_GIF, path, FALSE, TRUE, FALSE, 0);
		FIBITMAP* first = fBitmap != nullptr ? FreeImage_LockPage(fBitmap, 0) : nullptr;
		if (first != nullptr)
			FreeImage_UnlockPage(fBitmap, first, FALSE);
		// Whole frames followed by blocks no GIF has (another GIF's header, a stray byte) leave
		// the library with no page at all: it is handed those frames alone.
		if (first == nullptr && scan.wholeFrames > 0) {
			Close();
			if (!_OpenPart(path, scan.wholeBytes))
				return false;
			frames = scan.wholeFrames;
			fPartlyRead = "its blocks break off after frame " + std::to_string(scan.wholeFrames)
			    + "; the frames from there on cannot be decoded";
		}
	}
	if (fBitmap == nullptr) {
		Close();
		SetError(kRefused, "its image data is damaged");
		return false;
	}
	fPageCount = FreeImage_GetPageCount(fBitmap);
	if (frames >= 0)
		fPageCount = std::min(fPageCount, frames);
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
	if (fCanvas.Allocate(width, height, 32) != 0) {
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

bool GIFReader::_OpenPart(const char* path, int64_t bytes)
{
	// The part is held in memory while the GIF is open.
	if (bytes > kMostPartBytes) {
		SetError(kRefused,
		    "its image data is damaged, and the frames before the damage are too large to keep");
		Close();
		return false;
	}
	std::unique_ptr<FILE, int (*)(FILE*)> file(OpenRegularFileForReading(path), std::fclose);
	fGoodPart.assign(size_t(bytes) + 1, 0x3B);
	if (!file || std::fread(fGoodPart.data(), 1, size_t(bytes), file.get()) != size_t(bytes)) {
		SetError(kRefused, "it could not be read");
		Close();
		return false;
	}
	fGoodMemory = FreeImage_OpenMemory(fGoodPart.data(), DWORD(fGoodPart.size()));
	fBitmap = fGoodMemory != nullptr ? FreeImage_LoadMultiBitmapFromMemory(FIF_GIF, fGoodMemory, 0)
	                                 : nullptr;
	return true;
}

void GIFReader::Close()
{
	if (fBitmap != nullptr)
		FreeImage_CloseMultiBitmap(fBitmap, 0);
	fBitmap = nullptr;
	// The memory a bitmap was read from outlives it.
	if (fGoodMemory != nullptr)
		FreeImage_CloseMemory(fGoodMemory);
	fGoodMemory = nullptr;
	fGoodPart.clear();
	fGoodPart.shrink_to_fit();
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
			} else if (left >= 0 && top >= 0 && left + w <= fCanvas.Width()
			    && top + h <= fCanvas.Height()) {
				ComposePage(page, *fCanvas.Buffer(), left, top);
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
