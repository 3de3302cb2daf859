// The inputs the media fuzz targets found trouble with, kept as tests: each file in
// reproducers/ is named after its target ("image_...", "gif_...") and holds the target's input
// (the kind byte first where the target takes one). Each must be read, or refused, quickly and
// in bounded memory; the refusals checked here say why.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "vd_media/media/media_temp_dir.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_media/media/ffmpegreader.h"
#include "vd_media/media/vd_imagefiles.h"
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
	    // 136 bytes of run-length Targa claiming 26996 x 102 pixels.
	    {"image_tga_rle_claims_26996x102", "run-length data ends before the 2753592 pixels"},
	    // 17 bytes: a run-length Targa header cut short, its identification field past the end.
	    {"image_tga_header_cut_short", "ends inside its header"},
	};
	static const char* const kKinds[] = {"png", "jpg", "tga", "tif", "bmp"};
	MediaTempDir dir;
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		const std::string bytes = ReproducerBytes(ReproducersFolder() + "/" + c.name);
		ASSERT_FALSE(bytes.empty());
		const std::string name = std::string("input.") + kKinds[uint8_t(bytes[0]) % 5];
		dir.Write(name, bytes.substr(1));
		ForgetUnloadableMediaReason();
		VD_BaseImage image;
		EXPECT_EQ(LoadImageFile(dir.File(name).c_str(), &image, 64, true, nullptr, true), -5);
		EXPECT_NE(std::string(LastUnloadableMediaReason()).find(c.reason), std::string::npos)
		    << LastUnloadableMediaReason();
	}
}

// Movies are opened for picture and sound and their first frames read, as the target does.
TEST(MediaFuzzReproducers, MoviesOpenOrAreRefusedAndReadWithoutCrashing)
{
	static const char* const kKinds[] = {"avi", "mp4", "mov", "mkv"};
	MediaTempDir dir;
	for (const char* name :
	    {"movie_audio_decoder_that_never_opened", "movie_pixel_format_the_converter_cannot_take"}) {
		SCOPED_TRACE(name);
		const std::string bytes = ReproducerBytes(ReproducersFolder() + "/" + name);
		ASSERT_FALSE(bytes.empty());
		const std::string file = std::string("input.") + kKinds[uint8_t(bytes[0]) % 4];
		dir.Write(file, bytes.substr(1));
		FFMPEGReader reader;
		if (!reader.Open(dir.File(file).c_str(), true, true))
			continue;
		VD_BaseImage target;
		if (reader.Width() <= 0 || reader.Height() <= 0
		    || target.Allocate(reader.Width(), reader.Height(), 32) != 0)
			continue;
		for (int32_t frame : {0, 1, 0})
			reader.ReadFrame(frame, *target.Buffer());
	}
}
