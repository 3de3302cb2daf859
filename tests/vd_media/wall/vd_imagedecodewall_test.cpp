// The decode wall: what a decode leaves in the decoding process comes back whole; a decode that
// crashes, spins, stalls or takes memory past the bound costs its file only, refused with why, and
// the next picture is read; the decoding process holds none of the program's descriptors.
#include "vd_media/wall/vd_imagedecodewall.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "vd_media/media/media_temp_dir.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_media/wall/vd_decoderpool.h"
#include "vd_media/pictures/vd_imagefiles.h"
#include "vd_media/pictures/vd_pngwriter.h"

namespace {

// The decoding processes this program starts serve the tests' behaviours.
const bool kHooksOn = setenv(kDecoderTestHooksVariable, "1", 1) == 0;

// An image with bookkeeping of its own, as the image cache's are: the pixels must arrive through
// its Allocate.
class CountingImage : public VD_BaseImage {
public:
	int32_t Allocate(int32_t width, int32_t height, int32_t depth) override
	{
		fAllocations++;
		return VD_BaseImage::Allocate(width, height, depth);
	}
	int fAllocations = 0;
};

uint32_t PatternAt(int32_t x, int32_t y)
{
	return 0xFF000000u | uint32_t(x * 7919 + y * 104729);
}

// Short enough that a spinning decode costs a second, not the default's.
constexpr VD_ImageDecodeBounds kTestBounds {1, 20000, uint64_t(256) << 20};

VD_DecodeRequest Hook(VD_DecodeTestHook hook, int32_t side = 0)
{
	VD_DecodeRequest request;
	request.reader = VD_DecodeReader::kTestHook;
	request.format = int32_t(hook);
	request.maxSize = side;
	return request;
}

// Where descriptor points in process pid, "" when it is not open.
std::string Target(pid_t pid, const std::string& descriptor)
{
	std::error_code error;
	const auto target = std::filesystem::read_symlink(
	    "/proc/" + std::to_string(pid) + "/fd/" + descriptor, error);
	return error ? std::string() : target.string();
}

// The descriptors of process pid, by number, and where each points.
std::vector<std::pair<std::string, std::string>> Descriptors(pid_t pid)
{
	std::vector<std::pair<std::string, std::string>> found;
	std::error_code error;
	for (const auto& entry :
	     std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
		const std::string number = entry.path().filename().string();
		found.emplace_back(number, Target(pid, number));
	}
	return found;
}

// The decoding process that holds the memory file of a request in hand, waiting for one to
// take it; 0 when none did in time.
pid_t DecoderInARequest()
{
	for (int look = 0; look < 1000; look++) {
		for (const pid_t pid : DecoderProcesses()) {
			for (const auto& [number, target] : Descriptors(pid)) {
				if (target.find("kovo-shared-block") != std::string::npos)
					return pid;
			}
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
	return 0;
}

// Ends process pid and waits until it has ended (left for its parent to reap).
void EndProcess(pid_t pid)
{
	(void)kill(pid, SIGKILL);
	for (int look = 0; look < 1000; look++) {
		std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
		std::string text;
		std::getline(stat, text);
		const size_t close = text.rfind(')');
		if (!stat || close == std::string::npos || close + 2 >= text.size() || text[close + 2] == 'Z')
			return;
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
}

// A PNG of 6 x 5 pixels, written by the program's writer.
std::string WritePicture(const MediaTempDir& dir)
{
	VD_BaseImage pattern;
	EXPECT_EQ(pattern.Allocate(6, 5, 32), 0);
	for (int32_t y = 0; y < 5; y++) {
		auto* row = reinterpret_cast<uint32_t*>(pattern.RowAddress(y));
		for (int32_t x = 0; x < 6; x++)
			row[x] = PatternAt(x, y);
	}
	const std::string path = dir.File("next.png");
	EXPECT_EQ(WritePngFile(path.c_str(), *pattern.Buffer()), 0);
	return path;
}

// The mappings of process pid ("self" for this one) of the memory files pictures come back in,
// by start address, with their sizes.
std::vector<std::pair<uintptr_t, uint64_t>> PixelMappings(const std::string& pid)
{
	std::vector<std::pair<uintptr_t, uint64_t>> found;
	std::ifstream maps("/proc/" + pid + "/maps");
	std::string line;
	while (std::getline(maps, line)) {
		unsigned long long from = 0;
		unsigned long long to = 0;
		if (line.find("/memfd:kovo-shared-block") != std::string::npos
		    && std::sscanf(line.c_str(), "%llx-%llx", &from, &to) == 2)
			found.emplace_back(uintptr_t(from), uint64_t(to - from));
	}
	return found;
}

// Whether address lies in one of this process's mappings of a picture's memory file.
bool InPixelMapping(const void* address)
{
	const auto at = reinterpret_cast<uintptr_t>(address);
	for (const auto& [from, size] : PixelMappings("self")) {
		if (at >= from && at < from + size)
			return true;
	}
	return false;
}

// A smooth picture (it compresses quickly), every pixel its own.
uint32_t SmoothAt(int32_t x, int32_t y)
{
	return 0xFF000000u | (uint32_t(x & 255) << 16) | (uint32_t(y & 255) << 8) | uint32_t((x / 256 + y / 256 * 16) & 255);
}

} // namespace

// A picture past the memory file a decoding process keeps comes back in the memory it was decoded
// in, taken over by the image rather than copied, pixel for pixel. Neither side keeps a mapping of
// it once the image is gone, and the next picture is read as before.
TEST(ImageDecodeWallTest, ALargePictureIsTakenOverWhereItWasDecoded)
{
	ASSERT_TRUE(kHooksOn);
	// Just past the memory file kept.
	constexpr int32_t kWidth = 3300;
	constexpr int32_t kHeight = 3000;
	static_assert(uint64_t(kWidth) * 4 * kHeight > kDecoderKeptPixelsMost);
	MediaTempDir dir;
	const std::string large = dir.File("large.png");
	{
		VD_BaseImage picture;
		ASSERT_EQ(picture.Allocate(kWidth, kHeight, 32), 0);
		for (int32_t y = 0; y < kHeight; y++) {
			auto* row = reinterpret_cast<uint32_t*>(picture.RowAddress(y));
			for (int32_t x = 0; x < kWidth; x++)
				row[x] = SmoothAt(x, y);
		}
		ASSERT_EQ(WritePngFile(large.c_str(), *picture.Buffer()), 0);
	}
	const std::string next = WritePicture(dir);
	struct Case {
		const char* label;
		// Reads the large picture into image, its pixels by x and y.
		std::function<int32_t(CountingImage& image)> read;
		std::function<uint32_t(int32_t x, int32_t y)> pixel;
		int32_t width;
		int32_t height;
	};
	const Case cases[] = {
	    {"a PNG read as a layer's picture is",
	        [&large](CountingImage& image) { return ReadImageFile(large.c_str(), &image); },
	        SmoothAt, kWidth, kHeight},
	    {"a decode's picture",
	        [](CountingImage& image) {
		        return VD_ImageDecodeWall::Run(Hook(VD_DecodeTestHook::kPattern, 3200), image, -1).status;
	        },
	        PatternAt, 3200, 3200},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.label);
		// One mapping of the kept memory file for each decoding process at most, and no more.
		const size_t mappedBefore = PixelMappings("self").size();
		for (int round = 0; round < 2; round++) {
			const uint8_t* pixels = nullptr;
			{
				CountingImage image;
				ASSERT_EQ(c.read(image), kImageRead);
				// Through the image's own Allocate, as every picture's pixels come.
				EXPECT_EQ(image.fAllocations, 1);
				ASSERT_EQ(image.Width(), c.width);
				ASSERT_EQ(image.Height(), c.height);
				pixels = image.Pixels();
				EXPECT_TRUE(InPixelMapping(pixels));
				int64_t wrong = 0;
				for (int32_t y = 0; y < c.height; y++) {
					const auto* row = reinterpret_cast<const uint32_t*>(image.RowAddress(y));
					for (int32_t x = 0; x < c.width; x++)
						wrong += row[x] != c.pixel(x, y);
				}
				EXPECT_EQ(wrong, 0);
				// The decoding process let go of it before it answered.
				for (const pid_t pid : DecoderProcesses()) {
					for (const auto& [from, size] : PixelMappings(std::to_string(pid)))
						EXPECT_LE(size, kDecoderKeptPixelsMost) << "decoding process " << pid;
				}
			}
			EXPECT_FALSE(InPixelMapping(pixels));
			EXPECT_LE(PixelMappings("self").size(), std::max<size_t>(mappedBefore, DecoderProcesses().size()));
			VD_BaseImage after;
			ASSERT_EQ(ReadImageFile(next.c_str(), &after), kImageRead);
			EXPECT_EQ(after.Width(), 6);
			EXPECT_EQ(*reinterpret_cast<const uint32_t*>(after.PixelAddress(5, 4)), PatternAt(5, 4));
		}
	}
}

// The memory file pictures come back in can grow but never shrink, and its seals cannot change:
// a decoding process gone wrong cannot take pages from under the program's mapping of it (the
// program would fault reading them). So too the file handed out after a large picture took one.
TEST(ImageDecodeWallTest, ThePixelsFileCannotShrinkUnderTheProgram)
{
	ASSERT_TRUE(kHooksOn);
	VD_BaseImage large;
	ASSERT_EQ(VD_ImageDecodeWall::Run(Hook(VD_DecodeTestHook::kPattern, 3200), large, -1).status, kImageRead);
	for (const pid_t pid : DecoderProcesses())
		EndProcess(pid);
	VD_ImageDecodeWall::Answer stalled;
	std::thread reader([&stalled] {
		VD_BaseImage image;
		VD_ImageDecodeBounds bounds;
		bounds.wallMilliseconds = 600000;
		stalled = VD_ImageDecodeWall::Run(Hook(VD_DecodeTestHook::kWait), image, -1, bounds);
	});
	const pid_t decoder = DecoderInARequest();
	int block = -1;
	for (const auto& [number, target] : decoder != 0 ? Descriptors(decoder) : decltype(Descriptors(0)) {}) {
		if (block < 0 && target.rfind("/memfd:kovo-shared-block", 0) == 0)
			block = open(("/proc/" + std::to_string(decoder) + "/fd/" + number).c_str(), O_RDWR | O_CLOEXEC);
	}
	const int seals = block >= 0 ? fcntl(block, F_GET_SEALS) : -1;
	const bool grew = block >= 0 && ftruncate(block, 65536) == 0;
	const bool shrank = block >= 0 && ftruncate(block, 4096) == 0;
	const bool unsealed = block >= 0 && fcntl(block, F_ADD_SEALS, F_SEAL_WRITE) == 0;
	if (block >= 0)
		close(block);
	if (decoder != 0)
		(void)kill(decoder, SIGKILL);
	reader.join();
	ASSERT_NE(decoder, 0);
	ASSERT_GE(block, 0);
	EXPECT_EQ(seals & (F_SEAL_SHRINK | F_SEAL_SEAL), F_SEAL_SHRINK | F_SEAL_SEAL);
	EXPECT_TRUE(grew);
	EXPECT_FALSE(shrank);
	EXPECT_FALSE(unsealed);
	EXPECT_EQ(stalled.status, kImageRefused);
	// The picture taken over is the program's, whatever became of the process.
	EXPECT_EQ(*reinterpret_cast<const uint32_t*>(large.PixelAddress(3199, 3199)), PatternAt(3199, 3199));
}

TEST(ImageDecodeWallTest, PixelsAnswerAndFlagsComeBackFromTheDecoder)
{
	ASSERT_TRUE(kHooksOn);
	// Large enough that the shared pages are let go in several steps while they are copied.
	constexpr int32_t kSide = 1700;
	CountingImage image;
	const VD_ImageDecodeWall::Answer answer
	    = VD_ImageDecodeWall::Run(Hook(VD_DecodeTestHook::kPattern, kSide), image, -1, kTestBounds);
	ASSERT_EQ(answer.status, kImageRead) << answer.why;
	EXPECT_EQ(answer.why, "shown, but cut short");
	EXPECT_EQ(answer.flags, 5u);
	EXPECT_EQ(image.fAllocations, 1);
	ASSERT_EQ(image.Width(), kSide);
	ASSERT_EQ(image.Height(), kSide);
	int wrong = 0;
	for (int32_t y = 0; y < kSide; y++) {
		const auto* row = reinterpret_cast<const uint32_t*>(image.RowAddress(y));
		for (int32_t x = 0; x < kSide; x++)
			wrong += row[x] != PatternAt(x, y);
	}
	EXPECT_EQ(wrong, 0);
}

// Each failure costs its request only: the picture asked for next is read.
TEST(ImageDecodeWallTest, ADecodeThatFailsCostsItsFileOnlyWithWhy)
{
	struct Case {
		const char* label;
		VD_DecodeTestHook hook;
		int32_t status;
		const char* why;
		// Wall time between two reports of progress: short for the stall, long enough for the
		// others that a loaded machine's slow second of processor time is not taken for one.
		int64_t wallMilliseconds = 60000;
	};
	const Case cases[] = {
	    {"an abort", VD_DecodeTestHook::kAbort, kImageRefused, "the image library crashed on it (signal 6)"},
	    {"a fault", VD_DecodeTestHook::kFault, kImageRefused, "the image library crashed on it (signal 11)"},
	    {"a spin", VD_DecodeTestHook::kSpin, kImageRefused,
	        "the image library spent 1 s of processor time on it without reading on"},
	    {"a stall", VD_DecodeTestHook::kWait, kImageRefused, "the image library made no progress on it for 2 s",
	        2000},
	    {"memory past the bound", VD_DecodeTestHook::kGrabMemory, kImageMemoryShort,
	        "memory was short: the image library needed more than 256 MiB of memory for it"},
	    {"pixels past the bound", VD_DecodeTestHook::kHugePixels, kImageMemoryShort, "memory was short"},
	};
	MediaTempDir dir;
	const std::string next = WritePicture(dir);
	for (const Case& c : cases) {
		SCOPED_TRACE(c.label);
		VD_ImageDecodeBounds bounds = kTestBounds;
		bounds.wallMilliseconds = c.wallMilliseconds;
		VD_BaseImage image;
		const VD_ImageDecodeWall::Answer answer = VD_ImageDecodeWall::Run(Hook(c.hook), image, -1, bounds);
		EXPECT_EQ(answer.status, c.status);
		EXPECT_EQ(answer.why.find(c.why), 0u) << answer.why;
		EXPECT_FALSE(image.HasPixels());
		VD_BaseImage after;
		ASSERT_EQ(ReadImageFile(next.c_str(), &after), kImageRead);
		EXPECT_EQ(after.Width(), 6);
		EXPECT_EQ(after.Height(), 5);
	}
}

// A decode that tells of progress as it goes (reading further, converting rows) may take longer
// than the bound between two reports; one that stops telling is ended at the bound.
TEST(ImageDecodeWallTest, ProgressToldKeepsALongDecodeGoing)
{
	VD_BaseImage image;
	const VD_ImageDecodeWall::Answer told
	    = VD_ImageDecodeWall::Run(Hook(VD_DecodeTestHook::kSlowWithProgress), image, -1, kTestBounds);
	EXPECT_EQ(told.status, kImageRead) << told.why;
	EXPECT_EQ(image.Width(), 2);
	const VD_ImageDecodeWall::Answer silent
	    = VD_ImageDecodeWall::Run(Hook(VD_DecodeTestHook::kSlowWithoutProgress), image, -1, kTestBounds);
	EXPECT_EQ(silent.status, kImageRefused);
	EXPECT_NE(silent.why.find("processor time"), std::string::npos) << silent.why;
}

// The decoding process killed in the middle of a read (a picture that spins): that read is
// refused with why, and the next picture is read by a decoding process started afresh.
TEST(ImageDecodeWallTest, ADecoderKilledMidReadCostsThatReadOnly)
{
	MediaTempDir dir;
	const std::string next = WritePicture(dir);
	VD_ImageDecodeWall::Answer spun;
	std::thread reader([&spun] {
		VD_BaseImage image;
		spun = VD_ImageDecodeWall::Run(Hook(VD_DecodeTestHook::kSpin), image, -1, {});
	});
	const pid_t decoder = DecoderInARequest();
	ASSERT_NE(decoder, 0);
	ASSERT_EQ(kill(decoder, SIGKILL), 0);
	reader.join();
	EXPECT_EQ(spun.status, kImageRefused);
	EXPECT_EQ(spun.why, "the image library crashed on it (signal 9)");
	VD_BaseImage image;
	ASSERT_EQ(ReadImageFile(next.c_str(), &image), kImageRead);
	EXPECT_EQ(image.Width(), 6);
	for (const pid_t pid : DecoderProcesses())
		EXPECT_NE(pid, decoder);
}

// The decoding process holds the request's file and memory and its own socket and standard
// streams, nothing else of the program's: not its instance lock, its sockets or its pipes, even
// ones left open across exec.
TEST(ImageDecodeWallTest, TheDecoderHoldsNoneOfTheProgramsDescriptors)
{
	MediaTempDir dir;
	// The program's own: a lock file held, a socket pair and a pipe, none close-on-exec.
	const std::string lockPath = dir.File("instance.lock");
	const int lock = open(lockPath.c_str(), O_RDWR | O_CREAT, 0600);
	ASSERT_GE(lock, 0);
	ASSERT_EQ(flock(lock, LOCK_EX | LOCK_NB), 0);
	int sockets[2];
	ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
	int pipeEnds[2];
	ASSERT_EQ(pipe(pipeEnds), 0);
	// Decoding processes started before them could not hold them: those are ended, and the next
	// request starts one afresh.
	for (const pid_t pid : DecoderProcesses())
		EndProcess(pid);
	const std::string filePath = WritePicture(dir);
	const int file = open(filePath.c_str(), O_RDONLY | O_CLOEXEC);
	ASSERT_GE(file, 0);
	VD_ImageDecodeWall::Answer stalled;
	std::thread reader([&stalled, file] {
		VD_BaseImage image;
		VD_ImageDecodeBounds bounds;
		bounds.wallMilliseconds = 600000;
		stalled = VD_ImageDecodeWall::Run(Hook(VD_DecodeTestHook::kWait), image, file, bounds);
	});
	const pid_t decoder = DecoderInARequest();
	const auto held = decoder != 0 ? Descriptors(decoder) : decltype(Descriptors(0)) {};
	if (decoder != 0)
		(void)kill(decoder, SIGKILL);
	reader.join();
	close(file);
	ASSERT_NE(decoder, 0) << stalled.why;
	int socketsHeld = 0;
	bool fileHeld = false;
	for (const auto& [number, target] : held) {
		SCOPED_TRACE(number + " -> " + target);
		if (number == "0" || number == "1" || number == "2") {
			EXPECT_EQ(target, "/dev/null");
		} else if (target.rfind("socket:", 0) == 0) {
			EXPECT_EQ(number, "3");
			socketsHeld++;
		} else if (target == filePath) {
			fileHeld = true;
		} else {
			EXPECT_EQ(target.rfind("/memfd:kovo-shared-block", 0), 0u);
		}
		EXPECT_NE(target, lockPath);
		EXPECT_EQ(target.rfind("pipe:", 0), std::string::npos);
	}
	EXPECT_EQ(socketsHeld, 1);
	EXPECT_TRUE(fileHeld);
	EXPECT_EQ(stalled.status, kImageRefused);
	close(lock);
	close(sockets[0]);
	close(sockets[1]);
	close(pipeEnds[0]);
	close(pipeEnds[1]);
}
