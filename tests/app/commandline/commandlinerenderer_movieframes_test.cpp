// Movies whose every frame shows its own index in stripes, made by the ffmpeg program in each
// codec and container the program takes by name, shown by an image layer of a document at the
// movie's rate and rendered by the program from the command line: ranges in fresh processes (each
// one's first frame a seek) and one render on several threads. Every rendered frame must show the
// picture that ffmpeg itself decodes for the frame's time: the one on screen then.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app_test_util.h"
#include "samplescene.h"
#include "support/hostile_files.h"

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/image/imagelayer.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_media/pictures/vd_imagefiles.h"

namespace {

// The movies are 64 x 16: two rows of eight 8 x 8 blocks, block b white when bit b of the frame's
// index is set. Blocks that large come through every lossy codec here.
constexpr int32_t kMovieWidth = 64;
constexpr int32_t kMovieHeight = 16;
constexpr int32_t kBlock = 8;
const char* const kStripes = "format=yuv420p,geq=lum='255*mod(floor(N/pow(2\\,floor(X/8)+8*floor(Y/"
                             "8)))\\,2)':cb=128:cr=128";

// The index a picture shows: each block's middle, light or dark. Pixels are 32-bit, the
// luminance read from green; rows of the given stride in bytes.
int32_t StripesIndex(const uint8_t* pixels, int32_t stride, int32_t bytesPerPixel, int32_t offset)
{
	int32_t index = 0;
	for (int32_t b = 0; b < 16; b++) {
		const int32_t left = (b % 8) * kBlock + 2;
		const int32_t top = (b / 8) * kBlock + 2;
		int32_t sum = 0;
		for (int32_t y = top; y < top + 4; y++) {
			for (int32_t x = left; x < left + 4; x++)
				sum += pixels[y * stride + x * bytesPerPixel + offset];
		}
		if (sum > 16 * 128)
			index |= 1 << b;
	}
	return index;
}

// What ffmpeg decodes: each picture's index and its time from the first picture, in seconds,
// in the order the decoder gives them; and the movie's rate.
struct Decoded {
	std::vector<std::pair<double, int32_t>> pictures;
	int32_t rateNum = 0;
	int32_t rateDen = 1;
};

Decoded DecodeWithFFmpeg(const std::string& movie)
{
	Decoded decoded;
	std::istringstream probed(ToolOutput("ffprobe -v error -select_streams v:0 -show_entries "
	                                     "stream=avg_frame_rate,r_frame_rate:frame="
	                                     "best_effort_timestamp_time -of default=nw=1 "
	    + ShellQuoted(movie)));
	// The average rate, or without one the base rate, as the reader takes it.
	const auto fraction = [](const std::string& text, int32_t& num, int32_t& den) {
		const size_t slash = text.find('/');
		num = std::atoi(text.substr(0, slash).c_str());
		den = slash == std::string::npos ? 1 : std::atoi(text.substr(slash + 1).c_str());
		return num > 0 && den > 0;
	};
	std::vector<double> times;
	int32_t baseNum = 0;
	int32_t baseDen = 1;
	std::string line;
	while (std::getline(probed, line)) {
		const size_t equals = line.find('=');
		const std::string key = line.substr(0, equals);
		const std::string value = equals == std::string::npos ? "" : line.substr(equals + 1);
		// A picture without a stamp ("N/A") follows the one before by a frame, as ffmpeg has it.
		if (key == "best_effort_timestamp_time")
			times.push_back(value == "N/A" ? -1.0 : std::atof(value.c_str()));
		else if (key == "avg_frame_rate" && !fraction(value, decoded.rateNum, decoded.rateDen))
			decoded.rateNum = 0;
		else if (key == "r_frame_rate")
			(void)fraction(value, baseNum, baseDen);
	}
	if (decoded.rateNum <= 0) {
		decoded.rateNum = baseNum;
		decoded.rateDen = baseDen;
	}
	for (size_t i = 1; i < times.size(); i++) {
		if (times[i] < 0)
			times[i] = times[i - 1] + double(decoded.rateDen) / decoded.rateNum;
	}
	const std::string gray = ToolOutput("ffmpeg -v error -i " + ShellQuoted(movie)
	    + " -map 0:v:0 -fps_mode passthrough -f rawvideo -pix_fmt gray -");
	const size_t frameBytes = size_t(kMovieWidth) * kMovieHeight;
	for (size_t i = 0; i < times.size() && (i + 1) * frameBytes <= gray.size(); i++) {
		decoded.pictures.emplace_back(times[i] - times[0],
		    StripesIndex(reinterpret_cast<const uint8_t*>(gray.data()) + i * frameBytes,
		        kMovieWidth, 1, 0));
	}
	return decoded;
}

// The index of the picture on screen at the document frame's time (frames count from 1), the
// document at the movie's rate unless it has one of its own. A picture whose stamp lies up to a
// quarter of a frame past that time (a camera clock's wandering) is on screen for most of the
// frame, and is the frame's.
int32_t ExpectedIndex(const Decoded& decoded, int32_t documentFrame, double documentRate = 0)
{
	const double frame
	    = documentRate > 0 ? 1.0 / documentRate : double(decoded.rateDen) / decoded.rateNum;
	const double time = double(documentFrame - 1) * frame;
	int32_t index = decoded.pictures.front().second;
	double latest = -1;
	for (const auto& [at, shown] : decoded.pictures) {
		// ffprobe prints stamps to the microsecond.
		if (at <= time + frame / 4 + 0.000002 && at >= latest) {
			latest = at;
			index = shown;
		}
	}
	return index;
}

// Stamps in hundredths whose delays repeat 3, 7, 4, 10, 2, 6, 5, 8, 1, 9.
const char* const kUnevenDelays
    = "55*floor(N/10)+if(eq(mod(N\\,10)\\,1)\\,3\\,0)"
      "+if(eq(mod(N\\,10)\\,2)\\,10\\,0)+if(eq(mod(N\\,10)\\,3)\\,14\\,0)"
      "+if(eq(mod(N\\,10)\\,4)\\,24\\,0)+if(eq(mod(N\\,10)\\,5)\\,26\\,0)"
      "+if(eq(mod(N\\,10)\\,6)\\,32\\,0)+if(eq(mod(N\\,10)\\,7)\\,37\\,0)"
      "+if(eq(mod(N\\,10)\\,8)\\,45\\,0)+if(eq(mod(N\\,10)\\,9)\\,46\\,0)";

// A document of the movie's size (or the one given) whose one image layer shows it whole, at the
// movie's rate.
std::string MovieDocument(const TempFolder& folder, const std::string& movie, float rate,
    int32_t frames, int32_t width = kMovieWidth, int32_t height = kMovieHeight)
{
	KovoDoc document;
	document.SetDimensions(width, height);
	document.SetFps(rate);
	document.SetStartFrame(1);
	document.SetEndFrame(frames);
	auto layer = std::make_unique<ImageLayer>();
	layer->SetSourceImage(movie.c_str());
	// No rate of its own: the program takes the movie's when it opens it, as for a layer the
	// person never gave one.
	layer->SetMovieFps(-1.0f);
	document.AddLayer(std::move(layer));
	const std::string path = folder.File("scene.kovoproj");
	const std::string text = SampleSceneJson(document, path.c_str());
	EXPECT_NE(text.find("\"interpreted_fps\": -1"), std::string::npos) << text;
	return folder.Write("scene.kovoproj", text);
}

// Renders the frames as PNG into a fresh folder; false when the program fails.
bool RenderRange(const std::string& document, const std::string& out, int32_t start, int32_t end,
    bool threads, std::string& output)
{
	std::filesystem::remove_all(out);
	std::filesystem::create_directories(out);
	output = ToolOutput(ShellQuoted(KOVO_PROGRAM) + " -r " + ShellQuoted(document)
	    + " -format png -multithread " + (threads ? "yes" : "no") + " -start "
	    + std::to_string(start) + " -end " + std::to_string(end) + " -outfolder "
	    + ShellQuoted(out) + " 2>&1; echo \"exit $?\"");
	return output.find("exit 0") != std::string::npos;
}

// The index each rendered frame shows, -1 for one that is missing.
int32_t RenderedIndex(const std::string& out, int32_t frame)
{
	char name[32];
	std::snprintf(name, sizeof(name), "/scene_%05d.png", frame);
	VD_BaseImage image;
	if (ReadImageFile((out + name).c_str(), &image) != 0 || image.Width() != kMovieWidth
	    || image.Height() != kMovieHeight)
		return -1;
	VD_PixelBuffer& pixels = *image.Buffer();
	pixels.EnsureRowBytes();
	// Blue, green, red, alpha: green is byte 1.
	return StripesIndex(pixels.data, pixels.rowBytes, 4, 1);
}

struct MovieCase {
	const char* name;
	const char* rate;
	int32_t frames;
	std::vector<std::string> encoding;
	// The range rendered on several threads, and those rendered in fresh processes on one.
	std::pair<int32_t, int32_t> threaded;
	std::vector<std::pair<int32_t, int32_t>> ranges;
	// Stamps of their own in hundredths of a second instead of the rate's (an expression of N for
	// setpts), or none.
	const char* stamps = nullptr;
	// The stamps' unit, and a document at a rate and length of its own rather than the movie's
	// (0 for the movie's).
	const char* stampUnit = "1/100";
	double documentRate = 0;
	int32_t documentFrames = 0;
};

// Makes the movie with the ffmpeg program; its output when that fails, else empty.
std::string MakeMovie(const std::string& movie, const char* rate, int32_t frames,
    const std::vector<std::string>& encoding, const char* stamps = nullptr,
    const char* stampUnit = "1/100")
{
	std::string filter = kStripes;
	if (stamps != nullptr)
		filter += std::string(",settb=") + stampUnit + ",setpts='" + stamps + "'";
	std::string command = "ffmpeg -v error -y -f lavfi -i "
	    + ShellQuoted("color=black:s=64x16:r=" + std::string(rate)) + " -frames:v "
	    + std::to_string(frames) + " -vf " + ShellQuoted(filter);
	for (const std::string& word : encoding)
		command += " " + ShellQuoted(word);
	command += " " + ShellQuoted(movie) + " 2>&1; echo \"exit $?\"";
	const std::string made = ToolOutput(command);
	return made.find("exit 0") != std::string::npos ? std::string() : made;
}

// Every rendered frame of the range shows ffmpeg's picture on screen at its time.
void ExpectFramesOfTheMovie(const Decoded& decoded, const std::string& out, int32_t start,
    int32_t end, const std::string& how, double documentRate = 0)
{
	int32_t wrong = 0;
	for (int32_t frame = start; frame <= end; frame++) {
		const int32_t shown = RenderedIndex(out, frame);
		const int32_t expected = ExpectedIndex(decoded, frame, documentRate);
		if (shown != expected && wrong++ < 5)
			ADD_FAILURE() << how << ": document frame " << frame << " shows " << shown
			              << ", ffmpeg's picture at its time is " << expected;
	}
	EXPECT_EQ(wrong, 0) << how;
}

} // namespace

