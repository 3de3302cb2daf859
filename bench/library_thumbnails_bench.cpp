// The Library panel's first screen: the Name cells of 30 rows at 64 pixels over a folder of
// 2,000 pictures of 1024 x 1024 pixels, each cell's thumbnail taken through the panel's
// thumbnail cache (loaded, bounded to 128 pixels, on first use) and rendered into its square.
// Cold: a fresh cache per screen, so every thumbnail is decoded; warm: the same cache, so every
// one is a copy. The 2,000 names are hard links to one PNG written for the run (the decode cost
// is the same for each name, and the folder costs no disk space); the system's file cache is warm
// after the first screen either way.

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "panels/library/librarythumbnails.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_media/pictures/vd_imagefiles.h"

namespace {

constexpr int32_t kLibraryBenchFiles = 2000;
constexpr int32_t kLibraryBenchRows = 30;
constexpr int32_t kLibraryBenchSide = 1024;
constexpr int32_t kLibraryBenchIcon = 64;

struct LibraryBenchFolder {
	std::string folder;
	std::vector<std::string> paths;

	LibraryBenchFolder()
	{
		InitImageFiles();
		folder = (std::filesystem::temp_directory_path() / "library_bench_XXXXXX").string();
		if (mkdtemp(folder.data()) == nullptr) {
			folder.clear();
			return;
		}
		VD_BaseImage image;
		if (image.Allocate(kLibraryBenchSide, kLibraryBenchSide, 32) != 0)
			return;
		// A gradient with a grid: real work for the decoder, a file of modest size.
		for (int32_t y = 0; y < kLibraryBenchSide; y++) {
			auto* row = reinterpret_cast<uint32_t*>(image.RowAddress(y));
			for (int32_t x = 0; x < kLibraryBenchSide; x++) {
				const uint32_t grid = (x % 32 == 0 || y % 32 == 0) ? 0x40u : 0u;
				row[x] = 0xFF000000u | ((static_cast<uint32_t>(x) / 4) << 16)
				    | ((static_cast<uint32_t>(y) / 4) << 8) | grid;
			}
		}
		const std::string first = folder + "/picture_0000.png";
		if (SaveImageFile(first.c_str(), &image) != 0)
			return;
		paths.push_back(first);
		for (int32_t i = 1; i < kLibraryBenchFiles; i++) {
			char name[32];
			std::snprintf(name, sizeof name, "/picture_%04d.png", i);
			const std::string path = folder + name;
			if (link(first.c_str(), path.c_str()) != 0)
				return;
			paths.push_back(path);
		}
	}
	~LibraryBenchFolder()
	{
		if (!folder.empty())
			std::filesystem::remove_all(folder);
	}
};

LibraryBenchFolder& LibraryBenchShared()
{
	static LibraryBenchFolder shared;
	return shared;
}

void LibraryBenchScreen(LibraryThumbnailCache& cache, const std::vector<std::string>& paths,
    VD_BaseImage& scratch, VD_BaseImage& icon)
{
	for (int32_t row = 0; row < kLibraryBenchRows; row++) {
		const bool found = cache.CopyThumbnail(paths[static_cast<size_t>(row)].c_str(), scratch);
		RenderLibraryIcon(kLibraryBenchIcon, found ? scratch.Buffer() : nullptr, icon);
		benchmark::DoNotOptimize(icon.Pixels());
	}
}

void BM_LibraryFirstScreenCold(benchmark::State& state)
{
	LibraryBenchFolder& data = LibraryBenchShared();
	if (static_cast<int32_t>(data.paths.size()) != kLibraryBenchFiles) {
		state.SkipWithError("the picture folder could not be made");
		return;
	}
	VD_BaseImage scratch;
	VD_BaseImage icon;
	for (auto _ : state) {
		LibraryThumbnailCache cache;
		LibraryBenchScreen(cache, data.paths, scratch, icon);
	}
	state.counters["rows"] = kLibraryBenchRows;
}
BENCHMARK(BM_LibraryFirstScreenCold)->Unit(benchmark::kMillisecond);

void BM_LibraryFirstScreenWarm(benchmark::State& state)
{
	LibraryBenchFolder& data = LibraryBenchShared();
	if (static_cast<int32_t>(data.paths.size()) != kLibraryBenchFiles) {
		state.SkipWithError("the picture folder could not be made");
		return;
	}
	VD_BaseImage scratch;
	VD_BaseImage icon;
	LibraryThumbnailCache cache;
	LibraryBenchScreen(cache, data.paths, scratch, icon);
	for (auto _ : state)
		LibraryBenchScreen(cache, data.paths, scratch, icon);
	state.counters["rows"] = kLibraryBenchRows;
}
BENCHMARK(BM_LibraryFirstScreenWarm)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
