// The preference store's read: one key with many values, as a damaged or hostile store file may
// hold. Every read of a value parses the whole file; a value line used to be compared with each
// value read before it (100,000 values: 85 s at every start). Items are value lines.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "vd_platform/registry/vdp_registry.h"

namespace {

// A configuration folder of its own whose store holds one key of count values.
bool WriteStore(int32_t count)
{
	static char folder[] = "/tmp/kovo-registry-bench-XXXXXX";
	static bool made = mkdtemp(folder) != nullptr;
	if (!made || setenv("XDG_CONFIG_HOME", folder, 1) != 0)
		return false;
	uint32_t one = 1;
	if (vdp::RegistrySetValue(vdp::RegistryRoot::CurrentUser, "Software\\Bench", "v0",
	        vdp::kRegDWord, &one, 4)
	    != vdp::kRegOk)
		return false;
	FILE* file = std::fopen(vdp::RegistryStorePath(vdp::RegistryRoot::CurrentUser).c_str(), "w");
	if (file == nullptr)
		return false;
	std::fprintf(file, "[Software\\Bench]\n");
	for (int32_t i = 0; i < count; i++)
		std::fprintf(file, "\"Value %d\"=4:%08X\n", i, uint32_t(i));
	return std::fclose(file) == 0;
}

void BM_ReadOneValueOfAManyValuedKey(benchmark::State& state)
{
	const int32_t count = int32_t(state.range(0));
	if (!WriteStore(count)) {
		state.SkipWithError("the store could not be written");
		return;
	}
	const std::string last = "VALUE " + std::to_string(count - 1);
	for (auto _ : state) {
		vdp::RegistryValue value;
		if (vdp::RegistryGetValue(vdp::RegistryRoot::CurrentUser, "software\\bench", last, &value)
		    != vdp::kRegOk) {
			state.SkipWithError("the last value was not found");
			break;
		}
		benchmark::DoNotOptimize(value.data.data());
	}
	state.SetItemsProcessed(state.iterations() * count);
}

} // namespace

BENCHMARK(BM_ReadOneValueOfAManyValuedKey)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
