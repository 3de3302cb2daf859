// Sounds at rates other than the soundtrack's 44,100 Hz, each played by a document's audio layer,
// exported by the program as a MOV with PCM sound and read back by ffmpeg: a tone carries
// nothing else within 60 dB, and FLAC, Ogg and MP3 sounds at 22,050 to 96,000 Hz match
// libswresample's own conversion of the same files (ffmpeg's aresample). The exports run side
// by side.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app_test_util.h"
#include "hostile_render.h"
#include "sound_scene.h"
#include "support/skip_missing.h"
#include "support/sound_spectrum.h"

#include "lib_kovo/audio/audiolayer.h"
#include "lib_kovo/document/kovodoc.h"

// Named, so that nothing here meets a name of the files built in one batch with this one.
namespace soundrate_test {

constexpr int32_t kSoundtrackRate = 44100;

bool ToolsInstalled()
{
	return std::system("command -v sox >/dev/null 2>&1 && command -v ffmpeg >/dev/null 2>&1") == 0;
}

// Interleaved little-endian 32-bit floats.
std::vector<float> FloatsOf(const std::string& bytes)
{
	std::vector<float> values(bytes.size() / sizeof(float));
	if (!values.empty())
		std::memcpy(values.data(), bytes.data(), values.size() * sizeof(float));
	return values;
}

std::vector<float> LeftOf(const std::vector<float>& stereo)
{
	std::vector<float> left(stereo.size() / 2);
	for (size_t i = 0; i < left.size(); i++)
		left[i] = stereo[2 * i];
	return left;
}

// A sound's stereo floats as ffmpeg decodes it, converted to rate by ffmpeg only when given.
std::vector<float> DecodedByFfmpeg(const std::string& path, const std::string& filter = "")
{
	return FloatsOf(ToolOutput("ffmpeg -v error -i " + ShellQuoted(path) + " -map 0:a:0 "
	    + (filter.empty() ? "" : "-af " + filter + " ") + "-f f32le -acodec pcm_f32le -ac 2 -"));
}

// One export: the sound played, the folder it is made in, and what came out.
struct RateExport {
	std::string name;
	std::unique_ptr<TempFolder> folder = std::make_unique<TempFolder>();
	HostileRun run;
	int32_t rate = 0;
	std::vector<float> samples;
};

// Exports frames 1 to 24 of the scene as a MOV whose sound is PCM, and reads the sound back.
void Export(RateExport& exported)
{
	const TempFolder& folder = *exported.folder;
	const std::string out = folder.Folder("out");
	exported.run = RunRender({KOVO_PROGRAM, "-r", folder.File("scene.kovoproj"), "-format", "mov",
	                             "-options", "MOV (PNG alpha-PCM)", "-start", "1", "-end", "24",
	                             "-outfolder", out},
	    folder.File("export.log"));
	const std::string movie = out + "/scene.mov";
	exported.rate = std::atoi(ToolOutput("ffprobe -v error -select_streams a:0 -show_entries "
	                                     "stream=sample_rate -of csv=p=0 "
	    + ShellQuoted(movie))
	                              .c_str());
	exported.samples = DecodedByFfmpeg(movie);
}

void ExportSideBySide(std::vector<RateExport>& exports)
{
	std::vector<std::thread> threads;
	for (RateExport& exported : exports)
		threads.emplace_back([&exported] { Export(exported); });
	for (std::thread& thread : threads)
		thread.join();
}

bool Exported(const RateExport& exported)
{
	EXPECT_TRUE(exported.run.ran) << exported.run.output;
	EXPECT_EQ(exported.run.status, 0) << exported.run.output;
	EXPECT_EQ(exported.rate, kSoundtrackRate) << exported.run.output;
	// The movie's second of sound (24 frames), in the window the measures take.
	EXPECT_GE(exported.samples.size(), size_t(2 * 40000)) << exported.run.output;
	return exported.run.ran && exported.run.status == 0 && exported.rate == kSoundtrackRate
	    && exported.samples.size() >= size_t(2 * 40000);
}

} // namespace soundrate_test

using namespace soundrate_test;

