#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "library/database/kovolibraryindexer.h"
#include "library/database/kovosqlitedatabaseagent.h"
#include "library/library_test_support.h"
#include "library/utility/bthread.h"

// The walks the process's indexer worker makes, and a folder whose walk it holds until released.
struct LibraryIndexerWalkLog {
	struct Walk {
		std::string folder;
		int32_t phase;
		uint32_t thread;
	};
	std::mutex lock;
	std::condition_variable changed;
	std::vector<Walk> walks;
	std::string holdFolder;
	bool holding = false;
	bool release = false;

	static void Hook(const char* folder, int32_t phase, void* context)
	{
		auto* log = static_cast<LibraryIndexerWalkLog*>(context);
		std::unique_lock<std::mutex> hold(log->lock);
		log->walks.push_back({folder, phase, BThread::CurrentThreadId()});
		if (log->holdFolder == folder && !log->release) {
			log->holding = true;
			log->changed.notify_all();
			log->changed.wait(hold, [&] { return log->release; });
		}
	}
	bool WaitUntilHolding()
	{
		std::unique_lock<std::mutex> hold(lock);
		return changed.wait_for(hold, std::chrono::seconds(120), [&] { return holding; });
	}
	void Release()
	{
		std::lock_guard<std::mutex> hold(lock);
		release = true;
		changed.notify_all();
	}
	std::vector<Walk> Walks()
	{
		std::lock_guard<std::mutex> hold(lock);
		return walks;
	}
};

inline void LibraryIndexerWriteFile(const std::string& path)
{
	std::filesystem::create_directories(std::filesystem::path(path).parent_path());
	std::ofstream(path) << "x";
}

// The process's index goes into a private preferences folder, set before the first agent.
inline std::string& LibraryIndexerPrefs()
{
	static std::string prefs;
	return prefs;
}
inline BString LibraryIndexerPrefsFolder()
{
	return BString(LibraryIndexerPrefs().c_str());
}
inline void LibraryIndexerUsePrivateIndex(const LibraryTestFolder& folder)
{
	if (KovoSQLiteDatabaseAgent::ProcessConnection() != nullptr)
		return;
	LibraryIndexerPrefs() = folder.Path();
	KovoSQLiteDatabaseAgent::SetPrefsFolderFunction(LibraryIndexerPrefsFolder);
}