TEST(RenderMovieFrames, EveryFrameShowsThePictureOnScreenAtItsTime)
{
	InitImageFiles();
	// Around the key frames of a 12-frame GOP, and single frames at the end of the last.
	const std::vector<std::pair<int32_t, int32_t>> gopEdges
	    = {{1, 3}, {11, 14}, {23, 26}, {35, 37}, {46, 46}, {47, 47}, {48, 48}};
	const MovieCase cases[] = {
	    // Long-GOP H.264 at NTSC rates: a rate rounded to 30 or 24 drifts a frame by the 500th.
	    {"ntsc.mp4", "30000/1001", 1000,
	        {"-c:v", "libx264", "-g", "30", "-bf", "2", "-crf", "12", "-pix_fmt", "yuv420p"},
	        {480, 540}, {{1, 2}, {499, 503}, {996, 1000}}},
	    {"film.mov", "24000/1001", 530,
	        {"-c:v", "libx264", "-g", "24", "-bf", "3", "-crf", "12", "-pix_fmt", "yuv420p"},
	        {490, 530}, {{1, 2}, {500, 504}}},
	    // B-frames in MPEG program streams and in AVI.
	    {"mpeg2.mpg", "25", 48, {"-c:v", "mpeg2video", "-bf", "2", "-g", "12", "-q:v", "2"},
	        {1, 48}, gopEdges},
	    {"mpeg4.avi", "25", 48, {"-c:v", "mpeg4", "-bf", "2", "-g", "12", "-q:v", "2"}, {1, 48},
	        gopEdges},
	    // MPEG-2 in a transport stream, whatever its name: its first key picture is decoded
	    // before the time it shows, which is not 0.
	    {"mpeg2ts.mpg", "25", 48,
	        {"-c:v", "mpeg2video", "-bf", "2", "-g", "12", "-q:v", "2", "-f", "mpegts"}, {1, 48},
	        gopEdges},
	    {"mpeg2ts.mov", "25", 48,
	        {"-c:v", "mpeg2video", "-bf", "2", "-g", "12", "-q:v", "2", "-f", "mpegts"}, {1, 48},
	        {{1, 2}, {12, 13}, {48, 48}}},
	    // 24 pictures 1/24 s apart, then 24 pictures 1/12 s apart, in a document at 24 frames
	    // a second: each document frame shows the picture of its time, not one on the average
	    // rate's grid.
	    {"halfrate.mp4", "24", 48,
	        {"-enc_time_base", "1/24", "-c:v", "libx264", "-g", "12", "-bf", "0", "-crf", "12",
	            "-pix_fmt", "yuv420p", "-fps_mode", "vfr"},
	        {1, 71}, {{1, 12}, {24, 30}, {69, 71}, {33, 33}}, "N+max(N-24\\,0)", "1/24", 24.0, 71},
	    // HEVC whose key frames come every 12 frames, B-frames between.
	    {"hevc.mp4", "25", 48,
	        {"-c:v", "libx265", "-x265-params", "keyint=12:min-keyint=12:scenecut=0:log-level=error",
	            "-crf", "10"},
	        {1, 48}, gopEdges},
	    // Stamps of no fixed rate: a frame lasts from 4 to 9 hundredths of a second.
	    {"variable.mp4", "25", 48,
	        {"-enc_time_base", "1/100", "-c:v", "libx264", "-g", "12", "-bf", "2", "-crf", "12",
	            "-pix_fmt", "yuv420p", "-fps_mode", "vfr"},
	        {1, 48}, gopEdges, "N*4+floor(N/3)*2+floor(N/5)*3"},
	    // Stamps in a phone's 1/90000 s that wander by up to 2 ms around 30 a second, then around
	    // 15: each picture shows at its own frame, none skipped for being a little late.
	    {"wander.mp4", "30", 60,
	        {"-enc_time_base", "1/90000", "-video_track_timescale", "90000", "-c:v", "libx264",
	            "-g", "30", "-bf", "2", "-crf", "12", "-pix_fmt", "yuv420p", "-fps_mode", "vfr"},
	        {1, 60}, {{1, 4}, {29, 32}, {59, 60}}, "N*3000+floor(180*sin(N*2.1))", "1/90000",
	        30.0, 60},
	    {"wanderhalf.mp4", "30", 60,
	        {"-enc_time_base", "1/90000", "-video_track_timescale", "90000", "-c:v", "libx264",
	            "-g", "30", "-bf", "2", "-crf", "12", "-pix_fmt", "yuv420p", "-fps_mode", "vfr"},
	        {1, 89}, {{1, 4}, {30, 36}, {86, 89}},
	        "N*3000+max(N-30\\,0)*3000+floor(180*sin(N*2.1))", "1/90000", 30.0, 89},
	    // Animated GIFs: a frame held for its delay, and delays of 4, 4 and 5 hundredths that are
	    // 24 frames a second, not the 25 of the first one.
	    {"held.gif", "10", 12, {"-enc_time_base", "1/100", "-fps_mode", "vfr"}, {1, 17},
	        {{4, 8}, {13, 17}}, "N*10+if(gte(N\\,4)\\,20\\,0)+if(gte(N\\,8)\\,30\\,0)", "1/100",
	        10.0, 17},
	    {"film.gif", "24", 48, {}, {1, 48}, {{1, 3}, {23, 26}, {46, 48}}, nullptr, "1/100", 24.0,
	        48},
	    // Uneven delays of 2 to 10 hundredths and of 1, which ffmpeg and the browsers show for 10,
	    // in a document at 100 frames a second: every hundredth shows ffmpeg's picture.
	    {"uneven.gif", "10", 40, {"-enc_time_base", "1/100", "-fps_mode", "vfr"}, {1, 256},
	        {{1, 12}, {44, 58}, {250, 256}}, kUnevenDelays, "1/100", 100.0, 256},
	    // Kinds that were right before, kept right.
	    {"mjpeg.avi", "25", 30, {"-c:v", "mjpeg", "-q:v", "2"}, {1, 30}, {{17, 19}}},
	    {"wmv2.wmv", "25", 30, {"-c:v", "wmv2", "-q:v", "2", "-g", "12"}, {1, 30}, {{12, 14}}},
	    {"prores.mov", "24", 30, {"-c:v", "prores_ks"}, {1, 30}, {{17, 19}}},
	};
	for (const MovieCase& c : cases) {
		SCOPED_TRACE(c.name);
		TempFolder folder;
		const std::string movie = folder.File(c.name);
		ASSERT_EQ(MakeMovie(movie, c.rate, c.frames, c.encoding, c.stamps, c.stampUnit), "");

		const Decoded decoded = DecodeWithFFmpeg(movie);
		ASSERT_EQ(decoded.pictures.size(), size_t(c.frames));
		ASSERT_GT(decoded.rateNum, 0);
		// The stripes survive the codec: ffmpeg's own pictures show their indices in order.
		for (int32_t i = 0; i < c.frames; i++)
			ASSERT_EQ(decoded.pictures[size_t(i)].second, i) << "ffmpeg's picture " << i;
		// The movie's length at its rate (for the variable one, its frames over its span).
		const int32_t frames = c.documentFrames > 0 ? c.documentFrames : c.frames;
		const std::string document = MovieDocument(folder, movie,
		    c.documentRate > 0 ? float(c.documentRate)
		                       : float(double(decoded.rateNum) / decoded.rateDen),
		    frames);

		const auto check = [&](const std::string& out, int32_t start, int32_t end,
		                       const std::string& how) {
			ExpectFramesOfTheMovie(decoded, out, start, end, how, c.documentRate);
		};
		std::string output;
		const std::string out = folder.File("frames");
		const auto [first, last] = c.threaded;
		ASSERT_TRUE(RenderRange(document, out, first, last, true, output)) << output;
		check(out, first, last, "a render on several threads");
		for (const auto& [start, end] : c.ranges) {
			if (end > frames)
				continue;
			ASSERT_TRUE(RenderRange(document, out, start, end, false, output)) << output;
			check(out, start, end,
			    "a fresh render of " + std::to_string(start) + " to " + std::to_string(end));
		}
	}
}

