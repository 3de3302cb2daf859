// Picture files rendered by the program from the command line, each as the picture of a
// document's image layer: valid pictures other readers read (Photoshop files with long mask
// records, mask parameters or 16 bits a channel, BMPs with V5 or OS/2 headers, TIFFs of 32-bit
// integers or 16-bit CMYK, TIFFs of 2- and 4-bit RGB, 16-bit palettes, CMYK with alpha or tiles
// of no sample format, JPEGs whose colour profile's chunks are empty, indexed Photoshop files and
// deeper ones saved without their merged picture, fill layers whose rectangle is inside out, GIFs
// without a colour table or of codes wider than 8-bit pixels need) are read, told nothing and
// show as ImageMagick shows them; a TIFF whose data cannot fill its picture is told and costs no
// memory for it; damaged files are shown in part and told once, damage a library only warns of
// as well; a Photoshop file without its merged picture hides the layers of a hidden group, and
// one whose layers cannot be drawn in its place is told; each unreadable file of an image
// sequence is told, not only the first.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app_test_util.h"
#include "hostile_render.h"
#include "support/skip_missing.h"
#include "test_picture.h"

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_media/pictures/vd_imagefiles.h"

namespace {

// A document with three image layers: a sequence of "frames/walk_1.png" to "walk_3.png", the
// still "art.psd" (its layer "Face"), and the still "frames/walk_2.png".
const std::filesystem::path kPictureLayersDocument = std::filesystem::path(__FILE__).parent_path()
    / "../../lib_kovo/fuzz/corpus/json/image_layers.kovoproj";
const std::filesystem::path kPictureFiles
    = std::filesystem::path(__FILE__).parent_path() / "../../vd_media/data/pictures";
// Other people's pictures kept for the comparison with ImageMagick.
const std::filesystem::path kReferenceFiles
    = std::filesystem::path(__FILE__).parent_path() / "../../vd_media/data/reference";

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

// The document with its still showing the whole of the named picture, not the Photoshop layer
// "Face" it names.
std::string StillShowing(const std::string& picture)
{
	const std::string reference
	    = "\"psd_layer\":3,\"psd_layerid\":7,\"psd_layer_identifier\":\"3|7|Face\"";
	const std::string layers = PictureDocumentWith(FileText(kPictureLayersDocument.string()),
	    reference, "\"psd_layer\":-1,\"psd_layerid\":-2,\"psd_layer_identifier\":\"\"");
	return PictureDocumentWith(layers, "art.psd", picture);
}

// How far two rendered frames differ at most, channel by channel of premultiplied colour; -1
// when either cannot be read or their sizes differ.
int FrameDifference(const std::string& first, const std::string& second)
{
	InitImageFiles();
	VD_BaseImage a;
	VD_BaseImage b;
	if (ReadImageFile(first.c_str(), &a) != 0 || ReadImageFile(second.c_str(), &b) != 0
	    || a.Width() != b.Width() || a.Height() != b.Height())
		return -1;
	int worst = 0;
	for (int32_t y = 0; y < a.Height(); y++) {
		const auto* rowA = reinterpret_cast<const uint32_t*>(
		    a.Buffer()->data + ptrdiff_t(y) * a.Buffer()->rowBytes);
		const auto* rowB = reinterpret_cast<const uint32_t*>(
		    b.Buffer()->data + ptrdiff_t(y) * b.Buffer()->rowBytes);
		for (int32_t x = 0; x < a.Width(); x++) {
			const int alphaA = int(rowA[x] >> 24);
			const int alphaB = int(rowB[x] >> 24);
			worst = std::max(worst, std::abs(alphaA - alphaB));
			for (int shift = 0; shift < 24; shift += 8) {
				const int ca = int((rowA[x] >> shift) & 0xFF) * alphaA / 255;
				const int cb = int((rowB[x] >> shift) & 0xFF) * alphaB / 255;
				worst = std::max(worst, std::abs(ca - cb));
			}
		}
	}
	return worst;
}

// A 16 x 8 palette TIFF of 16-bit indices, uncompressed, little-endian; its colour map has the
// 65536 entries of 16 bits the indices need, too large to keep as a file.
bool WritePalette16Tiff(const std::string& path)
{
	constexpr uint32_t kWidth = 16;
	constexpr uint32_t kHeight = 8;
	constexpr uint32_t kEntries = 65536;
	std::vector<uint8_t> bytes;
	const auto put16 = [&bytes](uint32_t value) {
		bytes.push_back(uint8_t(value));
		bytes.push_back(uint8_t(value >> 8));
	};
	const auto put32 = [&](uint32_t value) {
		put16(value & 0xFFFF);
		put16(value >> 16);
	};
	struct Field {
		uint16_t tag, type;
		uint32_t count, value;
	};
	constexpr uint16_t kShort = 3;
	constexpr uint16_t kLong = 4;
	constexpr uint32_t kFields = 10;
	constexpr uint32_t kDirectoryBytes = 2 + kFields * 12 + 4;
	constexpr uint32_t kPixelsAt = 8 + kDirectoryBytes;
	constexpr uint32_t kPixelBytes = kWidth * kHeight * 2;
	constexpr uint32_t kMapAt = kPixelsAt + kPixelBytes;
	const Field fields[kFields] = {{256, kShort, 1, kWidth}, {257, kShort, 1, kHeight},
	    {258, kShort, 1, 16}, {259, kShort, 1, 1}, {262, kShort, 1, 3}, {273, kLong, 1, kPixelsAt},
	    {277, kShort, 1, 1}, {278, kShort, 1, kHeight}, {279, kLong, 1, kPixelBytes},
	    {320, kShort, 3 * kEntries, kMapAt}};
	bytes.insert(bytes.end(), {'I', 'I', 42, 0});
	put32(8);
	put16(kFields);
	for (const Field& field : fields) {
		put16(field.tag);
		put16(field.type);
		put32(field.count);
		if (field.type == kShort && field.count == 1) {
			put16(field.value);
			put16(0);
		} else {
			put32(field.value);
		}
	}
	put32(0);
	for (uint32_t i = 0; i < kWidth * kHeight; i++)
		put16((i * 4099 + 12345) % kEntries);
	// Red rises, green falls and blue wraps over the indices.
	for (uint32_t i = 0; i < kEntries; i++)
		put16(i);
	for (uint32_t i = 0; i < kEntries; i++)
		put16(65535 - i);
	for (uint32_t i = 0; i < kEntries; i++)
		put16((i * 7) % kEntries);
	std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
	return file && std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
}

// A picture, and the command that writes what a reference reader reads of it as a PNG, given
// where.
struct ReferenceCase {
	std::filesystem::path file;
	std::function<std::string(const std::string& out)> reference;
};

// Each picture rendered as a document's still, against the same document showing the reference's
// reading: nothing is told of the picture and the frames agree within rounding.
void ExpectShownAsReferences(const std::vector<ReferenceCase>& cases)
{
	// Two folders a case: the file shown, and the reference shown.
	std::vector<std::unique_ptr<TempFolder>> folders;
	for (const ReferenceCase& c : cases) {
		const std::string name = c.file.filename().string();
		folders.push_back(std::make_unique<TempFolder>());
		FillPictureFolder(*folders.back(), StillShowing(name));
		std::filesystem::copy_file(c.file, folders.back()->File(name));
		folders.push_back(std::make_unique<TempFolder>());
		FillPictureFolder(*folders.back(), StillShowing("reference.png"));
		const std::string made = c.reference(folders.back()->File("reference.png"));
		ASSERT_EQ(std::system(made.c_str()), 0) << made;
	}
	const std::vector<HostileRun> renders = RenderHostileSideBySide(folders);
	for (size_t i = 0; i < cases.size(); i++) {
		SCOPED_TRACE(cases[i].file.filename().string());
		const HostileRun& shown = renders[2 * i];
		const HostileRun& reference = renders[2 * i + 1];
		ASSERT_TRUE(shown.ran && reference.ran) << shown.output << reference.output;
		EXPECT_EQ(shown.output.find("Could not read the media file"), std::string::npos)
		    << shown.output;
		const int difference = FrameDifference(folders[2 * i]->File("frames/scene_00001.png"),
		    folders[2 * i + 1]->File("frames/scene_00001.png"));
		EXPECT_GE(difference, 0) << shown.output << reference.output;
		EXPECT_LE(difference, 3) << shown.output;
	}
}

// The Python that has Pillow, Debian's own first (another on the path may lack it); empty when
// none has.
std::string PillowPython()
{
	for (const char* python : {"/usr/bin/python3", "python3"}) {
		const std::string probe = std::string(python) + " -c 'import PIL' >/dev/null 2>&1";
		if (std::system(probe.c_str()) == 0)
			return python;
	}
	return {};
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
	    // Valid files refused before: by their reason, for a kind their extension does not name,
	    // or for memory.
	    {"tiff-rgb-32bit-integer.tif", ""},
	    {"psd-mask-parameters.psd", ""},
	    {"bmp-os2-v2-palette.bmp", ""},
	    // Damage libtiff reports, or data that ends early: shown as far as it reads, and told in
	    // the program's words, not libtiff's.
	    {"tiff-deflate-one-bit-flipped.tif",
	        "its image data is damaged or cut short, so only part of it shows"},
	    {"tiff-lzw-one-bit-flipped.tif",
	        "its image data is damaged or cut short, so only part of it shows"},
	    {"bmp-rle4-cut-short.bmp", "its image data is damaged or cut short, so only part of it shows"},
	    // Damage a codec only warns of and decodes past: a fax line of the wrong length, a
	    // PackBits run past its row, a JPEG stream that ends early.
	    {"tiff-fax4-one-bit-flipped.tif",
	        "its image data is damaged or cut short, so only part of it shows"},
	    {"tiff-packbits-one-bit-flipped.tif",
	        "its image data is damaged or cut short, so only part of it shows"},
	    {"tiff-jpeg-one-bit-flipped.tif",
	        "its image data is damaged or cut short, so only part of it shows"},
	    // A field of the layout libtiff leaves out for its wrong count: MinIsWhite grey would
	    // show as MinIsBlack, the picture turned negative.
	    {"tiff-photometric-field-damaged.tif",
	        "a part of its header giving how its pixels are laid out is damaged and was left out, "
	        "so it may not show as it should"},
	    // A damaged chunk libpng skips with a warning, which changes what shows.
	    {"png-transparency-chunk-damaged.png",
	        "the part of it giving its transparency is damaged and was left out, so it shows "
	        "without it"},
	    {"png-linear-gamma-chunk-damaged.png",
	        "the part of it giving its gamma is damaged and was left out, so its colours may show "
	        "too dark or too light"},
	    // Its pixels were read from byte 0: its own headers.
	    {"bmp-pixel-offset-zero.bmp", "its header says its pixels start at byte 0, inside its headers"},
	    // A bit flipped in the chunk's name changes a letter's case, and fails the chunk's check.
	    {"png-gamma-chunk-name-damaged.png",
	        "the part of it giving its gamma is damaged and was left out, so its colours may show "
	        "too dark or too light"},
	    {"png-transparency-chunk-name-damaged.png",
	        "the part of it giving its transparency is damaged and was left out, so it shows "
	        "without it"},
	    // A colour profile's empty chunk is no damage, but a cut in the picture after it is.
	    {"jpeg-icc-chunk-empty-cut-short.jpg",
	        "its image data is damaged or cut short, so only part of it shows"},
	    // Saved without its merged picture, and its layer cannot be drawn in its place.
	    {"psd-16bit-layer-of-unknown-compression-without-merged-picture.psd",
	        "it was saved without its merged picture and its layers could not be drawn in its "
	        "place, so it shows the blank picture it keeps instead"},
	    {"tiff-separated-1-sample-4-bits.tif",
	        "its kind of image (separated (CMYK or inks), 1 sample of 4 bits a pixel) is not one "
	        "this program reads"},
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
			EXPECT_EQ(Occurrences(run.output, told + ": " + c.told + "\n"), 1u) << run.output;
			EXPECT_EQ(Occurrences(run.output, told), 1u) << run.output;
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
	EXPECT_EQ(Occurrences(run.output, text + ": it is not a PNG file\n"), 1u) << run.output;
	EXPECT_EQ(Occurrences(run.output, text), 1u) << run.output;
	const std::string gone = "Could not read the media file " + folder.File("frames/gone.png");
	EXPECT_EQ(Occurrences(run.output, gone + ": there is no such file\n"), 1u) << run.output;
	// The first file reads.
	EXPECT_EQ(run.output.find(folder.File("frames/walk_1.png")), std::string::npos) << run.output;
}

// Each picture rendered as a document's still, against the same document showing what
// ImageMagick reads of the picture, written as a PNG: the frames agree within rounding. A
// Photoshop file saved without its merged picture whose only layer lies in a hidden group shows
// as a clear picture of its size would (ImageMagick draws that layer regardless).
TEST(RenderPictureFile, PicturesShowAsTheReferenceShowsThem)
{
	if (std::system("convert -version >/dev/null 2>&1") != 0)
		KOVO_SKIP_MISSING() << "ImageMagick's convert is not installed (scripts/install-deps)";
	struct Case {
		std::filesystem::path file;
		// The reference picture's making, after "convert ": what ImageMagick reads of the file,
		// or a clear picture of the file's size.
		std::string reference;
	};
	const auto readBy = [](const std::filesystem::path& file) {
		return ShellQuoted(file.string() + "[0]") + " -colorspace sRGB -depth 8";
	};
	const std::filesystem::path cmyk16
	    = kReferenceFiles / "python-pillow+Pillow__Tests_images_tiff_strip_cmyk_16l_jpeg.tif";
	const TempFolder made;
	const std::filesystem::path palette16 = made.File("tiff-palette-16bit.tif");
	ASSERT_TRUE(WritePalette16Tiff(palette16.string()));
	const Case cases[] = {
	    {kPictureFiles / "tiff-rgb-32bit-integer.tif", readBy(kPictureFiles / "tiff-rgb-32bit-integer.tif")},
	    {kPictureFiles / "psd-mask-parameters.psd", readBy(kPictureFiles / "psd-mask-parameters.psd")},
	    // ImageMagick takes this file's 4-byte palette entries for 3-byte ones and shows noise:
	    // the same picture with a 40-byte header is what it shows of it.
	    {kPictureFiles / "bmp-os2-v2-palette.bmp", readBy(kPictureFiles / "bmp-pal8-40-byte-header.bmp")},
	    {kPictureFiles / "psd-no-merged-picture-hidden-group.psd", "-size 64x48 xc:none"},
	    // CMYK of 16 bits, which libtiff's own conversion refuses.
	    {cmyk16, readBy(cmyk16)},
	    // Kinds libtiff's own conversion passes as readable and then cannot convert (RGB of 2 and
	    // 4 bits, palettes of 16), converts without their alpha (CMYK), or that name no sample
	    // format (the SGI "void").
	    {kReferenceFiles / "flower-rgb-contig-02.tif", readBy(kReferenceFiles / "flower-rgb-contig-02.tif")},
	    {kPictureFiles / "tiff-rgb-4bit-alpha-lzw.tif", readBy(kPictureFiles / "tiff-rgb-4bit-alpha-lzw.tif")},
	    {palette16, readBy(palette16)},
	    {kPictureFiles / "tiff-cmyk-alpha-horizontal-predictor.tif",
	        readBy(kPictureFiles / "tiff-cmyk-alpha-horizontal-predictor.tif")},
	    {kPictureFiles / "tiff-tiled-lzw-void-sample-format.tif",
	        readBy(kPictureFiles / "tiff-tiled-lzw-void-sample-format.tif")},
	    // 16- and 32-bit Photoshop files saved without their merged picture, their layers
	    // flattened in its place (ImageMagick does the same); a fill layer whose rectangle is
	    // inside out (ImageMagick refuses the file for it, and is asked for the merged picture
	    // alone).
	    {kPictureFiles / "psd-16bit-layers-without-merged-picture.psd",
	        readBy(kPictureFiles / "psd-16bit-layers-without-merged-picture.psd")},
	    {kPictureFiles / "psd-32bit-layers-without-merged-picture.psd",
	        readBy(kPictureFiles / "psd-32bit-layers-without-merged-picture.psd")},
	    // Its merged picture's transparency said by a block before its layers, not their count.
	    {kPictureFiles / "psd-16bit-merged-transparency-block-before-layers.psd",
	        readBy(kPictureFiles / "psd-16bit-merged-transparency-block-before-layers.psd")},
	    {kPictureFiles / "psd-fill-layer-rectangle-inside-out.psd",
	        "-define psd:skip-layers=true "
	            + readBy(kPictureFiles / "psd-fill-layer-rectangle-inside-out.psd")},
	    // GIFs without a colour table (index 0 is black) and of codes from a code size of 11
	    // bits, wider than 8-bit pixels need.
	    {kReferenceFiles / "python-pillow+Pillow__Tests_images_no_palette.gif",
	        readBy(kReferenceFiles / "python-pillow+Pillow__Tests_images_no_palette.gif")},
	    {kReferenceFiles / "python-pillow+Pillow__Tests_images_issue_2811.gif",
	        readBy(kReferenceFiles / "python-pillow+Pillow__Tests_images_issue_2811.gif")},
	    // The JPEG library warns of a colour profile's empty or disordered chunks, and decodes
	    // every pixel.
	    {kPictureFiles / "jpeg-icc-chunk-empty.jpg", readBy(kPictureFiles / "jpeg-icc-chunk-empty.jpg")},
	    {kPictureFiles / "jpeg-icc-chunks-out-of-sequence.jpg",
	        readBy(kPictureFiles / "jpeg-icc-chunks-out-of-sequence.jpg")},
	};
	// Two folders a case: the file shown, and the reference shown.
	std::vector<ReferenceCase> shown;
	for (const Case& c : cases) {
		shown.push_back({c.file, [reference = c.reference](const std::string& out) {
			                 return "convert " + reference + " PNG32:" + ShellQuoted(out) + " 2>/dev/null";
		                 }});
	}
	ExpectShownAsReferences(shown);
}

// Indexed Photoshop files, which ImageMagick refuses, against what Pillow reads of them.
TEST(RenderPictureFile, IndexedPhotoshopFilesShowAsPillowShowsThem)
{
	const std::string python = PillowPython();
	if (python.empty())
		KOVO_SKIP_MISSING() << "Pillow (python3-pil) is not installed (scripts/install-deps)";
	std::vector<ReferenceCase> cases;
	for (const std::filesystem::path& file :
	    {kReferenceFiles / "psd-tools+psd-tools__tests_psd_files_colormodes_4x4_8bit_index_color.psd"}) {
		cases.push_back({file, [python, file](const std::string& out) {
			                 return python
			                     + " -c 'import sys; from PIL import Image; "
			                       "Image.open(sys.argv[1]).convert(\"RGBA\").save(sys.argv[2])' "
			                     + ShellQuoted(file.string()) + " " + ShellQuoted(out) + " 2>/dev/null";
		                 }});
	}
	ExpectShownAsReferences(cases);
}