// A 9 kHz sine at each rate, as cameras, phones and old games record: the export holds the tone
// and every other component at least 60 dB below it (stepping through the samples put 13,050 Hz
// at -2.5 dB into the 22,050 Hz one).
TEST(RenderSoundRate, AToneAtAnotherRateExportsWithNothingElseWithinSixtyDecibels)
{
	if (!ToolsInstalled())
		KOVO_SKIP_MISSING() << "sox or ffmpeg is not installed (scripts/install-deps)";
	std::vector<RateExport> exports;
	for (const int32_t rate : {22050, 32000, 48000, 96000}) {
		RateExport& exported = exports.emplace_back();
		exported.name = std::to_string(rate) + " Hz";
		const std::string tone = exported.folder->File("tone.wav");
		const std::string command = "sox -V0 -n -r " + std::to_string(rate) + " -c 2 -b 16 "
		    + ShellQuoted(tone) + " synth 2 sine 9000 vol 0.5";
		ASSERT_EQ(std::system(command.c_str()), 0) << command;
		ASSERT_EQ(SaveSoundScene(*exported.folder, tone, "Sound"), 0) << tone;
	}
	ExportSideBySide(exports);
	for (const RateExport& exported : exports) {
		SCOPED_TRACE(exported.name);
		if (!Exported(exported))
			continue;
		// From 0.1 s, clear of the start.
		const ToneSpectrum spectrum = MeasureTone(LeftOf(exported.samples), kSoundtrackRate, 4410);
		std::printf("[ figures  ] %s: tone %.0f Hz, then %.0f Hz at %.1f dB\n",
		    exported.name.c_str(), spectrum.toneHz, spectrum.otherHz, spectrum.otherDb);
		EXPECT_NEAR(spectrum.toneHz, 9000, 3);
		EXPECT_LT(spectrum.otherDb, -60)
		    << spectrum.otherHz << " Hz at " << spectrum.otherDb << " dB";
	}
}

// Music-like sounds (chords, a sweep, a tremolo and noise, the two sides unlike) stored as FLAC,
// Ogg Vorbis and MP3 at each rate the format takes: the export correlates at least 0.999 with
// ffmpeg's decoding of the same file converted by libswresample.
TEST(RenderSoundRate, RealSoundsAtOtherRatesExportAsLibswresampleConvertsThem)
{
	if (!ToolsInstalled())
		KOVO_SKIP_MISSING() << "sox or ffmpeg is not installed (scripts/install-deps)";
	const std::string left = "0.2*sin(2*PI*220*t)+0.12*sin(2*PI*330.4*t)+0.08*sin(2*PI*1318*t)"
	                         "*sin(2*PI*3*t)+0.1*sin(2*PI*(300+3000*t)*t)+0.04*(2*random(0)-1)";
	const std::string right = "0.2*sin(2*PI*277.2*t)+0.1*sin(2*PI*5000*t)*(0.5+0.5*sin(2*PI*2*t))"
	                          "+0.06*sin(2*PI*7040*t)+0.05*(2*random(1)-1)";
	const struct {
		const char* extension;
		const char* codec;
		std::vector<int32_t> rates;
	} kinds[] = {
	    {"flac", "-c:a flac", {22050, 32000, 48000, 96000}},
	    {"ogg", "-c:a libvorbis -q:a 6", {22050, 32000, 48000, 96000}},
	    // MPEG audio stops at 48,000 Hz.
	    {"mp3", "-c:a libmp3lame -b:a 192k", {22050, 32000, 48000}},
	};
	std::vector<RateExport> exports;
	std::vector<std::string> sources;
	for (const auto& kind : kinds) {
		for (const int32_t rate : kind.rates) {
			RateExport& exported = exports.emplace_back();
			exported.name = std::string(kind.extension) + " at " + std::to_string(rate) + " Hz";
			const std::string sound = exported.folder->File(std::string("sound.") + kind.extension);
			const std::string command = "ffmpeg -v error -f lavfi -i \"aevalsrc=exprs='" + left
			    + "|" + right + "':s=" + std::to_string(rate) + ":d=1.5\" " + kind.codec + " "
			    + ShellQuoted(sound);
			ASSERT_EQ(std::system(command.c_str()), 0) << command;
			ASSERT_EQ(SaveSoundScene(*exported.folder, sound, "Sound"), 0) << sound;
			sources.push_back(sound);
		}
	}
	ExportSideBySide(exports);
	for (size_t i = 0; i < exports.size(); i++) {
		const RateExport& exported = exports[i];
		SCOPED_TRACE(exported.name);
		if (!Exported(exported))
			continue;
		const std::vector<float> reference
		    = DecodedByFfmpeg(sources[i], "aresample=" + std::to_string(kSoundtrackRate));
		// The sound lasts beyond the export.
		ASSERT_GE(reference.size(), exported.samples.size());
		const double correlation
		    = Correlation(exported.samples, reference, exported.samples.size());
		std::printf("[ figures  ] %s: correlation %.6f\n", exported.name.c_str(), correlation);
		EXPECT_GE(correlation, 0.999);
	}
}
