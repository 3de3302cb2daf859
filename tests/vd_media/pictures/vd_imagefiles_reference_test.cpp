// Other people's pictures read by the program and by a reference reader (ImageMagick's
// `convert`): every file the reference reads without a word is read and its pixels agree within
// the rounding of a colour conversion; a file the reference refuses or warns of is refused with
// a reason or read; none ends, hangs or floods the reading process. Each file is read in a child
// of its own under a time and memory bound, so a fault costs that file only.
//
// The files kept in data/reference (see ORIGIN.txt there) are checked on every run.
// KOVO_REFERENCE_IMAGES=<folder> runs a whole folder the same way after them and prints the
// counts, failing only on faults and hangs (KOVO_REFERENCE_STRICT=1: on every disagreement).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "vd_media/media/media_temp_dir.h"
#include "support/child_wait.h"
#include "support/sanitizer_build.h"

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_media/pictures/vd_imagefiles.h"
#include "vd_media/media/vd_unloadablemedia.h"

extern char** environ;

namespace {

const std::filesystem::path kReferenceKept
    = std::filesystem::path(KOVO_TESTS_SOURCE) / "vd_media/data" / "reference";

// Premultiplied channels and alpha may differ this much: 16 bits made 8 by truncation against
// rounding, a straight colour unpremultiplied from 8 bits, YCbCr arithmetic.
constexpr int kReferenceTolerance = 3;

struct ReferencePicture {
	bool read = false;
	std::string why;
	int width = 0;
	int height = 0;
	// 0xAARRGGBB words, straight alpha.
	std::vector<uint32_t> pixels;
};

std::string ReferenceFileBytes(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	std::stringstream text;
	text << in.rdbuf();
	return text.str();
}

// The reference's reading: its first image as 8-bit RGBA in a PAM file; `clean` when it said
// nothing while reading.
ReferencePicture ReferenceReaderRead(const std::string& file, const MediaTempDir& scratch, bool& clean)
{
	ReferencePicture picture;
	clean = false;
	const std::string out = scratch.File("reference.pam");
	const std::string log = scratch.File("reference.log");
	std::filesystem::remove(out);
	std::vector<std::string> words = {"convert", file + "[0]", "-colorspace", "sRGB", "-depth", "8",
	    "-type", "TrueColorAlpha", "PAM:" + out};
	// The reference keeps a Targa file's rows in the order stored and only notes the corner they
	// start from; the picture is the one that corner gives.
	std::string extension = std::filesystem::path(file).extension().string();
	std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
	if (extension == ".tga")
		words.insert(words.begin() + 2, "-auto-orient");
	std::vector<char*> argv;
	for (std::string& word : words)
		argv.push_back(word.data());
	argv.push_back(nullptr);
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
	posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
	pid_t child = 0;
	const int spawned = posix_spawnp(&child, "convert", &actions, nullptr, argv.data(), environ);
	posix_spawn_file_actions_destroy(&actions);
	if (spawned != 0)
		return picture;
	int status = 0;
	rusage usage {};
	if (!WaitForChildUntil(child, std::chrono::steady_clock::now() + std::chrono::seconds(60),
	        status, usage)) {
		picture.why = "the reference reader did not finish";
		return picture;
	}
	const std::string said = ReferenceFileBytes(log);
	const std::string pam = ReferenceFileBytes(out);
	// "P7\nWIDTH w\nHEIGHT h\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n" then the pixels.
	const size_t end = pam.find("ENDHDR\n");
	if (!WIFEXITED(status) || end == std::string::npos) {
		picture.why = said;
		return picture;
	}
	std::istringstream header(pam.substr(0, end));
	std::string word;
	int depth = 0;
	while (header >> word) {
		if (word == "WIDTH")
			header >> picture.width;
		else if (word == "HEIGHT")
			header >> picture.height;
		else if (word == "DEPTH")
			header >> depth;
	}
	const size_t count = size_t(picture.width) * size_t(picture.height);
	const size_t start = end + 7;
	if (depth != 4 || count == 0 || pam.size() < start + count * 4) {
		picture.why = "the reference wrote no RGBA picture";
		return picture;
	}
	picture.pixels.resize(count);
	for (size_t i = 0; i < count; i++) {
		const auto* p = reinterpret_cast<const uint8_t*>(pam.data() + start + i * 4);
		picture.pixels[i] = uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
	}
	picture.read = true;
	clean = WEXITSTATUS(status) == 0 && said.empty();
	picture.why = said;
	return picture;
}

enum class ReadOutcome { kRead, kRefused, kFault, kHang };

// The program's reading, in a child bounded in time, processor time and memory.
ReadOutcome ProgramRead(const std::string& file, const MediaTempDir& scratch, ReferencePicture& picture)
{
	const std::string out = scratch.File("ours.bin");
	std::filesystem::remove(out);
	std::fflush(nullptr);
	const pid_t child = fork();
	if (child == 0) {
		// Four times the largest picture's pixels, and the program's own libraries besides. The
		// sanitizer's shadow already holds far more address space than that: there the decode
		// wall's bound, counted from what the process holds, is the only one.
		if (!kAddressSanitizerBuild) {
			const rlim_t memory = rlim_t(3) << 30;
			const rlimit space {memory, memory};
			setrlimit(RLIMIT_AS, &space);
		}
		const rlimit cpu {60, 60};
		setrlimit(RLIMIT_CPU, &cpu);
		const int quiet = open("/dev/null", O_WRONLY);
		dup2(quiet, 1);
		dup2(quiet, 2);
		// As an image layer loads it, which says why it refuses a file.
		VD_BaseImage image;
		const int32_t status = LoadImageFile(file.c_str(), &image, 0, false, nullptr, false);
		std::ofstream result(out, std::ios::binary);
		const VD_PixelBuffer& buffer = *image.Buffer();
		const int32_t width = status == 0 && image.HasPixels() ? buffer.width : 0;
		const int32_t height = status == 0 && image.HasPixels() ? buffer.height : 0;
		const std::string why = LastUnloadableMediaReason();
		result.write(reinterpret_cast<const char*>(&status), 4);
		result.write(reinterpret_cast<const char*>(&width), 4);
		result.write(reinterpret_cast<const char*>(&height), 4);
		for (int32_t y = 0; y < height; y++)
			result.write(reinterpret_cast<const char*>(buffer.data + ptrdiff_t(y) * buffer.rowBytes),
			    std::streamsize(width) * 4);
		result << why;
		result.close();
		_exit(result ? 0 : 3);
	}
	int status = 0;
	rusage usage {};
	if (child < 0
	    || !WaitForChildUntil(
	        child, std::chrono::steady_clock::now() + std::chrono::seconds(90), status, usage))
		return ReadOutcome::kHang;
	if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
		picture.why = WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
		                                  : "exit " + std::to_string(WEXITSTATUS(status));
		return ReadOutcome::kFault;
	}
	const std::string bytes = ReferenceFileBytes(out);
	if (bytes.size() < 12)
		return ReadOutcome::kFault;
	int32_t result = 0;
	std::memcpy(&result, bytes.data(), 4);
	std::memcpy(&picture.width, bytes.data() + 4, 4);
	std::memcpy(&picture.height, bytes.data() + 8, 4);
	const size_t count = size_t(picture.width) * size_t(picture.height);
	if (bytes.size() < 12 + count * 4)
		return ReadOutcome::kFault;
	picture.pixels.resize(count);
	if (count > 0)
		std::memcpy(picture.pixels.data(), bytes.data() + 12, count * 4);
	picture.why = bytes.substr(12 + count * 4);
	if (result != 0 || count == 0) {
		if (picture.why.empty())
			picture.why = "status " + std::to_string(result);
		return ReadOutcome::kRefused;
	}
	picture.read = true;
	return ReadOutcome::kRead;
}

