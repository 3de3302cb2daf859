// The About window's credits: one tick of the scroll at the splash picture's size (480 x 320)
// with 200 credit lines, the band in view half-way through them. A tick draws the clean picture
// into the credits area, the lines near the band with their shadows, fades the edges and
// composites the result; the window runs 25 of them a second.

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include "about/aboutwnd.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_blendtables.h"
#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_fontlibrary.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_interfacefonts.h"
#include "vd_guibase/shell/vd_resourceimages.h"
#include "vd_media/pictures/vd_imagefiles.h"

namespace {

constexpr int32_t kAboutBenchLines = 200;
constexpr int32_t kAboutBenchWidth = 480;
constexpr int32_t kAboutBenchHeight = 320;

void BM_CreditsTick(benchmark::State& state)
{
	BuildBlendTables();
	(void)InitFontLibrary();
	CreateBuiltinInterfaceFonts();
	InitImageFiles();
	VD_ResourceImages::Folders folders;
	folders.images = VD_Path(KOVO_SHIPPED_IMAGES);
	auto images = std::make_unique<VD_ResourceImages>(folders);
	SetCurrentResourceImages(images.get());

	const std::filesystem::path file = std::filesystem::temp_directory_path()
	    / ("aboutwnd_credits_bench_" + std::to_string(::getpid()) + ".txt");
	{
		std::ofstream out(file, std::ios::binary);
		for (int32_t i = 0; i < kAboutBenchLines; i++) {
			if (i % 10 == 0)
				out << ".Section " << i / 10 << "\n\n";
			else
				out << "Credit line " << i << " - a library and what it does\n";
		}
	}
	{
		AboutLayer layer(true, VD_Path(file.string().c_str()));
		layer.SetUpCreditsArea(kAboutBenchWidth, kAboutBenchHeight);
		VD_BaseImage target;
		if (target.Allocate(kAboutBenchWidth, kAboutBenchHeight, 32) != 0
		    || !layer.CreditsImage().HasPixels()) {
			state.SkipWithError("no image");
		} else {
			VD_Graphics graphics(target.Buffer());
			const int32_t middle = CurrentRegularFont->Height() * kAboutBenchLines / 2;
			int32_t scroll = middle;
			for (auto _ : state) {
				layer.SetScroll(scroll);
				layer.RenderCredits(&graphics);
				benchmark::DoNotOptimize(target.Pixels());
				// Within a few lines of the middle, so every tick draws a full band.
				scroll = scroll < middle + 100 ? scroll + 1 : middle;
			}
		}
	}
	std::filesystem::remove(file);
	SetCurrentResourceImages(nullptr);
}

} // namespace

BENCHMARK(BM_CreditsTick)->Unit(benchmark::kMicrosecond);
