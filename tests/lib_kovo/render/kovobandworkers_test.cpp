#include "lib_kovo/render/kovobandworkers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

// Every band is painted exactly once per run, whether there are fewer bands than threads or
// many more, and run after run on the same threads.
TEST(KovoBandWorkers, EachRunPaintsEveryBandOnce)
{
	for (const int32_t threads : {1, 2, 4}) {
		KovoBandWorkers workers(threads);
		EXPECT_EQ(workers.Threads(), threads);
		for (const int32_t bands : {0, 1, 3, 4, 17}) {
			for (int32_t run = 0; run < 20; run++) {
				SCOPED_TRACE(std::to_string(threads) + " threads, " + std::to_string(bands)
				    + " bands, run " + std::to_string(run));
				std::vector<std::atomic<int32_t>> painted(size_t(bands + 1));
				workers.Run(bands, [&](int32_t band) { painted[size_t(band)]++; });
				for (int32_t band = 0; band < bands; band++)
					EXPECT_EQ(painted[size_t(band)].load(), 1) << "band " << band;
				EXPECT_EQ(painted[size_t(bands)].load(), 0);
			}
		}
	}
}

// With more threads than one, bands really are painted on threads other than the caller's.
TEST(KovoBandWorkers, BandsRunOnTheWorkersToo)
{
	KovoBandWorkers workers(3);
	std::set<std::thread::id> seen;
	std::mutex mutex;
	for (int32_t run = 0; run < 200 && seen.size() < 2; run++) {
		workers.Run(3, [&](int32_t) {
			// Long enough that the caller alone does not take every band first.
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
			const std::lock_guard<std::mutex> lock(mutex);
			seen.insert(std::this_thread::get_id());
		});
	}
	EXPECT_GE(seen.size(), 2u);
}
