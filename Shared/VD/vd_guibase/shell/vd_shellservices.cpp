#include "vd_guibase/shell/vd_shellservices.h"

#include <cerrno>
#include <clocale>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <string>
#include <strings.h>
#include <sys/random.h>
#include <unistd.h>
#include <vector>

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/foundation/vd_alerthook.h"
#include "vd_base/foundation/vd_encoding.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_guibase/dragdrop/draginfo.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_media/pictures/vd_imagefiles.h"
#include "vd_platform/clipboard/vdp_clipboard.h"
#include "vd_platform/ole/vdp_com.h"
#include "vd_platform/process/vdp_desktop.h"
#include "vd_platform/pump/vdp_messagepump.h"
#include "vd_platform/window/vdp_keyboard.h"
#include "vd_platform/window/vdp_nativewindow.h"

namespace {

constexpr int32_t kWarningAlert = 1;
constexpr uint64_t kKilobyte = 1024;
constexpr uint64_t kMegabyte = 1024 * 1024;
// The gigabyte of these texts: 1000 megabytes.
constexpr uint64_t kGigabyte = 1000 * kMegabyte;
// Longer date or time texts are not produced.
constexpr size_t kMaxDateText = 1024;

// The user's locale for the time categories, made once; the process's own stays "C".
locale_t _UserTimeLocale()
{
	static locale_t sLocale = [] {
		locale_t user = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(nullptr));
		return user != static_cast<locale_t>(nullptr)
		    ? user
		    : newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(nullptr));
	}();
	return sLocale;
}

void _Replace(std::string& text, const std::string& from, const std::string& to)
{
	for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
		text.replace(at, from.size(), to);
}

// The locale's time format without its seconds.
std::string _TimeWithoutSeconds(locale_t locale)
{
	std::string format = nl_langinfo_l(T_FMT, locale);
	_Replace(format, "%r", nl_langinfo_l(T_FMT_AMPM, locale));
	_Replace(format, "%T", "%H:%M:%S");
	_Replace(format, ":%S", "");
	_Replace(format, ".%S", "");
	_Replace(format, "%S", "");
	return format;
}

std::string _Format(const std::string& format, const tm& fields, locale_t locale)
{
	char buffer[kMaxDateText];
	size_t length = strftime_l(buffer, sizeof(buffer), format.c_str(), &fields, locale);
	return std::string(buffer, length);
}

// What the desktop's opener did not open is told on the interface thread, posted to a target
// that never goes.
const char sOpenFailureTarget = 0;

// #pragma mark - Pasted and dropped data

using DropFormat = VD_DragDescription::DropFormat;

// The header of a dropped-files block: offset of the list, drop point, non-client flag, wide
// characters.
constexpr size_t kDropFilesHeader = 20;
// The packed bitmap's header fields.
constexpr size_t kBitmapInfoHeader = 40;
constexpr size_t kBitmapV4Header = 108;
constexpr uint32_t kCompressionRgb = 0;
constexpr uint32_t kCompressionBitfields = 3;
// Larger images are refused rather than allocated (as the image loader's own limit).
constexpr int64_t kMaxPastedPixels = int64_t(1) << 28;

uint32_t _Read32(const std::vector<uint8_t>& bytes, size_t at)
{
	uint32_t value = 0;
	std::memcpy(&value, bytes.data() + at, sizeof value);
	return value;
}

uint16_t _Read16(const std::vector<uint8_t>& bytes, size_t at)
{
	uint16_t value = 0;
	std::memcpy(&value, bytes.data() + at, sizeof value);
	return value;
}

