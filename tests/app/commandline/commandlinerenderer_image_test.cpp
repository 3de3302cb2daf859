// A document showing one picture renders it where the image layer lies, upright or turned by
// the layer's orientation.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app_test_util.h"
#include "application/kovo.h"
#include "document/kovodoccontroller.h"
#include "samplescene.h"

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/document/rootedpathset.h"
#include "lib_kovo/image/imagelayer.h"
#include "lib_kovo/layers/kovolayerref.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_media/pictures/vd_cachedimage.h"
#include "vd_media/pictures/vd_imagefiles.h"

namespace {

constexpr int32_t kImageRunWidth = 640;
constexpr int32_t kImageRunHeight = 360;
const rgb_color kImageRunRed = {255, 0, 0, 255};
const rgb_color kImageRunPaper = {255, 255, 255, 255};
// Where nothing is drawn a PNG frame is transparent, whatever the document's background colour.
const rgb_color kImageRunBack = {0, 0, 0, 0};

// A 640 x 360 document whose one image layer shows the picture, with the orientation in its
// metadata when given. The document's text goes to path; the answer is that text.
std::string ImageRunDocument(const std::string& path, const std::string& picture, const char* orientation)
{
	KovoDoc document;
	document.SetDimensions(kImageRunWidth, kImageRunHeight);
	document.SetStartFrame(1);
	document.SetEndFrame(1);
	document.SetBackCol(kImageRunPaper);
	auto layer = std::make_unique<ImageLayer>();
	if (orientation != nullptr)
		layer->Metadata().Set("fkImageOrientation", orientation);
	ImageLayer* image = layer.get();
	document.AddLayer(std::move(layer));
	image->SetSourceImage(picture.c_str());
	const std::string text = SampleSceneJson(document, path.c_str());
	std::ofstream(path, std::ios::binary) << text;
	return text;
}

rgb_color ImageRunPixel(const VD_BaseImage& image, int32_t x, int32_t y)
{
	const uint8_t* p = const_cast<VD_BaseImage&>(image).PixelAddress(x, y);
	return rgb_color {p[2], p[1], p[0], p[3]};
}

::testing::AssertionResult ImageRunNear(const rgb_color& actual, const rgb_color& expected)
{
	if (std::abs(actual.r - expected.r) > 8 || std::abs(actual.g - expected.g) > 8
	    || std::abs(actual.b - expected.b) > 8 || std::abs(actual.a - expected.a) > 8) {
		return ::testing::AssertionFailure() << int(actual.r) << "," << int(actual.g) << ","
		                                     << int(actual.b) << "," << int(actual.a);
	}
	return ::testing::AssertionSuccess();
}

// Whether the image layer turns its picture by the orientation in its metadata.
bool ImageRunTurnsPictures(const std::string& picture)
{
	KovoDoc document;
	document.SetDimensions(kImageRunWidth, kImageRunHeight);
	auto layer = std::make_unique<ImageLayer>();
	layer->Metadata().Set("fkImageOrientation", "1");
	ImageLayer* image = layer.get();
	document.AddLayer(std::move(layer));
	image->SetSourceImage(picture.c_str());
	const VD_CachedImage* loaded = image->LoadedImage();
	return loaded != nullptr && loaded->Width() > loaded->Height();
}

} // namespace

