// The Library panel's Duplicate on 500 selected pictures, each with a custom thumbnail, a
// library-data thumbnail and a metadata side file: every copy finds its free "Copy" name and
// takes its three side files along. Milliseconds per item; the copies are removed between runs
// outside the timing.

#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "panels/library/librarydockingview.h"
#include "panels/library/libraryitem.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_base/drawing/vd_fontlibrary.h"
#include "vd_base/drawing/vd_interfacefonts.h"
#include "vd_guibase/shell/vd_resourceimages.h"
#include "vd_media/pictures/vd_imagefiles.h"

namespace {

constexpr int32_t kDuplicateBenchItems = 500;
constexpr int32_t kDuplicateBenchSide = 256;

namespace fs = std::filesystem;

bool DuplicateBenchWrite(const fs::path& path, const std::string& bytes)
{
	fs::create_directories(path.parent_path());
	std::ofstream out(path, std::ios::binary);
	out << bytes;
	return static_cast<bool>(out);
}

void BM_LibraryDuplicateSelection(benchmark::State& state)
{
	(void)InitFontLibrary();
	CreateBuiltinInterfaceFonts();
	InitImageFiles();
	VD_ResourceImages::Folders folders;
	folders.images = VD_Path(KOVO_IMAGES_DIR);
	auto images = std::make_unique<VD_ResourceImages>(folders);
	SetCurrentResourceImages(images.get());
	std::string folder = (fs::temp_directory_path() / "library_duplicate_XXXXXX").string();
	if (mkdtemp(folder.data()) == nullptr) {
		state.SkipWithError("no temporary folder");
		return;
	}
	VD_BaseImage picture;
	if (picture.Allocate(kDuplicateBenchSide, kDuplicateBenchSide, 32) != 0) {
		state.SkipWithError("no picture");
		return;
	}
	picture.Fill(rgb_color {90, 140, 200, 255});
	const std::string first = folder + "/source.png";
	if (SaveImageFile(first.c_str(), &picture) != 0) {
		state.SkipWithError("the picture could not be written");
		return;
	}
	std::ifstream in(first, std::ios::binary);
	const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	fs::remove(first);
	const fs::path root(folder);
	std::vector<std::unique_ptr<LibraryItem>> owned;
	std::vector<LibraryItem*> items;
	for (int32_t i = 0; i < kDuplicateBenchItems; i++) {
		char name[32];
		std::snprintf(name, sizeof name, "picture_%04d", i);
		const std::string base(name);
		if (!DuplicateBenchWrite(root / (base + ".png"), bytes)
		    || !DuplicateBenchWrite(root / "_LibraryData" / (base + ".png"), bytes)
		    || !DuplicateBenchWrite(root / "_LibraryData" / "Custom_Thumbnails" / (base + ".png"), bytes)
		    || !DuplicateBenchWrite(root / (base + ".xmp"), "<x:xmpmeta/>")) {
			state.SkipWithError("the pictures could not be written");
			return;
		}
		auto item = std::make_unique<LibraryItem>();
		item->path = (root / (base + ".png")).string().c_str();
		item->kind = LIBKIND_IMAGE;
		items.push_back(item.get());
		owned.push_back(std::move(item));
	}
	{
		LibraryDockingView panel(nullptr, nullptr);
		for (auto _ : state) {
			panel.DuplicateItems(items);
			state.PauseTiming();
			if (!fs::exists(root / "picture_0499 Copy.png")
			    || !fs::exists(root / "_LibraryData" / "picture_0499 Copy.png")) {
				state.SkipWithError("the copies are not all there");
				break;
			}
			for (const auto& entry : fs::recursive_directory_iterator(root)) {
				if (entry.path().filename().string().find(" Copy") != std::string::npos)
					fs::remove(entry.path());
			}
			state.ResumeTiming();
		}
	}
	state.SetItemsProcessed(state.iterations() * kDuplicateBenchItems);
	state.counters["time_per_item"] = benchmark::Counter(
	    static_cast<double>(state.iterations() * kDuplicateBenchItems),
	    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
	fs::remove_all(root);
	SetCurrentResourceImages(nullptr);
}
BENCHMARK(BM_LibraryDuplicateSelection)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
