#include "vd_base/drawing/vd_baseimage.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_rect.h"

namespace {

TEST(VD_BaseImage, StartsEmpty)
{
	VD_BaseImage image;
	EXPECT_FALSE(image.HasPixels());
	EXPECT_EQ(image.Pixels(), nullptr);
	EXPECT_EQ(image.Width(), -1);
	EXPECT_EQ(image.Height(), -1);
	EXPECT_EQ(image.Depth(), -1);
	EXPECT_EQ(image.BytesPerPixel(), -1);
	EXPECT_EQ(image.RowBytes(), -1);
	EXPECT_EQ(image.HiResImage(), nullptr);
	VD_PixelBuffer out;
	EXPECT_EQ(image.GetBuffer(out), -4);
	EXPECT_EQ(image.SubBuffer(out, VD_Rect(0, 0, 1, 1)), -4);
}

TEST(VD_BaseImage, AllocatePadsRowsToWords)
{
	struct Case {
		int32_t width, height, depth;
		int32_t bytesPerPixel, rowBytes;
	};
	const Case cases[] = {
	    {10, 10, 32, 4, 40},
	    {3, 2, 8, 1, 4},
	    {5, 1, 24, 3, 16},
	    {3, 1, 16, 2, 8},
	    {1, 1, 15, 2, 4},
	    {4, 1, 8, 1, 4},
	};
	for (const Case& c : cases) {
		VD_BaseImage image;
		ASSERT_EQ(image.Allocate(c.width, c.height, c.depth), 0);
		EXPECT_EQ(image.Width(), c.width);
		EXPECT_EQ(image.Height(), c.height);
		EXPECT_EQ(image.Depth(), c.depth);
		EXPECT_EQ(image.BytesPerPixel(), c.bytesPerPixel) << c.width << "x" << c.depth;
		EXPECT_EQ(image.RowBytes(), c.rowBytes) << c.width << "x" << c.depth;
		const std::vector<uint8_t> zeros(size_t(c.rowBytes) * c.height, 0);
		EXPECT_EQ(std::memcmp(image.Pixels(), zeros.data(), zeros.size()), 0);
	}
}

TEST(VD_BaseImage, BadSizeOrDepthEmptiesTheImage)
{
	VD_BaseImage image;
	ASSERT_EQ(image.Allocate(4, 4, 32), 0);
	EXPECT_EQ(image.Allocate(0, 5, 32), -3);
	EXPECT_FALSE(image.HasPixels());
	EXPECT_EQ(image.Width(), -1);

	ASSERT_EQ(image.Allocate(4, 4, 32), 0);
	EXPECT_EQ(image.Allocate(5, 5, 12), -3);
	EXPECT_FALSE(image.HasPixels());
	// Depth and bytes per pixel keep their last values in the buffer.
	EXPECT_EQ(image.Buffer()->depth, 32u);
	EXPECT_EQ(image.Buffer()->bytesPerPixel, 4);
	EXPECT_EQ(image.Buffer()->rowBytes, 0);

	EXPECT_EQ(image.Allocate(5, -1, 8), -3);
}

TEST(VD_BaseImage, SameAllocationKeepsThePixels)
{
	VD_BaseImage image;
	ASSERT_EQ(image.Allocate(4, 4, 32), 0);
	uint8_t* before = image.Pixels();
	image.PixelAddress(1, 2)[0] = 77;
	ASSERT_EQ(image.Allocate(4, 4, 32), 0);
	EXPECT_EQ(image.Pixels(), before);
	EXPECT_EQ(image.PixelAddress(1, 2)[0], 77);

	ASSERT_EQ(image.Allocate(4, 4, 8), 0);
	EXPECT_EQ(image.PixelAddress(1, 2)[0], 0);
}

TEST(VD_BaseImage, AddressesStepByRowAndPixel)
{
	VD_BaseImage image;
	ASSERT_EQ(image.Allocate(5, 3, 24), 0);
	EXPECT_EQ(image.RowAddress(2), image.Pixels() + 32);
	EXPECT_EQ(image.PixelAddress(3, 1), image.Pixels() + 16 + 9);
}

TEST(VD_BaseImage, FreeClearsSizesAndCompanion)
{
	VD_BaseImage image;
	ASSERT_EQ(image.Allocate(4, 4, 16), 0);
	auto* companion = new VD_BaseImage;
	ASSERT_EQ(companion->Allocate(8, 8, 16), 0);
	image.SetHiResImage(companion);
	EXPECT_EQ(image.Buffer()->hiRes, companion->Buffer());
	image.Free();
	EXPECT_FALSE(image.HasPixels());
	EXPECT_EQ(image.Buffer()->width, 0);
	EXPECT_EQ(image.Buffer()->height, 0);
	EXPECT_EQ(image.Buffer()->hiRes, nullptr);
	EXPECT_EQ(image.HiResImage(), nullptr);
	EXPECT_EQ(image.Buffer()->depth, 16u);
}

// A subclass sees every release go through its own Free.
class CountingImage : public VD_BaseImage {
public:
	void Free() override
	{
		fFrees++;
		VD_BaseImage::Free();
	}
	int fFrees = 0;
};

TEST(VD_BaseImage, AllocateAndCopyFreeThroughTheVirtualCall)
{
	CountingImage image;
	ASSERT_EQ(image.Allocate(2, 2, 32), 0);
	EXPECT_EQ(image.fFrees, 1);
	ASSERT_EQ(image.Allocate(2, 2, 32), 0);
	EXPECT_EQ(image.fFrees, 1);
	VD_PixelBuffer empty;
	image.CopyFrom(empty);
	EXPECT_EQ(image.fFrees, 2);
	EXPECT_FALSE(image.HasPixels());
}

TEST(VD_BaseImage, CopyFromCopiesRowsOfEveryDepth)
{
	for (int32_t depth : {8, 16, 24, 32}) {
		VD_BaseImage source;
		ASSERT_EQ(source.Allocate(3, 2, depth), 0);
		for (int32_t y = 0; y < 2; y++) {
			for (int32_t i = 0; i < 3 * source.BytesPerPixel(); i++)
				source.RowAddress(y)[i] = static_cast<uint8_t>(y * 50 + i + 1);
		}
		VD_BaseImage copy;
		copy.CopyFrom(source);
		ASSERT_TRUE(copy.HasPixels());
		EXPECT_EQ(copy.Depth(), depth);
		for (int32_t y = 0; y < 2; y++) {
			EXPECT_EQ(std::memcmp(copy.RowAddress(y), source.RowAddress(y),
			              size_t(3 * source.BytesPerPixel())),
			    0)
			    << "depth " << depth;
		}
	}
}

TEST(VD_BaseImage, CopyFromFillsInTheSourceRowBytes)
{
	std::vector<uint32_t> pixels = {1, 2, 3, 4, 5, 6};
	VD_PixelBuffer source;
	source.data = reinterpret_cast<uint8_t*>(pixels.data());
	source.width = 3;
	source.height = 2;
	source.depth = 32;
	source.bytesPerPixel = 4;
	VD_BaseImage copy;
	copy.CopyFrom(source);
	EXPECT_EQ(source.rowBytes, 12);
	EXPECT_EQ(reinterpret_cast<uint32_t*>(copy.RowAddress(1))[2], 6u);
}

TEST(VD_BaseImage, CopyFromEmptySourceOrItselfAndCompanions)
{
	VD_BaseImage image;
	ASSERT_EQ(image.Allocate(2, 2, 32), 0);
	image.PixelAddress(0, 0)[0] = 9;
	image.CopyFrom(image);
	EXPECT_EQ(image.PixelAddress(0, 0)[0], 9);

	VD_BaseImage source;
	ASSERT_EQ(source.Allocate(2, 2, 32), 0);
	source.SetHiResImage(new VD_BaseImage);
	image.CopyFrom(source);
	EXPECT_EQ(image.HiResImage(), nullptr);
	EXPECT_EQ(image.PixelAddress(0, 0)[0], 0);

	VD_BaseImage empty;
	image.CopyFrom(empty);
	EXPECT_FALSE(image.HasPixels());
}

TEST(VD_BaseImage, GetBufferAndSubBufferCarryTheCompanion)
{
	VD_BaseImage image;
	ASSERT_EQ(image.Allocate(10, 10, 32), 0);
	auto* companion = new VD_BaseImage;
	ASSERT_EQ(companion->Allocate(20, 20, 32), 0);
	image.SetHiResImage(companion);

	VD_PixelBuffer out;
	ASSERT_EQ(image.GetBuffer(out), 0);
	EXPECT_EQ(out.data, image.Pixels());
	EXPECT_EQ(out.hiRes, companion->Buffer());

	ASSERT_EQ(image.SubBuffer(out, VD_Rect(2, 3, 5, 4)), 0);
	EXPECT_EQ(out.width, 4);
	EXPECT_EQ(out.height, 2);
	EXPECT_EQ(out.hiRes, companion->Buffer());
	EXPECT_EQ(image.SubBuffer(out, VD_Rect(10, 0, 12, 3)), -3);

	image.SetHiResImage(nullptr);
	EXPECT_EQ(image.Buffer()->hiRes, nullptr);
	ASSERT_EQ(image.GetBuffer(out), 0);
	EXPECT_EQ(out.hiRes, nullptr);
}

TEST(VD_BaseImage, FillWritesTheWholeImage)
{
	VD_BaseImage image;
	ASSERT_EQ(image.Allocate(3, 3, 32), 0);
	image.Fill(rgb_color {10, 20, 30, 40});
	EXPECT_EQ(reinterpret_cast<uint32_t*>(image.RowAddress(2))[2], 0x280A141Eu);
}

} // namespace