TEST(RenderImageLayer, ThePictureLiesWhereTheLayerShowsIt)
{
	TempFolder folder;
	const std::string picture = folder.File("red.png");
	{
		InitImageFiles();
		VD_BaseImage red;
		ASSERT_EQ(red.Allocate(100, 360, 32), 0);
		red.Fill(kImageRunRed);
		ASSERT_EQ(SaveImageFile(picture.c_str(), &red), 0);
	}
	const struct {
		const char* orientation;
		int32_t redX, redY;
		int32_t backX, backY;
	} cases[] = {
	    {nullptr, 320, 180, 200, 180},
	    {"1", 450, 180, 320, 40},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.orientation != nullptr ? "turned" : "upright");
		const std::string name = c.orientation != nullptr ? "turned" : "upright";
		const std::string path = folder.File(name + ".kovoproj");
		const std::string text = ImageRunDocument(path, picture, c.orientation);
		// The picture's path and the orientation travel in the layer's own document block.
		ASSERT_NE(text.find("red.png"), std::string::npos) << "the layer does not save its picture";
		if (c.orientation != nullptr) {
			ASSERT_TRUE(ImageRunTurnsPictures(picture)) << "the layer does not turn its picture";
		}
		const std::string out = folder.File("out-" + name);
		std::filesystem::create_directories(out);
		const std::string command = ShellQuoted(KOVO_PROGRAM) + " -r " + ShellQuoted(path)
		    + " -format png -start 1 -end 1 -outfolder " + ShellQuoted(out)
		    + " >/dev/null 2>&1; echo $?";
		ASSERT_EQ(ToolOutput(command), "0\n");
		VD_BaseImage frame;
		ASSERT_EQ(ReadImageFile((out + "/" + name + "_00001.png").c_str(), &frame), 0);
		ASSERT_EQ(frame.Width(), kImageRunWidth);
		ASSERT_EQ(frame.Height(), kImageRunHeight);
		EXPECT_TRUE(ImageRunNear(ImageRunPixel(frame, c.redX, c.redY), kImageRunRed));
		EXPECT_TRUE(ImageRunNear(ImageRunPixel(frame, c.backX, c.backY), kImageRunBack));
	}
}

// Pictures of 16 bits a channel keep their colours: white stays white, orange orange and teal
// teal, and a translucent band keeps its alpha. The bands are 90 rows each, top to bottom.
TEST(RenderImageLayer, SixteenBitsAChannelKeepTheirColours)
{
	TempFolder folder;
	const struct {
		const char* name;
		// ImageMagick's options for a 16-bit RGBA PNG and a 16-bit RGB TIFF.
		const char* options;
		bool alpha;
	} files[]
	    = {{"bands.png", "-depth 16 PNG64:", true}, {"bands.tif", "-depth 16 -alpha off ", false}};
	const rgb_color white = {255, 255, 255, 255};
	const rgb_color orange = {255, 165, 0, 255};
	const rgb_color teal = {0, 128, 128, 255};
	for (const auto& file : files) {
		SCOPED_TRACE(file.name);
		const std::string picture = folder.File(file.name);
		const std::string last = file.alpha ? "xc:'rgba(255,165,0,0.5)'" : "xc:'rgb(0,0,255)'";
		ASSERT_EQ(
		    ToolOutput("convert -size 100x90 xc:white xc:'rgb(255,165,0)' xc:'rgb(0,128,128)' "
		        + last + " -append " + file.options + ShellQuoted(picture)
		        + " && identify -format '%z' " + ShellQuoted(picture)),
		    "16");
		const std::string name = std::string(file.name).substr(0, std::string(file.name).find('.'));
		const std::string path = folder.File(name + ".kovoproj");
		ImageRunDocument(path, picture, nullptr);
		const std::string out = folder.File("out-" + name);
		std::filesystem::create_directories(out);
		ASSERT_EQ(ToolOutput(ShellQuoted(KOVO_PROGRAM) + " -r " + ShellQuoted(path)
		              + " -format png -start 1 -end 1 -outfolder " + ShellQuoted(out)
		              + " >/dev/null 2>&1; echo $?"),
		    "0\n");
		VD_BaseImage frame;
		ASSERT_EQ(ReadImageFile((out + "/" + name + "_00001.png").c_str(), &frame), 0);
		EXPECT_TRUE(ImageRunNear(ImageRunPixel(frame, 320, 45), white));
		EXPECT_TRUE(ImageRunNear(ImageRunPixel(frame, 320, 135), orange));
		EXPECT_TRUE(ImageRunNear(ImageRunPixel(frame, 320, 225), teal));
		const rgb_color fourth
		    = file.alpha ? rgb_color {255, 165, 0, 128} : rgb_color {0, 0, 255, 255};
		EXPECT_TRUE(ImageRunNear(ImageRunPixel(frame, 320, 315), fourth));
	}
}