// Empty when the pictures agree, else how they differ. Colour is compared premultiplied: the
// colour of a nearly clear pixel means little, and that of a clear one nothing.
std::string PictureDifference(const ReferencePicture& ours, const ReferencePicture& reference)
{
	if (ours.width != reference.width || ours.height != reference.height)
		return "size " + std::to_string(ours.width) + " x " + std::to_string(ours.height)
		    + " against " + std::to_string(reference.width) + " x "
		    + std::to_string(reference.height);
	int worst = 0;
	size_t at = 0;
	double total = 0;
	for (size_t i = 0; i < ours.pixels.size(); i++) {
		const uint32_t a = ours.pixels[i];
		const uint32_t b = reference.pixels[i];
		const int alphaA = int(a >> 24);
		const int alphaB = int(b >> 24);
		int most = std::abs(alphaA - alphaB);
		for (int shift = 0; shift < 24; shift += 8) {
			const int ca = int((a >> shift) & 0xFF) * alphaA / 255;
			const int cb = int((b >> shift) & 0xFF) * alphaB / 255;
			most = std::max(most, std::abs(ca - cb));
		}
		total += most;
		if (most > worst) {
			worst = most;
			at = i;
		}
	}
	if (worst <= kReferenceTolerance)
		return {};
	char text[160];
	std::snprintf(text, sizeof(text),
	    "differs by up to %d at (%zu, %zu), %.2f on average: ours 0x%08X, reference 0x%08X", worst,
	    at % size_t(ours.width), at / size_t(ours.width), total / double(ours.pixels.size()),
	    ours.pixels[at], reference.pixels[at]);
	return text;
}

