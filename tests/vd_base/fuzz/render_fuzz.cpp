// libFuzzer target: the 2D software renderer draws what the input describes onto a small target.
// Nothing may write outside the target, hang or trip the undefined-behaviour checks.

#include <cstddef>
#include <cstdint>

#include "render_fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	DrawFuzzInput(data, size);
	return 0;
}
