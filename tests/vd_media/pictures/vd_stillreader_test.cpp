#include "vd_media/pictures/vd_stillreader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "vd_media/media/image_tool.h"
#include "vd_media/media/media_temp_dir.h"
#include "vd_media/media/picture_read.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_media/pictures/vd_bmpreader.h"
#include "vd_media/pictures/vd_exrreader.h"
#include "vd_media/pictures/vd_imagefiles.h"
#include "vd_media/pictures/vd_jpegreader.h"
#include "vd_media/pictures/vd_pngreader.h"
#include "vd_media/pictures/vd_psdreader.h"
#include "vd_media/pictures/vd_tgareader.h"
#include "vd_media/pictures/vd_tiffreader.h"
#include "vd_media/pictures/vd_webpreader.h"

namespace {

const std::filesystem::path kSamples
    = std::filesystem::path(KOVO_TESTS_SOURCE) / "vd_media/fuzz/corpus/image";

// A format's reader, and a sample file of its kind in the fuzz corpus.
struct Format {
	const char* extension;
	const char* sample;
	std::unique_ptr<VD_StillReader> (*make)();
};

// A sample file's bytes: the fuzz corpus holds each after a byte that picks its kind.
std::string SampleBytes(const Format& format)
{
	const std::string held = ReadWholeFile((kSamples / format.sample).string());
	return held.empty() ? held : held.substr(1);
}

template <typename Reader>
std::unique_ptr<VD_StillReader> Make()
{
	return std::make_unique<Reader>();
}

const Format kFormats[] = {
    {"png", "gradient_png", &Make<VD_PngReader>},
    {"jpg", "gradient_jpg", &Make<VD_JpegReader>},
    {"bmp", "gradient_bmp", &Make<VD_BmpReader>},
    {"tga", "gradient_tga", &Make<VD_TgaReader>},
    {"tif", "gradient_tif", &Make<VD_TiffReader>},
    {"webp", "gradient_webp", &Make<VD_WebpReader>},
    {"exr", "red_exr", &Make<VD_ExrReader>},
    {"psd", "gradient_psd", &Make<VD_PsdReader>},
};

// The bytes as a file of the extension given, read here through the format's reader.
PictureRead ReadThroughReader(const Format& format, const std::string& bytes)
{
	MediaTempDir folder;
	const std::string path = folder.File(std::string("picture.") + format.extension);
	folder.Write(std::string("picture.") + format.extension, bytes);
	PictureRead result;
	FILE* file = std::fopen(path.c_str(), "rb");
	if (file == nullptr) {
		result.status = kImageMissing;
		return result;
	}
	VD_BaseImage image;
	result.status = format.make()->Read(file, path.c_str(), image, result.why);
	std::fclose(file);
	if (result.status == kImageRead)
		result.pixels = PixelsOf(image);
	return result;
}

// Each format's reader reads a file of its kind, and the loader, choosing the reader by the
// extension, gives the same pixels.
TEST(StillReaderTest, EachReaderReadsItsKindAsTheLoaderDoes)
{
	for (const Format& format : kFormats) {
		SCOPED_TRACE(format.extension);
		const std::string bytes = SampleBytes(format);
		ASSERT_FALSE(bytes.empty());
		const PictureRead direct = ReadThroughReader(format, bytes);
		ASSERT_EQ(direct.status, kImageRead) << direct.why;
		EXPECT_FALSE(direct.pixels.empty());
		const PictureRead loaded
		    = ReadPictureBytes(bytes, std::string("picture.") + format.extension);
		ASSERT_EQ(loaded.status, kImageRead) << loaded.why;
		EXPECT_EQ(direct.pixels, loaded.pixels);
	}
}

// A file that is not of its extension's kind, and one cut inside its header, are refused by
// that kind's reader with why, and the loader tells the same refusal.
TEST(StillReaderTest, EachReaderRefusesDamagedFilesWithWhy)
{
	for (const Format& format : kFormats) {
		const std::string sample = SampleBytes(format);
		ASSERT_GT(sample.size(), 20u) << format.extension;
		const struct {
			const char* what;
			std::string bytes;
		} damaged[] = {
		    {"text", "this is no picture at all, only a few words of text"},
		    {"cut inside its header", sample.substr(0, 20)},
		};
		for (const auto& c : damaged) {
			SCOPED_TRACE(std::string(format.extension) + ", " + c.what);
			const PictureRead direct = ReadThroughReader(format, c.bytes);
			EXPECT_EQ(direct.status, kImageRefused);
			EXPECT_FALSE(direct.why.empty());
			const PictureRead loaded
			    = ReadPictureBytes(c.bytes, std::string("picture.") + format.extension);
			EXPECT_EQ(loaded.status, kImageRefused);
			EXPECT_EQ(loaded.why, direct.why);
		}
	}
}

// A PNG or JPEG held in memory goes through the same reader as its file, and reads alike.
TEST(StillReaderTest, APictureInMemoryReadsAsItsFile)
{
	for (const Format& format : kFormats) {
		const std::string extension = format.extension;
		if (extension != "png" && extension != "jpg")
			continue;
		SCOPED_TRACE(extension);
		const std::string bytes = SampleBytes(format);
		const PictureRead file = ReadPictureBytes(bytes, "picture." + extension);
		ASSERT_EQ(file.status, kImageRead) << file.why;
		VD_BaseImage held;
		ASSERT_EQ(ReadImageData(bytes.data(), int64_t(bytes.size()), &held, 0), kImageRead);
		EXPECT_EQ(PixelsOf(held), file.pixels);
		// Cut inside its header, it is refused as its file is.
		VD_BaseImage cut;
		EXPECT_EQ(ReadImageData(bytes.data(), 20, &cut, 0), kImageRefused);
	}
}

} // namespace
