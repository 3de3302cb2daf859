// libFuzzer target: the DCL (method 10) decoder over any input. It may fail
// with an engine exception; nothing else may escape, crash, hang or leak.

#include "fuzz_coder_support.h"

#include "archive/pk/dcl_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	fuzz::bytes_input source(data, size);
	pk::dcl_input in(&source);
	try {
		fuzz::Drain(in);
	} catch (const basic::cloneable_exception&) {
	}
	return 0;
}
