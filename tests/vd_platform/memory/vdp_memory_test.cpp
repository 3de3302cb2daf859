#include "vd_platform/memory/vdp_memory.h"
#include "vd_platform/memory/vdp_sharedblock.h"

#include <atomic>
#include <cstring>
#include <future>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

namespace {

constexpr int64_t kMiB = 1024 * 1024;

TEST(MemInfo, ParsesAvailableAndTotal)
{
	const char* text = "MemTotal:       16318204 kB\n"
	                   "MemFree:          512000 kB\n"
	                   "MemAvailable:    8123456 kB\n"
	                   "Buffers:          100000 kB\n";
	vdp::MemoryStatus status;
	ASSERT_TRUE(vdp::ParseMemInfo(text, status));
	EXPECT_EQ(status.totalBytes, 16318204LL * 1024);
	EXPECT_EQ(status.availableBytes, 8123456LL * 1024);
}

TEST(MemInfo, RejectsMissingOrMalformedFields)
{
	const char* texts[] = {
	    "MemTotal: 1000 kB\nMemFree: 10 kB\n",
	    "MemAvailable: 1000 kB\n",
	    "MemTotal: 1000 kB\nMemAvailable: lots\n",
	    "MemTotal: 1000 kB\nMemAvailable: -5 kB\n",
	    "MemTotal: 1000 kB\nMemAvailable: 99999999999999999999999 kB\n",
	    "MemTotal: 1000 kB\nMemAvailableX: 10 kB\n",
	    "",
	};
	for (const char* text : texts) {
		vdp::MemoryStatus status {1, 2};
		EXPECT_FALSE(vdp::ParseMemInfo(text, status)) << text;
		EXPECT_EQ(status.availableBytes, 1);
		EXPECT_EQ(status.totalBytes, 2);
	}
	vdp::MemoryStatus status;
	EXPECT_FALSE(vdp::ParseMemInfo(nullptr, status));
}

TEST(MemInfo, SystemStatusIsReadable)
{
	vdp::MemoryStatus status;
	ASSERT_TRUE(vdp::ReadMemoryStatus(status));
	EXPECT_GT(status.totalBytes, 0);
	EXPECT_GE(status.availableBytes, 0);
	EXPECT_LE(status.availableBytes, status.totalBytes);
}

TEST(ProcessMemory, ParsesResidentAndPeakFromStatus)
{
	const char* text = "Name:\tkovo\n"
	                   "VmPeak:\t  900000 kB\n"
	                   "VmHWM:\t   110420 kB\n"
	                   "VmRSS:\t    79896 kB\n"
	                   "RssAnon:\t   60000 kB\n";
	vdp::ProcessMemory memory;
	ASSERT_TRUE(vdp::ParseProcessStatus(text, memory));
	EXPECT_EQ(memory.residentBytes, 79896LL * 1024);
	EXPECT_EQ(memory.peakResidentBytes, 110420LL * 1024);

	const char* bad[] = {
	    "VmHWM: 100 kB\n", "VmRSS: 100 kB\n", "VmRSS: 100 kB\nVmHWM: many kB\n",
	    "VmRSS: -1 kB\nVmHWM: 100 kB\n", "VmRSSX: 1 kB\nVmHWM: 100 kB\n", "",
	};
	for (const char* text : bad) {
		vdp::ProcessMemory kept {1, 2, 3};
		EXPECT_FALSE(vdp::ParseProcessStatus(text, kept)) << text;
		EXPECT_EQ(kept.residentBytes, 1);
		EXPECT_EQ(kept.peakResidentBytes, 2);
	}
	EXPECT_FALSE(vdp::ParseProcessStatus(nullptr, memory));
}

// Pages touched show in the resident figures and an allocation held in the heap's.
TEST(ProcessMemory, OwnMemoryFollowsWhatItHolds)
{
	vdp::ProcessMemory before;
	ASSERT_TRUE(vdp::ReadProcessMemory(before));
	EXPECT_GT(before.residentBytes, 0);
	EXPECT_GE(before.peakResidentBytes, before.residentBytes);
	constexpr size_t kBytes = 64 * 1024 * 1024;
	auto block = std::make_unique<char[]>(kBytes);
	std::memset(block.get(), 1, kBytes);
	vdp::ProcessMemory holding;
	ASSERT_TRUE(vdp::ReadProcessMemory(holding));
	// A sanitizer's allocator keeps no such figures: they read as unknown, never as 0.
	EXPECT_NE(holding.heapBytes, 0);
	if (holding.heapBytes >= 0) {
		EXPECT_GE(holding.heapBytes, before.heapBytes + int64_t(kBytes));
	}
	EXPECT_GE(holding.peakResidentBytes, before.residentBytes + int64_t(kBytes) / 2);
	EXPECT_GE(holding.peakResidentBytes, holding.residentBytes);
}

// Sixteen bytes inside one page, cleared by clear, are zeros and the bytes around them keep theirs.
void ExpectFewBytesZeroed(void (*clear)(void* data, size_t bytes))
{
	uint8_t small[64];
	std::memset(small, 9, sizeof(small));
	clear(small + 8, 16);
	for (size_t i = 0; i < sizeof(small); i++)
		EXPECT_EQ(small[i], i >= 8 && i < 24 ? 0 : 9) << i;
}

// Zeroing what was written leaves every byte zero, writes no page that was never written (fresh
// pages and pages only read stay without memory) and keeps the written pages.
TEST(ProcessMemory, ZeroingWrittenPagesTouchesNoOtherPage)
{
	constexpr size_t kPage = 4096;
	constexpr size_t kBytes = 256 * kPage;
	auto* block = static_cast<uint8_t*>(vdp::MapZeroPages(kBytes));
	ASSERT_NE(block, nullptr);
	EXPECT_EQ(vdp::ResidentBytes(block, kBytes), 0);
	// Written: pages 10 to 19 and one byte of page 100; read only: pages 200 to 209.
	std::memset(block + 10 * kPage, 5, 10 * kPage);
	block[100 * kPage + 77] = 1;
	uint32_t sum = 0;
	for (size_t i = 200 * kPage; i < 210 * kPage; i += 64)
		sum += block[i];
	EXPECT_EQ(sum, 0u);
	vdp::ZeroWrittenPages(block, kBytes);
	EXPECT_EQ(vdp::ResidentBytes(block + 10 * kPage, 10 * kPage), int64_t(10 * kPage));
	EXPECT_EQ(vdp::ResidentBytes(block, 10 * kPage), 0);
	EXPECT_EQ(vdp::ResidentBytes(block + 101 * kPage, 99 * kPage), 0);
	// Read last: reading maps the pages never written.
	size_t wrong = 0;
	for (size_t i = 0; i < kBytes; i++)
		wrong += block[i] != 0;
	EXPECT_EQ(wrong, 0u);
	vdp::SharedBlock::ReleaseMapping(block, kBytes);

	// Bytes outside whole pages are written, whatever they hold.
	ExpectFewBytesZeroed(vdp::ZeroWrittenPages);
	vdp::ZeroWrittenPages(nullptr, 16);
	EXPECT_EQ(vdp::MapZeroPages(0), nullptr);
}

TEST(MemInfo, LowMemoryThreshold)
{
	struct Case {
		int64_t total, available;
		bool low;
	};
	const Case cases[] = {
	    {4096 * kMiB, 31 * kMiB, true},
	    {4096 * kMiB, 32 * kMiB, false},
	    {1024 * kMiB, 7 * kMiB, true},
	    {1024 * kMiB, 9 * kMiB, false},
	    // At most 64 MiB however much memory there is.
	    {65536 * kMiB, 63 * kMiB, true},
	    {65536 * kMiB, 65 * kMiB, false},
	};
	for (const Case& c : cases) {
		EXPECT_EQ(vdp::IsMemoryLow(vdp::MemoryStatus {c.available, c.total}), c.low)
		    << c.total << " " << c.available;
	}
}

std::atomic<bool> sLow {false};
std::atomic<bool> sReadable {true};

bool FakeStatus(vdp::MemoryStatus& status)
{
	if (!sReadable)
		return false;
	status.totalBytes = 4096 * kMiB;
	status.availableBytes = sLow ? kMiB : 2048 * kMiB;
	return true;
}

class LowMemoryNotificationTest : public testing::Test {
protected:
	void SetUp() override
	{
		sLow = false;
		sReadable = true;
		vdp::SetMemoryStatusSource(FakeStatus);
	}
	void TearDown() override { vdp::SetMemoryStatusSource(nullptr); }
};

TEST_F(LowMemoryNotificationTest, SignalledWhileMemoryIsLow)
{
	sLow = true;
	vdp::WatchStopEvent stop;
	vdp::LowMemoryNotification notification;
	ASSERT_TRUE(notification.IsValid());
	EXPECT_TRUE(notification.WaitForLowMemory(stop));
}

TEST_F(LowMemoryNotificationTest, InvalidWithoutAStatus)
{
	sReadable = false;
	vdp::LowMemoryNotification notification;
	EXPECT_FALSE(notification.IsValid());
}

TEST_F(LowMemoryNotificationTest, StopEndsTheWait)
{
	vdp::WatchStopEvent stop;
	vdp::LowMemoryNotification notification;
	auto waiting
	    = std::async(std::launch::async, [&] { return notification.WaitForLowMemory(stop); });
	stop.Set();
	EXPECT_FALSE(waiting.get());
	EXPECT_TRUE(stop.IsSet());
	EXPECT_FALSE(vdp::SleepUnlessStopped(stop, 60000));
}

TEST_F(LowMemoryNotificationTest, ASourceChangeWakesTheWait)
{
	vdp::WatchStopEvent stop;
	vdp::LowMemoryNotification notification;
	auto waiting
	    = std::async(std::launch::async, [&] { return notification.WaitForLowMemory(stop); });
	sLow = true;
	vdp::SetMemoryStatusSource(FakeStatus);
	EXPECT_TRUE(waiting.get());
}

TEST_F(LowMemoryNotificationTest, CountsOpenNotifications)
{
	const int32_t before = vdp::LowMemoryNotification::OpenCount();
	{
		vdp::LowMemoryNotification first;
		vdp::LowMemoryNotification second;
		EXPECT_EQ(vdp::LowMemoryNotification::OpenCount(), before + 2);
	}
	EXPECT_EQ(vdp::LowMemoryNotification::OpenCount(), before);
}

TEST(WatchStopEvent, SleepRunsItsCourseUnlessStopped)
{
	vdp::WatchStopEvent stop;
	EXPECT_FALSE(stop.IsSet());
	EXPECT_TRUE(vdp::SleepUnlessStopped(stop, 1));
}

} // namespace
