#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "lib_kovo/render/exportformat.h"
#include "vd_base/foundation/vd_arraylist.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_stringtable.h"
#include "vd_media/pictures/vd_imagefiles.h"
#include "vd_media/movies/vd_movieformats.h"

namespace {

std::string Text(const VD_String& text)
{
	return text.Buffer();
}

// Every choice the format menus offer.
std::vector<ExportFormat> AllChoices()
{
	std::vector<ExportFormat> choices;
	for (int32_t i = 0; i < SaveFormatCount(); i++)
		choices.emplace_back(ExportFormat::kImage, SaveFormatName(i), 100 + i);
	choices.emplace_back(ExportFormat::kImage, "PSD", 106);
	for (int32_t i = 0; i < MovieFormatCount(); i++) {
		const VD_String name = MovieFormatName(i);
		if (!name.Equals("-"))
			choices.emplace_back(ExportFormat::kPreset, name.Buffer(), 200 + i);
	}
	for (const char* name : {"QuickTime Movie", "QuickTime Movie (Animation)",
	         "QuickTime Movie (H.264)", "QuickTime Movie (JPEG)", "QuickTime Movie (MPEG-4)",
	         "QuickTime Movie (PNG)", "AVI Movie"})
		choices.emplace_back(ExportFormat::kMovie, name, 300);
	choices.emplace_back(ExportFormat::kAnimatedGIF, "Animated GIF", 400);
	choices.emplace_back(ExportFormat::kSVG, "SVG", 401);
	return choices;
}

TEST(ExportFormatTest, EveryChoiceRoundTripsThroughItsKey)
{
	const std::vector<ExportFormat> choices = AllChoices();
	// Six image rows and PSD, fourteen presets, seven older movies, GIF and SVG.
	ASSERT_EQ(choices.size(), 30u);
	for (const ExportFormat& format : choices) {
		const VD_String key = format.Key();
		SCOPED_TRACE(key.Buffer());
		const ExportFormat parsed = ExportFormat::ParseKey(key.Buffer());
		EXPECT_EQ(parsed.kind, format.kind);
		EXPECT_EQ(Text(parsed.name), Text(format.name));
		EXPECT_EQ(Text(parsed.Key()), Text(key));
		EXPECT_EQ(parsed.id, 0);
		EXPECT_TRUE(format.Matches(key.Buffer()));
		EXPECT_FALSE(format.FileExtension().IsEmpty());
		for (const ExportFormat& other : choices) {
			if (&other != &format) {
				EXPECT_FALSE(other.Matches(key.Buffer())) << other.Key().Buffer();
			}
		}
	}
}

TEST(ExportFormatTest, ParseKeyAndItsResults)
{
	struct Case {
		const char* text;
		int32_t kind;
		const char* name;
		const char* key;
		const char* extension;
	};
	const Case cases[] = {
	    {"Image|PNG", 1, "PNG", "Image|PNG", "png"},
	    {"Image|JPEG", 1, "JPEG", "Image|JPEG", "jpg"},
	    {"Image|Targa", 1, "Targa", "Image|Targa", "tga"},
	    {"Image|TIFF", 1, "TIFF", "Image|TIFF", "tif"},
	    {"Image|WebP", 1, "WebP", "Image|WebP", "webp"},
	    {"Image|PSD", 1, "PSD", "Image|PSD", "psd"},
	    {"Image|EXR", 1, "EXR", "Image|EXR", "exr"},
	    {"Image", 1, "", "Image", ""},
	    {"Image|", 1, "", "Image", ""},
	    {"Image|SVG", 5, "SVG", "Movie|SVG", "svg"},
	    {"Movie|SVG", 5, "SVG", "Movie|SVG", "svg"},
	    {"Movie|Animated GIF", 4, "Animated GIF", "Movie|Animated GIF", "gif"},
	    {"Preset|Animated GIF", 4, "Animated GIF", "Movie|Animated GIF", "gif"},
	    {"Preset|MP4 (MPEG4-AAC)", 3, "MP4 (MPEG4-AAC)", "Preset|MP4 (MPEG4-AAC)", "mp4"},
	    {"Preset|M4V (MPEG4-AAC)", 3, "M4V (MPEG4-AAC)", "Preset|M4V (MPEG4-AAC)", "m4v"},
	    {"Preset|ASF (WMV-WMA)", 3, "ASF (WMV-WMA)", "Preset|ASF (WMV-WMA)", "asf"},
	    // A preset of an earlier version keeps its name but has no container.
	    {"Preset|iPad Movie (1024x768)", 3, "iPad Movie (1024x768)", "Preset|iPad Movie (1024x768)",
	        ""},
	    {"Preset|-", 3, "-", "Preset|-", ""},
	    {"Preset|mp4 (mpeg4-aac)", 3, "mp4 (mpeg4-aac)", "Preset|mp4 (mpeg4-aac)", ""},
	    // The name is everything after the first bar.
	    {"Movie|a|b", 2, "a|b", "Movie|a|b", ""},
	    {"Movie|AVI Movie", 2, "AVI Movie", "Movie|AVI Movie", "avi"},
	    {"Movie|avi", 2, "avi", "Movie|avi", "avi"},
	    {"Movie|mov", 2, "mov", "Movie|mov", "mov"},
	    {"Movie|QuickTime Movie (H.264)", 2, "QuickTime Movie (H.264)",
	        "Movie|QuickTime Movie (H.264)", "mov"},
	    {"Movie|WMV", 2, "WMV", "Movie|WMV", ""},
	    // Older bare names.
	    {"quicktime", 2, "QuickTime Movie", "Movie|QuickTime Movie", "mov"},
	    {"MOV", 2, "QuickTime Movie", "Movie|QuickTime Movie", "mov"},
	    {"Qt", 2, "QuickTime Movie", "Movie|QuickTime Movie", "mov"},
	    {"quicktime movie", 2, "QuickTime Movie", "Movie|QuickTime Movie", "mov"},
	    {"quicktime movie (png)", 2, "QuickTime Movie (PNG)", "Movie|QuickTime Movie (PNG)", "mov"},
	    {"mp4", 3, "MP4 (MPEG4-AAC)", "Preset|MP4 (MPEG4-AAC)", "mp4"},
	    {"MP4", 3, "MP4 (MPEG4-AAC)", "Preset|MP4 (MPEG4-AAC)", "mp4"},
	    {"preset|MP4 (mpeg4-AAC)", 3, "MP4 (MPEG4-AAC)", "Preset|MP4 (MPEG4-AAC)", "mp4"},
	    {"animated gif", 4, "Animated GIF", "Movie|Animated GIF", "gif"},
	    {"svg", 5, "SVG", "Movie|SVG", "svg"},
	    // Unknown texts give no format at all.
	    {"gif", 0, "", "", ""},
	    {"avi", 0, "", "", ""},
	    {"image|png", 0, "", "", ""},
	    {"Bogus|PNG", 0, "", "", ""},
	    {"", 0, "", "", ""},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.text);
		const ExportFormat format = ExportFormat::ParseKey(c.text);
		EXPECT_EQ(format.kind, c.kind);
		EXPECT_EQ(Text(format.name), c.name);
		EXPECT_EQ(Text(format.Key()), c.key);
		EXPECT_EQ(Text(format.FileExtension()), c.extension);
		EXPECT_EQ(format.id, 0);
	}
	const ExportFormat none = ExportFormat::ParseKey(nullptr);
	EXPECT_EQ(none.kind, 0);
	EXPECT_TRUE(none.name.IsEmpty());
	EXPECT_TRUE(none.displayName.IsEmpty());
}

