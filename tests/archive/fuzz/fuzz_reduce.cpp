// libFuzzer target: the Reduce decoder. The first byte picks the factor
// (1-4), the next two are the uncompressed size, the rest is the data. It may
// fail with an engine exception; nothing else may escape, crash, hang or leak.

#include "fuzz_coder_support.h"

#include "archive/pk/reduce_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size < 1)
		return 0;
	const int factor = 1 + (data[0] & 3);
	++data;
	--size;
	const uint32_t unpacked = fuzz::TakeLe16(data, size) * 16;
	fuzz::bytes_input source(data, size);
	pk::reduce_input in(&source, factor, unpacked);
	try {
		fuzz::Drain(in);
	} catch (const basic::cloneable_exception&) {
	}
	return 0;
}
