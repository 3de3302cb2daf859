#include "archive/nio/buffered_input.h"

#include <gtest/gtest.h>

#include "archive/archive_test_support.h"

namespace {

using archive_test::memory_input;

class BufferedInputTest : public ::testing::Test {
protected:
	BufferedInputTest()
	    : fData(archive_test::sample_bytes(300000, 7))
	    , fSource(fData)
	    , fBuffered(&fSource, 65536)
	{
		fBuffered.open();
	}

	std::string fData;
	memory_input fSource;
	nio::buffered_input fBuffered;
};

TEST_F(BufferedInputTest, LargeRequestGoesStraightThrough)
{
	std::string got(40000, '\0');
	ASSERT_EQ(fBuffered.read(got.data(), got.size()), got.size());
	EXPECT_EQ(got, fData.substr(0, 40000));
	ASSERT_EQ(fSource.fReads.size(), 1u);
	EXPECT_EQ(fSource.fReads[0], 40000u);
	EXPECT_EQ(fBuffered.tell(), 40000u);
}

TEST_F(BufferedInputTest, SmallRequestReadsAChunkAhead)
{
	char got[100];
	ASSERT_EQ(fBuffered.read(got, 100), 100u);
	ASSERT_EQ(fSource.fReads.size(), 1u);
	EXPECT_EQ(fSource.fReads[0], 65536u);
	EXPECT_EQ(fBuffered.tell(), 100u);
	EXPECT_EQ(fBuffered.get(), static_cast<unsigned char>(fData[100]));
}

TEST_F(BufferedInputTest, CloseGivesReadAheadBack)
{
	char got[100];
	fBuffered.read(got, 100);
	fBuffered.close();
	EXPECT_EQ(fSource.tell(), 100u);
	char next[10];
	ASSERT_EQ(fSource.read(next, 10), 10u);
	EXPECT_EQ(std::string(next, 10), fData.substr(100, 10));
}

TEST_F(BufferedInputTest, SeekWithinAndBeyond)
{
	char got[10];
	fBuffered.read(got, 10);
	EXPECT_TRUE(fBuffered.seek(10));
	ASSERT_TRUE(fBuffered.seek(200000));
	EXPECT_EQ(fBuffered.tell(), 200000u);
	EXPECT_EQ(fBuffered.get(), static_cast<unsigned char>(fData[200000]));
}

TEST_F(BufferedInputTest, ReadsEverythingThenEnds)
{
	std::string all;
	char chunk[777];
	size_t got;
	while ((got = fBuffered.read(chunk, sizeof(chunk))) > 0)
		all.append(chunk, got);
	EXPECT_EQ(all, fData);
	EXPECT_EQ(fBuffered.get(), -1);
}

} // namespace