TEST(ExportFormatTest, KeyIsEmptyForKindsWithoutPrefix)
{
	EXPECT_EQ(Text(ExportFormat(0, "PNG", 1).Key()), "");
	EXPECT_EQ(Text(ExportFormat(9, "PNG", 1).Key()), "");
	EXPECT_EQ(Text(ExportFormat(9, "PNG", 1).FileExtension()), "");
	EXPECT_EQ(Text(ExportFormat(ExportFormat::kAnimatedGIF, "", 1).Key()), "Movie");
}

TEST(ExportFormatTest, MatchesByKindAndExactName)
{
	const ExportFormat png(ExportFormat::kImage, "PNG", 5);
	const ExportFormat psd(ExportFormat::kImage, "PSD", 6);
	const ExportFormat preset = ExportFormat::ParseKey("Preset|MP4 (MPEG4-AAC)");
	const ExportFormat avi(ExportFormat::kMovie, "AVI Movie", 0);
	const ExportFormat quickTime = ExportFormat::ParseKey("mov");
	const ExportFormat none;

	EXPECT_TRUE(png.Matches("Image"));
	EXPECT_TRUE(psd.Matches("Image"));
	EXPECT_FALSE(preset.Matches("Image"));
	EXPECT_FALSE(png.Matches("Image|"));
	EXPECT_FALSE(png.Matches("Image|PSD"));
	EXPECT_TRUE(psd.Matches("Image|PSD"));
	EXPECT_FALSE(png.Matches("Image|png"));
	EXPECT_FALSE(png.Matches(nullptr));

	EXPECT_TRUE(preset.Matches("mp4"));
	EXPECT_TRUE(preset.Matches("PRESET|MP4 (MPEG4-AAC)"));
	EXPECT_FALSE(preset.Matches("Preset|MP4 (H.265-AAC)"));
	EXPECT_FALSE(preset.Matches("Preset|MP4"));

	EXPECT_TRUE(avi.Matches("Movie|AVI Movie"));
	EXPECT_FALSE(quickTime.Matches("Movie|AVI Movie"));
	EXPECT_TRUE(quickTime.Matches("QuickTime"));
	EXPECT_FALSE(avi.Matches("avi"));

	// Kind 0 matches nothing, not even another unknown key.
	EXPECT_FALSE(none.Matches("Bogus"));
	EXPECT_FALSE(none.Matches(""));
}

