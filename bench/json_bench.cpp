// JSON throughput: parsing a generated document of about 10 MB with VD_JSONReader against
// RapidJSON's own DOM parse of the same text (the reader must stay within 2x of it: it parses
// in place, without copying the document), walking it through the typed getters, and writing
// it with VD_JSONWriter in both layouts.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include <rapidjson/document.h>

#include "vd_base/foundation/vd_jsonreader.h"
#include "vd_base/foundation/vd_jsonwriter.h"
#include "vd_base/foundation/vd_point.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_base/foundation/vd_vector2.h"

namespace {

// Layers of keyed values and arrays of points, like a document's channels; 4100 layers make
// about 10 MB of compact text.
constexpr int32_t kLayers = 4100;
constexpr int32_t kKeysPerLayer = 40;

void WriteDocument(VD_JSONWriter& writer)
{
	writer.StartObject();
	writer.String("mime_type", "application/x-vnd.vd_kovodoc");
	writer.Int("version", 1040);
	writer.StartArray("layers");
	uint32_t seed = 1;
	for (int32_t layer = 0; layer < kLayers; layer++) {
		writer.StartObject();
		writer.String("type", "MeshLayer");
		writer.String("name", "Layer with a reasonably long name");
		writer.Int("uid", layer);
		writer.Bool("visible", (layer & 1) != 0);
		writer.WritePoint("origin", VD_Point(layer, -layer));
		writer.StartArray("keys");
		for (int32_t key = 0; key < kKeysPerLayer; key++) {
			seed = seed * 214013u + 2531011u;
			writer.StartObject();
			writer.Int("when", key * 3);
			writer.Float("value", float((seed >> 16) & 0x7FFF) / 97.0f);
			writer.WriteVector2("pos", VD_Vector2(float(key) * 0.5f, float(seed & 0xFF) / 7.0f));
			writer.EndObject();
		}
		writer.EndArray();
		writer.EndObject();
	}
	writer.EndArray();
	writer.EndObject();
}

const std::string& DocumentText()
{
	static const std::string sText = [] {
		VD_JSONWriter writer;
		WriteDocument(writer);
		return std::string(writer.OutputText(), writer.OutputLength());
	}();
	return sText;
}

void BM_ParseOurs(benchmark::State& state)
{
	const std::string& text = DocumentText();
	for (auto _ : state) {
		VD_JSONReader reader;
		const bool parsed = reader.Parse(text.data(), text.size());
		benchmark::DoNotOptimize(parsed);
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ParseOurs)->Unit(benchmark::kMillisecond);

void BM_ParseRapidJson(benchmark::State& state)
{
	const std::string& text = DocumentText();
	for (auto _ : state) {
		rapidjson::Document document;
		document.Parse(text.data(), text.size());
		benchmark::DoNotOptimize(document.HasParseError());
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ParseRapidJson)->Unit(benchmark::kMillisecond);

// Parse, then read every value through the typed getters and the frame stack.
void BM_ParseAndReadOurs(benchmark::State& state)
{
	const std::string& text = DocumentText();
	for (auto _ : state) {
		VD_JSONReader reader;
		if (!reader.Parse(text.data(), text.size()))
			state.SkipWithError("parse failed");
		double sum = 0;
		reader.ForEachInArray("layers", [&](int32_t) {
			int32_t uid = 0;
			reader.GetInt("uid", uid, true);
			VD_String name;
			reader.GetString("name", name);
			reader.ForEachInArray("keys", [&](int32_t) {
				float value = 0;
				reader.GetFloat("value", value, true);
				reader.WithObjectMember("pos", [&] {
					float x = 0;
					return reader.GetFloat("x", x, true);
				});
				sum += value;
				return true;
			});
			return true;
		});
		benchmark::DoNotOptimize(sum);
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ParseAndReadOurs)->Unit(benchmark::kMillisecond);

void BM_Write(benchmark::State& state)
{
	const bool pretty = state.range(0) != 0;
	size_t bytes = 0;
	for (auto _ : state) {
		VD_JSONWriter writer(pretty);
		WriteDocument(writer);
		bytes = writer.OutputLength();
		benchmark::DoNotOptimize(writer.OutputText());
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
	state.SetLabel(pretty ? "pretty" : "compact");
}
BENCHMARK(BM_Write)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
