// Importing an SVG file of 10,000 path segments (500 closed paths of lines, cubics and
// quadratics) into a vector mesh, against Expat parsing the same file and doing nothing else:
// how much the import costs beyond reading the markup.

#include <benchmark/benchmark.h>

#include <expat.h>

#include <cstdint>
#include <random>
#include <string>

#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/import/shapebuilder.h"
#include "lib_kovo/import/svgimport.h"
#include "vd_base/foundation/vd_memstream.h"

namespace {

constexpr int32_t kPaths = 500;
constexpr int32_t kSegmentsPerPath = 20;

const std::string& SvgText()
{
	static const std::string text = [] {
		std::mt19937 random(5489);
		std::uniform_int_distribution<int32_t> place(0, 2000);
		std::uniform_int_distribution<int32_t> step(-40, 40);
		std::string svg = "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
		                  "width=\"2000\" height=\"2000\">\n";
		for (int32_t p = 0; p < kPaths; p++) {
			svg += "<path fill=\"#3080c0\" stroke=\"black\" stroke-width=\"2\" d=\"M"
			    + std::to_string(place(random)) + " " + std::to_string(place(random));
			for (int32_t s = 0; s < kSegmentsPerPath - 1; s++) {
				auto d = [&] { return std::to_string(step(random)); };
				switch (s % 3) {
				case 0:
					svg += " l" + d() + " " + d();
					break;
				case 1:
					svg += " c" + d() + " " + d() + " " + d() + " " + d() + " " + d() + " " + d();
					break;
				default:
					svg += " q" + d() + " " + d() + " " + d() + " " + d();
					break;
				}
			}
			// The closing line is the path's last segment.
			svg += " z\"/>\n";
		}
		svg += "</svg>\n";
		return svg;
	}();
	return text;
}

void BM_ImportSvg10000Segments(benchmark::State& state)
{
	const std::string& text = SvgText();
	for (auto _ : state) {
		VD_MemStream stream;
		if (stream.OpenForReading(text.data(), static_cast<int32_t>(text.size())) != 0) {
			state.SkipWithError("stream");
			return;
		}
		K_Mesh mesh;
		ShapeBuilder builder(&mesh, 0, 1.0f);
		ImportSVG(builder, stream, 2000);
		benchmark::DoNotOptimize(mesh.CountPoints());
	}
	state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ImportSvg10000Segments)->Unit(benchmark::kMillisecond);

void CountElement(void* data, const XML_Char*, const XML_Char**)
{
	++*static_cast<int64_t*>(data);
}

void BM_ExpatParseOnly(benchmark::State& state)
{
	const std::string& text = SvgText();
	for (auto _ : state) {
		int64_t elements = 0;
		XML_Parser parser = XML_ParserCreate(nullptr);
		XML_SetUserData(parser, &elements);
		XML_SetStartElementHandler(parser, CountElement);
		const XML_Status status
		    = XML_Parse(parser, text.data(), static_cast<int>(text.size()), XML_TRUE);
		XML_ParserFree(parser);
		if (status != XML_STATUS_OK) {
			state.SkipWithError("expat");
			return;
		}
		benchmark::DoNotOptimize(elements);
	}
	state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ExpatParseOnly)->Unit(benchmark::kMillisecond);

} // namespace
