// The library index over 10,000 item rows: the first 500-row page of a name search that matches
// about 1 % of them, on a freshly opened connection (cold) and on one that has run it before
// (warm), and the browser's paging through a search that matches half the rows, a fresh agent
// per page as the browser makes one.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "library/database/kovosqlitedatabaseagent.h"

namespace {

constexpr int kLibraryBenchRows = 10000;
constexpr int32_t kLibraryBenchPage = 500;

// The index file, filled once: every 100th label holds "tree", every other one "half".
const std::string& LibraryBenchIndex()
{
	static const std::string path = [] {
		std::string folder = (std::filesystem::temp_directory_path() / "kovo-library-bench-XXXXXX").string();
		if (::mkdtemp(folder.data()) == nullptr)
			std::abort();
		std::string file = folder + "/LibraryIndex_1.db";
		TGSQLiteDatabaseConnection connection;
		if (connection.Open(file.c_str()) != 0)
			std::abort();
		KovoSQLiteDatabaseAgent agent(&connection);
		for (int i = 0; i < kLibraryBenchRows; ++i) {
			char label[64];
			std::snprintf(label, sizeof label, "%s item %05d%s.kovo", i % 2 ? "Half" : "whole", i,
			              i % 100 == 0 ? " tree" : "");
			std::string uri = std::string("file:///content/library/") + label;
			BArray<TGSQLiteDatabaseAgent::FieldValuePair> pairs;
			const char* columns[][2] = {{"label", label}, {"uri", uri.c_str()}, {"thumbnail", ""},
			                            {"description", ""}, {"user_comments", ""}, {"framerate", ""},
			                            {"creator", ""}, {"type", ""}, {"title", ""}};
			for (const auto& column : columns) {
				TGSQLiteDatabaseAgent::FieldValuePair pair;
				pair.field = column[0];
				pair.value = TGSQLiteDatabaseValue::Text(column[1]);
				pairs.Add(pair);
			}
			if (agent.InsertResource(pairs) != 0)
				std::abort();
		}
		if (agent.Commit() != 0)
			std::abort();
		std::atexit([] { std::filesystem::remove_all(std::filesystem::path(path).parent_path()); });
		return file;
	}();
	return path;
}

BArray<TGSQLiteDatabaseAgent::TGSQLiteDatabaseCriterionGroup> LibraryBenchNameSearch(const char* term)
{
	TGSQLiteDatabaseAgent::TGSQLiteDatabaseCriterion criterion;
	criterion.field = "label";
	criterion.comparison = TGSQLiteDatabaseAgent::kCompareLike;
	BString pattern;
	pattern.Format("%%%s%%", term);
	criterion.values.Add(TGSQLiteDatabaseValue::Text(pattern.String()));
	TGSQLiteDatabaseAgent::TGSQLiteDatabaseCriterionGroup group;
	group.Add(criterion);
	BArray<TGSQLiteDatabaseAgent::TGSQLiteDatabaseCriterionGroup> groups;
	groups.Add(group);
	return groups;
}

int32_t LibraryBenchFirstPage(TGSQLiteDatabaseConnection& connection)
{
	auto groups = LibraryBenchNameSearch("tree");
	KovoSQLiteDatabaseAgent agent(&connection);
	BArray<TGSQLiteDatabaseAgent::SearchResult> results;
	if (agent.Search(BArray<BString>(), &groups, nullptr, results, kLibraryBenchPage, 0) != 0)
		std::abort();
	return results.Count();
}

void BM_LibraryIndexFirstPageCold(benchmark::State& state)
{
	const std::string& file = LibraryBenchIndex();
	int32_t rows = 0;
	for (auto _ : state) {
		state.PauseTiming();
		auto connection = std::make_unique<TGSQLiteDatabaseConnection>();
		if (connection->Open(file.c_str()) != 0)
			std::abort();
		state.ResumeTiming();
		rows = LibraryBenchFirstPage(*connection);
		state.PauseTiming();
		connection.reset();
		state.ResumeTiming();
	}
	state.counters["rows"] = rows;
}
BENCHMARK(BM_LibraryIndexFirstPageCold)->Unit(benchmark::kMillisecond);

void BM_LibraryIndexFirstPageWarm(benchmark::State& state)
{
	TGSQLiteDatabaseConnection connection;
	if (connection.Open(LibraryBenchIndex().c_str()) != 0)
		std::abort();
	int32_t rows = LibraryBenchFirstPage(connection);
	for (auto _ : state)
		rows = LibraryBenchFirstPage(connection);
	state.counters["rows"] = rows;
}
BENCHMARK(BM_LibraryIndexFirstPageWarm)->Unit(benchmark::kMillisecond);

void BM_LibraryIndexPageThroughHalf(benchmark::State& state)
{
	TGSQLiteDatabaseConnection connection;
	if (connection.Open(LibraryBenchIndex().c_str()) != 0)
		std::abort();
	auto groups = LibraryBenchNameSearch("half");
	int32_t total = 0;
	int32_t pages = 0;
	for (auto _ : state) {
		total = 0;
		pages = 0;
		for (;;) {
			KovoSQLiteDatabaseAgent agent(&connection);
			BArray<TGSQLiteDatabaseAgent::SearchResult> results;
			if (agent.Search(BArray<BString>(), &groups, nullptr, results, kLibraryBenchPage, total) != 0)
				std::abort();
			++pages;
			total += results.Count();
			if (results.Count() < kLibraryBenchPage)
				break;
		}
	}
	state.counters["rows"] = total;
	state.counters["pages"] = pages;
}
BENCHMARK(BM_LibraryIndexPageThroughHalf)->Unit(benchmark::kMillisecond);

} // namespace
