// Deflate at the default level and inflate, against zlib (compress2 at level 6
// and uncompress), on a generated mixed corpus of about 100 MB: text, a raw
// image-like buffer and binary records.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "archive/deflate/compressor.h"
#include "archive/deflate/decompressor.h"
#include "archive/deflate/input.h"
#include "archive/nio/input.h"
#include "archive/nio/output.h"
#include "bench_memory_streams.h"

// deflate_bench_zlib.cpp
std::vector<uint8_t> zlib_compress2(const std::vector<uint8_t>& data, int level);
size_t zlib_compress2_into(std::vector<uint8_t>& out, const std::vector<uint8_t>& data, int level);
size_t zlib_uncompress(std::vector<uint8_t>& out, const std::vector<uint8_t>& stream);

namespace {

using bytes = std::vector<uint8_t>;

void add_text(bytes& out, size_t n, std::mt19937& rng)
{
	// Words of a Zipf-like vocabulary, in sentences and lines.
	std::vector<std::string> words;
	const char* syllables[] = {"ka", "lo", "ve", "tri", "an", "mo", "sen", "del", "ur", "pi", "ro",
	    "ne", "sta", "gu", "or", "fe", "li", "ma", "ti", "co"};
	for (int i = 0; i < 3000; ++i) {
		std::string w;
		const int parts = 1 + static_cast<int>(rng() % 4);
		for (int p = 0; p < parts; ++p)
			w += syllables[rng() % std::size(syllables)];
		words.push_back(w);
	}
	const size_t end = out.size() + n;
	size_t sentence = 0;
	while (out.size() < end) {
		const double u = std::uniform_real_distribution<double>(0, 1)(rng);
		const std::string& w = words[static_cast<size_t>(std::pow(u, 3.0) * words.size())];
		if (sentence == 0)
			out.push_back(static_cast<uint8_t>(std::toupper(w[0])));
		else
			out.push_back(static_cast<uint8_t>(w[0]));
		out.insert(out.end(), w.begin() + 1, w.end());
		if (++sentence > 6 + rng() % 12) {
			out.push_back('.');
			out.push_back(rng() % 5 == 0 ? '\n' : ' ');
			sentence = 0;
		} else {
			out.push_back(rng() % 9 == 0 ? ',' : ' ');
			if (out.back() == ',')
				out.push_back(' ');
		}
	}
	out.resize(end);
}

void add_image(bytes& out, size_t n, std::mt19937& rng)
{
	// RGBA rows: gradients with some noise, flat areas and hard edges.
	const int width = 2048;
	const size_t rows = n / (width * 4);
	std::normal_distribution<double> noise(0.0, 2.0);
	for (size_t y = 0; y < rows; ++y) {
		for (int x = 0; x < width; ++x) {
			const bool flat = (x / 256 + y / 256) % 3 == 0;
			const bool edge = ((x + static_cast<int>(y)) / 97) % 2 == 0;
			double r = flat ? 200 : 128 + 100 * std::sin(x * 0.01) * std::cos(y * 0.013);
			double g = flat ? 180 : (x * 255.0) / width;
			double b = flat ? 40 : (edge ? 60 : 190) + 0.05 * x;
			if (!flat) {
				r += noise(rng);
				g += noise(rng);
				b += noise(rng);
			}
			out.push_back(static_cast<uint8_t>(std::clamp(r, 0.0, 255.0)));
			out.push_back(static_cast<uint8_t>(std::clamp(g, 0.0, 255.0)));
			out.push_back(static_cast<uint8_t>(std::clamp(b, 0.0, 255.0)));
			out.push_back(flat ? 255 : static_cast<uint8_t>(255 - (x % 64)));
		}
	}
}

void add_binary(bytes& out, size_t n, std::mt19937& rng)
{
	// Records of small integers, pointers into a few regions, floats, flags,
	// with stretches of random bytes (already compressed data).
	const size_t end = out.size() + n;
	uint64_t pointer = 0x7f3a12000000;
	while (out.size() < end) {
		if (rng() % 64 == 0) {
			for (int i = 0; i < 2000; ++i)
				out.push_back(static_cast<uint8_t>(rng()));
			continue;
		}
		const uint32_t id = static_cast<uint32_t>(out.size() / 32);
		const uint16_t kind = static_cast<uint16_t>(rng() % 12);
		pointer += (rng() % 16) * 16;
		const float value
		    = static_cast<float>(kind) * 0.25f + static_cast<float>(rng() % 100) * 0.01f;
		const uint8_t flags = static_cast<uint8_t>(1u << (rng() % 4));
		uint8_t record[32] = {};
		std::memcpy(record, &id, 4);
		std::memcpy(record + 4, &kind, 2);
		record[6] = flags;
		std::memcpy(record + 8, &pointer, 8);
		std::memcpy(record + 16, &value, 4);
		std::memcpy(record + 20, &id, 4);
		out.insert(out.end(), record, record + 32);
	}
	out.resize(end);
}

// The corpus and its parts: 0 the whole, 1 text, 2 image, 3 binary.
constexpr size_t kTextBytes = size_t(40) << 20;
constexpr size_t kImageBytes = size_t(36) << 20;
constexpr size_t kBinaryBytes = size_t(28) << 20;
constexpr const char* kPartNames[4] = {"all", "text", "image", "binary"};

const bytes& corpus()
{
	static const bytes data = [] {
		std::mt19937 rng(20240611);
		bytes out;
		out.reserve(104 << 20);
		add_text(out, kTextBytes, rng);
		add_image(out, kImageBytes, rng);
		add_binary(out, kBinaryBytes, rng);
		return out;
	}();
	return data;
}

const bytes& part(int which)
{
	static bytes parts[4];
	static bool made[4] = {};
	if (which == 0)
		return corpus();
	if (!made[which]) {
		const bytes& data = corpus();
		const size_t imageStart = kTextBytes;
		const size_t binaryStart = imageStart + kImageBytes;
		const size_t from = which == 1 ? 0 : which == 2 ? imageStart : binaryStart;
		const size_t to = which == 1 ? imageStart : which == 2 ? binaryStart : data.size();
		parts[which].assign(data.begin() + ptrdiff_t(from), data.begin() + ptrdiff_t(to));
		made[which] = true;
	}
	return parts[which];
}

size_t kovo_deflate_into(bytes& out, const bytes& data)
{
	memory_input source(data.data(), data.size());
	memory_output target(out);
	deflate::compressor coder(&source, &target, 15, -1);
	coder.process();
	return target.fSize;
}

size_t kovo_inflate_into(bytes& out, const bytes& stream)
{
	memory_input source(stream.data(), stream.size());
	memory_output target(out);
	deflate::decompressor coder(&source, &target, 15);
	coder.process();
	return target.fSize;
}

// The zlib-wrapped form that compress2 makes and uncompress reads: a two-byte
// header and a four-byte checksum around the deflate data.
const bytes& zlib_stream(int which)
{
	static bytes streams[4];
	static bool made[4] = {};
	if (!made[which]) {
		streams[which] = zlib_compress2(part(which), 6);
		made[which] = true;
	}
	return streams[which];
}

const bytes& kovo_stream(int which)
{
	static bytes streams[4];
	static bool made[4] = {};
	if (made[which])
		return streams[which];
	const bytes& data = part(which);
	bytes& stream = streams[which];
	stream.resize(data.size());
	stream.resize(kovo_deflate_into(stream, data));
	bytes check(data.size());
	if (kovo_inflate_into(check, stream) != data.size() || check != data) {
		std::fprintf(stderr, "deflate round trip failed\n");
		std::abort();
	}
	const size_t zlibSize = zlib_stream(which).size() - 6;
	std::printf("%s: %zu bytes; kovo level 6: %zu bytes; zlib level 6: %zu bytes (%+.3f%%)\n",
	    kPartNames[which], data.size(), stream.size(), zlibSize,
	    100.0 * (double(stream.size()) / double(zlibSize) - 1.0));
	made[which] = true;
	return stream;
}

void BM_deflate_kovo_level6(benchmark::State& state)
{
	const int which = static_cast<int>(state.range(0));
	const bytes& data = part(which);
	kovo_stream(which);
	bytes out(data.size());
	size_t size = 0;
	for (auto _ : state) {
		size = kovo_deflate_into(out, data);
		benchmark::DoNotOptimize(out.data());
	}
	state.SetLabel(kPartNames[which]);
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
	state.counters["compressed"] = static_cast<double>(size);
}

void BM_deflate_zlib_compress2_level6(benchmark::State& state)
{
	const int which = static_cast<int>(state.range(0));
	const bytes& data = part(which);
	bytes out;
	size_t size = 0;
	for (auto _ : state) {
		size = zlib_compress2_into(out, data, 6);
		benchmark::DoNotOptimize(out.data());
	}
	state.SetLabel(kPartNames[which]);
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
	state.counters["compressed"] = static_cast<double>(size);
}

void BM_inflate_kovo(benchmark::State& state)
{
	const int which = static_cast<int>(state.range(0));
	const bytes& data = part(which);
	const bytes& stream = kovo_stream(which);
	bytes out(data.size());
	for (auto _ : state) {
		const size_t size = kovo_inflate_into(out, stream);
		benchmark::DoNotOptimize(size);
	}
	state.SetLabel(kPartNames[which]);
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}

void BM_inflate_kovo_of_zlib_data(benchmark::State& state)
{
	// The same data as zlib's uncompress reads (its two-byte header skipped).
	const int which = static_cast<int>(state.range(0));
	const bytes& data = part(which);
	const bytes& wrapped = zlib_stream(which);
	const bytes stream(wrapped.begin() + 2, wrapped.end() - 4);
	bytes out(data.size());
	for (auto _ : state) {
		const size_t size = kovo_inflate_into(out, stream);
		benchmark::DoNotOptimize(size);
	}
	state.SetLabel(kPartNames[which]);
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}

void BM_inflate_kovo_stream(benchmark::State& state)
{
	// Through deflate::input: the decoder on its worker thread behind the pipe.
	const bytes& data = corpus();
	const bytes& stream = kovo_stream(0);
	bytes out(data.size());
	for (auto _ : state) {
		memory_input source(stream.data(), stream.size());
		deflate::input in(&source, 15);
		in.open();
		size_t got = 0;
		while (size_t n = in.read(out.data() + got, std::min<size_t>(1 << 20, out.size() - got)))
			got += n;
		in.close();
		benchmark::DoNotOptimize(got);
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}

void BM_inflate_zlib_uncompress(benchmark::State& state)
{
	const int which = static_cast<int>(state.range(0));
	const bytes& data = part(which);
	const bytes& stream = zlib_stream(which);
	bytes out(data.size());
	for (auto _ : state) {
		const size_t size = zlib_uncompress(out, stream);
		benchmark::DoNotOptimize(size);
	}
	state.SetLabel(kPartNames[which]);
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}

// Each runs on the whole corpus (0) and on its text, image and binary parts.
// A deflate pass takes seconds: three runs of each even out a busy machine.
BENCHMARK(BM_deflate_kovo_level6)
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3);
BENCHMARK(BM_deflate_zlib_compress2_level6)
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3);
BENCHMARK(BM_inflate_kovo)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(BM_inflate_kovo_of_zlib_data)
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1);
// The decoder runs on a worker thread here: wall-clock time is what counts.
BENCHMARK(BM_inflate_kovo_stream)->Unit(benchmark::kMillisecond)->MinTime(1)->UseRealTime();
BENCHMARK(BM_inflate_zlib_uncompress)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->MinTime(1);

} // namespace
