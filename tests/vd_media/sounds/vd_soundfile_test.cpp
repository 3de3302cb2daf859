// Sound files on which the sound library spins are refused, told why, within the open's bound;
// every file it reads in bounded time is read with the frames it delivers. Each load runs in a
// child process of the test too, so a guard that lets a spinning file through fails the case
// instead of hanging the suite.
#include "vd_media/sounds/vd_soundfile_p.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sndfile.h>

#include "vd_media/media/image_tool.h"
#include "vd_media/media/media_temp_dir.h"
#include "vd_media/sounds/vd_soundclip.h"
#include "vd_media/sounds/vd_soundclip16.h"
#include "vd_media/sounds/vd_soundformat.h"
#include "vd_media/media/vd_unloadablemedia.h"

namespace {

// Far beyond what the open's bound takes on a busy machine; a library that spins never ends.
constexpr auto kLoadLimit = std::chrono::seconds(90);
// The decode's processor-time bound in these tests, shorter than the program's.
constexpr int32_t kTestCpuSeconds = 1;

VD_SoundDecodeBounds TestBounds()
{
	VD_SoundDecodeBounds bounds = SoundDecodeBounds();
	bounds.cpuSecondsWithoutProgress = kTestCpuSeconds;
	return bounds;
}

std::string Size32(uint32_t size, bool bigEndian = false)
{
	std::string out(4, '\0');
	for (int i = 0; i < 4; i++)
		out[bigEndian ? 3 - i : i] = char((size >> (8 * i)) & 0xFF);
	return out;
}

// A chunk: name, size as given, the payload and its pad byte when the payload is odd.
std::string Chunk(const char* name, const std::string& payload, bool bigEndian = false)
{
	std::string out = std::string(name, 4) + Size32(uint32_t(payload.size()), bigEndian) + payload;
	if (payload.size() % 2 == 1)
		out += '\0';
	return out;
}

// A chunk header claiming a size its bytes need not match.
std::string Header(const char* name, uint32_t size, bool bigEndian = false)
{
	return std::string(name, 4) + Size32(size, bigEndian);
}

std::string Riff(std::initializer_list<std::string> chunks, const char* magic = "RIFF",
    bool bigEndian = false)
{
	std::string body = "WAVE";
	for (const std::string& chunk : chunks)
		body += chunk;
	return std::string(magic, 4) + Size32(uint32_t(body.size()), bigEndian) + body;
}

// 8000 Hz mono 16-bit PCM.
std::string Fmt(bool bigEndian = false)
{
	std::string payload = std::string(bigEndian ? "\x00\x01\x00\x01" : "\x01\x00\x01\x00", 4)
	    + Size32(8000, bigEndian) + Size32(16000, bigEndian)
	    + std::string(bigEndian ? "\x00\x02\x00\x10" : "\x02\x00\x10\x00", 4);
	return Chunk("fmt ", payload, bigEndian);
}

// Two frames.
std::string Data(bool bigEndian = false)
{
	return Chunk("data", std::string("\x00\x00\x00\x40", 4), bigEndian);
}

// A file of tests/vd_media/data (the sound/ files are sounds found to spin the library or
// to be read by it whole).
std::string Fixture(const char* name)
{
	std::ifstream in(std::filesystem::path(KOVO_TESTS_SOURCE) / "vd_media/data" / name,
	    std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Loaded {
	bool ended = false;
	bool opened = false;
	int64_t samples = 0;
	std::string refusal;
};

// Opens the file and reads its frames as the clips do, on a thread of its own; what it answered,
// or ended false when it was still loading at the limit (the thread is then left to it). Not in
// a forked child: one that inherits this process's connection to the decoding processes would
// share it with this process and the other children.
Loaded LoadInChild(const std::string& path)
{
	auto answer = std::make_shared<std::promise<Loaded>>();
	std::future<Loaded> told = answer->get_future();
	std::thread([path, answer] {
		const DecodedSound<float> decoded = DecodeSoundFile<float>(path.c_str(), TestBounds());
		Loaded loaded;
		loaded.ended = true;
		loaded.opened = decoded.opened;
		loaded.samples = decoded.sampleCount;
		loaded.refusal = decoded.refusal;
		answer->set_value(loaded);
	}).detach();
	if (told.wait_for(kLoadLimit) != std::future_status::ready)
		return Loaded();
	return told.get();
}

// Loads every file side by side, so the ones that spin are waited for once.
std::vector<Loaded> LoadAllInChildren(const std::vector<std::string>& paths)
{
	std::vector<Loaded> loaded(paths.size());
	std::vector<std::thread> threads;
	for (size_t i = 0; i < paths.size(); i++)
		threads.emplace_back([&, i] { loaded[i] = LoadInChild(paths[i]); });
	for (std::thread& thread : threads)
		thread.join();
	return loaded;
}

std::string sReported;
std::string sReportedReason;

void RecordReport(const char* path)
{
	sReported = path;
	sReportedReason = LastUnloadableMediaReason();
}

const std::string kSpun = "the sound library spent " + std::to_string(kTestCpuSeconds)
    + " s of processor time on it without reading on";

} // namespace

// What the sound library does with each file decides: refused (told why) where it spins, read
// with the frames it delivers where it finishes, not opened (no refusal: the movie decoder may
// try) where it gives up.
TEST(SoundFileChunks, SpinningFilesAreRefusedAndEveryOtherOneRead)
{
	MediaTempDir dir;
	const std::string badItem = Header("ISFT", 0xFFFFFFF8);
	const std::string badList = Header("LIST", 12) + "INFO" + badItem;
	const std::string aiff = dir.File("tone.aiff");
	ASSERT_TRUE(RunImageTool(
	    {"sox", "-n", "-r", "8000", "-c", "1", "-b", "16", aiff, "synth", "0.01", "sine", "300"},
	    "/dev/null"));
	std::ifstream aiffIn(aiff, std::ios::binary);
	const std::string aiffBytes {
	    std::istreambuf_iterator<char>(aiffIn), std::istreambuf_iterator<char>()};
	enum class Kind { kRefused, kRead, kNotOpened };
	struct Case {
		const char* label;
		std::string bytes;
		Kind kind;
		// Samples read, for a file read.
		int64_t samples;
	};
	const Case cases[] = {
	    {"the 68-byte WAV whose INFO item claims 4294967288 bytes",
	        Fixture("info_subchunk_past_its_list.wav"), Kind::kRefused, 0},
	    {"the 68-byte WAV behind an ID3v2 tag",
	        Fixture("sound/id3v2-tag-then-wrapping-info-item.wav"), Kind::kRefused, 0},
	    {"an exif item, then a list item that wraps",
	        Fixture("sound/exif-list-then-wrapping-info-item.wav"), Kind::kRefused, 0},
	    {"an INFO item that claims 2 GB", Fixture("sound/info-item-of-2gb.wav"), Kind::kRead, 2},
	    {"a float WAV whose 18-byte fmt is followed by 0xFF bytes",
	        Fixture("sound/readable-float-fmt18-then-ff-bytes.wav"), Kind::kRead, 400},
	    {"an ID3v1 trailer", Fixture("sound/readable-id3v1-trailer.wav"), Kind::kRead, 1000},
	    {"a last list cut short", Fixture("sound/readable-last-list-cut-short.wav"), Kind::kRead, 1000},
	    {"a list of another type", Fixture("sound/readable-list-of-another-type.wav"),
	        Kind::kRead, 1000},
	    {"an odd data chunk without its pad byte, then a list",
	        Fixture("sound/readable-odd-data-unpadded-then-list.wav"), Kind::kRead, 1001},
	    {"odd INFO items without pad bytes", Fixture("sound/readable-odd-info-items-unpadded.wav"),
	        Kind::kRead, 1000},
	    {"text after the RIFF body", Fixture("sound/readable-text-after-riff.wav"), Kind::kRead, 1000},
	    {"an INFO item past the end of its list",
	        Riff({Fmt(), Header("LIST", 16) + "INFO" + Header("ISFT", 100) + "kovo", Data()}),
	        Kind::kRead, 2},
	    {"an unknown item of 0xFFFFFFF8 bytes",
	        Riff({Fmt(), Header("LIST", 12) + "INFO" + Header("zzzz", 0xFFFFFFF8), Data()}),
	        Kind::kRefused, 0},
	    {"a chunk past the end of the file", Riff({Fmt(), Data(), Header("LIST", 1000) + "INFO"}),
	        Kind::kRead, 2},
	    {"an empty chunk, then a list walked from past it",
	        Riff({Fmt(), Header("JUNK", 0), badList, Data()}), Kind::kRead, 2},
	    {"an odd chunk and its pad byte, then a list walked from past them",
	        Riff({Fmt(), Chunk("JUNK", "abc"), badList, Data()}), Kind::kRead, 2},
	    {"a list in a list whose item runs past the inner one",
	        Riff({Fmt(),
	            Chunk("LIST", "INFO" + Header("LIST", 12) + "INFO" + Header("ISFT", 40)
	                    + std::string(40, 'x')),
	            Data()}),
	        Kind::kRead, 2},
	    {"an INFO chunk at the top, as the library reads a list",
	        Riff({Fmt(), Header("INFO", 12) + Header("zzzz", 0xFFFFFFF8) + "abcd", Data()}),
	        Kind::kRefused, 0},
	    {"sound data inside a list", Riff({Fmt(), Chunk("LIST", "INFO" + Data()), Data()}),
	        Kind::kNotOpened, 0},
	    {"a header cut short", std::string("RIFF\x20\x00\x00\x00WA", 10), Kind::kNotOpened, 0},
	    {"a big-endian RIFX list item past its list",
	        Riff({Fmt(true), Header("LIST", 12, true) + "INFO" + Header("ISFT", 0xFFFFFFF8, true),
	                 Data(true)},
	            "RIFX", true),
	        Kind::kRead, 2},
	    {"an AIFF chunk past the end of the file",
	        "FORM" + Size32(40, true) + "AIFF" + Header("COMM", 4000, true) + std::string(24, '\0'),
	        Kind::kNotOpened, 0},
	    {"a plain WAV", Riff({Fmt(), Data()}), Kind::kRead, 2},
	    {"an odd chunk with its pad byte", Riff({Fmt(), Chunk("JUNK", "abc"), Data()}), Kind::kRead,
	        2},
	    {"an INFO list of an odd item with its pad byte",
	        Riff({Fmt(), Chunk("LIST", "INFO" + Chunk("ISFT", "kovo1")), Data()}), Kind::kRead, 2},
	    {"an INFO list after the sound",
	        Riff({Fmt(), Data(), Chunk("LIST", "INFO" + Chunk("INAM", "tone"))}), Kind::kRead, 2},
	    {"a last chunk without its pad byte", Riff({Fmt(), Data(), Header("JUNK", 3) + "abc"}),
	        Kind::kRead, 2},
	    {"sound data cut short", Riff({Fmt(), Header("data", 400) + std::string(4, '\0')}),
	        Kind::kRead, 2},
	    {"an AIFF", aiffBytes, Kind::kRead, 80},
	};
	std::vector<std::string> paths;
	for (size_t i = 0; i < std::size(cases); i++) {
		paths.push_back(dir.File("case" + std::to_string(i) + ".wav"));
		std::ofstream(paths.back(), std::ios::binary) << cases[i].bytes;
	}
	const std::vector<Loaded> loaded = LoadAllInChildren(paths);
	for (size_t i = 0; i < std::size(cases); i++) {
		const Case& c = cases[i];
		SCOPED_TRACE(c.label);
		ASSERT_TRUE(loaded[i].ended) << "still inside the sound library after "
		                             << kLoadLimit.count() << " s";
		switch (c.kind) {
		case Kind::kRefused:
			EXPECT_FALSE(loaded[i].opened);
			EXPECT_EQ(loaded[i].refusal, kSpun);
			break;
		case Kind::kRead:
			EXPECT_TRUE(loaded[i].opened) << loaded[i].refusal;
			EXPECT_EQ(loaded[i].refusal, "");
			EXPECT_EQ(loaded[i].samples, c.samples);
			break;
		case Kind::kNotOpened:
			EXPECT_FALSE(loaded[i].opened);
			EXPECT_EQ(loaded[i].refusal, "");
			break;
		}
	}
}

// A refused file is not handed to the movie decoder, which would take the same sizes at their
// word: it is told as media that cannot be read, with why, by the clip and by the soundtrack,
// which decode within the program's own bounds.
TEST(SoundFileChunks, ARefusedFileIsToldWithWhy)
{
	MediaTempDir dir;
	const std::string path = dir.File("voice.wav");
	std::ofstream(path, std::ios::binary) << Fixture("sound/id3v2-tag-then-wrapping-info-item.wav");
	ASSERT_TRUE(LoadInChild(path).ended) << "still inside the sound library after "
	                                     << kLoadLimit.count() << " s";
	// Processor time runs out first; on a machine too busy to give the child its seconds within
	// the wall bound, that bound ends it.
	const auto refused = [](const std::string& reason) {
		return reason.find("the sound library spent 5 s of processor time") == 0
		    || reason.find("the sound library made no progress on it for 25 s") == 0;
	};

	SetUnloadableMediaHook(&RecordReport);
	sReported.clear();
	VD_SoundClip clip(path.c_str(), false);
	EXPECT_FALSE(clip.HasSamples());
	EXPECT_EQ(sReported, path);
	EXPECT_TRUE(refused(sReportedReason)) << sReportedReason;

	// The movie writer's soundtrack likewise, having read the file as 16-bit samples.
	sReported.clear();
	VD_SoundClip16 soundtrack(path.c_str());
	EXPECT_FALSE(soundtrack.Load());
	EXPECT_EQ(sReported, path);
	EXPECT_TRUE(refused(sReportedReason)) << sReportedReason;
	SetUnloadableMediaHook(nullptr);
}

