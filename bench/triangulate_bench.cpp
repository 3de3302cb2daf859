// Triangulating the fills of 10,000 concave outlines of 50 points each, the load of a large
// vector document brought to a new frame.

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "lib_kovo/geometry/shapetriangulator.h"

namespace {

constexpr int32_t kShapes = 10000;
constexpr int32_t kPoints = 50;

const std::vector<std::vector<VD_Vector2>>& Outlines()
{
	static const std::vector<std::vector<VD_Vector2>> outlines = [] {
		std::mt19937 random(5489);
		std::uniform_real_distribution<float> radius(20.0f, 100.0f);
		std::uniform_real_distribution<float> place(-1000.0f, 1000.0f);
		std::vector<std::vector<VD_Vector2>> all(kShapes);
		for (std::vector<VD_Vector2>& outline : all) {
			const VD_Vector2 centre(place(random), place(random));
			for (int32_t i = 0; i < kPoints; i++) {
				const float angle = 6.2831853f * float(i) / float(kPoints);
				const float r = radius(random);
				outline.emplace_back(
				    centre.x + r * std::cos(angle), centre.y + r * std::sin(angle));
			}
		}
		return all;
	}();
	return outlines;
}

void BM_Triangulate10000Shapes(benchmark::State& state)
{
	const std::vector<std::vector<VD_Vector2>>& outlines = Outlines();
	std::vector<VD_Vector2> triangles;
	for (auto _ : state) {
		int64_t count = 0;
		for (const std::vector<VD_Vector2>& outline : outlines) {
			ShapeTriangulator triangulator;
			triangulator.AddOutline(outline.data(), kPoints);
			triangles.clear();
			count += triangulator.Triangulate(triangles);
		}
		benchmark::DoNotOptimize(count);
		state.counters["triangles"] = double(count);
	}
	state.SetItemsProcessed(state.iterations() * kShapes);
}
BENCHMARK(BM_Triangulate10000Shapes)->Unit(benchmark::kMillisecond);

} // namespace
