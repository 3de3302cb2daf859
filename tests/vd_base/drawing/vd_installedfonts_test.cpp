#include "vd_base/drawing/vd_installedfonts.h"

#include "vd_base/drawing/vd_fontlibrary.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "vd_base/drawing/font_test_util.h"
#include "vd_base/drawing/vd_font.h"
#include "vd_platform/fs/scratch_folder.h"

namespace {

std::vector<std::string> FaceNames()
{
	std::vector<std::string> names;
	for (int32_t i = 0; i < InstalledFontCount(); i++)
		names.push_back(InstalledFontFaceName(i).Buffer());
	std::sort(names.begin(), names.end());
	return names;
}

std::vector<std::string> FileNames()
{
	std::vector<std::string> names;
	for (int32_t i = 0; i < InstalledFontCount(); i++)
		names.push_back(InstalledFontFileName(i).Buffer());
	std::sort(names.begin(), names.end());
	return names;
}

} // namespace

// A fonts folder of our own ("FontDir") holding copies of DejaVu Sans under several names,
// beside files that are no fonts.
class InstalledFonts : public FontLibraryTest {
protected:
	void SetUp() override
	{
		FontLibraryTest::SetUp();
		ASSERT_FALSE(fFolder.Path().empty());
		namespace fs = std::filesystem;
		fs::copy_file(sRegular, fFolder / "Sans.ttf");
		fs::copy_file(sBold, fFolder / "SansBold.OTF");
		fs::copy_file(sRegular, fFolder / "Collection.ttc");
		fs::copy_file(sRegular, fFolder / "NotAFont.woff");
		WriteTextFile(fFolder / "Broken.ttf", "not a font at all");
		WriteTextFile(fFolder / "notes.txt", "DejaVu");
		fs::create_directory(fFolder / "sub.ttf");
		SetFontsFolder(fFolder.Path().c_str());
		ScanFonts(true);
	}

	void TearDown() override
	{
		SetFontsFolder(nullptr);
		ScanFonts(true);
	}

	ScratchFolder fFolder;
};

TEST_F(InstalledFonts, ScanListsLoadableFontFiles)
{
	ASSERT_EQ(GetFontsFolders().size(), 1u);
	EXPECT_EQ(GetFontsFolders()[0], fFolder.Path().c_str());
	// Two copies of one face are one entry.
	EXPECT_EQ(FaceNames(), (std::vector<std::string> {"DejaVu Sans Bold", "DejaVu Sans Book"}));
	const std::vector<std::string> files = FileNames();
	ASSERT_EQ(files.size(), 2u);
	EXPECT_TRUE(files[0] == "Collection.ttc" || files[0] == "Sans.ttf") << files[0];
	EXPECT_EQ(files[1], "SansBold.OTF");
	// The two lists run in step.
	for (int32_t i = 0; i < InstalledFontCount(); i++) {
		const bool bold = InstalledFontFileName(i) == "SansBold.OTF";
		EXPECT_EQ(InstalledFontFaceName(i) == "DejaVu Sans Bold", bold);
	}
	EXPECT_EQ(InstalledFontFileName(-1), "");
	EXPECT_EQ(InstalledFontFaceName(InstalledFontCount()), "");
}

// A font file larger than any font (5 GiB, past the tables' 32-bit offsets; sparse: it takes
// no disk) is skipped with one line on standard error, at each scan, and the other fonts are
// listed as before.
TEST_F(InstalledFonts, AFileLargerThanAnyFontIsSkippedWithOneLine)
{
	const std::filesystem::path huge = fFolder / "Huge.ttf";
	const std::vector<std::string> before = FileNames();
	std::filesystem::copy_file(sRegular, huge);
	std::filesystem::resize_file(huge, uintmax_t(5) << 30);
	testing::internal::CaptureStderr();
	ScanFonts(true);
	const std::string said = testing::internal::GetCapturedStderr();
	EXPECT_EQ(FileNames(), before);
	EXPECT_EQ(said,
	    "Skipping the font file " + huge.string() + ": 5368709120 bytes is larger than any font.\n");
	EXPECT_FALSE(LoadFontFile(huge.c_str()));
}

