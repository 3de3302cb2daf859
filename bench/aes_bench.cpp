// AES-256 zip encryption and decryption against 7z on the same data: 128 MiB
// of incompressible bytes stored (no compression) in a zip entry encrypted
// with AES-256 (counter mode under HMAC-SHA1, the WinZip scheme). 7z runs as
// a program on a file in /dev/shm (a RAM file system when there is one), so
// its figures include its start-up and file reads; ours run the engine's
// zip writer and decoder from and to memory. Both compute the entry's CRC.
// Times are processor time (7z's measured from its rusage, ours over all of
// the process's threads), so other load on the machine does not skew the
// comparison. Compare the bytes_per_second columns.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "archive/basic/buffer.h"
#include "archive/generic/file.h"
#include "archive/generic/fork.h"
#include "archive/generic/writer_settings.h"
#include "archive/nio/filter_input.h"
#include "archive/zip/decoder_interface.h"
#include "archive/zip/item_header.h"
#include "archive/zip/reader_interface.h"
#include "archive/zip/writer_interface.h"
#include "bench_memory_streams.h"

extern char** environ;

namespace {

// The package in memory, seekable as the reader and decoder need.
class package_input : public nio::input {
public:
	package_input(const uint8_t* data, size_t size)
	    : fData(data)
	    , fSize(size)
	{
	}
	size_t raw_read(void* destination, size_t n) override
	{
		const size_t take = std::min<size_t>(n, fSize - std::min<uint64_t>(fPosition, fSize));
		std::memcpy(destination, fData + fPosition, take);
		fPosition += take;
		return take;
	}
	bool raw_seek(uint64_t position) override
	{
		if (position > fSize)
			return false;
		fPosition = position;
		return true;
	}
	uint64_t size() override { return fSize; }

private:
	const uint8_t* fData;
	size_t fSize;
};

constexpr size_t kDataSize = size_t(128) << 20;
constexpr const char* kPassphrase = "kovo-benchmark";

const std::vector<uint8_t>& Data()
{
	static const std::vector<uint8_t> sData = [] {
		std::vector<uint8_t> data(kDataSize);
		uint64_t x = 0x9E3779B97F4A7C15ull;
		for (size_t i = 0; i < data.size(); i += 8) {
			x ^= x << 13;
			x ^= x >> 7;
			x ^= x << 17;
			for (size_t k = 0; k < 8; ++k)
				data[i + k] = static_cast<uint8_t>(x >> (8 * k));
		}
		return data;
	}();
	return sData;
}

// A private folder for 7z's files, removed at exit.
const std::string& Scratch()
{
	static const std::string sFolder = [] {
		const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
		std::string pattern = std::string(base) + "/kovo_aes_bench_XXXXXX";
		if (mkdtemp(pattern.data()) == nullptr)
			return std::string();
		std::atexit([] {
			std::error_code ignored;
			std::filesystem::remove_all(Scratch(), ignored);
		});
		const std::vector<uint8_t>& data = Data();
		std::ofstream out(pattern + "/data.bin", std::ios::binary);
		out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
		return pattern;
	}();
	return sFolder;
}

// Runs a program without a shell, its output dropped; its exit status, -1 when it cannot run.
// cpuSeconds receives the user and system time it used.
int Run(const std::vector<std::string>& args, double* cpuSeconds = nullptr)
{
	std::vector<char*> argv;
	for (const std::string& a : args)
		argv.push_back(const_cast<char*>(a.c_str()));
	argv.push_back(nullptr);
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
	posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
	pid_t pid = 0;
	const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
	posix_spawn_file_actions_destroy(&actions);
	int status = 0;
	rusage usage {};
	if (spawned != 0 || wait4(pid, &status, 0, &usage) < 0 || !WIFEXITED(status))
		return -1;
	if (cpuSeconds != nullptr)
		*cpuSeconds = double(usage.ru_utime.tv_sec) + double(usage.ru_stime.tv_sec)
		    + 1e-6 * double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
	return WEXITSTATUS(status);
}

int SevenZipAdd(const std::string& archive, double* cpuSeconds = nullptr)
{
	std::remove(archive.c_str());
	return Run({"7z", "a", "-tzip", "-mx0", "-mem=AES256", std::string("-p") + kPassphrase,
	               archive, Scratch() + "/data.bin"},
	    cpuSeconds);
}

void BM_7z_zip_aes256_encrypt(benchmark::State& state)
{
	if (Scratch().empty()) {
		state.SkipWithError("no scratch folder");
		return;
	}
	const std::string archive = Scratch() + "/seven.zip";
	for (auto _ : state) {
		double seconds = 0;
		if (SevenZipAdd(archive, &seconds) != 0) {
			state.SkipWithError("7z could not run");
			return;
		}
		state.SetIterationTime(seconds);
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kDataSize));
}