// The bytes of one format, from the data object (as a global memory block) or, without one,
// from the clipboard unless the data comes from a drop.
bool _Fetch(uint32_t format, bool fromDrop, vdp::IDataObject* data, std::vector<uint8_t>& bytes)
{
	bytes.clear();
	if (data == nullptr) {
		if (fromDrop)
			return false;
		return vdp::Clipboard::GetData(format, bytes);
	}
	vdp::FORMATETC request;
	request.cfFormat = format;
	request.dwAspect = vdp::DVASPECT_CONTENT;
	request.lindex = -1;
	request.tymed = vdp::TYMED_HGLOBAL;
	vdp::STGMEDIUM medium;
	if (!vdp::Succeeded(data->GetData(&request, &medium)))
		return false;
	bool taken = false;
	if (medium.tymed == vdp::TYMED_HGLOBAL && medium.hGlobal != nullptr) {
		const auto* block = static_cast<const uint8_t*>(vdp::GlobalLock(medium.hGlobal));
		if (block != nullptr) {
			bytes.assign(block, block + vdp::GlobalSize(medium.hGlobal));
			taken = true;
		}
		(void)vdp::GlobalUnlock(medium.hGlobal);
	}
	vdp::ReleaseStgMedium(&medium);
	return taken;
}

// UTF-16 units up to the first 0 (or the end of the block) in UTF-8; the whole text is kept.
std::string _WideText(const uint8_t* units, size_t byteCount)
{
	std::u16string wide(byteCount / sizeof(char16_t), u'\0');
	std::memcpy(wide.data(), units, wide.size() * sizeof(char16_t));
	wide.resize(std::char_traits<char16_t>::length(wide.c_str()));
	std::unique_ptr<char[]> utf8(WideToUtf8Copy(wide.c_str()));
	return std::string(utf8.get());
}

std::unique_ptr<DragInfo> _ReadText(bool fromDrop, vdp::IDataObject* data)
{
	std::string text;
	if (data == nullptr) {
		if (fromDrop || !vdp::Clipboard::GetText(text))
			return nullptr;
	} else {
		std::vector<uint8_t> bytes;
		if (_Fetch(vdp::CF_UNICODETEXT, fromDrop, data, bytes)) {
			text = _WideText(bytes.data(), bytes.size());
		} else if (_Fetch(vdp::CF_TEXT, fromDrop, data, bytes)) {
			text.assign(bytes.begin(), bytes.end());
			text.resize(std::strlen(text.c_str()));
		} else {
			return nullptr;
		}
	}
	auto info = std::make_unique<DragInfo>(DragInfo::kText);
	info->AddText(text.c_str());
	return info;
}

std::unique_ptr<DragInfo> _ReadFilePaths(bool fromDrop, vdp::IDataObject* data)
{
	std::vector<uint8_t> bytes;
	if (!_Fetch(vdp::CF_HDROP, fromDrop, data, bytes) || bytes.size() < kDropFilesHeader)
		return nullptr;
	const size_t offset = _Read32(bytes, 0);
	const bool wide = _Read32(bytes, 16) != 0;
	if (offset < kDropFilesHeader || offset > bytes.size())
		return nullptr;
	auto info = std::make_unique<DragInfo>(DragInfo::kFilePaths);
	size_t at = offset;
	const size_t unit = wide ? sizeof(char16_t) : 1;
	while (at + unit <= bytes.size()) {
		size_t end = at;
		std::string path;
		if (wide) {
			while (end + 1 < bytes.size() && (bytes[end] != 0 || bytes[end + 1] != 0))
				end += 2;
			path = _WideText(bytes.data() + at, end - at);
		} else {
			while (end < bytes.size() && bytes[end] != 0)
				end++;
			path.assign(bytes.begin() + ptrdiff_t(at), bytes.begin() + ptrdiff_t(end));
		}
		// The empty name ends the list.
		if (end == at)
			break;
		// A name that is not well-formed text is skipped.
		if (!path.empty())
			info->AddText(path.c_str());
		at = end + unit;
	}
	return info;
}

