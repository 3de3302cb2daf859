// Picture files rendered by the program from the command line, each as the picture of a
// document's image layer: valid pictures other readers read (Photoshop files with long mask
// records or 16 bits a channel, BMPs with V5 headers) are read and told nothing; a TIFF whose
// data cannot fill its picture is told and costs no memory for it; a Photoshop file whose rows
// come up short is shown and told once; each unreadable file of an image sequence is told, not
// only the first.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app_test_util.h"
#include "hostile_render.h"
#include "test_picture.h"

namespace {

// A document with three image layers: a sequence of "frames/walk_1.png" to "walk_3.png", the
// still "art.psd" (its layer "Face"), and the still "frames/walk_2.png".
const std::filesystem::path kPictureLayersDocument = std::filesystem::path(__FILE__).parent_path()
    / "../../lib_kovo/fuzz/corpus/json/image_layers.kovoproj";
const std::filesystem::path kPictureFiles
    = std::filesystem::path(__FILE__).parent_path() / "../../vd_media/media/data/pictures";

std::string PictureDocumentWith(std::string text, const std::string& from, const std::string& to)
{
	for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
		text.replace(at, from.size(), to);
	return text;
}

// A folder with the document and the sequence's three frames.
void FillPictureFolder(const TempFolder& folder, const std::string& document)
{
	std::filesystem::create_directories(folder.File("frames"));
	for (const char* frame : {"frames/walk_1.png", "frames/walk_2.png", "frames/walk_3.png"})
		ASSERT_TRUE(WriteTestPicture(folder.File(frame)));
	(void)folder.Write("scene.kovoproj", document);
}

size_t CountOf(const std::string& text, const std::string& part)
{
	size_t count = 0;
	for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
		count++;
	return count;
}

} // namespace

TEST(RenderPictureFile, ValidPicturesAreReadAndOthersToldOnce)
{
	struct Case {
		const char* file;
		// What the render says of it, after "Could not read the media file <path>: "; empty
		// when it reads the file without a word.
		const char* told;
	};
	const Case cases[] = {
	    {"psd-layer-mask-record-36-bytes.psd", ""},
	    {"psd-16bit-rgb.psd", ""},
	    {"bmp-v5-header-24bit.bmp", ""},
	    {"bmp-v5-header-32bit-alpha.bmp", ""},
	    {"tiff-8192-square-of-156-bytes.tif",
	        "its pixel data holds 148 bytes, 536870764 bytes fewer than the 536870912 its 8192 x "
	        "8192 pixels need"},
	    {"psd-packbits-rows-short.psd",
	        "the compressed data of 192 of its rows ends before the row does; the rest of each is "
	        "left empty"},
	};
	// The still shows the whole picture, not the Photoshop layer "Face" it names.
	const std::string reference
	    = "\"psd_layer\":3,\"psd_layerid\":7,\"psd_layer_identifier\":\"3|7|Face\"";
	const std::string layers = PictureDocumentWith(FileText(kPictureLayersDocument.string()),
	    reference, "\"psd_layer\":-1,\"psd_layerid\":-2,\"psd_layer_identifier\":\"\"");
	ASSERT_NE(layers.find("\"art.psd\""), std::string::npos);
	ASSERT_EQ(layers.find(reference), std::string::npos);
	std::vector<std::unique_ptr<TempFolder>> folders;
	std::vector<HostileRun> renders(std::size(cases));
	std::vector<std::thread> threads;
	for (size_t i = 0; i < std::size(cases); i++) {
		folders.push_back(std::make_unique<TempFolder>());
		const TempFolder& folder = *folders.back();
		FillPictureFolder(folder, PictureDocumentWith(layers, "art.psd", cases[i].file));
		std::filesystem::copy_file(kPictureFiles / cases[i].file, folder.File(cases[i].file));
		const std::string document = folder.File("scene.kovoproj");
		threads.emplace_back(
		    [&renders, &folder, document, i] { renders[i] = RenderHostile(document, folder); });
	}
	for (std::thread& thread : threads)
		thread.join();
	for (size_t i = 0; i < std::size(cases); i++) {
		const Case& c = cases[i];
		const HostileRun& run = renders[i];
		SCOPED_TRACE(c.file);
		ASSERT_TRUE(run.ran) << run.output;
		EXPECT_EQ(run.status, 0) << run.output;
		EXPECT_TRUE(std::filesystem::exists(folders[i]->File("frames/scene_00001.png"))) << run.output;
		const std::string told = "Could not read the media file " + folders[i]->File(c.file);
		if (c.told[0] == '\0') {
			EXPECT_EQ(run.output.find(told), std::string::npos) << run.output;
		} else {
			// Once, though the render's copy of the document loads the picture again.
			EXPECT_EQ(CountOf(run.output, told + ": " + c.told + "\n"), 1u) << run.output;
			EXPECT_EQ(CountOf(run.output, told), 1u) << run.output;
		}
		// Loose on purpose: the program's own start costs some; the 156-byte TIFF took 829 MB.
		EXPECT_LT(run.peakKilobytes, 600L * 1024) << run.output;
		std::printf("[ figures  ] %s: peak %ld KiB, exit %d\n", c.file, run.peakKilobytes, run.status);
	}
}

TEST(RenderPictureFile, EachUnreadableFileOfASequenceIsTold)
{
	const std::string layers = FileText(kPictureLayersDocument.string());
	const std::string second = "\"path\":\"frames/walk_2.png\"},{\"relativeTo\":\"Project\",\"path\":\"frames/walk_3.png\"";
	ASSERT_NE(layers.find(second), std::string::npos);
	TempFolder folder;
	// The sequence's second file is text named .png; the third is missing.
	FillPictureFolder(folder,
	    PictureDocumentWith(layers, second,
	        "\"path\":\"frames/text-named-png.png\"},{\"relativeTo\":\"Project\",\"path\":\"frames/"
	        "gone.png\""));
	std::filesystem::copy_file(
	    kPictureFiles / "text-named-png.png", folder.File("frames/text-named-png.png"));
	const HostileRun run = RenderHostile(folder.File("scene.kovoproj"), folder, 3);
	ASSERT_TRUE(run.ran) << run.output;
	EXPECT_EQ(run.status, 0) << run.output;
	for (const char* frame : {"frames/scene_00001.png", "frames/scene_00002.png", "frames/scene_00003.png"})
		EXPECT_TRUE(std::filesystem::exists(folder.File(frame))) << frame << run.output;
	const std::string text = "Could not read the media file " + folder.File("frames/text-named-png.png");
	EXPECT_EQ(CountOf(run.output, text + ": it is not a PNG file\n"), 1u) << run.output;
	EXPECT_EQ(CountOf(run.output, text), 1u) << run.output;
	const std::string gone = "Could not read the media file " + folder.File("frames/gone.png");
	EXPECT_EQ(CountOf(run.output, gone + ": there is no such file\n"), 1u) << run.output;
	// The first file reads.
	EXPECT_EQ(run.output.find(folder.File("frames/walk_1.png")), std::string::npos) << run.output;
}