bool ReadByImageDoor(const std::filesystem::path& file)
{
	std::string extension = file.extension().string();
	std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
	for (const char* kind : {".png", ".jpg", ".jpeg", ".bmp", ".tga", ".tif", ".tiff", ".webp",
	         ".exr", ".psd"}) {
		if (extension == kind)
			return true;
	}
	return false;
}

struct ReferenceTally {
	int agree = 0;
	int differ = 0;
	int referenceRefuses = 0;
	int weRefuse = 0;
	int faults = 0;
	std::vector<std::string> differences;
	std::vector<std::string> refusals;
	std::vector<std::string> faultsSeen;
	std::map<std::string, int> referenceRefusesAndWe;
};

ReferenceTally RunReferenceFolder(const std::filesystem::path& folder)
{
	ReferenceTally tally;
	MediaTempDir scratch;
	std::vector<std::filesystem::path> files;
	for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
		if (entry.is_regular_file() && ReadByImageDoor(entry.path()))
			files.push_back(entry.path());
	}
	std::sort(files.begin(), files.end());
	for (const std::filesystem::path& file : files) {
		const std::string name = file.filename().string();
		bool clean = false;
		const ReferencePicture reference = ReferenceReaderRead(file.string(), scratch, clean);
		ReferencePicture ours;
		const ReadOutcome outcome = ProgramRead(file.string(), scratch, ours);
		if (outcome == ReadOutcome::kFault || outcome == ReadOutcome::kHang) {
			tally.faults++;
			tally.faultsSeen.push_back(name + ": "
			    + (outcome == ReadOutcome::kHang ? std::string("did not finish") : ours.why));
			continue;
		}
		if (!clean) {
			tally.referenceRefuses++;
			tally.referenceRefusesAndWe[outcome == ReadOutcome::kRead ? "we read" : "we refuse"]++;
			continue;
		}
		if (outcome == ReadOutcome::kRefused) {
			tally.weRefuse++;
			tally.refusals.push_back(name + ": " + ours.why);
			continue;
		}
		const std::string difference = PictureDifference(ours, reference);
		if (difference.empty()) {
			tally.agree++;
		} else {
			tally.differ++;
			tally.differences.push_back(name + ": " + difference);
		}
	}
	return tally;
}

void PrintTally(const ReferenceTally& tally)
{
	std::printf("[ counts   ] read & agree %d, read & differ %d, reference refuses or warns %d "
	            "(we read %d, we refuse %d), we refuse %d, faults or hangs %d\n",
	    tally.agree, tally.differ, tally.referenceRefuses,
	    tally.referenceRefusesAndWe.count("we read") ? tally.referenceRefusesAndWe.at("we read") : 0,
	    tally.referenceRefusesAndWe.count("we refuse") ? tally.referenceRefusesAndWe.at("we refuse")
	                                                   : 0,
	    tally.weRefuse, tally.faults);
	for (const std::string& line : tally.differences)
		std::printf("[ differ   ] %s\n", line.c_str());
	for (const std::string& line : tally.refusals)
		std::printf("[ refuse   ] %s\n", line.c_str());
	for (const std::string& line : tally.faultsSeen)
		std::printf("[ fault    ] %s\n", line.c_str());
}

class ImageFilesReferenceTest : public ::testing::Test {
protected:
	static void SetUpTestSuite() { InitImageFiles(); }
};

} // namespace

TEST_F(ImageFilesReferenceTest, OtherPeoplesFilesReadAsTheReferenceReadsThem)
{
	ASSERT_TRUE(std::filesystem::is_directory(kReferenceKept));
	const ReferenceTally kept = RunReferenceFolder(kReferenceKept);
	PrintTally(kept);
	EXPECT_GT(kept.agree, 0);
	EXPECT_EQ(kept.differ, 0);
	EXPECT_EQ(kept.weRefuse, 0);
	EXPECT_EQ(kept.faults, 0);

	const char* folder = std::getenv("KOVO_REFERENCE_IMAGES");
	if (folder == nullptr || folder[0] == '\0')
		return;
	SCOPED_TRACE(folder);
	const ReferenceTally tally = RunReferenceFolder(folder);
	PrintTally(tally);
	EXPECT_EQ(tally.faults, 0);
	const char* strict = std::getenv("KOVO_REFERENCE_STRICT");
	if (strict != nullptr && std::strcmp(strict, "1") == 0) {
		EXPECT_EQ(tally.differ, 0);
		EXPECT_EQ(tally.weRefuse, 0);
	}
}