namespace {

// Whether this process maps the page at address.
bool IsMapped(const void* address)
{
	const auto at = reinterpret_cast<uintptr_t>(address);
	std::ifstream maps("/proc/self/maps");
	std::string line;
	while (std::getline(maps, line)) {
		unsigned long long from = 0;
		unsigned long long to = 0;
		if (std::sscanf(line.c_str(), "%llx-%llx", &from, &to) == 2 && at >= from && at < to)
			return true;
	}
	return false;
}

// Pages mapped as another process's pixels are, each byte its offset's low bits.
void* MapPixels(size_t bytes)
{
	void* mapping = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
	if (mapping == MAP_FAILED)
		return nullptr;
	for (size_t i = 0; i < bytes; i++)
		static_cast<uint8_t*>(mapping)[i] = uint8_t(i * 7 + 1);
	return mapping;
}

} // namespace

// Pixels offered in a mapping of their layout become the image's as they are, and the mapping
// goes when the image lets its pixels go, whichever way it does.
TEST(VD_BaseImage, AnOfferedMappingIsTakenAndUnmappedWithThePixels)
{
	struct Case {
		const char* label;
		std::function<void(VD_BaseImage&)> letGo;
	};
	const Case cases[] = {
	    {"freed", [](VD_BaseImage& image) { image.Free(); }},
	    {"reallocated", [](VD_BaseImage& image) { ASSERT_EQ(image.Allocate(3, 3, 32), 0); }},
	    {"emptied by a copy", [](VD_BaseImage& image) {
		     VD_PixelBuffer empty;
		     image.CopyFrom(empty);
	     }},
	    {"destroyed", nullptr},
	};
	constexpr int32_t kWidth = 300;
	constexpr int32_t kHeight = 20;
	const size_t bytes = size_t(kWidth) * 4 * kHeight + 100;
	for (const Case& c : cases) {
		SCOPED_TRACE(c.label);
		void* mapping = MapPixels(bytes);
		ASSERT_NE(mapping, nullptr);
		{
			// A subclass that keeps its own books still gets them through its Allocate.
			CountingImage image;
			{
				const VD_MappedPixelsOffer offer(mapping, bytes, kWidth * 4);
				ASSERT_EQ(image.Allocate(kWidth, kHeight, 32), 0);
				EXPECT_TRUE(offer.Taken());
			}
			EXPECT_EQ(image.Pixels(), mapping);
			EXPECT_EQ(image.RowBytes(), kWidth * 4);
			// Not zeroed: the pixels are the ones offered.
			EXPECT_EQ(image.PixelAddress(5, 2)[1], uint8_t((2 * kWidth * 4 + 5 * 4 + 1) * 7 + 1));
			image.PixelAddress(0, kHeight - 1)[0] = 9;
			EXPECT_TRUE(IsMapped(mapping));
			if (c.letGo) {
				c.letGo(image);
				EXPECT_FALSE(IsMapped(mapping));
			}
		}
		EXPECT_FALSE(IsMapped(mapping));
	}
}