TEST_F(InstalledFonts, ExistsComparesExactly)
{
	EXPECT_TRUE(FontExists("DejaVu Sans Book"));
	EXPECT_TRUE(FontExists("DejaVu Sans Bold"));
	EXPECT_FALSE(FontExists("dejavu sans book"));
	EXPECT_FALSE(FontExists("DejaVu Sans"));
	EXPECT_FALSE(FontExists(""));
	EXPECT_FALSE(FontExists(nullptr));
}

TEST_F(InstalledFonts, FindLoadsTheFaceFromItsFile)
{
	std::unique_ptr<VD_Font> bold = FindFont("DejaVu Sans Bold");
	ASSERT_TRUE(bold);
	EXPECT_EQ(bold->FontKind(), VD_Font::kOutline);
	EXPECT_EQ(bold->FaceName(), "DejaVu Sans Bold");
	EXPECT_FALSE(FindFont("DejaVu Serif Book"));
	EXPECT_FALSE(FindFont(nullptr));
}

TEST_F(InstalledFonts, SystemFontFilesComeFromTheFontsFolder)
{
	std::unique_ptr<VD_Font> font = LoadSystemFontFile("SansBold.OTF");
	ASSERT_TRUE(font);
	EXPECT_EQ(font->FaceName(), "DejaVu Sans Bold");
	EXPECT_FALSE(LoadSystemFontFile("Missing.ttf"));
	EXPECT_FALSE(LoadSystemFontFile("Broken.ttf"));
	EXPECT_FALSE(LoadSystemFontFile(""));
	EXPECT_FALSE(LoadSystemFontFile(nullptr));
}

TEST_F(InstalledFonts, ScansOnceUnlessForced)
{
	const int32_t count = InstalledFontCount();
	std::filesystem::copy_file(sRegular, fFolder / "Later.ttf");
	ScanFonts(false);
	EXPECT_EQ(InstalledFontCount(), count);
	EXPECT_EQ(FontExists("DejaVu Sans Book"), true);
	EXPECT_EQ(InstalledFontCount(), count);
	std::filesystem::copy_file(sRegular, fFolder / "LaterCopy.ttf");
	ScanFonts(true);
	// A further copy of a listed face adds no entry; a face the list lacks does.
	EXPECT_EQ(InstalledFontCount(), count);
	std::filesystem::remove(fFolder / "Sans.ttf");
	std::filesystem::remove(fFolder / "Collection.ttc");
	std::filesystem::remove(fFolder / "LaterCopy.ttf");
	std::filesystem::remove(fFolder / "SansBold.OTF");
	ScanFonts(true);
	EXPECT_EQ(InstalledFontCount(), 1);
}

TEST_F(InstalledFonts, ConcurrentLookupsSeeOneScan)
{
	SetFontsFolder(fFolder.Path().c_str());
	std::vector<std::thread> threads;
	std::vector<int32_t> found(4, 0);
	for (int32_t t = 0; t < 4; t++) {
		threads.emplace_back([&found, t] {
			ScanFonts(t % 2 == 0);
			found[t] = FontExists("DejaVu Sans Bold");
		});
	}
	for (std::thread& thread : threads)
		thread.join();
	EXPECT_EQ(found, std::vector<int32_t>(4, 1));
	EXPECT_EQ(InstalledFontCount(), 2);
}

// The program shuts the font library down while its font scan may still run on a thread of its
// own: the scan ends first, reading no face the shutdown frees, and the next scan lists the faces
// again once the library is back.
TEST_F(InstalledFonts, AShutdownEndsARunningScanFirst)
{
	namespace fs = std::filesystem;
	for (int32_t i = 0; i < 300; i++)
		fs::copy_file(sRegular, fFolder / ("Copy" + std::to_string(i) + ".ttf"));
	for (int32_t round = 0; round < 4; round++) {
		SCOPED_TRACE(round);
		std::thread scan([] { ScanFonts(true); });
		// Somewhere inside the scan, or before or after it.
		std::this_thread::sleep_for(std::chrono::milliseconds(5 * round));
		SetFontScansStopped(true);
		ShutdownFontLibrary();
		SetFontScansStopped(false);
		scan.join();
		ASSERT_TRUE(InitFontLibrary());
		ScanFonts(true);
		EXPECT_TRUE(FontExists("DejaVu Sans Bold"));
	}
}

