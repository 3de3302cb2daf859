#include "vd_guibase/shell/vd_shellservices.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vd_base/foundation/vd_alerthook.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_base/foundation/vd_thread.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_stringtable.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_guibase/dragdrop/draginfo.h"
#include "vd_guibase/dragdrop/windataobject.h"
#include "vd_guibase/shell/vd_platformimage.h"
#include "vd_media/pictures/vd_imagefiles.h"
#include "vd_platform/clipboard/vdp_clipboard.h"
#include "vd_platform/ole/vdp_com.h"
#include "vd_platform/process/vdp_desktop.h"
#include "vd_platform/pump/vdp_messagepump.h"

namespace {

std::vector<std::string> sAlerts;

int32_t RecordAlert(VD_View*, int32_t kind, const char* message, const char* informative,
    const char* detail, const char*, const char*, const char*)
{
	sAlerts.push_back(std::to_string(kind) + "|" + message + "|" + informative + "|" + detail);
	return 0;
}

class ShellOpenTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		// Alerts go through the hook only on the interface thread.
		(void)RecordMainThread();
		sAlerts.clear();
		previousAlert = AlertHook();
		SetAlertHook(&RecordAlert);
		vdp::SetDesktopOpener([this](const std::string& target) {
			opened.push_back(target);
			return opens;
		});
	}
	void TearDown() override
	{
		vdp::SetDesktopOpener({});
		SetAlertHook(previousAlert);
	}

	VD_AlertFunction previousAlert = nullptr;
	std::vector<std::string> opened;
	bool opens = true;
};

TEST_F(ShellOpenTest, OpensThroughTheDesktop)
{
	OpenWithShell("/docs/a b.pdf");
	ShellOpenPath("https://example.org/?a=1");
	EXPECT_EQ(opened, (std::vector<std::string> {"/docs/a b.pdf", "https://example.org/?a=1"}));
	EXPECT_TRUE(sAlerts.empty());
}

TEST_F(ShellOpenTest, OnlyAFailedPdfIsReported)
{
	opens = false;
	OpenWithShell("/docs/movie.mov");
	ShellOpenPath("/docs/manual.pdf");
	EXPECT_TRUE(sAlerts.empty());
	OpenWithShell("/docs/Manual.PDF");
	ASSERT_EQ(sAlerts.size(), 1u);
	EXPECT_EQ(sAlerts[0],
	    "1|Failed to open the file:|Manual.PDF|Check to make sure you have Adobe Reader "
	    "installed.");
}

// The caller hears of a file no program opened on the interface thread, after the call: the
// desktop's answer may come from the thread that reaps its opener.
TEST_F(ShellOpenTest, AFileNoProgramOpenedIsToldAfterTheCall)
{
	for (const bool open : {false, true}) {
		SCOPED_TRACE(open ? "opened" : "not opened");
		opens = open;
		opened.clear();
		std::vector<std::string> told;
		OpenWithShell("/movies/Scene Preview.mp4", [&told] { told.push_back("told"); });
		EXPECT_EQ(opened, std::vector<std::string> {"/movies/Scene Preview.mp4"});
		EXPECT_TRUE(told.empty());
		while (vdp::MessagePump::Shared().PumpOne(false)) { }
		EXPECT_EQ(told.size(), open ? 0u : 1u);
	}
	EXPECT_TRUE(sAlerts.empty());
}

TEST(ShellServicesTest, FormatByteCount)
{
	VD_StringTable english;
	RefreshByteSizeTexts(english);
	struct Case {
		uint64_t count;
		const char* text;
	};
	const Case cases[] = {
	    {0, "0 bytes"},
	    {1023, "1023 bytes"},
	    {1024, "1.0 KB"},
	    {1048575, "1024.0 KB"},
	    {1048576, "1.00 MB"},
	    {1048575999, "1000.00 MB"},
	    {1048576000, "1.0 GB"},
	};
	for (const Case& c : cases)
		EXPECT_STREQ(FormatByteCount(c.count).Buffer(), c.text) << c.count;
}

// Whether the user's time locale, as the environment names it, is the C locale or one of its
// UTF-8 forms, whose date and time formats are the same.
bool UserTimeLocaleIsC()
{
	const char* name = nullptr;
	for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
		name = getenv(variable);
		if (name != nullptr && name[0] != '\0')
			break;
		name = nullptr;
	}
	if (name == nullptr)
		return true;
	const std::string locale = name;
	return locale == "C" || locale == "POSIX" || locale.rfind("C.", 0) == 0;
}

