// Loading and saving a document of 500 vector layers holding 100,000 points in all, as a plain
// JSON project file, against the time RapidJSON alone needs to parse and to write the same text
// (the goal: within 3x of it). Both sides read and write the file, so the disk counts alike.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <unistd.h>

#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/vector/meshlayer.h"
#include "support/benchshapes.h"

namespace {

constexpr int32_t kLayers = 500;
constexpr int32_t kShapesPerLayer = 8;
constexpr int32_t kPointsPerShape = 25;
// The plain JSON project kind.
constexpr int32_t kProjectKind = 3;

// 200 points per layer, 100,000 in the document.
std::unique_ptr<MeshLayer> MakeLayer(int32_t index)
{
	auto layer = std::make_unique<MeshLayer>();
	layer->SetName(("Layer " + std::to_string(index + 1)).c_str());
	K_Mesh& mesh = *layer->Mesh();
	for (int32_t i = 0; i < kShapesPerLayer; i++) {
		// A closed, filled and outlined ring of points, as drawn shapes usually are.
		benchshapes::Ring ring;
		ring.cx = -0.8f + 0.2f * float(i) + 0.001f * float(index);
		ring.cy = 0.1f * float(index % 5);
		ring.radius = 0.08f;
		ring.points = kPointsPerShape;
		ring.wobble = 0.15f;
		ring.waves = 5.0f;
		ring.phase = ring.cx;
		ring.outline = true;
		benchshapes::AddRing(mesh, ring);
	}
	mesh.RelinkPointsToCurves();
	return layer;
}

// A private folder holding the saved document, removed at the end of the run.
class Scratch {
public:
	Scratch()
	{
		const char* base = std::getenv("TMPDIR");
		std::string pattern = std::string(base != nullptr && base[0] == '/' ? base : "/tmp")
		    + "/kovo-docfiles-bench-XXXXXX";
		if (mkdtemp(pattern.data()) != nullptr)
			fFolder = pattern;
	}
	~Scratch()
	{
		std::error_code ignored;
		if (!fFolder.empty())
			std::filesystem::remove_all(fFolder, ignored);
	}
	bool IsReady() const { return !fFolder.empty(); }
	std::string Path(const char* name) const { return fFolder + "/" + name; }

private:
	std::string fFolder;
};

// The document, built once and saved once; the benchmarks share the file.
struct Fixture {
	Scratch scratch;
	KovoDoc document;
	std::string path;
	std::string text;
	bool ready = false;

	Fixture()
	{
		if (!scratch.IsReady())
			return;
		for (int32_t i = 0; i < kLayers; i++)
			document.AddLayer(MakeLayer(i));
		path = scratch.Path("document.kovoproj");
		if (document.SaveToFile(path.c_str(), kProjectKind, nullptr, false, nullptr, 0, false) != 0)
			return;
		std::ifstream file(path, std::ios::binary);
		std::ostringstream bytes;
		bytes << file.rdbuf();
		text = bytes.str();
		ready = !text.empty();
	}
};

Fixture& Shared()
{
	static Fixture fixture;
	return fixture;
}

void BM_LoadDocument(benchmark::State& state)
{
	Fixture& fixture = Shared();
	if (!fixture.ready) {
		state.SkipWithError("the document could not be saved");
		return;
	}
	for (auto _ : state) {
		KovoDoc loaded;
		if (!loaded.LoadFromFile(fixture.path.c_str(), true, false, nullptr)) {
			state.SkipWithError("the document did not load");
			return;
		}
		benchmark::DoNotOptimize(loaded.CountLayers());
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fixture.text.size()));
}
BENCHMARK(BM_LoadDocument)->Unit(benchmark::kMillisecond);

void BM_SaveDocument(benchmark::State& state)
{
	Fixture& fixture = Shared();
	if (!fixture.ready) {
		state.SkipWithError("the document could not be saved");
		return;
	}
	const std::string path = fixture.scratch.Path("saved.kovoproj");
	for (auto _ : state) {
		if (fixture.document.SaveToFile(
		        path.c_str(), kProjectKind, nullptr, false, nullptr, 0, false)
		    != 0) {
			state.SkipWithError("the document did not save");
			return;
		}
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fixture.text.size()));
}
BENCHMARK(BM_SaveDocument)->Unit(benchmark::kMillisecond);

// RapidJSON alone: the file read whole and parsed into its DOM.
void BM_RapidJsonParse(benchmark::State& state)
{
	Fixture& fixture = Shared();
	if (!fixture.ready) {
		state.SkipWithError("the document could not be saved");
		return;
	}
	for (auto _ : state) {
		std::ifstream file(fixture.path, std::ios::binary);
		std::ostringstream bytes;
		bytes << file.rdbuf();
		const std::string text = bytes.str();
		rapidjson::Document parsed;
		parsed.Parse(text.data(), text.size());
		if (parsed.HasParseError()) {
			state.SkipWithError("RapidJSON refused the text");
			return;
		}
		benchmark::DoNotOptimize(parsed.MemberCount());
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fixture.text.size()));
}
BENCHMARK(BM_RapidJsonParse)->Unit(benchmark::kMillisecond);

// RapidJSON alone: the same text written from its DOM and stored in a file.
void BM_RapidJsonWrite(benchmark::State& state)
{
	Fixture& fixture = Shared();
	if (!fixture.ready) {
		state.SkipWithError("the document could not be saved");
		return;
	}
	rapidjson::Document parsed;
	parsed.Parse(fixture.text.data(), fixture.text.size());
	if (parsed.HasParseError()) {
		state.SkipWithError("RapidJSON refused the text");
		return;
	}
	const std::string path = fixture.scratch.Path("rapidjson.json");
	for (auto _ : state) {
		rapidjson::StringBuffer buffer;
		rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
		parsed.Accept(writer);
		std::FILE* file = std::fopen(path.c_str(), "wb");
		if (file == nullptr) {
			state.SkipWithError("the text could not be written");
			return;
		}
		const bool written
		    = std::fwrite(buffer.GetString(), 1, buffer.GetSize(), file) == buffer.GetSize();
		if (std::fclose(file) != 0 || !written) {
			state.SkipWithError("the text could not be written");
			return;
		}
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fixture.text.size()));
}
BENCHMARK(BM_RapidJsonWrite)->Unit(benchmark::kMillisecond);

} // namespace