// A packed bitmap (header, colour table or bit-field masks, rows) as a 32-bit image; depths
// 8 (with its colour table), 24 and 32 without compression. Null for anything else or a block
// too short for what its header says.
std::unique_ptr<VD_BaseImage> _DecodePackedBitmap(const std::vector<uint8_t>& bytes)
{
	if (bytes.size() < kBitmapInfoHeader)
		return nullptr;
	const uint32_t headerSize = _Read32(bytes, 0);
	const int32_t width = int32_t(_Read32(bytes, 4));
	const int32_t rawHeight = int32_t(_Read32(bytes, 8));
	const uint16_t depth = _Read16(bytes, 14);
	const uint32_t compression = _Read32(bytes, 16);
	uint32_t colorsUsed = _Read32(bytes, 32);
	if (headerSize < kBitmapInfoHeader || headerSize > bytes.size() || width <= 0 || rawHeight == 0
	    || rawHeight == INT32_MIN)
		return nullptr;
	const int32_t height = rawHeight < 0 ? -rawHeight : rawHeight;
	if (int64_t(width) * height > kMaxPastedPixels)
		return nullptr;
	if (compression != kCompressionRgb && !(compression == kCompressionBitfields && depth == 32))
		return nullptr;
	if (depth != 8 && depth != 24 && depth != 32)
		return nullptr;
	size_t pixelsAt = headerSize;
	// Bit-field masks follow the short header; the longer headers hold them.
	if (compression == kCompressionBitfields && headerSize == kBitmapInfoHeader)
		pixelsAt += 12;
	// Alpha is read only where the header declares an alpha mask.
	bool alpha = false;
	if (depth == 32 && headerSize >= kBitmapV4Header)
		alpha = _Read32(bytes, 52) != 0;
	std::vector<uint32_t> palette;
	if (depth == 8) {
		if (colorsUsed == 0 || colorsUsed > 256)
			colorsUsed = 256;
		if (pixelsAt + size_t(colorsUsed) * 4 > bytes.size())
			return nullptr;
		for (uint32_t i = 0; i < colorsUsed; i++)
			palette.push_back(_Read32(bytes, pixelsAt + size_t(i) * 4) | 0xFF000000u);
		pixelsAt += size_t(colorsUsed) * 4;
	}
	const size_t rowBytes = ((size_t(width) * depth + 31) / 32) * 4;
	if (pixelsAt > bytes.size() || (bytes.size() - pixelsAt) / rowBytes < size_t(height))
		return nullptr;

	auto image = std::make_unique<VD_BaseImage>();
	if (image->Allocate(width, height, 32) != 0)
		return nullptr;
	VD_PixelBuffer* buffer = image->Buffer();
	buffer->EnsureRowBytes();
	for (int32_t y = 0; y < height; y++) {
		// Rows are stored bottom-up unless the height is negative.
		const int32_t sourceRow = rawHeight > 0 ? height - 1 - y : y;
		const uint8_t* from = bytes.data() + pixelsAt + size_t(sourceRow) * rowBytes;
		auto* to = reinterpret_cast<uint32_t*>(buffer->data + ptrdiff_t(y) * buffer->rowBytes);
		for (int32_t x = 0; x < width; x++) {
			uint32_t pixel = 0xFF000000u;
			if (depth == 8) {
				const uint8_t index = from[x];
				pixel = index < palette.size() ? palette[index] : 0xFF000000u;
			} else if (depth == 24) {
				const uint8_t* p = from + size_t(x) * 3;
				pixel = 0xFF000000u | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
			} else {
				uint32_t value = 0;
				std::memcpy(&value, from + size_t(x) * 4, sizeof value);
				pixel = alpha ? value : (value | 0xFF000000u);
			}
			to[x] = pixel;
		}
	}
	return image;
}