// A movie whose container reads but none of whose pictures decode is told once, though the
// render's copies of the document open it again, and the layer shows the unreadable-file picture.
TEST(RenderMovieFrames, AMovieWhosePicturesDoNotDecodeIsToldOnce)
{
	InitImageFiles();
	TempFolder folder;
	const std::string made = folder.File("made.avi");
	const std::string output = ToolOutput("ffmpeg -v error -y -f lavfi -i "
	    + ShellQuoted("color=black:s=64x16:r=25") + " -frames:v 12 -c:v mjpeg "
	    + ShellQuoted(made) + " 2>&1; echo \"exit $?\"");
	ASSERT_NE(output.find("exit 0"), std::string::npos) << output;
	const std::string bytes = AviWithPicturesZeroed(FileText(made));
	ASSERT_NE(bytes, FileText(made));
	const std::string movie = folder.Write("movie.avi", bytes);
	const std::string document = MovieDocument(folder, movie, 25.0f, 12);
	std::string told;
	ASSERT_TRUE(RenderRange(document, folder.File("frames"), 1, 6, true, told)) << told;
	const std::string line
	    = "Could not read the media file " + movie + ": none of its pictures can be decoded\n";
	const size_t first = told.find(line);
	ASSERT_NE(first, std::string::npos) << told;
	EXPECT_EQ(told.find(line, first + 1), std::string::npos) << told;
	EXPECT_EQ(told.find("Could not open the movie"), std::string::npos) << told;
}

