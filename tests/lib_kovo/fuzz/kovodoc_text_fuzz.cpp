// libFuzzer target: reads a document in the older text form from the input and writes every
// document it accepts back in that form. A refusal is the stream's error text; nothing may
// crash, hang or leak.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "lib_kovo/document/kovodoc.h"
#include "vd_base/foundation/vd_memstream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	// The stream borrows the bytes; a copy of its own makes a read past the end show.
	const std::vector<uint8_t> bytes(data, data + size);
	VD_MemStream input;
	if (bytes.empty() || size > 0x7FFFFFFF
	    || input.OpenForReading(bytes.data(), static_cast<int32_t>(bytes.size())) != 0)
		return 0;
	KovoDoc document(input);
	if (!document.LoadFailed()) {
		VD_MemStream output;
		(void)output.OpenForWriting(0);
		(void)document.WriteText(output, nullptr, false, nullptr, 0);
	}
	return 0;
}
