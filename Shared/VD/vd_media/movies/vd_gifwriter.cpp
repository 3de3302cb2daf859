#include "vd_media/movies/vd_gifwriter.h"

#include <FreeImage.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "vd_base/drawing/vd_imageops.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_rect.h"
#include "vd_media/movies/vd_finishfailure.h"
#include "vd_media/pictures/vd_imageconversion_p.h"

namespace {

constexpr uint8_t kDisposalLeave = 1;
constexpr uint8_t kDisposalBackground = 2;
// A GIF delay is 16 bits of hundredths of a second; players show delays shorter than two
// hundredths as ten.
constexpr int64_t kMaxFrameHundredths = 65535;
constexpr int64_t kMinFrameHundredths = 2;

void SetTag(FIBITMAP* bitmap, const char* key, FREE_IMAGE_MDTYPE type, DWORD count, DWORD length,
    const void* value)
{
	FITAG* tag = FreeImage_CreateTag();
	if (tag == nullptr)
		return;
	FreeImage_SetTagKey(tag, key);
	FreeImage_SetTagType(tag, type);
	FreeImage_SetTagCount(tag, count);
	FreeImage_SetTagLength(tag, length);
	FreeImage_SetTagValue(tag, value);
	FreeImage_SetMetadata(FIMD_ANIMATION, bitmap, key, tag);
	FreeImage_DeleteTag(tag);
}

// The number after the n-th "|" of the text, read as "%d" reads it; 0 when there is none.
int32_t FieldAfterBar(const char* text, int32_t n)
{
	const char* at = text;
	for (int32_t i = 0; i < n; i++) {
		at = std::strchr(at, '|');
		if (at == nullptr)
			return 0;
		at++;
	}
	int value = 0;
	return std::sscanf(at, "%d", &value) == 1 ? value : 0;
}

uint8_t ColorByte(int32_t value)
{
	return uint8_t(std::clamp(value, 0, 255));
}

// FreeImage writes a global palette of the largest power of two not above the count it is
// given, so a count of 20 would lose colours 16 to 19: hand it the next power of two.
int32_t GlobalPaletteSize(int32_t colors)
{
	int32_t size = 2;
	while (size < colors)
		size *= 2;
	return size;
}

// The image library's writer does not report short writes: a GIF cut off by a full disk lacks
// its closing trailer byte, so a file counts as complete only when it ends with one.
bool IsCompleteGifFile(const char* path)
{
	constexpr int kGifTrailer = 0x3B;
	struct stat info;
	if (stat(path, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0)
		return false;
	FILE* file = std::fopen(path, "rb");
	if (file == nullptr)
		return false;
	const bool complete = std::fseek(file, -1, SEEK_END) == 0 && std::fgetc(file) == kGifTrailer;
	std::fclose(file);
	return complete;
}

// The image library names no cause when it cannot write the file; the errno its failed write
// left does. Only a write's errno is taken: its successful calls leave others behind (ENOENT).
VD_String LibraryWriteFailureWords(int error)
{
	switch (error) {
	case ENOSPC:
	case EDQUOT:
	case EFBIG:
	case EIO:
		return WriteFailureWords(error);
	default:
		return VD_String("the image library could not write it");
	}
}

} // namespace

VD_GifWriter::VD_GifWriter() = default;

VD_GifWriter::~VD_GifWriter()
{
	Close();
}

void VD_GifWriter::Discard()
{
	if (fMultiBitmap == nullptr)
		return;
	// Closing a changed multi-page file encodes every page into its spool file, the library's
	// name beside ours with the extension "fispool": seconds for a long animation, after a stop
	// that should end the export at once. The library skips the encoding when it cannot open
	// that file, so a folder holds its name while it closes.
	const std::string temp = fTempPath.Buffer();
	const size_t dot = temp.rfind('.');
	const std::string spool = (dot == std::string::npos ? temp + "." : temp.substr(0, dot + 1)) + "fispool";
	const bool held = mkdir(spool.c_str(), 0700) == 0;
	(void)FreeImage_CloseMultiBitmap(fMultiBitmap, 0);
	if (held)
		(void)rmdir(spool.c_str());
	fMultiBitmap = nullptr;
	std::remove(fTempPath.Buffer());
	fDestinationPath = "";
	fTempPath = "";
}

int32_t VD_GifWriter::Open(const char* path)
{
	Close();
	if (path == nullptr || path[0] == '\0')
		return kCannotWrite;
	// A private name beside the destination, so the finished file can be renamed into place.
	const std::string destination(path);
	const size_t slash = destination.rfind('/');
	const std::string folder
	    = slash == std::string::npos ? std::string() : destination.substr(0, slash + 1);
	const std::string name
	    = slash == std::string::npos ? destination : destination.substr(slash + 1);
	std::string temp = folder + "." + name + ".XXXXXX.gif";
	const int descriptor = mkstemps(temp.data(), 4);
	if (descriptor < 0)
		return kCannotWrite;
	close(descriptor);
	fMultiBitmap = FreeImage_OpenMultiBitmap(FIF_GIF, temp.c_str(), TRUE, FALSE, FALSE, 0);
	if (fMultiBitmap == nullptr) {
		std::remove(temp.c_str());
		return kCannotWrite;
	}
	fDestinationPath = path;
	fTempPath = temp.c_str();
	fFrameCount = 0;
	fShownSeconds = 0.0;
	fWrittenHundredths = 0;
	return 0;
}

bool VD_GifWriter::Close()
{
	if (fMultiBitmap == nullptr)
		return false;
	errno = 0;
	const bool written = FreeImage_CloseMultiBitmap(fMultiBitmap, 0) != FALSE;
	const int cause = errno;
	fMultiBitmap = nullptr;
	fCloseFailure = "";
	if (fFrameCount == 0)
		fCloseFailure = "no frame was added";
	else if (!written || !IsCompleteGifFile(fTempPath.Buffer()))
		fCloseFailure = LibraryWriteFailureWords(cause);
	else if (std::rename(fTempPath.Buffer(), fDestinationPath.Buffer()) != 0)
		fCloseFailure = PlacingFailureWords(errno);
	const bool placed = fCloseFailure.IsEmpty();
	if (!placed)
		std::remove(fTempPath.Buffer());
	fDestinationPath = "";
	fTempPath = "";
	return placed;
}

int32_t VD_GifWriter::_FrameHundredths(float seconds)
{
	// A GIF counts in hundredths: each frame ends at the hundredth nearest to the animation's
	// own time, so 1/24 s frames last 4, 4, 5, ... hundredths and the whole keeps its length.
	const double shown = std::max(kMinFrameSeconds, seconds);
	fShownSeconds += std::min(shown, double(kMaxFrameHundredths) / 100.0);
	const int64_t end = std::llround(fShownSeconds * 100.0);
	const auto hundredths = int32_t(
	    std::clamp<int64_t>(end - fWrittenHundredths, kMinFrameHundredths, kMaxFrameHundredths));
	fWrittenHundredths += hundredths;
	return hundredths;
}

void VD_GifWriter::_BuildPalette(VD_PixelBuffer& buffer)
{
	const int32_t count = std::clamp(fColorCount, 1, VD_Palette::kMaxColors);
	rgb_color entries[VD_Palette::kMaxColors] = {};
	int32_t filled = 0;
	const char* text = fPaletteText.Buffer();
	if (text != nullptr && text[0] != '\0') {
		for (int32_t i = 0; i < count; i++) {
			entries[i] = rgb_color {ColorByte(FieldAfterBar(text, 4 * i + 1)),
			    ColorByte(FieldAfterBar(text, 4 * i + 2)),
			    ColorByte(FieldAfterBar(text, 4 * i + 3)), 255};
		}
		filled = count;
	} else if (FIBITMAP* rgb = ToRgbBitmap(buffer); rgb != nullptr) {
		// One colour fewer when the last is kept for transparency.
		const int32_t wanted = fTransparency ? count - 1 : count;
		FIBITMAP* quantized
		    = FreeImage_ColorQuantizeEx(rgb, FIQ_WUQUANT, std::max(wanted, 2), 0, nullptr);
		if (quantized != nullptr) {
			const RGBQUAD* colors = FreeImage_GetPalette(quantized);
			// An 8-bit bitmap reports 256 colours: only the first wanted are the quantiser's.
			if (colors != nullptr)
				filled = std::min(wanted, int32_t(FreeImage_GetColorsUsed(quantized)));
			for (int32_t i = 0; i < filled; i++)
				entries[i]
				    = rgb_color {colors[i].rgbRed, colors[i].rgbGreen, colors[i].rgbBlue, 255};
			FreeImage_Unload(quantized);
		}
		FreeImage_Unload(rgb);
	}
	fPalette.Free();
	if (filled > 0) {
		// The transparent entry, and any the quantiser left unfilled, repeat the first colour.
		for (int32_t i = filled; i < VD_Palette::kMaxColors; i++)
			entries[i] = entries[0];
		(void)fPalette.SetColors(count, entries);
	}
	if (fPalette.Count() < 2) {
		const VD_Palette* standard = GetDefaultPalette();
		for (int32_t i = 0; i < VD_Palette::kMaxColors; i++) {
			const uint32_t c = standard->ColorAt(uint8_t(i));
			entries[i] = rgb_color {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), 255};
		}
		(void)fPalette.SetColors(VD_Palette::kMaxColors, entries);
		fPalette.BuildTables();
	}
	if (fTransparency)
		fTransparentIndex = fPalette.Count() - 1;
}

