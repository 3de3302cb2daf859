#include "archive/nio/limited_input.h"

#include <gtest/gtest.h>

#include "archive/nio/exception.h"
#include "archive/nio/progress_input.h"
#include "archive/nio/progress_listener.h"
#include "archive/archive_test_support.h"

namespace {

using archive_test::memory_input;

TEST(LimitedInputTest, WindowOverASeekableSource)
{
	memory_input source(archive_test::sample_bytes(100, 1));
	ASSERT_TRUE(source.seek(50));
	nio::limited_input limit(&source, 10);
	limit.open();
	EXPECT_EQ(limit.tell(), 50u);
	char got[20];
	EXPECT_EQ(limit.read(got, 20), 10u);
	EXPECT_EQ(std::string(got, 10), source.fData.substr(50, 10));
	EXPECT_EQ(limit.read(got, 20), 0u);
	EXPECT_TRUE(limit.seek(60));
	try {
		limit.seek(61);
		FAIL();
	} catch (const nio::exception& e) {
		EXPECT_STREQ(e.message(), "seek cannot go beyond end of stream");
	}
	EXPECT_EQ(limit.size(), 60u);
}

TEST(LimitedInputTest, NoLimit)
{
	memory_input source("abcdef");
	nio::limited_input limit(&source, nio::kUnknown);
	limit.open();
	char got[10];
	EXPECT_EQ(limit.read(got, 10), 6u);
}

class recording_listener : public nio::progress_listener {
public:
	void progress(uint64_t position, uint64_t count) override
	{
		fReports.push_back({position, count});
	}
	std::vector<std::pair<uint64_t, uint64_t>> fReports;
};

TEST(ProgressInputTest, ReportsEveryStepAndOnceAtTheEnd)
{
	memory_input source(std::string(100, 'p'));
	recording_listener listener;
	nio::progress_input in(&source, &listener, 30);
	in.open();
	char got[20];
	for (int i = 0; i < 5; ++i)
		in.read(got, 20);
	in.close();
	in.close();
	ASSERT_EQ(listener.fReports.size(), 3u);
	EXPECT_EQ(listener.fReports[0], std::make_pair(uint64_t(40), uint64_t(40)));
	EXPECT_EQ(listener.fReports[1], std::make_pair(uint64_t(80), uint64_t(40)));
	EXPECT_EQ(listener.fReports[2].first, 100u);
}

} // namespace
