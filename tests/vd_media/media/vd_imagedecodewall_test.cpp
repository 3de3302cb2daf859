// The decode wall: what a decode leaves in its child comes back whole, and a decode that crashes,
// spins or takes memory past the bound costs its file only, refused with why.
#include "vd_media/media/vd_imagedecodewall.h"

#include <gtest/gtest.h>

#include <csignal>
#include <ctime>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "vd_base/drawing/vd_baseimage.h"

namespace {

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

} // namespace

TEST(ImageDecodeWallTest, PixelsAnswerAndFlagsComeBackFromTheChild)
{
	// Large enough that the shared pages are let go in several steps while they are copied.
	constexpr int32_t kWidth = 1500;
	constexpr int32_t kHeight = 1700;
	int childSide = 0;
	CountingImage image;
	const VD_ImageDecodeWall::Answer answer = VD_ImageDecodeWall::Run(
	    [&childSide](VD_BaseImage& pixels, VD_ImageDecodeWall::Answer& told) {
		    childSide = 1;
		    // A first size given up, as a decode that scales does.
		    if (pixels.Allocate(9, 9, 32) != 0 || pixels.Allocate(kWidth, kHeight, 32) != 0)
			    return;
		    for (int32_t y = 0; y < kHeight; y++) {
			    auto* row = reinterpret_cast<uint32_t*>(pixels.RowAddress(y));
			    for (int32_t x = 0; x < kWidth; x++)
				    row[x] = PatternAt(x, y);
		    }
		    told.status = 0;
		    told.why = "shown, but cut short";
		    told.flags = 5;
	    },
	    image, -1, kTestBounds);
	ASSERT_EQ(answer.status, 0) << answer.why;
	// The decode ran in the child: nothing it changed here is seen.
	EXPECT_EQ(childSide, 0);
	EXPECT_EQ(answer.why, "shown, but cut short");
	EXPECT_EQ(answer.flags, 5u);
	EXPECT_EQ(image.fAllocations, 1);
	ASSERT_EQ(image.Width(), kWidth);
	ASSERT_EQ(image.Height(), kHeight);
	int wrong = 0;
	for (int32_t y = 0; y < kHeight; y++) {
		const auto* row = reinterpret_cast<const uint32_t*>(image.RowAddress(y));
		for (int32_t x = 0; x < kWidth; x++)
			wrong += row[x] != PatternAt(x, y);
	}
	EXPECT_EQ(wrong, 0);
}

TEST(ImageDecodeWallTest, ADecodeThatFailsCostsItsFileOnlyWithWhy)
{
	struct Case {
		const char* label;
		VD_ImageDecodeWall::Decode decode;
		int32_t status;
		const char* why;
	};
	const Case cases[] = {
	    {"a refusal of the decode's own",
	        [](VD_BaseImage&, VD_ImageDecodeWall::Answer& told) {
		        told.status = -5;
		        told.why = "it is not a PNG file";
	        },
	        -5, "it is not a PNG file"},
	    {"an abort", [](VD_BaseImage&, VD_ImageDecodeWall::Answer&) { std::abort(); }, -5,
	        "the image library crashed on it (signal 6)"},
	    {"a fault",
	        [](VD_BaseImage&, VD_ImageDecodeWall::Answer&) {
		        std::signal(SIGSEGV, SIG_DFL);
		        std::raise(SIGSEGV);
	        },
	        -5, "the image library crashed on it (signal 11)"},
	    {"a spin",
	        [](VD_BaseImage&, VD_ImageDecodeWall::Answer&) {
		        volatile uint64_t turns = 0;
		        for (;;)
			        turns = turns + 1;
	        },
	        -5, "s of processor time on it"},
	    {"memory past the bound",
	        [](VD_BaseImage&, VD_ImageDecodeWall::Answer& told) {
		        std::vector<char*> held;
		        for (int i = 0; i < 64; i++) {
			        // Address space is what the bound counts: one byte a block keeps the
			        // allocation without spending the processor time that filling it would.
			        char* block = new char[64 << 20];
			        block[0] = 1;
			        held.push_back(block);
		        }
		        told.status = 0;
	        },
	        -1, "memory was short"},
	    {"pixels past the bound",
	        [](VD_BaseImage& pixels, VD_ImageDecodeWall::Answer& told) {
		        told.status = pixels.Allocate(16384, 16384, 32);
	        },
	        -1, "memory was short"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.label);
		VD_BaseImage image;
		const VD_ImageDecodeWall::Answer answer = VD_ImageDecodeWall::Run(c.decode, image, -1, kTestBounds);
		EXPECT_EQ(answer.status, c.status);
		EXPECT_NE(answer.why.find(c.why), std::string::npos) << answer.why;
		EXPECT_FALSE(image.HasPixels());
	}
}

// A decode that tells of progress as it goes (reading further, converting rows) may take longer
// than the bound between two reports; one that stops telling is ended at the bound.
TEST(ImageDecodeWallTest, ProgressToldKeepsALongDecodeGoing)
{
	const auto spend = [](int64_t milliseconds) {
		const std::clock_t start = std::clock();
		volatile uint64_t turns = 0;
		while (std::clock() - start < std::clock_t(milliseconds) * (CLOCKS_PER_SEC / 1000))
			turns = turns + 1;
	};
	VD_BaseImage image;
	const VD_ImageDecodeWall::Answer told = VD_ImageDecodeWall::Run(
	    [&spend](VD_BaseImage& pixels, VD_ImageDecodeWall::Answer& answer) {
		    // Three processor seconds in all, half a second between reports, against a bound of one.
		    for (int step = 0; step < 6; step++) {
			    spend(500);
			    VD_ImageDecodeWall::TellProgress();
		    }
		    answer.status = pixels.Allocate(2, 2, 32);
	    },
	    image, -1, kTestBounds);
	EXPECT_EQ(told.status, 0) << told.why;
	EXPECT_EQ(image.Width(), 2);
	const VD_ImageDecodeWall::Answer silent = VD_ImageDecodeWall::Run(
	    [&spend](VD_BaseImage&, VD_ImageDecodeWall::Answer& answer) {
		    spend(3000);
		    answer.status = 0;
	    },
	    image, -1, kTestBounds);
	EXPECT_EQ(silent.status, -5);
	EXPECT_NE(silent.why.find("processor time"), std::string::npos) << silent.why;
}
