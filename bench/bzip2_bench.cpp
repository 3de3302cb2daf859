// bzip2 at level 9 against libbz2 (BZ2_bzBuffToBuffCompress and
// ...Decompress), on a generated mixed corpus of about 12 MB: text, an
// image-like buffer and binary records; and the throughput of the zip AES
// layers (AES-256 in counter mode under HMAC-SHA1), as the zip writer and
// reader stack them.

#include <benchmark/benchmark.h>

#include <bzlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "archive/bzip2/decompressor.h"
#include "archive/bzip2/input.h"
#include "archive/bzip2/output.h"
#include "archive/nio/cipher_output.h"
#include "archive/nio/digest_output.h"
#include "archive/nio/input.h"
#include "archive/nio/output.h"
#include "bench_memory_streams.h"
#include "archive/pk/aes_cipher.h"
#include "archive/pk/hmac_digest.h"

namespace {

using bytes = std::vector<uint8_t>;

// Counts and drops.
class null_output : public nio::output {
public:
	void write(const void*, size_t n) override { fPosition += n; }
};

void AddText(bytes& out, size_t n, std::mt19937& rng)
{
	std::vector<std::string> words;
	const char* syllables[] = {"ka", "lo", "ve", "tri", "an", "mo", "sen", "del", "ur", "pi"};
	for (int i = 0; i < 2000; ++i) {
		std::string w;
		for (int p = 0, parts = 1 + static_cast<int>(rng() % 4); p < parts; ++p)
			w += syllables[rng() % std::size(syllables)];
		words.push_back(w);
	}
	const size_t end = out.size() + n;
	while (out.size() < end) {
		const double u = std::uniform_real_distribution<double>(0, 1)(rng);
		const std::string& w = words[static_cast<size_t>(std::pow(u, 3.0) * words.size())];
		out.insert(out.end(), w.begin(), w.end());
		out.push_back(rng() % 11 == 0 ? '\n' : ' ');
	}
	out.resize(end);
}

void AddImage(bytes& out, size_t n, std::mt19937& rng)
{
	const int width = 1024;
	std::normal_distribution<double> noise(0.0, 2.0);
	for (size_t y = 0; y < n / (width * 4); ++y) {
		for (int x = 0; x < width; ++x) {
			const bool flat = (x / 128 + y / 128) % 3 == 0;
			const double r = flat ? 200 : 128 + 100 * std::sin(x * 0.01) + noise(rng);
			const double g = flat ? 180 : x * 255.0 / width + noise(rng);
			out.push_back(static_cast<uint8_t>(std::clamp(r, 0.0, 255.0)));
			out.push_back(static_cast<uint8_t>(std::clamp(g, 0.0, 255.0)));
			out.push_back(flat ? 40 : static_cast<uint8_t>(x / 8));
			out.push_back(255);
		}
	}
}

void AddBinary(bytes& out, size_t n, std::mt19937& rng)
{
	const size_t end = out.size() + n;
	while (out.size() < end) {
		if (rng() % 64 == 0) {
			for (int i = 0; i < 2000; ++i)
				out.push_back(static_cast<uint8_t>(rng()));
			continue;
		}
		uint8_t record[16] = {};
		const uint32_t id = static_cast<uint32_t>(out.size() / 16);
		std::memcpy(record, &id, 4);
		record[4] = static_cast<uint8_t>(rng() % 12);
		record[8] = static_cast<uint8_t>(1u << (rng() % 4));
		out.insert(out.end(), record, record + 16);
	}
	out.resize(end);
}

const bytes& Corpus()
{
	static const bytes data = [] {
		std::mt19937 rng(20240612);
		bytes out;
		AddText(out, 5 << 20, rng);
		AddImage(out, 4 << 20, rng);
		AddBinary(out, 3 << 20, rng);
		return out;
	}();
	return data;
}

size_t KovoCompress(bytes& out, const bytes& data)
{
	memory_output target(out);
	bzip2::output coder(&target, 9);
	coder.open();
	coder.write(data.data(), data.size());
	coder.close();
	return target.fSize;
}

size_t KovoDecompress(bytes& out, const bytes& stream)
{
	memory_input source(stream.data(), stream.size());
	memory_output target(out);
	bzip2::decompressor coder(&source, &target);
	coder.process();
	return target.fSize;
}

const bytes& LibStream()
{
	static const bytes stream = [] {
		const bytes& data = Corpus();
		bytes out(data.size() + data.size() / 50 + 1024);
		unsigned int size = static_cast<unsigned int>(out.size());
		BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(out.data()), &size,
		    const_cast<char*>(reinterpret_cast<const char*>(data.data())),
		    static_cast<unsigned int>(data.size()), 9, 0, 30);
		out.resize(size);
		return out;
	}();
	return stream;
}

