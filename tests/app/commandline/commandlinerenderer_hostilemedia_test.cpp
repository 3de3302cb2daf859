// Files that claim far more than they hold, and paths that are no regular file, rendered by the
// program from the command line: each run ends with a message naming the file and the reason,
// in bounded memory. The test builds every file itself.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app_test_util.h"
#include "hostile_render.h"
#include "samplescene.h"
#include "support/hostile_files.h"

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/image/imagelayer.h"

namespace {

constexpr int32_t kHostileSize = 32;
// What one chunk of the package's project inflates to, and how many chunks it holds: 1.9 GiB.
constexpr uInt kHostileChunk = 1u << 20;
constexpr uint32_t kHostileChunks = 1946;

void HostilePut16(std::string& out, uint32_t value)
{
	out += char(value & 0xFF);
	out += char((value >> 8) & 0xFF);
}

void HostilePut32(std::string& out, uint32_t value)
{
	HostilePut16(out, value & 0xFFFF);
	HostilePut16(out, value >> 16);
}

// A package of about 2 MB whose project member inflates to 1.9 GiB of spaces: one deflated
// chunk, flushed to a byte boundary so that it can follow itself, repeated, then a final empty
// block. Sizes and checksum are the true ones.
bool WriteInflatingPackage(const std::string& path)
{
	const std::string spaces(kHostileChunk, ' ');
	z_stream stream {};
	if (deflateInit2(&stream, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
		return false;
	std::string chunk(compressBound(kHostileChunk) + 64, '\0');
	stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(spaces.data()));
	stream.avail_in = kHostileChunk;
	stream.next_out = reinterpret_cast<Bytef*>(chunk.data());
	stream.avail_out = uInt(chunk.size());
	const bool flushed = deflate(&stream, Z_SYNC_FLUSH) == Z_OK && stream.avail_in == 0;
	chunk.resize(chunk.size() - stream.avail_out);
	deflateEnd(&stream);
	if (!flushed)
		return false;
	std::string data;
	for (uint32_t i = 0; i < kHostileChunks; i++)
		data += chunk;
	// A final fixed-code block holding only its end.
	data += std::string("\x03\x00", 2);
	const uLong chunkCrc = crc32(0, reinterpret_cast<const Bytef*>(spaces.data()), kHostileChunk);
	uLong crc = 0;
	for (uint32_t i = 0; i < kHostileChunks; i++)
		crc = crc32_combine(crc, chunkCrc, kHostileChunk);
	const uint32_t size = kHostileChunks * kHostileChunk;
	const std::string name = "Project.kovoproj";
	const auto header = [&](bool central) {
		std::string out;
		HostilePut32(out, central ? 0x02014B50 : 0x04034B50);
		if (central)
			HostilePut16(out, 20);
		HostilePut16(out, 20);
		HostilePut16(out, 0);
		HostilePut16(out, 8);
		HostilePut16(out, 0);
		HostilePut16(out, 0x21);
		HostilePut32(out, uint32_t(crc));
		HostilePut32(out, uint32_t(data.size()));
		HostilePut32(out, size);
		HostilePut16(out, uint32_t(name.size()));
		HostilePut16(out, 0);
		if (central) {
			// Comment length, first disk, internal attributes; external attributes, offset.
			for (int k = 0; k < 3; k++)
				HostilePut16(out, 0);
			HostilePut32(out, 0);
			HostilePut32(out, 0);
		}
		return out + name;
	};
	std::string package = header(false) + data;
	const uint32_t directoryAt = uint32_t(package.size());
	const std::string directory = header(true);
	package += directory;
	HostilePut32(package, 0x06054B50);
	HostilePut32(package, 0);
	HostilePut16(package, 1);
	HostilePut16(package, 1);
	HostilePut32(package, uint32_t(directory.size()));
	HostilePut32(package, directoryAt);
	HostilePut16(package, 0);
	std::ofstream out(path, std::ios::binary | std::ios::trunc);
	out << package;
	return bool(out.flush());
}

// A one-frame document whose image layer shows the file.
std::string HostileDocument(const TempFolder& folder, const std::string& media)
{
	KovoDoc document;
	document.SetDimensions(kHostileSize, kHostileSize);
	document.SetStartFrame(1);
	document.SetEndFrame(1);
	auto layer = std::make_unique<ImageLayer>();
	layer->SetSourceImage(media.c_str());
	document.AddLayer(std::move(layer));
	const std::string path = folder.File("scene.kovoproj");
	return folder.Write("scene.kovoproj", SampleSceneJson(document, path.c_str()));
}

} // namespace

TEST(RenderHostileMedia, EachRefusedFileEndsWithAMessageNamingItAndTheReason)
{
	TempFolder folder;
	const std::string gif = folder.Write("tiny.gif", HostileGifBytes());
	ASSERT_EQ(FileText(gif).size(), 62u);
	const std::string avi = folder.File("huge.avi");
	ASSERT_TRUE(MakeHostileMjpegAvi(avi)) << "the ffmpeg program made no movie";
	const std::string fifo = folder.File("pipe.png");
	ASSERT_TRUE(MakeFifo(fifo));
	const std::string fifoPsd = folder.File("pipe.psd");
	ASSERT_TRUE(MakeFifo(fifoPsd));
	const std::string gone = folder.File("gone.png");
	const std::string fifoDocument = folder.File("pipe.kovoproj");
	ASSERT_TRUE(MakeFifo(fifoDocument));
	const std::string package = folder.File("inflating.kovo");
	ASSERT_TRUE(WriteInflatingPackage(package));
	ASSERT_LT(std::filesystem::file_size(package), 4u << 20);
	const std::string bmp = folder.Write("short.bmp", HostileBmpBytes(false));
	ASSERT_EQ(FileText(bmp).size(), 60u);
	const std::string topDownBmp = folder.Write("topdown.bmp", HostileBmpBytes(true));
	const std::string lzwGif = folder.Write("lzw.gif", HostileGifLzwBytes(true));
	const std::string exr = folder.Write("cut.exr", HostileExrBytes());
	ASSERT_LT(FileText(exr).size(), 400u);
	const std::string webp = folder.Write("cut.webp", HostileWebpBytes());
	ASSERT_EQ(FileText(webp).size(), 34u);
	const std::string losslessWebp = folder.Write("zeros.webp", HostileWebpLosslessBytes());
	ASSERT_EQ(FileText(losslessWebp).size(), 34u);
	const std::string fakePng = folder.Write("fake.png", "this is text, not a picture");
	const std::string psd = folder.Write("cut.psd", HostilePsdBytes());

	struct Case {
		const char* label;
		std::string named;
		// The document is the file itself rather than a document showing it.
		bool isDocument;
		const char* reason;
	};
	const Case cases[] = {
	    {"a 62-byte GIF with a 65535 x 65535 frame", gif, false, "65535 x 65535 pixels"},
	    {"an MJPEG AVI claiming 16000 x 16000", avi, false, "16000 x 16000 pixels"},
	    {"a FIFO named like a picture", fifo, false, "not a regular file"},
	    {"a FIFO named like a Photoshop file", fifoPsd, false, "not a regular file"},
	    {"a picture that is not there", gone, false, "there is no such file"},
	    {"the zero device", "/dev/zero", false, "not a regular file"},
	    {"a FIFO named like a document", fifoDocument, true, "not a regular file"},
	    {"a package inflating to 1.9 GiB", package, true, "more than the limit"},
	    {"a 60-byte BMP of 8192 x 8192", bmp, false, "201326586 bytes fewer than the 201326592"},
	    {"a top-down 60-byte BMP of 8192 x 8192", topDownBmp, false, "201326586 bytes fewer"},
	    {"an 8192 x 8192 GIF of 25,000 bytes of bad codes", lzwGif, false,
	        "holds a code that is not in its table"},
	    {"an 8192 x 8192 OpenEXR cut before its offsets", exr, false,
	        "its table of 8192 chunk offsets ends"},
	    {"the first 34 bytes of an 8192 x 8192 WebP", webp, false,
	        "it claims 100020 bytes and the file holds 34"},
	    {"a whole 34-byte lossless WebP of 8192 x 8192", losslessWebp, false, "its image data"},
	    {"text named like a PNG", fakePng, false, "it is not a PNG file"},
	    {"a Photoshop file cut inside its resources", psd, false,
	        "the file ends 960 bytes short inside its image resources"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.label);
		const std::string document = c.isDocument ? c.named : HostileDocument(folder, c.named);
		const HostileRun run = RenderHostile(document, folder);
		ASSERT_TRUE(run.ran);
		EXPECT_NE(run.output.find(c.named), std::string::npos) << run.output;
		EXPECT_NE(run.output.find(c.reason), std::string::npos) << run.output;
		// Told once, however often the layer is drawn.
		const size_t first = run.output.find(c.named);
		if (!c.isDocument && first != std::string::npos) {
			EXPECT_EQ(run.output.find(c.named, first + 1), std::string::npos) << run.output;
		}
		// A refused picture leaves its placeholder and the frame is made; a refused document
		// ends the run with an error.
		if (c.isDocument)
			EXPECT_NE(run.status, 0) << run.output;
		else
			EXPECT_EQ(run.status, 0) << run.output;
		// Loose on purpose: the program's own start costs some, the file must cost little.
		EXPECT_LT(run.peakKilobytes, 600L * 1024) << run.output;
		std::printf(
		    "[ figures  ] %s: peak %ld KiB, exit %d\n", c.label, run.peakKilobytes, run.status);
	}
}

// A whole GIF shows with nothing told: its sound track is looked for, and a picture without one
// is no failure.
TEST(RenderHostileMedia, AWholeGifIsToldNothing)
{
	TempFolder folder;
	// A 2 x 2 screen and frame of the first colour: a clear code, four pixels, the end code.
	const std::string gif = folder.Write("whole.gif",
	    std::string("GIF89a\x02\x00\x02\x00\x80\x00\x00\x00\x00\x00\xFF\xFF\xFF", 19)
	        + std::string("\x2C\x00\x00\x00\x00\x02\x00\x02\x00\x00", 10)
	        + std::string("\x02\x03\x04\x00\x05\x00\x3B", 7));
	const HostileRun run = RenderHostile(HostileDocument(folder, gif), folder);
	ASSERT_TRUE(run.ran);
	EXPECT_EQ(run.status, 0) << run.output;
	EXPECT_EQ(run.output.find("whole.gif"), std::string::npos) << run.output;
	EXPECT_TRUE(std::filesystem::exists(folder.File("frames/scene_00001.png"))) << run.output;
}