// In the "C" locale, in UTC.
class DateTimeTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		const char* tz = getenv("TZ");
		hadTz = tz != nullptr;
		if (hadTz)
			oldTz = tz;
		setenv("TZ", "UTC", 1);
		tzset();
	}
	void TearDown() override
	{
		if (hadTz)
			setenv("TZ", oldTz.c_str(), 1);
		else
			unsetenv("TZ");
		tzset();
	}

	bool hadTz = false;
	std::string oldTz;
};

TEST_F(DateTimeTest, FlagsChooseTheParts)
{
	if (!UserTimeLocaleIsC())
		GTEST_SKIP() << "needs the C locale for its texts";
	// 2021-03-04 05:06:07 UTC.
	const int64_t time = 1614834367;
	EXPECT_STREQ(FormatDateTime(kDateShort | kTimeNoSeconds, time).Buffer(), "03/04/21 05:06");
	EXPECT_STREQ(FormatDateTime(kTimeWithSeconds, time).Buffer(), "05:06:07");
	EXPECT_STREQ(FormatDateTime(kDateShort, time).Buffer(), "03/04/21");
	EXPECT_STREQ(FormatDateTime(kDateLong, time).Buffer(), "Thursday,  4 March 2021");
	EXPECT_STREQ(FormatDateTime(0, time).Buffer(), "");
}

TEST_F(DateTimeTest, ZeroIsNow)
{
	const time_t before = time(nullptr);
	VD_String now = FormatDateTime(kTimeWithSeconds, 0);
	VD_String expected = FormatDateTime(kTimeWithSeconds, int64_t(before));
	VD_String later = FormatDateTime(kTimeWithSeconds, int64_t(time(nullptr)));
	EXPECT_TRUE(now == expected || now == later) << now.Buffer();
}

TEST(ShellServicesTest, UuidText)
{
	std::unique_ptr<VD_String> first(CreateUUIDString());
	std::unique_ptr<VD_String> second(CreateUUIDString());
	ASSERT_NE(first, nullptr);
	ASSERT_NE(second, nullptr);
	EXPECT_NE(*first, *second);
	const std::string text = first->Buffer();
	ASSERT_EQ(text.size(), 36u);
	for (size_t i = 0; i < text.size(); i++) {
		if (i == 8 || i == 13 || i == 18 || i == 23)
			EXPECT_EQ(text[i], '-');
		else
			EXPECT_TRUE((text[i] >= '0' && text[i] <= '9') || (text[i] >= 'a' && text[i] <= 'f'))
			    << text;
	}
}

// #pragma mark - Pasted and dropped data

using DropFormat = VD_DragDescription::DropFormat;

DropFormat Kind(int32_t kind, int32_t format = 0)
{
	DropFormat drop;
	drop.kind = kind;
	drop.format = format;
	return drop;
}

// A data object holding one format's bytes.
vdp::IDataObject* DataObjectOf(uint32_t format, const void* bytes, size_t size)
{
	vdp::HGLOBAL block = vdp::GlobalAlloc(vdp::GMEM_FIXED, size);
	std::memcpy(vdp::GlobalLock(block), bytes, size);
	(void)vdp::GlobalUnlock(block);
	vdp::FORMATETC entry;
	entry.cfFormat = format;
	entry.tymed = vdp::TYMED_HGLOBAL;
	vdp::STGMEDIUM medium;
	medium.tymed = vdp::TYMED_HGLOBAL;
	medium.hGlobal = block;
	vdp::IDataObject* data = nullptr;
	EXPECT_TRUE(vdp::Succeeded(WinDataObject::CreateDataObject(entry, medium, &data)));
	return data;
}

// A 2 x 2 image, top row red and green, bottom row blue and half-transparent white.
const uint32_t kPixels[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0x80FFFFFFu};

std::vector<uint32_t> PixelsOf(const VD_BaseImage& constImage)
{
	VD_BaseImage& image = const_cast<VD_BaseImage&>(constImage);
	VD_PixelBuffer* buffer = image.Buffer();
	buffer->EnsureRowBytes();
	std::vector<uint32_t> pixels;
	for (int32_t y = 0; y < buffer->height; y++) {
		const auto* row = reinterpret_cast<const uint32_t*>(buffer->data + y * buffer->rowBytes);
		pixels.insert(pixels.end(), row, row + buffer->width);
	}
	return pixels;
}