// A new empty file for the bytes of a pasted TIFF: in the run's private folder, under a name
// of random characters, made exclusively and readable by the user only. -1 on failure.
int _CreatePrivateTiff(std::string& path)
{
	const VD_Path folder = GetTempFolder();
	if (folder.Length() == 0)
		return -1;
	for (int attempt = 0; attempt < 8; attempt++) {
		uint8_t random[12];
		if (getrandom(random, sizeof random, 0) != ssize_t(sizeof random))
			return -1;
		std::string name = "pasted_";
		static const char kHex[] = "0123456789abcdef";
		for (uint8_t byte : random) {
			name.push_back(kHex[byte >> 4]);
			name.push_back(kHex[byte & 15]);
		}
		path = std::string(folder.Buffer()) + "/" + name + ".tiff";
		int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
		if (fd >= 0)
			return fd;
		if (errno != EEXIST)
			return -1;
	}
	return -1;
}

bool _WriteAll(int fd, const std::vector<uint8_t>& bytes)
{
	size_t written = 0;
	while (written < bytes.size()) {
		ssize_t count = write(fd, bytes.data() + written, bytes.size() - written);
		if (count < 0 && errno == EINTR)
			continue;
		if (count <= 0)
			return false;
		written += size_t(count);
	}
	return true;
}

// TIFF bytes are read by the image loader from a temporary file, removed in every case.
std::unique_ptr<VD_BaseImage> _LoadTiff(const std::vector<uint8_t>& bytes)
{
	std::string path;
	const int fd = _CreatePrivateTiff(path);
	if (fd < 0)
		return nullptr;
	const bool written = _WriteAll(fd, bytes);
	const bool closed = close(fd) == 0;
	std::unique_ptr<VD_BaseImage> image;
	if (!written || !closed) {
		VD_String message(Localize("/Strings/SaveFileError1=Error saving file!"));
		VD_String ok(Localize("/Strings/OK=OK"));
		(void)ShowAlert(nullptr, kWarningAlert, message.Buffer(), "", "", ok.Buffer());
	} else {
		image = std::make_unique<VD_BaseImage>();
		if (LoadImageFile(path.c_str(), image.get(), 0, false, nullptr, false) != 0)
			image.reset();
	}
	(void)unlink(path.c_str());
	return image;
}

std::unique_ptr<DragInfo> _ReadImage(bool fromDrop, vdp::IDataObject* data)
{
	std::vector<uint8_t> bytes;
	std::unique_ptr<VD_BaseImage> image;
	if (_Fetch(vdp::CF_DIB, fromDrop, data, bytes))
		image = _DecodePackedBitmap(bytes);
	else if (_Fetch(vdp::CF_TIFF, fromDrop, data, bytes))
		image = _LoadTiff(bytes);
	if (image == nullptr)
		return nullptr;
	auto info = std::make_unique<DragInfo>(DragInfo::kImage);
	info->SetImage(std::move(image));
	return info;
}

std::unique_ptr<DragInfo> _ReadRegistered(
    bool fromDrop, const DropFormat& format, vdp::IDataObject* data)
{
	std::vector<uint8_t> bytes;
	if (format.format <= 0 || !_Fetch(uint32_t(format.format), fromDrop, data, bytes))
		return nullptr;
	auto info = std::make_unique<DragInfo>(DragInfo::kRegisteredFormat);
	info->format = format.format;
	info->AddBytes(bytes.data(), bytes.size());
	return info;
}

} // namespace

bool ClipboardHasFormat(const VD_DragDescription::DropFormat& format)
{
	switch (format.kind) {
	case VD_DragDescription::kFormatText:
		return vdp::Clipboard::HasText();
	case VD_DragDescription::kFormatFileList:
		return vdp::Clipboard::HasFormat(vdp::CF_HDROP);
	case VD_DragDescription::kFormatImage:
		return vdp::Clipboard::HasFormat(vdp::CF_DIB) || vdp::Clipboard::HasFormat(vdp::CF_TIFF);
	case VD_DragDescription::kFormatOther:
		return format.format > 0 && vdp::Clipboard::HasFormat(uint32_t(format.format));
	default:
		return false;
	}
}

