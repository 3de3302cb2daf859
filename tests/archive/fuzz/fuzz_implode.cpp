// libFuzzer target: the Implode decoder. The first byte's bits 1 and 2 are
// the entry's flag bits (8 KiB dictionary, literal tree), the next two bytes
// the uncompressed size, the rest the data. It may fail with an engine
// exception; nothing else may escape, crash, hang or leak.

#include "fuzz_coder_support.h"

#include "archive/pk/implode_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size < 1)
		return 0;
	const bool bigDictionary = data[0] & 2;
	const bool literalTree = data[0] & 4;
	++data;
	--size;
	const uint32_t unpacked = fuzz::TakeLe16(data, size) * 16;
	fuzz::bytes_input source(data, size);
	pk::implode_input in(&source, unpacked, literalTree, bigDictionary);
	try {
		fuzz::Drain(in);
	} catch (const basic::cloneable_exception&) {
	}
	return 0;
}