const bytes& KovoStream()
{
	static const bytes stream = [] {
		const bytes& data = Corpus();
		bytes out(data.size());
		out.resize(KovoCompress(out, data));
		bytes check(data.size());
		if (KovoDecompress(check, out) != data.size() || check != data) {
			std::fprintf(stderr, "bzip2 round trip failed\n");
			std::abort();
		}
		std::printf("corpus %zu bytes; kovo level 9: %zu bytes; libbz2 level 9: %zu bytes%s\n",
		    data.size(), out.size(), LibStream().size(),
		    out == LibStream() ? " (the same bytes)" : "");
		return out;
	}();
	return stream;
}

void BM_bzip2_kovo_compress(benchmark::State& state)
{
	const bytes& data = Corpus();
	KovoStream();
	bytes out(data.size());
	for (auto _ : state)
		benchmark::DoNotOptimize(KovoCompress(out, data));
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}

void BM_bzip2_libbz2_compress(benchmark::State& state)
{
	const bytes& data = Corpus();
	bytes out(data.size() + data.size() / 50 + 1024);
	for (auto _ : state) {
		unsigned int size = static_cast<unsigned int>(out.size());
		BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(out.data()), &size,
		    const_cast<char*>(reinterpret_cast<const char*>(data.data())),
		    static_cast<unsigned int>(data.size()), 9, 0, 30);
		benchmark::DoNotOptimize(size);
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}

void BM_bzip2_kovo_decompress(benchmark::State& state)
{
	const bytes& stream = KovoStream();
	bytes out(Corpus().size());
	for (auto _ : state)
		benchmark::DoNotOptimize(KovoDecompress(out, stream));
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Corpus().size()));
}

// Through bzip2::input: the decoder on its worker, the caller reading the pipe.
void BM_bzip2_kovo_decompress_stream(benchmark::State& state)
{
	const bytes& stream = KovoStream();
	std::vector<char> chunk(65536);
	for (auto _ : state) {
		memory_input source(stream.data(), stream.size());
		bzip2::input in(&source);
		in.open();
		size_t total = 0;
		size_t n;
		while ((n = in.read(chunk.data(), chunk.size())) > 0)
			total += n;
		in.close();
		benchmark::DoNotOptimize(total);
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Corpus().size()));
}

void BM_bzip2_libbz2_decompress(benchmark::State& state)
{
	const bytes& stream = LibStream();
	bytes out(Corpus().size());
	for (auto _ : state) {
		unsigned int size = static_cast<unsigned int>(out.size());
		BZ2_bzBuffToBuffDecompress(reinterpret_cast<char*>(out.data()), &size,
		    const_cast<char*>(reinterpret_cast<const char*>(stream.data())),
		    static_cast<unsigned int>(stream.size()), 0, 0);
		benchmark::DoNotOptimize(size);
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Corpus().size()));
}

// The AES layers of a zip entry: HMAC-SHA1 over the output of AES-256 in
// counter mode, fed in 64 KiB writes.
void BM_zip_aes256_encrypt(benchmark::State& state)
{
	const bytes& data = Corpus();
	uint8_t key[32];
	for (int i = 0; i < 32; ++i)
		key[i] = static_cast<uint8_t>(i * 7);
	for (auto _ : state) {
		null_output sink;
		nio::digest_output<pk::hmac_digest> mac(&sink);
		mac.key(key, sizeof(key));
		nio::cipher_output<pk::aes_cipher> cipher(&mac);
		cipher.set_key(key, sizeof(key));
		for (size_t done = 0; done < data.size(); done += 65536)
			cipher.write(data.data() + done, std::min<size_t>(65536, data.size() - done));
		mac.finish();
		benchmark::DoNotOptimize(mac.value());
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}

// The two halves of it: AES-256 counter mode alone, and HMAC-SHA1 alone.
void BM_zip_aes256_ctr_only(benchmark::State& state)
{
	const bytes& data = Corpus();
	uint8_t key[32] = {};
	for (auto _ : state) {
		null_output sink;
		nio::cipher_output<pk::aes_cipher> cipher(&sink);
		cipher.set_key(key, sizeof(key));
		for (size_t done = 0; done < data.size(); done += 65536)
			cipher.write(data.data() + done, std::min<size_t>(65536, data.size() - done));
		benchmark::DoNotOptimize(sink.tell());
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}

void BM_zip_hmac_sha1_only(benchmark::State& state)
{
	const bytes& data = Corpus();
	uint8_t key[32] = {};
	for (auto _ : state) {
		pk::hmac_digest mac;
		mac.key(key, sizeof(key));
		mac.update(data.data(), data.size());
		mac.finish();
		benchmark::DoNotOptimize(mac.value());
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}

} // namespace

BENCHMARK(BM_bzip2_kovo_compress)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_bzip2_libbz2_compress)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_bzip2_kovo_decompress)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_bzip2_kovo_decompress_stream)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_bzip2_libbz2_decompress)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_zip_aes256_encrypt)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_zip_aes256_ctr_only)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_zip_hmac_sha1_only)->Unit(benchmark::kMillisecond)->MinTime(2);
