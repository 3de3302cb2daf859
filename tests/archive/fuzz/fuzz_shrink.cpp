// libFuzzer target: the Shrink decoder. The first two bytes are the
// uncompressed size, the rest the data. It may fail with an engine exception;
// nothing else may escape, crash, hang or leak.

#include "fuzz_coder_support.h"

#include "archive/pk/shrink_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	const uint32_t unpacked = fuzz::TakeLe16(data, size) * 16;
	fuzz::bytes_input source(data, size);
	fuzz::capped_output target;
	pk::shrink_decoder coder(&source, &target, size, unpacked);
	try {
		coder.process();
	} catch (const basic::cloneable_exception&) {
	}
	return 0;
}
