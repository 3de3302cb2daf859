#include "vd_media/movies/vd_gifreader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "vd_media/media/image_tool.h"
#include "vd_media/media/media_temp_dir.h"
#include "support/hostile_files.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/vd_error.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_media/pictures/vd_imagefiles.h"

namespace {

constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kLime = 0xFF00FF00;
constexpr uint32_t kBlue = 0xFF0000FF;
constexpr uint32_t kYellow = 0xFFFFFF00;
constexpr uint32_t kMagenta = 0xFFFF00FF;
constexpr uint32_t kClear = 0x00000000;

class GIFReaderTest : public testing::Test {
protected:
	static void SetUpTestSuite() { InitImageFiles(); }

	void SetUp() override { ASSERT_EQ(fTarget.Allocate(64, 48, 32), 0); }

	// Runs convert with the arguments and the output file name; the path, or empty.
	std::string Convert(const std::string& name, std::vector<std::string> args)
	{
		args.insert(args.begin(), "convert");
		// Few colours: quantising to a full palette takes ImageMagick about a second.
		args.insert(args.end(), {"-dither", "none", "-colors", "16"});
		const std::string path = fDir.File(name);
		args.push_back(path);
		return RunImageTool(args, "/dev/null") ? path : std::string();
	}

	// A 64 x 48 red frame shown 100 ms, a 16 x 16 blue patch at (10, 10) restored to the
	// background after its 200 ms, and an 8 x 8 lime patch at (40, 30) shown 300 ms.
	std::string PatchesGif()
	{
		return Convert("patches.gif",
		    {"-dispose", "none", "-delay", "10", "-size", "64x48", "xc:red", "-dispose",
		        "background", "-delay", "20", "(", "-size", "16x16", "xc:blue", "-repage", "+10+10",
		        ")", "-dispose", "none", "-delay", "30", "(", "-size", "8x8", "xc:lime", "-repage",
		        "+40+30", ")", "-loop", "0"});
	}

	uint32_t At(int32_t x, int32_t y) { return PixelAt(fTarget, x, y); }

	// Frames 0, 1, ... of the reader, in turn, show the colours at their top left.
	void ExpectFramesShow(GIFReader& reader, const std::vector<uint32_t>& shown)
	{
		for (size_t n = 0; n < shown.size(); n++) {
			reader.ReadFrame(int32_t(n), *fTarget.Buffer());
			EXPECT_EQ(At(5, 5), shown[n]) << "frame " << n;
		}
	}