void FillSample(VD_BaseImage& image)
{
	ASSERT_EQ(image.Allocate(2, 2, 32), 0);
	VD_PixelBuffer* buffer = image.Buffer();
	buffer->EnsureRowBytes();
	for (int32_t y = 0; y < 2; y++)
		std::memcpy(buffer->data + y * buffer->rowBytes, kPixels + 2 * y, 8);
}

// The names in the run's private temporary folder.
std::vector<std::string> TempNames()
{
	std::vector<std::string> names;
	VD_Path folder = GetTempFolder();
	DIR* dir = opendir(folder.Buffer());
	if (dir == nullptr)
		return names;
	while (dirent* entry = readdir(dir)) {
		if (entry->d_name[0] != '.')
			names.push_back(entry->d_name);
	}
	closedir(dir);
	return names;
}

class PastedDataTest : public ::testing::Test {
protected:
	void SetUp() override { vdp::Clipboard::Empty(); }
	void TearDown() override { vdp::Clipboard::Empty(); }
};

TEST_F(PastedDataTest, ClipboardHasFormatByKind)
{
	EXPECT_FALSE(ClipboardHasFormat(Kind(1)));
	ASSERT_TRUE(vdp::Clipboard::SetText("words"));
	EXPECT_TRUE(ClipboardHasFormat(Kind(1)));
	EXPECT_FALSE(ClipboardHasFormat(Kind(2)));
	EXPECT_FALSE(ClipboardHasFormat(Kind(3)));
	const uint8_t tiff[] = {'I', 'I', 42, 0};
	ASSERT_TRUE(vdp::Clipboard::SetData(vdp::CF_TIFF, tiff, sizeof tiff));
	EXPECT_TRUE(ClipboardHasFormat(Kind(3)));
	const uint32_t registered = vdp::Clipboard::RegisterFormat("Kovo Test Format");
	EXPECT_FALSE(ClipboardHasFormat(Kind(4, int32_t(registered))));
	ASSERT_TRUE(vdp::Clipboard::SetData(registered, "abc", 3));
	EXPECT_TRUE(ClipboardHasFormat(Kind(4, int32_t(registered))));
	EXPECT_FALSE(ClipboardHasFormat(Kind(4, 0)));
	EXPECT_FALSE(ClipboardHasFormat(Kind(7)));
}

TEST_F(PastedDataTest, TextFromTheClipboardIsKeptWhole)
{
	// Longer than any conversion buffer.
	std::string text;
	for (int32_t i = 0; i < 1000; i++)
		text += "é-";
	ASSERT_TRUE(vdp::Clipboard::SetText(text.c_str()));
	std::unique_ptr<DragInfo> info = ReadPastedImage(false, Kind(1), nullptr);
	ASSERT_NE(info, nullptr);
	EXPECT_EQ(info->kind, 1);
	ASSERT_EQ(info->CountItems(), 1);
	EXPECT_EQ(std::string(info->TextAt(0)->Buffer()), text);
	EXPECT_EQ(info->LengthAt(0), text.size() + 1);
	// A drop without a data object has nothing.
	EXPECT_EQ(ReadPastedImage(true, Kind(1), nullptr), nullptr);
	vdp::Clipboard::Empty();
	EXPECT_EQ(ReadPastedImage(false, Kind(1), nullptr), nullptr);
}

TEST_F(PastedDataTest, TextFromADataObject)
{
	const char16_t wide[] = u"caf\u00e9 \U0001F600";
	vdp::IDataObject* data = DataObjectOf(vdp::CF_UNICODETEXT, wide, sizeof wide);
	std::unique_ptr<DragInfo> info = ReadPastedImage(true, Kind(1), data);
	ASSERT_NE(info, nullptr);
	EXPECT_STREQ(info->TextAt(0)->Buffer(), "caf\u00e9 \U0001F600");
	data->Release();

	const char narrow[] = "plain";
	data = DataObjectOf(vdp::CF_TEXT, narrow, sizeof narrow);
	info = ReadPastedImage(true, Kind(1), data);
	ASSERT_NE(info, nullptr);
	EXPECT_STREQ(info->TextAt(0)->Buffer(), "plain");
	// The object holds no paths.
	EXPECT_EQ(ReadPastedImage(true, Kind(2), data), nullptr);
	data->Release();
}