// Installed fonts of every outline kind, linked into a fonts folder of our own: one entry per
// face name, each giving its own face, and no face without outlines.
class InstalledFontKinds : public FontLibraryTest {
protected:
	void SetUp() override
	{
		FontLibraryTest::SetUp();
		ASSERT_FALSE(fFolder.Path().empty());
		for (const auto& [link, file] : kFiles) {
			ASSERT_TRUE(std::filesystem::is_regular_file(file))
			    << file << " is not installed (scripts/install-deps test)";
			std::filesystem::create_symlink(file, fFolder / link);
		}
		SetFontsFolder(fFolder.Path().c_str());
		ScanFonts(true);
	}

	void TearDown() override
	{
		SetFontsFolder(nullptr);
		ScanFonts(true);
	}

	static constexpr const char* kLiberation1 = "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf";
	static constexpr const char* kLiberation2
	    = "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf";
	static constexpr const char* kCjk = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
	static inline const std::pair<const char*, const char*> kFiles[] = {
	    // fonts-liberation and fonts-liberation2 install one face twice
	    {"Liberation1-Bold.ttf", kLiberation1},
	    {"Liberation2-Bold.ttf", kLiberation2},
	    // a collection of many faces
	    {"NotoSansCJK-Regular.ttc", kCjk},
	    // Type 1, binary and as Debian names it
	    {"C059-Roman.pfb", "/usr/share/fonts/X11/Type1/C059-Roman.pfb"},
	    {"NimbusSans-Regular.t1", "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1"},
	    // colour pictures, no outlines
	    {"NotoColorEmoji.ttf", "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf"},
	};

	ScratchFolder fFolder;
};

TEST_F(InstalledFontKinds, OneEntryPerFaceEachGivingItsOwn)
{
	const std::vector<std::string> names = FaceNames();
	EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
	for (const char* name : {"Liberation Sans Bold", "C059 Roman", "Nimbus Sans Regular",
	         "Noto Sans CJK JP Regular", "Noto Sans CJK KR Regular", "Noto Sans CJK SC Regular",
	         "Noto Sans CJK TC Regular", "Noto Sans Mono CJK JP Regular"})
		EXPECT_TRUE(FontExists(name)) << name;
	EXPECT_FALSE(FontExists("Noto Color Emoji Regular"));
	for (const std::string& name : names) {
		if (name == "Liberation Sans Bold")
			continue;
		std::unique_ptr<VD_Font> font = FindFont(name.c_str());
		ASSERT_TRUE(font) << name;
		EXPECT_EQ(font->FaceName(), name.c_str());
		EXPECT_TRUE(font->HasOutlines()) << name;
	}
	// Of the two copies of one face, the later revision.
	std::unique_ptr<VD_Font> liberation = FindFont("Liberation Sans Bold");
	std::unique_ptr<VD_Font> second = LoadFontFile(kLiberation2);
	ASSERT_TRUE(liberation && second);
	EXPECT_EQ(liberation->Revision(), second->Revision());
	EXPECT_GT(liberation->Revision(), LoadFontFile(kLiberation1)->Revision());
}

// Without "FontDir" the folders are fontconfig's, where DejaVu Sans is installed.
TEST_F(FontLibraryTest, SystemFoldersHoldTheInstalledFonts)
{
	SetFontsFolder(nullptr);
	const std::vector<VD_Path> folders = GetFontsFolders();
	ASSERT_FALSE(folders.empty());
	const std::string regularFolder = std::filesystem::path(sRegular).parent_path().string();
	bool listed = false;
	for (const VD_Path& folder : folders)
		listed = listed || folder == regularFolder.c_str();
	EXPECT_TRUE(listed) << regularFolder;
	ScanFonts(true);
	EXPECT_TRUE(FontExists("DejaVu Sans Book"));
	const std::string fileName = std::filesystem::path(sRegular).filename().string();
	std::unique_ptr<VD_Font> font = LoadSystemFontFile(fileName.c_str());
	ASSERT_TRUE(font);
	EXPECT_EQ(font->FaceName(), "DejaVu Sans Book");
}
