// libFuzzer target: reads a JSON document from the input, newer versions accepted, and writes
// every document it accepts back into memory. A refusal is an error record; nothing may crash,
// hang or leak.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/document/kovodocwriter.h"
#include "vd_base/foundation/vd_error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	// A copy of its own, so that a read past the end shows.
	const std::vector<char> text(data, data + size);
	VD_Error* error = nullptr;
	std::unique_ptr<KovoDoc> document
	    = KovoDoc::ReadJsonText(text.data(), text.size(), true, nullptr, &error);
	DeleteOwnedError(error);
	if (document != nullptr) {
		KovoDocWriter writer;
		(void)document->WriteJson(writer, nullptr, false, nullptr, 0);
	}
	return 0;
}