TEST(ExportFormatTest, DisplayNames)
{
	EXPECT_EQ(Text(ExportFormat::ParseKey("Image|PNG").DisplayName()), "PNG");
	EXPECT_EQ(Text(ExportFormat::ParseKey("quicktime").DisplayName()), "QuickTime Movie");
	EXPECT_EQ(Text(LocalizedPresetName("mov")), "QuickTime Movie");
	EXPECT_EQ(Text(LocalizedPresetName("avi")), "AVI Movie");
	EXPECT_EQ(Text(LocalizedPresetName("MP4 (MPEG4-AAC)")), "MP4 (MPEG4-AAC)");
	EXPECT_EQ(Text(LocalizedPresetName("MOV")), "MOV");
	EXPECT_EQ(Text(LocalizedPresetName(nullptr)), "");

	ExportFormat format(ExportFormat::kMovie, "AVI Movie", 0);
	format.displayName.Set("");
	EXPECT_EQ(Text(format.DisplayName()), "AVI Movie");
}

// Display names come from the string table through the key paths of the older names.
class ExportFormatTranslationTest : public testing::Test {
protected:
	void SetUp() override
	{
		char folderTemplate[] = "/tmp/kovo_exportformat_XXXXXX";
		ASSERT_NE(mkdtemp(folderTemplate), nullptr);
		fFolder = folderTemplate;
		fFile = fFolder + "/Strings.XX.txt";
		FILE* file = std::fopen(fFile.c_str(), "w");
		ASSERT_NE(file, nullptr);
		std::fputs("/Media/Format/QuickTimeMovie=QT-Film\n"
		           "/Media/Format/SVG=Vektor\n"
		           "/Media/Preset/AVIMovieDV729x480=AVI DV\n"
		           "/Media/Preset/AVIMovieDV720x480=wrong key\n",
		    file);
		std::fclose(file);
		ASSERT_TRUE(fTable.LoadFile(fFile.c_str()));
		SetCurrentStringTable(&fTable);
	}

