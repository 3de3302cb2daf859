// Sound files whose chunks do not hold together, refused before the sound library walks them
// (its own walk can spin for ever), and whole files still read. Each load runs in a child
// process, so a walk that never ends fails the case instead of hanging the suite.
#include "vd_media/media/vd_soundfile_p.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>

#include "image_tool.h"
#include "media_temp_dir.h"
#include "vd_media/media/vd_soundclip.h"
#include "vd_media/media/vd_soundclip16.h"
#include "vd_media/media/vd_unloadablemedia.h"

namespace {

// Far beyond what a few dozen bytes take on a busy machine; a walk that spins never ends.
constexpr auto kLoadLimit = std::chrono::seconds(60);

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

std::string Fixture(const char* name)
{
	std::ifstream in(std::filesystem::path(__FILE__).parent_path() / "data" / name,
	    std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Loaded {
	bool ended = false;
	bool opened = false;
	int64_t samples = 0;
	std::string refusal;
};

// Loads the file through the sound library's half of the clip in a child; what it answered,
// or ended false when the child was still loading at the limit.
Loaded LoadInChild(const std::string& path)
{
	Loaded loaded;
	int channel[2];
	if (pipe(channel) != 0)
		return loaded;
	std::fflush(nullptr);
	const pid_t child = fork();
	if (child == 0) {
		close(channel[0]);
		VD_SoundClip clip;
		const bool opened = clip.LoadFromSoundFile(path.c_str());
		const std::string answer = std::string(opened ? "1 " : "0 ")
		    + std::to_string(clip.fTotalSamples) + " " + SoundFileRefusal();
		(void)!write(channel[1], answer.data(), answer.size());
		_exit(0);
	}
	close(channel[1]);
	std::string answer;
	const auto end = std::chrono::steady_clock::now() + kLoadLimit;
	for (;;) {
		const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
		    end - std::chrono::steady_clock::now());
		if (left.count() <= 0)
			break;
		pollfd wait {channel[0], POLLIN, 0};
		if (poll(&wait, 1, int(left.count())) <= 0)
			break;
		char buffer[512];
		const ssize_t got = read(channel[0], buffer, sizeof buffer);
		if (got <= 0) {
			loaded.ended = true;
			break;
		}
		answer.append(buffer, size_t(got));
	}
	close(channel[0]);
	if (!loaded.ended)
		kill(child, SIGKILL);
	int status = 0;
	(void)waitpid(child, &status, 0);
	if (loaded.ended && answer.size() >= 2) {
		loaded.opened = answer[0] == '1';
		const size_t space = answer.find(' ', 2);
		loaded.samples = std::stoll(answer.substr(2, space - 2));
		if (space != std::string::npos)
			loaded.refusal = answer.substr(space + 1);
	}
	return loaded;
}

std::string sReported;
std::string sReportedReason;

void RecordReport(const char* path)
{
	sReported = path;
	sReportedReason = LastUnloadableMediaReason();
}

} // namespace

TEST(SoundFileChunks, ChunksOutsideTheirParentAreRefusedAndWholeOnesRead)
{
	MediaTempDir dir;
	const std::string badItem = Header("ISFT", 0xFFFFFFF8);
	const std::string badList = Header("LIST", 12) + "INFO" + badItem;
	struct Case {
		const char* label;
		std::string bytes;
		const char* reason;
	};
	const Case refused[] = {
	    {"the 68-byte WAV whose INFO item claims 4294967288 bytes",
	        Fixture("info_subchunk_past_its_list.wav"), "runs past the end of its list"},
	    {"an INFO item past the end of its list",
	        Riff({Fmt(), Header("LIST", 16) + "INFO" + Header("ISFT", 100) + "kovo", Data()}),
	        "its 'ISFT' chunk of 100 bytes at byte 48 runs past the end of its list"},
	    {"an unknown item of 0xFFFFFFF8 bytes",
	        Riff({Fmt(), Header("LIST", 12) + "INFO" + Header("zzzz", 0xFFFFFFF8), Data()}),
	        "'zzzz' chunk of 4294967288 bytes"},
	    {"a chunk past the end of the file", Riff({Fmt(), Data(), Header("LIST", 1000) + "INFO"}),
	        "its 'LIST' chunk of 1000 bytes at byte 48 runs past the end of the file"},
	    {"an empty chunk, then a list walked from past it",
	        Riff({Fmt(), Header("JUNK", 0), badList, Data()}), "runs past the end of its list"},
	    {"an odd chunk and its pad byte, then a list walked from past them",
	        Riff({Fmt(), Chunk("JUNK", "abc"), badList, Data()}), "runs past the end of its list"},
	    {"a list in a list whose item runs past the inner one",
	        Riff({Fmt(),
	            Chunk("LIST", "INFO" + Header("LIST", 12) + "INFO" + Header("ISFT", 40)
	                    + std::string(40, 'x')),
	            Data()}),
	        "its 'ISFT' chunk of 40 bytes"},
	    {"an INFO chunk at the top, as the library reads a list",
	        Riff({Fmt(), Header("INFO", 12) + Header("zzzz", 0xFFFFFFF8) + "abcd", Data()}),
	        "runs past the end of its list"},
	    {"sound data inside a list", Riff({Fmt(), Chunk("LIST", "INFO" + Data()), Data()}),
	        "a 'data' chunk inside a list"},
	    {"a header cut short", std::string("RIFF\x20\x00\x00\x00WA", 10),
	        "the file ends inside its 12-byte header"},
	    {"a big-endian RIFX list item past its list",
	        Riff({Fmt(true), Header("LIST", 12, true) + "INFO" + Header("ISFT", 0xFFFFFFF8, true),
	                 Data(true)},
	            "RIFX", true),
	        "runs past the end of its list"},
	    {"an AIFF chunk past the end of the file",
	        "FORM" + Size32(40, true) + "AIFF" + Header("COMM", 4000, true) + std::string(24, '\0'),
	        "its 'COMM' chunk of 4000 bytes at byte 12 runs past the end of the file"},
	};
	for (const Case& c : refused) {
		SCOPED_TRACE(c.label);
		const std::string path = dir.File("refused.wav");
		std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
		const Loaded loaded = LoadInChild(path);
		ASSERT_TRUE(loaded.ended) << "still inside the sound library after "
		                          << kLoadLimit.count() << " s";
		EXPECT_FALSE(loaded.opened);
		EXPECT_NE(loaded.refusal.find(c.reason), std::string::npos) << loaded.refusal;
	}

	const std::string aiff = dir.File("tone.aiff");
	ASSERT_TRUE(RunImageTool(
	    {"sox", "-n", "-r", "8000", "-c", "1", "-b", "16", aiff, "synth", "0.01", "sine", "300"},
	    "/dev/null"));
	std::ifstream aiffIn(aiff, std::ios::binary);
	const std::string aiffBytes {
	    std::istreambuf_iterator<char>(aiffIn), std::istreambuf_iterator<char>()};
	struct Whole {
		const char* label;
		std::string bytes;
		int64_t samples;
	};
	const Whole whole[] = {
	    {"a plain WAV", Riff({Fmt(), Data()}), 2},
	    {"an odd chunk with its pad byte", Riff({Fmt(), Chunk("JUNK", "abc"), Data()}), 2},
	    {"an INFO list of an odd item with its pad byte",
	        Riff({Fmt(), Chunk("LIST", "INFO" + Chunk("ISFT", "kovo1")), Data()}), 2},
	    {"an INFO list after the sound",
	        Riff({Fmt(), Data(), Chunk("LIST", "INFO" + Chunk("INAM", "tone"))}), 2},
	    {"a last chunk without its pad byte",
	        Riff({Fmt(), Data(), Header("JUNK", 3) + "abc"}), 2},
	    {"sound data cut short", Riff({Fmt(), Header("data", 400) + std::string(4, '\0')}), 2},
	    {"an AIFF", aiffBytes, 80},
	};
	for (const Whole& w : whole) {
		SCOPED_TRACE(w.label);
		const std::string path = dir.File("whole.wav");
		std::ofstream(path, std::ios::binary | std::ios::trunc) << w.bytes;
		const Loaded loaded = LoadInChild(path);
		ASSERT_TRUE(loaded.ended) << "still inside the sound library after "
		                          << kLoadLimit.count() << " s";
		EXPECT_TRUE(loaded.opened) << loaded.refusal;
		EXPECT_EQ(loaded.samples, w.samples);
		EXPECT_EQ(loaded.refusal, "");
	}
}

// A refused file is not handed to the movie decoder, which would take the same sizes at their
// word: it is told as media that cannot be read, with why.
TEST(SoundFileChunks, ARefusedFileIsToldWithWhy)
{
	MediaTempDir dir;
	const std::string path = dir.File("voice.wav");
	std::ofstream(path, std::ios::binary) << Fixture("info_subchunk_past_its_list.wav");
	ASSERT_TRUE(LoadInChild(path).ended) << "still inside the sound library after "
	                                     << kLoadLimit.count() << " s";

	SetUnloadableMediaHook(&RecordReport);
	sReported.clear();
	VD_SoundClip clip(path.c_str(), false);
	EXPECT_FALSE(clip.HasSamples());
	EXPECT_EQ(sReported, path);
	EXPECT_EQ(sReportedReason,
	    "its 'ISF?' chunk of 4294967288 bytes at byte 48 runs past the end of its list");

	// The movie writer's soundtrack likewise.
	sReported.clear();
	VD_SoundClip16 soundtrack(path.c_str());
	EXPECT_FALSE(soundtrack.Load());
	EXPECT_EQ(sReported, path);
	SetUnloadableMediaHook(nullptr);
}
