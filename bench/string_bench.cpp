// String formatting and growth. Growth is exact, so appending one byte at a time past the
// initial capacity reallocates on every append; Reserve with the final size avoids that.

#include <string>

#include <benchmark/benchmark.h>

#include "vd_base/foundation/vd_string.h"

namespace {

void BM_FormatShort(benchmark::State& state)
{
	for (auto _ : state) {
		VD_String text("%s_%d (%.2f)", "layer", 42, 3.14159);
		benchmark::DoNotOptimize(text.Buffer());
	}
}
BENCHMARK(BM_FormatShort);

// Results longer than the first formatting buffer are formatted a second time on the heap.
void BM_FormatLong(benchmark::State& state)
{
	std::string body(size_t(state.range(0)), 'x');
	for (auto _ : state) {
		VD_String text("[%s]", body.c_str());
		benchmark::DoNotOptimize(text.Buffer());
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_FormatLong)->Arg(512)->Arg(4096);

void BM_SetFloat(benchmark::State& state)
{
	VD_String text;
	double value = 0.125;
	for (auto _ : state) {
		text.SetFloat(value);
		value += 1.0009765625;
		benchmark::DoNotOptimize(text.Buffer());
	}
}
BENCHMARK(BM_SetFloat);

void BM_AppendCharGrowing(benchmark::State& state)
{
	const int32_t count = int32_t(state.range(0));
	for (auto _ : state) {
		VD_String text;
		for (int32_t i = 0; i < count; i++)
			text.AppendChar('a');
		benchmark::DoNotOptimize(text.Buffer());
	}
	state.SetItemsProcessed(int64_t(state.iterations()) * count);
}
BENCHMARK(BM_AppendCharGrowing)->Arg(256)->Arg(4096);

void BM_AppendCharReserved(benchmark::State& state)
{
	const int32_t count = int32_t(state.range(0));
	for (auto _ : state) {
		VD_String text;
		text.Reserve(count);
		for (int32_t i = 0; i < count; i++)
			text.AppendChar('a');
		benchmark::DoNotOptimize(text.Buffer());
	}
	state.SetItemsProcessed(int64_t(state.iterations()) * count);
}
BENCHMARK(BM_AppendCharReserved)->Arg(256)->Arg(4096);

void BM_AppendWordsGrowing(benchmark::State& state)
{
	const int32_t count = int32_t(state.range(0));
	for (auto _ : state) {
		VD_String text;
		for (int32_t i = 0; i < count; i++)
			text.Append("word ");
		benchmark::DoNotOptimize(text.Buffer());
	}
	state.SetItemsProcessed(int64_t(state.iterations()) * count);
}
BENCHMARK(BM_AppendWordsGrowing)->Arg(256);

void BM_AppendWordsReserved(benchmark::State& state)
{
	const int32_t count = int32_t(state.range(0));
	for (auto _ : state) {
		VD_String text;
		text.Reserve(count * 5);
		for (int32_t i = 0; i < count; i++)
			text.Append("word ");
		benchmark::DoNotOptimize(text.Buffer());
	}
	state.SetItemsProcessed(int64_t(state.iterations()) * count);
}
BENCHMARK(BM_AppendWordsReserved)->Arg(256);

} // namespace
