// OBJ import of a strip of triangles listed in rising and in falling point order, and in a
// shuffled order. The edge list is rebuilt after every import; listed by inserting each side into
// a sorted list, falling order put every side at the front (27 s for 80,000 faces against 0.65 s
// rising). Each order should now take about the same time. Items are faces.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "lib_kovo/geometry/k_mesh3d.h"

namespace {

enum class FaceOrder { kRising, kFalling, kShuffled };

// A strip: face i joins points i, i + 1 and i + 2.
std::string WriteStrip(int32_t faces, FaceOrder order)
{
	char folder[] = "/tmp/kovo-mesh3d-bench-XXXXXX";
	if (mkdtemp(folder) == nullptr)
		return std::string();
	const std::string path = std::string(folder) + "/strip.obj";
	FILE* file = std::fopen(path.c_str(), "w");
	if (file == nullptr)
		return std::string();
	for (int32_t i = 0; i < faces + 2; i++)
		std::fprintf(file, "v %d %d 0\n", i, i % 2);
	std::vector<int32_t> listed(static_cast<size_t>(faces));
	std::iota(listed.begin(), listed.end(), 0);
	if (order == FaceOrder::kFalling)
		std::reverse(listed.begin(), listed.end());
	else if (order == FaceOrder::kShuffled)
		std::shuffle(listed.begin(), listed.end(), std::mt19937(7));
	for (int32_t i : listed) {
		if (order == FaceOrder::kFalling)
			std::fprintf(file, "f %d %d %d\n", i + 3, i + 2, i + 1);
		else
			std::fprintf(file, "f %d %d %d\n", i + 1, i + 2, i + 3);
	}
	std::fclose(file);
	return path;
}

void BM_ImportObj(benchmark::State& state, FaceOrder order)
{
	const int32_t faces = int32_t(state.range(0));
	const std::string path = WriteStrip(faces, order);
	if (path.empty()) {
		state.SkipWithError("the OBJ file could not be written");
		return;
	}
	for (auto _ : state) {
		K_Mesh3D mesh;
		mesh.ImportOBJ(path.c_str());
		if (mesh.CountFaces() != faces) {
			state.SkipWithError("the faces did not all import");
			break;
		}
		benchmark::DoNotOptimize(mesh.CountEdges());
	}
	std::remove(path.c_str());
	(void)rmdir(path.substr(0, path.rfind('/')).c_str());
	state.SetItemsProcessed(state.iterations() * faces);
}

} // namespace

BENCHMARK_CAPTURE(BM_ImportObj, Rising, FaceOrder::kRising)
    ->Arg(20000)->Arg(80000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ImportObj, Falling, FaceOrder::kFalling)
    ->Arg(20000)->Arg(80000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ImportObj, Shuffled, FaceOrder::kShuffled)
    ->Arg(20000)->Arg(80000)->Unit(benchmark::kMillisecond);