	void TearDown() override
	{
		SetCurrentStringTable(nullptr);
		unlink(fFile.c_str());
		rmdir(fFolder.c_str());
	}

	std::string fFolder;
	std::string fFile;
	VD_StringTable fTable;
};

TEST_F(ExportFormatTranslationTest, OlderNamesAreTranslated)
{
	EXPECT_EQ(Text(ExportFormat::ParseKey("mov").DisplayName()), "QT-Film");
	EXPECT_EQ(
	    Text(ExportFormat(ExportFormat::kMovie, "QuickTime Movie", 0).DisplayName()), "QT-Film");
	EXPECT_EQ(Text(ExportFormat::ParseKey("Movie|SVG").DisplayName()), "Vektor");
	EXPECT_EQ(Text(LocalizedPresetName("AVI Movie (DV) (720x480)")), "AVI DV");
	// Image types are shown by their own names.
	EXPECT_EQ(Text(ExportFormat(ExportFormat::kImage, "SVG", 0).DisplayName()), "SVG");
	// The key and the name stay untranslated.
	const ExportFormat svg = ExportFormat::ParseKey("svg");
	EXPECT_EQ(Text(svg.Key()), "Movie|SVG");
	EXPECT_EQ(Text(svg.name), "SVG");
}

TEST(ExportFormatTest, CopyAndAssignKeepEveryField)
{
	ExportFormat original(ExportFormat::kPreset, "MOV (MJPEG-AAC)", 42);
	original.displayName.Set("shown");
	const ExportFormat copy(original);
	ExportFormat assigned;
	assigned.Assign(original);
	for (const ExportFormat* format : {&copy, static_cast<const ExportFormat*>(&assigned)}) {
		EXPECT_EQ(format->kind, ExportFormat::kPreset);
		EXPECT_EQ(Text(format->name), "MOV (MJPEG-AAC)");
		EXPECT_EQ(Text(format->displayName), "shown");
		EXPECT_EQ(format->id, 42);
	}
	original.Assign(original);
	EXPECT_EQ(Text(original.name), "MOV (MJPEG-AAC)");
	EXPECT_EQ(original.id, 42);
}

TEST(ExportFormatTest, ApplyExtension)
{
	struct Case {
		const char* key;
		const char* path;
		const char* whole;
		const char* fileName;
	};
	const Case cases[] = {
	    {"Image|PNG", "/out/shot.tga", "/out/shot.png", "/out/shot.png"},
	    {"Preset|MOV (PNG alpha-PCM)", "/out/shot.mp4", "/out/shot.mov", "/out/shot.mov"},
	    // A folder with a dot: the whole-path form cuts there.
	    {"Image|PNG", "/out.v2/shot", "/out.png", "/out.v2/shot.png"},
	    {"Image|JPEG", "shot", "shot.jpg", "shot.jpg"},
	    {"Image|JPEG", "shot.final.tga", "shot.final.jpg", "shot.final.jpg"},
	    // The root and folders written with "\" are kept.
	    {"Image|PNG", "/shot.tga", "/shot.png", "/shot.png"},
	    {"Image|PNG", "C:\\out.v2\\shot", "C:\\out.png", "C:\\out.v2\\shot.png"},
	    {"Image|PNG", "a\\b/c.d", "a\\b/c.png", "a\\b/c.png"},
	    // No extension: the old one is only removed.
	    {"Bogus", "/out/shot.tga", "/out/shot", "/out/shot"},
	    {"Preset|Old Preset", "/out/shot.mov", "/out/shot", "/out/shot"},
	    {"Image|PNG", "", "", ""},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(std::string(c.key) + " " + c.path);
		const ExportFormat format = ExportFormat::ParseKey(c.key);
		EXPECT_EQ(Text(format.ApplyExtension(c.path)), c.whole);
		EXPECT_EQ(Text(format.ApplyExtensionToFileName(VD_Path(c.path))), c.fileName);
	}
	EXPECT_EQ(Text(ExportFormat::ParseKey("Image|PNG").ApplyExtension(nullptr)), "");
}