namespace {

// Damaged GIFs kept with the media tests' data.
const std::filesystem::path kGifData
    = std::filesystem::path(__FILE__).parent_path() / "../../vd_media/data/movies";

// Where the image data of a GIF's frame begins (its code size byte), frames counting from 1;
// npos when the file has fewer frames.
size_t GifFrameData(const std::string& gif, int32_t frame)
{
	const auto byte = [&gif](size_t at) { return at < gif.size() ? uint8_t(gif[at]) : 0; };
	const auto table
	    = [](uint8_t flags) { return (flags & 0x80) != 0 ? size_t(3) << ((flags & 7) + 1) : 0; };
	const auto skipBlocks = [&](size_t at) {
		while (at < gif.size() && byte(at) != 0)
			at += size_t(byte(at)) + 1;
		return at + 1;
	};
	size_t at = 13 + table(byte(10));
	for (int32_t seen = 0; at < gif.size();) {
		if (byte(at) == 0x21) {
			at = skipBlocks(at + 2);
		} else if (byte(at) == 0x2C) {
			at += 10 + table(byte(at + 9));
			if (++seen == frame)
				return at;
			at = skipBlocks(at + 1);
		} else {
			break;
		}
	}
	return std::string::npos;
}

} // namespace

// A movie or GIF cut short or damaged shows every picture ffmpeg decodes from it, and says once
// that the rest cannot be decoded where its header promised more. A GIF frame whose data is
// damaged but whose blocks are whole shows what decodes of it, and the frames after it are drawn
// over that, as ffmpeg draws them.
TEST(RenderMovieFrames, AMovieCutShortShowsThePicturesItHoldsAndTellsTheRest)
{
	InitImageFiles();
	struct Case {
		const char* name;
		std::vector<std::string> encoding;
		// The file kept: cut inside the video packet of this index (in the file's order; -n for
		// 8 bytes past the file's nth part, where the pictures share few packets), or for
		// a GIF the damage done to the data of its eighth frame, or a damaged GIF of the test
		// data (made by damage_gif.py there; each from ffmpeg's GIF of the stripes, its ninth
		// frame damaged).
		int32_t cutInPacket;
		const char* gifDamage;
		// What the render tells of it after "Could not read the media file <path>: ", or empty
		// for nothing.
		const char* told;
	};
	const char* const brokenOff = "the rest cannot be decoded\n";
	const char* const gifRest = "; the frames from there on cannot be decoded\n";
	const char* const eighthInPart = "; frame 8 is shown as far as it decodes\n";
	const char* const ninthInPart = "; frame 9 is shown as far as it decodes\n";
	const char* const firstInPart = "; frame 1 is shown as far as it decodes\n";
	const char* const restarted = "; from frame 9 on, the frames are those of another GIF found "
	                              "further in the file\n";
	const char* const ninthClipped = "; frame 9 is shown clipped to the screen\n";
	const char* const firstClipped = "; frame 1 is shown clipped to the screen\n";
	const Case cases[] = {
	    // A transport stream cut inside its first GOP and in its middle, a program stream and an
	    // ASF file cut in the middle: no header counts their frames (the ASF header's length and
	    // size are dropped by the demuxer), but each file ends inside a packet.
	    {"fifth.mpg", {"-c:v", "mpeg2video", "-bf", "2", "-g", "12", "-q:v", "2", "-f", "mpegts"},
	        14, nullptr, brokenOff},
	    {"halfts.mpg", {"-c:v", "mpeg2video", "-bf", "2", "-g", "12", "-q:v", "2", "-f", "mpegts"},
	        24, nullptr, brokenOff},
	    {"halfps.mpg", {"-c:v", "mpeg2video", "-bf", "2", "-g", "12", "-q:v", "2"}, -2, nullptr,
	        brokenOff},
	    {"half.wmv", {"-c:v", "wmv2", "-q:v", "2", "-g", "12"}, -2, nullptr, brokenOff},
	    // Headers that promise 48 frames.
	    {"half.avi", {"-c:v", "mpeg4", "-bf", "2", "-g", "12", "-q:v", "2"}, 24, nullptr,
	        brokenOff},
	    {"half.mp4",
	        {"-c:v", "libx264", "-g", "12", "-bf", "2", "-crf", "12", "-pix_fmt", "yuv420p",
	            "-movflags", "+faststart"},
	        24, nullptr, brokenOff},
	    // GIFs whose eighth frame breaks off, gives a code size no decoder starts from, or
	    // whose sub-blocks lose their way: the seven before it are shown.
	    {"cut.gif", {}, 0, "cut", gifRest},
	    {"codesize.gif", {}, 0, "code size", gifRest},
	    {"short.gif", {}, 0, "short", gifRest},
	    // Codes in no table from the start of the eighth frame's data: nothing of it is drawn,
	    // the frames after it are drawn over the seventh.
	    {"badcodes.gif", {}, 0, "bad codes", eighthInPart},
	    {"stripes-frame9-bad-codes.gif", {}, 0, "stored", ninthInPart},
	    // A byte flipped, or the data cut short in whole sub-blocks, in a frame as large as the
	    // screen: its rows that decode whole are drawn (the upper half of the cut ones, in the
	    // order of their passes when interlaced), and the frames after it over them.
	    {"stripes-full-frame9-byte-flipped.gif", {}, 0, "stored", ninthInPart},
	    {"stripes-full-frame9-data-cut.gif", {}, 0, "stored", ninthInPart},
	    {"stripes-full-interlaced-frame9-data-cut.gif", {}, 0, "stored", ninthInPart},
	    // A code size no table fits in (ffmpeg shows no picture for the frame), and one no
	    // encoder writes but that decodes.
	    {"stripes-frame9-code-size-12.gif", {}, 0, "stored", ninthInPart},
	    {"stripes-frame9-code-size-9.gif", {}, 0, "stored", ninthInPart},
	    // A graphic control extension whose size is wrong: the blocks after it cannot be found.
	    {"stripes-frame9-control-size-5.gif", {}, 0, "stored", gifRest},
	    // A frame reaching past the logical screen: a side longer than the screen's decodes rows
	    // of the screen's, the part past its edge is not drawn, and a frame placed past it (a
	    // 65535 x 65535 frame at 65535, 65535) is not drawn at all; the frames after follow.
	    {"stripes-full-frame9-wider.gif", {}, 0, "stored", ninthClipped},
	    {"stripes-full-frame9-placed-32-8.gif", {}, 0, "stored", ninthClipped},
	    {"stripes-full-interlaced-frame9-placed-0-8.gif", {}, 0, "stored", ninthClipped},
	    {"stripes-frame9-placed-40-12.gif", {}, 0, "stored", ninthClipped},
	    {"stripes-full-frame9-hostile-header.gif", {}, 0, "stored", ninthClipped},
	    // A damaged first frame: the rows that decode over the screen's background colour, or
	    // its part inside the screen, and the frames after it over that (the background made
	    // white, which reads as light from green as from ffmpeg's grey).
	    {"stripes-frame1-data-cut.gif", {}, 0, "stored", firstInPart},
	    {"stripes-frame1-bad-codes.gif", {}, 0, "stored", firstInPart},
	    {"stripes-frame1-placed-16-8.gif", {}, 0, "stored", firstClipped},
	    // Blocks that lose their way before the ninth frame: a bad introducer, bytes no block
	    // begins with, a graphic control cut by the file's end. ffmpeg finds no GIF header after
	    // them to start again from and shows the eight before.
	    {"stripes-full-frame9-bad-introducer.gif", {}, 0, "stored", gifRest},
	    {"stripes-full-frame9-garbage.gif", {}, 0, "stored", gifRest},
	    {"stripes-full-frame9-cut-control.gif", {}, 0, "stored", gifRest},
	    // A graphic control extension shorter than its fields: ffmpeg takes the blocks as lost.
	    {"stripes-full-frame9-control-size-3.gif", {}, 0, "stored", gifRest},
	    // Bytes no block begins with, then another GIF from its header and the frames from the
	    // ninth on: ffmpeg finds it and shows its frames after the eight.
	    {"stripes-full-frame9-restart.gif", {}, 0, "stored", restarted},
	};
	constexpr int32_t kFrames = 48;
	constexpr int32_t kGifFrames = 12;
	constexpr int32_t kDamagedGifFrame = 8;
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		TempFolder folder;
		const bool gif = c.gifDamage != nullptr;
		const bool stored = gif && std::string(c.gifDamage) == "stored";
		const std::string made = stored ? (kGifData / c.name).string()
		                                : folder.File(std::string("whole-") + c.name);
		if (!stored) {
			ASSERT_EQ(MakeMovie(made, "25", gif ? kGifFrames : kFrames, c.encoding), "");
		}
		std::string bytes = FileText(made);
		ASSERT_FALSE(bytes.empty()) << made;
		if (c.cutInPacket < 0) {
			bytes.resize(bytes.size() / size_t(-c.cutInPacket) + 8);
		} else if (!gif) {
			std::istringstream positions(ToolOutput("ffprobe -v error -select_streams v:0 "
			                                        "-show_entries packet=pos -of csv=p=0 "
			    + ShellQuoted(made)));
			std::vector<size_t> starts;
			for (std::string line; std::getline(positions, line);) {
				// Side data makes lines of its own.
				if (!line.empty() && std::isdigit(uint8_t(line[0])) != 0)
					starts.push_back(size_t(std::atoll(line.c_str())));
			}
			std::sort(starts.begin(), starts.end());
			ASSERT_GT(starts.size(), size_t(c.cutInPacket));
			bytes.resize(starts[size_t(c.cutInPacket)] + 8);
		} else if (!stored) {
			const size_t data = GifFrameData(bytes, kDamagedGifFrame);
			ASSERT_LT(data + 3, bytes.size());
			const std::string damage = c.gifDamage;
			if (damage == "cut")
				bytes.resize(data + 3);
			else if (damage == "code size")
				bytes[data] = 0;
			else if (damage == "short")
				bytes[data + 1] = 1;
			else
				std::fill_n(bytes.begin() + ptrdiff_t(data) + 2, uint8_t(bytes[data + 1]), '\xff');
		}
		const std::string movie = folder.Write(c.name, bytes);
		const Decoded decoded = DecodeWithFFmpeg(movie);
		ASSERT_FALSE(decoded.pictures.empty());
		ASSERT_LT(decoded.pictures.size(), size_t(gif ? kGifFrames + 1 : kFrames));
		// The document frames up to the last picture's time: of a damaged GIF whose later
		// frames are found, every frame.
		const double rate = 25.0;
		const int32_t shown = int32_t(decoded.pictures.back().first * rate + 0.5) + 1;
		const std::string document
		    = MovieDocument(folder, movie, float(rate), gif ? kGifFrames : kFrames);
		std::string output;
		const std::string out = folder.File("frames");
		ASSERT_TRUE(RenderRange(document, out, 1, shown, true, output)) << output;
		ExpectFramesOfTheMovie(decoded, out, 1, shown, "a render", rate);
		const std::string told = "Could not read the media file " + movie;
		if (c.told[0] == '\0') {
			EXPECT_EQ(output.find(told), std::string::npos) << output;
		} else {
			// Once, its line ending with what it says of the rest.
			EXPECT_EQ(Occurrences(output, told), 1u) << output;
			const size_t line = output.find(told);
			const size_t end = output.find('\n', line);
			const std::string ending = c.told;
			EXPECT_TRUE(line != std::string::npos && end != std::string::npos
			    && output.compare(end + 1 - ending.size(), ending.size(), ending) == 0)
			    << output;
		}
		// A render of one frame in a fresh process from its middle shows the same, and of a
		// GIF's eleventh, past its damaged frame: drawn over what that frame left.
		std::vector<int32_t> alone = {(shown + 1) / 2};
		if (gif && kDamagedGifFrame + 3 <= shown)
			alone.push_back(kDamagedGifFrame + 3);
		for (const int32_t frame : alone) {
			ASSERT_TRUE(RenderRange(document, out, frame, frame, false, output)) << output;
			ExpectFramesOfTheMovie(decoded, out, frame, frame,
			    "a fresh render of " + std::to_string(frame), rate);
		}
	}
}
namespace {

// Whether each 8 x 8 block of a picture is light, read at its middle, in rows of blocks. Pixels
// are 32-bit (luminance read from green) or 8-bit grey; rows of the given stride in bytes.
std::vector<bool> LightBlocks(const uint8_t* pixels, int32_t width, int32_t height, int32_t stride,
    int32_t bytesPerPixel, int32_t offset)
{
	std::vector<bool> light;
	for (int32_t top = 0; top + kBlock <= height; top += kBlock) {
		for (int32_t left = 0; left + kBlock <= width; left += kBlock) {
			int32_t sum = 0;
			for (int32_t y = top + 2; y < top + 6; y++) {
				for (int32_t x = left + 2; x < left + 6; x++)
					sum += pixels[y * stride + x * bytesPerPixel + offset];
			}
			light.push_back(sum > 16 * 128);
		}
	}
	return light;
}

// The movie's file with its track header's matrix replaced by nine values as a phone writes them
// (16.16, the last column 2.30); empty when it has no track header.
std::string WithTrackMatrix(std::string bytes, const std::vector<int32_t>& matrix)
{
	const size_t header = bytes.find("tkhd");
	if (header == std::string::npos || header + 100 > bytes.size())
		return "";
	// After the version and flags, the times, track and duration (32 or 64 bits by the version),
	// then 8 reserved bytes and 8 of layer, group, volume and reserved.
	const size_t at = header + 4 + 4 + (bytes[header + 4] == 0 ? 20 : 32) + 16;
	for (size_t i = 0; i < 9; i++) {
		const auto value = uint32_t(matrix[i]);
		for (size_t b = 0; b < 4; b++)
			bytes[at + i * 4 + b] = char(uint8_t(value >> (24 - 8 * b)));
	}
	return bytes;
}

} // namespace

