// Every output kind of the command-line render on a volume that fills up during the render, and
// on one with room to spare: a failed render says so once and leaves only whole files, a
// finished one leaves files that decode. A movie or GIF whose frames were all rendered but that
// could not be finished says why.

#include "commandline/commandlinerenderer.h"

#include <gtest/gtest.h>

#include <expat.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app_test_util.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/render/exportsettings.h"
#include "lib_kovo/render/kovorendermgr.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_media/pictures/vd_imagefiles.h"

extern char** environ;
// The test programs' leak-checker suppressions, handed on to the program run as a child.
extern "C" const char* __lsan_default_suppressions();

namespace fs = std::filesystem;

namespace {

// The bundled sample's frame.
constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 360;
constexpr int32_t kFrames = 8;
constexpr size_t kPage = 4096;

// Whether the file is well-formed XML with an svg root.
bool IsSvg(const std::string& path)
{
	const std::string text = FileText(path);
	XML_Parser parser = XML_ParserCreate(nullptr);
	if (parser == nullptr)
		return false;
	std::string root;
	XML_SetUserData(parser, &root);
	XML_SetStartElementHandler(parser, [](void* data, const XML_Char* name, const XML_Char**) {
		auto* first = static_cast<std::string*>(data);
		if (first->empty())
			*first = name;
	});
	const bool parsed
	    = XML_Parse(parser, text.data(), static_cast<int>(text.size()), 1) == XML_STATUS_OK;
	XML_ParserFree(parser);
	return parsed && root == "svg";
}

bool IsImage(const std::string& path)
{
	VD_BaseImage image;
	return ReadImageFile(path.c_str(), &image) == 0 && image.Width() == kWidth
	    && image.Height() == kHeight;
}

// Every frame of the animation decodes.
bool IsGif(const std::string& path, int32_t frames)
{
	return ToolOutput("identify " + ShellQuoted(path) + " 2>/dev/null | wc -l")
	    == std::to_string(frames) + "\n";
}

bool IsMovie(const std::string& path, int32_t frames)
{
	return ToolOutput("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
	                  "stream=nb_read_frames -of csv=p=0 "
	           + ShellQuoted(path))
	    == std::to_string(frames) + "\n";
}

// What one render left behind.
struct Outcome {
	int status = -1;
	std::string out;
	std::string err;
	// Name and size of every file left in the output folder, copied to the kept folder.
	std::vector<std::pair<std::string, uintmax_t>> files;
};

void CollectFiles(const std::string& folder, const std::string& kept, Outcome& outcome)
{
	std::error_code ignored;
	fs::create_directories(kept, ignored);
	for (const fs::directory_entry& entry : fs::directory_iterator(folder, ignored)) {
		const std::string name = entry.path().filename().string();
		outcome.files.emplace_back(name, entry.file_size(ignored));
		fs::copy_file(
		    entry.path(), kept + "/" + name, fs::copy_options::overwrite_existing, ignored);
	}
	std::sort(outcome.files.begin(), outcome.files.end());
}

// Runs the work on a thread of its own that sees the folder as a fresh tmpfs of the size, in a
// mount namespace of that thread alone (children it starts share it), and collects the files
// before the volume goes. False when this process may not mount.
bool OnSmallVolume(const std::string& folder, size_t bytes, const std::string& kept,
    const std::function<int()>& work, Outcome& outcome)
{
	bool mounted = false;
	std::thread runner([&] {
		if (unshare(CLONE_NEWNS) != 0)
			return;
		// Nothing mounted here may reach the namespace the rest of the machine sees.
		if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
			return;
		const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
		if (mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
			return;
		mounted = true;
		outcome.status = work();
		CollectFiles(folder, kept, outcome);
		(void)umount2(folder.c_str(), MNT_DETACH);
	});
	runner.join();
	return mounted;
}

// The program run as a child with its output kept; with a limit, every file it writes stops at
// that size (the write fails with EFBIG rather than killing it).
int RunProgram(const std::vector<std::string>& words, const TempFolder& folder, Outcome& outcome,
    rlim_t fileLimit = RLIM_INFINITY)
{
	std::vector<std::string> all = {KOVO_PROGRAM};
	all.insert(all.end(), words.begin(), words.end());
	std::vector<char*> argv;
	for (std::string& word : all)
		argv.push_back(word.data());
	argv.push_back(nullptr);
	const std::string suppressions
	    = folder.Write("lsan_suppressions.txt", __lsan_default_suppressions());
	std::vector<std::string> environment;
	for (char** entry = environ; *entry != nullptr; entry++) {
		if (!std::string(*entry).starts_with("LSAN_OPTIONS="))
			environment.emplace_back(*entry);
	}
	environment.push_back("LSAN_OPTIONS=suppressions=" + suppressions);
	std::vector<char*> envp;
	for (std::string& entry : environment)
		envp.push_back(entry.data());
	envp.push_back(nullptr);

	const std::string outPath = folder.File("stdout.txt");
	const std::string errPath = folder.File("stderr.txt");
	const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
	const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
	const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
	int status = -1;
	if (in >= 0 && out >= 0 && err >= 0) {
		const pid_t child = fork();
		if (child == 0) {
			// Only calls that are safe between fork and exec.
			if (dup2(in, 0) < 0 || dup2(out, 1) < 1 || dup2(err, 2) < 2)
				_exit(126);
			if (fileLimit != RLIM_INFINITY) {
				signal(SIGXFSZ, SIG_IGN);
				const rlimit limit {fileLimit, fileLimit};
				if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
					_exit(126);
			}
			execve(argv[0], argv.data(), envp.data());
			_exit(127);
		}
		if (child > 0) {
			int waited = 0;
			while (waitpid(child, &waited, 0) < 0) { }
			status = WIFEXITED(waited) ? WEXITSTATUS(waited) : -1;
		}
	}
	for (int fd : {in, out, err}) {
		if (fd >= 0)
			close(fd);
	}
	outcome.out = FileText(outPath);
	outcome.err = FileText(errPath);
	return status;
}

// The render manager the program uses, driven as the program drives it, for the one output the
// command line has no switch for: a file per layer and frame.
int RenderLayersInProcess(
    const std::string& document, const std::string& outFolder, Outcome& outcome)
{
	CommandLineRenderer renderer(Arguments({"-render", document, "-format", "png", "-start", "1",
	                                 "-end", std::to_string(kFrames), "-outfolder", outFolder}),
	    false);
	if (renderer.ParseArguments() != 0)
		return -1;
	ExportSettings settings;
	if (renderer.ApplyToSettings(settings) != 0)
		return -1;
	settings.exportLayersIndividually = true;
	VD_Path savePath(renderer.BuildOutputPath(0, settings, ""));
	savePath.MakeAbsolute();
	settings.savePath = savePath;
	std::unique_ptr<KovoDoc> loaded;
	if (renderer.LoadDocument(document.c_str(), loaded, settings) != 0)
		return -1;
	VD_BaseImage frameImage;
	VD_BaseImage workImage;
	if (frameImage.Allocate(loaded->Width(), loaded->Height(), 32) != 0)
		return -1;
	settings.targetImage = &frameImage;
	settings.workImage = &workImage;
	KovoRenderMgr manager;
	(void)manager.Begin(&settings);
	while (manager.RenderNext()) { }
	int status = 0;
	if (manager.Failed()) {
		status = manager.FailureKind() == KovoRenderMgrBase::Failure::kWrite
		    ? CommandLineRenderer::kErrorCannotWrite
		    : CommandLineRenderer::kErrorRenderFailed;
		outcome.err = "Error (" + std::to_string(status) + "): " + manager.FailureText() + "\n";
	}
	return status;
}

struct OutputKind {
	const char* name;
	// The format switches; none for the file per layer, rendered in this process.
	std::vector<std::string> words;
	// Every name the output may leave, and how many a finished render leaves (0: one per drawn
	// layer and frame).
	const char* names;
	size_t count;
	bool (*decodes)(const std::string& path);
	// The movie back end writes a diagnostic line of its own when a write fails.
	bool diagnoses = false;
	// How the command line names a movie or GIF it could not finish; null for the frame files.
	const char* finishes = nullptr;
	// The GIF's frames wait in the image library until the file is finished, so a volume that
	// fills makes the finish fail.
	bool failsAtTheFinish = false;
};

const OutputKind kKinds[] = {
    {"ImagePerFrame", {"-format", "png"}, "sample_[0-9]{5}\\.png", kFrames, IsImage},
    {"ImagePerLayer", {}, "sample_[0-9]{3}_[0-9]{5}\\.png", 0, IsImage},
    {"LayeredImage", {"-format", "psd"}, "sample_[0-9]{5}\\.psd", kFrames, IsImage},
    {"Svg", {"-format", "svg"}, "sample_[0-9]{5}\\.svg", kFrames, IsSvg},
    {"Gif", {"-format", "gif"}, "sample\\.gif", 1,
        [](const std::string& path) { return IsGif(path, kFrames); }, false, "animated GIF", true},
    {"Movie", {"-format", "mp4", "-options", "MP4 (MPEG4-AAC)"}, "sample\\.mp4", 1,
        [](const std::string& path) { return IsMovie(path, kFrames); }, true, "movie"},
};

// What the command line says of a movie or GIF it could not finish.
std::string NotFinishedLine(const OutputKind& kind, const std::string& why, const std::string& path)
{
	return "Error (109): Unable to finish the " + std::string(kind.finishes) + " (" + why
	    + "): " + path + "\n";
}

// The bundled sample rendered through one output kind.
class FullVolume : public ::testing::TestWithParam<OutputKind> {
protected:
	static void SetUpTestSuite() { InitImageFiles(); }

	FullVolume()
	    : fCwd(fFolder.Path())
	{
		fDocument = fFolder.Write("sample.kovoproj", FileText(KOVO_SAMPLE));
	}

	// Renders into a fresh output folder on a volume of the given size, or with every file
	// limited to fileLimit bytes when no volume can be mounted (mounted says which).
	Outcome Render(size_t volume, rlim_t fileLimit, bool& mounted)
	{
		const OutputKind& kind = GetParam();
		Outcome outcome;
		const std::string out = fFolder.File("out");
		const std::string kept = fFolder.File("kept");
		std::error_code ignored;
		fs::remove_all(out, ignored);
		fs::remove_all(kept, ignored);
		fs::create_directories(out);
		const auto work = [&]() -> int {
			if (kind.words.empty())
				return RenderLayersInProcess(fDocument, out, outcome);
			std::vector<std::string> words = {
			    "-r", fDocument, "-start", "1", "-end", std::to_string(kFrames), "-outfolder", out};
			words.insert(words.end(), kind.words.begin(), kind.words.end());
			return RunProgram(words, fFolder, outcome, fileLimit);
		};
		mounted = false;
		if (volume > 0)
			mounted = OnSmallVolume(out, volume, kept, work, outcome);
		if (!mounted) {
			if (kind.words.empty() && fileLimit != RLIM_INFINITY) {
				// In this process the limit holds for the render only.
				rlimit saved {};
				(void)getrlimit(RLIMIT_FSIZE, &saved);
				const rlimit limit {std::min(fileLimit, saved.rlim_max), saved.rlim_max};
				void (*previous)(int) = signal(SIGXFSZ, SIG_IGN);
				(void)setrlimit(RLIMIT_FSIZE, &limit);
				outcome.status = work();
				(void)setrlimit(RLIMIT_FSIZE, &saved);
				signal(SIGXFSZ, previous);
			} else {
				outcome.status = work();
			}
			CollectFiles(out, kept, outcome);
		}
		return outcome;
	}

	TempFolder fFolder;
	CurrentFolder fCwd;
	std::string fDocument;
};

TEST_P(FullVolume, FailsOnceAndCleanlyWhenTheVolumeFillsAndDecodesWithRoom)
{
	const OutputKind& kind = GetParam();
	const std::regex names(kind.names);

	// With room to spare: exit 0, nothing printed, every file whole.
	bool mounted = false;
	const Outcome room = Render(size_t(64) << 20, RLIM_INFINITY, mounted);
	EXPECT_EQ(room.status, 0) << room.err;
	EXPECT_EQ(room.err, "");
	EXPECT_EQ(room.out, "");
	size_t pages = 0;
	uintmax_t largest = 0;
	for (const auto& [name, size] : room.files) {
		EXPECT_TRUE(std::regex_match(name, names)) << name;
		EXPECT_GT(size, 0u) << name;
		EXPECT_TRUE(kind.decodes(fFolder.File("kept/" + name))) << name;
		pages += static_cast<size_t>((size + kPage - 1) / kPage);
		largest = std::max(largest, size);
	}
	if (kind.count > 0) {
		EXPECT_EQ(room.files.size(), kind.count);
	} else {
		EXPECT_EQ(room.files.size() % kFrames, 0u);
		EXPECT_GT(room.files.size(), 0u);
	}

	// A volume of half the pages the output takes (or, where nothing can be mounted, files
	// that may grow to half the largest): the render fails part way.
	const size_t half = std::max<size_t>(1, pages / 2) * kPage;
	Outcome full = Render(half, RLIM_INFINITY, mounted);
	if (!mounted)
		full = Render(0, static_cast<rlim_t>(largest / 2), mounted);
	SCOPED_TRACE(mounted ? "tmpfs of " + std::to_string(half) + " bytes"
	                     : "files limited to " + std::to_string(largest / 2) + " bytes");
	EXPECT_EQ(full.status, CommandLineRenderer::kErrorCannotWrite);
	// One error line, the render's own; nothing else but the movie back end's diagnostic.
	std::string errors;
	std::string others;
	std::istringstream lines(full.err);
	for (std::string line; std::getline(lines, line);)
		(line.starts_with("Error (") ? errors : others) += line + "\n";
	EXPECT_TRUE(std::regex_match(errors, std::regex("Error \\(109\\): [^\n]+\n"))) << full.err;
	if (kind.failsAtTheFinish && room.files.size() == 1) {
		const std::string why = mounted ? "no space is left on the disk"
		                                : "the file grew larger than the system allows";
		EXPECT_EQ(errors, NotFinishedLine(kind, why, fFolder.File("out/" + room.files[0].first)));
	}
	if (!kind.diagnoses) {
		EXPECT_EQ(others, "");
	}
	EXPECT_EQ(full.out, "");
	// What is left is whole: frames written before the volume filled, never part of one, a
	// temporary file or an animation cut short.
	EXPECT_LT(full.files.size(), room.files.size());
	for (const auto& [name, size] : full.files) {
		EXPECT_TRUE(std::regex_match(name, names)) << name;
		EXPECT_GT(size, 0u) << name;
		EXPECT_TRUE(kind.decodes(fFolder.File("kept/" + name))) << name;
	}
}

INSTANTIATE_TEST_SUITE_P(OutputKinds, FullVolume, ::testing::ValuesIn(kKinds),
    [](const ::testing::TestParamInfo<OutputKind>& info) { return std::string(info.param.name); });

// The movie and the GIF, written one file at a time.
class FullVolumeAtTheFinish : public FullVolume { };

std::vector<OutputKind> FinishedKinds()
{
	std::vector<OutputKind> kinds;
	for (const OutputKind& kind : kKinds) {
		if (kind.finishes != nullptr)
			kinds.push_back(kind);
	}
	return kinds;
}

// Files that may grow to one byte short of the finished file: every frame is written, and only
// the last bytes (the movie's index, the GIF's trailer), written as the file is finished, fail.
TEST_P(FullVolumeAtTheFinish, AFileThatCannotBeFinishedSaysWhyAndLeavesNothing)
{
	const OutputKind& kind = GetParam();
	bool mounted = false;
	const Outcome room = Render(size_t(64) << 20, RLIM_INFINITY, mounted);
	ASSERT_EQ(room.status, 0) << room.err;
	ASSERT_EQ(room.files.size(), 1u);
	ASSERT_GT(room.files[0].second, 1u);

	const Outcome full = Render(0, static_cast<rlim_t>(room.files[0].second - 1), mounted);
	EXPECT_EQ(full.status, CommandLineRenderer::kErrorCannotWrite);
	std::string errors;
	std::istringstream lines(full.err);
	for (std::string line; std::getline(lines, line);) {
		if (line.starts_with("Error ("))
			errors += line + "\n";
	}
	EXPECT_EQ(errors,
	    NotFinishedLine(kind, "the file grew larger than the system allows",
	        fFolder.File("out/" + room.files[0].first)));
	EXPECT_EQ(full.out, "");
	// Neither the file nor the temporary one it was written as.
	for (const auto& [name, size] : full.files)
		ADD_FAILURE() << name << " (" << size << " bytes) is left";
}

INSTANTIATE_TEST_SUITE_P(OutputKinds, FullVolumeAtTheFinish, ::testing::ValuesIn(FinishedKinds()),
    [](const ::testing::TestParamInfo<OutputKind>& info) { return std::string(info.param.name); });

} // namespace