TEST(ExportFormatTest, FileNamePathAndDefaultExportPath)
{
	const ExportFormat png = ExportFormat::ParseKey("Image|PNG");
	const ExportFormat none = ExportFormat::ParseKey("Preset|Old Preset");
	EXPECT_EQ(Text(png.FileNameWithExtension("a.b.c")), "a.b.png");
	EXPECT_EQ(Text(png.FileNameWithExtension("scene")), "scene.png");
	EXPECT_EQ(Text(png.FileNameWithExtension("")), "");
	EXPECT_EQ(Text(none.FileNameWithExtension("scene.kovo")), "scene");
	EXPECT_EQ(Text(PathWithFormatExtension(VD_Path("/out.v2/shot.tga"), png)), "/out.v2/shot.png");

	struct Case {
		const char* documentPath;
		const char* key;
		const char* expected;
	};
	const Case cases[] = {
	    {"/work/scene.kovo", "Image|PNG", "/work/scene.png"},
	    {"/work/scene.kovo", "Movie|Animated GIF", "/work/scene.gif"},
	    {"/work/scene.v2.kovo", "Preset|MP4 (MPEG4-AAC)", "/work/scene.v2.mp4"},
	    {"/work/scene.kovo", "Preset|Old Preset", "/work/scene"},
	    {"C:\\work\\scene.kovo", "Image|PNG", "C:/work/scene.png"},
	    {"scene.kovo", "Image|PNG", "scene.png"},
	    {"", "Image|PNG", ""},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.documentPath);
		EXPECT_EQ(Text(DefaultExportPath(VD_Path(c.documentPath), ExportFormat::ParseKey(c.key))),
		    c.expected);
	}
	EXPECT_TRUE(IsAviFormatName("avi Movie"));
	EXPECT_TRUE(IsAviFormatName("AVI"));
	EXPECT_FALSE(IsAviFormatName("AVI Movie (DV)"));
	EXPECT_FALSE(IsAviFormatName(nullptr));
}

TEST(ExportFormatTest, FindInList)
{
	ExportFormat png(ExportFormat::kImage, "PNG", 10);
	ExportFormat jpeg(ExportFormat::kImage, "JPEG", 11);
	ExportFormat secondPng(ExportFormat::kImage, "PNG", 11);
	VD_ArrayList list;
	list.Append(nullptr);
	list.Append(&png);
	list.Append(&jpeg);
	list.Append(&secondPng);

	EXPECT_EQ(FindFormatById(list, 10), &png);
	EXPECT_EQ(FindFormatById(list, 11), &jpeg);
	EXPECT_EQ(FindFormatById(list, 12), nullptr);
	EXPECT_EQ(FindFormatByName(list, "PNG"), &png);
	EXPECT_EQ(FindFormatByName(list, "JPEG"), &jpeg);
	EXPECT_EQ(FindFormatByName(list, "png"), nullptr);
	EXPECT_EQ(FindFormatByName(list, nullptr), nullptr);
	EXPECT_EQ(FindFormatById(VD_ArrayList(), 0), nullptr);
}

TEST(ExportFormatTest, PerFrameKinds)
{
	for (int32_t kind = -1; kind <= 6; kind++) {
		SCOPED_TRACE(kind);
		EXPECT_EQ(IsPerFrameKind(kind), kind == 1 || kind == 5);
	}
}