TEST_F(PastedDataTest, FilePathsOfADropList)
{
	std::u16string list = u"/home/me/a b.png";
	list.push_back(u'\0');
	list += u"/home/me/\u00e9t\u00e9.kovo";
	list.push_back(u'\0');
	list.push_back(u'\0');
	std::vector<uint8_t> block(20 + list.size() * 2, 0);
	const uint32_t offset = 20;
	const uint32_t wideFlag = 1;
	std::memcpy(block.data(), &offset, 4);
	std::memcpy(block.data() + 16, &wideFlag, 4);
	std::memcpy(block.data() + 20, list.data(), list.size() * 2);
	ASSERT_TRUE(vdp::Clipboard::SetData(vdp::CF_HDROP, block.data(), block.size()));
	EXPECT_TRUE(ClipboardHasFormat(Kind(2)));
	std::unique_ptr<DragInfo> info = ReadPastedImage(false, Kind(2), nullptr);
	ASSERT_NE(info, nullptr);
	EXPECT_EQ(info->kind, 2);
	ASSERT_EQ(info->CountItems(), 2);
	EXPECT_STREQ(info->TextAt(0)->Buffer(), "/home/me/a b.png");
	EXPECT_STREQ(info->TextAt(1)->Buffer(), "/home/me/\u00e9t\u00e9.kovo");

	// A list offset past the block is refused.
	const uint32_t badOffset = 4000;
	std::memcpy(block.data(), &badOffset, 4);
	ASSERT_TRUE(vdp::Clipboard::SetData(vdp::CF_HDROP, block.data(), block.size()));
	EXPECT_EQ(ReadPastedImage(false, Kind(2), nullptr), nullptr);
}

TEST_F(PastedDataTest, PackedBitmapFromTheClipboard)
{
	VD_BaseImage sample;
	FillSample(sample);
	VD_PlatformImage platform(sample.Buffer(), true);
	const std::vector<uint8_t> packed = platform.CopyToGlobalDIB();
	ASSERT_FALSE(packed.empty());
	ASSERT_TRUE(vdp::Clipboard::SetData(vdp::CF_DIB, packed.data(), packed.size()));
	EXPECT_TRUE(ClipboardHasFormat(Kind(3)));
	std::unique_ptr<DragInfo> info = ReadPastedImage(false, Kind(3), nullptr);
	ASSERT_NE(info, nullptr);
	EXPECT_EQ(info->kind, 3);
	ASSERT_NE(info->ImageAt(0), nullptr);
	// The window layer's bitmaps have rows of a width rounded up to 4 pixels: the sample is the
	// left part of each row.
	const std::vector<uint32_t> pixels = PixelsOf(*info->ImageAt(0));
	ASSERT_EQ(pixels.size() % 2, 0u);
	const size_t width = pixels.size() / 2;
	ASSERT_GE(width, 2u);
	EXPECT_EQ((std::vector<uint32_t> {pixels[0], pixels[1], pixels[width], pixels[width + 1]}),
	    std::vector<uint32_t>(kPixels, kPixels + 4));
}

// A plain 24-bit bitmap with the short header, rows bottom-up and padded to 4 bytes.
std::vector<uint8_t> Bitmap24()
{
	std::vector<uint8_t> bytes(40 + 2 * 8, 0);
	const uint32_t header = 40;
	const int32_t size = 2;
	const uint16_t planes = 1;
	const uint16_t depth = 24;
	std::memcpy(bytes.data(), &header, 4);
	std::memcpy(bytes.data() + 4, &size, 4);
	std::memcpy(bytes.data() + 8, &size, 4);
	std::memcpy(bytes.data() + 12, &planes, 2);
	std::memcpy(bytes.data() + 14, &depth, 2);
	// Bottom row: blue, white; top row: red, green (bytes blue, green, red).
	const uint8_t rows[16] = {255, 0, 0, 255, 255, 255, 0, 0, 0, 0, 255, 0, 255, 0, 0, 0};
	std::memcpy(bytes.data() + 40, rows, 16);
	return bytes;
}

TEST_F(PastedDataTest, PlainBitmapFromADataObject)
{
	std::vector<uint8_t> bytes = Bitmap24();
	vdp::IDataObject* data = DataObjectOf(vdp::CF_DIB, bytes.data(), bytes.size());
	std::unique_ptr<DragInfo> info = ReadPastedImage(true, Kind(3), data);
	data->Release();
	ASSERT_NE(info, nullptr);
	EXPECT_EQ(PixelsOf(*info->ImageAt(0)),
	    (std::vector<uint32_t> {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu}));
}

