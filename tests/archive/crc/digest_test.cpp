#include "archive/crc/digest.h"

#include <gtest/gtest.h>

#include "archive/nio/digest_input.h"
#include "archive/nio/digest_output.h"
#include "archive/archive_test_support.h"

namespace {

TEST(CrcDigestTest, CheckValues)
{
	crc::zip_digest zip;
	zip.reset();
	zip.update("123456789", 9);
	zip.finish();
	EXPECT_EQ(zip.checksum(), 0xCBF43926u);
	const uint8_t expected[4] = {0xCB, 0xF4, 0x39, 0x26};
	EXPECT_EQ(0, std::memcmp(zip.value(), expected, 4));

	crc::bzip2_digest bzip2;
	bzip2.reset();
	bzip2.update("123456789", 9);
	bzip2.finish();
	EXPECT_EQ(bzip2.checksum(), 0xFC891918u);
}

TEST(CrcDigestTest, EmptyInputIsZero)
{
	crc::zip_digest zip;
	zip.reset();
	zip.finish();
	EXPECT_EQ(zip.checksum(), 0u);
	crc::bzip2_digest bzip2;
	bzip2.reset();
	bzip2.finish();
	EXPECT_EQ(bzip2.checksum(), 0u);
}

TEST(CrcDigestTest, FinishIsIdempotentUntilReset)
{
	crc::zip_digest zip;
	zip.reset();
	zip.update("abc", 3);
	zip.finish();
	const uint32_t once = zip.checksum();
	zip.finish();
	EXPECT_EQ(zip.checksum(), once);
	zip.reset();
	zip.update("abc", 3);
	zip.finish();
	EXPECT_EQ(zip.checksum(), once);
}

TEST(CrcDigestTest, PiecesMatchTheWhole)
{
	const std::string data = archive_test::sample_bytes(10000, 9);
	crc::zip_digest whole, pieces;
	whole.reset();
	whole.update(data.data(), data.size());
	whole.finish();
	pieces.reset();
	for (size_t at = 0; at < data.size(); at += 333)
		pieces.update(data.data() + at, std::min<size_t>(333, data.size() - at));
	pieces.finish();
	EXPECT_EQ(whole.checksum(), pieces.checksum());
}

TEST(DigestFilterTest, InputDigestsWhatPasses)
{
	archive_test::memory_input source("123456789");
	nio::digest_input<crc::zip_digest> in(&source);
	in.open();
	char got[4];
	in.read(got, 4);
	EXPECT_EQ(in.get(), '5');
	in.read(got, 4);
	in.close();
	EXPECT_EQ(in.checksum(), 0xCBF43926u);
	EXPECT_EQ(in.digest_size(), 4);
	EXPECT_EQ(in.digest_value()[0], 0xCB);
}

class failing_output : public nio::output {
public:
	void write(const void* bytes, size_t n) override
	{
		if (n > 3)
			throw basic::exception("cannot write");
		fPosition += n;
	}
};

TEST(DigestFilterTest, OutputSkipsBytesTheTargetRefuses)
{
	failing_output target;
	nio::digest_output<crc::zip_digest> out(&target);
	out.open();
	out.write("123", 3);
	EXPECT_THROW(out.write("456789", 6), basic::exception);
	out.close();
	crc::zip_digest reference;
	reference.reset();
	reference.update("123", 3);
	reference.finish();
	EXPECT_EQ(out.checksum(), reference.checksum());
}

} // namespace
