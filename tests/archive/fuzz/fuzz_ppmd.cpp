// libFuzzer target: the PPMd decoder over any input. The parameter word's
// memory field is held to 16 MB so runs stay fast; the model is the same for
// every size. It may fail with an engine exception; nothing else may escape,
// crash, hang or leak.

#include "fuzz_coder_support.h"

#include <vector>

#include "archive/ppmdi/decompressor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	std::vector<uint8_t> bytes(data, data + size);
	if (bytes.size() >= 2)
		bytes[1] &= 0xF0;
	fuzz::bytes_input source(bytes.data(), bytes.size());
	fuzz::capped_output target;
	ppmdi::decompressor coder(&source, &target);
	try {
		coder.process();
	} catch (const basic::cloneable_exception&) {
	}
	return 0;
}
