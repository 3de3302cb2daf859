// libFuzzer target: the bzip2 decoder over any input. It may fail with an
// engine exception; nothing else may escape, crash, hang or leak.

#include "fuzz_coder_support.h"

#include "archive/bzip2/decompressor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	fuzz::bytes_input source(data, size);
	fuzz::capped_output target;
	bzip2::decompressor coder(&source, &target);
	try {
		coder.process();
	} catch (const basic::cloneable_exception&) {
	}
	return 0;
}
