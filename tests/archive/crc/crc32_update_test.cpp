#include "archive/crc/crc32_update.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "archive/crc/digest.h"

namespace {

TEST(Crc32UpdateTest, SlicedZipCrcMatchesTheReferenceOverRandomSizes)
{
	const uint32_t seed = std::random_device {}();
	SCOPED_TRACE(testing::Message() << "seed " << seed);
	std::mt19937 random(seed);
	const crc::zip_digest zip;
	std::vector<uint8_t> bytes(70000);
	for (uint8_t& b : bytes)
		b = static_cast<uint8_t>(random());
	std::uniform_int_distribution<size_t> size(0, 5000);
	std::uniform_int_distribution<size_t> offset(0, 31);
	for (int round = 0; round < 400; ++round) {
		const size_t n = round < 100 ? size_t(round) : size(random);
		const size_t at = offset(random);
		const uint32_t start = static_cast<uint32_t>(random());
		ASSERT_EQ(crc::update_reflected(zip.table(), start, bytes.data() + at, n),
		    crc::update_reflected_reference(zip.table(), start, bytes.data() + at, n))
		    << "size " << n << " offset " << at;
	}
	// A reflected table of another polynomial takes the reference path.
	const crc::digest<32, 0x1EDC6F41, 1, 0, 0xFFFFFFFF, 0xFFFFFFFF> castagnoli;
	EXPECT_EQ(crc::update_reflected(castagnoli.table(), 0, bytes.data(), 4096),
	    crc::update_reflected_reference(castagnoli.table(), 0, bytes.data(), 4096));
}

} // namespace