	MediaTempDir fDir;
	VD_BaseImage fTarget;
};

TEST_F(GIFReaderTest, FullFramesReadInOrder)
{
	const std::string path
	    = Convert("rgb.gif", {"-delay", "4", "-size", "64x48", "xc:red", "xc:lime", "xc:blue"});
	ASSERT_FALSE(path.empty());
	GIFReader reader;
	ASSERT_TRUE(reader.Open(path.c_str()));
	EXPECT_EQ(reader.FrameCount(), 3);
	EXPECT_EQ(reader.Width(), 64);
	EXPECT_EQ(reader.Height(), 48);
	// 40 ms a frame.
	EXPECT_FLOAT_EQ(reader.FrameRate(), 25.0f);
	EXPECT_EQ(reader.CurrentFrame(), -1);
	const uint32_t colors[] = {kRed, kLime, kBlue};
	for (int32_t n = 0; n < 3; n++) {
		reader.ReadFrame(n, *fTarget.Buffer());
		EXPECT_EQ(reader.CurrentFrame(), n);
		EXPECT_EQ(At(0, 0), colors[n]) << "frame " << n;
		EXPECT_EQ(At(63, 47), colors[n]) << "frame " << n;
	}
	// Again the same frame, and back to the start.
	reader.ReadFrame(2, *fTarget.Buffer());
	EXPECT_EQ(At(5, 5), kBlue);
	reader.ReadFrame(0, *fTarget.Buffer());
	EXPECT_EQ(At(5, 5), kRed);
}

// Each frame lasts its delay: the rate's frame is the shortest delay, a frame held longer is shown
// at the frames of the rate its delay spans, and the frames after it come at their own times.
// Delays that differ only by their rounding to hundredths, as a GIF of 24 frames a second has
// them (4, 4, 5, ...), are that rate, frame n the GIF's frame n, where the first delay alone
// would say 25.
TEST_F(GIFReaderTest, FramesAreShownForTheirDelays)
{
	struct Case {
		const char* name;
		std::vector<std::string> frames;
		float rate;
		std::vector<uint32_t> shown;
	};
	const Case cases[] = {
	    {"held.gif",
	        {"-delay", "10", "xc:red", "-delay", "30", "xc:lime", "-delay", "10", "xc:blue",
	            "xc:yellow"},
	        10.0f, {kRed, kLime, kLime, kLime, kBlue, kYellow}},
	    // A title held before shorter frames: the shortest delay is the rate's frame, so that
	    // every image shows.
	    {"title.gif", {"-delay", "10", "xc:red", "-delay", "5", "xc:lime", "xc:blue"}, 20.0f,
	        {kRed, kRed, kLime, kBlue}},
	    {"film.gif",
	        {"-delay", "4", "xc:red", "xc:lime", "-delay", "5", "xc:blue", "-delay", "4",
	            "xc:yellow", "xc:red", "xc:lime"},
	        24.0f, {kRed, kLime, kBlue, kYellow, kRed, kLime}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		std::vector<std::string> args = {"-size", "64x48"};
		args.insert(args.end(), c.frames.begin(), c.frames.end());
		const std::string path = Convert(c.name, args);
		ASSERT_FALSE(path.empty());
		GIFReader reader;
		ASSERT_TRUE(reader.Open(path.c_str()));
		EXPECT_FLOAT_EQ(reader.FrameRate(), c.rate);
		EXPECT_EQ(reader.FrameCount(), int32_t(c.shown.size()));
		ExpectFramesShow(reader, c.shown);
		// Backwards, and from a fresh reader straight to the last frame.
		reader.ReadFrame(2, *fTarget.Buffer());
		EXPECT_EQ(At(5, 5), c.shown[2]);
		GIFReader late;
		ASSERT_TRUE(late.Open(path.c_str()));
		late.ReadFrame(int32_t(c.shown.size()) - 1, *fTarget.Buffer());
		EXPECT_EQ(At(5, 5), c.shown.back());
	}
}

// A delay of 0 or 1 hundredth is shown for 10, as ffmpeg and the browsers show it.
TEST_F(GIFReaderTest, DelaysUnderTwoHundredthsLastTen)
{
	for (const char* delay : {"0", "1"}) {
		SCOPED_TRACE(delay);
		const std::string path = Convert("fast.gif",
		    {"-delay", delay, "-size", "8x8", "xc:red", "xc:blue", "-delay", "20", "xc:lime"});
		ASSERT_FALSE(path.empty());
		GIFReader reader;
		ASSERT_TRUE(reader.Open(path.c_str()));
		EXPECT_FLOAT_EQ(reader.FrameRate(), 10.0f);
		EXPECT_EQ(reader.FrameCount(), 4);
		ExpectFramesShow(reader, {kRed, kBlue, kLime, kLime});
	}
}

TEST_F(GIFReaderTest, FramesComposeAtTheirOffsetsAndDisposeToTheBackground)
{
	const std::string path = PatchesGif();
	ASSERT_FALSE(path.empty());
	GIFReader reader;
	ASSERT_TRUE(reader.Open(path.c_str()));
	// Frames of the first delay, 1/10 s: the three last 6 of them.
	ASSERT_EQ(reader.FrameCount(), 6);
	EXPECT_FLOAT_EQ(reader.FrameRate(), 10.0f);

	reader.ReadFrame(0, *fTarget.Buffer());
	EXPECT_EQ(At(12, 12), kRed);

	reader.ReadFrame(1, *fTarget.Buffer());
	EXPECT_EQ(At(9, 9), kRed);
	EXPECT_EQ(At(10, 10), kBlue);
	EXPECT_EQ(At(25, 25), kBlue);
	EXPECT_EQ(At(26, 26), kRed);

	// Shown for 200 ms, the blue patch is there at the next frame's time too.
	reader.ReadFrame(2, *fTarget.Buffer());
	EXPECT_EQ(reader.CurrentFrame(), 1);
	EXPECT_EQ(At(10, 10), kBlue);

	// The blue patch is restored to transparent black before the lime one is composed.
	reader.ReadFrame(3, *fTarget.Buffer());
	EXPECT_EQ(reader.CurrentFrame(), 2);
	EXPECT_EQ(At(10, 10), kClear);
	EXPECT_EQ(At(25, 25), kClear);
	EXPECT_EQ(At(9, 9), kRed);
	EXPECT_EQ(At(40, 30), kLime);
	EXPECT_EQ(At(47, 37), kLime);
	EXPECT_EQ(At(48, 38), kRed);
}

TEST_F(GIFReaderTest, LeftInPlaceFramesStay)
{
	const std::string path = Convert("stay.gif",
	    {"-dispose", "none", "-size", "64x48", "xc:red", "(", "-size", "16x16", "xc:blue",
	        "-repage", "+10+10", ")", "(", "-size", "8x8", "xc:lime", "-repage", "+40+30", ")"});
	ASSERT_FALSE(path.empty());
	GIFReader reader;
	ASSERT_TRUE(reader.Open(path.c_str()));
	// Straight to the last frame: every frame in between is composed.
	reader.ReadFrame(2, *fTarget.Buffer());
	EXPECT_EQ(At(10, 10), kBlue);
	EXPECT_EQ(At(40, 30), kLime);
	EXPECT_EQ(At(0, 0), kRed);
}

TEST_F(GIFReaderTest, JumpingAheadMatchesPlayingThrough)
{
	// A full magenta frame that stays in place at 3 hides the patches before it.
	const std::string path = Convert("jump.gif",
	    {"-dispose", "none", "-size", "64x48", "xc:red", "(", "-size", "8x8", "xc:blue", "-repage",
	        "+2+2", ")", "(", "-size", "8x8", "xc:lime", "-repage", "+20+2", ")", "-size", "64x48",
	        "xc:magenta", "(", "-size", "8x8", "xc:yellow", "-repage", "+2+30", ")", "(", "-size",
	        "8x8", "xc:blue", "-repage", "+40+30", ")"});
	ASSERT_FALSE(path.empty());
	GIFReader played;
	ASSERT_TRUE(played.Open(path.c_str()));
	VD_BaseImage expected;
	ASSERT_EQ(expected.Allocate(64, 48, 32), 0);
	for (int32_t n = 0; n <= 5; n++)
		played.ReadFrame(n, *expected.Buffer());

	GIFReader jumped;
	ASSERT_TRUE(jumped.Open(path.c_str()));
	jumped.ReadFrame(1, *fTarget.Buffer());
	jumped.ReadFrame(5, *fTarget.Buffer());
	EXPECT_EQ(At(2, 2), kMagenta);
	EXPECT_EQ(At(2, 30), kYellow);
	EXPECT_EQ(At(40, 30), kBlue);
	for (int32_t y = 0; y < 48; y++)
		for (int32_t x = 0; x < 64; x++)
			ASSERT_EQ(At(x, y), PixelAt(expected, x, y)) << x << ", " << y;

	// From the start, straight to frame 4.
	GIFReader fresh;
	ASSERT_TRUE(fresh.Open(path.c_str()));
	fresh.ReadFrame(4, *fTarget.Buffer());
	EXPECT_EQ(At(2, 2), kMagenta);
	EXPECT_EQ(At(2, 30), kYellow);
	EXPECT_EQ(At(40, 30), kMagenta);
}

TEST_F(GIFReaderTest, TargetsTakeWhatFits)
{
	const std::string path = Convert("red.gif", {"-size", "64x48", "xc:red"});
	ASSERT_FALSE(path.empty());
	GIFReader reader;
	ASSERT_TRUE(reader.Open(path.c_str()));

	// A smaller target takes the top-left corner, a larger one keeps its own pixels beyond.
	VD_BaseImage small;
	MakeSolid(small, 10, 5, kBlue);
	reader.ReadFrame(0, *small.Buffer());
	EXPECT_EQ(PixelAt(small, 9, 4), kRed);
	VD_BaseImage large;
	MakeSolid(large, 80, 60, kBlue);
	reader.ReadFrame(0, *large.Buffer());
	EXPECT_EQ(PixelAt(large, 63, 47), kRed);
	EXPECT_EQ(PixelAt(large, 64, 47), kBlue);
	EXPECT_EQ(PixelAt(large, 63, 48), kBlue);

	// Another depth is left alone rather than overrun.
	VD_BaseImage indexed;
	ASSERT_EQ(indexed.Allocate(64, 48, 8), 0);
	reader.ReadFrame(0, *indexed.Buffer());
	EXPECT_EQ(indexed.Pixels()[0], 0);

	// Past the last frame: the canvas as it is.
	for (int32_t n : {7, 2000000000, 2147483647}) {
		MakeSolid(fTarget, 64, 48, kBlue);
		reader.ReadFrame(n, *fTarget.Buffer());
		EXPECT_EQ(At(0, 0), kRed) << n;
		EXPECT_EQ(reader.CurrentFrame(), n);
	}
}

// A frame whose image data is far too short for its area is refused before the image library
// allocates it: 35 bytes claiming 8192 x 8192 pixels. An encoder's own dense frame still opens.
// A GIF whose third frame breaks off, or whose first does, cut at the frame's data (its code
// size byte and the first sub-block's length kept) and read back.
TEST_F(GIFReaderTest, FramesBeforeADamagedOneAreKeptAndTheRestTold)
{
	const std::string path = Convert(
	    "rgb.gif", {"-delay", "4", "-size", "64x48", "xc:red", "xc:lime", "xc:blue", "xc:red"});
	ASSERT_FALSE(path.empty());
	const std::string gif = ReadWholeFile(path);
	// Where each frame's image data begins: after its descriptor and any local colour table.
	const auto table = [](uint8_t flags) {
		return (flags & 0x80) != 0 ? size_t(3) << ((flags & 7) + 1) : size_t(0);
	};
	std::vector<size_t> frames;
	std::vector<size_t> ends;
	for (size_t at = 13 + table(uint8_t(gif[10])); at < gif.size();) {
		const uint8_t introducer = uint8_t(gif[at]);
		if (introducer != 0x21 && introducer != 0x2C)
			break;
		if (introducer == 0x2C) {
			at += 10 + table(uint8_t(gif[at + 9]));
			frames.push_back(at);
			at++;
		} else {
			at += 2;
		}
		while (at < gif.size() && gif[at] != 0)
			at += size_t(uint8_t(gif[at])) + 1;
		at++;
		if (introducer == 0x2C)
			ends.push_back(at);
	}
	ASSERT_EQ(frames.size(), 4u);

	fDir.Write("third.gif", gif.substr(0, frames[2] + 2));
	GIFReader reader;
	ASSERT_TRUE(reader.Open(fDir.File("third.gif").c_str()));
	EXPECT_EQ(reader.FrameCount(), 2);
	const std::string why = reader.PartlyReadReason();
	EXPECT_EQ(why.find("frame 3"), size_t(0)) << why;
	EXPECT_NE(why.find("; the frames from there on cannot be decoded"), std::string::npos) << why;
	reader.ReadFrame(0, *fTarget.Buffer());
	EXPECT_EQ(At(5, 5), kRed);
	reader.ReadFrame(1, *fTarget.Buffer());
	EXPECT_EQ(At(5, 5), kLime);
	// Past the frames kept, the last one stays.
	reader.ReadFrame(3, *fTarget.Buffer());
	EXPECT_EQ(At(5, 5), kLime);

	// A whole GIF says nothing; one whose first frame breaks off has nothing to show.
	GIFReader whole;
	ASSERT_TRUE(whole.Open(path.c_str()));
	EXPECT_EQ(whole.FrameCount(), 4);
	EXPECT_EQ(whole.PartlyReadReason(), "");
	fDir.Write("first.gif", gif.substr(0, frames[0] + 2));
	GIFReader first;
	EXPECT_FALSE(first.Open(fDir.File("first.gif").c_str()));

	// Two whole frames, then another GIF from its header: as ffmpeg does, its frames follow,
	// played through or sought.
	fDir.Write("joined.gif", gif.substr(0, ends[1]) + gif);
	GIFReader joined;
	ASSERT_TRUE(joined.Open(fDir.File("joined.gif").c_str()));
	EXPECT_EQ(joined.FrameCount(), 6);
	EXPECT_EQ(joined.PartlyReadReason(),
	    "its blocks break off after frame 2; from frame 3 on, the frames are those of another GIF "
	    "found further in the file");
	const uint32_t joinedColors[] = {kRed, kLime, kRed, kLime, kBlue, kRed};
	for (int32_t frame = 0; frame < 6; frame++) {
		joined.ReadFrame(frame, *fTarget.Buffer());
		EXPECT_EQ(At(5, 5), joinedColors[frame]) << frame;
		EXPECT_EQ(At(63, 47), joinedColors[frame]) << frame;
	}
	GIFReader sought;
	ASSERT_TRUE(sought.Open(fDir.File("joined.gif").c_str()));
	sought.ReadFrame(4, *fTarget.Buffer());
	EXPECT_EQ(At(5, 5), kBlue);
	sought.ReadFrame(1, *fTarget.Buffer());
	EXPECT_EQ(At(5, 5), kLime);

	// A stray byte where a block begins, and no GIF after it: the frames before are kept.
	fDir.Write("stray.gif", gif.substr(0, ends[1]) + "\x55" + gif.substr(ends[1]));
	GIFReader stray;
	ASSERT_TRUE(stray.Open(fDir.File("stray.gif").c_str()));
	EXPECT_EQ(stray.FrameCount(), 2);
	EXPECT_EQ(stray.PartlyReadReason(),
	    "its blocks break off after frame 2; the frames from there on cannot be decoded");
}

// The GIF with the LZW data of a frame (counted from 1) cut to its first half, in whole
// sub-blocks ended as a GIF ends them; the blocks after it are kept. Empty when there is no such
// frame.
std::string WithFrameDataHalved(const std::string& gif, size_t frame)
{
	const auto byte = [&gif](size_t at) { return at < gif.size() ? uint8_t(gif[at]) : 0; };
	const auto table = [](uint8_t flags) {
		return (flags & 0x80) != 0 ? size_t(3) << ((flags & 7) + 1) : size_t(0);
	};
	size_t seen = 0;
	for (size_t at = 13 + table(byte(10)); at < gif.size();) {
		const uint8_t introducer = byte(at);
		if (introducer != 0x21 && introducer != 0x2C)
			break;
		const bool image = introducer == 0x2C;
		at += image ? 10 + table(byte(at + 9)) + 1 : 2;
		const size_t blocks = at;
		std::string data;
		while (at < gif.size() && byte(at) != 0) {
			data += gif.substr(at + 1, byte(at));
			at += size_t(byte(at)) + 1;
		}
		at++;
		if (image && ++seen == frame) {
			data.resize(data.size() / 2);
			std::string halved;
			for (size_t i = 0; i < data.size(); i += 255)
				halved += char(std::min<size_t>(255, data.size() - i)) + data.substr(i, 255);
			return gif.substr(0, blocks) + halved + '\0' + gif.substr(at);
		}
	}
	return {};
}

// A frame whose data breaks off while its blocks and those after it are whole shows its rows that
// decode whole over the frame before, in the order of their passes when interlaced, as ffmpeg
// shows them; the frames after it are drawn as usual, played through or sought.
TEST_F(GIFReaderTest, ADamagedFrameShowsWhatDecodesAndTheFramesAfterItFollow)
{
	for (const bool interlaced : {false, true}) {
		SCOPED_TRACE(interlaced ? "interlaced" : "in rows");
		std::vector<std::string> args
		    = {"-delay", "4", "-size", "64x48", "xc:red", "xc:lime", "xc:blue", "xc:yellow"};
		if (interlaced)
			args.insert(args.begin(), {"-interlace", "GIF"});
		const std::string path = Convert("four.gif", args);
		ASSERT_FALSE(path.empty());
		const std::string damaged = WithFrameDataHalved(ReadWholeFile(path), 2);
		ASSERT_FALSE(damaged.empty());
		fDir.Write("damaged.gif", damaged);
		GIFReader reader;
		ASSERT_TRUE(reader.Open(fDir.File("damaged.gif").c_str()));
		EXPECT_EQ(reader.FrameCount(), 4);
		const std::string why = reader.PartlyReadReason();
		EXPECT_EQ(why.find("the image data of frame 2 ends after "), size_t(0)) << why;
		EXPECT_NE(why.find(" of its 64 x 48 pixels; frame 2 is shown as far as it decodes"),
		    std::string::npos)
		    << why;

		reader.ReadFrame(1, *fTarget.Buffer());
		// Whole rows of lime, the rest of the red before it.
		std::vector<int32_t> limeRows;
		for (int32_t y = 0; y < 48; y++) {
			const uint32_t color = At(0, y);
			ASSERT_TRUE(color == kLime || color == kRed) << y;
			for (int32_t x = 1; x < 64; x++)
				ASSERT_EQ(At(x, y), color) << x << ", " << y;
			if (color == kLime)
				limeRows.push_back(y);
		}
		ASSERT_FALSE(limeRows.empty());
		ASSERT_LT(limeRows.size(), 48u);
		// In rows, the first ones; interlaced, every eighth row from the first comes first.
		const std::vector<int32_t> firstRows = {0, 8, 16, 24, 32, 40, 4, 12, 20, 28, 36, 44};
		for (size_t i = 0; i < std::min(limeRows.size(), firstRows.size()); i++) {
			const int32_t expected = interlaced ? firstRows[i] : int32_t(i);
			EXPECT_NE(std::find(limeRows.begin(), limeRows.end(), expected), limeRows.end())
			    << expected;
		}
		reader.ReadFrame(2, *fTarget.Buffer());
		EXPECT_EQ(At(0, 0), kBlue);
		EXPECT_EQ(At(63, 47), kBlue);

		// Straight to the last frame, and back over the damaged one.
		GIFReader sought;
		ASSERT_TRUE(sought.Open(fDir.File("damaged.gif").c_str()));
		sought.ReadFrame(3, *fTarget.Buffer());
		EXPECT_EQ(At(0, 0), kYellow);
		sought.ReadFrame(1, *fTarget.Buffer());
		EXPECT_EQ(At(0, limeRows.front()), kLime);
		EXPECT_EQ(At(0, 47), kRed);
	}
}

TEST_F(GIFReaderTest, FrameDataTooShortForItsAreaIsRefused)
{
	// Header, an 8192 x 8192 screen with a two-colour table, one frame as large, the code size,
	// one sub-block of two bytes, its terminator and the trailer.
	const std::string tiny = std::string("GIF89a\x00\x20\x00\x20\x80\x00\x00", 13)
	    + std::string("\x00\x00\x00\xFF\xFF\xFF", 6)
	    + std::string("\x2C\x00\x00\x00\x00\x00\x20\x00\x20\x00", 10)
	    + std::string("\x02\x02\x4C\x01\x00\x3B", 6);
	ASSERT_EQ(tiny.size(), 35u);
	fDir.Write("tiny.gif", tiny);
	GIFReader reader;
	EXPECT_FALSE(reader.Open(fDir.File("tiny.gif").c_str()));
	ASSERT_NE(reader.LastError(), nullptr);
	ASSERT_NE(reader.LastError()->fMessage, nullptr);
	EXPECT_STREQ(reader.LastError()->fMessage->Buffer(),
	    "frame 1 holds 2 bytes of image data, fewer than the 24576 bytes its 8192 x 8192 pixels "
	    "need at least");

	// At 1024 x 1024 the least is 384 bytes: one byte fewer is refused, as many is left to the
	// decoder.
	for (const size_t bytes : {size_t(383), size_t(384)}) {
		SCOPED_TRACE(bytes);
		std::string gif = std::string("GIF89a\x00\x04\x00\x04\x80\x00\x00", 13)
		    + std::string("\x00\x00\x00\xFF\xFF\xFF", 6)
		    + std::string("\x2C\x00\x00\x00\x00\x00\x04\x00\x04\x00\x02", 11);
		for (size_t left = bytes; left > 0; left -= std::min<size_t>(left, 255)) {
			const size_t block = std::min<size_t>(left, 255);
			gif += char(block);
			gif += std::string(block, '\x55');
		}
		gif += std::string("\x00\x3B", 2);
		fDir.Write("edge.gif", gif);
		GIFReader edge;
		const bool opened = edge.Open(fDir.File("edge.gif").c_str());
		const std::string why = edge.LastError() != nullptr && edge.LastError()->fMessage != nullptr
		    ? edge.LastError()->fMessage->Buffer()
		    : "";
		EXPECT_EQ(why.find("fewer than the 384 bytes") != std::string::npos, bytes == 383)
		    << opened << " " << why;
	}

	const std::string path = Convert("solid.gif", {"-size", "1024x1024", "xc:red"});
	ASSERT_FALSE(path.empty());
	GIFReader solid;
	ASSERT_TRUE(solid.Open(path.c_str()));
	EXPECT_EQ(solid.Width(), 1024);
}

// Image data above the least a frame can take is walked code by code before the image library
// allocates the frame: codes that are in no table from the start leave nothing to show and are
// refused with why; data that ends before the area is covered shows the rows it holds, and says
// why it shows no more. Complete frames, as encoders write them, still open.
TEST_F(GIFReaderTest, FrameDataThatCannotCoverItsAreaIsRefused)
{
	struct Case {
		const char* name;
		std::string bytes;
		const char* reason;
		// Two whole rows of single pixels decode.
		bool opens;
	};
	const Case cases[] = {
	    {"codes in no table", HostileGifLzwBytes(true),
	        "the image data of frame 1 holds a code that is not in its table, after 0 of its 8192 "
	        "x "
	        "8192 pixels",
	        false},
	    {"single pixels", HostileGifLzwBytes(false),
	        "the image data of frame 1 ends after 16902 of its 8192 x 8192 pixels", true},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		fDir.Write("lzw.gif", c.bytes);
		GIFReader reader;
		ASSERT_EQ(reader.Open(fDir.File("lzw.gif").c_str()), c.opens);
		if (c.opens) {
			EXPECT_EQ(reader.PartlyReadReason(),
			    std::string(c.reason) + "; frame 1 is shown as far as it decodes");
			EXPECT_EQ(reader.Width(), 8192);
			continue;
		}
		ASSERT_NE(reader.LastError(), nullptr);
		ASSERT_NE(reader.LastError()->fMessage, nullptr);
		EXPECT_NE(
		    std::string(reader.LastError()->fMessage->Buffer()).find(c.reason), std::string::npos)
		    << reader.LastError()->fMessage->Buffer();
		EXPECT_EQ(reader.Width(), -1);
	}

	// Frames of every code width up to twelve bits, and a full table, as ImageMagick encodes
	// them: noise needs every width.
	const std::string noise
	    = Convert("noise.gif", {"-size", "300x200", "xc:", "+noise", "Random", "-colors", "256"});
	ASSERT_FALSE(noise.empty());
	GIFReader reader;
	ASSERT_TRUE(reader.Open(noise.c_str()));
	EXPECT_EQ(reader.Width(), 300);
	const std::string two = Convert("two.gif", {"-size", "64x64", "pattern:checkerboard"});
	ASSERT_FALSE(two.empty());
	GIFReader checkerboard;
	EXPECT_TRUE(checkerboard.Open(two.c_str()));
}

// Where each image descriptor of a GIF begins (its separator), in order.
std::vector<size_t> FrameSeparators(const std::string& gif)
{
	const auto byte = [&gif](size_t at) { return at < gif.size() ? uint8_t(gif[at]) : 0; };
	const auto table = [](uint8_t flags) {
		return (flags & 0x80) != 0 ? size_t(3) << ((flags & 7) + 1) : size_t(0);
	};
	std::vector<size_t> separators;
	for (size_t at = 13 + table(byte(10)); at < gif.size();) {
		const uint8_t introducer = byte(at);
		if (introducer != 0x21 && introducer != 0x2C)
			break;
		if (introducer == 0x2C)
			separators.push_back(at);
		at += introducer == 0x2C ? 10 + table(byte(at + 9)) + 1 : 2;
		while (at < gif.size() && byte(at) != 0)
			at += size_t(byte(at)) + 1;
		at++;
	}
	return separators;
}

// The GIF with the descriptor of a frame (counted from 1) given the place and size.
std::string WithFramePlaced(
    std::string gif, size_t separator, uint16_t left, uint16_t top, uint16_t width, uint16_t height)
{
	const uint16_t fields[] = {left, top, width, height};
	for (size_t i = 0; i < 4; i++) {
		gif[separator + 1 + i * 2] = char(fields[i] & 0xFF);
		gif[separator + 2 + i * 2] = char(fields[i] >> 8);
	}
	return gif;
}

// A frame reaching past the logical screen is drawn as the common decoders draw it: a side longer
// than the screen's decodes rows of the screen's, the part past its edge is left out, and one
// placed past the edge is not drawn at all, the frames after it following. A descriptor claiming
// 65535 x 65535 pixels costs no more than the screen, the first frame's included.
TEST_F(GIFReaderTest, AFrameReachingPastTheScreenIsClippedToIt)
{
	const std::string path
	    = Convert("two.gif", {"-delay", "4", "-size", "64x48", "xc:red", "xc:lime", "xc:blue"});
	ASSERT_FALSE(path.empty());
	const std::string gif = ReadWholeFile(path);
	const std::vector<size_t> separators = FrameSeparators(gif);
	ASSERT_EQ(separators.size(), 3u);
	const std::string screen = ", past the logical screen of 64 x 48 pixels; ";

	// Placed at (32, 24): its top-left quarter lands on the screen's bottom-right one.
	fDir.Write("placed.gif", WithFramePlaced(gif, separators[1], 32, 24, 64, 48));
	GIFReader placed;
	ASSERT_TRUE(placed.Open(fDir.File("placed.gif").c_str()));
	EXPECT_EQ(placed.FrameCount(), 3);
	EXPECT_EQ(placed.PartlyReadReason(),
	    "frame 2 is 64 x 48 pixels at 32, 24" + screen + "frame 2 is shown clipped to the screen");
	placed.ReadFrame(1, *fTarget.Buffer());
	EXPECT_EQ(At(31, 23), kRed);
	EXPECT_EQ(At(63, 23), kRed);
	EXPECT_EQ(At(32, 24), kLime);
	EXPECT_EQ(At(63, 47), kLime);
	placed.ReadFrame(2, *fTarget.Buffer());
	EXPECT_EQ(At(0, 0), kBlue);
	EXPECT_EQ(At(63, 47), kBlue);

	// Wider and taller than the screen at its corner: rows of the screen's width, as many as it
	// has.
	fDir.Write("wide.gif", WithFramePlaced(gif, separators[1], 0, 0, 65535, 65535));
	GIFReader wide;
	ASSERT_TRUE(wide.Open(fDir.File("wide.gif").c_str()));
	EXPECT_EQ(wide.PartlyReadReason(),
	    "frame 2 is 65535 x 65535 pixels at 0, 0" + screen
	        + "frame 2 is shown clipped to the screen");
	wide.ReadFrame(1, *fTarget.Buffer());
	EXPECT_EQ(At(0, 0), kLime);
	EXPECT_EQ(At(63, 47), kLime);

	// Past the screen's corner: the frame changes nothing, the next is drawn.
	fDir.Write("beyond.gif", WithFramePlaced(gif, separators[1], 65535, 65535, 65535, 65535));
	GIFReader beyond;
	ASSERT_TRUE(beyond.Open(fDir.File("beyond.gif").c_str()));
	beyond.ReadFrame(1, *fTarget.Buffer());
	EXPECT_EQ(At(0, 0), kRed);
	EXPECT_EQ(At(63, 47), kRed);
	beyond.ReadFrame(2, *fTarget.Buffer());
	EXPECT_EQ(At(63, 47), kBlue);

	// The first frame so: the canvas is the screen, and the frames after are drawn on it.
	fDir.Write("first.gif", WithFramePlaced(gif, separators[0], 65535, 65535, 65535, 65535));
	GIFReader first;
	ASSERT_TRUE(first.Open(fDir.File("first.gif").c_str()));
	EXPECT_EQ(first.Width(), 64);
	EXPECT_EQ(first.Height(), 48);
	EXPECT_EQ(first.PartlyReadReason(),
	    "frame 1 is 65535 x 65535 pixels at 65535, 65535" + screen
	        + "frame 1 is shown clipped to the screen");
	first.ReadFrame(1, *fTarget.Buffer());
	EXPECT_EQ(At(0, 0), kLime);
	EXPECT_EQ(At(63, 47), kLime);

	// Only such frames: nothing shows, and the file is refused with why.
	std::string none = WithFramePlaced(gif, separators[0], 64, 0, 8, 8);
	none = WithFramePlaced(none, separators[1], 0, 48, 8, 8);
	none = WithFramePlaced(none, separators[2], 100, 100, 8, 8);
	fDir.Write("none.gif", none);
	GIFReader nothing;
	EXPECT_FALSE(nothing.Open(fDir.File("none.gif").c_str()));
	ASSERT_NE(nothing.LastError(), nullptr);
	ASSERT_NE(nothing.LastError()->fMessage, nullptr);
	EXPECT_STREQ(nothing.LastError()->fMessage->Buffer(),
	    "none of its frames lies inside its logical screen of 64 x 48 pixels");
}

// A first frame whose data breaks off shows the rows that decode over the screen's background
// colour, as the common decoders show it, and the frames after it follow; one of which nothing
// decodes, alone in its file, leaves nothing to show.
TEST_F(GIFReaderTest, ADamagedFirstFrameShowsWhatDecodes)
{
	const std::string path = Convert("pair.gif",
	    {"-delay", "4", "-size", "64x48", "xc:red", "(", "-size", "8x8", "xc:lime", "-repage",
	        "+8+8", ")"});
	ASSERT_FALSE(path.empty());
	const std::string damaged = WithFrameDataHalved(ReadWholeFile(path), 1);
	ASSERT_FALSE(damaged.empty());
	fDir.Write("damaged.gif", damaged);
	GIFReader reader;
	ASSERT_TRUE(reader.Open(fDir.File("damaged.gif").c_str()));
	EXPECT_EQ(reader.FrameCount(), 2);
	EXPECT_EQ(reader.Width(), 64);
	const std::string why = reader.PartlyReadReason();
	EXPECT_EQ(why.find("the image data of frame 1 ends after "), size_t(0)) << why;
	EXPECT_NE(why.find("; frame 1 is shown as far as it decodes"), std::string::npos) << why;
	reader.ReadFrame(0, *fTarget.Buffer());
	EXPECT_EQ(At(0, 0), kRed);
	EXPECT_EQ(At(63, 0), kRed);
	// The rest is the background colour of the table, opaque.
	const uint32_t bottom = At(0, 47);
	EXPECT_EQ(bottom >> 24, 0xFFu);
	reader.ReadFrame(1, *fTarget.Buffer());
	EXPECT_EQ(At(8, 8), kLime);
	EXPECT_EQ(At(0, 47), bottom);

	// Alone, with codes in no table from its start.
	const std::string single = Convert("single.gif", {"-size", "64x48", "xc:red"});
	ASSERT_FALSE(single.empty());
	std::string bytes = ReadWholeFile(single);
	const std::vector<size_t> separators = FrameSeparators(bytes);
	ASSERT_EQ(separators.size(), 1u);
	const size_t data = separators[0] + 10
	    + ((uint8_t(bytes[separators[0] + 9]) & 0x80) != 0
	            ? size_t(3) << ((uint8_t(bytes[separators[0] + 9]) & 7) + 1)
	            : 0);
	std::fill_n(bytes.begin() + ptrdiff_t(data) + 2, uint8_t(bytes[data + 1]), '\xFF');
	fDir.Write("garbled.gif", bytes);
	GIFReader garbled;
	EXPECT_FALSE(garbled.Open(fDir.File("garbled.gif").c_str()));
	ASSERT_NE(garbled.LastError(), nullptr);
	ASSERT_NE(garbled.LastError()->fMessage, nullptr);
	EXPECT_NE(std::string(garbled.LastError()->fMessage->Buffer())
	              .find("the image data of frame 1 holds a code that is not in its table"),
	    std::string::npos)
	    << garbled.LastError()->fMessage->Buffer();
}

TEST_F(GIFReaderTest, WhatIsNotAGifDoesNotOpen)
{
	fDir.Write("text.gif", "GIF89a but not really a picture");
	VD_BaseImage png;
	MakeSolid(png, 4, 4, kRed);
	const std::string pngPath = fDir.File("picture.png");
	ASSERT_EQ(SaveImageFile(pngPath.c_str(), &png), 0);
	const std::string missing = fDir.File("missing.gif");
	const std::string text = fDir.File("text.gif");
	for (const std::string& path : {missing, text, pngPath}) {
		SCOPED_TRACE(path);
		GIFReader reader;
		EXPECT_FALSE(reader.Open(path.c_str()));
		// The record says why, for the message that names the file.
		ASSERT_NE(reader.LastError(), nullptr);
		EXPECT_NE(reader.LastError()->fMessage, nullptr);
		// Reading a closed reader touches nothing.
		MakeSolid(fTarget, 64, 48, kBlue);
		reader.ReadFrame(0, *fTarget.Buffer());
		EXPECT_EQ(At(0, 0), kBlue);
	}
	GIFReader reader;
	EXPECT_FALSE(reader.Open(nullptr));
}

} // namespace
