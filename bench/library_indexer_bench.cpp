// The library's background index over 10,000 files in 250 folders (60 % documents, 20 % PNG of
// which half are previews beside a same-named document, 10 % WAV, 10 % text), made with a fixed
// seed in temporary folders: the first index until the queue is empty, a re-index with no
// change, a re-index after touching 5 folders, and the first search page while a first index
// runs.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "library/database/kovolibraryindexer.h"
#include "library/database/kovosqlitedatabaseagent.h"

namespace {

constexpr int kIndexerBenchGroups = 25;
constexpr int kIndexerBenchSubfolders = 9; // 25 groups + 225 sub-folders = 250 folders
constexpr int kIndexerBenchFiles = 10000;

std::string& IndexerBenchScratch()
{
	static std::string folder = [] {
		std::string made = (std::filesystem::temp_directory_path() / "kovo-indexer-bench-XXXXXX").string();
		if (::mkdtemp(made.data()) == nullptr)
			std::abort();
		std::atexit([] { std::filesystem::remove_all(IndexerBenchScratch()); });
		return made;
	}();
	return folder;
}

BString IndexerBenchPrefs()
{
	return BString((IndexerBenchScratch() + "/prefs").c_str());
}

void IndexerBenchSetUpIndex()
{
	static bool done = [] {
		std::filesystem::create_directories(IndexerBenchScratch() + "/prefs");
		KovoSQLiteDatabaseAgent::SetPrefsFolderFunction(IndexerBenchPrefs);
		return KovoSQLiteDatabaseAgent().connection != nullptr;
	}();
	if (!done)
		std::abort();
}

// A new content tree under a fresh name; answers its folders, groups first.
std::vector<std::string> IndexerBenchMakeTree(const std::string& root)
{
	std::mt19937 random(20261215);
	std::vector<std::string> folders;
	for (int g = 0; g < kIndexerBenchGroups; ++g) {
		std::string group = root + "/Group" + std::to_string(g);
		folders.push_back(group);
		for (int s = 0; s < kIndexerBenchSubfolders; ++s)
			folders.push_back(group + "/Set" + std::to_string(s));
	}
	for (const std::string& folder : folders)
		std::filesystem::create_directories(folder);
	std::uniform_int_distribution<int> percent(0, 99);
	// The last document of each folder that has no preview yet.
	std::vector<std::string> lastDocument(folders.size());
	for (int i = 0; i < kIndexerBenchFiles; ++i) {
		size_t at = size_t(i) % folders.size();
		std::string stem = folders[at] + "/item" + std::to_string(i) + (i % 100 == 0 ? " tree" : "");
		int roll = percent(random);
		std::string file;
		if (roll < 60) {
			file = stem + ".kovo";
			lastDocument[at] = stem;
		} else if (roll < 70 && !lastDocument[at].empty()) {
			file = lastDocument[at] + ".png"; // a preview
			lastDocument[at].clear();
		} else if (roll < 80) {
			file = stem + ".png";
		} else if (roll < 90) {
			file = stem + ".wav";
		} else {
			file = stem + ".txt";
		}
		std::ofstream(file) << "x";
	}
	return folders;
}

void IndexerBenchIndex(const std::string& root)
{
	KovoLibraryIndexerThreadFactory factory;
	if (factory.CreateThreadForFolder(BPath(root.c_str())) == nullptr)
		std::abort();
	if (!KovoLibraryIndexerThreadFactory::WaitUntilIdle(std::chrono::minutes(30)))
		std::abort();
}

std::string IndexerBenchNewRoot()
{
	static int made = 0;
	return IndexerBenchScratch() + "/content" + std::to_string(made++);
}

void BM_LibraryIndexerFirstIndex(benchmark::State& state)
{
	IndexerBenchSetUpIndex();
	for (auto _ : state) {
		state.PauseTiming();
		std::string root = IndexerBenchNewRoot();
		IndexerBenchMakeTree(root);
		state.ResumeTiming();
		IndexerBenchIndex(root);
	}
}
BENCHMARK(BM_LibraryIndexerFirstIndex)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

struct IndexerBenchTree {
	std::string root;
	std::vector<std::string> folders;
};

IndexerBenchTree& IndexerBenchIndexedTree()
{
	static IndexerBenchTree tree = [] {
		IndexerBenchSetUpIndex();
		IndexerBenchTree made;
		made.root = IndexerBenchNewRoot();
		made.folders = IndexerBenchMakeTree(made.root);
		IndexerBenchIndex(made.root);
		return made;
	}();
	return tree;
}

void BM_LibraryIndexerReindexUnchanged(benchmark::State& state)
{
	const IndexerBenchTree& tree = IndexerBenchIndexedTree();
	for (auto _ : state)
		IndexerBenchIndex(tree.root);
}
BENCHMARK(BM_LibraryIndexerReindexUnchanged)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LibraryIndexerReindexFiveTouched(benchmark::State& state)
{
	const IndexerBenchTree& tree = IndexerBenchIndexedTree();
	time_t stamp = 1500000000;
	for (auto _ : state) {
		state.PauseTiming();
		++stamp;
		for (size_t i = 0; i < 5; ++i) {
			const std::string& folder = tree.folders[i * 37 % tree.folders.size()];
			timespec times[2] = {{stamp, 0}, {stamp, 0}};
			if (::utimensat(AT_FDCWD, folder.c_str(), times, 0) != 0)
				std::abort();
		}
		state.ResumeTiming();
		IndexerBenchIndex(tree.root);
	}
}
BENCHMARK(BM_LibraryIndexerReindexFiveTouched)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LibraryIndexerFirstPageDuringFirstIndex(benchmark::State& state)
{
	IndexerBenchIndexedTree();
	int64_t found = 0;
	for (auto _ : state) {
		state.PauseTiming();
		std::string root = IndexerBenchNewRoot();
		IndexerBenchMakeTree(root);
		KovoLibraryIndexerThreadFactory factory;
		if (factory.CreateThreadForFolder(BPath(root.c_str())) == nullptr)
			std::abort();
		state.ResumeTiming();
		KovoSQLiteDatabaseAgent agent;
		BArray<BString> terms;
		terms.Add(BString("tree"));
		BArray<TGSQLiteDatabaseAgent::SearchResult> results;
		if (agent.Search(terms, nullptr, nullptr, results, 500, 0) != 0)
			std::abort();
		found += results.Count();
		state.PauseTiming();
		if (!KovoLibraryIndexerThreadFactory::WaitUntilIdle(std::chrono::minutes(30)))
			std::abort();
		state.ResumeTiming();
	}
	state.counters["rows"] = benchmark::Counter(double(found), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LibraryIndexerFirstPageDuringFirstIndex)
	->Unit(benchmark::kMillisecond)
	->Iterations(3)
	->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
	benchmark::Initialize(&argc, argv);
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	bool stopped = KovoLibraryIndexerThreadFactory::Shutdown(std::chrono::minutes(5));
	return stopped ? 0 : 1;
}