// An offer that does not fit the layout asked for, or that was taken already, or that has gone,
// is left to its maker: the image's pixels are its own zeros.
TEST(VD_BaseImage, AnOfferThatDoesNotFitIsLeftToItsMaker)
{
	const size_t bytes = 64 * 4 * 10;
	void* mapping = MapPixels(bytes);
	ASSERT_NE(mapping, nullptr);
	{
		const VD_MappedPixelsOffer offer(mapping, bytes, 64 * 4);
		VD_BaseImage otherRows;
		ASSERT_EQ(otherRows.Allocate(63, 10, 32), 0);
		VD_BaseImage tooTall;
		ASSERT_EQ(tooTall.Allocate(64, 11, 32), 0);
		VD_BaseImage otherDepth;
		ASSERT_EQ(otherDepth.Allocate(64, 10, 24), 0);
		for (VD_BaseImage* image : {&otherRows, &tooTall, &otherDepth}) {
			EXPECT_NE(image->Pixels(), mapping);
			EXPECT_EQ(image->Pixels()[0], 0);
		}
		EXPECT_FALSE(offer.Taken());
		VD_BaseImage first;
		ASSERT_EQ(first.Allocate(64, 10, 32), 0);
		EXPECT_EQ(first.Pixels(), mapping);
		VD_BaseImage second;
		ASSERT_EQ(second.Allocate(64, 10, 32), 0);
		EXPECT_NE(second.Pixels(), mapping);
		EXPECT_TRUE(offer.Taken());
		first.Free();
		EXPECT_FALSE(IsMapped(mapping));
	}
	void* later = MapPixels(bytes);
	ASSERT_NE(later, nullptr);
	{
		const VD_MappedPixelsOffer offer(later, bytes, 64 * 4);
	}
	VD_BaseImage afterwards;
	ASSERT_EQ(afterwards.Allocate(64, 10, 32), 0);
	EXPECT_NE(afterwards.Pixels(), later);
	EXPECT_TRUE(IsMapped(later));
	munmap(later, bytes);
}