// A movie whose track carries a display matrix (a phone's portrait video is landscape pictures
// turned a quarter) is shown as ffmpeg, which turns by default, shows it: turned, mirrored, the
// layer as large as the turned picture.
TEST(RenderMovieFrames, AMovieIsShownTurnedAsItsDisplayMatrixSays)
{
	InitImageFiles();
	constexpr int32_t kFrames = 12;
	constexpr int32_t kOne = 1 << 16;
	constexpr int32_t kW = 1 << 30;
	struct Case {
		const char* name;
		// The rotation ffmpeg writes when asked, or else the matrix written into the file.
		const char* rotate;
		std::vector<int32_t> matrix;
		bool turnsQuarter;
	};
	const Case cases[] = {
	    {"rotate90.mov", "90", {}, true},
	    {"rotate180.mov", "180", {}, false},
	    {"rotate270.mov", "270", {}, true},
	    {"rotate90.mp4", "90", {}, true},
	    {"rotate180.mp4", "180", {}, false},
	    {"rotate270.mp4", "270", {}, true},
	    // As phones write them, the turned picture moved back into view.
	    {"phone-portrait.mov", nullptr, {0, kOne, 0, -kOne, 0, 0, 16 * kOne, 0, kW}, true},
	    {"phone-portrait-upside-down.mp4", nullptr, {0, -kOne, 0, kOne, 0, 0, 0, 64 * kOne, kW},
	        true},
	    {"phone-landscape-left.mp4", nullptr, {-kOne, 0, 0, 0, -kOne, 0, 64 * kOne, 16 * kOne, kW},
	        false},
	    // Mirrored: a front camera's pictures.
	    {"mirrored.mov", nullptr, {-kOne, 0, 0, 0, kOne, 0, 64 * kOne, 0, kW}, false},
	    {"flipped.mp4", nullptr, {kOne, 0, 0, 0, -kOne, 0, 0, 16 * kOne, kW}, false},
	    {"transposed.mov", nullptr, {0, kOne, 0, kOne, 0, 0, 0, 0, kW}, true},
	    {"antitransposed.mp4", nullptr, {0, -kOne, 0, -kOne, 0, 0, 16 * kOne, 64 * kOne, kW}, true},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		TempFolder folder;
		const std::string name = c.name;
		const std::string plain = folder.File("plain" + name.substr(name.rfind('.')));
		ASSERT_EQ(
		    MakeMovie(plain, "25", kFrames,
		        {"-c:v", "libx264", "-g", "6", "-bf", "2", "-crf", "12", "-pix_fmt", "yuv420p"}),
		    "");
		std::string movie = folder.File(name);
		if (c.rotate != nullptr) {
			const std::string made = ToolOutput("ffmpeg -v error -y -i " + ShellQuoted(plain)
			    + " -c copy -metadata:s:v:0 rotate=" + c.rotate + " " + ShellQuoted(movie)
			    + " 2>&1; echo \"exit $?\"");
			ASSERT_NE(made.find("exit 0"), std::string::npos) << made;
		} else {
			const std::string bytes = WithTrackMatrix(FileText(plain), c.matrix);
			ASSERT_FALSE(bytes.empty());
			movie = folder.Write(name, bytes);
		}
		const int32_t width = c.turnsQuarter ? kMovieHeight : kMovieWidth;
		const int32_t height = c.turnsQuarter ? kMovieWidth : kMovieHeight;
		const std::string gray = ToolOutput("ffmpeg -v error -i " + ShellQuoted(movie)
		    + " -map 0:v:0 -fps_mode passthrough -f rawvideo -pix_fmt gray -");
		const size_t frameBytes = size_t(width) * size_t(height);
		ASSERT_EQ(gray.size(), frameBytes * kFrames);

		// The layer takes the turned picture's size.
		const std::string scene = MovieDocument(folder, movie, 25.0f, kFrames, width, height);
		std::string output;
		const std::string out = folder.File("frames");
		ASSERT_TRUE(RenderRange(scene, out, 1, kFrames, true, output)) << output;
		for (int32_t frame = 1; frame <= kFrames; frame++) {
			char file[32];
			std::snprintf(file, sizeof(file), "/scene_%05d.png", frame);
			VD_BaseImage image;
			ASSERT_EQ(ReadImageFile((out + file).c_str(), &image), 0) << frame;
			ASSERT_EQ(image.Width(), width);
			ASSERT_EQ(image.Height(), height);
			VD_PixelBuffer& pixels = *image.Buffer();
			pixels.EnsureRowBytes();
			const auto* expected
			    = reinterpret_cast<const uint8_t*>(gray.data()) + size_t(frame - 1) * frameBytes;
			EXPECT_EQ(LightBlocks(pixels.data, width, height, pixels.rowBytes, 4, 1),
			    LightBlocks(expected, width, height, width, 1, 0))
			    << "frame " << frame;
		}
	}
}
