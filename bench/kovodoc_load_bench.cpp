// Reading documents of many layers from JSON text: flat documents of 1,000, 10,000 and
// 100,000 empty vector layers (as they are and depth sorted), a chain of 200 nested groups, and
// one group of many children in an animated layer order. Loading should stay linear (or
// n log n), so the time per layer (the items rate) should not fall as the count grows.
// Apart, a document of 100,000 empty layers opened and drawn once at its size: the wall time,
// the process's peak resident memory and the heap each empty layer holds.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/document/kovodocwriter.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/render/exportsettings.h"
#include "lib_kovo/render/kovorendermgr.h"
#include "lib_kovo/vector/meshlayer.h"
#include "lib_kovo/json_text_util.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/foundation/vd_vector3.h"

namespace {

std::string Written(KovoDoc& document)
{
	KovoDocWriter writer;
	document.WriteJson(writer, nullptr, false, nullptr, 0);
	std::string text;
	writer.WithOutput([&](const char* out, size_t length) { text.assign(out, length); });
	return text;
}

// The text of a document with one layer, and where that layer's object begins and ends.
struct OneLayer {
	std::string text;
	size_t start = std::string::npos;
	size_t end = std::string::npos;
};

OneLayer OneLayerText(std::unique_ptr<KovoLayer> layer, const char* type, bool depthSort = false)
{
	KovoDoc document;
	document.SetDepthSortOn(depthSort);
	document.AddLayer(std::move(layer));
	OneLayer one;
	one.text = Written(document);
	const std::string opening = std::string("{\"type\":\"") + type + "\"";
	one.start = one.text.find(opening);
	if (one.start == std::string::npos)
		return one;
	one.end = ObjectEnd(one.text, one.start);
	return one;
}

std::string FlatText(int32_t count, bool depthSort = false)
{
	const OneLayer one = OneLayerText(std::make_unique<MeshLayer>(), "MeshLayer", depthSort);
	if (one.end == std::string::npos)
		return {};
	const std::string layer = one.text.substr(one.start, one.end - one.start);
	std::string text = one.text.substr(0, one.start);
	text.reserve(text.size() + layer.size() * size_t(count + 1));
	for (int32_t i = 0; i < count; i++) {
		if (i > 0)
			text += ',';
		text += layer;
	}
	return text + one.text.substr(one.end);
}

std::string NestedText(int32_t depth)
{
	const OneLayer one = OneLayerText(std::make_unique<GroupLayer>(), "GroupLayer");
	if (one.end == std::string::npos)
		return {};
	const std::string empty = "\"layers\":[]";
	const size_t inner = one.text.rfind(empty, one.end);
	if (inner == std::string::npos || inner < one.start)
		return {};
	const std::string head = one.text.substr(one.start, inner - one.start) + "\"layers\":[";
	std::string tail("]");
	tail.append(one.text, inner + empty.size(), one.end - inner - empty.size());
	std::string text = one.text.substr(0, one.start);
	for (int32_t i = 1; i < depth; i++)
		text += head;
	text += one.text.substr(one.start, one.end - one.start);
	for (int32_t i = 1; i < depth; i++)
		text += tail;
	return text + one.text.substr(one.end);
}

void Load(benchmark::State& state, const std::string& text, int32_t layers)
{
	if (text.empty()) {
		state.SkipWithError("the document text could not be made");
		return;
	}
	for (auto _ : state) {
		std::unique_ptr<KovoDoc> document
		    = KovoDoc::ReadJsonText(text.data(), text.size(), false, nullptr, nullptr);
		if (document == nullptr) {
			state.SkipWithError("the document did not load");
			return;
		}
		benchmark::DoNotOptimize(document->CountLayers());
	}
	state.SetItemsProcessed(int64_t(state.iterations()) * layers);
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void BM_LoadFlatLayers(benchmark::State& state)
{
	const int32_t count = int32_t(state.range(0));
	Load(state, FlatText(count), count);
}
BENCHMARK(BM_LoadFlatLayers)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Depths repeat in runs through the file, so the sort moves nearly every layer.
std::string DepthSortedText(int32_t count)
{
	KovoDoc document;
	document.SetDepthSortOn(true);
	for (int32_t i = 0; i < count; i++) {
		auto layer = std::make_unique<MeshLayer>();
		layer->fTranslation.SetValue(0, VD_Vector3(0.0f, 0.0f, float(i % 1000) * 0.01f));
		document.AddLayer(std::move(layer), false);
	}
	return Written(document);
}

// One group whose animated layer order names its children backwards.
std::string OrderedGroupText(int32_t count)
{
	auto group = std::make_unique<GroupLayer>();
	std::string order;
	std::vector<std::string> uuids;
	for (int32_t i = 0; i < count; i++) {
		auto layer = std::make_unique<MeshLayer>();
		uuids.emplace_back(layer->UUID());
		group->AddLayer(std::move(layer), false);
	}
	for (auto it = uuids.rbegin(); it != uuids.rend(); ++it)
		order += *it + "|";
	group->EnableLayerOrdering(true);
	group->GetLayerOrdering()->SetValue(0, order.c_str());
	group->GetLayerOrdering()->SetValue(10, order.c_str());
	KovoDoc document;
	document.AddLayer(std::move(group));
	return Written(document);
}

void BM_LoadDepthSortedLayers(benchmark::State& state)
{
	const int32_t count = int32_t(state.range(0));
	Load(state, DepthSortedText(count), count);
}
BENCHMARK(BM_LoadDepthSortedLayers)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

void BM_LoadOrderedGroup(benchmark::State& state)
{
	const int32_t count = int32_t(state.range(0));
	Load(state, OrderedGroupText(count), count);
}
BENCHMARK(BM_LoadOrderedGroup)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_LoadNestedGroups(benchmark::State& state)
{
	const int32_t depth = int32_t(state.range(0));
	Load(state, NestedText(depth), depth);
}
BENCHMARK(BM_LoadNestedGroups)->Arg(200)->Unit(benchmark::kMillisecond);

// Opening a document whose layers repeat a uuid renews the repeats: all layers unique but the
// first two, which share one.
void BM_MakeLayerUUIDsUnique(benchmark::State& state)
{
	const int32_t count = int32_t(state.range(0));
	KovoDoc document;
	for (int32_t i = 0; i < count; i++)
		document.AddLayer(std::make_unique<MeshLayer>(), false);
	const std::string repeated = document.Root()->Layer(1)->UUID();
	for (auto _ : state) {
		state.PauseTiming();
		document.Root()->Layer(0)->SetUUID(repeated.c_str());
		state.ResumeTiming();
		document.MakeLayerUUIDsUnique();
	}
	state.SetItemsProcessed(int64_t(state.iterations()) * count);
}
BENCHMARK(BM_MakeLayerUUIDsUnique)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Heap bytes in use, from the allocator's own count.
double HeapInUse()
{
	const struct mallinfo2 info = mallinfo2();
	return double(info.uordblks) + double(info.hblkhd);
}

// A line of /proc/self/status in kilobytes ("VmHWM:", "VmRSS:"); 0 when it cannot be read.
double StatusKilobytes(const char* key)
{
	FILE* file = std::fopen("/proc/self/status", "r");
	if (file == nullptr)
		return 0.0;
	char line[256];
	double value = 0.0;
	while (std::fgets(line, sizeof(line), file) != nullptr) {
		if (std::strncmp(line, key, std::strlen(key)) == 0) {
			value = std::atof(line + std::strlen(key));
			break;
		}
	}
	std::fclose(file);
	return value;
}

// Lets the peak resident figure start again from what is resident now.
void ResetPeakResident()
{
	FILE* file = std::fopen("/proc/self/clear_refs", "w");
	if (file == nullptr)
		return;
	std::fputs("5", file);
	std::fclose(file);
}

// Draws the document's current frame into memory at its size, as a render does.
bool DrawOneFrame(KovoDoc& document)
{
	VD_BaseImage target;
	if (target.Allocate(document.Width(), document.Height(), 32) != 0)
		return false;
	ExportSettings settings;
	settings.Reset();
	settings.document = &document;
	settings.targetImage = &target;
	settings.antialiasing = true;
	settings.outputFormat = ExportFormat::ParseKey("Image|PNG");
	settings.startFrame = document.CurFrame();
	settings.endFrame = document.CurFrame();
	KovoRenderMgr manager;
	manager.Begin(&settings);
	while (manager.RenderNext()) {
	}
	return true;
}

// A flat document whose layers hold only their kind, as a small file of many layers does.
std::string BareLayersText(int32_t count)
{
	const OneLayer one = OneLayerText(std::make_unique<MeshLayer>(), "MeshLayer");
	if (one.end == std::string::npos)
		return {};
	const std::string layer = "{\"type\":\"MeshLayer\"}";
	std::string text = one.text.substr(0, one.start);
	text.reserve(text.size() + (layer.size() + 1) * size_t(count));
	for (int32_t i = 0; i < count; i++) {
		if (i > 0)
			text += ',';
		text += layer;
	}
	return text + one.text.substr(one.end);
}

// The document of bare layers opened from its text and drawn once.
void BM_OpenAndDrawHugeDocument(benchmark::State& state)
{
	const int32_t count = int32_t(state.range(0));
	const std::string text = BareLayersText(count);
	if (text.empty()) {
		state.SkipWithError("the document text could not be made");
		return;
	}
	double wall = 0.0;
	double peakKb = 0.0;
	double heapPerLayer = 0.0;
	for (auto _ : state) {
		ResetPeakResident();
		const double heapBefore = HeapInUse();
		const auto start = std::chrono::steady_clock::now();
		std::unique_ptr<KovoDoc> document
		    = KovoDoc::ReadJsonText(text.data(), text.size(), false, nullptr, nullptr);
		if (document == nullptr) {
			state.SkipWithError("the document did not load");
			return;
		}
		heapPerLayer = (HeapInUse() - heapBefore) / double(count);
		if (!DrawOneFrame(*document)) {
			state.SkipWithError("no frame buffer");
			return;
		}
		wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
		peakKb = std::max(peakKb, StatusKilobytes("VmHWM:"));
	}
	state.counters["wall_s"] = wall / double(state.iterations());
	state.counters["peak_resident_mb"] = peakKb / 1024.0;
	state.counters["heap_bytes_per_layer"] = heapPerLayer;
	state.counters["file_mb"] = double(text.size()) / (1024.0 * 1024.0);
	state.SetItemsProcessed(int64_t(state.iterations()) * count);
}
BENCHMARK(BM_OpenAndDrawHugeDocument)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

} // namespace