TEST(ExportFormatTest, OlderNamePredicates)
{
	struct Case {
		const char* text;
		bool quickTime;
		bool legacyQuickTime;
		bool gif;
		bool avi;
	};
	const Case cases[] = {
	    {"QuickTime Movie", true, true, false, false},
	    {"QUICKTIME", true, true, false, false},
	    {"qt", true, true, false, false},
	    {"Mov", true, true, false, false},
	    {"quicktime movie (mpeg-4)", false, true, false, false},
	    {"QuickTime Movie (ProRes)", false, false, false, false},
	    {"QuickTime Movie ", false, false, false, false},
	    {"animated GIF", false, false, true, false},
	    {"Gif", false, false, true, false},
	    {"AVI", false, false, false, true},
	    {"avi movie", false, false, false, true},
	    {"AVI Movie (Uncompressed)", false, false, false, false},
	    {"", false, false, false, false},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.text);
		EXPECT_EQ(IsQuickTimeName(c.text), c.quickTime);
		EXPECT_EQ(IsLegacyQuickTimeFormat(c.text), c.legacyQuickTime);
		EXPECT_EQ(IsAnimatedGIFName(c.text), c.gif);
		EXPECT_EQ(IsAVIName(c.text), c.avi);
	}
	EXPECT_FALSE(IsQuickTimeName(nullptr));
	EXPECT_FALSE(IsLegacyQuickTimeFormat(nullptr));
	EXPECT_FALSE(IsAnimatedGIFName(nullptr));
	EXPECT_FALSE(IsAVIName(nullptr));
}

TEST(ExportFormatTest, LegacyQuickTimeDepthAndCodec)
{
	struct Case {
		const char* name;
		int32_t depth;
		const char* codec;
	};
	const Case cases[] = {
	    {"QuickTime Movie (PNG)", 32, "1886283552"},
	    {"quicktime movie (animation)", 32, "1919706400"},
	    {"QuickTime Movie (H.264)", 24, "1635148593"},
	    {"QuickTime Movie (JPEG)", 24, "1785750887"},
	    {"QUICKTIME MOVIE (MPEG-4)", 24, "1836070006"},
	    {"QuickTime Movie", 24, ""},
	    {"QuickTime Movie (ProRes)", 24, ""},
	    {"PNG", 24, ""},
	    {"AVI Movie", 24, ""},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_EQ(LegacyQuickTimeDepth(c.name), c.depth);
		EXPECT_EQ(Text(LegacyQuickTimeCodec(c.name)), c.codec);
	}
	EXPECT_EQ(LegacyQuickTimeDepth(nullptr), 24);
	EXPECT_EQ(Text(LegacyQuickTimeCodec(nullptr)), "");
}

TEST(ExportFormatTest, CodecFourCC)
{
	struct Case {
		const char* name;
		int32_t code;
	};
	const Case cases[] = {
	    {"h.264", 1635148593},
	    {"H264", 1635148593},
	    {"AVC1", 1635148593},
	    {"Animation", 1919706400},
	    {"anim", 1919706400},
	    {"rle", 1919706400},
	    {"Apple Intermediate", 1768124260},
	    {"intermediate", 1768124260},
	    {"icod", 1768124260},
	    {"apple pixlet", 1886940276},
	    {"pixlet", 1886940276},
	    {"pxlt", 1886940276},
	    {"JPEG", 1785750887},
	    {"jpg", 1785750887},
	    {"MPEG-4", 1836070006},
	    {"mpeg4", 1836070006},
	    {"mpg4", 1836070006},
	    {"mp4v", 1836070006},
	    {"png", 1886283552},
	    {"dib", 1684628000},
	    {"Full Frames", 1684628000},
	    {"uncompressed", 1684628000},
	    {"x264", 2016556596},
	    {"XviD", 2021026148},
	    {"cvid", 1668704612},
	    {"Cinepack", 1668704612},
	    {"i420", 1765028400},
	    {"iyuv", 1769567606},
	    {"Intel IYUV", 1769567606},
	    // Anything else: the number the text starts with.
	    {"1635148593", 1635148593},
	    {"42abc", 42},
	    {"-7", -7},
	    {"99999999999", INT_MAX},
	    {"h.265", 0},
	    {"unknown", 0},
	    {"", 0},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_EQ(CodecFourCC(c.name), c.code);
	}
	EXPECT_EQ(CodecFourCC(nullptr), 0);
}

} // namespace
