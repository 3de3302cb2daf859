#include "vd_base/drawing/vd_memorycache.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vd_base/foundation/vd_mutexlock.h"
#include "vd_platform/memory/vdp_memory.h"

namespace {

constexpr uint64_t kMiB = 1024 * 1024;

// A cache whose blocks are counted: loads by name, releases recorded.
class MemoryCacheTest : public testing::Test {
protected:
	void SetUp() override
	{
		cache.SetLoader([this](const char* name, void** block, uint64_t* size) {
			loads[name]++;
			if (failing.count(name) != 0)
				return false;
			*block = std::malloc(16);
			*size = sizes.count(name) != 0 ? sizes[name] : 6 * kMiB;
			return true;
		});
		cache.SetReleaseFunction([this](const char* name, void* block, uint64_t size) {
			released.push_back(name);
			std::free(block);
		});
	}

	bool Held(const char* name)
	{
		const VD_MemoryCacheEntry* entry = cache.Find(name);
		return entry != nullptr && entry->Block() != nullptr;
	}

	std::map<std::string, int> loads;
	std::map<std::string, uint64_t> sizes;
	std::map<std::string, bool> failing;
	std::vector<std::string> released;
	// Last, so that it goes first: its destructor calls the release function.
	VD_MemoryCache cache;
};

TEST_F(MemoryCacheTest, DefaultBudget)
{
	EXPECT_EQ(cache.Budget(), 10485760u);
	EXPECT_EQ(cache.BytesInUse(), 0u);
}

TEST_F(MemoryCacheTest, AcquiringPastTheBudgetFreesUnheldBlocks)
{
	ASSERT_TRUE(cache.Add("first", nullptr, 0));
	ASSERT_TRUE(cache.Add("second", nullptr, 0));
	void* block = nullptr;
	uint64_t size = 0;
	ASSERT_TRUE(cache.Acquire("first", &block, &size));
	EXPECT_EQ(size, 6 * kMiB);
	cache.Release("first");
	ASSERT_TRUE(cache.Acquire("second", &block, &size));
	EXPECT_FALSE(Held("first"));
	EXPECT_TRUE(Held("second"));
	EXPECT_EQ(cache.BytesInUse(), 6 * kMiB);
	EXPECT_EQ(released, std::vector<std::string> {"first"});
}

TEST_F(MemoryCacheTest, HeldBlocksExceedTheBudget)
{
	ASSERT_TRUE(cache.Add("first", nullptr, 0));
	ASSERT_TRUE(cache.Add("second", nullptr, 0));
	void* block = nullptr;
	ASSERT_TRUE(cache.Acquire("first", &block));
	ASSERT_TRUE(cache.Acquire("second", &block));
	EXPECT_TRUE(Held("first"));
	EXPECT_TRUE(Held("second"));
	EXPECT_EQ(cache.BytesInUse(), 12 * kMiB);
	EXPECT_TRUE(released.empty());
}

TEST_F(MemoryCacheTest, AcquireReleaseAcquireLoadsOnce)
{
	ASSERT_TRUE(cache.Add("a", nullptr, 0));
	void* first = nullptr;
	void* second = nullptr;
	ASSERT_TRUE(cache.Acquire("a", &first));
	cache.Release("a");
	ASSERT_TRUE(cache.Acquire("a", &second));
	EXPECT_EQ(first, second);
	EXPECT_EQ(loads["a"], 1);
	EXPECT_EQ(cache.Find("a")->UseCount(), 1);
}

TEST_F(MemoryCacheTest, UseCounts)
{
	ASSERT_TRUE(cache.Add("a", nullptr, 0));
	void* block = nullptr;
	cache.Release("a");
	EXPECT_EQ(cache.Find("a")->UseCount(), 0);
	ASSERT_TRUE(cache.Acquire("a", &block));
	ASSERT_TRUE(cache.Acquire("a", &block));
	EXPECT_EQ(cache.Find("a")->UseCount(), 2);
	cache.Release("a");
	EXPECT_EQ(cache.Find("a")->UseCount(), 1);
	EXPECT_FALSE(cache.Unload("a"));
	cache.ResetUse("a");
	EXPECT_EQ(cache.Find("a")->UseCount(), 0);
	EXPECT_TRUE(cache.Unload("a"));
	EXPECT_FALSE(Held("a"));
	EXPECT_EQ(cache.BytesInUse(), 0u);
}

TEST_F(MemoryCacheTest, FailedLoadCountsNoUse)
{
	failing["broken"] = true;
	ASSERT_TRUE(cache.Add("broken", nullptr, 0));
	void* block = reinterpret_cast<void*>(1);
	uint64_t size = 7;
	EXPECT_FALSE(cache.Acquire("broken", &block, &size));
	EXPECT_EQ(block, nullptr);
	EXPECT_EQ(size, 0u);
	EXPECT_EQ(cache.Find("broken")->UseCount(), 0);
	// Not held, so it may still be unloaded; a later acquire tries again.
	EXPECT_TRUE(cache.Unload("broken"));
	EXPECT_FALSE(cache.Acquire("broken", &block));
	EXPECT_EQ(loads["broken"], 2);
}

TEST_F(MemoryCacheTest, UnknownNamesDoNothing)
{
	void* block = nullptr;
	EXPECT_FALSE(cache.Acquire("nobody", &block));
	EXPECT_FALSE(cache.Unload("nobody"));
	cache.Release("nobody");
	cache.Remove("nobody");
	EXPECT_EQ(cache.IndexOf("nobody"), -1);
	EXPECT_EQ(cache.Find("nobody"), nullptr);
	EXPECT_FALSE(cache.Add(nullptr, nullptr, 0));
	EXPECT_FALSE(cache.Add("", nullptr, 0));
	EXPECT_EQ(cache.CountEntries(), 0);
	EXPECT_TRUE(loads.empty());
}

TEST_F(MemoryCacheTest, ReplacingTheBlockOfAHeldEntryIsRefused)
{
	void* old = std::malloc(8);
	ASSERT_TRUE(cache.Add("a", old, 100));
	void* block = nullptr;
	ASSERT_TRUE(cache.Acquire("a", &block));
	void* replacement = std::malloc(8);
	EXPECT_FALSE(cache.Add("a", replacement, 200));
	EXPECT_EQ(cache.Find("a")->Block(), old);
	EXPECT_EQ(cache.BytesInUse(), 100u);
	std::free(replacement);

	cache.Release("a");
	void* newer = std::malloc(8);
	EXPECT_TRUE(cache.Add("a", newer, 300));
	EXPECT_EQ(cache.Find("a")->Block(), newer);
	EXPECT_EQ(cache.BytesInUse(), 300u);
	EXPECT_EQ(released, std::vector<std::string> {"a"});
}

TEST_F(MemoryCacheTest, AddingTheSameBlockAgainKeepsIt)
{
	void* block = std::malloc(8);
	ASSERT_TRUE(cache.Add("a", block, 100));
	EXPECT_TRUE(cache.Add("a", block, 150));
	EXPECT_EQ(cache.Find("a")->Block(), block);
	EXPECT_EQ(cache.BytesInUse(), 150u);
	EXPECT_TRUE(released.empty());
}

TEST_F(MemoryCacheTest, AddWithoutBlockOnlyStamps)
{
	void* block = std::malloc(8);
	ASSERT_TRUE(cache.Add("a", block, 100));
	cache.Find("a")->SetLastAccess(5);
	EXPECT_TRUE(cache.Add("a", nullptr, 0));
	EXPECT_GT(cache.Find("a")->LastAccess(), 5);
	EXPECT_EQ(cache.Find("a")->Block(), block);
	EXPECT_EQ(cache.BytesInUse(), 100u);
}

TEST_F(MemoryCacheTest, NamesOrderByUnsignedBytes)
{
	const char* names[] = {"\xC3\xA9t\xC3\xA9", "apple", "Zebra", "zebra", "Apple", "b"};
	for (const char* name : names)
		ASSERT_TRUE(cache.Add(name, nullptr, 0));
	const char* expected[] = {"Apple", "Zebra", "apple", "b", "zebra", "\xC3\xA9t\xC3\xA9"};
	ASSERT_EQ(cache.CountEntries(), 6);
	for (int32_t i = 0; i < 6; i++) {
		EXPECT_STREQ(cache.EntryAt(i)->Buffer(), expected[i]);
		EXPECT_EQ(cache.IndexOf(expected[i]), i);
	}
	EXPECT_EQ(cache.IndexOf("APPLE"), -1);
}

TEST_F(MemoryCacheTest, EvictionFreesTheNewestFirst)
{
	for (const char* name : {"ten", "twenty", "thirty"})
		ASSERT_TRUE(cache.Add(name, std::malloc(8), 1000));
	cache.Find("ten")->SetLastAccess(10);
	cache.Find("twenty")->SetLastAccess(20);
	cache.Find("thirty")->SetLastAccess(30);
	EXPECT_TRUE(cache.Evict(1000, nullptr));
	EXPECT_EQ(released, std::vector<std::string> {"thirty"});
	EXPECT_EQ(cache.BytesInUse(), 2000u);
	// Sorted by name again afterwards.
	EXPECT_STREQ(cache.EntryAt(0)->Buffer(), "ten");
	EXPECT_STREQ(cache.EntryAt(1)->Buffer(), "thirty");
	EXPECT_STREQ(cache.EntryAt(2)->Buffer(), "twenty");
}

TEST_F(MemoryCacheTest, EvictionSparesHeldAndNamedEntries)
{
	for (const char* name : {"a", "b", "c"})
		ASSERT_TRUE(cache.Add(name, std::malloc(8), 1000));
	void* block = nullptr;
	ASSERT_TRUE(cache.Acquire("a", &block));
	EXPECT_FALSE(cache.Evict(3000, cache.Find("b")));
	EXPECT_EQ(released, std::vector<std::string> {"c"});
	EXPECT_TRUE(Held("a"));
	EXPECT_TRUE(Held("b"));
	cache.PurgeUnused();
	EXPECT_TRUE(Held("a"));
	EXPECT_FALSE(Held("b"));
	EXPECT_EQ(cache.BytesInUse(), 1000u);
	EXPECT_FALSE(VD_MemoryCache().Evict(1, nullptr));
}

TEST_F(MemoryCacheTest, RemoveForgetsTheEntry)
{
	ASSERT_TRUE(cache.Add("a", std::malloc(8), 500));
	ASSERT_TRUE(cache.Add("b", std::malloc(8), 700));
	cache.Remove("a");
	EXPECT_EQ(cache.Find("a"), nullptr);
	EXPECT_EQ(cache.CountEntries(), 1);
	EXPECT_EQ(cache.BytesInUse(), 700u);
	EXPECT_EQ(released, std::vector<std::string> {"a"});
}

TEST_F(MemoryCacheTest, Budgets)
{
	ASSERT_TRUE(cache.Add("a", std::malloc(8), 500));
	ASSERT_TRUE(cache.Add("b", std::malloc(8), 700));
	void* block = nullptr;
	ASSERT_TRUE(cache.Acquire("b", &block));
	EXPECT_EQ(cache.SetBudget(104857600), 104857600u);
	EXPECT_TRUE(released.empty());
	EXPECT_EQ(cache.SetBudget(0), 10485760u);
	EXPECT_EQ(released, std::vector<std::string> {"a"});
	EXPECT_TRUE(Held("b"));
	EXPECT_EQ(cache.SetBudget(2000), 2000u);
	EXPECT_EQ(cache.Budget(), 2000u);
}

TEST_F(MemoryCacheTest, AddingPastTheBudgetEvictsOthers)
{
	cache.SetBudget(1000);
	ASSERT_TRUE(cache.Add("a", std::malloc(8), 600));
	ASSERT_TRUE(cache.Add("b", std::malloc(8), 600));
	EXPECT_FALSE(Held("a"));
	EXPECT_TRUE(Held("b"));
	EXPECT_EQ(cache.BytesInUse(), 600u);
}

TEST(MemoryCache, BlocksWithoutReleaseFunctionAreFreed)
{
	// Under the sanitizer build a leak or a double free would show.
	VD_MemoryCache cache;
	ASSERT_TRUE(cache.Add("a", std::malloc(32), 32));
	ASSERT_TRUE(cache.Add("b", std::malloc(32), 32));
	EXPECT_TRUE(cache.Unload("a"));
}

TEST(MemoryCache, DestructionReleasesEveryBlock)
{
	std::vector<std::string> released;
	{
		VD_MemoryCache cache;
		cache.SetReleaseFunction([&](const char* name, void* block, uint64_t) {
			released.push_back(name);
			std::free(block);
		});
		ASSERT_TRUE(cache.Add("x", std::malloc(8), 10));
		ASSERT_TRUE(cache.Add("y", std::malloc(8), 10));
		ASSERT_TRUE(cache.Add("empty", nullptr, 0));
		void* block = nullptr;
		ASSERT_TRUE(cache.Acquire("x", &block));
	}
	std::sort(released.begin(), released.end());
	EXPECT_EQ(released, (std::vector<std::string> {"x", "y"}));
}

// The memory status seen by the watchers, switched by the tests.
std::atomic<bool> sMemoryLow {false};

bool TestMemoryStatus(vdp::MemoryStatus& status)
{
	status.totalBytes = 8192 * kMiB;
	status.availableBytes = sMemoryLow.load() ? 10 * kMiB : 4096 * kMiB;
	return true;
}

class MemoryCacheWatcherTest : public testing::Test {
protected:
	void SetUp() override
	{
		sMemoryLow = false;
		vdp::SetMemoryStatusSource(TestMemoryStatus);
	}
	void TearDown() override
	{
		vdp::SetMemoryStatusSource(nullptr);
		sMemoryLow = false;
	}
};

TEST_F(MemoryCacheWatcherTest, LowMemoryPurgesUnheldBlocks)
{
	std::mutex lock;
	std::condition_variable changed;
	std::vector<std::string> released;
	VD_MemoryCache cache;
	cache.SetReleaseFunction([&](const char* name, void* block, uint64_t) {
		std::free(block);
		std::lock_guard hold(lock);
		released.push_back(name);
		changed.notify_all();
	});
	ASSERT_TRUE(cache.Add("kept", std::malloc(8), 10));
	ASSERT_TRUE(cache.Add("dropped", std::malloc(8), 10));
	void* block = nullptr;
	ASSERT_TRUE(cache.Acquire("kept", &block));
	EXPECT_TRUE(released.empty());

	sMemoryLow = true;
	vdp::SetMemoryStatusSource(TestMemoryStatus);
	std::unique_lock wait(lock);
	ASSERT_TRUE(
	    changed.wait_for(wait, std::chrono::seconds(30), [&] { return !released.empty(); }));
	EXPECT_EQ(released, std::vector<std::string> {"dropped"});
	wait.unlock();
	VD_MutexLock hold(cache.Locker().Mutex());
	EXPECT_NE(cache.Find("kept")->Block(), nullptr);
	EXPECT_EQ(cache.BytesInUse(), 10u);
}

TEST_F(MemoryCacheWatcherTest, DestructionStopsAndJoinsTheWatcher)
{
	const int32_t before = vdp::LowMemoryNotification::OpenCount();
	for (const bool low : {false, true}) {
		sMemoryLow = low;
		auto cache = std::make_unique<VD_MemoryCache>();
		ASSERT_TRUE(cache->Add("a", std::malloc(8), 10));
		cache.reset();
		// The watcher's notification is closed as its thread ends, which the destructor waits
		// for, even while it rests after a purge.
		EXPECT_EQ(vdp::LowMemoryNotification::OpenCount(), before);
	}
}

} // namespace