void VD_GifWriter::AddFrame(VD_PixelBuffer& buffer, float seconds)
{
	if (fMultiBitmap == nullptr)
		return;
	buffer.EnsureRowBytes();
	if (buffer.data == nullptr || buffer.bytesPerPixel != 4 || buffer.width < 1
	    || buffer.height < 1)
		return;
	if (fFrameCount == 0) {
		fTransparentIndex = -1;
		fWidth = buffer.width;
		fHeight = buffer.height;
		if (fPreviousFrame.Allocate(fWidth, fHeight, 8) != 0)
			fPreviousFrame.Free();
		_BuildPalette(buffer);
	}
	if (buffer.width != fWidth || buffer.height != fHeight || !fPreviousFrame.HasPixels())
		return;
	if (fCurrentFrame.Allocate(fWidth, fHeight, 8) != 0)
		return;
	buffer.ConvertToIndexed(*fCurrentFrame.Buffer(), fDither, &fPalette, fTransparentIndex);

	VD_Rect rect(0, 0, fWidth - 1, fHeight - 1);
	const bool differencing = fFrameDifferencing && fFrameCount > 0;
	if (differencing) {
		rect = ChangedRect(*fCurrentFrame.Buffer(), *fPreviousFrame.Buffer());
		if (rect.right < rect.left) {
			rect.Set(0, 0, 0, 0);
		} else if ((rect.right - rect.left + 1) % 2 != 0) {
			if (rect.right < fWidth - 1)
				rect.right++;
			else if (rect.left > 0)
				rect.left--;
			rect.right = std::min(rect.right, fWidth - 1);
		}
	}
	const VD_Rect bounds(0, 0, fWidth - 1, fHeight - 1);
	VD_PixelBuffer region;
	if (bounds.Intersect(rect) && fCurrentFrame.SubBuffer(region, rect) == 0) {
		FIBITMAP* bitmap = FreeImage_Allocate(region.width, region.height, 8, 0, 0, 0);
		if (bitmap != nullptr) {
			for (int32_t y = 0; y < region.height; y++)
				std::memcpy(FreeImage_GetScanLine(bitmap, region.height - 1 - y),
				    region.data + ptrdiff_t(y) * region.rowBytes, size_t(region.width));
			const int32_t colors = fPalette.Count();
			if (fTransparency && fTransparentIndex >= 0) {
				BYTE table[VD_Palette::kMaxColors];
				for (int32_t i = 0; i < VD_Palette::kMaxColors; i++)
					table[i] = i == fTransparentIndex ? 0 : 255;
				FreeImage_SetTransparencyTable(bitmap, table, colors);
			}
			FreeImage_SetMetadata(FIMD_ANIMATION, bitmap, nullptr, nullptr);
			const LONG time = _FrameHundredths(seconds) * 10;
			SetTag(bitmap, "FrameTime", FIDT_LONG, 1, 4, &time);
			const BYTE disposal = fTransparency ? kDisposalBackground : kDisposalLeave;
			SetTag(bitmap, "DisposalMethod", FIDT_BYTE, 1, 1, &disposal);
			if (fFrameCount == 0) {
				const LONG loop = 0;
				SetTag(bitmap, "Loop", FIDT_LONG, 1, 4, &loop);
				const int32_t size = GlobalPaletteSize(colors);
				RGBQUAD global[VD_Palette::kMaxColors];
				for (int32_t i = 0; i < size; i++) {
					const uint32_t c = fPalette.ColorAt(uint8_t(i));
					global[i] = RGBQUAD {BYTE(c), BYTE(c >> 8), BYTE(c >> 16), 255};
				}
				SetTag(bitmap, "GlobalPalette", FIDT_PALETTE, DWORD(size), DWORD(4 * size), global);
			}
			const BYTE noLocalPalette = 1;
			SetTag(bitmap, "NoLocalPalette", FIDT_BYTE, 1, 1, &noLocalPalette);
			if (differencing) {
				const WORD left = WORD(rect.left);
				const WORD top = WORD(rect.top);
				SetTag(bitmap, "FrameLeft", FIDT_SHORT, 1, 2, &left);
				SetTag(bitmap, "FrameTop", FIDT_SHORT, 1, 2, &top);
			}
			FreeImage_AppendPage(fMultiBitmap, bitmap);
			FreeImage_Unload(bitmap);
		}
	}

	if (fFrameDifferencing && fTransparency) {
		// Each frame is cleared after it shows, so the next is compared with an empty one.
		for (int32_t y = 0; y < fHeight; y++)
			std::memset(fPreviousFrame.RowAddress(y), fTransparentIndex, size_t(fWidth));
	} else {
		for (int32_t y = 0; y < fHeight; y++)
			std::memcpy(fPreviousFrame.RowAddress(y), fCurrentFrame.RowAddress(y), size_t(fWidth));
	}
	fFrameCount++;
}