std::unique_ptr<DragInfo> ReadPastedImage(
    bool fromDrop, const VD_DragDescription::DropFormat& format, vdp::IDataObject* data)
{
	switch (format.kind) {
	case VD_DragDescription::kFormatText:
		return _ReadText(fromDrop, data);
	case VD_DragDescription::kFormatFileList:
		return _ReadFilePaths(fromDrop, data);
	case VD_DragDescription::kFormatImage:
		return _ReadImage(fromDrop, data);
	case VD_DragDescription::kFormatOther:
		return _ReadRegistered(fromDrop, format, data);
	default:
		return nullptr;
	}
}

void OpenWithShell(const char* path)
{
	if (path == nullptr)
		return;
	if (vdp::OpenWithDesktop(path))
		return;
	VD_Path file(path);
	if (strcasecmp(file.Extension().Buffer(), "pdf") != 0)
		return;
	// Copied: each lookup may reuse the ring slot of an earlier one.
	VD_String message(
	    Localize("/Strings/Application/FailedToOpenTheFile=Failed to open the file:"));
	VD_String detail(Localize("/Strings/Application/InstallAdobeReader=Check to make sure you have "
	                          "Adobe Reader installed."));
	VD_String ok(Localize("/Strings/OK=OK"));
	(void)ShowAlert(nullptr, kWarningAlert, message.Buffer(), file.FileName().Buffer(),
	    detail.Buffer(), ok.Buffer());
}

void OpenWithShell(const char* path, std::function<void()> failed)
{
	if (path == nullptr)
		return;
	vdp::OpenWithDesktop(path, [failed = std::move(failed)](bool opened) {
		if (!opened && failed)
			vdp::MessagePump::Shared().PostCall(&sOpenFailureTarget, failed);
	});
}

void ShellOpenPath(const char* path)
{
	if (path != nullptr)
		(void)vdp::OpenWithDesktop(path);
}

bool IsUserAdmin()
{
	return geteuid() == 0;
}

VD_Wnd* GetFocusWindow()
{
	for (vdp::NativeWindow* native : WindowHandles()) {
		if (vdp::NativeWindow::IsLive(native) && native->IsActive())
			return VD_Wnd::FromHWND(native);
	}
	return nullptr;
}

VD_String* CreateUUIDString()
{
	VD_String text = NewUuidString();
	if (text.Length() != 36)
		return nullptr;
	return new VD_String(text);
}

VD_String FormatDateTime(int32_t flags, int64_t time)
{
	time_t seconds = time == 0 ? ::time(nullptr) : time_t(int32_t(time));
	tm fields {};
	if (localtime_r(&seconds, &fields) == nullptr)
		return VD_String();
	locale_t locale = _UserTimeLocale();
	std::string text;
	if (flags & kDateShort)
		text = _Format(nl_langinfo_l(D_FMT, locale), fields, locale);
	else if (flags & kDateLong)
		text = _Format("%A, %e %B %Y", fields, locale);
	std::string clock;
	if (flags & kTimeNoSeconds)
		clock = _Format(_TimeWithoutSeconds(locale), fields, locale);
	else if (flags & kTimeWithSeconds)
		clock = _Format(nl_langinfo_l(T_FMT, locale), fields, locale);
	if (!clock.empty()) {
		if (!text.empty())
			text += " ";
		text += clock;
	}
	return VD_String(text.c_str());
}

VD_String FormatByteCount(uint64_t count)
{
	if (count < kKilobyte)
		return ByteCountText(count);
	if (count < kMegabyte)
		return VD_String("%.1f %s", double(count) / double(kKilobyte), KilobyteText().Buffer());
	if (count < kGigabyte)
		return VD_String("%.2f %s", double(count) / double(kMegabyte), MegabyteText().Buffer());
	return VD_String("%.1f %s", double(count) / double(kGigabyte), GigabyteText().Buffer());
}

int32_t GetModifierKeys()
{
	return vdp::Keyboard::Modifiers();
}
