// Pictures the image library crashes on, or that are read only in part, rendered by the program
// from the command line as the picture of a document's image layer: the frame is made, and a
// file that is not read whole is told once, with why.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app_test_util.h"
#include "hostile_render.h"

namespace {

// A document whose first image layer shows "frames/walk_1.png", from the document fuzz corpus.
const std::filesystem::path kImageDocument = std::filesystem::path(__FILE__).parent_path()
    / "../../lib_kovo/fuzz/corpus/json/image_layers.kovoproj";
const std::filesystem::path kPictures
    = std::filesystem::path(__FILE__).parent_path() / "../../vd_media/data/image";

// The document text with its first picture renamed to name, every mention of it.
std::string ShowingPicture(const std::string& name)
{
	std::string text = FileText(kImageDocument.string());
	const std::string first = "frames/walk_1.png";
	for (size_t at = text.find(first); at != std::string::npos; at = text.find(first, at + name.size()))
		text.replace(at, first.size(), name);
	return text;
}

} // namespace

TEST(RenderHostileImage, EachPictureIsToldOnceAndTheFrameMade)
{
	struct Case {
		const char* file;
		// What the file is told with; "" for a file read whole and told nothing.
		const char* reason;
	};
	const Case cases[] = {
	    // TIFF shapes the image library ends the program on, which libtiff's own reader reads.
	    {"tiff-one-sample-planar2-aborts.tif", ""},
	    {"tiff-palette-two-samples-segfaults.tif", ""},
	    // The library reads past its Exif block: it faults, or finishes on the damaged data it
	    // finds where that memory is readable.
	    {"jpeg-exif-claims-10496-entries.jpg", nullptr},
	    {"jpeg-cut-short.jpg", "its image data is damaged or cut short"},
	    // 286 bytes whose frame header declares 22500 x 33300 pixels: the pixel limit, as a PNG of
	    // that size is told, not the memory the image library could not have for it.
	    {"jpeg-declares-22500x33300.jpg",
	        "the image declares 22500 x 33300 pixels, more than the limit of 67108864 pixels\n"},
	};
	// Each render in a folder of its own, all at once.
	std::vector<std::unique_ptr<TempFolder>> folders;
	for (const Case& c : cases) {
		const std::string picture = FileText((kPictures / c.file).string());
		ASSERT_FALSE(picture.empty()) << c.file;
		folders.push_back(std::make_unique<TempFolder>());
		std::filesystem::create_directories(folders.back()->File("frames"));
		const std::string name = std::string("frames/") + c.file;
		(void)folders.back()->Write(name, picture);
		(void)folders.back()->Write("scene.kovoproj", ShowingPicture(name));
	}
	const std::vector<HostileRun> renders = RenderHostileSideBySide(folders);
	for (size_t i = 0; i < std::size(cases); i++) {
		const Case& c = cases[i];
		const HostileRun& run = renders[i];
		SCOPED_TRACE(c.file);
		if (!run.ran) {
			ADD_FAILURE() << run.output;
			continue;
		}
		EXPECT_EQ(run.status, 0) << run.output;
		EXPECT_TRUE(std::filesystem::exists(folders[i]->File("frames/scene_00001.png")))
		    << run.output;
		const std::string told = "Could not read the media file "
		    + folders[i]->File(std::string("frames/") + c.file) + ": ";
		const size_t first = run.output.find(told);
		if (c.reason != nullptr && *c.reason == '\0') {
			EXPECT_EQ(first, std::string::npos) << run.output;
			continue;
		}
		if (first == std::string::npos) {
			ADD_FAILURE() << run.output;
			continue;
		}
		const std::string reason = run.output.substr(first + told.size());
		if (c.reason != nullptr) {
			EXPECT_EQ(reason.find(c.reason), 0u) << run.output;
		} else {
			EXPECT_TRUE(reason.find("the image library crashed on it (signal 11)") == 0
			    || reason.find("its image data is damaged") == 0)
			    << run.output;
		}
		if (first != std::string::npos) {
			EXPECT_EQ(run.output.find(c.file, first + told.size()), std::string::npos) << run.output;
		}
		// No library's own words reach the output.
		EXPECT_EQ(run.output.find("TIFF"), std::string::npos) << run.output;
		std::printf("[ figures  ] %s: peak %ld KiB, exit %d\n", c.file, run.peakKilobytes, run.status);
	}
}