// kovo -r brings an outdated reference up to date from its file read as the program reads its
// documents: with the source roots of the program's settings, so a picture kept under a custom
// root is found.
TEST(RenderImageLayer, AnOutdatedReferenceReadsItsFileWithTheProgramsSourceRoots)
{
	TempFolder folder;
	const std::string config = folder.Folder("config");
	const char* savedConfig = std::getenv("XDG_CONFIG_HOME");
	const std::string keptConfig = savedConfig != nullptr ? savedConfig : "";
	setenv("XDG_CONFIG_HOME", config.c_str(), 1);
	struct ConfigBack {
		bool had;
		std::string value;
		~ConfigBack()
		{
			if (had)
				setenv("XDG_CONFIG_HOME", value.c_str(), 1);
			else
				unsetenv("XDG_CONFIG_HOME");
		}
	} configBack {savedConfig != nullptr, keptConfig};

	// The program's settings know the custom root "Props", where the picture is.
	const std::string props = folder.Folder("props");
	const std::string picture = props + "/red.png";
	InitImageFiles();
	{
		VD_BaseImage red;
		ASSERT_EQ(red.Allocate(100, 360, 32), 0);
		red.Fill(kImageRunRed);
		ASSERT_EQ(SaveImageFile(picture.c_str(), &red), 0);
	}
	std::string prefs;
	{
		int32_t status = 0;
		Kovo program(status);
		prefs = program.UserPrefsDir().Buffer();
	}
	KovoDocController settings(VD_Path((prefs + "/SourceRoots.json").c_str()));
	ASSERT_TRUE(settings.AddCustomRoot(props.c_str(), "Props"));

	// The original, in a folder of its own, names its picture by that root.
	const std::string originals = folder.Folder("originals");
	KovoDoc original;
	original.SetSearchRoots(settings.SourceRoots());
	original.SetDimensions(kImageRunWidth, kImageRunHeight);
	auto source = std::make_unique<ImageLayer>();
	ImageLayer* sourceImage = source.get();
	original.AddLayer(std::move(source));
	sourceImage->SetSourceImage(picture.c_str());
	const std::string originalPath = originals + "/original.kovoproj";
	ASSERT_EQ(original.SaveToFile(originalPath.c_str(), 3, "", false, nullptr, 0, false), 0);
	ASSERT_NE(FileText(originalPath).find("Props"), std::string::npos);

	// The scene's image layer references it, never updated, and shows nothing of its own.
	const std::string scenePath = folder.File("scene.kovoproj");
	KovoDoc scene;
	scene.SetDimensions(kImageRunWidth, kImageRunHeight);
	scene.SetStartFrame(1);
	scene.SetEndFrame(1);
	scene.SetBackCol(kImageRunPaper);
	auto layer = std::make_unique<ImageLayer>();
	ImageLayer* image = layer.get();
	scene.AddLayer(std::move(layer));
	image->SetSourceImage(folder.File("nothing.png").c_str());
	KovoLayerRef ref;
	ref.fSameDoc = false;
	ref.fDocPath = VD_Path(originalPath.c_str());
	ref.fLayerUUID.Set(sourceImage->UUID());
	ref.modificationDate = 0;
	image->SetLayerRefInfo(ref);
	ASSERT_EQ(scene.SaveToFile(scenePath.c_str(), 3, "", false, nullptr, 0, false), 0);

	const std::string out = folder.Folder("out");
	const std::string command = ShellQuoted(KOVO_PROGRAM) + " -r " + ShellQuoted(scenePath)
	    + " -format png -start 1 -end 1 -outfolder " + ShellQuoted(out)
	    + " >/dev/null 2>&1; echo $?";
	ASSERT_EQ(ToolOutput(command), "0\n");
	VD_BaseImage frame;
	ASSERT_EQ(ReadImageFile((out + "/scene_00001.png").c_str(), &frame), 0);
	EXPECT_TRUE(ImageRunNear(ImageRunPixel(frame, 320, 180), kImageRunRed));
}