void BM_7z_zip_aes256_decrypt(benchmark::State& state)
{
	const std::string archive = Scratch() + "/seven-test.zip";
	if (Scratch().empty() || SevenZipAdd(archive) != 0) {
		state.SkipWithError("7z could not run");
		return;
	}
	for (auto _ : state) {
		double seconds = 0;
		if (Run({"7z", "t", std::string("-p") + kPassphrase, archive}, &seconds) != 0) {
			state.SkipWithError("7z test failed");
			return;
		}
		state.SetIterationTime(seconds);
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kDataSize));
}

// The engine's zip writer: one stored entry, AES-256, into memory.
void WritePackage(nio::output& target)
{
	const std::vector<uint8_t>& data = Data();
	zip::writer_interface writer(&target);
	writer.set_compression({}, 0, -1, 0);
	basic::buffer<generic::writer_settings::encryption_entry> encryption(1);
	encryption[0] = {zip::item_header::kAes, 32};
	writer.set_encryption(0, kPassphrase, encryption);
	writer.start();
	writer.put(generic::file("data.bin"));
	generic::fork fork("data.bin");
	fork.set_uncompressed_size(static_cast<int64_t>(data.size()));
	writer.put(fork);
	if (generic::element* published = writer.step(); published && published->as_fork()) {
		memory_input source(data.data(), data.size());
		published->as_fork()->set_stream(&source);
		writer.proceed();
		writer.wait_done();
	}
	writer.step();
	writer.finish();
}

void BM_kovo_zip_aes256_encrypt(benchmark::State& state)
{
	std::vector<uint8_t> storage(kDataSize + (1 << 20));
	for (auto _ : state) {
		memory_output out(storage);
		WritePackage(out);
		benchmark::DoNotOptimize(out.fSize);
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kDataSize));
}

void BM_kovo_zip_aes256_decrypt(benchmark::State& state)
{
	std::vector<uint8_t> storage(kDataSize + (1 << 20));
	memory_output out(storage);
	WritePackage(out);
	int64_t position = -1;
	{
		package_input listing(storage.data(), out.fSize);
		zip::reader_interface reader(&listing);
		reader.set_passphrase(kPassphrase);
		reader.start();
		while (generic::element* e = reader.next()) {
			if (const generic::fork* f = e->as_fork())
				position = f->position();
			reader.resume();
		}
		reader.finish();
	}
	if (position < 0) {
		state.SkipWithError("the package did not list");
		return;
	}
	std::vector<uint8_t> chunk(1 << 16);
	for (auto _ : state) {
		package_input decoding(storage.data(), out.fSize);
		zip::decoder_interface decoder(&decoding);
		decoder.set_passphrase(kPassphrase);
		decoder.begin();
		nio::filter_input* in = decoder.open_item(static_cast<uint64_t>(position));
		size_t total = 0;
		for (size_t n; (n = in->read(chunk.data(), chunk.size())) > 0;)
			total += n;
		// Checks the CRC and the authentication code.
		decoder.finish_item();
		decoder.end();
		if (total != kDataSize) {
			state.SkipWithError("the entry did not read back whole");
			return;
		}
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kDataSize));
}

} // namespace

BENCHMARK(BM_7z_zip_aes256_encrypt)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2);
BENCHMARK(BM_kovo_zip_aes256_encrypt)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->MinTime(2);
BENCHMARK(BM_7z_zip_aes256_decrypt)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2);
BENCHMARK(BM_kovo_zip_aes256_decrypt)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->MinTime(2);
