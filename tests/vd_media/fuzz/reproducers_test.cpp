// The inputs the media fuzz targets found trouble with, kept as tests: each file in
// reproducers/ is named after its target ("image_...", "gif_...") and holds the target's input
// (the kind byte first where the target takes one). Each must be read, or refused, quickly and
// in bounded memory; the refusals checked here say why.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "image_fuzz_kinds.h"
#include "vd_media/media/media_temp_dir.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/vd_error.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_media/movies/vd_ffmpeg_io_reader.h"
#include "vd_media/movies/vd_gifreader.h"
#include "vd_media/pictures/vd_imagefiles.h"
#include "vd_media/media/vd_unloadablemedia.h"

namespace {

std::string ReproducersFolder()
{
	return (std::filesystem::path(__FILE__).parent_path() / "reproducers").string();
}

std::string ReproducerBytes(const std::filesystem::path& path)
{
	std::ifstream in(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

TEST(MediaFuzzReproducers, StillImagesAreRefusedWithTheirReason)
{
	InitImageFiles();
	struct Case {
		const char* name;
		const char* reason;
	};
	const Case cases[] = {
	    {"image_png_text_chunk_claims_1gb", "claims more bytes than the file holds"},
	    // 137 bytes of PNG whose header claims 4294967295 x 4294967099 pixels: the check of its
	    // data against its size must not multiply the sides (the sanitizer build catches it).
	    {"image_png_sides_of_4g_by_4g", "its header is damaged"},
	    // 136 bytes of run-length Targa claiming 26996 x 102 pixels.
	    {"image_tga_rle_claims_26996x102", "run-length data ends before the 2753592 pixels"},
	    // 17 bytes: a run-length Targa header cut short, its identification field past the end.
	    {"image_tga_header_cut_short", "ends inside its header"},
	    // 85 bytes of uncompressed 32-bit Targa claiming 27656 x 1536 pixels.
	    {"image_tga_uncompressed_claims_27656x1536",
	        "its pixel data ends before the 42479616 pixels it declares"},
	    // 542 bytes of OpenEXR header, one attribute of which claims gigabytes.
	    {"image_exr_attribute_claims_more_than_the_file",
	        "an attribute of its header claims more bytes than the file holds"},
	    // 309 bytes: a channel list read to its end, past its stated size, then an attribute of
	    // gigabytes.
	    {"image_exr_channel_list_hides_a_huge_attribute",
	        "an attribute of its header claims more bytes than the file holds"},
	    // 36 bytes: an OpenEXR header whose preview claims 2^31 x 2^31 pixels, a size whose byte
	    // count wraps to 0 in 64 bits.
	    {"image_exr_preview_of_2g_by_2g_pixels",
	        "an attribute of its header claims more bytes than the file holds"},
	    // 60 bytes of uncompressed, top-down 24-bit BMP claiming 8192 x 8192 pixels.
	    {"image_bmp_60_bytes_claim_8192x8192", "its pixel data holds 6 bytes, 201326586 bytes fewer"},
	    // 34 bytes: the start of a lossy WebP whose chunk claims 100,000 bytes.
	    {"image_webp_first_34_bytes_of_8192x8192", "it claims 100020 bytes and the file holds 34"},
	    // 313 bytes: an OpenEXR header of 8192 x 8192 uncompressed lines and no offset table.
	    {"image_exr_offset_table_cut_8192x8192", "its table of 8192 chunk offsets ends"},
	    // 34 bytes: a whole lossless WebP whose bitstream of zeros claims 8192 x 8192 pixels.
	    {"image_webp_whole_34_bytes_lossless_8192x8192", "its image data"},
	    {"image_png_that_is_text", "it is not a PNG file"},
	    // 74 bytes: a Photoshop header whose image resources claim 1,000 bytes.
	    {"image_psd_cut_inside_its_resources", "the file ends 960 bytes short inside its image resources"},
	};
	MediaTempDir dir;
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		const std::string bytes = ReproducerBytes(ReproducersFolder() + "/" + c.name);
		ASSERT_FALSE(bytes.empty());
		const std::string name = std::string("input.") + ImageFuzzKind(uint8_t(bytes[0]));
		dir.Write(name, bytes.substr(1));
		ClearLastUnloadableMediaReason();
		VD_BaseImage image;
		EXPECT_EQ(LoadImageFile(dir.File(name).c_str(), &image, 64, true, nullptr, true), -5);
		EXPECT_NE(std::string(LastUnloadableMediaReason()).find(c.reason), std::string::npos)
		    << LastUnloadableMediaReason();
	}
}

// Animated GIFs are opened as the target opens them; these are refused, with why.
TEST(MediaFuzzReproducers, AnimatedGifsAreRefusedWithTheirReason)
{
	InitImageFiles();
	struct Case {
		const char* name;
		const char* reason;
	};
	const Case cases[] = {
	    // 35 bytes: one 8192 x 8192 frame of two bytes of image data.
	    {"gif_frame_data_too_short_for_8192x8192",
	        "frame 1 holds 2 bytes of image data, fewer than the 24576 bytes"},
	    // 434 bytes: one 1024 x 1024 frame of 400 bytes of nine-bit codes past its table.
	    {"gif_lzw_codes_in_no_table_1024x1024", "holds a code that is not in its table"},
	    // 1,020 bytes: a 6 x 6 screen whose first frame, 20000 x 20000 pixels below it, is cut
	    // short; the image library was asked for it and allocated it whole.
	    {"gif_first_frame_cut_past_its_6x6_screen", "its first frame could not be read"},
	};
	MediaTempDir dir;
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		const std::string bytes = ReproducerBytes(ReproducersFolder() + "/" + c.name);
		ASSERT_FALSE(bytes.empty());
		dir.Write("input.gif", bytes);
		GIFReader reader;
		EXPECT_FALSE(reader.Open(dir.File("input.gif").c_str()));
		ASSERT_NE(reader.LastError(), nullptr);
		ASSERT_NE(reader.LastError()->fMessage, nullptr);
		EXPECT_NE(std::string(reader.LastError()->fMessage->Buffer()).find(c.reason), std::string::npos)
		    << reader.LastError()->fMessage->Buffer();
	}
}

// Movies are opened for picture and sound and their first frames read, as the target does; each
// opens or is refused as stated, and what it could not do is on record with why.
TEST(MediaFuzzReproducers, MoviesOpenOrAreRefusedAndReadWithoutCrashing)
{
	struct Case {
		const char* name;
		bool opens;
		// The picture's size when it opens.
		int32_t width;
		int32_t height;
		// Whether its sound stream is kept.
		bool sound;
		// Said by the error record after the open (when refused) or after the frames are read.
		const char* reason;
	};
	const Case cases[] = {
	    // An MPEG-4 file whose sound decoder cannot be opened: the picture alone is read.
	    {"movie_audio_decoder_that_never_opened", true, 16, 12, false, "Failed to open codec"},
	    // A Matroska file of pictures only, one of which the converter once aborted on: the
	    // pictures are read, and the missing sound is on record.
	    {"movie_pixel_format_the_converter_cannot_take", true, 16, 12, false,
	        "Could not find stream in input file"},
	    // An MPEG-4 file of 6 x 52 pictures, narrower than the blocks the converter's vector
	    // code writes: its last row once ran past the target, over the next heap block. Its
	    // damaged packets are on record.
	    {"movie_picture_narrower_than_the_converters_block", true, 6, 52, false,
	        "Error submitting a packet for decoding"},
	};
	static const char* const kKinds[] = {"avi", "mp4", "mov", "mkv"};
	MediaTempDir dir;
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		const std::string bytes = ReproducerBytes(ReproducersFolder() + "/" + c.name);
		ASSERT_FALSE(bytes.empty());
		const std::string file = std::string("input.") + kKinds[uint8_t(bytes[0]) % 4];
		dir.Write(file, bytes.substr(1));
		FFMPEGReader reader;
		const bool opened = reader.Open(dir.File(file).c_str(), true, true);
		ASSERT_EQ(opened, c.opens);
		if (opened) {
			EXPECT_EQ(reader.Width(), c.width);
			EXPECT_EQ(reader.Height(), c.height);
			EXPECT_EQ(reader.AudioStreamIndex() >= 0, c.sound);
			// The target's rows are packed, as an image's are, and bytes after them stand for
			// the next block of the heap: a picture is read over what the target held, and
			// nothing past it.
			constexpr size_t kGuardBytes = 256;
			const size_t pictureBytes = size_t(c.width) * size_t(c.height) * 4;
			std::vector<uint8_t> block(pictureBytes + kGuardBytes, uint8_t(0x5A));
			VD_PixelBuffer pixels;
			pixels.data = block.data();
			pixels.width = c.width;
			pixels.height = c.height;
			pixels.depth = 32;
			pixels.bytesPerPixel = 4;
			pixels.rowBytes = c.width * 4;
			for (int32_t frame : {0, 1, 0})
				reader.ReadFrame(frame, pixels);
			EXPECT_NE(
			    std::count(block.begin(), block.begin() + ptrdiff_t(pictureBytes), uint8_t(0x5A)),
			    ptrdiff_t(pictureBytes));
			EXPECT_EQ(
			    std::count(block.begin() + ptrdiff_t(pictureBytes), block.end(), uint8_t(0x5A)),
			    ptrdiff_t(kGuardBytes))
			    << "the picture was written past the target's end";
		}
		ASSERT_NE(reader.LastError(), nullptr);
		ASSERT_NE(reader.LastError()->fMessage, nullptr);
		EXPECT_NE(std::string(reader.LastError()->fMessage->Buffer()).find(c.reason), std::string::npos)
		    << reader.LastError()->fMessage->Buffer();
	}
}