TEST_F(PastedDataTest, MalformedBitmapsGiveNothing)
{
	struct Case {
		const char* name;
		size_t at;
		uint32_t value;
		size_t size;
	};
	const Case cases[] = {
	    {"cut short", 0, 40, 50},
	    {"header longer than the block", 0, 4000, 56},
	    {"no width", 4, 0, 56},
	    {"huge", 4, 0x7FFFFFFF, 56},
	    {"compressed", 16, 1, 56},
	    {"depth 4", 14, 4, 56},
	};
	for (const Case& c : cases) {
		std::vector<uint8_t> bytes = Bitmap24();
		if (c.at == 14) {
			const uint16_t depth = uint16_t(c.value);
			std::memcpy(bytes.data() + 14, &depth, 2);
		} else {
			std::memcpy(bytes.data() + c.at, &c.value, 4);
		}
		bytes.resize(c.size);
		ASSERT_TRUE(vdp::Clipboard::SetData(vdp::CF_DIB, bytes.data(), bytes.size()));
		EXPECT_EQ(ReadPastedImage(false, Kind(3), nullptr), nullptr) << c.name;
	}
}

TEST_F(PastedDataTest, TiffGoesThroughAPrivateFileThatIsRemoved)
{
	// TIFF bytes made by the image writer.
	VD_Path written = MakeTempFilePath();
	ASSERT_GT(written.Length(), 0);
	std::string tiffPath = std::string(written.Buffer()) + ".tiff";
	VD_BaseImage sample;
	FillSample(sample);
	ASSERT_EQ(SaveImageFile(tiffPath.c_str(), &sample), 0);
	std::vector<uint8_t> tiff;
	{
		FILE* file = fopen(tiffPath.c_str(), "rb");
		ASSERT_NE(file, nullptr);
		uint8_t chunk[4096];
		size_t count = 0;
		while ((count = fread(chunk, 1, sizeof chunk, file)) > 0)
			tiff.insert(tiff.end(), chunk, chunk + count);
		fclose(file);
	}
	unlink(tiffPath.c_str());
	unlink(written.Buffer());
	ASSERT_FALSE(tiff.empty());

	const std::vector<std::string> before = TempNames();
	ASSERT_TRUE(vdp::Clipboard::SetData(vdp::CF_TIFF, tiff.data(), tiff.size()));
	std::unique_ptr<DragInfo> info = ReadPastedImage(false, Kind(3), nullptr);
	ASSERT_NE(info, nullptr);
	ASSERT_NE(info->ImageAt(0), nullptr);
	EXPECT_EQ(PixelsOf(*info->ImageAt(0)), std::vector<uint32_t>(kPixels, kPixels + 4));
	EXPECT_EQ(TempNames(), before);

	// Bytes that are no image: nothing, and no file left either.
	const uint8_t junk[] = {'I', 'I', 42, 0, 1, 2, 3};
	ASSERT_TRUE(vdp::Clipboard::SetData(vdp::CF_TIFF, junk, sizeof junk));
	EXPECT_EQ(ReadPastedImage(false, Kind(3), nullptr), nullptr);
	EXPECT_EQ(TempNames(), before);
}

TEST_F(PastedDataTest, RegisteredFormatBytes)
{
	const uint32_t registered = vdp::Clipboard::RegisterFormat("Kovo Test Format");
	const uint8_t bytes[] = {0, 1, 2, 255};
	ASSERT_TRUE(vdp::Clipboard::SetData(registered, bytes, sizeof bytes));
	std::unique_ptr<DragInfo> info = ReadPastedImage(false, Kind(4, int32_t(registered)), nullptr);
	ASSERT_NE(info, nullptr);
	EXPECT_EQ(info->kind, 4);
	EXPECT_EQ(info->format, int32_t(registered));
	ASSERT_EQ(info->LengthAt(0), sizeof bytes);
	EXPECT_EQ(std::memcmp(info->DataAt(0), bytes, sizeof bytes), 0);
	EXPECT_EQ(ReadPastedImage(false, Kind(4, 0), nullptr), nullptr);
	EXPECT_EQ(ReadPastedImage(false, Kind(9), nullptr), nullptr);
}

} // namespace
