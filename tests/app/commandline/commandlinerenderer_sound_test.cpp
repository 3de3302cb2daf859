// Sound files rendered by the program from the command line, each as the sound of a document's
// layer: a file on which the sound library spins is told as unreadable media and the frame is
// still made; every file the library reads is read and told nothing; a file claiming far more
// frames than it holds takes memory for what it holds. The renders run side by side, so the files
// that spin are waited for once.
#include <gtest/gtest.h>

#include <sched.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/syscall.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app_test_util.h"
#include "hostile_render.h"
#include "refuse_process_starts.h"
#include "samplescene.h"
#include "sound_scene.h"
#include "standin_decoder.h"

#include "lib_kovo/audio/audiolayer.h"
#include "lib_kovo/document/kovodoc.h"
#include "vd_platform/fs/scoped_environment.h"

namespace {

// A document whose third image layer plays "voice.wav" beside it, from the document fuzz corpus.
const std::filesystem::path kDocument = std::filesystem::path(__FILE__).parent_path()
    / "../../lib_kovo/fuzz/corpus/json/image_layers.kovoproj";
const std::filesystem::path kSounds
    = std::filesystem::path(__FILE__).parent_path() / "../../vd_media/data";

// A 16-bit PCM WAV of a 440 Hz tone.
std::string ToneWav(double seconds, int32_t rate, int32_t channels)
{
	const uint32_t frames = uint32_t(seconds * rate);
	const uint32_t dataBytes = frames * uint32_t(channels) * 2;
	std::string out;
	const auto put = [&out](uint32_t value, int bytes) {
		for (int i = 0; i < bytes; i++)
			out += char((value >> (8 * i)) & 0xFF);
	};
	out += "RIFF";
	put(36 + dataBytes, 4);
	out += "WAVEfmt ";
	put(16, 4);
	put(1, 2);
	put(uint32_t(channels), 2);
	put(uint32_t(rate), 4);
	put(uint32_t(rate * channels * 2), 4);
	put(uint32_t(channels * 2), 2);
	put(16, 2);
	out += "data";
	put(dataBytes, 4);
	out.reserve(out.size() + dataBytes);
	for (uint32_t f = 0; f < frames; f++) {
		const auto sample = int16_t(8000.0 * std::sin(2.0 * M_PI * 440.0 * f / rate));
		for (int32_t c = 0; c < channels; c++)
			put(uint16_t(sample), 2);
	}
	return out;
}

// Bytes this process and the children it has waited for (with theirs) have read through read
// calls, as the kernel counts them; a reading render adds its own and its decode children's.
long long BytesReadByThisProcessAndItsChildren()
{
	std::ifstream io("/proc/self/io");
	std::string word;
	long long value = 0;
	while (io >> word >> value)
		if (word == "rchar:")
			return value;
	ADD_FAILURE() << "no read count in /proc/self/io";
	return 0;
}

// A render exported as a movie with its sound, and that sound read back.
struct SoundExport {
	HostileRun run;
	// 16-bit stereo sample frames, as ffmpeg decodes the movie's sound.
	std::vector<int16_t> samples;
};

// Exports frames 1 to 12 of the folder's "scene.kovoproj" as a MOV whose sound is PCM, into
// "out", and reads its sound back; by the program, or the copy of it given.
SoundExport ExportWithSound(const TempFolder& folder, const std::string& program = KOVO_PROGRAM)
{
	SoundExport exported;
	const std::string out = folder.Folder("out");
	const std::string log = folder.File("export.log");
	std::vector<std::string> words = {program, "-r", folder.File("scene.kovoproj"), "-format",
	    "mov", "-options", "MOV (PNG alpha-PCM)", "-start", "1", "-end", "12", "-outfolder", out};
	std::vector<char*> argv;
	for (std::string& word : words)
		argv.push_back(word.data());
	argv.push_back(nullptr);
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
	posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
	posix_spawn_file_actions_adddup2(&actions, 1, 2);
	pid_t child = 0;
	const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
	posix_spawn_file_actions_destroy(&actions);
	if (spawned != 0)
		return exported;
	exported.run = WaitForHostileRender(child, log);
	const std::string bytes = ToolOutput("ffmpeg -v error -i " + ShellQuoted(out + "/scene.mov")
	    + " -map 0:a:0 -f s16le -acodec pcm_s16le -ac 2 -");
	exported.samples.resize(bytes.size() / 2);
	for (size_t i = 0; i < exported.samples.size(); i++)
		exported.samples[i] = int16_t(
		    uint16_t(uint8_t(bytes[2 * i])) | uint16_t(uint16_t(uint8_t(bytes[2 * i + 1])) << 8));
	return exported;
}

// Whether anyone opened or read the file since the watch began.
class OpenWatch {
public:
	explicit OpenWatch(const std::string& path)
	    : fWatch(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
	{
		fWatching = fWatch >= 0 && inotify_add_watch(fWatch, path.c_str(), IN_OPEN | IN_ACCESS) >= 0;
	}
	~OpenWatch()
	{
		if (fWatch >= 0)
			close(fWatch);
	}
	OpenWatch(const OpenWatch&) = delete;
	OpenWatch& operator=(const OpenWatch&) = delete;

	[[nodiscard]] bool IsWatching() const { return fWatching; }
	[[nodiscard]] bool Touched() const
	{
		alignas(inotify_event) char events[4096];
		return read(fWatch, events, sizeof events) > 0;
	}

private:
	int fWatch = -1;
	bool fWatching = false;
};

} // namespace

// The sound of a movie shown by a document is decoded from the file the program hands the
// decoding process: the export holds the samples the movie holds, the same as the export of
// the sound file they came from. A file that names another (a list of files to join) is not a
// way to have the decoding process open that other file: the other file is not opened, its
// sound is not exported, and the file is told.
TEST(RenderSoundFile, AMoviesSoundIsReadFromTheFileAndNothingItNamesIsOpened)
{
	TempFolder sources;
	const std::string tone = sources.Write("tone.wav", ToneWav(1.0, 44100, 2));
	const std::string movie = sources.File("tone.mov");
	ASSERT_EQ(std::system(("ffmpeg -v quiet -f lavfi -i testsrc=size=32x24:rate=24:duration=1 -i "
	                          + ShellQuoted(tone) + " -c:v mpeg4 -c:a pcm_s16le -shortest "
	                          + ShellQuoted(movie))
	                          .c_str()),
	    0);
	enum Kind { kSound, kMovie, kList };
	std::vector<std::unique_ptr<TempFolder>> folders;
	for (int kind = kSound; kind <= kList; kind++) {
		folders.push_back(std::make_unique<TempFolder>());
		const TempFolder& folder = *folders.back();
		// The layer's sound, "voice.wav", whatever it holds.
		if (kind == kSound)
			(void)folder.Write("voice.wav", FileText(tone));
		else if (kind == kMovie)
			(void)folder.Write("voice.wav", FileText(movie));
		else
			(void)folder.Write("voice.wav", "ffconcat version 1.0\nfile tone.wav\n");
		(void)folder.Write("tone.wav", FileText(tone));
		(void)SaveSoundScene(folder, folder.File("voice.wav"), "Voice");
	}
	// Watched from here: the render's reading alone counts.
	const OpenWatch named(folders[kList]->File("tone.wav"));
	ASSERT_TRUE(named.IsWatching());
	std::vector<SoundExport> exports(folders.size());
	std::vector<std::thread> threads;
	for (size_t i = 0; i < folders.size(); i++)
		threads.emplace_back([&exports, &folders, i] { exports[i] = ExportWithSound(*folders[i]); });
	for (std::thread& thread : threads)
		thread.join();
	for (const SoundExport& exported : exports) {
		ASSERT_TRUE(exported.run.ran) << exported.run.output;
		ASSERT_EQ(exported.run.status, 0) << exported.run.output;
	}
	const std::vector<int16_t>& fromSound = exports[kSound].samples;
	const std::vector<int16_t>& fromMovie = exports[kMovie].samples;
	const std::vector<int16_t>& fromList = exports[kList].samples;
	// Half a second of 12 frames at 24 per second, and heard.
	ASSERT_NEAR(double(fromSound.size()), 44100.0, 4.0);
	const auto loudest = [](const std::vector<int16_t>& samples) {
		int32_t most = 0;
		for (const int16_t sample : samples)
			most = std::max(most, std::abs(int32_t(sample)));
		return most;
	};
	EXPECT_GT(loudest(fromSound), 4000);

	// The two decoders scale 16-bit samples by 32768 and 32767: a step of one either way.
	ASSERT_EQ(fromMovie.size(), fromSound.size()) << exports[kMovie].run.output;
	size_t differing = 0;
	for (size_t i = 0; i < fromSound.size(); i++)
		if (std::abs(int32_t(fromMovie[i]) - int32_t(fromSound[i])) > 1)
			differing++;
	EXPECT_EQ(differing, 0u);
	EXPECT_EQ(exports[kMovie].run.output.find("Could not read the media file"), std::string::npos)
	    << exports[kMovie].run.output;

	EXPECT_FALSE(named.Touched()) << "the file the list names was opened";
	EXPECT_EQ(loudest(fromList), 0) << exports[kList].run.output;
	EXPECT_NE(exports[kList].run.output.find("Could not read the media file "
	              + folders[kList]->File("voice.wav")
	              + ": neither the sound library nor the movie decoder could open it"),
	    std::string::npos)
	    << exports[kList].run.output;
}

TEST(RenderSoundFile, SpinningSoundsAreToldAndTheFrameMadeEveryOtherIsRead)
{
	struct Case {
		const char* file;
		// The sound library spins on it: told as unreadable media.
		bool spins;
	};
	const Case cases[] = {
	    {"info_subchunk_past_its_list.wav", true},
	    {"sound/id3v2-tag-then-wrapping-info-item.wav", true},
	    {"sound/exif-list-then-wrapping-info-item.wav", true},
	    {"sound/info-item-of-2gb.wav", false},
	    {"sound/flac-claims-2pow36-frames.flac", false},
	    {"sound/readable-float-fmt18-then-ff-bytes.wav", false},
	    {"sound/readable-id3v1-trailer.wav", false},
	    {"sound/readable-last-list-cut-short.wav", false},
	    {"sound/readable-list-of-another-type.wav", false},
	    {"sound/readable-odd-data-unpadded-then-list.wav", false},
	    {"sound/readable-odd-info-items-unpadded.wav", false},
	    {"sound/readable-text-after-riff.wav", false},
	};
	// Each render in a folder of its own, all at once: the spinning ones wait out their bound.
	std::vector<std::unique_ptr<TempFolder>> folders;
	for (const Case& c : cases) {
		const std::string sound = FileText((kSounds / c.file).string());
		ASSERT_FALSE(sound.empty()) << c.file;
		folders.push_back(std::make_unique<TempFolder>());
		(void)folders.back()->Write("voice.wav", sound);
		(void)folders.back()->Write("scene.kovoproj", FileText(kDocument.string()));
	}
	const std::vector<HostileRun> renders = RenderHostileSideBySide(folders);
	for (size_t i = 0; i < std::size(cases); i++) {
		const Case& c = cases[i];
		const HostileRun& run = renders[i];
		const std::string sound = folders[i]->File("voice.wav");
		const std::string frame = folders[i]->File("frames/scene_00001.png");
		SCOPED_TRACE(c.file);
		if (!run.ran) {
			ADD_FAILURE() << run.output;
			continue;
		}
		EXPECT_EQ(run.status, 0) << run.output;
		EXPECT_TRUE(std::filesystem::exists(frame)) << run.output;
		const std::string told = "Could not read the media file " + sound;
		const size_t first = run.output.find(told);
		if (c.spins) {
			// Processor time runs out first; on a machine too busy to give the child its five
			// seconds within the wall bound, that bound ends it.
			const bool spun = run.output.find(told
			                      + ": the sound library spent 5 s of processor time on it "
			                        "without reading on")
			    != std::string::npos;
			const bool stalled
			    = run.output.find(told + ": the sound library made no progress on it for 25 s")
			    != std::string::npos;
			EXPECT_TRUE(spun || stalled) << run.output;
			// Once, though the render's copy of the document loads the sound again.
			if (first != std::string::npos) {
				EXPECT_EQ(run.output.find(told, first + 1), std::string::npos) << run.output;
			}
		} else {
			EXPECT_EQ(first, std::string::npos) << run.output;
		}
		// Loose on purpose: the program's own start costs some, the sound must cost little (a
		// buffer for the FLAC's claimed 2^36 frames would take 1.7 GB).
		EXPECT_LT(run.peakKilobytes, 600L * 1024) << run.output;
		std::printf("[ figures  ] %s: peak %ld KiB, exit %d\n", c.file, run.peakKilobytes,
		    run.status);
	}
}

// A render decodes its sound once, however many workers render copies of the document: the file
// is read once (the bytes the program and its decode children read grow by one file's length),
// a lone render's peak grows by at most one copy of its samples, and the workers' copies hold
// none of their own (the workers a larger process has room for add less than the samples). The
// decoded samples live in memory a render of pictures never touches, so only the bytes read tell
// a second decode.
TEST(RenderSoundFile, ASoundIsHeldOnceWhateverTheWorkers)
{
	// 200 s of stereo at 44,100 Hz: 70.6 MB of float samples.
	const double seconds = 200.0;
	const long clipKilobytes = long(seconds * 44100 * 2 * sizeof(float) / 1024);
	struct Render {
		TempFolder folder;
		HostileRun run;
		long long bytesRead = 0;
	};
	Render withSound;
	Render withoutSound;
	Render alone;
	(void)withSound.folder.Write("voice.wav", ToneWav(seconds, 44100, 2));
	(void)withoutSound.folder.Write("voice.wav", ToneWav(0.5, 44100, 2));
	(void)alone.folder.Write("voice.wav", ToneWav(seconds, 44100, 2));
	for (Render* render : {&withSound, &withoutSound, &alone}) {
		const std::string document
		    = render->folder.Write("scene.kovoproj", FileText(kDocument.string()));
		const long long before = BytesReadByThisProcessAndItsChildren();
		if (render == &alone) {
			std::filesystem::create_directories(render->folder.File("frames"));
			std::vector<std::string> words
			    = HostileRenderWords(document, render->folder.File("frames"), 12);
			words.insert(words.end(), {"-multithread", "no"});
			render->run = RunRender(std::move(words), render->folder.File("render.log"));
		} else {
			render->run = RenderHostile(document, render->folder, 12);
		}
		render->bytesRead = BytesReadByThisProcessAndItsChildren() - before;
		ASSERT_TRUE(render->run.ran) << render->run.output;
		EXPECT_EQ(render->run.status, 0) << render->run.output;
		EXPECT_TRUE(std::filesystem::exists(render->folder.File("frames/scene_00012.png")))
		    << render->run.output;
		EXPECT_EQ(render->run.output.find(
		              "Could not read the media file " + render->folder.File("voice.wav")),
		    std::string::npos)
		    << render->run.output;
	}
	const long extra = alone.run.peakKilobytes - withoutSound.run.peakKilobytes;
	const long workers = withSound.run.peakKilobytes - alone.run.peakKilobytes;
	std::printf("[ figures  ] 12 frames: peak %ld KiB with the sound, %ld KiB on one worker, %ld "
	            "KiB without; the sound is %ld KiB\n",
	    withSound.run.peakKilobytes, alone.run.peakKilobytes, withoutSound.run.peakKilobytes,
	    clipKilobytes);
	EXPECT_LT(extra, clipKilobytes * 14 / 10);
	EXPECT_LT(workers, clipKilobytes);

	const auto fileBytes = static_cast<long long>(
	    std::filesystem::file_size(withSound.folder.File("voice.wav")));
	const long long extraRead = withSound.bytesRead - withoutSound.bytesRead;
	std::printf("[ figures  ] 12 frames: %lld bytes read with the sound, %lld without; the sound "
	            "file is %lld bytes\n",
	    withSound.bytesRead, withoutSound.bytesRead, fileBytes);
	// Read at all (the count sees the decode), and read once.
	EXPECT_GT(extraRead, fileBytes * 9 / 10);
	EXPECT_LT(extraRead, fileBytes * 15 / 10);
}

// A readable sound is read when the program cannot fork (a process limit on forks, memory too
// short to copy the program): the decoding process is spawned, not forked. The render tells
// nothing.
TEST(RenderSoundFile, ASoundIsReadWhenTheProgramCannotFork)
{
	TempFolder folder;
	(void)folder.Write("voice.wav", ToneWav(1.0, 8000, 1));
	const std::string document = folder.Write("scene.kovoproj", FileText(kDocument.string()));
	const HostileRun run = RenderWithoutForks(document, folder);
	ASSERT_TRUE(run.ran) << run.output;
	EXPECT_EQ(run.status, 0) << run.output;
	EXPECT_TRUE(std::filesystem::exists(folder.File("frames/scene_00001.png"))) << run.output;
	EXPECT_EQ(run.output.find("Could not read the media file " + folder.File("voice.wav")),
	    std::string::npos)
	    << run.output;
}

// When no process at all can be started, a sound and a picture are not decoded in the program
// unbounded: each is refused and told, with why, and the frame is still made.
TEST(RenderSoundFile, WithoutAnyProcessSoundsAndPicturesAreToldNotDecodedInTheProgram)
{
	TempFolder folder;
	const std::string sound = folder.Write("voice.wav", ToneWav(1.0, 8000, 1));
	std::filesystem::create_directories(folder.File("frames"));
	const std::string picture = folder.Write("frames/walk_1.png",
	    FileText((kSounds / "reference" / "glennrp+libpng__contrib_pngsuite_ftbbn0g04.png").string()));
	const std::string document = folder.Write("scene.kovoproj", FileText(kDocument.string()));
	const HostileRun run = RenderWithoutForks(document, folder, true);
	ASSERT_TRUE(run.ran) << run.output;
	EXPECT_EQ(run.status, 0) << run.output;
	EXPECT_TRUE(std::filesystem::exists(folder.File("frames/scene_00001.png"))) << run.output;
	for (const std::string& file : {sound, picture}) {
		SCOPED_TRACE(file);
		EXPECT_NE(run.output.find("Could not read the media file " + file
		              + ": no process could be started to decode it"),
		    std::string::npos)
		    << run.output;
	}
}

// A file neither the sound library nor the movie decoder can open is told, once, though the
// render's copy of the document sets it again.
TEST(RenderSoundFile, AFileNoDecoderOpensIsToldOnce)
{
	TempFolder folder;
	std::string noise(4096, '\0');
	uint32_t state = 195;
	for (char& byte : noise) {
		state = state * 1664525u + 1013904223u;
		byte = char(state >> 24);
	}
	const std::string sound = folder.Write("voice.wav", noise);
	const std::string document = folder.Write("scene.kovoproj", FileText(kDocument.string()));
	const HostileRun run = RenderHostile(document, folder, 3);
	ASSERT_TRUE(run.ran) << run.output;
	EXPECT_EQ(run.status, 0) << run.output;
	EXPECT_TRUE(std::filesystem::exists(folder.File("frames/scene_00003.png"))) << run.output;
	const std::string told = "Could not read the media file " + sound
	    + ": neither the sound library nor the movie decoder could open it";
	const size_t first = run.output.find(told);
	ASSERT_NE(first, std::string::npos) << run.output;
	EXPECT_EQ(run.output.find(told, first + 1), std::string::npos) << run.output;
}

// A decoding process taken over by a file may answer anything: with the tests' stand-in in place
// of the real decoder, lying in one field of its answer at a time, the program ends on its own
// and tells the sound refused with why; nothing of the answer is believed that the samples it
// handed back do not hold. (The export's own mixed soundtrack is read back through the same
// decoder, and refused too.) An honest answer, and a cut of the samples' file after it (the file
// is sealed by then), export the stand-in's one frame.
TEST(RenderSoundFile, ADecoderLyingInItsAnswerCostsTheSoundOnly)
{
	struct Case {
		const char* lie;
		bool refused;
	};
	const Case cases[] = {{"", false}, {"sound-frames", true}, {"sound-samples", true},
	    {"sound-channels", true}, {"sound-rate", true}, {"sound-end", true}, {"why-length", true},
	    {"sound-mapped", true}, {"sound-shrink", false}};
	TempFolder programs;
	const std::string program = ProgramWithStandInDecoder(programs);
	ASSERT_NE(program, "");
	for (const Case& test : cases) {
		SCOPED_TRACE(test.lie);
		const ScopedEnvironment lie("KOVO_STANDIN_LIE", test.lie);
		TempFolder folder;
		const std::string sound = folder.Write("voice.wav", ToneWav(1.0, 44100, 2));
		(void)SaveSoundScene(folder, folder.File("voice.wav"), "Voice");
		const SoundExport exported = ExportWithSound(folder, program);
		ASSERT_TRUE(exported.run.ran) << exported.run.output;
		const std::string told = "Could not read the media file " + sound
		    + ": the sound library did not hand back what it decoded";
		if (test.refused) {
			EXPECT_GE(exported.run.status, 0) << exported.run.output;
			EXPECT_NE(exported.run.output.find(told), std::string::npos) << exported.run.output;
			continue;
		}
		EXPECT_EQ(exported.run.status, 0) << exported.run.output;
		EXPECT_EQ(exported.run.output.find(told), std::string::npos) << exported.run.output;
		// The stand-in's frame is a quarter of full scale.
		EXPECT_TRUE(std::any_of(exported.samples.begin(), exported.samples.end(),
		    [](int16_t sample) { return std::abs(sample) > 4000; }))
		    << exported.run.output;
	}
}
